// Run control, the property helpers: the choice of the property to check
// (with the interactive dialogue of "-ck 0"), the merge of all properties
// into one, the disjunction of all transitions that bounded checking needs,
// and the two dumps written to the main log at the debug levels.  Called by
// the steps of tamelmain after loading.
#include "cli/main.h"

#include "program/program.h"
#include "base/util.h"
#include "formula/tree_build.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

static bool haslabel(const tree *t, const char *label) { return t && std::strcmp(t->label, label) == 0; }

/* ---------------------------------------------------------------------
   Property choice
   --------------------------------------------------------------------- */

// Largest number the property selector can hold (op0.prop is 8 bits wide).
static const int SELECTMAX = 127;

// Lists the properties and reads a choice from standard input; returns it,
// or 0 when there is none to choose or the input ends before a valid one.
// A line is read up to a line feed or a NUL byte; every character c makes
// the value 10 times itself plus (c - '0'), so non-digits spoil the number.
static int askproperty(tree *spec)
{
    int n = 0;
    for (tree *e = listgetone(spec, 0); e; e = listgetone(spec, 1)) {
        std::printf("%i: ", ++n);
        treewrite(e, stdout);
        std::printf("\n");
    }
    if (n == 0) {
        std::printf("error: no properties have been specified\n");
        return 0;
    }
    int max = n < SELECTMAX ? n : SELECTMAX;
    for (;;) {
        std::printf("select a property (1-%i): ", max);
        std::fflush(stdout);
        long long v = 0;
        bool any = false;
        int c;
        while ((c = std::getchar()) != EOF && c != '\n' && c != '\0') {
            any = true;
            v = v * 10 + (c - '0');
            // far outside any choice already; keep it there without overflow
            if (v > 1000000000000LL)
                v = 1000000000000LL;
            if (v < -1000000000000LL)
                v = -1000000000000LL;
        }
        if (c == EOF && !any) {
            // End of input at the prompt: finish the prompt's line.
            std::printf("\n");
            return 0;
        }
        if (v >= 1 && v <= max)
            return static_cast<int>(v);
        std::printf("error: the selection is not valid\n");
        if (c == EOF)
            return 0;
    }
}

tree *mgetp(tree *program, int selector, int announce)
{
    tree *spec = program;
    for (int i = 0; i < 4 && spec; i++)
        spec = spec->right;
    if (selector == PROPNONE) {
        std::printf("error: the selected property does not exist\n");
        return nullptr;
    }
    if (selector < -3)
        return nullptr;
    if (selector < 0)
        selector = 1;
    if (selector == 0 && (selector = askproperty(spec)) == 0)
        return nullptr;
    tree *p = listget1n(spec, selector);
    if (!p) {
        std::printf("error: the selected property does not exist\n");
        return nullptr;
    }
    if (announce) {
        std::printf("PROPERTY:   ");
        treewrite(p, stdout);
        std::printf("\n");
        op0.prop = static_cast<int8_t>(selector);
    }
    return p;
}

// The list nodes of a list are released, its elements kept.
static std::vector<tree *> unlink(tree *list)
{
    std::vector<tree *> elements = listelements(list);
    while (islist(list)) {
        tree *rest = list->right;
        list->left = list->right = nullptr;
        treefree(list);
        list = rest;
    }
    return elements;
}

std::vector<tree *> specdetach(tree *program, int last)
{
    tree **spec = PROGsection(program, 4);
    if (!spec)
        return {};
    std::vector<tree *> elements = unlink(*spec);
    size_t k = elements.size() - std::min(elements.size(), static_cast<size_t>(std::max(last, 0)));
    *spec = listofelements(std::vector<tree *>(elements.begin(), elements.begin() + static_cast<long>(k)));
    return std::vector<tree *>(elements.begin() + static_cast<long>(k), elements.end());
}

int specattach(tree *program, const std::vector<tree *> &properties)
{
    tree **spec = PROGsection(program, 4);
    if (!spec)
        fatal("specattach");
    std::vector<tree *> elements = unlink(*spec);
    int first = static_cast<int>(elements.size()) + 1;
    elements.insert(elements.end(), properties.begin(), properties.end());
    *spec = listofelements(elements);
    return first;
}

/* ---------------------------------------------------------------------
   Merging all properties
   --------------------------------------------------------------------- */

