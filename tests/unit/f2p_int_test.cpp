// The integer-width probe and the overflow check: int as a whole type word
// and its rewrite, the words of a probe run and how the run is started (no
// shell, its output file, the statuses that accept a width), the constants
// paired with int variables, the overflow conditions, the error flag, the
// error transitions in their order, and the loader's overflow-check step.
#include "cli/main.h"
#include "text/mod.h"
#include "text/prep.h"
#include "base/tree.h"
#include "filetest.h"
#include "loadtest.h"
#include "program/f2p.h"
#include "treetest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using loadtest::section;
using treetest::T;
using treetest::W;

// The compact texts of the elements of a ";" list.
std::vector<std::string> elementtexts(tree *list)
{
    std::vector<std::string> v;
    for (const tree *e : treetest::elements(list))
        v.push_back(W(e));
    return v;
}

using filetest::scratchdir;

/* ---------------------------------------------------------------------
   The text
   --------------------------------------------------------------------- */

TEST(F2pInt, IntAsAWholeTypeWord)
{
    struct {
        const char *text;
        int has;
        int width;
        const char *rewritten;
    } cases[] = {
        {"KRMx:int;y:int#x=0", 1, 7, "KRMx:i07;y:i07#x=0"},
        {"KRMx:0..3;y:int", 1, 12, "KRMx:0..3;y:i12"},
        {"KRMa[0..2]:int#", 1, 31, "KRMa[0..2]:i31#"},
        // not the type int
        {"KRMx:integer;y:int_x;z:int2#", 0, 5, "KRMx:integer;y:int_x;z:int2#"},
        {"KRMx:0..3#x=int", 0, 5, "KRMx:0..3#x=int"},
        {"KRMx:i03", 0, 5, "KRMx:i03"},
    };
    for (auto &c : cases) {
        std::string text = c.text;
        EXPECT_EQ(hasint(text), c.has) << c.text;
        ireplacestring(text, c.width);
        EXPECT_EQ(text, c.rewritten) << c.text;
    }
}

/* ---------------------------------------------------------------------
   The probe runs
   --------------------------------------------------------------------- */

std::vector<std::string> words(std::vector<std::string> argv, const char *path, int w)
{
    std::vector<char *> p;
    for (std::string &s : argv)
        p.push_back(s.data());
    return intprobewords(p.data(), static_cast<int>(p.size()), path, w);
}

TEST(F2pInt, ProbeWords)
{
    using v = std::vector<std::string>;
    EXPECT_EQ(words({"prog", "-Dn=3", "-Om", "-v", "order", "model.krm"}, "model.krm", 1),
              (v{"prog", "-ck", "i1", "-Dn=3", "-Om", "model.krm"}));
    // the translator's options and their words are not passed on, nor the
    // number of -Oalg, nor other options; -f words and the -ck of the run
    // itself neither
    EXPECT_EQ(words({"./tamel", "-c", "-Dx=1", "-sp", "-Oa", "-fsp", "-fb", "-Oalg", "7", "-f", "-ck", "2", "-d",
                     "-po", "p.krc"},
                    "p.krm", 17),
              (v{"./tamel", "-ck", "i17", "-Oalg", "-f", "p.krm"}));
    // a definition with blanks, quotes, ";" and "$(...)" stays one word
    EXPECT_EQ(words({"t", "-DX=a b;'c' \"d\" $(touch e)", "m x;y.krm"}, "m x;y.krm", 3),
              (v{"t", "-ck", "i3", "-DX=a b;'c' \"d\" $(touch e)", "m x;y.krm"}));
    // no command line: the program's own name
    EXPECT_EQ(intprobewords(nullptr, 0, "m.krm", 2), (v{"tamel", "-ck", "i2", "m.krm"}));
}

