// The KRC parser: program texts and function-specification texts become
// `fun`, `var` and `stm` records.  Nothing is checked for meaning: the text
// is split at fixed delimiters and the pieces are kept as text.  Called by
// the translator's entry (c2k.cpp).
#include "translator/c2k.h"

#include "base/util.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>

fun *gff;

// The records live until the process ends; the pools keep them reachable.
static std::deque<stm> stmpool;
static std::deque<fun> funpool;

/* ---------------------------------------------------------------------
   Where the text is: source lines and assertion marks

   While a program is parsed, the marks of its assertion-file entries are
   handed out in text order: each parse step takes the marks that stand at
   or before the position it has reached.  The case bodies are parsed from
   a copy of their text, where positions are not the program's: no marks
   are taken there, and their statements get the line of the case.
   --------------------------------------------------------------------- */

static std::vector<size_t> linestarts;   // offsets where the lines begin
static const std::vector<c2kmark> *marks;
static size_t nextmark;
static int copyline;                     // nonzero while a copy is parsed

static int lineat(size_t p)
{
    if (copyline || linestarts.empty())
        return copyline;
    return static_cast<int>(std::upper_bound(linestarts.begin(), linestarts.end(), p) - linestarts.begin());
}

// The numbers of the marks not yet taken whose offset is at most p.
static std::vector<int> take(size_t p)
{
    std::vector<int> ids;
    for (; marks && !copyline && nextmark < marks->size() && (*marks)[nextmark].offset <= p; nextmark++)
        ids.push_back((*marks)[nextmark].id);
    return ids;
}

static void append(std::vector<int> &to, const std::vector<int> &ids) { to.insert(to.end(), ids.begin(), ids.end()); }

// The marks inside a statement's own text, which ends before e.
static void takeinner(stm *node, size_t e)
{
    if (e > 0)
        append(node->inner, take(e - 1));
}

stm *newstm() { return &stmpool.emplace_back(); }
fun *newfun() { return &funpool.emplace_back(); }

void c2kerror(const std::string &message)
{
    std::printf("ERROR:      %s\n", message.c_str());
    fatal("c2k");
}

void c2klimit(const char *what, size_t limit, const std::string &text)
{
    c2kerror(std::string(what) + " longer than " + std::to_string(limit) + " characters: " + text.substr(0, 40) + "...");
}

// A syntax error: the code and the rest of the text from the error.
[[noreturn]] static void syntax(int code, const std::string &t, size_t p)
{
    std::printf("UNKNOWN %i %s\n", code, p < t.size() ? t.c_str() + p : "");
    stoprun();
}

// Set while a program (not a specification file) is parsed: its path, for
// the messages that name its lines.
static bool inprogram;
static std::string programpath;

// A text past the limit of its record stops the translation; in a program
// the message names the line where the text begins (at) in C words ("a
// name", "a statement", ...).
static void pastlimit(const char *what, const char *cwords, size_t limit, const std::string &text, size_t at)
{
    if (!inprogram)
        c2klimit(what, limit, text);
    c2kerror(programpath + ":" + std::to_string(lineat(at)) + ": " + cwords + " longer than " + std::to_string(limit) +
             " characters (" + text.substr(0, 40) + "...) is not translated");
}

static std::string limited(std::string s, const char *what, size_t limit, size_t at)
{
    if (s.size() > limit) {
        const char *cwords = std::string(what) == "name" ? "a name" : std::string(what) == "initialiser" ? "an initialiser"
                                                                                                          : "a statement";
        pastlimit(what, cwords, limit, s, at);
    }
    return s;
}

/* ---------------------------------------------------------------------
   Lexical rules
   --------------------------------------------------------------------- */

static bool isws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The characters that end a keyword.
static bool isdelim(char c)
{
    return c == '\t' || c == '\n' || c == ' ' || c == '(' || c == ')' || c == ',' || c == ';' || c == '=' || c == '{' ||
           c == '}';
}

// The characters that end a plain token.
static bool istokenend(char c)
{
    return c == '(' || c == ')' || c == ',' || c == ';' || c == '=' || c == '{' || c == '}';
}

static bool at(const std::string &t, size_t p, const char *s) { return t.compare(p, std::char_traits<char>::length(s), s) == 0; }

static size_t skipline(const std::string &t, size_t p)
{
    size_t e = t.find('\n', p);
    return e == std::string::npos ? t.size() : e + 1;
}

