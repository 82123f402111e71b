// Formula toolkit, second part: conjunctive and disjunctive normal forms of
// propositional formulas in negation normal form.  The Boolean encoding uses
// the disjunctive form to keep its bit circuits small.
//
// A clause is an ordered "|" chain of literals, each atom at most once; a
// clause set is a "&" tree of clauses, built as a right-nested chain.  The
// forms are kept small while they are built: a clause with complementary
// literals becomes "^", and a new clause is not put in front of a set that
// already holds a clause contained in it (existing clauses are not removed).
//
// These facts keep the work down without changing a single result:
// - Merging two ordered clauses is one ordered merge (or, for one literal,
//   one walk), not one insertion per literal.
// - Putting the clauses of a tree in front of a set one by one, last first,
//   keeps exactly the clauses that contain no clause after them (a clause
//   dropped on the way is contained in one that stays), so nested
//   simplification can be done on the flat sequence of clauses.
// - So a set that came out of that step has no clause containing a clause
//   after it: simplifying it again changes nothing, and when two such sets
//   are joined by "&", the left one's clauses need testing against the
//   right one's only.
// - A clause set built here holds no constant, and its clauses are fixed
//   points of the one-node simplifier, so after a distribution only the "&"
//   skeleton needs simplifying.
// - That simplification drops every "^" of the skeleton, and a merge of two
//   ordered clauses that hold an atom with opposite signs is "^": the
//   distribution tests each pair on the sort keys of the literals and
//   copies and merges only the others.
// Subsumption tests first compare 64-bit signatures of the clauses' literals;
// two ordered clauses are then compared in one walk of their sort keys.
// The formula is walked on an explicit stack; the clause sets themselves are
// right-nested chains and are walked in loops.
#include "formula/tlf.h"

#include "base/util.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

static bool isatom(const tree *t) { return t && isdigitc(t->label[0]); }
static bool isop(const tree *t, char c) { return t && t->label[0] == c; }
static bool isconst(const tree *t) { return isop(t, '^') || isop(t, '_'); }

/* ---------------------------------------------------------------------
   Literal order
   --------------------------------------------------------------------- */

// Sort key of a literal: its atom's number, then the atom's label (labels
// that read as the same number are different atoms all the same).
struct litkey {
    uint64_t num;
    const char *label;
};

static litkey keyof(const tree *lit)
{
    const tree *a = isop(lit, '!') ? lit->right : lit;
    const char *s = a ? a->label : "";
    uint64_t v = 0;
    for (const char *p = s; isdigitc(*p); p++)
        if (v < 100000000000000000ULL)
            v = v * 10 + static_cast<uint64_t>(*p - '0');
    return {v, s};
}

static int keycmp(const litkey &x, const litkey &y)
{
    if (x.num != y.num)
        return x.num < y.num ? -1 : 1;
    return std::strcmp(x.label, y.label);
}

static bool isneg(const tree *lit) { return isop(lit, '!'); }

/* ---------------------------------------------------------------------
   Clauses
   --------------------------------------------------------------------- */

tree *TLFcnfinsert(tree *lit, tree *C, int neg)
{
    if (!C)
        return lit;
    if (isop(C, '^')) {
        treefree(lit);
        return C;
    }
    if (isop(C, '_')) {
        treefree(C);
        return lit;
    }
    litkey k = keyof(lit);
    tree **hole = &C;
    for (;;) {
        tree *cell = *hole;
        if (!cell) {
            *hole = lit;
            return C;
        }
        bool chain = isop(cell, '|');
        tree *h = chain ? cell->left : cell;
        int c = keycmp(k, keyof(h));
        if (c < 0) {
            *hole = treecompose("|", lit, cell);
            return C;
        }
        if (c == 0) {
            treefree(lit);
            if ((neg != 0) == isneg(h))
                return C;
            treefree(C);
            return treeconst(1);
        }
        if (!chain) {
            *hole = treecompose("|", cell, lit);
            return C;
        }
        hole = &cell->right;
    }
}

