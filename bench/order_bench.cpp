// One whole run of tamel in this process (the same words as the command
// line), then the figures of the diagram store: the nodes it holds when the
// check is done (without garbage collection, every node the run made) and
// the wall time of the run.  Standard output is the run's own; the figures
// go to standard error as one line:
//   status=<exit status> seconds=<wall time> nodes=<store nodes>
// order.sh runs it on the scalable models plain and with "-Ovord".
#include "cli/main.h"
#include "symbolic/tbdmm.h"

#include <chrono>
#include <cstdio>

int main(int argc, char **argv)
{
    auto start = std::chrono::steady_clock::now();
    int status = tamelmain(argc, argv);
    std::fflush(stdout);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "status=%i seconds=%.3f nodes=%llu\n", status & 255, seconds,
                 static_cast<unsigned long long>(TBDmminfo().nodes));
    return 0;
}
