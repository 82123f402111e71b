// Translation of parsed KRC functions into the program-counter model: each
// function becomes one section whose variable `pc` numbers its statements,
// every statement a set of guarded assignments to `pc`, every assertion a
// SPEC property AG(!(pc=P)|(formula)).  Beside the model it writes the
// listing (the counter value of every statement) and the log of what it does
// not translate.  Called by the translator's entry (c2k.cpp).
#include "translator/c2k.h"

#include "base/tree.h"
#include "base/util.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>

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

/* ---------------------------------------------------------------------
   Where assertions are checked

   The translation walks each function once.  Besides the model lines it
   keeps, per function, the control graph of the counter values (the
   targets of each value's transitions), the statements it does not
   translate (control that reaches them stays there, while the program goes
   on past them), and the calls it makes.  Each assertion is carried along
   until the walk reaches the first statement that has a counter value of
   its own; it is placed at that value (with the condition of the branch or
   loop body it stands in, when that has no value of its own).  After the
   walk, the assertions of main whose value the model may reach by another
   way than the program does are taken back, with the reason.
   --------------------------------------------------------------------- */

using ids = std::vector<int>;

// An assertion placed at a counter value of main, checked there unless the
// excuse (empty: none) holds.
struct placed {
    int id;
    int P;
    std::string excuse;  // the condition under which the check is void, or ""
};

// A statement that is not translated at value P; the program goes on at
// next, the model does not.
struct untranslated {
    int P, next, line;
};

// A call at value P that goes on at next.
struct callsite {
    int P, next, line;
    std::string callee;
};

// What the walk of one function leaves.
struct fungraph {
    std::string name;
    std::vector<std::vector<int>> succ;  // targets per counter value 0..N
    std::vector<untranslated> skipped;
    std::vector<callsite> calls;
    bool hasreturn = false;
};

// A place where the program computes what the model cannot (see
// stopbelow).
struct belowsite {
    int line;
    std::string what;
    std::string state;  // main: the states of main where it happens
    int flag;           // another function: the value of the flag that says so
    std::string kind;   // what happens there, in C words
    std::string value;  // main: an expression whose value there is named, or ""
    bool atstart;       // main: an initialiser, found in the states main starts in
    size_t section = 0; // the function's place among the model's sections (main's is 0)
};

// The translation of one function.
struct c2kctx {
    bool inmain;
    c2kout &out;
    fungraph &g;
    std::vector<placed> &at;   // main's placed assertions, in order
    std::vector<belowsite> &below;
    int N = 0;                 // the function's end value
    size_t section = 0;        // its place among the model's sections
    std::unordered_set<std::string> chars;  // the names of its char variables (globals included)
    const fun *funs = nullptr;  // every function of the program (the list of the parse)
    std::map<std::string, long> arrays;     // its arrays (globals included) and their sizes
    bool charfun = false;      // the function returns a char
    std::unordered_set<std::string> locals;  // a function's own variables and parameters (main: none)
    std::string prefix;        // a function's instance prefix (main: "")
};

// The flag of main that a function sets where one of its values goes below
// 0 (the number of the place), and the model stays there.
const char *const NEGFLAG = "neg_x_";

std::string basename(const std::string &name) { return c2ktrimmed(name.substr(0, name.find('['))); }

// A value that a char receives: where it may be above 127, C keeps
// another value there.
void charvalue(const std::string &value, const std::string &what, std::vector<c2ksub> &subs)
{
    std::string t = c2ktrimmed(value);
    bool small = (t.size() < 4 && t.find_first_not_of("0123456789") == std::string::npos && std::stoi("0" + t) <= 127) ||
                 (t.size() >= 3 && t.front() == '\'' && t.back() == '\'');
    if (!small)
        subs.push_back(c2kplace(what, "(" + value + ")>127", c2ksub::CHAR));
}

// Where a char is assigned a value above 127.
void charrange(c2kctx &c, const std::string &target, const std::string &value, const std::string &what,
               std::vector<c2ksub> &subs)
{
    if (c.chars.count(basename(target)))
        charvalue(value, what, subs);
}

// The arguments of a call that go to char parameters: the function's
// state could not hold one above 127, and the call would not be taken.
void charparams(c2kctx &c, const c2kstatement &st, std::vector<c2ksub> &subs)
{
    const fun *f = c.funs;
    while (f && f->next && f->name != st.callee)
        f = f->next;
    if (!f || !f->next)
        return;
    for (size_t i = 0; i < f->params.size() && i < st.args.size(); i++)
        if (c2ktrimmed(f->params[i].type) == "char")
            charvalue(st.args[i], c2ktrimmed(f->params[i].name) + "=" + st.args[i], subs);
}

// A char's initial value above 127, which no state holds: the variable
// starts at 0 instead, and the place is reached wherever the function starts.
void charinit(c2kctx &c, const std::string &target, std::string &value, const std::string &what,
              std::vector<c2ksub> &subs)
{
    std::string t = c2ktrimmed(value);
    if (!c.chars.count(basename(target)))
        return;
    if (!t.empty() && t.size() < 10 && t.find_first_not_of("0123456789") == std::string::npos && std::stol(t) > 127) {
        value = "0";
        subs.push_back(c2kplace(what, "", c2ksub::CHAR));
    } else {
        // A value computed at the start, which may be above 127: the model
        // starts with it modulo 128 (so that the function has a state to
        // start in), and the place is found where the function starts.
        size_t places = subs.size();
        charrange(c, target, value, what, subs);
        if (subs.size() > places)
            value = "(" + value + ")%128";
    }
}