// Scratch of the clause merge (it does not call itself).
struct keyed {
    litkey key;
    tree *lit;
};
static std::vector<keyed> mergea, mergeb, mergeout;
static std::vector<tree *> mergecells, mergeconst, mergedrop;

// The literals of a clause in order into lits, its "|" nodes into
// mergecells, constants into mergeconst; returns false when the clause holds
// "^".  Duplicate literals found by the merge go to mergedrop.  A
// conjunction is the fatal "TLFmerge".
static bool takeclause(tree *c, std::vector<keyed> &lits)
{
    bool keep = true;
    while (c) {
        if (isop(c, '|')) {
            mergecells.push_back(c);
            keep = takeclause(c->left, lits) && keep;
            c = c->right;
            continue;
        }
        if (isop(c, '&'))
            fatal("TLFmerge");
        if (isop(c, '^'))
            keep = false;
        if (isconst(c))
            mergeconst.push_back(c);
        else
            lits.push_back({keyof(c), c});
        break;
    }
    return keep;
}

static bool keyless(const keyed &x, const keyed &y) { return keycmp(x.key, y.key) < 0; }

static void ordered(std::vector<keyed> &v)
{
    for (size_t i = 1; i < v.size(); i++)
        if (!keyless(v[i - 1], v[i])) {
            std::stable_sort(v.begin(), v.end(), keyless);
            return;
        }
}

tree *TLFcnfmerge(tree *A, tree *B)
{
    if (!A)
        return B;
    if (!B)
        return A;
    if (isop(A, '&') || isop(B, '&'))
        fatal("TLFmerge");
    if (isop(A, '^')) {
        treefree(B);
        return A;
    }
    if (isop(A, '_')) {
        treefree(A);
        return B;
    }
    if (!isop(A, '|'))
        return TLFcnfinsert(A, B, isneg(A));
    if (!isop(B, '|') && !isconst(B))
        return TLFcnfinsert(B, A, isneg(B));  // the same ordered union
    if (isop(B, '^') || isop(B, '_')) {
        // Merging A's literals one by one into a constant: "^" swallows them,
        // "_" gives way to them.
        if (isop(B, '^')) {
            treefree(A);
            return B;
        }
        treefree(B);
        return A;
    }

    mergea.clear();
    mergeb.clear();
    mergeout.clear();
    mergecells.clear();
    mergeconst.clear();
    mergedrop.clear();
    bool keep = takeclause(A, mergea);
    keep = takeclause(B, mergeb) && keep;
    ordered(mergea);
    ordered(mergeb);
    size_t i = 0, j = 0;
    while (keep && (i < mergea.size() || j < mergeb.size())) {
        const keyed &x = (j == mergeb.size() || (i < mergea.size() && !keyless(mergeb[j], mergea[i])))
                             ? mergea[i++]
                             : mergeb[j++];
        if (!mergeout.empty() && keycmp(mergeout.back().key, x.key) == 0) {
            if (isneg(mergeout.back().lit) != isneg(x.lit))
                keep = false;  // complementary literals
            else
                mergedrop.push_back(x.lit);
            continue;
        }
        mergeout.push_back(x);
    }
    if (!keep) {
        for (const keyed &x : mergea)
            treefree(x.lit);
        for (const keyed &x : mergeb)
            treefree(x.lit);
        for (tree *c : mergeconst)
            treefree(c);
        for (tree *c : mergecells)
            treenodefree(c);
        return treeconst(1);
    }
    for (tree *d : mergedrop)
        treefree(d);
    for (tree *c : mergeconst)
        treefree(c);
    if (mergeout.empty()) {
        for (tree *c : mergecells)
            treenodefree(c);
        return treeconst(0);
    }
    tree *r = mergeout.back().lit;
    for (size_t k = mergeout.size() - 1; k-- > 0;) {
        tree *cell;
        if (!mergecells.empty()) {
            cell = mergecells.back();
            mergecells.pop_back();
        } else {
            cell = treecompose("|", nullptr, nullptr);
        }
        cell->left = mergeout[k].lit;
        cell->right = r;
        r = cell;
    }
    for (tree *c : mergecells)
        treenodefree(c);
    return r;
}