size_t skipspace(const std::string &t, size_t p)
{
    for (;;) {
        while (p < t.size() && isws(t[p]))
            p++;
        if (at(t, p, "//") || at(t, p, "#")) {
            p = skipline(t, p);
        } else if (at(t, p, "/*")) {
            size_t e = t.find("*/", p + 2);
            p = e == std::string::npos ? t.size() : e + 2;
        } else {
            return p;
        }
    }
}

// The text at p begins with the keyword and a delimiter follows it.  A case
// label may also follow its keyword directly with its ':' ("default:").
static bool iskey(const std::string &t, size_t p, const char *kw, bool label = false)
{
    size_t n = std::char_traits<char>::length(kw);
    return at(t, p, kw) && p + n < t.size() && (isdelim(t[p + n]) || (label && t[p + n] == ':'));
}

// Skips a keyword and the space after it.
static size_t skipstring(const std::string &t, size_t p, const char *kw)
{
    return skipspace(t, p + std::char_traits<char>::length(kw));
}

// "int" or "char" when one stands at p (consumed, without the space after
// it), else the empty type.
static std::string typeword(const std::string &t, size_t &p)
{
    for (const char *w : {"int", "char"})
        if (iskey(t, p, w)) {
            p += std::char_traits<char>::length(w);
            return w;
        }
    return "";
}

// A token at p; space after it is skipped.  A string runs through its
// closing quote, a brace group through its matching brace; a plain token
// keeps its blanks.
static size_t gword(const std::string &t, size_t p, std::string &token)
{
    size_t s = p;
    if (p < t.size() && t[p] == '"') {
        size_t e = t.find('"', p + 1);
        p = e == std::string::npos ? t.size() : e + 1;
    } else if (p < t.size() && t[p] == '{') {
        int depth = 0;
        for (; p < t.size(); p++) {
            if (t[p] == '{')
                depth++;
            else if (t[p] == '}' && --depth == 0) {
                p++;
                break;
            }
        }
    } else {
        while (p < t.size() && !istokenend(t[p]))
            p++;
    }
    token = t.substr(s, p - s);
    return skipspace(t, p);
}

// Text from p up to the first of the stop characters outside quotes, or the
// end; the stop character is not consumed.
static size_t g2stm(const std::string &t, size_t p, const char *stops, std::string &text)
{
    size_t s = p;
    bool quoted = false;
    for (; p < t.size(); p++) {
        if (t[p] == '"')
            quoted = !quoted;
        else if (!quoted && std::char_traits<char>::find(stops, std::char_traits<char>::length(stops), t[p]))
            break;
    }
    text = limited(t.substr(s, p - s), "statement text", C2KTEXT, s);
    return p;
}

// The parenthesised text at p: the '(' through its matching ')', counting
// parentheses outside quotes only.
static size_t gcond(const std::string &t, size_t p, std::string &text)
{
    size_t s = p;
    bool quoted = false;
    int depth = 0;
    for (; p < t.size(); p++) {
        char c = t[p];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '(')
            depth++;
        else if (!quoted && c == ')' && --depth == 0) {
            p++;
            break;
        }
    }
    text = limited(t.substr(s, p - s), "statement text", C2KTEXT, s);
    return p;
}

// Skips through the next c (or to the end) and the space after it.
static size_t skip2c(const std::string &t, size_t p, char c)
{
    size_t e = t.find(c, p);
    return e == std::string::npos ? t.size() : skipspace(t, e + 1);
}

/* ---------------------------------------------------------------------
   Declarations and functions
   --------------------------------------------------------------------- */

static size_t gvarlist(const std::string &t, size_t p, const std::string &type, fun *rec, char scope)
{
    std::vector<var> items;
    while (p >= t.size() || t[p] != ';') {
        var v;
        v.type = type;
        v.scope = scope;
        v.line = lineat(p);
        size_t at = p;
        p = gword(t, p, v.name);
        limited(v.name, "name", C2KNAME, at);
        if (p < t.size() && t[p] == '=') {
            at = skipspace(t, p + 1);
            p = gword(t, at, v.value);
            limited(v.value, "initialiser", C2KTEXT, at);
        }
        if (p >= t.size() || (t[p] != ';' && t[p] != ','))
            syntax(2, t, p);
        if (t[p] == ',')
            p = skipspace(t, p + 1);
        items.push_back(std::move(v));
    }
    rec->vars.insert(rec->vars.end(), items.begin(), items.end());
    return skipspace(t, p + 1);
}

