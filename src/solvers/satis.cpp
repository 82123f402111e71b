// The internal SAT solver: clause index, root unit step, counter-based unit
// propagation, the pure-literal rule and the depth-first search.  The
// learned clauses are in satis_learn.cpp; the shared state in satis_impl.h.
//
// The order of the steps decides the model that is written, and the bounded
// counterexample file shows that model, so the search is this fixed one:
//  1. Clean the clause set (CNFmodelclean).  Start the trace "logsat.tmp".
//  2. Root: the literals of the unit clauses, in clause order, duplicates
//     removed (x together with -x: unsatisfiable at once), are propagated;
//     the trail goes to the trace as an "IL" record; the clause set is
//     rebuilt without the settled clauses and literals.
//  3. Variables in no clause are set true.  Then, at every node: the learned
//     clauses are scanned newest first (one with every literal false fails
//     the node, the first unit one is propagated and the node starts over);
//     the variables are taken in the order 1..n: assigned ones are passed,
//     a variable in live clauses of both signs is decided true first, any
//     other is set by the pure-literal rule (true when only +v is in live
//     clauses, else false).  When the first branch fails, the learned clauses
//     above the depth are purged, the branch is undone and the variable is
//     decided false on the counters of the level above.
//  4. Propagation keeps one counter per clause: the literals not yet
//     processed as false.  A clause whose counter is 2 when one of its
//     literals is processed as false is unit: its last open literal is
//     queued (or, queued false already, the conflict is analysed) and the
//     clause retires (counter 0); the clauses of a literal processed as true
//     retire.
//  5. On success the search trail goes to the trace, the root literals get
//     their root values back and "logsat.cex" is written.
// With a time limit on the run the search gives up once the limit has
// passed: no answer, and nothing more is written.
#include "solvers/satis.h"

#include "base/context.h"
#include "base/util.h"
#include "solvers/satis_impl.h"

#include <algorithm>
#include <cstdlib>

