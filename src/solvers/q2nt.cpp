// Quantified-formula trees: building and releasing nodes, the nested QBF text
// form, the flattening of nested AND/OR nodes with its size bookkeeping, the
// two size counts and the descending float sort. The walks keep their own
// stacks, so the depth of a formula is limited by memory only.
#include "solvers/q2nt.h"

#include "solvers/q0cnf.h"
#include "solvers/qbf.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

bool isblock(const qmdata *x) { return x->items != nullptr && (x->items[0] == QMDall || x->items[0] == QMDexists); }
bool isandor(const qmdata *x) { return x->items != nullptr && (x->items[0] == QMDand || x->items[0] == QMDor); }

// Number of entries after the kind.
int entries(const qmdata *x) { return intlen(x->items + 1); }

} // namespace

int *qmdalloc(int n)
{
    return new int[n + 2]();
}

qmdata *qmdnew(int kind, const int *entries, int n)
{
    int *items = qmdalloc(n);
    items[0] = kind;
    for (int i = 0; i < n; i++)
        items[1 + i] = entries[i];
    return new qmdata{items, nullptr, nullptr};
}

qmdata *qmdnew(int kind, std::initializer_list<int> entries)
{
    return qmdnew(kind, entries.begin(), static_cast<int>(entries.size()));
}

qmdata *qmdcell(qmdata *sub, qmdata *next)
{
    return new qmdata{nullptr, sub, next};
}

void freeqmdata(qmdata *tree)
{
    std::vector<qmdata *> todo;
    if (tree != nullptr)
        todo.push_back(tree);
    while (!todo.empty()) {
        qmdata *x = todo.back();
        todo.pop_back();
        if (x->child != nullptr)
            todo.push_back(x->child);
        if (x->next != nullptr)
            todo.push_back(x->next);
        delete[] x->items;
        delete x;
    }
}

// ---- Text form ------------------------------------------------------------------

void pnintwrite(const int *list, FILE *f)
{
    for (const int *p = list; *p != 0; p++)
        if (*p > 0)
            fprintf(f, "%i ", *p);
    fprintf(f, "\n");
    for (const int *p = list; *p != 0; p++)
        if (*p < 0)
            fprintf(f, "%i ", -*p);
    fprintf(f, "\n");
}

void qmdwrite1(const qmdata *node, FILE *f, int mark)
{
    // A step either opens a node (close 0) or writes the closing line of a
    // node opened before (close '/q' as 'q', '/c' as 'c', '/d' as 'd').
    struct step {
        const qmdata *node;
        int mark;
        int close;
    };
    std::vector<step> todo{{node, mark, 0}};
    std::vector<const qmdata *> subs;
    while (!todo.empty()) {
        step s = todo.back();
        todo.pop_back();
        if (s.close != 0) {
            fprintf(f, "/%c\n", s.close);
            continue;
        }
        const qmdata *x = s.node;
        if (x == nullptr || x->items == nullptr)
            continue;
        const int kind = x->items[0];
        if (kind == QMDall || kind == QMDexists) {
            if (s.mark != 'q')
                fprintf(f, "q\n");
            fprintf(f, "%c ", kind);
            for (const int *p = x->items + 1; *p != 0; p++)
                fprintf(f, "%i ", *p);
            fprintf(f, "\n");
            if (s.mark != 'q')
                todo.push_back({nullptr, 0, 'q'});
            todo.push_back({x->child, 'q', 0});
        } else if (kind == QMDand || kind == QMDor) {
            fprintf(f, "%c\n", kind);
            pnintwrite(x->items + 1, f);
            todo.push_back({nullptr, 0, kind});
            subs.clear();
            qmdsubs(x, [&](const qmdata *y) { subs.push_back(y); });
            for (size_t i = subs.size(); i-- > 0;)
                todo.push_back({subs[i], 0, 0});
        }
    }
}

void qmdwrite(const qmdata *tree, const qinfo *qi, FILE *f)
{
    fprintf(f, "QBF\n");
    fprintf(f, "%i\n", qi != nullptr ? qi->nvars : 0);
    qmdwrite1(tree, f, 0);
    fprintf(f, "QBF\n");
}