/* ---------------------------------------------------------------------
   Work budget
   --------------------------------------------------------------------- */

// Work the normal forms may still do, in two measures (negative: no
// limit): pairs of clauses the distributions merge and inclusion tests of
// clause sets; tree nodes the distributions copy, with the nodes the caller
// charges for its own work.  `overbudget` tells whether either has run out
// (the caller then throws the results away).
static long long pairsleft = -1;
static long long nodesleft = -1;
static bool overbudget = false;

// Takes n from a running measure of the budget.
static void spend(long long &left, long long n)
{
    if (left >= 0 && !overbudget) {
        left -= n;
        overbudget = left < 0;
    }
}

void TLFcnfbudget(long long pairs, long long nodes)
{
    pairsleft = pairs;
    nodesleft = nodes;
    overbudget = false;
}

bool TLFcnfoverbudget() { return overbudget; }

void TLFcnfcharge(long long nodes) { spend(nodesleft, nodes); }

/* ---------------------------------------------------------------------
   Distribution
   --------------------------------------------------------------------- */

tree *TLFcnfdistr(tree *A, tree *B)
{
    tree **hole = &A;
    for (;;) {
        tree *a = *hole;
        if (!a) {
            *hole = B;
            return A;
        }
        if (isop(a, '&')) {
            a->left = TLFcnfdistr(a->left, treecopy(B));
            hole = &a->right;
        } else if (isop(a, '^')) {
            treefree(B);
            return A;
        } else if (isop(a, '_')) {
            *hole = B;
            treenodefree(a);
            return A;
        } else {
            *hole = TLFcnfdistr2(a, B);
            return A;
        }
    }
}

tree *TLFcnfdistr2(tree *A, tree *B)
{
    tree **hole = &B;
    for (;;) {
        tree *b = *hole;
        if (!b) {
            *hole = A;
            return B;
        }
        if (isop(b, '&')) {
            b->left = TLFcnfdistr2(treecopy(A), b->left);
            hole = &b->right;
        } else if (isop(b, '^')) {
            treefree(A);
            return B;
        } else if (isop(b, '_')) {
            *hole = A;
            treenodefree(b);
            return B;
        } else {
            *hole = TLFcnfmerge(A, b);
            return B;
        }
    }
}

// The distribution of a normal form (TLFcnf's "|" node) merges every clause
// of one set with every clause of the other, and in the sets of the
// arithmetic circuits nearly all of these pairs hold complementary literals:
// their merges give "^", which the simplification of the result drops.
// distribute() builds the same clause set without them: a pair of ordered
// clauses is tested on the sort keys of their literals first, and copied
// and merged only when no atom has opposite signs in them.

// A literal of an ordered clause: its sort key and its sign.
struct keylit {
    litkey key;
    bool neg;
};

// A clause (or constant) of a set as distribute() sees it: its literals in
// lits[from, to) when it is an ordered "|" chain of literals with strictly
// increasing keys (`ordered`; only then does the shortcut apply).
struct clauseview {
    const tree *c;
    size_t from, to;
    bool ordered;
    long long nodes;  // of the clause's tree
};

static bool isliteral(const tree *t) { return isatom(t) || (isop(t, '!') && isatom(t->right)); }

// Nodes of a tree.
static long long nodecount(const tree *t)
{
    long long n = 0;
    treeeach(t, [&n](const tree *) {
        n++;
        return true;
    });
    return n;
}

