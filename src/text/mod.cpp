// Module layer, entry and options: MODapply runs the text layer over a model
// file, the option record MODopt and its command-line handler MODparam, the
// deadlock-freedom property and the identifier check.  The section records
// are in modrec.cpp, the flattening in modflat.cpp, the clocks in
// modclock.cpp.
#include "text/mod.h"

#include "base/util.h"
#include "text/moddef.h"

#include <cstdio>
#include <cstring>
#include <utility>

static modopts modoptions;
modopts *MODopt = &modoptions;

void MODinit() { *MODopt = modopts{0, 0, 0}; }

// The least power of two greater than n (1 when n < 1), capped at 2^31 so
// that the power minus one still fits the 32-bit field.
static int64_t powerabove(int64_t n)
{
    int64_t c = 1;
    while (c <= n && c < (int64_t{1} << 31))
        c <<= 1;
    return c;
}

int MODparam(char **argv, int i)
{
    const char *w = argv[i];
    if (std::strcmp(w, "-deadlockfree") == 0) {
        MODopt->deadlockfree = 4;
        return 0;
    }
    bool dir = std::strcmp(w, "-dir") == 0;
    bool maxd = std::strcmp(w, "-MAXD") == 0;
    bool maxt = std::strcmp(w, "-MAXT") == 0;
    if (!dir && !maxd && !maxt)
        return -1;
    if (!argv[i + 1])  // no word follows: nothing to read (the option walk never gets here)
        return 0;
    int n = paramint(argv[i + 1]);
    if (dir) {
        MODopt->clockmode = n;
    } else if (maxd) {
        // A clock that may reach n+1 needs the values 0..c-1 with c > n+1.
        int64_t c = powerabove(int64_t{n} + 1);
        MODopt->clockmode = 4;
        MODopt->clockmax = static_cast<int32_t>(c - 1);
        std::printf("INFO:\tMAXD=%i\n", static_cast<int>(c - 2));
    } else {
        int64_t c = powerabove(n);
        MODopt->clockmode = 1;
        MODopt->clockmax = static_cast<int32_t>(c - 1);
    }
    return 1;
}

// ---- Module-layer driver ------------------------------------------------------------

std::string MODapply(const std::string &path)
{
    if (MODopt->clockmax == 0) {
        MODopt->clockmax = 31;
        if (MODopt->clockmode == 0)
            MODopt->clockmode = 4;
    }

    std::string text = MODfile2string(path);
    text = rmCOM(std::move(text));
    text = rmDEF(std::move(text));
    checknesting(text);
    text = rmFOR(std::move(text));
    text = rmPDEF(std::move(text));
    text = rmENUM(std::move(text));
    checkVARnames(text);
    MODcheckTRANSparts(text);

    module *chain = getMOD(text);
    if (!chain)
        return text;  // no process model: the whole-text passes are all
    text.clear();
    MODchecktransitions(chain);

    flattMOD(chain);
    clockMOD(chain, *MODopt);
    if (MODopt->deadlockfree == 4)
        chain->spec = buildDLFcond(chain);
    checkVAR(chain);

    std::string flat = writeMOD(chain);
    freemodule(chain);
    return flat;
}

std::string buildDLFcond(const module *m)
{
    // The left-nested disjunction ((1=0)|(g1))|(g2)... that joinTXT would
    // build guard by guard, made in one pass: one "(" per guard, then
    // "1=0" and ")|(g)" for each guard in order.
    std::vector<std::string> guards = MODguards(m);
    std::string any(guards.size(), '(');
    any += "1=0";
    for (const std::string &g : guards)
        any += ")|(" + g + ")";
    return "AG(" + any + ")";
}

// Position of the first letter outside "TRUE", "FALSE" and the operator
// letters A, E, F, G, R, U, X, or npos.
static std::size_t undeclaredat(const std::string &t)
{
    for (std::size_t i = 0; i < t.size(); i++) {
        if (t.compare(i, 4, "TRUE") == 0) {
            i += 3;
        } else if (t.compare(i, 5, "FALSE") == 0) {
            i += 4;
        } else if (isletterc(t[i]) && std::strchr("AEFGRUX", t[i]) == nullptr) {
            return i;
        }
    }
    return std::string::npos;
}

