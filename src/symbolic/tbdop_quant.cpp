// Quantification, emptiness, cubes and next-state equations: elimination of
// one label, of all labels (the validity and emptiness tests), of one label
// parity, the choice of one cube of a set and its value array, and the
// per-bit equation tables from which the symbolic program decides whether
// forward images may be functional. Called by the image unit (tbdbw), the
// symbolic program (bp2t) and the checks above them.
//
// Validity is a fact about the function of a node, so it is computed top-down
// and memoised per node: a positive node (v, A, B, C) is valid exactly when
// A, B and C are; a negative node is valid exactly when both cofactors of its
// positive form, A & C and B & C, are empty. The search stops at the first
// counter-example and every answer is kept in the operation cache until the
// next collection. The operations that return diagrams follow their
// elimination steps exactly; where a step is skipped (a label that does not
// occur), the step would have returned its operand unchanged.
#include "symbolic/tbdop.h"

#include "base/deep.h"
#include "base/util.h"

#include <vector>

static constexpr tbd T = TBDtau;
static constexpr tbd F = TBDomg;

static inline int32_t var(int32_t label) { return label < 0 ? -label : label; }

// ---------------------------------------------------------------------------
// Information log

FILE *logtbd = nullptr;
static bool logtried = false;

FILE *TBDlogopen()
{
    if (logtbd == nullptr && !logtried) {
        logtried = true;
        logtbd = std::fopen("logtbd.tmp", "w");
    }
    return logtbd;
}

void TBDloginfo(const char *msg)
{
    FILE *f = TBDlogopen();
    if (f != nullptr)
        std::fprintf(f, "%s\n", msg);
}

// ---------------------------------------------------------------------------
// Walks

int32_t TBDmaxlabel(tbd x)
{
    int32_t m = 0;
    stackcheck("TBDmaxlabel");
    while (x > TBDomg) {
        tbdnode &n = TBDnd(x);
        if (n.mark > 0)
            break;
        n.mark += 22;
        int32_t v = var(n.label);
        if (v > m)
            m = v;
        int32_t a = TBDmaxlabel(n.c0);
        int32_t b = TBDmaxlabel(n.c1);
        if (a > m)
            m = a;
        if (b > m)
            m = b;
        x = n.c2;
    }
    return m;
}

// Sets present[v] for every variable v of the non-terminal nodes reachable from
// x whose mark is not positive (marking them with 22, as TBDmaxlabel does).
static void supportwalk(tbd x, std::vector<char> &present)
{
    stackcheck("TBDgeq");
    while (x > TBDomg) {
        tbdnode &n = TBDnd(x);
        if (n.mark > 0)
            return;
        n.mark += 22;
        size_t v = (size_t)var(n.label);
        if (v >= present.size())
            present.resize(v + 1, 0);
        present[v] = 1;
        supportwalk(n.c0, present);
        supportwalk(n.c1, present);
        x = n.c2;
    }
}

// The variables that occur in x, indexed by variable (the vector is at least
// large enough for the highest one). Eliminations never bring in a variable
// that was not there, so a variable absent from x is absent from every
// diagram derived from x by cofactors, conjunctions and negations.
static std::vector<char> support(tbd x)
{
    std::vector<char> present;
    supportwalk(x, present);
    TBDmmnodeclear(x, 22);
    return present;
}

static inline bool occurs(const std::vector<char> &present, int32_t v)
{
    return v >= 0 && (size_t)v < present.size() && present[(size_t)v];
}

// ---------------------------------------------------------------------------
// Eliminations

// Universal elimination of label l. When l does not occur in x the cofactor
// rebuilds x's own unique nodes, so it is x itself and x is returned.
static tbd forall(int32_t l, tbd x)
{
    tbd r = TBDrestrict(x, l);
    if (r == x)
        return x;
    return TBDcn(r, TBDrestrict(x, -l));
}

tbd TBDxb(int32_t l, tbd x) { return TBDng(forall(l, TBDng(x))); }

