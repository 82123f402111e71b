// Fatal-error exit.
#include "driver/util.h"

#include <gtest/gtest.h>

TEST(Fatal, PrintsTagAndExitsZero)
{
    EXPECT_EXIT(fatal("Syntax"), ::testing::ExitedWithCode(0), "^Syntax error\n$");
}
