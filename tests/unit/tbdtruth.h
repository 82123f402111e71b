// Test helpers for the diagram operations: a fixture with a fresh store,
// truth tables of diagrams over the labels 1..8, random diagrams with their
// tables, and a plain rendering of the elimination steps (no cache, no
// skipped labels) that the optimised operations must reproduce node for node.
#pragma once

#include "symbolic/tbdop.h"

#include <gtest/gtest.h>

#include <bitset>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tbdtest {

// Every test starts with a fresh diagram store.
struct storetest : ::testing::Test {
    void SetUp() override
    {
        TBDmmreset();
        TBDmminitialize(100);
    }
};

constexpr int NV = 8; // labels 1..8; bit l-1 of an assignment index is label l
using table = std::bitset<1 << NV>;

inline table litmask(int v)
{
    table t;
    for (int i = 0; i < (1 << NV); i++)
        if (i >> (v - 1) & 1)
            t.set(i);
    return t;
}

inline table truth(tbd x, std::unordered_map<tbd, table> &memo)
{
    if (x == TBDtau)
        return table().set();
    if (x == TBDomg)
        return table();
    auto it = memo.find(x);
    if (it != memo.end())
        return it->second;
    const tbdnode n = TBDnd(x);
    int v = n.label < 0 ? -n.label : n.label;
    table lit = litmask(v);
    table r = ((~lit & truth(n.c0, memo)) | (lit & truth(n.c1, memo))) & truth(n.c2, memo);
    if (n.label < 0)
        r = ~r;
    memo.emplace(x, r);
    return r;
}

inline table truth(tbd x)
{
    std::unordered_map<tbd, table> memo;
    return truth(x, memo);
}

// The table with label |l| fixed to the sign of l.
inline table restricted(const table &t, int l)
{
    int b = (l < 0 ? -l : l) - 1;
    table r;
    for (int i = 0; i < (1 << NV); i++)
        r[i] = t[l > 0 ? (i | 1 << b) : (i & ~(1 << b))];
    return r;
}

inline table existsl(const table &t, int l) { return restricted(t, l) | restricted(t, -l); }
inline table foralll(const table &t, int l) { return restricted(t, l) & restricted(t, -l); }

// Random diagrams over the labels 1..NV with their truth tables, grown from
// the literals by conjunction, disjunction, negation and exclusive or.
inline std::vector<std::pair<tbd, table>> randomdiagrams(std::mt19937 &rng, int count)
{
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    std::vector<std::pair<tbd, table>> pool;
    for (int v = 1; v <= NV; v++) {
        pool.emplace_back(TBDap(v), litmask(v));
        pool.emplace_back(TBDap(-v), ~litmask(v));
    }
    std::vector<std::pair<tbd, table>> out;
    while ((int)out.size() < count) {
        auto [x, tx] = pool[(size_t)pick((int)pool.size())];
        auto [y, ty] = pool[(size_t)pick((int)pool.size())];
        tbd r;
        table t;
        switch (pick(4)) {
        case 0:
            r = TBDcn(x, y);
            t = tx & ty;
            break;
        case 1:
            r = TBDds(x, y);
            t = tx | ty;
            break;
        case 2:
            r = TBDds(TBDcn(x, TBDng(y)), TBDcn(TBDng(x), y));
            t = tx ^ ty;
            break;
        default:
            r = TBDng(TBDcn(x, y));
            t = ~(tx & ty);
            break;
        }
        if (pool.size() < 48)
            pool.emplace_back(r, t);
        else
            pool[(size_t)(2 * NV + pick((int)pool.size() - 2 * NV))] = {r, t};
        out.emplace_back(r, t);
    }
    return out;
}

// Universal elimination of label l, step by step.
inline tbd refforall(int l, tbd x)
{
    tbd r = TBDrestrict(x, l);
    return r == x ? x : TBDcn(r, TBDrestrict(x, -l));
}

// Every label whose parity is not k eliminated universally, from the highest
// label (found with TBDmaxlabel) down to the top node's label, one by one.
inline tbd refabseven(tbd x, int k)
{
    if (TBDisterm(x))
        return x;
    const tbdnode X = TBDnd(x);
    int e = X.label < 0 ? -X.label : X.label;
    for (tbd c : {X.c0, X.c1, X.c2}) {
        int m = TBDmaxlabel(c);
        if (m > e)
            e = m;
    }
    for (tbd c : {X.c0, X.c1, X.c2})
        TBDmmnodeclear(c, 22);
    if ((e & 1) == k)
        e--;
    int f = X.label < 0 ? -X.label : X.label;
    if ((f & 1) == k)
        f++;
    for (int l = e; l >= f; l -= 2)
        x = refforall(l, x);
    return x;
}

} // namespace tbdtest
