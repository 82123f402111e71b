// Propagation of the internal QBF solver. Every literal taken from the trail
// lowers the counters of the AND/OR nodes that hold it or decides them; a
// decided node passes its value up through its parents until the stop node
// (the block being searched) or the root is decided; a node left with one
// open entry yields a unit literal, queued when the climb from the node to
// the literal's block allows it. The trail is the queue. The look-ahead runs
// the same steps and counts its counter decrements in LUcount.
#include "solvers/qbf.h"

#include "base/util.h"
#include "solvers/qbf_work.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int LUcount = 0;

namespace {

bool isblockkind(int k) { return k == QMDall || k == QMDexists; }

// The look-ahead counts counter decrements; the search does not.
template <bool LU> void lower(qwdata *w, int c)
{
    qwsetcount(w, c, w->counts[c] - 1);
    if (LU)
        LUcount++;
}

// Node c decided with value v (1 true, 0 false): its counter drops to 0, its
// id is queued, and the value climbs while it decides the parent too.
template <bool LU> int prop0(qinfo *qi, int stop, int c, int v)
{
    qwdata *w = qi->work;
    const qclause *nodes = qi->nodes;
    const int *counts = w->counts.data();
    for (;;) {
        const int p = nodes[c].parent;
        if (c == stop || p == -1)
            return v - 2;
        if (counts[c] == 0)
            fatal("qunitprop0 clen");
        qwsetcount(w, c, 0);
        const int id = qi->nvars + c;
        if ((w->mark[id] & 12) == 0)
            qwqueue(w, id);
        const int cp = counts[p];
        if (cp == 0)
            return 0;
        const int kp = nodes[p].kind;
        if (((kp == QMDand && v == 1) || (kp == QMDor && v == 0)) && cp != 1) {
            lower<LU>(w, p);
            return 0;
        }
        // An AND decided by a false child or its last child true, an OR by a
        // true child or its last child false, a block by its body.
        c = p;
    }
}

// Node c has just become unit after an entry took the value v.
template <bool LU> int unitnode(qinfo *qi, int stop, int c, int v)
{
    qwdata *w = qi->work;
    const qclause &node = qi->nodes[c];
    int e = 0;
    for (const int *p = node.list; *p != 0; p++)
        if ((w->mark[*p] & 1) == 0) {
            e = *p;
            break;
        }
    if (e != 0) {
        if (std::abs(e) > qi->nvars)
            e = qunitgetliteral(qi, e - qi->nvars);
        if (e != 0 && (w->mark[e] & 12) == 0) {
            const int l = assignable(qi, c, e);
            if (l != 0 && (w->mark[l] & 12) == 0)
                qwqueue(w, l);
        }
        return 0;
    }
    // Every entry is assigned: the counter of 1 stems from a repeated or a
    // complementary entry.
    int value;
    if (pnclause(node.list))
        value = node.kind == QMDor ? 1 : 0;
    else if (ppclause(node.list))
        value = v;
    else {
        checkconsistency(qi);
        fatal("qunit 3");
    }
    return prop0<LU>(qi, stop, c, value);
}

template <bool LU> int prop1(qinfo *qi, int stop, int flag, int id)
{
    qwdata *w = qi->work;
    const sdata *sd = qi->occ;
    const qclause *nodes = qi->nodes;
    const int *counts = w->counts.data(); // stays in place while propagating
    const int v = 1 - flag;
    const int *run = sd->occ + sd->start[id];
    const int n = sd->cnt[id];
    for (int k = 0; k < n; k++) {
        const int c = run[k];
        const int cc = counts[c];
        if (cc == 0)
            continue;
        const bool decides = nodes[c].kind == QMDand ? v == 0 : v == 1;
        if (cc > 1 && !decides) {
            lower<LU>(w, c);
            if (cc == 2) {
                const int r = unitnode<LU>(qi, stop, c, v);
                if (r < 0)
                    return r;
            }
            continue;
        }
        const int r = prop0<LU>(qi, stop, c, v);
        if (r < 0)
            return r;
    }
    return 0;
}

template <bool LU> int propagate(int stop, qinfo *qi, int from)
{
    qwdata *w = qi->work;
    char *mark = w->mark;
    for (int p = from; p < w->cur; p++) {
        const int x = w->trail[p];
        mark[x] = 4;
        mark[-x] = 8;
    }
    const int nv = qi->nvars;
    for (int p = from; p < w->cur; p++) {
        const int x = w->trail[p];
        mark[x] = 1;
        mark[-x] = 3;
        if (std::abs(x) <= nv) {
            int r = prop1<LU>(qi, stop, 1, -x);
            if (r < 0)
                return r;
            r = prop1<LU>(qi, stop, 0, x);
            if (r < 0)
                return r;
        }
    }
    return -4;
}

// Whether block x lists variable v.
bool binds(const qinfo *qi, int x, int v)
{
    const int b = qi->work->binder[v];
    if (b != -2)
        return b == x;
    for (const int *p = qi->nodes[x].list; *p != 0 && *p <= qi->nvars; p++)
        if (*p == v)
            return true;
    return false;
}

} // namespace

