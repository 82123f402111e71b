// Text layer of the model language: character scanners, substitution
// primitives, list splitters, and the whole-text passes that clean a model
// before it is split into sections (comments, DEFINE, process-instance names,
// enumerated types, for-loops). Called by the module layer; every fatal error
// goes through fatal(tag).
#include "text/moddef.h"

#include "base/util.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const char keywords[10][10] = {"MODULE", "PROC",  "DEFINE",   "KRM", "VAR",
                               "INIT",   "TRANS", "FAIRNESS", "INV", "SPEC"};
const int32_t klengths[10] = {6, 4, 6, 3, 3, 4, 5, 8, 3, 4};

static const std::size_t npos = std::string::npos;

// ---- Character classes ------------------------------------------------------

// Atom characters; also the word characters of whole-word matching.
static bool isvarch(char c) { return isnamec(c) || c == '.'; }
static bool iswordch(char c) { return isvarch(c) || c == '[' || c == ']'; }
static bool isapch(char c) { return iswordch(c) || c == '<' || c == '=' || c == '>'; }

static std::size_t skipblanks(const std::string &t, std::size_t p)
{
    while (p < t.size() && isspacec(t[p]))
        p++;
    return p;
}

// True when `word` begins at position p of t.
static bool startsat(const std::string &t, std::size_t p, const char *word)
{
    return p <= t.size() && t.compare(p, std::strlen(word), word) == 0;
}

template <class Pred>
static std::size_t copyrun(const std::string &t, std::size_t p, std::string &out, Pred inclass)
{
    p = skipblanks(t, p);
    std::size_t b = p;
    while (p < t.size() && inclass(t[p]))
        p++;
    out.assign(t, b, p - b);
    return p;
}

// ---- Whole file -------------------------------------------------------------

std::string MODfile2string(const std::string &path)
{
    // The driver has checked the file; one that still cannot be read gives
    // nothing.  A NUL byte would end the text early for everything that
    // reads it as a C string, so the model would be read only in part.
    std::string s;
    filetext(path, s);
    if (std::size_t z = s.find('\0'); z != npos) {
        std::fprintf(stderr, "NUL byte in the model file at offset %zu\n", z);
        fatal("NUL byte");
    }
    return s;
}

// ---- Scanners -----------------------------------------------------------------

std::size_t getTXTline(const std::string &t, std::size_t pos, std::string &out)
{
    out.clear();
    std::size_t i = std::min(pos, t.size());
    while (i < t.size() && t[i] != '\n') {
        if (t[i] == '\\') {
            // continuation: drop the backslash and the character after it
            i += 2;
            if (i >= t.size() || t[i] == '\n')
                break;
        }
        out += t[i++];
    }
    return std::min(i, t.size());
}

std::size_t getTXTatom(const std::string &t, std::size_t pos, std::string &out)
{
    return copyrun(t, pos, out, isnamec);
}

std::size_t getTXTvar(const std::string &t, std::size_t pos, std::string &out)
{
    return copyrun(t, pos, out, isvarch);
}

std::size_t getTXTword(const std::string &t, std::size_t pos, std::string &out)
{
    return copyrun(t, pos, out, iswordch);
}

std::size_t getTXTatomicp(const std::string &t, std::size_t pos, std::string &out)
{
    out.clear();
    if (pos >= t.size())
        return t.size();
    std::size_t b = pos;
    while (b > 0 && isapch(t[b]))
        b--;
    if (!isapch(t[b]))
        b++;
    std::size_t e = b;
    while (e < t.size() && isapch(t[e]))
        e++;
    out.assign(t, b, e - b);
    return e;
}

bool isArray(const std::string &t) { return t.find('[') != npos; }

std::size_t move2word(const std::string &t, const std::string &pattern)
{
    if (pattern.empty() || pattern.size() > t.size())
        return npos;
    return t.find(pattern);
}

// ---- Substitution ----------------------------------------------------------------

