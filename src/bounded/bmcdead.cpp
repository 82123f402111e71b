// States without successor on the bounded road.  A bounded encoding reads a
// path quantifier over paths of k steps: where a reachable state has no
// successor, a path through it cannot be made long enough, an A-formula then
// holds vacuously on it and an E-formula fails.  Before such a verdict is
// given, bmcconfirm asks whether a state without successor is reachable
// within the depth the encoding looks at; if one is, the run ends undecided
// with a line that says so.
//
// "No step enabled" is a condition over the current state: the transition
// relation with its next-state atoms eliminated existentially (deadcondition:
// Shannon expansion of the atoms of each group of conjuncts that share them,
// disjunctions taken apart first, within a budget of nodes).  A definition
// atom of the arithmetic circuits that reads only the current state is a
// function of that state: the elimination keeps it like a current-state
// atom, and the query gives it its defining clauses at each state.  The query is
// then one clause set: a path from an initial state whose steps are real
// transitions until a state in which no step is enabled.  A relation that the
// elimination cannot reduce within its budget is asked as a quantified
// formula instead (for all next states, no transition leads there), decided by
// the internal QBF solver.
//
// The query writes the solver's work files like any other encoding; they are
// put back as they were afterwards, so that the verdict's own encoding and
// model ("logvbs.tmp", "logsat.tmp", "logsat.cex") stay for the
// counterexample file and for the user.  Called by the bounded checking
// driver (bmc.cpp).
#include "bounded/bmc.h"

#include "base/context.h"
#include "bounded/bdef.h"
#include "base/util.h"
#include "bounded/bp2q.h"
#include "bounded/bp2q_util.h"
#include "bounded/bp2s.h"
#include "bounded/bp2s_util.h"
#include "program/f2p.h"
#include "formula/tlf.h"
#include "solvers/qbf.h"
#include "solvers/satis.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

using namespace bp2sutil;

/* ---------------------------------------------------------------------
   Elimination of the next-state atoms
   --------------------------------------------------------------------- */

namespace {

// Nodes the elimination may build before it gives up.
constexpr long long ELIMBUDGET = 4000000;

// The number of an atom's label (its leading digits), 0 for any other node.
int atomnum(const tree *t)
{
    if (!isnum(t))
        return 0;
    long long v = 0;
    for (const char *s = t->label; isdigitc(*s); s++) {
        v = v * 10 + (*s - '0');
        if (v > INT_MAX)
            return -1;
    }
    return static_cast<int>(v);
}

// The atom of a literal (an atom or "!" over an atom), 0 otherwise.
int literalatom(const tree *t)
{
    if (isop(t, '!'))
        return atomnum(t->right);
    return atomnum(t);
}

bool istrue(const tree *t) { return isop(t, '^'); }
bool isfalse(const tree *t) { return isop(t, '_'); }

struct eliminator {
    int n;                    // current-state atoms 1..n, next-state atoms n+1..2n
    long long left = ELIMBUDGET;
    bool failed = false;

    // A definition atom that reads no next-state atom.
    static bool currentdef(int a)
    {
        bool next = true;
        return BDEFformula(a, &next) && !next;
    }

    tree *count(tree *t)
    {
        if (--left < 0)
            failed = true;
        return t;
    }

    // The next-state atoms of f (sorted, without repeats); an atom beyond the
    // next state that is not a definition over the current state, or a node
    // the elimination does not know, fails it.
    std::vector<int> nexts(const tree *f)
    {
        std::vector<int> r;
        treeeach(f, [&](const tree *x) {
            int a = atomnum(x);
            if (a < 0 || (a > 2 * n && !currentdef(a)) ||
                (!a && !isop(x, '&') && !isop(x, '|') && !isop(x, '!') && !istrue(x) && !isfalse(x)))
                failed = true;
            else if (a > n && a <= 2 * n)
                r.push_back(a);
            return !failed && a == 0;
        });
        std::sort(r.begin(), r.end());
        r.erase(std::unique(r.begin(), r.end()), r.end());
        return r;
    }

    tree *copy(const tree *f)
    {
        tree *c = treecopy(f);
        treeeach(c, [&](const tree *) {
            --left;
            return true;
        });
        if (left < 0)
            failed = true;
        return c;
    }

    static bool complementary(const tree *a, const tree *b)
    {
        int x = literalatom(a), y = literalatom(b);
        return x > 0 && x == y && isop(a, '!') != isop(b, '!');
    }
    static bool sameliteral(const tree *a, const tree *b)
    {
        int x = literalatom(a), y = literalatom(b);
        return x > 0 && x == y && isop(a, '!') == isop(b, '!');
    }

