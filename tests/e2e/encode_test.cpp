// The Boolean numbering and encoding in whole runs: debug level 2 writes,
// after everything level 3 writes, the finished integer program ("VARALL",
// "TRANSALL"), the deadlock transition's frame completion, the numbered
// variable list ("VAR") and the Boolean program, then stops before the
// symbolic program is built; nested arithmetic written with definition
// atoms, dumped and checked.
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

// Nested arithmetic (a quotient of a product) is encoded with definition
// atoms, which level 2 dumps after the transitions; the checks see the
// quotient: z goes 5, 3, 2, 1, 0 with y = 3.
TEST(Encode, NestedArithmeticWithDefinitions)
{
    RunResult dump = runTamel(RunSpec{{"-d", "-d", "quotient.krm"}, {}, {"quotient.krm"}, ""});
    EXPECT_EQ(dump.status, 0);
    EXPECT_NE(dump.file("logqeb.tmp").find("\nDEFS=\n"), std::string::npos);

    RunResult holds = runTamel(RunSpec{{"-ck", "1", "quotient.krm"}, {}, {"quotient.krm"}, ""});
    EXPECT_EQ(lastline(holds.out), "CONCLUSION: TRUE");
    EXPECT_EQ(holds.status, 1);

    RunResult fails = runTamel(RunSpec{{"-ck", "2", "quotient.krm"}, {}, {"quotient.krm"}, ""});
    EXPECT_EQ(lastline(fails.out), "CONCLUSION: FALSE");
    EXPECT_EQ(fails.status, 255);
    const std::string cex = fails.file("quotient.cex");
    size_t at = 0;
    for (const char *z : {"z\t=5", "z\t=3", "z\t=3", "z\t=2"}) {
        at = cex.find(z, at);
        ASSERT_NE(at, std::string::npos) << z << " in\n" << cex;
        at++;
    }
}

}  // namespace
