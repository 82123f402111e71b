// Linear path formulas ("-LIN"): existential formulas whose nested path
// quantifiers form a single chain are encoded on one long path (several
// paths of the SAT encoding glued end to start) instead of one path per
// quantifier.  The tests and measures of linearity (isProp .. gkxLIN) and
// the counterexample-polarity encoding LINactl2f0a, which bp2sCTL uses in
// place of actl2f0a under "-LIN".
//
// As in actl2f0a, a loop condition only counts a repeated state at or
// after the position where its G began; an unbounded G first met at the
// last position of its path, which has no later position to close its loop
// on, is false.
#include "bounded/bp2s.h"

#include "bounded/bp2s_util.h"
#include "formula/tlf.h"
#include "formula/tree_build.h"

#include <algorithm>

using namespace bp2sutil;

// The one-character operator of a node; '\0' for NULL and for any label of two or more characters,
// so multi-character leaves fall to each switch's default.
static char opof(const tree *f) { return f && f->label[1] == '\0' ? f->label[0] : '\0'; }
static bool isquant(const tree *f) { return isop(f, 'A') || isop(f, 'E'); }

/* ---------------------------------------------------------------------
   Tests and measures
   --------------------------------------------------------------------- */

int isProp(const tree *f)
{
    // NULL counts as propositional, so the empty left child of a unary node passes the "&"
    // recursion.
    if (!f)
        return 1;
    // Only a quantifier reachable through "&"/"|" makes the tree non-propositional; a temporal
    // operator without a quantifier above it ends the walk with 1.
    if (isquant(f))
        return 0;
    if (isop(f, '&') || isop(f, '|'))
        return isProp(f->left) && isProp(f->right);
    return 1;
}

int isLINu(const tree *f)
{
    if (!f)
        return 0;
    if (isop(f, '&'))
        return (isProp(f->left) && isLINu(f->right)) || (isProp(f->right) && isLINu(f->left));
    // E G: its operand is either linear-universal again or propositional.
    if (isop(f, 'E') && isop(f->right, 'G'))
        return isLINu(f->right->right) || isProp(f->right->right);
    if (isop(f, 'E') && isop(f->right, 'R')) {
        const tree *phi = f->right->left, *psi = f->right->right;
        // E R: phi propositional with psi linear-universal, or psi propositional with phi merely
        // linear (isLIN).
        return (isProp(phi) && isLINu(psi)) || (isProp(psi) && isLIN(phi));
    }
    return 0;
}

int isLIN(const tree *f)
{
    if (!f)
        return 0;
    // isLIN(NULL) is 0, unlike isProp(NULL).
    if (isProp(f) || isLINu(f))
        return 1;
    switch (opof(f)) {
    // E over F or X recurses on the operand, and E over U needs a propositional left side; E over
    // G or R passes only through isLINu above.
    case 'E': {
        const tree *o = f->right;
        if (isop(o, 'F') || isop(o, 'X'))
            return isLIN(o->right);
        if (isop(o, 'U'))
            return isProp(o->left) && isLIN(o->right);
        return 0;
    }
    case '|': return isLIN(f->left) && isLIN(f->right);
    // A conjunction needs one propositional side, while a disjunction needs both sides linear.
    case '&': return (isProp(f->left) && isLIN(f->right)) || (isProp(f->right) && isLIN(f->left));
    default: return 0;
    }
}

// depLIN (k < 0) and kdepLIN (k >= 0) share one walk.
static long long depthwalk(const tree *f, long long k)
{
    // With k < 0 each quantifier counts 1; with k >= 0 it counts k steps (1 for X). E F E G p at k
    // = 3: E F gives 3, E G gives 3, so kdepLIN is 6 and depLIN is 2.
    if (!f)
        return 0;
    switch (opof(f)) {
    case '&':
    case '|':
        // Two propositional sides add no depth even if they hold temporal operators; otherwise the
        // deeper side wins (max, not sum).
        if (isProp(f->left) && isProp(f->right))
            return 0;
        return std::max(depthwalk(f->left, k), depthwalk(f->right, k));
    case 'A':
    case 'E': {
        const tree *o = f->right;
        char t = opof(o);
        if (!t || !std::strchr("FGXUR", t))
            fatal("depLIN");
        long long own = k < 0 ? 1 : (t == 'X' ? 1 : k);
        long long below = (t == 'U' || t == 'R') ? std::max(depthwalk(o->left, k), depthwalk(o->right, k))
                                                 : depthwalk(o->right, k);
        return own + below;
    }
    default: return 0;
    }
}

