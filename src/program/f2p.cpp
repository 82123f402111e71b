// Loading a model, first part: the split of the preprocessed text into
// modules (the "modules" pass of the loader, f2p_passes.cpp), the check
// that every transition of a module is guard ":" action (the
// "transitions" pass) and the check that every number is one the model
// language reads (the "numbers" pass).
#include "program/f2p.h"

#include "base/util.h"
#include "program/clk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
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

/* ---------------------------------------------------------------------
   Transitions of the modules
   --------------------------------------------------------------------- */

// Precedence level of a node's operator (1 binds tightest, 9 loosest), 0
// for a leaf.
static int operatorlevel(const tree *t)
{
    if ((!t->left && !t->right) || !t->label[0] || t->label[1])
        return 0;
    const char *levels[] = {OP1, OP2, OP3, OP4, OP5, OP6, OP7, OP8, OP9};
    for (int k = 0; k < 9; k++)
        if (std::strchr(levels[k], t->label[0]))
            return k + 1;
    return 0;
}

// The formula as model text, with the brackets its parse needs and no
// others: operators group to the right, so a left operand is bracketed
// when it binds as loosely as its operator, a right one when it binds more
// loosely.
static void formulatext(const tree *t, std::string &out)
{
    if (!t)
        return;
    int level = operatorlevel(t);
    auto operand = [&](const tree *o, bool bracket) {
        if (bracket)
            out += '(';
        formulatext(o, out);
        if (bracket)
            out += ')';
    };
    if (t->left)
        operand(t->left, operatorlevel(t->left) >= level && level > 0);
    out += t->label;
    if (t->right)
        operand(t->right, operatorlevel(t->right) > level);
}

// A node of the path quantifiers and temporal operators (A, E, F, G, X, U,
// R), which speak of paths, not of one step.
static bool hastemporal(const tree *t)
{
    bool found = false;
    treeeach(t, [&](const tree *n) {
        bool inner = n->left || n->right;
        if (inner && n->label[0] && !n->label[1] && std::strchr("AEFGXUR", n->label[0]))
            found = true;
        return !found;
    });
    return found;
}

// The name of a module as the error texts give it.
static std::string sectionname(const textmodule *m)
{
    if (m->TYPE == 'V' || !m->PAR || !m->PAR->left)
        return "the main section";
    return std::string(m->TYPE == 'P' ? "PROCEDURE " : "MODULE ") + m->PAR->left->label;
}

// The fatal error on a transition: what is wrong, where, and its text.
[[noreturn]] static void badtransition(const char *what, const textmodule *m, const tree *t)
{
    std::string text;
    formulatext(t, text);
    if (text.size() > PROGTRANSTEXTMAX)
        text = text.substr(0, PROGTRANSTEXTMAX) + " ...";
    fatalname("Syntax", (what + sectionname(m)).c_str(), text);
}

void PROGchecktrans(const textmodule *modules)
{
    for (const textmodule *m = modules; m; m = m->next) {
        const tree *body = m->PROG;
        if (!body || !body->right)
            continue;
        // A guard and action in INIT is a transition out of its place (the
        // TRANS keyword lost, say).
        const tree *init = body->right->left, *stray = nullptr;
        treeeach(init, [&](const tree *n) {
            if (!stray && islabel(n, ":"))
                stray = n;
            return !stray;
        });
        if (stray)
            badtransition("transition in the INIT part of ", m, stray);
        // A main module that MODULE sections follow lists processes there.
        if (!body->right->right || (m->TYPE == 'V' && m->next && m->next->TYPE == 'M'))
            continue;
        for (const tree *e = body->right->right->left; e; e = islist(e) ? e->right : nullptr) {
            const tree *t = islist(e) ? e->left : e;
            const char *what = nullptr;
            if (!islabel(t, ":") || !t->left || !t->right)
                what = "transition without guard and action in ";
            else if (hastemporal(t))
                what = "transition with a temporal operator in ";
            if (what)
                badtransition(what, m, t);
        }
    }
}

/* ---------------------------------------------------------------------
   Numbers
   --------------------------------------------------------------------- */

// The first number of the index texts of a label ("a[1.5]", "b[i+2x]")
// that is not a whole number: digits that no name character or point
// precedes, with every name character and point glued to them; "" when
// there is none.
static std::string badindex(const char *label)
{
    auto glued = [](char c) { return isnamec(c) || c == '.'; };
    int depth = 0;
    for (const char *s = label; *s; s++) {
        if (*s == '[')
            depth++;
        else if (*s == ']')
            depth--;
        else if (depth > 0 && isdigitc(*s) && (s == label || !glued(s[-1]))) {
            const char *e = s;
            while (*e && glued(*e))
                e++;
            std::string number(s, static_cast<size_t>(e - s));
            if (!isdigits(number))
                return number;
            s = e - 1;
        }
    }
    return "";
}

