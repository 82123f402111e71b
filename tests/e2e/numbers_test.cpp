// Numbers the model language cannot read: a number with a point, a second
// point or something glued to it, wherever it is compared with or assigned
// to an integer, ends every engine with one clear error before anything is
// built (once such a number was read by its prefix, 'x < 1.5' as 'x < 1',
// and the verdict was that of another model).  Clock constants keep their
// fraction parts and refuse anything past them.
#include "harness.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// The engines every case runs under.
const std::vector<std::vector<std::string>> MODES = {
    {}, {"-SAT", "-bound", "5"}, {"-QBF", "-bound", "3"}, {"-po"},
};

std::string shown(const std::vector<std::string> &args)
{
    std::string s;
    for (const std::string &a : args)
        s += a + " ";
    return s;
}

// A flat model: x only takes 0 and 1, a[] stays 0.
struct Flat {
    std::string define = "", type = "0..3", init = "x = 0", guard = "x = 0", assign = "x := 1", fairness = "",
                spec = "AG(x <= 1)";
    std::string text() const
    {
        return "KRM t\n" + define + "VAR\n  x : " + type + ";\n  a[0..3] : 0..1;\nINIT\n  " + init +
               " & a[0] = 0\nTRANS\n  " + guard + " : " + assign + ";\n" + fairness + "SPEC\n  " + spec + "\n";
    }
};

// A flat model with a discrete clock.
std::string clocked(const std::string &constant, const std::string &fairness = "")
{
    return "KRM c\nVAR\n  t : clock;\n  on : 0..1;\nINIT\n  on = 0\nTRANS\n  on = 0 & t >= " + constant +
           " : on := 1 & t := 0;\n  on = 1 : on := 0 & t := 0;\n" + fairness + "SPEC\n  AG(on = 0)\n";
}

RunResult run(const std::string &model, std::vector<std::string> args, const std::vector<std::string> &more = {})
{
    args.insert(args.begin(), more.begin(), more.end());
    args.push_back("m.krm");
    return runTamel(RunSpec{args, {{"m.krm", model}}, {}, ""});
}

struct Misread {
    const char *name;                    // the test's name: where the number stands
    std::string model;
    std::string err;                     // the whole of standard error
    std::vector<std::string> args = {};  // options before those of the engine
};

void PrintTo(const Misread &m, std::ostream *os) { *os << m.name; }

