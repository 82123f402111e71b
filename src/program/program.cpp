// The program records' helpers: the sections of a program tree and the
// process table (making a proc, appending a process, splitting procedure
// calls off transitions).  The loader, the rewriting passes and the
// procedure programs call them.
#include "program/program.h"

#include "base/util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>


// Zero-filled records and arrays; they live until the process ends.
static void *zalloc(size_t n, size_t size)
{
    void *p = std::calloc(n, size);
    if (!p)
        fatal("memory");
    return p;
}

/* ---------------------------------------------------------------------
   Program tree sections and the process table
   --------------------------------------------------------------------- */

tree **PROGsection(tree *program, int k)
{
    if (k < 0 || k > 4)
        return nullptr;
    tree *n = program;
    for (int i = 0; i < (k < 4 ? k : 3); i++) {
        if (!islabel(n, "#"))
            return nullptr;
        n = n->right;
    }
    if (!islabel(n, "#"))
        return nullptr;
    return k < 4 ? &n->left : &n->right;
}

proc *prscr(int n)
{
    if (n < 0)
        n = 0;
    proc *p = static_cast<proc *>(zalloc(1, sizeof(proc)));
    p->ntrans = n;
    p->trans = static_cast<tree **>(zalloc(static_cast<size_t>(n) + 1, sizeof(tree *)));
    p->calls = static_cast<tree **>(zalloc(static_cast<size_t>(n) + 1, sizeof(tree *)));
    return p;
}

void addtrs2ggb(ggbdata *model, tree *translist)
{
    prg *program = model->prg;
    tree **trans = PROGsection(program->PROG, 2);
    if (!trans)
        fatal("addtrs2ggb");
    proc *p = prscr(listlength(translist));
    int i = 0;
    for (tree *e = translist; e; e = islist(e) ? e->right : nullptr)
        p->trans[i++] = islist(e) ? e->left : e;
    size_t slots = static_cast<size_t>(program->PRCNT) + 2;
    proc **grown = static_cast<proc **>(std::realloc(program->procs, slots * sizeof(proc *)));
    if (!grown)
        fatal("memory");
    program->procs = grown;
    program->procs[program->PRCNT++] = p;
    program->procs[program->PRCNT] = nullptr;
    // The join turns the last element of TRANS into a ";" node; the table
    // entry that saw it is repaired by ggbtssplitt.
    *trans = listmerge(*trans, translist);
}

textmodule *isnodeprocedure(const char *name, textmodule *modules)
{
    for (textmodule *m = modules; m; m = m->next)
        if (m->TYPE == 'P' && m->PAR && m->PAR->left && std::strcmp(m->PAR->left->label, name) == 0)
            return m;
    return nullptr;
}

// A call ":"(procedure, actuals) of a PROCEDURE of the modules.
static bool isprocedurecall(const tree *t, textmodule *modules)
{
    return islabel(t, ":") && t->left && isnodeprocedure(t->left->label, modules);
}

void ggbtssplitt(prg *program, textmodule *modules)
{
    for (int k = 0; program->procs && k < program->PRCNT && program->procs[k]; k++) {
        proc *p = program->procs[k];
        if (p->ntrans < 1)
            continue;
        // A list join made the element node a ";" node whose left child now
        // holds the element: that child is what stands in TRANS.
        for (int i = 0; i < p->ntrans; i++)
            if (islist(p->trans[i]))
                p->trans[i] = p->trans[i]->left;
        // Only the leading conjunct of a body is examined for a call.
        for (int i = 0; i < p->ntrans; i++) {
            tree *t = p->trans[i];
            if (!islabel(t, ":"))
                continue;
            tree *b = t->right;
            if (islabel(b, "&") && isprocedurecall(b->left, modules)) {
                p->calls[i] = b->left;
                t->right = b->right;
                treenodefree(b);
            } else if (isprocedurecall(b, modules)) {
                p->calls[i] = b;
                t->right = treeconst(1);
            }
        }
    }
}
