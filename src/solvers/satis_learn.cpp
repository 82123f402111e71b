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
// The order of a clause's literals plays no part (the scan, the merge and the
// level depend on the sets of literals only), so a block keeps its watched
// literals first.
#include "base/util.h"
#include "solvers/satis_impl.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace satis {

size_t memolimit = 32;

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
    recs[0].level = -1; // the sentinel: no block, no literal
    arena.clear();
    deadints = 0;
    freerecs.clear();
    bodies.clear();
    freebodies.clear();
    bodyindex.clear();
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
    uents.clear();
    ufree.clear();
    // Per trail position: the search assigns each variable at most once, so
    // its trail has at most n literals and the 0 after them (the trail array
    // itself is longer for the root step's list, which may repeat literals).
    size_t tp = static_cast<size_t>(n) + 1;
    uhead.assign(tp, -1);
    sleepq.assign(tp, {});
    W.clear();
    W.reserve(static_cast<size_t>(n));
    stampv.assign(lits, 0);
    stamp = stampv.data() + n;
    curstamp = 0;
    rcount.assign(tp + 1, 0);
    rpos.assign(tp, 0);
    boff.assign(tp, 0);
    blen.assign(tp, 0);
    bits.clear();
    livebits = 0;
    memo.assign(tp, 0);
    memowords = memolimit;
    seen.assign(tp, 0);
    known = 0;
    widxv.assign(lits, 0);
    widx = widxv.data() + n;
    learning = true;
}

int solver::addentry(int b, int pos, bool restore)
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
    uents[static_cast<size_t>(e)] = {b, pos, -1, h, restore};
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
        body &b = bodies[static_cast<size_t>(u.body)];
        if (u.restore) {
            setcand(u.body, true);
            b.ers = -1;
        } else {
            setcand(u.body, false);
            b.ecl = -1;
        }
        ufree.push_back(e);
        e = u.next;
    }
    uhead[static_cast<size_t>(pos)] = -1;
}

// Makes body b a candidate or not.  A candidate body has its bit at the
// slot of its first (highest) record only: the scan, going down the slots,
// meets the body there first, and what it finds (every literal false, a unit
// literal, or the body satisfied and set aside) holds for all its records.
void solver::setcand(int b, bool on)
{
    body &d = bodies[static_cast<size_t>(b)];
    d.cand = on;
    if (d.first < 0)
        return;
    const int s = recs[static_cast<size_t>(d.first)].slot;
    if (on)
        cands.set(s);
    else
        cands.clear(s);
}

// Record id takes body b, in the body's list at the place of its slot
// (first when it is the highest, as for a record just stored).
void solver::join(int id, int b)
{
    lemma &r = recs[static_cast<size_t>(id)];
    body &d = bodies[static_cast<size_t>(b)];
    r.body = b;
    if (d.first < 0 || recs[static_cast<size_t>(d.first)].slot < r.slot) {
        if (d.cand && d.first >= 0)
            cands.clear(recs[static_cast<size_t>(d.first)].slot);
        r.prev = -1;
        r.next = d.first;
        if (d.first >= 0)
            recs[static_cast<size_t>(d.first)].prev = id;
        d.first = id;
        if (d.cand)
            cands.set(r.slot);
        return;
    }
    int at = d.first;
    while (recs[static_cast<size_t>(at)].next >= 0 &&
           recs[static_cast<size_t>(recs[static_cast<size_t>(at)].next)].slot > r.slot)
        at = recs[static_cast<size_t>(at)].next;
    lemma &a = recs[static_cast<size_t>(at)];
    r.prev = at;
    r.next = a.next;
    if (a.next >= 0)
        recs[static_cast<size_t>(a.next)].prev = id;
    a.next = id;
}

