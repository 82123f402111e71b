// One bounded check as a clause set: the unrolled system (INIT on the first
// state, a copy of TRANS for every step of every path) followed by the
// clauses of the property's bounded encoding, both made by the definitional
// conversion CNFnnf2cnf.  Definition atoms (arithmetic the Boolean program
// writes with definitions) become auxiliary variables of each step with
// their defining clauses (bdef.h).  Called by the bounded checking loops
// (bmc.cpp) for every bound and polarity; CNFspec2model also serves the QBF
// side.
#include "bounded/bp2s.h"

#include "bounded/bdef.h"
#include "bounded/bp2s_util.h"
#include "program/program.h"
#include "formula/tlf.h"
#include "formula/tree_build.h"

#include <cstdlib>
#include <string>
#include <unordered_map>

using namespace bp2sutil;

/* ---------------------------------------------------------------------
   Integer blocks
   --------------------------------------------------------------------- */

intbuf::~intbuf() { std::free(v); }

void intbuf::push(int x)
{
    if (n == cap) {
        if (static_cast<long long>(n) >= MAXSTRING)
            fatal("MAXSTRING");
        size_t ncap = cap ? cap * 2 : 1024;
        if (ncap > static_cast<size_t>(MAXSTRING))
            ncap = MAXSTRING;
        int *nv = static_cast<int *>(std::realloc(v, ncap * sizeof(int)));
        if (!nv)
            fatal("MAXSTRING");
        v = nv;
        cap = ncap;
    }
    v[n++] = x;
    if (x == 0)
        zeros++;
}

int *intbuf::release()
{
    int *r = v;
    v = nullptr;
    n = cap = 0;
    zeros = 0;
    return r;
}

// A clause set taking over the block.
static cnfmodel *makemodel(intbuf &b, long long highest)
{
    if (highest > INT_MAX)
        fatal("bp2s variable");
    int nints = static_cast<int>(b.n), zeros = b.zeros;
    return new cnfmodel{static_cast<int>(highest), zeros, nints, b.release()};
}

/* ---------------------------------------------------------------------
   Definitional conversion
   --------------------------------------------------------------------- */

// The variable number of a literal's atom (the leading number of its
// label); 0 or a number past the int range cannot be a clause variable.
static int atomvar(const tree *t)
{
    long long v = 0;
    for (const char *s = t->label; isdigitc(*s); s++) {
        v = v * 10 + (*s - '0');
        if (v > INT_MAX)
            fatal("bp2s variable");
    }
    if (v == 0)
        fatal("bp2s variable");
    return static_cast<int>(v);
}

// The literal of a node (a number or "!" over a number), or 0.
static int literal(const tree *t)
{
    if (isnum(t))
        return atomvar(t);
    if (isop(t, '!') && isnum(t->right))
        return -atomvar(t->right);
    return 0;
}

// Constant folding for treedopost: "!", "&" and "|" over "^" and "_".
// Not TLFnnfsimp: that one also applies the literal rules ("a & a",
// "a & !a"), which would change the clauses made here, and it takes any
// label that begins with an operator character for the operator, where
// this conversion, like the rest of this file, takes only the exact
// one-character label.
static tree *foldconst(tree *n)
{
    if (isop(n, '!') && (isop(n->right, '^') || isop(n->right, '_'))) {
        tree *c = n->right;
        c->label[0] = c->label[0] == '^' ? '_' : '^';
        return treekeepchild(n, c);
    }
    bool conj = isop(n, '&');
    if (!conj && !isop(n, '|'))
        return n;
    char zero = conj ? '_' : '^', unit = conj ? '^' : '_';
    if (isop(n->left, zero))
        return treekeepchild(n, n->left);
    if (isop(n->right, zero))
        return treekeepchild(n, n->right);
    if (isop(n->left, unit))
        return treekeepchild(n, n->right);
    if (isop(n->right, unit))
        return treekeepchild(n, n->left);
    return n;
}

static bool hasconst(tree *t)
{
    bool found = false;
    treeeach(t, [&](tree *n) {
        if (isop(n, '^') || isop(n, '_'))
            found = true;
        return !found;
    });
    return found;
}

// A number per node of f, the same for two nodes exactly when their trees
// are equal.
static std::unordered_map<const tree *, int> structure(const tree *f)
{
    std::unordered_map<const tree *, int> id;
    std::unordered_map<std::string, int> known;
    std::vector<std::pair<const tree *, bool>> todo{{f, false}};
    while (!todo.empty()) {
        auto [t, open] = todo.back();
        todo.pop_back();
        if (!t)
            continue;
        if (!open) {
            todo.push_back({t, true});
            todo.push_back({t->right, false});
            todo.push_back({t->left, false});
            continue;
        }
        std::string key = t->label;
        key += '\x01' + std::to_string(t->left ? id[t->left] : -1) + '\x01' +
               std::to_string(t->right ? id[t->right] : -1);
        auto [it, fresh] = known.emplace(std::move(key), static_cast<int>(known.size()));
        (void)fresh;
        id[t] = it->second;
    }
    return id;
}

