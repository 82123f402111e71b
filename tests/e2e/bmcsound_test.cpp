// Bounded verdicts never contradict the symbolic engine: on models with a
// reachable state without successor (where a bounded path cannot be made k
// steps long), under FAIRNESS, with procedure calls, and after skipped
// bounds ("-lbound").  Every bounded mode gives the symbolic verdict or
// UNKNOWN; where it gives UNKNOWN for one of these reasons, a line says why.
// Under fairness "-SAT" refutes along fair lassos, which its counterexample
// file shows and which replay as real steps.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every bounded mode; "-QBFS" at a small bound (the internal SAT solver is
// slow on the clause sets of its one-kind formulas).
const std::vector<std::vector<std::string>> MODES = {
    {"-SAT", "-bound", "6"},         {"-SAT", "-LIN", "-bound", "6"}, {"-QBF", "-bound", "4"},
    {"-QBF", "-LIN", "-bound", "4"}, {"-QBF", "-LIN2", "-bound", "3"}, {"-QBFS", "-bound", "2"},
    {"-bcc", "-bound", "4"},
};

const std::string DEADLINE =
    "INFO:       a state without successor is reachable in %i steps; bounded verdicts are not given for such models\n";

std::string deadline(int steps)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, DEADLINE.c_str(), steps);
    return buf;
}

struct row {
    const char *model;
    int prop;
    std::string why;  // a line every bounded run that ends UNKNOWN at a bound must print, or ""
    std::vector<const char *> lbounds = {"0"};
};

// Every mode at the given lower bounds gives the symbolic verdict or
// UNKNOWN, never the opposite.
void expectnocontradiction(const std::vector<row> &rows)
{
    for (const row &r : rows) {
        std::string ck = std::to_string(r.prop);
        RunResult sym = runModel({"-ck", ck, fixtureName(r.model)}, r.model);
        ASSERT_TRUE(sym.status == 1 || sym.status == 255) << r.model << " " << ck << sym.out << sym.err;
        for (const auto &mode : MODES)
            for (const char *lbound : r.lbounds) {
                std::vector<std::string> args = mode;
                args.insert(args.end(), {"-lbound", lbound, "-ck", ck, fixtureName(r.model)});
                RunResult b = runModel(args, r.model);
                std::string what = std::string(r.model) + " -ck " + ck + " " + mode[0] + " " + mode[1] + " -lbound " + lbound;
                EXPECT_TRUE(b.status == sym.status || b.status == 0) << what << "\n" << b.out << b.err;
                EXPECT_EQ(b.err, "") << what;
                if (b.status == 0 && !r.why.empty() && b.out.find("invalid options") == std::string::npos) {
                    EXPECT_NE(b.out.find(r.why), std::string::npos) << what << "\n" << b.out;
                }
            }
    }
}

