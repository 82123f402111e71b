// Symbolic program: the name table in both labellings, atom lookup, the
// translation of formulas, and the records prg2t makes from hand-built
// Boolean programs (initial and fairness sets, relations in both labellings,
// maps, functional relations, the functional flag).
#include "symbolic/bp2t.h"

#include "boolprg.h"
#include "fataltest.h"
#include "symbolic/tbdop.h"
#include "tbdtruth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace tbdtest;

namespace {

const tbd T = TBDtau;
const tbd F = TBDomg;

struct SymprgTest : ::testing::Test {
    void SetUp() override
    {
        TBDmminitialize(100);
        // The equation tables log to a scratch stream, not to the working directory.
        if (logtbd == nullptr)
            logtbd = std::tmpfile();
    }
};

std::vector<std::string> names(const tbdprg *p)
{
    return std::vector<std::string>(p->names, p->names + 2 * p->nvars);
}

std::vector<int> labels(const tbdprg *p) { return std::vector<int>(p->labels, p->labels + 2 * p->nvars); }

TEST_F(SymprgTest, NameTableOfTwoVariablesInBothLabellings)
{
    tbdprg *p = TBDprginitialize(2);
    EXPECT_EQ(names(p), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(labels(p), (std::vector<int>{1, 3, 2, 4}));
    EXPECT_EQ(std::string(p->curnames[1]), "2");
    EXPECT_EQ(std::string(p->nextnames[0]), "3");

    // The swapped labelling shows in the backward guards; afterwards the table
    // is back in the normal labelling.
    boolprg::spec s;
    s.n = 2;
    s.procs = {{"1:^", "2:^", "3:^", "4:^"}};
    tbdprg *q = prg2t(boolprg::make(s));
    const int swapped[] = {2, 4, 1, 3}, normal[] = {1, 3, 2, 4};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(q->trs[i].bguard, TBDap(swapped[i])) << i;
        EXPECT_EQ(q->trs[i].guard, TBDap(normal[i])) << i;
    }
    EXPECT_EQ(labels(q), (std::vector<int>{1, 3, 2, 4}));
    EXPECT_EQ(TPtbdvar(q, "3"), TBDap(2));
}

TEST_F(SymprgTest, NameTableOfTenVariablesIsInByteOrder)
{
    tbdprg *p = TBDprginitialize(10);
    std::vector<std::string> want = {"1", "10", "11", "12", "13", "14", "15", "16", "17", "18",
                                     "19", "2",  "20", "3",  "4",  "5",  "6",  "7",  "8",  "9"};
    EXPECT_EQ(names(p), want);
    for (int k = 1; k <= 20; k++) {
        int label = k <= 10 ? 2 * k - 1 : 2 * (k - 10);
        EXPECT_EQ(TPsnm(std::to_string(k).c_str(), p->names, p->labels, 0, 19), label) << k;
        EXPECT_EQ(TPtbdvar(p, std::to_string(k).c_str()), TBDap(label)) << k;
    }
    EXPECT_EQ(TPsnm("21", p->names, p->labels, 0, 19), 0);
    EXPECT_EQ(TPsnm("0", p->names, p->labels, 0, 19), 0);
    EXPECT_EQ(TPsnm("01", p->names, p->labels, 0, 19), 0);
}

TEST_F(SymprgTest, AtomsConstantsAndUnknownNames)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    tbdprg *p = TBDprginitialize(10);
    EXPECT_EQ(TPtbdvar(p, "_"), F);
    EXPECT_EQ(TPtbdvar(p, "^"), T);
    EXPECT_EXIT(TPtbdvar(p, "21"), ::testing::ExitedWithCode(0), "variable not in the given list error");
    // The name goes to standard output first.
    EXPECT_FATAL(TPtbdvar(p, "x7"), "x7\nvariable not in the given list error");
    EXPECT_EXIT(TPfml(p, boolprg::parse("1&(2|Fx)")), ::testing::ExitedWithCode(0),
                "variable not in the given list error") << "a temporal operator outside A and E";
}

