// Loading a model, first part: the checked setter of generated names, the
// process table (making a proc, appending a process, splitting procedure
// calls off transitions), the split of the preprocessed text into modules,
// and the loader f2p0 itself with its steps in order.  Run control calls
// f2p0 once per run and keeps the result in `ggb`.
#include "program/f2p.h"

#include "text/prep.h"
#include "base/util.h"
#include "program/clk.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>


// Zero-filled records and arrays; they live until the process ends.
static void *zalloc(size_t n, size_t size)
{
    void *p = std::calloc(n, size);
    if (!p)
        fatal("memory");
    return p;
}

/* ---------------------------------------------------------------------
   Generated names
   --------------------------------------------------------------------- */

static std::string vformat(const char *format, va_list ap)
{
    va_list again;
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    if (n < 0)
        fatal("label length");
    std::string s(static_cast<size_t>(n), '\0');
    std::vsnprintf(s.data(), static_cast<size_t>(n) + 1, format, ap);
    return s;
}

// The one place where a generated name enters a label.
static void setchecked(tree *node, const std::string &s)
{
    if (s.size() > static_cast<size_t>(TREE_LABEL_MAX))
        fatal("label length");
    std::memcpy(node->label, s.c_str(), s.size() + 1);
}

void PROGsetlabel(tree *node, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string s = vformat(format, ap);
    va_end(ap);
    setchecked(node, s);
}

tree *PROGleaf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string s = vformat(format, ap);
    va_end(ap);
    tree *t = treecompose("", nullptr, nullptr);
    setchecked(t, s);
    return t;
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

/* ---------------------------------------------------------------------
   Modules of the preprocessed text
   --------------------------------------------------------------------- */

// The shape every module body has after parsing: "#"(VAR, "#"(INIT,
// "#"(S3, S4))).  A level that is not a "#" node becomes "#"(it, NULL), and
// a missing INIT becomes 1 = 1.
static tree *normbody(tree *b)
{
    if (!islabel(b, "#"))
        b = treecompose("#", b, nullptr);
    if (!islabel(b->right, "#"))
        b->right = treecompose("#", b->right, nullptr);
    tree *rest = b->right;
    if (!islabel(rest->right, "#"))
        rest->right = treecompose("#", rest->right, nullptr);
    if (!rest->left)
        rest->left = treecompose("=", treenum(1), treenum(1));
    return b;
}

void PROGgetmain(std::string text, textmodule *record, int flag)
{
    if (flag == 0) {
        for (size_t i = 0; i + 2 < text.size(); i++)
            if (text[i] == '(' && text[i + 1] == ')' && text[i + 2] == ';') {
                text[i] = ':';
                text[i + 1] = '1';
            }
        // The process list is the third section: p:m(a,b); reads p:m:a|b;
        size_t h1 = text.find('#');
        size_t h2 = h1 == std::string::npos ? h1 : text.find('#', h1 + 1);
        if (h2 != std::string::npos) {
            size_t h3 = text.find('#', h2 + 1);
            size_t end = h3 == std::string::npos ? text.size() : h3;
            for (size_t i = h2 + 1; i < end; i++) {
                if (text[i] == '(')
                    text[i] = ':';
                else if (text[i] == ')')
                    text[i] = ' ';
                else if (text[i] == ',')
                    text[i] = '|';
            }
        }
        stringcompress(text, ' ', ' ');
    }
    record->TYPE = 'V';
    record->PAR = nullptr;
    record->PROG = normbody(string2treechecked(text));
}

// A header up to its ")": a name, "(" and names separated by commas (a
// formal array a[] included), or none.
static bool isheader(const std::string &head)
{
    size_t i = 0;
    while (i < head.size() && isnamec(head[i]))
        i++;
    if (i == 0 || i >= head.size() || head[i] != '(')
        return false;
    if (++i == head.size())
        return true;
    for (;;) {
        size_t b = i;
        while (i < head.size() && (isnamec(head[i]) || head[i] == '.' || head[i] == '[' || head[i] == ']'))
            i++;
        if (i == b)
            return false;
        if (i == head.size())
            return true;
        if (head[i++] != ',')
            return false;
    }
}

void PROGgetmodule(std::string text, textmodule *record, int keylen)
{
    size_t close = text.find(')');
    if (close == std::string::npos || !isheader(text.substr(0, close)))
        fatalname("module header", "module header", text.substr(0, std::min<size_t>(text.size(), 60)));
    std::string head = text.substr(0, close);
    for (char &c : head) {
        if (c == '(')
            c = ':';
        else if (c == ',')
            c = '|';
    }
    tree *par = string2tree(head.data());
    if (par && !islabel(par, ":"))
        par = treecompose(":", par, treenum(1));
    if (!par || !par->left)
        fatal("module header");
    record->PAR = par;
    record->TYPE = static_cast<char>(71 + keylen);
    std::string body = text.substr(close + 1);
    record->PROG = normbody(string2treechecked(body));
}

static bool ismodule(const std::string &text, size_t at) { return text.compare(at, 6, "MODULE") == 0; }

// The section starts of a text whose own list is not known: every place
// where "MODULE" or "PROCEDURE" begins.
static std::vector<size_t> findsections(const std::string &text, size_t from)
{
    std::vector<size_t> at;
    for (size_t i = from; i < text.size(); i++)
        if (text.compare(i, 6, "MODULE") == 0 || text.compare(i, 9, "PROCEDURE") == 0)
            at.push_back(i);
    return at;
}