// The number, and the formula it stands in, as an error line shows them (a
// number that stands for a whole section or list element alone).
static std::string numberplace(const std::string &number, const tree *where)
{
    std::string text;
    if (!islabel(where, "#") && !islabel(where, ";"))
        formulatext(where, text);
    if (text.size() > PROGTRANSTEXTMAX)
        text = text.substr(0, PROGTRANSTEXTMAX) + " ...";
    return text.empty() || text == number ? number : number + " in " + text;
}

// A leaf compared with or assigned to an integer: a number is a whole
// decimal number.  A number with a name glued to it ('7x', '2.5e1') is
// left to the declared-names check, which reports it as an undeclared name.
static void checkleafnumber(const tree *leaf, const tree *where)
{
    const char *s = leaf->label;
    if (isdigitc(s[0])) {
        if (isdigits(s) || std::any_of(s, s + std::strlen(s), [](char c) { return isletterc(c) || c == '_'; }))
            return;
        fatalname("Syntax", "not a whole number", numberplace(s, where));
    }
    std::string bad = badindex(s);
    if (!bad.empty())
        fatalname("Syntax", "not a whole number", numberplace(bad, where));
}

// The constant c that node n compares with a clock (or assigns to it): a
// decimal number with an optional fraction part, or a fraction of two
// whole numbers.  Other shapes are refused when the clocks are scaled.
static void checkclockconstant(const tree *c, const tree *n)
{
    auto refuse = [&](const char *number) {
        fatalname("syntax of fractals", "not a clock constant", numberplace(number, n));
    };
    if (isleaf(c) && isdigitc(c->label[0]) && !clkdecimal(c->label))
        refuse(c->label);
    if (islabel(c, "/"))
        for (const tree *d : {c->left, c->right})
            if (isleaf(d) && !isdigits(d->label))
                refuse(d->label);
}

// The type of a declaration: a type that begins with a digit is a range
// lo..hi of two whole numbers, as in the program's own VAR list.
static void checkdeclaredtype(const tree *type)
{
    const std::string s = type->label;
    size_t dots = s.find("..");
    if (isdigitc(s[0]) &&
        (dots == std::string::npos || !isdigits(s.substr(0, dots)) || !isdigits(s.substr(dots + 2))))
        fatalname("type", "unknown type", s);
}

// Every number of the formulas of t; `clocks` are the names of the clock
// variables, the one place where a number may have a fraction part.  The
// constants compared with a clock are found as the clock scaling finds
// them: the other operand of a node with two operands, one of which is
// labelled with the clock's name (left first); nothing below such a node
// is looked at.  With `declarations`, a node name ":" type declares a
// parameter's range (a procedure's assumptions).
static void checknumbers(const tree *t, const std::unordered_set<std::string> &clocks, bool declarations = false)
{
    if (isleaf(t))
        checkleafnumber(t, t);
    treeeach(t, [&](const tree *n) {
        if (n->left && n->right && !clocks.empty()) {
            const tree *c = clocks.count(n->left->label) ? n->right : clocks.count(n->right->label) ? n->left : nullptr;
            if (c) {
                checkclockconstant(c, n);
                return false;
            }
        }
        for (const tree *child : {n->left, n->right}) {
            if (!isleaf(child))
                continue;
            if (declarations && child == n->right && islabel(n, ":"))
                checkdeclaredtype(child);
            else
                checkleafnumber(child, n);
        }
        return true;
    });
}

void PROGchecknumbers(tree *program, const textmodule *modules)
{
    std::unordered_set<std::string> clocks;
    tree **var = PROGsection(program, 0);
    for (const tree *d : listelements(var ? *var : nullptr))
        if (islabel(d, ":") && d->left && d->right && clktype(d->right->label))
            clocks.insert(d->left->label);
    if (program)
        checknumbers(program->right, clocks);
    // A procedure has no clocks of its own, nor does it scale its caller's;
    // its assumptions may declare the ranges of its parameters.  Its own
    // declarations are checked here, as the program's are once loaded.
    for (const textmodule *m = modules; m; m = m->next) {
        const tree *body = m->TYPE == 'P' && m->PROG ? m->PROG->right : nullptr;
        if (!body)
            continue;
        for (const tree *d : listelements(m->PROG->left))
            if (islabel(d, ":") && isleaf(d->right))
                checkdeclaredtype(d->right);
        checknumbers(body->left, {});
        if (const tree *rest = body->right) {
            checknumbers(rest->left, {});
            checknumbers(rest->right, {}, true);
        }
    }
}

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
