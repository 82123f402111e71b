// Procedure calls on the bounded road.  The symbolic engine takes a
// transition that calls a PROCEDURE through the procedure's own program run
// until it returns, or through its assumption and guarantee; the bounded
// encodings have no such step (the disjunction of transitions that they
// unroll holds each calling transition without its call), so a model whose
// transitions call procedures gets no bounded verdict.
//
// The procedure programs are still built, as the symbolic engine builds them
// at a call (the caller's variables first, the summary unless "-ag" asks for
// the procedure's own program), and the calls inside a procedure's own
// program likewise, each procedure once: a body that cannot be built stops
// the run with the same fatal error on both roads.  Called by run control
// before the bounded checker.
#include "bounded/bmc.h"

#include "base/context.h"
#include "base/util.h"
#include "program/f2p.h"
#include "encoding/p2bp.h"
#include "symbolic/dmc.h"

#include <cstdio>
#include <set>
#include <string>

namespace {

// The ";"(A, G) level of a procedure program, or NULL in the normal form.
tree *summarylevel(const prg *p)
{
    tree *l = p->PROG && p->PROG->right && p->PROG->right->right ? p->PROG->right->right->right : nullptr;
    return islabel(l, ";") && l->right ? l : nullptr;
}

// Builds the instance programs of every call of the Boolean program `caller`
// and, for procedures run by their own program, of the calls inside them.
void buildcalls(const prg *caller, textmodule *modules, std::set<std::string> &done)
{
    for (int k = 0; caller->procs && k < caller->PRCNT && caller->procs[k]; k++) {
        const proc *p = caller->procs[k];
        for (int i = 0; p->calls && i < p->ntrans; i++) {
            tree *call = p->calls[i];
            if (!call || !call->left || !done.insert(call->left->label).second)
                continue;
            const tree *finalvar = caller->PROG ? caller->PROG->left : nullptr;
            tree *V = finalvar ? PROCcallervars(caller->VLIST, finalvar) : treecopy(caller->VLIST);
            int mode = static_cast<signed char>(op0.name[0]) + op0.ag;
            tree *P = procedurecreate(call, modules, V, mode);
            prg *q = prog2prg(P, modules, finalvar);
            tree *ag = summarylevel(q);
            if (ag) {
                AGrewritevo(ag->right);
                ag->right = AGaddeq(ag->right, finalvar ? finalvar : V);
            }
            treefree(V);
            prg *b = p2bp(q);
            if (!ag)
                buildcalls(b, modules, done);
        }
    }
}

}  // namespace

int bmccalls(const prg *program, textmodule *modules)
{
    const char *name = nullptr;
    int number = 0, position = 0;
    for (int k = 0; program->procs && k < program->PRCNT && program->procs[k]; k++) {
        const proc *p = program->procs[k];
        for (int i = 0; i < p->ntrans && p->trans[i]; i++) {
            position++;
            if (!name && p->calls && p->calls[i] && p->calls[i]->left) {
                name = p->calls[i]->left->label;
                number = position;
            }
        }
    }
    if (!name)
        return 0;
    std::set<std::string> done;
    buildcalls(program, modules, done);
    std::printf("INFO:       transition %i calls the procedure %s, which bounded checking does not encode; no "
                "bounded verdict is given\n",
                number, name);
    return 1;
}
