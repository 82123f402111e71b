// Restriction file: the sets the plain invariance search reaches under each
// kind of line, worked out by hand on a small model; the restriction of
// single images (cut cursor, conditions that would empty an image); the
// lines that are skipped; the errors.
#include "symbolic/sym.h"

#include "fataltest.h"
#include "filetest.h"
#include "loadtest.h"
#include "symtest.h"
#include "symbolic/dmc.h"
#include "symbolic/tbdop.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace symtest;

namespace {

// x counts up to 3, c[0] and c[1] are switched on once each; all 16 states
// are reachable.  Boolean variables: x bits 1 (high) and 2, c_x_0 bit 3,
// c_x_1 bit 4.
const char *WALK = "KRM walk\n"
                   "VAR\n"
                   "  x : 0..3;\n"
                   "  c[0..1] : 0..1;\n"
                   "INIT\n"
                   "  x = 0 & c[0] = 0 & c[1] = 0\n"
                   "TRANS\n"
                   "  x < 3 : x := x + 1;\n"
                   "  c[0] = 0 : c[0] := 1;\n"
                   "  c[1] = 0 : c[1] := 1;\n"
                   "SPEC\n"
                   "  AG(x < 3)\n";

struct SymTest : programtest {
    filetest::scratchdir dir;
    tree *vars = nullptr;

    void SetUp() override
    {
        programtest::SetUp();
        captured quiet;
        ggbdata *g = loadtest::encodefile(WALK);
        ggt = prg2t(g->bprg);
        vars = g->bprg->PROG->left;
    }
    // The next test starts with a fresh store and no restriction.
    void TearDown() override
    {
        for (auto *v : {&SYMres, &SYMleft, &SYMcut, &SYMcon})
            v->clear();
        SYMicut.clear();
        SYMicon.clear();
        SYMrcnt = SYMscnt = SYMccnt = SYMconcnt = SYMcutpos = 0;
        programtest::TearDown();
    }
    int create(const std::string &text) { return SYMcreate(dir.write("r.sym", text).c_str(), vars); }

