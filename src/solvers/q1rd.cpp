// Quantifier-tree preprocessing: like-block merging, merging of like blocks
// under AND/OR nodes and moving blocks above AND/OR nodes, on `qmdata` trees
// in place. The walks keep their own stacks, so deep formulas need no call
// stack.
#include "solvers/q1rd.h"

#include "solvers/q0cnf.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

bool isblock(const qmdata *x)
{
    return x != nullptr && x->items != nullptr && (x->items[0] == QMDall || x->items[0] == QMDexists);
}
bool isandor(const qmdata *x)
{
    return x != nullptr && x->items != nullptr && (x->items[0] == QMDand || x->items[0] == QMDor);
}

// Steps 2 and 3 at node x, whose sub-formulas are all done: merge the first
// two like blocks (universal under AND, existential under OR) and try again;
// else move the first block above x, which makes x a block over a new
// AND/OR node that then gets its own turn.
void settle(qmdata *x)
{
    while (isandor(x)) {
        const int kind = x->items[0];
        const int like = kind == QMDand ? QMDall : QMDexists;
        // Cells in order: x itself holds the first sub-formula.
        qmdata *first = nullptr, *second = nullptr, *beforesecond = nullptr, *block = nullptr;
        for (qmdata *c = x, *prev = nullptr; c != nullptr; prev = c, c = c->next) {
            if (!isblock(c->child))
                continue;
            if (block == nullptr)
                block = c;
            if (c->child->items[0] != like)
                continue;
            if (first == nullptr)
                first = c;
            else if (second == nullptr) {
                second = c;
                beforesecond = prev;
            }
        }
        if (second != nullptr) {
            beforesecond->next = second->next;
            second->next = nullptr;
            prep1merge(first, second, kind);
            settle(first->child->child);
            continue;
        }
        if (block == nullptr)
            return;
        qmdata *b = block->child;
        qmdata *moved = new qmdata{x->items, x->child, x->next};
        (block == x ? moved : block)->child = b->child;
        x->items = b->items;
        x->child = moved;
        x->next = nullptr;
        delete b;
        printf("%s\n", "1QBF-prep1md1");
        x = moved;
    }
}

} // namespace

int prep1md0(qmdata *x, int kind)
{
    qmdata *body = x->child;
    if (body == nullptr || body->items == nullptr || body->items[0] != kind)
        return 0;
    const int n = intlen(x->items + 1), m = intlen(body->items + 1);
    int *items = qmdalloc(n + m);
    std::memcpy(items, x->items, sizeof(int) * (n + 1));
    std::memcpy(items + 1 + n, body->items + 1, sizeof(int) * m);
    delete[] x->items;
    x->items = items;
    x->child = body->child;
    delete[] body->items;
    delete body;
    return 1;
}

void prep0md0(qmdata *f)
{
    qmdeach(f, [](qmdata *x) {
        if (isblock(x))
            while (prep1md0(x, x->items[0]) != 0) {
            }
    });
}

void prep0md(qmdata *f)
{
    // Post-order: a node is settled once every sub-formula is; settling
    // changes a node in place, so the cells of its parent stay valid.
    struct item {
        qmdata *x;
        bool subsdone;
    };
    std::vector<item> todo;
    std::vector<qmdata *> subs;
    if (f != nullptr)
        todo.push_back({f, false});
    while (!todo.empty()) {
        const item it = todo.back();
        todo.pop_back();
        if (it.subsdone) {
            settle(it.x);
            continue;
        }
        // The sub-formulas go on the stack last first, so the first is
        // settled first.
        todo.push_back({it.x, true});
        subs.clear();
        qmdsubs(it.x, [&](qmdata *s) { subs.push_back(s); });
        for (size_t k = subs.size(); k-- > 0;)
            todo.push_back({subs[k], false});
    }
}

void prep1merge(qmdata *a, qmdata *b, int kind)
{
    qmdata *p = a->child, *q = b->child;
    qmdata *m = qmdnew(kind, {});
    m->child = p->child;
    m->next = qmdcell(q->child);
    if (intlen(p->items + 1) < intlen(q->items + 1)) {
        prep1rename(m->child, p->items + 1, q->items + 1);
        delete[] p->items;
        p->items = q->items;
    } else {
        prep1rename(m->next->child, q->items + 1, p->items + 1);
        delete[] q->items;
    }
    delete q;
    delete b;
    p->child = m;
    printf("%s\n", "0QBF-prep0md");
}

void prep1rename(qmdata *f, const int *from, const int *to)
{
    std::unordered_map<int, int> map;
    for (int i = 0; from[i] != 0; i++)
        map[from[i]] = to[i];
    qmdeach(f, [&](qmdata *x) {
        if (isandor(x))
            for (int *p = x->items + 1; *p != 0; p++) {
                auto it = map.find(*p > 0 ? *p : -*p);
                if (it != map.end())
                    *p = *p > 0 ? it->second : -it->second;
            }
    });
}
