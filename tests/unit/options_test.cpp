// The option walk: what each command line leaves in the option record, the
// option globals and the module-layer options, and what it prints.
#include "cli/main.h"
#include "text/mod.h"
#include "text/prep.h"
#include "filetest.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// A command line "tamel <words>" whose words live as long as the object.
struct CommandLine {
    // argv points into these strings, so words must not change size once the constructor has run.
    std::vector<std::string> words;
    std::vector<char *> argv;
    explicit CommandLine(std::vector<std::string> w) : words(std::move(w))
    {
        // The program name goes first so that argc counts it, as for a real command line.
        words.insert(words.begin(), "tamel");
        for (auto &s : words)
            argv.push_back(s.data());
        // A trailing null follows the last word, as main receives it; argc does not count it.
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
};

struct WalkResult {
    const char *model;  // nullptr when the walk returned NULL
    std::string out;
};

// Resetting with setdefaults and repinit before each walk keeps one case's option globals and
// macro table from reaching the next; everything mainparameters prints to standard output is
// captured and returned.
static WalkResult walk(CommandLine &cl)
{
    setdefaults();
    repinit();
    char *model = nullptr;
    std::string out = filetest::printed([&] { model = mainparameters(cl.argc(), cl.argv.data()); });
    return {model, out};
}

// The macro table's entries in use, as "pattern=replacement".
static std::vector<std::string> defs()
{
    // Pairs cleft[i] with cright[i] for the first cc positions, keeping their order.
    std::vector<std::string> d;
    for (int i = 0; i < cc; i++)
        d.push_back(cleft[i] + "=" + cright[i]);
    return d;
}

// Prefix of the line printed for each ignored word; expected outputs append the word and a line
// feed.
static const std::string W = "warning: invalid option, ignored: ";

struct OptionCase {
    std::vector<std::string> words;
    const char *model;  // expected model path, nullptr for none
    std::string out;    // expected standard output
    // Runs after the walk to inspect the option record and globals that the returned fields do not
    // cover.
    std::function<void()> check;
};

TEST(Options, WalkTable)
{
    const OptionCase cases[] = {
        {{}, nullptr, "", [] { EXPECT_EQ(op0.prop, -32); }},
        {{"m.krm"},
         "m.krm",
         "",
         [] {
             // These are the values left when the only word is the model path; later rows compare
             // against them, e.g. prop -32 and alg 11.
             EXPECT_EQ(op0.mode, 0);
             EXPECT_EQ(op0.prop, -32);
             EXPECT_EQ(op0.alg, 11);
             EXPECT_EQ(op0.bound, 1000);
             EXPECT_EQ(op0.lbound, 0);
             EXPECT_EQ(op0.cfile, nullptr);
             EXPECT_STREQ(op0.name, "");
             // A later row with three -rep words ends with this at 0.
             EXPECT_EQ(opNOREP, 1);
             EXPECT_EQ(PAR_debug, 0);
             EXPECT_EQ(MODopt->clockmode, 0);
             EXPECT_EQ(MODopt->clockmax, 0);
             EXPECT_TRUE(defs().empty());
         }},
        // the last word is the model path, never an option
        {{"-d"}, "-d", "", [] { EXPECT_EQ(PAR_debug, 0); }},
        {{"-d", "-d", "-d", "m"}, "m", "", [] { EXPECT_EQ(PAR_debug, 3); }},
        {{"x", "-ag", "m"}, "m", "", [] { EXPECT_EQ(op0.ag, -1); }},
        // an argument eats the model path
        {{"-ck", "2"}, nullptr, "", [] { EXPECT_EQ(op0.prop, 2); }},
        {{"-bound", "12", "m"}, "m", "", [] { EXPECT_EQ(op0.bound, 12); }},
        // the largest bound; bounds from the first to the last
        {{"-lbound", "16777216", "-bound", "16777216", "m"},
         "m",
         "",
         [] {
             // An lbound equal to the bound is accepted, and 16777216 is the largest bound; one
             // more is an error in BoundOptionsAreChecked.
             EXPECT_EQ(op0.lbound, 16777216);
             EXPECT_EQ(op0.bound, 16777216);
         }},
        {{"-lbound", "0", "-bound", "0", "m"}, "m", "", [] { EXPECT_EQ(op0.bound, 0); }},
        // "-ck" selectors
        // a number past the field selects no property, never a check mode
        {{"-ck", "127", "m"}, "m", "", [] { EXPECT_EQ(op0.prop, 127); }},
        {{"-ck", "300", "m"}, "m", "", [] { EXPECT_EQ(op0.prop, PROPNONE); }},
        {{"-ck", "224", "m"}, "m", "", [] { EXPECT_EQ(op0.prop, PROPNONE); }},
        {{"-ck", "253", "m"}, "m", "", [] { EXPECT_EQ(op0.prop, PROPNONE); }},
        {{"-ck", "0", "m"}, "m", "", [] { EXPECT_EQ(op0.prop, 0); }},
        {{"-ck", "7x", "m"}, "m", "", [] { EXPECT_EQ(op0.prop, 7); }},
        {{"-ck", "df", "m"}, "m", "", [] { EXPECT_EQ(opDFTT, 1); }},
        {{"-ck", "tt", "m"}, "m", "", [] { EXPECT_EQ(opDFTT, 2); }},
        {{"-ck", "dl", "m"}, "m", "", [] { EXPECT_EQ(opDFTT, 3); }},
        {{"-ck", "sx", "m"}, "m", "", [] { EXPECT_EQ(op0.prop, -1); }},
        {{"-ck", "3", "-ck", "all", "m"}, "m", "", [] { EXPECT_EQ(op0.prop, -32); }},
        {{"-ck", "i8", "m"},
         "m",
         "",
         [] {
             // "-ck i8" selects prop -3 and also adds the macro int=i8, which later rows show
             // after any -D macros.
             EXPECT_EQ(op0.prop, -3);
             EXPECT_EQ(defs(), std::vector<std::string>{"int=i8"});
         }},
        {{"-ck", "push", "m"},
         "m",
         "",
         [] {
             // A word "-ck" does not otherwise know sets prop -2 and is kept in name.
             EXPECT_EQ(op0.prop, -2);
             EXPECT_STREQ(op0.name, "push");
         }},
        {{"-ck", "+1", "m"}, "m", W + "-ck\n", [] { EXPECT_EQ(op0.prop, -32); }},
        {{"-ck", "-d", "m"}, "m", W + "-ck\n", [] { EXPECT_EQ(PAR_debug, 1); }},
        // "-Oalg" takes a number only
        {{"-Oalg", "2011", "m"}, "m", "", [] { EXPECT_EQ(op0.alg, 2011); }},
        {{"-Oalg", "-d", "m"},
         "m",
         "",
         [] {
             // "-d" is no number, so alg becomes 0, and "-d" is then still read as its own option,
             // raising PAR_debug.
             EXPECT_EQ(op0.alg, 0);
             EXPECT_EQ(PAR_debug, 1);
         }},
        {{"-b", "m"}, "m", "", [] { EXPECT_EQ(op0.alg, -1); }},
        {{"-po", "-f", "m"}, "m", "", [] { EXPECT_EQ(op0.alg, 11); }},
        {{"-po", "m"}, "m", "", [] { EXPECT_EQ(op0.alg, 1011); }},
        {{"-po2", "m"}, "m", "", [] { EXPECT_EQ(op0.alg, 2011); }},
        {{"-po2", "-c", "p.krc", "m"},
         "m",
         "",
         [] {
             // A -c file after -po2 leaves alg at 11, as -f after -po does.
             EXPECT_STREQ(op0.cfile, "p.krc");
             EXPECT_EQ(op0.alg, 11);
         }},
        // "-v" takes a word that begins with a letter
        {{"-v", "order", "m"}, "m", "", [] { EXPECT_STREQ(op0.name, "order"); }},
        {{"-v", "./order", "m"}, "m", W + "-v\n", [] { EXPECT_STREQ(op0.name, ""); }},
        {{"-v", "file", "-ck", "proc", "m"}, "m", "", [] { EXPECT_STREQ(op0.name, "proc"); }},
        // switches and engines
        {{"-rep", "-rep", "-rep", "-dcx", "-ag", "-Om", "-Ovord", "m"},
         "m",
         "",
         [] {
             // Each switch sets its own field; none of them turns another off.
             EXPECT_EQ(opNOREP, 0);
             EXPECT_EQ(Xce, 1);
             EXPECT_EQ(op0.ag, -1);
             EXPECT_EQ(op0.Om, 1);
             EXPECT_EQ(op0.Ovord, 1);
         }},
        {{"-bcc", "m"}, "m", "", [] { EXPECT_EQ(op0.mode, 8); }},
        {{"-QBF", "m"}, "m", "", [] { EXPECT_EQ(op0.mode, 1); }},
        {{"-SAT", "m"}, "m", "", [] { EXPECT_EQ(op0.mode, 2); }},
        {{"-QBFS", "m"}, "m", "", [] { EXPECT_EQ(op0.mode, 3); }},
        {{"-QBFD", "m"}, "m", "", [] { EXPECT_EQ(op0.mode, 4); }},
        {{"-LIN", "m"}, "m", "", [] { EXPECT_EQ(opLIN, 64); }},
        {{"-LIN2", "m"}, "m", "", [] { EXPECT_EQ(opLIN, 128); }},
        {{"-SYM", "r.sym", "-qbfsolver", "q", "-satsolver", "s", "-optcex", "v.x", "-sp", "a", "-fsp", "b",
          "-lbound", "3", "m"},
         "m",
         "",
         [] {
             // Each of these options takes the next word as its string, and the model path still
             // ends the line.
             EXPECT_STREQ(op0.sym, "r.sym");
             EXPECT_STREQ(op0.qbfsolver, "q");
             EXPECT_STREQ(op0.satsolver, "s");
             EXPECT_STREQ(op0.optcex, "v.x");
             EXPECT_STREQ(op0.sp, "a");
             EXPECT_STREQ(op0.fsp, "b");
             EXPECT_EQ(op0.lbound, 3);
         }},
        // time limit in the same word
        {{"-T5", "m"}, "m", "", [] { EXPECT_EQ(PAR_tm, 300); }},
        {{"-Tx", "m"}, "m", "", [] { EXPECT_EQ(PAR_tm, 0); }},
        // macro definitions, in command-line order
        {{"-DN=4", "-D", "-DM=N*2", "-ck", "i8", "m"},
         "m",
         "",
         [] { EXPECT_EQ(defs(), (std::vector<std::string>{"N=4", "M=8", "int=i8"})); }},
        {{"-DN", "-D=3", "m"}, "m", W + "-DN\n" + W + "-D=3\n", [] { EXPECT_TRUE(defs().empty()); }},
        // module-layer options
        {{"-MAXD", "5", "m"},
         "m",
         "INFO:\tMAXD=6\n",
         [] {
             // clockmax becomes the smallest 2^k - 1 above the number and the printed MAXD is one
             // less: 5 gives 7 and 6, 7 gives 15 and 14, -5 gives 0 and -1.
             EXPECT_EQ(MODopt->clockmode, 4);
             EXPECT_EQ(MODopt->clockmax, 7);
         }},
        {{"-MAXD", "7", "m"}, "m", "INFO:\tMAXD=14\n", [] { EXPECT_EQ(MODopt->clockmax, 15); }},
        {{"-MAXD", "-5", "m"}, "m", "INFO:\tMAXD=-1\n", [] { EXPECT_EQ(MODopt->clockmax, 0); }},
        {{"-MAXT", "5", "-dir", "3", "m"},
         "m",
         "",
         [] {
             // -MAXT alone sets clockmode 1 (see the next row), so the later -dir 3 decides the
             // mode here while clockmax still comes from -MAXT 5 rounded up to 7.
             EXPECT_EQ(MODopt->clockmode, 3);
             EXPECT_EQ(MODopt->clockmax, 7);
         }},
        {{"-MAXT", "0", "m"},
         "m",
         "",
         [] {
             // With -MAXT the rounding is to the smallest 2^k - 1 not below the number: 0 stays 0,
             // 1073741823 stays, 1073741824 reaches INT_MAX.
             EXPECT_EQ(MODopt->clockmode, 1);
             EXPECT_EQ(MODopt->clockmax, 0);
         }},
        {{"-dir", "2", "-deadlockfree", "m"},
         "m",
         "",
         [] {
             // -dir sets only clockmode, so clockmax keeps its default 0.
             EXPECT_EQ(MODopt->clockmode, 2);
             EXPECT_EQ(MODopt->clockmax, 0);
             EXPECT_EQ(MODopt->deadlockfree, 4);
         }},
        // numbers beyond the int range are clamped (bounds are errors, see
        // BoundOptionsAreChecked)
        {{"-T99999999999", "m"}, "m", "", [] { EXPECT_EQ(PAR_tm, INT_MAX); }},
        {{"-T-99999999999", "m"}, "m", "", [] { EXPECT_EQ(PAR_tm, INT_MIN); }},
        {{"-ck", "99999999999", "m"}, "m", "", [] { EXPECT_EQ(op0.prop, PROPNONE); }},
        {{"-MAXD", "99999999999", "m"},
         "m",
         "INFO:\tMAXD=2147483646\n",
         [] { EXPECT_EQ(MODopt->clockmax, INT_MAX); }},
        {{"-MAXT", "2147483647", "m"}, "m", "", [] { EXPECT_EQ(MODopt->clockmax, INT_MAX); }},
        {{"-MAXT", "1073741824", "m"}, "m", "", [] { EXPECT_EQ(MODopt->clockmax, INT_MAX); }},
        {{"-MAXT", "1073741823", "m"}, "m", "", [] { EXPECT_EQ(MODopt->clockmax, 1073741823); }},
        // unknown words
        {{"-pox", "-p", "-", "m"}, "m", W + "-pox\n" + W + "-p\n" + W + "-\n", [] {}},
    };
    // The trace names the whole command line, so a failing check shows which row it came from.
    for (const OptionCase &c : cases) {
        std::string words;
        for (auto &w : c.words)
            words += " " + w;
        SCOPED_TRACE("tamel" + words);
        CommandLine cl(c.words);
        WalkResult r = walk(cl);
        // A null expected model means the walk must return nullptr, e.g. for no words or when an
        // argument eats the last word.
        if (c.model)
            EXPECT_STREQ(r.model, c.model);
        else
            EXPECT_EQ(r.model, nullptr);
        EXPECT_EQ(r.out, c.out);
        // Runs after the model and output checks, while the globals still hold this walk's values.
        c.check();
    }
}

TEST(Options, LongArgumentsAreFatal)
{
    // Each row is one character past its option's limit: 16 for -v and -ck names, 64 for -optcex,
    // 28 for an "i" selector.
    const std::vector<std::vector<std::string>> fatal = {
        {"-v", "abcdefghijklmnop", "m"},       // 16 characters
        {"-ck", "abcdefghijklmnop", "m"},      // 16 characters
        {"-optcex", std::string(64, 'v'), "m"},
        {"-ck", "i" + std::string(27, '8'), "m"},  // 28 characters
    };
    for (auto &words : fatal) {
        CommandLine cl(words);
        // The run ends with status 0 and only "option length error" on standard error, without
        // naming the option.
        EXPECT_EXIT(walk(cl), ::testing::ExitedWithCode(0), "^option length error\n$") << words[1];
    }
    // One character shorter than the fatal rows, so each walk finishes and returns the model path.
    const std::vector<std::vector<std::string>> fit = {
        {"-v", "abcdefghijklmno", "m"},
        {"-optcex", std::string(63, 'v'), "m"},
        {"-ck", "i" + std::string(26, '8'), "m"},
    };
    for (auto &words : fit) {
        CommandLine cl(words);
        EXPECT_STREQ(walk(cl).model, "m") << words[1];
    }
}

// A bound option that is no bound ends the run with an error naming it;
// "-bound" second to last takes the model path, which is no number.
TEST(Options, BoundOptionsAreChecked)
{
    // Each row pairs a command line with the whole standard-error text the run must print before
    // exiting.
    const struct {
        std::vector<std::string> words;
        const char *message;
    } rows[] = {
        {{"-bound", "m"}, "^-bound: m is not a number\nbound option error\n$"},
        {{"-bound", "-3", "m"}, "^-bound: -3 is negative\nbound option error\n$"},
        {{"-lbound", "4", "-bound", "3", "m"}, "^-lbound: 4 is greater than the last bound 3\nbound option error\n$"},
        {{"-bound", "16777217", "m"}, "^-bound: 16777217 is past the largest bound, 16777216\nbound option error\n$"},
    };
    for (const auto &r : rows) {
        CommandLine cl(r.words);
        // Each bound is checked as it is read, and -lbound is compared with the last -bound, 3
        // here.
        EXPECT_EXIT(walk(cl), ::testing::ExitedWithCode(0), r.message) << r.words[1];
    }
}

TEST(Options, HelpEndsTheRun)
{
    // Every help spelling ends the run with status 0 and nothing on standard error, whether or not
    // a model path follows.
    for (const char *h : {"-help", "-h", "-?"}) {
        CommandLine first({h, "m"});
        EXPECT_EXIT(walk(first), ::testing::ExitedWithCode(0), "^$");
        CommandLine alone({h});
        EXPECT_EXIT(walk(alone), ::testing::ExitedWithCode(0), "^$");
    }
}
