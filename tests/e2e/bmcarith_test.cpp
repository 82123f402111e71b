// Bounded checking of models with arithmetic: the fixtures whose terms the
// Boolean encoding writes with definition atoms (a quotient of a product, a
// wide product under a remainder) and their plain relatives, under "-SAT",
// "-SAT -LIN" and "-QBF", give the symbolic engine's verdicts at bounds
// that suffice; the quotient models in every bounded mode; and the bound
// options, checked where they are read.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string INVALID = "ERROR:      invalid options\n";

struct verdictrow {
    const char *model;
    const char *prop;
    const char *bound;
    // the verdicts of "-SAT", "-SAT -LIN" and "-QBF": T, F, U (undecided at
    // this bound) or - ("-SAT" takes no E property)
    const char *expected;
};

// Each row: the symbolic verdict first, then every bounded mode, which must
// give it or stay undecided as the row says.
void expectverdicts(const std::vector<verdictrow> &rows)
{
    const std::vector<std::vector<std::string>> modes{{"-SAT"}, {"-SAT", "-LIN"}, {"-QBF"}};
    for (const verdictrow &r : rows) {
        const std::string name = fixtureName(r.model);
        RunResult sym = runModel({"-ck", r.prop, name}, r.model);
        ASSERT_TRUE(sym.status == 1 || sym.status == 255) << r.model << " " << r.prop << "\n" << sym.out << sym.err;
        for (size_t m = 0; m < modes.size(); m++) {
            std::vector<std::string> args = modes[m];
            args.insert(args.end(), {"-bound", r.bound, "-ck", r.prop, name});
            RunResult b = runModel(args, r.model);
            std::string what = std::string(r.model) + " -ck " + r.prop + " " + modes[m][0] + (m == 1 ? " -LIN" : "");
            EXPECT_EQ(b.err, "") << what;
            switch (r.expected[m]) {
            case 'T':
            case 'F':
                EXPECT_EQ(lastline(b.out), lastline(sym.out)) << what;
                EXPECT_EQ(b.status, sym.status) << what;
                EXPECT_EQ(lastline(sym.out), r.expected[m] == 'T' ? "CONCLUSION: TRUE" : "CONCLUSION: FALSE") << what;
                break;
            case '-':
                EXPECT_NE(b.out.find(INVALID), std::string::npos) << what;
                [[fallthrough]];
            default:
                EXPECT_EQ(lastline(b.out), "CONCLUSION: UNKNOWN") << what;
                EXPECT_EQ(b.status, 0) << what;
            }
        }
    }
}

// x : 0..7 (ctl/arith.krm) and over 13 bits (large/widearith.krm): x / 2,
// (x * 3) % 8, x - 4 with the counter y; AF, AG, EF, AX and A U.
TEST(BoundedArithmetic, QuotientsProductsAndRemaindersOfOneVariable)
{
    expectverdicts({
        {"ctl/arith.krm", "1", "12", "TTT"},  // AF(x = 0)
        {"ctl/arith.krm", "2", "12", "TTT"},  // AG(x != 4)
        {"ctl/arith.krm", "6", "12", "--F"},  // EF(x = 7)
        {"ctl/arith.krm", "7", "12", "TTT"},  // AX(x = 2 & y = 1)
        {"ctl/arith.krm", "9", "12", "TTT"},  // AG(x + y < 9)
        {"ctl/arith.krm", "10", "12", "--T"}, // EF(x * 2 = 12 & y % 2 = 0)
    });
}

TEST(BoundedArithmetic, WideOperandsOfOneVariable)
{
    expectverdicts({
        {"large/widearith.krm", "1", "12", "TTT"},
        {"large/widearith.krm", "5", "12", "TTT"},  // AF(AG(x = 0))
        {"large/widearith.krm", "6", "12", "--F"},
        {"large/widearith.krm", "8", "12", "TTT"},  // A(x != 0 U x = 0 & y = 3)
        {"large/widearith.krm", "10", "12", "--T"},
    });
}

// z := (z * y) / (y + 1): the quotient's circuit is written with
// definitions, each step of each path with variables of its own.  A TRUE
// of an A-formula waits on the question whether a state without successor
// is reachable, asked with the definitions bound at each state.
TEST(BoundedArithmetic, QuotientOfAProduct)
{
    expectverdicts({
        {"quotient.krm", "1", "10", "TTT"},  // AG(z < 6)
        {"quotient.krm", "2", "10", "FFF"},  // AG(!(z = 2))
        {"large/widequotient.krm", "1", "10", "TTT"},
        {"large/widequotient.krm", "2", "10", "FFF"},
    });
    // the counterexample of the SAT side reads the quotients off the
    // states: z goes 5, 3, 2 with y = 3
    RunResult fails = runModel({"-SAT", "-bound", "10", "-ck", "2", "quotient.krm"}, "quotient.krm");
    EXPECT_EQ(fails.file("quotient.cex"), "\nSTATE 1-0\n\tz =\t5\n\ty =\t3\n\tx =\t0\n"
                                          "\nSTATE 1-1\n\tz =\t3\n\ty =\t3\n\tx =\t1\n"
                                          "\nSTATE 1-2\n\tz =\t3\n\ty =\t3\n\tx =\t0\n"
                                          "\nSTATE 1-3\n\tz =\t2\n\ty =\t3\n\tx =\t1\n");
}

