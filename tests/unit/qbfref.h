// A step-by-step version of the internal QBF solver for the tests: recursive
// flattening, one full counter array per level copied on every level opened,
// recursive propagation and search, the block lists scanned for the binding
// block, the descent's open entry looked for from the start of the list,
// every candidate list fully sorted. It records the decision literals in the
// order made, so that the solver's own data structures (undo log, explicit
// stacks, reused buffers, head-only sort) can be shown to make the same
// choices.
#pragma once

#include "solvers/q2nt.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace qbfref {

// One flattened node: parent is the index of the enclosing node, or -1 for the root; kind is 'a',
// 'e', 'c' or 'd'; count is the number of entries in its zero-terminated run of lists. For a
// block, that is its variables plus the reference to its body.
struct node {
    int parent, kind, count, list; // list: position in lists
};

// Entries in lists are literals of magnitude up to nvars, or references to node j written as nvars
// + j. With N = nvars + nnodes every id lies in -N..N, so arrays indexed by id are offset by N.
struct solver {
    int nvars = 0, nnodes = 0, N = 0;
    std::vector<int> lists;
    std::vector<node> nodes;
    // Holds 1 for each variable listed in an 'e' block; it decides whether a unit literal is
    // queued as it is or negated.
    std::vector<char> exist; // by variable
    std::vector<int> occ, cnt, start; // cnt, start indexed id + N
    // Mark codes: 0 unset, 4 queued and 8 its complement, 1 processed and 3 its complement. (mark
    // & 1) == 0 means the entry is still open; (mark & 12) != 0 means it waits in the queue.
    std::vector<char> mark;           // id + N
    std::vector<int> trail;
    int cur = 0, top = 0;
    std::vector<int> lvstart;
    // counts[t] holds each node's number of open entries at level t, where 0 means the node is
    // settled. Each level starts from a full copy of the level below, so closing a level needs no
    // undo.
    std::vector<std::vector<int>> counts;
    // sel is 1 when sel_ev1 returned a pure literal. lu counts counter decrements while counting
    // is set, for the look-ahead.
    int sel = 0, lu = 0;
    bool counting = false;
    // Decision literals in the order made, second branches included.
    std::vector<int> trace;

    char &mk(int id) { return mark[id + N]; }
    int *L(int j) { return &lists[nodes[j].list]; }

    // ---- flattening
    int write2string(const qmdata *x, int pos, int parent)
    {
        // Writes node x's run at pos and its descendants after it, then returns the number of ints
        // used. A node's index is nnodes when it is pushed, so a block's body is always node i +
        // 1, and each child's reference nvars + nnodes is written just before that child is
        // flattened.
        const int i = nnodes;
        const int kind = x->items[0];
        int n = 0;
        for (const int *p = x->items + 1; *p != 0; p++)
            lists[pos + n++] = *p;
        nodes.push_back({parent, kind, 0, pos});
        if (kind == 'a' || kind == 'e') {
            // A block lists its variables, then the reference to its body, then 0; the body's run
            // starts right after.
            lists[pos + n] = nvars + i + 1;
            lists[pos + n + 1] = 0;
            nodes[i].count = n + 1;
            nnodes = i + 1;
            return n + 2 + write2string(x->child, pos + n + 2, i);
        }
        // An AND/OR node's children are x->child and the child of each cell on x->next; cells with
        // no child add nothing.
        std::vector<const qmdata *> subs;
        if (x->child != nullptr)
            subs.push_back(x->child);
        for (const qmdata *c = x->next; c != nullptr; c = c->next)
            if (c->child != nullptr)
                subs.push_back(c->child);
        const int m = static_cast<int>(subs.size());
        nodes[i].count = n + m;
        nnodes = i + 1;
        lists[pos + n + m] = 0;
        // used starts past the node's own run (literals, m references and the terminator), and
        // each child's run is laid out after the previous one.
        int used = n + m + 1;
        for (int k = 0; k < m; k++) {
            lists[pos + n + k] = nvars + nnodes;
            used += write2string(subs[k], pos + used, i);
        }
        return used;
    }

