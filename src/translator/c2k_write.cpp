// Translation of parsed KRC functions into the program-counter model: each
// function becomes one section whose variable `pc` numbers its statements,
// every statement a set of guarded assignments to `pc`, every assertion a
// SPEC property AG(!(pc=P)|(formula)).  Beside the model it writes the
// listing (the counter value of every statement) and the log of what it does
// not translate.  Called by the translator's entry (c2k.cpp).
#include "translator/c2k.h"

#include "base/util.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>

namespace {

// Appends a formatted line to an output text.
__attribute__((format(printf, 2, 3))) void put(std::string &out, const char *fmt, ...)
{
    va_list a, b;
    va_start(a, fmt);
    va_copy(b, a);
    int n = std::vsnprintf(nullptr, 0, fmt, a);
    va_end(a);
    size_t at = out.size();
    out.resize(at + n + 1);
    std::vsnprintf(out.data() + at, n + 1, fmt, b);
    va_end(b);
    out.resize(at + n);
}

// A decimal number at p (leading blanks and a sign allowed, reading stops at
// the first character that cannot continue it; none: 0), clamped to int.
int readint(const std::string &s, size_t p)
{
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\n' || s[p] == '\r' || s[p] == '\v' || s[p] == '\f'))
        p++;
    bool neg = p < s.size() && s[p] == '-';
    if (p < s.size() && (s[p] == '-' || s[p] == '+'))
        p++;
    long long v = 0;
    for (; p < s.size() && isdigitc(s[p]); p++)
        v = std::min<long long>(v * 10 + (s[p] - '0'), 1LL + INT_MAX);
    v = neg ? -v : v;
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// Each "&&", "||" and "==" loses its first character to a blank.
void cleanline(std::string &t)
{
    for (size_t i = 0; i + 1 < t.size(); i++)
        if ((t[i] == '&' || t[i] == '|' || t[i] == '=') && t[i + 1] == t[i])
            t[i++] = ' ';
}

// An identifier directly followed by '(' at the start of the text.
bool isfun(const std::string &t)
{
    size_t i = 0;
    while (i < t.size() && isnamec(t[i]))
        i++;
    return i > 0 && i < t.size() && t[i] == '(';
}

// A name that is an identifier directly followed by '[' and a number: the
// identifier and the number of elements.
bool isarray(const std::string &name, std::string &ident, long &n)
{
    size_t i = 0;
    while (i < name.size() && isnamec(name[i]))
        i++;
    if (i == 0 || i + 1 >= name.size() || name[i] != '[' || !isdigitc(name[i + 1]))
        return false;
    ident = name.substr(0, i);
    n = 0;
    for (size_t k = i + 1; k < name.size() && isdigitc(name[k]); k++)
        if ((n = n * 10 + (name[k] - '0')) > C2KARRAY)
            c2kerror("array " + name + " has more than " + std::to_string(C2KARRAY) + " elements");
    return true;
}

// Element k of an array's initialiser: for char the k-th character of its
// first string, otherwise the k-th item of its brace list; "0" when there is
// none.
std::string ktharrayvalue(const var &v, long k)
{
    if (v.type == "char") {
        size_t q = v.value.find('"');
        if (q == std::string::npos)
            return "0";
        size_t e = v.value.find('"', q + 1);
        size_t len = (e == std::string::npos ? v.value.size() : e) - q - 1;
        if (static_cast<size_t>(k) >= len)
            return "0";
        return std::string("'") + v.value[q + 1 + k] + "'";
    }
    size_t p = v.value.find('{');
    if (p == std::string::npos)
        return "0";
    p++;
    for (long i = 0; i < k; i++) {
        p = v.value.find(',', p);
        if (p == std::string::npos)
            return "0";
        p++;
    }
    return std::to_string(readint(v.value, p));
}

void c2var(var &v, std::string &out)
{
    if (v.value.empty())
        v.value = "0";
    std::string ident;
    long n;
    if (isarray(v.name, ident, n))
        put(out, "\t%s[0..%li]:\t%s;\n", ident.c_str(), n - 1, v.type.c_str());
    else
        put(out, "\t%s:\t%s;\n", v.name.c_str(), v.type.c_str());
}

void c2init(var &v, std::string &out)
{
    if (v.value.empty())
        v.value = "0";
    std::string ident;
    long n;
    if (!isarray(v.name, ident, n))
        put(out, "\t%s=%s;\n", v.name.c_str(), v.value.c_str());
    else
        for (long k = 0; k < n; k++)
            put(out, "\t%s[%li]=%s;\n", ident.c_str(), k, ktharrayvalue(v, k).c_str());
}

// The translation of one function.
struct c2kctx {
    fun *first;   // holds the registered assertions
    bool inmain;
    c2kout &out;
};

void registerat(c2kctx &c, stm *n, int P) { kk(n, P, true, c.first); }

void c2stm(c2kctx &c, stm *n, int P, int cont, int brk, int next, int ret);

// A sequence of cells from n at P.  Elements that need no counter value have
// their assertions registered where the next statement starts; the last
// statement that needs one goes on to next, and assertions after it are
// registered at its start.
void c2seq(c2kctx &c, stm *n, int P, int cont, int brk, int next, int ret)
{
    for (; n && n->kw == ";" && kk(n->left, P, false, c.first) == 0; n = n->right)
        registerat(c, n->left, P);
    if (!n || n->kw != ";") {
        c2stm(c, n, P, cont, brk, next, ret);
        return;
    }
    put(c.out.krc, "\t{\n");
    int V = P;
    int rest = kk(n, P, false, c.first);
    for (; n && n->kw == ";"; n = n->right) {
        stm *S = n->left;
        int k = kk(S, V, false, c.first);
        rest -= k;
        if (k == 0) {
            registerat(c, S, V);
        } else if (rest == 0) {
            registerat(c, n->right, V);
            c2stm(c, S, V, cont, brk, next, ret);
            break;
        } else {
            c2stm(c, S, V, cont, brk, V + k, ret);
            V += k;
        }
    }
    put(c.out.krc, "\t}\n");
}

void c2stm(c2kctx &c, stm *n, int P, int cont, int brk, int next, int ret)
{
    if (!n)
        return;
    if (n->kw == ";") {
        c2seq(c, n, P, cont, brk, next, ret);
        return;
    }
    std::string written = n->text;
    cleanline(n->text);
    const std::string &kw = n->kw;
    const char *text = n->text.c_str();
    std::string &M = c.out.krm, &L = c.out.krc;

    if (kw == "while") {
        // A body without counter values is run at the test itself: the loop
        // stays at P while the condition holds.
        int b = kk(n->left, P, false, c.first);
        if (b == 0)
            registerat(c, n->left, P);
        put(L, "pc=%i:\t%s (%s)\n", P, kw.c_str(), text);
        put(M, "\tpc=%i&(%s):\t(pc):=(%i);\n", P, text, b == 0 ? P : P + 1);
        c2stm(c, n->left, P + 1, P, next, P, ret);
        put(M, "\tpc=%i&!(%s):\t(pc):=(%i);\n", P, text, next);
    } else if (kw == "for" || kw == "switch" || kw == "case" || kw == "default") {
        // Not translated: control that reaches P stays there, and the
        // assertions inside are checked there.
        put(c.out.log, "IGNORED: %s\n", kw.c_str());
        registerat(c, n, P);
    } else if (kw == "break" || kw == "continue") {
        put(L, "pc=%i:\t%s;\n", P, kw.c_str());
        put(M, "\tpc=%i:\t(pc):=(%i);\n", P, kw == "break" ? brk : cont);
    } else if (kw == "return") {
        put(L, "pc=%i:\t%s %s;\n", P, kw.c_str(), text);
        // Main's return ends the program; main has no result to assign.
        if (c.inmain)
            put(M, "\tpc=%i:\t(pc):=(%i);\n", P, ret);
        else if (n->text.find_first_not_of(" \t\n\r\v\f") == std::string::npos)
            put(M, "\tpc=%i:\t(pc):=(%i)&RETURN;\n", P, ret);
        else
            put(M, "\tpc=%i:\t(pc,return_val):=(%i,%s)&RETURN;\n", P, ret, text);
    } else if (kw == "if") {
        // A branch without counter values is passed at the test: it goes
        // straight to next, and its assertions are checked at P.
        int t = kk(n->left, P, false, c.first);
        if (t == 0)
            registerat(c, n->left, P);
        put(M, "\tpc=%i&(%s):\t(pc):=(%i);\n", P, text, t == 0 ? next : P + 1);
        put(L, "pc=%i:\t%s (%s)\n", P, kw.c_str(), text);
        c2stm(c, n->left, P + 1, cont, brk, next, ret);
        if (!n->right) {
            put(M, "\tpc=%i&!(%s):\t(pc):=(%i);\n", P, text, next);
        } else {
            int E = P + 1 + t;
            int r = kk(n->right, P, false, c.first);
            if (r == 0)
                registerat(c, n->right, P);
            put(M, "\tpc=%i&!(%s):\t(pc):=(%i);\n", P, text, r == 0 ? next : E);
            put(L, "pc=%i:\telse \t\t\t/* !(%s) */\n", P, written.c_str());
            c2stm(c, n->right, E, cont, brk, next, ret);
        }
    } else if (kw == "=") {
        put(L, "pc=%i:\t%s;\n", P, text);
        size_t eq = n->text.find('=');
        if (eq == std::string::npos) {
            put(c.out.log, "IGNORED: %s\n", text);
            put(M, "\tpc=%i:\t(pc):=(%i);\n", P, next);
            return;
        }
        std::string lhs = n->text.substr(0, eq), rhs = n->text.substr(eq + 1);
        if (!isfun(rhs)) {
            put(M, "\tpc=%i:\t(pc,%s):=(%i,%s);\n", P, lhs.c_str(), next, rhs.c_str());
        } else if (rhs.size() > 4 && rhs.compare(0, 4, "getc") == 0 && rhs[4] == '(') {
            put(M, "\tpc=%i:\t(pc,%s):=(%i,*);\n", P, lhs.c_str(), next);
        } else {
            // The call takes the assigned variable as its last argument.
            size_t open = rhs.find('('), close = rhs.find(')');
            if (close != std::string::npos) {
                bool args = rhs.find_first_not_of(' ', open + 1) < close;
                if (args)
                    rhs[close] = ',';
                else
                    rhs.erase(close, 1);
            }
            put(M, "\tpc=%i:\t%s%s)&(pc):=(%i);\n", P, rhs.c_str(), lhs.c_str(), next);
        }
    } else if (kw == "tamel_assertion") {
        registerat(c, n, P);
    }
}

// Applies a whole-identifier replacement to every statement text of a
// specification entry.
void replacefsp(stm *n, const std::string &name, const std::string &replacement)
{
    for (; n; n = n->right) {
        replacestring(n->text, name, replacement);
        replacefsp(n->left, name, replacement);
    }
}

// The ASSUMPTION and GUARANTEE sections of a PROCEDURE from the first entry
// that names its function.
void checkfsp(fun *f, const std::vector<fun *> &entries, std::string &M)
{
    auto e = std::find_if(entries.begin(), entries.end(), [f](const fun *x) { return x->name == f->name; });
    if (e == entries.end())
        return;
    fun *entry = *e;
    for (size_t i = 0; i < f->params.size() && i < entry->params.size(); i++)
        replacefsp(entry->body, entry->params[i].name, f->params[i].value);
    replacefsp(entry->body, entry->type, "return_val");
    for (stm *n = entry->body; n && n->kw == ";"; n = n->right) {
        stm *S = n->left;
        if (S->kw == "ASSUMPTION") {
            put(M, "%s\n", S->kw.c_str());
            for (const var &p : f->params)
                put(M, "\t%s:%s;\n", p.value.c_str(), p.type.c_str());
            put(M, "\t%s:%s;\n", "return_val", f->type.c_str());
        } else if (S->kw == "GUARANTEE") {
            put(M, "%s\n", S->kw.c_str());
            for (const var &p : f->params)
                put(M, "\t%s=P(%s);\n", p.value.c_str(), p.value.c_str());
        } else {
            cleanline(S->text);
            put(M, "\t%s;\n", S->text.c_str());
        }
    }
}

} // namespace

int kk(stm *n, int P, bool reg, fun *first)
{
    int count = 0;
    for (; n; n = n->right) {
        const std::string &kw = n->kw;
        if (kw == ";") {
            count += kk(n->left, P, reg, first);
            continue;
        }
        if (kw == "while" || kw == "switch")
            count += 1 + kk(n->left, P, reg, first);
        else if (kw == "for")
            count += 3 + kk(n->left, P, reg, first);
        else if (kw == "case" || kw == "default")
            count += kk(n->left, P, reg, first);
        else if (kw == "break" || kw == "continue" || kw == "return" || kw == "=")
            count += 1;
        else if (kw == "if")
            count += 1 + kk(n->left, P, reg, first) + (n->right ? 1 + kk(n->right, P, reg, first) : 0);
        else if (kw == "tamel_assertion" && reg) {
            // The call's text is ("formula"): the formula without the
            // parenthesis and quote on each side.
            size_t s = n->text.find_first_not_of(" \t\n\r\v\f");
            std::string t = s == std::string::npos ? "" : n->text.substr(s);
            var a;
            a.type = std::to_string(P);
            a.value = t.size() >= 4 ? t.substr(2, t.size() - 4) : "";
            first->specs.push_back(std::move(a));
            n->kw.clear();
        }
        break;
    }
    return count;
}

void replacestring(std::string &text, const std::string &name, const std::string &replacement)
{
    if (name.empty())
        return;
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (!isnamec(text[i])) {
            out += text[i++];
        } else if (text.compare(i, name.size(), name) == 0 &&
                   (i + name.size() >= text.size() || !isnamec(text[i + name.size()]))) {
            out += replacement;
            i += name.size();
        } else {
            while (i < text.size() && isnamec(text[i]))
                out += text[i++];
        }
    }
    if (out.size() > C2KTEXT)
        c2klimit("specification text", C2KTEXT, out);
    text = std::move(out);
}

