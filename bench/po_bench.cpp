// The partial-order reduced invariance search against the full one, on two
// scalable process models with long local sequences of atomic steps that no
// other process and no property sees:
//   ring/N     N processes passing a turn around a ring; each runs L local
//              steps, then waits for the turn, enters its critical state
//              and passes the turn on
//   lock/N     N processes sharing a lock; each runs L local steps, then
//              takes the lock when it is free, enters and frees it again
// The property, mutual exclusion of processes 0 and 1, holds, so every
// search reaches its fixpoint. Cases: plain (code 11), po (TBDpo, 1011) and
// po2 (TBDrsetckerrorpo, 2011). Reports the states of the reached set, the
// nodes created and the peak resident memory; the time is
// the search's.
#include "benchutil.h"
#include "cli/main.h"
#include "program/f2p.h"
#include "program/f2p1.h"
#include "encoding/p2bp.h"
#include "formula/tlf.h"
#include "base/context.h"
#include "symbolic/bp2t.h"
#include "symbolic/dmc.h"
#include "symbolic/po.h"
#include "symbolic/tbdop.h"
#include "text/mod.h"
#include "text/prep.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

static const int L = 6;  // local steps of every process

// The model text: kind 0 ring, 1 lock.
static std::string model(int kind, int n)
{
    std::string s = "KRM bench\nVAR\n  krmtoken : 0..1;\n";
    s += kind == 0 ? "  turn : 0.." + std::to_string(n - 1) + ";\n" : "  lock : 0..1;\n";
    s += std::string("INIT\n  krmtoken = 0 & ") + (kind == 0 ? "turn = 0" : "lock = 0") + "\nPROC\n";
    for (int i = 0; i < n; i++)
        s += "  p" + std::to_string(i) + " : m(" + std::to_string(i) + ", " + std::to_string((i + 1) % n) + ");\n";
    const std::string crit = std::to_string(L + 1);
    s += "SPEC\n  AG(!(p0.pc = " + crit + " & p1.pc = " + crit + "))\n";
    s += "MODULE m(id, next)\nVAR\n  pc : 0.." + std::to_string(L + 1) + ";\n  l : 0..1;\nINIT\n  pc = 0 & l = 0\nTRANS\n";
    for (int k = 0; k < L; k++)
        s += "  pc = " + std::to_string(k) + " & krmtoken = 0 : l := " + std::to_string(k % 2) + " & pc := " +
             std::to_string(k + 1) + ";\n";
    if (kind == 0) {
        s += "  pc = " + std::to_string(L) + " & turn = id : pc := " + crit + ";\n";
        s += "  pc = " + crit + " : turn := next & pc := 0;\n";
    } else {
        s += "  pc = " + std::to_string(L) + " & lock = 0 : lock := 1 & pc := " + crit + ";\n";
        s += "  pc = " + crit + " : lock := 0 & pc := 0;\n";
    }
    return s;
}

// The number of assignments of the variables k..n that satisfy x, x being a
// state set over those variables.
static double models(tbd x, int k, int n, std::unordered_map<tbd, double> &memo)
{
    if (x == TBDtau)
        return std::ldexp(1.0, n - k + 1);
    if (x == TBDomg)
        return 0;
    int32_t label = TBDnd(x).label;
    int v = ((label < 0 ? -label : label) + 1) / 2;
    auto it = memo.find(x);
    double inner;
    if (it != memo.end()) {
        inner = it->second;
    } else {
        inner = models(TBDrestrict(x, 2 * v - 1), v + 1, n, memo) + models(TBDrestrict(x, -(2 * v - 1)), v + 1, n, memo);
        memo.emplace(x, inner);
    }
    return std::ldexp(inner, v - k);
}

static void search(benchmark::State &state, int kind, int mode)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        silenced quiet;
        if (FILE *f = std::fopen("m.krm", "w")) {
            std::fputs(model(kind, n).c_str(), f);
            std::fclose(f);
        }
        setdefaults();
        MODinit();
        repinit();
        opNOREP = 1;
        char name[16] = "";
        ggb = f2p0(strdup("m.krm"), -32, name, nullptr, 0);
        if (mode)
            invPOinit(ggb);
        f2p1(ggb->prg->PROG);
        f2p1INFO(ggb);
        ggb->bprg = p2bp(ggb->prg);
        tree *property = mgetp(ggb->bprg->PROG, 1, 0);
        ggt = prg2t(ggb->bprg);
        tree *&b = property->right->right;
        b = TLFnnf(TLFnegate(b));
        tbd B = m2prop(b);
        tbd I = ggt->init;
        state.ResumeTiming();
        tbd R = mode == 0 ? TBDrsetckerror(I, B, 11) : mode == 1 ? TBDpo(I, 1011) : TBDrsetckerrorpo(I, B, 2011);
        state.PauseTiming();
        std::unordered_map<tbd, double> memo;
        state.counters["states"] = models(R, 1, ggt->nvars, memo);
        state.counters["holds"] = TBDmp(TBDcn(R, B));
        state.counters["nodes"] = static_cast<double>(TBDmminfo().created);
        state.counters["peakMB"] = peakmb();
        state.ResumeTiming();
    }
}

static void ring_plain(benchmark::State &s) { search(s, 0, 0); }
static void ring_po(benchmark::State &s) { search(s, 0, 1); }
static void ring_po2(benchmark::State &s) { search(s, 0, 2); }
static void lock_plain(benchmark::State &s) { search(s, 1, 0); }
static void lock_po(benchmark::State &s) { search(s, 1, 1); }
static void lock_po2(benchmark::State &s) { search(s, 1, 2); }

#define CASES(f) BENCHMARK(f)->DenseRange(2, 6, 1)->Iterations(1)->Unit(benchmark::kMillisecond)
CASES(ring_plain);
CASES(ring_po);
CASES(ring_po2);
CASES(lock_plain);
CASES(lock_po);
CASES(lock_po2);

BENCHMARK_MAIN();