    void load(const qmdata *f, int nv)
    {
        nvars = nv;
        lists.assign(qmdlen(f), 0);
        write2string(f, 0, -1);
        N = nvars + nnodes;
        // The scan stops at the first node reference, so only a block's variables are marked.
        exist.assign(nvars + 1, 0);
        for (auto &c : nodes)
            if (c.kind == 'e')
                for (int *p = &lists[c.list]; *p != 0 && *p <= nvars; p++)
                    exist[*p] = 1;
        cnt.assign(2 * N + 1, 0);
        start.assign(2 * N + 1, 0);
        occ.assign(lists.size(), 0);
        // Every entry is counted, block entries and terminators included, to size the runs. cnt is
        // then reset and refilled only from AND/OR nodes, so slots sized by block entries stay
        // unused past the end of each run.
        for (int x : lists)
            cnt[x + N]++;
        int s = 0;
        // Runs are laid out by id in the order 1, -1, 2, -2, ... up to N; a node holding an id k
        // times gets k slots.
        for (int v = 1; v <= N; v++) {
            start[v + N] = s;
            s += cnt[v + N];
            start[-v + N] = s;
            s += cnt[-v + N];
            cnt[v + N] = cnt[-v + N] = 0;
        }
        for (int i = 0; i < nnodes; i++)
            if (nodes[i].kind == 'c' || nodes[i].kind == 'd')
                for (int *p = L(i); *p != 0; p++)
                    occ[start[*p + N] + cnt[*p + N]++] = i;
        mark.assign(2 * N + 1, 0);
        trail.assign(N + 1, 0);
        lvstart.assign(N + 1, 0);
        counts.assign(1, std::vector<int>(nnodes));
        for (int j = 0; j < nnodes; j++)
            counts[0][j] = nodes[j].count;
    }

    // ---- levels
    void branch0(int lit)
    {
        // Opens a level deciding lit, keeping the trail zero-terminated. Counters are copied from
        // the level below, and counts vectors above top are kept and overwritten on reuse.
        top++;
        lvstart[top] = cur;
        trail[cur++] = lit;
        trail[cur] = 0;
        if (static_cast<int>(counts.size()) <= top)
            counts.emplace_back();
        counts[top] = counts[top - 1];
    }
    void branch1(int lit)
    {
        // Replaces the current level's decision. Marks set on this level are cleared, the trail is
        // cut back to the level start and the counters are copied again, so the second branch
        // starts as if the first had never been tried.
        for (int p = lvstart[top]; trail[p] != 0; p++)
            mk(trail[p]) = mk(-trail[p]) = 0;
        cur = lvstart[top];
        trail[cur++] = lit;
        trail[cur] = 0;
        counts[top] = counts[top - 1];
    }
    void restore()
    {
        for (int p = lvstart[top]; trail[p] != 0; p++)
            mk(trail[p]) = mk(-trail[p]) = 0;
        // Closing only clears the level's marks and truncates the trail; its counts vector is left
        // for the next branch0 to overwrite.
        trail[lvstart[top]] = 0;
        cur = lvstart[top];
        top--;
    }

    // ---- propagation
    void queue(int x, int &end)
    {
        // Keeps a slot for the terminator written below.
        if (end + 1 >= static_cast<int>(trail.size()))
            throw std::runtime_error("trail");
        mk(x) = 4;
        mk(-x) = 8;
        trail[end++] = x;
        trail[end] = 0;
    }

