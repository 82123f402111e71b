// The deep stack of the run (see deep.h): a thread whose stack is address
// space reserved without memory behind it, and the floor that the checked
// recursions compare their frames with.
#include "base/deep.h"

#include "base/util.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

uintptr_t stackfloor = 0;
static uintptr_t stacktop = 0;

// Room kept below the floor: the frames between one checked step and the
// next (the table and cache growth below a constructor, the system calls
// they make) and the fatal error's output.  The sanitizers' frames and
// reports take far more.
#if defined(__SANITIZE_ADDRESS__)
static constexpr size_t FLOORROOM = size_t(8) << 20;
#else
static constexpr size_t FLOORROOM = size_t(1) << 20;
#endif

// Inaccessible pages below the deep stack: a frame that passed the floor
// all the same (an unchecked recursion) faults there instead of writing
// into other memory.
static constexpr size_t GUARD = size_t(1) << 20;

void stackguard()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return;
    void *low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0 && size > 2 * FLOORROOM) {
        stackfloor = (uintptr_t)low + FLOORROOM;
        stacktop = (uintptr_t)low + size;
    }
    pthread_attr_destroy(&attr);
}

size_t stackroom() { return stackfloor ? (size_t)(stacktop - stackfloor) : 0; }

void stackexhausted(const char *tag)
{
    std::fflush(stdout);
    std::fprintf(stderr, "the model needs a deeper recursion than the %zu MB of stack this run has\n",
                 stackroom() >> 20);
    fatal(tag);
}

namespace {

struct deeprun {
    void (*fn)(void *);
    void *arg;
};

void *deepthread(void *p)
{
    const deeprun *run = static_cast<const deeprun *>(p);
    stackguard();
    run->fn(run->arg);
    return nullptr;
}

// The stack the deep thread gets: STACKRESERVE, or a quarter of the address
// space the process may take when that is less.  The stack of the calling
// thread (its limit) is the least worth a thread of its own.
size_t wantedstack(size_t &least)
{
    size_t want = STACKRESERVE;
    struct rlimit r;
    if (getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY && r.rlim_cur / 4 < want)
        want = (size_t)(r.rlim_cur / 4);
    least = size_t(8) << 20;
    if (getrlimit(RLIMIT_STACK, &r) == 0 && r.rlim_cur != RLIM_INFINITY && r.rlim_cur > least)
        least = (size_t)r.rlim_cur;
    long page = sysconf(_SC_PAGESIZE);
    if (page > 0)
        want &= ~((size_t)page - 1);
    return want;
}

}  // namespace

void rundeep(void (*fn)(void *), void *arg)
{
    size_t least = 0;
    size_t size = wantedstack(least);
    void *base = MAP_FAILED;
    // Where the whole reservation is refused, half of it may still do.
    for (; size > least + GUARD; size /= 2) {
        base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                    -1, 0);
        if (base != MAP_FAILED)
            break;
    }
    deeprun run{fn, arg};
    const uintptr_t floor = stackfloor, top = stacktop;
    bool started = false;
    pthread_t thread;
    if (base != MAP_FAILED && mprotect(base, GUARD, PROT_NONE) == 0) {
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) == 0) {
            started = pthread_attr_setstack(&attr, static_cast<char *>(base) + GUARD, size - GUARD) == 0 &&
                      pthread_create(&thread, &attr, deepthread, &run) == 0;
            pthread_attr_destroy(&attr);
        }
    }
    if (!started) {
        if (base != MAP_FAILED)
            munmap(base, size);
        stackguard();
        fn(arg);
        return;
    }
    pthread_join(thread, nullptr);
    // The floor was the deep thread's: the calling thread's comes back.
    stackfloor = floor;
    stacktop = top;
    munmap(base, size);
}