namespace satis {

searchstats laststats;

/* ---------------------------------------------------------------------
   Clause index and state
   --------------------------------------------------------------------- */

void solver::build(const cnfmodel *model)
{
    n = model->nvars;
    m = model->nclauses;
    ix.lits = model->lits;
    ix.start.assign(static_cast<size_t>(m) + 1, 0);
    ix.len.assign(static_cast<size_t>(m), 0);
    // Count, prefix sums, fill: the runs come out in clause order.
    std::vector<int> &beg = ix.occbeg;
    beg.assign(2 * static_cast<size_t>(n) + 2, 0);
    int at = 0;
    for (int j = 0; j < m; j++) {
        ix.start[j] = at;
        while (model->lits[at] != 0)
            beg[static_cast<size_t>(model->lits[at++] + n) + 1]++;
        ix.len[j] = at - ix.start[j];
        at++;
    }
    ix.start[m] = at;
    for (size_t i = 1; i < beg.size(); i++)
        beg[i] += beg[i - 1];
    ix.occ.assign(static_cast<size_t>(beg.back()), 0);
    std::vector<int> fill(beg.begin(), beg.end() - 1);
    for (int j = 0; j < m; j++)
        for (int i = ix.start[j]; i < ix.start[j] + ix.len[j]; i++)
            ix.occ[static_cast<size_t>(fill[static_cast<size_t>(model->lits[i] + n)]++)] = j;

    size_t lits = 2 * static_cast<size_t>(n) + 1;
    valv.assign(lits, 0);
    val = valv.data() + n;
    val[0] = 1;
    trail.assign(static_cast<size_t>(n) + static_cast<size_t>(m) + 2, 0);
    top = 0;
    posof.assign(static_cast<size_t>(n) + 1, 0);
    dec.assign(static_cast<size_t>(n) + 2, 0);
    depth = -1;
    cnt = ix.len;
    frames.clear();
}

solver::run solver::occof(int x) const
{
    const int *o = ix.occ.data();
    return {o + ix.occbeg[static_cast<size_t>(x + n)], o + ix.occbeg[static_cast<size_t>(x + n) + 1]};
}

/* ---------------------------------------------------------------------
   Root unit step
   --------------------------------------------------------------------- */

// Propagates the 0-terminated list of root unit literals at trail position
// p over the clause counters; the list grows at its tail with the literals
// that become unit.  1 when no conflict is met; on a conflict the queued
// literals stay on the trail (top is their 0).
bool solver::rootunitp(int p)
{
    int tail = p;
    for (; trail[tail] != 0; tail++) {
        int x = trail[tail];
        val[x] = 4;
        val[-x] = 8;
    }
    for (int i = p; i < tail; i++) {
        int l = trail[i];
        val[l] = 1;
        val[-l] = 3;
        for (int c : occof(-l)) {
            int k = cnt[c];
            if (k == 0)
                continue;
            if (k != 2) {
                cnt[c] = k - 1;
                continue;
            }
            // The one literal of c that is not processed as false yet.
            const int *q = ix.lits + ix.start[c], *qe = q + ix.len[c];
            while (q != qe && (val[*q] & 1) != 0)
                q++;
            if (q == qe)
                fatal("unitp");
            int x = *q;
            if (val[x] == 8) {
                trail[tail] = 0;
                top = tail;
                return false;
            }
            if (val[x] == 0) {
                trail[tail++] = x;
                val[x] = 4;
                val[-x] = 8;
            }
            cnt[c] = 0;
        }
        for (int c : occof(l))
            cnt[c] = 0;
    }
    trail[tail] = 0;
    top = tail;
    return true;
}

/* ---------------------------------------------------------------------
   Unit propagation in the search
   --------------------------------------------------------------------- */

// The watches of the search: every clause (two literals or more after the
// root step) watches its first two literals.
void solver::watchinit()
{
    wlits.assign(ix.lits, ix.lits + ix.start[static_cast<size_t>(m)]);
    size_t lits = 2 * static_cast<size_t>(n) + 1;
    cw.resize(ix.occ.size());
    cwnv.assign(lits, 0);
    cwn = cwnv.data() + n;
    for (int c = 0; c < m; c++) {
        const int *q = &wlits[static_cast<size_t>(ix.start[c])];
        cwlist(q[0])[cwn[q[0]]++] = {c, q[1]};
        cwlist(q[1])[cwn[q[1]]++] = {c, q[0]};
    }
    witv.assign(lits, 0);
    wit = witv.data() + n;
    satlit.assign(static_cast<size_t>(m), 0);
    units.clear();
}

// Propagates the 0-terminated list of literals at trail position p (a
// decision, a learned unit literal); the list grows at its tail with the
// literals that become unit.  1 when no conflict is met; on a conflict the
// queued literals stay on the trail (top is their 0) for the caller to
// undo, and the conflict is analysed.
//
// A literal is processed as false when the literal of the other sign is
// taken from the queue.  A clause is unit when one of its literals is
// processed as false while exactly one other literal of it is not, and
// none of its literals is processed as true: then that literal is queued
// true (free), nothing happens (queued true already), or the clause is the
// conflict (queued false).  The watched literals of a clause are never
// processed as false while it is not satisfied, except in the moment that
// makes it unit; so only the watches of the literal being processed need
// a look, and their units, taken in clause order, are the ones a walk over
// all clauses of the literal would meet.
bool solver::unitp(int p)
{
    int tail = p;
    for (; trail[tail] != 0; tail++) {
        int x = trail[tail];
        val[x] = 4;
        val[-x] = 8;
        posof[std::abs(x)] = tail;
    }
    // The arrays of the loop in locals: stores through the watch lists
    // would otherwise make the compiler load their addresses again.
    unsigned char *const v = val;
    int *const wq = wlits.data();
    const int *const clen = ix.len.data();
    const int *const cstart = ix.start.data();
    cwatch *const cwb = cw.data();
    const int *const wbeg = ix.occbeg.data() + n;
    int *const wn = cwn;
    for (int i = p; i < tail; i++) {
        int l = trail[i];
        v[l] = 1;
        v[-l] = 3;
        int f = -l;
        cwatch *wl = cwb + wbeg[f];
        units.clear();
        int k = 0, e = wn[f];
        for (int j = 0; j < e; j++) {
            cwatch w = wl[j];
            // A true or queued-true blocker: the clause is or will be
            // satisfied at this depth or below.
            // (Bits 1 and 4 of 0x12: the values 1 and 4.)
            if ((0x12u >> v[w.blocker]) & 1u) {
                wl[k++] = w;
                continue;
            }
            int len = clen[w.c];
            if (len == 2) {
                wl[k++] = w;
                units.push_back(w.c);
                continue;
            }
            int *q = wq + cstart[w.c];
            if (q[0] == f)
                std::swap(q[0], q[1]);
            int o = q[0];
            if ((0x12u >> v[o]) & 1u) {
                w.blocker = o;
                wl[k++] = w;
                continue;
            }
            int r = 2;
            while (r < len && v[q[r]] == 3)
                r++;
            if (r < len) {
                const int to = q[r];
                q[1] = to;
                q[r] = f;
                cwb[wbeg[to] + wn[to]++] = {w.c, o};
                continue;
            }
            wl[k++] = w;
            units.push_back(w.c);
        }
        cwn[f] = k;
        if (units.size() > 1)
            std::sort(units.begin(), units.end());
        for (int c : units) {
            const int *q = &wlits[static_cast<size_t>(ix.start[c])];
            int x = q[0] == f ? q[1] : q[0];
            if (val[x] == 3)
                fatal("unitp");
            if (val[x] == 8) {
                trail[tail] = 0;
                top = tail;
                laststats.conflicts++;
                analyse(c);
                return false;
            }
            if (val[x] == 0) {
                posof[std::abs(x)] = tail;
                trail[tail++] = x;
                val[x] = 4;
                val[-x] = 8;
                reason[x] = c;
                implied[x] = 1;
            }
        }
        falsified(f, i);
    }
    trail[tail] = 0;
    top = tail;
    return true;
}

/* ---------------------------------------------------------------------
   Variable choice and the pure-literal rule
   --------------------------------------------------------------------- */

// Whether clause c holds a true literal (outside propagation, where no
// literal is queued).
bool solver::satisfied(int c)
{
    int t = satlit[static_cast<size_t>(c)];
    if (t != 0 && val[t] == 1)
        return true;
    const int *q = ix.lits + ix.start[c];
    for (int i = 0, k = ix.len[c]; i < k; i++)
        if (val[q[i]] == 1) {
            satlit[static_cast<size_t>(c)] = q[i];
            return true;
        }
    return false;
}

// Whether literal x occurs in a clause that is not satisfied.  The search
// goes round x's run from the clause found last time.
bool solver::haslive(int x)
{
    run r = occof(x);
    int len = static_cast<int>(r.e - r.b);
    if (len == 0)
        return false;
    int j = wit[x];
    for (int left = len; left > 0; left--) {
        if (!satisfied(r.b[j])) {
            wit[x] = j;
            return true;
        }
        if (++j == len)
            j = 0;
    }
    return false;
}

// The first free variable from `from` on that occurs in clauses not yet
// satisfied with both signs; every free variable before it is set by the
// pure-literal rule (true when only +v is in such clauses, false
// otherwise) and appended to the trail.  0 when every variable is
// assigned.  (Every variable below `from` is assigned: the search passes
// the variable of the innermost decision plus one.)
int solver::select(int from)
{
    for (int v = from; v <= n; v++) {
        if (val[v] != 0)
            continue;
        bool pos = haslive(v);
        if (pos && haslive(-v))
            return v;
        int x = pos ? v : -v;
        val[x] = 1;
        val[-x] = 3;
        posof[v] = top;
        trail[top++] = x;
        trail[top] = 0;
        falsified(-x, top - 1);
    }
    return 0;
}

/* ---------------------------------------------------------------------
   Search
   --------------------------------------------------------------------- */

// Undoes the trail from position p to its end.
void solver::undo(int p)
{
    for (int i = top - 1; i >= p; i--) {
        int x = trail[i];
        implied[x] = 0;
        val[x] = 0;
        val[-x] = 0;
        if (learning) {
            forget(i);
            if (uhead[static_cast<size_t>(i)] >= 0)
                undoentries(i);
            if (!sleepq[static_cast<size_t>(i)].empty())
                wake(i);
        }
    }
    top = p;
    trail[p] = 0;
    if (known > p)
        known = p;
}

// 1 when an assignment satisfying every clause is reached, 0 when there is
// none below the root, -1 when the run's time limit passed first (the clock
// is read every CLOCKSTEPS nodes).  A node: scan the learned clauses,
// choose, decide.  A failure goes to the innermost decision: in its first
// branch that branch is undone and the second one taken; in its second the
// decision is dropped and the failure goes on to the one below.
int solver::search()
{
    unsigned ticks = 0;
    for (;;) {
        if ((++ticks & (CLOCKSTEPS - 1)) == 0 && PARtimeup())
            return -1;
        bool failed = false;
        for (;;) {
            int x = 0;
            int s = scan(x);
            if (s < 0) {
                failed = true;
                break;
            }
            if (s == 0)
                break;
            trail[top] = x;
            trail[top + 1] = 0;
            if (!unitp(top)) {
                failed = true;
                break;
            }
        }
        if (!failed) {
            int v = select(frames.empty() ? 1 : std::abs(frames.back().v) + 1);
            if (v == 0)
                return 1;
            depth++;
            laststats.decisions++;
            frames.push_back({v, top});
            dec[static_cast<size_t>(depth)] = v;
            dec[static_cast<size_t>(depth) + 1] = 0;
            trail[top] = v;
            trail[top + 1] = 0;
            if (unitp(top))
                continue;
        }
        for (;;) {
            if (frames.empty())
                return 0;
            frame &f = frames.back();
            if (f.v < 0) {
                depth--;
                frames.pop_back();
                continue;
            }
            purge(depth);
            undo(f.pos);
            f.v = -f.v;
            laststats.flips++;
            dec[static_cast<size_t>(depth)] = f.v;
            dec[static_cast<size_t>(depth) + 1] = 0;
            trail[top] = f.v;
            trail[top + 1] = 0;
            if (unitp(top))
                break;
        }
    }
}

} // namespace satis

