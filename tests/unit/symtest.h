// Test helper for the checks over symbolic programs: the fixture they run
// in, transition bodies written the way the Boolean encoding writes
// next-state equations, a random generator of formulas and such bodies, the
// explicit state set of a diagram, and explicit successor relations of a
// Boolean program (through the oracle of ctl_oracle.h).
#pragma once

#include "boolprg.h"
#include "ctl_oracle.h"
#include "cli/main.h"
#include "symbolic/bp2t.h"
#include "symbolic/tbdbw.h"
#include "symbolic/tbdmm.h"
#include "tbdtruth.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace symtest {

// A fresh store, the equation log on a scratch stream, the default options
// and no deferred procedure calls; no program is left installed in ggt.
struct programtest : tbdtest::storetest {
    void SetUp() override
    {
        tbdtest::storetest::SetUp();
        if (logtbd == nullptr)
            logtbd = std::tmpfile();
        setdefaults();
        DMCprocedurewait = 0;
    }
    void TearDown() override { ggt = nullptr; }
};

// Next bit k of n equals f.
inline std::string eq(int n, int k, const std::string &f)
{
    std::string nk = std::to_string(n + k);
    return "(!" + nk + "|" + f + ")&(" + nk + "|!(" + f + "))";
}

// A body that gives the variables in `a` their new values and keeps the rest.
inline std::string assign(int n, const std::map<int, std::string> &a)
{
    std::string b;
    for (int k = 1; k <= n; k++) {
        auto it = a.find(k);
        b += (k > 1 ? "&" : "") + eq(n, k, it != a.end() ? it->second : std::to_string(k));
    }
    return b;
}

inline std::string keep(int n) { return assign(n, {}); }

// The formula "the n bits 1..n hold the value v", bit 1 the most significant.
inline std::string value(int n, unsigned v)
{
    std::string f;
    for (int k = 1; k <= n; k++) {
        bool bit = (v >> (n - k) & 1) != 0;
        f += (k > 1 ? "&" : "") + std::string(bit ? "" : "!") + std::to_string(k);
    }
    return f;
}

// An n-bit counter (bit 1 the most significant) that counts up by one while
// the guard holds: one transition per value, "value v : v + 1".
inline std::vector<std::string> counting(int n, unsigned last)
{
    std::vector<std::string> t;
    for (unsigned v = 0; v < last; v++) {
        std::map<int, std::string> a;
        for (int k = 1; k <= n; k++)
            a[k] = ((v + 1) >> (n - k) & 1) ? "^" : "_";
        t.push_back("(" + value(n, v) + "):" + assign(n, a));
    }
    return t;
}

// The common part of the random program generators: formulas over the
// current bits 1..n and transition bodies made of them. `kinds` is the
// number of formula shapes: 4 (literals, "&", "|") or 5 (also negated
// subformulas).
struct randomgen {
    std::mt19937 rng;
    int n = 0;
    int kinds;
    randomgen(unsigned seed, int kinds) : rng(seed), kinds(kinds) {}
    int pick(int k) { return (int)(rng() % (unsigned)k); }
    std::string atom() { return std::to_string(1 + pick(n)); }
    std::string formula(int depth)
    {
        switch (depth <= 0 ? pick(2) : pick(kinds)) {
        case 0:
            return atom();
        case 1:
            return "!" + atom();
        case 2:
            return "(" + formula(depth - 1) + "&" + formula(depth - 1) + ")";
        case 3:
            return "(" + formula(depth - 1) + "|" + formula(depth - 1) + ")";
        default:
            return "!(" + formula(depth - 1) + ")";
        }
    }
    std::string body()
    {
        switch (pick(5)) {
        case 0: { // some bits free
            std::string b = "^";
            for (int k = 1; k <= n; k++)
                if (pick(2))
                    b += "&" + eq(n, k, formula(1));
            return b;
        }
        case 1: // a choice between two assignments
            return "(" + body() + ")|(" + body() + ")";
        case 2: // no successor from some states
            return "(" + body() + ")&" + formula(1);
        default: {
            std::map<int, std::string> a;
            for (int k = 1; k <= n; k++)
                if (pick(2))
                    a[k] = formula(2);
            return assign(n, a);
        }
        }
    }
};

