// Search of the internal QBF solver. From the root, an AND (OR) node is
// decided by searching its open sub-formulas one after the other until one is
// false (true); a quantifier block by branching on its variables, one level
// per decision, with propagation after each; the variable is chosen by a
// score over the open nodes and, among the six best, a one-level look-ahead.
// The recursion of the search is kept on an explicit stack of frames, so
// deep formulas and long blocks need no call stack.  With a time limit on
// the run the search reads the clock every CLOCKSTEPS steps and gives up
// (-3) once the limit has passed.
#include "solvers/qbf.h"

#include "base/context.h"
#include "base/util.h"
#include "solvers/qbf_work.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

int gSELflag = 0;
long long QBFnodes = 0;
std::vector<int> *QBFtrace = nullptr;

// ---- Variable choice ----------------------------------------------------------------

float ev0(const qinfo *qi, int v)
{
    // Weight of a node by its counter: decided nodes nothing, short open
    // nodes most. Each term is a double added to the single-precision sum.
    static const double weight[11] = {0,          1.0 / 2,   1.0 / 4,   1.0 / 8,   1.0 / 16,  1.0 / 32,
                                      1.0 / 64,   1.0 / 128, 1.0 / 256, 1.0 / 512, 1.0 / 1024};
    const sdata *sd = qi->occ;
    const int *counts = qi->work->counts.data();
    auto sum = [&](int id) {
        float s = 0;
        const int *run = sd->occ + sd->start[id];
        for (int k = 0, n = sd->cnt[id]; k < n; k++) {
            const int c = counts[run[k]];
            s += weight[c > 10 ? 10 : c];
        }
        return s;
    };
    const float P = sum(v);
    const float N = sum(-v);
    if (P == 0)
        return -1;
    if (N == 0)
        return -2;
    return P * N;
}

// Look-ahead of one literal in block j: the counter decrements of its
// propagation, or -1 when the propagation decides the block or the root.
static int lookahead(int j, qinfo *qi, int lit)
{
    qwdata *w = qi->work;
    wdbranch0(w, lit);
    LUcount = 0;
    const int r = LUqunitp(j, qi, w->lvstart[w->top]);
    const int count = LUcount;
    wdbranch0restore(w);
    return r == -1 || r == -2 ? -1 : count;
}

int lookuplist(int j, qinfo *qi, const int *cand, int n)
{
    long long best = -1;
    int result = 0;
    for (int i = 0; i < n; i++) {
        const int v = cand[i];
        const int pos = lookahead(j, qi, v);
        if (pos < 0)
            return v;
        const int neg = lookahead(j, qi, -v);
        if (neg < 0)
            return -v;
        const long long product = static_cast<long long>(pos) * neg;
        if (product > best) {
            best = product;
            result = v;
        }
    }
    return result;
}

int sel_ev1(int j, qinfo *qi)
{
    qwdata *w = qi->work;
    const qclause &block = qi->nodes[j];
    int *cand = w->cand.data();
    float *score = w->score.data();
    float best = -4;
    int bestv = 0, n = 0;
    for (int i = 0; i < block.count - 1; i++) {
        const int v = block.list[i];
        if (w->mark[v] != 0)
            continue;
        const float s = ev0(qi, v);
        if (s > best) {
            best = s;
            bestv = v;
        }
        if (s > 0) {
            cand[n] = v;
            score[n] = s;
            n++;
        }
    }
    if (bestv == 0)
        return 0;
    if (best >= 0) {
        gSELflag = 0;
        quicksort_abf_head(score, cand, 0, n - 1, 6);
        return lookuplist(j, qi, cand, std::min(n, 6));
    }
    // Every open variable is pure: no live positive occurrence (-1, taken
    // first) or no live negative one (-2).
    gSELflag = 1;
    return best == -1 ? -bestv : bestv;
}

// ---- Search -------------------------------------------------------------------------

