// The rewriting passes in whole runs: debug level 3 writes the loaded model,
// the frame-completion log and the rewritten program to "logqeb.tmp", then
// stops before the Boolean numbering.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

TEST(Rewrite, LevelThreeDumpsTheRewrittenProgram)
{
    struct Case {
        const char *name;
        const char *property;  // the merged property, as announced
    };
    const Case cases[] = {
        // flat counter: frame, V/O marking, the merged properties
        {"counter", "(A G (x { 7 )& (A F (x = 7 )& (A G A F (x = 0 )& (E F (x = 5 )& A G (x < 7 )))))"},
        // two processes sharing turn: bodies completed with the other
        // process's variable, 1 - id folded, negations pushed to the relations
        {"mutex", "A G (! ((p0.st = 2 )& (p1.st = 2 ))& ((! (p0.st = 1 )| A F (p0.st = 2 ))& (turn = 0 )))"},
        // a 1-D array at constant indexes (on[i-1] from a for-loop): element
        // variables, selections and frames folded to single elements
        {"lamps", "(A G (((! (on[1] = 1 )| (on[1-1] = 1 ))& (! (on[2] = 1 )| (on[2-1] = 1 )))& (! (on[3] = 1 )| "
                  "(on[3-1] = 1 )))& (E F ((((on[0] = 1 )& (on[1] = 1 ))& (on[2] = 1 ))& (on[3] = 1 ))& A G (on[3] = 0 )))"},
        // a 2-D array read and written at the variable index g[r][c]:
        // row-major index, "M"/"N" selections and the per-element frame
        {"grid", "(A G ((g[0][0] = 0 )| (g[0][0] = 1 ))& (E F (g[1][2] = 1 )& A G (g[1][2] = 0 )))"},
        // a channel of two slots: the counter ch_x_ guards sends (< 2) and
        // receives (> 0) on the current state, a send writes the slot the
        // counter selects, a receive takes slot 0 and shifts slot 1 down
        {"chan", "(A G (got { sent )& (E F (got = 2 )& A G (got = 0 )))"},
    };
    for (const Case &c : cases) {
        std::string model = std::string(c.name) + ".krm";
        RunResult r = runTamel(RunSpec{{"-d", "-d", "-d", model}, {}, {model}, ""});
        EXPECT_EQ(r.out, VERSION + "FILE:       " + model + "\nINFO:       int=i0\nPROPERTY:   " + c.property + "\n")
            << c.name;
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.file("logqeb.tmp"), testData(std::string("golden/rewrite/") + c.name + ".txt")) << c.name;
        EXPECT_FALSE(r.exists("logtbd.tmp")) << c.name;
    }
}

}  // namespace
