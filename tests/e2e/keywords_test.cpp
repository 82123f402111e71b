// Names that hold a keyword of the language work like any other name, in
// flat and in process models; names that hold an operator letter get a
// clear error; a formula nested far too deep, and brackets of any kind
// nested far too deep, end with a clear error.
#include "harness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

namespace {

// A flat model and a process model in which `n` is a variable; with the
// neutral name "v" both give these verdicts: the flat property fails, the
// process property holds.
std::string flat(const std::string &n)
{
    return "KRM names\nVAR\n  " + n + " : 0..3;\nINIT\n  " + n + " = 0\nTRANS\n  " + n + " < 3 : " + n + " := " +
           n + " + 1;\nSPEC\n  AG(" + n + " <= 2)\n";
}

std::string process(const std::string &n)
{
    return "KRM names\nVAR\n  g : 0..1;\nINIT\n  g = 0\nPROC\n  p1 : m(g);\nSPEC\n  AG(p1." + n +
           " <= 3)\nMODULE m(a)\nVAR\n  " + n + " : 0..3;\nINIT\n  " + n + " = 0\nTRANS\n  " + n + " < 3 : " + n +
           " := " + n + " + 1;\n  " + n + " = 3 : a := 1;\n";
}

struct Outcome {
    int status;
    std::string out, cex;
};

Outcome run(const std::string &model)
{
    RunResult r = runTamel(RunSpec{{"m.krm"}, {{"m.krm", model}}, {}, ""});
    EXPECT_EQ(r.err, "") << model;
    return {r.status, r.out, r.file("m.cex")};
}

// Every whole-word occurrence of `name` replaced by "v".
std::string renamed(const std::string &text, const std::string &name)
{
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, name.size(), name) == 0 && (i == 0 || !word(text[i - 1])) &&
            (i + name.size() >= text.size() || !word(text[i + name.size()]))) {
            out += 'v';
            i += name.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

// The keyword at the front, in the middle and at the end of a name; one
// test per keyword.
struct Group {
    const char *keyword;
    std::vector<std::string> names;
};

class KeywordNames : public ::testing::TestWithParam<Group> {};

TEST_P(KeywordNames, WorkAsNames)
{
    const Outcome flatv = run(flat("v"));
    const Outcome procv = run(process("v"));
    ASSERT_EQ(flatv.status, 255);
    ASSERT_EQ(procv.status, 1);
    for (const std::string &n : GetParam().names) {
        SCOPED_TRACE(n);
        Outcome f = run(flat(n));
        EXPECT_EQ(f.status, flatv.status);
        EXPECT_EQ(renamed(f.out, n), flatv.out);
        EXPECT_EQ(renamed(f.cex, n), flatv.cex);
        Outcome p = run(process(n));
        EXPECT_EQ(p.status, procv.status);
        EXPECT_EQ(renamed(p.out, n), procv.out);
    }
}

INSTANTIATE_TEST_SUITE_P(Keywords, KeywordNames,
                         ::testing::Values(Group{"for", {"before", "formula", "information", "platform", "fora"}},
                                           Group{"record", {"recordx", "xrecordy", "myrecord"}},
                                           Group{"clock", {"clockx", "myclock", "myclock8", "lclockx", "xlclock"}},
                                           Group{"goto", {"gotox", "xgotoy", "xgoto"}},
                                           Group{"pid", {"pidx", "rapid", "xpidy"}},
                                           Group{"state", {"statex", "xstate"}},
                                           Group{"sections", {"xINITy", "xINIT", "xINVy", "xINV", "xMax", "xMODy"}},
                                           Group{"types", {"i8x", "charx", "booleanx", "xint"}}),
                         [](const ::testing::TestParamInfo<Group> &info) { return std::string(info.param.keyword); });

TEST(Keywords, NameHoldingAnOperatorLetterIsNamed)
{
    // A, E, F, G, X, U, R and B are operators wherever they stand, so a name
    // such as myVAR would be split at its A; the declaration says so.
    for (const std::string &model : {flat("myVAR"), process("myVAR")}) {
        RunResult r = runTamel(RunSpec{{"m.krm"}, {{"m.krm", model}}, {}, ""});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err,
                  "a variable name may not hold the operator letters A, E, F, G, X, U, R, B: myVAR\n"
                  "declaration error\n");
    }
}