// Clamped so that a long chain does not overflow the int result.
int depLIN(const tree *f) { return static_cast<int>(std::min<long long>(depthwalk(f, -1), INT_MAX)); }

long long kdepLIN(const tree *f, int k) { return depthwalk(f, k); }

long long gkxLIN(const tree *f, int k)
{
    // Counts saturate at CAP = 2^40. mul is 0 when either factor is 0, and gives CAP instead of a
    // product that would reach it.
    static const long long CAP = 1LL << 40;
    auto mul = [](long long a, long long b) { return a == 0 || b == 0 ? 0 : (a >= CAP / b ? CAP : a * b); };
    if (!f)
        return 0;
    // A linear subformula needs only depLIN offsets, however it is nested.
    if (isLIN(f))
        return depLIN(f);
    switch (opof(f)) {
    case 'E': return std::min(CAP, 1 + gkxLIN(f->right, k));
    case 'F':
    case 'X': return gkxLIN(f->right, k);
    // Example: G over an operand that needs 2 offsets at k = 3 gives mul(3, 2) = 6.
    case 'G': return mul(k, gkxLIN(f->right, k));
    case '&': return std::min(CAP, gkxLIN(f->left, k) + gkxLIN(f->right, k));
    case 'U': return std::min(CAP, mul(k, gkxLIN(f->left, k)) + gkxLIN(f->right, k));
    // The larger side only: both sides of "|" are encoded from the same offset, as in the "|" case
    // of LINactl2f0a.
    case '|': return std::max(gkxLIN(f->left, k), gkxLIN(f->right, k));
    default: return 0;  // "R" and the rest: nothing beyond the sum so far
    }
}

/* ---------------------------------------------------------------------
   The long path
   --------------------------------------------------------------------- */

static int toint(long long v)
{
    // State numbers must fit an int for treetr/BDEFtrans; otherwise the fatal "bp2s state" error.
    if (v < 0 || v > INT_MAX)
        fatal("bp2s state");
    return static_cast<int>(v);
}

tree *makeform_lin0(const tree *f, int k, int p, long long m, long long first, long long last, char op, int N,
                    long long l)
{
    std::vector<tree *> e;
    // Each element gets `last` as the chain end e, which nested operators receive.
    for (long long j = first; j <= last; j++)
        e.push_back(lin2f0b(f, k, p, m, j, N, l, last));
    return chainright(e, op);
}

static tree *linuntil(const tree *phi, const tree *psi, int k, int p, long long m, long long a, long long b, int N,
                      long long l)
{
    // Built backwards from b: for a = 1, b = 2 the result is psi1 | (phi1 & psi2).
    tree *acc = lin2f0b(psi, k, p, m, b, N, l, b);
    for (long long j = b - 1; j >= a; j--)
        acc = mk('|', lin2f0b(psi, k, p, m, j, N, l, b), mk('&', lin2f0b(phi, k, p, m, j, N, l, b), acc));
    return acc;
}

static tree *linrelease(const tree *phi, const tree *psi, int k, int p, long long m, long long a, long long b, int N,
                        long long l)
{
    // At b the release must happen there (psi & phi); the callers add any loop alternative.
    tree *acc = mk('&', lin2f0b(psi, k, p, m, b, N, l, b), lin2f0b(phi, k, p, m, b, N, l, b));
    for (long long j = b - 1; j >= a; j--)
        acc = mk('&', lin2f0b(psi, k, p, m, j, N, l, b), mk('|', lin2f0b(phi, k, p, m, j, N, l, b), acc));
    return acc;
}

