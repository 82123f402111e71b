// Symbolic program: translation of a Boolean program into the record tbdprg
// (initial set, fairness sets, and per transition its guard and relations in
// both labellings, its equation table, unchanged-variable map and functional
// relation). Called by run control for the main program and by the procedure
// machinery for every procedure program; the images and checks read the
// result through ggt.
//
// Atom names are resolved through a name table sorted byte-wise, which the
// translation of the transitions switches to the swapped labelling for the
// backward relations and back to the normal labelling, where it stays.
#include "symbolic/bp2t.h"

#include "base/deep.h"
#include "base/util.h"
#include "program/program.h"
#include "symbolic/tbdop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

static constexpr tbd T = TBDtau;
static constexpr tbd F = TBDomg;

tbdprg *ggt = nullptr;

// Room for the decimal text of any int.
static constexpr size_t NAMELEN = 12;

template <class X>
static X *zeroed(size_t count)
{
    void *p = std::calloc(count == 0 ? 1 : count, sizeof(X));
    if (p == nullptr)
        fatal("low memory, exit");
    return static_cast<X *>(p);
}

static inline bool islabel(const tree *f, char c) { return f->label[0] == c && f->label[1] == '\0'; }

// ---------------------------------------------------------------------------
// Name table

// Enters every current and next name with its label (normal: 2k - 1 and 2k;
// swapped: 2k and 2k - 1) and sorts the table.
static void nametable(tbdprg *p, bool swapped)
{
    int n = p->nvars;
    p->swapped = swapped ? 1 : 0;
    for (int k = 1; k <= n; k++) {
        p->names[2 * k - 2] = p->curnames[k - 1];
        p->labels[2 * k - 2] = swapped ? 2 * k : 2 * k - 1;
        p->names[2 * k - 1] = p->nextnames[k - 1];
        p->labels[2 * k - 1] = swapped ? 2 * k - 1 : 2 * k;
    }
    TPsv1(p->names, p->labels, 0, 2 * n - 1);
}

void TPsv1(char **names, int *labels, int lo, int hi)
{
    if (hi <= lo)
        return;
    std::vector<std::pair<char *, int>> v;
    v.reserve((size_t)(hi - lo + 1));
    for (int i = lo; i <= hi; i++)
        v.emplace_back(names[i], labels[i]);
    std::sort(v.begin(), v.end(), [](const auto &a, const auto &b) { return std::strcmp(a.first, b.first) < 0; });
    for (int i = lo; i <= hi; i++) {
        names[i] = v[(size_t)(i - lo)].first;
        labels[i] = v[(size_t)(i - lo)].second;
    }
}

int TPsnm(const char *name, char **names, int *labels, int lo, int hi)
{
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = std::strcmp(name, names[mid]);
        if (c == 0)
            return labels[mid];
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return 0;
}

tbdprg *TBDprginitialize(int n)
{
    if (n < 0)
        n = 0;
    tbdprg *p = zeroed<tbdprg>(1);
    p->nvars = n;
    p->curnames = zeroed<char *>((size_t)n);
    p->nextnames = zeroed<char *>((size_t)n);
    p->labels = zeroed<int>(2 * (size_t)n + 1);
    p->names = zeroed<char *>(2 * (size_t)n + 1);
    char *text = zeroed<char>(2 * (size_t)n * NAMELEN);
    for (int k = 1; k <= n; k++) {
        p->curnames[k - 1] = text + (size_t)(k - 1) * NAMELEN;
        p->nextnames[k - 1] = text + (size_t)(n + k - 1) * NAMELEN;
        std::snprintf(p->curnames[k - 1], NAMELEN, "%d", k);
        std::snprintf(p->nextnames[k - 1], NAMELEN, "%d", n + k);
    }
    nametable(p, false);
    return p;
}

// ---------------------------------------------------------------------------
// Formulas

tbd TPtbdvar(tbdprg *p, const char *name)
{
    if (std::strcmp(name, "_") == 0)
        return F;
    if (std::strcmp(name, "^") == 0)
        return T;
    int label = TPsnm(name, p->names, p->labels, 0, 2 * p->nvars - 1);
    if (label == 0) {
        std::printf("%s\n", name);
        fatal("variable not in the given list");
    }
    return TBDap(label);
}