static clauseview viewof(const tree *c, std::vector<keylit> &lits)
{
    clauseview v{c, lits.size(), lits.size(), false, 1};
    if (!c || isconst(c))
        return v;
    v.nodes = 0;
    for (const tree *t = c;; t = t->right) {
        const tree *lit = isop(t, '|') ? t->left : t;
        bool ordered = isliteral(lit) && !(isop(t, '|') && !t->right);
        keylit k{};
        if (ordered) {
            k = {keyof(lit), isneg(lit)};
            ordered = lits.size() == v.from || keycmp(lits.back().key, k.key) < 0;
        }
        if (!ordered) {
            lits.resize(v.from);
            v.to = v.from;
            v.nodes = nodecount(c);
            return v;
        }
        lits.push_back(k);
        v.nodes += (isop(t, '|') ? 1 : 0) + (k.neg ? 2 : 1);
        if (!isop(t, '|'))
            break;
    }
    v.to = lits.size();
    v.ordered = true;
    return v;
}

// Whether two ordered clauses hold an atom with opposite signs: their merge
// is then "^".
static bool complementary(const std::vector<keylit> &la, const clauseview &a, const std::vector<keylit> &lb,
                          const clauseview &b)
{
    size_t i = a.from, j = b.from;
    while (i < a.to && j < b.to) {
        int c = keycmp(la[i].key, lb[j].key);
        if (c < 0) {
            i++;
        } else if (c > 0) {
            j++;
        } else {
            if (la[i].neg != lb[j].neg)
                return true;
            i++;
            j++;
        }
    }
    return false;
}

// The operands of "&" nodes along a set's right spine, as the loops of
// TLFcnfdistr walk them: the left operands and the last right one.
static void spine(const tree *S, std::vector<const tree *> &out)
{
    for (; isop(S, '&'); S = S->right)
        out.push_back(S->left);
    out.push_back(S);
}

// "&" of two parts of a result, either of which may be missing (nothing
// but "^" in it).
static tree *joined(tree *l, tree *r)
{
    if (!l)
        return r;
    if (!r)
        return l;
    return treecompose("&", l, r);
}

// The state of one distribute(A, B): the literals of the clause of A at
// hand and of all clauses of B, whose views are taken once.
struct distribution {
    std::vector<keylit> alits, blits;
    std::vector<clauseview> bviews;  // B's clauses, in the order of a walk
    size_t next = 0;                 // the next of them a walk meets
};

static tree *pairs(distribution &d, const clauseview &a, const tree *B);

// The clauses of B walked in the order of pairs(), viewed.
static void viewall(distribution &d, const tree *B)
{
    std::vector<const tree *> parts;
    spine(B, parts);
    for (const tree *p : parts) {
        if (isop(p, '&'))
            viewall(d, p);
        else
            d.bviews.push_back(viewof(p, d.blits));
    }
}

// TLFcnfdistr2(copy of a, copy of B) without the "^" clauses; NULL when
// nothing else is left.
static tree *pairs(distribution &d, const clauseview &a, const tree *B)
{
    std::vector<const tree *> parts;
    spine(B, parts);
    std::vector<tree *> done(parts.size(), nullptr);
    for (size_t k = 0; k < parts.size(); k++) {
        const tree *p = parts[k];
        if (isop(p, '&')) {
            done[k] = pairs(d, a, p);
            continue;
        }
        const clauseview &b = d.bviews[d.next++];
        if (!p || isop(p, '_')) {
            done[k] = treecopy(a.c);
        } else if (isop(p, '^')) {
            done[k] = nullptr;
        } else if (!overbudget && !(a.ordered && b.ordered && complementary(d.alits, a, d.blits, b))) {
            spend(nodesleft, a.nodes + b.nodes);
            tree *m = TLFcnfmerge(treecopy(a.c), treecopy(p));
            if (isop(m, '^')) {
                treefree(m);
                m = nullptr;
            }
            done[k] = m;
        }
    }
    tree *r = done.back();
    for (size_t k = parts.size() - 1; k-- > 0;)
        r = joined(done[k], r);
    return r;
}