// What k existential eliminations of labels that do not occur in x make of x:
// each is a double negation, which may rewrite x once into another form of
// the same function; as soon as one leaves x unchanged, all later ones do.
static tbd absentxb(tbd x, int k)
{
    while (k-- > 0) {
        tbd y = TBDng(TBDng(x));
        if (y == x)
            break;
        x = y;
    }
    return x;
}

// x with the odd labels 1, 3, ..., 2n - 1 other than `keep` eliminated
// existentially in ascending order (TBDxb); `present` is the support of x.
static tbd existsodd(tbd x, int n, int32_t keep, const std::vector<char> &present)
{
    int absent = 0;
    for (int32_t l = 1; l <= 2 * n - 1; l += 2) {
        if (l == keep)
            continue;
        if (!occurs(present, l)) {
            absent++;
            continue;
        }
        x = absentxb(x, absent);
        absent = 0;
        x = TBDxb(l, x);
    }
    return absentxb(x, absent);
}

// Whether x is valid (see the head of the file).
static bool valid(tbd x)
{
    if (x == T)
        return true;
    if (x == F)
        return false;
    tbd r = TBDmmgetc(TBDOPvalid, TBDnone, x);
    if (r != TBDnone)
        return r == T;
    stackcheck("TBDmp");
    const tbdnode X = TBDnd(x);
    bool v;
    if (X.label > 0)
        v = valid(X.c2) && valid(X.c0) && valid(X.c1);
    else
        v = valid(TBDng(TBDcn(X.c0, X.c2))) && valid(TBDng(TBDcn(X.c1, X.c2)));
    TBDmmputc(TBDOPvalid, TBDnone, x, v ? T : F);
    return v;
}

tbd TBDiterativeabs(tbd x) { return valid(x) ? T : F; }

int TBDmp(tbd x) { return valid(TBDng(x)) ? 1 : 0; }

// Which label parities occur in x: bit 0 even labels, bit 1 odd labels. A
// fact of the node, memoised (the cache result holds the bits plus 4, so that
// it is never empty).
static unsigned parities(tbd x)
{
    if (TBDisterm(x))
        return 0;
    const tbdnode X = TBDnd(x);
    unsigned own = 1u << (var(X.label) & 1);
    if (TBDisterm(X.c0) && TBDisterm(X.c1) && TBDisterm(X.c2))
        return own;
    tbd r = TBDmmgetc(TBDOPparity, TBDnone, x);
    if (r != TBDnone)
        return r & 3;
    stackcheck("TBDiterativeabseven");
    unsigned m = own | parities(X.c0) | parities(X.c1) | parities(X.c2);
    TBDmmputc(TBDOPparity, TBDnone, x, m | 4);
    return m;
}

tbd TBDiterativeabseven(tbd x, int k)
{
    if (TBDisterm(x))
        return x;
    k &= 1;
    // Nothing to eliminate: every step leaves x as it is. Nothing to keep: the
    // steps eliminate every variable, which leaves the terminal that says
    // whether x is valid.
    unsigned m = parities(x);
    if ((m & (1u << (1 - k))) == 0)
        return x;
    if ((m & (1u << k)) == 0)
        return valid(x) ? T : F;
    tbd r = TBDmmgetc(TBDOPabseven + k, TBDnone, x);
    if (r != TBDnone)
        return r;
    std::vector<char> present = support(x);
    int32_t e = (int32_t)present.size() - 1; // the highest variable in x
    if ((e & 1) == k)
        e--;
    int32_t f = var(TBDnd(x).label);
    if ((f & 1) == k)
        f++;
    r = x;
    for (int32_t l = e; l >= f; l -= 2)
        if (occurs(present, l))
            r = forall(l, r);
    TBDmmputc(TBDOPabseven + k, TBDnone, x, r);
    return r;
}

// ---------------------------------------------------------------------------
// Cubes

