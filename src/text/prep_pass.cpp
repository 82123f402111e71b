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

#include <cstdio>
#include <cstring>

static const std::size_t npos = std::string::npos;


/* ---------------------------------------------------------------------
   PREPfile2txt
   --------------------------------------------------------------------- */

std::string PREPfile2txt(const std::string &path)
{
    std::string text = MODapply(path);
    stringcomments(text);
    text = PREPreplaceENUM(std::move(text));
    text = PREPreplaceRECORD(std::move(text));
    PREPreplaceASSEQ(text);
    stringcompress(text, ' ', ' ');
    PREPreplaceSTEP(text);
    stringed(text, ";goto", "&");
    stringed(text, ":goto", ":");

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
    std::size_t d = t.find("DEFINE");
    std::size_t v = t.find("VAR");
    if (d == npos || (v != npos && v < d))
        return;
    std::size_t p = d + 6;
    while (p < t.size() && t.compare(p, 3, "VAR") != 0) {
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
    std::size_t k = t.find("KRM");
    if (k == npos)
        return;
    std::size_t v = t.find("VAR", k + 3);
    if (v == npos)
        v = t.size();
    for (std::size_t i = k + 3; i < v; i++)
        t[i] = ' ';
}

// True when the word "record" stands at p.
static bool recordat(const std::string &t, std::size_t p)
{
    return t.compare(p, 6, "record") == 0 && (p == 0 || !isnamec(t[p - 1])) &&
           (p + 6 >= t.size() || !isnamec(t[p + 6]));
}

// The enumerations {w1, ..., wn} of the VAR sections, each scanned from
// "VAR" to the first capital "I" (the start of INIT): every value becomes an
// entry whose replacement is its position, and the braces with the values
// become the range "0..n-1".  A record's field list is passed over.
static std::string enumerations(const std::string &t)
{
    std::string out;
    std::size_t copied = 0;  // t[0 .. copied) is in out
    std::size_t from = 0;
    for (std::size_t v; (v = t.find("VAR", from)) != npos;) {
        std::size_t p = v + 3;
        while (p < t.size() && t[p] != 'I') {
            if (recordat(t, p)) {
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
        tree *t = string2tree(flat.data());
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

    // The for-form 'for<v>in[lo..hi] : name[<v>] : call'.
    const tree *call = item->right;
    bool forform = name.compare(0, 3, "for") == 0;
    std::string var;
    if (forform) {
        std::size_t in = name.find("in", 3);
        var = name.substr(3, in == npos ? npos : in - 3);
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
    std::size_t w = 0;
    for (std::size_t i = 0; i < t.size();) {
        if (t.compare(i, 4, "STEP") == 0) {
            bool value = i + 4 < t.size() && (isletterc(t[i + 4]) || isdigitc(t[i + 4]));
            i += 4;
            t[w++] = 's';
            t[w++] = '_';
            t[w++] = 'p';
            if (value)
                t[w++] = '=';
            continue;
        }
        t[w++] = t[i++];
    }
    t.resize(w);
}
