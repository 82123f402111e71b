// The symbolic checks on the scalable models of models.sh, written directly
// as Boolean programs (the shape the Boolean encoding gives them), so that
// the engine can be measured on its own: the invariance check with its
// counterexample file, and the deadlock check.
//   counter/N   N-bit counter; A G (not all ones) fails after 2^N - 1 steps,
//               and the counterexample file is written
//   philo/N     N dining philosophers; deadlock check (fails, one-state file)
//               and mutual exclusion of neighbours (holds)
//   mutex/N     N processes passing a turn token; mutual exclusion (holds)
// Reports the search steps, nodes created and the peak resident memory.
#include "../tests/unit/boolprg.h"
#include "benchutil.h"
#include "cli/main.h"
#include "program/f2p.h"
#include "symbolic/bp2t.h"
#include "symbolic/cex.h"
#include "symbolic/dmc.h"
#include "symbolic/tbdop.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Boolean variables of a program under construction: each variable a run of
// bits, the first the most significant.
struct layout {
    int n = 0;
    int add(int width)
    {
        int first = n + 1;
        n += width;
        return first;
    }
};

struct var {
    int first, width;
};

static std::string lit(int bit, bool v) { return (v ? "" : "!") + std::to_string(bit); }

// v = c over the current bits.
static std::string is(var v, unsigned c)
{
    std::string f;
    for (int i = 0; i < v.width; i++)
        f += (i ? "&" : "") + lit(v.first + i, (c >> (v.width - 1 - i) & 1) != 0);
    return "(" + f + ")";
}

// A body: the given next values (bit -> "^" or "_"), every other bit kept.
static std::string body(int n, const std::map<int, bool> &next)
{
    std::string b;
    for (int k = 1; k <= n; k++) {
        std::string nk = std::to_string(n + k);
        auto it = next.find(k);
        std::string f = it == next.end() ? std::to_string(k) : it->second ? "^" : "_";
        b += (k > 1 ? "&" : "") + ("(!" + nk + "|" + f + ")&(" + nk + "|!(" + f + "))");
    }
    return b;
}

static void set(std::map<int, bool> &next, var v, unsigned c)
{
    for (int i = 0; i < v.width; i++)
        next[v.first + i] = (c >> (v.width - 1 - i) & 1) != 0;
}

static int bitlength(unsigned v)
{
    int w = 1;
    while (v >> w)
        w++;
    return w;
}

struct model {
    boolprg::spec spec;
    std::string bad; // the states violating the invariant
};

static model counter(int N)
{
    layout L;
    std::vector<var> b;
    for (int i = 0; i < N; i++)
        b.push_back({L.add(1), 1});
    model m;
    std::vector<std::string> trans;
    std::string zero, ones;
    for (int i = 0; i < N; i++) {
        zero += (i ? "&" : "") + is(b[i], 0);
        ones += (i ? "&" : "") + is(b[i], 1);
    }
    for (int k = 0; k < N; k++) {
        std::string g;
        std::map<int, bool> next;
        for (int i = 0; i < k; i++) {
            g += is(b[i], 1) + "&";
            set(next, b[i], 0);
        }
        g += is(b[k], 0);
        set(next, b[k], 1);
        trans.push_back("(" + g + "):" + body(L.n, next));
    }
    std::map<int, bool> wrap;
    for (int i = 0; i < N; i++)
        set(wrap, b[i], 0);
    trans.push_back("(" + ones + "):" + body(L.n, wrap));
    m.spec.n = L.n;
    m.spec.init = zero;
    m.spec.procs = {trans};
    m.bad = ones;
    return m;
}

