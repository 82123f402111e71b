// QBF encoding of a property at one bound and polarity: every path
// quantifier gets a path of fresh states tied by copies of TRANS and bound
// by blocks of its own kind; temporal operators are encoded over the
// positions of the path they stand under; fairness adds a path constraint.
//
// Start states. A top-level path quantifier starts in an initial state.
// The property holds when every initial state satisfies it, so in the
// proof polarity the start state of every top-level quantifier is bound
// universally with INIT as a premise, and in the counterexample polarity
// (the negated property) existentially with INIT as a conjunct.  Where the
// quantifier's own kind is that kind, the start state simply joins the
// quantifier's blocks; otherwise (E in the proof polarity, A in the
// counterexample polarity) the quantifier is encoded as if nested at its
// start state under a block of that kind.  The top-level AND of the proof
// polarity and OR of the counterexample polarity give each operand a start
// state of its own (the start state's block distributes over them); the
// other connective, and a propositional part outside every path
// quantifier, is evaluated on one start state shared by its operands.
//
// Positions. A temporal operator directly under a path quantifier refers
// to that quantifier's path: position 0 is the current state, position j >= 1
// the j-th fresh state.  X is evaluated at position 1 (with fairness the path
// has k steps, without it one).
//
// Definitions. Where the Boolean program writes arithmetic with definition
// atoms, every copy of INIT, TRANS or a property atom on its states binds
// the auxiliary variables of those definitions itself (bdef.h); they are
// numbered after the states when the formula is finished.
#include "bounded/bp2q.h"

#include "base/context.h"
#include "base/util.h"
#include "bounded/bdef.h"
#include "bounded/bp2q_util.h"
#include "bounded/bp2s.h"
#include "bounded/bp2s_util.h"
#include "program/program.h"
#include "formula/tlf.h"
#include "solvers/q1rd.h"
#include "formula/tree_build.h"

#include <climits>

using namespace bp2sutil;

using namespace bp2qutil;

/* ---------------------------------------------------------------------
   The encoding
   --------------------------------------------------------------------- */

// Kind of the block over the start state of a top-level quantifier: 'a' in
// the proof polarity, 'e' in the counterexample polarity.  Set by bp2q and
// bp2qk0 for the formula they build.
static int startkind = QMDall;

static bool istemporal(const tree *f)
{
    return isop(f, 'F') || isop(f, 'G') || isop(f, 'X') || isop(f, 'U') || isop(f, 'R');
}

// Offset of position j of the path whose position 1 is at `first`.
static int posat(int b, int first, int n, int j) { return j == 0 ? b : first + (j - 1) * n; }

// f on a start state of its own, bound by a block of the start kind with
// INIT as premise ('a') or conjunct ('e').
static qmdata *onstartstate(qinfo *qi, const tree *program, const tree *fairness, const tree *f, int n, int k)
{
    int b = qi->nvars;
    qmdata *init = initat(program, b, n);
    allocstate(qi, n);
    qmdata *body = bp2q0(qi, program, fairness, f, n, k, b, 1);
    qmdata *matrix = mdcompose(startkind == QMDall ? 'I' : QMDand, init, body);
    return blockover(startkind, b + 1, b + n, matrix);
}

qmdata *bp2q0(qinfo *qi, const tree *program, const tree *fairness, const tree *f, int n, int k, int b, int depth)
{
    if (isop(f, '&') || isop(f, '|')) {
        int op = isop(f, '&') ? QMDand : QMDor;
        // The start state's block distributes over AND (universal) or OR
        // (existential) only.
        if (depth == 0 && op != (startkind == QMDall ? QMDand : QMDor))
            return onstartstate(qi, program, fairness, f, n, k);
        qmdata *l = bp2q0(qi, program, fairness, f->left, n, k, b, depth);
        qmdata *r = bp2q0(qi, program, fairness, f->right, n, k, b, depth);
        return mdcompose(op, l, r);
    }
    bool quant = isop(f, 'A') || isop(f, 'E');
    int kind = isop(f, 'A') ? QMDall : QMDexists;
    if (depth == 0 && !istemporal(f) && (!quant || kind != startkind))
        return onstartstate(qi, program, fairness, f, n, k);
    if (depth == 0 && !quant)
        fatal("bp2q property");  // a temporal operator outside every path quantifier

    if (quant) {
        if (kind == QMDexists && (opLIN & LIN1) && k > 0 && isLIN(f) && depLIN(f) > 1)
            return bp2qlin(qi, program, fairness, f, n, k, b, depth);
        if (depth == 0)
            b = qi->nvars;
        const tree *op = f->right;
        int m = (!fairness && isop(op, 'X')) ? 1 : k;
        depth++;
        qmdata *path = bp2qPATH(qi, program, n, m, b, depth);
        int first = qi->nvars - m * n;
        qmdata *body = isop(op, 'X') ? bp2q0(qi, program, fairness, op->right, n, k, first, depth)
                                     : bp2q0(qi, program, fairness, op, n, k, b, depth);
        qmdata *constraint = mdcompose(QMDand, bp2qfpc(kind, qi, program, fairness, n, k, b, first, depth), path);
        return bp2qEA(kind, qi, n, m, b, first, depth, constraint, body);
    }

    int first = k >= 1 ? qi->nvars - k * n : b;
    if (isop(f, 'F') && isop(f->right, 'G'))
        return bp2qGFFG(QMDand, qi, program, fairness, f, n, k, b, depth, first, 0, 1,
                        bp2qeqPATH(b, first, qi->nvars - n, n));
    if (isop(f, 'G') && isop(f->right, 'F'))
        return bp2qGFFG(QMDor, qi, program, fairness, f, n, k, b, depth, first, 0, 1,
                        bp2qeqPATH(b, first, qi->nvars - n, n));
    if (isop(f, 'F'))
        return bp2qFG(qi, program, fairness, f, n, k, b, depth, first, nullptr);
    if (isop(f, 'G'))
        return bp2qFG(qi, program, fairness, f, n, k, b, depth, first, bp2qeqPATH(b, first, qi->nvars - n, n));
    if (isop(f, 'U'))
        return bp2qUR(qi, program, fairness, f, n, k, b, depth, first, 0, nullptr);
    if (isop(f, 'R'))
        return bp2qUR(qi, program, fairness, f, n, k, b, depth, first, 0, bp2qeqPATH(b, first, qi->nvars - n, n));
    if (isop(f, 'X'))
        return bp2q0(qi, program, fairness, f->right, n, k, qi->nvars - n, depth);
    return propat(f, b, n);
}

