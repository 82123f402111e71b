// Records and tuple assignments: two rewritings of the preprocessing that
// remove notations the program tree does not know.  A record becomes one
// variable per field ('r.a' reads 'r_a'); a tuple assignment becomes a
// conjunction of single assignments.  Both run on the expanded model text
// before its blanks are removed (PREPfile2txt, prep_pass.cpp).
#include "text/prep.h"

#include "base/util.h"

#include <cstring>

static const std::size_t npos = std::string::npos;

static bool islowerc(char c) { return c >= 'a' && c <= 'z'; }
// Characters of a record name outside its brackets.  The underscore counts,
// so that 'my_rec' is one name (and 'my_rec.a' no use of a record 'rec').
static bool islowernamec(char c) { return islowerc(c) || isdigitc(c) || c == '_'; }

/* ---------------------------------------------------------------------
   Records
   --------------------------------------------------------------------- */

std::string &PREPreplaceRECORD1(std::string &t, const std::string &name)
{
    if (name.empty())
        return t;
    for (std::size_t p = t.find(name); p != npos; p = t.find(name, p + 1)) {
        if (p > 0 && islowernamec(t[p - 1]))
            continue;
        std::size_t q = p + name.size();
        if (q >= t.size())
            break;
        if (t[q] == '.') {
            t[q] = '_';
        } else if (t[q] == '[') {
            // name[index].field becomes name_field[index], the same length.
            std::size_t e = q;
            int depth = 0;
            for (; e < t.size(); e++) {
                if (t[e] == '[')
                    depth++;
                else if (t[e] == ']' && --depth == 0)
                    break;
            }
            if (e + 1 >= t.size() || t[e + 1] != '.')
                continue;
            std::size_t f = e + 2;
            while (f < t.size() && isnamec(t[f]))
                f++;
            std::string index = t.substr(q, e + 1 - q);
            std::string field = t.substr(e + 2, f - (e + 2));
            t.replace(q, f - q, "_" + field + index);
        }
    }
    return t;
}

// The fields of a parsed field list: every item "field : type", in order.
static void recordfields(const tree *list, std::vector<std::pair<std::string, std::string>> &fields)
{
    for (const tree *e = list; e;) {
        const tree *item = e;
        e = nullptr;
        if (std::strcmp(item->label, ";") == 0) {
            e = item->right;
            item = item->left;
        }
        if (!item || std::strcmp(item->label, ":") != 0)
            continue;
        if (!item->left || !item->right || !item->left->label[0] || !item->right->label[0])
            fatal("record field without name or type");
        fields.emplace_back(item->left->label, item->right->label);
    }
}

std::string PREPreplaceRECORD(std::string text)
{
    // Every round removes the braces of one record, so the rounds end.
    for (std::size_t r; (r = findword(text, "record")) != npos;) {
        std::size_t open = text.find('{', r + 6);
        std::size_t close = open == npos ? npos : text.find('}', open + 1);
        if (close == npos)
            fatal("record without field list");
        std::size_t rest = close + 1;
        while (rest < text.size() && (isspacec(text[rest]) || text[rest] == ';'))
            rest++;

        // The record's name: the word before the ":" in front of "record",
        // lower-case letters, digits, "_", "." and indices in brackets.
        std::size_t p = r;
        while (p > 0 && isspacec(text[p - 1]))
            p--;
        if (p == 0 || text[p - 1] != ':')
            fatal("record without name");
        p--;
        while (p > 0 && isspacec(text[p - 1]))
            p--;
        std::size_t nameend = p;
        int depth = 0;
        for (; p > 0; p--) {
            char c = text[p - 1];
            if (c == ']')
                depth++;
            else if (c == '[')
                depth = depth > 0 ? depth - 1 : 0;
            else if (depth == 0 && !islowernamec(c) && c != '.')
                break;
        }
        if (p == nameend)
            fatal("record without name");
        std::string name = text.substr(p, nameend - p);
        std::string suffix;
        std::size_t b = name.find('[');
        if (b != npos) {
            suffix = name.substr(b);
            name.resize(b);
        }

        // The field list, without its blanks, parsed as "field : type" items.
        std::string list = text.substr(open + 1, close - open - 1);
        stringcompress(list, ' ', ' ');
        tree *t = nullptr;
        if (!string2treetry(list, &t))
            fatal("record field without name or type");
        std::vector<std::pair<std::string, std::string>> fields;
        recordfields(t, fields);
        treefree(t);

        std::string out = text.substr(0, p);
        for (const auto &f : fields)
            out += name + "_" + f.first + suffix + ":" + f.second + ";";
        std::string after = text.substr(rest);
        out += PREPreplaceRECORD1(after, name);
        text.swap(out);
    }
    return text;
}