using satis::solver;

// Rebuilds the clause set without the clauses that the root step retired
// and without the literals it assigned.
static void modelcompress(cnfmodel *model, const solver &s)
{
    int *a = model->lits;
    int w = 0, kept = 0;
    for (int j = 0; j < s.m; j++) {
        if (s.cnt[j] == 0)
            continue;
        for (int i = s.ix.start[j]; i < s.ix.start[j] + s.ix.len[j]; i++)
            if ((s.val[a[i]] & 1) == 0)
                a[w++] = a[i];
        a[w++] = 0;
        kept++;
    }
    model->nclauses = kept;
    model->nints = w;
    if (w == 0) {
        std::free(model->lits);
        model->lits = nullptr;
    } else if (int *p = static_cast<int *>(std::realloc(model->lits, static_cast<size_t>(w) * sizeof(int)))) {
        model->lits = p;
    }
}

int issat1(cnfmodel *model)
{
    cnfmodelcheck(model);
    satis::laststats = {};
    solver s;
    s.build(model);
    satlogstart(model->nvars);
    for (int j = 0; j < s.m; j++)
        if (s.ix.len[j] == 0)
            return 0;

    // Root unit step: the len counters serve as the counters.
    std::vector<int> root;
    int p = 0;
    for (int j = 0; j < s.m; j++)
        if (s.ix.len[j] == 1) {
            s.trail[static_cast<size_t>(p++)] = s.ix.lits[s.ix.start[j]];
            s.cnt[j] = 0;
        }
    s.trail[static_cast<size_t>(p)] = 0;
    if (p > 0) {
        if (remove_red2(s.trail.data()) == 0)
            return 0;
        bool r = s.rootunitp(0);
        writelog("IL", s.trail.data());
        root.assign(s.trail.begin(), s.trail.begin() + s.top);
        modelcompress(model, s);
        s.build(model);
        if (!r)
            return 0;
    }

    // Search: variables in no clause are set true.
    for (int v = 1; v <= s.n; v++)
        if (s.occof(v).b == s.occof(v).e && s.occof(-v).b == s.occof(-v).e) {
            s.val[v] = 1;
            s.val[-v] = 3;
        }
    s.watchinit();
    s.learninit();
    int r = s.search();
    if (r == 1) {
        // The trail up to its 0 (every entry a literal of the clause set, at
        // most n of them).
        int k = 0;
        while (k < s.n && s.trail[static_cast<size_t>(k)] != 0 && std::abs(s.trail[static_cast<size_t>(k)]) <= s.n)
            k++;
        s.trail[static_cast<size_t>(k)] = 0;
        writelog("IL", s.trail.data());
        for (int x : root) {
            s.val[x] = 1;
            s.val[-x] = 3;
        }
        writesatcex(s.val, s.n);
    }
    return r;
}

int issat(cnfmodel *model) { return issat1(model); }

int SATapply(cnfmodel *model)
{
    CNFmodelclean(model);
    return issat1(model);
}