    // a & b (isand) or a | b with the constants and the literal rules
    // folded; both operands are consumed.
    tree *junction(tree *a, tree *b, bool isand)
    {
        char zero = isand ? '_' : '^', unit = isand ? '^' : '_';
        if (isop(a, zero) || isop(b, unit)) {
            treefree(b);
            return a;
        }
        if (isop(b, zero) || isop(a, unit)) {
            treefree(a);
            return b;
        }
        if (complementary(a, b)) {
            treefree(a);
            treefree(b);
            return treeconst(!isand);
        }
        if (sameliteral(a, b)) {
            treefree(b);
            return a;
        }
        return count(mk(isand ? '&' : '|', a, b));
    }
    tree *conj(tree *a, tree *b) { return junction(a, b, true); }
    tree *disj(tree *a, tree *b) { return junction(a, b, false); }

    // f with the atom a set to v, folded.
    tree *subst(const tree *f, int a, bool v)
    {
        if (failed)
            return treeconst(0);
        if (atomnum(f) == a)
            return treeconst(v);
        if (isop(f, '!') && atomnum(f->right) == a)
            return treeconst(!v);
        if (isop(f, '&') || isop(f, '|')) {
            std::vector<const tree *> ops;
            chainoperands(f, f->label[0], ops);
            bool isand = isop(f, '&');
            tree *r = treeconst(isand);
            for (const tree *o : ops) {
                tree *s = subst(o, a, v);
                r = junction(r, s, isand);
                if (isand ? isfalse(r) : istrue(r))
                    break;
            }
            return r;
        }
        return copy(f);
    }

    // There exist next-state atoms with f: a new formula over the current
    // state.
    tree *exists(const tree *f)
    {
        if (failed)
            return treeconst(0);
        std::vector<int> nx = nexts(f);
        if (failed)
            return treeconst(0);
        if (nx.empty())
            return copy(f);
        if (literalatom(f) > n && literalatom(f) <= 2 * n)
            return treeconst(1);
        if (isop(f, '|')) {
            std::vector<const tree *> ops;
            chainoperands(f, '|', ops);
            tree *r = treeconst(0);
            for (const tree *o : ops) {
                r = disj(r, exists(o));
                if (istrue(r) || failed)
                    break;
            }
            return r;
        }
        if (!isop(f, '&')) {
            failed = true;
            return treeconst(0);
        }
        std::vector<const tree *> ops;
        chainoperands(f, '&', ops);
        // Conjuncts that share next-state atoms form one group; the groups
        // are eliminated one by one.
        std::vector<std::vector<int>> atoms(ops.size());
        std::unordered_map<int, int> parent;  // union-find over atoms
        auto find = [&](int x) {
            while (parent[x] != x)
                x = parent[x] = parent[parent[x]];
            return x;
        };
        tree *r = treeconst(1);
        for (size_t i = 0; i < ops.size(); i++) {
            atoms[i] = nexts(ops[i]);
            if (atoms[i].empty()) {
                r = conj(r, copy(ops[i]));
                continue;
            }
            for (int a : atoms[i])
                if (!parent.count(a))
                    parent[a] = a;
            for (size_t j = 1; j < atoms[i].size(); j++)
                parent[find(atoms[i][j])] = find(atoms[i][0]);
        }
        std::unordered_map<int, std::vector<const tree *>> groups;
        std::vector<int> order;
        for (size_t i = 0; i < ops.size(); i++)
            if (!atoms[i].empty()) {
                int g = find(atoms[i][0]);
                if (!groups.count(g))
                    order.push_back(g);
                groups[g].push_back(ops[i]);
            }
        for (int g : order) {
            if (isfalse(r) || failed)
                break;
            r = conj(r, group(groups[g]));
        }
        return r;
    }

    // There exist the next-state atoms of a group of conjuncts.
    tree *group(const std::vector<const tree *> &ops)
    {
        if (ops.size() == 1)
            return exists(ops[0]);
        // Shannon expansion on the atom that the fewest conjuncts share.
        std::unordered_map<int, int> uses;
        for (const tree *o : ops)
            for (int a : nexts(o))
                uses[a]++;
        int best = 0;
        for (auto [a, c] : uses)
            if (best == 0 || c < uses[best] || (c == uses[best] && a < best))
                best = a;
        tree *branch[2];
        for (int v = 0; v <= 1; v++) {
            tree *g = treeconst(1);
            for (const tree *o : ops) {
                g = conj(g, subst(o, best, v));
                if (isfalse(g))
                    break;
            }
            branch[v] = exists(g);
            treefree(g);
        }
        return disj(branch[0], branch[1]);
    }
};

}  // namespace

