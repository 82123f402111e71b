// Preprocessing of the model text, first part: the macro table, the
// definitions of the command line and of DEFINE sections with their folding
// to numbers, the built-in keyword entries and the expansion pass.
//
// The table is owned here; the option walk fills it through repadddef, the
// enumeration pass adds the built-in, DEFINE and enumeration entries, expands
// the model text and releases the table.
#include "text/prep.h"

#include "text/moddef.h"
#include "base/util.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

std::vector<std::string> cleft;
std::vector<std::string> cright;
std::vector<int> clen;
int cc;


/* ---------------------------------------------------------------------
   The table
   --------------------------------------------------------------------- */

void repinit()
{
    // Creating the table first releases whatever an earlier table left, so both calls end with
    // four empty containers and cc = 0.
    repfree();
}

void repfree()
{
    // Swapping with an empty temporary frees the storage; clear() would keep the capacity.
    std::vector<std::string>().swap(cleft);
    std::vector<std::string>().swap(cright);
    std::vector<int>().swap(clen);
    cc = 0;
}

void repset(int i, const std::string &pattern, int len, const std::string &replacement)
{
    // Slots run from 0 to REPMAX-1, and a pattern or replacement may have at most REPMAX-1
    // characters: 32767 passes, 32768 is fatal.
    if (i < 0 || i >= REPMAX)
        fatal("macro table full");
    if (pattern.size() >= static_cast<size_t>(REPMAX) || replacement.size() >= static_cast<size_t>(REPMAX))
        fatal("macro entry too long");
    size_t k = static_cast<size_t>(i);
    // Growing straight to slot k leaves any skipped slots with an empty pattern and length 0,
    // which stringkstring never buckets, so such gaps never match.
    if (k >= cleft.size()) {
        cleft.resize(k + 1);
        cright.resize(k + 1);
        clen.resize(k + 1);
    }
    cleft[k] = pattern;
    cright[k] = replacement;
    clen[k] = len;
}

/* ---------------------------------------------------------------------
   Definitions and their values
   --------------------------------------------------------------------- */

// The decimal number at the start of s, or -1 beyond the 32-bit range.
static long long leadingnumber(const char *s)
{
    long long v = 0;
    // v is at most INT_MAX before each step, so v*10+9 fits in 64 bits. "2147483648" gives -1, and
    // "12abc" gives 12 because the scan stops at the first non-digit.
    for (; isdigitc(*s); s++) {
        v = v * 10 + (*s - '0');
        if (v > INT_MAX)
            return -1;
    }
    return v;
}

// Every intermediate value stays in the int range, so the 64-bit arithmetic
// below cannot overflow.
static long long evalnode(const tree *t, const std::vector<std::string> &patterns,
                          const std::vector<std::string> &replacements, int n)
{
    if (!t)
        return -1;
    const char *l = t->label;
    if (isdigitc(l[0]))
        return leadingnumber(l);
    // Only single-character labels are operators. The left operand is evaluated first, and a -1
    // from either side ends the evaluation.
    if (l[0] && l[1] == '\0' && std::strchr("+-*/%", l[0])) {
        long long a = evalnode(t->left, patterns, replacements, n);
        if (a == -1)
            return -1;
        long long b = evalnode(t->right, patterns, replacements, n);
        if (b == -1)
            return -1;
        long long v;
        switch (l[0]) {
        case '+': v = a + b; break;
        case '-': v = a - b; break;
        case '*': v = a * b; break;
        default:
            // Division truncates toward zero, so 7/2 gives 3 and 7%2 gives 1. A zero divisor
            // yields -1 instead of a division.
            if (b == 0)
                return -1;
            v = l[0] == '/' ? a / b : a % b;
        }
        return v < INT_MIN || v > INT_MAX ? -1 : v;
    }
    // A negative n counts as 0. An entry with the same name but a non-numeric replacement is
    // passed over, and the search goes on to later entries.
    size_t m = std::min({static_cast<size_t>(n < 0 ? 0 : n), patterns.size(), replacements.size()});
    for (size_t k = 0; k < m; k++)
        if (patterns[k] == l && isdigitc(replacements[k].c_str()[0]))
            return leadingnumber(replacements[k].c_str());
    return -1;
}

int eval(const tree *t, const std::vector<std::string> &patterns,
         const std::vector<std::string> &replacements, int n)
{
    // The cast is exact because evalnode returns only -1 or a value inside the int range.
    return static_cast<int>(evalnode(t, patterns, replacements, n));
}

