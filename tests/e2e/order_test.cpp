// Variable order and cone of influence from the command line: every fixture
// model and property gives the same verdict plain, with "-Om", with
// "-Ovord" and with a "-v" file that reverses the declaration order; the
// pruned VAR section in the main log; the variable-order file's messages.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The variable names of the final VAR list that the run wrote to the main
// log after its "VAR <bits>" line, in order.
std::vector<std::string> varorder(const RunResult &r)
{
    std::string log = r.file("logqeb.tmp");
    std::vector<std::string> names;
    size_t at = log.find("\nVAR ");
    if (at == std::string::npos)
        return names;
    int bits = std::atoi(log.c_str() + at + 5);
    // Each declaration is written "(first name last )".
    std::istringstream in(log.substr(log.find('\n', at + 1)));
    std::string word;
    for (int last = 0; last < bits && in >> word;) {
        size_t open = word.rfind('(');
        if (open == std::string::npos || open + 1 == word.size() || !std::isdigit((unsigned char)word[open + 1]))
            continue;
        std::string name, lastword;
        in >> name >> lastword;
        names.push_back(name);
        last = std::atoi(lastword.c_str());
    }
    return names;
}

// Fixture models under models/ and models/ctl/ (paths relative to models/).
std::vector<std::string> fixtures()
{
    std::vector<std::string> names;
    const fs::path dir = fs::path(TAMEL_TEST_DIR) / "e2e" / "models";
    for (const char *sub : {"", "ctl"})
        for (auto &e : fs::directory_iterator(dir / sub))
            if (e.path().extension() == ".krm")
                names.push_back((fs::path(sub) / e.path().filename()).string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string testname(const std::string &path)
{
    std::string s = path.substr(0, path.size() - 4);
    std::replace(s.begin(), s.end(), '/', '_');
    return s;
}

class OrderInvariance : public ::testing::TestWithParam<std::string> {};

TEST_P(OrderInvariance, SameVerdictUnderEveryOrderAndTheCone)
{
    const std::string text = testData("models/" + GetParam());
    const std::string model = "m.krm";
    auto run = [&](std::vector<std::string> args, const std::string &order = "") {
        args.push_back(model);
        RunSpec spec{args, {{model, text}}, {}, ""};
        if (!order.empty())
            spec.files.push_back({"ord", order});
        return runTamel(spec);
    };

    // The number of properties: the numbered list of "-ck 0" (standard
    // input is empty, so no choice is made).
    RunResult list = run({"-ck", "0"});
    int count = 0;
    for (size_t at = 0; (at = list.out.find(std::to_string(count + 1) + ": ", at)) != std::string::npos;)
        count++;
    if (count == 0)
        GTEST_SKIP() << GetParam() << " states no property it can list";

    std::string reversed;
    for (int k = 1; k <= count; k++) {
        const std::string n = std::to_string(k);
        RunResult plain = run({"-ck", n});
        if (k == 1) {
            std::vector<std::string> names = varorder(plain);
            for (auto it = names.rbegin(); it != names.rend(); ++it)
                reversed += *it + "\n";
        }
        struct variant {
            std::vector<std::string> options;
            std::string order;
        };
        std::vector<variant> variants = {{{"-Om"}, ""}, {{"-Ovord"}, ""}};
        if (!reversed.empty())
            variants.push_back({{"-v", "ord"}, reversed});
        for (const variant &v : variants) {
            std::vector<std::string> args = v.options;
            args.insert(args.end(), {"-ck", n});
            RunResult r = run(args, v.order);
            std::string what = GetParam() + " -ck " + n + " " + v.options[0];
            EXPECT_EQ(r.status, plain.status) << what << "\n" << r.out << r.err;
            EXPECT_EQ(lastline(r.out), lastline(plain.out)) << what;
            EXPECT_EQ(r.err, plain.err) << what;
            if (!v.order.empty() && k == 1) {
                std::string got;
                for (const std::string &name : varorder(r))
                    got += name + "\n";
                EXPECT_EQ(got, reversed) << what << ": the file's order is the variable order";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OrderInvariance, ::testing::ValuesIn(fixtures()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return testname(info.param); });

// cone.krm: x and z step together (z blocks the step when it would pass 1),
// u counts to 3, y is set once.  1 AG(x < 2) (holds: x stops at 1),
// 2 AF(y = 1), 3 AG(u < 3), 4 EF(y = 1).
TEST(ConeOption, TheDumpShowsThePrunedVarSection)
{
    struct ccase {
        std::vector<std::string> args;
        std::vector<std::string> vars;
        int bits;
        const char *model = "cone.krm";
    };
    const ccase cases[] = {
        {{"-Om", "-d", "-d", "-ck", "1"}, {"x", "z"}, 3},
        {{"-Om", "-d", "-d", "-ck", "3"}, {"u"}, 2},
        // u's steps would repeat for ever once u is gone: nothing is pruned
        {{"-Om", "-d", "-d", "-ck", "2"}, {"x", "z", "u", "y"}, 6},
        {{"-d", "-d", "-ck", "1"}, {"x", "z", "u", "y"}, 6},
        // the deadlock check looks at every transition
        {{"-Om", "-d", "-d", "-ck", "df"}, {"x", "z", "u", "y"}, 6},
        // what the called procedure does to x is not seen by the cone
        {{"-Om", "-d", "-d", "-ck", "1"}, {"x", "go"}, 3, "setone.krm"},
    };
    for (const ccase &c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(c.model);
        RunResult r = runTamel(RunSpec{args, {}, {c.model}, ""});
        std::string what = std::string(c.model) + " " + args[args.size() - 2];
        EXPECT_EQ(varorder(r), c.vars) << what;
        // The Boolean program of the dump has the bits of the kept variables.
        EXPECT_NE(r.file("logqeb.tmp").find("\nBOOLN=" + std::to_string(c.bits) + "\n"), std::string::npos) << what;
    }
    RunResult r = runTamel(RunSpec{{"-Om", "-ck", "1", "cone.krm"}, {}, {"cone.krm"}, ""});
    EXPECT_NE(r.file("logqeb.tmp").find("INITALL\n((Vx = 0 )& ((Vz = 0 )& ((Vu = 0 )& (Vy = 0 ))))INIT\n"
                                        "((Vx = 0 )& (Vz = 0 ))"),
              std::string::npos);
    EXPECT_EQ(lastline(r.out), "CONCLUSION: TRUE");
}

// Models whose INIT or guards ask of a variable outside the property's
// cone what no value of its range gives: INIT y = 2 with y : 0..1
// (omnoinit), y = 0 & y = 1 (omtwice), y = 3 with y : 0..2 (omrange: a
// state its bits hold, outside the declared range), and a step of y alone
// whose guard y = 2 no state meets (omguard).  The cone keeps the verdicts
// and the warning about the initial states, also together with the
// dependency order and the partial-order search.
TEST(ConeOption, ConstraintsThatHoldNowhereKeepTheirVariables)
{
    for (const char *model : {"omnoinit.krm", "omtwice.krm", "omrange.krm", "omguard.krm"}) {
        for (const char *k : {"1", "2"}) {
            RunResult plain = runTamel(RunSpec{{"-ck", k, model}, {}, {model}, ""});
            for (std::vector<std::string> args : {std::vector<std::string>{"-Om"}, {"-Om", "-Ovord"}, {"-Om", "-po"}}) {
                std::string what = std::string(model) + " -ck " + k + " " + args.back();
                args.insert(args.end(), {"-ck", k, model});
                RunResult r = runTamel(RunSpec{args, {}, {model}, ""});
                EXPECT_EQ(r.status, plain.status) << what << "\n" << r.out;
                EXPECT_EQ(lastline(r.out), lastline(plain.out)) << what;
                EXPECT_EQ(r.err, plain.err) << what;
            }
        }
    }
    // The cone of AG(x = 0) on omnoinit: y stays, with INIT whole.
    RunResult r = runTamel(RunSpec{{"-Om", "-ck", "1", "omnoinit.krm"}, {}, {"omnoinit.krm"}, ""});
    EXPECT_NE(r.file("logqeb.tmp").find("INITALL\n((Vx = 1 )& (Vy = 2 ))INIT\n((Vx = 1 )& (Vy = 2 ))"),
              std::string::npos);
    EXPECT_EQ(r.err, "warning: no initial state: INIT holds in no state within the declared ranges\n");
    EXPECT_EQ(lastline(r.out), "CONCLUSION: TRUE");
}

TEST(OrderFileOption, FromTheCommandLine)
{
    struct fcase {
        std::string file;
        std::vector<std::string> vars;
        std::string printed;  // between the PROPERTY line and the progress lines
    };
    const fcase cases[] = {
        {"y\nu\n", {"y", "u", "x", "z"}, ""},
        {"u\nw\nu\n", {"u", "x", "z", "y"}, "in varfile:\nw\nin varfile:\nu named twice\n"},
    };
    for (const fcase &c : cases) {
        RunResult r = runTamel(RunSpec{{"-v", "ord", "-ck", "1", "cone.krm"}, {{"ord", c.file}}, {"cone.krm"}, ""});
        EXPECT_EQ(varorder(r), c.vars) << c.file;
        std::string head = VERSION + "FILE:       cone.krm\n" + INTWIDTH + "PROPERTY:   A G (x < 2 )\n" + c.printed;
        EXPECT_EQ(r.out.substr(0, head.size()), head) << c.file;
        EXPECT_EQ(r.status, 1) << c.file;
    }

    RunResult gone = runTamel(RunSpec{{"-v", "gone", "-ck", "1", "cone.krm"}, {}, {"cone.krm"}, ""});
    EXPECT_EQ(lastline(gone.out), "ERROR:      gone not found");
    EXPECT_EQ(gone.status, 0);

    // An array element by its indices; a bracket that names no array.
    RunResult lamps = runTamel(RunSpec{{"-v", "ord", "-ck", "1", "lamps.krm"}, {{"ord", "on[2]\n"}}, {"lamps.krm"}, ""});
    EXPECT_EQ(varorder(lamps), (std::vector<std::string>{"on_x_2", "on_x_0", "on_x_1", "on_x_3"}));
    RunResult bad = runTamel(RunSpec{{"-v", "ord", "-ck", "1", "lamps.krm"}, {{"ord", "off[2]\n"}}, {"lamps.krm"}, ""});
    EXPECT_EQ(lastline(bad.out), "off[2]");
    EXPECT_EQ(bad.err, "varfile 1 error\n");
    EXPECT_EQ(bad.status, 0);
}

} // namespace
