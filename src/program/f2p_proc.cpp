// Procedure programs: the program of one PROCEDURE instance for one call.
//
// A transition that calls a PROCEDURE (its `calls` slot) is imaged by the
// symbolic engine through the procedure's own program, or through its
// assumption and guarantee.  procedurecreate makes the program tree of a new
// instance (f_x_000, f_x_001, ... with their own locals and return flags
// ret_x_000, ...), prog2prg turns it into a one-process integer `prg` with the
// rewriting passes and the Boolean numbering applied, and AGrewritevo turns a
// guarantee into a relation between the states before and after the call.
//
// The caller's variables come first in every procedure program and must get
// exactly the caller's Boolean numbers: PROCcallervars lists them from the
// caller's declared list (arrays as name[lo..hi]) and its final, numbered VAR
// list, and prog2prg puts them in the caller's final order before numbering.
//
// Called by the procedure calls of the symbolic engine (dmc_proc.cpp); the
// loader sets PROCintcheck and rejects recursive procedures
// (PROCrecursion) before anything is built from them.
#include "program/f2p.h"

#include "base/util.h"
#include "program/clk.h"
#include "program/f2p1.h"
#include "program/p2bp.h"
#include "program/tlf.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

int PROCintcheck = 0;

static int instances = 0;  // procedure instances made in this run

static std::vector<tree *> elements(tree *list) { return listelements<tree>(list); }
static std::vector<const tree *> elements(const tree *list) { return listelements<const tree>(list); }

// A ";" list of the given nodes (NULL for none).
static tree *makelist(const std::vector<tree *> &v)
{
    tree *list = nullptr;
    for (size_t i = v.size(); i-- > 0;)
        list = list ? treecompose(";", v[i], list) : v[i];
    return list;
}

