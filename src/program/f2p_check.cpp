// Loading a model, the check modes: the loader's pass "check modes"
// rewrites the module list before the processes are merged.
// - "-ck" with a PROCEDURE name (selector -2): the main module becomes a
//   two-step driver that calls the procedure once from a state of its
//   assumptions (AGcheckmodule); the procedure checks then work on it.
// - "-ck sx" (selector -1): every transition gets companion error
//   transitions that set err_x_ where an array index it uses lies outside
//   the array's declared bounds (arraycheckmodule).
// In both modes the driver checks property 1, which these rewrites put
// first in the main module's property list.  The pass "modules" also
// rejects recursive procedures here (PROCrecursion).
#include "program/f2p.h"

#include "base/util.h"
#include "program/clk.h"
#include "formula/tlf.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>


static tree *eq(const char *name, int v) { return treecompose("=", treecompose(name, nullptr, nullptr), treenum(v)); }
static tree *decl(const char *name, const char *type)
{
    return treecompose(":", treecompose(name, nullptr, nullptr), treecompose(type, nullptr, nullptr));
}
static tree *always(tree *f) { return treecompose("A", nullptr, treecompose("G", nullptr, f)); }

// A list with one more element in front.
static tree *prepend(tree *element, tree *list) { return list ? treecompose(";", element, list) : element; }

// Puts a property first in a module's raw fairness-and-property part S4
// (still as parsed, before the merge normalises it):
// "#"(fairness, S) gets it first in S; a fairness list alone (";" headed by
// its "=" marker) gets S = the property; anything else is the property list.
static void firstproperty(tree *body, tree *property)
{
    tree *level3 = body->right->right;
    tree *&s4 = level3->right;
    if (islabel(s4, "#"))
        s4->right = prepend(property, s4->right);
    else if (islist(s4) && islabel(s4->left, "="))
        s4 = treecompose("#", s4, property);
    else
        s4 = prepend(property, s4);
}

/* ---------------------------------------------------------------------
   Procedure under assumptions
   --------------------------------------------------------------------- */

tree *AGcleanassumption(tree *t)
{
    std::vector<tree *> found;
    treeeach(t, [&found](tree *n) {
        if (!islabel(n, ":"))
            return true;
        found.push_back(treecopy(n));
        treereplace(n, treecompose("=", treenum(1), treenum(1)));
        return false;
    });
    tree *list = nullptr;
    for (size_t i = found.size(); i-- > 0;)
        list = prepend(found[i], list);
    return list;
}

int AGcheckmodule(textmodule *modules, const char *name)
{
    textmodule *proc = isnodeprocedure(name, modules);
    if (!proc)
        return 0;
    textmodule *main = modules;
    if (main->next && main->next->TYPE == 'M')
        fatal("AGcheckmodule");
    tree *level1 = main->PROG->right;
    tree *level3 = level1->right;

    // The driver: call the procedure with its own formals, then stay.
    tree *call = treecopy(proc->PAR);
    tree *start = treecompose(":", eq("pc_x_", 0), treecompose("&", call, eq("pc_x_", 1)));
    tree *stay = treecompose(":", eq("pc_x_", 1), eq("pc_x_", 1));
    treefree(level3->left);
    level3->left = treecompose(";", start, stay);

    // The assumptions, their declarations taken out into the main VAR.
    tree *s4 = proc->PROG->right->right->right;
    tree *A = islabel(s4, "#") ? treecopy(s4->left) : nullptr;
    tree *declared = AGcleanassumption(A);
    main->PROG->left = listmerge(main->PROG->left, declared);
    main->PROG->left = listmerge(main->PROG->left, decl("pc_x_", "0..1"));

    treefree(level1->left);
    level1->left = listmerge(A, eq("pc_x_", 0));

    firstproperty(main->PROG, always(treecompose("=", treenum(1), treenum(1))));
    return 1;
}

/* ---------------------------------------------------------------------
   Array bounds
   --------------------------------------------------------------------- */

static bool isrelation(const tree *t)
{
    return t && t->label[0] != '\0' && t->label[1] == '\0' && std::strchr("<=>B{}", t->label[0]);
}

// The declared bounds of the array a reference names: the declaration of
// `var` whose name begins with the reference's name up to and including the
// first "[", and whose first bracket holds a range lo..hi.
static bool arraybounds(const char *ref, tree *var, int &lo, int &hi)
{
    const char *b = std::strchr(ref, '[');
    size_t prefix = static_cast<size_t>(b - ref) + 1;
    for (tree *d : listelements(var)) {
        if (!islabel(d, ":") || !d->left || std::strncmp(d->left->label, ref, prefix) != 0)
            continue;
        const char *bracket = d->left->label + prefix - 1;
        const char *close = std::strchr(bracket, ']');
        const char *dots = std::strstr(bracket, "..");
        if (!close || !dots || dots > close)
            continue;  // a channel c[N], or no range: no bounds to check
        tree range{};
        std::memcpy(range.label, bracket, static_cast<size_t>(close - bracket) + 1);
        lo = ran(&range, 0);
        hi = ran(&range, 1);
        return true;
    }
    return false;
}

