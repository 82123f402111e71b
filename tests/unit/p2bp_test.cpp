// Boolean numbering and Boolean encoding: the circuits of every arithmetic
// operator and relation checked against integer arithmetic on all operand
// values of widths 1 to 4; the circuits over shared sub-formulas against the
// tree circuits, and nested arithmetic written with definition atoms; the
// array selection; constants and variables as
// vectors; the numbering, range constraints, pure-transition flag and
// deadlock transition of small programs; and a whole Boolean program that
// the symbolic program builder accepts and whose image is right.
#include "encoding/p2bp.h"

#include "boolprg.h"
#include "cli/main.h"
#include "program/f2p.h"
#include "formula/tlf.h"
#include "symbolic/bp2t.h"
#include "symbolic/tbdbw.h"
#include "symbolic/tbdop.h"
#include "treetest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using boolprg::parse;
using treetest::leaf;
using treetest::W;


// The selection of element index of array a[lo..hi] as the rewriting passes
// leave it: M(N(index = lo, a_lo), M(..., N(index = hi, a_hi))).
tree *selection(const std::string &index, const std::string &a, int lo, int hi)
{
    tree *chain = nullptr;
    for (int i = hi; i >= lo; i--) {
        tree *n = treecompose("N", treecompose("=", leaf(index), treenum(i)), leaf(a + std::to_string(i)));
        chain = chain ? treecompose("M", n, chain) : n;
    }
    return chain;
}

// The four steps that encode one formula of a program.
tree *encode(tree *f, tree *vlist, int n)
{
    BOOLreplace(f, vlist, n);
    f = treedopost(f, ARITapply);
    f = TLFnnf(f);
    return treedopost(f, TLFnnfsimp);
}

std::vector<const tree *> bits(const tree *v)
{
    std::vector<const tree *> b;
    for (; v && std::strcmp(v->label, ";") == 0; v = v->right)
        b.push_back(v->left);
    b.push_back(v);
    return b;
}

// The unsigned value of a vector (most significant bit first) under the
// atom values.
long long value(const tree *v, const std::function<bool(int)> &atom)
{
    long long r = 0;
    for (const tree *b : bits(v))
        r = 2 * r + (boolprg::eval(b, atom) ? 1 : 0);
    return r;
}

int bitlength(long long n)
{
    int b = 1;
    while (n > 1) {
        n >>= 1;
        b++;
    }
    return b;
}

// The integer meaning of an operator on values a (of width wa) and b.
long long meaning(char op, long long a, long long b, int wa)
{
    switch (op) {
    case '+': return a + b;
    case '-': return a > b ? a - b : 0;
    case '*': return a * b;
    case '/': return b == 0 ? (1LL << wa) - 1 : a / b;
    case '%': return b == 0 ? a : a % b;
    case '<': return a < b;
    case '=': return a == b;
    case '>': return a > b;
    case 'B': return a != b;
    case '{': return a <= b;
    case '}': return a >= b;
    }
    return -1;
}

// An operand: a variable of some width, or a constant.
struct operand {
    bool variable;
    int width;       // of the variable, or of the constant's shortest vector
    long long value; // of the constant
};

std::string operandtext(const operand &o, const char *name)
{
    return o.variable ? std::string("V") + name : std::to_string(o.value);
}

// Encodes a op b with x and y declared in their widths (x the bits
// 1..wx, y the bits after) and compares every assignment with the integer
// meaning; the width of the result is checked where the operator fixes it.
void checkoperator(char op, const operand &a, const operand &b)
{
    int wx = a.variable ? a.width : 1, wy = b.variable ? b.width : 1;
    std::string decl = "x:0.." + std::to_string((1 << wx) - 1) + ";y:0.." + std::to_string((1 << wy) - 1);
    tree *vlist = parse(decl);
    int n = INFOvlist(vlist, 0);
    const char label[2] = {op, '\0'};
    tree *f = encode(treecompose(label, leaf(operandtext(a, "x")), leaf(operandtext(b, "y"))), vlist, n);
    std::string what = std::string(label) + " on " + operandtext(a, "x") + "/" + std::to_string(wx) + ", " +
                       operandtext(b, "y") + "/" + std::to_string(wy);
    int width = (int)bits(f).size();
    int wa = a.width, wb = b.width;
    bool relation = std::strchr("<=>B{}", op) != nullptr;
    int want = op == '+' ? std::max(wa, wb) + 1 : op == '-' || op == '%' ? wa : relation ? 1 : 0;
    if (want > 0) {
        EXPECT_EQ(width, want) << what;
    }
    if (op == '/') {
        EXPECT_LE(width, wa) << what;
    }
    for (long long va = 0; va < (a.variable ? 1LL << wa : 1); va++)
        for (long long vb = 0; vb < (b.variable ? 1LL << wb : 1); vb++) {
            long long x = a.variable ? va : a.value, y = b.variable ? vb : b.value;
            auto atom = [&](int k) {
                if (k <= wx)
                    return (x >> (wx - k) & 1) != 0;
                return (y >> (wx + wy - k) & 1) != 0;
            };
            long long got = relation ? (boolprg::eval(f, atom) ? 1 : 0) : value(f, atom);
            ASSERT_EQ(got, meaning(op, x, y, wa)) << what << " at " << x << ", " << y << ": " << W(f);
        }
    treefree(f);
    treefree(vlist);
}