    // States written "x c0 c1" as three digits.
    static size_t at(const std::string &s)
    {
        unsigned x = (unsigned)(s[0] - '0');
        return state(4, x << 2 | (unsigned)(s[1] - '0') << 1 | (unsigned)(s[2] - '0'));
    }
    static ctloracle::stateset setof(const std::set<std::string> &states)
    {
        ctloracle::stateset S(16);
        for (const std::string &s : states)
            S[at(s)] = true;
        return S;
    }
    static ctloracle::stateset all()
    {
        return ctloracle::stateset(16, true);
    }
    static std::set<std::string> where(bool (*keep)(unsigned x, unsigned a, unsigned b))
    {
        std::set<std::string> out;
        for (unsigned x = 0; x < 4; x++)
            for (unsigned a = 0; a < 2; a++)
                for (unsigned b = 0; b < 2; b++)
                    if (keep(x, a, b))
                        out.insert(std::string{char('0' + x), char('0' + a), char('0' + b)});
        return out;
    }
};

TEST_F(SymTest, ReachedSetsOfThePlainSearch)
{
    struct rcase {
        const char *file;
        std::set<std::string> reached;
    };
    const auto every = where([](unsigned, unsigned, unsigned) { return true; });
    const rcase cases[] = {
        {"", every},
        {"RES\nSYM\nCUT\nCON\n", every},
        // lines before the first header are SYM lines; x is not one bit
        {"x<2\n", every},
        // unknown names, empty values, a last line without a newline
        {"RES\nnosuch=1\nx=\nx=3", every},
        {"RES\nx<2\n", where([](unsigned x, unsigned, unsigned) { return x < 2; })},
        // c[1] implies c[0]: states with c0 = 0 and c1 = 1 go
        {"c[0]=c[1]\n", where([](unsigned, unsigned a, unsigned b) { return a == 1 || b == 0; })},
        {"RES\nx<2\n===\nSYM\nc[0]=c[1]\n", where([](unsigned x, unsigned, unsigned) { return x < 2; })},
        // image 1 {100, 010, 001} is cut to 100, image 2 {200, 110, 101} to
        // 200, then nothing is cut: 300, 210, 201 and their successors
        {"CUT\nx=1\nx=2\n", {"000", "100", "200", "300", "210", "201", "310", "301", "211", "311"}},
        // x=2 misses image 1 and x=1 cuts it: the cursor passes x=2 for good
        {"CUT\nx=2\nx=1\n", where([](unsigned x, unsigned a, unsigned b) { return x >= 1 || (a == 0 && b == 0); })},
        // both entries cut image 1 (to 010), later images are left whole
        {"CUT\nc[0]=1\nc[1]=0\n", where([](unsigned x, unsigned a, unsigned b) { return a == 1 || (x == 0 && b == 0); })},
        // x=1 keeps 100; 110, 101; 111; then it would empty 211 and 311 and
        // is left out for them
        {"CON\nx=1\n", {"000", "100", "110", "101", "111", "211", "311"}},
        {"CON\nc[1]=1\n", where([](unsigned x, unsigned a, unsigned b) { return b == 1 || (x == 0 && a == 0); })},
        // a variable as the value: x = c0 keeps 001 of image 1, whose
        // successors 101 and 011 are both left out
        {"RES\nx=c[0]\n", {"000", "001"}},
    };
    for (const rcase &c : cases) {
        ASSERT_EQ(create(c.file), 1);
        tbd R;
        {
            captured quiet;
            R = TBDrsetckerror(ggt->init, TBDomg, 1);
        }
        EXPECT_EQ(states(R, 4), setof(c.reached)) << c.file;
    }
}

TEST_F(SymTest, EveryRestrictionOnOneImage)
{
    ASSERT_EQ(create("CON\nc[1]=0\nRES\nx<3\nCUT\nc[0]=1\nx=3\nSYM\nc[0]=c[1]\n"), 1);
    EXPECT_EQ(SYMrcnt, 1);
    EXPECT_EQ(SYMscnt, 1);
    EXPECT_EQ(SYMccnt, 2);
    EXPECT_EQ(SYMconcnt, 1);
    EXPECT_EQ(SYMicut[0], 5);  // c_x_0 is bit 3, label 5
    EXPECT_EQ(SYMicut[1], 0);  // x has two bits: a condition
    EXPECT_EQ(SYMicon[0], -7); // c_x_1 false

    // RES drops x = 3, SYM drops 001; the CUT on c0 = 1 applies, x = 3 misses;
    // the CON on c1 = 0 applies.
    EXPECT_EQ(states(SYMred(TBDtau), 4), setof(where([](unsigned x, unsigned a, unsigned b) {
                  return x < 3 && a == 1 && b == 0;
              })));
    EXPECT_EQ(SYMcutpos, 1);
    // The CON entry is left out where it would empty the image; x = 3 is
    // still tried, but RES has removed it already.
    tbd ones = TPfml(ggt, treetest::T("3&4"));
    EXPECT_EQ(states(SYMred(ones), 4), setof(where([](unsigned x, unsigned a, unsigned b) {
                  return x < 3 && a == 1 && b == 1;
              })));
    EXPECT_EQ(SYMcutpos, 1);
}

TEST_F(SymTest, WithoutAFileNothingIsRestricted)
{
    EXPECT_EQ(SYMcreate(nullptr, vars), 1);
    tbd x = TPfml(ggt, treetest::T("1&!3"));
    EXPECT_EQ(SYMred(x), x);
    ASSERT_EQ(create(""), 1);
    EXPECT_EQ(states(SYMred(TBDtau), 4), all());
}

TEST_F(SymTest, MissingFile)
{
    captured out;
    EXPECT_EQ(SYMcreate(dir.path("gone.sym").c_str(), vars), 0);
    EXPECT_EQ(out.text(), "ERROR:      " + dir.path("gone.sym") + " not found\n");
}

TEST_F(SymTest, NamesPastTheLabelLimit)
{
    // 61 characters, then "[" grows by two: 64.
    std::string name(60, 'a');
    std::string path = dir.write("long.sym", "RES\nx=1\n" + name + "[1]=1\n");
    EXPECT_FATAL(SYMcreate(path.c_str(), vars),
                 "^ERROR:      " + path + " line 3: name longer than 63 characters: " + name + "_x_1\n" +
                     fatalre("label length"));
    // 63 characters after the rewrite are a name like any other (not declared).
    ASSERT_EQ(create("RES\n" + std::string(59, 'a') + "[1]=1\n"), 1);
    EXPECT_EQ(states(SYMred(TBDtau), 4), all());
}

TEST_F(SymTest, ConditionsTheEncodingCannotRead)
{
    // The name ended by a blank makes the blank the operator.
    std::string path = dir.write("blank.sym", "RES\nx 1\n");
    EXPECT_FATAL(SYMcreate(path.c_str(), vars), fatalre("variable not in the given list"));
}

} // namespace