TEST(F2pInt, ProbeRunsWithoutAShell)
{
    scratchdir s(scratchdir::enter);
    // every word reaches the program as it is, one per argument, and the
    // output goes to .log<w>.tmp; nothing else runs
    std::vector<std::string> w = {"printf", "[%s]", "a b;touch x", "$(touch y)", "`touch z`", "'q' \"r\""};
    EXPECT_EQ(intprobeexec("/usr/bin/printf", w, 4).end, intproberun::NOFIT);
    EXPECT_EQ(s.read(".log4.tmp"), "[a b;touch x][$(touch y)][`touch z`]['q' \"r\"]");
    EXPECT_EQ(s.files(), std::vector<std::string>{".log4.tmp"});

    // The exit status says how the width did: 1 and the assumption
    // violation fit, 255 and 0 (a constant too large) do not, the fatal
    // status and any other end stop the probe; standard error is captured.
    struct {
        std::string script;
        intproberun::ending end;
        std::string err, why;
    } cases[] = {
        {"exit 1", intproberun::FITS, "", ""},
        {"exit 3", intproberun::FITS, "", ""},
        {"echo warned >&2; exit 255", intproberun::NOFIT, "warned\n", ""},
        {"exit 0", intproberun::NOFIT, "", ""},
        {"echo 'undeclared name: t' >&2; echo 'undeclared error' >&2; exit 2", intproberun::FATAL,
         "undeclared name: t\nundeclared error\n", ""},
        {"exit 7", intproberun::OTHER, "", "ended with status 7"},
        {"kill -TERM $$", intproberun::OTHER, "", "was ended by signal 15"},
    };
    for (auto &c : cases) {
        intproberun run = intprobeexec("/bin/sh", {"sh", "-c", c.script}, 5);
        EXPECT_EQ(run.end, c.end) << c.script;
        EXPECT_EQ(run.err, c.err) << c.script;
        if (c.end == intproberun::OTHER) {
            EXPECT_EQ(run.why, c.why) << c.script;
        }
    }
    // a program that cannot be started stops the probe too
    intproberun missing = intprobeexec("/nonexistent/tamel", {"tamel"}, 6);
    EXPECT_EQ(missing.end, intproberun::OTHER);
    EXPECT_EQ(missing.why, "could not be started");
    // the output file is rewritten by each run
    intprobeexec("/usr/bin/printf", {"printf", "new"}, 4);
    EXPECT_EQ(s.read(".log4.tmp"), "new");
}

TEST(F2pInt, NoProbeWithoutIntOrInAProbeRun)
{
    scratchdir s(scratchdir::enter);
    std::string text = "KRMx:int#x=0";
    char prog[] = "/nonexistent/tamel";
    char model[] = "m.krm";
    char *argv[] = {prog, model};
    // a probe run never probes again: the text stays as it is
    EXPECT_EQ(intprobe(text, "m.krm", argv, 2, -3), 0);
    EXPECT_EQ(text, "KRMx:int#x=0");
    std::string plain = "KRMx:0..3#x=0";
    EXPECT_EQ(intprobe(plain, "m.krm", argv, 2, -32), 0);
    EXPECT_EQ(s.files(), std::vector<std::string>{});
}

/* ---------------------------------------------------------------------
   Constants and overflow conditions
   --------------------------------------------------------------------- */

