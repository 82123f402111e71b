// The Boolean numbering and encoding in whole runs: debug level 2 writes,
// after everything level 3 writes, the finished integer program ("VARALL",
// "TRANSALL"), the deadlock transition's frame completion, the numbered
// variable list ("VAR") and the Boolean program, then stops before the
// symbolic program is built; nested arithmetic written with definition
// atoms, dumped and checked.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

TEST(Encode, LevelTwoDumpsTheBooleanProgram)
{
    // counter: x + 1 and x < 7 as circuits, a range constraint and a
    // deadlock condition that no state meets; mutex: three variables of one
    // and two bits, every body a conjunction of next-state equations.
    for (const char *name : {"counter", "mutex"}) {
        std::string model = std::string(name) + ".krm";
        RunResult level3 = runTamel(RunSpec{{"-d", "-d", "-d", model}, {}, {model}, ""});
        RunResult r = runTamel(RunSpec{{"-d", "-d", model}, {}, {model}, ""});
        EXPECT_EQ(r.out, level3.out) << name;
        EXPECT_EQ(r.err, "") << name;
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.file("logqeb.tmp"), testData(std::string("golden/rewrite/") + name + ".txt") +
                                            testData(std::string("golden/encode/") + name + ".txt"))
            << name;
        EXPECT_FALSE(r.exists("logtbd.tmp")) << name;
    }
}

// Nested arithmetic (a quotient of a product) is encoded with definition
// atoms, which level 2 dumps after the transitions; the checks see the
// quotient: z goes 5, 3, 2, 1, 0 with y = 3.
TEST(Encode, NestedArithmeticWithDefinitions)
{
    RunResult dump = runTamel(RunSpec{{"-d", "-d", "quotient.krm"}, {}, {"quotient.krm"}, ""});
    EXPECT_EQ(dump.status, 0);
    EXPECT_NE(dump.file("logqeb.tmp").find("\nDEFS=\n"), std::string::npos);

    RunResult holds = runTamel(RunSpec{{"-ck", "1", "quotient.krm"}, {}, {"quotient.krm"}, ""});
    EXPECT_EQ(lastline(holds.out), "CONCLUSION: TRUE");
    EXPECT_EQ(holds.status, 1);

    RunResult fails = runTamel(RunSpec{{"-ck", "2", "quotient.krm"}, {}, {"quotient.krm"}, ""});
    EXPECT_EQ(lastline(fails.out), "CONCLUSION: FALSE");
    EXPECT_EQ(fails.status, 255);
    const std::string cex = fails.file("quotient.cex");
    size_t at = 0;
    for (const char *z : {"z\t=5", "z\t=3", "z\t=3", "z\t=2"}) {
        at = cex.find(z, at);
        ASSERT_NE(at, std::string::npos) << z << " in\n" << cex;
        at++;
    }
}

// Thousands of array elements and channel slots (models/large, which the
// tests that run every fixture leave out): a frame item per element
// in every transition, properties that are conjunctions over all elements,
// a receive that moves every slot.  Encoding them takes time linear in their
// size (it grew with the square of it, minutes and gigabytes for these two);
// the same models cut down to 100 elements and 70 slots give the verdicts
// they must.
TEST(Encode, ThousandsOfElementsAndSlots)
{
    // The Boolean program is written with its variable count.
    for (const auto &[name, count] : {std::pair{"bigarray.krm", "\nBOOLN=4002\n"},
                                      std::pair{"bigchan.krm", "\nBOOLN=4015\n"}}) {
        std::string model = testData(std::string("models/large/") + name);
        RunResult r = runTamel(RunSpec{{"-d", "-d", name}, {{name, model}}, {}, ""});
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.err, "") << name;
        EXPECT_NE(r.file("logqeb.tmp").find(count), std::string::npos) << name;
    }
    auto cut = [](std::string text, const std::string &from, const std::string &to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        std::string model;
        const char *property;
        const char *verdict;
    } cases[] = {
        {cut(testData("models/large/bigarray.krm"), "N = 3999", "N = 99"), "1", "CONCLUSION: TRUE"},
        {cut(testData("models/large/bigarray.krm"), "N = 3999", "N = 99"), "2", "CONCLUSION: FALSE"},
        {cut(testData("models/large/bigarray.krm"), "N = 3999", "N = 99"), "3", "CONCLUSION: TRUE"},
        {cut(testData("models/large/bigchan.krm"), "ch[2000]", "ch[70]"), "1", "CONCLUSION: TRUE"},
        {cut(testData("models/large/bigchan.krm"), "ch[2000]", "ch[70]"), "2", "CONCLUSION: FALSE"},
    };
    for (const auto &c : cases) {
        RunResult r = runTamel(RunSpec{{"-ck", c.property, "m.krm"}, {{"m.krm", c.model}}, {}, ""});
        EXPECT_EQ(lastline(r.out), c.verdict) << c.model << " -ck " << c.property;
    }
}

// A product of a variable and a wide constant, and one of a wide variable,
// each under a remainder: their tree circuits grow without bound (minutes,
// gigabytes) while the results stay small, so past a budget the shared
// circuits take over.  The verdicts follow x = 5, 3, 5, ... (AG(x = 5)
// fails) and r = 3^k mod 10000 (which reaches 6561).
TEST(Encode, WideProductsAndRemainders)
{
    const std::string model = testData("models/large/wideproduct.krm");
    for (const auto &[property, verdict] : {std::pair{"2", "CONCLUSION: FALSE"}, std::pair{"4", "CONCLUSION: TRUE"}}) {
        RunResult r = runTamel(RunSpec{{"-ck", property, "m.krm"}, {{"m.krm", model}}, {}, ""});
        EXPECT_EQ(lastline(r.out), verdict) << property;
    }
}

