// Test helpers for quantified-formula trees (also used by bench/qbf_bench.cpp,
// so no test framework here): a compact notation to write and show trees, a
// reader of the nested QBF text form, a brute-force evaluator, and a random
// generator of closed, non-prenex formulas.
//
// Notation: a node is "(" kind entries... sub-formulas... ")"; the kind is
// a, e, c or d, the entries are numbers, the sub-formulas nested nodes.
// "(a 1 2 (e 3 (c 1 -3 (d 2 3))))" is for all 1, 2 there is 3 with
// 1 & -3 & (2 | 3). A node with no literal and two sub-formulas is what the
// builders make for a binary AND/OR: child and one chain cell.
#pragma once

#include "solvers/q2nt.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace qmdtest {

// A node with the item list {kind, entries..., 0} and the sub-formulas in
// order: the first as child, each further one in a chain cell.
inline qmdata *node(int kind, const std::vector<int> &entries, const std::vector<qmdata *> &subs = {})
{
    qmdata *x = qmdnew(kind, entries.data(), static_cast<int>(entries.size()));
    qmdata **link = &x->next;
    for (size_t i = 0; i < subs.size(); i++) {
        if (i == 0)
            x->child = subs[0];
        else {
            *link = qmdcell(subs[i]);
            link = &(*link)->next;
        }
    }
    return x;
}

// Parses the notation; throws on a malformed text.
inline qmdata *Q(const std::string &text)
{
    size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            i++;
    };
    auto parse = [&](auto &self) -> qmdata * {
        skip();
        if (i >= text.size() || text[i] != '(')
            throw std::runtime_error("expected ( in " + text);
        i++;
        skip();
        const int kind = text[i++];
        std::vector<int> entries;
        std::vector<qmdata *> subs;
        for (;;) {
            skip();
            if (i >= text.size())
                throw std::runtime_error("unclosed node in " + text);
            if (text[i] == ')') {
                i++;
                break;
            }
            if (text[i] == '(')
                subs.push_back(self(self));
            else {
                size_t used = 0;
                entries.push_back(std::stoi(text.substr(i), &used));
                i += used;
            }
        }
        return node(kind, entries, subs);
    };
    return parse(parse);
}

// The notation of a tree; "-" for a null tree, "[cell]" for a chain cell
// met as a sub-formula (which the builders never make).
inline std::string S(const qmdata *x)
{
    if (x == nullptr)
        return "-";
    if (x->items == nullptr)
        return "[cell]";
    std::string s = "(";
    s += static_cast<char>(x->items[0]);
    for (const int *p = x->items + 1; *p != 0; p++)
        s += " " + std::to_string(*p);
    if (x->child != nullptr)
        s += " " + S(x->child);
    for (const qmdata *c = x->next; c != nullptr; c = c->next)
        s += " " + (c->child != nullptr ? S(c->child) : std::string("[empty]"));
    return s + ")";
}

// Reads one formula in the nested QBF text form from the stream; sets nvars.
// Null on a malformed text.
inline qmdata *readqbf(FILE *f, int &nvars)
{
    std::vector<std::string> lines;
    char buf[1 << 16];
    while (std::fgets(buf, sizeof buf, f) != nullptr) {
        std::string l(buf);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r'))
            l.pop_back();
        lines.push_back(l);
    }
    size_t at = 0;
    auto next = [&]() -> std::string {
        if (at >= lines.size())
            throw std::runtime_error("unexpected end");
        return lines[at++];
    };
    auto numbers = [](const std::string &l, size_t from) {
        std::vector<int> v;
        const char *p = l.c_str() + from;
        char *end;
        for (;;) {
            long x = std::strtol(p, &end, 10);
            if (end == p)
                break;
            v.push_back(static_cast<int>(x));
            p = end;
        }
        return v;
    };
    auto parse = [&](auto &self, const std::string &first) -> qmdata * {
        if (first == "q") {
            qmdata *root = nullptr, **hole = &root;
            std::string l = next();
            while (!l.empty() && (l[0] == 'a' || l[0] == 'e')) {
                std::vector<int> vars = numbers(l, 1);
                *hole = qmdnew(l[0], vars.data(), static_cast<int>(vars.size()));
                hole = &(*hole)->child;
                l = next();
            }
            if (l != "/q") {
                *hole = self(self, l);
                if (next() != "/q")
                    throw std::runtime_error("expected /q");
            }
            return root;
        }
        if (first == "c" || first == "d") {
            std::vector<int> lits = numbers(next(), 0);
            for (int x : numbers(next(), 0))
                lits.push_back(-x);
            std::vector<qmdata *> subs;
            for (std::string l = next(); l != "/" + first; l = next())
                subs.push_back(self(self, l));
            return node(first[0], lits, subs);
        }
        throw std::runtime_error("unexpected line " + first);
    };
    try {
        if (next() != "QBF")
            return nullptr;
        nvars = std::stoi(next());
        std::string l = next();
        return l == "QBF" ? nullptr : parse(parse, l);
    } catch (const std::exception &) {
        return nullptr;
    }
}

