// Driver of the SAT benchmark (sat.sh): the internal SAT solver on DIMACS
// files, and a generator of random 3-SAT files.
//   sat_bench gen N M SEED   random 3-SAT, N variables, M clauses (three
//                            distinct variables each), DIMACS on stdout
//   sat_bench solve FILE [SECONDS]
//                            decides the file with SATapply in a scratch
//                            directory below the current one, giving up
//                            after SECONDS (the run's time limit); prints the
//                            answer (SAT / UNSAT / TIMEOUT), the processor
//                            seconds of the search (parsing excluded), the
//                            peak resident memory in MB, and the decisions,
//                            second branches and conflicts of the search
//   sat_bench trace FILE     the same in the current directory, without a
//                            limit, leaving "logsat.tmp" and "logsat.cex"
//                            there (to compare two builds' traces)
#include "base/context.h"
#include "solvers/satis.h"
#include "solvers/satis_impl.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "benchutil.h"


static int gen(int n, int m, unsigned seed)
{
    std::mt19937 rng(seed);
    std::printf("p cnf %d %d\n", n, m);
    for (int j = 0; j < m; j++) {
        int c[3];
        for (int i = 0; i < 3; i++) {
            bool fresh;
            do {
                c[i] = 1 + static_cast<int>(rng() % static_cast<unsigned>(n));
                fresh = true;
                for (int k = 0; k < i; k++)
                    fresh = fresh && c[k] != c[i];
            } while (!fresh);
        }
        for (int x : c)
            std::printf("%d ", rng() % 2 ? x : -x);
        std::printf("0\n");
    }
    return 0;
}

// A DIMACS file: comment lines, the header, then the clauses.
static cnfmodel *readdimacs(const char *path)
{
    FILE *f = std::fopen(path, "r");
    if (f == nullptr) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(2);
    }
    long long nvars = 0;
    std::vector<int> ints;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == 'c' || c == 'p') {
            char line[1024];
            std::ungetc(c, f);
            if (std::fgets(line, sizeof line, f) != nullptr && c == 'p') {
                long long nc = 0;
                std::sscanf(line, "p cnf %lld %lld", &nvars, &nc);
                ints.reserve(static_cast<size_t>(nc) * 4);
            }
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            std::ungetc(c, f);
            int x;
            if (std::fscanf(f, "%d", &x) == 1)
                ints.push_back(x);
        }
    }
    std::fclose(f);
    if (!ints.empty() && ints.back() != 0)
        ints.push_back(0);
    return cnfmodelnew(nvars, ints);
}

// Decides the file in a scratch directory (or, with `here`, in the current
// one, where the trace and model files stay); a limit of `seconds` (0 none)
// makes the search give up.
static int solve(const char *path, int seconds, bool here)
{
    cnfmodel *m = readdimacs(path);
    // The solver writes its work files into the current directory: a
    // scratch directory below it takes them (sat.sh runs this in its own
    // temporary directory, which it removes even after a timeout).
    char dir[] = "sat-bench-XXXXXX";
    std::string back = std::filesystem::current_path().string();
    if (!here) {
        if (mkdtemp(dir) == nullptr)
            return 2;
        std::filesystem::current_path(dir);
    }
    PAR_tm = seconds;
    t0 = std::time(nullptr);
    // Processor time: on a busy machine the wall time of a run also counts
    // the time the process waits for a processor.
    std::clock_t t = std::clock();
    int r = SATapply(m);
    double s = static_cast<double>(std::clock() - t) / CLOCKS_PER_SEC;
    if (!here) {
        std::filesystem::current_path(back);
        std::filesystem::remove_all(dir);
    }
    cnfmodelfree(m);
    const satis::searchstats &st = satis::laststats;
    std::printf("%s %.3f %.1f %lld %lld %lld\n", r == 1 ? "SAT" : r == 0 ? "UNSAT" : "TIMEOUT", s, peakmb(),
                st.decisions, st.flips, st.conflicts);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "gen") == 0)
        return gen(std::atoi(argv[2]), std::atoi(argv[3]), static_cast<unsigned>(std::atoi(argv[4])));
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "solve") == 0)
        return solve(argv[2], argc == 4 ? std::atoi(argv[3]) : 0, false);
    if (argc == 3 && std::strcmp(argv[1], "trace") == 0)
        return solve(argv[2], 0, true);
    std::fprintf(stderr, "usage: sat_bench gen N M SEED | sat_bench solve FILE [SECONDS] | sat_bench trace FILE\n");
    return 2;
}