const char OPERATORS[] = "+-*/%<=>B{}";

TEST(Arith, EveryOperatorAgreesWithIntegersOnVariablesOfWidthsOneToFour)
{
    for (const char *op = OPERATORS; *op; op++)
        for (int wa = 1; wa <= 4; wa++)
            for (int wb = 1; wb <= 4; wb++)
                checkoperator(*op, {true, wa, 0}, {true, wb, 0});
}

// Comparisons and subtraction of two wide variables stay polynomial in the
// width: the borrow chain must not copy the incoming borrow twice per bit
// (31 bits would need 2^31 copies of the first borrow).
TEST(Arith, WideComparisonsStaySmall)
{
    tree *vlist = parse("x:0..2147483647;y:0..2147483647");
    int n = INFOvlist(vlist, 0);
    for (const char *op : {"<", ">", "{", "}", "-"}) {
        tree *f = encode(treecompose(op, leaf("Vx"), leaf("Vy")), vlist, n);
        std::string t = W(f);
        EXPECT_LT(t.size(), 200000u) << op;
        treefree(f);
    }
    treefree(vlist);
}

TEST(Arith, EveryOperatorAgreesWithIntegersOnConstants)
{
    // A variable against every constant up to 15 on either side, and two
    // constants, so the constant bits "^" and "_" take every path of the
    // circuits (the divisor 2 its shortcut, a divisor 0 and 1 the general
    // path).
    for (const char *op = OPERATORS; *op; op++) {
        for (int w = 1; w <= 4; w++)
            for (long long c = 0; c <= 15; c++) {
                operand k{false, bitlength(c), c};
                checkoperator(*op, {true, w, 0}, k);
                checkoperator(*op, k, {true, w, 0});
            }
        for (long long c = 0; c <= 9; c++)
            for (long long d = 0; d <= 9; d++)
                checkoperator(*op, {false, bitlength(c), c}, {false, bitlength(d), d});
    }
}

// Atom values of the assignment v of the n state bits (bit 1 the most
// significant), the definition atoms past 2n evaluated through their
// formulas (each once).
std::function<bool(int)> withdefinitions(int n, int v, const std::vector<const tree *> &def)
{
    auto memo = std::make_shared<std::vector<int>>(def.size(), -1);
    auto atom = std::make_shared<std::function<bool(int)>>();
    *atom = [=](int k) -> bool {
        if (k <= 2 * n)
            return k <= n && (v >> (n - k) & 1) != 0;
        int &m = (*memo).at((size_t)(k - 2 * n - 1));
        if (m < 0)
            m = boolprg::eval(def[(size_t)(k - 2 * n - 1)], *atom) ? 1 : 0;
        return m != 0;
    };
    return [atom](int k) { return (*atom)(k); };
}

// The bits of `shared`, its definition atoms read through `defs`, are those
// of `plain` in width and at every assignment of the n state bits.
::testing::AssertionResult samebits(const tree *plain, const tree *shared, const tree *defs, int n)
{
    std::vector<const tree *> def = defs ? bits(defs) : std::vector<const tree *>{};
    std::vector<const tree *> pb = bits(plain), sb = bits(shared);
    if (sb.size() != pb.size())
        return ::testing::AssertionFailure() << "width " << sb.size() << " for " << pb.size();
    for (int v = 0; v < 1 << n; v++) {
        std::function<bool(int)> atom = withdefinitions(n, v, def);
        for (size_t i = 0; i < pb.size(); i++)
            if (boolprg::eval(sb[i], atom) != boolprg::eval(pb[i], atom))
                return ::testing::AssertionFailure() << "bit " << i << " at " << v << ": " << W(shared);
    }
    return ::testing::AssertionSuccess();
}

