// Preprocessing passes: PREPfile2txt turns a model file into the one
// blank-free text that the model loader parses, with sections separated by
// "#".  The module layer (MODapply) reads and flattens the file; then this
// file's passes expand keywords, definitions and enumerations through the
// macro table, expand arrayed process statements and rewrite the STEP and
// goto notations; records and tuple assignments are in prep_record.cpp.
//
// The enumeration pass is the last user of the macro table and releases it,
// so PREPfile2txt runs once per process (the driver calls it, later the
// loader).
#include "text/prep.h"

#include "text/mod.h"
#include "base/util.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

static const std::size_t npos = std::string::npos;


/* ---------------------------------------------------------------------
   PREPfile2txt
   --------------------------------------------------------------------- */

static void replacegoto(std::string &t);
static void marksections(std::string &t);
static std::vector<std::size_t> takemarks(std::string &t);

std::string PREPfile2txt(const std::string &path, std::vector<std::size_t> *sections)
{
    std::string text = MODapply(path);
    stringcomments(text);
    text = PREPreplaceENUM(std::move(text));
    text = PREPreplaceRECORD(std::move(text));
    PREPreplaceASSEQ(text);
    // The STEP and goto notations and the section keywords are words: they
    // are found while blanks still separate the words.
    PREPreplaceSTEP(text);
    replacegoto(text);
    marksections(text);
    stringcompress(text, ' ', ' ');
    std::vector<std::size_t> marks = takemarks(text);
    if (sections)
        *sections = std::move(marks);

    // The text layer's result goes to its log when it is short enough to read.
    if (text.size() <= PREPLOGMAX) {
        if (std::FILE *f = std::fopen("logtmp.tmp", "a")) {
            std::fprintf(f, "%s\n%s\n", "PREP", text.c_str());
            std::fclose(f);
        }
    }
    return text;
}

/* ---------------------------------------------------------------------
   Enumeration pass
   --------------------------------------------------------------------- */

// A DEFINE section that comes before the first VAR: every definition up to
// the next VAR becomes an entry.  The module layer normally has removed the
// section already.
static void readdefinitions(const std::string &t)
{
    std::size_t d = findword(t, "DEFINE");
    std::size_t v = findword(t, "VAR");
    if (d == npos || (v != npos && v < d))
        return;
    std::size_t p = d + 6;
    while (p < t.size() && !wordat(t, p, "VAR")) {
        if (isnamec(t[p])) {
            p += static_cast<std::size_t>(repgetdef(t, p, cc));
            cc++;
        } else {
            p++;
        }
    }
}

// The model name (and whatever else stands between "KRM" and the first VAR
// after it) becomes blanks.
static void blankname(std::string &t)
{
    std::size_t k = findword(t, "KRM");
    if (k == npos)
        return;
    std::size_t v = findword(t, "VAR", k + 3);
    if (v == npos)
        v = t.size();
    for (std::size_t i = k + 3; i < v; i++)
        t[i] = ' ';
}


// The enumerations {w1, ..., wn} of the VAR sections, each scanned from
// "VAR" to the "I" that begins the word INIT: every value becomes an entry
// whose replacement is its position, and the braces with the values become
// the range "0..n-1".  A record's field list is passed over.
static std::string enumerations(const std::string &t)
{
    std::string out;
    std::size_t copied = 0;  // t[0 .. copied) is in out
    std::size_t from = 0;
    for (std::size_t v; (v = findword(t, "VAR", from)) != npos;) {
        std::size_t p = v + 3;
        while (p < t.size() && !wordat(t, p, "INIT")) {
            if (wordat(t, p, "record")) {
                p += 6;
                std::size_t q = p;
                while (q < t.size() && isspacec(t[q]))
                    q++;
                if (q < t.size() && t[q] == '{') {
                    std::size_t e = t.find('}', q);
                    p = e == npos ? t.size() : e + 1;
                }
                continue;
            }
            if (t[p] != '{') {
                p++;
                continue;
            }
            int n = 0;
            std::size_t q = p + 1;
            for (;;) {
                while (q < t.size() && (isspacec(t[q]) || t[q] == ','))
                    q++;
                if (q >= t.size())
                    fatal("getTXTuntilchar");  // no closing brace
                if (t[q] == '}')
                    break;
                std::size_t b = q;
                while (q < t.size() && !isspacec(t[q]) && t[q] != ',' && t[q] != '}')
                    q++;
                repset(cc, t.substr(b, q - b), static_cast<int>(q - b), std::to_string(n));
                cc++;
                n++;
            }
            out.append(t, copied, p - copied);
            out += "0.." + std::to_string(n - 1);
            p = copied = q + 1;
        }
        from = p;
    }
    if (copied == 0)
        return t;
    out.append(t, copied, npos);
    return out;
}