static model philo(int N)
{
    layout L;
    std::vector<var> fork, st;
    // Each fork beside the philosopher to its right, as models.sh declares
    // them: with all forks first the reachable sets grow exponentially in N.
    for (int i = 0; i < N; i++) {
        fork.push_back({L.add(1), 1});
        st.push_back({L.add(2), 2});
    }
    model m;
    std::string init;
    for (int i = 0; i < N; i++)
        init += (i ? "&" : "") + is(fork[i], 0) + "&" + is(st[i], 0);
    for (int i = 0; i < N; i++) {
        var left = fork[i], right = fork[(i + 1) % N];
        std::vector<std::string> trans;
        std::map<int, bool> a;
        set(a, st[i], 1);
        trans.push_back(is(st[i], 0) + ":" + body(L.n, a));
        a.clear();
        set(a, st[i], 2);
        set(a, left, 1);
        trans.push_back("(" + is(st[i], 1) + "&" + is(left, 0) + "):" + body(L.n, a));
        a.clear();
        set(a, st[i], 3);
        set(a, right, 1);
        trans.push_back("(" + is(st[i], 2) + "&" + is(right, 0) + "):" + body(L.n, a));
        a.clear();
        set(a, st[i], 0);
        set(a, left, 0);
        set(a, right, 0);
        trans.push_back(is(st[i], 3) + ":" + body(L.n, a));
        m.spec.procs.push_back(trans);
        m.bad += (i ? "|" : "") + ("(" + is(st[i], 3) + "&" + is(st[(i + 1) % N], 3) + ")");
    }
    m.spec.n = L.n;
    m.spec.init = init;
    return m;
}

static model mutex(int N)
{
    layout L;
    int w = bitlength((unsigned)(N - 1));
    var turn{L.add(w), w};
    std::vector<var> st;
    for (int i = 0; i < N; i++)
        st.push_back({L.add(2), 2});
    model m;
    std::string init = is(turn, 0);
    for (int i = 0; i < N; i++)
        init += "&" + is(st[i], 0);
    for (int i = 0; i < N; i++) {
        unsigned nxt = (unsigned)((i + 1) % N);
        std::vector<std::string> trans;
        std::map<int, bool> a;
        set(a, st[i], 1);
        trans.push_back(is(st[i], 0) + ":" + body(L.n, a));
        a.clear();
        set(a, st[i], 2);
        trans.push_back("(" + is(st[i], 1) + "&" + is(turn, (unsigned)i) + "):" + body(L.n, a));
        a.clear();
        set(a, st[i], 0);
        set(a, turn, nxt);
        trans.push_back(is(st[i], 2) + ":" + body(L.n, a));
        a.clear();
        set(a, turn, nxt);
        trans.push_back("(" + is(st[i], 0) + "&" + is(turn, (unsigned)i) + "):" + body(L.n, a));
        m.spec.procs.push_back(trans);
        for (int j = i + 1; j < N; j++)
            m.bad += std::string(m.bad.empty() ? "" : "|") + "(" + is(st[i], 2) + "&" + is(st[j], 2) + ")";
    }
    m.spec.n = L.n;
    m.spec.init = init;
    return m;
}

static tbd setof(const std::string &formula)
{
    tree *f = boolprg::parse(formula);
    tbd x = TPfml(ggt, f);
    treefree(f);
    return x;
}

// One check per run of the benchmark; the store is shared, so each case is
// meant to run in a process of its own (see dmc_run.sh).
static void run(benchmark::State &state, model (*make)(int), int check)
{
    setdefaults();
    int N = (int)state.range(0);
    model m = make(N);
    ggt = prg2t(boolprg::make(m.spec));
    tree *vars = nullptr; // the file then shows the block headers alone
    int verdict = -1;
    int steps = 0;
    for (auto _ : state) {
        silenced quiet;
        if (check == 0) {
            verdict = DMCmixag(ggt->init, setof(m.bad), 11);
            steps = ggt->cex ? ggt->cex->count - 1 : 0;
            if (verdict == 0)
                CEXwrite(ggt->cex, vars, "dmc_bench.krm");
        } else {
            opDFTT = 1;
            verdict = dmcDFTT(1);
            opDFTT = 0;
            if (verdict == 0)
                CEXwrite(ggt->cex, vars, "dmc_bench.krm");
        }
    }
    std::remove("dmc_bench.cex");
    state.counters["bits"] = m.spec.n;
    state.counters["verdict"] = verdict;
    state.counters["steps"] = steps;
    state.counters["nodes"] = (double)TBDmminfo().created;
    state.counters["peakMB"] = peakmb();
}

static void counter_invariance(benchmark::State &s) { run(s, counter, 0); }
static void philo_deadlock(benchmark::State &s) { run(s, philo, 1); }
static void philo_exclusion(benchmark::State &s) { run(s, philo, 0); }
static void mutex_exclusion(benchmark::State &s) { run(s, mutex, 0); }

BENCHMARK(counter_invariance)->DenseRange(8, 13, 1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(philo_deadlock)->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Arg(24)->Arg(32)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(philo_exclusion)->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Arg(24)->Arg(32)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(mutex_exclusion)->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Arg(20)->Arg(24)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