// The circuits over shared sub-formulas compute the very bits of the tree
// circuits: nested expressions over three small variables, encoded once with
// tree circuits only and once with every result shared, agree in width and
// in the value of every bit under every assignment (definition atoms, past
// 2n, evaluated through their formulas).
TEST(Arith, SharedCircuitsGiveTheBitsOfTheTreeCircuits)
{
    tree *vlist = parse("x:0..3;y:0..3;z:0..1");
    const int n = INFOvlist(vlist, 0); // 5 bits: x 1-2, y 3-4, z 5
    std::mt19937 rng(2120);
    auto pick = [&](int k) { return (int)(rng() % (unsigned)k); };
    const char ops[] = "+-*/%<=>B{}MN";
    std::function<tree *(int)> expr = [&](int depth) -> tree * {
        if (depth == 0 || pick(3) == 0) {
            const char *leaves[] = {"Vx", "Vy", "Vz", "0", "1", "2", "3", "5"};
            return leaf(leaves[pick(8)]);
        }
        const char op[2] = {ops[pick((int)std::strlen(ops))], '\0'};
        // The condition of "N" (an array selection) is a relation.
        tree *l = op[0] == 'N' ? treecompose("<", expr(depth - 1), expr(depth - 1)) : expr(depth - 1);
        return treecompose(op, l, expr(depth - 1));
    };
    // Where the widths of the tree circuits show: a quotient divided by a
    // divisor that may be 0 is all ones in the width its vector has.
    auto op = [](const char *o, tree *l, tree *r) { return treecompose(o, l, r); };
    std::vector<tree *> fixed = {
        op("/", op("/", leaf("Vx"), leaf("5")), leaf("Vz")),
        op("/", op("*", leaf("Vx"), leaf("0")), leaf("Vz")),
        op("/", op("*", leaf("Vy"), leaf("Vz")), leaf("Vz")),
        op("/", op("-", leaf("Vx"), leaf("3")), leaf("Vz")),
        op("/", op("%", leaf("Vx"), leaf("Vz")), leaf("Vz")),
        op("/", op("/", leaf("Vx"), leaf("Vy")), leaf("Vz")),
        op("/", op("*", leaf("Vx"), leaf("Vy")), op("-", leaf("Vy"), leaf("Vz"))),
    };
    for (int round = 0; round < 150 + (int)fixed.size(); round++) {
        tree *e = round < (int)fixed.size() ? fixed[(size_t)round] : expr(2);
        std::string text = W(e);
        tree *plain = encode(treecopy(e), vlist, n);
        ARITshareopen(n, 1);
        tree *shared = encode(e, vlist, n);
        tree *defs = ARITshareclose();
        ASSERT_TRUE(samebits(plain, shared, defs, n)) << text;
        treefree(plain);
        treefree(shared);
        treefree(defs);
    }
    treefree(vlist);
}

// Through the encoding walk a shared result is built on its operands' own
// circuits (a product's gates rather than its bits in normal form), and a
// quotient compares in the dividend's width: the bits are still those of the
// tree circuits, forced or where the sizes decide, divisors 0 included.
TEST(Arith, SharedResultsOnTheOperandsCircuitsGiveTheBitsOfTheTreeCircuits)
{
    tree *vlist = parse("x:0..3;y:0..3;z:0..3");
    const int n = INFOvlist(vlist, 0); // 6 bits: x 1-2, y 3-4, z 5-6
    std::mt19937 rng(4242);
    auto pick = [&](int k) { return (int)(rng() % (unsigned)k); };
    const char ops[] = "+-*/%*/%<=";
    std::function<tree *(int)> expr = [&](int depth) -> tree * {
        if (depth == 0 || pick(4) == 0) {
            const char *leaves[] = {"Vx", "Vy", "Vz", "0", "1", "3", "4", "8"};
            return leaf(leaves[pick(8)]);
        }
        const char op[2] = {ops[pick((int)std::strlen(ops))], '\0'};
        return treecompose(op, expr(depth - 1), expr(depth - 1));
    };
    auto encodeonce = [&](tree *f) {
        BOOLreplace(f, vlist, n);
        f = ARITencode(f);
        f = TLFnnf(f);
        return treedopost(f, TLFnnfsimp);
    };
    auto op = [](const char *o, tree *l, tree *r) { return treecompose(o, l, r); };
    std::vector<tree *> fixed = {
        op("/", op("*", leaf("Vx"), leaf("Vy")), op("+", leaf("Vy"), leaf("1"))),
        op("%", op("*", leaf("Vx"), leaf("Vy")), leaf("8")),
        op("/", op("*", leaf("Vx"), leaf("Vy")), leaf("Vz")),
        op("%", op("*", leaf("Vx"), leaf("Vz")), op("-", leaf("Vy"), leaf("Vz"))),
        op("=", op("/", op("*", leaf("Vx"), leaf("Vy")), leaf("Vy")), leaf("Vx")),
    };
    for (int round = 0; round < 2 * (40 + (int)fixed.size()); round++) {
        bool force = round % 2 != 0;
        int k = round / 2;
        tree *e = k < (int)fixed.size() ? treecopy(fixed[(size_t)k]) : expr(2);
        std::string text = W(e) + (force ? " forced" : "");
        tree *plain = encode(treecopy(e), vlist, n);
        ARITshareopen(n, force ? 1 : 0);
        tree *shared = encodeonce(e);
        tree *defs = ARITshareclose();
        ASSERT_TRUE(samebits(plain, shared, defs, n)) << text;
        treefree(plain);
        treefree(shared);
        treefree(defs);
    }
    for (tree *f : fixed)
        treefree(f);
    treefree(vlist);
}