static size_t gparlist(const std::string &t, size_t p, fun *rec)
{
    if (p >= t.size() || t[p] != '(')
        syntax(3, t, p);
    p = skipspace(t, p + 1);
    if (p < t.size() && t[p] == ')')
        return skipspace(t, p + 1);
    for (;;) {
        var v;
        v.type = typeword(t, p);
        size_t at = skipspace(t, p);
        v.line = lineat(at);
        p = gword(t, at, v.name);
        limited(v.name, "name", C2KNAME, at);
        if (p >= t.size() || (t[p] != ')' && t[p] != ','))
            syntax(4, t, p);
        rec->params.push_back(std::move(v));
        if (t[p] == ')')
            return skipspace(t, p + 1);
        p = skipspace(t, p + 1);
    }
}

static size_t getfunstmlist(const std::string &t, size_t p, stm *node);

static size_t gfun(const std::string &t, size_t p, fun *rec)
{
    rec->line = lineat(p);
    size_t at = p;
    p = gword(t, p, rec->name);
    limited(rec->name, "name", C2KNAME, at);
    p = gparlist(t, p, rec);
    rec->body = newstm();
    // Assertions between the header and the body stand before the body's
    // first statement (as do those on its declaration lines).
    rec->body->pre = take(p);
    if (p >= t.size() || t[p] != '{')
        return getfunstm(t, p, rec->body);
    p = skipspace(t, p + 1);
    for (;;) {
        size_t q = p;
        std::string type = typeword(t, q);
        if (type.empty())
            break;
        p = gvarlist(t, skipspace(t, q), type, rec, '0');
    }
    p = getfunstmlist(t, p, rec->body);
    return p < t.size() ? skipspace(t, p + 1) : p;
}

// A ';' or the end comes before any '('.
static bool isvar(const std::string &t, size_t p)
{
    size_t e = t.find_first_of(";(", p);
    return e == std::string::npos || t[e] == ';';
}

// A '{' comes before the next ';' or the end.
static bool isfundef(const std::string &t, size_t p)
{
    size_t e = t.find_first_of(";{", p);
    return e != std::string::npos && t[e] == '{';
}

void gfunlist(const std::string &t, fun *first)
{
    fun *current = first;
    size_t p = skipspace(t, 0);
    while (p < t.size()) {
        append(first->outside, take(p));
        std::string type = typeword(t, p);
        p = skipspace(t, p);
        if (isvar(t, p)) {
            p = gvarlist(t, p, type, first, '1');
        } else if (isfundef(t, p)) {
            current->type = type;
            p = gfun(t, p, current);
            current->next = newfun();
            current = current->next;
        } else {
            p = skip2c(t, p, ';');
        }
    }
    append(first->outside, take(std::string::npos));
}

