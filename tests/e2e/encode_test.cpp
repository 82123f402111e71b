// The Boolean numbering and encoding in whole runs: debug level 2 writes,
// after everything level 3 writes, the finished integer program ("VARALL",
// "TRANSALL"), the deadlock transition's frame completion, the numbered
// variable list ("VAR") and the Boolean program, then stops before the
// symbolic program is built.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

TEST(Encode, LevelTwoDumpsTheBooleanProgram)
{
    // counter: x + 1 and x < 7 as circuits, a range constraint and a
    // deadlock condition that no state meets; mutex: three variables of one
    // and two bits, every body a conjunction of next-state equations.
    for (const char *name : {"counter", "mutex"}) {
        std::string model = std::string(name) + ".krm";
        RunResult level3 = runTamel(RunSpec{{"-d", "-d", "-d", model}, {}, {model}, ""});
        RunResult r = runTamel(RunSpec{{"-d", "-d", model}, {}, {model}, ""});
        EXPECT_EQ(r.out, level3.out) << name;
        EXPECT_EQ(r.err, "") << name;
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.file("logqeb.tmp"), testData(std::string("golden/rewrite/") + name + ".txt") +
                                            testData(std::string("golden/encode/") + name + ".txt"))
            << name;
        EXPECT_FALSE(r.exists("logtbd.tmp")) << name;
    }
}

}  // namespace
