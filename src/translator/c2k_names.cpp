// The names of a KRC program that its model could not take as the program
// means them.
//
// The model reads a name only when it begins with a lower-case letter and
// holds none of the capitals its formulas read as operators; it keeps some
// names for itself (the program counter pc, a procedure's result return_val
// and return flag ret_, the formal parameters par_..., the names with _x_
// that it makes for array elements and procedure instances, the keyword
// record); a call names its procedure with letters and digits only; a label
// holds at most 63 characters with the prefixes the model adds (V for a
// current value, "f_x_NNN." for the locals of an instance of function f);
// and one section declares each of its names once, so a local of main
// cannot have the name of a global.  A name the model does not declare at
// all stops the loader without saying where.
//
// c2knames looks at every declaration, function and name of the parsed
// program before anything is written; the first problem by line stops the
// translation with "ERROR:      P.c:N: ... is not translated".  Called by the
// translator's entry (c2k.cpp).
#include "translator/c2k.h"

#include "base/util.h"

#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr size_t LABEL = C2KLABEL;

struct problem {
    int line = 0;
    std::string what;
};

// Keeps the problem at the earliest line (the first found on a line).
void note(problem &first, int line, const std::string &what)
{
    if (first.what.empty() || line < first.line)
        first = {line, what};
}

bool isidentifier(const std::string &s)
{
    if (s.empty() || isdigitc(s[0]))
        return false;
    for (char c : s)
        if (!isnamec(c))
            return false;
    return true;
}

// A declared name: an identifier, or an identifier with its number of
// elements in brackets.  Gives the identifier and the number of elements
// (0 for a scalar); false for any other form.
bool declared(const std::string &name, std::string &ident, long &n)
{
    std::string t = c2ktrimmed(name);
    size_t open = t.find('[');
    ident = t.substr(0, open);
    n = 0;
    if (!isidentifier(ident))
        return false;
    if (open == std::string::npos)
        return true;
    if (t.back() != ']' || t.size() < open + 3)
        return false;
    std::string size = t.substr(open + 1, t.size() - open - 2);
    if (size.size() > 8 || !isdigits(size))
        return false;
    n = std::stol(size);
    return n > 0;
}

// Why the model cannot read a name (of a variable; of a function, which it
// calls by a name of letters and digits), or "".
std::string unreadable(const std::string &n, bool function)
{
    if (!(n[0] >= 'a' && n[0] <= 'z'))
        return "the model's names begin with a lower-case letter";
    for (char c : n)
        if (function && !isalnumc(c))
            return "the model calls functions by names of letters and digits";
    for (char c : n)
        if (std::strchr("AEFGXURB", c))
            return "the model reads the capitals A, E, F, G, X, U, R and B as operators";
    if (n == "record")
        return "a keyword of the model";
    return "";
}

// Why the model cannot take the name of a variable, or "".
std::string unreadable(const std::string &n)
{
    std::string why = unreadable(n, false);
    if (!why.empty())
        return why;
    if (n == "pc")
        return "the model keeps it for the program counter";
    if (n == "return_val")
        return "the model keeps it for the result of a function";
    if (n == "ret_")
        return "the model keeps it for the return of a function";
    if (n.rfind("par_", 0) == 0)
        return "the model keeps the names par_... for the parameters of functions";
    if (n.find("_x_") != std::string::npos)
        return "the model keeps the names holding _x_ for its own";
    if (n == "tamel_assertion")
        return "the translation keeps it for assertions";
    return "";
}

std::string tooLong(const std::string &name)
{
    return "the name " + name + " (with the prefixes the model adds, longer than " + std::to_string(LABEL) +
           " characters)";
}