/* ---------------------------------------------------------------------
   Tuple assignments
   --------------------------------------------------------------------- */

// The pieces of t[begin, end) between its commas.
static std::vector<std::string> PREPcreatevlist(const std::string &t, std::size_t begin, std::size_t end)
{
    std::vector<std::string> pieces;
    for (;;) {
        std::size_t c = t.find(',', begin);
        if (c == npos || c >= end) {
            pieces.push_back(t.substr(begin, end - begin));
            return pieces;
        }
        pieces.push_back(t.substr(begin, c - begin));
        begin = c + 1;
    }
}

// Writes 'n1=e1&n2=e2...' at pos, one pair per expression; returns the
// position after it.
static std::size_t PREPwritevlist(const std::vector<std::string> &names, const std::vector<std::string> &exprs,
                                  std::string &t, std::size_t pos)
{
    if (exprs.size() > names.size())
        fatal("too few names in tuple assignment");
    for (std::size_t i = 0; i < exprs.size(); i++) {
        std::string pair = (i ? "&" : "") + names[i] + "=" + exprs[i];
        t.replace(pos, pair.size(), pair);
        pos += pair.size();
    }
    return pos;
}

// The statement t[s, d) ended by the delimiter at d: a tuple assignment
// '(n1, ...) = (e1, ...)' is rewritten in place.
static void tupleassign(std::string &t, std::size_t s, std::size_t d)
{
    // The last "=" outside parentheses.
    std::size_t eq = npos;
    int depth = 0;
    for (std::size_t k = d; k-- > s;) {
        char c = t[k];
        if (c == ')')
            depth++;
        else if (c == '(')
            depth--;
        else if (c == '=' && depth == 0) {
            eq = k;
            break;
        }
    }
    if (eq == npos)
        return;
    std::size_t comma = t.find(',', eq);
    if (comma == npos || comma >= d)
        return;

    // ")" before the "=" and "(" after it, blanks between.
    std::size_t lclose = eq;
    while (lclose > s && isspacec(t[lclose - 1]))
        lclose--;
    if (lclose == s || t[lclose - 1] != ')')
        return;
    lclose--;
    std::size_t ropen = eq + 1;
    while (ropen < d && isspacec(t[ropen]))
        ropen++;
    if (ropen >= d || t[ropen] != '(')
        return;

    // The two parenthesis pairs.
    std::size_t lopen = npos;
    depth = 0;
    for (std::size_t k = lclose + 1; k-- > s;) {
        if (t[k] == ')')
            depth++;
        else if (t[k] == '(' && --depth == 0) {
            lopen = k;
            break;
        }
    }
    std::size_t rclose = npos;
    depth = 0;
    for (std::size_t k = ropen; k < d; k++) {
        if (t[k] == '(')
            depth++;
        else if (t[k] == ')' && --depth == 0) {
            rclose = k;
            break;
        }
    }
    if (lopen == npos || rclose == npos)
        return;

    std::vector<std::string> names = PREPcreatevlist(t, lopen + 1, lclose);
    std::vector<std::string> exprs = PREPcreatevlist(t, ropen + 1, rclose);
    // The pairs are always shorter than the text they replace.
    std::size_t w = PREPwritevlist(names, exprs, t, lopen);
    for (; w <= rclose; w++)
        t[w] = ' ';
}

void PREPreplaceASSEQ(std::string &t)
{
    std::size_t s = 0;
    for (std::size_t d = 0; d < t.size(); d++) {
        if (t[d] != '&' && t[d] != ';')
            continue;
        tupleassign(t, s, d);
        s = d + 1;
    }
}
