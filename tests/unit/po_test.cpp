// Partial-order reduction: the name and equation helpers, the four tables
// of hand-written transition lists, and the ample maps and reduced images
// of small models.
#include "loadtest.h"
#include "program/f2p1.h"
#include "program/p2bp.h"
#include "symbolic/bp2t.h"
#include "symbolic/cex.h"
#include "symbolic/dmc.h"
#include "symbolic/tbdmm.h"
#include "symbolic/po.h"
#include "symbolic/tbdop.h"
#include "symtest.h"
#include "treetest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using treetest::T;

std::string joined(const std::vector<std::string> &v)
{
    std::string s;
    for (const std::string &x : v)
        s += (s.empty() ? "" : " ") + x;
    return s;
}

TEST(PartialOrder, NamesAndEquations)
{
    struct pcase {
        const char *tree, *write, *pc;
    };
    for (const pcase &c : std::vector<pcase>{
             {"(p.pc=1)&(x=2)", "p.pc=1", "p.pc"},
             {"(pc=1)&(q.pc=3)", "q.pc=3", "q.pc"},  // the last one
             {"x=1", "", ""},
             {"xpc=1", "", ""},                      // no ".pc" ending
             {"(x=p.pc)&(y=1)", "", "p.pc"},         // a counter on the right is no equation
         }) {
        EXPECT_EQ(getPCWrite(T(c.tree)), c.write) << c.tree;
        EXPECT_EQ(getPC(T(c.tree)), c.pc) << c.tree;
    }
    struct acase {
        const char *guard;
        int atomic;
    };
    for (const acase &c : std::vector<acase>{
             {"krmtoken=0", 1},
             {"(p.pc=2)&((krmtoken=0)&(x>1))", 1},
             {"krmtoken=1", 0},
             {"0=krmtoken", 0},
             {"(krmtoken=0)=(x)", 0},  // nothing is searched inside an equation
         })
        EXPECT_EQ(POatomic(T(c.guard)), c.atomic) << c.guard;
    // Token, program counters and numbers are no variables; no repetitions.
    EXPECT_EQ(joined(writevarPO(T("(krmtoken=1)&((p.pc=2)&((x=y)&((3=z)&((x=1)&(pc=0)))))"))), "x");
    EXPECT_EQ(joined(dependentvar(T("((x+y)>krmtoken)&((p.pc=1)&((z=2)&(x=0)))"))), "x y z");
}

// a and b each start an atomic block; the blocks follow the program
// counters. Transition numbers: a 0..2, b 3..5.
const char *TABLES = "KRM t\n"
                     "VAR\n  krmtoken : 0..3;\n  w : 0..1;\n  x : 0..3;\n  y : 0..3;\n  z : 0..3;\n"
                     "INIT\n  krmtoken = 0 & w = 0 & x = 0 & y = 0 & z = 0\n"
                     "PROC\n  a : ma();\n  b : mb();\n"
                     "SPEC\n  AG(w = 0);\n  AG(z <= 3)\n"
                     "MODULE ma()\nVAR\n  pc : 0..3;\nINIT\n  pc = 0\nTRANS\n"
                     "  pc = 0 & krmtoken = 0 : krmtoken := 1 & pc := 1 & x := 1;\n"
                     "  pc = 1 : y := x & krmtoken := 0 & pc := 2;\n"
                     "  pc = 2 & krmtoken = 0 : z := 1 & pc := 0;\n"
                     "MODULE mb()\nVAR\n  pc : 0..3;\nINIT\n  pc = 0\nTRANS\n"
                     "  pc = 0 & krmtoken = 0 & y > 0 : krmtoken := 2 & pc := 1;\n"
                     "  pc = 1 : x := 2 & krmtoken := 0 & pc := 0;\n"
                     "  pc = 0 & krmtoken = 1 : pc := 0;\n";

std::string row(const char *r, int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += r[i] ? '1' : '0';
    return s;
}