int CNFnnf2cnf(tree *formula, int m, intbuf &out, bool share)
{
    if (hasconst(formula))
        formula = treedopost(formula, foldconst);
    long long top = m;
    tree *root = formula;
    tree *made = nullptr;  // the rewritten root, when one is made here
    if (isop(root, '^') || isop(root, '_')) {
        made = mk(root->label[0] == '^' ? '|' : '&', mk('!', nullptr, treenum(1)), treenum(1));
        root = made;
    } else if (literal(root)) {
        made = mk('&', treecopy(root), treecopy(root));
        root = made;
    }
    struct task {
        tree *node;
        int def;  // defining variable, 0: asserted
    };
    std::vector<task> todo{{root, 0}};
    std::vector<tree *> ops;
    std::vector<task> subs;
    // With `share`, a disjunct met again (an equal tree) takes the variable
    // of its first occurrence: every occurrence is positive, so the one
    // variable implying the disjunct serves all of them.
    std::unordered_map<const tree *, int> ids;
    std::unordered_map<int, int> named; // tree number -> its variable
    if (share)
        ids = structure(root);
    while (!todo.empty()) {
        task t = todo.back();
        todo.pop_back();
        char op = t.node->label[0];
        if (!isop(t.node, '&') && !isop(t.node, '|'))
            fatal("CNFnnf2cnf");
        chainoperands(t.node, op, ops);
        subs.clear();
        for (tree *o : ops) {
            int l = literal(o);
            if (op == '&') {
                if (l) {
                    out.push(l);
                    if (t.def)
                        out.push(-t.def);
                    out.push(0);
                } else {
                    subs.push_back({o, t.def});
                }
            } else {
                if (!l && share) {
                    auto it = named.find(ids[o]);
                    if (it != named.end())
                        l = it->second;
                }
                if (!l) {
                    if (++top > INT_MAX)
                        fatal("bp2s variable");
                    l = static_cast<int>(top);
                    subs.push_back({o, l});
                    if (share)
                        named.emplace(ids[o], l);
                }
                out.push(l);
            }
        }
        if (op == '|') {
            if (t.def)
                out.push(-t.def);
            out.push(0);
        }
        for (size_t i = subs.size(); i-- > 0;)
            todo.push_back(subs[i]);
    }
    treefree(made);
    treefree(formula);
    return static_cast<int>(top);
}

cnfmodel *CNFspec2model(const tree *formula, int m)
{
    intbuf out;
    int top = CNFnnf2cnf(treecopy(formula), m, out);
    return makemodel(out, top);
}

/* ---------------------------------------------------------------------
   The unrolled system
   --------------------------------------------------------------------- */

// P*(k+1)*N, the number of state variables, which every variable number of
// the check lies above or within.
static long long statevars(int N, int k, int P)
{
    long long B = static_cast<long long>(P) * (k + 1LL) * N;
    if (B > INT_MAX)
        fatal("bp2s variable");
    return B;
}

// The clauses of one block of the system part (INIT, or TRANS as it
// stands), fresh variables above top: the definitions it uses first (each
// one variable with its defining clauses), then the block itself.
static int sysblock(const tree *f, int top, int N, intbuf &out)
{
    tree *copy = treecopy(f);
    if (!BDEFany())
        return CNFnnf2cnf(copy, top, out);
    // With definitions, the block's repeated disjuncts (a tree circuit's
    // bits copied into one another) are defined once.
    top = BDEFblock(copy, 0, N, top, out);
    return CNFnnf2cnf(copy, top, out, true);
}

cnfmodel *CNFsys2model(const tree *INIT, const tree *TRANS, int N, int k, int P)
{
    long long B = statevars(N, k, P);
    intbuf out;
    long long C0 = INIT ? sysblock(INIT, static_cast<int>(B), N, out) : B;
    if (k == 0)
        return makemodel(out, C0);
    intbuf tr;
    long long C1 = TRANS ? sysblock(TRANS, static_cast<int>(C0), N, tr)
                         : CNFnnf2cnf(treeconst(0), static_cast<int>(C0), tr);
    long long D = C1 - B;
    long long copies = static_cast<long long>(k) * P;
    if (static_cast<long long>(out.n) + copies * static_cast<long long>(tr.n) > MAXSTRING)
        fatal("MAXSTRING");
    long long highest = C1 + (copies - 1) * D;
    if (highest > INT_MAX)
        fatal("bp2s variable");
    long long N2 = 2LL * N;
    for (long long t = 0; t < copies; t++) {
        long long i = t / k, j = t % k;
        int sshift = static_cast<int>((i * (k + 1) + j) * N);
        int dshift = static_cast<int>(t * D);
        for (size_t x = 0; x < tr.n; x++) {
            int v = tr.v[x];
            int a = v < 0 ? -v : v;
            if (v == 0)
                out.push(0);
            else
                out.push((a <= N2 ? a + sshift : a + dshift) * (v < 0 ? -1 : 1));
        }
    }
    return makemodel(out, highest);
}