    // Node c became unit on literal l; the climb goes from c's parent up to the block binding l's
    // variable. It returns l for an existential variable, or -l for a universal one, which is
    // queued negated so it falsifies the entry. It returns 0 on a settled ancestor, a blocked mode
    // or reaching the root.
    int assignable(int c, int l)
    {
        std::vector<int> &k = counts[top];
        int x = nodes[c].parent;
        if (x == -1)
            throw std::runtime_error("assignable");
        const int v = std::abs(l);
        const int want = exist[v] ? 'e' : 'a';
        // mode is set by the first AND/OR ancestor with two or more open entries; above it, an
        // ancestor of the other kind must have exactly one open entry. Example: in c(d(3 c(1 2))
        // d(4 -3)) after deciding 1, c(1 2) is unit, d(3 ...) sets mode 'd', and the root AND has
        // two open entries, so 0 is returned.
        int mode = 0;
        while (x != -1) {
            if (k[x] == 0)
                return 0;
            const int kind = nodes[x].kind;
            // Blocks of the other kind, or of the same kind that do not bind v, are passed over.
            if (kind == 'a' || kind == 'e') {
                if (kind == want)
                    for (int *p = L(x); *p != 0 && *p <= nvars; p++)
                        if (*p == v)
                            return exist[v] ? l : -l;
            } else if (kind == 'c') {
                if (mode == 0 && k[x] >= 2)
                    mode = 'c';
                else if (mode == 'd' && k[x] != 1)
                    return 0;
            } else {
                if (mode == 0 && k[x] >= 2)
                    mode = 'd';
                else if (mode == 'c' && k[x] != 1)
                    return 0;
            }
            x = nodes[x].parent;
        }
        return 0;
    }

    // Descends from node j to a literal that would settle it. Blocks step to their body j + 1. An
    // AND/OR node must have exactly one open entry; its first open entry is taken, descending
    // again when it is a node reference. Returns 0 otherwise.
    int getliteral(int j)
    {
        std::vector<int> &k = counts[top];
        for (;;) {
            if (nodes[j].kind == 'a' || nodes[j].kind == 'e') {
                j++;
                continue;
            }
            if (k[j] != 1)
                return 0;
            int e = 0;
            for (int *p = L(j); *p != 0; p++)
                if ((mk(*p) & 1) == 0) {
                    e = *p;
                    break;
                }
            if (e == 0 || std::abs(e) <= nvars)
                return e;
            j = e - nvars;
        }
    }

    // Settles node c with value v (1 true, 0 false), climbing while each parent is settled in
    // turn. Reaching the stop node or the root returns v - 2: -1 for true and -2 for false, the
    // codes branching uses. Otherwise it returns a positive count.
    int prop0(int stop, int c, int v, int &end)
    {
        std::vector<int> &k = counts[top];
        if (c == stop || nodes[c].parent == -1)
            return v - 2;
        if (k[c] == 0)
            throw std::runtime_error("qunitprop0 clen");
        k[c] = 0;
        // The node id is queued whatever v is, so that unitp marks it settled (1/3); unitp
        // propagates no occurrences for it.
        if ((mk(nvars + c) & 12) == 0)
            queue(nvars + c, end);
        const int p = nodes[c].parent;
        if (k[p] == 0)
            return 1;
        // A true entry of an AND, or a false entry of an OR, with other open entries left only
        // lowers the parent's counter. Otherwise the parent takes the same value v, and blocks
        // pass their body's value up.
        if (((nodes[p].kind == 'c' && v == 1) || (nodes[p].kind == 'd' && v == 0)) && k[p] != 1) {
            k[p]--;
            if (counting)
                lu++;
            return 1;
        }
        const int r = prop0(stop, p, v, end);
        return r < 0 ? r : r + 1;
    }

    static bool complementary(const int *l)
    {
        for (int i = 0; l[i] != 0; i++)
            for (int j = i + 1; l[j] != 0; j++)
                if (l[j] == -l[i])
                    return true;
        return false;
    }
    static bool repeated(const int *l)
    {
        for (int i = 0; l[i] != 0; i++)
            for (int j = i + 1; l[j] != 0; j++)
                if (l[j] == l[i])
                    return true;
        return false;
    }