qmdata *bp2qeqPATH(int b0, int b1, int blast, int n)
{
    if (b0 == b1)
        return constat(false, b0);
    std::vector<int> pos{b0};
    for (int o = b1; o <= blast; o += n)
        pos.push_back(o);
    std::vector<tree *> eqs;
    for (size_t i = 0; i < pos.size(); i++)
        for (size_t j = i + 1; j < pos.size(); j++)
            eqs.push_back(treecompose("=", treenum(pos[i] / n), treenum(pos[j] / n)));
    if (eqs.empty())
        return constat(false, b0);
    tree *t = chainright(eqs, '|');
    eqstateconstruct(t, n);
    qmdata *x = tree2md(t);
    treefree(t);
    return x;
}

qmdata *bp2qFG(qinfo *qi, const tree *program, const tree *fairness, const tree *f, int n, int k, int b, int depth,
               int first, qmdata *loop)
{
    std::vector<qmdata *> parts;
    for (int j = 0; j <= k; j++)
        parts.push_back(bp2q0(qi, program, fairness, f->right, n, k, posat(b, first, n, j), depth));
    parts.push_back(loop);
    qmdata *x = qmdnew(isop(f, 'F') ? QMDor : QMDand);
    x->child = parts[0];
    qmdata **link = &x->next;
    for (size_t i = 1; i < parts.size(); i++)
        if (parts[i]) {
            *link = qmdcell(parts[i]);
            link = &(*link)->next;
        }
    return x;
}

qmdata *bp2qUR(qinfo *qi, const tree *program, const tree *fairness, const tree *f, int n, int k, int b, int depth,
               int first, int j, qmdata *loop)
{
    bool until = isop(f, 'U');
    // The operands at every position, in the order the recursion meets
    // them (psi_j, then phi_j), so that nested paths are allocated in it.
    std::vector<qmdata *> psi, phi;
    for (int i = j; i <= k; i++) {
        int o = posat(b, first, n, i);
        psi.push_back(bp2q0(qi, program, fairness, f->right, n, k, o, depth));
        phi.push_back(i < k || !until ? bp2q0(qi, program, fairness, f->left, n, k, o, depth) : nullptr);
    }
    size_t last = psi.size() - 1;
    qmdata *acc = until ? psi[last] : mdcompose(QMDand, psi[last], mdcompose(QMDor, phi[last], loop));
    for (size_t i = last; i-- > 0;)
        acc = until ? mdcompose(QMDor, psi[i], mdcompose(QMDand, phi[i], acc))
                    : mdcompose(QMDand, psi[i], mdcompose(QMDor, phi[i], acc));
    return acc;
}

qmdata *bp2qGFFG(int kind, qinfo *qi, const tree *program, const tree *fairness, const tree *f, int n, int k, int b,
                 int depth, int first, int i, int j, qmdata *loop)
{
    const tree *phi = f->right->right;
    std::vector<qmdata *> implications;
    for (int p = i; p < k; p++)
        for (int q = p == i ? j : p + 1; q <= k; q++) {
            qmdata *acc = nullptr;
            for (int r = p + 1; r <= q; r++)
                acc = mdcompose(kind, acc, bp2q0(qi, program, fairness, phi, n, k, posat(b, first, n, r), depth));
            qmdata *eq = eqat(posat(b, first, n, p), posat(b, first, n, q), n);
            implications.push_back(mdcompose('I', eq, acc));
        }
    qmdata *acc = loop;
    for (size_t x = implications.size(); x-- > 0;)
        acc = mdcompose(QMDand, implications[x], acc);
    return acc;
}