// Next occurrence of the pattern at or after `from`; with `whole`, only an
// occurrence not glued to a letter, digit or "_" on either side.
static std::size_t findmatch(const std::string &t, const std::string &pat, std::size_t from, bool whole)
{
    std::size_t p = t.find(pat, from);
    if (!whole)
        return p;
    while (p != npos) {
        std::size_t e = p + pat.size();
        if ((p == 0 || !isnamec(t[p - 1])) && (e >= t.size() || !isnamec(t[e])))
            return p;
        p = t.find(pat, p + 1);
    }
    return npos;
}

// The substitution all passes share. The result is built in a string that
// grows as needed; a text that would grow past MODTEXTMAX (or past its own
// length, when it is already longer) ends the run with `tag`.
static TXTpass substitute(std::string text, const std::string &pat, const std::string &rep, bool whole,
                       const char *tag)
{
    if (pat.empty())
        return {std::move(text), false};
    std::size_t hit = findmatch(text, pat, 0, whole);
    if (hit == npos)
        return {std::move(text), false};
    const std::size_t limit = std::max(MODTEXTMAX, text.size());
    std::string out;
    out.reserve(std::min(limit, text.size() + (rep.size() > pat.size() ? 4 * rep.size() : 0)));
    std::size_t from = 0;
    while (hit != npos) {
        out.append(text, from, hit - from);
        if (out.size() + rep.size() > limit)
            fatal(tag);
        out.append(rep);
        from = hit + pat.size();
        hit = findmatch(text, pat, from, whole);
    }
    if (out.size() + (text.size() - from) > limit)
        fatal(tag);
    out.append(text, from, npos);
    return {std::move(out), true};
}

TXTpass rmREPanyone(std::string text, const std::string &pattern, const std::string &replacement)
{
    return substitute(std::move(text), pattern, replacement, false, "model text too long");
}

TXTpass rmDEFone(std::string text, const std::string &pattern, const std::string &replacement)
{
    return substitute(std::move(text), pattern, replacement, true, "model text too long");
}

// ---- Delimiter and keyword copies ----------------------------------------------------

// Copy up to `delim` at bracket depth 0. Sets `found`; without it the copy is
// the whole rest of the text and the end is returned.
static std::size_t untilchar(const std::string &t, std::size_t pos, std::string &out, char delim, bool &found)
{
    pos = std::min(pos, t.size());
    int round = 0, curly = 0;
    for (std::size_t i = pos; i < t.size(); i++) {
        char c = t[i];
        if (c == delim && round == 0 && curly == 0) {
            out.assign(t, pos, i - pos);
            found = true;
            return i + 1;
        }
        if (c == '(')
            round++;
        else if (c == ')')
            round--;
        else if (c == '{')
            curly++;
        else if (c == '}')
            curly--;
    }
    out.assign(t, pos, npos);
    found = false;
    return t.size();
}

std::size_t getTXTuntilchar(const std::string &t, std::size_t pos, std::string &out, char delim)
{
    bool found;
    std::size_t p = untilchar(t, pos, out, delim, found);
    if (!found && (out.empty() || out.back() != delim))
        fatal("getTXTuntilchar");
    return p;
}

std::size_t getTXTuntilcharorend(const std::string &t, std::size_t pos, std::string &out, char delim)
{
    bool found;
    return untilchar(t, pos, out, delim, found);
}

bool keywordat(const std::string &t, std::size_t p, int j)
{
    // "PROCEDURE" ends a section as "PROC" does.
    return wordat(t, p, keywords[j]) || (j == 1 && wordat(t, p, "PROCEDURE"));
}

std::size_t getTXTuntilkeys(const std::string &t, std::size_t pos, std::string &out, int k)
{
    k = std::clamp(k, 0, 10);
    std::size_t i = std::min(pos, t.size());
    for (; i < t.size(); i++) {
        bool hit = false;
        // A keyword begins with an upper-case letter after no name character.
        if (t[i] >= 'A' && t[i] <= 'Z' && (i == 0 || !isnamec(t[i - 1])))
            for (int j = 0; j < k && !hit; j++)
                hit = keywordat(t, i, j);
        if (hit)
            break;
    }
    out.assign(t, std::min(pos, t.size()), i - std::min(pos, t.size()));
    return i;
}

