// Loading a model, channels: the loader's pass "channels".  Every bounded FIFO channel
// c[N] : T of the merged VAR list becomes N slots c[0..N-1] : T (the queue,
// head at c[0]) and the counter c_x_ : 0..N of the messages held; every
// send c[.]!e and receive c[.]?x below INIT becomes a conjunction over these
// variables, and every channel starts empty with all slots 0.  The array
// pass of the rewriting passes later turns the slots into scalars.
//
// The count conditions c_x_ < N and c_x_ > 0 are conditions on the current
// state; the rewriting passes recognise them by their counter (see the mark
// described in f2p.h).
#include "program/f2p.h"

#include "base/util.h"
#include "formula/label.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>


// The capacity of a channel declaration name c[N] (N decimal digits only,
// nothing after the bracket), or 0 for any other name.  The channel's name
// c goes to `name`.
static int capacity(const tree *decl, std::string &name)
{
    if (!islabel(decl, ":") || !decl->left)
        return 0;
    const char *label = decl->left->label;
    const char *b = std::strchr(label, '[');
    if (!b || b == label || !isdigitc(b[1]))
        return 0;
    const char *e = b + 1;
    while (isdigitc(*e))
        e++;
    if (e[0] != ']' || e[1] != '\0')
        return 0;
    int n = chanindex(decl->left);
    if (n > PROGARRAYMAX)
        fatalname("array size", ("channel with more slots than " + std::to_string(PROGARRAYMAX)).c_str(), label);
    name.assign(label, static_cast<size_t>(b - label));
    return n;
}

// The channel's name from its operation name "c[.]".
static std::string channelname(const char *opname)
{
    const char *b = std::strrchr(opname, '[');
    return b ? std::string(opname, static_cast<size_t>(b - opname)) : std::string(opname);
}

static tree *leaf(const std::string &s) { return PROGleaf("%s", s.c_str()); }
static tree *slot(const std::string &c, int i) { return PROGleaf("%s[%i]", c.c_str(), i); }

// The conjunction of the parts, nested to the right; the last part is the
// innermost right operand.
static tree *conjunction(const std::vector<tree *> &parts)
{
    tree *t = parts.back();
    for (size_t i = parts.size() - 1; i-- > 0;)
        t = treecompose("&", parts[i], t);
    return t;
}

// (k < N) & (k = k + 1) & (c[k] = e): the slot written is the one at the
// current count.
static tree *send(const std::string &c, const std::string &k, int n, tree *e)
{
    return conjunction({
        treecompose("<", leaf(k), treenum(n)),
        treecompose("=", leaf(k), treecompose("+", leaf(k), treenum(1))),
        treecompose("=", PROGleaf("%s[%s]", c.c_str(), k.c_str()), e),
    });
}

// (k > 0) & (k = k - 1) & (x = c[0]) & (c[i] = c[i+1] for i = 0 .. N-2):
// the head goes to x and the queue moves up one slot; the last slot keeps
// its value.
static tree *receive(const std::string &c, const std::string &k, int n, tree *x)
{
    std::vector<tree *> parts = {
        treecompose(">", leaf(k), treenum(0)),
        treecompose("=", leaf(k), treecompose("-", leaf(k), treenum(1))),
        treecompose("=", x, slot(c, 0)),
    };
    for (int i = 0; i + 1 < n; i++)
        parts.push_back(treecompose("=", slot(c, i), slot(c, i + 1)));
    return conjunction(parts);
}

void PROGreplacechanbody(tree *t, const char *opname, int n)
{
    if (!t)
        return;
    std::string c = channelname(opname);
    std::string k = c + "_x_";
    // Post-order, collected first: the conjunctions put in are not walked.
    std::vector<tree *> order;
    std::vector<std::pair<tree *, bool>> todo = {{t, false}};
    while (!todo.empty()) {
        auto [node, done] = todo.back();
        todo.pop_back();
        if (done) {
            order.push_back(node);
            continue;
        }
        todo.emplace_back(node, true);
        if (node->right)
            todo.emplace_back(node->right, false);
        if (node->left)
            todo.emplace_back(node->left, false);
    }
    for (tree *node : order) {
        bool isSend = islabel(node, "@"), isReceive = islabel(node, "?");
        if ((!isSend && !isReceive) || !islabel(node->left, opname) || !node->right)
            continue;
        // The operand moves into the conjunction; the node keeps its record,
        // so a transition that is a send as a whole stays the same node.
        tree *operand = node->right;
        node->right = nullptr;
        treereplace(node, isSend ? send(c, k, n, operand) : receive(c, k, n, operand));
    }
}

// (c[N-1] = 0) & ... & (c[0] = 0) & (c_x_ = 0) & tail (no tail: ends with
// c_x_ = 0).
static tree *initchain(const std::string &c, int n, tree *tail)
{
    std::vector<tree *> parts;
    for (int i = n - 1; i >= 0; i--)
        parts.push_back(treecompose("=", slot(c, i), treenum(0)));
    parts.push_back(treecompose("=", PROGleaf("%s_x_", c.c_str()), treenum(0)));
    if (tail)
        parts.push_back(tail);
    return conjunction(parts);
}

void PROGreplacechaninit(tree *init, const char *opname, int n)
{
    // The old root moves into a new record, which becomes the tail; the
    // root's record takes the conjunction's top node.
    tree *rest = treecompose(init->label, init->left, init->right);
    tree *all = initchain(channelname(opname), n, rest);
    std::strcpy(init->label, all->label);
    init->left = all->left;
    init->right = all->right;
    treenodefree(all);
}

tree *PROGreplacechan(tree *below, tree *var)
{
    tree **at = &var;
    while (*at) {
        tree *node = *at;
        bool list = islist(node);
        tree *decl = list ? node->left : node;
        std::string c;
        int n = capacity(decl, c);
        if (n <= 0) {
            if (!list)
                break;
            at = &node->right;
            continue;
        }
        // c[N] : T becomes c[0..N-1] : T, with c_x_ : 0..N right before it.
        PROGsetlabel(decl->left, "%s[0..%i]", c.c_str(), n - 1);
        tree *counter = treecompose(":", PROGleaf("%s_x_", c.c_str()), PROGleaf("0..%i", n));
        std::string opname = c + "[.]";
        if (below) {
            PROGreplacechanbody(below->right, opname.c_str(), n);
            if (below->left)
                PROGreplacechaninit(below->left, opname.c_str(), n);
            else
                below->left = initchain(c, n, nullptr);
        }
        if (list) {
            node->right = treecompose(";", decl, node->right);
            node->left = counter;
            at = &node->right->right;
        } else {
            *at = treecompose(";", counter, decl);
            break;
        }
    }
    return var;
}
