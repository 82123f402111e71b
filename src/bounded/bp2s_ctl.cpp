// ACTL and ECTL encodings over several paths of k steps.  actl2f1a encodes
// an ACTL property for the proof polarity (bp2sCTL negates the result);
// actl2f0a encodes the negated property, an ECTL formula, for the
// counterexample polarity.  Every path quantifier opens a path of its own;
// a path opened inside another starts at the state where its quantifier is
// evaluated, which a guard ":" over a state equality "=" expresses.
//
// The loop condition of a G (and of an R) only counts a repeated state at
// or after the position where that G began, and in the counterexample
// polarity a G whose operand has a temporal operator of its own (E G F)
// needs the last state to repeat: only then is the encoded path the prefix
// of an infinite path that keeps the operand from that position on.
#include "bounded/bp2s.h"

#include "bounded/bp2s_util.h"
#include "formula/tlf.h"
#include "formula/tree_build.h"

using namespace bp2sutil;

// The loop condition of path c: some state at a position from..k repeats
// later on the path (lastonly: the last state repeats one of them).  The
// disjunction is built in the order (from, from+1), (from, from+2) ..
// (k-1, k); false when there is no such pair.
static tree *loopcond(int c, int k, int from, bool lastonly)
{
    std::vector<tree *> e;
    for (int i = from; i < k; i++)
        for (int j = lastonly ? k : i + 1; j <= k; j++)
            e.push_back(eqstate(c, i, c, j, k));
    return e.empty() ? treeconst(0) : chainright(e, '|');
}

// A temporal operator that is not under a path quantifier of its own.
static bool hastemporal(const tree *f)
{
    bool found = false;
    treeeach(const_cast<tree *>(f), [&](tree *n) {
        if (n->label[1] == '\0' && std::strchr("FGXUR", n->label[0]))
            found = true;
        return !found && !isop(n, 'A') && !isop(n, 'E');
    });
    return found;
}

// A path quantifier: the operand on the new path d + 1 from position 0,
// tied to position e of path c when the quantifier is nested.
template <typename Enc>
static tree *newpath(Enc enc, const tree *f, int k, int N, int d, int c, int e)
{
    int p = offset(d, 1, 1);
    tree *body = enc(f->right, k, N, p, p, 0);
    return c == 0 ? body : mk(':', eqstate(c, e, p, 0, k), body);
}

// The bounded G: the operand at e .. e+n, false when that reaches beyond
// the path's last position (nothing is known of the states after it).
template <typename Enc>
static tree *boundedG(Enc enc, const tree *f, int k, int N, int d, int c, int e)
{
    long long n = boundedcount(f, k);
    if (n > k || e + n > k)
        return treeconst(0);
    if (n <= 0)
        return enc(f->right, k, N, d, c, e);
    tree *acc = enc(f->right, k, N, d, c, e);
    for (int i = 1; i <= n; i++)
        acc = mk('&', enc(f->right, k, N, d, c, e + i), acc);
    return acc;
}