// ---- List splitters -----------------------------------------------------------------

static int splitlist(const std::string &t, std::vector<std::string> &items, char sep, bool strict)
{
    items.clear();
    std::size_t p = skipblanks(t, 0);
    for (;;) {
        std::string item;
        bool found;
        p = untilchar(t, p, item, sep, found);
        if (!found && strict && (item.empty() || item.back() != sep))
            fatal("getTXTuntilchar");
        items.push_back(std::move(item));
        if (!found)
            return (int)items.size();
        p = skipblanks(t, p);
        if (p >= t.size())
            return (int)items.size();
    }
}

int getTXTanylist(const std::string &t, std::vector<std::string> &items, char sep)
{
    return splitlist(t, items, sep, false);
}

int getTXTanyliststrict(const std::string &t, std::vector<std::string> &items, char sep)
{
    return splitlist(t, items, sep, true);
}

template <class Pred>
static int namelist(const std::string &t, std::vector<std::string> &items, char sep, Pred inclass,
                    const char *tag)
{
    items.clear();
    std::size_t p = skipblanks(t, 0);
    for (;;) {
        std::string name;
        p = copyrun(t, p, name, inclass);
        items.push_back(std::move(name));
        p = skipblanks(t, p);
        if (p >= t.size() || t[p] == ')')
            return (int)items.size();
        if (t[p] != sep) {
            std::printf("%s\n", t.c_str() + p + 1);
            fatal(tag);
        }
        p++;
    }
}

int getTXTwordlist(const std::string &t, std::vector<std::string> &items, char sep)
{
    return namelist(t, items, sep, iswordch, "missing delimeter word-list");
}

int getTXTatomlist(const std::string &t, std::vector<std::string> &items, char sep)
{
    return namelist(t, items, sep, isnamec, "missing delimeter atom-list");
}

std::string joinTXT(const std::string &a, char c, const std::string &b)
{
    std::string s;
    s.reserve(a.size() + b.size() + 5);
    s += '(';
    s += a;
    s += ')';
    s += c;
    s += '(';
    s += b;
    s += ')';
    return s;
}

// ---- Substitution tables ---------------------------------------------------------------

// Adds one (pattern, replacement) pair to a pass's table, within the table's limits.
static void addpair(std::vector<std::string> &pats, std::vector<std::string> &reps, std::string pat,
                    std::string rep, const char *fulltag, const char *longtag)
{
    if (pats.size() >= MODTABLEMAX)
        fatal(fulltag);
    if (pat.size() > MODENTRYMAX || rep.size() > MODENTRYMAX)
        fatal(longtag);
    pats.push_back(std::move(pat));
    reps.push_back(std::move(rep));
}

std::string rmDEF0(std::string text, const std::vector<std::string> &patterns,
                   const std::vector<std::string> &replacements)
{
    for (std::size_t i = patterns.size(); i-- > 0;)
        text = rmDEFone(std::move(text), patterns[i], replacements[i]).text;
    return text;
}

// ---- Comments ---------------------------------------------------------------------------

std::string rmCOM(std::string t)
{
    std::size_t i = 0;
    while (i + 1 < t.size()) {
        if (t[i] == '/' && t[i + 1] == '/') {
            while (i < t.size() && t[i] != '\n')
                t[i++] = ' ';
        } else if (t[i] == '/' && t[i + 1] == '*') {
            // A comment that never closes would swallow the rest of the
            // model unseen.
            std::size_t close = t.find("*/", i + 2);
            if (close == npos) {
                std::fprintf(stderr, "comment opened with /* is never closed: %.40s\n", t.c_str() + i);
                fatal("comment");
            }
            std::size_t end = close + 2;
            std::fill(t.begin() + i, t.begin() + end, ' ');
            i = end;
        } else {
            i++;
        }
    }
    return t;
}

