// The flattened form of the internal QBF solver: flattening a `qmdata`
// formula into a `qinfo` (lists in pre-order, nodes, the existential mask),
// the occurrence index, the empty search state, the decision levels with
// their undo log, and the release of it all. Propagation is in qbf_prop.cpp,
// the search in qbf_search.cpp.
#include "solvers/qbf.h"

#include "solvers/qbf_work.h"

#include "base/util.h"

#include <cstdlib>
#include <vector>

// Nodes get indices in pre-order, so each block's body is the node right after it. The capacities
// come from nints and nnodes, which the caller sets beforehand. The arrays are zero-filled and
// always get at least one entry.
void md2qi(const qmdata *f, qinfo *qi)
{
    const int nv = qi->nvars;
    const int intcap = qi->nints, nodecap = qi->nnodes;
    qi->lists = new int[intcap > 0 ? intcap : 1]();
    qi->nodes = new qclause[nodecap > 0 ? nodecap : 1]();
    qi->nnodes = 0;

    // Pre-order with an explicit stack: a node's list, then the whole
    // sub-tree of its first sub-formula, then of the next, and so on. slot
    // is where the parent reserved the reference to the node (-1: none).
    struct item {
        const qmdata *x;
        int parent;
        int slot;
    };
    std::vector<item> todo;
    std::vector<const qmdata *> subs;
    if (f != nullptr)
        todo.push_back({f, -1, -1});
    int pos = 0;
    while (!todo.empty()) {
        const item it = todo.back();
        todo.pop_back();
        const qmdata *x = it.x;
        const int i = qi->nnodes;
        // A count set too small, or a chain cell reached as a node (items null), stops here before
        // any write past the arrays.
        if (i >= nodecap || x->items == nullptr)
            fatal("md2qi");
        const int kind = x->items[0];
        const bool block = kind == QMDall || kind == QMDexists;
        if (!block && kind != QMDand && kind != QMDor)
            fatal("md2qi");
        // The parent reserved this slot when it pushed the node. The node's id nvars+i is only
        // known now that it is popped, so the reference is filled in late.
        if (it.slot >= 0)
            qi->lists[it.slot] = nv + i;
        int n = 0;
        // Entries run to the 0 terminator. Block entries must be positive variables; any entry
        // must lie within -nv..nv.
        for (const int *p = x->items + 1; *p != 0; p++, n++)
            if (std::abs(*p) > nv || (block && *p < 0))
                fatal("md2qi");
        subs.clear();
        if (block) {
            if (x->child == nullptr)
                fatal("md2qi");
            subs.push_back(x->child);
        } else {
            if (x->child != nullptr)
                subs.push_back(x->child);
            for (const qmdata *c = x->next; c != nullptr; c = c->next)
                if (c->child != nullptr)
                    subs.push_back(c->child);
        }
        const int m = static_cast<int>(subs.size());
        // The list needs n literals, m references and one terminator. Example: an AND with 2
        // literals and 2 sub-formulas at pos 10 puts its references at 12 and 13, its 0 at 14, and
        // pos becomes 15.
        if (pos + n + m + 1 > intcap)
            fatal("md2qi");
        int *list = qi->lists + pos;
        for (int k = 0; k < n; k++)
            list[k] = x->items[1 + k];
        qi->nodes[i] = {it.parent, kind, n + m, list};
        qi->nnodes = i + 1;
        if (block) {
            // The body follows right after: it becomes node i+1.
            list[n] = nv + i + 1;
            todo.push_back({subs[0], i, -1});
        } else {
            // Pushing in reverse makes the first sub-formula pop first, which keeps pre-order.
            // Slot pos+n+k is the k-th reserved reference.
            for (int k = m; k-- > 0;)
                todo.push_back({subs[k], i, pos + n + k});
        }
        list[n + m] = 0;
        pos += n + m + 1;
    }
    qi->nints = pos;

    // The array is offset by nv so that ids -nv..nv index it. The inner loop stops at the body
    // reference, the first entry above nv.
    qi->exist = new char[2 * nv + 1]() + nv;
    for (int j = 0; j < qi->nnodes; j++)
        if (qi->nodes[j].kind == QMDexists)
            for (const int *p = qi->nodes[j].list; *p != 0 && *p <= nv; p++)
                qi->exist[*p] = qi->exist[-*p] = 1;
}