int hasvar(const std::string &t) { return undeclaredat(t) != std::string::npos ? 1 : 0; }

// A record declaration 'r : record { a : 0..1; b : 0..7 }' (r may carry an
// index range) declares the fields of r; the preprocessing later turns the
// uses r.a and r[i].a into the variables r_a and r_a[i].  Returns the field
// names, or nothing when the declaration is not a record.
static std::vector<std::string> recordfields(const std::string &decl, std::size_t after)
{
    std::vector<std::string> fields;
    std::size_t p = decl.find_first_not_of(" \t\r\n", after);
    if (p == std::string::npos || decl[p] == '[') {
        std::size_t close = p == std::string::npos ? p : decl.find(']', p);
        p = close == std::string::npos ? close : decl.find_first_not_of(" \t\r\n", close + 1);
    }
    if (p == std::string::npos || decl[p] != ':')
        return fields;
    p = decl.find_first_not_of(" \t\r\n", p + 1);
    if (p == std::string::npos || decl.compare(p, 6, "record") != 0)
        return fields;
    std::size_t open = decl.find('{', p), close = decl.find('}', p);
    if (open == std::string::npos || close == std::string::npos || close < open)
        return fields;
    std::vector<std::string> items;
    getTXTanylist(decl.substr(open + 1, close - open - 1), items, ';');
    for (const std::string &item : items) {
        std::string field;
        getTXTatom(item, 0, field);
        if (!field.empty())
            fields.push_back(field);
    }
    return fields;
}


// Replaces every use 'r.f' or 'r[...].f' of a declared field f of record r
// by "1", so that the identifier check sees it as declared.
static std::string replacefielduses(std::string t, const std::string &r,
                                    const std::vector<std::string> &fields)
{
    for (std::size_t p = t.find(r); p != std::string::npos; p = t.find(r, p + 1)) {
        if (p > 0 && (isnamec(t[p - 1]) || t[p - 1] == '.'))
            continue;
        std::size_t q = p + r.size();
        if (q < t.size() && t[q] == '[') {
            q = t.find(']', q);
            if (q == std::string::npos)
                continue;
            q++;
        }
        if (q >= t.size() || t[q] != '.')
            continue;
        std::string field;
        std::size_t end = getTXTatom(t, q + 1, field);
        if (end != q + 1 + field.size())
            continue;
        for (const std::string &f : fields)
            if (f == field) {
                t.erase(p, end - p);
                t.insert(p, 1, '1');
                break;
            }
    }
    return t;
}

// The word (letters, digits, "_", ".") around the letter hasvar finds.
static std::string firstundeclared(const std::string &t)
{
    std::size_t b = undeclaredat(t), e = b;
    while (b > 0 && (isnamec(t[b - 1]) || t[b - 1] == '.'))
        b--;
    while (e < t.size() && (isnamec(t[e]) || t[e] == '.'))
        e++;
    return t.substr(b, e - b);
}

void checkVAR(const module *m)
{
    if (!m)
        return;
    const module *main = m;
    std::vector<std::string> names;
    std::vector<std::pair<std::string, std::vector<std::string>>> records;
    for (const std::string &decl : main->vars) {
        std::string name;
        std::size_t after = getTXTvar(decl, 0, name);
        std::vector<std::string> fields = recordfields(decl, after);
        if (!fields.empty())
            records.emplace_back(name, std::move(fields));
        names.push_back(std::move(name));
    }
    for (; m; m = m->next) {
        for (const std::optional<std::string> *part : {&m->init, &m->trans, &m->inv, &m->spec}) {
            if (!*part)
                continue;
            std::string copy = **part;
            for (const auto &[r, fields] : records)
                copy = replacefielduses(std::move(copy), r, fields);
            for (const std::string &name : names)
                copy = rmDEFone(std::move(copy), name, "1").text;
            if (hasvar(copy)) {
                std::printf("%s\n", copy.c_str());
                fatalname("hasvar", "undeclared name", firstundeclared(copy));
            }
        }
    }
}