// One expansion of the whole text with the first cc entries; the text may
// grow at most 16-fold.
static std::string expandtext(const std::string &text)
{
    return stringkstring(text, cleft, cright, clen, cc, 16 * text.size());
}

std::string PREPreplaceENUM(std::string text)
{
    repbuiltin();
    readdefinitions(text);
    blankname(text);
    text = enumerations(text);

    // A replacement may use the entries before it.
    for (int k = 1; k < cc; k++) {
        std::size_t i = static_cast<std::size_t>(k);
        std::string r = stringkstring(cright[i], cleft, cright, clen, k, REPMAX);
        repset(k, cleft[i], clen[i], r);
    }
    text = expandtext(text);

    // The arrayed process statements get a table of their own.
    cc = 0;
    if (REPforp(text) > 0) {
        text = expandtext(text);
        text = expandtext(text);
    }
    repfree();
    return text;
}

/* ---------------------------------------------------------------------
   Arrayed process statements
   --------------------------------------------------------------------- */

int REPforp(const std::string &text)
{
    // Without a MODULE section after the main one (a flat model) the
    // section read here holds the transitions: an item that is no
    // "instance : call" is then a transition without guard and action,
    // which the loader reports with its section and text.
    std::size_t module = findword(text, "MODULE"), procedure = findword(text, "PROCEDURE");
    bool transitions = module == npos || (procedure != npos && procedure < module);

    std::size_t h = text.find('#');
    if (h != npos)
        h = text.find('#', h + 1);
    if (h == npos)
        return cc;
    std::size_t end = text.find('#', h + 1);
    if (end == npos)
        end = text.size();

    std::size_t p = h + 1;
    for (;;) {
        while (p < end && isspacec(text[p]))
            p++;
        if (p >= end)
            break;
        std::size_t semi = text.find(';', p);
        std::size_t e = semi != npos && semi < end ? semi + 1 : end;
        std::string item = text.substr(p, e - p);
        p = e;

        std::string flat = item;
        stringcompress(flat, ' ', ' ');
        // An item that is not one whole formula is no process item; the
        // loader's parse reports what is wrong with it.  A lone ";" is the
        // empty item.
        tree *t = nullptr;
        if (!string2treetry(flat, &t) && flat != ";")
            continue;
        if (transitions && t && !islabel(t, ":")) {
            treefree(t);
            continue;
        }
        int base = cc;
        std::string out;
        int arrayed = REPforp1(t, out);
        treefree(t);
        if (arrayed) {
            if (item.size() > PREPITEMMAX)
                fatal("process item too long");
            repset(base, item, static_cast<int>(item.size()), out);
            cc++;
        }
    }
    return cc;
}