// Nested arithmetic whose tree circuits would be huge (a quotient of a
// product) is written with definition atoms past the next-state atoms; the
// quotient's bits are still the quotient.
TEST(Arith, NestedArithmeticIsWrittenWithDefinitions)
{
    tree *vlist = parse("z:0..15;y:0..7");
    const int n = INFOvlist(vlist, 0); // z 1-4, y 5-7
    ARITshareopen(n);
    tree *q = encode(parse("((Vz*Vy)/(Vy+1))"), vlist, n);
    tree *defs = ARITshareclose();
    ASSERT_NE(defs, nullptr);
    std::vector<const tree *> def = bits(defs);
    for (int z = 0; z < 16; z++)
        for (int y = 0; y < 8; y++) {
            std::function<bool(int)> atom = withdefinitions(n, z << 3 | y, def);
            ASSERT_EQ(value(q, atom), z * y / (y + 1)) << z << " " << y;
        }
    treefree(q);
    treefree(defs);
    treefree(vlist);
}

TEST(Arith, ArraySelectionPicksTheIndexedElementOrZero)
{
    // i : 0..3 (bits 1-2) selects among e0, e1, e2 : 0..3 (bits 3-8); the
    // index 3 lies outside and reads 0.
    tree *vlist = parse("i:0..3;e0:0..3;e1:0..3;e2:0..3");
    int n = INFOvlist(vlist, 0);
    tree *f = encode(selection("Vi", "Ve", 0, 2), vlist, n);
    EXPECT_EQ(bits(f).size(), 2u);
    for (int s = 0; s < 256; s++) {
        auto atom = [&](int k) { return (s >> (8 - k) & 1) != 0; };
        int i = s >> 6, e[3] = {s >> 4 & 3, s >> 2 & 3, s & 3};
        ASSERT_EQ(value(f, atom), i < 3 ? e[i] : 0) << s;
    }
    treefree(f);
    treefree(vlist);
}

// The encoding walk reduces a chain of one operator at every link up to 64
// operands, as the post-order callback does, and above that only at the
// top: the same tree for short chains, the same function for long ones
// (conjunctions and disjunctions of literals and small formulas, grouped
// to either side).
TEST(Arith, LongChainsAreReducedAtTheirTop)
{
    std::mt19937 rng(7);
    auto lit = [&]() {
        tree *a = treenum(static_cast<int>(rng() % 6) + 1);
        return rng() % 2 ? treecompose("!", nullptr, a) : a;
    };
    auto operand = [&]() -> tree * {
        switch (rng() % 4) {
        case 0: return lit();
        case 1: return treecompose("|", lit(), lit());
        case 2: return treecompose("&", lit(), treecompose("|", lit(), lit()));
        default: return treecompose("!", nullptr, treecompose("&", lit(), lit()));
        }
    };
    for (int n : {2, 10, 64, 65, 100, 300}) {
        for (int round = 0; round < 6; round++) {
            const char *op = round % 2 ? "|" : "&";
            bool right = round % 3 != 0;
            tree *f = operand();
            for (int k = 1; k < n; k++)
                f = right ? treecompose(op, operand(), f) : treecompose(op, f, operand());
            tree *each = treedopost(TLFnnf(treedopost(treecopy(f), ARITapply)), TLFnnfsimp);
            tree *once = treedopost(TLFnnf(ARITencode(f)), TLFnnfsimp);
            if (n <= 64) {
                EXPECT_EQ(W(once), W(each)) << n << op;
            }
            for (int s = 0; s < 64; s++) {
                auto atom = [s](int k) { return (s >> (k - 1) & 1) != 0; };
                ASSERT_EQ(boolprg::eval(once, atom), boolprg::eval(each, atom)) << n << op << " at " << s;
            }
            treefree(each);
            treefree(once);
        }
    }

    // A selection among 300 elements: i : 0..511 (bits 1-9), e0 .. e299 of
    // one bit each (bits 10-309); indexes from 300 on read 0.
    std::string decl = "i:0..511";
    for (int k = 0; k < 300; k++)
        decl += ";e" + std::to_string(k) + ":0..1";
    tree *vlist = parse(decl);
    int nb = INFOvlist(vlist, 0);
    tree *sel = selection("Vi", "Ve", 0, 299);
    BOOLreplace(sel, vlist, nb);
    sel = treedopost(TLFnnf(ARITencode(sel)), TLFnnfsimp);
    EXPECT_EQ(bits(sel).size(), 1u);
    for (int round = 0; round < 2000; round++) {
        int i = static_cast<int>(rng() % 512);
        std::vector<bool> e(300);
        for (int k = 0; k < 300; k++)
            e[k] = rng() % 2;
        auto atom = [&](int k) { return k <= 9 ? (i >> (9 - k) & 1) != 0 : e[k - 10] == true; };
        ASSERT_EQ(value(sel, atom), i < 300 ? e[i] : 0) << i;
    }
    treefree(sel);
    treefree(vlist);
}