void edge(c2kctx &c, int P, int target)
{
    if (P >= 0 && static_cast<size_t>(P) < c.g.succ.size())
        c.g.succ[P].push_back(target);
}

// Records why an assertion is not checked (the first reason given).  Every
// assertion of a function other than main has the same one: main's
// properties speak of main's counter, not of the function's.
void unchecked(c2kctx &c, int id, const std::string &why)
{
    std::string &u = c.out.assertions[id].unchecked;
    if (!u.empty())
        return;
    u = c.inmain ? why : "it stands in function " + c2ktrimmed(c.g.name) + ", and only the assertions of main are checked";
}

void unchecked(c2kctx &c, const ids &v, const std::string &why)
{
    for (int id : v)
        unchecked(c, id, why);
}

void place(c2kctx &c, const ids &v, int P, const std::string &excuse = "")
{
    for (int id : v) {
        if (c.inmain)
            c.at.push_back({id, P, excuse});
        else
            unchecked(c, id, "");
    }
}

// A construct of the statement at `line` that the model cannot compute as
// the program does stops the translation.
[[noreturn]] void untranslatable(c2kctx &c, int line, const std::string &what)
{
    c2kerror(c.out.program + ":" + std::to_string(line) + ": " + what + " is not translated");
}

// What happens at a place, in C words.
std::string placewords(const c2ksub &s)
{
    switch (s.k) {
    case c2ksub::CHAR:
        return "a value outside the range of char";
    case c2ksub::INDEX:
        return "an index out of the bounds of " + s.array;
    case c2ksub::DIVZERO:
        return "a division by zero";
    case c2ksub::BELOW:
        break;
    }
    return "a value below 0";
}

// The expression whose value is named with a place: an index that is no
// number.
std::string placevalue(const c2ksub &s)
{
    std::string t = c2ktrimmed(s.indexc);
    return s.k == c2ksub::INDEX && !isdigits(t) ? t : "";
}

// The places of an expression with the bounds of its arrays: an index is a
// place where it exceeds the last element (it is never below 0 where no
// value has gone below 0 before); a number within the bounds is none, and
// neither is the index of a name that is no array.
std::vector<c2ksub> outofbounds(const std::map<std::string, long> &arrays, const std::vector<c2ksub> &subs)
{
    std::vector<c2ksub> out;
    for (c2ksub s : subs) {
        if (s.k == c2ksub::INDEX) {
            auto a = arrays.find(s.array);
            if (a == arrays.end())
                continue;
            long last = a->second - 1;
            const std::string &i = s.index;
            bool number = i.size() < 10 && isdigits(i);
            if (number && last >= 0 && std::stol(i) <= last)
                continue;
            std::string beyond;
            if (!number && last >= 0) {
                bool word = std::all_of(i.begin(), i.end(), isnamec);
                beyond = (word ? i : "(" + i + ")") + ">" + std::to_string(last);
            }
            s.cond = beyond.empty() ? (s.cond.empty() ? "1=1" : s.cond)
                                    : (s.cond.empty() ? beyond : s.cond + "&" + beyond);
        }
        out.push_back(s);
    }
    return out;
}

// The label an instance of the function gives a name of its section: a
// local takes the instance prefix, and each index group is written back
// with a bracket pair around every operation, its names renamed alike.
std::string instancelabel(const c2kctx &c, const std::string &label);

void instancewrite(const c2kctx &c, const tree *n, std::string &out)
{
    for (; n; n = n->right) {
        if (n->left) {
            out += '(';
            instancewrite(c, n->left, out);
            out += n->label;
            instancewrite(c, n->right, out);
            out += ')';
            return;
        }
        out += n->label[0] >= 'a' && n->label[0] <= 'z' ? instancelabel(c, n->label) : n->label;
    }
}

std::string instancelabel(const c2kctx &c, const std::string &label)
{
    size_t open = label.find('[');
    std::string name = label.substr(0, open);
    std::string out = (c.locals.count(name) ? c.prefix : "") + name;
    while (open != std::string::npos && open < label.size()) {
        size_t close = open + 1;
        for (int depth = 1; close < label.size(); close++)
            if (label[close] == '[')
                depth++;
            else if (label[close] == ']' && --depth == 0)
                break;
        tree *t = nullptr;
        std::string index = label.substr(open + 1, close - open - 1);
        out += '[';
        if (string2treetry(index, &t))
            instancewrite(c, t, out);
        else
            out += index;
        treefree(t);
        out += ']';
        open = close + 1;
    }
    return out;
}

// An array element whose label in the model would be longer than the
// model's labels (in a function, `c` not null, with the prefixes of its
// instance): the C text of the element, or "".
std::string toolongelement(const c2kctx *c, const std::vector<c2ksub> &subs)
{
    auto blankless = [](std::string t) {
        std::erase_if(t, isspacec);
        return t;
    };
    for (const c2ksub &s : subs) {
        if (s.k != c2ksub::INDEX)
            continue;
        // The model may get the index as C writes it or as the translation
        // writes it anew: the longer counts.
        std::string model = s.array + "[" + blankless(s.index) + "]";
        size_t length = std::max(model.size(), s.array.size() + 2 + blankless(s.indexc).size());
        if (length <= C2KLABEL && c && !c->inmain)
            length = instancelabel(*c, model).size();
        if (length > C2KLABEL)
            return s.array + "[" + c2ktrimmed(s.indexc) + "]";
    }
    return "";
}

