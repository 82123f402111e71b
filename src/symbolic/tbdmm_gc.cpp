// The diagram store's top layer: its life (TBDmminitialize, TBDmmreset),
// the protection counts (TBDkp, TBDdr) and repeat tags (TBDmmmarkset) that
// keep nodes through a collection, the collection itself (TBDcl: the roots
// marked here, the pool swept by the table) with the collection check
// (TBDclck), the collection points of the checks' loops (TBDmmgc,
// TBDmmgcdue, holds and openings) and the store's figures (TBDmminfo). It
// calls the table (tbdmm.cpp) and the cache (tbdmm_cache.cpp) below it;
// the fixpoint and reachability checks call it.
#include "symbolic/tbdmm.h"
#include "symbolic/tbdmm_store.h"

#include "base/deep.h"
#include "base/util.h"

#include <new>
#include <unordered_map>
#include <vector>

using namespace tbdstore;

// Collection points (TBDmmgc): a collection runs once the live nodes pass
// gclimit, which starts at GCFIRST and afterwards stays at least half as
// much again as the last collection kept; none runs unless a check opened
// the points and no image holds them, and every open one runs in eager mode
// (tests). The limits are low on purpose: the nodes that the operations make
// and drop again then stay within the processor's caches, and the pages
// they would touch are never asked of the system, which more than pays for
// the collections.
static constexpr uint64_t GCFIRST = 1u << 17;
static uint64_t gclimit = GCFIRST;
static int gcopen = 0;  // checks that opened the collection points
static int gchold = 0;  // images that hold them off
static bool gceager = false;

// A protected root: its protection count and how far the collections have
// taken it. A root is `seen` once a collection has marked it; one that is
// still protected at the next collection is `settled`: that collection
// settles everything reachable from it, and later collections keep those
// nodes without walking them again. Releasing a settled root for good may
// leave settled nodes that nothing reaches any more, so it sets `unsettle`,
// and the next collection starts the settled nodes afresh.
struct keptroot {
    int count = 0;
    bool seen = false;
    bool settled = false;
};
static std::unordered_map<tbd, keptroot> kept; // the protected roots
static bool unsettle = false;
static std::vector<tbd> tagged;           // nodes that got a negative tag

static uint64_t generation = 0;  // resets so far
static int64_t cltotal = 0;      // running total of the collection check
static uint64_t peaklive = 0;    // the most live nodes seen
static uint64_t collections = 0;

static constexpr int64_t CLLIMIT = 1048576; // node total that triggers a collection

// ---------------------------------------------------------------------------
// The store's life

void TBDmminitialize(int n)
{
    if (made)
        return;
    // The recursions over diagrams check their depth against the stack of
    // the thread that made the store, unless the run's entry set it already.
    if (stackfloor == 0)
        stackguard();
    tablemake(n);
    cachemake();
}

void TBDmmreset()
{
    generation++;
    if (!made)
        return;
    tablereset();
    cachereset();
    kept.clear();
    unsettle = false;
    tagged.clear();
    cltotal = 0;
    peaklive = 0;
    collections = 0;
    gclimit = GCFIRST;
}

uint64_t TBDmmgeneration() { return generation; }

// ---------------------------------------------------------------------------
// Protection and repeat tags

void TBDkp(tbd x)
{
    if (TBDisterm(x) || x == TBDnone)
        return;
    try {
        kept[x].count++;
    } catch (const std::bad_alloc &) {
        lowmemory();
    }
}

void TBDdr(tbd x)
{
    auto it = kept.find(x);
    if (it == kept.end())
        return;
    if (--it->second.count == 0) {
        if (it->second.settled)
            unsettle = true;
        kept.erase(it);
    }
}

int TBDmmkept(tbd x)
{
    auto it = kept.find(x);
    return it == kept.end() ? 0 : it->second.count;
}

// Clears `tag` from every node that carries it; the list keeps the nodes that
// carry another negative tag.
static void cleartag(int32_t tag)
{
    size_t k = 0;
    for (tbd x : tagged) {
        tbdnode &n = TBDnd(x);
        if (n.mark == tag)
            n.mark = 0;
        else if (n.mark < 0)
            tagged[k++] = x;
    }
    tagged.resize(k);
}

int TBDmmmarkset(tbd x, int32_t tag)
{
    if (tag < -128 || tag > -1)
        fatal("TBDmmmarkset");
    if (x == TBDnone) {
        cleartag(tag);
        return 1;
    }
    tbdnode &n = TBDnd(x);
    if (n.mark != tag) {
        n.mark = tag;
        try {
            tagged.push_back(x);
        } catch (const std::bad_alloc &) {
            lowmemory();
        }
        return 0;
    }
    cleartag(tag);
    return 1;
}

// ---------------------------------------------------------------------------
// Collection points

int TBDmmgcdue() { return gcopen > 0 && gchold == 0 && (gceager || nodelive > gclimit); }

void TBDmmgc()
{
    TBDcl();
    if (gclimit < nodelive + nodelive / 2)
        gclimit = nodelive + nodelive / 2;
}

void TBDmmhold(int delta) { gchold += delta; }

void TBDmmopen(int delta) { gcopen += delta; }

void TBDmmgceager(int on) { gceager = on != 0; }

// ---------------------------------------------------------------------------
// Garbage collection

int64_t TBDclck(tbd x)
{
    int64_t a = TBDmmnodecntbg(x);
    TBDmmnodeclear(x, 8);
    cltotal += a;
    if (cltotal > CLLIMIT) {
        cltotal = 0;
        TBDkp(x);
        TBDcl();
        TBDdr(x);
    }
    return a;
}

// Marking. A root that a collection marked and that is still protected at
// the next one is settled there, once; the roots protected since the last
// collection and the tagged nodes are marked, down to the settled nodes.
static void markall()
{
    if (unsettle) {
        unsettleall();
        for (auto &kv : kept)
            kv.second.settled = false;
        unsettle = false;
    }
    for (auto &kv : kept)
        if (kv.second.seen && !kv.second.settled) {
            settle(kv.first);
            kv.second.settled = true;
        }
    for (auto &kv : kept)
        if (!kv.second.seen) {
            markfrom(kv.first);
            kv.second.seen = true;
        }
    for (tbd x : tagged)
        if (TBDnd(x).mark < 0)
            markfrom(x);
}

void TBDcl()
{
    collections++;
    if (nodelive > peaklive)
        peaklive = nodelive;
    // The terminals are never walked, so their marks can only be repeat tags of
    // a loop in progress; those stay (a loop that collects must still recognise
    // a terminal it has met).
    for (tbd t : {TBDtau, TBDomg})
        if (TBDnd(t).mark > 0)
            TBDnd(t).mark = 0;

    // No cached result survives.
    cacheclear();

    // Mark (or settle) everything reachable from the protected roots and from
    // tagged nodes.
    markall();

    // Sweep the pool: marked nodes lose the mark, tagged and settled ones stay
    // as they are, the rest is freed.
    sweep();
}

// ---------------------------------------------------------------------------
// Figures

tbdmminfo TBDmminfo()
{
    tbdmminfo r{};
    tableinfo(r);
    cacheinfo(r);
    r.peaknodes = nodelive > peaklive ? nodelive : peaklive;
    r.collections = collections;
    r.cltotal = cltotal;
    return r;
}

void TBDmmsetcltotal(int64_t total) { cltotal = total; }
