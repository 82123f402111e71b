// Procedure calls in whole runs: verdicts with summaries and with the
// procedure's own program against the same model inlined by hand (with and
// without fairness), the procedure checks ("-ck" with a procedure name),
// assumption violations, and counterexamples through calls.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The text of a fixture with `from` replaced by `to` (once).
std::string edited(const std::string &fixture, const std::string &from, const std::string &to)
{
    std::string s = testData("models/" + fixture);
    size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    return s;
}

RunResult run(std::vector<std::string> args, const std::string &name, const std::string &text)
{
    args.push_back(name);
    return runTamel(RunSpec{args, {{name, text}}, {}, ""});
}

// calls.krm calls add(x, 2) and add(y, 1) from two places; callsinline.krm
// is the same model with the procedure's steps written into the caller
// (inp = 0 outside the inlined steps), and its properties say the same of
// the states outside them. Forward checks (A G, A F), backward ones (E F,
// E G, nested E F) and all of them again under fairness must agree: with
// summaries, with the procedure's own program ("-ag") and inlined.
const int EXPECTED[] = {1, 255, 1, 1, 255, 1, 255, 1, 1};

struct variant {
    const char *name;
    const char *fairness;  // the FAIRNESS section put before SPEC, or ""
    bool reference;        // run the inlined model too
};

void PrintTo(const variant &v, std::ostream *os) { *os << v.name; }

class InlinedByHand : public ::testing::TestWithParam<variant> {};