// The index text of the first bracket of a reference (to its matching "]").
static std::string firstindex(const char *ref)
{
    const char *b = std::strchr(ref, '[');
    int depth = 0;
    const char *e = b;
    for (; *e; e++) {
        if (*e == '[')
            depth++;
        else if (*e == ']' && --depth == 0)
            break;
    }
    return std::string(b + 1, static_cast<size_t>(e - b - 1));
}

static tree *conjoin(tree *a, tree *b) { return !a ? b : !b ? a : treecompose("&", a, b); }

// The bound condition of one node that the walk does not enter: an array
// reference (a leaf whose label holds "[") of a declared array, else none.
static tree *referencebound(const tree *f, tree *var)
{
    if (!f || f->left || f->right || !std::strchr(f->label, '['))
        return nullptr;
    int lo, hi;
    if (!arraybounds(f->label, var, lo, hi))
        return nullptr;
    std::string i = firstindex(f->label);
    std::string text = "(" + std::to_string(lo) + "{" + i + ")&(" + i + "{" + std::to_string(hi) + ")";
    return string2tree(text.data());
}

tree *arraygetbound(tree *f, tree *var, int keep)
{
    // Over "&", "|" and the relations (a body may be a long chain); every
    // other node is a leaf of the walk.
    return treefold<tree *>(
        f, [](const tree *t) { return islabel(t, "&") || islabel(t, "|") || isrelation(t); },
        [var](tree *n) { return referencebound(n, var); },
        [keep](tree *n, tree *l, tree *r) {
            tree *c = conjoin(l, r);
            if (c && isrelation(n) && !keep)
                treereplace(n, treeconst(1));
            return c;
        });
}

tree *arraychecktrans(tree *list, tree *var, char kind)
{
    tree *result = nullptr;
    auto error = [kind]() {
        tree *e = eq("err_x_", 1);
        return kind == 'P' ? treecompose("&", e, eq("ret_", 1)) : e;
    };
    for (tree *t : listelements(list)) {
        if (!islabel(t, ":"))
            continue;
        if (tree *B = arraygetbound(t->right, var, 1))
            result = prepend(treecompose(":", treecompose("&", treecopy(t->left), TLFnegate(B)), error()), result);
        tree *G = TLFnnf(treecopy(t->left));
        if (tree *C = arraygetbound(G, var, 0))
            result = prepend(treecompose(":", treecompose("&", G, TLFnegate(C)), error()), result);
        else
            treefree(G);
    }
    return result;
}

int arraycheckmodule(textmodule *modules)
{
    textmodule *main = modules;
    tree *var = main->PROG->left;
    bool added = false;
    for (textmodule *m = modules; m; m = m->next) {
        tree *level3 = m->PROG->right->right;
        // The main module's third level is a process list when MODULE
        // sections follow: it holds no transitions.
        if (m == main && main->next && main->next->TYPE == 'M')
            continue;
        if (tree *e = arraychecktrans(level3->left, var, m->TYPE)) {
            level3->left = listmerge(level3->left, e);
            added = true;
        }
    }
    if (!added)
        return 0;
    tree *level1 = main->PROG->right;
    level1->left = listmerge(level1->left, eq("err_x_", 0));
    list2cn(level1->left);
    main->PROG->left = listmerge(main->PROG->left, decl("err_x_", "0..1"));
    firstproperty(main->PROG, always(eq("err_x_", 0)));
    return 1;
}

/* ---------------------------------------------------------------------
   Recursion
   --------------------------------------------------------------------- */

void PROCrecursion(textmodule *modules)
{
    // The procedures each procedure calls, by module.
    std::vector<textmodule *> procs;
    for (textmodule *m = modules; m; m = m->next)
        if (m->TYPE == 'P' && m->PAR && m->PAR->left)
            procs.push_back(m);
    std::unordered_map<textmodule *, std::vector<textmodule *>> calls;
    for (textmodule *m : procs) {
        tree **trans = PROGsection(m->PROG, 2);
        treeeach(trans ? *trans : nullptr, [&](const tree *t) {
            if (islabel(t, ":") && t->left && !t->left->left && !t->left->right)
                if (textmodule *callee = isnodeprocedure(t->left->label, modules))
                    calls[m].push_back(callee);
            return true;
        });
    }
    // Depth-first from each procedure in module order: does a chain of
    // calls lead back to it?
    for (textmodule *start : procs) {
        std::unordered_set<textmodule *> seen;
        std::vector<textmodule *> todo(calls[start].begin(), calls[start].end());
        while (!todo.empty()) {
            textmodule *m = todo.back();
            todo.pop_back();
            if (m == start)
                fatalname("recursion", "recursive procedure", start->PAR->left->label);
            if (seen.insert(m).second)
                todo.insert(todo.end(), calls[m].begin(), calls[m].end());
        }
    }
}
