// Learned clauses of the internal SAT solver: conflict analysis, the level of
// a learned clause, the merge with its predecessor, the purge on
// backtracking, and the newest-first scan before every decision.  Called by
// the search in satis.cpp; the state is in satis_impl.h.
//
// The store has LEMMASLOTS slots; slot 0 holds a sentinel of level -1 with no
// literal.  A conflict learns the clause made of the negated decisions (and
// the negations of the other literals set without a reason) from which the
// conflict follows: the conflicting clause is resolved with the reason of
// its latest implied literal until none is left.  The negations of the
// decisions of depths 0, 1, .. that it holds are dropped while they last;
// the first depth whose decision is not in it is the clause's level (when
// every decision up to the current depth is in it, nothing is stored).  A
// new clause of the same level and length as its predecessor that differs
// from it in one complementary literal replaces both by their resolvent, in
// the predecessor's slot, and so on down the store.  When the first branch
// of a decision at depth d fails, the clauses above level d go: slot by slot
// upwards, each such one is replaced by the clause in the last slot.
//
// The scan takes the newest (highest) slot whose clause has every literal
// false or is unit.  A clause is only ever such while it is a candidate:
// watching two literals that are not false (or one that is true) keeps a
// clause out; when a watched literal becomes false and no other literal
// can take its place, the clause becomes a candidate until the trail is
// undone past that point, and all of its literals but `ul` are false.  A
// candidate found satisfied is set aside until its true literal is undone.
#include "base/util.h"
#include "solvers/satis_impl.h"

#include <cstdlib>