// Array indexes computed from a row and a column (models/large): r * 3 + c
// with a 12-bit row variable, and s * (N + 1) + d over 120 elements, each
// compared with every element in the selections and in the frames of the
// writes. The sum of the product and the column was encoded anew, as trees,
// for every comparison (over a minute for this model); the same model cut to
// four columns gives the verdicts it must.
TEST(Encode, GridIndexesOverWideAndLongRows)
{
    const std::string model = testData("models/large/widegrid.krm");
    RunResult dump = runTamel(RunSpec{{"-d", "-d", "m.krm"}, {{"m.krm", model}}, {}, ""});
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(dump.err, "");
    EXPECT_NE(dump.file("logqeb.tmp").find("\nBOOLN=147\n"), std::string::npos);

    std::string small = model;
    small.replace(small.find("N = 59"), 6, "N = 3");
    for (const auto &[property, verdict] : {std::pair{"1", "CONCLUSION: TRUE"}, std::pair{"2", "CONCLUSION: FALSE"},
                                            std::pair{"3", "CONCLUSION: TRUE"}, std::pair{"4", "CONCLUSION: TRUE"}}) {
        RunResult r = runTamel(RunSpec{{"-ck", property, "m.krm"}, {{"m.krm", small}}, {}, ""});
        EXPECT_EQ(lastline(r.out), verdict) << property;
    }
}

// A 31-bit variable under "/", "*" and "%": the values stay below 8, so
// each property has the verdict it has with x : 0..7. The normal forms of
// the product's tree circuit spent seconds testing clauses against each
// other before its budget ran out.
TEST(Encode, ThirtyOneBitProductsKeepTheirVerdicts)
{
    const std::string narrow = testData("models/ctl/arith.krm");
    std::string wide = narrow;
    wide.replace(wide.find("x : 0..7;"), 9, "x : 0..2147483647;");
    // True and false properties, each with the circuits of every transition.
    for (int k : {1, 2, 6, 9}) {
        const std::string property = std::to_string(k);
        RunResult a = runTamel(RunSpec{{"-ck", property, "m.krm"}, {{"m.krm", narrow}}, {}, ""});
        RunResult b = runTamel(RunSpec{{"-ck", property, "m.krm"}, {{"m.krm", wide}}, {}, ""});
        EXPECT_EQ(lastline(b.out), lastline(a.out)) << property;
        EXPECT_EQ(b.status, a.status) << property;
    }
}

// ctl/arith.krm over a 13-bit x, whose tree circuit of x * 3 comes out whole
// while the remainder of it by 8 runs past its budget, and quotient.krm over
// a 7-bit z, whose product runs past its budget: the values stay where the
// narrow models keep them, so every property has the narrow model's verdict
// and the same counterexample.  The circuits copied and reduced the wide
// operands for seconds before their budget counted that work.
TEST(Encode, WideOperandsUnderRemaindersAndQuotients)
{
    const struct {
        const char *wide;
        const char *narrow;
        std::vector<const char *> properties;
    } cases[] = {
        {"large/widearith.krm", "ctl/arith.krm", {"1", "6", "10"}},
        {"large/widequotient.krm", "quotient.krm", {"1", "2"}},
    };
    for (const auto &c : cases) {
        const std::string narrow = testData(std::string("models/") + c.narrow);
        const std::string wide = testData(std::string("models/") + c.wide);
        for (const char *property : c.properties) {
            RunResult a = runTamel(RunSpec{{"-ck", property, "m.krm"}, {{"m.krm", narrow}}, {}, ""});
            RunResult b = runTamel(RunSpec{{"-ck", property, "m.krm"}, {{"m.krm", wide}}, {}, ""});
            EXPECT_EQ(lastline(b.out), lastline(a.out)) << c.wide << " -ck " << property;
            EXPECT_EQ(b.status, a.status) << c.wide << " -ck " << property;
            EXPECT_EQ(b.file("m.cex"), a.file("m.cex")) << c.wide << " -ck " << property;
        }
    }
}

// grid.krm with an 8-bit row variable: the tree bits of its index r * 3 + c
// stay within the size of the tree circuits, but the index stands in the
// six comparisons of every selection, each reduced again by the selection
// around it (seconds, most of the Boolean program).  Such a term is written
// once with definitions instead: the Boolean program is smaller than the one
// of a 12-bit row, whose index is past the size of the tree circuits.  The
// row stays 0 or 1, so the verdicts are grid.krm's.
TEST(Encode, RowIndexInTheComparisonsOfSelections)
{
    const std::string narrow = testData("models/grid.krm");
    auto widened = [&narrow](const char *range) {
        std::string text = narrow;
        text.replace(text.find("r : 0..1;"), 9, std::string("r : ") + range + ";");
        return text;
    };
    const std::string wide = widened("0..255");
    RunResult dump = runTamel(RunSpec{{"-d", "-d", "m.krm"}, {{"m.krm", wide}}, {}, ""});
    RunResult wider = runTamel(RunSpec{{"-d", "-d", "m.krm"}, {{"m.krm", widened("0..4095")}}, {}, ""});
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(dump.err, "");
    EXPECT_LT(dump.file("logqeb.tmp").size(), wider.file("logqeb.tmp").size());
    for (const char *property : {"1", "2", "3"}) {
        RunResult a = runTamel(RunSpec{{"-ck", property, "m.krm"}, {{"m.krm", narrow}}, {}, ""});
        RunResult b = runTamel(RunSpec{{"-ck", property, "m.krm"}, {{"m.krm", wide}}, {}, ""});
        EXPECT_EQ(lastline(b.out), lastline(a.out)) << property;
        EXPECT_EQ(b.status, a.status) << property;
    }
}

}  // namespace