// ---- DEFINE section -------------------------------------------------------------------------

// Position of the DEFINE keyword, when one begins before the first VAR.
static std::size_t findDEFINE(const std::string &t)
{
    for (std::size_t i = 0; i < t.size(); i++) {
        if (wordat(t, i, "DEFINE"))
            return i;
        if (wordat(t, i, "VAR"))
            return npos;
    }
    return npos;
}

int getdefinitions(const std::string &t, std::vector<std::string> &names, std::vector<std::string> &values)
{
    names.clear();
    values.clear();
    std::size_t d = findDEFINE(t);
    if (d == npos)
        return 0;
    std::size_t p = d + 6;
    for (;;) {
        p = skipblanks(t, p);
        if (p >= t.size() || wordat(t, p, "VAR"))
            break;
        std::size_t b = p;
        while (p < t.size() && iswordch(t[p]))
            p++;
        std::string name(t, b, p - b);
        p = skipblanks(t, p);
        if (p >= t.size() || t[p] != '=')
            fatal("missing = in DEFINE");
        p = skipblanks(t, p + 1);
        std::string value;
        p = getTXTline(t, p, value);
        addpair(names, values, std::move(name), std::move(value), "DEFINE table full", "DEFINE entry too long");
    }
    return (int)names.size();
}

std::string removedefinitions(std::string t)
{
    std::size_t d = findDEFINE(t);
    if (d == npos)
        return t;
    std::size_t end = findword(t, "VAR", d);
    if (end == npos)
        end = t.size();
    for (std::size_t i = d; i < end; i++)
        if (t[i] != '\n')
            t[i] = ' ';
    return t;
}

std::string rmDEF(std::string text)
{
    std::vector<std::string> names, values;
    getdefinitions(text, names, values);
    text = removedefinitions(std::move(text));
    return rmDEF0(std::move(text), names, values);
}

// ---- Process-instance names ------------------------------------------------------------------

int getpdefinitions(const std::string &t, std::vector<std::string> &names, std::vector<std::string> &flatnames)
{
    names.clear();
    flatnames.clear();
    std::size_t d = npos;
    for (std::size_t i = 0; i < t.size() && d == npos; i++) {
        if (wordat(t, i, "PROC"))
            d = i;
        else if (wordat(t, i, "MODULE"))
            return 0;
    }
    if (d == npos)
        return 0;
    std::string part;
    getTXTuntilkeys(t, d + 4, part, 10);
    std::vector<std::string> items;
    getTXTanylist(part, items, ';');
    for (const std::string &item : items) {
        // The instance name ends at ":" or at a blank.
        std::size_t e = 0;
        while (e < item.size() && item[e] != ':' && !isspacec(item[e]))
            e++;
        std::string name(item, 0, e);
        std::string flat;
        for (char c : name) {
            if (c == '[')
                flat += "_x_";
            else if (c != ']')
                flat += c;
        }
        addpair(names, flatnames, std::move(name), std::move(flat), "PROC table full", "PROC entry too long");
    }
    return (int)names.size();
}

std::string rmPDEF(std::string text)
{
    std::vector<std::string> names, flatnames;
    if (getpdefinitions(text, names, flatnames) == 0)
        return text;
    return rmDEF0(std::move(text), names, flatnames);
}

// ---- Enumerated types ----------------------------------------------------------------------------

// True when the "{" at position p follows the word "record" (blanks between):
// a record's field list, not an enumeration.
static bool afterrecord(const std::string &t, std::size_t p)
{
    while (p > 0 && isspacec(t[p - 1]))
        p--;
    if (p < 6 || t.compare(p - 6, 6, "record") != 0)
        return false;
    return p == 6 || !isnamec(t[p - 7]);
}

