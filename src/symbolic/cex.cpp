// Counterexamples of the symbolic engine: the store of search layers, the
// selection of one path through them, the "-optcex" narrowing and the
// counterexample file.
//
// The invariance and deadlock checks register their layers here while they
// search; run control hands the store to CEXoptcex and CEXwrite when a check
// fails. The path is selected backwards from the deepest layer that meets
// the bad set: one bad state there, then for every earlier layer one state
// with a transition into the state chosen after it.
#include "symbolic/cex.h"

#include "base/context.h"
#include "base/util.h"
#include "symbolic/bp2t.h"
#include "symbolic/tbdbw.h"
#include "symbolic/tbdop.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

static constexpr tbd T = TBDtau;

/* ---------------------------------------------------------------------
   The store
   --------------------------------------------------------------------- */

cexvec *CEXinit(tbd first, tbd bad)
{
    cexvec *store = new (std::nothrow) cexvec();
    if (store == nullptr)
        return nullptr;
    CEXreg(store, first, 1);
    CEXreg(store, bad, 0);
    return store;
}

void CEXreg(cexvec *store, tbd set, int list1)
{
    if (store == nullptr)
        return;
    if (list1)
        store->items[store->count++] = set;
    else
        store->items[CEXlist2 + store->count2++] = set;
    TBDkp(set);
    if (store->count + store->count2 >= CEXlist2)
        fatal("CEXreg");
}

/* ---------------------------------------------------------------------
   Path selection
   --------------------------------------------------------------------- */

// The one state that the file shows for a cube (a selection's result): the
// cube's own values, and true for every variable it leaves open, as the file
// writes an open variable. The path is then made of exactly the states
// written, and each of its steps is a real step of the transition named.
static tbd onestate(tbd cube)
{
    const int n = ggt->nvars;
    int *values = TBDwriteOne(cube, n);
    tbd x = T;
    for (int k = n; k >= 1; k--) {
        int32_t l = 2 * k - 1;
        x = values[k - 1] == 1 ? TBDnewnode(l, TBDomg, x, T) : TBDnewnode(l, x, TBDomg, T);
    }
    delete[] values;
    return x;
}

void CEXselect(cexvec *store, int *tr)
{
    int n1 = store->count;
    int n2 = store->count2;
    for (int i = 0; i < n1; i++)
        TBDdr(store->items[i]);
    for (int j = 0; j < n2; j++)
        TBDdr(store->items[CEXlist2 + j]);

    tbd *layer = store->items;
    tbd *chain = store->items + CEXlist2;
    int k = -1;
    if (n2 > 0) {
        tbd G = chain[n2 - 1];
        for (int i = n1 - 1; i >= 0 && k < 0; i--)
            if (!TBDmp(TBDcn(layer[i], G)))
                k = i;
        if (k >= 0)
            layer[k] = onestate(TBDone(TBDcn(layer[k], G)));
    }
    if (k < 0) {
        store->count = 0;
        store->count2 = 0;
        return;
    }

    // Backwards from the state chosen at layer k. A state of a layer has a
    // predecessor in the layer before, except after the reduced search,
    // which also images successors it had reached before: their
    // successors' predecessors lie in an earlier layer. The path then
    // steps back to the latest layer that holds one, and the layers it
    // skips drop out.
    int at = k;  // layer of the last state chosen
    std::vector<tbd> path = {layer[k]};
    std::vector<int> steps;
    while (at > 0) {
        int i = at - 1;
        while (i > 0 && TBDmp(TBDcn(TBDbwimage(path.back()), layer[i])))
            i--;
        int t = 0;
        path.push_back(onestate(TBDbwSelectOne(path.back(), layer[i], &t)));
        steps.push_back(t + 1);
        at = i;
    }
    const int kept = static_cast<int>(path.size());
    for (int i = 0; i < kept; i++)
        layer[i] = path[static_cast<size_t>(kept - 1 - i)];
    for (int i = 0; i + 1 < kept; i++)
        tr[i] = steps[static_cast<size_t>(kept - 2 - i)];
    k = kept - 1;
    // The bad-side chain, forwards from the state chosen at layer k.
    int next = k;
    chain[n2 - 1] = layer[k];
    for (int j = n2 - 2; j >= 0; j--) {
        int t = 0;
        chain[j] = onestate(TBDfwSelectOne(chain[j + 1], chain[j], &t));
        tr[next++] = t + 1;
    }

    for (int i = 0; i <= k; i++)
        TBDkp(layer[i]);
    int count = k + 1;
    for (int j = n2 - 2; j >= 0; j--) {
        layer[count++] = chain[j];
        TBDkp(chain[j]);
    }
    store->count = count;
    store->count2 = 0;
}

/* ---------------------------------------------------------------------
   The file
   --------------------------------------------------------------------- */

char *CEXrename(const char *name, char *buf)
{
    char *out = buf;
    const char *p = name;
    while (*p) {
        if (std::strncmp(p, "_x_", 3) == 0) {
            p += 3;
            long long v = 0;
            while (isdigitc(*p)) {
                if (v <= INT_MAX)
                    v = v * 10 + (*p - '0');
                p++;
            }
            // A run of digits past the int range reads as its largest value,
            // which is still shorter than the run.
            out += std::sprintf(out, "[%i]", v > INT_MAX ? INT_MAX : static_cast<int>(v));
        } else {
            *out++ = *p++;
        }
    }
    *out = '\0';
    return buf;
}

