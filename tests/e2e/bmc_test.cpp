// Bounded checking on the SAT side from model files: the dump files of the
// solver setting "_", verdicts against the symbolic engine, the protocol
// with external solver programs, the bounds and the time limit, "-bcc",
// and the bounded counterexample file replayed as real transitions.
//
// The external solver of these tests is Debian's minisat at /usr/bin.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string MINISAT = "/usr/bin/minisat";

TEST(BoundedDumps, GoldenDimacs)
{
    struct row {
        const char *ck, *bound;
        std::vector<std::string> files;
    } rows[] = {
        // A G (x < 3), up to bound 2 (the proof encoding of A G p at k = 2
        // holds p on states 0, 1, 2 and the loop condition of path 1)
        {"1", "2", {".tamel_0.000", ".tamel_0.001", ".tamel_0.002", ".tamel_1.000", ".tamel_1.001", ".tamel_1.002"}},
        // F (x = 2), an LTL property
        {"2", "1", {".tamel_0.000", ".tamel_0.001", ".tamel_1.000", ".tamel_1.001"}},
    };
    for (const row &r : rows) {
        RunResult res = runModel({"-SAT", "-satsolver", "_", "-bound", r.bound, "-ck", r.ck, "c2.krm"}, "bmc/c2.krm");
        EXPECT_EQ(res.status, 0);
        EXPECT_EQ(lastline(res.out), "CONCLUSION: UNKNOWN");
        EXPECT_EQ(res.out.find("INFO:       applying"), std::string::npos) << "no solver is announced for _";
        for (const std::string &f : r.files) {
            std::string golden = testData("golden/bmc/ck" + std::string(r.ck) + f);
            EXPECT_EQ(res.file(f), golden) << "ck " << r.ck << " " << f;
        }
        EXPECT_FALSE(res.exists("logvbs.tmp"));
    }
}

// Every dump is read by an independent solver, with the answers the
// bounds imply: A G (x < 3) has no counterexample before bound 3.
TEST(BoundedDumps, MinisatReadsThem)
{
    REQUIRE_PROGRAM(MINISAT, "minisat");
    RunResult res = runModel({"-SAT", "-satsolver", "_", "-bound", "3", "-ck", "1", "c2.krm"}, "bmc/c2.krm");
    for (int k = 0; k <= 3; k++)
        for (int pol = 0; pol <= 1; pol++) {
            char name[32];
            std::snprintf(name, sizeof name, ".tamel_%i.00%i", pol, k);
            ASSERT_TRUE(res.exists(name)) << name;
            std::string cmd = MINISAT + " " + res.dir + "/" + name + " > /dev/null 2>&1";
            int st = std::system(cmd.c_str());
            int code = WEXITSTATUS(st);
            int want = pol == 1 ? 10 : (k == 3 ? 10 : 20);
            EXPECT_EQ(code, want) << name;
        }
}

// Bounded verdicts agree with the symbolic engine where the bound suffices
// (the fixtures have no fairness constraints).  `lin` runs the row once
// more with "-LIN" (its negation is a linear formula of depth 2).
struct verdictrow {
    const char *model;
    int prop;
    bool lin;
};

void expectagreement(const std::vector<verdictrow> &rows, const std::vector<std::string> &solver)
{
    for (const verdictrow &r : rows) {
        std::string ck = std::to_string(r.prop);
        RunResult sym = runModel({"-ck", ck, fixtureName(r.model)}, r.model);
        for (int lin = 0; lin <= (r.lin ? 1 : 0); lin++) {
            std::vector<std::string> args{"-SAT", "-bound", "8", "-ck", ck, fixtureName(r.model)};
            args.insert(args.begin() + 1, solver.begin(), solver.end());
            if (lin)
                args.insert(args.begin(), "-LIN");
            RunResult sat = runModel(args, r.model);
            EXPECT_EQ(lastline(sat.out), lastline(sym.out)) << r.model << " " << r.prop << (lin ? " -LIN" : "");
            EXPECT_EQ(sat.status, sym.status) << r.model << " " << r.prop << (lin ? " -LIN" : "");
        }
    }
}