// The cofactor of node n at its own variable (bit 0: false, bit 1: true).
static tbd cofactor(const tbdnode &n, int bit)
{
    tbd r = TBDcn(bit ? n.c1 : n.c0, n.c2);
    return n.label < 0 ? TBDng(r) : r;
}

tbd TBDone(tbd x)
{
    // Walk down choosing a branch at every variable met, then build the chain
    // from its end: (v, c, F, T) becomes (v, T, F, c), (v, F, c, T) becomes
    // (v, F, T, c).
    std::vector<int32_t> path; // +v: the true branch was taken, -v: the false one
    while (!TBDisterm(x)) {
        const tbdnode X = TBDnd(x);
        int32_t v = var(X.label);
        tbd x0 = cofactor(X, 0);
        if (!TBDmp(x0)) {
            path.push_back(-v);
            x = x0;
        } else {
            path.push_back(v);
            x = cofactor(X, 1);
        }
    }
    for (size_t i = path.size(); i-- > 0;) {
        int32_t l = path[i];
        x = l < 0 ? TBDnewnode(-l, x, F, T) : TBDnewnode(l, F, x, T);
    }
    return x;
}

int *TBDwriteOne(tbd x, int n)
{
    int size = n < 0 ? 0 : n;
    int *values = new int[(size_t)size + 1];
    values[size] = 0;
    for (int k = 0; k < size; k++) {
        int32_t l = 2 * k + 1;
        if (x == F)
            fatal("TBDwriteOne isomg");
        if (x == T || TBDnd(x).label > l) {
            values[k] = 1;
            continue;
        }
        const tbdnode X = TBDnd(x);
        if (X.label < l)
            fatal("TBDwriteOne isneg");
        if (X.c0 == F && X.c1 == T)
            values[k] = 1;
        else if (X.c0 == T && X.c1 == F)
            values[k] = -1;
        else
            fatal("TBDwriteOne");
        x = X.c2;
    }
    return values;
}

// ---------------------------------------------------------------------------
// Next-state equations

int TSTiseq(tbd x, tbd y)
{
    if (valid(TBDng(TBDcn(x, TBDng(y)))) && valid(TBDng(TBDcn(y, TBDng(x)))))
        return 1;
    if (!(x == T && y == F))
        TBDloginfo("INFO: TSTiseq failed - i==0");
    return 0;
}

int TSTisassigneq(tbd R, tbd *table, int n)
{
    tbd Q = T;
    for (int32_t l = 1; l <= 2 * n - 1; l += 2) {
        tbd eq = TBDcn(TBDds(table[l], TBDap(-l)), TBDds(table[-l], TBDap(l)));
        Q = TBDcn(Q, eq);
    }
    return TSTiseq(R, Q);
}

tbd *TBDgeq(tbd R, int n)
{
    if (n < 0)
        n = 0;
    std::vector<char> present = support(R);

    // Totality: every assignment of the even labels has a successor.
    if (!valid(existsodd(R, n, 0, present))) {
        TBDloginfo("INFO: TSTisassign failed - return 0");
        return nullptr;
    }

    tbd *base = new tbd[4 * (size_t)n + 1]();
    tbd *table = base + 2 * n;
    bool functional = true;
    for (int32_t i = 1; i <= 2 * n - 1; i += 2) {
        tbd G = existsodd(R, n, i, present);
        table[i] = TBDpos(TBDrestrict(G, i));
        table[-i] = TBDpos(TBDrestrict(G, -i));
        TBDkp(table[i]);
        TBDkp(table[-i]);
        if (!TSTiseq(table[i], TBDng(table[-i])))
            functional = false;
    }
    if (!TSTisassigneq(R, table, n))
        functional = false;
    table[0] = R;
    if (functional)
        return table;

    // Some next bit is not a function of the current state (or R is not the
    // conjunction of its bit equations): equations would force a choice that
    // the relation leaves open, so there is no table.
    for (int32_t i = 1; i <= 2 * n - 1; i += 2) {
        TBDdr(table[i]);
        TBDdr(table[-i]);
    }
    delete[] base;
    return nullptr;
}
