// Images and renamings: the relational product against truth tables and
// against its plain recursion, the renamings, and the forward and backward
// images and selections of random Boolean programs (functional and relational,
// with nondeterministic bodies) against explicit successor sets.
#include "symbolic/tbdbw.h"

#include "boolprg.h"
#include "cli/main.h"
#include "symbolic/tbdop.h"
#include "symtest.h"
#include "tbdtruth.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace tbdtest;

namespace {

const tbd T = TBDtau;
const tbd F = TBDomg;

struct ImageTest : symtest::programtest {};

// The relational product as its recursion states it: no cache, no early stop.
tbd refrp(tbd x, tbd y, int q, int b)
{
    if (x == F || y == F)
        return F;
    if (x == T)
        return q ? TBDng(refabseven(TBDng(y), 1 - b)) : refabseven(y, 1 - b);
    if (y == T)
        return q ? TBDng(refabseven(TBDng(x), 1 - b)) : refabseven(x, 1 - b);
    auto var = [](tbd z) { int l = TBDnd(z).label; return l < 0 ? -l : l; };
    int v = std::min(var(x), var(y));
    auto split = [&](tbd z, tbd &z0, tbd &z1) {
        const tbdnode n = TBDnd(z);
        if (var(z) != v) {
            z0 = z1 = z;
            return;
        }
        z0 = TBDcn(n.c0, n.c2);
        z1 = TBDcn(n.c1, n.c2);
        if (n.label < 0) {
            z0 = TBDng(z0);
            z1 = TBDng(z1);
        }
    };
    tbd x0, x1, y0, y1;
    split(x, x0, x1);
    split(y, y0, y1);
    tbd lo = refrp(x0, y0, q, b), hi = refrp(x1, y1, q, b);
    if ((v & 1) == b)
        return q ? TBDds(lo, hi) : TBDcn(lo, hi);
    return TBDnewnode(v, lo, hi, T);
}

table quantified(table t, int q, int b)
{
    for (int v = 1; v <= NV; v++)
        if ((v & 1) == b)
            t = q ? existsl(t, v) : foralll(t, v);
    return t;
}

TEST_F(ImageTest, RelationalProductAgreesWithTruthTablesAndItsRecursion)
{
    std::mt19937 rng(8001);
    auto d = randomdiagrams(rng, 900);
    for (size_t i = 0; i + 1 < d.size(); i += 2) {
        auto [x, tx] = d[i];
        auto [y, ty] = d[i + 1];
        for (int q = 0; q < 2; q++)
            for (int b = 0; b < 2; b++) {
                tbd r = TBDrp(x, y, q, b);
                ASSERT_EQ(truth(r), quantified(tx & ty, q, b)) << "pair " << i << " q " << q << " b " << b;
                ASSERT_EQ(r, refrp(x, y, q, b)) << "pair " << i << " q " << q << " b " << b;
            }
        // The product with its renaming in one pass builds the same node.
        ASSERT_EQ(TBDrprn(x, y), TBDrn(TBDrp(x, y, 1, 1))) << "pair " << i;
        EXPECT_EQ(truth(TBDrp(T, y, 1, 1)), quantified(ty, 1, 1));
        EXPECT_EQ(TBDrp(x, F, 1, 1), F);
        EXPECT_EQ(TBDrp(F, y, 0, 0), F);
    }
    // One pair, asked first with parity 1 and then with parity 0.
    tbd x = TBDcn(TBDap(1), TBDap(2)), y = TBDds(TBDap(-2), TBDap(3));
    EXPECT_EQ(truth(TBDrp(x, y, 1, 1)), litmask(2));
    EXPECT_EQ(truth(TBDrp(x, y, 1, 0)), litmask(1) & litmask(3));
}

// The table of f with label from[i] read as label to[i] (all other labels of
// the result's assignments ignored: f must not depend on them).
table renamed(const table &f, const std::vector<int> &from, const std::vector<int> &to)
{
    table r;
    for (int a = 0; a < (1 << NV); a++) {
        int src = 0;
        for (size_t i = 0; i < from.size(); i++)
            if (a >> (to[i] - 1) & 1)
                src |= 1 << (from[i] - 1);
        r[a] = f[src];
    }
    return r;
}

TEST_F(ImageTest, Renamings)
{
    std::mt19937 rng(8002);
    std::vector<tbd> lits;
    for (int l : {2, 4, 6, 8})
        lits.push_back(TBDap(l));
    for (int round = 0; round < 200; round++) {
        // A random function of the even labels, and its odd twin.
        tbd e = TBDap(rng() % 2 ? 2 : -2), o = TBDap(e == TBDap(2) ? 1 : -1);
        for (int k = 1; k < 4; k++) {
            int s = rng() % 2 ? 1 : -1, op = (int)(rng() % 3);
            tbd le = TBDap(s * 2 * (k + 1)), lo = TBDap(s * (2 * k + 1));
            e = op == 0 ? TBDcn(e, le) : op == 1 ? TBDds(e, le) : TBDds(TBDcn(e, TBDng(le)), TBDcn(TBDng(e), le));
            o = op == 0 ? TBDcn(o, lo) : op == 1 ? TBDds(o, lo) : TBDds(TBDcn(o, TBDng(lo)), TBDcn(TBDng(o), lo));
        }
        tbd r = TBDrn(e);
        EXPECT_EQ(truth(r), renamed(truth(e), {2, 4, 6, 8}, {1, 3, 5, 7}));
        EXPECT_EQ(truth(r), truth(o));
        // A map that moves variables 1 and 3 (labels 1, 5) to their next labels.
        static unsigned char keepall[9] = {0, 1, 1, 1, 1, 1, 1, 1, 1};
        static unsigned char move13[9] = {0, 0, 0, 1, 1, 0, 0, 1, 1};
        EXPECT_EQ(TBDsprn(o, keepall), o);
        EXPECT_EQ(truth(TBDsprn(o, move13)), renamed(truth(o), {1, 3, 5, 7}, {2, 3, 6, 7}));
        EXPECT_EQ(TBDasrn(o, keepall) == o, false) << "every label lowered";
        EXPECT_EQ(truth(TBDasrn(e, keepall)), truth(o));
        EXPECT_EQ(truth(TBDasrn(e, move13)), renamed(truth(e), {2, 4, 6, 8}, {2, 3, 6, 7}));
    }
    EXPECT_EQ(TBDrn(T), T);
    EXPECT_EQ(TBDsprn(F, nullptr), F);
}

// ---------------------------------------------------------------------------
// Random Boolean programs

struct randomprg {
    boolprg::spec spec;
    std::vector<const tree *> trans; // ":"(guard, body) per transition, in numbering order
    prg *program = nullptr;
};

// Formulas of the common generator; bodies of kinds of their own, the
// relational ones among them.
struct generator : symtest::randomgen {
    explicit generator(unsigned seed) : randomgen(seed, 5) {}
    std::string assignment()
    {
        std::string b;
        for (int k = 1; k <= n; k++)
            b += (k > 1 ? "&" : "") + symtest::eq(n, k, pick(2) ? std::to_string(k) : formula(2));
        return b;
    }
    std::string body(int &kind)
    {
        kind = pick(6);
        switch (kind) {
        case 0:
        case 1:
            return assignment();
        case 2: { // some bits free (x := *)
            std::string b = "^";
            for (int k = 1; k <= n; k++)
                if (pick(2))
                    b += "&" + symtest::eq(n, k, formula(1));
            return b;
        }
        case 3: // a value range over the next bits
            return assignment() + "&!(" + std::to_string(n + 1) + "&" + std::to_string(n + n) + ")";
        case 4: // a choice between assignments
            return "(" + assignment() + ")|(" + assignment() + ")";
        default: // some states without successor
            return assignment() + "&" + formula(1);
        }
    }
    randomprg make()
    {
        randomprg r;
        n = 1 + pick(4);
        r.spec.n = n;
        r.spec.puretrans = pick(5) ? 1 : 0;
        int procs = 1 + pick(3);
        for (int k = 0; k < procs; k++) {
            std::vector<std::string> trans;
            int m = 1 + pick(3);
            for (int i = 0; i < m; i++) {
                int g = pick(6), kind;
                std::string guard = g == 0 ? "_" : g == 1 ? "^" : formula(1);
                trans.push_back(guard + ":" + body(kind));
            }
            r.spec.procs.push_back(trans);
        }
        r.program = boolprg::make(r.spec);
        r.trans = symtest::transitions(r.program);
        return r;
    }
};

using ctloracle::empty;
using ctloracle::meet;
using ctloracle::stateset; // by state; bit k-1 of a state is variable k
using ctloracle::unite;

// Explicit semantics of a transition: it leads from s to t.
bool fires(const randomprg &r, size_t i, size_t s, size_t t) { return symtest::step(r.trans[i], r.spec.n, s, t); }

stateset post(const randomprg &r, size_t i, const stateset &S)
{
    stateset out(S.size());
    for (size_t s = 0; s < S.size(); s++)
        for (size_t t = 0; S[s] && t < S.size(); t++)
            if (fires(r, i, s, t))
                out[t] = true;
    return out;
}

stateset pre(const randomprg &r, size_t i, const stateset &S)
{
    stateset out(S.size());
    for (size_t s = 0; s < S.size(); s++)
        for (size_t t = 0; t < S.size(); t++)
            if (S[t] && fires(r, i, s, t))
                out[s] = true;
    return out;
}

tbd diagram(const stateset &S, int n)
{
    tbd d = F;
    for (size_t s = 0; s < S.size(); s++) {
        if (!S[s])
            continue;
        tbd m = T;
        for (int k = n; k >= 1; k--)
            m = TBDcn(TBDap((s >> (k - 1) & 1) ? 2 * k - 1 : -(2 * k - 1)), m);
        d = TBDds(d, m);
    }
    return d;
}

// The states of a diagram over the odd labels; fails the test when it depends
// on an even label.
stateset states(tbd x, int n)
{
    table t = truth(x);
    for (int k = 1; k <= NV / 2; k++)
        EXPECT_EQ(restricted(t, 2 * k), restricted(t, -2 * k)) << "depends on label " << 2 * k;
    stateset S((size_t)1 << n);
    for (size_t s = 0; s < S.size(); s++) {
        int a = 0;
        for (int k = 1; k <= n; k++)
            if (s >> (k - 1) & 1)
                a |= 1 << (2 * k - 2);
        S[s] = t[a];
    }
    return S;
}

stateset randomset(std::mt19937 &rng, int n)
{
    stateset S((size_t)1 << n);
    for (size_t s = 0; s < S.size(); s++)
        S[s] = rng() % 3 == 0;
    return S;
}

// Whether every body of a transition that can fire has exactly one successor
// from every state (total and deterministic).
bool deterministic(const randomprg &r, const tbdprg *p)
{
    int states = 1 << r.spec.n;
    for (size_t i = 0; i < r.trans.size(); i++) {
        if (p->trs[i].guard == F)
            continue;
        int n = r.spec.n;
        for (int s = 0; s < states; s++) {
            int count = 0;
            for (int t = 0; t < states; t++) {
                auto value = [&](int atom) {
                    return atom <= n ? (s >> (atom - 1) & 1) != 0 : (t >> (atom - n - 1) & 1) != 0;
                };
                count += boolprg::eval(r.trans[i]->right, value);
            }
            if (count != 1)
                return false;
        }
    }
    return true;
}

TEST_F(ImageTest, ImagesOfRandomProgramsMatchExplicitSuccessors)
{
    generator g(8003);
    std::mt19937 rng(8004);
    int functional = 0, relational = 0;
    for (int round = 0; round < 400; round++) {
        randomprg r = g.make();
        tbdprg *p = prg2t(r.program);
        ggt = p;
        int n = r.spec.n;
        ASSERT_EQ(p->ntrs, (int)r.trans.size());
        bool expect = r.spec.puretrans && deterministic(r, p);
        ASSERT_EQ(p->functional != 0, expect) << "round " << round;
        (expect ? functional : relational)++;
        for (int set = 0; set < 4; set++) {
            stateset S = randomset(rng, n);
            if (set == 0)
                S.assign(S.size(), true);
            stateset succ(S.size()), pred(S.size());
            for (size_t i = 0; i < r.trans.size(); i++) {
                succ = unite(succ, post(r, i, S));
                pred = unite(pred, pre(r, i, S));
            }
            tbd d = diagram(S, n);
            testing::internal::CaptureStdout();
            tbd back = TBDbw(d);
            testing::internal::GetCapturedStdout();
            ASSERT_EQ(states(TBDfw(d), n), succ) << "round " << round << " set " << set;
            ASSERT_EQ(states(back, n), pred) << "round " << round << " set " << set;
        }
    }
    EXPECT_GT(functional, 40);
    EXPECT_GT(relational, 40);
}

// The functional image builds, transition by transition, the very nodes of
// the product over the renamed copy of the states (TBDsprn, then TBDrp),
// and each transition's image alone (TBDfwtrs) is the one TBDfw unites.
TEST_F(ImageTest, FunctionalImagesAreTheProductsOverTheRenamedStates)
{
    generator g(8005);
    std::mt19937 rng(8006);
    int checked = 0;
    for (int round = 0; round < 300; round++) {
        randomprg r = g.make();
        tbdprg *p = prg2t(r.program);
        ggt = p;
        if (!p->functional)
            continue;
        for (int set = 0; set < 3; set++) {
            tbd d = diagram(randomset(rng, r.spec.n), r.spec.n);
            tbd want = F;
            for (int i = 0; i < p->ntrs; i++) {
                const tbdtrs &t = p->trs[i];
                tbd image = F;
                if (t.guard != F) {
                    tbd X = TBDcn(d, t.guard);
                    image = X == F ? F : TBDrp(TBDsprn(X, t.map), t.frel, 1, 0);
                    want = TBDds(want, image);
                }
                ASSERT_EQ(TBDfwtrs(i, d), image) << "round " << round << " transition " << i;
            }
            ASSERT_EQ(TBDfw(d), want) << "round " << round << " set " << set;
            checked++;
        }
    }
    EXPECT_GT(checked, 60);
}

TEST_F(ImageTest, SelectionsOfRandomPrograms)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    generator g(8005);
    std::mt19937 rng(8006);
    int checked = 0;
    for (int round = 0; round < 200; round++) {
        randomprg r = g.make();
        ggt = prg2t(r.program);
        int n = r.spec.n;
        stateset S = randomset(rng, n), Tset = randomset(rng, n);
        tbd dS = diagram(S, n), dT = diagram(Tset, n);

        // Forward: the first transition whose image of S meets T.
        int want = -1;
        for (size_t i = 0; i < r.trans.size() && want < 0; i++)
            if (!empty(meet(post(r, i, S), Tset)))
                want = (int)i;
        if (want >= 0) {
            int out = -1;
            tbd c = TBDfwSelectOne(dS, dT, &out);
            EXPECT_EQ(out, want) << "round " << round;
            stateset C = states(c, n);
            EXPECT_FALSE(empty(C));
            EXPECT_EQ(meet(C, meet(post(r, (size_t)want, S), Tset)), C) << "round " << round;
            checked++;
        } else if (round < 20) {
            EXPECT_EXIT(TBDfwSelectOne(dS, dT, new int), ::testing::ExitedWithCode(0), "TBDfwSelectOne error");
        }

        // Backward: the first transition from some state of S into T.
        want = -1;
        for (size_t i = 0; i < r.trans.size() && want < 0; i++)
            if (!empty(meet(pre(r, i, Tset), S)))
                want = (int)i;
        if (want >= 0) {
            int out = -1;
            tbd c = TBDbwSelectOne(dT, dS, &out);
            EXPECT_EQ(out, want) << "round " << round;
            stateset C = states(c, n);
            EXPECT_FALSE(empty(C));
            EXPECT_EQ(meet(C, meet(pre(r, (size_t)want, Tset), S)), C) << "round " << round;
            checked++;
        } else if (round < 20) {
            EXPECT_EXIT(TBDbwSelectOne(dT, dS, new int), ::testing::ExitedWithCode(0), "TBDbwSelectOne error");
        }
    }
    EXPECT_GT(checked, 150);
}