    // Walks the AND/OR nodes containing id, which has just become false (flag 1) or true (flag 0),
    // so v is id's truth value.
    int prop1(int stop, int flag, int id, int &end)
    {
        std::vector<int> &k = counts[top];
        const int v = 1 - flag;
        int added = 0;
        for (int q = 0; q < cnt[id + N]; q++) {
            const int c = occ[start[id + N] + q];
            if (k[c] == 0)
                continue;
            const bool decides = nodes[c].kind == 'c' ? v == 0 : v == 1;
            if (k[c] > 1 && !decides) {
                k[c]--;
                if (counting)
                    lu++;
                // One open entry is left: the first with (mark & 1) == 0, which may still wait in
                // the queue. A node reference is followed down with getliteral, and the literal
                // found is queued when assignable allows.
                if (k[c] == 1) {
                    int e = 0;
                    for (int *p = L(c); *p != 0; p++)
                        if ((mk(*p) & 1) == 0) {
                            e = *p;
                            break;
                        }
                    if (e != 0) {
                        if (std::abs(e) > nvars)
                            e = getliteral(e - nvars);
                        if (e != 0 && (mk(e) & 12) == 0) {
                            const int l = assignable(c, e);
                            if (l != 0 && (mk(l) & 12) == 0) {
                                queue(l, end);
                                added++;
                            }
                        }
                    } else {
                        // This case arises with repeated entries. For d(1 1 -1) deciding -1, the
                        // run of 1 holds the node twice (3 -> 2 -> 1) and all entries are settled,
                        // so the pair makes the OR true. For d(1 1 2) after -2 then -1, the node
                        // takes v, false.
                        int value;
                        if (complementary(L(c)))
                            value = nodes[c].kind == 'd' ? 1 : 0;
                        else if (repeated(L(c)))
                            value = v;
                        else
                            throw std::runtime_error("qunit 3");
                        const int r = prop0(stop, c, value, end);
                        if (r < 0)
                            return r;
                        added += r;
                    }
                }
                continue;
            }
            const int r = prop0(stop, c, v, end);
            if (r < 0)
                return r;
            added += r;
        }
        return added;
    }

    // Entries from position from are first marked queued so none is queued twice. Each entry,
    // including those appended meanwhile, is then marked settled, and a variable's false and then
    // true occurrences are propagated. Returns -1 or -2 when the stop node or root is settled,
    // otherwise -4 with cur past the queue.
    int unitp(int stop, int from)
    {
        for (int p = from; trail[p] != 0; p++) {
            mk(trail[p]) = 4;
            mk(-trail[p]) = 8;
        }
        int end = cur;
        for (int p = from; trail[p] != 0; p++) {
            const int x = trail[p];
            mk(x) = 1;
            mk(-x) = 3;
            if (std::abs(x) <= nvars) {
                int r = prop1(stop, 1, -x, end);
                if (r < 0)
                    return r;
                r = prop1(stop, 0, x, end);
                if (r < 0)
                    return r;
            }
        }
        cur = end;
        return -4;
    }

    // ---- choice
    float ev0(int v)
    {
        // Each open node holding v adds 1/2^c for counter c up to 10, or 1/1024 above; for
        // example, counters 2 and 3 give 0.375. Returns -1 with no live positive occurrence (also
        // when neither side has one), -2 with no live negative one, and otherwise the product.
        std::vector<int> &k = counts[top];
        float P = 0, Nn = 0;
        for (int q = 0; q < cnt[v + N]; q++) {
            const int c = k[occ[start[v + N] + q]];
            P += c == 0 ? 0.0 : c <= 10 ? 1.0 / (1 << c) : 1.0 / 1024;
        }
        for (int q = 0; q < cnt[-v + N]; q++) {
            const int c = k[occ[start[-v + N] + q]];
            Nn += c == 0 ? 0.0 : c <= 10 ? 1.0 / (1 << c) : 1.0 / 1024;
        }
        if (P == 0)
            return -1;
        if (Nn == 0)
            return -2;
        return P * Nn;
    }

    int look(int j, int lit, bool &decided)
    {
        // A trial level: the same propagation with stop node j and decrements counted, then fully
        // undone. The trial counts as decided when it settles the stop node or the root.
        branch0(lit);
        lu = 0;
        counting = true;
        const int r = unitp(j, lvstart[top]);
        counting = false;
        restore();
        decided = r == -1 || r == -2;
        return lu;
    }

