// State-space restriction file ("-SYM"): reading the file into the
// restriction tables (SYMcreate) and restricting an image (SYMred).  A
// condition line is encoded like any formula of the Boolean program: bit
// vectors, circuits, negation normal form, simplification, then the state
// set over ggt.
#include "symbolic/sym.h"

#include "base/util.h"
#include "encoding/p2bp.h"
#include "formula/tlf.h"
#include "symbolic/bp2t.h"
#include "symbolic/tbdop.h"

#include <cstdio>
#include <cstdlib>
#include <string>

std::vector<tbd> SYMres, SYMleft, SYMcut, SYMcon;
std::vector<int> SYMicut, SYMicon;
int SYMrcnt, SYMscnt, SYMccnt, SYMconcnt;
int SYMcutpos;

static constexpr tbd T = TBDtau;

namespace {

enum section { RES, SYM, CUT, CON };

// One data line: name, operator character ('\0' at the end of the line) and
// value, with the array brackets already rewritten.
struct dataline {
    std::string name;
    char op = '\0';
    std::string value;
};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "[" becomes "_x_", "]" is dropped.  A result past the label limit ends the
// run, naming the line.
std::string flatname(const std::string &s, const char *path, int lineno)
{
    std::string out;
    for (char c : s) {
        if (c == '[')
            out += "_x_";
        else if (c != ']')
            out += c;
    }
    if (out.size() > TREE_LABEL_MAX) {
        std::printf("ERROR:      %s line %i: name longer than %i characters: %s\n", path, lineno, TREE_LABEL_MAX,
                    out.c_str());
        fatal("label length");
    }
    return out;
}

dataline parseline(const std::string &line, const char *path, int lineno)
{
    dataline d;
    size_t end = 0;
    while (end < line.size() && line[end] != '=' && line[end] != '<' && !blank(line[end]))
        end++;
    if (end < line.size()) {
        d.op = line[end];
        size_t v = end + 1;
        size_t vend = v;
        while (vend < line.size() && !blank(line[vend]))
            vend++;
        d.value = line.substr(v, vend - v);
    }
    d.name = line.substr(0, end);
    if (!d.name.empty() && !d.value.empty()) {
        d.name = flatname(d.name, path, lineno);
        d.value = flatname(d.value, path, lineno);
    }
    return d;
}

// The first and last Boolean variable numbers of a declared variable.
struct bits {
    int first = 0;
    int last = 0;
    bool found() const { return first > 0; }
    bool onebit() const { return first == last; }
    int label() const { return 2 * first - 1; }  // current value of the first bit
};

bits lookup(const std::string &name, tree *vlist)
{
    bits b;
    tree *decl = treesearchvarlist(name.c_str(), 0, vlist);
    if (decl != nullptr && decl->left->left != nullptr && decl->left->right != nullptr) {
        b.first = std::atoi(decl->left->left->label);
        b.last = std::atoi(decl->left->right->label);
    }
    return b;
}

// The state set of  Vname op value : the value is a number, or a variable
// (a declared name is read as its current value).
tbd condition(const dataline &d, tree *vlist)
{
    const char op[2] = {d.op, '\0'};
    std::string value = lookup(d.value, vlist).found() ? "V" + d.value : d.value;
    tree *f = treecompose(op, treecompose(("V" + d.name).c_str(), nullptr, nullptr),
                          treecompose(value.c_str(), nullptr, nullptr));
    BOOLreplace(f, vlist, ggt->nvars);
    f = ARITencode(f);
    f = TLFnnf(f);
    f = treedopost(f, TLFnnfsimp);
    tbd s = TPfml(ggt, f);
    treefree(f);
    return s;
}

void release(std::vector<tbd> &sets)
{
    for (tbd x : sets)
        TBDdr(x);
    sets.clear();
}

// One entry: the conjunction of the sets (all states for none), a root.
std::vector<tbd> conjunction(const std::vector<tbd> &sets)
{
    tbd x = T;
    for (tbd s : sets)
        x = TBDcn(x, s);
    TBDkp(x);
    return {x};
}

} // namespace

int SYMcreate(const char *path, tree *vlist)
{
    if (path == nullptr)
        return 1;
    release(SYMres);
    release(SYMleft);
    release(SYMcut);
    release(SYMcon);
    SYMicut.clear();
    SYMicon.clear();
    SYMrcnt = SYMscnt = SYMccnt = SYMconcnt = 0;
    SYMcutpos = 0;

    std::vector<std::string> lines;
    if (!filelines(path, lines))
        return 0;

    std::vector<tbd> res, left;
    section part = SYM;
    int lineno = 0;
    for (const std::string &line : lines) {
        lineno++;
        if (line.compare(0, 3, "===") == 0)
            break;
        if (line.compare(0, 3, "RES") == 0 || line.compare(0, 3, "SYM") == 0 || line.compare(0, 3, "CUT") == 0 ||
            line.compare(0, 3, "CON") == 0) {
            part = line[0] == 'R' ? RES : line[0] == 'S' ? SYM : line[1] == 'U' ? CUT : CON;
            continue;
        }
        dataline d = parseline(line, path, lineno);
        if (d.name.empty() || d.value.empty())
            continue;
        bits var = lookup(d.name, vlist);
        if (!var.found())
            continue;
        switch (part) {
        case RES:
            res.push_back(condition(d, vlist));
            break;
        case SYM: {
            bits other = lookup(d.value, vlist);
            if (var.onebit() && other.found() && other.onebit())
                left.push_back(TBDds(TBDap(var.label()), TBDap(-other.label())));
            break;
        }
        case CUT:
        case CON: {
            int literal = var.onebit() ? (d.value[0] == '1' ? var.label() : -var.label()) : 0;
            tbd s = literal != 0 ? TBDap(literal) : condition(d, vlist);
            TBDkp(s);
            (part == CUT ? SYMcut : SYMcon).push_back(s);
            (part == CUT ? SYMicut : SYMicon).push_back(literal);
            break;
        }
        }
    }
    SYMres = conjunction(res);
    SYMleft = conjunction(left);
    SYMrcnt = SYMscnt = 1;
    SYMccnt = static_cast<int>(SYMcut.size());
    SYMconcnt = static_cast<int>(SYMcon.size());
    return 1;
}

// Whether X meets the set (for a one-bit entry: the cofactor of X by its
// literal is not empty).
static bool meets(tbd X, tbd set, int literal)
{
    return !TBDmp(literal != 0 ? TBDrestrict(X, literal) : TBDcn(X, set));
}

tbd SYMred(tbd X)
{
    if (SYMscnt == 0 && SYMccnt == 0 && SYMrcnt == 0)
        return X;
    for (int i = 0; i < SYMrcnt; i++)
        X = TBDcn(X, SYMres[i]);
    for (int i = 0; i < SYMscnt; i++)
        X = TBDcn(X, SYMleft[i]);
    // A CUT entry cuts the first image it meets; the cursor passes over the
    // entries before it for good.
    for (int a = SYMcutpos; a < SYMccnt; a++) {
        if (meets(X, SYMcut[a], SYMicut[a])) {
            X = TBDcn(X, SYMcut[a]);
            SYMcutpos = a + 1;
        }
    }
    for (int i = 0; i < SYMconcnt; i++)
        if (meets(X, SYMcon[i], SYMicon[i]))
            X = TBDcn(X, SYMcon[i]);
    return X;
}