TEST(F2pInt, ConstantsPairedWithAVariable)
{
    struct {
        const char *tree;
        int c;
    } cases[] = {
        {"x<5", 5},
        {"12=x", 12},
        {"(x<5)&(y=9)&(x=3)", 5},
        {"x=y+7", 0},          // the other operand is no number
        {"x=x+1", 0},          // "+" reads as no number; x + 1 is not looked into
        {"(y=x+9)&(x}4)", 9},  // x + 9 pairs x with 9 below the relation
        {"AG(x{20)", 20},
        {"x:i3", 0},
        {"y<5", 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(intcheckcst("x", T(c.tree)), c.c) << c.tree;
    // over the int variables of a body's VAR
    EXPECT_EQ(intcheckcstprog(T("x:i3;y:0..9;z:i4#x=0#x<5:x=x+1;z=2:y=9")), 5);
    EXPECT_EQ(intcheckcstprog(T("x:i3;y:0..9;z:i4#x=0#z<11:z=z+1;x<5:y=9")), 11);
    EXPECT_EQ(intcheckcstprog(T("y:0..9#y=0#y<11:y=y+1")), 0);
}

// intconstruct at a width that holds C.
tree *condition(tree *f, tree *var, int c)
{
    bool undecided = false;
    tree *cond = intconstruct(f, var, c, &undecided);
    EXPECT_FALSE(undecided);
    return cond;
}

TEST(F2pInt, OverflowConditions)
{
    tree *var = T("x:i3;y:i3;r:0..5;a[0..3]:i4;k:clock;z:0..5");
    struct {
        const char *formula;
        const char *cond;
    } cases[] = {
        {"x=y+1", "((y+1)>7)"},
        {"x=9", "(1=1)"},
        {"x=7", ""},
        {"x<y", "(y>7)"},
        {"(x=y+1)&(r=6)", "(((y+1)>7)|(1=1))"},
        {"(r=5)|(y}x*2)", "((x*2)>7)"},
        {"a[2]=16", "(1=1)"},
        {"a[i]=x", "(x>15)"},
        // x > v needs v below the maximum
        {"x>y+1", "((y+1)}7)"},
        {"x>7", "(1=1)"},
        {"x>6", ""},
        {"x}7", ""},
        // no condition: constants, clocks, not-equal, negations, arithmetic,
        // the choice x = *
        {"1=1", ""},
        {"k<2", ""},
        {"xBy+1", ""},
        {"!(x=y+1)", ""},
        {"x+1=y", ""},
        {"x=", ""},
    };
    for (auto &c : cases) {
        tree *f = T(c.formula);
        if (std::strcmp(c.formula, "x+1=y") == 0) {
            // a left operand that is no declared variable
            EXPECT_EXIT(condition(f, var, 5), ::testing::ExitedWithCode(0), "^intconstruct error\n$");
            continue;
        }
        EXPECT_EQ(W(condition(f, var, 5)), c.cond) << c.formula;
        EXPECT_EQ(W(f), W(T(c.formula))) << "unchanged: " << c.formula;
    }
    EXPECT_EXIT(condition(T("q=1"), var, 5), ::testing::ExitedWithCode(0), "^intconstruct error\n$");
    EXPECT_EQ(W(condition(T("x=y"), T("x:i0;y:i0"), 0)), "(y>1)");

    // the width is too small for the constant: undecided, no condition, and
    // no relation after that one is looked at (the undeclared q is not an
    // error), while one before it still is
    for (auto [formula, vars, c] : {std::tuple{"x=1", var, 7}, {"x=1", T("x:i0"), 1},
                                    {"(y=x+1)|((x=1)&(q=1))", var, 7}}) {
        bool undecided = false;
        EXPECT_EQ(intconstruct(T(formula), vars, c, &undecided), nullptr) << formula;
        EXPECT_TRUE(undecided) << formula;
    }
    bool undecided = false;
    EXPECT_EXIT(intconstruct(T("(q=1)&(x=1)"), var, 7, &undecided), ::testing::ExitedWithCode(0),
                "^intconstruct error\n$");
}

TEST(F2pInt, FlagAndErrorTransitions)
{
    tree *P = T("x:i3;y:i3;r:0..5#x=0;y=0#x<5:x=y+1;y=0:y=2;1=1:(r=6)&(y=x)#1=0#AG(x{5)");
    treedopostvoid(section(P, 1), PROGreplacesemiand);
    addvar2prog(P, "err_x_");
    EXPECT_EQ(W(section(P, 0)), "((x:i3);((y:i3);((r:0..5);(err_x_:0..1))))");
    EXPECT_EQ(W(section(P, 1)), "(((x=0)&(y=0))&(err_x_=0))");
    EXPECT_EQ(W(section(P, 4)), "(AG(err_x_=0);AG(x{5))");

    bool undecided = false;
    textmodule body{'V', nullptr, P, nullptr};
    tree *e = intcheckvlist(&body, P, nullptr, &undecided);
    // last TRANS element first, the first one last; y = 2 gives none
    EXPECT_EQ(elementtexts(e), (std::vector<std::string>{
                                   "((((1=1)|(x>7))&(1=1)):(err_x_=1))",
                                   "((((y+1)>7)&(x<5)):(err_x_=1))",
                               }));

    // with a return flag; INIT with a value no width holds becomes true,
    // and its transition comes first
    tree *Q = T("x:i3;r:0..5;ret_x_000:0..1#r=9#x<5:x=x+1#1=0#1=1");
    textmodule qb{'P', nullptr, Q, nullptr};
    tree *q = intcheckvlist(&qb, Q, "ret_x_000", &undecided);
    EXPECT_EQ(elementtexts(q), (std::vector<std::string>{
                                   "((1=1):((err_x_=1)&(ret_x_000=1)))",
                                   "((((x+1)>7)&(x<5)):((err_x_=1)&(ret_x_000=1)))",
                               }));
    EXPECT_EQ(W(section(Q, 1)), "(1=1)");
    // an INIT whose condition is more than 1 = 1 stays, but for its int
    // relations, which are relaxed
    tree *R = T("x:i3;y:i3;r:0..5#(r=9)&(y=x+1)#1=1:x=0#1=0#1=1");
    textmodule rb{'V', nullptr, R, nullptr};
    EXPECT_EQ(elementtexts(intcheckvlist(&rb, R, nullptr, &undecided)),
              (std::vector<std::string>{"(((1=1)|((x+1)>7)):(err_x_=1))"}));
    EXPECT_EQ(W(section(R, 1)), "((r=9)&((y=(x+1))|((x+1)>7)))");
    // nothing can overflow: no transitions
    tree *S = T("x:i3#x=0#x=0:x=1#1=0#1=1");
    textmodule sb{'V', nullptr, S, nullptr};
    EXPECT_EQ(intcheckvlist(&sb, S, nullptr, &undecided), nullptr);
    EXPECT_FALSE(undecided);

    // a constant (9) that i3 cannot hold: the INFO line, no transitions, and
    // INIT is left as it was
    tree *U = T("x:i3#x=0&r=9#x<9:x=x+1#1=0#1=1");
    textmodule ub{'V', nullptr, U, nullptr};
    testing::internal::CaptureStdout();
    EXPECT_EQ(intcheckvlist(&ub, U, nullptr, &undecided), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "INFO:       CONSTANT=9\n");
    EXPECT_TRUE(undecided);
    EXPECT_EQ(W(section(U, 1)), "((x=0)&(r=9))");
}

TEST(F2pInt, InitReadFromTheVariablesSide)
{
    // INIT's relations speak of one state whichever side the variable
    // stands on; a relation of an int variable that may need more than the
    // width holds is relaxed, so that the states it would lose become
    // initial and the INIT error transition fires from them.  Range
    // variables keep their relations (their width is the model's own).
    struct {
        const char *init;
        const char *cond;     // the INIT error transition's guard, "" for none
        const char *relaxed;  // INIT afterwards, "" for unchanged
    } cases[] = {
        // array elements: each relation relaxed; the whole INIT becomes true
        // when its condition is exactly 1 = 1
        {"(a[0]=9)&(a[1]=8)", "((1=1)|(1=1))", "(((a[0]=9)|(1=1))&((a[1]=8)|(1=1)))"},
        {"(a[0]=9)&(a[1]=2)", "(1=1)", "(1=1)"},
        {"(a[0]=2)&(a[1]=7)", "", ""},
        // the variable on the right
        {"(9=a[1])&(x=y+1)", "((1=1)|((y+1)>7))", "(((9=a[1])|(1=1))&((x=(y+1))|((y+1)>7)))"},
        {"y+1<x", "((y+1)}7)", "(((y+1)<x)|((y+1)}7))"},
        {"x+1=y", "((x+1)>7)", "(((x+1)=y)|((x+1)>7))"},
        // below a negation: the complement, relaxed by "& !condition"
        {"!(x<y*2)", "((y*2)>7)", "!((x<(y*2))&!((y*2)>7))"},
        {"!(xBy+3)", "((y+3)>7)", "!((xB(y+3))&!((y+3)>7))"},
        {"(xBy+3)&(x=)", "", ""},
        // a range variable: the condition, no relaxation
        {"(r=y+1)&(y=2)", "((y+1)>5)", ""},
        // a procedure's INIT is still a list
        {"x=y+4;r=0", "((y+4)>7)", "(((x=(y+4))|((y+4)>7));(r=0))"},
    };
    for (auto &c : cases) {
        std::string text = std::string("x:i3;y:i3;r:0..5;a[0..1]:i3#") + c.init + "#1=1:r=0#1=0#1=1";
        tree *P = T(text);
        std::string before = W(section(P, 1));
        textmodule body{'V', nullptr, P, nullptr};
        bool undecided = false;
        tree *e = intcheckvlist(&body, P, nullptr, &undecided);
        EXPECT_FALSE(undecided) << c.init;
        EXPECT_EQ(e ? W(e->label[0] == ';' ? e->left : e) : "",
                  *c.cond ? std::string("(") + c.cond + ":(err_x_=1))" : "")
            << c.init;
        EXPECT_EQ(W(section(P, 1)), *c.relaxed ? c.relaxed : before) << c.init;
    }
    // neither side a declared variable
    bool undecided = false;
    tree *Q = T("x:i3#x+1=x+2#1=1:x=0#1=0#1=1");
    textmodule qb{'V', nullptr, Q, nullptr};
    EXPECT_EXIT(intcheckvlist(&qb, Q, nullptr, &undecided), ::testing::ExitedWithCode(0), "^intconstruct error\n$");
}

TEST(F2pInt, LoaderOverflowCheckStep)
{
    scratchdir s(scratchdir::enter);
    std::ofstream("m.krm") << "KRM m\nVAR\n  x : i3;\nINIT\n  x = 0\nTRANS\n  x < 5 : x := x + 1;\n"
                              "  x = 5 : x := 0;\nSPEC\n  AG(x <= 5)\n";
    setdefaults();
    MODinit();
    repinit();
    char name[16] = "";
    char path[] = "m.krm";
    ggbdata *g = f2p0(path, -3, name, nullptr, 0);
    prg *p = g->prg;
    // the flag, its property first, the overflow process last
    EXPECT_EQ(W(p->VLIST), "((x:0..7);(err_x_:0..1))");
    EXPECT_EQ(W(section(p->PROG, 4)), "(AG(err_x_=0);AG(x{5))");
    ASSERT_EQ(p->PRCNT, 2);
    ASSERT_EQ(p->procs[1]->ntrans, 1);
    EXPECT_EQ(W(p->procs[1]->trans[0]), "((((x+1)>7)&(x<5)):(err_x_=1))");
    std::string log = s.read("logtmp.tmp");
    EXPECT_NE(log.find("\nf2p trs\n(((x < 5 ): (x = (x + 1 ))); \n(((x = 5 ): (x = 0 )); \n"
                       "((((x + 1 )> 7 )& (x < 5 )): (err_x_ = 1 ))))\n"),
              std::string::npos)
        << log;
}

TEST(F2pInt, LoaderOverflowCheckReadsEveryPath)
{
    // The overflow check asks about every reachable step, fair or not: the
    // model's fairness constraints are dropped (and with them the process
    // identifier of "running").
    const char *model = "KRM m\nVAR\n  x : i3;\nINIT\n  x = 0\nTRANS\n  x < 5 : x := x + 1;\n"
                        "FAIRNESS\n  x = 5;\n  running\nSPEC\n  AG(x <= 5)\n";
    for (int selector : {-3, -32}) {
        ggbdata *g = loadtest::loadfile(model, selector);
        EXPECT_EQ(W(section(g->prg->PROG, 3)), selector == -3 ? "" : "((x=5);(1=1))") << selector;
    }
}

TEST(F2pInt, LoaderOverflowCheckUndecided)
{
    // x : i2 holds at most 3, the model compares with 5: no model, and the
    // constant on standard output
    testing::internal::CaptureStdout();
    EXPECT_EQ(loadtest::loadfile("KRM m\nVAR\n  x : i2;\nINIT\n  x = 0\nTRANS\n  x < 5 : x := x + 1;\n"
                                 "SPEC\n  AG(x <= 5)\n",
                                 -3),
              nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "INFO:       int=i0\nINFO:       CONSTANT=5\n");
}

} // namespace
