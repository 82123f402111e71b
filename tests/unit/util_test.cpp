// Fatal-error exit, text, label and file utilities.
#include "base/util.h"
#include "fataltest.h"
#include "filetest.h"
#include "treetest.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

// fatal writes its tag followed by " error" as the only line the death test reads, and exits with
// status 0, not a failure status; the anchors reject any extra output.
TEST(Fatal, PrintsTagAndExitsZero)
{
    EXPECT_EXIT(fatal("Syntax"), ::testing::ExitedWithCode(0), "^Syntax error\n$");
}

// Three exception kinds that end the run uncaught all give the same "memory exhausted" line and
// the same treecompose tag, once setallocationfatal has run in that child process.
TEST(Fatal, AllocationFailureNobodyCatchesIsTheTreecomposeError)
{
    // An exception no catch takes ends the run through std::terminate; the
    // death test's statement catches what escapes it, so terminate is
    // called from inside a catch, as the runtime calls it.
    auto uncaught = [](auto exception) {
        setallocationfatal();
        try {
            // The generic lambda keeps each argument's exact type, so the thrown object is a
            // bad_alloc, a bad_array_new_length or a length_error, not a base class.
            throw exception;
        } catch (...) {
            std::terminate();
        }
    };
    EXPECT_FATAL(uncaught(std::bad_alloc()), "^memory exhausted\n" + fatalre("treecompose"));
    EXPECT_FATAL(uncaught(std::bad_array_new_length()), "^memory exhausted\n" + fatalre("treecompose"));
    EXPECT_FATAL(uncaught(std::length_error("vector")), "^memory exhausted\n" + fatalre("treecompose"));
    // A real allocation past what the system gives, in a function that may
    // not throw (the sanitizers' allocator reports instead of failing).
#if !defined(__SANITIZE_ADDRESS__)
    auto exhaust = []() noexcept {
        // Whatever the system's overcommit policy, 1 TB is past this limit.
        struct rlimit space = {rlim_t(1) << 38, rlim_t(1) << 38};
        // Soft and hard address-space limits are both 2^38 bytes, and each vector below asks for
        // 2^40, so the first allocation already fails and operator new throws bad_alloc.
        setrlimit(RLIMIT_AS, &space);
        setallocationfatal();
        // hold keeps every vector alive, so nothing is freed between tries; the loop ends only
        // when an allocation fails.
        std::vector<std::vector<char>> hold;
        for (;;)
            hold.emplace_back(std::size_t(1) << 40);
    };
    // An exception leaving the noexcept lambda calls std::terminate directly, the same ending as
    // an exception no catch takes.
    EXPECT_FATAL(exhaust(), "^memory exhausted\n" + fatalre("treecompose"));
#endif
    // Anything else ends as it did.
    EXPECT_DEATH(uncaught(std::runtime_error("other")), "other");
}

// Each case applies one in-place edit to a copy of its text and compares the whole result.
TEST(Texts, InPlaceEdits)
{
    struct {
        const char *op, *text, *expected;
    } cases[] = {
        {"compress", "a = b;\t// note\nc", "a=b;c"},
        {"compress", "ch.]!x", "ch.]@x"},
        {"compress", "c . ] !x", "c.]@x"},   // the characters kept count, not the input
        {"compress", "]!x", "]!x"},
        {"compress", "a.b!x", "a.b!x"},
        {"compress", "x=1;\r\n// all\n//", "x=1;"},
        {"comments", "x=1; // c\ny=2", "x=1; \ny=2"},
        {"comments", "a//b\r\nc", "a\r\nc"},
        {"comments", "a/b // end", "a/b "},
        {"replacechar", "a;b;c#d;e", "a,b,c#d;e"},
        {"ed", "a;gotob", "a&b"},
        {"ed", ";goto;goto", "&&"},
        {"ed", "x:gotoy", "x:gotoy"},
    };
    for (auto &c : cases) {
        std::string t = c.text;
        std::string op = c.op;
        // The op string picks the edit; "ed" also checks that stringed returns a reference to the
        // string it was given, so its calls can chain.
        if (op == "compress")
            stringcompress(t, ' ', ' ');
        else if (op == "comments")
            stringcomments(t);
        else if (op == "replacechar")
            stringreplacechar(t, ';', ',');
        else
            EXPECT_EQ(&stringed(t, ";goto", "&"), &t);
        EXPECT_EQ(t, c.expected) << op << ": " << c.text;
    }
}

using treetest::leaf;