// A G p, A F p, A X and A U / A R, true and false
const std::vector<verdictrow> flatrows = {
    {"ctl/cycle.krm", 2, false},   // A G (x < 5): false
    {"ctl/choice.krm", 5, false},  // A G (x != 3 | y = 1): true
    {"ctl/cycle.krm", 3, false},   // A F (x = 5): true
    {"ctl/choice.krm", 2, false},  // A F (x = 3): false
    {"ctl/choice.krm", 11, false}, // A X (x = 1 | x = 2): true
    {"ctl/choice.krm", 12, false}, // A X (x = 1): false
    {"ctl/until.krm", 3, false},   // A (.. U ..): true
    {"ctl/choice.krm", 14, false}, // A (x != 2 U x = 3): false
    {"ctl/cycle.krm", 15, false},  // A (x = 5 R x <= 3): false
};
// nested quantifiers: A G (p | A F q), A G A F p, A (p U A G q)
const std::vector<verdictrow> nestedrows = {
    {"ctl/choice.krm", 6, true},   // false
    {"ctl/choice.krm", 7, false},  // true
    {"ctl/choice.krm", 8, true},   // A G A F (x = 0): false
    {"ctl/stutter.krm", 11, true}, // true
    {"ctl/until.krm", 14, false},  // false
    {"ctl/nested.krm", 9, false},  // A X A X: true
};

TEST(BoundedVerdicts, FlatPropertiesWithTheInternalSolver) { expectagreement(flatrows, {}); }

TEST(BoundedVerdicts, NestedPropertiesWithTheInternalSolver) { expectagreement(nestedrows, {}); }

// The same with an external solver program, one row of each kind (every
// external run starts a process per bound and polarity).
TEST(BoundedVerdicts, WithAnExternalSolver)
{
    REQUIRE_PROGRAM(MINISAT, "minisat");
    expectagreement({flatrows[0], flatrows[3], flatrows[7], nestedrows[0], nestedrows[3]}, {"-satsolver", MINISAT});
}