// The definition number of an atom name past 2n, 0 for any other name.
static int definition(const tbdprg *p, const char *name)
{
    if (p->ndefs == 0 || name[0] < '0' || name[0] > '9')
        return 0;
    long long k = std::atoll(name) - 2LL * p->nvars;
    return k >= 1 && k <= p->ndefs ? (int)k : 0;
}

// The diagrams of all definitions in the current labelling: each formula
// names only earlier definitions, so the translation in order finds them done.
static void translatedefs(tbdprg *p)
{
    tbd *&sets = p->defsets[p->swapped];
    if (sets != nullptr)
        return;
    sets = zeroed<tbd>((size_t)p->ndefs);
    for (int k = 0; k < p->ndefs; k++) {
        sets[k] = TPfml(p, p->defs[k]);
        TBDkp(sets[k]);
    }
}

tbd TPfml(tbdprg *p, tree *f)
{
    if (f == nullptr)
        return T;
    stackcheck("TPfml");
    if (islabel(f, '!'))
        return TBDng(TPfml(p, f->right));
    bool conj = islabel(f, '&') || islabel(f, ':');
    bool disj = islabel(f, '|') || islabel(f, ';');
    if (!conj && !disj) {
        if (int k = definition(p, f->label)) {
            translatedefs(p);
            return p->defsets[p->swapped][k - 1];
        }
        return TPtbdvar(p, f->label);
    }
    // A chain of the same connective along the right spine (long conjunctions
    // of bit equations), folded from its end: a & (b & c) as the recursion
    // would build it, without one stack frame per element.
    std::vector<tree *> lefts;
    tree *g = f;
    while (g != nullptr && (conj ? (islabel(g, '&') || islabel(g, ':')) : (islabel(g, '|') || islabel(g, ';')))) {
        lefts.push_back(g->left);
        g = g->right;
    }
    tbd r = TPfml(p, g);
    for (size_t i = lefts.size(); i-- > 0;) {
        tbd a = TPfml(p, lefts[i]);
        r = conj ? TBDcn(a, r) : TBDds(a, r);
    }
    return r;
}

// ---------------------------------------------------------------------------
// Transitions

// Guard and body of a transition ":"(guard, body); any other tree is a body
// without a guard.
static void parts(tree *t, tree *&guard, tree *&body)
{
    if (t != nullptr && islabel(t, ':')) {
        guard = t->left;
        body = t->right;
    } else {
        guard = nullptr;
        body = t;
    }
}

// The renaming that lowers an equation onto the labels of the functional
// relation (TBDasrn). Not kept in the operation cache (it runs only while a
// program is built); a table of its own spares the shared nodes a second
// visit.
static tbd asrn(tbd x, const unsigned char *map, std::unordered_map<tbd, tbd> &done)
{
    if (TBDisterm(x))
        return x;
    auto it = done.find(x);
    if (it != done.end())
        return it->second;
    stackcheck("TBDasrn");
    const tbdnode X = TBDnd(x);
    int32_t label = X.label;
    if (map[label < 0 ? -label : label] == 1)
        label += label > 0 ? -1 : 1;
    tbd r0 = asrn(X.c0, map, done);
    tbd r1 = asrn(X.c1, map, done);
    tbd r2 = asrn(X.c2, map, done);
    tbd r = TBDnewnode(label, r0, r1, r2);
    done.emplace(x, r);
    return r;
}

tbd TBDasrn(tbd x, const unsigned char *map)
{
    std::unordered_map<tbd, tbd> done;
    return asrn(x, map, done);
}

tbd TPtrstc(tbd *eqs, unsigned char *map, int n)
{
    if (eqs == nullptr)
        return TBDnone;
    for (int k = 1; k <= n; k++)
        if (eqs[2 * k - 1] == TBDap(2 * k) && eqs[-(2 * k - 1)] == TBDap(-2 * k))
            map[2 * k - 1] = map[2 * k] = 1;
    tbd frel = T;
    for (int k = 1; k <= n; k++) {
        if (map[2 * k - 1] != 0)
            continue;
        tbd d = TBDasrn(eqs[2 * k - 1], map);
        tbd l = TBDap(2 * k - 1);
        tbd eq = TBDcn(TBDds(TBDng(l), d), TBDds(l, TBDng(d)));
        frel = TBDcn(frel, eq);
    }
    return frel;
}

