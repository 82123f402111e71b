// Channels in whole runs: the loaded model that debug level 4 dumps shows
// the counter declared right before the slots, the rewritten send and
// receive and the INIT that starts the channel empty.
#include "harness.h"

#include <gtest/gtest.h>

TEST(Chan, LevelFourDumpOfAChannelModel)
{
    RunResult r = runTamel(RunSpec{{"-d", "-d", "-d", "-d", "chan.krm"}, {}, {"chan.krm"}, ""});
    EXPECT_EQ(r.out, VERSION + "FILE:       chan.krm\nINFO:       int=i0\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.file("logqeb.tmp"), testData("golden/check/chan.txt"));
}

TEST(Chan, Verdicts)
{
    // Messages arrive in the order sent, in every capacity; with capacity 1
    // a second send waits for a receive, with 2 and 3 it does not.
    struct {
        const char *cap;
        const char *property;
        int status;
    } cases[] = {
        {"-Dcap=1", "1", 1}, {"-Dcap=1", "2", 1}, {"-Dcap=1", "3", 1},   //
        {"-Dcap=2", "1", 1}, {"-Dcap=2", "2", 1}, {"-Dcap=2", "3", 255}, //
        {"-Dcap=3", "1", 1}, {"-Dcap=3", "2", 1}, {"-Dcap=3", "3", 255},
    };
    for (auto &c : cases) {
        RunResult r = runTamel(RunSpec{{c.cap, "-ck", c.property, "fifo.krm"}, {}, {"fifo.krm"}, ""});
        EXPECT_EQ(r.status, c.status) << c.cap << " -ck " << c.property << "\n" << r.out << r.err;
    }
    // got never runs ahead of sent; both messages can arrive; got changes
    for (auto [property, status] : {std::pair{"1", 1}, {"2", 1}, {"3", 255}}) {
        RunResult r = runTamel(RunSpec{{"-ck", property, "chan.krm"}, {}, {"chan.krm"}, ""});
        EXPECT_EQ(r.status, status) << property << "\n" << r.out << r.err;
    }
}