// Record id leaves its body's list (its body stays set); the body's bit
// follows its new first record.
void solver::unlink(int id)
{
    lemma &r = recs[static_cast<size_t>(id)];
    body &d = bodies[static_cast<size_t>(r.body)];
    const bool head = d.first == id;
    if (head && d.cand)
        cands.clear(r.slot);
    if (r.prev >= 0)
        recs[static_cast<size_t>(r.prev)].next = r.next;
    else
        d.first = r.next;
    if (r.next >= 0)
        recs[static_cast<size_t>(r.next)].prev = r.prev;
    r.prev = r.next = -1;
    if (head && d.cand && d.first >= 0)
        cands.set(recs[static_cast<size_t>(d.first)].slot);
}

// Record id gives up its body; a body left without records dies.
void solver::leave(int id)
{
    lemma &r = recs[static_cast<size_t>(id)];
    int b = r.body;
    if (b < 0)
        return;
    unlink(id);
    r.body = -1;
    if (bodies[static_cast<size_t>(b)].first < 0)
        killbody(b);
}

// A body without records: its block is dead from now on (watches of it are
// dropped when met), its undo entries go, and its number is free.
void solver::killbody(int b)
{
    body &d = bodies[static_cast<size_t>(b)];
    arena[static_cast<size_t>(d.off)] = -1;
    deadints += 3 + static_cast<size_t>(arena[static_cast<size_t>(d.off) + 1]);
    d.off = -1;
    if (d.ecl >= 0)
        dropentry(d.ecl);
    if (d.ers >= 0)
        dropentry(d.ers);
    d.ecl = d.ers = -1;
    d.cand = false;
    for (auto [i, e] = bodyindex.equal_range(d.hash); i != e; ++i)
        if (i->second == b) {
            bodyindex.erase(i);
            break;
        }
    freebodies.push_back(b);
}

void solver::release(int id)
{
    leave(id);
    freerecs.push_back(id);
}

// A new block for body b holding lits[0..k-1].
void solver::newblock(int b, const int *lits, size_t k)
{
    if (arena.size() + 3 + k > static_cast<size_t>(INT_MAX))
        compact();
    if (arena.size() + 3 + k > static_cast<size_t>(INT_MAX))
        fatal("lemma memory");
    bodies[static_cast<size_t>(b)].off = static_cast<int>(arena.size());
    const int head[3] = {b, static_cast<int>(k), 2};
    arena.append(head, 3);
    arena.append(lits, k);
}