// ---- Flattening -------------------------------------------------------------------

void mdmoveup1(qmdata *node, qmdata *cell, qmdata *other)
{
    const int n = entries(node), m = entries(other);
    int *items = qmdalloc(n + m);
    std::memcpy(items, node->items, sizeof(int) * (n + 1));
    std::memcpy(items + 1 + n, other->items + 1, sizeof(int) * m);
    delete[] node->items;
    node->items = items;

    if (other->child != nullptr) {
        qmdata *after = cell->next;
        cell->child = other->child;
        cell->next = other->next;
        qmdata *last = cell;
        while (last->next != nullptr)
            last = last->next;
        last->next = after;
    } else if (cell->next != nullptr) {
        qmdata *following = cell->next;
        cell->child = following->child;
        cell->next = following->next;
        delete following;
    } else {
        cell->child = nullptr;
    }
    delete[] other->items;
    delete other;
}

void qmdsimp(qmdata *tree, qinfo *qi)
{
    // Each AND/OR node takes in its mergeable sub-formulas before the walk
    // goes on to the sub-formulas left.
    qmdeach(tree, [qi](qmdata *node) {
        if (!isandor(node))
            return;
        const int kind = node->items[0];
        // Same kind, or a childless node of one literal (a single literal
        // belongs in either kind of list).
        auto mergeable = [kind](const qmdata *y) {
            return y->items != nullptr &&
                   (y->items[0] == kind ||
                    (isandor(y) && y->child == nullptr && y->next == nullptr && y->items[1] != 0 && y->items[2] == 0));
        };
        auto merge = [&](qmdata *cell) {
            if (qi != nullptr) {
                qi->nnodes -= 1;
                qi->nints -= 2;
            }
            mdmoveup1(node, cell, cell->child);
        };

        while (node->child != nullptr && mergeable(node->child))
            merge(node);
        qmdata *prev = node;
        qmdata *cell = node->next;
        while (cell != nullptr) {
            if (cell->child == nullptr) {
                prev->next = nullptr;
                freeqmdata(cell);
                break;
            }
            if (mergeable(cell->child)) {
                merge(cell);
                continue;
            }
            prev = cell;
            cell = cell->next;
        }
    });
}

// ---- Counts ---------------------------------------------------------------------

int qmdclauses(const qmdata *tree)
{
    int n = 0;
    qmdeach(tree, [&](const qmdata *) { n++; });
    return n;
}

int qmdlen(const qmdata *tree)
{
    int n = 0;
    qmdeach(tree, [&](const qmdata *x) {
        if (isblock(x)) {
            n += entries(x) + 2;
        } else if (isandor(x)) {
            n += entries(x) + 1;
            qmdsubs(x, [&](const qmdata *) { n++; });
        }
    });
    return n;
}

// ---- Sorting --------------------------------------------------------------------

void quicksort_abf_head(float *keys, int *items, int lo, int hi, int limit)
{
    // The two parts of a partition are disjoint, so the order in which they
    // are sorted does not change the result: the smaller part is sorted by
    // recursion and the larger one by the loop, which bounds the depth by
    // the logarithm of the length.
    while (lo < hi && lo < limit) {
        const float pivot = keys[hi];
        int i = lo - 1, j = hi;
        for (;;) {
            while (keys[++i] > pivot) {
            }
            while (--j >= lo && keys[j] < pivot) {
            }
            if (i >= j)
                break;
            std::swap(keys[i], keys[j]);
            std::swap(items[i], items[j]);
        }
        std::swap(keys[i], keys[hi]);
        std::swap(items[i], items[hi]);
        if (i - lo < hi - i) {
            quicksort_abf_head(keys, items, lo, i - 1, limit);
            lo = i + 1;
        } else {
            quicksort_abf_head(keys, items, i + 1, hi, limit);
            hi = i - 1;
        }
    }
}

void quicksort_abf(float *keys, int *items, int lo, int hi)
{
    quicksort_abf_head(keys, items, lo, hi, hi + 1);
}
