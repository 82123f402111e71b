// Malformed models end with a clear error and no verdict, while the
// well-formed twin of each gets its verdict; a slip in one line of a
// transition ends every engine with the same error; a model file is never
// overwritten by its own counterexample; one-line memory bombs end quickly
// with a clear error; an allocation that fails ends the run as a fatal
// error.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

// A one-variable counter model with the given parts.
std::string counter(const std::string &var, const std::string &init, const std::string &trans,
                    const std::string &spec)
{
    return "KRM c\nVAR\n  " + var + "\nINIT\n  " + init + "\nTRANS\n  " + trans + "\nSPEC\n  " + spec + "\n";
}

const std::string VAR = "x : 0..1;";
const std::string INIT = "x = 0";
const std::string TRANS = "x = 0 : x := 1;\n  x = 1 : x := 0;";

struct Twin {
    const char *what;
    std::string bad, good;  // the malformed model and its well-formed twin
    const char *err;        // the end of standard error for the bad one (the name, the tag)
    int status;             // the twin's exit status
};

RunResult run(const std::string &model, std::vector<std::string> args = {})
{
    args.push_back("m.krm");
    return runTamel(RunSpec{args, {{"m.krm", model}}, {}, ""});
}

bool endswith(const std::string &s, const std::string &end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

TEST(Malformed, ClearErrorAndNoVerdictWhereTheTwinGetsOne)
{
    const Twin cases[] = {
        {"assignment to an undeclared name", counter(VAR, INIT, "x = 0 : y := 1;", "AG(x <= 1)"),
         counter(VAR, INIT, "x = 0 : x := 1;", "AG(x <= 1)"), "undeclared name: y\nundeclared error\n", 1},
        {"undeclared name with digits in a property", counter(VAR, INIT, TRANS, "AG(x2 = 0)"),
         counter(VAR, INIT, TRANS, "AG(x = 0)"), "undeclared name: x2\nundeclared error\n", 255},
        {"undeclared name with digits in a body", counter(VAR, INIT, "x = 0 : x := y1;", "AG(x <= 1)"),
         counter(VAR, INIT, "x = 0 : x := 1;", "AG(x <= 1)"), "undeclared name: y1\nundeclared error\n", 1},
        {"a body part that assigns nothing", counter(VAR, INIT, "x = 0 : x := 1 & !(x = 1);", "AG(x <= 1)"),
         counter(VAR, INIT, "x = 0 : x := 1 & !(1 = 0);", "AG(x <= 1)"), "assignment error\n", 1},
        {"an arithmetic term for a body", counter(VAR, INIT, "x = 0 : x + 1;", "AG(x <= 1)"),
         counter(VAR, INIT, "x = 0 : x := x + 1;", "AG(x <= 1)"),
         "part of a transition body that assigns no declared variable: (x+1)\nassignment error\n", 1},
        // '//' cuts a line before its ":" and the next line goes on with it
        {"a number glued to a name", counter(VAR, INIT, "x < 1 //: x := x + 1;\n  x = 1 : x := 0;", "AG(x <= 1)"),
         counter(VAR, INIT, "x < 1 : x := x + 1; //\n  x = 1 : x := 0;", "AG(x <= 1)"),
         "undeclared name: 1x\nundeclared error\n", 1},
        {"transitions in INIT", "KRM c\nVAR\n  x : 0..1;\nINIT\n  x = 0\n  x = 0 : x := 1;\nSPEC\n  AG(x <= 1)\n",
         counter(VAR, INIT, "x = 0 : x := 1;", "AG(x <= 1)"),
         "transition in the INIT part of the main section: x=0x=0:x=1\nSyntax error\n", 1},
        {"a temporal operator in a guard", counter(VAR, INIT, "AG(x = 0) : x := 1;", "AG(x <= 1)"),
         counter(VAR, INIT, "x = 0 : x := 1;", "AG(x <= 1)"),
         "transition with a temporal operator in the main section: AGx=0:x=1\nSyntax error\n", 1},
        {"opening bracket not closed", counter(VAR, INIT, TRANS, "AG((x = 0)"),
         counter(VAR, INIT, TRANS, "AG((x = 0))"), "Syntax error\n", 255},
        {"closing bracket not opened", counter(VAR, INIT, TRANS, "AG(x = 0))"),
         counter(VAR, INIT, TRANS, "AG(x = 0)"), "Syntax error\n", 255},
        {"text after the formula", counter(VAR, INIT, TRANS, "AG(x <= 1) garbage"),
         counter(VAR, INIT, TRANS, "AG(x <= 1)"), "Syntax error\n", 1},
        {"comment that is never closed", counter(VAR, INIT, TRANS, "AG(x <= 1) /* note"),
         counter(VAR, INIT, TRANS, "AG(x <= 1) /* note */"), "comment error\n", 1},
        {"section keyword inside brackets", counter(VAR, INIT, TRANS, "AG(x <= 1\nINIT\n  x = 0)"),
         counter(VAR, INIT, TRANS, "AG(x <= 1)"), "Syntax error\n", 1},
        {"empty operand", counter(VAR, INIT, TRANS, "AG(<= 1)"), counter(VAR, INIT, TRANS, "AG(x <= 1)"),
         "Syntax error\n", 1},
        {"doubled operator", counter(VAR, INIT, TRANS, "AG(x = 0 | | x = 1)"),
         counter(VAR, INIT, TRANS, "AG(x = 0 | x = 1)"), "Syntax error\n", 1},
        {"assignment without its variable", counter(VAR, INIT, "x = 0 : := 1;", "AG(x <= 1)"),
         counter(VAR, INIT, "x = 0 : x := 1;", "AG(x <= 1)"), "Syntax error\n", 1},
        {"NUL byte", counter(VAR, INIT, TRANS, std::string("AG(x = 0\0 | x = 1)", 18)),
         counter(VAR, INIT, TRANS, "AG(x = 0 | x = 1)"), "NUL byte error\n", 1},
        {"negative range", counter("x : -5..-1;", "x = 1", "x = 1 : x := 2;", "AG(x <= 5)"),
         counter("x : 1..5;", "x = 1", "x = 1 : x := 2;", "AG(x <= 5)"), "type error\n", 1},
        {"range upside down", counter("x : 5..1;", "x = 1", "x = 1 : x := 2;", "AG(x <= 5)"),
         counter("x : 1..5;", "x = 1", "x = 1 : x := 2;", "AG(x <= 5)"),
         "range whose lower bound is above its upper bound: 5..1\nrange error\n", 1},
        {"unknown type word", counter("x : bool;", INIT, TRANS, "AG(x <= 1)"),
         counter("x : boolean;", INIT, TRANS, "AG(x <= 1)"), "unknown type: bool\ntype error\n", 1},
        {"two type words", counter("x : foo bar;", INIT, TRANS, "AG(x <= 1)"),
         counter("x : 0..1;", INIT, TRANS, "AG(x <= 1)"), "unknown type: foobar\ntype error\n", 1},
        {"range without its upper bound", counter("x : 0..;", INIT, TRANS, "AG(x <= 1)"),
         counter("x : 0..1;", INIT, TRANS, "AG(x <= 1)"), "unknown type: 0..\ntype error\n", 1},
        {"a name declared twice", counter("x : 0..1;\n  x : 0..7;", INIT, TRANS, "AG(x <= 1)"),
         counter("x : 0..7;", INIT, TRANS, "AG(x <= 1)"), "declared twice: x\ndeclaration error\n", 1},
    };
    for (const Twin &c : cases) {
        SCOPED_TRACE(c.what);
        RunResult bad = run(c.bad);
        EXPECT_EQ(bad.status, 0);
        EXPECT_EQ(bad.out.find("CONCLUSION"), std::string::npos) << bad.out;
        EXPECT_TRUE(endswith(bad.err, c.err)) << bad.err;
        RunResult good = run(c.good);
        EXPECT_EQ(good.status, c.status) << good.out << good.err;
        EXPECT_EQ(good.err, "");
    }
}

TEST(Malformed, ModelWithoutInitialStateIsWarnedAbout)
{
    // INIT asks for a value the range does not hold: every property would
    // hold vacuously.  The verdict stays; standard error says why.
    RunResult none = run(counter("x : 0..7;", "x = 9", "x < 7 : x := x + 1;", "AG(x = 0)"));
    EXPECT_EQ(lastline(none.out), "CONCLUSION: TRUE");
    EXPECT_EQ(none.err, "warning: no initial state: INIT holds in no state within the declared ranges\n");
    RunResult some = run(counter("x : 0..7;", "x = 0", "x < 7 : x := x + 1;", "AG(x <= 7)"));
    EXPECT_EQ(lastline(some.out), "CONCLUSION: TRUE");
    EXPECT_EQ(some.err, "");
}

TEST(Malformed, SelectorPastTheFieldSelectsNoProperty)
{
    const std::string five = counter(VAR, INIT, TRANS, "AG(x <= 1);\n  AG(x <= 1);\n  AG(x <= 1);\n  AG(x <= 1);\n  AG(x = 0)");
    // 253 once wrapped into the overflow-check mode.
    for (const char *sel : {"6", "128", "253", "224", "300"}) {
        RunResult r = run(five, {"-ck", sel});
        EXPECT_EQ(r.status, 0) << sel;
        EXPECT_NE(r.out.find("error: the selected property does not exist\nCONCLUSION: UNKNOWN\n"), std::string::npos)
            << sel << r.out;
        EXPECT_EQ(r.out.find("PROPERTY"), std::string::npos) << sel;
    }
    EXPECT_EQ(run(five, {"-ck", "5"}).status, 255);
}

TEST(Malformed, CounterexampleNeverOverwritesTheModel)
{
    const std::string model = counter(VAR, INIT, TRANS, "AG(x = 0)");
    RunResult r = runTamel(RunSpec{{"model.cex"}, {{"model.cex", model}}, {}, ""});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("The property is false, preparing model.cex ...\n"
                         "model.cex is an input file of this run: no counterexample is written over it\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.file("model.cex"), model);
    // Under another name the file is written as always.
    RunResult k = run(model);
    EXPECT_EQ(k.file("m.cex").rfind("--- STATE 0 ---\n", 0), 0u);
}

TEST(Malformed, MemoryBombsEndQuickly)
{
    const struct {
        std::string model;
        const char *err;
    } bombs[] = {
        // "f or" becomes the loop word of a for-guard once blanks are gone
        {counter(VAR, INIT, TRANS, "AG(f or i in [0..2147483647] : x <= 1)"), "nesting depth error\n"},
        {counter("a[0..2147483647] : boolean;", "a[0] = 0", "a[0] = 0 : a[0] := 1;", "AG(a[0] <= 1)"),
         "array size error\n"},
        {counter("b[0..46339][0..46339] : boolean;", "b[0][0] = 0", "b[0][0] = 0 : b[0][0] := 1;", "AG(b[0][0] <= 1)"),
         "array size error\n"},
        {counter("c[2147483647] : boolean;\n  x : 0..1;", "x = 0", "x = 0 : c[.]!x;", "AG(x <= 1)"),
         "array size error\n"},
    };
    for (const auto &b : bombs) {
        RunResult r = run(b.model);
        EXPECT_EQ(r.status, 0) << b.model;
        EXPECT_TRUE(endswith(r.err, b.err)) << b.model << r.err;
        EXPECT_LT(r.seconds, 10.0) << b.model;
        EXPECT_LT(r.maxrsskb, 1024L * 1024) << b.model;
    }
}

TEST(Malformed, AllocationFailureEndsWithTheFatalError)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' allocator does not fail under an address-space limit";
#else
    // The encoding of ten nested AG grows past 64 MB of address space in its
    // first bounds; the failed allocation ends the run as a fatal error, not
    // with an abort.
    RunSpec spec{{"-QBF", "-bound", "3", "nest10.krm"}, {{"nest10.krm", testData("models/large/nest10.krm")}}, {}, ""};
    spec.addressspace = 64ull << 20;
    RunResult r = runTamel(spec);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("CONCLUSION"), std::string::npos) << r.out;
    EXPECT_TRUE(endswith(r.err, "treecompose error\n")) << r.err;
    EXPECT_FALSE(r.exists("nest10.cex"));
#endif
}