static uint64_t mix(uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// The body of the set of literals N (stamped): the one that holds it
// already, else a new one, whose literals are all false now.
int solver::bodyof(const std::vector<int> &N)
{
    uint64_t h = 0;
    for (int z : N)
        h += mix(static_cast<uint64_t>(static_cast<int64_t>(z)));
    for (auto [i, e] = bodyindex.equal_range(h); i != e; ++i) {
        const int *B = &arena[static_cast<size_t>(bodies[static_cast<size_t>(i->second)].off)];
        if (static_cast<size_t>(B[1]) != N.size())
            continue;
        bool same = true;
        for (int j = 0; j < B[1] && same; j++)
            same = inW(B[3 + j]);
        if (same)
            return i->second;
    }
    int b;
    if (freebodies.empty()) {
        b = static_cast<int>(bodies.size());
        bodies.emplace_back();
    } else {
        b = freebodies.back();
        freebodies.pop_back();
    }
    bodies[static_cast<size_t>(b)] = body{};
    bodies[static_cast<size_t>(b)].hash = h;
    bodyindex.emplace(h, b);
    newblock(b, N.data(), N.size());
    setup(b);
    return b;
}

// Watches and candidacy of a new body whose literals are all false now: it
// watches its two latest literals; it is a candidate from the second latest
// on, with the latest as the one that may become free again.
void solver::setup(int b)
{
    body &r = bodies[static_cast<size_t>(b)];
    r.cand = true;
    int off = r.off;
    int *L = &arena[static_cast<size_t>(off) + 3];
    int k = arena[static_cast<size_t>(off) + 1];
    if (k == 0)
        return;
    if (k == 1) {
        r.ul = L[0];
        return;
    }
    // The latest literal goes to position 0, the second latest to 1.
    int a = 0, b2 = 1, pa = posof[std::abs(L[0])], pb = posof[std::abs(L[1])];
    if (pb > pa) {
        std::swap(a, b2);
        std::swap(pa, pb);
    }
    for (int i = 2; i < k; i++) {
        int pi = posof[std::abs(L[i])];
        if (pi > pa) {
            b2 = a;
            pb = pa;
            a = i;
            pa = pi;
        } else if (pi > pb) {
            b2 = i;
            pb = pi;
        }
    }
    int la = L[a], lb = L[b2];
    L[a] = L[0];
    L[0] = la;
    if (b2 == 0)
        b2 = a; // L[0] went to a's place
    L[b2] = L[1];
    L[1] = lb;
    r.ul = L[0];
    watches[L[0]].push_back({off, L[1]});
    watches[L[1]].push_back({off, L[0]});
    r.ecl = addentry(b, posof[std::abs(L[1])], false);
}

// Slides the live blocks down over the dead ones, in place (no second
// buffer, no fresh memory), and moves every watch to its block's new place;
// watches of dead blocks go.  The search for a new watch in a moved block
// starts over at its third literal.
void solver::compact()
{
    // Each live block's new place goes into its third int first.
    size_t end = arena.size(), w = 0;
    for (size_t o = 0; o < end; o += 3 + static_cast<size_t>(arena[o + 1]))
        if (arena[o] >= 0) {
            arena[o + 2] = static_cast<int>(w);
            w += 3 + static_cast<size_t>(arena[o + 1]);
        }
    auto move = [&](watch &x) {
        if (arena[static_cast<size_t>(x.off)] < 0)
            return false;
        x.off = arena[static_cast<size_t>(x.off) + 2];
        return true;
    };
    for (auto &wl : watchv) {
        size_t k = 0;
        for (watch x : wl)
            if (move(x))
                wl[k++] = x;
        wl.resize(k);
    }
    for (auto &q : sleepq) {
        size_t k = 0;
        for (sleeper z : q)
            if (move(z.w))
                q[k++] = z;
        q.resize(k);
    }
    // A block goes to a place at or below its own, after the blocks before
    // it: its header is still intact when it is reached.
    for (size_t o = 0; o < end;) {
        size_t size = 3 + static_cast<size_t>(arena[o + 1]);
        if (arena[o] >= 0) {
            size_t to = static_cast<size_t>(arena[o + 2]);
            bodies[static_cast<size_t>(arena[o])].off = static_cast<int>(to);
            if (to != o)
                std::memmove(&arena[to], &arena[o], size * sizeof(int));
            arena[to + 2] = 2;
        }
        o += size;
    }
    arena.resize(w);
    deadints = 0;
}

/* ---------------------------------------------------------------------
   Watches
   --------------------------------------------------------------------- */

// The clause of w, watching f (false now), is satisfied by its blocker: it
// leaves f's list until the blocker is undone.  f became false after the
// blocker became true, so f is free again by then.
__attribute__((always_inline)) inline void solver::sleep(const watch &w, int f)
{
    sleepq[static_cast<size_t>(posof[std::abs(w.blocker)])].push_back({w, f});
}

// The trail is undone past position pos: the clauses asleep on its literal
// watch again.
void solver::wake(int pos)
{
    // A watch of a dead block goes back as well (reading the block to tell
    // would cost a cache miss per watch): the next visit or the next
    // compaction drops it.
    std::vector<sleeper> &q = sleepq[static_cast<size_t>(pos)];
    for (const sleeper &z : q)
        watches[z.lit].push_back(z.w);
    q.clear();
}

// Literal f has become false at trail position p (the position of -f).
void solver::falsified(int f, int p)
{
    if (!learning)
        return;
    std::vector<watch> &wl = watches[f];
    size_t k = 0, e = wl.size();
    for (size_t i = 0; i < e; i++) {
        watch w = wl[i];
        if (val[w.blocker] == 1) {
            sleep(w, f);
            continue;
        }
        int *B = &arena[static_cast<size_t>(w.off)];
        if (B[0] < 0)
            continue; // a dead block
        // The watched literals are L[0] and L[1]; f goes to 1.
        int *L = B + 3;
        if (L[0] == f)
            std::swap(L[0], L[1]);
        int other = L[0];
        if (val[other] == 1) {
            w.blocker = other;
            sleep(w, f);
            continue;
        }
        // A literal that is not false takes f's place; the search goes round
        // from where the last one was found.
        int len = B[1];
        int j = B[2], found = -1;
        for (int left = len - 2; left > 0; left--) {
            if (val[L[j]] != 3) {
                found = j;
                break;
            }
            if (++j == len)
                j = 2;
        }
        if (found >= 0) {
            L[1] = L[found];
            L[found] = f;
            B[2] = found;
            w.blocker = other;
            watches[L[1]].push_back(w);
            continue;
        }
        wl[k++] = w;
        body &r = bodies[static_cast<size_t>(B[0])];
        if (!r.cand) {
            r.ul = other;
            setcand(B[0], true);
            r.ecl = addentry(B[0], p, false);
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
        int b = recs[static_cast<size_t>(slotid[static_cast<size_t>(s)])].body;
        body &r = bodies[static_cast<size_t>(b)];
        if (arena[static_cast<size_t>(r.off) + 1] == 0 || val[r.ul] == 3)
            return -1;
        if (val[r.ul] == 0) {
            x = r.ul;
            return 1;
        }
        // Satisfied: set aside until its true literal is undone (with the
        // other records of the body, further down).
        setcand(b, false);
        r.ers = addentry(b, posof[std::abs(r.ul)], true);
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
        std::fill(seen.begin(), seen.end(), 0);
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

// The reasonless counts and positions of the trail up to position `upto`.
void solver::extend(int upto)
{
    for (int i = known; i < upto; i++) {
        size_t r = static_cast<size_t>(rcount[static_cast<size_t>(i)]);
        if (!implied[trail[static_cast<size_t>(i)]])
            rpos[r++] = i;
        rcount[static_cast<size_t>(i) + 1] = static_cast<int>(r);
    }
    if (upto > known)
        known = upto;
}

// The trail position of literal u, which must be on the trail before
// position `before`; anything else is an inconsistent state.
int solver::trailpos(int u, int before) const
{
    int q = posof[std::abs(u)];
    if (static_cast<unsigned>(q) >= static_cast<unsigned>(before) || trail[static_cast<size_t>(q)] != u)
        fatal("imp");
    return q;
}

// Adds to `to` the set of literal u at trail position q: its memoised set
// when it is implied, else u itself.
void solver::addset(uint64_t *to, int u, size_t q)
{
    if (implied[u]) {
        const uint64_t *a = bits.data() + boff[q];
        for (size_t k = 0, e = blen[q]; k < e; k++)
            to[k] |= a[k];
    } else {
        size_t k = static_cast<size_t>(rcount[q]);
        to[k >> 6] |= uint64_t{1} << (k & 63);
    }
}

// Memoises the set of the implied literal at trail position p0 and of every
// implied literal it rests on: the reasonless trail literals reached from
// it through reasons.  Depth first, each set made once its parts are made;
// a set keeps its words up to the last one that is not 0.  The sets are
// made at the end of `bits`.
void solver::memoise(int p0)
{
    if (memo[static_cast<size_t>(p0)])
        return;
    dfs.clear();
    dfs.push_back(p0);
    while (!dfs.empty()) {
        int p = dfs.back();
        if (memo[static_cast<size_t>(p)]) {
            dfs.pop_back();
            continue;
        }
        if (bits.size() > 2 * livebits + 4096)
            compactbits();
        int t = trail[static_cast<size_t>(p)];
        int c = reason[t];
        const int *r = ix.lits + ix.start[c];
        int len = ix.len[c];
        size_t words = (static_cast<size_t>(rcount[static_cast<size_t>(p)]) + 63) / 64;
        size_t off = bits.size();
        bits.resize(off + words);
        // The set is made while the parts are all there; a part that is not
        // goes on the stack, and the set is made again later.
        bool ready = true;
        for (int j = 0; j < len; j++) {
            int u = -r[j];
            if (u == -t)
                continue;
            int q = trailpos(u, p);
            if (implied[u] && !memo[static_cast<size_t>(q)]) {
                dfs.push_back(q);
                ready = false;
            } else if (ready) {
                addset(bits.data() + off, u, static_cast<size_t>(q));
            }
        }
        if (!ready) {
            bits.resize(off);
            continue;
        }
        while (words > 0 && bits[off + words - 1] == 0)
            words--;
        bits.resize(off + words);
        boff[static_cast<size_t>(p)] = off;
        blen[static_cast<size_t>(p)] = words;
        livebits += words;
        memo[static_cast<size_t>(p)] = 1;
        dfs.pop_back();
    }
}

// Keeps only the sets of the positions still memoised, slid down in place.
void solver::compactbits()
{
    // The sets lie in bits in the order they were made, which is not the
    // order of their positions: order the memoised positions by offset.
    order.clear();
    for (size_t i = 0; i < static_cast<size_t>(known); i++)
        if (memo[i])
            order.push_back(static_cast<int>(i));
    std::sort(order.begin(), order.end(), [&](int a, int b) { return boff[static_cast<size_t>(a)] < boff[static_cast<size_t>(b)]; });
    size_t w = 0;
    for (int i : order) {
        size_t o = boff[static_cast<size_t>(i)], k = blen[static_cast<size_t>(i)];
        if (o != w && k > 0)
            std::memmove(bits.data() + w, bits.data() + o, k * sizeof(uint64_t));
        boff[static_cast<size_t>(i)] = w;
        w += k;
    }
    bits.resize(w);
}

// The position is undone: its set goes.
void solver::forget(int i)
{
    if (memo[static_cast<size_t>(i)]) {
        memo[static_cast<size_t>(i)] = 0;
        livebits -= blen[static_cast<size_t>(i)];
    }
}

// Clause c has every literal false or queued false (top is the end of the
// queue).
void solver::analyse(int c)
{
    if (nlemma == LEMMASLOTS)
        return;
    if (!learning)
        learnalloc();
    // Resolving W's literal of greatest implication number with the reason
    // of its negation, again and again, ends with the literals reached from
    // the conflict through reasons whose negation has no reason; a literal
    // once resolved never comes back, because a reason holds only older
    // literals.  So the order of the resolutions does not change the
    // result: it is the set of reasonless literals that the conflict rests
    // on, negated.
    newstamp();
    W.clear();
    extend(top);
    const int *cl = ix.lits + ix.start[c];
    int len = ix.len[c];
    size_t words = (static_cast<size_t>(rcount[static_cast<size_t>(top)]) + 63) / 64;
    if (words <= memowords) {
        // The union of the sets of the implied literals whose negations the
        // clause holds, memoised per trail position: the part of the trail
        // below the latest decisions stays from one conflict to the next,
        // and so do its sets.  (A set that memoise makes may move the
        // others within `bits`, never the union.)
        acc.assign(words, 0);
        for (int i = 0; i < len; i++) {
            int u = -cl[i];
            int q = trailpos(u, top);
            if (implied[u] && !memo[static_cast<size_t>(q)])
                memoise(q);
            addset(acc.data(), u, static_cast<size_t>(q));
        }
        bool any = false;
        for (size_t k = 0; k < words && !any; k++)
            any = acc[k] != 0;
        if (!any)
            fatal("aa1");
        // The negated decisions of depths 0, 1, .. that the clause holds
        // go straight from the set (each decision is a reasonless literal
        // of the trail), and the rest is the clause.
        int level = 0;
        for (; level <= depth; level++) {
            int q = trailpos(dec[static_cast<size_t>(level)], top);
            size_t r = static_cast<size_t>(rcount[static_cast<size_t>(q)]);
            uint64_t bit = uint64_t{1} << (r & 63);
            if ((acc[r >> 6] & bit) == 0)
                break;
            acc[r >> 6] &= ~bit;
        }
        if (level > depth)
            return;
        for (size_t k = 0; k < words; k++)
            for (uint64_t x = acc[k]; x != 0; x &= x - 1) {
                size_t r = (k << 6) + static_cast<size_t>(__builtin_ctzll(x));
                addW(-trail[static_cast<size_t>(rpos[r])]);
            }
        store(level);
        return;
    } else {
        // Many reasonless literals: one walk from the clause, each literal
        // met once.
        dfs.clear();
        unsigned mark = curstamp;
        auto reach = [&](int u, int before) {
            int q = trailpos(u, before);
            if (seen[static_cast<size_t>(q)] == mark)
                return;
            seen[static_cast<size_t>(q)] = mark;
            if (implied[u])
                dfs.push_back(q);
            else
                addW(-u);
        };
        for (int i = 0; i < len; i++)
            reach(-cl[i], top);
        while (!dfs.empty()) {
            int p = dfs.back();
            dfs.pop_back();
            int t = trail[static_cast<size_t>(p)];
            const int *r = ix.lits + ix.start[reason[t]];
            for (int j = 0, k = ix.len[reason[t]]; j < k; j++)
                if (r[j] != -t && r[j] != t)
                    reach(-r[j], p);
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
    int cur = -1;              // the clause in slot nlemma: -1 for W, else a record
    std::vector<int> &N = Wm;  // its literals; the stamps mark them
    N.assign(W.begin(), W.end());
    for (;;) {
        int pid = slotid[static_cast<size_t>(nlemma) - 1];
        const lemma &P = recs[static_cast<size_t>(pid)];
        if (P.level != level || P.body < 0)
            break;
        const int *L = &arena[static_cast<size_t>(bodies[static_cast<size_t>(P.body)].off) + 3];
        size_t k = static_cast<size_t>(L[-2]);
        if (k != N.size() || k == 0)
            break;
        size_t i = 0;
        while (i < k && inW(L[i]))
            i++;
        if (i == k)
            break; // the same clause twice
        int x = L[i];
        if (!inW(-x))
            break;
        size_t j = i + 1;
        while (j < k && inW(L[j]))
            j++;
        if (j < k)
            break;
        // Both become P without x, in P's slot.
        N.assign(L, L + k);
        N[i] = N.back();
        N.pop_back();
        if (cur >= 0)
            release(cur);
        nlemma--;
        cur = pid;
        newstamp();
        for (int z : N)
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
        r.slot = nlemma;
        if (slotid.size() <= static_cast<size_t>(nlemma)) {
            slotid.resize(static_cast<size_t>(nlemma) + 1);
            slotlevel.resize(static_cast<size_t>(nlemma) + 1);
        }
        slotid[static_cast<size_t>(nlemma)] = id;
        slotlevel[static_cast<size_t>(nlemma)] = level;
    } else {
        leave(id);
    }
    join(id, bodyof(N));
    nlemma++;
    if (level > maxlevel)
        maxlevel = level;
    // Compaction walks every watch list: it waits until the dead ints
    // outweigh half the arena and the number of variables, so that what it
    // frees pays for it.
    if (deadints > arena.size() / 2 + 256 + static_cast<size_t>(n))
        compact();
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
            // The record of the last slot heads its body's list: it goes to
            // the place of its new slot there.
            const int b = r.body;
            unlink(id);
            r.slot = j;
            join(id, b);
        }
        nlemma--;
    }
    maxlevel = d;
}

} // namespace satis
