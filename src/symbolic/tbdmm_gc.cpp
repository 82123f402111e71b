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

static std::unordered_map<tbd, int> kept; // protection counts of the roots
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
        kept[x]++;
    } catch (const std::bad_alloc &) {
        lowmemory();
    }
}

void TBDdr(tbd x)
{
    auto it = kept.find(x);
    if (it == kept.end())
        return;
    if (--it->second == 0)
        kept.erase(it);
}

int TBDmmkept(tbd x)
{
    auto it = kept.find(x);
    return it == kept.end() ? 0 : it->second;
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

// Marks a root and everything below it that is not yet marked.
static void markroot(tbd x)
{
    if (x <= TBDomg)
        return;
    tbdnode &n = TBDnd(x);
    if (n.mark > 0)
        return;
    n.mark += 8;
    TBDmmnodecntbg(n.c0);
    TBDmmnodecntbg(n.c1);
    TBDmmnodecntbg(n.c2);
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

    // Mark everything reachable from the protected roots and from tagged nodes.
    for (const auto &kv : kept)
        markroot(kv.first);
    for (tbd x : tagged)
        if (TBDnd(x).mark < 0)
            markroot(x);

    // Sweep the pool: marked nodes lose the mark, tagged ones stay as they are,
    // the rest is freed.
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
