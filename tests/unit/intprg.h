// Test helpers for integer-level program trees after the rewriting passes:
// parsing from text and writing in compact form (those of treetest.h), and
// an evaluator of formulas over a current and a next state, so that tests
// can compare a rewritten transition with what it is meant to do on every
// pair of states.
#pragma once

#include "cli/main.h"
#include "base/tree.h"
#include "filetest.h"
#include "treetest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace intprg {

using treetest::T;
using treetest::W;

// Runs `body` with the main log on a scratch file; returns what was logged.
inline std::string logged(const std::function<void()> &body) { return filetest::logged(qeblog, body); }

// The sections of a program tree.
inline tree *VARof(tree *p) { return p->left; }
inline tree *INITof(tree *p) { return p->right->left; }
inline tree *TRANSof(tree *p) { return p->right->right->left; }
inline tree *SPECof(tree *p) { return p->right->right->right->right; }

using treetest::elements;

using intstate = std::map<std::string, int64_t>;

// The value of a formula: V and O leaves read the current and the next
// state, numbers, "^" and "_", arithmetic ("-" floored at 0), relations,
// "&", "|", "!", and the selections "N" (value where the condition holds,
// else 0) and "M" (bitwise union).  A name missing from its state fails the
// test and reads 0.
inline int64_t ieval(const tree *t, const intstate &cur, const intstate &next)
{
    if (!t) {
        ADD_FAILURE() << "missing operand";
        return 0;
    }
    const char *l = t->label;
    if (!t->left && !t->right) {
        if (l[0] >= '0' && l[0] <= '9')
            return std::stoll(l);
        if (!std::strcmp(l, "^"))
            return 1;
        if (!std::strcmp(l, "_"))
            return 0;
        const intstate &s = l[0] == 'V' ? cur : next;
        auto it = s.find(l + 1);
        if ((l[0] != 'V' && l[0] != 'O') || it == s.end()) {
            ADD_FAILURE() << "unknown leaf " << l;
            return 0;
        }
        return it->second;
    }
    if (l[0] == '!' && !t->left)
        return !ieval(t->right, cur, next);
    int64_t a = ieval(t->left, cur, next);
    if (l[0] == '&' && !a)
        return 0;
    if (l[0] == '|' && a)
        return 1;
    int64_t b = ieval(t->right, cur, next);
    switch (l[0]) {
    case '&': return b != 0;
    case '|': return b != 0;
    case '+': return a + b;
    case '-': return a > b ? a - b : 0;
    case '*': return a * b;
    case '/': return b ? a / b : 0;
    case '%': return b ? a % b : a;
    case '<': return a < b;
    case '=': return a == b;
    case '>': return a > b;
    case 'B': return a != b;
    case '{': return a <= b;
    case '}': return a >= b;
    case 'N': return a ? b : 0;
    case 'M': return a | b;
    default: ADD_FAILURE() << "unknown operator " << l; return 0;
    }
}

// Calls f on every assignment of values lo..hi to the names.
inline void eachstate(const std::vector<std::string> &names, int64_t lo, int64_t hi,
                      const std::function<void(const intstate &)> &f)
{
    intstate s;
    for (const std::string &n : names)
        s[n] = lo;
    for (;;) {
        f(s);
        size_t k = 0;
        while (k < names.size() && s[names[k]] == hi)
            s[names[k++]] = lo;
        if (k == names.size())
            return;
        s[names[k]]++;
    }
}

// For every current state of the names over lo..hi, the next states the
// transition allows must be exactly those `expect` lists.
inline void checktransition(const tree *t, const std::vector<std::string> &names, int64_t lo,
                            int64_t hi,
                            const std::function<std::vector<intstate>(const intstate &)> &expect)
{
    eachstate(names, lo, hi, [&](const intstate &cur) {
        std::set<intstate> got;
        if (ieval(t->left, cur, {}))
            eachstate(names, lo, hi, [&](const intstate &next) {
                if (ieval(t->right, cur, next))
                    got.insert(next);
            });
        std::vector<intstate> e = expect(cur);
        std::set<intstate> want(e.begin(), e.end());
        ASSERT_EQ(got, want) << "transition " << W(t);
    });
}

// The state with some values changed.
inline intstate with(intstate s, const intstate &changes)
{
    for (const auto &[k, v] : changes)
        s[k] = v;
    return s;
}

}  // namespace intprg
