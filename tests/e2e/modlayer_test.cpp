// The module layer in whole runs: its INFO lines after the FILE line, and an
// undeclared identifier ending the run.
#include "harness.h"

#include <gtest/gtest.h>

TEST(ModLayer, ClockModeLine)
{
    RunResult r = runTamel(RunSpec{{"-d", "-d", "-d", "-d", "-MAXT", "3", "timer.krm"}, {}, {"timer.krm"}, ""});
    EXPECT_EQ(r.out, VERSION + "FILE:       timer.krm\nINFO:\tMAXT=3\nINFO:       int=i0\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);

    // "-MAXD 5": the option prints its line, the clock its own
    RunResult d = runTamel(RunSpec{{"-MAXD", "5", "-dir", "1", "-d", "-d", "-d", "-d", "timer.krm"}, {}, {"timer.krm"}, ""});
    EXPECT_EQ(d.out, VERSION + "INFO:\tMAXD=6\nFILE:       timer.krm\nINFO:\tMAXT=7\nINFO:       int=i0\n");
    EXPECT_EQ(d.status, 0);

    // Level 5 stops before the module layer.
    RunResult five = runTamel(RunSpec{{"-d", "-d", "-d", "-d", "-d", "-MAXT", "3", "timer.krm"}, {}, {"timer.krm"}, ""});
    EXPECT_EQ(five.out, VERSION + "FILE:       timer.krm\n");
}

TEST(ModLayer, UndeclaredNameEndsTheRun)
{
    RunResult r = runTamel(RunSpec{{"undeclared.krm"}, {}, {"undeclared.krm"}, ""});
    EXPECT_EQ(r.out, VERSION + "FILE:       undeclared.krm\n\n  AG(1 = 1 | y = 2)\n\n");
    EXPECT_EQ(r.err, "undeclared name: y\nhasvar error\n");
    EXPECT_EQ(r.status, 0);

    // In the default clock mode the clock's declaration is erased, so a
    // clock named in INIT is undeclared too.
    RunResult c = runTamel(RunSpec{{"timer.krm"}, {}, {"timer.krm"}, ""});
    EXPECT_EQ(c.out, VERSION + "FILE:       timer.krm\nINFO:\tMAXD=30\n\n  t = 0\n\n");
    EXPECT_EQ(c.err, "undeclared name: t\nhasvar error\n");
    EXPECT_EQ(c.status, 0);
}