TEST(Keywords, FormulaNestedTooDeepEndsWithAClearError)
{
    // ((((x <= 1) & x <= 1) & x <= 1) & ...), 200000 conjunctions deep, in a
    // guard and in a property: the text is nested past the bracket limit.
    const int n = 200000;
    std::string deep(n - 1, '(');
    deep += "x <= 1";
    for (int i = 1; i < n; i++)
        deep += " & x <= 1)";
    // A for-loop joins its 20001 copies left to right, "((b0)&(b1))&(b2)":
    // the formula it makes is past the depth limit of the parsed formula.
    const std::string joined = "for (i:[0..20000]) {x <= 1}";
    const struct {
        std::string model;
        const char *err;
    } cases[] = {
        {"KRM d\nVAR\n  x : 0..1;\nINIT\n  x = 0\nTRANS\n  " + deep + " : x := 1;\nSPEC\n  AG(x <= 1)\n",
         "brackets nested deeper than 1000 levels at line 7\nnesting depth error\n"},
        {"KRM d\nVAR\n  x : 0..1;\nINIT\n  x = 0\nTRANS\n  x = 0 : x := 1;\nSPEC\n  AG(" + deep + ")\n",
         "brackets nested deeper than 1000 levels at line 9\nnesting depth error\n"},
        {"KRM d\nVAR\n  x : 0..1;\nINIT\n  x = 0\nTRANS\n  " + joined + " : x := 1;\nSPEC\n  AG(x <= 1)\n",
         "formula nested deeper than 10000 levels\nnesting depth error\n"},
        {"KRM d\nVAR\n  x : 0..1;\nINIT\n  x = 0\nTRANS\n  x = 0 : x := 1;\nSPEC\n  AG(" + joined + ")\n",
         "formula nested deeper than 10000 levels\nnesting depth error\n"},
    };
    for (const auto &c : cases) {
        RunResult r = runTamel(RunSpec{{"m.krm"}, {{"m.krm", c.model}}, {}, ""});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
    }
}

namespace {

// Brackets of one kind nested `levels` deep around an expression.
struct Nesting {
    const char *kind;
    std::string (*make)(int levels);
};

std::string nestround(int n) { return std::string(n, '(') + "x = 0" + std::string(n, ')'); }
std::string nestindex(int n) { return "a" + std::string(n, '[') + "0" + std::string(n, ']') + " = 0"; }
std::string nestcurly(int n) { return std::string(n, '{') + "x = 0" + std::string(n, '}'); }
std::string nestfor(int n)
{
    std::string loops;
    for (int i = 0; i < n; i++)
        loops += "for (i:[0..0]) {";
    return loops + "x = 0" + std::string(n, '}');
}

class DeepBrackets : public ::testing::TestWithParam<Nesting> {};

}  // namespace

TEST_P(DeepBrackets, EndWithTheNestingErrorInAGuardAndInAProperty)
{
    // Well past the limit and far past it: the run ends at once, before any
    // pass of the text recurses or copies once per level.
    for (int levels : {5000, 40000}) {
        const std::string e = GetParam().make(levels);
        const struct {
            std::string model;
            int line;
        } places[] = {
            {"KRM d\nVAR\n  x : 0..1;\n  a[0..1] : 0..1;\nINIT\n  x = 0\nTRANS\n  " + e +
                 " : x := 1;\nSPEC\n  AG(x <= 1)\n",
             8},
            {"KRM d\nVAR\n  x : 0..1;\n  a[0..1] : 0..1;\nINIT\n  x = 0\nTRANS\n  x = 0 : x := 1;\nSPEC\n  AG(" + e +
                 ")\n",
             10},
        };
        for (const auto &p : places) {
            SCOPED_TRACE(std::to_string(levels) + " levels, line " + std::to_string(p.line));
            RunResult r = runTamel(RunSpec{{"m.krm"}, {{"m.krm", p.model}}, {}, ""});
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out.find("CONCLUSION"), std::string::npos);
            EXPECT_EQ(r.err, "brackets nested deeper than 1000 levels at line " + std::to_string(p.line) +
                                 "\nnesting depth error\n");
            EXPECT_LT(r.seconds, 5.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeepBrackets,
                         ::testing::Values(Nesting{"round", nestround}, Nesting{"index", nestindex},
                                           Nesting{"curly", nestcurly}, Nesting{"forloops", nestfor}),
                         [](const ::testing::TestParamInfo<Nesting> &info) { return std::string(info.param.kind); });
