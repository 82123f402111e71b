// Bounded checking on the QBF side from model files: verdicts of "-QBF"
// with the internal QBF solver and with Debian's depqbf (through the test
// helper tools/qbfdepqbf, which turns the nested QBF text into prenex
// QDIMACS) against the symbolic engine, with and without fairness and
// under "-LIN" and "-LIN2"; "-QBFS" deciding one-kind formulas on the SAT
// side; the dump files of the setting "_"; the diameter test "-QBFD"; the
// protocol with external QBF programs; properties the QBF modes refuse.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

// The converter to depqbf, copied into the run directory as "qdep".
const std::pair<std::string, std::string> &depqbf()
{
    static const std::pair<std::string, std::string> f{"qdep", testData("tools/qbfdepqbf")};
    return f;
}

// Runs tamel on a fixture model (a path under tests/e2e/models/).
RunResult run(std::vector<std::string> args, const std::string &model,
              std::vector<std::pair<std::string, std::string>> files = {})
{
    args.push_back(fixtureName(model));
    return runModel(std::move(args), model, std::move(files));
}

struct verdictrow {
    const char *model;
    int prop;
};

// Each row's verdict and exit status under the given options agree with
// the symbolic engine's (every row is decided within the bound).
void expectagreement(const std::vector<verdictrow> &rows, const std::vector<std::string> &options,
                     const char *bound = "8")
{
    for (const verdictrow &r : rows) {
        std::string ck = std::to_string(r.prop);
        RunResult sym = run({"-ck", ck}, r.model);
        std::vector<std::string> args = options;
        args.insert(args.end(), {"-bound", bound, "-ck", ck});
        RunResult q = run(args, r.model, {depqbf()});
        std::string what = std::string(r.model) + " " + ck;
        ASSERT_NE(lastline(sym.out), "CONCLUSION: UNKNOWN") << what;
        EXPECT_EQ(lastline(q.out), lastline(sym.out)) << what << "\n" << q.out;
        EXPECT_EQ(q.status, sym.status) << what;
    }
}

// A G E F p, E F A G p, A (p U E X q), A G p and E F p, true and false.
const std::vector<verdictrow> table = {
    {"qbf/q4.krm", 1},  // A G E F: false
    {"qbf/q4.krm", 2},  // A G E F: true
    {"qbf/q4.krm", 3},  // E F A G: true
    {"qbf/q4.krm", 4},  // E F A G: false
    {"qbf/q4.krm", 5},  // A (p U E X q): false
    {"qbf/q4.krm", 6},  // A (p U E X q): true
    {"qbf/q4.krm", 7},  // A G: false
    {"qbf/q4.krm", 8},  // A G (p | E X q): true
    {"qbf/q4.krm", 9},  // E F: true
    {"qbf/q4.krm", 10}, // E F: false
};

