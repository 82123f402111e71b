// The deep stack of the run: the work goes on a thread whose stack holds a
// diagram recursion far deeper than a default stack, a limit on the address
// space shrinks that stack, and where a stack is too small for a recursion
// the run ends with the fatal error of the operation, not with a fault.
#include "base/deep.h"
#include "symbolic/tbdop.h"

#include "fataltest.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>

#include <cstdlib>

namespace {

// The conjunction that made the symbolic program of a wide model recurse
// once per level: a chain of `depth` literals (labels 1 .. depth, built
// from its end, which recurses only once per step) conjoined with the
// literal of the label below all of them.  Returns that conjunction.
tbd deepconjunction(int depth)
{
    TBDmmreset();
    TBDmminitialize(depth + 1);
    tbd chain = TBDtau;
    for (int l = depth; l >= 1; l--)
        chain = TBDcn(TBDap(l), chain);
    return TBDcn(chain, TBDap(depth + 1));
}

TEST(DeepStack, TheWorkRunsOnAStackForTheDeepestRecursion)
{
    struct seen {
        pthread_t caller;
        bool otherthread = false;
        size_t room = 0;
        bool correct = false;
    } s{pthread_self()};
    auto work = [&s] {
        s.otherthread = !pthread_equal(pthread_self(), s.caller);
        s.room = stackroom();
        // 200,000 levels: tens of megabytes of frames, several times a
        // default stack.
        const int depth = 200000;
        tbd x = deepconjunction(depth);
        // The literal below the chain is part of it, and so is each link.
        s.correct = TBDmp(TBDcn(x, TBDap(-(depth + 1)))) == 1 && TBDmp(TBDcn(x, TBDap(-1))) == 1 &&
                    TBDmp(TBDcn(TBDrestrict(x, 1), TBDap(depth + 1))) == 0;
    };
    uintptr_t before = stackfloor;
    rundeep(work);
    EXPECT_TRUE(s.otherthread);
    EXPECT_GE(s.room, size_t(1) << 35) << "the stack is reserved for the limits of a model";
    EXPECT_TRUE(s.correct);
    EXPECT_EQ(stackfloor, before) << "the caller's floor is back after the run";
    TBDmmreset();
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(DeepStack, AnAddressSpaceLimitLeavesTheStackAQuarterOfIt)
{
    // In a child: the limit stays there.
    auto limited = [] {
        struct rlimit space = {rlim_t(4) << 30, rlim_t(4) << 30};
        setrlimit(RLIMIT_AS, &space);
        size_t room = 0;
        auto work = [&room] { room = stackroom(); };
        rundeep(work);
        std::exit(room > (size_t(900) << 20) && room <= (size_t(1) << 30) ? 0 : 1);
    };
    EXPECT_EXIT(limited(), ::testing::ExitedWithCode(0), "");
}
#endif

// A thread whose stack is too small for the recursion: the conjunction ends
// the run with its fatal error and the line that says why.
void *smallstackwork(void *)
{
    stackguard();
    deepconjunction(400000);
    return nullptr;
}

void smallstack()
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, size_t(24) << 20);
    pthread_t t;
    if (pthread_create(&t, &attr, smallstackwork, nullptr) == 0)
        pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(DeepStack, AStackTooSmallEndsWithTheFatalErrorOfTheOperation)
{
    EXPECT_FATAL(smallstack(), "^the model needs a deeper recursion than the [0-9]+ MB of stack this run has\n" +
                                   fatalre("TBDcn"));
}

} // namespace
