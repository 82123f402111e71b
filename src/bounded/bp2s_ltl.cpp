// Path counts of the SAT encodings and the two LTL encodings over one path
// of k steps: the prefix encoding of the proof polarity and the loop
// encoding of the counterexample polarity.  Both are applied to the negated
// property by bp2sLTL (bp2s.cpp); the path counts also serve the ACTL
// encodings and run control's "PAT" line.
#include "bounded/bp2s.h"

#include "bounded/bp2s_util.h"
#include "formula/tlf.h"
#include "formula/tree_build.h"

#include <algorithm>

using namespace bp2sutil;

/* ---------------------------------------------------------------------
   Path counts
   --------------------------------------------------------------------- */

// Counts saturate here, far above any usable number of paths.
static const long long CAP = 1LL << 40;

static long long sadd(long long a, long long b) { return std::min(CAP, a + b); }
static long long smul(long long a, long long b) { return a == 0 || b == 0 ? 0 : (a >= CAP / b ? CAP : a * b); }

long long fkx(const tree *f, int k)
{
    if (!f || k == 0)
        return 0;
    const tree *l = f->left, *r = f->right;
    switch (f->label[1] ? '\0' : f->label[0]) {
    case 'A': return sadd(1, fkx(r, k));
    case '&': return std::max(fkx(l, k), fkx(r, k));
    case '|': return sadd(fkx(l, k), fkx(r, k));
    case 'F': return smul(k + 1LL, fkx(r, k));
    case 'G':
    case 'X': return fkx(r, k);
    case 'U': return sadd(smul(k, fkx(r, k)), std::max(fkx(l, k), fkx(r, k)));
    case 'R': return sadd(smul(k, fkx(l, k)), std::max(fkx(l, k), fkx(r, k)));
    default: return 0;
    }
}

long long gkx(const tree *f, int k)
{
    if (!f || k == 0)
        return 0;
    const tree *l = f->left, *r = f->right;
    switch (f->label[1] ? '\0' : f->label[0]) {
    case 'E': return sadd(1, gkx(r, k));
    case '&': return sadd(gkx(l, k), gkx(r, k));
    case '|': return std::max(gkx(l, k), gkx(r, k));
    case 'F':
    case 'X': return gkx(r, k);
    case 'G': return smul(k + 1LL, gkx(r, k));
    case 'U': return sadd(smul(k, gkx(l, k)), gkx(r, k));
    case 'R': return sadd(gkx(l, k), smul(k + 1LL, gkx(r, k)));
    default: return 0;
    }
}

int SPECnpath(const tree *property, int polarity, int k, int flags)
{
    (void)flags;  // the linear encodings use no other count
    long long n;
    if (polarity != 0) {
        n = fkx(property, k);
    } else {
        tree *neg = TLFnegate(treecopy(property));
        n = gkx(neg, k);
        treefree(neg);
    }
    if (k == 0 || n == 0)
        return 1;
    if (n > INT_MAX)
        fatal("bp2s paths");
    return static_cast<int>(n);
}

/* ---------------------------------------------------------------------
   Prefix encoding (proof polarity)
   --------------------------------------------------------------------- */

tree *makeform_ll(ltlenc enc, const tree *f, int k, int first, int last, char op, int N)
{
    std::vector<tree *> e;
    for (int j = first; j <= last; j++)
        e.push_back(enc(f, k, j, N));
    return chainright(e, op);
}

tree *SPECltl2f1(const tree *f, int k, int i, int N)
{
    const tree *l = f->left, *r = f->right;
    switch (f->label[1] ? '\0' : f->label[0]) {
    case '&':
    case '|': return mk(f->label[0], SPECltl2f1(l, k, i, N), SPECltl2f1(r, k, i, N));
    case 'X': return i == k ? treeconst(1) : SPECltl2f1(r, k, i + 1, N);
    case 'F': return treeconst(1);
    case 'G': return makeform_ll(SPECltl2f1, r, k, i, k, '&', N);
    case 'U': {
        // [psi]_i | ([phi]_i & [phi U psi]_{i+1}), ending in [psi]_k | [phi]_k
        tree *acc = mk('|', SPECltl2f1(r, k, k, N), SPECltl2f1(l, k, k, N));
        for (int j = k - 1; j >= i; j--)
            acc = mk('|', SPECltl2f1(r, k, j, N), mk('&', SPECltl2f1(l, k, j, N), acc));
        return acc;
    }
    case 'R': {
        // [psi]_i & ([phi]_i | [phi R psi]_{i+1}), ending in [psi]_k
        tree *acc = SPECltl2f1(r, k, k, N);
        for (int j = k - 1; j >= i; j--)
            acc = mk('&', SPECltl2f1(r, k, j, N), mk('|', SPECltl2f1(l, k, j, N), acc));
        return acc;
    }
    default: return shifted(f, static_cast<long long>(N) * i);
    }
}