TEST(PartialOrder, TablesOfTransitionLists)
{
    ggbdata *g = loadtest::loadfile(TABLES);
    invPOinit(g);
    ASSERT_EQ(POcount, 6);
    // Atomic: the token tested for 0 (not for 1).
    EXPECT_EQ(row(atomicTrs, 6), "101100");
    // Visible: 2 writes z, named by a property that is not the first.
    EXPECT_EQ(row(POvisibleTrs, 6), "001000");
    // Blocks: {0, 1} (pc 1 follows), {2}, {3, 4, 5} (b.pc 1 follows, then
    // b.pc 0 again); 2 does not join 0's block, being atomic itself.
    std::vector<tree *> trans = treetest::elements(*PROGsection(g->prg->PROG, 2));
    std::vector<char> atomic = getAtomicTrs(trans);
    EXPECT_EQ(row(getRelatedTrs(trans, atomic, 0).data(), 6), "110000");
    EXPECT_EQ(row(getRelatedTrs(trans, atomic, 2).data(), 6), "001000");
    EXPECT_EQ(row(getRelatedTrs(trans, atomic, 3).data(), 6), "000111");
    EXPECT_EQ(row(getRelatedTrs(trans, atomic, 1).data(), 6), "000000");
    // Dependent: 0's block writes x, read by 4 in 3's block, and 3's block
    // writes x, read by 0's body; 2 writes z, which b never reads; the same
    // process is never dependent.
    const char *dep[] = {"000100", "000000", "000000", "100000", "000000", "000000"};
    // Enabling: 0's block writes y, which 3's guard reads; 3's block gives
    // the token back, which the guards of 0 and 2 test.
    const char *en[] = {"000100", "000000", "000000", "101000", "000000", "000000"};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(row(POdependent[i], 6), dep[i]) << i;
        EXPECT_EQ(row(POenable[i], 6), en[i]) << i;
    }

    // Program counters and the token count when a property reads them: a
    // block that moves a counter from or to a value the property compares
    // it with, or writes the token the property reads, is visible (2 stays
    // visible through z).
    struct vcase {
        const char *spec, *visible;
    };
    for (const vcase &c : std::vector<vcase>{
             {"AG(w = 0)", "001000"},
             {"AG(!(a.pc = 1))", "101000"},   // 0 moves a.pc to 1
             {"AG(!(a.pc = 3))", "001000"},   // no block reaches or leaves 3
             {"AG(b.pc <= 1)", "001100"},     // read as a whole
             {"AG(krmtoken <= 3)", "101100"}, // the blocks that write the token
         }) {
        std::string text = TABLES;
        text.replace(text.find("AG(w = 0)"), 9, c.spec);
        invPOinit(loadtest::loadfile(text));
        EXPECT_EQ(row(POvisibleTrs, 6), c.visible) << c.spec;
    }
}

TEST(PartialOrder, WithoutTheTokenEveryEntryIsZero)
{
    std::string plain = TABLES;
    for (size_t at; (at = plain.find("& krmtoken = 0 ")) != std::string::npos;)
        plain.replace(at, 15, "");
    ggbdata *g = loadtest::loadfile(plain);
    invPOinit(g);
    ASSERT_EQ(POcount, 6);
    for (const char *table : {atomicTrs, POvisibleTrs})
        EXPECT_EQ(row(table, 6), "000000");
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(row(POdependent[i], 6), "000000");
        EXPECT_EQ(row(POenable[i], 6), "000000");
    }
}

// A model text through the front end with the partial-order tables built
// at load time, as the run does, and its symbolic program in ggt.
ggbdata *symbolic(const std::string &text)
{
    ggbdata *g = loadtest::loadfile(text);
    invPOinit(g);
    f2p1(g->prg->PROG);
    f2p1INFO(g);
    g->bprg = p2bp(g->prg);
    ggt = prg2t(g->bprg);
    return g;
}

// `procs` processes that each count their own variable up to 3 in atomic
// steps, then stay.
ggbdata *counters(int procs)
{
    std::string text = "KRM t\nVAR\n  krmtoken : 0..3;\n";
    std::string init = "krmtoken = 0", proc, spec = "AG(krmtoken <= 3";
    for (int i = 0; i < procs; i++) {
        std::string v = "v" + std::to_string(i);
        text += "  " + v + " : 0..3;\n";
        init += " & " + v + " = 0";
        proc += "  p" + std::to_string(i) + " : m(" + v + ");\n";
    }
    text += "INIT\n  " + init + "\nPROC\n" + proc + "SPEC\n  " + spec + ")\n" +
            "MODULE m(c)\nVAR\n  pc : 0..3;\nINIT\n  pc = 0\nTRANS\n"
            "  pc < 3 & krmtoken = 0 : c := c + 1 & pc := pc + 1;\n  pc = 3 : pc := 3;\n";
    return symbolic(text);
}

