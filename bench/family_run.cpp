// One run of tamel, as the command line gives it, followed by the figures
// bench/families.sh tabulates: the wall time and the CPU time (user and
// system) of the run, the peak resident
// memory, the diagram store's live and peak node counts, its cache entries
// and bytes, and the size of the reached-state diagram of the checked
// program (computed after the run, outside the timed part). The figures go
// to standard error on one line, "FIGURES key=value ...", after the run's
// own output.
#include "cli/main.h"
#include "symbolic/bp2t.h"
#include "symbolic/dmc.h"
#include "symbolic/tbdmm.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "benchutil.h"


// User and system CPU seconds of the process so far.
static double cpusecs()
{
    rusage u;
    if (getrusage(RUSAGE_SELF, &u) != 0)
        return 0;
    return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int main(int argc, char **argv)
{
    auto start = std::chrono::steady_clock::now();
    int status = tamelmain(argc, argv);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cpu = cpusecs();
    double mb = peakmb();
    std::fflush(stdout);
    tbdmminfo s = TBDmminfo();
    long long reached = -1;
    if (ggt != nullptr) {
        tbd R = TBDrset(ggt->init != TBDnone ? ggt->init : TBDtau);
        reached = (long long)TBDmmnodecntbg(R);
        TBDmmnodeclear(R, 8);
    }
    std::fprintf(stderr,
                 "FIGURES status=%d seconds=%.3f cpu=%.3f peakMB=%.1f live=%llu peaknodes=%llu created=%llu cache=%llu "
                 "storeMB=%.1f collections=%llu reached=%lld\n",
                 status, secs, cpu, mb, (unsigned long long)s.nodes, (unsigned long long)s.peaknodes,
                 (unsigned long long)s.created, (unsigned long long)s.cacheentries, (double)s.bytes / 1048576.0,
                 (unsigned long long)s.collections, reached);
    return status;
}