int getENUMdefinitions(const std::string &t, std::vector<std::string> &patterns,
                       std::vector<std::string> &replacements)
{
    patterns.clear();
    replacements.clear();
    std::size_t from = 0;
    std::size_t v;
    while ((v = findword(t, "VAR", from)) != npos) {
        std::size_t i = v + 3;
        while (i < t.size() && !wordat(t, i, "INIT")) {
            if (t[i] != '{') {
                i++;
                continue;
            }
            std::string body;
            if (afterrecord(t, i)) {
                i = getTXTuntilcharorend(t, i + 1, body, '}');
                continue;
            }
            i = getTXTuntilchar(t, i + 1, body, '}');
            std::vector<std::string> consts;
            int n = getTXTatomlist(body, consts, ',');
            for (int k = 0; k < n; k++) {
                char num[16];
                std::snprintf(num, sizeof num, "%i", k);
                addpair(patterns, replacements, consts[k], num, "ENUM table full", "ENUM entry too long");
            }
            char range[24];
            std::snprintf(range, sizeof range, "0..%i", n - 1);
            addpair(patterns, replacements, "{" + body + "}", range, "ENUM table full", "ENUM entry too long");
        }
        from = i;
    }
    return (int)patterns.size();
}

std::string rmENUM0(std::string text, std::vector<std::string> patterns, const std::vector<std::string> &replacements)
{
    // Types first, so that their constants are still whole inside them.
    for (std::size_t i = patterns.size(); i-- > 0;) {
        if (!patterns[i].empty() && patterns[i][0] == '{') {
            text = rmDEFone(std::move(text), patterns[i], replacements[i]).text;
            patterns[i].clear();
        }
    }
    // Then the constants. Applying the last pair first means that when two
    // enumerations declare the same constant, the later declaration gives its
    // number. The macro layer's enumeration handling, which runs later, would
    // give the first declaration's number; by then no such constant is left,
    // so this rule is the one models see.
    return rmDEF0(std::move(text), patterns, replacements);
}

std::string rmENUM(std::string text)
{
    std::vector<std::string> patterns, replacements;
    if (getENUMdefinitions(text, patterns, replacements) == 0)
        return text;
    return rmENUM0(std::move(text), std::move(patterns), replacements);
}

// ---- For-loops -------------------------------------------------------------------------------------

// Longest loop variable.
static const std::size_t FORVARMAX = 1023;
// Most values of a list-form loop.
static const std::size_t FORLISTMAX = 1024;
// Bounds of a range are read in decimal; longer digit runs stop growing here.
static const unsigned long long FORBOUNDMAX = 1000000000000000000ULL;

static unsigned long long readbound(const std::string &t, std::size_t &p)
{
    unsigned long long v = 0;
    for (; p < t.size() && isdigitc(t[p]); p++)
        v = v >= FORBOUNDMAX / 10 ? FORBOUNDMAX : v * 10 + (unsigned)(t[p] - '0');
    return v;
}

std::string expandfor(const std::string &body, const std::string &var, const std::vector<std::string> &values)
{
    const std::size_t n = values.size();
    if (n == 0)
        return std::string();
    const bool concat = body.find(':') != npos;
    // Joined form, left to right: ((b0)&(b1))&(b2) is n-1 opening brackets,
    // b0, then ")&(bk)" for every further copy. Built in one pass so that
    // long loops stay linear.
    std::string out;
    if (!concat)
        out.assign(n - 1, '(');
    for (std::size_t k = 0; k < n; k++) {
        std::string copy = rmDEFone(body, var, values[k]).text;
        if (k > 0 && !concat)
            out += ")&(";
        out += copy;
        if (k > 0 && !concat)
            out += ')';
        if (out.size() > MODTEXTMAX)
            fatal("FOR text too long");
    }
    return out;
}