std::string toolongwords(const std::string &element)
{
    return "the array element " + element + " (with the prefixes the model adds, longer than " +
           std::to_string(C2KLABEL) + " characters)";
}

// The places of a statement at P where the program computes what the model
// cannot (a value below 0, a char above 127) or takes a step the model
// cannot take (an index out of bounds, a division by 0).  Each is recorded,
// so that run control can tell whether the model reaches it.  Where the
// program gets there the statement's transitions are not taken (the text
// returned, "&!(...)", goes into their guards): in main the model stays at
// P, in another function the flag of main records the place, when it is
// still clear, and the function ends; so a place the model reaches is one
// the program reaches too.  Without `block` (an initialiser, found in the
// states the function starts in, `atstart`; a read of the input, which may
// give -1 whenever it runs; `cond` empty: always) the places are recorded
// and the transitions stay as they are.
std::string stopbelow(c2kctx &c, int P, int line, const std::vector<c2ksub> &all, bool block = true,
                      bool atstart = false)
{
    std::string element = toolongelement(&c, all);
    if (!element.empty())
        untranslatable(c, line, toolongwords(element));
    std::vector<c2ksub> subs = outofbounds(c.arrays, all);
    if (subs.empty())
        return "";
    std::string any;
    for (const c2ksub &s : subs) {
        belowsite site{line, s.what, "", 0, placewords(s), c.inmain ? placevalue(s) : "", atstart && c.inmain,
                       c.section};
        std::string cond = s.cond.empty() ? "" : "(" + s.cond + ")";
        if (c.inmain) {
            site.state = "pc=" + std::to_string(P) + (cond.empty() ? "" : "&" + cond);
        } else {
            site.flag = 1 + static_cast<int>(std::count_if(c.below.begin(), c.below.end(),
                                                           [](const belowsite &b) { return b.flag > 0; }));
            put(c.out.krm, "\tpc=%i%s&%s=0:\t(pc,%s):=(%i,%i);\n", P, cond.empty() ? "" : ("&" + cond).c_str(),
                NEGFLAG, NEGFLAG, c.N, site.flag);
        }
        c.below.push_back(site);
        any += (any.empty() ? "" : "|") + cond;
    }
    if (!block)
        return "";
    if (subs.size() > 1)
        any = "(" + any + ")";
    if (c.inmain)
        put(c.out.krm, "\tpc=%i&%s:\t(pc):=(%i);\n", P, any.c_str(), P);
    else
        put(c.out.krm, "\tpc=%i&%s&!(%s=0):\t(pc):=(%i);\n", P, any.c_str(), NEGFLAG, c.N);
    return "&!" + any;
}

// The model's text of a condition, return value or argument, or the
// translation stops.
c2kexpr modeltext(c2kctx &c, stm *n, const std::string &written, c2kread how)
{
    c2kexpr e = c2kexpression(written, n->text, how);
    if (!e.error.empty())
        untranslatable(c, n->line, e.error);
    return e;
}

// An initial value in the model's words: a plain number as it is read, any
// other expression as c2kexpression gives it, with its subtractions.
std::string initialvalue(c2kctx &c, const var &v, const std::string &item, std::vector<c2ksub> &subs)
{
    std::string t = c2ktrimmed(item);
    if (t.empty())
        return "0";
    if (t.find_first_not_of("0123456789") == std::string::npos && (t.size() == 1 || t[0] != '0'))
        return item;
    c2kexpr e = c2kexpression(item, item, C2KNUMBER);
    if (!e.error.empty())
        untranslatable(c, v.line, e.error);
    subs.insert(subs.end(), e.subs.begin(), e.subs.end());
    return e.text;
}