// The length of a variable's longest label, with the prefix of a procedure
// instance in a function: a scalar's V and name, an array's declaration
// "a[0..N]" (one longer than its elements' names, "Va_x_N").
size_t labellength(const std::string &fname, bool inmain, const std::string &ident, long n)
{
    size_t prefix = inmain ? 0 : c2kinstanceprefix(fname).size();
    if (n > 0)
        return prefix + ident.size() + 5 + std::to_string(n - 1).size();
    return prefix + 1 + ident.size();
}

// One declaration of function f's section (or a parameter).
void declaration(problem &first, const var &v, const std::string &fname, bool inmain)
{
    std::string ident;
    long n;
    std::string name = c2ktrimmed(v.name);
    if (!declared(name, ident, n)) {
        note(first, v.line, "the declaration " + name);
        return;
    }
    std::string why = unreadable(ident);
    if (!why.empty())
        note(first, v.line, "the name " + ident + " (" + why + ")");
    else if (n > C2KARRAY)
        note(first, v.line, "the array " + name + " (more than " + std::to_string(C2KARRAY) + " elements)");
    else if (labellength(fname, inmain, ident, n) > LABEL)
        note(first, v.line, tooLong(ident));
}

bool iskeyword(const std::string &w)
{
    static const std::unordered_set<std::string> words = {
        "auto",   "break",  "case",     "char",   "const",    "continue", "default", "do",
        "double", "else",   "enum",     "extern", "float",    "for",      "goto",    "if",
        "int",    "long",   "register", "return", "short",    "signed",   "sizeof",  "static",
        "struct", "switch", "typedef",  "union",  "unsigned", "void",     "volatile", "while"};
    return words.count(w) > 0;
}

// Calls f(name) for every name of a C text that stands for a variable: not
// a keyword, not a called function, not a member after '.' or "->".
template <typename F>
void names(const std::string &t, F f)
{
    c2kwords(t, [&](const std::string &w, size_t b) {
        if (isdigitc(w[0]) || iskeyword(w))
            return;
        size_t after = t.find_first_not_of(" \t\n\r\v\f", b + w.size());
        size_t before = b == 0 ? std::string::npos : t.find_last_not_of(" \t\n\r\v\f", b - 1);
        bool call = after != std::string::npos && t[after] == '(';
        bool member = before != std::string::npos && (t[before] == '.' || (t[before] == '>' && before > 0 && t[before - 1] == '-'));
        if (!call && !member)
            f(w);
    });
}

// A declaration written as a statement (int y; inside a block), which the
// model's sections cannot declare.
bool blockdeclaration(const std::string &text)
{
    std::string t = c2ktrimmed(text);
    for (const char *w : {"int", "char"})
        if (t.compare(0, std::strlen(w), w) == 0 && (t.size() == std::strlen(w) || !isnamec(t[std::strlen(w)])))
            return true;
    return false;
}

// The statements of a function whose texts the model gets: every name in
// them must be one the function sees.
void statements(problem &first, const stm *n, const std::unordered_set<std::string> &visible)
{
    for (; n; n = n->right) {
        const std::string &kw = n->kw;
        if (kw == "=" && blockdeclaration(n->text)) {
            note(first, n->line, "the declaration " + c2ktrimmed(n->text) + " inside a block");
        } else if (kw == "=" || kw == "if" || kw == "while" || kw == "return") {
            names(n->text, [&](const std::string &w) {
                if (!visible.count(w))
                    note(first, n->line, "the undeclared name " + w);
            });
        }
        if (kw == "for" || kw == "switch" || kw == "case" || kw == "default")
            continue;  // not translated: the model never reads them
        statements(first, n->left, visible);
        if (kw != ";" && kw != "if")
            break;
    }
}

// A number past the model's widest int in an initialiser (a plain number
// there is written into the model as it stands).
void largenumbers(problem &first, const var &v)
{
    c2kwords(v.value, [&](const std::string &w, size_t) {
        bool digits = isdigits(w);
        if (digits && (w.size() > 10 || std::stoll(w) > C2KLARGEST))
            note(first, v.line, "the number " + w + " (the model's ints hold at most " + std::to_string(C2KLARGEST) + ")");
    });
}

} // namespace

