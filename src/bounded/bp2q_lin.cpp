// Linear QBF encoding ("-LIN") of an existential path formula whose nested
// path quantifiers form one chain: one path of kdepLIN(f, k) steps witnesses
// them all (a nested "E" continues the same path), and the body is a
// disjunction over the loop positions of that path: no loop, or a
// transition from its last state back to position l = 0..F.  Operators
// read the lasso the usual way: after position F the path goes on at l.
//
// Under fairness only lassos count, and the loop of each alternative must
// meet every fairness formula, so that the lasso is a fair path.
#include "bounded/bp2q.h"

#include "base/util.h"
#include "bounded/bp2q_util.h"
#include "bounded/bp2s.h"
#include "bounded/bp2s_util.h"

#include <climits>
#include <cstdio>

using namespace bp2sutil;
using namespace bp2qutil;

// Offset of position j of the path (position 0 at b, the F fresh states
// being the last F allocated).
static int linpos(const qinfo *qi, int n, int b, int F, int j) { return j == 0 ? b : qi->nvars - n * (F - j + 1); }

qmdata *bp2qlin(qinfo *qi, const tree *program, const tree *fairness, const tree *f, int n, int k, int b, int depth)
{
    std::printf("%s\n", "bp2q - LIN");
    if (depth == 0)
        b = qi->nvars;
    long long steps = kdepLIN(f, k);
    if (steps < 1 || steps * n > INT_MAX / 2)
        fatal("bp2q variable");
    int F = static_cast<int>(steps);
    qmdata *path = bp2qPATH(qi, program, n, F, b, depth + 1);
    int first = qi->nvars - F * n;
    qmdata *body = bp2qlin1(qi, program, fairness, f, n, k, b, -1, F);
    return bp2qEA(QMDexists, qi, n, F, b, first, depth + 1, path, body);
}

qmdata *bp2qlin1(qinfo *qi, const tree *program, const tree *fairness, const tree *f, int n, int k, int b, int l,
                 int F)
{
    std::vector<qmdata *> alternatives;
    if (l < 0) {
        if (!fairness)
            alternatives.push_back(bp2qlin2(qi, f, n, k, b, -1, F, 0));
        l = 0;
    }
    std::vector<const tree *> fair = fairarray(fairness);
    for (; l <= F; l++) {
        std::vector<qmdata *> parts{transat(program, linpos(qi, n, b, F, F), linpos(qi, n, b, F, l), n)};
        for (const tree *const *G = fair.data(); *G; G++) {
            std::vector<qmdata *> onloop;
            for (int j = l; j <= F; j++)
                onloop.push_back(propat(*G, linpos(qi, n, b, F, j), n));
            parts.push_back(joinall(QMDor, onloop));
        }
        parts.push_back(bp2qlin2(qi, f, n, k, b, l, F, 0));
        alternatives.push_back(joinall(QMDand, parts));
    }
    // Right-nested two-operand alternatives.
    qmdata *acc = nullptr;
    for (size_t i = alternatives.size(); i-- > 0;)
        acc = acc ? mdcompose(QMDor, alternatives[i], acc) : alternatives[i];
    return acc;
}

// The chain op(f at first), op(f at first+1) .. up to last, left-nested;
// NULL when last < first.
static qmdata *linchain(qinfo *qi, const tree *f, int n, int k, int b, int l, int F, int first, int last, int op)
{
    qmdata *acc = nullptr;
    for (int j = first; j <= last; j++)
        acc = mdcompose(op, acc, bp2qlin2(qi, f, n, k, b, l, F, j));
    return acc;
}

// The finite until of phi and psi over the positions a..c (psi by c).
static qmdata *linuntil(qinfo *qi, const tree *U, int n, int k, int b, int l, int F, int a, int c)
{
    qmdata *acc = bp2qlin2(qi, U->right, n, k, b, l, F, c);
    for (int j = c - 1; j >= a; j--) {
        qmdata *psi = bp2qlin2(qi, U->right, n, k, b, l, F, j);
        qmdata *phi = bp2qlin2(qi, U->left, n, k, b, l, F, j);
        acc = mdcompose(QMDor, psi, mdcompose(QMDand, phi, acc));
    }
    return acc;
}

// The finite release of phi and psi over a..c (phi and psi both at c).
static qmdata *linrelease(qinfo *qi, const tree *R, int n, int k, int b, int l, int F, int a, int c)
{
    qmdata *acc = mdcompose(QMDand, bp2qlin2(qi, R->right, n, k, b, l, F, c), bp2qlin2(qi, R->left, n, k, b, l, F, c));
    for (int j = c - 1; j >= a; j--) {
        qmdata *psi = bp2qlin2(qi, R->right, n, k, b, l, F, j);
        qmdata *phi = bp2qlin2(qi, R->left, n, k, b, l, F, j);
        acc = mdcompose(QMDand, psi, mdcompose(QMDor, phi, acc));
    }
    return acc;
}

qmdata *bp2qlin2(qinfo *qi, const tree *f, int n, int k, int b, int l, int F, int e)
{
    bool loop = l >= 0;
    if (isop(f, '&') || isop(f, '|'))
        return mdcompose(isop(f, '&') ? QMDand : QMDor, bp2qlin2(qi, f->left, n, k, b, l, F, e),
                         bp2qlin2(qi, f->right, n, k, b, l, F, e));
    if (isop(f, 'E'))
        return bp2qlin2(qi, f->right, n, k, b, l, F, e);
    if (isop(f, 'X')) {
        if (e < F)
            return bp2qlin2(qi, f->right, n, k, b, l, F, e + 1);
        return loop ? bp2qlin2(qi, f->right, n, k, b, l, F, l) : constat(false, b);
    }
    // From position e the lasso visits e..F, then l..F again.
    int h = loop && l < e ? l : e;
    if (isop(f, 'F'))
        return linchain(qi, f->right, n, k, b, l, F, h, F, QMDor);
    if (isop(f, 'G'))
        return loop ? linchain(qi, f->right, n, k, b, l, F, h, F, QMDand) : constat(false, b);
    if (isop(f, 'U')) {
        qmdata *w = linuntil(qi, f, n, k, b, l, F, e, F);
        if (!loop || e <= l)
            return w;
        // phi holds on e..F, and the until is met on l..e-1 after the loop.
        qmdata *around = mdcompose(QMDand, linchain(qi, f->left, n, k, b, l, F, e, F, QMDand),
                                   linuntil(qi, f, n, k, b, l, F, l, e - 1));
        return mdcompose(QMDor, w, around);
    }
    if (isop(f, 'R')) {
        qmdata *v = linrelease(qi, f, n, k, b, l, F, e, F);
        if (!loop)
            return v;
        // psi on e..F, and when the loop starts before e, the release is met
        // on l..e-1 or psi holds there as well.
        qmdata *always = linchain(qi, f->right, n, k, b, l, F, e, F, QMDand);
        if (e > l)
            always = mdcompose(QMDand, always,
                               mdcompose(QMDor, linrelease(qi, f, n, k, b, l, F, l, e - 1),
                                         linchain(qi, f->right, n, k, b, l, F, l, e - 1, QMDand)));
        return mdcompose(QMDor, v, always);
    }
    return propat(f, linpos(qi, n, b, F, e), n);
}