TEST_F(SymprgTest, FormulasFollowTheirConnectives)
{
    tbdprg *p = TBDprginitialize(4); // labels: "1".."4" odd 1..7, "5".."8" even 2..8
    auto atom = [](int k) { return k <= 4 ? litmask(2 * k - 1) : litmask(2 * (k - 4)); };
    struct Case {
        const char *text;
        table want;
    } cases[] = {
        {"1", atom(1)},
        {"!6", ~atom(6)},
        {"1&!2", atom(1) & ~atom(2)},
        {"1:2&3", atom(1) & atom(2) & atom(3)},
        {"1|2&3", atom(1) | (atom(2) & atom(3))},
        {"(1;5);8", atom(1) | atom(5) | atom(8)},
        {"!(1&5)|!(2|^)", ~(atom(1) & atom(5)) | ~table().set()},
        {"_|4", atom(4)},
        {"1&2&3&4&5&6&7&!8", atom(1) & atom(2) & atom(3) & atom(4) & atom(5) & atom(6) & atom(7) & ~atom(8)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(truth(TPfml(p, boolprg::parse(c.text))), c.want) << c.text;
    EXPECT_EQ(TPfml(p, nullptr), T);
    // A long chain is translated as the nested conjunction it stands for.
    tree *chain = boolprg::parse("1&2&3");
    EXPECT_EQ(TPfml(p, chain), TBDcn(TBDap(1), TBDcn(TBDap(3), TBDap(5))));
}

TEST_F(SymprgTest, ProgramRecord)
{
    // Two variables: x (bit 1, atoms 1 and 3) and y (bit 2, atoms 2 and 4).
    boolprg::spec s;
    s.n = 2;
    s.init = "!1;2";
    s.fairness = "1;!2";
    s.procs = {
        {"!1:(!3|1)&(3|!1)&(!4|!2)&(4|2)", "_:3&4"}, // y := !y; a false guard
        {"1&2:(!3|1)&(3|!1)&(!4|2)&(4|!2)"},        // nothing changes
    };
    s.calls = {{"", ""}, {"p"}};
    prg *bp = boolprg::make(s);
    tbdprg *p = prg2t(bp);
    ASSERT_EQ(ggt, nullptr) << "prg2t leaves ggt to its caller";

    // INIT became one conjunction in place.
    tree *init = bp->PROG->right->left;
    EXPECT_STREQ(init->label, "&");
    EXPECT_EQ(truth(p->init), ~litmask(1) & litmask(3));
    EXPECT_GE(TBDmmkept(p->init), 1);
    ASSERT_NE(p->fair, nullptr);
    EXPECT_EQ(truth(p->fair[0]), litmask(1));
    EXPECT_EQ(truth(p->fair[1]), ~litmask(3));
    EXPECT_EQ(p->fair[2], TBDnone);
    EXPECT_EQ(p->vlist, bp->VLIST);
    EXPECT_EQ(p->nvars, 2);
    EXPECT_EQ(p->cex, nullptr);
    EXPECT_EQ(p->functional, 1);

    ASSERT_EQ(p->ntrs, 3);
    const tbdtrs &t0 = p->trs[0], &t1 = p->trs[1], &t2 = p->trs[2];
    // Normal labelling: current x 1, y 3; next x 2, y 4.
    table x = litmask(1), y = litmask(3), nx = litmask(2), ny = litmask(4);
    EXPECT_EQ(truth(t0.guard), ~x);
    EXPECT_EQ(truth(t0.rel), ~(nx ^ x) & ~(ny ^ ~y));
    EXPECT_EQ(truth(t0.grel), ~x & ~(nx ^ x) & ~(ny ^ ~y));
    // Swapped labelling: next x 1, y 3; current x 2, y 4.
    table bx = litmask(2), by = litmask(4), bnx = litmask(1), bny = litmask(3);
    EXPECT_EQ(truth(t0.bguard), ~bx);
    EXPECT_EQ(truth(t0.brelpart), ~(bnx ^ bx) & ~(bny ^ ~by));
    EXPECT_EQ(truth(t0.brel), ~bx & ~(bnx ^ bx) & ~(bny ^ ~by));
    ASSERT_NE(t0.eqs, nullptr);
    EXPECT_EQ(t0.eqs[0], t0.brelpart);
    ASSERT_NE(t0.map, nullptr);
    EXPECT_EQ(std::vector<int>(t0.map, t0.map + 5), (std::vector<int>{0, 1, 1, 0, 0}));
    EXPECT_EQ(truth(t0.frel), ~(y ^ ~by)) << "new y (label 3) is not old y (label 4)";
    EXPECT_EQ(t0.proc, nullptr);
    for (tbd d : {t0.guard, t0.rel, t0.grel, t0.frel, t0.bguard, t0.brelpart, t0.brel})
        EXPECT_GE(TBDmmkept(d), 1);

    // The false guard keeps its place but gets no relations.
    EXPECT_EQ(t1.guard, F);
    EXPECT_EQ(t1.bguard, F);
    for (tbd d : {t1.rel, t1.grel, t1.frel, t1.brelpart, t1.brel})
        EXPECT_EQ(d, TBDnone);
    EXPECT_EQ(t1.map, nullptr);
    EXPECT_EQ(t1.eqs, nullptr);

    // Nothing changes: every map entry 1 and the functional relation T.
    EXPECT_EQ(std::vector<int>(t2.map, t2.map + 5), (std::vector<int>{0, 1, 1, 1, 1}));
    EXPECT_EQ(t2.frel, T);
    ASSERT_NE(t2.proc, nullptr);
    EXPECT_STREQ(t2.proc->label, "p");

    // The zeroed end record.
    EXPECT_EQ(p->trs[3].guard, TBDnone);
    EXPECT_EQ(p->trs[3].map, nullptr);
}

TEST_F(SymprgTest, FunctionalFlag)
{
    const std::string swap = "^:(!3|2)&(3|!2)&(!4|1)&(4|!1)";
    const std::string keep = "1:(!3|1)&(3|!1)&(!4|2)&(4|!2)";
    struct Case {
        const char *what;
        std::vector<std::string> trans;
        int puretrans;
        int functional;
    } cases[] = {
        {"assignments only", {swap, keep}, 1, 1},
        {"not pure", {swap, keep}, 0, 0},
        {"a state without successor", {swap, "^:(!3|1)&(3|!1)&(!4|2)&(4|!2)&!1"}, 1, 0},
        {"x := * over three values", {swap, "^:!(3&4)&(!4|2)&(4|!2)"}, 1, 0},
        {"a free bit", {"^:(!3|1)&(3|!1)"}, 1, 0},
        {"a choice", {"^:(3&4)|(!3&!4)"}, 1, 0},
        {"a choice under a false guard", {swap, "_:(3&4)|(!3&!4)"}, 1, 1},
        {"no transitions", {}, 1, 1},
    };
    for (const Case &c : cases) {
        boolprg::spec s;
        s.n = 2;
        s.procs = {c.trans};
        s.puretrans = c.puretrans;
        tbdprg *p = prg2t(boolprg::make(s));
        EXPECT_EQ(p->functional, c.functional) << c.what;
    }

    // Without INIT, FAIRNESS or a process table.
    prg *empty = static_cast<prg *>(std::calloc(1, sizeof(prg)));
    empty->BOOLN = 3;
    empty->PURETRANS = 1;
    tbdprg *p = prg2t(empty);
    EXPECT_EQ(p->init, TBDnone);
    EXPECT_EQ(p->fair, nullptr);
    EXPECT_EQ(p->ntrs, 0);
    ASSERT_NE(p->trs, nullptr);
    EXPECT_EQ(p->functional, 1);

    // One fairness formula: one set and the end slot.
    boolprg::spec s;
    s.n = 1;
    s.fairness = "1";
    s.init = "!1";
    tbdprg *q = prg2t(boolprg::make(s));
    ASSERT_NE(q->fair, nullptr);
    EXPECT_EQ(q->fair[0], TBDap(1));
    EXPECT_EQ(q->fair[1], TBDnone);
    EXPECT_EQ(q->init, TBDap(-1));
}

} // namespace
