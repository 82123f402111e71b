// Boolean numbering and program information: the bit indices of every
// declaration, the range constraints, the pure-transition flag and the
// deadlock transition of the integer-level program, computed once its VAR
// list has its final order (after the rewriting passes, the variable order
// and the cone of influence).  The run control calls f2p1INFO once on the
// loaded model; the Boolean encoding reads what it leaves.
#include "program/p2bp_info.h"
#include "program/f2p1.h"

#include "base/context.h"
#include "base/util.h"
#include "program/program.h"
#include "formula/tlf.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static bool isdeclaration(const tree *e) { return islabel(e, ":") && e->left && e->right; }

// Number of binary digits of n, 1 for 0 and 1.
static int bitlength(long long n)
{
    int b = 1;
    while (n > 1) {
        n >>= 1;
        b++;
    }
    return b;
}

// A range type lo..hi: the label begins with the digits of lo and "..".
static bool isrange(const tree *type)
{
    const char *s = type->label;
    if (!isdigitc(*s))
        return false;
    while (isdigitc(*s))
        s++;
    return s[0] == '.' && s[1] == '.';
}

// The largest value of a type, which the range constraint allows and whose
// bit length is the width.
long long INFOupperbound(const tree *type)
{
    if (type->left || type->right)
        return INFOvlist_count(type) / 2 - 1;  // a list of k values
    if (isrange(type))
        return ran(type, 1);  // fatal "range bound" past 2^31 - 1
    if (islabel(type, "boolean"))
        return 1;
    return 0;
}

int INFOvlist_count(const tree *t)
{
    if (!t)
        return 1;
    int slots = 0;
    std::vector<const tree *> todo{t};
    while (!todo.empty()) {
        const tree *n = todo.back();
        todo.pop_back();
        for (const tree *child : {n->left, n->right}) {
            if (child)
                todo.push_back(child);
            else
                slots++;
        }
    }
    return slots;
}

int INFOvlist(tree *vlist, int offset)
{
    if (!vlist)
        fatal("tree");
    for (const tree *ce : listelements(vlist)) {
        tree *e = const_cast<tree *>(ce);
        if (!isdeclaration(e))
            fatal("teee");
        tree *name = e->left;
        int width = bitlength(INFOupperbound(e->right));
        treefree(name->left);
        treefree(name->right);
        name->left = treenum(offset + 1);
        name->right = treenum(offset + width);
        offset += width;
    }
    return offset;
}

tree *INFOconstr_a(const tree *vlist)
{
    std::vector<tree *> parts;
    for (const tree *e : listelements(vlist)) {
        if (!isdeclaration(e))
            continue;
        std::string name = std::string("V") + e->left->label;
        long long u = INFOupperbound(e->right);
        parts.push_back(treecompose("!", nullptr,
                                    treecompose(">", treecompose(name.c_str(), nullptr, nullptr),
                                                treenum(static_cast<int>(u)))));
    }
    if (parts.empty())
        return nullptr;
    tree *c = parts.back();
    for (size_t i = parts.size() - 1; i-- > 0;)
        c = treecompose("&", parts[i], c);
    return c;
}

int INFOpuret(const tree *translist)
{
    for (const tree *t : listelements(translist)) {
        if (!islabel(t, ":"))
            continue;
        std::vector<const tree *> todo;
        if (t->right)
            todo.push_back(t->right);
        while (!todo.empty()) {
            const tree *n = todo.back();
            todo.pop_back();
            if (islabel(n, "=")) {
                if (!n->left || n->left->label[0] != 'O')
                    return 0;
            } else if (islabel(n, "&") || islabel(n, ";")) {
                if (n->left)
                    todo.push_back(n->left);
                if (n->right)
                    todo.push_back(n->right);
            }
        }
    }
    return 1;
}

tree *INFOdeadlockfreecond(const tree *translist)
{
    tree *d = nullptr;
    for (const tree *t : listelements(translist)) {
        if (!islabel(t, ":") || !t->left)
            continue;
        tree *g = treecopy(t->left);
        d = d ? treecompose("|", d, g) : g;
    }
    return d;
}

// The sections of a program tree "#"(VAR, "#"(INIT, "#"(TRANS, ...))).
static tree *varsection(const tree *pg) { return pg ? pg->left : nullptr; }
static tree *transsection(const tree *pg)
{
    return pg && pg->right && pg->right->right ? pg->right->right->left : nullptr;
}

void deadlocktradd(ggbdata *model)
{
    prg *p = model->prg;
    tree *d = INFOdeadlockfreecond(transsection(p->PROG));
    if (!d)
        d = treeconst(0);  // no transition: never enabled
    // !(D) with an empty body, completed like any other transition: the
    // frame completion makes the body v = v for every declaration (and logs
    // it), the markings make that Ov = Vv.
    tree *var = varsection(p->PROG);
    p->DLTRANS = treecompose(":", treecompose("!", nullptr, d), nullptr);
    PROGaddeq(p->DLTRANS, var);
    PROGaddnextv(p->DLTRANS, 1, var);
}

void f2p1INFO(ggbdata *model)
{
    prg *p = model->prg;
    tree *var = varsection(p->PROG);
    p->VARC = INFOconstr_a(var);
    p->BOOLN = INFOvlist(var, 0);
    p->PURETRANS = INFOpuret(transsection(p->PROG));
    for (const textmodule *m = model->modules; m; m = m->next)
        if (m->TYPE == 'P')
            p->PURETRANS = 0;
    deadlocktradd(model);
    p->DLTRANS = treedopost(TLFnnf(p->DLTRANS), TLFnnfsimp);
    p->DEAD = treecopy(p->DLTRANS->left);
}
