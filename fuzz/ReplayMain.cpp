// Replays a fuzz target without libFuzzer, so every test build checks the readers against
// their corpus and a fixed set of hostile inputs: empty, one byte, every short prefix and a
// spread of longer prefixes of each corpus file, corpus files with flipped bytes, seeded
// garbage, inputs as long as the target's bound (kMaxLen) and oversized inputs.
// Deterministic: the same inputs on every run.
//
//   fuzz_x_replay [--verbose] <corpus dir or file>...
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "FuzzMaxLen.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZELVO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZELVO_SANITIZED 1
#endif
#endif
#ifdef ZELVO_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr size_t kAllPrefixesUpTo = 256;
constexpr size_t kSpreadPrefixes = 64;
constexpr int kFlipVariants = 8;
constexpr size_t kOversized = 8u << 20;
constexpr size_t kOversizedCorpusFiles = 3;

// Kept in a fixed buffer so the death callback can print it without allocating.
char currentInput[512] = "";
bool verbose = false;
size_t inputsRun = 0;

void SetCurrent(const std::string& what) {
    std::snprintf(currentInput, sizeof currentInput, "%s", what.c_str());
    if (verbose) std::fprintf(stderr, "replay: %s\n", currentInput);
}

// Names the input that brought the target down; async-signal-safe.
void SayCurrent() {
    const char head[] = "replay: failed on input: ";
    ssize_t ignored = ::write(2, head, sizeof head - 1);
    ignored = ::write(2, currentInput, std::strlen(currentInput));
    ignored = ::write(2, "\n", 1);
    (void)ignored;
}

#ifndef ZELVO_SANITIZED
extern "C" void OnFatalSignal(int sig) {
    SayCurrent();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}
#endif

// Exactly sized heap copy, so a read one byte past the end is caught by AddressSanitizer.
void Run(const uint8_t* data, size_t size, const std::string& what) {
    SetCurrent(what);
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
    if (size > 0) std::memcpy(copy.get(), data, size);
    LLVMFuzzerTestOneInput(copy.get(), size);
    ++inputsRun;
}

void Run(const Bytes& b, const std::string& what) {
    Run(b.data(), b.size(), what);
}

bool ReadWhole(const fs::path& p, Bytes& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void RunPrefixes(const Bytes& file, const std::string& name) {
    const size_t n = file.size();
    for (size_t len = 0; len < n && len <= kAllPrefixesUpTo; ++len) {
        Run(file.data(), len, name + " prefix " + std::to_string(len));
    }
    if (n > kAllPrefixesUpTo) {
        for (size_t i = 1; i <= kSpreadPrefixes; ++i) {
            const size_t len = kAllPrefixesUpTo + (n - kAllPrefixesUpTo) * i / (kSpreadPrefixes + 1);
            Run(file.data(), len, name + " prefix " + std::to_string(len));
        }
        Run(file.data(), n - 1, name + " prefix " + std::to_string(n - 1));
    }
}

void RunFlips(const Bytes& file, const std::string& name, std::mt19937& rng) {
    if (file.empty()) return;
    for (int v = 0; v < kFlipVariants; ++v) {
        Bytes b = file;
        const int flips = 1 + v;
        for (int f = 0; f < flips; ++f) {
            const size_t at = rng() % b.size();
            // Alternate small nudges and extreme values: counts and sizes live in these bytes.
            const uint32_t r = rng();
            b[at] = (r & 1) ? static_cast<uint8_t>(b[at] ^ (1u << ((r >> 1) % 8))) : ((r & 2) ? 0xFF : 0x00);
        }
        Run(b, name + " flipped #" + std::to_string(v));
    }
}

void RunGenerated(const std::vector<Bytes>& corpus, std::mt19937& rng) {
    Run(nullptr, 0, "empty");
    for (int v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
        const uint8_t one = static_cast<uint8_t>(v);
        Run(&one, 1, "one byte " + std::to_string(v));
    }
    for (size_t size : {2u, 3u, 4u, 7u, 8u, 16u, 64u, 255u, 256u, 1024u, 4096u, 65536u}) {
        Bytes b(size);
        for (auto& x : b) x = static_cast<uint8_t>(rng());
        Run(b, "garbage " + std::to_string(size));
    }
    // As long as the fuzzer's longest: garbage, and each corpus file padded with garbage.
    const size_t maxLen = zelvo::fuzz::kMaxLen;
    for (size_t size : {maxLen - 1, maxLen}) {
        Bytes b(size);
        for (auto& x : b) x = static_cast<uint8_t>(rng());
        Run(b, "garbage " + std::to_string(size) + " (max_len)");
    }
    for (size_t i = 0; i < corpus.size(); ++i) {
        if (corpus[i].size() >= maxLen) continue;
        Bytes b = corpus[i];
        while (b.size() < maxLen) b.push_back(static_cast<uint8_t>(rng()));
        Run(b, "corpus #" + std::to_string(i) + " padded to max_len");
    }
    Run(Bytes(kOversized, 0xFF), "oversized 0xFF");
    Run(Bytes(kOversized, 0x00), "oversized 0x00");
    for (size_t i = 0; i < corpus.size() && i < kOversizedCorpusFiles; ++i) {
        Bytes b = corpus[i];
        const size_t tail = kOversized > b.size() ? kOversized - b.size() : 1;
        b.reserve(b.size() + tail);
        for (size_t k = 0; k < tail; ++k) b.push_back(static_cast<uint8_t>(rng()));
        Run(b, "corpus #" + std::to_string(i) + " with oversized tail");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
#ifdef ZELVO_SANITIZED
    __sanitizer_set_death_callback(SayCurrent);
#else
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, OnFatalSignal);
#endif

    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--verbose") {
            verbose = true;
            continue;
        }
        const fs::path p(arg);
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            for (const auto& e : fs::directory_iterator(p)) {
                if (e.is_regular_file()) files.push_back(e.path());
            }
        } else if (fs::is_regular_file(p, ec)) {
            files.push_back(p);
        } else {
            std::fprintf(stderr, "replay: no such corpus: %s\n", arg.c_str());
            return 2;
        }
    }
    std::sort(files.begin(), files.end());

    std::vector<Bytes> corpus;
    for (const auto& f : files) {
        Bytes b;
        if (!ReadWhole(f, b)) {
            std::fprintf(stderr, "replay: cannot read %s\n", f.c_str());
            return 2;
        }
        corpus.push_back(std::move(b));
    }

    std::mt19937 rng(0x5A17u);
    for (size_t i = 0; i < corpus.size(); ++i) {
        const std::string name = files[i].filename().string();
        Run(corpus[i], name);
        RunPrefixes(corpus[i], name);
        RunFlips(corpus[i], name, rng);
    }
    RunGenerated(corpus, rng);

    std::printf("replay: %zu corpus files, %zu inputs up to max_len %zu and beyond, no failure\n",
                corpus.size(), inputsRun, zelvo::fuzz::kMaxLen);
    return 0;
}
