// The stack of the run.  The diagram operations recurse once per variable
// level (a model may have hundreds of thousands of state bits), and the
// passes over formulas and programs once per element of a list they walk
// down, so the run's work goes on a thread whose stack is reserved (address
// space only, memory only where it is touched) for the deepest recursion the
// limits of a model allow: rundeep, called by the program's entry.  The
// recursions that follow the variable order check the room left
// (stackcheck) and end the run with a fatal error where a stack is too small
// for them, rather than overrun it.  The program stays single-threaded: the
// thread that calls rundeep only waits.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs fn(arg) to its end on a thread with the deep stack and waits for it.
// Where no such stack can be had (a limit on the address space), fn runs on
// the calling thread.  exit() inside fn ends the process as it would
// anywhere (standard output flushed, logs closed).
void rundeep(void (*fn)(void *), void *arg);
template <class F> void rundeep(F &f)
{
    rundeep([](void *p) { (*static_cast<F *>(p))(); }, &f);
}

// Bytes of stack the deep thread reserves, where the address space allows.
constexpr size_t STACKRESERVE = size_t(1) << 36;

// The lowest stack address a checked frame may use on the thread that set it
// (stackguard); 0 until set, and then no frame is checked.
extern uintptr_t stackfloor;
// Sets stackfloor for the calling thread: the low end of its stack plus room
// for the calls below the last checked frame and for the fatal error.
void stackguard();
// The number of bytes of stack from the floor to the stack's high end, for
// the message: 0 before stackguard.
size_t stackroom();
// Ends the run as the fatal error `tag`, after a line on standard error that
// says the recursion went deeper than the stack of the run holds.
[[noreturn]] void stackexhausted(const char *tag);
// A recursion step: ends the run with stackexhausted(tag) when the calling
// frame lies below the floor.  One comparison, for the slow paths of the
// recursions (their cache misses), where it costs nothing measurable.
inline void stackcheck(const char *tag)
{
    // The stack pointer as it is: asking for the frame address would give
    // every checked function a frame pointer of its own.
    uintptr_t sp;
#if defined(__x86_64__)
    asm("mov %%rsp, %0" : "=r"(sp));
#elif defined(__aarch64__)
    asm("mov %0, sp" : "=r"(sp));
#else
    sp = (uintptr_t)__builtin_frame_address(0);
#endif
    if (sp < stackfloor) [[unlikely]]
        stackexhausted(tag);
}