// A G x: the node "A" whose right child is "G".
static bool isAG(const tree *t) { return haslabel(t, "A") && haslabel(t->right, "G"); }

void specmerge21(tree *list)
{
    std::vector<tree *> nodes;
    for (tree *t = list; haslabel(t, ";"); t = t->right)
        nodes.push_back(t);
    // Bottom-up: the right part of each node is merged before the node.
    for (size_t i = nodes.size(); i-- > 0;) {
        tree *n = nodes[i];
        if (isAG(n->left) && isAG(n->right)) {
            tree *both = treecompose("&", treecopy(n->left->right->right), treecopy(n->right->right->right));
            tree *g = treecompose("G", nullptr, both);
            treefree(n->left);
            treefree(n->right);
            std::strcpy(n->label, "A");
            n->left = nullptr;
            n->right = g;
        } else {
            std::strcpy(n->label, "&");
        }
    }
}

/* ---------------------------------------------------------------------
   Transition disjunction
   --------------------------------------------------------------------- */

tree *mgett(prg *program)
{
    if (!program || !program->procs)
        return nullptr;
    tree *r = nullptr;
    for (int k = 0; k < program->PRCNT && program->procs[k]; k++) {
        proc *p = program->procs[k];
        for (int j = 0; j < p->ntrans && p->trans[j]; j++) {
            tree *t = p->trans[j];
            if (haslabel(t->left, "_") || haslabel(t->right, "_"))
                continue;
            if (haslabel(t->left, "^")) {
                treefree(t->left);
                t->left = treeconstab(1, 1);
            }
            std::strcpy(t->label, "&");
            // The transition node itself is shared with the process table:
            // the disjunction does not own it.
            r = r ? treecompose("|", r, t) : t;
        }
    }
    return r;
}

/* ---------------------------------------------------------------------
   Dumps
   --------------------------------------------------------------------- */

// "<key>=", a line feed, the tree, a line feed.
static void dumptree(const char *key, const tree *t, FILE *out)
{
    std::fprintf(out, "%s=\n", key);
    treewrite(t, out);
    std::fprintf(out, "\n");
}

void prgwrite(const prg *program, FILE *out)
{
    if (!program || !out)
        return;
    dumptree("PROG", program->PROG, out);
    std::fprintf(out, "BOOLN=%i\n", program->BOOLN);
    dumptree("VARC", program->VARC, out);
    dumptree("DEAD", program->DEAD, out);
    dumptree("VLIST", program->VLIST, out);
    std::fprintf(out, "PURETRANS=%i\n", program->PURETRANS);
    std::fprintf(out, "PRCNT=%i\n", program->PRCNT);
    for (int k = 0; program->procs && k < program->PRCNT && program->procs[k]; k++) {
        const proc *p = program->procs[k];
        for (int j = 0; j < p->ntrans && p->trans[j]; j++) {
            std::fprintf(out, "P%iT%i:", k + 1, j + 1);
            treewrite(p->trans[j], out);
            std::fprintf(out, "\n");
            if (p->calls)
                treewrite(p->calls[j], out);
            std::fprintf(out, "\n");
        }
    }
    std::fprintf(out, "P%iT%i:", 0, 0);
    treewrite(program->DLTRANS, out);
    std::fprintf(out, "\n");
    // Definition atoms (nested arithmetic past the tree circuits' size):
    // atom 2 BOOLN + k stands for the k-th formula.
    if (program->DEFS)
        dumptree("DEFS", program->DEFS, out);
}

void ggbwrite(const ggbdata *model, FILE *out)
{
    if (!model || !out)
        return;
    if (model->FILE)
        std::fprintf(out, "FILE=%s\n", model->FILE);
    if (model->STRING)
        std::fprintf(out, "STRING=%s\n", model->STRING);
    for (const textmodule *m = model->modules; m; m = m->next) {
        dumptree("PROG", m->PROG, out);
        std::fprintf(out, "TYPE=%c\n", m->TYPE);
        dumptree("PAR", m->PAR, out);
    }
    if (model->prg) {
        std::fprintf(out, "PR\n");
        prgwrite(model->prg, out);
    }
    if (model->bprg) {
        std::fprintf(out, "PR\n");
        prgwrite(model->bprg, out);
    }
}
