// Test helpers for fatal errors: the pattern of the "<tag> error" line that
// ends standard error, and a death test of a statement whose standard output
// is sent to standard error, so that the pattern sees both in order.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

// The regex of "<tag> error\n" at the end of standard error, the special
// characters of the tag escaped; with "^" before it, the whole of it.
inline std::string fatalre(const std::string &tag)
{
    std::string re;
    for (char c : tag) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            re += '\\';
        re += c;
    }
    return re + " error\n$";
}

// Expects `stmt` to end the run with status 0 and the output to match
// `pattern`.
#define EXPECT_FATAL(stmt, pattern)                                                                                    \
    EXPECT_EXIT(                                                                                                       \
        {                                                                                                              \
            dup2(2, 1);                                                                                                \
            stmt;                                                                                                      \
        },                                                                                                             \
        ::testing::ExitedWithCode(0), pattern)
