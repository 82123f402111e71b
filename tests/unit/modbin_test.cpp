// Local-clock transitions: binomial counts and unranking, the guard and
// action texts, and the order of the sets.
#include "text/modbin.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits generated transition text into lines; std::getline drops each line feed, so a text ending
// in "\n" gives no empty last element and an empty text gives an empty vector.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Each row is {n, k, expected}: bin gives 1 for k = 0 and for a negative k, and 0 when k exceeds
// n, as in bin(2, 3) = 0.
TEST(ModbinCount, BinomialTable)
{
    const int32_t cases[][3] = {
        {5, 2, 10}, {4, 0, 1}, {0, 0, 1}, {3, -1, 1}, {3, 3, 1}, {2, 3, 0}, {12, 6, 924}, {12, 12, 1}, {12, 1, 12},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bin(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

TEST(ModbinCount, UnrankingIsLexicographic)
{
    // n = 4, k = 2, rank 4 is {2, 3}
    std::vector<int32_t> marks{1, 2, 3, 4};
    // binmarkpos negates the entries chosen by a rank counted from 1: for n = 4, k = 2 the ranks
    // 1..4 are {1,2}, {1,3}, {1,4}, {2,3}, so rank 4 negates 2 and 3.
    binmarkpos(marks, 2, 4);
    EXPECT_EQ(marks, (std::vector<int32_t>{1, -2, -3, 4}));

    // every rank of every size, n = 5: the subsets in lexicographic order
    for (int32_t k = 1; k <= 5; k++) {
        std::vector<int32_t> previous;
        // Ranks run 1..bin(5, k); previous starts empty, and an empty vector orders before any
        // non-empty one, so the first rank passes EXPECT_LT.
        for (int32_t j = 1; j <= bin(5, k); j++) {
            std::vector<int32_t> m{1, 2, 3, 4, 5};
            binmarkpos(m, k, j);
            std::vector<int32_t> members;
            for (int32_t x : m)
                if (x < 0)
                    members.push_back(-x);
            EXPECT_EQ(members.size(), static_cast<std::size_t>(k));
            EXPECT_LT(previous, members) << k << " " << j;
            previous = members;
        }
    }
}

TEST(ModbinTrans, TwoClocksWithoutCondition)
{
    // One line per non-empty clock set: clocks in the set must be above 1, the others 0; a lone
    // clock c jumps t down by c-1 and resets c to 1, while several clocks each drop by 1 with t.
    EXPECT_EQ(consLCLOCKtrans("t", {"c1", "c2"}, 31, nullptr),
              "((t=31)&(c1>1))&(c2=0): (t=(t-c1)+1)&(c1=1);\n"
              "((t=31)&(c1=0))&(c2>1): (t=(t-c2)+1)&(c2=1);\n"
              "((t=31)&(c1>1))&(c2>1): ((t=t-1)&(c1=c1-1))&(c2=c2-1);\n");
    EXPECT_EQ(consLCLOCKtrans("t", {"c"}, 7, nullptr), "(t=7)&(c>1): (t=(t-c)+1)&(c=1);\n");
    // No clocks means no non-empty set, so no lines at all.
    EXPECT_EQ(consLCLOCKtrans("t", {}, 7, nullptr), "");
}

TEST(ModbinTrans, ExtraConditionKeepsTheClock)
{
    const std::string X = "X";
    // The extra condition is conjoined right after the t guard, and the one-clock action no longer
    // jumps: t=t-(1-1) keeps t and c1 only drops by 1.
    const std::vector<std::string> l = lines(consLCLOCKtrans("t", {"c1", "c2"}, 31, &X));
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0], "(((t=31)&(X))&(c1>1))&(c2=0): (t=t-(1-1))&(c1=c1-1);");
    EXPECT_EQ(l[2], "(((t=31)&(X))&(c1>1))&(c2>1): ((t=t-(1-1))&(c1=c1-1))&(c2=c2-1);");
}

TEST(ModbinTrans, SetsBySizeThenLexicographic)
{
    // Three clocks give 2^3 - 1 = 7 lines: the three single sets, then the three pairs, then all
    // three, each group in binmarkpos order.
    const std::vector<std::string> l = lines(consLCLOCKtrans("t", {"a", "b", "c"}, 3, nullptr));
    ASSERT_EQ(l.size(), 7u);
    const char *guards[] = {
        "(((t=3)&(a>1))&(b=0))&(c=0)", "(((t=3)&(a=0))&(b>1))&(c=0)", "(((t=3)&(a=0))&(b=0))&(c>1)",
        "(((t=3)&(a>1))&(b>1))&(c=0)", "(((t=3)&(a>1))&(b=0))&(c>1)", "(((t=3)&(a=0))&(b>1))&(c>1)",
        "(((t=3)&(a>1))&(b>1))&(c>1)",
    };
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(l[i].substr(0, l[i].find(':')), guards[i]) << i;

    // twelve clocks: every non-empty set exactly once
    std::vector<std::string> twelve;
    for (int i = 0; i < 12; i++)
        twelve.push_back("c" + std::to_string(i));
    // 4095 is 2^12 - 1, the sum of bin(12, k) for k = 1..12; collecting the guards in a set proves
    // none repeats.
    const std::vector<std::string> all = lines(consLCLOCKtrans("t", twelve, 31, nullptr));
    EXPECT_EQ(all.size(), 4095u);
    std::set<std::string> distinct;
    for (const std::string &s : all)
        distinct.insert(s.substr(0, s.find(':')));
    EXPECT_EQ(distinct.size(), 4095u);
}

TEST(ModbinTransDeath, ThirteenClocksAreFatal)
{
    // Thirteen clocks pass the limit of 12; EXPECT_EXIT runs the call in a child process and
    // checks it exits with status 0 and this message on standard error.
    std::vector<std::string> many(13, "c");
    EXPECT_EXIT(consLCLOCKtrans("t", many, 31, nullptr), ::testing::ExitedWithCode(0),
                "^more than 12 local clocks error\n$");
    // 4095 copies of a long extra condition
    const std::string X(1000, 'x');
    std::vector<std::string> twelve(12, "c");
    // Twelve clocks are allowed, so this exit comes from the length check: 4095 lines each
    // carrying the 1000-character condition.
    EXPECT_EXIT(consLCLOCKtrans("t", twelve, 31, &X), ::testing::ExitedWithCode(0), "^model text too long error\n$");
}

}  // namespace