fun *file2fun(const std::string &text, const std::vector<c2kmark> &m, const std::string &path)
{
    inprogram = true;
    programpath = path;
    linestarts = {0};
    for (size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', p + 1))
        linestarts.push_back(p + 1);
    marks = &m;
    nextmark = 0;
    gff = newfun();
    gfunlist(text, gff);
    marks = nullptr;
    linestarts.clear();
    inprogram = false;
    return gff;
}

/* ---------------------------------------------------------------------
   Statements
   --------------------------------------------------------------------- */

// Statements into node, made a chain of sequence cells, until a '}' or the
// end; an immediate '}' leaves node empty.  The '}' is not consumed.
static size_t getfunstmlist(const std::string &t, size_t p, stm *node)
{
    while (p < t.size() && t[p] != '}') {
        node->kw = ";";
        node->left = newstm();
        p = getfunstm(t, p, node->left);
        node->right = newstm();
        node = node->right;
    }
    // The node that ends the block holds the assertions at its end.
    node->line = lineat(p);
    append(node->pre, take(p));
    return p;
}

// A block text: the '{', its statements and the '}' (when there is one).
static size_t gblock(const std::string &t, size_t p, stm *node)
{
    p = getfunstmlist(t, skipspace(t, p + 1), node);
    return p < t.size() ? skipspace(t, p + 1) : p;
}

// The text from p up to, outside quotes, the first "case", stop2 or '}' (as
// plain character sequences) or the end, enclosed in braces and parsed as a
// block into node.  Returns the position where the collection stopped,
// after space.
static size_t gcase(const std::string &t, size_t p, const char *stop2, stm *node)
{
    size_t s = p;
    bool quoted = false;
    for (; p < t.size(); p++) {
        if (t[p] == '"')
            quoted = !quoted;
        else if (!quoted && (t[p] == '}' || at(t, p, "case") || at(t, p, stop2)))
            break;
    }
    std::string block = "{" + t.substr(s, p - s) + "}";
    if (block.size() + 1 > C2KBLOCK) {
        if (!inprogram)
            c2klimit("case body or specification entry with its braces", C2KBLOCK - 1, block);
        pastlimit("case body or specification entry with its braces", "a case body", C2KBLOCK - 3, t.substr(s, p - s), s);
    }
    int outer = copyline;
    copyline = lineat(s) ? lineat(s) : 1;
    gblock(block, 0, node);
    copyline = outer;
    return skipspace(t, p);
}

// Guards the nesting of statements in each other.
namespace {
struct nesting {
    static inline int depth = 0;
    nesting()
    {
        if (++depth > C2KDEPTH)
            c2kerror("statements nested deeper than " + std::to_string(C2KDEPTH));
    }
    ~nesting() { depth--; }
};
} // namespace

size_t getfunstm(const std::string &t, size_t p, stm *node)
{
    nesting guard;
    node->line = lineat(p);
    append(node->pre, take(p));
    if (p < t.size() && t[p] == '{')
        return gblock(t, p, node);

    for (const char *kw : {"while", "for", "switch", "if"}) {
        if (!iskey(t, p, kw))
            continue;
        node->kw = kw;
        p = skipstring(t, p, kw);
        if (p < t.size() && t[p] == '(') {
            p = gcond(t, p, node->text);
            takeinner(node, p);
            p = skipspace(t, p);
        }
        node->left = newstm();
        p = getfunstm(t, p, node->left);
        if (node->kw == "if" && iskey(t, p, "else")) {
            // Assertions between the then-branch and the "else" stand
            // before the else-branch.
            node->right = newstm();
            node->right->pre = take(p);
            p = getfunstm(t, skipstring(t, p, "else"), node->right);
        }
        return p;
    }
    for (const char *kw : {"case", "default"}) {
        if (!iskey(t, p, kw, true))
            continue;
        node->kw = kw;
        p = g2stm(t, skipstring(t, p, kw), ":", node->text);
        if (p < t.size())
            p = skipspace(t, p + 1);
        node->left = newstm();
        p = gcase(t, p, "default", node->left);
        takeinner(node, p);
        return p;
    }
    for (const char *kw : {"break", "continue"}) {
        if (!iskey(t, p, kw))
            continue;
        node->kw = kw;
        p = skipstring(t, p, kw);
        if (p < t.size() && t[p] == ';')
            p++;
        takeinner(node, p);
        return skipspace(t, p);
    }
    for (const char *kw : {"return", "tamel_assertion"}) {
        if (!iskey(t, p, kw))
            continue;
        node->kw = kw;
        p = g2stm(t, skipstring(t, p, kw), ";", node->text);
        takeinner(node, p);
        return p < t.size() ? skipspace(t, p + 1) : p;
    }
    for (const char *kw : {"ASSUMPTION", "GUARANTEE"}) {
        if (!iskey(t, p, kw))
            continue;
        node->kw = kw;
        return skipstring(t, p, kw);
    }
    node->kw = "=";
    p = g2stm(t, p, ";}", node->text);
    takeinner(node, p);
    return p < t.size() && t[p] == ';' ? skipspace(t, p + 1) : p;
}

/* ---------------------------------------------------------------------
   Function-specification entries
   --------------------------------------------------------------------- */

// One entry after its keyword "FUNCTION": the result name, '=', the function
// name, its parameters and its statements up to the next entry.
static size_t fspfun(const std::string &t, size_t p, fun *rec)
{
    p = gword(t, skipstring(t, p, "FUNCTION"), rec->type);
    limited(rec->type, "result name", C2KRESULT, p);
    if (p >= t.size() || t[p] != '=')
        syntax(7, t, p);
    p = gword(t, skipspace(t, p + 1), rec->name);
    limited(rec->name, "name", C2KNAME, p);
    p = gparlist(t, p, rec);
    rec->body = newstm();
    return gcase(t, p, "FUNCTION", rec->body);
}

std::vector<fun *> file2fsp(const std::string &text)
{
    std::vector<fun *> entries;
    size_t p = skipspace(text, 0);
    while (iskey(text, p, "FUNCTION")) {
        entries.push_back(newfun());
        p = fspfun(text, p, entries.back());
    }
    return entries;
}
