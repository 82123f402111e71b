// Channels in whole runs: the loaded model that debug level 4 dumps shows
// the counter declared right before the slots, the rewritten send and
// receive and the INIT that starts the channel empty.
#include "harness.h"

#include <gtest/gtest.h>

static const std::string VERSION = "VERSION:    tamel 0.1\n";

TEST(Chan, LevelFourDumpOfAChannelModel)
{
    RunResult r = runTamel(RunSpec{{"-d", "-d", "-d", "-d", "chan.krm"}, {}, {"chan.krm"}, ""});
    EXPECT_EQ(r.out, VERSION + "FILE:       chan.krm\nINFO:       int=i0\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.file("logqeb.tmp"), testData("golden/check/chan.txt"));
}
