// Counterexample files, deadlock-freeness and totality from model files.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The values of x in the state blocks of a counterexample file, and the
// numbers of its transition blocks.
struct trace {
    std::vector<int> x;
    std::vector<int> trans;
};

trace readtrace(const std::string &text)
{
    trace t;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        int k = 0;
        if (std::sscanf(line.c_str(), "--- TRANS %d ---", &k) == 1)
            t.trans.push_back(k);
        else if (std::sscanf(line.c_str(), "x\t=%d", &k) == 1)
            t.x.push_back(k);
    }
    return t;
}

// counter.krm: TRANS 1 is x < 7 : x := x + 1, TRANS 2 is x = 7 : x := 0;
// property 5 is AG(x < 7). Every step of the trace is a step of the
// transition it names, and the last state violates the property.
TEST(Counterexample, FailingInvariantWritesAReplayableTrace)
{
    RunResult r = runTamel(RunSpec{{"-ck", "5", "counter.krm"}, {}, {"counter.krm"}, ""});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("The property is false, preparing counter.cex ...\nCONCLUSION: FALSE\n"), std::string::npos)
        << r.out;
    ASSERT_TRUE(r.exists("counter.cex"));
    trace t = readtrace(r.file("counter.cex"));
    ASSERT_EQ(t.x.size(), t.trans.size() + 1);
    ASSERT_FALSE(t.x.empty());
    EXPECT_EQ(t.x[0], 0);
    for (size_t i = 0; i < t.trans.size(); i++) {
        int a = t.x[i], b = t.x[i + 1];
        bool step = (t.trans[i] == 1 && a < 7 && b == a + 1) || (t.trans[i] == 2 && a == 7 && b == 0);
        EXPECT_TRUE(step) << "step " << i << ": " << a << " -> " << b << " by " << t.trans[i];
    }
    EXPECT_FALSE(t.x.back() < 7);

    RunResult quiet = runTamel(RunSpec{{"-dcx", "-ck", "5", "counter.krm"}, {}, {"counter.krm"}, ""});
    EXPECT_EQ(quiet.status, 255);
    EXPECT_FALSE(quiet.exists("counter.cex"));
}

// stop.krm counts 0, 1, 2, 3 and stops.
TEST(Counterexample, DeadlockAndTotality)
{
    RunResult df = runTamel(RunSpec{{"-ck", "df", "stop.krm"}, {}, {"stop.krm"}, ""});
    EXPECT_NE(df.out.find("PROPERTY:   deadlock-freeness\n"), std::string::npos) << df.out;
    EXPECT_EQ(df.out.find("check:"), std::string::npos) << df.out;
    EXPECT_EQ(df.status, 255);
    EXPECT_EQ(df.file("stop.cex"), "--- STATE 0 ---\nx\t=3\n");

    RunResult tt = runTamel(RunSpec{{"-ck", "tt", "stop.krm"}, {}, {"stop.krm"}, ""});
    EXPECT_NE(tt.out.find("PROPERTY:   tr-totalness\n"), std::string::npos) << tt.out;
    EXPECT_EQ(tt.status, 255);
    EXPECT_FALSE(tt.exists("stop.cex"));

    for (const char *type : {"df", "tt"}) {
        RunResult ok = runTamel(RunSpec{{"-ck", type, "counter.krm"}, {}, {"counter.krm"}, ""});
        EXPECT_EQ(ok.status, 1) << type;
        EXPECT_FALSE(ok.exists("counter.cex")) << type;
    }
}

// pick.krm: v becomes 6, 3 or 5 in one step; AG(v = 0) fails there.
TEST(Counterexample, OptimisedCounterexample)
{
    RunResult r = runTamel(RunSpec{{"-optcex", "v", "pick.krm"}, {}, {"pick.krm"}, ""});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("(MIN,MAX)(v) = (3,6)\nThe property is false, preparing pick.cex ...\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.file("pick.cex"), "--- STATE 0 ---\nv\t=0\ngo\t=0\n--- TRANS 2 ---\n--- STATE 1 ---\nv\t=3\ngo\t=1\n");

    RunResult none = runTamel(RunSpec{{"-optcex", "w", "pick.krm"}, {}, {"pick.krm"}, ""});
    EXPECT_EQ(none.out.find("(MIN,MAX)"), std::string::npos) << none.out;
}

// At debug level 1 the file is written after a property that holds too.
TEST(Counterexample, DebugLevelOneWritesTheFileOfATrueProperty)
{
    RunResult r = runTamel(RunSpec{{"-d", "-ck", "1", "counter.krm"}, {}, {"counter.krm"}, ""});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("The property is false, preparing counter.cex ...\nCONCLUSION: TRUE\n"), std::string::npos)
        << r.out;
    EXPECT_TRUE(r.exists("counter.cex"));
}

} // namespace