TEST_P(InlinedByHand, SameVerdicts)
{
    const variant &v = GetParam();
    std::string calls = testData("models/calls.krm"), inlined = testData("models/callsinline.krm");
    if (*v.fairness) {
        calls = edited("calls.krm", "SPEC", std::string("FAIRNESS\n  ") + v.fairness + "\nSPEC");
        inlined = edited("callsinline.krm", "SPEC", "FAIRNESS\n  running\nSPEC");
    }
    bool reference = v.reference;
#if defined(__SANITIZE_ADDRESS__)
    reference = false;  // the inlined model has no calls to look at
#endif
    for (int k = 1; k <= 9; k++) {
        std::string ck = std::to_string(k);
        if (reference) {
            RunResult ref = run({"-ck", ck}, "m.krm", inlined);
            EXPECT_EQ(ref.status, EXPECTED[k - 1]) << "inlined " << k << ref.out << ref.err;
        }
        RunResult summary = run({"-ck", ck}, "m.krm", calls);
        EXPECT_EQ(summary.status, EXPECTED[k - 1]) << "summaries " << k << summary.out << summary.err;
        RunResult own = run({"-ag", "-ck", ck}, "m.krm", calls);
        EXPECT_EQ(own.status, EXPECTED[k - 1]) << "-ag " << k << own.out << own.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Procedures, InlinedByHand,
                         ::testing::Values(variant{"plain", "", true}, variant{"running", "running", true},
                                           // p_id_ is declared after the caller's list of declared
                                           // variables was copied: the procedure programs must
                                           // still number it as the caller does.
                                           variant{"pid", "p_id_ = 0", false}),
                         [](const ::testing::TestParamInfo<variant> &i) { return std::string(i.param.name); });

// The dependency order puts pc first: the procedure programs number the
// caller's variables in that order too.
TEST(Procedures, CallerVariablesInAnotherOrder)
{
    for (const char *ag : {"", "-ag"})
        for (int k : {1, 2, 4}) {
            std::vector<std::string> args = {"-Ovord", "-ck", std::to_string(k), "calls.krm"};
            if (*ag)
                args.insert(args.begin(), ag);
            RunResult r = runTamel(RunSpec{args, {}, {"calls.krm"}, ""});
            EXPECT_EQ(r.status, EXPECTED[k - 1]) << ag << " " << k << r.out << r.err;
            EXPECT_NE(r.file("logqeb.tmp").find("VAR 8\n(((1 pc 2 ): 0..3 ); "), std::string::npos) << ag << " " << k;
        }
}

TEST(Procedures, EveryForwardCallIsLogged)
{
    // Property 1 is an invariance: two images meet a call each.
    RunResult r = runTamel(RunSpec{{"-ck", "1", "calls.krm"}, {}, {"calls.krm"}, ""});
    EXPECT_EQ(r.status, 1);
    std::string log = r.file("logqeb.tmp");
    size_t n = 0;
    for (size_t at = log.find("pc2tbd\n"); at != std::string::npos; at = log.find("pc2tbd\n", at + 1))
        n++;
    EXPECT_EQ(n, 2u) << log;
}

// The verdict lines of a run: everything from the first INFO line after the
// progress lines on.
std::string tail(const RunResult &r)
{
    size_t at = r.out.rfind("----------  \n");
    return at == std::string::npos ? r.out : r.out.substr(at + 13);
}

TEST(Procedures, ProcedureChecks)
{
    struct check {
        const char *what;
        std::vector<std::string> args;
        std::string name, text, lines;
    };
    const std::string add = testData("models/addcheck.krm");
    const std::string nested = testData("models/nested.krm");
    const check checks[] = {
        {"guarantee holds", {"-ck", "add"}, "a.krm", add, "INFO:       A/G=1\nCONCLUSION: TRUE\n"},
        {"guarantee holds, procedure run", {"-ag", "-ck", "add"}, "a.krm", add, "INFO:       A/G=-1\nCONCLUSION: TRUE\n"},
        {"a return state violates it", {"-ck", "add"}, "a.krm", edited("addcheck.krm", "(P : v) + d", "(P : v) + 1"),
         "INFO:       A/G=-1\nCONCLUSION: FALSE\n"},
        // g's summary (w <= 1) is too weak for f's guarantee; run, g sets 1.
        {"inner call run on the second pass", {"-ck", "f"}, "n.krm", nested, "INFO:       A/G=-1\nCONCLUSION: TRUE\n"},
        {"inner procedure alone", {"-ck", "g"}, "n.krm", nested, "INFO:       A/G=1\nCONCLUSION: TRUE\n"},
        {"wrong guarantee of the inner procedure", {"-ck", "g"}, "n.krm",
         edited("nested.krm", "  w <= 1\n", "  w = 0\n"), "INFO:       A/G=-1\nCONCLUSION: FALSE\n"},
    };
    for (const check &c : checks) {
        RunResult r = run(c.args, c.name, c.text);
        EXPECT_EQ(tail(r), c.lines) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.out.find("PROPERTY:"), std::string::npos) << c.what;
        EXPECT_NE(r.file("logqeb.tmp").find("CHECK Procedure\n"), std::string::npos) << c.what;
    }
}

TEST(Procedures, CallsOutsideTheAssumptionEndUndecided)
{
    // x starts at 5, the assumption wants v <= 4.
    std::string model = edited("addcheck.krm", "  x = 0\n", "  x = 5\n");
    model.replace(model.find("x < 3"), 5, "x < 7");
    for (const char *property : {"AG(x <= 7)", "EF(x = 7)"}) {
        std::string m = model;
        m.replace(m.find("AG(x <= 7)"), 10, property);
        RunResult r = run({}, "v.krm", m);
        EXPECT_EQ(tail(r), "INFO:       ASSUMPTION violation\nCONCLUSION: UNKNOWN\n") << property << r.out;
        EXPECT_EQ(r.status, 0) << property;
        // Run instead of summarised, the call is fine.
        RunResult own = run({"-ag"}, "v.krm", m);
        EXPECT_EQ(own.status, 1) << property << own.out;
    }
    RunResult check = run({"-ck", "add"}, "v.krm", edited("addcheck.krm", "  v <= 4\n", "  v <= 7\n"));
    EXPECT_EQ(tail(check), "INFO:       A/G=1\nCONCLUSION: TRUE\n") << check.out;
}