TEST_F(ImageTest, AnyValueBelowThreeIsNotForcedToOnes)
{
    // x : 0..2 in two bits (atom 1 the high bit, 2 the low one); x := *
    // leaves the next value anywhere below 3.
    boolprg::spec s;
    s.n = 2;
    s.procs = {{"^:!(3&4)"}};
    ggt = prg2t(boolprg::make(s));
    EXPECT_EQ(ggt->functional, 0);
    tbd zero = TBDcn(TBDap(-1), TBDap(-3));
    tbd image = TBDfw(zero);
    EXPECT_EQ(truth(image) & litmask(1) & litmask(3), table()) << "3 is not reached";
    for (int v = 0; v < 3; v++) {
        tbd value = TBDcn(TBDap(v & 2 ? 1 : -1), TBDap(v & 1 ? 3 : -3));
        EXPECT_EQ(TBDmp(TBDcn(image, value)), 0) << v << " is reached";
    }
}

TEST_F(ImageTest, ForwardImagesDeferProcedureCalls)
{
    // One variable: t0 sets it, t1 calls a procedure where it is set, t2
    // clears it.
    boolprg::spec s;
    s.n = 1;
    s.procs = {{"^:2", "1:(!2|1)&(2|!1)"}, {"^:!2"}};
    s.calls = {{"", "p"}};
    ggt = prg2t(boolprg::make(s));
    ASSERT_NE(ggt->trs[1].proc, nullptr);
    tbd off = TBDap(-1);
    DMCprocedurewait = 1;
    EXPECT_EQ(TBDfw(off), TBDap(1)) << "only the records before the call";
    DMCprocedurewait = 0;
    // No state of the set enables the call: it adds nothing and the procedure
    // is not asked.
    EXPECT_EQ(TBDiterativeabs(TBDfw(off)), T);
    EXPECT_EQ(TBDfw(F), F);
}

