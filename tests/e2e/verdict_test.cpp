// Verdicts of whole runs: the example models checked property by property,
// with the verdict line last and the exit status carrying it.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *model;
    std::vector<std::string> options;
    int status;  // 1 holds, 255 fails, 0 undecided
};

TEST(Verdict, ExampleModels)
{
    const Case cases[] = {
        // a single cycle 0 -> 1 -> ... -> 7 -> 0
        {"counter.krm", {"-ck", "1"}, 1},   // AG(x <= 7)
        {"counter.krm", {"-ck", "2"}, 1},   // AF(x = 7)
        {"counter.krm", {"-ck", "3"}, 1},   // AG AF(x = 0)
        {"counter.krm", {"-ck", "4"}, 1},   // EF(x = 5)
        {"counter.krm", {"-ck", "5"}, 255}, // AG(x < 7)
        {"counter.krm", {}, 255},           // all merged
        {"counter.krm", {"-ck", "df"}, 1},
        {"counter.krm", {"-ck", "tt"}, 1},
        {"counter.krm", {"-b", "-ck", "3"}, 1},
        {"counter.krm", {"-b", "-ck", "5"}, 255},
        // strict alternation through turn
        {"mutex.krm", {"-ck", "1"}, 1},     // mutual exclusion
        {"mutex.krm", {"-ck", "2"}, 1},     // response
        {"mutex.krm", {"-ck", "3"}, 255},   // AG(turn = 0)
        {"mutex.krm", {"-ck", "4"}, 0},     // no fourth property
        {"mutex.krm", {"-ck", "df"}, 1},
        // process fairness makes x toggle forever
        {"fair.krm", {}, 1},
        {"ring.krm", {}, 1},
        {"two.krm", {"-ck", "df"}, 255},    // x = 3 has no successor
        {"two.krm", {"-ck", "tt"}, 255},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(c.model);
        RunResult r = runTamel(RunSpec{args, {}, {c.model}, ""});
        std::string what = std::string(c.model);
        for (auto &o : c.options)
            what += " " + o;
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.out << r.err;
        const char *verdict = c.status == 1 ? "CONCLUSION: TRUE" : c.status == 255 ? "CONCLUSION: FALSE"
                                                                                     : "CONCLUSION: UNKNOWN";
        EXPECT_EQ(lastline(r.out), verdict) << what;
        EXPECT_EQ(r.err, "") << what;
    }
}

TEST(Verdict, FairnessDecidesTheResponse)
{
    // Without its FAIRNESS part, a path on which only b moves keeps x = 0.
    std::string fair = testData("models/fair.krm");
    std::string unfair = fair.substr(0, fair.find("FAIRNESS"));
    RunResult r = runTamel(RunSpec{{"unfair.krm"}, {{"unfair.krm", unfair}}, {}, ""});
    EXPECT_EQ(lastline(r.out), "CONCLUSION: FALSE") << r.out;
    EXPECT_EQ(r.status, 255);
}

TEST(Verdict, RepShowsTheTime)
{
    RunResult r = runTamel(RunSpec{{"-rep", "-ck", "1", "counter.krm"}, {}, {"counter.krm"}, ""});
    EXPECT_EQ(lastline(r.out).rfind("CONCLUSION: TRUE (time=", 0), 0u) << r.out;
    EXPECT_EQ(lastline(r.out).substr(lastline(r.out).size() - 5), " sec)");
    EXPECT_EQ(r.status, 1);
}

}  // namespace
