// Diagram store and Boolean operations under load: the n-queens constraints
// (n = 8..12) and a conjunction of random 3-clauses, built with TBDcn and TBDds.
// Reports nodes created, nodes per second, bytes the store uses per live node
// and the peak resident memory of the process. Each run starts from an empty
// store (a collection with nothing protected).
#include "benchutil.h"
#include "symbolic/tbdop.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

// Value of x under a full assignment (val[v] for variable v), by cofactors.
static bool holds(tbd x, const std::vector<int> &val, int nvars)
{
    for (int v = 1; v <= nvars; v++)
        x = TBDrestrict(x, val[v] ? v : -v);
    if (!TBDisterm(x))
        std::abort();
    return x == TBDtau;
}

// The n-queens constraints, one row at a time from the last row up (the rows
// with the highest labels first keeps the intermediate diagrams small): each
// row has a queen, and a queen attacks no other.
static tbd queens(int n)
{
    auto cell = [n](int r, int c) { return r * n + c + 1; };
    tbd q = TBDtau;
    for (int r = n - 1; r >= 0; r--) {
        tbd row = TBDomg;
        for (int c = 0; c < n; c++)
            row = TBDds(row, TBDap(cell(r, c)));
        for (int c = 0; c < n; c++) {
            tbd none = TBDtau;
            for (int r2 = 0; r2 < n; r2++)
                for (int c2 = 0; c2 < n; c2++) {
                    if (r2 == r && c2 == c)
                        continue;
                    if (r2 == r || c2 == c || r2 - c2 == r - c || r2 + c2 == r + c)
                        none = TBDcn(none, TBDap(-cell(r2, c2)));
                }
            row = TBDcn(row, TBDds(TBDap(-cell(r, c)), none));
        }
        q = TBDcn(q, row);
    }
    return q;
}

// Figures of one finished build, taken before the store is emptied again.
struct figures {
    uint64_t created = 0; // nodes created over all iterations
    tbdmminfo last{};     // the store at the end of the last iteration
};

static void measure(figures &f, uint64_t before)
{
    f.created += TBDmminfo().created - before;
    f.last = TBDmminfo();
}

// Counters: nodes created per build, nodes created per second, cache entries,
// bytes the store uses (pools in use, bucket arrays) per live node, peak
// resident MB.
static void report(benchmark::State &state, const figures &f)
{
    state.counters["nodes"] = benchmark::Counter((double)f.created, benchmark::Counter::kAvgIterations);
    state.counters["nodes/s"] = benchmark::Counter((double)f.created, benchmark::Counter::kIsRate);
    state.counters["cache"] = (double)f.last.cacheentries;
    state.counters["B/node"] = f.last.nodes ? (double)f.last.bytes / (double)f.last.nodes : 0;
    state.counters["peakMB"] = peakmb();
}

static void BM_Queens(benchmark::State &state)
{
    int n = (int)state.range(0);
    TBDmminitialize(n * n);
    figures fig;
    for (auto _ : state) {
        uint64_t before = TBDmminfo().created;
        tbd q = queens(n);
        state.PauseTiming();
        measure(fig, before);
        // Sanity: the first solution found by hand for n = 8 lies in the set,
        // and the empty board does not.
        if (n == 8) {
            static const int sol[8] = {0, 4, 7, 5, 2, 6, 1, 3};
            std::vector<int> val(65, 0);
            for (int r = 0; r < 8; r++)
                val[r * 8 + sol[r] + 1] = 1;
            if (!holds(q, val, 64) || holds(q, std::vector<int>(65, 0), 64))
                state.SkipWithError("wrong n-queens set");
        }
        benchmark::DoNotOptimize(q);
        TBDcl();
        state.ResumeTiming();
    }
    report(state, fig);
}
BENCHMARK(BM_Queens)->DenseRange(8, 12)->Unit(benchmark::kMillisecond);

static void BM_RandomClauses(benchmark::State &state)
{
    int nvars = (int)state.range(0), nclauses = (int)state.range(1);
    TBDmminitialize(nvars);
    figures fig;
    for (auto _ : state) {
        std::mt19937 rng(12345);
        uint64_t before = TBDmminfo().created;
        tbd f = TBDtau;
        for (int i = 0; i < nclauses; i++) {
            tbd clause = TBDomg;
            for (int k = 0; k < 3; k++) {
                int v = 1 + (int)(rng() % (unsigned)nvars);
                clause = TBDds(clause, TBDap(rng() & 1 ? v : -v));
            }
            f = TBDcn(f, clause);
        }
        state.PauseTiming();
        measure(fig, before);
        benchmark::DoNotOptimize(f);
        TBDcl();
        state.ResumeTiming();
    }
    report(state, fig);
}
BENCHMARK(BM_RandomClauses)->Args({30, 120})->Args({36, 144})->Args({40, 160})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
