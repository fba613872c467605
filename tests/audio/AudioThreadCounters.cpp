// The replacements behind AudioThreadCounters.h, for the whole audio test program: operator
// new and delete, and the pthread calls that lock or wait, each forwarding to the next
// definition after counting a watched thread's call.
#include "AudioThreadCounters.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>

#include <atomic>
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
}  // namespace

namespace zelvo::test {

void WatchThisThread(bool on) {
    watched = on;
}

AudioThreadCounts TakeAudioThreadCounts() {
    return {allocations.exchange(0), frees.exchange(0), locks.exchange(0), waits.exchange(0)};
}

}  // namespace zelvo::test

// ZELVO_TRAP_NEW=1 aborts at a watched allocation; with ASAN_OPTIONS=handle_abort=1 the
// sanitizer then prints where it came from.
void* operator new(std::size_t size) {
    if (watched) allocations.fetch_add(1);
    if (watched && std::getenv("ZELVO_TRAP_NEW") != nullptr) std::abort();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (watched && p != nullptr) frees.fetch_add(1);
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