// Each case gives the return value (1 replaced, 0 untouched) and the label afterwards: the pattern
// replaces a leading match only when the end, '.', '_' or '[' follows it, so "px" and "p1" stay.
TEST(Labels, PrefixReplacement)
{
    struct {
        const char *label, *pattern, *replacement, *expected;
        int result;
    } cases[] = {
        {"p.x", "p", "q", "q.x", 1},
        {"p_1", "p", "q", "q_1", 1},
        {"p", "p", "inst.p", "inst.p", 1},
        {"px", "p", "q", "px", 0},
        {"p1", "p", "q", "p1", 0},
        {"xp", "p", "q", "xp", 0},
        {"a[3]", "a[", "b_x_", "b_x_3]", 1},
        {"a[3][4]", "a", "m", "m[3][4]", 1},
    };
    for (auto &c : cases) {
        tree *n = leaf(c.label), *p = leaf(c.pattern), *r = leaf(c.replacement);
        EXPECT_EQ(stringreplacestringfixlength(n, p, r), c.result) << c.label;
        EXPECT_STREQ(n->label, c.expected);
        treefree(n);
        treefree(p);
        treefree(r);
    }
    // "p." plus 60 x's is 62 characters; putting "abc" in place of "p" gives 64, one past the 63 a
    // label holds.
    tree *n = leaf(("p." + std::string(60, 'x')).c_str());
    tree *p = leaf("p"), *r = leaf("abc");
    EXPECT_EXIT(stringreplacestringfixlength(n, p, r), ::testing::ExitedWithCode(0), "^label length error\n$");
    treefree(n);
    treefree(p);
    treefree(r);
}

// From the cases, arrayindex is the position of the first '[' plus one (0 without one); "i8"
// bounds 0..255, that is 2^8 - 1; "-3..-1" gives 3 and 1, so minus signs are not read.
TEST(Labels, IndicesAndBounds)
{
    struct {
        const char *label;
        int array, marray, chan, lo, hi;
    } cases[] = {
        {"c[12]", 2, 0, 12, 12, 0},
        {"c[i]", 2, 0, 0, 0, 0},
        {"c", 0, 0, 0, 0, 0},
        {"m[1][2]", 2, 2, 1, 1, 0},  // "]" before a second number
        {"i8", 0, 0, 0, 0, 255},
        {"i0", 0, 0, 0, 0, 0},
        {"i31", 0, 0, 0, 0, 2147483647},
        {"0..7", 0, 0, 0, 0, 7},
        {"[3..9]", 1, 0, 0, 3, 9},
        {"3]", 0, 0, 0, 3, 0},
        {"-3..-1", 0, 0, 0, 3, 1},
        {"]5..6", 0, 0, 0, 0, 6},
        {"boolean", 0, 0, 0, 0, 0},
        {"2147483647..2147483647", 0, 0, 0, 2147483647, 2147483647},
    };
    for (auto &c : cases) {
        tree *n = leaf(c.label);
        EXPECT_EQ(arrayindex(n), c.array) << c.label;
        EXPECT_EQ(marrayindex(n), c.marray) << c.label;
        EXPECT_EQ(chanindex(n), c.chan) << c.label;
        EXPECT_EQ(ran(n, 0), c.lo) << c.label;
        EXPECT_EQ(ran(n, 1), c.hi) << c.label;
        treefree(n);
    }
    // Each label asks for a value past the int range (2^32 - 1, 2^31, an eleven-digit index), and
    // one of the two calls ends the run with the range bound error.
    for (const char *big : {"i32", "0..2147483648", "c[99999999999]"}) {
        tree *n = leaf(big);
        EXPECT_EXIT((ran(n, 1), chanindex(n)), ::testing::ExitedWithCode(0), "^range bound error\n$") << big;
        treefree(n);
    }
}

// The base name drops everything from the last '.' after the last '/', unless that '.' starts the
// name; "ring." loses only the dot.
TEST(Files, DerivedNames)
{
    struct {
        const char *path, *base;
    } cases[] = {
        {"models/ring.krm", "models/ring"},
        {"ring.krm", "ring"},
        {"a.b.c", "a.b"},
        {"ring", "ring"},
        {"dir.old/ring", "dir.old/ring"},
        {"dir.old/ring.krm", "dir.old/ring"},
        {"./ring", "./ring"},
        {"../x.y/ring.krm", "../x.y/ring"},
        {".krm", ".krm"},       // a leading dot starts a hidden name, not an extension
        {"d/.krm", "d/.krm"},
        {"ring.", "ring"},
        {"", ""},
    };
    for (auto &c : cases)
        EXPECT_EQ(gfilename(c.path), c.base) << c.path;
    // 300-character directory and file names check that no fixed-size buffer cuts the path; only
    // ".krm" goes.
    std::string longpath = std::string(300, 'd') + "/" + std::string(300, 'f') + ".krm";
    EXPECT_EQ(gfilename(longpath), longpath.substr(0, longpath.size() - 4));
}

