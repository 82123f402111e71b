// Start-up behaviour of the program as a whole.
#include "harness.h"

#include <gtest/gtest.h>

TEST(Startup, PrintsVersionLine)
{
    RunResult r = runArgs({"-d", "-d", "-d", "-d", "-d", "-d", "x"});
    EXPECT_EQ(r.out.rfind("VERSION:    tamel ", 0), 0u) << r.out;
    EXPECT_EQ(r.status, 0);
}