void c2fun(fun *first, const std::vector<fun *> &entries, c2kout &out)
{
    std::string &M = out.krm;
    size_t specat = std::string::npos;
    for (fun *f = first; f && f->next; f = f->next) {
        c2kctx c{first, f->name == "main", out};
        if (c.inmain) {
            put(M, "KRM\t%s\n", f->name.c_str());
        } else {
            put(M, "\nPROCEDURE %s(", f->name.c_str());
            for (var &p : f->params) {
                p.value = "par_" + p.name;
                put(M, "par_%s,", p.name.c_str());
            }
            put(M, "return_val)\n");
        }
        put(out.krc, "/**********************************************/\n");
        put(out.krc, "\t%s %s()\n", f->type.c_str(), f->name.c_str());
        int N = kk(f->body, 0, false, first);

        put(M, "VAR\n");
        if (!c.inmain)
            for (var &p : f->params)
                c2var(p, M);
        for (var &v : f->vars)
            c2var(v, M);
        put(M, "\t%s:\t%i..%i;\n", "pc", 0, N);

        put(M, "INIT\n");
        if (!c.inmain)
            for (var &p : f->params)
                c2init(p, M);
        for (var &v : f->vars)
            c2init(v, M);
        put(M, "\t%s=%i;\n", "pc", 0);

        put(M, "TRANS\n");
        c2stm(c, f->body, 0, 0, 0, N, N);
        if (c.inmain) {
            put(M, "\tpc=%i:\t(pc):=(%i);\n", N, N);
            put(M, "SPEC\n");
            if (specat == std::string::npos)
                specat = M.size();
        } else {
            put(M, "\tpc=%i:\t(pc):=(%i)&RETURN;\n", N, N);
            checkfsp(f, entries, M);
        }
    }
    // Main's SPEC section holds the assertions of every function, also of
    // those translated after main.
    if (specat != std::string::npos) {
        std::string spec;
        for (const var &a : first->specs)
            put(spec, "\tAG(!(pc=%s)|(%s));\n", a.type.c_str(), a.value.c_str());
        M.insert(specat, spec);
    }
}
