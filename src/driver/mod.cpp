// Module layer, entry and options: MODapply runs the text layer over a model
// file, the option record MODopt and its command-line handler MODparam, the
// deadlock-freedom property and the identifier check.  The section records
// are in modrec.cpp, the flattening in modflat.cpp, the clocks in
// modclock.cpp.
#include "driver/mod.h"

#include "driver/main.h"
#include "driver/moddef.h"
#include "driver/util.h"

#include <cstdio>
#include <cstring>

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
    text = rmFOR(std::move(text));
    text = rmPDEF(std::move(text));
    text = rmENUM(std::move(text));

    module *chain = getMOD(text);
    if (!chain)
        return text;  // no process model: the whole-text passes are all
    text.clear();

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
    std::vector<std::string> guards;
    for (; m; m = m->next) {
        if (!m->trans)
            continue;
        std::vector<std::string> items;
        getTXTanylist(*m->trans, items, ';');
        for (const std::string &item : items) {
            std::string guard;
            getTXTuntilchar(item, 0, guard, ':');
            guards.push_back(std::move(guard));
        }
    }
    std::string any(guards.size(), '(');
    any += "1=0";
    for (const std::string &g : guards)
        any += ")|(" + g + ")";
    return "AG(" + any + ")";
}

int hasvar(const std::string &t)
{
    for (std::size_t i = 0; i < t.size(); i++) {
        if (t.compare(i, 4, "TRUE") == 0) {
            i += 3;
        } else if (t.compare(i, 5, "FALSE") == 0) {
            i += 4;
        } else {
            const char c = t[i];
            const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            if (letter && std::strchr("AEFGRUX", c) == nullptr)
                return 1;
        }
    }
    return 0;
}

void checkVAR(const module *m)
{
    if (!m)
        return;
    const module *main = m;
    std::vector<std::string> names;
    for (const std::string &decl : main->vars) {
        std::string name;
        getTXTvar(decl, 0, name);
        names.push_back(std::move(name));
    }
    for (; m; m = m->next) {
        for (const std::optional<std::string> *part : {&m->init, &m->trans, &m->inv, &m->spec}) {
            if (!*part)
                continue;
            std::string copy = **part;
            for (const std::string &name : names)
                copy = rmDEFone(std::move(copy), name, "1").text;
            if (hasvar(copy)) {
                std::printf("%s\n", copy.c_str());
                fatal("hasvar");
            }
        }
    }
}