// The declared name of a declaration ":"(name, type), or NULL.
static const char *declname(const tree *d)
{
    return islabel(d, ":") && d->left ? d->left->label : nullptr;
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

/* ---------------------------------------------------------------------
   Instances
   --------------------------------------------------------------------- */

tree *procedurecreate(tree *call, textmodule *modules, const tree *V, int mode, bool *undecided)
{
    // 1. The procedure.
    if (!islabel(call, ":") || !call->left)
        fatal("module");
    textmodule *m = isnodeprocedure(call->left->label, modules);
    if (!m)
        fatal("module");

    // 2. The instance number, three digits or more.
    char n[16];
    std::snprintf(n, sizeof n, "%03d", instances++);

    // 3. The instance body: locals named after the instance, formals
    //    replaced by the actuals.  The call stays the caller's: it is linked
    //    into the instance node for the copy and taken out again.
    tree *instance = treecompose(":", PROGleaf("%s_x_%s", call->left->label, n), call);
    tree *I = treecopyreplace(instance, m);
    instance->right = nullptr;
    treefree(instance);

    // 4. The return flag.
    std::string ret = std::string("ret_x_") + n;
    treeeach(I, [&ret](tree *t) {
        if (std::strcmp(t->label, "ret_") == 0)
            PROGsetlabel(t, "%s", ret.c_str());
        return true;
    });

    tree *l1 = I->right, *l2 = l1->right;
    tree *ivar = I->left, *init = l1->left, *trans = l2->left, *s4 = l2->right;

    // 6. The summary: assumption and guarantee as conjunctions, only the
    //    caller's variables declared.
    tree *P;
    if (mode != -1 && islabel(s4, "#")) {
        tree *A = treecopy(s4->left);
        tree *G = treecopy(s4->right);
        treefree(AGcleanassumption(A));
        list2cn(A);
        list2cn(G);
        P = treecompose("#", treecopy(V),
                        treecompose("#", init, treecompose("#", trans, treecompose(";", A, G))));
        treefree(ivar);
    } else {
        // 5. and 7. The normal form: the caller's variables, the locals and
        //    the return flag; the procedure runs from its INIT.
        tree *var = listmerge(treecopy(V), ivar);
        var = listmerge(var, treecompose(":", treecompose(ret.c_str(), nullptr, nullptr),
                                         treecompose("0..1", nullptr, nullptr)));
        P = treecompose("#", var,
                        treecompose("#", init, treecompose("#", trans, treecompose(";", nullptr, nullptr))));
        // In an overflow-check run the procedure ends on an overflow too.
        if (PROCintcheck) {
            bool toosmall = false;
            if (tree *overflow = intcheckvlist(modules, P, ret.c_str(), &toosmall)) {
                tree **t = PROGsection(P, 2);
                *t = listmerge(*t, overflow);
            }
            if (undecided)
                *undecided = toosmall;
        }
    }
    treefree(s4);
    treenodefree(l2);
    treenodefree(l1);
    treenodefree(I);
    return P;
}

/* ---------------------------------------------------------------------
   The caller's variables
   --------------------------------------------------------------------- */

// The names of the declarations of a list, in order.
static std::vector<std::string> declnames(const tree *var)
{
    std::vector<std::string> names;
    for (const tree *d : elements(var))
        if (const char *name = declname(d))
            names.emplace_back(name);
    return names;
}

// The element names name_x_lo .. name_x_hi of an array declaration name[lo..hi],
// or the name itself.
static std::vector<std::string> scalars(const char *declared)
{
    const char *br = std::strchr(declared, '[');
    if (!br)
        return {declared};
    std::string base(declared, static_cast<size_t>(br - declared));
    tree range = {};
    std::snprintf(range.label, sizeof range.label, "%s", br);
    std::vector<std::string> v;
    for (int i = ran(&range, 0), hi = ran(&range, 1); i <= hi; i++)
        v.push_back(base + "_x_" + std::to_string(i));
    return v;
}

tree *PROCcallervars(const tree *vlist, const tree *finalvar)
{
    std::vector<std::string> final = declnames(finalvar);
    std::unordered_set<std::string> present(final.begin(), final.end());
    std::unordered_set<std::string> covered;
    std::vector<tree *> out;
    for (const tree *d : elements(vlist)) {
        const char *name = declname(d);
        if (!name)
            continue;
        bool kept = false;
        for (const std::string &s : scalars(name)) {
            covered.insert(s);
            kept = kept || present.count(s);
        }
        if (kept)
            out.push_back(treecopy(d));
    }
    // Variables the caller declared after its list was copied (the process
    // identifier of "running" fairness, for one).
    for (const tree *d : elements(finalvar)) {
        const char *name = declname(d);
        if (name && !covered.count(name))
            out.push_back(treecompose(":", treecompose(name, nullptr, nullptr), treecopy(d->right)));
    }
    return makelist(out);
}

// VAR in the caller's final order: the declarations named in `order` first,
// then the others as they stand (with `keeprest` 0 they are dropped).
static void varorder(tree *program, const tree *order, int keeprest)
{
    tree **var = PROGsection(program, 0);
    std::vector<tree *> decls = elements(*var);
    std::unordered_map<std::string, size_t> at;
    for (size_t i = 0; i < decls.size(); i++)
        if (const char *name = declname(decls[i]))
            at.emplace(name, i);
    std::vector<bool> taken(decls.size(), false);
    std::vector<tree *> sorted;
    for (const std::string &name : declnames(order)) {
        auto it = at.find(name);
        if (it != at.end() && !taken[it->second]) {
            taken[it->second] = true;
            sorted.push_back(decls[it->second]);
        }
    }
    for (size_t i = 0; i < decls.size(); i++) {
        if (taken[i])
            continue;
        if (keeprest)
            sorted.push_back(decls[i]);
        else
            treefree(decls[i]);
    }
    // The old spine goes; the declarations move to the new one.
    for (tree *e = *var; islist(e);) {
        tree *next = e->right;
        treenodefree(e);
        e = next;
    }
    *var = makelist(sorted);
}

/* ---------------------------------------------------------------------
   The integer program of an instance
   --------------------------------------------------------------------- */

prg *prog2prg(tree *P, textmodule *modules, const tree *order)
{
    // A summary's last level is ";"(A, G); the normal form's is empty.
    const tree *s4 = P->right->right->right;
    const bool summary = islist(s4) && s4->right;

    // 1. One process of the TRANS elements.
    prg *p = static_cast<prg *>(std::calloc(1, sizeof(prg)));
    if (!p)
        fatal("memory");
    p->PROG = P;
    p->PRCNT = 1;
    std::vector<tree *> t = elements(*PROGsection(P, 2));
    proc *pr = prscr(static_cast<int>(t.size()));
    for (size_t i = 0; i < t.size(); i++) {
        PROGreplacecolon(t[i], modules);
        pr->trans[i] = t[i];
    }
    p->procs = static_cast<proc **>(std::calloc(2, sizeof(proc *)));
    if (!p->procs)
        fatal("memory");
    p->procs[0] = pr;

    // 2. Types; a clock would need a clock process of its own.
    if (clkcheckvlist(P))
        fatal("clock in procedure");

    // 3.-5. Calls split off, the declared list, the rewriting passes.
    ggbtssplitt(p, modules);
    p->VLIST = treecopy(*PROGsection(P, 0));
    if (summary)
        PROGsummarylocals(P);
    f2p1(P);

    // The caller's variables in the caller's order, so that they get its
    // Boolean numbers; a summary declares nothing else.
    if (order)
        varorder(P, order, !summary);

    // 6. Range constraints, numbering, pure-transition flag.
    tree *var = *PROGsection(P, 0);
    p->VARC = INFOconstr_a(var);
    p->BOOLN = INFOvlist(var, 0);
    p->PURETRANS = INFOpuret(*PROGsection(P, 2));
    for (const textmodule *m = modules; m; m = m->next)
        if (m->TYPE == 'P')
            p->PURETRANS = 0;
    return p;
}

/* ---------------------------------------------------------------------
   Guarantees
   --------------------------------------------------------------------- */

void AGrewritevo(tree *f)
{
    std::vector<tree *> todo;
    if (f)
        todo.push_back(f);
    while (!todo.empty()) {
        tree *t = todo.back();
        todo.pop_back();
        if (islabel(t, ":")) {
            // P : g speaks of the state before the call.
            if (!t->left || t->left->label[0] != 'P')
                fatal("AGrewritevo P");
            treereplace(t, treecopy(t->right));
            continue;
        }
        if (!t->left && !t->right && t->label[0] == 'V') {
            t->label[0] = 'O';
            continue;
        }
        if (t->right)
            todo.push_back(t->right);
        if (t->left)
            todo.push_back(t->left);
    }
}