TXTpass rmFOR1(std::string text)
{
    const std::size_t f = findword(text, "for");
    if (f == npos)
        return {std::move(text), false};
    const std::string &t = text;
    std::size_t p = skipblanks(t, f + 3);
    if (p >= t.size() || t[p] != '(')
        fatal("FOR");
    std::string var;
    p = getTXTatom(t, p + 1, var);
    if (var.size() > FORVARMAX)
        fatal("FOR variable too long");
    p = skipblanks(t, p);
    if (p >= t.size() || t[p] != ':')
        fatal("FOR:");
    p++;
    std::vector<std::string> values;
    if (p < t.size() && t[p] == '[') {
        p = skipblanks(t, p + 1);
        unsigned long long lo = readbound(t, p);
        if (!startsat(t, p, ".."))
            fatal("FOR..");
        p = skipblanks(t, p + 2);
        unsigned long long hi = readbound(t, p);
        p = skipblanks(t, p);
        if (p >= t.size() || t[p] != ']')
            fatal("FOR]");
        p++;
        // An upper bound below the lower one gives no values: the statement
        // expands to nothing. Every value adds at least one character to the
        // expansion, so more values than the text may hold cannot fit.
        if (hi >= lo) {
            if (hi - lo >= MODTEXTMAX)
                fatal("FOR text too long");
            values.reserve(hi - lo + 1);
            for (unsigned long long i = lo; i <= hi; i++)
                values.push_back(std::to_string(i));
        }
    } else {
        p = skipblanks(t, p);
        if (p >= t.size() || t[p] != '{')
            fatal("FOR{");
        std::string list;
        p = getTXTuntilchar(t, p + 1, list, '}');
        getTXTanylist(list, values, ',');
        if (values.size() > FORLISTMAX)
            fatal("FOR too many values");
    }
    p = skipblanks(t, p);
    if (p >= t.size() || t[p] != ')')
        fatal("FOR)");
    p = skipblanks(t, p + 1);
    if (p >= t.size() || t[p] != '{')
        fatal("FOR{");
    std::string body;
    p = getTXTuntilchar(t, p + 1, body, '}');
    const std::string statement(t, f, p - f);

    // Loops nested in the body are expanded first.
    for (;;) {
        TXTpass inner = rmFOR1(std::move(body));
        body = std::move(inner.text);
        if (!inner.changed)
            break;
    }
    std::string expansion = expandfor(body, var, values);
    // A statement that expands to itself would be expanded forever.
    if (expansion == statement)
        return {std::move(text), false};
    // Identical statements elsewhere in the text are expanded by the same
    // substitution; a statement glued to a word character is not replaced,
    // and the text comes back unchanged.
    return substitute(std::move(text), statement, expansion, true, "FOR text too long");
}

std::string rmFOR(std::string text)
{
    for (;;) {
        TXTpass r = rmFOR1(std::move(text));
        text = std::move(r.text);
        if (!r.changed)
            return text;
    }
}

// ---- Checks ------------------------------------------------------------------------------------------

void checknesting(const std::string &t)
{
    int depth = 0;
    for (std::size_t i = 0; i < t.size(); i++) {
        char c = t[i];
        if (c == '(' || c == '[' || c == '{') {
            if (++depth > MODNESTMAX) {
                long line = 1 + std::count(t.begin(), t.begin() + static_cast<long>(i), '\n');
                std::fprintf(stderr, "brackets nested deeper than %i levels at line %li\n", MODNESTMAX, line);
                fatal("nesting depth");
            }
        } else if ((c == ')' || c == ']' || c == '}') && depth > 0) {
            depth--;
        }
    }
}

// ---- Declared names -----------------------------------------------------------------------------

void checkVARnames(const std::string &t)
{
    for (std::size_t v = findword(t, "VAR"); v != npos; v = findword(t, "VAR", v + 3)) {
        std::string part;
        getTXTuntilkeys(t, v + 3, part, 10);
        std::vector<std::string> decls;
        getTXTanylist(part, decls, ';');
        for (const std::string &d : decls) {
            std::string name;
            getTXTword(d, 0, name);
            if (name.empty() || !(name[0] >= 'a' && name[0] <= 'z'))
                continue;
            int square = 0;
            for (char c : name) {
                square += c == '[' ? 1 : c == ']' ? -1 : 0;
                if (square == 0 && c && std::strchr("AEFGXURB", c))
                    fatalname("declaration",
                              "a variable name may not hold the operator letters A, E, F, G, X, U, R, B", name);
            }
        }
    }
}