// A transition with a call reaches the procedure engine only through the
// installed entries: they get the program, the call and the calling states,
// and their answer takes the place of the states after the call (forward)
// or before it (backward, under the call's guard). With nothing installed a
// call is the fatal "pc2tbd".
struct seamcall {
    tbdprg *prog;
    tree *call;
    tbd states;
};
std::vector<seamcall> seamcalls;
tbd seamanswer = F;
tbd seamforward(tbdprg *prog, tree *call, tbd S)
{
    seamcalls.push_back({prog, call, S});
    return seamanswer;
}
tbd seambackward(tbdprg *prog, tree *call, tbd Tset)
{
    seamcalls.push_back({prog, call, Tset});
    return seamanswer;
}

TEST_F(ImageTest, ProcedureCallsGoThroughTheInstalledEntries)
{
    // One variable: t0 sets it, t1 (guard: set) calls a procedure and keeps
    // it, t2 clears it.
    boolprg::spec s;
    s.n = 1;
    s.procs = {{"^:2", "1:(!2|1)&(2|!1)"}, {"^:!2"}};
    s.calls = {{"", "p"}};
    ggt = prg2t(boolprg::make(s));
    tree *call = ggt->trs[1].proc;
    ASSERT_NE(call, nullptr);
    const procseam saved = TBDprocseam;

    TBDprocseam = {nullptr, nullptr};
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(TBDfwtrs(1, TBDap(1)), ::testing::ExitedWithCode(0), "^pc2tbd error\n$");
    EXPECT_EXIT(TBDbwtrs(1, TBDap(1)), ::testing::ExitedWithCode(0), "^pc2tbd error\n$");

    TBDprocseam = {seamforward, seambackward};
    struct seamcase {
        const char *name;
        bool forward;
        tbd S, answer, want;
    };
    const seamcase cases[] = {
        {"forward, the call clears", true, TBDap(1), TBDap(-1), TBDap(-1)},
        {"forward, the call never returns", true, T, F, F},
        {"backward, every state can end the call", false, TBDap(1), T, TBDap(1)},
        {"backward, only the cleared states", false, TBDap(1), TBDap(-1), F},
    };
    for (const seamcase &c : cases) {
        seamcalls.clear();
        seamanswer = c.answer;
        tbd got = c.forward ? TBDfwtrs(1, c.S) : TBDbwtrs(1, c.S);
        EXPECT_EQ(got, c.want) << c.name;
        ASSERT_EQ(seamcalls.size(), 1u) << c.name;
        EXPECT_EQ(seamcalls[0].prog, ggt) << c.name;
        EXPECT_EQ(seamcalls[0].call, call) << c.name;
        // Forward: the states that enable the call; backward: the states
        // after the call from which the body step leads into S.
        EXPECT_EQ(seamcalls[0].states, c.forward ? TBDcn(c.S, TBDap(1)) : c.S) << c.name;
    }
    // States that do not enable the call do not ask the engine.
    seamcalls.clear();
    EXPECT_EQ(TBDfwtrs(1, TBDap(-1)), F);
    EXPECT_TRUE(seamcalls.empty());
    TBDprocseam = saved;
}

TEST_F(ImageTest, EachBackwardImagePrintsOneNumberedPair)
{
    boolprg::spec s;
    s.n = 1;
    s.procs = {{"^:2", "_:!2"}};
    ggt = prg2t(boolprg::make(s));
    testing::internal::CaptureStdout();
    tbd a = TBDbw(TBDap(1));
    tbd b = TBDbw(TBDap(-1));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(a, T);
    EXPECT_EQ(TBDmp(b), 1) << "the false guard adds nothing";
    int k = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "check: %d", &k), 1) << out;
    char want[128];
    std::snprintf(want, sizeof want, "check: %3i  \n----------  \ncheck: %3i  \n----------  \n", k, k + 1);
    EXPECT_EQ(out, want);
    EXPECT_GE(k, 1);
}

} // namespace
