// The replacements behind AudioThreadCounters.h, for the whole test program: malloc, calloc,
// realloc and free (with operator new and delete on top of them), and the pthread calls that
// lock or wait, each forwarding to the next definition after counting a watched thread's call.
#include "AudioThreadCounters.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
thread_local bool watched = false;
std::atomic<long> allocations{0};
std::atomic<long> frees{0};
std::atomic<long> locks{0};
std::atomic<long> waits{0};

// The next definition of `name` after this program's; resolved on first use, since the
// runtime locks mutexes before any static constructor runs.
template <class F>
F Next(F& cached, const char* name, const char* version = nullptr) {
    if (cached == nullptr)
        cached = reinterpret_cast<F>(version != nullptr ? dlvsym(RTLD_NEXT, name, version)
                                                        : dlsym(RTLD_NEXT, name));
    return cached;
}
// While the allocator's functions are looked up, on any thread: dlsym may allocate.
thread_local bool resolving = false;
alignas(std::max_align_t) unsigned char arena[4096];
std::atomic<size_t> arenaUsed{0};

void* FromArena(size_t size) {
    const size_t rounded = (size + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    const size_t at = arenaUsed.fetch_add(rounded);
    if (at + rounded > sizeof arena) std::abort();
    return arena + at;
}
bool InArena(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    return b >= arena && b < arena + sizeof arena;
}

template <class F>
F Resolve(F& cached, const char* name) {
    if (cached == nullptr) {
        resolving = true;
        cached = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
        resolving = false;
    }
    return cached;
}

// ZELVO_TRAP_NEW=1 aborts at a watched allocation; with ASAN_OPTIONS=handle_abort=1 the
// sanitizer then prints where it came from.
void CountAllocation() {
    if (!watched) return;
    allocations.fetch_add(1);
    if (std::getenv("ZELVO_TRAP_NEW") != nullptr) std::abort();
}
}  // namespace

namespace zelvo::test {

void WatchThisThread(bool on) {
    watched = on;
}

AudioThreadCounts TakeAudioThreadCounts() {
    return {allocations.exchange(0), frees.exchange(0), locks.exchange(0), waits.exchange(0)};
}

}  // namespace zelvo::test

// operator new and delete go through malloc and free, which count.
void* operator new(std::size_t size) {
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
// The nothrow forms (std::stable_sort's buffer) must pair with the delete above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    operator delete(p);
}

extern "C" {

// The leak checker takes what the dynamic linker allocates for a loaded library as kept for
// good, by the caller of malloc; through the forwarding below that caller is this file. The
// same allocations, named by the linker's module instead. Unused without the sanitizer.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the leak checker calls
const char* __lsan_default_suppressions() {
    return "leak:ld-linux-x86-64.so\nleak:_dl_map_object_deps\n";
}

// The allocator's own entry points, so an allocation the runtime makes (a thread_local's
// destructor list, a libc buffer) counts as well as one made with new. Each forwards to the
// next definition: libc's, or the sanitizer's, which keeps its checks. Looking that up may
// itself allocate; those few come from a small arena that free leaves alone.
void* malloc(size_t size) noexcept {
    static void* (*next)(size_t) = nullptr;
    CountAllocation();
    if (next == nullptr && resolving) return FromArena(size);
    return Resolve(next, "malloc")(size);
}

void* calloc(size_t count, size_t size) noexcept {
    static void* (*next)(size_t, size_t) = nullptr;
    CountAllocation();
    if (next == nullptr && resolving) return FromArena(count * size);  // the arena is zeroed
    return Resolve(next, "calloc")(count, size);
}

void* realloc(void* p, size_t size) noexcept {
    static void* (*next)(void*, size_t) = nullptr;
    CountAllocation();
    if (watched && p != nullptr) frees.fetch_add(1);
    if (next == nullptr && resolving) return nullptr;  // no lookup reallocates
    return Resolve(next, "realloc")(p, size);
}

void free(void* p) noexcept {
    static void (*next)(void*) = nullptr;
    if (p == nullptr || InArena(p)) return;
    if (next == nullptr && resolving) return;  // a lookup's own scrap: kept, not forwarded
    if (watched) frees.fetch_add(1);
    Resolve(next, "free")(p);
}

int pthread_mutex_lock(pthread_mutex_t* m) {
    static int (*next)(pthread_mutex_t*) = nullptr;
    if (watched) locks.fetch_add(1);
    return Next(next, "pthread_mutex_lock")(m);
}

int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m) {
    static int (*next)(pthread_cond_t*, pthread_mutex_t*) = nullptr;
    if (watched) waits.fetch_add(1);
    return Next(next, "pthread_cond_wait", "GLIBC_2.3.2")(c, m);
}

int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t) {
    static int (*next)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*) = nullptr;
    if (watched) waits.fetch_add(1);
    return Next(next, "pthread_cond_timedwait", "GLIBC_2.3.2")(c, m, t);
}

int pthread_cond_clockwait(pthread_cond_t* c, pthread_mutex_t* m, clockid_t clock, const struct timespec* t) {
    static int (*next)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*) = nullptr;
    if (watched) waits.fetch_add(1);
    return Next(next, "pthread_cond_clockwait")(c, m, clock, t);
}

int sem_timedwait(sem_t* s, const struct timespec* t) {
    static int (*next)(sem_t*, const struct timespec*) = nullptr;
    if (watched) waits.fetch_add(1);
    return Next(next, "sem_timedwait")(s, t);
}

int sem_wait(sem_t* s) {
    static int (*next)(sem_t*) = nullptr;
    if (watched) waits.fetch_add(1);
    return Next(next, "sem_wait")(s);
}

int nanosleep(const struct timespec* t, struct timespec* rest) {
    static int (*next)(const struct timespec*, struct timespec*) = nullptr;
    if (watched) waits.fetch_add(1);
    return Next(next, "nanosleep")(t, rest);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* t, struct timespec* rest) {
    static int (*next)(clockid_t, int, const struct timespec*, struct timespec*) = nullptr;
    if (watched) waits.fetch_add(1);
    return Next(next, "clock_nanosleep")(clock, flags, t, rest);
}

}  // extern "C"