void c2kwords(const std::string &t, const std::function<void(const std::string &, size_t)> &f)
{
    for (size_t i = 0; i < t.size();) {
        char c = t[i];
        if (c == '\'' || c == '"') {
            size_t e = i + 1;
            while (e < t.size() && t[e] != c)
                e += t[e] == '\\' && e + 1 < t.size() ? 2 : 1;
            i = e + 1;
        } else if (isnamec(c)) {
            size_t b = i;
            while (i < t.size() && (isnamec(t[i]) || (isdigitc(t[b]) && t[i] == '.')))
                i++;
            f(t.substr(b, i - b), b);
        } else {
            i++;
        }
    }
}

void c2knames(fun *first, const std::string &program, const std::vector<std::string> &macros)
{
    problem p;
    std::unordered_set<std::string> globals(macros.begin(), macros.end());
    globals.insert("stdin");
    std::string ident;
    long n;
    for (const var &v : first->vars)
        if (v.scope == '1' && declared(v.name, ident, n))
            globals.insert(ident);

    std::unordered_map<std::string, const fun *> defined;
    for (fun *f = first; f && f->next; f = f->next) {
        std::string fname = c2ktrimmed(f->name);
        bool inmain = ismain(f);
        std::string why = unreadable(fname, true);
        if (!why.empty())
            note(p, f->line, "the name " + fname + " of a function (" + why + ")");
        else if (labellength(fname, false, "pc", 0) > LABEL)
            note(p, f->line, "the name " + fname + " of a function (with the prefixes the model adds to its "
                             "variables, longer than " + std::to_string(LABEL) + " characters)");
        if (!defined.emplace(fname, f).second)
            note(p, f->line, "the second definition of the function " + fname);
        // The model's main section has no parameters.
        if (inmain)
            for (const var &v : f->params)
                note(p, v.line, "the parameter " + c2ktrimmed(v.name) + " of main");

        // Its declarations, each once in its section.
        std::vector<const var *> decls;
        if (!inmain)
            for (const var &v : f->params)
                decls.push_back(&v);
        for (const var *v : sectionvars(first, f))
            decls.push_back(v);
        std::unordered_map<std::string, const var *> seen;
        std::unordered_set<std::string> visible = globals;
        for (const var *v : decls) {
            declaration(p, *v, fname, inmain);
            if (!declared(v->name, ident, n))
                continue;
            visible.insert(ident);
            auto [at, fresh] = seen.emplace(ident, v);
            if (fresh)
                continue;
            const var *a = at->second, *b = v;
            int line = std::max(a->line, b->line);
            if (inmain && (a->scope == '1') != (b->scope == '1'))
                note(p, line, "the local " + ident + " of main, which shadows the global " + ident + ",");
            else if (a->scope == '1' && b->scope == '1')
                note(p, line, "the second declaration of the global " + ident);
            else
                note(p, line, "the second declaration of " + ident + " in " + fname);
        }
        // The names its initialisers and statements read, and the numbers
        // of the initialisers that the model takes as they are written.
        for (const var *v : decls)
            if (v->scope) {
                names(v->value, [&](const std::string &w) {
                    if (!(v->scope == '1' ? globals : visible).count(w))
                        note(p, v->line, "the undeclared name " + w);
                });
                largenumbers(p, *v);
            }
        statements(p, f->body, visible);
    }
    // The model's main section is main's: without it the model has none.
    if (!defined.count("main") && (!defined.empty() || !first->vars.empty())) {
        int line = first->next ? first->line : first->vars.front().line;
        if (!first->vars.empty())
            line = std::min(line, first->vars.front().line);
        note(p, line, "a program without a function main");
    }
    if (!p.what.empty())
        c2kerror(program + ":" + std::to_string(p.line) + ": " + p.what + " is not translated");
}