// Element k of an array's initialiser: the k-th character of its first
// string (a char array), otherwise the k-th item of its brace list; "0" when
// there is none.
std::string ktharrayvalue(c2kctx &c, const var &v, long k, std::vector<c2ksub> &subs)
{
    size_t q = v.value.find('"');
    if (v.type == "char" && q != std::string::npos) {
        size_t e = v.value.find('"', q + 1);
        size_t len = (e == std::string::npos ? v.value.size() : e) - q - 1;
        if (static_cast<size_t>(k) >= len)
            return "0";
        std::string ch = std::string("'") + v.value[q + 1 + k] + "'";
        c2kexpr x = c2kexpression(ch, ch, C2KNUMBER);
        if (!x.error.empty())
            untranslatable(c, v.line, x.error);
        return x.text;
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
    size_t e = v.value.find_first_of(",}", p);
    std::string item = v.value.substr(p, e == std::string::npos ? std::string::npos : e - p);
    std::string t = c2ktrimmed(item);
    if (t.find_first_not_of("0123456789") == std::string::npos)
        return std::to_string(readint(item, 0));
    return initialvalue(c, v, item, subs);
}

// The initial lines of a variable; the subtractions of its initialiser go
// to `below`, with its line.
void c2init(c2kctx &c, var &v, std::string &out, std::vector<std::pair<int, c2ksub>> &below)
{
    std::vector<c2ksub> subs;
    if (v.value.empty())
        v.value = "0";
    std::string ident;
    long n;
    if (!isarray(v.name, ident, n)) {
        // A parameter's value is its formal parameter.
        std::string value = v.scope ? initialvalue(c, v, v.value, subs) : v.value;
        if (v.scope)
            charinit(c, v.name, value, c2ktrimmed(v.name) + "=" + c2ktrimmed(v.value), subs);
        put(out, "\t%s=%s;\n", v.name.c_str(), value.c_str());
    } else {
        for (long k = 0; k < n; k++) {
            std::string value = ktharrayvalue(c, v, k, subs);
            charinit(c, ident, value, ident + "[" + std::to_string(k) + "]=" + c2ktrimmed(value), subs);
            put(out, "\t%s[%li]=%s;\n", ident.c_str(), k, value.c_str());
        }
    }
    for (const c2ksub &s : subs)
        below.push_back({v.line, s});
}

// A tamel_assertion call written in the program becomes an assertion of its
// own: the call's text is ("formula"), the formula is what stands between
// the parenthesis and quote on each side.
int callassertion(c2kctx &c, stm *n)
{
    std::string t = c2ktrimmed(n->text);
    c.out.assertions.push_back({t.size() >= 4 ? t.substr(2, t.size() - 4) : "", n->line, ""});
    n->kw.clear();
    return static_cast<int>(c.out.assertions.size()) - 1;
}

// Moves every assertion inside a statement to `to`, in text order; those
// inside a statement's own text are not checked, unless `all` takes them
// too.
void collect(c2kctx &c, stm *n, ids &to, bool all = false)
{
    for (; n; n = n->kw == ";" ? n->right : nullptr) {
        to.insert(to.end(), n->pre.begin(), n->pre.end());
        n->pre.clear();
        if (all)
            to.insert(to.end(), n->inner.begin(), n->inner.end());
        else
            unchecked(c, n->inner, "it stands inside the text of a statement");
        n->inner.clear();
        if (n->kw == "tamel_assertion")
            to.push_back(callassertion(c, n));
        collect(c, n->left, to, all);
        if (n->kw != ";")
            collect(c, n->right, to, all);
    }
}

ids c2stm(c2kctx &c, stm *n, int P, int cont, int brk, int next, int ret, ids before);

// A sequence of cells from n at P, with the assertions that stand before
// it.  Elements that need no counter value pass their assertions on to the
// next statement; the last statement that needs one goes on to next.
// Returns the assertions at the end of the sequence.
ids c2seq(c2kctx &c, stm *n, int P, int cont, int brk, int next, int ret, ids pend)
{
    for (; n && n->kw == ";" && kk(n->left) == 0; n = n->right) {
        pend.insert(pend.end(), n->pre.begin(), n->pre.end());
        n->pre.clear();
        collect(c, n->left, pend);
    }
    if (!n || n->kw != ";")
        return c2stm(c, n, P, cont, brk, next, ret, std::move(pend));
    put(c.out.krc, "\t{\n");
    int V = P;
    int rest = kk(n);
    for (; n && n->kw == ";"; n = n->right) {
        pend.insert(pend.end(), n->pre.begin(), n->pre.end());
        n->pre.clear();
        stm *S = n->left;
        int k = kk(S);
        rest -= k;
        if (k == 0) {
            collect(c, S, pend);
        } else if (rest == 0) {
            pend = c2stm(c, S, V, cont, brk, next, ret, std::move(pend));
            collect(c, n->right, pend);
            put(c.out.krc, "\t}\n");
            return pend;
        } else {
            pend = c2stm(c, S, V, cont, brk, V + k, ret, std::move(pend));
            V += k;
        }
    }
    put(c.out.krc, "\t}\n");
    collect(c, n, pend);
    return pend;
}

// Translates the statement n that starts at value P, with the assertions
// that stand before it; returns those that stand after the last statement
// inside n that has a counter value (a block's end, or all of them when n
// has none).
ids c2stm(c2kctx &c, stm *n, int P, int cont, int brk, int next, int ret, ids before)
{
    if (!n)
        return before;
    before.insert(before.end(), n->pre.begin(), n->pre.end());
    n->pre.clear();
    unchecked(c, n->inner, "it stands inside the text of a statement");
    n->inner.clear();
    if (n->kw == ";")
        return c2seq(c, n, P, cont, brk, next, ret, std::move(before));
    std::string written = n->text;
    cleanline(n->text);
    const std::string &kw = n->kw;
    const char *text = n->text.c_str();
    std::string &M = c.out.krm, &L = c.out.krc;

    if (kw == "while") {
        place(c, before, P);
        c2kexpr cond = modeltext(c, n, written, C2KCONDITION);
        const char *ktext = cond.text.c_str();
        std::string stop = stopbelow(c, P, n->line, cond.subs);
        // A body without counter values is run at the test itself: the loop
        // stays at P while the condition holds, and the body's assertions
        // are checked there when it holds.
        int b = kk(n->left);
        if (b == 0) {
            ids body;
            collect(c, n->left, body);
            place(c, body, P, "!(" + cond.text + ")");
        }
        put(L, "pc=%i:\t%s (%s)\n", P, kw.c_str(), text);
        put(M, "\tpc=%i%s&(%s):\t(pc):=(%i);\n", P, stop.c_str(), ktext, b == 0 ? P : P + 1);
        edge(c, P, b == 0 ? P : P + 1);
        ids end = c2stm(c, n->left, P + 1, P, next, P, ret, {});
        unchecked(c, end, "it stands at the end of a loop body, which has no counter value of its own");
        put(M, "\tpc=%i%s&!(%s):\t(pc):=(%i);\n", P, stop.c_str(), ktext, next);
        edge(c, P, next);
    } else if (kw == "for" || kw == "switch" || kw == "case" || kw == "default") {
        // Not translated: control that reaches P stays there, while the
        // program would go on through the statement and past it.
        place(c, before, P);
        put(c.out.log, "IGNORED: %s\n", kw.c_str());
        ids inside = n->inner;
        n->inner.clear();
        collect(c, n->left, inside, true);
        collect(c, n->right, inside, true);
        unchecked(c, inside,
                  "it stands inside a " + std::string(kw == "for" ? "for" : "switch") + " statement, which is not translated");
        c.g.skipped.push_back({P, next, n->line});
    } else if (kw == "break" || kw == "continue") {
        place(c, before, P);
        put(L, "pc=%i:\t%s;\n", P, kw.c_str());
        put(M, "\tpc=%i:\t(pc):=(%i);\n", P, kw == "break" ? brk : cont);
        edge(c, P, kw == "break" ? brk : cont);
    } else if (kw == "return") {
        place(c, before, P);
        put(L, "pc=%i:\t%s %s;\n", P, kw.c_str(), text);
        bool value = n->text.find_first_not_of(" \t\n\r\v\f") != std::string::npos;
        c2kexpr result = value ? modeltext(c, n, written, C2KNUMBER) : c2kexpr{};
        // A char function returns its value as a char: C keeps one above
        // 127 as another, which the caller's variable does not get.
        if (value && c.charfun && !c.inmain)
            charvalue(result.text, "return " + c2ktrimmed(written), result.subs);
        std::string stop = stopbelow(c, P, n->line, result.subs);
        // Main's return ends the program; main has no result to assign.
        if (c.inmain)
            put(M, "\tpc=%i%s:\t(pc):=(%i);\n", P, stop.c_str(), ret);
        else if (!value)
            put(M, "\tpc=%i:\t(pc):=(%i)&RETURN;\n", P, ret);
        else
            put(M, "\tpc=%i%s:\t(pc,return_val):=(%i,%s)&RETURN;\n", P, stop.c_str(), ret, result.text.c_str());
        edge(c, P, ret);
        c.g.hasreturn = true;
    } else if (kw == "if") {
        place(c, before, P);
        c2kexpr cond = modeltext(c, n, written, C2KCONDITION);
        const char *ktext = cond.text.c_str();
        std::string stop = stopbelow(c, P, n->line, cond.subs);
        // A branch without counter values is passed at the test: it goes
        // straight to next, and its assertions are checked at P when the
        // branch is taken.
        int t = kk(n->left);
        if (t == 0) {
            ids branch;
            collect(c, n->left, branch);
            place(c, branch, P, "!(" + cond.text + ")");
        }
        put(M, "\tpc=%i%s&(%s):\t(pc):=(%i);\n", P, stop.c_str(), ktext, t == 0 ? next : P + 1);
        edge(c, P, t == 0 ? next : P + 1);
        put(L, "pc=%i:\t%s (%s)\n", P, kw.c_str(), text);
        ids end = c2stm(c, n->left, P + 1, cont, brk, next, ret, {});
        unchecked(c, end, "it stands at the end of a branch, which has no counter value of its own");
        if (!n->right) {
            put(M, "\tpc=%i%s&!(%s):\t(pc):=(%i);\n", P, stop.c_str(), ktext, next);
            edge(c, P, next);
        } else {
            int E = P + 1 + t;
            int r = kk(n->right);
            if (r == 0) {
                ids branch;
                collect(c, n->right, branch);
                place(c, branch, P, cond.text);
            }
            put(M, "\tpc=%i%s&!(%s):\t(pc):=(%i);\n", P, stop.c_str(), ktext, r == 0 ? next : E);
            edge(c, P, r == 0 ? next : E);
            put(L, "pc=%i:\telse \t\t\t/* !(%s) */\n", P, written.c_str());
            end = c2stm(c, n->right, E, cont, brk, next, ret, {});
            unchecked(c, end, "it stands at the end of a branch, which has no counter value of its own");
        }
    } else if (kw == "=") {
        place(c, before, P);
        put(L, "pc=%i:\t%s;\n", P, text);
        edge(c, P, next);
        size_t eq = n->text.find('=');
        c2kstatement st;
        if (eq != std::string::npos) {
            st = c2kstatementread(written, n->text);
            if (!st.error.empty())
                untranslatable(c, n->line, st.error);
        }
        if (st.k == c2kstatement::EXPRESSION) {
            put(c.out.log, "IGNORED: %s\n", text);
            put(M, "\tpc=%i:\t(pc):=(%i);\n", P, next);
            // An empty statement does nothing; any other expression (a call,
            // an increment) does something the model leaves out.
            if (!c2ktrimmed(n->text).empty())
                c.g.skipped.push_back({P, next, n->line});
            return {};
        }
        const char *lhs = st.target.c_str();
        if (st.k == c2kstatement::ASSIGN) {
            charrange(c, st.target, st.value, c2ktrimmed(written), st.subs);
            std::string stop = stopbelow(c, P, n->line, st.subs);
            put(M, "\tpc=%i%s:\t(pc,%s):=(%i,%s);\n", P, stop.c_str(), lhs, next, st.value.c_str());
        } else if (st.k == c2kstatement::GETC) {
            // The read value may be -1 (the end of the input), which the
            // model cannot hold.
            std::vector<c2ksub> subs = st.subs;
            std::string stop = stopbelow(c, P, n->line, subs);
            stopbelow(c, P, n->line, {c2kplace(st.what, "")}, false);
            put(M, "\tpc=%i%s:\t(pc,%s):=(%i,*);\n", P, stop.c_str(), lhs, next);
        } else {
            // The value comes back through the procedure's result, which
            // the model cannot keep in a char when it is above 127 (C keeps
            // another value there): the step would not be taken at all.
            if (c.chars.count(basename(st.target)))
                untranslatable(c, n->line, "a char assigned the value of a call (" + c2ktrimmed(written) + ")");
            c.g.calls.push_back({P, next, n->line, st.callee});
            charparams(c, st, st.subs);
            std::string stop = stopbelow(c, P, n->line, st.subs);
            if (!st.rewritten) {
                // The call takes the assigned variable as its last argument.
                std::string rhs = n->text.substr(eq + 1);
                size_t open = rhs.find('('), close = rhs.find(')');
                if (close != std::string::npos) {
                    bool args = rhs.find_first_not_of(' ', open + 1) < close;
                    if (args)
                        rhs[close] = ',';
                    else
                        rhs.erase(close, 1);
                }
                put(M, "\tpc=%i%s:\t%s%s)&(pc):=(%i);\n", P, stop.c_str(), rhs.c_str(), lhs, next);
            } else {
                std::string call = st.callee + "(";
                for (const std::string &a : st.args)
                    call += a + ",";
                put(M, "\tpc=%i%s:\t%s%s)&(pc):=(%i);\n", P, stop.c_str(), call.c_str(), lhs, next);
            }
        }
    } else if (kw == "tamel_assertion") {
        before.push_back(callassertion(c, n));
        return before;
    } else {
        // ASSUMPTION, GUARANTEE, an empty node: nothing to translate.
        return before;
    }
    return {};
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
            // A formula that C and the model group alike keeps its text.
            std::string written = S->text;
            cleanline(S->text);
            c2kexpr f = c2kexpression(written, S->text, C2KCONDITION);
            put(M, "\t%s;\n", f.error.empty() ? f.text.c_str() : S->text.c_str());
        }
    }
}

} // namespace