// A row index r * 3 + c in every selection of an array of rows, and products
// of wide variables and constants under remainders.
TEST(BoundedArithmetic, IndexesAndWideProducts)
{
    expectverdicts({
        {"grid.krm", "2", "8", "--T"},  // EF(g[1][2] = 1)
        {"grid.krm", "3", "8", "FFF"},  // AG(g[1][2] = 0)
        {"large/wideproduct.krm", "1", "6", "UUU"},  // AG(x = 5 | x = 3): past bound 6
        {"large/wideproduct.krm", "2", "6", "FFF"},  // AG(x = 5)
    });
}

// Every bounded mode on the quotient models, at bounds that decide them.
TEST(BoundedArithmetic, QuotientModelsInEveryMode)
{
    const std::vector<std::vector<std::string>> modes{
        {"-SAT"}, {"-SAT", "-LIN"}, {"-QBF"}, {"-QBF", "-LIN"}, {"-QBF", "-LIN2"}, {"-QBFS"}, {"-bcc"}};
    const struct {
        const char *model, *prop, *bound, *verdict;
    } rows[] = {
        {"bmc/quotient9.krm", "1", "2", "CONCLUSION: TRUE"},  // z * y / y stays 5
        {"quotient.krm", "2", "4", "CONCLUSION: FALSE"},      // z reaches 2 in three steps
    };
    for (const auto &r : rows)
        for (const auto &mode : modes) {
            std::vector<std::string> args = mode;
            args.insert(args.end(), {"-bound", r.bound, "-ck", r.prop, fixtureName(r.model)});
            RunResult b = runModel(args, r.model);
            EXPECT_EQ(lastline(b.out), r.verdict) << r.model << " " << mode[0] << " " << mode.back();
            EXPECT_EQ(b.err, "") << r.model << " " << mode[0] << " " << mode.back();
        }
    // the diameter of quotient9.krm: every state reached is initial
    RunResult d = runModel({"-QBFD", "-bound", "2", "quotient9.krm"}, "bmc/quotient9.krm");
    EXPECT_EQ(lastline(d.out), "CONCLUSION: TRUE");
}

// A bound option that cannot be a bound stops the run before anything is
// read: the option named on standard error, status 0, no check made.
TEST(BoundOptions, BadBoundsAreErrors)
{
    const struct {
        std::vector<std::string> args;
        const char *message;
    } rows[] = {
        {{"-bound", "-1"}, "-bound: -1 is negative\n"},
        {{"-lbound", "-5", "-bound", "3"}, "-lbound: -5 is negative\n"},
        {{"-bound", "abc"}, "-bound: abc is not a number\n"},
        {{"-bound", "5x"}, "-bound: 5x is not a number\n"},
        {{"-lbound", ""}, "-lbound:  is not a number\n"},
        {{"-lbound", "+2"}, "-lbound: +2 is not a number\n"},
        {{"-lbound", "10", "-bound", "5"}, "-lbound: 10 is greater than the last bound 5\n"},
        {{"-bound", "5", "-lbound", "10"}, "-lbound: 10 is greater than the last bound 5\n"},
        // the last bound is 1000 unless given
        {{"-lbound", "1000000"}, "-lbound: 1000000 is greater than the last bound 1000\n"},
        {{"-bound", "16777217"}, "-bound: 16777217 is past the largest bound, 16777216\n"},
        {{"-bound", "99999999999999999999"}, "-bound: 99999999999999999999 is past the largest bound, 16777216\n"},
        {{"-lbound", "99999999999", "-bound", "3"}, "-lbound: 99999999999 is past the largest bound, 16777216\n"},
    };
    for (const auto &r : rows) {
        std::vector<std::string> args{"-SAT", "-satsolver", "_"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        args.push_back("c2.krm");
        RunResult res = runModel(args, "bmc/c2.krm");
        EXPECT_EQ(res.out, VERSION) << r.args[1];
        EXPECT_EQ(res.err, std::string(r.message) + "bound option error\n") << r.args[1];
        EXPECT_EQ(res.status, 0) << r.args[1];
        for (const std::string &f : res.files())
            EXPECT_TRUE(f == "c2.krm" || f == "logtmp.tmp" || f == "logqeb.tmp") << r.args[1] << ": " << f;
    }
    // "-bound" second to last takes the model path, which is no number
    RunResult eaten = runModel({"-SAT", "-bound", "c2.krm"}, "bmc/c2.krm");
    EXPECT_EQ(eaten.err, "-bound: c2.krm is not a number\nbound option error\n");
    EXPECT_EQ(eaten.status, 0);
    // bounds at the low edge run
    for (const char *ok : {"0", "003"}) {
        RunResult res = runModel({"-SAT", "-satsolver", "_", "-lbound", ok, "-bound", ok, "-ck", "1", "c2.krm"},
                                 "bmc/c2.krm");
        EXPECT_EQ(res.err, "") << ok;
        EXPECT_EQ(lastline(res.out), "CONCLUSION: UNKNOWN") << ok;
    }
}

}  // namespace