/* ---------------------------------------------------------------------
   One bounded check
   --------------------------------------------------------------------- */

// The property part: simplified, a constant root made into clauses, every
// state variable checked to lie on one of the P paths, then converted above
// the system part's variables; appended to the system part.
static cnfmodel *finish(const tree *program, tree *g, int N, int k, int P)
{
    tree *prog = const_cast<tree *>(program);
    tree **init = PROGsection(prog, 1), **trans = PROGsection(prog, 2);
    long long B = statevars(N, k, P);
    g = treedopost(g, TLFnnfsimp);
    treeeach(g, [&](tree *n) {
        if (isnum(n) && !BDEFisplaceholder(n) && atomvar(n) > B)
            fatal("bp2s state");
        return true;
    });
    cnfmodel *sys = CNFsys2model(init ? *init : nullptr, trans ? *trans : nullptr, N, k, P);
    intbuf out;
    // The definitions met at positions: one variable each, defined first.
    int top = BDEFany() ? BDEFresolve(g, sys->nvars, out) : sys->nvars;
    top = CNFnnf2cnf(g, top, out);
    cnfmodel *prop = makemodel(out, top);
    cnfmodelappend(sys, prop);
    cnfmodelfree(prop);
    return sys;
}

static const tree *transof(const tree *program)
{
    tree **t = PROGsection(const_cast<tree *>(program), 2);
    return t ? *t : nullptr;
}

cnfmodel *bp2sLTL(const tree *program, const tree *property, int N, int k, int polarity, int lin)
{
    (void)lin;
    statevars(N, k, 1);
    BDEFreset();
    tree *f = TLFnegate(treecopy(property));
    tree *g = polarity ? SPECltl2f1(f, k, 0, N) : SPECltl2f0(f, k, -1, N, transof(program));
    treefree(f);
    return finish(program, g, N, k, 1);
}

cnfmodel *bp2sCTL(const tree *program, const tree *property, int N, int k, int polarity, int lin)
{
    int P = SPECnpath(property, polarity, k, lin);
    statevars(N, k, P);
    BDEFreset();
    tree *g;
    if (polarity == 0) {
        tree *f = TLFnegate(treecopy(property));
        g = lin == 64 ? LINactl2f0a(f, k, N, 0, 0, 0, transof(program)) : actl2f0a(f, k, N, 0, 0, 0);
        treefree(f);
        eqstateconstruct(g, N);
        g = treedopost(g, SPECreplcolon);
    } else {
        tree *h = actl2f1a(property, k, N, 0, 0, 0);
        eqstateconstruct(h, N);
        h = treedopost(h, SPECreplcolonneg);
        g = TLFnegate(h);
    }
    return finish(program, g, N, k, P);
}

cnfmodel *bp2sfair(const tree *program, const tree *property, const tree *fairness, int N, int k, int lin)
{
    unsigned t = TLFnnftype(property);
    if (t & 2)
        fatal("bp2s specificaiton problem");
    bool ctl = t & 1;
    int P = ctl ? SPECnpath(property, 0, k, lin) : 1;
    statevars(N, k, P);
    tree *f = TLFnegate(treecopy(property));
    tree *g = ctl ? fairectl2f0(f, k, N, fairness) : fairltl2f0(f, k, N, fairness);
    treefree(f);
    eqstateconstruct(g, N);
    if (ctl)
        g = treedopost(g, SPECreplcolon);
    return finish(program, g, N, k, P);
}

cnfmodel *bp2s0(const tree *program, const tree *property, int N, int k, int polarity, int lin)
{
    unsigned t = TLFnnftype(property);
    if (t & 2)
        fatal("bp2s specificaiton problem");
    if (t & 1)
        return bp2sCTL(program, property, N, k, polarity, lin);
    return bp2sLTL(program, property, N, k, polarity, lin);
}

cnfmodel *bp2s(const tree *program, const tree *VARC, const tree *property, int N, int k, int polarity, int lin)
{
    (void)VARC;  // the range constraints are not part of the encoding
    return bp2s0(program, property, N, k, polarity, lin);
}
