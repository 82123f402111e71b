// The internal QBF solver on random formulas of growing size, and on the
// formula files of a directory in the nested QBF text form
// (qbf_bench --dir DIR, before the benchmark flags). Families:
//   Prenex/A    for all A variables there exist 40: 200 OR nodes of one
//               universal and three existential literals (true; the search
//               grows with 2^A)
//   Split/A     for all A variables, an AND of four blocks of 20 existential
//               variables each over 80 such OR nodes (not prenex: the AND is
//               searched child by child)
//   Planted/M   there exist 550 variables: M OR nodes of three literals, each
//               true under one hidden assignment (size and memory)
// Reports the verdict (-1 when the search gave up at the time limit of
// --limit SECONDS), the variables, the formula's nodes, the decisions of the
// search and the peak resident memory of the process.
#include "base/context.h"
#include "benchutil.h"
#include "solvers/qbf.h"

#include "../tests/unit/qmdtest.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace qmdtest;

namespace {

std::vector<int> range(int from, int to)
{
    std::vector<int> v;
    for (int x = from; x <= to; x++)
        v.push_back(x);
    return v;
}

// An OR node of literals: `universal` taken from 1..na, three from
// first..first+n-1.
qmdata *clause(std::mt19937 &rng, int na, int first, int n)
{
    auto pick = [&](int k) { return std::uniform_int_distribution<int>(0, k - 1)(rng); };
    std::vector<int> lits;
    const int v = 1 + pick(na);
    lits.push_back(pick(2) ? v : -v);
    for (int k = 0; k < 3; k++) {
        const int w = first + pick(n);
        lits.push_back(pick(2) ? w : -w);
    }
    return node('d', lits);
}

qmdata *prenexfamily(int na, int &nvars)
{
    std::mt19937 rng(1);
    const int ne = 40;
    std::vector<qmdata *> clauses;
    for (int c = 0; c < 5 * ne; c++)
        clauses.push_back(clause(rng, na, na + 1, ne));
    nvars = na + ne;
    return node('a', range(1, na), {node('e', range(na + 1, na + ne), {node('c', {}, clauses)})});
}

qmdata *splitfamily(int na, int &nvars)
{
    std::mt19937 rng(1);
    const int groups = 4, ne = 20, nc = 80;
    std::vector<qmdata *> blocks;
    for (int g = 0; g < groups; g++) {
        const int first = na + g * ne + 1;
        std::vector<qmdata *> clauses;
        for (int c = 0; c < nc; c++)
            clauses.push_back(clause(rng, na, first, ne));
        blocks.push_back(node('e', range(first, first + ne - 1), {node('c', {}, clauses)}));
    }
    nvars = na + groups * ne;
    return node('a', range(1, na), {node('c', {}, blocks)});
}

qmdata *plantedfamily(int m, int &nvars)
{
    std::mt19937 rng(1);
    const int n = 550;
    auto pick = [&](int k) { return std::uniform_int_distribution<int>(0, k - 1)(rng); };
    std::vector<int> hidden(n + 1);
    for (int v = 1; v <= n; v++)
        hidden[v] = pick(2);
    std::vector<qmdata *> clauses;
    while (static_cast<int>(clauses.size()) < m) {
        std::vector<int> lits;
        bool sat = false;
        for (int k = 0; k < 3; k++) {
            const int v = 1 + pick(n);
            const int x = pick(2) ? v : -v;
            lits.push_back(x);
            sat = sat || (x > 0) == (hidden[v] == 1);
        }
        if (sat)
            clauses.push_back(node('d', lits));
    }
    nvars = n;
    return node('e', range(1, n), {node('c', {}, clauses)});
}

// Solves a fresh copy of the formula in every iteration; making it is not
// timed.
void solve(benchmark::State &state, const std::function<qmdata *(int &)> &make)
{
    int verdict = -1, nvars = 0, nodes = 0;
    long long decisions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        qmdata *f = make(nvars);
        if (f == nullptr) {
            state.SkipWithError("formula not readable");
            return;
        }
        nodes = qmdclauses(f);
        qinfo *qi = new qinfo();
        qi->nvars = nvars;
        t0 = std::time(nullptr);
        state.ResumeTiming();
        verdict = QBFapply(qi, f);
        decisions = QBFnodes;
    }
    state.counters["verdict"] = verdict;
    state.counters["vars"] = nvars;
    state.counters["qnodes"] = nodes;
    state.counters["decisions"] = static_cast<double>(decisions);
    state.counters["peakMB"] = peakmb();
}

} // namespace

static void BM_Prenex(benchmark::State &state)
{
    solve(state, [&](int &nv) { return prenexfamily(static_cast<int>(state.range(0)), nv); });
}
BENCHMARK(BM_Prenex)->DenseRange(8, 16, 2)->Unit(benchmark::kMillisecond);

static void BM_Split(benchmark::State &state)
{
    solve(state, [&](int &nv) { return splitfamily(static_cast<int>(state.range(0)), nv); });
}
BENCHMARK(BM_Split)->DenseRange(8, 14, 2)->Unit(benchmark::kMillisecond);

static void BM_Planted(benchmark::State &state)
{
    solve(state, [&](int &nv) { return plantedfamily(static_cast<int>(state.range(0)), nv); });
}
BENCHMARK(BM_Planted)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // --dir DIR: one case per file of the directory, named File/<file>.
    std::vector<char *> args;
    std::string dir;
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc)
            dir = argv[++i];
        else if (std::strcmp(argv[i], "--limit") == 0 && i + 1 < argc)
            PAR_tm = std::atoi(argv[++i]);
        else
            args.push_back(argv[i]);
    }
    if (!dir.empty()) {
        DIR *d = opendir(dir.c_str());
        if (d == nullptr) {
            std::fprintf(stderr, "cannot read %s\n", dir.c_str());
            return 2;
        }
        std::vector<std::string> names;
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name); // the dump files' names begin with a dot
        closedir(d);
        std::sort(names.begin(), names.end());
        for (const std::string &name : names) {
            const std::string path = dir + "/" + name;
            benchmark::RegisterBenchmark(("File/" + name).c_str(), [path](benchmark::State &state) {
                solve(state, [&](int &nv) -> qmdata * {
                    FILE *f = std::fopen(path.c_str(), "r");
                    if (f == nullptr)
                        return nullptr;
                    qmdata *q = readqbf(f, nv);
                    std::fclose(f);
                    return q;
                });
            })->Unit(benchmark::kMillisecond)->Iterations(1);
        }
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