namespace {

// Steps of the search between two readings of the clock (a power of two).
constexpr unsigned CLOCKSTEPS = 1024;

// One pending call of the search. For an AND/OR node (v 0): stage 0 before
// the first child, 1 when the child's result is in hand; pos is where the
// scan for the next open entry resumes (every entry before it keeps its mark
// while the node is searched). For a block (v -1 'e', -2 'a'): stage 0
// before the choice, 1 after the first of two branches, 2 after the second,
// 3 after a single branch; b is the chosen literal.
struct frame {
    int node;
    int v;
    int stage;
    int pos;
    int b;
};

// The fresh frame of a search of node j.
frame fresh(const qinfo *qi, int j)
{
    const int k = qi->nodes[j].kind;
    return {j, k == QMDexists ? -1 : k == QMDall ? -2 : 0, 0, 0, 0};
}

void decide(qinfo *qi, int lit, bool second)
{
    if (second)
        wdbranch1(qi->work, lit);
    else
        wdbranch0(qi->work, lit);
    QBFnodes++;
    if (QBFtrace != nullptr)
        QBFtrace->push_back(lit);
}

int run(qinfo *qi, frame first)
{
    qwdata *w = qi->work;
    const int nv = qi->nvars;
    std::vector<frame> st{first};
    auto enter = [&](int j) { st.push_back(fresh(qi, j)); };
    // The result of the frame popped last (or of the step just taken).
    int r = 0;
    unsigned ticks = 0;
    while (!st.empty()) {
        if ((++ticks & (CLOCKSTEPS - 1)) == 0 && PARtimeup())
            return -3;
        frame &f = st.back();
        if (f.v == 0) {
            const qclause &node = qi->nodes[f.node];
            if (f.stage == 1 && ((node.kind == QMDand && r == -2) || (node.kind == QMDor && r == -1))) {
                st.pop_back();
                continue;
            }
            int p = f.pos;
            while (node.list[p] != 0 && w->mark[node.list[p]] != 0)
                p++;
            const int e = node.list[p];
            if (e == 0) {
                r = node.kind == QMDand ? -1 : -2;
                st.pop_back();
                continue;
            }
            if (std::abs(e) <= nv)
                fatal("seldc");
            w->mark[e] = 1;
            w->mark[-e] = 3;
            qwappend(w, e);
            f.pos = p + 1;
            f.stage = 1;
            enter(e - nv);
            continue;
        }
        switch (f.stage) {
        case 0: {
            const int b = sel_ev1(f.node, qi);
            if (b == 0) {
                // Every variable assigned: the block is its body.
                const int body = f.node + 1;
                st.pop_back();
                enter(body);
                continue;
            }
            // Decide and propagate; on -4 the block goes on at the new level,
            // else the result of the branch is in r.
            f.b = b;
            const bool single = gSELflag == 1;
            decide(qi, single ? (f.v == -1 ? b : -b) : b, false);
            f.stage = single ? 3 : 1;
            r = qunitp(f.node, qi, w->lvstart[w->top]);
            if (r == -4) {
                const frame next{f.node, f.v, 0, 0, 0};
                st.push_back(next);
            }
            continue;
        }
        case 1:
            if (r != f.v) {
                decide(qi, -f.b, true);
                f.stage = 2;
                r = qunitp(f.node, qi, w->lvstart[w->top]);
                if (r == -4) {
                    const frame next{f.node, f.v, 0, 0, 0};
                    st.push_back(next);
                }
                continue;
            }
            [[fallthrough]];
        default:
            wdbranch0restore(w);
            st.pop_back();
            continue;
        }
    }
    return r;
}

} // namespace

int qbranching(int j, qinfo *qi)
{
    return run(qi, fresh(qi, j));
}

int qbranchingea(int v, int j, qinfo *qi)
{
    return run(qi, {j, v, 0, 0, 0});
}

int QBFapply(qinfo *qi, qmdata *f)
{
    QBFnodes = 0;
    if (f == nullptr) {
        freeqinfo(qi);
        return 1;
    }
    qi->nnodes = qmdclauses(f);
    qi->nints = qmdlen(f);
    qmdsimp(f, qi);
    md2qi(f, qi);
    freeqmdata(f);
    qi->occ = qi2sd(qi);
    qi->work = sd2wd(qi);
    const int r = qbranching(0, qi);
    freeqinfo(qi);
    return r + 2;
}
