// States without successor on the bounded road: the condition "no step
// enabled" made by eliminating the next-state atoms of a transition
// relation, and the reachability query over it (clause set, and the
// quantified formula used when the elimination gives up), both against an
// enumeration of small random relations.
#include "bounded/bmc.h"

#include "base/context.h"
#include "base/util.h"
#include "boolprg.h"
#include "filetest.h"
#include "formula/tlf.h"
#include "treetest.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace treetest;

namespace {

std::mt19937 rng(39);
int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

// A random formula over the atoms 1..top, "!" over any operand.
std::string formula(int top, int depth)
{
    if (depth == 0 || pick(3) == 0) {
        int r = pick(12);
        if (r == 0)
            return "TRUEx";
        std::string a = std::to_string(1 + pick(top));
        return r < 6 ? a : "!" + a;
    }
    std::string l = formula(top, depth - 1), r = formula(top, depth - 1);
    switch (pick(5)) {
    case 0: return "!(" + l + ")";
    case 1:
    case 2: return "(" + l + ") & (" + r + ")";
    default: return "(" + l + ") | (" + r + ")";
    }
}

// The tree of a text: blanks dropped, the placeholder of a constant
// replaced (the parser reads no "^").
tree *parse(std::string text)
{
    for (size_t at; (at = text.find("TRUEx")) != std::string::npos;)
        text.replace(at, 5, "(1|!1)");
    std::string t;
    for (char c : text)
        if (c != ' ')
            t += c;
    return T(t);
}

// The transition relation: a disjunction of guard & body, guards over the
// current atoms, bodies over current and next atoms (shaped like the
// encoding's: a conjunction of a few parts).
std::string relation(int n, int transitions)
{
    std::string r;
    for (int i = 0; i < transitions; i++) {
        std::string body = formula(2 * n, 2);
        for (int j = pick(3); j > 0; j--)
            body = "(" + body + ") & (" + formula(2 * n, 2) + ")";
        std::string t = "(" + formula(n, 1) + ") & (" + body + ")";
        r = r.empty() ? t : "(" + r + ") | (" + t + ")";
    }
    return r;
}

bool bit(int s, int k) { return (s >> (k - 1) & 1) != 0; }

// Whether a step leads from s to some state.
bool enabled(const tree *trans, int n, int s)
{
    for (int u = 0; u < (1 << n); u++)
        if (boolprg::eval(trans, [&](int k) { return k <= n ? bit(s, k) : bit(u, k - n); }))
            return true;
    return false;
}

TEST(DeadCondition, MatchesEnumeration)
{
    for (int round = 0; round < 300; round++) {
        int n = 1 + pick(3);
        tree *trans = parse(relation(n, 1 + pick(4)));
        tree *dead = deadcondition(trans, n);
        ASSERT_NE(dead, nullptr) << W(trans);
        treeeach(dead, [&](tree *x) {
            EXPECT_FALSE(isdigitc(x->label[0]) && std::atoi(x->label) > n) << "a next-state atom is left: " << W(dead);
            return true;
        });
        for (int s = 0; s < (1 << n); s++)
            EXPECT_EQ(boolprg::eval(dead, [&](int k) { return bit(s, k); }), !enabled(trans, n, s))
                << "state " << s << " of " << W(trans) << "\n condition " << W(dead);
        treefree(dead);
        treefree(trans);
    }
}

// Bodies as the encoding writes them: an assignment made twice with two
// values, a value that does not fit, next values related to each other.
TEST(DeadCondition, BodiesWithoutSuccessor)
{
    struct row {
        const char *trans;  // over n = 2: 1, 2 current, 3, 4 next
        const char *dead;   // the states without successor, as bits of s
    } rows[] = {
        // x := 1 & x := 0 (x the atom 1): never a successor
        {"(1 | !1) & (3 & !3)", "1111"},
        // guard 1, x' = y and x' != y: never
        {"1 & ((!3 | 2) & (3 | !2)) & ((3 & !2) | (!3 & 2))", "1111"},
        // guard !1 with a free next state, guard 1 with x' < y' (only 0 < 1)
        {"(!1 & (3 | !3)) | (1 & (!3 & 4))", "0000"},
        // a value that does not fit: guard 1 with the fit condition !2
        {"1 & !2 & (3 & 4)", "1011"},
        // no transition at all
        {"", "1111"},
    };
    for (const row &r : rows) {
        tree *trans = std::string(r.trans).empty() ? nullptr : parse(r.trans);
        tree *dead = deadcondition(trans, 2);
        ASSERT_NE(dead, nullptr) << r.trans;
        std::string got;
        for (int s = 0; s < 4; s++)
            got += boolprg::eval(dead, [&](int k) { return bit(s, k); }) ? '1' : '0';
        EXPECT_EQ(got, r.dead) << r.trans;
        treefree(dead);
        treefree(trans);
    }
    // An atom beyond the next state is not the elimination's: no condition.
    tree *defs = T("1&5");
    EXPECT_EQ(deadcondition(defs, 2), nullptr);
    treefree(defs);
}

// The query, as a clause set and as a quantified formula, on random
// programs: the answer is the enumeration's, the length a length at which
// a state without successor is reached (the least one for the quantified
// formula), and the solvers' work files stay as they were.
TEST(DeadQuery, ClauseSetAndQuantifiedFormulaMatchEnumeration)
{
    filetest::scratchdir dir(filetest::scratchdir::enter);
    dir.write("logsat.cex", "SAT\n1 -2 0\n");
    op0.satsolver = nullptr;
    for (int round = 0; round < 60; round++) {
        int n = 1 + pick(3), J = pick(4);
        std::string init = pick(4) == 0 ? "" : formula(n, 1);
        // The program's formulas are in negation normal form.
        tree *trans = TLFnnf(parse(relation(n, 1 + pick(3))));
        tree *program = treecompose("#", nullptr,
                                    treecompose("#", init.empty() ? nullptr : TLFnnf(parse(init)),
                                                treecompose("#", trans, treecompose("#", nullptr, nullptr))));
        // reached[j]: the states reachable in exactly j steps.
        std::vector<std::vector<bool>> reached(J + 1, std::vector<bool>(1u << n));
        for (int s = 0; s < (1 << n); s++)
            reached[0][s] = init.empty() || boolprg::eval(program->right->left, [&](int k) { return bit(s, k); });
        for (int j = 0; j < J; j++)
            for (int s = 0; s < (1 << n); s++)
                for (int u = 0; reached[j][s] && u < (1 << n); u++)
                    if (boolprg::eval(trans, [&](int k) { return k <= n ? bit(s, k) : bit(u, k - n); }))
                        reached[j + 1][u] = true;
        int least = -1;
        std::vector<bool> deadat(J + 1);
        for (int j = J; j >= 0; j--)
            for (int s = 0; s < (1 << n); s++)
                if (reached[j][s] && !enabled(trans, n, s)) {
                    deadat[j] = true;
                    least = j;
                }
        for (bool quantified : {false, true}) {
            int steps = -7;
            int a = deadquery(program, n, J, &steps, quantified);
            std::string what = W(program) + (quantified ? " (quantified)" : "");
            EXPECT_EQ(a, least >= 0 ? 1 : 0) << what;
            if (a == 1 && quantified) {
                EXPECT_EQ(steps, least) << what;
            } else if (a == 1) {
                EXPECT_TRUE(steps >= 0 && steps <= J && deadat[steps]) << what << " steps " << steps;
            }
        }
        treefree(program);
    }
    EXPECT_EQ(dir.read("logsat.cex"), "SAT\n1 -2 0\n");
    EXPECT_FALSE(dir.exists("logvbs.tmp"));
    EXPECT_FALSE(dir.exists("logsat.tmp"));
}

TEST(DeadQuery, Depth)
{
    struct row {
        const char *property;
        int depth;
    } rows[] = {{"1", 0}, {"A G 1", 1}, {"A G (1 | A F 2)", 2}, {"E F (A G 1 & E X E X 2)", 3}, {"G F 1", 0}};
    for (const row &r : rows) {
        tree *p = parse(r.property);
        EXPECT_EQ(propdepth(p), r.depth) << r.property;
        treefree(p);
    }
}

} // namespace
