// The text layer in whole runs: the preprocessed text that "logtmp.tmp"
// receives for fixture models, the example models of the language guide,
// and the length up to which the text is logged.
#include "harness.h"

#include <gtest/gtest.h>

TEST(Prep, PreprocessedTextsOfTheFixtures)
{
    struct {
        const char *model;
        std::vector<std::string> options;
        const char *golden;
    } cases[] = {
        {"counter.krm", {}, "counter"},
        {"mutex.krm", {}, "mutex"},
        {"traffic.krm", {}, "traffic"},  // an enumeration
        {"record.krm", {}, "record"},    // a record and an arrayed record
        {"tuple.krm", {}, "tuple"},
        {"step.krm", {}, "step"},        // STEP, ":goto" and ";goto"
        {"macros.krm", {"-DTOP=7", "-DMID=TOP/2", "-DGOAL=x=MID+1"}, "macros"},
        // the process list comes from a macro: an index range and the for-form
        {"arrayed.krm", {"-DNODES=p[0..2]:m(turn,0); foriin[1..2]:q[i]:m(turn,i)"}, "arrayed"},
    };
    for (auto &c : cases) {
        std::vector<std::string> args = {"-d", "-d", "-d", "-d"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(c.model);
        RunResult r = runTamel(RunSpec{args, {}, {c.model}, ""});
        // level 4 stops after loading
        EXPECT_EQ(r.out, VERSION + "FILE:       " + c.model + "\n" + INTWIDTH) << c.model;
        EXPECT_EQ(r.err, "") << c.model;
        EXPECT_EQ(r.status, 0) << c.model;
        EXPECT_EQ(r.file("logtmp.tmp"), "PREP\n" + testData(std::string("golden/prep/") + c.golden + ".txt"))
            << c.model;
    }
}

TEST(Prep, ExampleModelsPreprocess)
{
    struct {
        const char *model;
        std::vector<std::string> options;
        const char *info;
    } cases[] = {
        {"counter.krm", {}, ""},
        {"mutex.krm", {}, ""},
        {"fair.krm", {}, ""},
        {"ring.krm", {}, ""},
        {"lamps.krm", {}, ""},
        {"timer.krm", {"-MAXT", "3"}, "INFO:\tMAXT=3\n"},
    };
    for (auto &c : cases) {
        std::vector<std::string> args = {"-d", "-d", "-d", "-d"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(c.model);
        RunResult r = runTamel(RunSpec{args, {}, {c.model}, ""});
        EXPECT_EQ(r.out, VERSION + "FILE:       " + c.model + "\n" + c.info + INTWIDTH) << c.model;
        EXPECT_EQ(r.err, "") << c.model;
        EXPECT_EQ(r.status, 0) << c.model;
        // one text, blank-free, its sections separated by "#"
        std::string log = r.file("logtmp.tmp");
        ASSERT_EQ(log.rfind("PREP\nKRM", 0), 0u) << c.model << "\n" << log;
        std::string text = log.substr(5);
        EXPECT_EQ(text.find('\n'), text.size() - 1) << c.model;
        EXPECT_EQ(text.find_first_of(" \t\r"), std::string::npos) << c.model;
        EXPECT_NE(text.find('#'), std::string::npos) << c.model;
    }
}

TEST(Prep, LoggedUpTo4095Characters)
{
    // 'KRMx:0..1;#x=0#x=0:x=1;#AG(x=0+0+...+0)' with as many terms as it
    // takes (the loader then parses the text, so no label may be too long)
    const std::string head = "KRM pad\nVAR\n  x : 0..1;\nINIT\n  x = 0\nTRANS\n  x = 0 : x := 1;\nSPEC\n  AG(x = ";
    const std::string prefix = "KRMx:0..1;#x=0#x=0:x=1;#AG(x=";
    for (std::size_t length : {4094u, 4095u, 4096u, 5000u}) {
        std::size_t pad = length - prefix.size() - 1;
        std::string zeros = pad % 2 ? "0" : "00";
        while (zeros.size() < pad)
            zeros += "+0";
        RunResult r = runTamel(RunSpec{{"pad.krm"}, {{"pad.krm", head + zeros + ")\n"}}, {}, ""});
        EXPECT_EQ(r.err, "");
        std::string text = prefix + zeros + ")";
        ASSERT_EQ(text.size(), length);
        if (length <= 4095)
            EXPECT_EQ(r.file("logtmp.tmp"), "PREP\n" + text + "\n") << length;
        else
            EXPECT_EQ(r.file("logtmp.tmp"), "") << length;
    }
}

TEST(Prep, FatalErrorsOfThePasses)
{
    struct {
        const char *model;
        std::vector<std::string> options;
        const char *err;
    } cases[] = {
        // an item of the process list that is not "instance : call"
        {"arrayed.krm", {"-DNODES=p[0..2]"}, "REPforp1 error\n"},
        // a for-form whose instance is not indexed by its loop variable
        {"arrayed.krm", {"-DNODES=foriin[1..2]:q[j]:m(turn,i)"}, "REPforp1 error\n"},
        // every instance of an index range together is one macro replacement
        {"arrayed.krm", {"-DNODES=p[0..5000]:m(turn,0)"}, "macro entry too long error\n"},
    };
    for (auto &c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(c.model);
        RunResult r = runTamel(RunSpec{args, {}, {c.model}, ""});
        EXPECT_EQ(r.err, c.err) << c.options[0];
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.file("logtmp.tmp"), "");
    }

    // A record whose field list is missing, a tuple with more values than
    // names.
    const std::string head = "KRM bad\nVAR\n  x : 0..1;\n  y : 0..1;\n";
    struct {
        std::string model, err;
    } texts[] = {
        {head + "  r : record;\nINIT\n  x = 0\n", "record without field list error\n"},
        {head + "  : record { a : 0..1 };\nINIT\n  x = 0\n", "record without name error\n"},
        {head + "INIT\n  x = 0\nTRANS\n  x = 0 : (x, y) := (1, 1, 0);\n", "too few names in tuple assignment error\n"},
    };
    for (auto &t : texts) {
        RunResult r = runTamel(RunSpec{{"bad.krm"}, {{"bad.krm", t.model}}, {}, ""});
        EXPECT_EQ(r.err, t.err) << t.model;
        EXPECT_EQ(r.status, 0);
    }
}