// The declarations of a variable list in order: ":"(name, type) elements,
// directly or as the left operands of the ";" nodes.
template <class F>
static void eachdeclaration(const tree *vars, F f)
{
    for (const tree *t = vars; t != nullptr;) {
        bool list = islist(t);
        const tree *d = list ? t->left : t;
        if (d != nullptr && d->left != nullptr)
            f(d->left);
        t = list ? t->right : nullptr;
    }
}

// First and last Boolean variable numbers stored on a declaration's name
// node by the numbering (0 when it carries none).
static int bitnumber(const tree *leaf) { return leaf ? std::atoi(leaf->label) : 0; }

std::vector<std::pair<std::string, int>> CEXvalues(tbd x, const tree *vars)
{
    std::vector<std::pair<std::string, int>> out;
    if (TBDmp(x))
        return out;
    int n = ggt->nvars;
    int *values = TBDwriteOne(x, n);
    std::string name;
    eachdeclaration(vars, [&](const tree *v) {
        int first = bitnumber(v->left);
        int last = bitnumber(v->right);
        unsigned value = 0;
        for (int b = first; b <= last; b++)
            value = value << 1 | (b >= 1 && b <= n && values[b - 1] == 1 ? 1u : 0u);
        name.resize(std::strlen(v->label) + 1);
        out.emplace_back(CEXrename(v->label, name.data()), static_cast<int>(value));
    });
    delete[] values;
    return out;
}

void CEXwriteState(const cexvec *store, int i, FILE *out, const tree *vars)
{
    std::fprintf(out, "--- STATE %i ---\n", i);
    for (const auto &[name, value] : CEXvalues(store->items[i], vars))
        std::fprintf(out, "%s\t=%i\n", name.c_str(), value);
}

void CEXwriteTr(const int *tr, int i, FILE *out) { std::fprintf(out, "--- TRANS %i ---\n", tr[i]); }

void CEXwrite(cexvec *store, const tree *vars, const char *modelpath)
{
    if (store == nullptr || modelpath == nullptr)
        return;
    std::string path = gfilename(modelpath) + ".cex";
    if (overinput(path.c_str(), modelpath))
        return;
    FILE *out = std::fopen(path.c_str(), "w");
    if (out == nullptr)
        return;
    std::vector<int> tr((size_t)store->count + (size_t)store->count2 + 1, 0);
    CEXselect(store, tr.data());
    if (store->count == 0) {
        // No layer meets the bad set: the file shows one state of the first
        // set (the initial states), so that it is written whatever that set
        // is.
        store->items[0] = TBDone(store->items[0]);
    }
    CEXwriteState(store, 0, out, vars);
    for (int i = 1; i < store->count; i++) {
        CEXwriteTr(tr.data(), i - 1, out);
        CEXwriteState(store, i, out, vars);
    }
    std::fclose(out);
}

/* ---------------------------------------------------------------------
   "-optcex"
   --------------------------------------------------------------------- */

void CEXoptcexprepare(const tree *vars, opdata *op)
{
    if (op->optcex[0] == '\0')
        return;
    const tree *found = nullptr;
    eachdeclaration(vars, [&](const tree *v) {
        if (found == nullptr && std::strcmp(v->label, op->optcex) == 0)
            found = v;
    });
    if (found != nullptr) {
        op->optlo = bitnumber(found->left);
        op->opthi = bitnumber(found->right);
    }
}

void CEXoptcex(cexvec *store, const opdata *op)
{
    if (op->optlo == 0 || store == nullptr || store->count == 0 || store->count2 != 1)
        return;
    tbd bad = store->items[CEXlist2];
    // The deepest layer holding bad states: the last one when the search
    // stopped at the first image that met the bad set.
    int k = store->count - 1;
    tbd D = TBDcn(store->items[k], bad);
    while (TBDmp(D)) {
        if (--k < 0)
            return;
        D = TBDcn(store->items[k], bad);
    }
    int b = 2 * op->optlo - 1;
    int a = 2 * op->opthi - 1;
    unsigned lo = 0;
    unsigned hi = 0;
    tbd X = D;
    for (int l = b; l <= a; l += 2) {
        lo *= 2;
        tbd low = TBDcn(X, TBDap(-l));
        if (!TBDmp(low)) {
            X = low;
        } else {
            X = TBDcn(X, TBDap(l));
            lo += 1;
        }
    }
    tbd M = D;
    for (int l = b; l <= a; l += 2) {
        hi *= 2;
        tbd high = TBDcn(M, TBDap(l));
        if (!TBDmp(high)) {
            M = high;
            hi += 1;
        } else {
            M = TBDcn(M, TBDap(-l));
        }
    }
    // The narrowed layer replaces the old one as a root of the store.
    TBDkp(X);
    TBDdr(store->items[k]);
    store->items[k] = X;
    std::printf("(MIN,MAX)(%s) = (%i,%i)\n", op->optcex, static_cast<int>(lo), static_cast<int>(hi));
}