// The rows of the clauses of A (one pairs() each) in A's shape: the same
// as TLFcnfdistr(copy of A, copy of B) without the "^" clauses.
static tree *rows(distribution &d, const tree *A, const tree *B)
{
    std::vector<const tree *> parts;
    spine(A, parts);
    std::vector<tree *> done(parts.size(), nullptr);
    for (size_t k = 0; k < parts.size(); k++) {
        const tree *p = parts[k];
        if (isop(p, '&')) {
            done[k] = rows(d, p, B);
        } else if (!p || isop(p, '_')) {
            done[k] = treecopy(B);
        } else if (!isop(p, '^')) {
            d.alits.clear();
            clauseview a = viewof(p, d.alits);
            d.next = 0;
            done[k] = pairs(d, a, B);
        }
    }
    tree *r = done.back();
    for (size_t k = parts.size() - 1; k-- > 0;)
        r = joined(done[k], r);
    return r;
}

// TLFcnfdistr(A, B) without the clauses that merge to "^" ("^" when no other
// is left): the same set once simplified.  A and B are released.
static tree *distribute(tree *A, tree *B)
{
    distribution d;
    viewall(d, B);
    tree *r = rows(d, A, B);
    treefree(A);
    treefree(B);
    return r ? r : treeconst(1);
}

/* ---------------------------------------------------------------------
   Subsumption
   --------------------------------------------------------------------- */

// Calls f on every literal of a clause (its "|" tree), left to right, until
// f returns true; returns whether one did.
template <class F>
static bool anyliteral(const tree *c, F f)
{
    for (; c; c = c->right) {
        if (!isop(c, '|'))
            return f(c);
        if (anyliteral(c->left, f))
            return true;
    }
    return false;
}

int TLFinc1(const tree *lit, const tree *C)
{
    return anyliteral(C, [lit](const tree *l) { return TLFissame(lit, l) != 0; });
}

int TLFinc(const tree *D, const tree *C)
{
    if (!D)
        return 0;
    return !anyliteral(D, [C](const tree *l) { return !TLFinc1(l, C); });
}

int TLFin(const tree *C, const tree *B)
{
    for (; B; B = B->right) {
        if (isop(B, '_'))
            return 1;  // the empty clause is contained in every clause
        if (!isop(B, '&'))
            return !isop(B, '^') && TLFinc(B, C);
        if (TLFin(C, B->left))
            return 1;
    }
    return 0;
}

tree *TLFcnfsimpinsert(tree *C, tree *B)
{
    if (TLFin(C, B)) {
        treefree(C);
        return B;
    }
    return treecompose("&", C, B);
}

// Bits of the literals of a clause: D contained in C needs sig(D) within
// sig(C).
static uint64_t signature(const tree *c)
{
    uint64_t s = 0;
    anyliteral(c, [&s](const tree *l) {
        bool neg = isneg(l);
        const tree *a = neg ? l->right : l;
        uint32_t h = 2166136261u;
        for (const char *p = a ? a->label : ""; *p; p++)
            h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
        s |= uint64_t(1) << ((h * 2 + (neg ? 1 : 0)) & 63);
        return false;
    });
    return s;
}

// Whether the ordered clause d (in lits) has all its literals in the
// ordered clause c: TLFinc(d, c) in one walk of both.
static bool within(const std::vector<keylit> &lits, const clauseview &d, const clauseview &c)
{
    size_t j = c.from;
    for (size_t i = d.from; i < d.to; i++) {
        while (j < c.to && keycmp(lits[j].key, lits[i].key) < 0)
            j++;
        if (j == c.to || keycmp(lits[j].key, lits[i].key) != 0 || lits[j].neg != lits[i].neg)
            return false;
        j++;
    }
    return true;
}

// A clause that new clauses are tested against: its signature and its
// literals.
struct setclause {
    uint64_t sig;
    const tree *c;
    clauseview v;
};