    int sel_ev1(int j)
    {
        std::vector<int> cand;
        std::vector<float> score;
        float best = -4;
        int bestv = 0;
        // count - 1 leaves out the body reference; only unmarked variables are scored, and 0 is
        // returned when none is left.
        for (int i = 0; i < nodes[j].count - 1; i++) {
            const int v = L(j)[i];
            if (mk(v) != 0)
                continue;
            const float s = ev0(v);
            if (s > best) {
                best = s;
                bestv = v;
            }
            if (s > 0) {
                cand.push_back(v);
                score.push_back(s);
            }
        }
        if (bestv == 0)
            return 0;
        // Candidates with positive products are sorted, and the first six are tried in both
        // polarities. A polarity that settles the block is returned at once; otherwise the largest
        // product of the two decrement counts wins, with strict > keeping the earlier candidate on
        // ties.
        if (best >= 0) {
            sel = 0;
            quicksort_abf(score.data(), cand.data(), 0, static_cast<int>(cand.size()) - 1);
            if (cand.size() > 6)
                cand.resize(6);
            int bestp = -1, result = 0;
            for (int v : cand) {
                bool decided;
                const int a = look(j, v, decided);
                if (decided)
                    return v;
                const int b = look(j, -v, decided);
                if (decided)
                    return -v;
                if (a * b > bestp) {
                    bestp = a * b;
                    result = v;
                }
            }
            return result;
        }
        // Every unmarked variable is pure. best is -1 when some variable had no live positive
        // occurrence, so the first such one is returned negative; with only -2 scores, the first
        // is returned positive.
        sel = 1;
        return best == -1 ? -bestv : bestv;
    }

    // ---- search
    int branchingea(int v, int j)
    {
        // v ends the block early: -1 (true) for 'e', -2 (false) for 'a'. Once all variables are
        // assigned, the search moves to the body, node j + 1.
        const int b = sel_ev1(j);
        if (b == 0)
            return branching(j + 1);
        if (sel == 1) {
            // A pure literal gets one branch, as returned for 'e' and negated for 'a'. For
            // example, a universal variable with no live negative occurrence gives b = 1 and is
            // decided -1.
            const int d = v == -1 ? b : -b;
            trace.push_back(d);
            branch0(d);
            int r = unitp(j, lvstart[top]);
            if (r == -4)
                r = branchingea(v, j);
            restore();
            return r;
        }
        trace.push_back(b);
        branch0(b);
        int r = unitp(j, lvstart[top]);
        if (r == -4)
            r = branchingea(v, j);
        // A first branch giving v settles the block; otherwise the second branch replaces it on
        // the same level and its result stands.
        if (r == v) {
            restore();
            return r;
        }
        trace.push_back(-b);
        branch1(-b);
        r = unitp(j, lvstart[top]);
        if (r == -4)
            r = branchingea(v, j);
        restore();
        return r;
    }

    // Returns -1 for true and -2 for false. An AND/OR node searches its first entry with mark 0
    // and stops once a child settles the node; entries settled or queued by propagation are
    // skipped.
    int branching(int j)
    {
        const int kind = nodes[j].kind;
        if (kind == 'e')
            return branchingea(-1, j);
        if (kind == 'a')
            return branchingea(-2, j);
        for (;;) {
            int e = 0;
            for (int *p = L(j); *p != 0; p++)
                if (mk(*p) == 0) {
                    e = *p;
                    break;
                }
            // With nothing unmarked left, an AND none of whose searched children was false is
            // true, and an OR none of whose children was true is false.
            if (e == 0)
                return kind == 'c' ? -1 : -2;
            // An unassigned literal here is bound by no enclosing block.
            if (std::abs(e) <= nvars)
                throw std::runtime_error("seldc");
            // The child's id goes on the current level's trail, so closing that level clears its
            // mark.
            mk(e) = 1;
            mk(-e) = 3;
            if (cur + 1 >= static_cast<int>(trail.size()))
                throw std::runtime_error("trail");
            trail[cur++] = e;
            trail[cur] = 0;
            const int r = branching(e - nvars);
            if (kind == 'c' && r == -2)
                return -2;
            if (kind == 'd' && r == -1)
                return -1;
        }
    }

    // 1 true, 0 false; the formula is flattened (qmdsimp) first, as the
    // solver's entry does, and left to the caller.
    int solve(qmdata *f, int nv)
    {
        qmdsimp(f, nullptr);
        load(f, nv);
        // Shifts branching's -1/-2 to 1/0.
        return branching(0) + 2;
    }
};

} // namespace qbfref