tree *actl2f1a(const tree *f, int k, int N, int d, int c, int e)
{
    const tree *phi = f->left, *psi = f->right;
    switch (f->label[1] ? '\0' : f->label[0]) {
    case 'A': return newpath(actl2f1a, f, k, N, d, c, e);
    case '&': return mk('&', actl2f1a(phi, k, N, d, c, e), actl2f1a(psi, k, N, d, c, e));
    case '|': return mk('|', actl2f1a(phi, k, N, d, c, e), actl2f1a(psi, k, N, offset(d, 1, fkx(phi, k)), c, e));
    case 'X': return e == k ? treeconst(0) : actl2f1a(psi, k, N, d, c, e + 1);
    case 'F': {
        long long h = fkx(psi, k);
        std::vector<tree *> el;
        for (int j = e; j <= k; j++)
            el.push_back(actl2f1a(psi, k, N, offset(d, j - e, h), c, j));
        return chainright(el, '|');
    }
    case 'G': {
        if (isnum(phi))
            return boundedG(actl2f1a, f, k, N, d, c, e);
        std::vector<tree *> el;
        for (int j = e; j <= k; j++)
            el.push_back(actl2f1a(psi, k, N, d, c, j));
        el.push_back(loopcond(c, k, e, false));
        return chainright(el, '&');
    }
    case 'U': {
        long long h = fkx(psi, k);
        tree *acc = actl2f1a(psi, k, N, offset(d, k - e, h), c, k);
        for (int j = k - 1; j >= e; j--)
            acc = mk('|', actl2f1a(psi, k, N, offset(d, j - e, h), c, j),
                     mk('&', actl2f1a(phi, k, N, offset(d, j - e + 1, h), c, j), acc));
        return acc;
    }
    case 'R': {
        long long h = fkx(phi, k);
        int dk = offset(d, k - e, h);
        tree *acc = mk('&', actl2f1a(psi, k, N, dk, c, k), mk('|', actl2f1a(phi, k, N, dk, c, k), loopcond(c, k, e, false)));
        for (int j = k - 1; j >= e; j--) {
            int dj = offset(d, j - e, h);
            acc = mk('&', actl2f1a(psi, k, N, dj, c, j), mk('|', actl2f1a(phi, k, N, dj, c, j), acc));
        }
        return acc;
    }
    default: return leafat(f, k, N, c, e);
    }
}

tree *actl2f0a(const tree *f, int k, int N, int d, int c, int e)
{
    const tree *phi = f->left, *psi = f->right;
    switch (f->label[1] ? '\0' : f->label[0]) {
    case 'E': return newpath(actl2f0a, f, k, N, d, c, e);
    case '&': return mk('&', actl2f0a(phi, k, N, d, c, e), actl2f0a(psi, k, N, offset(d, 1, fkx(phi, k)), c, e));
    case '|': return mk('|', actl2f0a(phi, k, N, d, c, e), actl2f0a(psi, k, N, d, c, e));
    case 'X': return e == k ? treeconst(0) : actl2f0a(psi, k, N, d, c, e + 1);
    case 'F': {
        std::vector<tree *> el;
        for (int j = e; j <= k; j++)
            el.push_back(actl2f0a(psi, k, N, d, c, j));
        return chainright(el, '|');
    }
    case 'G': {
        if (isnum(phi))
            return boundedG(actl2f0a, f, k, N, d, c, e);
        long long h = gkx(psi, k);
        std::vector<tree *> el;
        for (int j = e; j <= k; j++)
            el.push_back(actl2f0a(psi, k, N, offset(d, j - e, h), c, j));
        el.push_back(loopcond(c, k, e, hastemporal(psi)));
        return chainright(el, '&');
    }
    case 'U': {
        long long h = gkx(phi, k);
        tree *acc = actl2f0a(psi, k, N, offset(d, k - e, h), c, k);
        for (int j = k - 1; j >= e; j--) {
            int dj = offset(d, j - e, h);
            acc = mk('|', actl2f0a(psi, k, N, dj, c, j), mk('&', actl2f0a(phi, k, N, dj, c, j), acc));
        }
        return acc;
    }
    case 'R': {
        long long h = gkx(psi, k);
        int dk = offset(d, k - e, h);
        tree *acc = mk('&', actl2f0a(psi, k, N, dk, c, k),
                       mk('|', actl2f0a(phi, k, N, offset(dk, 1, h), c, k), loopcond(c, k, e, false)));
        for (int j = k - 1; j >= e; j--) {
            int dj = offset(d, j - e, h);
            acc = mk('&', actl2f0a(psi, k, N, dj, c, j), mk('|', actl2f0a(phi, k, N, offset(dj, 1, h), c, j), acc));
        }
        return acc;
    }
    default: return leafat(f, k, N, c, e);
    }
}

tree *SPECreplcolon(tree *node)
{
    if (isop(node, ':'))
        node->label[0] = '&';
    return node;
}

tree *SPECreplcolonneg(tree *node)
{
    if (isop(node, ':')) {
        node->label[0] = '|';
        node->left = TLFnegate(node->left);
    }
    return node;
}