tree *lin2f0b(const tree *f, int k, int p, long long m, long long i, int N, long long l, long long e)
{
    const tree *phi = f->left, *psi = f->right;
    // l >= 0 means the long path loops from position m back to l.
    bool loop = l >= 0;
    switch (opof(f)) {
    case '&':
    case '|': return mk(f->label[0], lin2f0b(phi, k, p, m, i, N, l, e), lin2f0b(psi, k, p, m, i, N, l, e));
    // On the long path "E" adds nothing: its operand at the same position.
    case 'E': return lin2f0b(psi, k, p, m, i, N, l, e);
    case 'X':
        // At the last position m, X follows the loop back to l, or is false without a loop.
        if (i == m)
            return loop ? lin2f0b(psi, k, p, m, l, N, l, e) : treeconst(0);
        return lin2f0b(psi, k, p, m, i + 1, N, l, e);
    // Past the loop start every loop position is reachable. With i = 5, l = 2 and m = 6, F p is p2
    // | .. | p6.
    case 'F': return makeform_lin0(psi, k, p, m, loop && i > l ? l : i, m, '|', N, l);
    case 'G':
        // Without a loop the finite path cannot show "for ever".
        if (!loop)
            return treeconst(0);
        return makeform_lin0(psi, k, p, m, std::min(i, l), m, '&', N, l);
    case 'U': {
        tree *w = linuntil(phi, psi, k, p, m, i, m, N, l);
        if (!loop || i <= l)
            return w;
        // Loop case with i > l: phi holds from i to m, then the until is met on l..i-1 after
        // wrapping around.
        return mk('|', w, mk('&', makeform_lin0(phi, k, p, m, i, m, '&', N, l), linuntil(phi, psi, k, p, m, l, i - 1, N, l)));
    }
    case 'R': {
        tree *v = linrelease(phi, psi, k, p, m, i, m, N, l);
        if (!loop)
            return v;
        // Loop alternative: psi on every position from i to m, and with i > l also a release or
        // psi all along l..i-1.
        tree *all = makeform_lin0(psi, k, p, m, i, m, '&', N, l);
        if (i <= l)
            return mk('|', v, all);
        tree *back = mk('|', linrelease(phi, psi, k, p, m, l, i - 1, N, l), makeform_lin0(psi, k, p, m, l, i - 1, '&', N, l));
        return mk('|', v, mk('&', all, back));
    }
    default:
        if (i < 0 || i > m)
            fatal("bp2s state");
        // Positions past k run on into the states of the next paths. For p = 2, k = 3, i = 5 and N
        // = 4, the shift is (4 + 5) * 4 = 36.
        return shifted(f, ((p - 1LL) * (k + 1LL) + i) * N);
    }
}

static tree *trans(const tree *TRANS, long long a, long long b, int N)
{
    // With BDEF definitions present, the transition comes from BDEFtrans; NULL TRANS gives false,
    // so no loop disjunct can hold.
    if (TRANS && BDEFany())
        return BDEFtrans(TRANS, toint(a), toint(b), N);
    return TRANS ? treetr(TRANS, toint(a), toint(b), N) : treeconst(0);
}

tree *SPEClin2f0(const tree *f, int k, int loopstart, int N, int p, long long m, const tree *TRANS)
{
    long long B = (p - 1LL) * (k + 1LL);
    std::vector<tree *> e;
    // loopstart -1 adds the loop-free disjunct; each l >= 0 adds the step from the last state B +
    // m back to B + l.
    for (long long l = loopstart; l <= m; l++)
        e.push_back(l < 0 ? lin2f0b(f, k, p, m, 0, N, -1, m)
                          : mk('&', trans(TRANS, B + m, B + l, N), lin2f0b(f, k, p, m, 0, N, l, m)));
    tree *r = chainright(e, '|');
    int D = depLIN(f);
    // Glues the D paths end to start. With p = 1, D = 2 and k = 3, one transition runs from state
    // 3 to state 4.
    for (long long q = p; D >= 2 && q <= p + D - 2LL; q++)
        r = mk('&', r, trans(TRANS, q * (k + 1LL) - 1, q * (k + 1LL), N));
    return r;
}