// States without successor: E X A G p, which every A-path of k steps from
// the one successor makes true vacuously; an invariant and E F p after
// skipped bounds; a nesting of A X three deep, whose third step reaches a
// state without successor beyond the bound (so the query looks at the
// nesting depth times the bound, not at the bound alone); a state without
// successor because a quotient of two variables (written with definition
// atoms) does not fit.
TEST(BoundedSoundness, StatesWithoutSuccessor)
{
    expectnocontradiction({
        {"bmc/deadend.krm", 1, deadline(1)},
        {"bmc/deadend.krm", 2, deadline(1)},
        {"bmc/stop.krm", 1, deadline(1), {"2"}},
        {"bmc/stop.krm", 2, deadline(1), {"2"}},
        {"bmc/deep.krm", 1, deadline(3), {"2"}},
        {"bmc/deadquot.krm", 1, ""},
        {"bmc/deadquot.krm", 2, ""},
        {"bmc/deadquot.krm", 3, ""},
        {"bmc/deadquot.krm", 4, ""},
    });
    // Past three steps the quotient's state without successor is found.
    for (const char *mode : {"-SAT", "-QBF"}) {
        RunResult d = runModel({mode, "-bound", "4", "-ck", "1", "deadquot.krm"}, "bmc/deadquot.krm");
        EXPECT_NE(d.out.find(deadline(3) + "CONCLUSION: UNKNOWN\n"), std::string::npos) << mode << d.out;
    }
    // The reproducers end UNKNOWN, with the line.
    RunResult q = runModel({"-QBF", "-ck", "1", "deadend.krm"}, "bmc/deadend.krm");
    EXPECT_NE(q.out.find("check:   1  \n" + deadline(1) + "CONCLUSION: UNKNOWN\n"), std::string::npos) << q.out;
    for (const char *mode : {"-SAT", "-QBF"}) {
        RunResult s = runModel({mode, "-lbound", "2", "-rep", "-ck", "1", "stop.krm"}, "bmc/stop.krm");
        EXPECT_EQ(notime(s.out.substr(s.out.rfind("INFO:"))), deadline(1) + "CONCLUSION: UNKNOWN (time=T bound=2)\n")
            << s.out;
        EXPECT_EQ(s.status, 0);
    }
    // A counterexample made of real steps stands: the invariant fails at
    // bound 1, with its file.
    RunResult f = runModel({"-SAT", "-ck", "1", "stop.krm"}, "bmc/stop.krm");
    EXPECT_EQ(lastline(f.out), "CONCLUSION: FALSE");
    EXPECT_NE(f.file("stop.cex").find("STATE 1-1\n\tx =\t1\n"), std::string::npos) << f.file("stop.cex");
}

// Fairness: process fairness ("running") and FAIRNESS formulas; ACTL
// properties true under fairness that "-SAT" refuted along unfair paths,
// and properties that fail under fairness.
TEST(BoundedSoundness, ProcessFairness)
{
    expectnocontradiction({{"fair.krm", 1, ""},
                           {"ctl/flipfair.krm", 1, ""},
                           {"ctl/flipfair.krm", 2, ""},
                           {"ctl/flipfair.krm", 12, ""},
                           {"ctl/flipfair.krm", 13, ""},
                           {"bmc/fairfail.krm", 2, ""}});
}

// Peterson's protocol under process fairness: a response property that
// holds only under fairness is not refuted along an unfair path; one that
// fails is refuted along a fair one.
TEST(BoundedSoundness, FairProtocol)
{
    expectnocontradiction({{"bmc/peterson.krm", 2, ""}, {"bmc/peterson.krm", 3, ""}});
    for (int prop : {2, 3}) {
        RunResult r = runModel({"-SAT", "-bound", "9", "-ck", std::to_string(prop), "peterson.krm"}, "bmc/peterson.krm");
        EXPECT_EQ(lastline(r.out), prop == 2 ? "CONCLUSION: UNKNOWN" : "CONCLUSION: FALSE") << r.out;
    }
}

TEST(BoundedSoundness, FairnessFormulas)
{
    expectnocontradiction({{"ctl/twofair.krm", 1, ""},
                           {"ctl/twofair.krm", 2, ""},
                           {"ctl/twofair.krm", 5, ""},
                           {"ctl/twofair.krm", 8, ""},
                           {"ctl/twofair.krm", 10, ""}});
}

