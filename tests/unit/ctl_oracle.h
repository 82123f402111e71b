// Test oracle: an explicit-state fair-CTL checker for Boolean programs. It
// enumerates the 2^n states of a Boolean program (bit k-1 of a state is
// variable k), builds the successor lists from the process table, and decides
// state formulas by graph search: backward search for E X, E F, E U, strongly
// connected components for E G (with fairness: a component that meets every
// fairness set). It shares nothing with the symbolic engine but the formula
// evaluator of boolprg.h, so the two can be compared on the same programs.
//
// Semantics (the engine's):
// - Fair states: those from which a fair path starts (an infinite path that
//   visits every fairness set infinitely often); every state when the program
//   has no fairness sets.
// - E X q: some successor satisfies q and is fair.
// - E [p U q]: a finite path whose last state satisfies q and is fair and
//   whose earlier states satisfy p; E F q is E [true U q].
// - E G q: an infinite path (a fair one under fairness) along which q holds.
// - E [p R q]: E G q, or E [q U (p & q)].
// - A g is the negation of E of the negation of g.
// - A property holds when every initial state satisfies it, except that a
//   top-level E F q checked with a non-negative algorithm code only counts
//   the fair initial states.
#pragma once

#include "boolprg.h"
#include "base/tree.h"
#include "program/f2p.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ctloracle {

using stateset = std::vector<bool>;

struct model {
    int n = 0;
    std::vector<std::vector<int>> succ; // successors by state
    stateset init;
    std::vector<stateset> fair; // the fairness sets; none: no fairness
};

inline stateset allstates(const model &m, bool v) { return stateset(m.succ.size(), v); }

// The states of a propositional formula over the current atoms.
inline stateset propset(int n, const tree *f)
{
    stateset S((size_t)1 << n);
    for (size_t s = 0; s < S.size(); s++)
        S[s] = boolprg::eval(f, [&](int k) { return (s >> (k - 1) & 1) != 0; });
    return S;
}

// The explicit model of a Boolean program: INIT (a formula or a ";" list read
// as a conjunction, or all states when absent), the FAIRNESS list and the
// transitions ":"(guard, body) of every process.
inline model frombool(const prg *p)
{
    model m;
    m.n = p->BOOLN;
    const size_t N = (size_t)1 << m.n;
    const tree *init = p->PROG->right->left;
    const tree *fairness = p->PROG->right->right->right->left;

    m.init = stateset(N, true);
    for (const tree *t = init; t; t = std::string(t->label) == ";" ? t->right : nullptr) {
        stateset S = propset(m.n, std::string(t->label) == ";" ? t->left : t);
        for (size_t s = 0; s < N; s++)
            m.init[s] = m.init[s] && S[s];
    }
    for (const tree *t = fairness; t; t = std::string(t->label) == ";" ? t->right : nullptr)
        m.fair.push_back(propset(m.n, std::string(t->label) == ";" ? t->left : t));

    m.succ.assign(N, {});
    for (int k = 0; k < p->PRCNT; k++) {
        const proc *pr = p->procs[k];
        for (int i = 0; i < pr->ntrans; i++) {
            const tree *t = pr->trans[i];
            for (size_t s = 0; s < N; s++)
                for (size_t u = 0; u < N; u++) {
                    auto value = [&](int a) {
                        return a <= m.n ? (s >> (a - 1) & 1) != 0 : (u >> (a - m.n - 1) & 1) != 0;
                    };
                    if (boolprg::eval(t->left, value) && boolprg::eval(t->right, value))
                        m.succ[s].push_back((int)u);
                }
        }
    }
    for (auto &v : m.succ) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    }
    return m;
}

inline stateset complement(const stateset &a)
{
    stateset r(a.size());
    for (size_t i = 0; i < a.size(); i++)
        r[i] = !a[i];
    return r;
}

inline stateset meet(const stateset &a, const stateset &b)
{
    stateset r(a.size());
    for (size_t i = 0; i < a.size(); i++)
        r[i] = a[i] && b[i];
    return r;
}

inline stateset unite(const stateset &a, const stateset &b)
{
    stateset r(a.size());
    for (size_t i = 0; i < a.size(); i++)
        r[i] = a[i] || b[i];
    return r;
}

// Whether a holds no state.
inline bool empty(const stateset &a) { return std::find(a.begin(), a.end(), true) == a.end(); }

// Whether a and b share a state.
inline bool meets(const stateset &a, const stateset &b) { return !empty(meet(a, b)); }

// The states of `within` that reach a state of `goal` along a path inside
// `within` (goal states count when they lie in `within`).
inline stateset reach(const model &m, const stateset &within, const stateset &goal)
{
    const size_t N = m.succ.size();
    std::vector<std::vector<int>> pred(N);
    for (size_t s = 0; s < N; s++)
        for (int u : m.succ[s])
            pred[(size_t)u].push_back((int)s);
    stateset r(N);
    std::vector<int> work;
    for (size_t s = 0; s < N; s++)
        if (goal[s] && within[s]) {
            r[s] = true;
            work.push_back((int)s);
        }
    while (!work.empty()) {
        int u = work.back();
        work.pop_back();
        for (int s : pred[(size_t)u])
            if (within[(size_t)s] && !r[(size_t)s]) {
                r[(size_t)s] = true;
                work.push_back(s);
            }
    }
    return r;
}

