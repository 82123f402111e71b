// Models with tens of thousands of state bits (models/large/array30k.krm:
// an array of 30,001 elements beside one variable that steps once).  The
// symbolic program of such a model recursed once per diagram level past the
// end of a default stack (a segmentation fault after 3 s); each run now
// ends with its verdict, or is still working when its time is up.
#include "harness.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr unsigned SLOW = 3;  // the sanitizers' runs take about three times as long
#else
constexpr unsigned SLOW = 1;
#endif

TEST(WideModels, ThirtyThousandArrayElements)
{
    const std::string model = testData("models/large/array30k.krm");
    const struct {
        std::vector<std::string> args;
        unsigned limit;      // seconds (times SLOW)
        int status;          // -SIGALRM: still checking at the limit
        const char *last;    // the last line of standard output ("" for none)
        const char *line;    // a line standard output holds ("" for none)
    } cases[] = {
        // The cone of AG(x <= 1) leaves the array out.
        {{"-Om"}, 20, 1, "CONCLUSION: TRUE", "PROPERTY:   A G (x { 1 )"},
        {{"-SAT", "-bound", "2"}, 40, 0, "CONCLUSION: UNKNOWN",
         "INFO:       a state without successor is reachable in 1 steps; bounded verdicts are not given for such "
         "models"},
        // The symbolic program is built past the conjunction of the 30,001
        // frame equations with the step of x, 60,000 levels deep, within the
        // first seconds; the equations of each next-state bit then take
        // longer than the limit (their cost grows with the cube of the
        // number of bits).
        {{}, 10, -SIGALRM, "", ""},
    };
    for (const auto &c : cases) {
        std::string shown;
        for (const std::string &a : c.args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        std::vector<std::string> args = c.args;
        args.push_back("array30k.krm");
        RunSpec spec{args, {{"array30k.krm", model}}, {}, ""};
        spec.limit = c.limit * SLOW;
        RunResult r = runTamel(spec);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        if (*c.last) {
            EXPECT_EQ(lastline(r.out), c.last);
        }
        if (*c.line) {
            EXPECT_NE(r.out.find(std::string(c.line) + "\n"), std::string::npos) << r.out;
        }
    }
}

} // namespace