// fair.krm holds under process fairness: "-SAT" no longer refutes it along
// an unfair path.  Where a property fails under fairness the counterexample
// is a fair lasso: every path's steps are steps of the model (a flips x, b
// flips y, p_id_ names the mover), and the first path's last state repeats
// an earlier one with both processes moving in between.
TEST(BoundedSoundness, FairCounterexamplesAreFairLassos)
{
    RunResult fair = runModel({"-SAT", "-bound", "6", "fair.krm"}, "fair.krm");
    EXPECT_EQ(lastline(fair.out), "CONCLUSION: UNKNOWN");
    EXPECT_EQ(fair.status, 0);

    auto step = [](const std::map<std::string, int> &a, const std::map<std::string, int> &b) {
        bool flipx = b.at("x") != a.at("x") && b.at("y") == a.at("y") && b.at("p_id_") == 0;
        bool flipy = b.at("y") != a.at("y") && b.at("x") == a.at("x") && b.at("p_id_") == 1;
        return flipx || flipy;
    };
    struct {
        int prop;
        std::vector<std::string> args;
        size_t paths;
    } cases[] = {
        {2, {"-SAT"}, 2},            // A G A F (x = 1 & y = 1): E F E G on two paths
        {2, {"-SAT", "-LIN"}, 2},    // "-LIN" takes the same fair encoding
        {3, {"-SAT"}, 1},            // G F (x = 1 & y = 1), one path
        {3, {"-bcc"}, 1},            // "-bcc" takes the SAT side for it
        {5, {"-SAT"}, 1},            // an invariant: the violating state lies on a fair lasso
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-bound", "8", "-ck", std::to_string(c.prop), "fairfail.krm"});
        RunResult r = runModel(args, "bmc/fairfail.krm");
        std::string what = "-ck " + std::to_string(c.prop) + " " + c.args.back();
        ASSERT_EQ(r.status, 255) << what << r.out;
        cexfile x = readcex(r.file("fairfail.cex"));
        ASSERT_EQ(x.size(), c.paths) << what << r.file("fairfail.cex");
        for (auto &[p, states] : x)
            for (size_t j = 0; j + 1 < states.size(); j++)
                EXPECT_TRUE(step(states[j], states[j + 1])) << what << " path " << p << " step " << j;
        const auto &first = x[1];
        EXPECT_EQ(first[0].at("x"), 0);
        EXPECT_EQ(first[0].at("y"), 0);
        size_t k = first.size() - 1;
        bool lasso = false;
        for (size_t l = 0; l < k; l++) {
            if (first[l] != first[k])
                continue;
            bool a = false, b = false;
            for (size_t j = l + 1; j <= k; j++) {
                a = a || first[j].at("p_id_") == 0;
                b = b || first[j].at("p_id_") == 1;
            }
            lasso = lasso || (a && b);
        }
        EXPECT_TRUE(lasso) << what << r.file("fairfail.cex");
        if (c.prop == 3) {
            // the loop never shows x = y = 1
            bool both = false;
            for (const auto &s : first)
                both = both || (s.at("x") == 1 && s.at("y") == 1);
            EXPECT_FALSE(both) << what;
        }
    }
}

// Procedure calls: no bounded encoding takes them, so no bounded verdict,
// and the line names the first calling transition.  A procedure body that
// cannot be built is the same fatal error on both roads.
TEST(BoundedSoundness, ProcedureCalls)
{
    const std::string setone =
        "INFO:       transition 1 calls the procedure setone, which bounded checking does not encode; no bounded "
        "verdict is given\n";
    const std::string add =
        "INFO:       transition 1 calls the procedure add, which bounded checking does not encode; no bounded "
        "verdict is given\n";
    expectnocontradiction({{"bmc/setzero.krm", 1, setone}, {"calls.krm", 7, add}, {"calls.krm", 4, add}});
    RunResult r = runModel({"-SAT", "-rep", "-bound", "8", "-ck", "7", "calls.krm"}, "calls.krm");
    EXPECT_EQ(notime(r.out.substr(r.out.find("PROPERTY:"))),
              "PROPERTY:   A G (y = 5 )\n" + add + "CONCLUSION: UNKNOWN (time=T bound=-1)\n");
    for (std::vector<std::string> mode : std::vector<std::vector<std::string>>{{}, {"-SAT"}, {"-QBF"}, {"-bcc"}}) {
        mode.push_back("nestcall.krm");
        RunResult n = runModel(mode, "bmc/nestcall.krm");
        EXPECT_EQ(n.err, "undeclared name: nosuch\nundeclared error\n") << (mode.size() > 1 ? mode[0] : "symbolic");
        EXPECT_EQ(n.status, 0);
        EXPECT_EQ(n.out.find("CONCLUSION"), std::string::npos) << n.out;
    }
}

} // namespace