// The walk hands what it knows of each reduced operand to the operand's
// parent, which skips settled operands: guards and actions under ":",
// properties under temporal operators and "#" come out as the tree of
// reducing at every node.
TEST(Arith, WalkGivesTheTreeOfReducingEveryNode)
{
    std::mt19937 rng(11);
    std::function<tree *(int)> prop = [&](int depth) -> tree * {
        if (depth == 0 || rng() % 4 == 0) {
            tree *a = treenum(static_cast<int>(rng() % 5) + 1);
            return rng() % 3 == 0 ? treecompose("!", nullptr, a) : a;
        }
        return treecompose(rng() % 2 ? "&" : "|", prop(depth - 1), prop(depth - 1));
    };
    std::function<tree *(int)> mixed = [&](int depth) -> tree * {
        switch (depth == 0 ? 0 : rng() % 5) {
        case 0: return prop(3);
        case 1: return treecompose(":", prop(3), prop(3));
        case 2: return treecompose("G", nullptr, mixed(depth - 1));
        case 3: return treecompose("#", mixed(depth - 1), mixed(depth - 1));
        default: return treecompose(rng() % 2 ? "&" : "U", mixed(depth - 1), mixed(depth - 1));
        }
    };
    for (int i = 0; i < 2000 && !HasFailure(); i++) {
        tree *f = mixed(1 + i % 4);
        tree *each = treedopost(treecopy(f), ARITapply);
        tree *once = ARITencode(treecopy(f));
        EXPECT_EQ(W(once), W(each)) << W(f);
        treefree(each);
        treefree(once);
        treefree(f);
    }
}

TEST(Arith, ShapesOfTheBuilders)
{
    struct {
        const char *formula;  // over x : 0..7 (bits 1-3) and b : 0..1 (bit 4)
        const char *encoded;
    } cases[] = {
        {"Vx=5", "(1&(!2&3))"},           // x1 & !x2 & x3
        {"Vx/2", "(1;2)"},                // the divisor 2 drops the last bit
        {"Vx+0", "(_;(1;(2;3)))"},        // one bit wider, nothing wraps
        {"Vx*Vb", "((1&4);((2&4);(3&4)))"},  // and-ed with the one-bit multiplier
        {"Ob", "8"},                       // next-state atom: index + BOOLN
    };
    for (const auto &c : cases) {
        tree *vlist = parse("x:0..7;b:0..1");
        int n = INFOvlist(vlist, 0);
        tree *f = encode(parse(c.formula), vlist, n);
        EXPECT_EQ(W(f), c.encoded) << c.formula;
        treefree(f);
        treefree(vlist);
    }
    // With x of two bits, x = 5 is false everywhere: x is zero-extended.
    tree *vlist = parse("x:0..3");
    tree *f = encode(parse("Vx=5"), vlist, INFOvlist(vlist, 0));
    EXPECT_EQ(W(f), "_");
    treefree(f);
    treefree(vlist);
}

TEST(Arith, BuildingBlocks)
{
    EXPECT_EQ(W(BOOLconstructnum(0)), "_");
    EXPECT_EQ(W(BOOLconstructnum(1)), "^");
    EXPECT_EQ(W(BOOLconstructnum(5)), "(^;(_;^))");
    EXPECT_EQ(W(BOOLconstructnum(6)), "(^;(^;_))");
    EXPECT_EQ(bits(BOOLconstructnum(1ULL << 40)).size(), 41u);
    // 18 digits and more: both ways of taking the bits meet here.
    for (unsigned long long n : {999999999999999999ULL, 1000000000000000000ULL, 18446744073709551615ULL}) {
        tree *v = BOOLconstructnum(n);
        std::vector<const tree *> b = bits(v);
        ASSERT_EQ(b.size(), 64u - static_cast<unsigned>(__builtin_clzll(n))) << n;
        for (size_t k = 0; k < b.size(); k++)
            EXPECT_EQ(W(b[k]), (n >> (b.size() - 1 - k) & 1) ? "^" : "_") << n << " bit " << k;
        treefree(v);
    }

    EXPECT_EQ(W(listreduce(parse("_;_;1;_"))), "(1;_)");
    EXPECT_EQ(W(listreduce(parse("_;_"))), "_");
    EXPECT_EQ(W(ARITdoublekt(parse("1"), 2)), "(1;(_;_))");

    tree *a = parse("1;2"), *b = parse("3;4;5;6"), *overflow;
    EXPECT_EQ(W(ARITsub0(a, b, &overflow)), "(5;6)");
    EXPECT_EQ(W(overflow), "(3|4)");
    EXPECT_EQ(W(ARITsub0(b, a, &overflow)), "(1;2)");
    EXPECT_EQ(overflow, nullptr);
    EXPECT_EQ(ARITdiv2(a, parse("^;^")), nullptr);
    EXPECT_EQ(W(ARITdiv2(parse("1"), parse("^;_"))), "_");
}

/* ---------------------------------------------------------------------
   Variables and numbers as vectors
   --------------------------------------------------------------------- */