void TPtrs(tbdtrs *trs, proc **procs, tbdprg *p, int pass)
{
    const int n = p->nvars;
    if (pass == 1)
        nametable(p, true);
    int j = 0;
    for (int k = 0; procs != nullptr && procs[k] != nullptr; k++) {
        proc *pr = procs[k];
        for (int i = 0; i < pr->ntrans; i++, j++) {
            tbdtrs &t = trs[j];
            tree *guard, *body;
            parts(pr->trans[i], guard, body);
            if (pass == 1) {
                t.bguard = TPfml(p, guard);
                if (t.bguard == F)
                    continue;
                t.brelpart = TPfml(p, body);
                t.brel = TBDcn(t.bguard, t.brelpart);
                t.eqs = TBDgeq(t.brelpart, n);
                TBDkp(t.bguard);
                TBDkp(t.brelpart);
                TBDkp(t.brel);
                if (t.eqs == nullptr)
                    p->functional = 0;
            } else {
                t.guard = TPfml(p, guard);
                if (t.guard == F)
                    continue;
                t.rel = TPfml(p, body);
                t.grel = TBDcn(t.guard, t.rel);
                t.map = zeroed<unsigned char>(2 * (size_t)n + 1);
                t.frel = TPtrstc(t.eqs, t.map, n);
                t.proc = pr->calls != nullptr ? pr->calls[i] : nullptr;
                TBDkp(t.guard);
                TBDkp(t.rel);
                TBDkp(t.grel);
                TBDkp(t.frel);
            }
        }
    }
    if (pass == 1)
        nametable(p, false);
}

tbdtrs *TPatrs(proc **procs, tbdprg *p)
{
    int ntrs = 0;
    for (int k = 0; procs != nullptr && procs[k] != nullptr; k++)
        ntrs += procs[k]->ntrans > 0 ? procs[k]->ntrans : 0;
    tbdtrs *trs = zeroed<tbdtrs>((size_t)ntrs + 1);
    p->ntrs = ntrs;
    p->trs = trs;
    TPtrs(trs, procs, p, 1);
    TPtrs(trs, procs, p, 0);
    return trs;
}

// ---------------------------------------------------------------------------
// Programs

// bp2t for a program with definitions (a ";" list, or NULL).
static tbdprg *bp2tdefs(tree *init, tree *fairness, proc **procs, int n, tree *defs)
{
    TBDmminitialize(n);
    tbdprg *p = TBDprginitialize(n);
    p->functional = -1;
    if (defs != nullptr) {
        p->ndefs = listlength(defs);
        p->defs = zeroed<tree *>((size_t)p->ndefs);
        tree *g = defs;
        for (int k = 0; k < p->ndefs; k++) {
            p->defs[k] = k < p->ndefs - 1 ? g->left : g;
            g = g->right;
        }
    }
    if (init != nullptr) {
        p->init = TPfml(p, init);
        TBDkp(p->init);
    }
    if (fairness != nullptr) {
        int k = listlength(fairness);
        p->fair = zeroed<tbd>((size_t)k + 1);
        tree *g = fairness;
        for (int i = 0; i < k; i++) {
            tree *element = g;
            if (i < k - 1) {
                element = g->left;
                g = g->right;
            }
            p->fair[i] = TPfml(p, element);
            TBDkp(p->fair[i]);
        }
    }
    TPatrs(procs, p);
    return p;
}

tbdprg *bp2t(tree *init, tree *fairness, proc **procs, int n) { return bp2tdefs(init, fairness, procs, n, nullptr); }

tbdprg *prg2t(prg *program)
{
    tree *init = nullptr, *fairness = nullptr;
    tree *pg = program->PROG;
    if (pg != nullptr && pg->right != nullptr) {
        init = pg->right->left;
        tree *rest = pg->right->right;
        if (rest != nullptr && rest->right != nullptr)
            fairness = rest->right->left;
    }
    // The INIT list becomes one conjunction.
    for (tree *g = init; g != nullptr && islabel(g, ';'); g = g->right)
        g->label[0] = '&';
    tbdprg *p = bp2tdefs(init, fairness, program->procs, program->BOOLN, program->DEFS);
    p->vlist = program->VLIST;
    p->program = program;
    if (p->functional == -1)
        p->functional = program->PURETRANS;
    return p;
}