/* ---------------------------------------------------------------------
   Fairness
   --------------------------------------------------------------------- */

qmdata *bp2qfpc(int kind, qinfo *qi, const tree *program, const tree *fairness, int n, int k, int b0, int b1,
                int depth)
{
    (void)qi;
    (void)program;
    if (!fairness)
        return nullptr;
    if (k == 0)
        return constat(kind == QMDall, b0);
    std::vector<const tree *> fair = fairarray(fairness);
    if (depth == 1)
        b0 = b1 - n;
    return kind == QMDall ? bp2qwfpc(fair.data(), n, k, b0, b1) : bp2qsfpc(fair.data(), n, k, b0, b1, 0);
}

qmdata *bp2qsfpc(const tree *const *fair, int n, int k, int b0, int b1, int d)
{
    // A fair lasso: the last state repeats the state at a loop start d, and
    // every fairness formula holds somewhere on the loop d+1..k.
    std::vector<qmdata *> starts;
    for (; d < k; d++) {
        std::vector<qmdata *> parts{eqat(posat(b0, b1, n, d), posat(b0, b1, n, k), n)};
        for (const tree *const *F = fair; *F; F++) {
            std::vector<qmdata *> somewhere;
            for (int j = d + 1; j <= k; j++)
                somewhere.push_back(propat(*F, posat(b0, b1, n, j), n));
            parts.push_back(joinall(QMDor, somewhere));
        }
        starts.push_back(joinall(QMDand, parts));
    }
    return starts.empty() ? constat(false, b0) : joinall(QMDor, starts);
}

qmdata *bp2qwfpc(const tree *const *fair, int n, int k, int b0, int b1)
{
    int m = 0;
    while (fair[m])
        m++;
    std::vector<qmdata *> bounded;
    for (int o = 0; o <= k; o++)
        bounded.push_back(bp2qntm(n, k, b0, b1, o, o + 1, m + 1));
    return mdcompose(QMDor, bp2qsfpc(fair, n, k, b0, b1, 0), joinall(QMDand, bounded));
}

qmdata *bp2qntm(int n, int k, int b0, int b1, int o, int d, int g)
{
    if (g == 0)
        return constat(false, b0);
    if (d == k + 1)
        return constat(true, b0);
    int so = posat(b0, b1, n, o), sd = posat(b0, b1, n, d);
    qmdata *differ = mdcompose(QMDand, mdnegate(eqat(so, sd, n)), bp2qntm(n, k, b0, b1, o, d + 1, g));
    qmdata *same = mdcompose(QMDand, eqat(so, sd, n), bp2qntm(n, k, b0, b1, o, d + 1, g - 1));
    return mdcompose(QMDor, differ, same);
}

/* ---------------------------------------------------------------------
   Entries
   --------------------------------------------------------------------- */

qmdata *bp2qk0(qinfo *qi, const tree *program, const tree *fairness, const tree *property, int n, int polarity)
{
    tree *g = treecopy(property);
    if (fairness)
        g = k0fair(g, polarity);
    if (!polarity)
        g = TLFnegate(g);
    g = k0simplify(g);
    tree *af = treecompose("A", nullptr, treecompose("F", nullptr, g));
    startkind = polarity ? QMDall : QMDexists;
    qi->nvars = 0;
    BDEFreset();
    qmdata *x = bp2q0(qi, program, fairness, af, n, 0, 0, 0);
    treefree(af);
    BDEFfinish(x, qi);
    return x;
}

qmdata *bp2q(qinfo *qi, const tree *program, const tree *fairness, const tree *property, int n, int k, int polarity)
{
    if (k == 0)
        return bp2qk0(qi, program, fairness, property, n, polarity);
    tree *negated = polarity ? nullptr : TLFnegate(treecopy(property));
    // A property E F q checks the fair initial states only (an initial
    // state from which no fair path starts does not count against it): its
    // counterexample is an initial state on a fair path (E G true) from
    // which no fair path reaches q.
    if (negated && fairness && isop(property, 'E') && isop(property->right, 'F'))
        negated = mk('&', negated, treecompose("E", nullptr, treecompose("G", nullptr, treeconst(1))));
    startkind = polarity ? QMDall : QMDexists;
    qi->nvars = 0;
    BDEFreset();
    qmdata *x = bp2q0(qi, program, fairness, polarity ? property : negated, n, k, 0, 0);
    if (qeblog)
        std::fprintf(qeblog, "\nSTA %i\n", n ? qi->nvars / n : 0);
    // The auxiliary variables of definitions are numbered after the states.
    BDEFfinish(x, qi);
    if (opLIN & LIN2) {
        prep0md0(x);
        prep0md(x);
        qmdsimp(x, qi);
    }
    treefree(negated);
    return x;
}