// True when f names a definition atom (past 2n): an atom that stands for a
// formula over the current and the next state, not a free variable.
bool namesdefinitions(const tree *f, int n)
{
    bool defs = false;
    if (f)
        treeeach(f, [&](const tree *x) {
            int a = atomnum(x);
            if (a < 0 || a > 2 * n)
                defs = true;
            return !defs;
        });
    return defs;
}

tree *deadcondition(const tree *trans, int n)
{
    if (!trans)
        return treeconst(1);
    // The relation as the encoding gives it is in negation normal form; any
    // other is normalised on a copy first.
    bool nnf = true;
    treeeach(trans, [&](const tree *x) {
        if (isop(x, '!') && !atomnum(x->right))
            nnf = false;
        return nnf;
    });
    tree *copy = nnf ? nullptr : TLFnnf(treecopy(trans));
    eliminator e{n};
    tree *enabled = e.exists(copy ? copy : trans);
    treefree(copy);
    if (e.failed) {
        treefree(enabled);
        return nullptr;
    }
    return TLFnnf(treecompose("!", nullptr, enabled));
}

int propdepth(const tree *property)
{
    if (!property)
        return 0;
    int below = std::max(propdepth(property->left), propdepth(property->right));
    return below + ((isop(property, 'A') || isop(property, 'E')) ? 1 : 0);
}

/* ---------------------------------------------------------------------
   The query
   --------------------------------------------------------------------- */

namespace {

const tree *sectionof(const tree *program, int i)
{
    tree **t = PROGsection(const_cast<tree *>(program), i);
    return t ? *t : nullptr;
}

// The work files of the solvers, kept while the query runs and put back
// afterwards (a file that did not exist is removed again).
struct workfiles {
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    workfiles()
    {
        for (const char *name : {"logvbs.tmp", "logsat.tmp", "logsat.cex"}) {
            std::ifstream in(name, std::ios::binary);
            if (!in) {
                saved.emplace_back(name, std::nullopt);
                continue;
            }
            std::ostringstream s;
            s << in.rdbuf();
            saved.emplace_back(name, s.str());
        }
    }
    ~workfiles()
    {
        for (auto &[name, text] : saved) {
            std::remove(name.c_str());
            if (!text)
                continue;
            if (FILE *f = std::fopen(name.c_str(), "wb")) {
                std::fwrite(text->data(), 1, text->size(), f);
                std::fclose(f);
            }
        }
    }
};

// The model of the last satisfiable clause set in "logsat.cex", by
// variable; empty when there is none.
std::vector<char> readmodel(int nvars)
{
    std::ifstream in("logsat.cex");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("SAT", 0) == 0)
            break;
    std::vector<char> v;
    if (!in || !std::getline(in, line))
        return v;
    v.assign(static_cast<size_t>(nvars) + 1, 0);
    std::istringstream s(line);
    long long x;
    int seen = 0;
    while (s >> x && x != 0)
        if (x <= nvars && -x <= nvars) {
            v[static_cast<size_t>(x < 0 ? -x : x)] = x > 0;
            seen++;
        }
    if (seen < nvars)
        v.clear();
    return v;
}

// The value of a formula over the atoms 1..n of state s of a model; a
// definition atom (over the current state) is the value of its formula,
// each one worked out once.
struct evaluator {
    const std::vector<char> &model;
    int n, s;
    std::unordered_map<int, bool> defs;

    bool operator()(const tree *f)
    {
        if (istrue(f))
            return true;
        if (isfalse(f))
            return false;
        if (isop(f, '!'))
            return !(*this)(f->right);
        if (isop(f, '&'))
            return (*this)(f->left) && (*this)(f->right);
        if (isop(f, '|'))
            return (*this)(f->left) || (*this)(f->right);
        int a = atomnum(f);
        if (a > 2 * n) {
            auto it = defs.find(a);
            if (it != defs.end())
                return it->second;
            const tree *d = BDEFformula(a);
            bool value = d && (*this)(d);
            defs.emplace(a, value);
            return value;
        }
        long long v = static_cast<long long>(s) * n + a;
        return v >= 1 && v < static_cast<long long>(model.size()) && model[static_cast<size_t>(v)];
    }
};

