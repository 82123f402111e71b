// Names that hold a keyword of the language work like any other name, in
// flat and in process models; names that hold an operator letter get a
// clear error; a formula nested far too deep ends with a clear error.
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
    // guard and in a property.
    const int n = 200000;
    std::string deep(n - 1, '(');
    deep += "x <= 1";
    for (int i = 1; i < n; i++)
        deep += " & x <= 1)";
    const std::string models[] = {
        "KRM d\nVAR\n  x : 0..1;\nINIT\n  x = 0\nTRANS\n  " + deep + " : x := 1;\nSPEC\n  AG(x <= 1)\n",
        "KRM d\nVAR\n  x : 0..1;\nINIT\n  x = 0\nTRANS\n  x = 0 : x := 1;\nSPEC\n  AG(" + deep + ")\n",
    };
    for (const std::string &model : models) {
        RunResult r = runTamel(RunSpec{{"m.krm"}, {{"m.krm", model}}, {}, ""});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "formula nested deeper than 10000 levels\nnesting depth error\n");
    }
}