/* ---------------------------------------------------------------------
   Loop encoding (counterexample polarity)
   --------------------------------------------------------------------- */

// The transition from state a to state b (false when there is none).
static tree *trans(const tree *TRANS, int a, int b, int N)
{
    if (TRANS && BDEFany())
        return BDEFtrans(TRANS, a, b, N);
    return TRANS ? treetr(TRANS, a, b, N) : treeconst(0);
}

tree *SPECltl2f0(const tree *f, int k, int loopstart, int N, const tree *TRANS)
{
    std::vector<tree *> e;
    for (int l = loopstart; l <= k; l++)
        e.push_back(l < 0 ? ltl2f0b(f, k, 0, N, -1, k) : mk('&', trans(TRANS, k, l, N), ltl2f0b(f, k, 0, N, l, k)));
    return chainright(e, '|');
}

tree *makeform_l0(const tree *f, int k, int first, int last, char op, int N, int l)
{
    std::vector<tree *> e;
    for (int j = first; j <= last; j++)
        e.push_back(ltl2f0b(f, k, j, N, l, last));
    return chainright(e, op);
}

// W(a, b) = [psi]_a | ([phi]_a & W(a + 1, b)), W(b, b) = [psi]_b.
static tree *untilchain(const tree *phi, const tree *psi, int k, int a, int b, int N, int l)
{
    tree *acc = ltl2f0b(psi, k, b, N, l, b);
    for (int j = b - 1; j >= a; j--)
        acc = mk('|', ltl2f0b(psi, k, j, N, l, b), mk('&', ltl2f0b(phi, k, j, N, l, b), acc));
    return acc;
}

// V(a, b) = [psi]_a & ([phi]_a | V(a + 1, b)), V(b, b) = [psi]_b & [phi]_b.
static tree *releasechain(const tree *phi, const tree *psi, int k, int a, int b, int N, int l)
{
    tree *acc = mk('&', ltl2f0b(psi, k, b, N, l, b), ltl2f0b(phi, k, b, N, l, b));
    for (int j = b - 1; j >= a; j--)
        acc = mk('&', ltl2f0b(psi, k, j, N, l, b), mk('|', ltl2f0b(phi, k, j, N, l, b), acc));
    return acc;
}

tree *ltl2f0b(const tree *f, int k, int i, int N, int l, int e)
{
    const tree *phi = f->left, *psi = f->right;
    bool loop = l >= 0;
    switch (f->label[1] ? '\0' : f->label[0]) {
    case '&':
    case '|': return mk(f->label[0], ltl2f0b(phi, k, i, N, l, e), ltl2f0b(psi, k, i, N, l, e));
    case 'X':
        if (i == k)
            return loop ? ltl2f0b(psi, k, l, N, l, e) : treeconst(0);
        return ltl2f0b(psi, k, i + 1, N, l, e);
    case 'F': return makeform_l0(psi, k, loop && i > l ? l : i, k, '|', N, l);
    case 'G':
        if (!loop)
            return treeconst(0);
        return makeform_l0(psi, k, std::min(i, l), k, '&', N, l);
    case 'U': {
        tree *w = untilchain(phi, psi, k, i, k, N, l);
        if (!loop || i <= l)
            return w;
        return mk('|', w, mk('&', makeform_l0(phi, k, i, k, '&', N, l), untilchain(phi, psi, k, l, i - 1, N, l)));
    }
    case 'R': {
        tree *v = releasechain(phi, psi, k, i, k, N, l);
        if (!loop)
            return v;
        tree *all = makeform_l0(psi, k, i, k, '&', N, l);
        if (i <= l)
            return mk('|', v, all);
        tree *back = mk('|', releasechain(phi, psi, k, l, i - 1, N, l), makeform_l0(psi, k, l, i - 1, '&', N, l));
        return mk('|', v, mk('&', all, back));
    }
    default: return shifted(f, static_cast<long long>(N) * i);
    }
}
