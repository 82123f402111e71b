// Result and progress lines, with and without elapsed times.
#include "base/report.h"

#include "cli/main.h"
#include "filetest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The expected text, where "#" stands for the elapsed seconds: 5 or 6 (the
// tests start the clock 5 seconds back).
static bool matches(const std::string &out, const std::string &expected)
{
    // A length mismatch fails at once, so each "#" stands for exactly one character and an elapsed
    // time of ten seconds or more never matches.
    if (out.size() != expected.size())
        return false;
    // At a "#" only '5' or '6' passes, which leaves room for the clock to tick once between
    // setting t0 and printing; for example "time=6 sec" matches "time=# sec". Every other position
    // must be equal.
    for (size_t i = 0; i < out.size(); i++)
        if (expected[i] == '#' ? (out[i] != '5' && out[i] != '6') : out[i] != expected[i])
            return false;
    return true;
}

using filetest::printed;

struct ReportCase {
    bool rep;           // "-rep" given
    int r, bound;       // reportresult arguments
    const char *line;   // expected line; "#" stands for the elapsed seconds
};

TEST(Report, ResultLines)
{
    // Without -rep no time or bound is ever printed. A first argument other than 1, 0 or -1 prints
    // only a newline. With -rep the table fixes which pairs end in "sec" and which print a bound.
    const ReportCase cases[] = {
        {false, 1, -2, "CONCLUSION: TRUE\n"},
        {false, -1, -2, "CONCLUSION: FALSE\n"},
        {false, 0, -2, "CONCLUSION: UNKNOWN\n"},
        {false, 0, 7, "CONCLUSION: UNKNOWN\n"},
        {false, 5, -2, "\n"},
        {true, 1, -2, "CONCLUSION: TRUE (time=# sec)\n"},
        {true, -1, 12, "CONCLUSION: FALSE (time=# bound=12)\n"},
        {true, 0, 0, "CONCLUSION: UNKNOWN (time=# bound=-1)\n"},
        {true, 0, -1, "CONCLUSION: UNKNOWN (time=# sec)\n"},
        {true, 1, -1, "CONCLUSION: TRUE (time=# bound=-1)\n"},
    };
    for (const ReportCase &c : cases) {
        // Defaults are restored each round so one case's opNOREP cannot leak into the next.
        setdefaults();
        opNOREP = c.rep ? 0 : 1;
        t0 = std::time(nullptr) - 5;
        // 99 is not any case's r, so the check below shows that reportresult returns its first
        // argument rather than the variable keeping its start value.
        int result = 99;
        std::string out = printed([&] { result = reportresult(c.r, c.bound); });
        EXPECT_EQ(result, c.r);
        EXPECT_TRUE(matches(out, c.line)) << out << " vs " << c.line;
    }
}

TEST(Report, ProgressLines)
{
    setdefaults();
    t0 = std::time(nullptr);
    // With 3, the count is padded after "check: " and a width of four digits still fits. Argument
    // 0 draws the dashed line instead.
    EXPECT_EQ(printed([] { reportprogress(1, 3); reportprogress(0, 3); }), "check:   3  \n----------  \n");
    EXPECT_EQ(printed([] { reportprogress(1, 1234); }), "check: 1234  \n");
    EXPECT_EQ(printed([] { reportprogress(2, 3); }), "\n");

    opNOREP = 0;
    t0 = std::time(nullptr) - 5;
    std::string out = printed([] { reportprogress(1, 3); reportprogress(0, 3); });
    EXPECT_TRUE(matches(out, "check:   3  time = #\n----------  time = #\n")) << out;

    // Under either opDFTT value progress is silent even with reporting on.
    for (int dftt : {1, 2}) {
        opDFTT = dftt;
        EXPECT_EQ(printed([] { reportprogress(1, 3); reportprogress(0, 3); }), "");
    }
    // Restores opNOREP and opDFTT so later tests start from the defaults.
    setdefaults();
}