int qunitp(int stop, qinfo *qi, int from) { return propagate<false>(stop, qi, from); }
int LUqunitp(int stop, qinfo *qi, int from) { return propagate<true>(stop, qi, from); }
int qunitprop1(qinfo *qi, int stop, int flag, int id) { return prop1<false>(qi, stop, flag, id); }
int qunitprop0(qinfo *qi, int stop, int c, int v) { return prop0<false>(qi, stop, c, v); }

int qunitgetliteral(const qinfo *qi, int j)
{
    const qwdata *w = qi->work;
    for (;;) {
        if (isblockkind(qi->nodes[j].kind)) {
            j = j + 1;
            continue;
        }
        if (w->counts[j] != 1)
            return 0;
        int e = 0;
        for (const int *p = qi->nodes[j].list; *p != 0; p++)
            if ((w->mark[*p] & 1) == 0) {
                e = *p;
                break;
            }
        if (e == 0 || std::abs(e) <= qi->nvars)
            return e;
        j = e - qi->nvars;
    }
}

int assignable(const qinfo *qi, int c, int l)
{
    const int p = qi->nodes[c].parent;
    if (p == -1)
        fatal("assignable");
    const int v = std::abs(l);
    const bool ex = qi->exist[v] != 0;
    const int want = ex ? QMDexists : QMDall;
    const int *counts = qi->work->counts.data();
    int mode = 0;
    for (int x = p; x != -1; x = qi->nodes[x].parent) {
        const int cc = counts[x];
        if (cc == 0)
            return 0;
        const int k = qi->nodes[x].kind;
        if (isblockkind(k)) {
            if (k == want && binds(qi, x, v))
                return ex ? l : -l;
            continue;
        }
        // The first AND/OR node with two or more open entries fixes the mode;
        // past it a node of the other kind must have one open entry only.
        if (mode == 0) {
            if (cc >= 2)
                mode = k;
        } else if (mode != k && cc != 1) {
            return 0;
        }
    }
    return 0;
}

// Whether some entry of the 0-ended list occurs again (complement false) or
// occurs with its complement (complement true). Both are symmetric in the
// positions of the pair, so short lists are scanned pairwise and long ones
// sorted.
static int haspair(const int *list, bool complement)
{
    int n = 0;
    while (list[n] != 0)
        n++;
    if (n <= 32) {
        for (int i = 0; i < n; i++)
            for (int j = i + 1; j < n; j++)
                if (list[j] == (complement ? -list[i] : list[i]))
                    return 1;
        return 0;
    }
    std::vector<int> s(list, list + n);
    std::sort(s.begin(), s.end());
    for (int k = 0; k < n; k++)
        if (complement ? s[k] > 0 && std::binary_search(s.begin(), s.end(), -s[k]) : k > 0 && s[k] == s[k - 1])
            return 1;
    return 0;
}

int pnclause(const int *list) { return haspair(list, true); }
int ppclause(const int *list) { return haspair(list, false); }

void checkconsistency(const qinfo *qi)
{
    const qwdata *w = qi->work;
    const int N = qi->nvars + qi->nnodes;
    for (int i = 1; i <= N; i++) {
        if ((w->mark[i] & 1) == 0)
            continue;
        bool found = false;
        for (int p = 0; w->trail[p] != 0; p++)
            if (w->trail[p] == i || w->trail[p] == -i) {
                found = true;
                break;
            }
        if (found)
            continue;
        printf("%s\n", "CHECK0");
        for (int p = 0; w->trail[p] != 0; p++)
            printf("%i\n", w->trail[p]);
        printf("%s\n", "CHECK1");
        printf("%i\n", i);
        fatal("checkconsistency");
    }
}