// The counterexample of the internal solver: the model it writes decides
// every value of the file, and every step is a step of the 2-bit counter.
TEST(BoundedVerdicts, InternalSolverCounterexampleReplays)
{
    RunResult r = runModel({"-SAT", "-rep", "-ck", "1", "c2.krm"}, "bmc/c2.krm");
    EXPECT_NE(notime(r.out).find("PROPERTY:   A G (x < 3 )\nINFO:       applying an internal SAT-solver\ncheck:   0  time = T\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(notime(lastline(r.out)), "CONCLUSION: FALSE (time=T bound=3)");
    EXPECT_EQ(r.status, 255);
    cexfile c = readcex(r.file("c2.cex"));
    ASSERT_EQ(c.size(), 1u);
    ASSERT_EQ(c[1].size(), 4u);
    for (size_t j = 0; j < 4; j++)
        EXPECT_EQ(c[1][j].at("x"), static_cast<int>(j));
    RunResult quiet = runModel({"-SAT", "-dcx", "-ck", "1", "c2.krm"}, "bmc/c2.krm");
    EXPECT_EQ(quiet.status, 255);
    EXPECT_FALSE(quiet.exists("c2.cex"));
}

// A failing A G p is found at the length of the symbolic engine's shortest
// counterexample, and its file replays as real steps of the model.
TEST(BoundedVerdicts, InvariantCounterexampleIsShortestAndReplays)
{
    REQUIRE_PROGRAM(MINISAT, "minisat");
    RunResult sat = runModel({"-SAT", "-rep", "-satsolver", MINISAT, "-ck", "2", "cycle.krm"}, "ctl/cycle.krm");
    EXPECT_EQ(sat.status, 255);
    EXPECT_NE(sat.out.find("SATSOLVER:  /usr/bin/minisat\nINFO:       applying /usr/bin/minisat\n"), std::string::npos)
        << sat.out;
    EXPECT_NE(sat.out.find("CONCLUSION: FALSE (time="), std::string::npos);
    EXPECT_NE(sat.out.find(" bound=5)\n"), std::string::npos) << sat.out;
    RunResult sym = runModel({"-ck", "2", "cycle.krm"}, "ctl/cycle.krm");
    size_t steps = 0;
    for (size_t at = 0; (at = sym.file("cycle.cex").find("--- TRANS", at)) != std::string::npos; at++)
        steps++;
    EXPECT_EQ(steps, 5u);

    cexfile c = readcex(sat.file("cycle.cex"));
    ASSERT_EQ(c.size(), 1u);
    ASSERT_EQ(c[1].size(), 6u);
    for (size_t j = 0; j < c[1].size(); j++) {
        int x = c[1][j].at("x");
        EXPECT_EQ(x, static_cast<int>(j));  // x < 5 : x := x + 1 from x = 0
    }
    EXPECT_NE(sat.file("logqeb.tmp").find("\n\nSTP 5\n\nPAT 1\n"), std::string::npos);
}

// A nested property: the counterexample runs over two paths, the second
// starting where the inner quantifier is evaluated on the first, and every
// path's steps are transitions of the model.
TEST(BoundedVerdicts, NestedCounterexampleHasTwoPathsThatReplay)
{
    REQUIRE_PROGRAM(MINISAT, "minisat");
    // choice.krm, A G (x = 0 | A F (x = 3)): x = 0 -> 1 | 2, 1 -> 3 (y := 1),
    // 2 -> 0, 3 -> 3.
    for (std::vector<std::string> solver : {std::vector<std::string>{}, {"-satsolver", MINISAT}, {"-LIN"}}) {
    std::vector<std::string> args{"-SAT", "-ck", "6", "choice.krm"};
    args.insert(args.begin() + 1, solver.begin(), solver.end());
    RunResult r = runModel(args, "ctl/choice.krm");
    EXPECT_EQ(r.status, 255);
    std::string log = r.file("logqeb.tmp");
    size_t at = log.rfind("PAT ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(log.substr(at), "PAT 2\n");
    cexfile c = readcex(r.file("choice.cex"));
    ASSERT_EQ(c.size(), 2u);
    auto step = [](const std::map<std::string, int> &a, const std::map<std::string, int> &b) {
        int x = a.at("x"), y = a.at("y"), nx = b.at("x"), ny = b.at("y");
        return (x == 0 && (nx == 1 || nx == 2) && ny == y) || (x == 1 && nx == 3 && ny == 1) ||
               (x == 2 && nx == 0 && ny == y) || (x == 3 && nx == 3 && ny == y);
    };
    for (auto &[p, states] : c)
        for (size_t j = 0; j + 1 < states.size(); j++)
            EXPECT_TRUE(step(states[j], states[j + 1])) << "path " << p << " step " << j;
    EXPECT_EQ(c[1][0].at("x"), 0);
    EXPECT_EQ(c[1][0].at("y"), 0);
    if (solver.size() == 1) {
        // "-LIN": E F E G (x != 3) on one long path, the second path
        // continuing the first
        EXPECT_TRUE(step(c[1].back(), c[2][0]));
        continue;
    }
    // the second path starts at a state of the first with x != 0 and
    // never reaches x = 3 on its own steps
    bool starts = false;
    for (auto &s : c[1])
        starts = starts || s == c[2][0];
    EXPECT_TRUE(starts);
    EXPECT_NE(c[2][0].at("x"), 0);
    for (auto &s : c[2])
        EXPECT_NE(s.at("x"), 3);
    }

    RunResult quiet = runModel({"-dcx", "-SAT", "-satsolver", MINISAT, "-ck", "6", "choice.krm"}, "ctl/choice.krm");
    EXPECT_EQ(quiet.status, 255);
    EXPECT_FALSE(quiet.exists("choice.cex"));
}

// A stub solver program: writes what it was given and exits with `code`
// (or is killed).
std::string stub(const std::string &tail)
{
    return "#!/bin/sh\necho \"$# $1 $2\" > args\necho solver output\n" + tail + "\n";
}

TEST(SolverProtocol, ExitCodesSignalsAndPaths)
{
    struct row {
        const char *name;    // the program's file name in the run directory
        std::string script;  // its text ("" : no such file)
        const char *verdict; // the CONCLUSION line
        int status;
        const char *args;    // what the program was given
        int signalled = 0;   // "ended on signal" lines (one per polarity and bound)
    } rows[] = {
        // 10 at polarity 1 is "not proved", then 10 at polarity 0 a counterexample
        {"sat", stub("exit 10"), "CONCLUSION: FALSE (time=T bound=0)", 255, "1 logvbs.tmp \n"},
        // 20 at polarity 1 proves the property
        {"unsat", stub("exit 20"), "CONCLUSION: TRUE (time=T bound=0)", 1, "1 logvbs.tmp \n"},
        // anything else is no answer, also a signal: the loop goes on
        {"other", stub("exit 3"), "CONCLUSION: UNKNOWN (time=T bound=1)", 0, "1 logvbs.tmp \n"},
        {"killed", stub("kill -9 $$"), "CONCLUSION: UNKNOWN (time=T bound=1)", 0, "1 logvbs.tmp \n", 4},
        // a name ending in "minisat" also gets the model file
        {"myminisat", stub("exit 20"), "CONCLUSION: TRUE (time=T bound=0)", 1, "2 logvbs.tmp logsat.cex\n"},
        // a path with a blank and ";" is that very file, no shell command
        {"a b;touch pwned", stub("exit 20"), "CONCLUSION: TRUE (time=T bound=0)", 1, "1 logvbs.tmp \n"},
    };
    for (const row &r : rows) {
        RunResult res = runModel({"-SAT", "-rep", "-satsolver", r.name, "-bound", "1", "-ck", "1", "c2.krm"}, "bmc/c2.krm",
                            {{r.name, r.script}});
        EXPECT_EQ(notime(lastline(res.out)), r.verdict) << r.name;
        EXPECT_EQ(res.status, r.status) << r.name;
        EXPECT_EQ(res.file("args"), r.args) << r.name;
        EXPECT_EQ(res.file("logsat.tmp"), "solver output\n") << r.name;
        EXPECT_NE(res.file("logvbs.tmp").find("p cnf "), std::string::npos) << r.name;
        EXPECT_NE(res.out.find("SATSOLVER:  " + std::string(r.name) + "\n"), std::string::npos) << r.name;
        EXPECT_FALSE(res.exists("pwned")) << r.name;
        std::string line = "ERROR:      solver " + std::string(r.name) + " ended on signal 9, no answer\n";
        int lines = 0;
        for (size_t at = res.out.find(line); at != std::string::npos; at = res.out.find(line, at + 1))
            lines++;
        EXPECT_EQ(lines, r.signalled) << r.name;
    }
}

// A program that cannot be started (here: not executable) is told by a line
// at each try, and the bound counts as no answer.
TEST(SolverProtocol, ProgramThatCannotStart)
{
    RunResult res = runModel({"-SAT", "-rep", "-satsolver", "noexec", "-bound", "0", "-ck", "1", "c2.krm"}, "bmc/c2.krm",
                        {{"noexec", "exit 20\n"}});
    std::string line = "ERROR:      solver noexec could not be started (Permission denied), no answer\n";
    EXPECT_NE(res.out.find(line + "check:   0  time = "), std::string::npos) << res.out;
    EXPECT_EQ(notime(lastline(res.out)), "CONCLUSION: UNKNOWN (time=T bound=0)");
    EXPECT_EQ(res.status, 0);
}

// A solver still running when the time limit has passed is stopped, and the
// run ends undecided at once.  "-T-1" is a limit passed from the start: the
// QBF loop still decides bound 0 on the SAT side, whose solver is then
// stopped as soon as it runs (bench/timelimit.sh times "-T1").
TEST(SolverProtocol, TimeLimitStopsARunningSolver)
{
    RunSpec spec{{"-QBF", "-rep", "-T-1", "-satsolver", "stuck", "-ck", "1", "c2.krm"},
                 {{"stuck", "#!/bin/sh\necho $$ > pid\nexec sleep 1000\n"}, {"c2.krm", testData("models/bmc/c2.krm")}},
                 {},
                 ""};
    RunResult res = runTamel(spec);
    EXPECT_EQ(res.status, 0);
    EXPECT_NE(res.out.find("check:   0  time = "), std::string::npos) << res.out;
    EXPECT_EQ(notime(lastline(res.out)), "CONCLUSION: UNKNOWN (time=T bound=0)") << res.out;
    EXPECT_EQ(res.out.find("ended on signal"), std::string::npos) << res.out;
    // The program is stopped at once, often before it has written its
    // process number; when it has, that process is gone (reaped by tamel).
    int pid = std::atoi(res.file("pid").c_str());
    if (pid > 0) {
        EXPECT_NE(kill(pid, 0), 0);
    }
}

// A solver that writes no model never leaves an earlier run's model to be
// read as this one's: the counterexample file stays empty.
TEST(SolverProtocol, StaleModelIsNotRead)
{
    RunResult res = runModel({"-SAT", "-satsolver", "sat", "-bound", "1", "-ck", "1", "c2.krm"}, "bmc/c2.krm",
                        {{"sat", stub("exit 10")}, {"logsat.cex", "SAT\n1 2 0\n"}});
    EXPECT_EQ(res.status, 255);
    EXPECT_FALSE(res.exists("logsat.cex"));
    EXPECT_TRUE(res.exists("c2.cex"));
    EXPECT_EQ(res.file("c2.cex"), "");
}

TEST(SolverProtocol, MissingProgram)
{
    RunResult res = runModel({"-SAT", "-satsolver", "nosuch", "-bound", "1", "-ck", "1", "c2.krm"}, "bmc/c2.krm");
    EXPECT_NE(res.out.find("ERROR:      nosuch not found\nINFO:       applying an internal SAT-solver\n"),
              std::string::npos)
        << res.out;
}

TEST(BoundedLoop, BoundsTimeLimitAndMethods)
{
    struct row {
        std::vector<std::string> args;
        std::string tail;  // the end of standard output
        int status;
    } rows[] = {
        // no bound to check: an error of the options, nothing is read
        {{"-lbound", "3", "-bound", "2", "-satsolver", "_"}, VERSION, 0},
        // a time limit already passed stops before the first encoding
        {{"-T-1", "-lbound", "2", "-bound", "5", "-satsolver", MINISAT}, "INFO:       applying /usr/bin/minisat\n"
                                                                         "CONCLUSION: UNKNOWN (time=T bound=1)\n",
         0},
        // the dumps of "_": every bound, no verdict
        {{"-bound", "1", "-satsolver", "_"}, "check:   0  time = T\n----------  time = T\n"
                                             "check:   1  time = T\n----------  time = T\n"
                                             "CONCLUSION: UNKNOWN (time=T bound=1)\n",
         0},
    };
    for (const row &r : rows) {
        std::vector<std::string> args{"-SAT", "-rep", "-ck", "1"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        args.push_back("c2.krm");
        RunResult res = runModel(args, "bmc/c2.krm");
        ASSERT_GE(notime(res.out).size(), r.tail.size());
        EXPECT_EQ(notime(res.out).substr(notime(res.out).size() - r.tail.size()), r.tail) << r.args[0];
        EXPECT_EQ(res.status, r.status) << r.args[0];
        EXPECT_FALSE(res.exists(".tamel_1.003"));
    }
    RunResult none = runModel({"-SAT", "-lbound", "3", "-bound", "2", "-satsolver", "_", "-ck", "1", "c2.krm"}, "bmc/c2.krm");
    for (const std::string &f : none.files())
        EXPECT_NE(f.rfind(".tamel_", 0), 0u) << f;
}

TEST(BoundedLoop, PropertyClasses)
{
    REQUIRE_PROGRAM(MINISAT, "minisat");
    // "-SAT" refuses a property with E
    RunResult e = runModel({"-SAT", "-rep", "-satsolver", MINISAT, "-ck", "4", "c2.krm"}, "bmc/c2.krm");
    EXPECT_NE(notime(e.out).find("ERROR:      invalid options\nCONCLUSION: UNKNOWN (time=T bound=-1)\n"), std::string::npos)
        << e.out;
    EXPECT_EQ(e.status, 0);
    // an LTL property: G (x < 3) fails at bound 3, F (x = 2) holds at 2
    RunResult g = runModel({"-SAT", "-rep", "-satsolver", MINISAT, "-ck", "3", "c2.krm"}, "bmc/c2.krm");
    EXPECT_EQ(notime(lastline(g.out)), "CONCLUSION: FALSE (time=T bound=3)");
    EXPECT_EQ(g.status, 255);
    RunResult f = runModel({"-bcc", "-rep", "-satsolver", MINISAT, "-ck", "2", "c2.krm"}, "bmc/c2.krm");
    EXPECT_EQ(notime(lastline(f.out)), "CONCLUSION: TRUE (time=T bound=2)");
    EXPECT_NE(f.out.find("INFO:       applying /usr/bin/minisat\n"), std::string::npos);
    // "-bcc" keeps an ACTL property on the SAT side, with the internal solver
    RunResult a = runModel({"-bcc", "-ck", "1", "c2.krm"}, "bmc/c2.krm");
    EXPECT_NE(a.out.find("INFO:       applying an internal SAT-solver\n"), std::string::npos) << a.out;
    EXPECT_EQ(lastline(a.out), "CONCLUSION: FALSE");
    EXPECT_TRUE(a.exists("c2.cex"));
    // "-bcc" sends an E-only property to the QBF side (bound 0 with the
    // SAT solver named)
    RunResult q = runModel({"-bcc", "-satsolver", MINISAT, "-ck", "4", "c2.krm"}, "bmc/c2.krm");
    EXPECT_NE(q.out.find("SATSOLVER:  /usr/bin/minisat\nINFO:       applying an internal QBF-solver\n"),
              std::string::npos)
        << q.out;
    EXPECT_EQ(lastline(q.out), "CONCLUSION: TRUE");
}

} // namespace

// A property nested past what the bounded encodings take (they follow its
// nesting on the stack, and each level multiplies their size) is refused
// with a line, in every bounded mode; the symbolic engine decides it.
TEST(BoundedLimits, DeeplyNestedPropertyIsRefused)
{
    std::string ag;
    for (int i = 0; i < 600; i++)
        ag += "AG";
    const std::string model = "KRM t\nVAR\n  x : 0..3;\nINIT\n  x = 0\nTRANS\n  x < 3 : x := x + 1;\nSPEC\n  " + ag +
                              "(x <= 3)\n";
    for (std::vector<std::string> mode : {std::vector<std::string>{"-SAT"}, {"-SAT", "-LIN"}, {"-QBF"}, {"-bcc"}}) {
        mode.insert(mode.end(), {"-bound", "2", "m.krm"});
        RunResult r = runTamel(RunSpec{mode, {{"m.krm", model}}, {}, ""});
        EXPECT_NE(r.out.find("INFO:       the property nests 1200 path quantifiers and temporal operators; bounded "
                             "checking takes at most 1000\nCONCLUSION: UNKNOWN\n"),
                  std::string::npos)
            << mode[0] << "\n" << r.out << r.err;
        EXPECT_EQ(r.status, 0);
    }
    RunResult symbolic = runTamel(RunSpec{{"m.krm"}, {{"m.krm", model}}, {}, ""});
    EXPECT_EQ(lastline(symbolic.out), "CONCLUSION: TRUE");
}