std::vector<Misread> misreads()
{
    const std::string whole = "\nSyntax error\n", clock = "\nsyntax of fractals error\n";
    return {
        // The texts as an operand of the property; the blank of '2 .5' goes
        // with the others before the text is parsed.
        {"fraction", testData("models/numbers/misread.krm"), "not a whole number: 1.5 in x<1.5" + whole},
        {"fractionabove", Flat{.spec = "AG(x <= 2.9)"}.text(), "not a whole number: 2.9 in x{2.9" + whole},
        {"range", Flat{.spec = "AG(x < 2..3)"}.text(), "not a whole number: 2..3 in x<2..3" + whole},
        {"secondpoint", Flat{.spec = "AG(x < 2.0.1)"}.text(), "not a whole number: 2.0.1 in x<2.0.1" + whole},
        {"blankpoint", Flat{.spec = "AG(x < 2 .5)"}.text(), "not a whole number: 2.5 in x<2.5" + whole},
        {"lastpoint", Flat{.spec = "AG(x < 2.)"}.text(), "not a whole number: 2. in x<2." + whole},
        // The other places a number stands in.
        {"guard", Flat{.guard = "x < 2.9"}.text(), "not a whole number: 2.9 in x<2.9" + whole},
        {"init", Flat{.init = "x = 0.5"}.text(), "not a whole number: 0.5 in x=0.5" + whole},
        {"assignment", Flat{.assign = "x := 1.5"}.text(), "not a whole number: 1.5 in x=1.5" + whole},
        {"fairness", Flat{.fairness = "FAIRNESS\n  x < 2.0.1\n"}.text(), "not a whole number: 2.0.1 in x<2.0.1" + whole},
        {"define", Flat{.define = "DEFINE\nN = 1.5\n", .spec = "AG(x < N)"}.text(),
         "not a whole number: 1.5 in x<1.5" + whole},
        {"index", Flat{.spec = "AG(a[1.5] = 0)"}.text(), "not a whole number: 1.5 in a[1.5]=0" + whole},
        {"indexletter", Flat{.spec = "AG(a[1x] = 0)"}.text(), "not a whole number: 1x in a[1x]=0" + whole},
        // the width probe's first run meets the error: it is reported as
        // the run's own, not as "int too big"
        {"int", Flat{.type = "int", .spec = "AG(x < 1.5)"}.text(), "not a whole number: 1.5 in x<1.5" + whole},
        {"module",
         "KRM p\nVAR\n  x : 0..3;\nINIT\n  x = 0\nPROC\n  p1 : m(x);\nSPEC\n  AG(x <= 1)\n"
         "MODULE m(v)\nINIT\n  TRUE\nTRANS\n  v = 0 : v := 1;\n  v = 1 & v < 2.9 : v := 0;\n",
         "not a whole number: 2.9 in x<2.9" + whole},
        {"procedure",
         "KRM s\nVAR\n  x : 0..3;\n  go : 0..1;\nINIT\n  x = 0 & go = 1\nTRANS\n  go = 1 : f(x) & go := 0;\n"
         "SPEC\n  AG(x <= 3)\nPROCEDURE f(v)\nVAR\n  k : 0..1;\nINIT\n  k = 0\nTRANS\n"
         "  k = 0 : v := 1.5 & k := 1;\n  k = 1 : RETURN;\n",
         "not a whole number: 1.5 in v=1.5" + whole},
        {"proceduretype",
         "KRM s\nVAR\n  x : 0..3;\n  go : 0..1;\nINIT\n  x = 0 & go = 1\nTRANS\n  go = 1 : f(x) & go := 0;\n"
         "SPEC\n  AG(x <= 3)\nPROCEDURE f(v)\nVAR\n  k : 0..1.5;\nINIT\n  k = 0\nTRANS\n"
         "  k = 0 : v := 1 & k := 1;\n  k = 1 : RETURN;\n",
         "unknown type: 0..1.5\ntype error\n"},
        // a clock of the module layer is an integer variable once flattened
        {"moduleclock",
         "KRM timer\nVAR\n  t : clock;\nINIT\n  t = 0\nPROC\n  p1 : job(t);\nSPEC\n  AG(t <= 3)\n"
         "MODULE job(c)\nVAR\n  s : 0..1;\nINIT\n  s = 0\nTRANS\n  s = 0 : s := 1 & c := 0;\n  s = 1 : s := 0;\n"
         "INV\n  s = 1 : c <= 2.5;\n",
         "not a whole number: 2.5 in t+1{2.5" + whole, {"-MAXT", "3"}},
        // Clock constants: a fraction part, and nothing past it.
        {"clocksecondpoint", clocked("1.5.5"), "not a clock constant: 1.5.5 in t}1.5.5" + clock},
        {"clockletter", clocked("0.5x"), "not a clock constant: 0.5x in t}0.5x" + clock},
        {"clockrange", clocked("1..2"), "not a clock constant: 1..2 in t}1..2" + clock},
        {"clockcondition", clocked("1", "FAIRNESS\n  on = 0 : t <= 2.5.1\n"),
         "not a clock constant: 2.5.1 in t{2.5.1" + clock},
        // Letters glued to a whole number stay what they were: undeclared
        // names.
        {"gluedname", Flat{.spec = "AG(x < 2x)"}.text(), "undeclared name: 2x\nundeclared error\n"},
        {"exponent", Flat{.spec = "AG(x < 2.5e1)"}.text(), "undeclared name: 2.5e1\nundeclared error\n"},
    };
}

}  // namespace

class Numbers : public ::testing::TestWithParam<Misread> {};

TEST_P(Numbers, EveryEngineEndsWithOneError)
{
    const Misread &c = GetParam();
    for (const std::vector<std::string> &mode : MODES) {
        SCOPED_TRACE(shown(mode));
        RunResult r = run(c.model, mode, c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out.rfind(VERSION + "FILE:       m.krm\n", 0), 0u) << r.out;
        EXPECT_EQ(r.out.find("CONCLUSION"), std::string::npos) << r.out;
        EXPECT_FALSE(r.exists("m.cex"));
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, Numbers, ::testing::ValuesIn(misreads()),
                         [](const ::testing::TestParamInfo<Misread> &info) { return std::string(info.param.name); });

TEST(NumbersRead, WholeNumbersAndClockFractionsKeepTheirVerdicts)
{
    const struct {
        std::string model;
        int status;
    } cases[] = {
        // x reaches 1 only; a[] stays 0
        {Flat{.spec = "AG(x < 2)"}.text(), 1},
        {Flat{.spec = "AG(x < 1)"}.text(), 255},
        {Flat{.guard = "x < 10", .spec = "AG(a[0] = 0 & x <= 01)"}.text(), 1},
        {Flat{.define = "DEFINE\nN = 2\n", .spec = "AG(x < N)"}.text(), 1},
        {Flat{.type = "int", .spec = "AG(x < 2)"}.text(), 1},
        // t passes the constant, and on becomes 1
        {clocked("0.5"), 255},
        {clocked("1/2"), 255},
        {clocked("0.25", "FAIRNESS\n  on = 0 : t <= 0.5\n"), 255},
    };
    for (const auto &c : cases) {
        for (const std::vector<std::string> &mode : MODES) {
            SCOPED_TRACE(c.model + " under " + shown(mode));
            RunResult r = run(c.model, mode);
            // a bounded run may leave a true property undecided
            if (!(mode.size() > 1 && c.status == 1 && r.status == 0)) {
                EXPECT_EQ(r.status, c.status) << r.out << r.err;
            }
            EXPECT_EQ(r.err, "");
        }
    }
}