TEST(QbfVerdicts, InternalSolver)
{
    expectagreement(table, {"-QBF"});
    RunResult r = run({"-QBF", "-ck", "2"}, "qbf/q4.krm");
    EXPECT_NE(r.out.find("PROPERTY:   A G E F ((x = 0 )| (x = 2 ))\nINFO:       applying an internal QBF-solver\n"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(r.exists("q4.cex"));  // no counterexample file on the QBF side
}

TEST(QbfVerdicts, DepqbfThroughTheConverter)
{
    REQUIRE_PROGRAM("depqbf", "depqbf");
    expectagreement(table, {"-QBF", "-qbfsolver", "qdep"});
    RunResult r = run({"-QBF", "-qbfsolver", "qdep", "-ck", "3"}, "qbf/q4.krm", {depqbf()});
    EXPECT_NE(r.out.find("QBFSOLVER:  qdep\nINFO:       applying qdep\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.file("logvbs.tmp").rfind("QBF\n", 0), 0u);
}

// Several initial states: the property must hold in each of them, and a
// counterexample is one initial state where it fails.
TEST(QbfVerdicts, EveryInitialState)
{
    expectagreement({{"qbf/twoinit.krm", 1}, {"qbf/twoinit.krm", 2}, {"qbf/twoinit.krm", 3}}, {"-QBF"});
}

// Fairness (process fairness with "running", and FAIRNESS formulas): a
// response property false without fairness and true with it, E G and E X
// under fairness.
TEST(QbfVerdicts, Fairness)
{
    expectagreement({
                        {"ctl/flipfair.krm", 2},   // A F (y = 1): true under fairness
                        {"ctl/flipunfair.krm", 2}, // the same without fairness: false
                        {"ctl/flipfair.krm", 3},   // E G (x = 0): false
                        {"ctl/flipfair.krm", 4},   // E G (x = 0 | y = 0): true
                        {"ctl/flipfair.krm", 7},   // E X: false
                        {"ctl/twofair.krm", 1},    // A G A F (a = 1): true
                        {"ctl/twofair.krm", 4},    // E G (a = 0): false
                    },
                    {"-QBF"});
    // "-bcc" takes the QBF side under fairness even for an ACTL property:
    // the SAT encodings read no fairness constraints
    expectagreement({{"ctl/flipfair.krm", 2}, {"ctl/twofair.krm", 1}}, {"-bcc"});
}

// "-LIN2" reshapes the formulas (merge and lift lines) and "-LIN" encodes
// E F E G p on one path; the verdicts stay.
TEST(QbfVerdicts, LinearEncodings)
{
    expectagreement({{"qbf/q4.krm", 13}, {"qbf/q4.krm", 4}, {"ctl/flipfair.krm", 4}}, {"-QBF", "-LIN2"});
    RunResult lin2 = run({"-QBF", "-LIN2", "-ck", "13"}, "qbf/q4.krm");
    EXPECT_NE(lin2.out.find("0QBF-prep0md\n"), std::string::npos) << lin2.out;
    EXPECT_NE(lin2.out.find("1QBF-prep1md1\n"), std::string::npos) << lin2.out;

    expectagreement({{"qbf/q4.krm", 11}, {"qbf/q4.krm", 4}}, {"-QBF", "-LIN"});
    RunResult lin = run({"-QBF", "-LIN", "-ck", "11"}, "qbf/q4.krm");
    EXPECT_NE(lin.out.find("bp2q - LIN\n"), std::string::npos) << lin.out;
    EXPECT_EQ(lastline(lin.out), "CONCLUSION: TRUE");
}

// "-QBFS": formulas whose blocks are all of one kind go to the SAT side, so
// the QBF program is not run for them; mixed ones go to the QBF program.
TEST(QbfVerdicts, OneKindFormulasOnTheSatSide)
{
    REQUIRE_PROGRAM("depqbf", "depqbf");
    // The converter leaves a mark when it runs.
    std::pair<std::string, std::string> marking{"qdep", "#!/bin/sh\ntouch ran\n" + testData("tools/qbfdepqbf").substr(10)};
    struct row {
        const char *model;
        int prop;
        bool qbfrun;
    } rows[] = {
        {"qbf/q4.krm", 7, false},     // A G: false
        {"ctl/choice.krm", 5, false}, // A G: true
        {"ctl/cycle.krm", 3, false},  // A F: true
        {"qbf/q4.krm", 2, true},      // A G E F: mixed
    };
    for (const row &r : rows) {
        std::string ck = std::to_string(r.prop);
        RunResult sym = run({"-ck", ck}, r.model);
        RunResult q = run({"-QBFS", "-qbfsolver", "qdep", "-bound", "8", "-ck", ck}, r.model, {marking});
        EXPECT_EQ(lastline(q.out), lastline(sym.out)) << r.model << " " << ck << "\n" << q.out;
        EXPECT_EQ(q.status, sym.status) << r.model << " " << ck;
        EXPECT_EQ(q.exists("ran"), r.qbfrun) << r.model << " " << ck;
        EXPECT_NE(q.out.find("QBFSOLVER:  qdep\nINFO:       applying an internal SAT-solver\n"), std::string::npos)
            << q.out;
    }
    // a failing check writes the file that says no counterexample is
    // available
    RunResult f = run({"-QBFS", "-ck", "7"}, "qbf/q4.krm");
    EXPECT_EQ(f.status, 255);
    EXPECT_EQ(f.file("q4.cex"), "Counterexample not available for this case.\n");
}

TEST(QbfDumps, NamesAndContents)
{
    REQUIRE_PROGRAM("minisat", "minisat");
    REQUIRE_PROGRAM("depqbf", "depqbf");
    // A G (x != 3 | E X (x = 0)): mixed blocks, the QBF text only; A G (x !=
    // 3): universal in the proof polarity ("a"), existential in the
    // counterexample polarity ("e").  Bound 0 goes to the internal SAT
    // solver and decides nothing here.
    RunResult mixed = run({"-QBF", "-qbfsolver", "_", "-bound", "2", "-ck", "8"}, "qbf/q4.krm");
    RunResult one = run({"-QBF", "-qbfsolver", "_", "-bound", "2", "-ck", "7"}, "qbf/q4.krm");
    std::vector<std::string> names{".tamel_0.001", ".tamel_0.002", ".tamel_1.001", ".tamel_1.002"};
    std::vector<std::string> onekind{".tamel_0.001", ".tamel_0.002", ".tamel_0.ee1", ".tamel_0.ee2",
                                     ".tamel_1.001", ".tamel_1.002", ".tamel_1.aa1", ".tamel_1.aa2"};
    auto dumps = [](const RunResult &r) {
        std::vector<std::string> v;
        for (const std::string &f : r.files())
            if (f.rfind(".tamel_", 0) == 0)
                v.push_back(f);
        return v;
    };
    EXPECT_EQ(dumps(mixed), names);
    EXPECT_EQ(dumps(one), onekind);
    EXPECT_EQ(lastline(one.out), "CONCLUSION: UNKNOWN");
    EXPECT_EQ(one.out.find("INFO:       applying"), std::string::npos) << one.out;
    for (const std::string &f : names)
        EXPECT_EQ(one.file(f).rfind("QBF\n", 0), 0u) << f;
    // The clause forms agree with the QBF texts: A G (x != 3) fails at
    // bound 2 (x = 0, 1, 3), so the counterexample formula of bound 2 is
    // true and its matrix satisfiable, the proof formula of bound 1 false
    // and its negation satisfiable.
    struct check {
        const char *file;
        int want;  // exit status of minisat and of the converter with depqbf
    } checks[] = {
        {".tamel_0.ee2", 10}, {".tamel_0.ee1", 20}, {".tamel_1.aa1", 10},
        {".tamel_0.002", 10}, {".tamel_0.001", 20}, {".tamel_1.001", 20},
    };
    for (const check &c : checks) {
        std::string path = one.dir + "/" + c.file;
        std::string cmd = std::string(c.file).find("ee") != std::string::npos || std::string(c.file).find("aa") != std::string::npos
                              ? "minisat " + path + " > /dev/null 2>&1"
                              : "sh " + std::string(TAMEL_TEST_DIR) + "/e2e/tools/qbfdepqbf " + path + " > /dev/null 2>&1";
        EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), c.want) << c.file;
    }
    // From bound 100 on the fill of the clause forms goes before the digits.
    RunResult hundred = run({"-QBF", "-qbfsolver", "_", "-lbound", "100", "-bound", "100", "-ck", "12"}, "qbf/q4.krm");
    EXPECT_EQ(dumps(hundred), (std::vector<std::string>{".tamel_0.100", ".tamel_0.e100", ".tamel_1.100", ".tamel_1.a100"}));
    EXPECT_EQ(hundred.file(".tamel_1.100").rfind("QBF\n", 0), 0u);
    EXPECT_EQ(hundred.file(".tamel_1.a100").rfind("p cnf ", 0), 0u);
}

TEST(QbfDiameter, CounterOfDiameterThree)
{
    REQUIRE_PROGRAM("depqbf", "depqbf");
    RunResult r = run({"-QBFD", "-rep"}, "bmc/c2.krm");
    EXPECT_EQ(notime(r.out), VERSION + "FILE:       c2.krm\n" + INTWIDTH +
                                 "check:   1  time = T\ncheck:   2  time = T\ncheck:   3  time = T\n"
                                 "CONCLUSION: TRUE (time=T bound=3)\n");
    EXPECT_EQ(r.status, 1);
    RunResult d = run({"-QBFD", "-qbfsolver", "_", "-bound", "2"}, "bmc/c2.krm");
    std::vector<std::string> dumps;
    for (const std::string &f : d.files())
        if (f.rfind(".tamel_", 0) == 0)
            dumps.push_back(f);
    EXPECT_EQ(dumps, (std::vector<std::string>{".tamel_1.001", ".tamel_1.002"}));
    EXPECT_EQ(d.status, 0);
    // depqbf agrees: false at 2, true at 3
    RunResult e = run({"-QBFD", "-qbfsolver", "qdep"}, "bmc/c2.krm", {depqbf()});
    EXPECT_EQ(lastline(e.out), "CONCLUSION: TRUE");
    EXPECT_NE(e.out.find("check:   3  \nCONCLUSION"), std::string::npos) << e.out;
}

// External QBF programs answer by their exit status; no answer goes on.
TEST(QbfProtocol, ExitCodes)
{
    struct row {
        const char *script;
        const char *verdict;
        int status;
    } rows[] = {
        {"#!/bin/sh\nexit 10\n", "CONCLUSION: TRUE (time=T bound=1)", 1},   // true in the proof polarity
        {"#!/bin/sh\nexit 20\n", "CONCLUSION: UNKNOWN (time=T bound=2)", 0}, // false in both
        {"#!/bin/sh\nexit 3\n", "CONCLUSION: UNKNOWN (time=T bound=2)", 0},  // no answer
    };
    for (const row &r : rows) {
        RunResult res = run({"-QBF", "-rep", "-qbfsolver", "stub", "-bound", "2", "-ck", "2"}, "qbf/q4.krm",
                            {{"stub", r.script}});
        EXPECT_EQ(notime(lastline(res.out)), r.verdict) << r.script;
        EXPECT_EQ(res.status, r.status) << r.script;
        EXPECT_EQ(res.file("logvbs.tmp").rfind("QBF\n", 0), 0u);
    }
}

TEST(QbfModes, RefusedPropertiesBoundsAndTimeLimit)
{
    struct row {
        std::vector<std::string> args;
        std::string tail;
        int status;
    } rows[] = {
        // a temporal operator outside every path quantifier
        {{"-QBF", "-ck", "2"}, "ERROR:      invalid options\nCONCLUSION: UNKNOWN (time=T bound=-1)\n", 0},
        {{"-QBFS", "-ck", "3"}, "ERROR:      invalid options\nCONCLUSION: UNKNOWN (time=T bound=-1)\n", 0},
        // "-bcc" sends an E property to the QBF side
        {{"-bcc", "-ck", "4"}, "INFO:       applying an internal QBF-solver\ncheck:   0  time = T\n"
                               "----------  time = T\ncheck:   1  time = T\n----------  time = T\n"
                               "check:   2  time = T\n----------  time = T\ncheck:   3  time = T\n"
                               "CONCLUSION: TRUE (time=T bound=3)\n",
         1},
        // a time limit already passed: bound 0 still runs, then the loop stops
        {{"-QBF", "-T-1", "-ck", "1"}, "check:   0  time = T\n----------  time = T\n"
                                       "CONCLUSION: UNKNOWN (time=T bound=0)\n",
         0},
        {{"-QBFD", "-T-1"}, "CONCLUSION: UNKNOWN (time=T bound=0)\n", 0},
        // no bound to check: an error of the options, nothing is read
        {{"-QBF", "-lbound", "3", "-bound", "2", "-ck", "1"}, VERSION, 0},
    };
    for (const row &r : rows) {
        std::vector<std::string> args{"-rep"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        RunResult res = run(args, "bmc/c2.krm");
        std::string out = notime(res.out);
        ASSERT_GE(out.size(), r.tail.size()) << out;
        EXPECT_EQ(out.substr(out.size() - r.tail.size()), r.tail) << r.args[0] << " " << r.args[1];
        EXPECT_EQ(res.status, r.status) << r.args[0];
    }
}

} // namespace