// Two processes with one atomic step each on variables of their own (a's
// step doing `abody`), then a stay; property `spec`.
ggbdata *independent(const std::string &guard, const std::string &spec, const std::string &abody = "x := 1")
{
    std::string text = "KRM t\nVAR\n  krmtoken : 0..3;\n  x : 0..1;\n  y : 0..1;\n"
                       "INIT\n  krmtoken = 0 & x = 0 & y = 0\nPROC\n  a : ma();\n  b : mb();\nSPEC\n  " +
                       spec + "\n";
    for (const char *m : {"ma", "mb"})
        text += std::string("MODULE ") + m + "()\nVAR\n  pc : 0..1;\nINIT\n  pc = 0\nTRANS\n  pc = 0" + guard +
                " : " + (m[1] == 'a' ? abody : "y := 1") + " & pc := 1;\n  pc = 1 : pc := 1;\n";
    return symbolic(text);
}

std::string fired(const std::vector<trspo> &map)
{
    std::string s;
    for (const trspo &r : map)
        s += r.flag ? '1' : '0';
    return s;
}

size_t count(tbd x)
{
    size_t n = 0;
    for (bool b : symtest::states(x, ggt->nvars))
        n += b;
    return n;
}

TEST(PartialOrder, AmpleMapsAndReducedImages)
{
    // Atomic, invisible, nothing dependent: the first one alone.
    independent(" & krmtoken = 0", "AG(krmtoken <= 3)");
    tbd I = ggt->init;
    // The states at a's counter value 0: half of all.
    EXPECT_EQ(count(getPCTBD(0)), size_t{1} << (ggt->nvars - 1));
    EXPECT_EQ(fired(ampleset(I)), "1000");
    EXPECT_EQ(fired(enableset(I)), "1010");
    tbd Y = TBDfwpo(I, TBDomg);
    EXPECT_EQ(count(Y), 1u);
    // A successor reached before is expanded with everything enabled: a
    // stays, b takes its step.
    EXPECT_EQ(count(TBDfwpo(I, Y)), 2u);
    EXPECT_EQ(count(TBDpost(I, enableset(I))), 2u);

    // Without atomic transitions, or with a visible one first, the ample
    // map is the full one.
    independent("", "AG(krmtoken <= 3)");
    EXPECT_EQ(fired(ampleset(ggt->init)), "1010");
    independent(" & krmtoken = 0", "AG(x = 0)");
    EXPECT_EQ(fired(ampleset(ggt->init)), "1010");

    // a's step in the initial state, by what it does: one that takes the
    // token disables b's, so both fire; one whose value does not fit x has
    // no successor, and the state goes to b's step, fired alone.
    struct acase {
        const char *abody, *fired;
    };
    for (const acase &c : std::vector<acase>{
             {"x := 1", "1000"},
             {"x := 1 & krmtoken := 1", "1010"},
             {"x := x + 2", "0010"},
         }) {
        independent(" & krmtoken = 0", "AG(krmtoken <= 3)", c.abody);
        EXPECT_EQ(fired(ampleset(ggt->init)), c.fired) << c.abody;
    }
}

// The reduced searches collect at their collection points: with a cache of
// two slots and a collection at every point they reach the same states as
// with the default store.
TEST(PartialOrder, ReducedSearchesDoNotDependOnTheCacheOrCollections)
{
    auto reached = [](int search, uint32_t cap, int eager) {
        counters(3);
        tbdmmopened collecting;
        TBDmmcachecap(cap);
        TBDmmgceager(eager);
        tbd R;
        {
            symtest::captured out;
            if (search == 1) {
                R = TBDpo(ggt->init, 1001);
            } else {
                ggt->cex = CEXinit(ggt->init, TBDomg);
                R = TBDrsetckerrorpo(ggt->init, TBDomg, 2001);
            }
        }
        TBDmmcachecap(0);
        TBDmmgceager(0);
        return symtest::states(R, ggt->nvars);
    };
    for (int search : {1, 2}) {
        std::vector<bool> want = reached(search, 0, 0);
        EXPECT_GT(std::count(want.begin(), want.end(), true), 1);
        EXPECT_EQ(reached(search, 2, 1), want) << "search " << search;
    }
}

} // namespace