bool evaluate(const tree *f, const std::vector<char> &model, int n, int s)
{
    return evaluator{model, n, s, {}}(f);
}

// Decides a clause set with the SAT solver of the options: 1 satisfiable,
// 0 unsatisfiable, -1 no answer.
int decide(cnfmodel *cnf)
{
    int a = SOLVEdecide(op0.satsolver, cnf);
    return a < 0 ? -1 : a;
}

// A path of at most J steps from an initial state to a state where the
// condition `dead` holds, every step before it a transition, as a clause
// set over the states 0..J: INIT on state 0; for each step i a selector
// a_i with a_i -> T(s_i, s_{i+1}); for each state j a selector d_j with
// d_j -> dead(s_j); d_i | a_i for each step; some d_j.  TRANS and the
// condition are converted once and their clauses shifted onto each step
// and state, as the unrolled system of the ordinary encodings is.
cnfmodel *deadpath(const tree *program, const tree *dead, int n, int J)
{
    const tree *init = sectionof(program, 1), *trans = sectionof(program, 2);
    long long B = static_cast<long long>(J + 1) * n;
    intbuf out;
    // A block over the states 0 and 1 (under the selector s, when not 0) as
    // clauses above top: the definitions it names first, each one variable
    // with its defining clauses.
    auto block = [&](tree *f, long long s, long long top, intbuf &to) {
        int t = static_cast<int>(top);
        if (BDEFany())
            t = BDEFblock(f, 0, n, t, to);
        if (s)
            f = mk('|', mk('!', nullptr, treenum(static_cast<int>(s))), f);
        return static_cast<long long>(CNFnnf2cnf(f, t, to));
    };
    long long top0 = init ? block(treecopy(init), 0, B, out) : B;
    // The step template over the states 0 and 1, its selector first.
    intbuf step;
    long long a = top0 + 1;
    long long top1 = block(trans ? treecopy(trans) : treeconst(0), a, a, step);
    long long DT = top1 - top0;
    // The condition template over state 0, its selector first.
    long long base = top0 + J * DT;
    if (base + 1 > INT_MAX)
        fatal("bp2s variable");
    intbuf cond;
    long long d = base + 1;
    long long top2 = block(treecopy(dead), d, d, cond);
    long long DD = top2 - base;
    long long highest = base + (J + 1) * DD;
    if (highest > INT_MAX)
        fatal("bp2s variable");
    auto copyshifted = [&](const intbuf &tpl, long long lim, long long sshift, long long dshift) {
        for (size_t x = 0; x < tpl.n; x++) {
            long long v = tpl.v[x], m = v < 0 ? -v : v;
            if (v == 0)
                out.push(0);
            else
                out.push(static_cast<int>((m <= lim ? m + sshift : m + dshift) * (v < 0 ? -1 : 1)));
        }
    };
    for (int i = 0; i < J; i++) {
        copyshifted(step, 2LL * n, static_cast<long long>(i) * n, i * DT);
        out.push(static_cast<int>(d + i * DD));
        out.push(static_cast<int>(a + i * DT));
        out.push(0);
    }
    for (int j = 0; j <= J; j++)
        copyshifted(cond, n, static_cast<long long>(j) * n, j * DD);
    for (int j = 0; j <= J; j++)
        out.push(static_cast<int>(d + j * DD));
    out.push(0);
    int nints = static_cast<int>(out.n), zeros = out.zeros;
    return new cnfmodel{static_cast<int>(highest), zeros, nints, out.release()};
}