int repgetdef(const std::string &text, std::size_t pos, int i)
{
    // When pos is not at a letter, digit or underscore, the pattern is empty.
    size_t e = pos;
    while (e < text.size() && isnamec(text[e]))
        e++;
    std::string pattern(text, pos, e - pos);
    // The "=" is searched anywhere after the name, even on a later line.
    size_t eq = text.find('=', e);
    if (eq == std::string::npos)
        fatal("missing = in DEFINE");
    std::string value;
    size_t end = getTXTline(text, eq + 1, value);
    if (value.size() >= static_cast<size_t>(REPMAX))
        fatal("macro entry too long");

    // Only a value that is one whole formula can fold.
    tree *t = nullptr;
    // The fold sees only entries 0..i-1. With "N" already defined as 4, "M = N*2" stores "8",
    // while a value that names an unknown entry keeps its text.
    int v = string2treetry(value, &t) ? eval(t, cleft, cright, i) : -1;
    treefree(t);
    if (v != -1)
        value = std::to_string(v);

    repset(i, pattern, static_cast<int>(pattern.size()), value);
    // The count runs from pos, and readdefinitions advances its scan by exactly this many
    // characters.
    return static_cast<int>(end - pos);
}

void repadddef(const std::string &text)
{
    if (text.empty())
        return;
    // cc advances only on a positive count; otherwise the next definition reuses the same slot.
    if (repgetdef(text, 0, cc) > 0)
        cc++;
}

/* ---------------------------------------------------------------------
   Built-in entries
   --------------------------------------------------------------------- */

static void addentry(const std::string &pattern, const std::string &replacement)
{
    // Built-ins take the slots after the command-line definitions. A "-D" entry with the same
    // pattern therefore has a lower index and wins in stringkstring.
    repset(cc, pattern, static_cast<int>(pattern.size()), replacement);
    cc++;
}

void repbuiltin()
{
    // Sixteen keyword entries come here; with the 65 quoted characters and "'\n'" below, that
    // makes the 82 entries counted in prep.h.
    static const char *const keys[16][2] = {
        {"TRUE", "1=1"},      {"FALSE", "1=0"},     {"VAR", "   "},      {"INIT", "#"},
        {"TRANS", "#"},       {"SPEC", "#"},        {"PROC", "#"},       {"FAIRNESS", "#1=0;"},
        {"INV", "#1=0;"},     {"ASSUMPTION", "#1=1;"}, {"GUARANTEE", "#1=1;"}, {"!=", "B"},
        {"<=", "{"},          {">=", "}"},          {":=", "="},         {"RETURN", "ret_=1"},
    };
    for (auto &k : keys)
        addentry(k[0], k[1]);
    // Quoted characters become their codes.
    std::string quoted;
    for (char c = 'A'; c <= 'Z'; c++)
        quoted += c;
    for (char c = 'a'; c <= 'z'; c++)
        quoted += c;
    for (char c = '0'; c <= '9'; c++)
        quoted += c;
    quoted += ":; ";
    // The pattern 'A' has three characters and becomes "65", which stringkstring pads to "65 ";
    // ':' becomes "58".
    for (char c : quoted)
        addentry(std::string("'") + c + "'", std::to_string(static_cast<int>(c)));
    addentry("'\\n'", "10");
}

/* ---------------------------------------------------------------------
   Expansion
   --------------------------------------------------------------------- */

std::string stringkstring(const std::string &text, const std::vector<std::string> &patterns,
                          const std::vector<std::string> &replacements, const std::vector<int> &lengths,
                          int n, std::size_t limit)
{
    size_t m = std::min({static_cast<size_t>(n < 0 ? 0 : n), patterns.size(), replacements.size(),
                         lengths.size()});
    // Entries by the first character of their pattern, in index order: only
    // those can match where a character stands.
    std::vector<int> bucket[256];
    // Buckets are filled in index order, so the first hit inside a bucket is still the lowest
    // index. Entries whose length is 0 or longer than their pattern are left out.
    for (size_t k = 0; k < m; k++) {
        int len = lengths[k];
        if (len > 0 && static_cast<size_t>(len) <= patterns[k].size())
            bucket[static_cast<unsigned char>(patterns[k][0])].push_back(static_cast<int>(k));
    }

    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            out += c;
            i++;
        } else {
            int hit = -1;
            for (int k : bucket[static_cast<unsigned char>(c)]) {
                size_t len = static_cast<size_t>(lengths[k]);
                if (i + len > text.size() || text.compare(i, len, patterns[k], 0, len) != 0)
                    continue;
                // The right boundary applies only to matches that begin with a letter: "TRUE" does
                // not match inside "TRUEX", but "<=" matches anywhere.
                if (isletterc(c) && i + len < text.size() && isnamec(text[i + len]))
                    continue;
                hit = k;
                break;
            }
            if (hit >= 0) {
                size_t len = static_cast<size_t>(lengths[hit]);
                const std::string &r = replacements[hit];
                out += r;
                // Padding keeps the output at least as long as the input; only a replacement
                // longer than its match makes the text grow.
                if (r.size() < len)
                    out.append(len - r.size(), ' ');
                i += len;
            } else if (isletterc(c)) {
                // The whole unmatched word is copied, so no pattern can match the tail of a name,
                // such as "VAR" inside "MYVAR".
                size_t b = i++;
                while (i < text.size() && isnamec(text[i]))
                    i++;
                out.append(text, b, i - b);
            } else {
                out += c;
                i++;
            }
        }
        // The limit is checked after every step, so a single replacement may pass it before the
        // fatal error is raised.
        if (out.size() > limit)
            fatal("stringkstring");
    }
    return out;
}