using filetest::scratchdir;

// Each case writes a file and reads it twice; only one final '\n' is dropped, so "a\r\n" keeps its
// '\r'.
TEST(Files, WholeFileReader)
{
    scratchdir s;
    struct {
        const char *content, *text;
    } cases[] = {
        {"SPEC AG(x=1)\n", "SPEC AG(x=1)"},
        {"SPEC AG(x=1)", "SPEC AG(x=1)"},  // no final line feed: the last character stays
        {"", ""},
        {"\n", ""},
        {"a\n\n", "a\n"},
        {"a\r\n", "a\r"},
    };
    int i = 0;
    for (auto &c : cases) {
        // A new file name for each case keeps an earlier file's contents from being read again.
        std::string p = s.write("f" + std::to_string(i++), c.content);
        EXPECT_EQ(file2string(p.c_str()), c.text) << c.content;
        std::string t = "junk";
        EXPECT_TRUE(filetext(p, t));
        EXPECT_EQ(t, c.text);
    }
    std::string big(200000, 'x');
    EXPECT_EQ(file2string(s.write("big", big + "\n").c_str()), big);

    std::string t = "junk";
    // filetext clears its output before it fails, so the "junk" must be gone.
    EXPECT_FALSE(filetext(s.dir + "/missing", t));
    EXPECT_EQ(t, "");
    EXPECT_FALSE(filetext(s.dir, t)) << "a directory does not read";
    EXPECT_EXIT(file2string((s.dir + "/missing").c_str()), ::testing::ExitedWithCode(0), "^file2string error\n$");
}

// filelines replaces the vector with the finished lines, each without its '\n'; a NUL cuts its
// line there, as "ab\0cd" reads as "ab".
TEST(Files, LineReader)
{
    scratchdir s;
    struct lcase {
        std::string text;
        std::vector<std::string> lines;
    };
    const lcase cases[] = {
        {"", {}},
        {"a\nb\n", {"a", "b"}},
        {"a\nb", {"a"}},  // the unfinished last line is not read
        {"\n\nx y\r\n", {"", "", "x y\r"}},
        {std::string("ab\0cd\nef\n", 9), {"ab", "ef"}},
        {std::string(5000, 'z') + "\n", {std::string(5000, 'z')}},
    };
    for (const lcase &c : cases) {
        std::vector<std::string> lines = {"junk"};
        EXPECT_TRUE(filelines(s.write("f", c.text).c_str(), lines));
        EXPECT_EQ(lines, c.lines) << c.text;
    }
    std::vector<std::string> lines = {"junk"};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(filelines((s.dir + "/none").c_str(), lines));
    // The flush moves the text still in the stdio buffer into the capture before it is read.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR:      " + s.dir + "/none not found\n");
    EXPECT_TRUE(lines.empty());
}

// fileok returns 1 for a file it can open and 0 otherwise, printing the not-found line for each 0,
// and "(null)" for a null path.
TEST(Files, NotFoundLine)
{
    scratchdir s;
    std::string p = s.write("m.krm", "KRM m\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(fileok(p.c_str()), 1);
    EXPECT_EQ(fileok((s.dir + "/none.krm").c_str()), 0);
    EXPECT_EQ(fileok(nullptr), 0);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR:      " + s.dir + "/none.krm not found\nERROR:      (null) not found\n");
    // file2string prints the same line before it stops (standard output
    // sent to standard error here, where the death test reads it)
    EXPECT_FATAL(file2string("no/such/file"), "^ERROR:      no/such/file not found\nfile2string error\n$");
}

TEST(Files, CpuStopwatch)
{
    EXPECT_EQ(utiltime(0), 0.0);
    // volatile makes each of the twenty million additions read and write x, so the loop uses CPU
    // time for utiltime(1) to measure; the check only needs a value in [0, 60).
    volatile double x = 0;
    for (int i = 0; i < 20000000; i++)
        x = x + i * 0.5;
    double t = utiltime(1);
    EXPECT_GE(t, 0.0);
    EXPECT_LT(t, 60.0);
}
