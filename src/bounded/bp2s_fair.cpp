// Counterexample polarity of the SAT encodings under FAIRNESS.  A
// counterexample must be a fair path: every path that the encoding looks
// for is a lasso of k steps whose last state repeats the state at a loop
// start l < k, and whose loop l+1..k meets every fairness formula.  The
// infinite path it stands for is s_0 .. s_k, then s_{l+1} .. s_k again and
// again; the temporal operators are read on that path (from position i it
// visits i..k and the loop), so the witness is a fair path of the model and
// the file shows it with the repeated state.  A path of 0 steps is no lasso:
// at bound 0 there is no fair counterexample.
//
// fairltl2f0 does this for the one path of a property without path
// quantifiers, with the loop encoding of bp2s_ltl.cpp under the loop start
// l + 1 (the step from s_k goes where the step from s_l goes).  fairectl2f0
// does it for the negated ACTL property: every "E" opens a path of its own,
// numbered as in actl2f0a (so the number of paths is SPECnpath's), and
// chooses its own loop start.  The proof polarity stays as it is: a proof
// over all paths holds over the fair ones.
#include "bounded/bp2s.h"

#include "bounded/bp2s_util.h"
#include "formula/tlf.h"

using namespace bp2sutil;

std::vector<const tree *> fairlist(const tree *fairness)
{
    std::vector<const tree *> v;
    const tree *t = fairness;
    for (; bp2sutil::isop(t, ';'); t = t->right)
        v.push_back(t->left);
    if (t)
        v.push_back(t);
    return v;
}

namespace {

// Every fairness formula holds at some position from..to of path c.
tree *fairloop(const std::vector<const tree *> &fair, int k, int N, int c, int from, int to)
{
    std::vector<tree *> all;
    for (const tree *F : fair) {
        std::vector<tree *> some;
        for (int j = from; j <= to; j++)
            some.push_back(leafat(F, k, N, c, j));
        all.push_back(some.empty() ? treeconst(0) : chainright(some, '|'));
    }
    return all.empty() ? treeconst(1) : chainright(all, '&');
}

// The lasso of path c with loop start l: s_l = s_k and the loop fair.
tree *lasso(const std::vector<const tree *> &fair, int k, int N, int c, int l)
{
    return mk('&', eqstate(c, l, c, k, k), fairloop(fair, k, N, c, l + 1, k));
}

struct ectl {
    const std::vector<const tree *> &fair;
    int k, N;

    // A state formula at position e of path c, d paths used.
    tree *state(const tree *f, int d, int c, int e)
    {
        const tree *phi = f->left, *psi = f->right;
        switch (f->label[1] ? '\0' : f->label[0]) {
        case 'E': {
            int p = offset(d, 1, 1);
            std::vector<tree *> loops;
            for (int l = 0; l < k; l++)
                loops.push_back(mk('&', lasso(fair, k, N, p, l), path(psi, p, p, l)));
            tree *body = loops.empty() ? treeconst(0) : chainright(loops, '|');
            return c == 0 ? body : mk(':', eqstate(c, e, p, 0, k), body);
        }
        case '&': return mk('&', state(phi, d, c, e), state(psi, offset(d, 1, fkx(phi, k)), c, e));
        case '|': return mk('|', state(phi, d, c, e), state(psi, d, c, e));
        default: return leafat(f, k, N, c, e);
        }
    }

    // The temporal operator g directly under the "E" of path p (position
    // 0), its operands at the positions of the lasso with loop start l.
    tree *path(const tree *g, int d, int p, int l)
    {
        const tree *phi = g->left, *psi = g->right;
        std::vector<tree *> el;
        switch (g->label[1] ? '\0' : g->label[0]) {
        case 'X': return state(psi, d, p, 1);
        case 'F':
            if (isop(psi, 'G')) {
                // F G: from some point on for ever, that is all over the loop.
                long long h = gkx(psi->right, k);
                for (int j = l + 1; j <= k; j++)
                    el.push_back(state(psi->right, offset(d, j, h), p, j));
                return chainright(el, '&');
            }
            for (int j = 0; j <= k; j++)
                el.push_back(state(psi, d, p, j));
            return chainright(el, '|');
        case 'G': {
            if (isop(psi, 'F') && !isnum(phi)) {
                // G F: again and again, that is somewhere on the loop.
                for (int j = l + 1; j <= k; j++)
                    el.push_back(state(psi->right, d, p, j));
                return chainright(el, '|');
            }
            long long h = gkx(psi, k);
            // The bounded G reaches the positions 0..n of the infinite path;
            // past k they lie on the loop.
            long long last = isnum(phi) ? boundedcount(g, 2 * k + 2) : k;
            std::vector<bool> seen(static_cast<size_t>(k) + 1);
            for (long long t = 0; t <= last && t <= 2 * k + 1; t++) {
                int j = t <= k ? static_cast<int>(t) : l + 1 + static_cast<int>((t - l - 1) % (k - l));
                if (!seen[static_cast<size_t>(j)]) {
                    seen[static_cast<size_t>(j)] = true;
                    el.push_back(state(psi, offset(d, j, h), p, j));
                }
            }
            return chainright(el, '&');
        }
        case 'U': {
            // psi met at some position 0..k with phi before it: the loop
            // brings no position that the path has not shown already.
            long long h = gkx(phi, k);
            tree *acc = state(psi, offset(d, k, h), p, k);
            for (int j = k - 1; j >= 0; j--) {
                int dj = offset(d, j, h);
                acc = mk('|', state(psi, dj, p, j), mk('&', state(phi, dj, p, j), acc));
            }
            return acc;
        }
        case 'R': {
            // phi R psi: psi until phi & psi, or psi all along the lasso.
            long long h = gkx(psi, k);
            int dk = offset(d, k, h);
            tree *acc = mk('&', state(psi, dk, p, k), state(phi, offset(dk, 1, h), p, k));
            for (int j = k - 1; j >= 0; j--) {
                int dj = offset(d, j, h);
                acc = mk('&', state(psi, dj, p, j), mk('|', state(phi, offset(dj, 1, h), p, j), acc));
            }
            for (int j = 0; j <= k; j++)
                el.push_back(state(psi, offset(d, j, h), p, j));
            return mk('|', acc, chainright(el, '&'));
        }
        default:
            // Not a path formula: the state formula at the path's start.
            return state(g, d, p, 0);
        }
    }
};

}  // namespace

tree *fairltl2f0(const tree *f, int k, int N, const tree *fairness)
{
    std::vector<const tree *> fair = fairlist(fairness);
    std::vector<tree *> loops;
    for (int l = 0; l < k; l++)
        loops.push_back(mk('&', lasso(fair, k, N, 1, l), ltl2f0b(f, k, 0, N, l + 1, k)));
    return loops.empty() ? treeconst(0) : chainright(loops, '|');
}

tree *fairectl2f0(const tree *f, int k, int N, const tree *fairness)
{
    std::vector<const tree *> fair = fairlist(fairness);
    ectl e{fair, k, N};
    return e.state(f, 0, 0, 0);
}