TEST(Boolreplace, NumbersAndVariablesBecomeVectors)
{
    tree *vlist = parse("x:0..3;a_x_1:0..1;b[0..2]:0..7");
    EXPECT_EQ(INFOvlist(vlist, 0), 6);
    tree *f = BOOLreplace(parse("Vx+Ox<Va_x_1&Vb[1]=4294967296"), vlist, 6);
    EXPECT_EQ(W(f), "((((1;2)+(7;8))<3)&((4;(5;6))=(^;(_;(_;(_;(_;(_;(_;(_;(_;(_;(_;(_;(_;(_;(_;(_;(_;(_;(_;(_;"
                       "(_;(_;(_;(_;(_;(_;(_;(_;(_;(_;(_;(_;_))))))))))))))))))))))))))))))))))")
        << "a name with [ is found by its text up to the [";
    treefree(f);
    EXPECT_EXIT(BOOLreplace(parse("Vz=1"), vlist, 6), ::testing::ExitedWithCode(0), "vlist error");
}

/* ---------------------------------------------------------------------
   Numbering and program information
   --------------------------------------------------------------------- */

// A model holding one integer program with the given program tree.
ggbdata *model(const std::string &program, char moduletype = 'V')
{
    ggbdata *m = static_cast<ggbdata *>(std::calloc(1, sizeof(ggbdata)));
    m->prg = static_cast<prg *>(std::calloc(1, sizeof(prg)));
    m->prg->PROG = parse(program);
    m->modules = static_cast<textmodule *>(std::calloc(1, sizeof(textmodule)));
    m->modules->TYPE = 'V';
    if (moduletype != 'V') {
        m->modules->next = static_cast<textmodule *>(std::calloc(1, sizeof(textmodule)));
        m->modules->next->TYPE = moduletype;
    }
    return m;
}

struct InfoTest : ::testing::Test {
    void SetUp() override
    {
        // The frame completion of the deadlock transition goes to the main
        // log; here a scratch stream.
        saved = qeblog;
        qeblog = std::tmpfile();
    }
    void TearDown() override
    {
        std::fclose(qeblog);
        qeblog = saved;
    }
    FILE *saved = nullptr;
};

TEST_F(InfoTest, NumberingWidthsAndRangeConstraints)
{
    ggbdata *m = model("x:0..3;y:0..1;z:0..4;b:boolean;k:0..0;r:3..5;c:1..2147483647#^#^:Ox=Vx");
    f2p1INFO(m);
    tree *var = m->prg->PROG->left;
    EXPECT_EQ(m->prg->BOOLN, 2 + 1 + 3 + 1 + 1 + 3 + 31);
    const char *want[][3] = {{"x", "1", "2"}, {"y", "3", "3"}, {"z", "4", "6"}, {"b", "7", "7"},
                             {"k", "8", "8"}, {"r", "9", "11"}, {"c", "12", "42"}};
    tree *t = var;
    for (const auto &w : want) {
        const tree *decl = std::strcmp(t->label, ";") == 0 ? t->left : t;
        EXPECT_STREQ(decl->left->label, w[0]);
        EXPECT_STREQ(decl->left->left->label, w[1]) << w[0];
        EXPECT_STREQ(decl->left->right->label, w[2]) << w[0];
        t = t->right;
    }
    // Values below a lower bound are not excluded; a boolean allows 1.
    EXPECT_EQ(W(m->prg->VARC), "(!(Vx>3)&(!(Vy>1)&(!(Vz>4)&(!(Vb>1)&(!(Vk>0)&(!(Vr>5)&!(Vc>2147483647)))))))");
}

TEST_F(InfoTest, WidthOfAValueListAndBadDeclarations)
{
    EXPECT_EQ(INFOvlist_count(parse("a")), 2);
    EXPECT_EQ(INFOvlist_count(parse("a|b|c")), 6);
    tree *vlist = parse("s:(a|b|c);t:(a|b|c|d|e)");
    EXPECT_EQ(W(INFOconstr_a(vlist)), "(!(Vs>2)&!(Vt>4))");
    EXPECT_EQ(INFOvlist(vlist, 10), 10 + 2 + 3);

    EXPECT_EXIT(INFOvlist(nullptr, 0), ::testing::ExitedWithCode(0), "tree error");
    EXPECT_EXIT(INFOvlist(parse("x:0..1;y"), 0), ::testing::ExitedWithCode(0), "teee error");
    // An upper bound that needs 32 bits is refused.
    EXPECT_EXIT(INFOvlist(parse("x:0..4294967295"), 0), ::testing::ExitedWithCode(0), "range bound error");
}

TEST_F(InfoTest, PureTransitions)
{
    struct {
        const char *trans;
        int pure;
    } cases[] = {
        {"Vx=1:Ox=0&Oy=Vy;^:(Ox=1&Oy=0)", 1},
        {"^:(Ox{3)&Oy=Vy", 1},           // a range constraint is not an assignment
        {"^:(Ox=1|Ox=2)&Oy=Vy", 1},      // below "|" nothing is looked at
        {"^:Ox=1&Vy=1", 0},              // an "=" whose left side is no next value
    };
    for (const auto &c : cases)
        EXPECT_EQ(INFOpuret(parse(c.trans)), c.pure) << c.trans;
    // An array write a[i] := 1 assigns a selection, not a next value.
    tree *write = treecompose(":", treeconst(1), treecompose("=", selection("Vi", "Oa_x_", 0, 1), treenum(1)));
    EXPECT_EQ(INFOpuret(write), 0);

    ggbdata *m = model("x:0..1#^#^:Ox=1##^", 'P');
    f2p1INFO(m);
    EXPECT_EQ(m->prg->PURETRANS, 0) << "a PROCEDURE module";
}