textmodule *PROGtxt2modules(const std::string &text, const std::vector<size_t> *sections)
{
    size_t start;
    if (text.compare(0, 4, "MAIN") == 0)
        start = 4;
    else if (text.compare(0, 3, "KRM") == 0)
        start = 3;
    else
        fatal("KRM must be specified at the beginning of the input file.");

    std::vector<size_t> at = sections ? *sections : findsections(text, start);
    // Each start holds its keyword, after the main module's keyword.
    for (size_t s : at)
        if (s < start || (!ismodule(text, s) && text.compare(s, 9, "PROCEDURE") != 0))
            fatal("section");

    textmodule *main = static_cast<textmodule *>(zalloc(1, sizeof(textmodule)));
    if (at.empty()) {
        PROGgetmain(text.substr(start), main, 1);
        return main;
    }
    PROGgetmain(text.substr(start, at[0] - start), main, ismodule(text, at[0]) ? 0 : 1);

    textmodule *last = main;
    for (size_t k = 0; k < at.size(); k++) {
        int keylen = ismodule(text, at[k]) ? 6 : 9;
        size_t body = at[k] + static_cast<size_t>(keylen);
        size_t end = k + 1 < at.size() ? at[k + 1] : text.size();
        textmodule *m = static_cast<textmodule *>(zalloc(1, sizeof(textmodule)));
        PROGgetmodule(text.substr(body, end - body), m, keylen);
        last->next = m;
        last = m;
    }
    return main;
}

/* ---------------------------------------------------------------------
   The loader
   --------------------------------------------------------------------- */

ggbdata *f2p0(char *path, int selector, char *name, char **argv, int argc)
{
    // 1. The model and its preprocessed text.
    ggbdata *model = static_cast<ggbdata *>(zalloc(1, sizeof(ggbdata)));
    std::vector<size_t> sections;
    std::string text = PREPfile2txt(path, &sections);

    // 2. Integer width: int becomes iNN in the text (0: no int, or this run
    //    is itself a probe run).
    std::printf("INFO:       int=i%i\n", intprobe(text, path, argv, argc, selector));

    // 3. Modules; a procedure that can call itself would never be done.
    textmodule *modules = PROGtxt2modules(text, &sections);
    PROCrecursion(modules);

    // 4. For-guards below each module's VAR list.
    for (textmodule *m = modules; m; m = m->next)
        PROGreplacefor(m->PROG->right);

    // 5. Check modes: the procedure check reports in the first character of
    //    the name whether the procedure exists (7 no, 8 yes).
    if (selector == -2) {
        int found = AGcheckmodule(modules, name ? name : "");
        if (name)
            name[0] = static_cast<char>(7 + found);
    } else if (selector == -1) {
        arraycheckmodule(modules);
    }

    // 6. One program tree, one proc per process.  PROG is set now so that
    //    the processes appended below join its TRANS list.
    model->modules = modules;
    model->prg = static_cast<prg *>(zalloc(1, sizeof(prg)));
    tree *program = PROGmerge(modules, model->prg);
    model->prg->PROG = program;

    // 7. Nested guards, rewritten in place on the TRANS elements (the same
    //    nodes the process table holds).
    tree **trans = PROGsection(program, 2);
    for (tree *e = *trans; e; e = islist(e) ? e->right : nullptr)
        PROGreplacecolon(islist(e) ? e->left : e, modules);

    // 8. INIT as one conjunction.
    treedopostvoid(*PROGsection(program, 1), PROGreplacesemiand);

    // 9. Channels become slots and counters.
    program->left = PROGreplacechan(program->right, program->left);

    // 10. Overflow check (a probe run): the error flag, the overflow
    //     transitions as one more process, and the transitions to the
    //     text-layer log.  A constant the width cannot hold leaves the run
    //     undecided: no model.
    if (selector == -3) {
        PROCintcheck = 1;
        addvar2prog(program, "err_x_");
        bool undecided = false;
        tree *overflow = intcheckvlist(modules, program, nullptr, &undecided);
        if (undecided)
            return nullptr;
        if (overflow)
            addtrs2ggb(model, overflow);
        if (std::FILE *f = std::fopen("logtmp.tmp", "a")) {
            std::fprintf(f, "f2p trs\n");
            treewrite(*PROGsection(program, 2), f);
            std::fprintf(f, "\n");
            std::fclose(f);
        }
    }

    // 11. The clock process (types are normalised in any case), then every
    //     declaration is checked.
    if (tree *clock = clkcheckvlist(program))
        addtrs2ggb(model, clock);
    long long variables = typecheckvlist(program);
    long long transitions = listlength(*PROGsection(program, 2));
    if (variables * transitions > PROGFRAMEMAX)
        fatalname("model size",
                  ("more than " + std::to_string(PROGFRAMEMAX) + " transitions times variables").c_str(),
                  std::to_string(transitions) + " transitions, " + std::to_string(variables) + " variables");

    // 12. The record's fields; the variable list before p_id_ is added.
    model->FILE = path;
    model->STRING = nullptr;
    model->prg->VLIST = treecopy(*PROGsection(program, 0));

    // 13. Table entries repaired, procedure calls split off.
    ggbtssplitt(model->prg, modules);

    // 14. The process identifier of "running" fairness.
    fnessaddprog(model->prg);

    // 15. The text is released with `text`.
    return model;
}