// A clause set being built by putting clauses in front of it.
struct clauseset {
    tree *root = nullptr;  // NULL: nothing yet
    bool isfalse = false;  // holds the empty clause "_"
    // The clauses a new clause is tested against: those of the set it
    // started from, and (growing) the ones put in front since; their
    // literals are in `lits`.
    std::vector<setclause> clauses;
    std::vector<keylit> lits;
    bool growing = true;
    std::vector<tree *> spare;  // released "&" nodes, used again
};

static void gather(clauseset &s, const tree *B)
{
    for (; B; B = B->right) {
        if (!isop(B, '&')) {
            if (isop(B, '_'))
                s.isfalse = true;
            else if (!isop(B, '^'))
                s.clauses.push_back({signature(B), B, viewof(B, s.lits)});
            return;
        }
        gather(s, B->left);
    }
}

// One step of TLFcnfsimp2 for the clause (or constant) c.
static void setput(clauseset &s, tree *c)
{
    if (isop(c, '^')) {
        treefree(c);
        return;
    }
    if (isop(c, '_')) {
        treefree(s.root);
        s.root = c;
        s.isfalse = true;
        s.clauses.clear();
        s.lits.clear();
        return;
    }
    if (s.isfalse) {
        treefree(c);
        return;
    }
    uint64_t sig = signature(c);
    size_t mark = s.lits.size();
    clauseview v = viewof(c, s.lits);
    for (const setclause &e : s.clauses) {
        if ((e.sig & ~sig) != 0)
            continue;
        spend(pairsleft, 1);
        if (overbudget)
            break;  // past the budget: no more tests, the set is thrown away
        if (e.v.ordered && v.ordered ? within(s.lits, e.v, v) : TLFinc(e.c, c)) {
            s.lits.resize(mark);
            treefree(c);
            return;
        }
    }
    if (!s.root) {
        s.root = c;
    } else if (s.spare.empty()) {
        s.root = treecompose("&", c, s.root);
    } else {
        tree *n = s.spare.back();
        s.spare.pop_back();
        n->left = c;
        n->right = s.root;
        s.root = n;
    }
    if (s.growing)
        s.clauses.push_back({sig, c, v});
    else
        s.lits.resize(mark);
}

// The clauses of a "&" tree in order; its "&" nodes go to spare.
static void takeleaves(tree *S, std::vector<tree *> &out, std::vector<tree *> &spare)
{
    while (S && isop(S, '&')) {
        tree *r = S->right;
        takeleaves(S->left, out, spare);
        spare.push_back(S);
        S = r;
    }
    if (S)
        out.push_back(S);
}

// The clauses of A put in front of B, last first.  With `independent` the
// caller knows that no clause of A contains a clause after it in A, so a
// clause of A is dropped exactly when it contains a clause of B, and the
// clauses of A are tested against B's alone.
static tree *putall(tree *A, tree *B, bool independent)
{
    if (!A)
        return B;
    if (!isop(A, '&') && !isconst(A) && B) {
        // one clause: no signatures needed
        return TLFcnfsimpinsert(A, B);
    }
    clauseset s;
    std::vector<tree *> leaves;
    takeleaves(A, leaves, s.spare);
    s.root = B;
    gather(s, B);
    s.growing = !independent;
    for (size_t i = leaves.size(); i-- > 0;)
        setput(s, leaves[i]);
    for (tree *n : s.spare)
        treenodefree(n);
    return s.root;
}

tree *TLFcnfsimp2(tree *A, tree *B) { return putall(A, B, false); }

tree *TLFcnfsimp(tree *S)
{
    if (!isop(S, '&'))
        return S;
    // The last clause starts the set; the others are put in front of it.
    tree *last = S;
    tree *above = nullptr;
    while (isop(last->right, '&')) {
        above = last;
        last = last->right;
    }
    tree *B = last->right;
    tree *A = last->left;
    treenodefree(last);
    if (above)
        above->right = A;
    else
        S = A;
    return putall(S, B, false);
}