int kk(const stm *n)
{
    int count = 0;
    for (; n; n = n->right) {
        const std::string &kw = n->kw;
        if (kw == ";") {
            count += kk(n->left);
            continue;
        }
        if (kw == "while" || kw == "switch")
            count += 1 + kk(n->left);
        else if (kw == "for")
            count += 3 + kk(n->left);
        else if (kw == "case" || kw == "default")
            count += kk(n->left);
        else if (kw == "break" || kw == "continue" || kw == "return" || kw == "=")
            count += 1;
        else if (kw == "if")
            count += 1 + kk(n->left) + (n->right ? 1 + kk(n->right) : 0);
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

namespace {

// The counter values reachable from the given ones.
std::vector<bool> reachable(const fungraph &g, const std::vector<int> &from)
{
    std::vector<bool> seen(g.succ.size(), false);
    std::vector<int> todo;
    for (int v : from)
        if (v >= 0 && static_cast<size_t>(v) < seen.size() && !seen[v]) {
            seen[v] = true;
            todo.push_back(v);
        }
    while (!todo.empty()) {
        int v = todo.back();
        todo.pop_back();
        for (int w : g.succ[v])
            if (w >= 0 && static_cast<size_t>(w) < seen.size() && !seen[w]) {
                seen[w] = true;
                todo.push_back(w);
            }
    }
    return seen;
}

// The functions by name.
struct program {
    std::vector<fungraph> funs;
    const fungraph *find(const std::string &name) const
    {
        for (const fungraph &g : funs)
            if (c2ktrimmed(g.name) == c2ktrimmed(name))
                return &g;
        return nullptr;
    }
};

// A function whose translation may get stuck where the program would go
// on: the model reaches a statement it does not translate, or calls such a
// function (or one the program does not define).  Gives the line of that
// statement (the call's line for an undefined function), or 0 when the
// function runs as the program does.  There is no recursion here: it is
// refused before.
int stuckline(const program &p, const fungraph &g, std::unordered_map<const fungraph *, int> &memo)
{
    auto known = memo.find(&g);
    if (known != memo.end())
        return known->second;
    int line = 0;
    std::vector<bool> live = reachable(g, {0});
    for (const untranslated &u : g.skipped)
        if (!line && live[u.P])
            line = u.line;
    for (const callsite &k : g.calls) {
        if (line || !live[k.P])
            continue;
        const fungraph *callee = p.find(k.callee);
        line = callee ? stuckline(p, *callee, memo) : k.line;
    }
    memo[&g] = line;
    return line;
}

// A function that can reach a call of itself is refused: each call makes a
// new instance of the procedure, so the model would never be done.
void norecursion(const program &p)
{
    for (const fungraph &start : p.funs) {
        std::vector<const fungraph *> todo = {&start};
        std::unordered_set<const fungraph *> seen;
        while (!todo.empty()) {
            const fungraph *g = todo.back();
            todo.pop_back();
            for (const callsite &k : g->calls) {
                const fungraph *callee = p.find(k.callee);
                if (callee == &start)
                    c2kerror("recursive function: " + c2ktrimmed(start.name));
                if (callee && seen.insert(callee).second)
                    todo.push_back(callee);
            }
        }
    }
}

// The first name of a formula that is not among `visible`, or "".
std::string invisible(const std::string &f, const std::unordered_set<std::string> &visible)
{
    std::string first;
    c2kwords(f, [&](const std::string &w, size_t) {
        if (first.empty() && !isdigitc(w[0]) && !visible.count(w))
            first = w;
    });
    return first;
}

// The SPEC lines of main's assertions that the model checks where they
// stand; the others get their reason.
std::string mainspecs(const program &p, const fungraph &m, fun *mainfun, fun *first, std::vector<placed> &at,
                      c2kout &out, const std::vector<std::string> &macros, std::vector<belowsite> &below,
                      const std::map<std::string, long> &arrays)
{
    // The values the model may reach by another way than the program does:
    // those after a statement it does not translate, or after a call of a
    // function that may get stuck.
    std::unordered_map<const fungraph *, int> memo;
    std::vector<int> tainted(m.succ.size(), 0);  // the line of the cause, 0: none
    auto taint = [&](int from, int line) {
        std::vector<bool> r = reachable(m, {from});
        for (size_t v = 0; v < r.size(); v++)
            if (r[v] && !tainted[v])
                tainted[v] = line;
    };
    for (const untranslated &u : m.skipped)
        taint(u.next, u.line);
    for (const callsite &k : m.calls) {
        const fungraph *callee = p.find(k.callee);
        if (int line = callee ? stuckline(p, *callee, memo) : k.line)
            taint(k.next, line);
    }

    std::unordered_set<std::string> visible = {"TRUE", "FALSE"};
    visible.insert(macros.begin(), macros.end());
    for (const var *v : sectionvars(first, mainfun))
        visible.insert(c2ktrimmed(v->name.substr(0, v->name.find('['))));

    std::string spec;
    for (const placed &a : at) {
        c2kassertion &x = out.assertions[a.id];
        if (!x.unchecked.empty())
            continue;
        if (a.P >= 0 && static_cast<size_t>(a.P) < tainted.size() && tainted[a.P]) {
            x.unchecked = "control can get there past a statement that is not translated (line " +
                          std::to_string(tainted[a.P]) + ")";
            continue;
        }
        std::string name = invisible(x.formula, visible);
        if (!name.empty()) {
            x.unchecked = "it names " + name + ", which is not a variable of main";
            continue;
        }
        c2kexpr f = c2kexpression(x.formula, x.formula, C2KFORMULA);
        if (f.error.empty())
            if (std::string element = toolongelement(nullptr, f.subs); !element.empty())
                f.error = toolongwords(element);
        if (!f.error.empty()) {
            x.unchecked = f.error + " is not translated";
            continue;
        }
        // Its places (subtractions, indices, divisions) are found in the
        // states where the formula is checked.
        for (const c2ksub &s : outofbounds(arrays, f.subs))
            below.push_back({x.line, s.what, "pc=" + std::to_string(a.P) + "&(" + s.cond + ")", 0, placewords(s),
                             placevalue(s), false, 0});
        if (a.excuse.empty())
            put(spec, "\tAG(!(pc=%i)|(%s));\n", a.P, f.text.c_str());
        else
            put(spec, "\tAG(!(pc=%i)|%s|(%s));\n", a.P, a.excuse.c_str(), f.text.c_str());
        out.specs++;
        // The registered assertion, as the first record keeps it.
        var v;
        v.type = std::to_string(a.P);
        v.value = x.formula;
        first->specs.push_back(std::move(v));
    }
    return spec;
}

// The functions in the order of their sections: main first (the model
// begins with its section), then the others as the program defines them.
std::vector<fun *> sectionorder(fun *first)
{
    std::vector<fun *> order;
    for (fun *f = first; f && f->next; f = f->next)
        if (ismain(f))
            order.push_back(f);
    for (fun *f = first; f && f->next; f = f->next)
        if (!ismain(f))
            order.push_back(f);
    return order;
}

} // namespace

// The blank that the parser keeps after a name ("int main () ...") does not
// make another function.
bool ismain(const fun *f) { return c2ktrimmed(f->name) == "main"; }

std::vector<var *> sectionvars(fun *first, fun *f)
{
    // The first record holds the globals (scope '1') beside the locals of
    // the first function; the globals are main's variables.
    std::vector<var *> vs;
    bool inmain = ismain(f);
    if (inmain && f != first)
        for (var &v : first->vars)
            if (v.scope == '1')
                vs.push_back(&v);
    for (var &v : f->vars)
        if (f != first || inmain || v.scope != '1')
            vs.push_back(&v);
    return vs;
}

void c2fun(fun *first, const std::vector<fun *> &entries, c2kout &out, const std::vector<std::string> &macros)
{
    std::string &M = out.krm;
    size_t specat = std::string::npos, varat = 0, initat = 0;
    program p;
    std::vector<placed> at;
    std::vector<belowsite> below;
    fun *mainfun = nullptr;
    size_t mainindex = 0;
    std::map<std::string, long> mainarrays;
    for (fun *f : sectionorder(first)) {
        p.funs.emplace_back();
        fungraph &g = p.funs.back();
        g.name = f->name;
        c2kctx c{ismain(f), out, g, at, below, 0, p.funs.size() - 1, {}, first, {}, false, {}, {}};
        c.charfun = c2ktrimmed(f->type) == "char";
        if (!c.inmain) {
            c.prefix = c2kinstanceprefix(c2ktrimmed(f->name));
            for (const var &v : f->params)
                c.locals.insert(basename(v.name));
            for (const var *v : sectionvars(first, f))
                c.locals.insert(basename(v->name));
        }
        for (const std::vector<var> *vs : {&first->vars, &f->vars, &f->params})
            for (const var &v : *vs)
                if (vs != &first->vars || v.scope == '1' || f == first) {
                    if (c2ktrimmed(v.type) == "char")
                        c.chars.insert(basename(v.name));
                    std::string ident;
                    long n;
                    if (isarray(v.name, ident, n))
                        c.arrays[ident] = n;
                }
        if (c.inmain) {
            mainfun = f;
            mainindex = p.funs.size() - 1;
            mainarrays = c.arrays;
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
        int N = kk(f->body);
        c.N = N;
        g.succ.assign(static_cast<size_t>(N) + 1, {});

        put(M, "VAR\n");
        if (!c.inmain)
            for (var &p : f->params)
                c2var(p, M);
        std::vector<var *> vars = sectionvars(first, f);
        for (var *v : vars)
            c2var(*v, M);
        put(M, "\t%s:\t%i..%i;\n", "pc", 0, N);
        if (c.inmain && !varat)
            varat = M.size();

        put(M, "INIT\n");
        std::vector<std::pair<int, c2ksub>> initsubs;
        if (!c.inmain)
            for (var &p : f->params)
                c2init(c, p, M, initsubs);
        for (var *v : vars)
            c2init(c, *v, M, initsubs);
        put(M, "\t%s=%i;\n", "pc", 0);
        if (c.inmain && !initat)
            initat = M.size();

        put(M, "TRANS\n");
        // The places of an initialiser are found in the states where the
        // function starts.
        for (const auto &[line, sub] : initsubs)
            stopbelow(c, 0, line, {sub}, false, true);
        ids end = c2stm(c, f->body, 0, 0, 0, N, N, {});
        // The end of main is its end value, unless a return reaches it too.
        if (c.inmain && !g.hasreturn)
            place(c, end, N);
        else
            unchecked(c, end, "it stands at the end of main, which a return statement reaches too");
        edge(c, N, N);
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
    for (int id : first->outside)
        if (out.assertions[id].unchecked.empty())
            out.assertions[id].unchecked = "it stands outside every function";
    norecursion(p);
    if (specat == std::string::npos || !mainfun)
        return;
    // Main's SPEC section: its assertions that the model checks where they
    // stand, in the order they were placed; then, in the order of their
    // lines, one property per place the model cannot represent, which says
    // that the model does not get there (run control checks those apart
    // from the assertions).
    std::string spec = mainspecs(p, p.funs[mainindex], mainfun, first, at, out, macros, below, mainarrays);
    int flags = static_cast<int>(std::count_if(below.begin(), below.end(), [](const belowsite &b) { return b.flag > 0; }));
    // Main's places first, then each function's, in the order of their
    // lines (with main defined first: the order of the lines).
    std::stable_sort(below.begin(), below.end(), [](const belowsite &a, const belowsite &b) {
        return a.section != b.section ? a.section < b.section : a.line < b.line;
    });
    for (const belowsite &b : below) {
        std::string state = b.flag > 0 ? std::string(NEGFLAG) + "=" + std::to_string(b.flag)
                                       : flags > 0 ? b.state + "&" + NEGFLAG + "=0" : b.state;
        // A read of the input in main is found where main reaches it: run
        // control makes that property itself, so that the model of a
        // program that reads its input stays as it was.
        if (b.flag == 0 && b.state.find('&') == std::string::npos) {
            out.below.push_back({b.line, b.what, true, b.kind, state, b.value, b.atstart});
            continue;
        }
        put(spec, "\tAG(!(%s));\n", state.c_str());
        out.below.push_back({b.line, b.what, b.flag == 0, b.kind, "", b.value, b.atstart});
    }
    M.insert(specat, spec);
    if (flags > 0) {
        // The flag the other functions set, declared in main.
        for (fun *f = first; f && f->next; f = f->next)
            for (const std::vector<var> *vs : {&f->vars, &f->params})
                for (const var &v : *vs)
                    if (c2ktrimmed(v.name) == NEGFLAG)
                        c2kerror(std::string("the name ") + NEGFLAG + " is kept for the translation");
        out.clear = std::string(NEGFLAG) + "=0";
        M.insert(initat, "\t" + out.clear + ";\n");
        M.insert(varat, "\t" + std::string(NEGFLAG) + ":\t0.." + std::to_string(flags) + ";\n");
    }
}