// One slip in one line of a test model's transitions (models/bad/): the ":"
// between guard and action lost, a line a "//" cuts short, a stray line
// and a second TRANS part.  Every engine and option set ends the run with
// the one error that names the section and the transition, before anything
// is built: no verdict, no counterexample file, no time and memory to
// speak of (once they were verdicts on a misread model, crashes of the
// bounded encodings and of the procedure programs, and a run that took
// gigabytes).
struct Slip {
    const char *model;  // the file under models/bad/
    const char *err;    // the whole of standard error
};

void PrintTo(const Slip &s, std::ostream *os) { *os << s.model; }

class TransitionSlip : public ::testing::TestWithParam<Slip> {};

TEST_P(TransitionSlip, OneClearErrorUnderEveryOption)
{
    const std::vector<std::vector<std::string>> options = {
        {},       {"-ck", "1"},           {"-f"},          {"-po2"},         {"-SAT", "-bound", "5"},
        {"-SAT", "-LIN", "-bound", "5"},  {"-QBF", "-bound", "3"}, {"-QBFS", "-bound", "3"},
        {"-bcc", "-bound", "3"},
    };
    const std::string name = GetParam().model, model = testData("models/bad/" + name);
    for (std::vector<std::string> args : options) {
        std::string shown;
        for (const std::string &a : args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        args.push_back(name);
        RunSpec spec{args, {{name, model}}, {}, ""};
        spec.limit = 30;
#if !defined(__SANITIZE_ADDRESS__)
        spec.addressspace = 300ull << 20;  // the sanitizers reserve far more address space than that
#endif
        RunResult r = runTamel(spec);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, GetParam().err);
        EXPECT_EQ(r.out.rfind(VERSION + "FILE:       " + name + "\n", 0), 0u) << r.out;
        EXPECT_EQ(r.out.find("PROPERTY"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("CONCLUSION"), std::string::npos) << r.out;
        for (const std::string &f : r.files())
            EXPECT_FALSE(endswith(f, ".cex")) << f;
        EXPECT_LT(r.maxrsskb, 300L * 1024);
        EXPECT_LT(r.seconds, 10.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Models, TransitionSlip,
    ::testing::Values(
        Slip{"flatnocolon.krm", "transition without guard and action in the main section: x=0x=1\nSyntax error\n"},
        Slip{"modnocolon.krm",
             "transition without guard and action in MODULE hold: pc=1&lp=5tok:=0&pc:=2\nSyntax error\n"},
        // a model with int: the first run of the width probe meets it
        Slip{"procnocolon.krm",
             "transition without guard and action in PROCEDURE inc: k=0v=v+1&k=1\nSyntax error\n"},
        Slip{"procrunaway.krm",
             "transition without guard and action in PROCEDURE add: k<dv=v+1&k=k+1\nSyntax error\n"},
        Slip{"callsdel.krm",
             "transition without guard and action in PROCEDURE add: k<dv=v+1&k=k+1\nSyntax error\n"},
        // 'v //= 1 : v := 0;': the comment leaves the item 'v'
        Slip{"comment.krm", "transition without guard and action in MODULE flip: v\nSyntax error\n"},
        Slip{"nocolon.krm", "transition without guard and action in MODULE m: pc=1\nSyntax error\n"},
        Slip{"duptrans.krm", "second TRANS section in MODULE setbad: pc=0:b:=1&pc:=1;\nSyntax error\n"}),
    [](const ::testing::TestParamInfo<Slip> &info) {
        std::string n = info.param.model;
        return n.substr(0, n.find('.'));
    });