/* ---------------------------------------------------------------------
   Normal forms
   --------------------------------------------------------------------- */

// The one-node simplifier over the "&" nodes of a clause set, bottom-up.
// Clauses and constants below them are fixed points of the simplifier.
static tree *simpskeleton(tree *f)
{
    if (!isop(f, '&'))
        return f;
    std::vector<tree *> spine;
    for (tree *t = f; isop(t, '&'); t = t->right)
        spine.push_back(t);
    for (tree *t : spine)
        t->left = simpskeleton(t->left);
    tree *below = spine.back()->right;
    for (size_t i = spine.size(); i-- > 0;) {
        spine[i]->right = below;
        below = TLFnnfsimp(spine[i]);
    }
    return below;
}

// An operand that TLFcnf keeps as it is: a literal, a "!" or a constant.
static bool cnfleaf(const tree *f) { return isatom(f) || isop(f, '!') || isconst(f); }

// The leaf itself; a "!" over something other than an atom (not expected in
// a normal form) is simplified first, as it would be once it stands in a
// clause set.
static tree *cnfleafform(tree *f)
{
    if (isop(f, '!') && !isatom(f->right))
        return treedopost(f, TLFnnfsimp);
    return f;
}

// Clauses of a clause set (a constant counts as one).
static long long clausecount(const tree *S)
{
    long long n = 1;
    for (; isop(S, '&'); S = S->right)
        if (isop(S->left, '&'))
            n += clausecount(S->left);
        else
            n++;
    return n;
}

// The clause set of node n ("&" or "|") from the clause sets L and R of its
// operands.  Once the budget has run out, every node gives "^" at once (the
// caller throws the results away).
static tree *cnfnode(tree *n, tree *L, tree *R)
{
    if (!overbudget && pairsleft >= 0 && isop(n, '|'))
        spend(pairsleft, clausecount(L) * clausecount(R));
    if (overbudget) {
        treefree(L);
        treefree(R);
        treenodefree(n);
        return treeconst(1);
    }
    if (isop(n, '|')) {
        treenodefree(n);
        tree *f = distribute(L, R);
        if (overbudget) {
            treefree(f);
            return treeconst(1);
        }
        return TLFcnfsimp(simpskeleton(f));
    }
    n->left = L;
    n->right = R;
    tree *f = simpskeleton(n);
    if (f != n || !isop(f, '&'))
        return f;
    // Both operands are clause sets of this function that the skeleton pass
    // left alone: no clause of the left one contains a clause after it, so
    // its clauses need testing against the right one's only.
    tree *l = n->left;
    tree *r = n->right;
    treenodefree(n);
    return putall(l, r, true);
}

tree *TLFcnf(tree *f)
{
    // Post-order on an explicit stack: a node is combined once both of its
    // operands are done (left first); `done` holds the latest finished set.
    struct pending {
        tree *node;
        tree *left;  // the left operand's set, once it is done
        int stage;   // 0: nothing done, 1: left operand started, 2: right operand started
    };
    if (!f)
        return f;
    std::vector<pending> todo;
    tree *done = nullptr;
    auto start = [&](tree *t) {
        if (cnfleaf(t)) {
            done = cnfleafform(t);
            return;
        }
        if ((!isop(t, '&') && !isop(t, '|')) || !t->left || !t->right)
            fatal("TLFcnf");
        todo.push_back({t, nullptr, 0});
    };
    start(f);
    while (!todo.empty()) {
        pending &p = todo.back();
        if (p.stage == 0) {
            p.stage = 1;
            start(p.node->left);  // p is not used after this
        } else if (p.stage == 1) {
            p.left = done;
            p.stage = 2;
            start(p.node->right);
        } else {
            tree *n = p.node;
            tree *L = p.left;
            todo.pop_back();
            done = cnfnode(n, L, done);
        }
    }
    return done;
}

tree *TLFdnf(tree *f) { return TLFnegate(TLFcnf(TLFnegate(f))); }
