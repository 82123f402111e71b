// Loading in whole runs: the loaded model that debug level 4 dumps to
// "logqeb.tmp", the dumps of the other levels, the property set-up (merging,
// choosing a missing property) and the announcement.
#include "harness.h"

#include <gtest/gtest.h>

TEST(Load, LevelFourDumpsTheLoadedModel)
{
    // flat counter; two processes; three p[i] instances; "running" fairness
    // (p_id_); a discrete clock compared with 0.5 and 2 (time unit 1/2)
    for (const char *name : {"counter", "mutex", "ring", "fair", "blink"}) {
        std::string model = std::string(name) + ".krm";
        RunResult r = runTamel(RunSpec{{"-d", "-d", "-d", "-d", model}, {}, {model}, ""});
        EXPECT_EQ(r.out, VERSION + "FILE:       " + model + "\n" + INTWIDTH) << name;
        EXPECT_EQ(r.err, "") << name;
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.file("logqeb.tmp"), testData(std::string("golden/load/") + name + ".txt")) << name;
    }
}

TEST(Load, InstancesWithArgumentsMadeByTheLoader)
{
    // A comment before "KRM" keeps the module layer out, so the loader makes
    // the instances of m(t, me) itself, from a process list that a macro
    // writes: p[0..2] and the for-form q[1], q[2].
    RunResult r = runTamel(
        RunSpec{{"-d", "-d", "-d", "-d", "-DNODES=p[0..2]:m(turn,0); foriin[1..2]:q[i]:m(turn,i)", "arrayed.krm"},
                {},
                {"arrayed.krm"},
                ""});
    EXPECT_EQ(r.err, "");
    std::string log = r.file("logqeb.tmp");
    for (const char *line : {
             "((((((((turn = 0 )& (p_x_0.s = 0 ))& (p_x_1.s = 0 ))& (p_x_2.s = 0 ))& (q_x_1.s = 0 ))& "
             "(q_x_2.s = 0 ))& (other.s = 0 ))# \n",
             "# A G ((p_x_1.s = 0 )| (q_x_2.s = 0 )))))\n",
             "\nPRCNT=6\n",
             "\nP1T1:(((p_x_0.s = 0 )& (turn = 0 )): (p_x_0.s = 1 ))\n\n",
             "\nP5T1:(((q_x_2.s = 0 )& (turn = 2 )): (q_x_2.s = 1 ))\n\n",
             "\nP6T1:(((other.s = 0 )& (turn = 9 )): (other.s = 1 ))\n\n",
             "\nP6T2:((other.s = 1 ): (other.s = 0 ))\n\nP0T0:\n",
         })
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST(Load, EveryDebugLevelDumpsTheModel)
{
    // Every debug level dumps the loaded model first; level 3 stops after
    // the rewriting passes, level 2 after the encoding, levels 1 and 7 run
    // the check.  Level 0 writes no dump.
    const std::string golden = testData("golden/load/counter.txt");
    const std::string announced = VERSION + "FILE:       counter.krm\n" + INTWIDTH + "PROPERTY:   A F (x = 7 )\n";
    for (int level : {1, 2, 3, 7}) {
        std::vector<std::string> args(static_cast<size_t>(level), "-d");
        args.push_back("-ck");
        args.push_back("2");
        args.push_back("counter.krm");
        RunResult r = runTamel(RunSpec{args, {}, {"counter.krm"}, ""});
        EXPECT_EQ(r.file("logqeb.tmp").rfind(golden, 0), 0u) << level;
        if (level == 2 || level == 3) {
            EXPECT_EQ(r.out, announced) << level;
            EXPECT_EQ(r.status, 0);
        } else {
            EXPECT_EQ(r.out.rfind(announced, 0), 0u) << level;
            EXPECT_EQ(r.status, 1) << r.out;
        }
    }
    RunResult plain = runTamel(RunSpec{{"-ck", "2", "counter.krm"}, {}, {"counter.krm"}, ""});
    EXPECT_EQ(plain.file("logqeb.tmp").find("FILE="), std::string::npos);
}

TEST(Load, PropertySetUpAndAnnouncement)
{
    const std::string head = VERSION + "FILE:       two.krm\n" + INTWIDTH;
    auto starts = [](const RunResult &r, const std::string &prefix) { return r.out.rfind(prefix, 0) == 0; };

    // By default all properties are merged: a run of A G properties is one
    // A G of their conjunction.
    RunResult merged = runTamel(RunSpec{{"two.krm"}, {}, {"two.krm"}, ""});
    EXPECT_TRUE(starts(merged, head + "PROPERTY:   A G ((x { 3 )& (x < 3 ))\n")) << merged.out;
    EXPECT_EQ(merged.err, "");
    EXPECT_EQ(merged.status, 255);

    // A property that does not exist ends the run undecided.
    RunResult missing = runTamel(RunSpec{{"-ck", "5", "two.krm"}, {}, {"two.krm"}, ""});
    EXPECT_EQ(missing.out, head + "error: the selected property does not exist\nCONCLUSION: UNKNOWN\n");
    EXPECT_EQ(missing.status, 0);

    // The n-th property, and deadlock-freeness and totality (x = 3 has no
    // successor, so both fail).
    RunResult second = runTamel(RunSpec{{"-ck", "2", "two.krm"}, {}, {"two.krm"}, ""});
    EXPECT_TRUE(starts(second, head + "PROPERTY:   A G (x < 3 )\n")) << second.out;
    EXPECT_EQ(second.status, 255);
    RunResult df = runTamel(RunSpec{{"-ck", "df", "two.krm"}, {}, {"two.krm"}, ""});
    EXPECT_TRUE(starts(df, head + "PROPERTY:   deadlock-freeness\n")) << df.out;
    EXPECT_EQ(df.status, 255);
    RunResult tt = runTamel(RunSpec{{"-ck", "tt", "two.krm"}, {}, {"two.krm"}, ""});
    EXPECT_TRUE(starts(tt, head + "PROPERTY:   tr-totalness\n")) << tt.out;
    EXPECT_EQ(tt.status, 255);

    // The interactive choice lists the properties of the loaded model.
    RunResult asked = runTamel(RunSpec{{"-ck", "0", "two.krm"}, {}, {"two.krm"}, "3\n1\n"});
    EXPECT_TRUE(starts(asked, head + "1: A G (x { 3 )\n2: A G (x < 3 )\n"
                                     "select a property (1-2): error: the selection is not valid\n"
                                     "select a property (1-2): PROPERTY:   A G (x { 3 )\n"))
        << asked.out;
    EXPECT_EQ(asked.status, 1);
}

TEST(Load, TextThatIsNoModel)
{
    RunResult r = runTamel(RunSpec{{"m.krm"}, {{"m.krm", "MODEL m\nVAR\n  x : 0..1;\nINIT\n  x = 0\n"}}, {}, ""});
    EXPECT_EQ(r.out, VERSION + "FILE:       m.krm\n" + INTWIDTH);
    EXPECT_EQ(r.err, "KRM must be specified at the beginning of the input file. error\n");
    EXPECT_EQ(r.status, 0);
}