TEST_F(InfoTest, DeadlockTransition)
{
    ggbdata *m = model("x:0..3;y:0..1#Vx=0#Vx=1:Ox=2&Oy=Vy;(Vx>1&Vy=0):Ox=0&Oy=1##AG(Vx{3)");
    f2p1INFO(m);
    EXPECT_EQ(W(m->prg->DLTRANS), "(((VxB1)&((Vx{1)|(VyB0))):((Ox=Vx)&(Oy=Vy)))");
    EXPECT_EQ(W(m->prg->DEAD), "((VxB1)&((Vx{1)|(VyB0)))");
    EXPECT_NE(m->prg->DEAD, m->prg->DLTRANS->left) << "a tree of its own";
    EXPECT_EQ(INFOpuret(m->prg->PROG->right->right->left), 1);
    EXPECT_EQ(m->prg->PURETRANS, 1);
    // Its frame completion is logged like any other.
    std::rewind(qeblog);
    char log[128] = {};
    EXPECT_EQ(std::fread(log, 1, sizeof log - 1, qeblog), 46u);
    EXPECT_STREQ(log, "\nREPLACED VARIABLES\ndiff 0; eq 0; replaced 0;\n");

    // One transition guarded by x = 1: dead exactly where x is not 1.
    ggbdata *one = model("x:0..3#^#Vx=1:Ox=0##^");
    f2p1INFO(one);
    EXPECT_EQ(W(one->prg->DEAD), "(VxB1)");
    // No transition at all: every state is dead.
    ggbdata *none = model("x:0..3#^##^#^");
    f2p1INFO(none);
    EXPECT_EQ(W(none->prg->DLTRANS), "(^:(Ox=Vx))");
}

/* ---------------------------------------------------------------------
   The whole Boolean program
   --------------------------------------------------------------------- */

struct P2bpTest : InfoTest {
    void SetUp() override
    {
        InfoTest::SetUp();
        TBDmminitialize(100);
        if (logtbd == nullptr)
            logtbd = std::tmpfile();
    }
};

// A counter x : 0..3 that counts up to 3 and then back to 0, and a flag b
// that a second process sets (its transition optionally with a procedure
// call): the integer program as the rewriting passes leave it, the process
// table sharing the TRANS nodes.
ggbdata *counter(bool withcall)
{
    ggbdata *m = model("x:0..3;b:0..1#Vx=0&Vb=0#(Vx{2):(Ox=(Vx+1)&Ob=Vb);(Vx=3):(Ox=0&Ob=Vb);^:(Ox=Vx&Ob=1)#"
                       "Vx=0#AGF(Vb=1);AG(Vx{3)");
    prg *p = m->prg;
    p->VLIST = treecopy(p->PROG->left);
    tree *trans = p->PROG->right->right->left;
    p->PRCNT = 2;
    p->procs = static_cast<proc **>(std::calloc(3, sizeof(proc *)));
    int split[] = {2, 1};
    tree *t = trans;
    for (int k = 0; k < 2; k++) {
        proc *pr = static_cast<proc *>(std::calloc(1, sizeof(proc)));
        pr->ntrans = split[k];
        pr->trans = static_cast<tree **>(std::calloc(split[k] + 1, sizeof(tree *)));
        pr->calls = static_cast<tree **>(std::calloc(split[k] + 1, sizeof(tree *)));
        for (int i = 0; i < split[k]; i++) {
            pr->trans[i] = std::strcmp(t->label, ";") == 0 ? t->left : t;
            t = t->right;
        }
        p->procs[k] = pr;
    }
    if (withcall)
        p->procs[1]->calls[0] = parse("f(Vx)");
    return m;
}