int REPforp1(const tree *item, std::string &out)
{
    out.clear();
    if (!item || std::strcmp(item->label, ":") != 0)
        fatal("REPforp1");
    if (!item->left)
        return 0;
    const char *label = item->left->label;
    const char *bracket = std::strchr(label, '[');
    if (!bracket)
        return 0;
    std::string name(label, static_cast<std::size_t>(bracket - label));

    // The index range after "[": 'p[3]' is the single index 3.
    tree *range = treecompose(bracket + 1, nullptr, nullptr);
    long long lo = ran(range, 0);
    long long hi = ran(range, 1);
    treefree(range);
    if (hi == 0)
        hi = lo;
    if (hi < lo)
        return 0;

    // The for-form 'for<v>in[lo..hi] : name[<v>] : call': the name is
    // "for", the loop variable (a name) and "in"; a process array whose name
    // merely begins with "for" is none.
    const tree *call = item->right;
    bool forform = name.size() > 5 && name.compare(0, 3, "for") == 0 && name.compare(name.size() - 2, 2, "in") == 0 &&
                   std::all_of(name.begin() + 3, name.end() - 2, isnamec);
    std::string var;
    if (forform) {
        var = name.substr(3, name.size() - 5);
        if (!call || std::strcmp(call->label, ":") != 0)
            fatal("REPforp1");
        const tree *inner = call->left;
        const char *ib = inner ? std::strchr(inner->label, '[') : nullptr;
        if (!ib || std::strncmp(ib + 1, var.c_str(), var.size()) != 0)
            fatal("REPforp1");
        name.assign(inner->label, static_cast<std::size_t>(ib - inner->label));
        call = call->right;
    }

    for (long long i = lo; i <= hi; i++) {
        std::string num = std::to_string(i);
        tree *copy = treecopy(call);
        if (forform)
            treereplacestring(copy, var.c_str(), num.c_str());
        out += name + "_x_" + num + ":";
        treewritep(copy, out, 0);
        treefree(copy);
        if (out.size() >= static_cast<std::size_t>(REPMAX))
            fatal("macro entry too long");
        std::string index = name + "[" + num + "]";
        cc++;
        repset(cc, index, static_cast<int>(index.size()), name + "_x_" + num);
    }
    return !out.empty();
}

/* ---------------------------------------------------------------------
   STEP notation
   --------------------------------------------------------------------- */

void PREPreplaceSTEP(std::string &t)
{
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size();) {
        // The word STEP, its value digits perhaps glued on ('STEP3').
        if (t[i] == 'S' && wordat(t, i, "STEP", true)) {
            std::size_t j = i + 4;
            while (j < t.size() && isspacec(t[j]))
                j++;
            // A value follows, once the blanks are gone: STEP3 is s_p=3.
            out += j < t.size() && isalnumc(t[j]) ? "s_p=" : "s_p";
            i += 4;
            continue;
        }
        out += t[i++];
    }
    t.swap(out);
}

// In place, the text keeping its length: the word "goto" after a ";" (blanks
// between allowed) goes, and the ";" becomes "&"; after a ":" it goes alone.
// Once the blanks are removed this is ";goto" -> "&" and ":goto" -> ":", for
// the word goto only ('gotox' is a name).
static void replacegoto(std::string &t)
{
    for (std::size_t p = findword(t, "goto"); p != npos; p = findword(t, "goto", p + 4)) {
        std::size_t b = p;
        while (b > 0 && isspacec(t[b - 1]))
            b--;
        if (b == 0 || (t[b - 1] != ';' && t[b - 1] != ':'))
            continue;
        if (t[b - 1] == ';')
            t[b - 1] = '&';
        t.replace(p, 4, 4, ' ');
    }
}

// The section keywords the loader splits at, MODULE and PROCEDURE, are found
// as whole words while the blanks still separate words: each gets a mark
// (a character no model text holds) in front, and once the blanks are gone
// the marks come out and leave their positions.
static const char SECTIONMARK = '\x01';

static void marksections(std::string &t)
{
    if (std::size_t c = t.find(SECTIONMARK); c != npos)
        fatalname("Syntax", "control character in the model text near", t.substr(c > 20 ? c - 20 : 0, 40));
    std::string out;
    out.reserve(t.size() + 64);
    for (std::size_t i = 0; i < t.size(); i++) {
        if ((t[i] == 'M' && wordat(t, i, "MODULE")) || (t[i] == 'P' && wordat(t, i, "PROCEDURE")))
            out += SECTIONMARK;
        out += t[i];
    }
    t.swap(out);
}

static std::vector<std::size_t> takemarks(std::string &t)
{
    std::vector<std::size_t> at;
    std::size_t w = 0;
    for (std::size_t i = 0; i < t.size(); i++) {
        if (t[i] == SECTIONMARK)
            at.push_back(w);
        else
            t[w++] = t[i];
    }
    t.resize(w);
    return at;
}