// This is a counting sort. The first pass counts every list entry, including block entries,
// references and the 0 terminators. The runs are laid out +v, -v. Then cnt is zeroed and refilled
// only from AND/OR nodes in ascending order. Example: v=1 with two positive and one negative
// occurrence gives start[1]=0, start[-1]=2, and the next run starts at 3.
sdata *qi2sd(const qinfo *qi)
{
    const int N = qi->nvars + qi->nnodes;
    sdata *sd = new sdata;
    sd->cntv.assign(2 * N + 1, 0);
    sd->startv.assign(2 * N + 1, 0);
    sd->occv.assign(qi->nints > 0 ? qi->nints : 1, 0);
    sd->cnt = sd->cntv.data() + N;
    sd->start = sd->startv.data() + N;
    sd->occ = sd->occv.data();
    for (int k = 0; k < qi->nints; k++)
        sd->cnt[qi->lists[k]]++;
    int s = 0;
    for (int v = 1; v <= N; v++) {
        sd->start[v] = s;
        s += sd->cnt[v];
        sd->start[-v] = s;
        s += sd->cnt[-v];
        sd->cnt[v] = sd->cnt[-v] = 0;
    }
    // This drops the terminator count; start[0] marks the end of all runs.
    sd->cnt[0] = 0;
    sd->start[0] = s;
    for (int i = 0; i < qi->nnodes; i++) {
        const qclause &c = qi->nodes[i];
        if (c.kind != QMDand && c.kind != QMDor)
            continue;
        for (const int *p = c.list; *p != 0; p++)
            sd->occ[sd->start[*p] + sd->cnt[*p]++] = i;
    }
    return sd;
}

qwdata *sd2wd(const qinfo *qi)
{
    const int nv = qi->nvars, N = nv + qi->nnodes;
    qwdata *w = new qwdata;
    w->markv.assign(2 * N + 1, 0);
    w->mark = w->markv.data() + N;
    // Each id is queued at most once per path, plus the 0 terminator.
    w->trail.assign(N + 2, 0);
    w->cur = 0;
    w->top = 0;
    w->dec.assign(nv + 2, 0);
    w->lvstart.assign(nv + 3, 0);
    w->lvundo.assign(nv + 3, 0);
    w->undo.assign(2 * (qi->nints + qi->nnodes) + 2, 0);
    w->nundo = 0;
    w->counts.resize(qi->nnodes);
    for (int j = 0; j < qi->nnodes; j++)
        w->counts[j] = qi->nodes[j].count;
    w->binder.assign(nv + 1, -1);
    for (int j = 0; j < qi->nnodes; j++) {
        const qclause &c = qi->nodes[j];
        if (c.kind != QMDall && c.kind != QMDexists)
            continue;
        for (const int *p = c.list; *p != 0 && *p <= nv; p++)
            w->binder[*p] = w->binder[*p] == -1 ? j : -2;
    }
    w->cand.assign(nv + 1, 0);
    w->score.assign(nv + 1, 0.0f);
    return w;
}

// ---- Levels ---------------------------------------------------------------------

static void unmarkfrom(qwdata *w, int from)
{
    for (int p = from; p < w->cur; p++) {
        const int x = w->trail[p];
        w->mark[x] = w->mark[-x] = 0;
    }
}

static void undoto(qwdata *w, int len)
{
    const int *u = w->undo.data();
    int *counts = w->counts.data();
    // Pairs are replayed newest first, so a counter changed twice in a level ends at its oldest
    // value. Example: log (c,5),(c,4) restores 4, then 5.
    for (int k = w->nundo; k > len; k -= 2)
        counts[u[k - 2]] = u[k - 1];
    w->nundo = len;
}

int *wdbranch0(qwdata *w, int lit)
{
    w->top++;
    // lvstart and lvundo are indexed by top, and dec by top-1. All three grow to the same doubled
    // size before the new level is written.
    if (w->top + 1 >= static_cast<int>(w->lvstart.size())) {
        w->dec.resize(2 * w->lvstart.size());
        w->lvstart.resize(2 * w->lvstart.size());
        w->lvundo.resize(w->lvstart.size());
    }
    w->dec[w->top - 1] = lit;
    w->lvstart[w->top] = w->cur;
    w->lvundo[w->top] = w->nundo;
    qwappend(w, lit);
    return w->counts.data();
}

int *wdbranch1(qwdata *w, int lit)
{
    const int from = w->lvstart[w->top];
    unmarkfrom(w, from);
    // The level stays open at the same top. Its undo mark lvundo[top] is reused, so only this
    // level's changes are undone.
    undoto(w, w->lvundo[w->top]);
    w->dec[w->top - 1] = lit;
    w->cur = from;
    qwappend(w, lit);
    return w->counts.data();
}

void wdbranch0restore(qwdata *w)
{
    const int from = w->lvstart[w->top];
    // Unmarking reads the trail up to cur, so it must run before cur is cut. trail[from]=0
    // restores the terminator at the new cur.
    unmarkfrom(w, from);
    w->cur = from;
    w->trail[from] = 0;
    undoto(w, w->lvundo[w->top]);
    w->top--;
}

// ---- Release --------------------------------------------------------------------

void freeqwdata(qwdata *w, qinfo *qi)
{
    delete w;
    if (qi != nullptr && qi->work == w)
        qi->work = nullptr;
}

void freeqinfo(qinfo *qi)
{
    if (qi == nullptr)
        return;
    delete[] qi->lists;
    // exist points at entry 0 of a centred array, so the allocation begins nvars earlier. The null
    // test covers a qinfo released before md2qi ran.
    if (qi->exist != nullptr)
        delete[] (qi->exist - qi->nvars);
    delete[] qi->nodes;
    delete qi->occ;
    freeqwdata(qi->work, qi);
    delete qi;
}