TEST_F(P2bpTest, BooleanProgramHasTheShapeTheSymbolicBuilderReads)
{
    ggbdata *m = counter(true);
    f2p1INFO(m);
    prg *ip = m->prg;
    std::string before = W(ip->PROG) + W(ip->DLTRANS) + W(ip->procs[0]->trans[0]);
    prg *b = p2bp(ip);
    EXPECT_EQ(W(ip->PROG) + W(ip->DLTRANS) + W(ip->procs[0]->trans[0]), before)
        << "the integer program is not changed";

    EXPECT_EQ(b->BOOLN, 3);
    EXPECT_EQ(b->PRCNT, 2);
    EXPECT_EQ(b->PURETRANS, 1);
    EXPECT_EQ(W(b->VLIST), W(ip->VLIST));
    EXPECT_NE(b->VLIST, ip->VLIST);
    EXPECT_EQ(W(b->PROG->left), W(ip->PROG->left)) << "VAR as it is";
    EXPECT_EQ(b->PROG->right->right->left, nullptr) << "TRANS is empty";
    EXPECT_EQ(W(b->PROG->right->left), "((!1&!2)&!3)") << "INIT encoded";
    ASSERT_NE(b->procs, nullptr);
    EXPECT_EQ(b->procs[2], nullptr);
    EXPECT_EQ(b->procs[0]->ntrans, 2);
    EXPECT_EQ(b->procs[0]->trans[2], nullptr);
    EXPECT_EQ(b->procs[1]->ntrans, 1);
    EXPECT_EQ(W(b->procs[1]->calls[0]), "(f:Vx)") << "calls stay in integer form";
    EXPECT_EQ(b->procs[0]->calls[0], nullptr);
    EXPECT_EQ(W(b->procs[1]->trans[0]), "(^:((((!4|1)&(4|!1))&((!5|2)&(5|!2)))&6))");

    auto anystate = [](int s) { return [s](int k) { return (s >> (k - 1) & 1) != 0; }; };
    for (int s = 0; s < 8; s++)
        EXPECT_TRUE(boolprg::eval(b->VARC, anystate(s))) << "both ranges fill their bits";

    // Every atom of every encoded formula is a Boolean variable number.
    std::function<void(const tree *)> atoms = [&](const tree *t) {
        if (!t)
            return;
        if (t->label[0] >= '0' && t->label[0] <= '9') {
            int k = std::atoi(t->label);
            EXPECT_TRUE(k >= 1 && k <= 6) << t->label;
        }
        EXPECT_EQ(std::strchr("VO+-*/%<>={}BMN", t->label[0]), nullptr) << t->label;
        atoms(t->left);
        atoms(t->right);
    };
    atoms(b->PROG->right);
    atoms(b->VARC);
    atoms(b->DLTRANS);
    for (int k = 0; k < b->PRCNT; k++)
        for (int i = 0; i < b->procs[k]->ntrans; i++)
            atoms(b->procs[k]->trans[i]);
}

TEST_F(P2bpTest, SymbolicProgramOfTheEncodingTakesTheRightSteps)
{
    ggbdata *m = counter(false);
    f2p1INFO(m);
    prg *b = p2bp(m->prg);
    ggt = prg2t(b);
    ASSERT_EQ(ggt->nvars, 3);
    ASSERT_EQ(ggt->ntrs, 3);

    // State (x, b) as the cube over current labels 1, 3 (x) and 5 (b).
    auto state = [](int x, int bv) {
        return TBDcn(TBDap(x & 2 ? 1 : -1), TBDcn(TBDap(x & 1 ? 3 : -3), TBDap(bv ? 5 : -5)));
    };
    auto contains = [](tbd set, tbd s) { return TBDmp(TBDcn(set, s)) == 0; };
    // From (x, b) = (2, 0): the first transition counts to 3, the third sets b.
    tbd image = TBDfw(state(2, 0));
    for (int x = 0; x < 4; x++)
        for (int bv = 0; bv < 2; bv++)
            EXPECT_EQ(contains(image, state(x, bv)), (x == 3 && bv == 0) || (x == 2 && bv == 1)) << x << bv;
    // From (3, 1): back to 0, or b set again.
    image = TBDfw(state(3, 1));
    for (int x = 0; x < 4; x++)
        for (int bv = 0; bv < 2; bv++)
            EXPECT_EQ(contains(image, state(x, bv)), (x == 0 && bv == 1) || (x == 3 && bv == 1)) << x << bv;
    // The initial set is the single state (0, 0).
    for (int x = 0; x < 4; x++)
        for (int bv = 0; bv < 2; bv++)
            EXPECT_EQ(contains(ggt->init, state(x, bv)), x == 0 && bv == 0) << x << bv;
}

} // namespace

namespace {

TEST_F(P2bpTest, RangeConstraintAndDeadlockConditionAreEncoded)
{
    // x : 0..2 in two bits (1 high, 2 low), b : boolean (bit 3); the only
    // transition is enabled when x < 2 and b = 1.
    ggbdata *m = model("x:0..2;b:boolean#^#(Vx<2&Vb=1):(Ox=Vx+1&Ob=Vb)##^");
    f2p1INFO(m);
    prg *b = p2bp(m->prg);
    for (int s = 0; s < 8; s++) {
        int x = (s & 1) * 2 + (s >> 1 & 1), bv = s >> 2 & 1;
        auto atom = [s](int k) { return (s >> (k - 1) & 1) != 0; };
        EXPECT_EQ(boolprg::eval(b->VARC, atom), x <= 2) << x << bv;
        EXPECT_EQ(boolprg::eval(b->DEAD, atom), !(x < 2 && bv == 1)) << x << bv;
        EXPECT_EQ(boolprg::eval(b->DLTRANS->left, atom), !(x < 2 && bv == 1)) << x << bv;
        // The deadlock transition keeps every bit: next bit k + 3 equals bit k.
        for (int t = 0; t < 8; t++) {
            auto step = [s, t](int k) { return ((k <= 3 ? s >> (k - 1) : t >> (k - 4)) & 1) != 0; };
            EXPECT_EQ(boolprg::eval(b->DLTRANS->right, step), s == t) << s << " " << t;
        }
    }
}

} // namespace