namespace satis {

/* ---------------------------------------------------------------------
   Slot bit set
   --------------------------------------------------------------------- */

void slotbits::init(int nbits)
{
    w.assign(static_cast<size_t>((nbits + 63) / 64), 0);
    sum.assign((w.size() + 63) / 64, 0);
}

void slotbits::set(int i)
{
    size_t k = static_cast<size_t>(i) >> 6;
    w[k] |= uint64_t{1} << (i & 63);
    sum[k >> 6] |= uint64_t{1} << (k & 63);
}

void slotbits::clear(int i)
{
    size_t k = static_cast<size_t>(i) >> 6;
    w[k] &= ~(uint64_t{1} << (i & 63));
    if (w[k] == 0)
        sum[k >> 6] &= ~(uint64_t{1} << (k & 63));
}

static int highbit(uint64_t x) { return 63 - __builtin_clzll(x); }

int slotbits::highest(int below) const
{
    if (below <= 0)
        return -1;
    int i = below - 1;
    size_t k = static_cast<size_t>(i) >> 6;
    uint64_t x = w[k] & (~uint64_t{0} >> (63 - (i & 63)));
    if (x != 0)
        return static_cast<int>(k << 6) + highbit(x);
    // Words below k, through the summary.
    if (k == 0)
        return -1;
    size_t j = k - 1;
    for (;;) {
        uint64_t s = sum[j >> 6] & (~uint64_t{0} >> (63 - (j & 63)));
        if (s != 0) {
            size_t word = ((j >> 6) << 6) + static_cast<size_t>(highbit(s));
            return static_cast<int>(word << 6) + highbit(w[word]);
        }
        if ((j >> 6) == 0)
            return -1;
        j = ((j >> 6) << 6) - 1;
    }
}

/* ---------------------------------------------------------------------
   Store
   --------------------------------------------------------------------- */

void solver::learninit()
{
    size_t lits = 2 * static_cast<size_t>(n) + 1;
    reasonv.assign(lits, 0);
    reason = reasonv.data() + n;
    impliedv.assign(lits, 0);
    implied = impliedv.data() + n;
    recs.assign(1, lemma{});
    recs[0].level = -1; // the sentinel
    freerecs.clear();
    slotid.assign(1, 0);
    slotlevel.assign(1, -1);
    nlemma = 1;
    maxlevel = -1;
    cands.init(LEMMASLOTS);
    learning = false;
}

// The records of the watches and of conflict analysis, made at the first
// conflict (many searches meet none).
void solver::learnalloc()
{
    size_t lits = 2 * static_cast<size_t>(n) + 1;
    watchv.assign(lits, {});
    watches = watchv.data() + n;
    stalewatches = 0;
    uents.clear();
    ufree.clear();
    uhead.assign(trail.size(), -1);
    W.clear();
    W.reserve(static_cast<size_t>(n));
    stampv.assign(lits, 0);
    stamp = stampv.data() + n;
    curstamp = 0;
    widxv.assign(lits, 0);
    widx = widxv.data() + n;
    learning = true;
}

int solver::addentry(int rec, int pos, bool restore)
{
    int e;
    if (ufree.empty()) {
        e = static_cast<int>(uents.size());
        uents.push_back({});
    } else {
        e = ufree.back();
        ufree.pop_back();
    }
    int h = uhead[static_cast<size_t>(pos)];
    uents[static_cast<size_t>(e)] = {rec, pos, -1, h, restore};
    if (h >= 0)
        uents[static_cast<size_t>(h)].prev = e;
    uhead[static_cast<size_t>(pos)] = e;
    return e;
}

void solver::dropentry(int e)
{
    undoentry &u = uents[static_cast<size_t>(e)];
    if (u.prev >= 0)
        uents[static_cast<size_t>(u.prev)].next = u.next;
    else
        uhead[static_cast<size_t>(u.pos)] = u.next;
    if (u.next >= 0)
        uents[static_cast<size_t>(u.next)].prev = u.prev;
    ufree.push_back(e);
}

// The trail is undone past position pos: its entries take effect.
void solver::undoentries(int pos)
{
    for (int e = uhead[static_cast<size_t>(pos)]; e >= 0;) {
        undoentry u = uents[static_cast<size_t>(e)];
        lemma &r = recs[static_cast<size_t>(u.rec)];
        if (u.restore) {
            r.cand = true;
            cands.set(r.slot);
            r.ers = -1;
        } else {
            r.cand = false;
            cands.clear(r.slot);
            r.ecl = -1;
        }
        ufree.push_back(e);
        e = u.next;
    }
    uhead[static_cast<size_t>(pos)] = -1;
}

// Detaches a record from the watches, the undo entries and the candidates.
void solver::unhook(lemma &r)
{
    r.gen++;
    if (r.lits.size() >= 2)
        stalewatches += 2;
    if (r.ecl >= 0)
        dropentry(r.ecl);
    if (r.ers >= 0)
        dropentry(r.ers);
    r.ecl = r.ers = -1;
    if (r.cand)
        cands.clear(r.slot);
    r.cand = false;
}

void solver::release(int id)
{
    unhook(recs[static_cast<size_t>(id)]);
    recs[static_cast<size_t>(id)].lits.clear();
    freerecs.push_back(id);
}

// Watches and candidacy of a record whose literals are all false now: it
// watches its two latest literals; it is a candidate from the second latest
// on, with the latest as the one that may become free again.
void solver::setup(int id)
{
    lemma &r = recs[static_cast<size_t>(id)];
    r.cand = true;
    cands.set(r.slot);
    size_t k = r.lits.size();
    if (k == 0)
        return;
    if (k == 1) {
        r.ul = r.lits[0];
        return;
    }
    int a = -1, b = -1; // positions of the latest and the second latest
    for (size_t i = 0; i < k; i++) {
        int p = posof[std::abs(r.lits[i])];
        if (a < 0 || p > posof[std::abs(r.lits[static_cast<size_t>(a)])]) {
            b = a;
            a = static_cast<int>(i);
        } else if (b < 0 || p > posof[std::abs(r.lits[static_cast<size_t>(b)])]) {
            b = static_cast<int>(i);
        }
    }
    r.w[0] = r.lits[static_cast<size_t>(a)];
    r.w[1] = r.lits[static_cast<size_t>(b)];
    r.ul = r.w[0];
    watches[r.w[0]].push_back({id, r.gen});
    watches[r.w[1]].push_back({id, r.gen});
    r.ecl = addentry(id, posof[std::abs(r.w[1])], false);
}

void solver::sweepwatches()
{
    for (auto &wl : watchv) {
        size_t k = 0;
        for (const watch &w : wl)
            if (recs[static_cast<size_t>(w.id)].gen == w.gen)
                wl[k++] = w;
        wl.resize(k);
    }
    stalewatches = 0;
}

/* ---------------------------------------------------------------------
   Watches
   --------------------------------------------------------------------- */

// Literal f has become false at trail position p (the position of -f).
void solver::falsified(int f, int p)
{
    if (!learning)
        return;
    std::vector<watch> &wl = watches[f];
    size_t k = 0, e = wl.size();
    for (size_t i = 0; i < e; i++) {
        watch w = wl[i];
        lemma &r = recs[static_cast<size_t>(w.id)];
        if (r.gen != w.gen) {
            if (stalewatches > 0)
                stalewatches--;
            continue;
        }
        int slotw = r.w[0] == f ? 0 : 1;
        int other = r.w[1 - slotw];
        if (val[other] == 1) {
            wl[k++] = w;
            continue;
        }
        int z = 0;
        for (int x : r.lits)
            if (val[x] != 3 && x != other && x != f) {
                z = x;
                break;
            }
        if (z != 0) {
            r.w[slotw] = z;
            watches[z].push_back(w);
            continue;
        }
        wl[k++] = w;
        if (!r.cand) {
            r.cand = true;
            r.ul = other;
            cands.set(r.slot);
            r.ecl = addentry(w.id, p, false);
        }
    }
    wl.resize(k);
}

/* ---------------------------------------------------------------------
   Scan
   --------------------------------------------------------------------- */

// -1: a learned clause has every literal false; 1: x is the literal of the
// newest unit clause; 0: neither.
int solver::scan(int &x)
{
    for (int s = cands.highest(nlemma); s > 0; s = cands.highest(s)) {
        int id = slotid[static_cast<size_t>(s)];
        lemma &r = recs[static_cast<size_t>(id)];
        if (r.lits.empty() || val[r.ul] == 3)
            return -1;
        if (val[r.ul] == 0) {
            x = r.ul;
            return 1;
        }
        // Satisfied: set aside until its true literal is undone.
        r.cand = false;
        cands.clear(s);
        r.ers = addentry(id, posof[std::abs(r.ul)], true);
    }
    return 0;
}

/* ---------------------------------------------------------------------
   Conflict analysis
   --------------------------------------------------------------------- */

void solver::newstamp()
{
    if (++curstamp == 0) {
        std::fill(stampv.begin(), stampv.end(), 0);
        curstamp = 1;
    }
}

void solver::addW(int z)
{
    if (static_cast<int>(W.size()) >= n)
        fatal("imp");
    stamp[z] = curstamp;
    widx[z] = static_cast<int>(W.size());
    W.push_back(z);
}

void solver::removeW(int z)
{
    int k = widx[z];
    int last = W.back();
    W[static_cast<size_t>(k)] = last;
    widx[last] = k;
    W.pop_back();
    stamp[z] = 0;
}

// Clause c has every literal false or queued false (top is the end of the
// queue).
void solver::analyse(int c)
{
    if (nlemma == LEMMASLOTS)
        return;
    if (!learning)
        learnalloc();
    newstamp();
    W.clear();
    int open = 0; // literals of W whose negation is implied
    const int *cl = ix.lits + ix.start[c];
    for (int i = 0; i < ix.len[c]; i++) {
        addW(cl[i]);
        open += implied[-cl[i]];
    }
    // The greatest implication number belongs to the latest implied literal
    // on the trail.
    for (int i = top - 1; open > 0 && i >= 0; i--) {
        int t = trail[static_cast<size_t>(i)];
        if (!implied[t] || !inW(-t))
            continue;
        removeW(-t);
        open--;
        int r = reason[t];
        const int *rl = ix.lits + ix.start[r];
        for (int j = 0; j < ix.len[r]; j++) {
            int z = rl[j];
            if (z != t && !inW(z)) {
                addW(z);
                open += implied[-z];
            }
        }
    }
    if (W.empty())
        fatal("aa1");
    int level = 0;
    while (level <= depth && inW(-dec[static_cast<size_t>(level)])) {
        removeW(-dec[static_cast<size_t>(level)]);
        level++;
    }
    if (level > depth)
        return;
    store(level);
}

// Stores W as a clause of the given level in slot nlemma, merged down the
// store while it resolves with its predecessor.
void solver::store(int level)
{
    int cur = -1;         // the clause in slot nlemma: -1 for W, else a record
    size_t len = W.size(); // its length; the stamps mark its literals
    for (;;) {
        int pid = slotid[static_cast<size_t>(nlemma) - 1];
        lemma &P = recs[static_cast<size_t>(pid)];
        if (P.level != level || P.lits.size() != len || P.lits.empty())
            break;
        size_t i = 0, k = P.lits.size();
        while (i < k && inW(P.lits[i]))
            i++;
        if (i == k)
            break; // the same clause twice
        int x = P.lits[i];
        if (!inW(-x))
            break;
        size_t j = i + 1;
        while (j < k && inW(P.lits[j]))
            j++;
        if (j < k)
            break;
        P.lits[i] = P.lits.back();
        P.lits.pop_back();
        if (cur >= 0)
            release(cur);
        nlemma--;
        cur = pid;
        len = P.lits.size();
        newstamp();
        for (int z : P.lits)
            stamp[z] = curstamp;
    }
    int id = cur;
    if (id < 0) {
        if (freerecs.empty()) {
            id = static_cast<int>(recs.size());
            recs.emplace_back();
        } else {
            id = freerecs.back();
            freerecs.pop_back();
        }
        lemma &r = recs[static_cast<size_t>(id)];
        r.level = level;
        r.lits.assign(W.begin(), W.end());
        r.slot = nlemma;
        if (slotid.size() <= static_cast<size_t>(nlemma)) {
            slotid.resize(static_cast<size_t>(nlemma) + 1);
            slotlevel.resize(static_cast<size_t>(nlemma) + 1);
        }
        slotid[static_cast<size_t>(nlemma)] = id;
        slotlevel[static_cast<size_t>(nlemma)] = level;
    } else {
        unhook(recs[static_cast<size_t>(id)]);
    }
    setup(id);
    nlemma++;
    if (level > maxlevel)
        maxlevel = level;
    if (stalewatches > 4 * static_cast<size_t>(nlemma) + 1024)
        sweepwatches();
}

/* ---------------------------------------------------------------------
   Purge
   --------------------------------------------------------------------- */

// The first branch at depth d failed: the clauses above level d go.
void solver::purge(int d)
{
    if (maxlevel <= d)
        return;
    for (int j = 0; j < nlemma;) {
        if (slotlevel[static_cast<size_t>(j)] <= d) {
            j++;
            continue;
        }
        release(slotid[static_cast<size_t>(j)]);
        int last = nlemma - 1;
        if (j != last) {
            int id = slotid[static_cast<size_t>(last)];
            lemma &r = recs[static_cast<size_t>(id)];
            slotid[static_cast<size_t>(j)] = id;
            slotlevel[static_cast<size_t>(j)] = r.level;
            if (r.cand) {
                cands.clear(last);
                cands.set(j);
            }
            r.slot = j;
        }
        nlemma--;
    }
    maxlevel = d;
}

} // namespace satis