/* ---------------------------------------------------------------------
   The counterexample polarity under "-LIN"
   --------------------------------------------------------------------- */

// The last state of path c repeats one at a position from..k-1.
static tree *lastrepeats(int c, int k, int from)
{
    std::vector<tree *> e;
    for (int i = from; i < k; i++)
        e.push_back(eqstate(c, i, c, k, k));
    return e.empty() ? treeconst(0) : chainright(e, '|');
}

tree *LINactl2f0a(const tree *f, int k, int N, int d, int c, int e, const tree *TRANS)
{
    const tree *phi = f->left, *psi = f->right;
    auto enc = [&](const tree *g, int dd, int ee) { return LINactl2f0a(g, k, N, dd, c, ee, TRANS); };
    switch (opof(f)) {
    case 'E': {
        int p = offset(d, 1, 1);
        tree *body;
        // The long path is used only for k > 0 and a linear "E" of depth 2 or more; otherwise one
        // path per quantifier, as in actl2f0a.
        if (k > 0 && isLIN(f) && depLIN(f) >= 2)
            body = SPEClin2f0(f, k, -1, N, p, kdepLIN(f, k), TRANS);
        else
            body = LINactl2f0a(psi, k, N, p, p, 0, TRANS);
        return c == 0 ? body : mk(':', eqstate(c, e, p, 0, k), body);
    }
    // The right conjunct's paths start after the fkx(phi) paths of the left.
    case '&': return mk('&', enc(phi, d, e), enc(psi, offset(d, 1, fkx(phi, k)), e));
    case '|': return mk('|', enc(phi, d, e), enc(psi, d, e));
    case 'X': return e == k ? treeconst(0) : enc(psi, d, e + 1);
    case 'F': {
        std::vector<tree *> el;
        for (int j = e; j <= k; j++)
            el.push_back(enc(psi, d, j));
        return chainright(el, '|');
    }
    case 'G': {
        if (isnum(phi)) {
            // The bounded G as in actl2f0a.
            long long n = boundedcount(f, k);
            if (n > k || e + n > k)
                return treeconst(0);
            tree *acc = enc(psi, d, e);
            for (int i = 1; i <= n; i++)
                acc = mk('&', enc(psi, d, e + i), acc);
            return acc;
        }
        // An unbounded G starting at the last position has no later state to close its loop on.
        if (k == 0 || e >= k)
            return treeconst(0);
        long long h = gkxLIN(psi, k);
        std::vector<tree *> el;
        for (int j = e; j <= k - 1; j++)
            el.push_back(enc(psi, offset(d, j - e, h), j));
        // The operand at e..k-1, then the last state must repeat one of those positions.
        el.push_back(lastrepeats(c, k, e));
        return chainright(el, '&');
    }
    case 'U': {
        long long h = gkxLIN(phi, k);
        tree *acc = enc(psi, offset(d, k - e, h), k);
        for (int j = k - 1; j >= e; j--) {
            int dj = offset(d, j - e, h);
            acc = mk('|', enc(psi, dj, j), mk('&', enc(phi, dj, j), acc));
        }
        return acc;
    }
    case 'R': {
        long long h = gkxLIN(psi, k);
        int dk = offset(d, k - e, h);
        tree *acc = mk('&', enc(psi, dk, k), enc(phi, offset(dk, 1, h), k));
        for (int j = k - 1; j >= e; j--) {
            int dj = offset(d, j - e, h);
            // The loop alternative enters only at j = k-1, so when e = k the release must happen
            // at k itself.
            tree *rest = j == k - 1 ? mk('|', lastrepeats(c, k, e), acc) : acc;
            acc = mk('&', enc(psi, dj, j), mk('|', enc(phi, offset(dj, 1, h), j), rest));
        }
        return acc;
    }
    default: return leafat(f, k, N, c, e);
    }
}
