// The diagram store's roots and collection points: the protection counts
// (TBDkp, TBDdr) and repeat tags (TBDmmmarkset) that keep nodes through a
// collection, and the collection points of the checks' loops (TBDmmgc,
// TBDmmgcdue, holds and openings). The collection itself walks the pool
// (TBDcl, tbdmm.cpp).
#include "symbolic/tbdmm.h"
#include "symbolic/tbdmm_store.h"

#include "base/util.h"

#include <new>

// Collection points (TBDmmgc): a collection runs once the live nodes pass
// gclimit, which starts at GCFIRST and afterwards stays at least half as
// much again as the last collection kept; none runs unless a check opened
// the points and no image holds them, and every open one runs in eager mode
// (tests). The limits are low on purpose: the nodes that the operations make
// and drop again then stay within the processor's caches, and the pages
// they would touch are never asked of the system, which more than pays for
// the collections.
extern const uint64_t GCFIRST = 1u << 17;
uint64_t gclimit = GCFIRST;
static int gcopen = 0;  // checks that opened the collection points
static int gchold = 0;  // images that hold them off
static bool gceager = false;

std::unordered_map<tbd, int> kept; // protection counts of the roots
std::vector<tbd> tagged;           // nodes that got a negative tag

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