TEST(Procedures, AnIntModelWithAViolatedAssumption)
{
    // The probe runs stop at the same violation: the width 2 (the first
    // that holds the constant 1) counts as one that fits, and the run with
    // it reports the violation.
    RunResult r = runModel({"assume.krm"}, "proc/assume.krm");
    EXPECT_EQ(r.out, VERSION + "FILE:       assume.krm\nINFO:       int=i2\nPROPERTY:   A G (x { 1 )\n"
                               "check:   0  \n----------  \ncheck:   1  \n----------  \n"
                               "INFO:       ASSUMPTION violation\nCONCLUSION: UNKNOWN\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.exists(".log3.tmp"));
}

TEST(Procedures, RecursionIsRefusedBeforeAnythingIsBuilt)
{
    // A procedure calling itself, and two calling each other (with an int
    // variable: the probe's first run meets the error, which is reported
    // once), in the symbolic and the bounded modes.
    struct {
        const char *model, *err;
    } cases[] = {
        {"proc/recself.krm", "recursive procedure: q\nrecursion error\n"},
        {"proc/recmutual.krm", "recursive procedure: p\nrecursion error\n"},
    };
    for (auto &c : cases)
        for (std::vector<std::string> args : {std::vector<std::string>{}, {"-ck", "df"}, {"-ag"}, {"-po"}, {"-SAT"}}) {
            args.push_back(fixtureName(c.model));
            RunResult r = runModel(args, c.model);
            EXPECT_EQ(r.err, c.err) << c.model << " " << (args.empty() ? "" : args[0]);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out.find("CONCLUSION"), std::string::npos) << r.out;
        }
}

// The states of a counterexample file as (x, y, pc) and its transitions.
struct trace {
    std::vector<std::vector<int>> states;
    std::vector<int> trans;
};

trace readtrace(const std::string &text)
{
    trace t;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        int k = 0;
        if (std::sscanf(line.c_str(), "--- TRANS %d ---", &k) == 1)
            t.trans.push_back(k);
        else if (line.rfind("--- STATE", 0) == 0)
            t.states.emplace_back();
        else if (!t.states.empty() && std::sscanf(line.c_str(), "%*[a-z]\t=%d", &k) == 1)
            t.states.back().push_back(k);
    }
    return t;
}

TEST(Procedures, CounterexampleThroughCallsReplays)
{
    // Property 2 fails in the state after both calls.
    for (const char *mode : {"", "-ag"}) {
        std::vector<std::string> args = {"-ck", "2", "calls.krm"};
        if (*mode)
            args.insert(args.begin(), mode);
        RunResult r = runTamel(RunSpec{args, {}, {"calls.krm"}, ""});
        EXPECT_EQ(r.status, 255) << mode << r.out << r.err;
        trace t = readtrace(r.file("calls.cex"));
        ASSERT_EQ(t.states.size(), t.trans.size() + 1) << mode << r.file("calls.cex");
        ASSERT_EQ(t.states[0], (std::vector<int>{0, 5, 0})) << mode;
        for (size_t i = 0; i < t.trans.size(); i++) {
            std::vector<int> a = t.states[i], b = t.states[i + 1];
            ASSERT_EQ(a.size(), 3u);
            // The call steps end where add returns: v + d.
            std::vector<int> step = a;
            switch (t.trans[i]) {
            case 1: step = {a[0] + 2, a[1], 1}; break;
            case 2: step = {a[0], a[1] + 1, 2}; break;
            default: step = {a[0], a[1], 3}; break;
            }
            bool enabled = a[2] == t.trans[i] - 1 || (t.trans[i] == 4 && a[2] == 3);
            EXPECT_TRUE(enabled) << mode << " step " << i;
            EXPECT_EQ(b, step) << mode << " step " << i << " by " << t.trans[i];
        }
        const std::vector<int> &last = t.states.back();
        EXPECT_TRUE(last[2] == 2 && last[1] == 6 && last[0] == 2) << mode;
    }
}

} // namespace
