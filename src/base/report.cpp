// Result and progress lines on standard output; elapsed times are whole
// seconds since the start time t0 of the run.
#include "base/report.h"

#include "base/context.h"

#include <climits>
#include <cstdio>

time_t t1;

static int elapsed() { return static_cast<int>(std::difftime(t1, t0)); }

int reportresult(int r, int bound)
{
    t1 = std::time(nullptr);
    if (r == 1) {
        std::printf("CONCLUSION: TRUE");
    } else if (r == -1) {
        std::printf("CONCLUSION: FALSE");
    } else if (r == 0) {
        std::printf("CONCLUSION: UNKNOWN");
        // An undecided bounded check reports the last bound completed.
        if (bound > INT_MIN)
            bound = bound - 1;
    }
    if (opNOREP == 0) {
        if (bound < -1)
            std::printf(" (time=%i sec)", elapsed());
        else
            std::printf(" (time=%i bound=%i)", elapsed(), bound);
    }
    std::printf("\n");
    std::fflush(stdout);
    return r;
}

void reportprogress(int kind, int n)
{
    t1 = std::time(nullptr);
    if (opDFTT)
        return;
    if (kind == 0)
        std::printf("----------  ");
    else if (kind == 1)
        std::printf("check: %3i  ", n);
    if (opNOREP == 0)
        std::printf("time = %i", elapsed());
    std::printf("\n");
    std::fflush(stdout);
}
