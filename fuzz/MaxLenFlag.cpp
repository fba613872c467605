// libFuzzer tries inputs of at most 4096 bytes unless told otherwise, short of the end of
// most of our files. This passes the target's own bound on as -max_len when the command
// line gives none, so a target run by hand fuzzes whole files too.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzMaxLen.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return 0;
    }
    // libFuzzer keeps the argument vector for the whole run.
    static std::string flag = "-max_len=" + std::to_string(zelvo::fuzz::kMaxLen);
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    args.push_back(flag.data());
    args.push_back(nullptr);
    *argv = args.data();
    *argc = static_cast<int>(args.size()) - 1;
    std::fprintf(stderr, "fuzz: %s (the target's own bound)\n", flag.c_str());
    return 0;
}