// The same question as a quantified formula, for a relation whose
// next-state atoms could not be eliminated: states s_0..s_J and flags x_i
// exist such that s_0 is initial, each x_i or a step from s_i to s_{i+1},
// some x_i, and for all states u_i no step leads from a flagged s_i to u_i.
int deadpathqbf(const tree *program, int n, int J)
{
    const tree *init = sectionof(program, 1), *trans = sectionof(program, 2);
    int S = (J + 1) * n;  // s_i at i*n, u_i at S + i*n, x_i the variable 2S + i + 1
    auto flag = [&](int i) { return treenum(2 * S + i + 1); };
    tree *f = init ? treecopy(init) : treeconst(1);
    for (int i = 0; i < J; i++)
        f = mk('&', f, mk('|', flag(i), trans ? treetr(trans, i, i + 1, n) : treeconst(0)));
    tree *some = flag(J);
    for (int i = J - 1; i >= 0; i--)
        some = mk('|', flag(i), some);
    f = mk('&', f, some);
    for (int i = 0; i <= J; i++) {
        tree *step = trans ? treetr(trans, i, J + 1 + i, n) : treeconst(0);
        f = mk('&', f, mk('|', mk('!', nullptr, flag(i)), TLFnnf(mk('!', nullptr, step))));
    }
    f = treedopost(TLFnnf(f), TLFnnfsimp);
    qmdata *matrix = tree2md(f);
    treefree(f);
    // s_0..s_J and the flags exist, the states u_i are universal.
    std::vector<int> outer;
    for (int v = 1; v <= S; v++)
        outer.push_back(v);
    for (int i = 0; i <= J; i++)
        outer.push_back(2 * S + i + 1);
    qmdata *q = qmdnew(QMDexists, outer.data(), static_cast<int>(outer.size()));
    q->child = bp2qutil::blockover(QMDall, S + 1, 2 * S, matrix);
    qinfo *qi = new qinfo();
    qi->nvars = 2 * S + J + 1;
    return QBFapply(qi, q);
}

// 1 when a state without successor is reachable in at most J steps, 0 when
// not, -1 when the solver gave no answer; *steps is then the length of a
// shortest such path found.
int deadreachable(const tree *program, int n, int J, int *steps, bool quantified)
{
    tree *dead = quantified ? nullptr : deadcondition(sectionof(program, 2), n);
    // The quantified form has no frame that binds definition atoms (nor does
    // the elimination keep a definition that reads the next state): such a
    // question stays undecided.
    if (!dead && (namesdefinitions(sectionof(program, 1), n) || namesdefinitions(sectionof(program, 2), n)))
        return -1;
    if (!dead) {
        // Without the condition, the quantified formula: first at the full
        // depth, then, when it holds, for growing depths to find the length.
        if (deadpathqbf(program, n, J) != 1)
            return 0;
        *steps = J;
        for (int j = 0; j < J; j++)
            if (deadpathqbf(program, n, j) == 1) {
                *steps = j;
                break;
            }
        return 1;
    }
    cnfmodel *cnf = deadpath(program, dead, n, J);
    int nv = cnf->nvars;
    int a = decide(cnf);
    cnfmodelfree(cnf);
    if (a != 1) {
        treefree(dead);
        return a;
    }
    // The first state of the path in which no step is enabled; every step
    // before it is a transition.
    std::vector<char> model = readmodel(nv);
    *steps = -1;
    for (int i = 0; !model.empty() && i <= J && *steps < 0; i++)
        if (evaluate(dead, model, n, i))
            *steps = i;
    // A solver that writes no model: the shortest depth asked one by one.
    for (int j = 0; *steps < 0 && j < J; j++) {
        cnfmodel *c = deadpath(program, dead, n, j);
        if (decide(c) == 1)
            *steps = j;
        cnfmodelfree(c);
    }
    if (*steps < 0)
        *steps = J;
    treefree(dead);
    return 1;
}

}  // namespace

int deadquery(const tree *program, int n, int J, int *steps, bool quantified)
{
    workfiles keep;
    return deadreachable(program, n, J, steps, quantified);
}

int bmcconfirm(int r, const tree *property, const tree *program, int n)
{
    int k = op0.bound;
    if (r == 0 || k < 1)
        return r;
    unsigned t = TLFnnftype(property);
    bool hasA = t & 1, hasE = t & 2;
    // A verdict from a witness stands: a TRUE of a formula with E only, a
    // FALSE of a formula without E (its counterexample is made of real
    // steps).  Every other verdict could come from a path that cannot be
    // extended.
    if ((r == 1 && hasE && !hasA) || (r == -1 && !hasE))
        return r;
    long long J = static_cast<long long>(std::max(1, propdepth(property))) * k;
    if (J > INT_MAX / 2 || (J + 1) * n > INT_MAX / 4)
        fatal("bp2s variable");
    int steps = 0;
    int a = deadquery(program, n, static_cast<int>(J), &steps);
    if (a == 0)
        return r;
    if (a == 1)
        std::printf("INFO:       a state without successor is reachable in %i steps; bounded verdicts are not given "
                    "for such models\n",
                    steps);
    else
        std::printf("INFO:       whether a state without successor is reachable in %i steps was not decided; no "
                    "bounded verdict is given\n",
                    static_cast<int>(J));
    op0.bound = k + 1;
    return 0;
}