// The states of Q from which an infinite path inside Q starts that visits
// every fairness set infinitely often: those that reach, inside Q, a strongly
// connected component of the graph restricted to Q that has an edge and meets
// every fairness set.
inline stateset eg(const model &m, const stateset &Q)
{
    const int N = (int)m.succ.size();
    std::vector<int> index(N, -1), low(N, 0), comp(N, -1);
    std::vector<bool> onstack(N);
    std::vector<int> stack;
    int counter = 0, ncomp = 0;
    std::function<void(int)> visit = [&](int v) {
        index[v] = low[v] = counter++;
        stack.push_back(v);
        onstack[v] = true;
        for (int w : m.succ[v]) {
            if (!Q[w])
                continue;
            if (index[w] < 0) {
                visit(w);
                low[v] = std::min(low[v], low[w]);
            } else if (onstack[w])
                low[v] = std::min(low[v], index[w]);
        }
        if (low[v] == index[v]) {
            int w;
            do {
                w = stack.back();
                stack.pop_back();
                onstack[w] = false;
                comp[w] = ncomp;
            } while (w != v);
            ncomp++;
        }
    };
    for (int v = 0; v < N; v++)
        if (Q[v] && index[v] < 0)
            visit(v);

    std::vector<bool> hasedge(ncomp);
    std::vector<std::vector<bool>> meets(ncomp, std::vector<bool>(m.fair.size()));
    for (int v = 0; v < N; v++) {
        if (!Q[v])
            continue;
        for (int w : m.succ[v])
            if (Q[w] && comp[w] == comp[v])
                hasedge[comp[v]] = true;
        for (size_t i = 0; i < m.fair.size(); i++)
            if (m.fair[i][v])
                meets[comp[v]][i] = true;
    }
    stateset good((size_t)N);
    for (int v = 0; v < N; v++)
        if (Q[v] && hasedge[comp[v]] &&
            std::all_of(meets[comp[v]].begin(), meets[comp[v]].end(), [](bool b) { return b; }))
            good[v] = true;
    return reach(m, Q, good);
}

inline stateset fairstates(const model &m) { return m.fair.empty() ? allstates(m, true) : eg(m, allstates(m, true)); }

inline stateset ex(const model &m, const stateset &Q)
{
    stateset target = meet(Q, fairstates(m)), r(Q.size());
    for (size_t s = 0; s < Q.size(); s++)
        for (int u : m.succ[s])
            if (target[(size_t)u])
                r[s] = true;
    return r;
}

inline stateset eu(const model &m, const stateset &P, const stateset &Q)
{
    stateset goal = meet(Q, fairstates(m));
    return reach(m, unite(P, goal), goal);
}

inline stateset er(const model &m, const stateset &P, const stateset &Q)
{
    return unite(eg(m, Q), eu(m, Q, meet(P, Q)));
}

inline char op(const tree *t) { return t ? t->label[0] : '\0'; }

inline stateset sat(const model &m, const tree *f);

// E g, or E of the negation of g when neg is set.
inline stateset epath(const model &m, const tree *g, bool neg)
{
    while (op(g) == '!') {
        g = g->right;
        neg = !neg;
    }
    auto arg = [&](const tree *f) { return neg ? complement(sat(m, f)) : sat(m, f); };
    switch (op(g)) {
    case 'X':
        return ex(m, arg(g->right));
    case 'F':
        return neg ? eg(m, arg(g->right)) : eu(m, allstates(m, true), arg(g->right));
    case 'G':
        return neg ? eu(m, allstates(m, true), arg(g->right)) : eg(m, arg(g->right));
    case 'U':
        return neg ? er(m, arg(g->left), arg(g->right)) : eu(m, arg(g->left), arg(g->right));
    case 'R':
        return neg ? eu(m, arg(g->left), arg(g->right)) : er(m, arg(g->left), arg(g->right));
    default:
        throw std::invalid_argument("not a path formula");
    }
}

// The states satisfying a state formula.
inline stateset sat(const model &m, const tree *f)
{
    switch (op(f)) {
    case '!':
        return complement(sat(m, f->right));
    case '&':
        return meet(sat(m, f->left), sat(m, f->right));
    case '|':
        return unite(sat(m, f->left), sat(m, f->right));
    case 'E':
        return epath(m, f->right, false);
    case 'A':
        return complement(epath(m, f->right, true));
    default:
        return propset(m.n, f);
    }
}

// 1 when the property holds, else 0.
inline int verdict(const model &m, const tree *property, int alg)
{
    stateset S = sat(m, property);
    stateset start = m.init;
    if (alg >= 0 && op(property) == 'E' && op(property->right) == 'F')
        start = meet(start, fairstates(m));
    for (size_t s = 0; s < S.size(); s++)
        if (start[s] && !S[s])
            return 0;
    return 1;
}

// The verdicts of the two readings of a property, "1"/"0" each: with the
// fair start states of E F (alg 11) and without (alg -1); "x" for a
// property the checker does not take.
inline std::string verdicts(const model &m, const tree *property)
{
    std::string answer;
    for (int alg : {11, -1}) {
        try {
            answer += verdict(m, property, alg) ? '1' : '0';
        } catch (const std::invalid_argument &) {
            answer += 'x';
        }
    }
    return answer;
}

} // namespace ctloracle