// Explicit states of the program use bit k-1 for variable k.
inline size_t state(int n, unsigned v)
{
    size_t s = 0;
    for (int k = 1; k <= n; k++)
        if (v >> (n - k) & 1)
            s |= (size_t)1 << (k - 1);
    return s;
}

inline bool member(tbd x, size_t s, std::unordered_map<tbd, bool> &memo)
{
    if (x == TBDtau)
        return true;
    if (x == TBDomg)
        return false;
    auto it = memo.find(x);
    if (it != memo.end())
        return it->second;
    const tbdnode nd = TBDnd(x);
    int v = nd.label < 0 ? -nd.label : nd.label;
    EXPECT_EQ(v % 2, 1) << "a state set depends on label " << v;
    bool bit = (s >> ((v - 1) / 2) & 1) != 0;
    bool r = member(bit ? nd.c1 : nd.c0, s, memo) && member(nd.c2, s, memo);
    if (nd.label < 0)
        r = !r;
    memo.emplace(x, r);
    return r;
}

// The explicit set of a diagram over the odd labels.
inline ctloracle::stateset states(tbd x, int n)
{
    ctloracle::stateset S((size_t)1 << n);
    for (size_t s = 0; s < S.size(); s++) {
        std::unordered_map<tbd, bool> memo;
        S[s] = member(x, s, memo);
    }
    return S;
}

inline ctloracle::stateset single(int n, size_t s)
{
    ctloracle::stateset S((size_t)1 << n);
    S[s] = true;
    return S;
}

// The states reachable from the initial states of the explicit model.
inline ctloracle::stateset reachable(const ctloracle::model &m)
{
    ctloracle::stateset R = m.init;
    std::vector<size_t> work;
    for (size_t s = 0; s < R.size(); s++)
        if (R[s])
            work.push_back(s);
    while (!work.empty()) {
        size_t s = work.back();
        work.pop_back();
        for (int u : m.succ[s])
            if (!R[(size_t)u]) {
                R[(size_t)u] = true;
                work.push_back((size_t)u);
            }
    }
    return R;
}

// One program under test: the Boolean program, its explicit model and its
// symbolic program, installed in ggt.
struct loaded {
    prg *program;
    ctloracle::model model;
    tbdprg *symbolic;
};

inline loaded load(const boolprg::spec &s)
{
    prg *p = boolprg::make(s);
    loaded l{p, ctloracle::frombool(p), prg2t(p)};
    ggt = l.symbolic;
    return l;
}

inline boolprg::spec program(int n, const std::string &init, const std::string &fairness,
                             std::vector<std::string> transitions)
{
    boolprg::spec s;
    s.n = n;
    s.init = init;
    s.fairness = fairness;
    s.procs = {transitions};
    return s;
}

// The transitions of the process table in the numbering of the symbolic
// program (process by process), each ":"(guard, body).
inline std::vector<const tree *> transitions(const prg *p)
{
    std::vector<const tree *> t;
    for (int k = 0; k < p->PRCNT; k++)
        for (int i = 0; i < p->procs[k]->ntrans; i++)
            t.push_back(p->procs[k]->trans[i]);
    return t;
}

// Whether transition t leads from state s to state u.
inline bool step(const tree *t, int n, size_t s, size_t u)
{
    auto value = [&](int a) { return a <= n ? (s >> (a - 1) & 1) != 0 : (u >> (a - n - 1) & 1) != 0; };
    return boolprg::eval(t->left, value) && boolprg::eval(t->right, value);
}

// Standard output of a block of calls, kept out of the test log.
struct captured {
    captured() { testing::internal::CaptureStdout(); }
    ~captured()
    {
        if (!done)
            testing::internal::GetCapturedStdout();
    }
    std::string text()
    {
        done = true;
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
    bool done = false;
};

} // namespace symtest
