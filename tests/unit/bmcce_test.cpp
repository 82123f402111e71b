// Bounded counterexample file: the variable table and the path count read
// back from the main log, the literals of the SAT model, and the cases
// without a counterexample.
#include "bounded/bmc.h"

#include "fataltest.h"
#include "filetest.h"

#include <gtest/gtest.h>

#include <string>

using filetest::scratchdir;

namespace {

// A main log as run control leaves it: the numbering, then the bound and
// path lines of the bounded road.
const std::string LOG = "VARALL\n(stuff)\nVAR 6\n"
                        "(((1 flag 1 ): boolean ); \n"
                        "(((2 buf_x_2 4 ): 0..7 ); \n"
                        "(((5 m_x_1_x_2 5 ): boolean ); \n"
                        "((6 a_x_b 6 ): boolean ))))PROG=\n\n\nSTP 1\n\nPAT 1\n";

struct cecase {
    const char *name;
    std::string log;    // "" : LOG
    std::string model;  // contents of logsat.cex; "-" : no such file
    int k, n;
    std::string want;
};

TEST(BoundedCounterexample, Table)
{
    std::string twosteps = "SAT\n1 2 -3 4 -5 6 -1 -2 -3 -4 5 -6 0\n";
    cecase rows[] = {
        {"values, names with indices",
         "",
         twosteps,
         1,
         6,
         "\nSTATE 1-0\n\tflag =\t1\n\tbuf[2] =\t5\n\tm[1] =\t0\n\ta_x_b =\t1\n"
         "\nSTATE 1-1\n\tflag =\t0\n\tbuf[2] =\t0\n\tm[1] =\t1\n\ta_x_b =\t0\n"},
        // literals missing from a short model line are false
        {"short model line", "", "SAT\n1 2 -3\n", 1, 6,
         "\nSTATE 1-0\n\tflag =\t1\n\tbuf[2] =\t4\n\tm[1] =\t0\n\ta_x_b =\t0\n"
         "\nSTATE 1-1\n\tflag =\t0\n\tbuf[2] =\t0\n\tm[1] =\t0\n\ta_x_b =\t0\n"},
        // the last "PAT " line counts: two paths of one step (k = 0)
        {"two paths", LOG + "\nPAT 2\n", twosteps, 0, 6,
         "\nSTATE 1-0\n\tflag =\t1\n\tbuf[2] =\t5\n\tm[1] =\t0\n\ta_x_b =\t1\n"
         "\nSTATE 2-0\n\tflag =\t0\n\tbuf[2] =\t0\n\tm[1] =\t1\n\ta_x_b =\t0\n"},
        {"no model file", "", "-", 1, 6, ""},
        {"no path line", "VAR 6\n((1 flag 6 ): 0..63 )\n", twosteps, 1, 6,
         "Counterexample not available for this case.\n"},
        // a failing check whose model file has no model (no "SAT" line)
        {"no SAT line", "", "UNSAT\n", 1, 6, "Counterexample not available for this case.\n"},
        // a variable list that is not the run's
        {"other variable count", "", twosteps, 1, 7, "Counterexample not available for this case.\n"},
    };
    for (const cecase &r : rows) {
        scratchdir d(scratchdir::enter);
        d.write("logqeb.tmp", r.log.empty() ? LOG : r.log);
        if (r.model != "-")
            d.write("logsat.cex", r.model);
        bmcce("logqeb.tmp", r.k, "m.cex", r.n);
        EXPECT_TRUE(d.exists("m.cex")) << r.name;
        EXPECT_EQ(d.read("m.cex"), r.want) << r.name;
    }
}

TEST(BoundedCounterexample, LongModelLineAndPathCount)
{
    scratchdir d(scratchdir::enter);
    // 3 bits per state, 50000 states: a model line past a megabyte
    const int states = 50000;
    std::string line = "SAT\n";
    for (int v = 1; v <= 3 * states; v++)
        line += (v % 3 == 0 ? "" : "-") + std::to_string(v) + " ";
    d.write("logsat.cex", line + "0\n");
    d.write("logqeb.tmp", "VAR 3\n((1 x 3 ): 0..7 )\n\nSTP 9\n\nPAT 3\nPAT 5000\n");
    EXPECT_EQ(getpathinfo("logqeb.tmp"), 5000);
    bmcce("logqeb.tmp", 9, "m.cex", 3);
    std::string out = d.read("m.cex");
    std::string last = "\nSTATE 5000-9\n\tx =\t1\n";
    ASSERT_GE(out.size(), last.size());
    EXPECT_EQ(out.substr(out.size() - last.size()), last);
}

TEST(BoundedCounterexample, LogWithoutVariableLine)
{
    scratchdir d(scratchdir::enter);
    d.write("logqeb.tmp", "VARALL\nPAT 1\n");
    d.write("logsat.cex", "SAT\n1 0\n");
    EXPECT_FATAL(bmcce("logqeb.tmp", 0, "m.cex", 1), fatalre("VAR "));
}

} // namespace