// Truth of a closed formula by enumerating every block; val[v] holds the
// value of variable v while its block is enumerated. A literal of a variable
// bound by no enclosing block throws.
inline bool evaluate(const qmdata *x, std::vector<int> &val)
{
    const int kind = x->items[0];
    if (kind == 'a' || kind == 'e') {
        std::vector<int> vars;
        for (const int *p = x->items + 1; *p != 0; p++)
            vars.push_back(*p);
        const int n = static_cast<int>(vars.size());
        std::vector<int> saved;
        for (int v : vars)
            saved.push_back(val[v]);
        bool result = kind == 'a';
        for (long m = 0; m < (1L << n); m++) {
            for (int i = 0; i < n; i++)
                val[vars[i]] = (m >> i) & 1;
            const bool b = evaluate(x->child, val);
            if (kind == 'a' ? !b : b) {
                result = !result;
                break;
            }
        }
        for (int i = 0; i < n; i++)
            val[vars[i]] = saved[i];
        return result;
    }
    const bool conj = kind == 'c';
    for (const int *p = x->items + 1; *p != 0; p++) {
        const int v = std::abs(*p);
        if (val[v] < 0)
            throw std::runtime_error("free variable");
        const bool b = (*p > 0) == (val[v] == 1);
        if (b != conj)
            return b;
    }
    if (x->child != nullptr && evaluate(x->child, val) != conj)
        return !conj;
    for (const qmdata *c = x->next; c != nullptr; c = c->next)
        if (c->child != nullptr && evaluate(c->child, val) != conj)
            return !conj;
    return conj;
}

inline bool evaluate(const qmdata *x, int nvars)
{
    std::vector<int> val(nvars + 1, -1);
    return evaluate(x, val);
}

// Random closed formulas: blocks anywhere under AND/OR nodes, every variable
// bound by exactly one block and used only inside it, repeated and
// complementary literals, the constants d(x, -x) and c(x, -x) over a
// variable in scope, and binary nodes as the builders make them.
struct gen {
    std::mt19937 rng;
    int maxvars;      // variables in all
    int maxdepth;     // nesting of nodes
    int maxblock;     // variables of one block
    int maxlits;      // literals of one AND/OR node
    int nvars = 0;    // variables used so far

    gen(unsigned seed, int maxvars_ = 10, int maxdepth_ = 5, int maxblock_ = 3, int maxlits_ = 3)
        : rng(seed), maxvars(maxvars_), maxdepth(maxdepth_), maxblock(maxblock_), maxlits(maxlits_)
    {
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    qmdata *block(std::vector<int> &scope, int depth)
    {
        const int kind = pick(2) ? 'a' : 'e';
        std::vector<int> vars;
        const int n = 1 + pick(maxblock);
        for (int i = 0; i < n && nvars < maxvars; i++)
            vars.push_back(++nvars);
        if (vars.empty())
            return matrix(scope, depth);
        const size_t mark = scope.size();
        scope.insert(scope.end(), vars.begin(), vars.end());
        qmdata *body = pick(4) == 0 && depth < maxdepth ? block(scope, depth + 1) : matrix(scope, depth + 1);
        scope.resize(mark);
        return node(kind, vars, {body});
    }

    int literal(const std::vector<int> &scope)
    {
        const int v = scope[pick(static_cast<int>(scope.size()))];
        return pick(2) ? v : -v;
    }

    qmdata *matrix(std::vector<int> &scope, int depth)
    {
        const int kind = pick(2) ? 'c' : 'd';
        const int shape = pick(10);
        if (shape == 0) {
            const int v = std::abs(literal(scope));
            return node(pick(2) ? 'c' : 'd', {v, -v}); // a constant
        }
        std::vector<int> lits;
        const int nl = pick(maxlits + 1);
        for (int i = 0; i < nl; i++) {
            const int r = pick(6);
            if (r == 0 && !lits.empty())
                lits.push_back(lits[pick(static_cast<int>(lits.size()))]);
            else if (r == 1 && !lits.empty())
                lits.push_back(-lits[pick(static_cast<int>(lits.size()))]);
            else
                lits.push_back(literal(scope));
        }
        std::vector<qmdata *> subs;
        if (depth < maxdepth) {
            const int ns = shape <= 2 ? 2 : pick(3);
            for (int i = 0; i < ns; i++)
                subs.push_back(pick(3) == 0 ? block(scope, depth + 1) : matrix(scope, depth + 1));
        }
        if (shape <= 2)
            lits.clear(); // binary node without literals
        if (lits.empty() && subs.empty())
            lits.push_back(literal(scope));
        return node(kind, lits, subs);
    }

    // A closed formula; nvars holds its variable count afterwards.
    qmdata *formula()
    {
        nvars = 0;
        std::vector<int> scope;
        return block(scope, 0);
    }
};

// A random prenex formula: nblocks blocks of alternating kinds (the first
// one random) over the variables 1..nvars in order, and as matrix an AND of
// nclauses OR nodes of 1..width literals, one in five with an AND of two
// literals as a sub-formula.
inline qmdata *prenex(unsigned seed, int nvars, int nclauses, int nblocks, int width)
{
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto literal = [&] {
        const int v = 1 + pick(nvars);
        return pick(2) ? v : -v;
    };
    std::vector<qmdata *> clauses;
    for (int c = 0; c < nclauses; c++) {
        std::vector<int> lits;
        for (int k = 1 + pick(width); k > 0; k--)
            lits.push_back(literal());
        if (pick(5) == 0)
            clauses.push_back(node('d', lits, {node('c', {literal(), literal()})}));
        else
            clauses.push_back(node('d', lits));
    }
    qmdata *f = node('c', {}, clauses);
    const int first = pick(2);
    for (int b = nblocks - 1; b >= 0; b--) {
        std::vector<int> vars;
        for (int v = b * nvars / nblocks + 1; v <= (b + 1) * nvars / nblocks; v++)
            vars.push_back(v);
        if (!vars.empty())
            f = node((b + first) % 2 ? 'a' : 'e', vars, {f});
    }
    return f;
}

} // namespace qmdtest
