// Module layer, clocks: clock and local-clock declarations of the main
// record become integer ranges, every clock gets a process of its own whose
// module advances it under the time-progress condition of the INV parts (and
// carries the local-clock transitions of modbin), and the INV parts are
// dropped.  The clock mode and the largest clock value come from MODopt.
// Called by MODapply (mod.cpp), after the flattening.
#include "text/mod.h"

#include "text/modbin.h"
#include "text/moddef.h"
#include "base/util.h"

#include <cstdio>

static const std::size_t npos = std::string::npos;

// Longest clock or local-clock name.
static const std::size_t CLOCKNAMEMAX = 300;
// Bounds of a local-clock array are read in decimal up to this value.
static const int64_t LCLOCKBOUNDMAX = 2147483647;


// Reads the run of digits at p, saturating past LCLOCKBOUNDMAX.
static int64_t readdigits(const std::string &t, std::size_t &p)
{
    int64_t v = 0;
    for (; p < t.size() && isdigitc(t[p]); p++)
        v = v > LCLOCKBOUNDMAX ? v : v * 10 + (t[p] - '0');
    return v;
}

int getLCLOCKnames(const std::string &decl, std::vector<std::string> &lclocks)
{
    std::string name, word;
    getTXTvar(decl, 0, name);
    getTXTword(decl, 0, word);
    if (name == word) {
        if (lclocks.size() >= MODLISTMAX)
            fatal("lclock table");
        if (word.size() > CLOCKNAMEMAX)
            fatal("clock name length");
        lclocks.push_back(word);
        return 1;
    }
    // The index part after the name: its first two runs of digits are the
    // bounds ('[0..3]').
    const std::string index = word.substr(name.size());
    std::size_t p = 0;
    while (p < index.size() && !isdigitc(index[p]))
        p++;
    if (p >= index.size())
        fatal("getLCLOCK");
    const int64_t lo = readdigits(index, p);
    if (p >= index.size())
        fatal("getLCLOCK");
    while (p < index.size() && !isdigitc(index[p]))
        p++;
    if (p >= index.size())
        fatal("getLCLOCK");
    const int64_t hi = readdigits(index, p);
    if (hi > LCLOCKBOUNDMAX)
        fatal("getLCLOCK");
    if (lo > hi)
        return 0;
    if (static_cast<int64_t>(lclocks.size()) + (hi - lo + 1) > static_cast<int64_t>(MODLISTMAX))
        fatal("lclock table");
    for (int64_t i = lo; i <= hi; i++) {
        std::string c = name + "[" + std::to_string(i) + "]";
        if (c.size() > CLOCKNAMEMAX)
            fatal("clock name length");
        lclocks.push_back(std::move(c));
    }
    return static_cast<int>(hi - lo + 1);
}

std::string addINVcond(const module *m, const std::string &clock, const std::string &clockplus1)
{
    std::string cond = "1=1";
    for (; m; m = m->next) {
        if (!m->inv)
            continue;
        std::vector<std::string> items;
        getTXTanylist(*m->inv, items, ';');
        for (std::string &item : items) {
            TXTpass r = rmDEFone(std::move(item), clock, clockplus1);
            if (!r.changed)
                continue;  // the item does not speak of this clock
            std::string &t = r.text;
            for (char &c : t)
                if (c == ';')
                    c = ' ';
            const std::size_t colon = t.find(':');
            if (colon == npos)
                fatal("INV");
            const std::string part = "!(" + t.substr(0, colon) + ")|(" + t.substr(colon + 1) + ")";
            cond = joinTXT(part, '&', cond);
        }
    }
    return cond;
}

std::string buildLCLOCKcond(const std::vector<std::string> &lclocks)
{
    std::string cond = "(1=0)";
    for (const std::string &c : lclocks)
        cond = joinTXT(cond, '|', c + "!=0");
    return cond;
}

std::string buildDLFnaidlecond(const module *m)
{
    std::string idle = "1=1";
    for (const std::string &guard : MODguards(m)) {
        // "state=0" as the name state compared with 0, not inside a longer
        // name or number.
        std::size_t at = guard.find("state=0");
        while (at != npos && !(wordat(guard, at, "state") && (at + 7 >= guard.size() || !isnamec(guard[at + 7]))))
            at = guard.find("state=0", at + 1);
        if (at == npos)
            continue;
        std::string atom;
        getTXTatomicp(guard, at, atom);
        idle = joinTXT(idle, '&', atom);
    }
    return "!(" + idle + ")";
}

void addINVdone(module *m)
{
    for (; m; m = m->next)
        m->inv.reset();
}

void addCLOCKdone(module *m, const std::string &clock, int32_t number)
{
    const std::string value = std::to_string(number);
    for (; m; m = m->next)
        if (m->trans)
            *m->trans = rmDEFone(std::move(*m->trans), clock, value).text;
}

module *createclockmodule(module *main, const std::string &clock, const std::string &item,
                          const std::vector<std::string> &lclocks, const modopts &opts)
{
    const int32_t mode = opts.clockmode;
    module *m = new module{};
    m->kind = "MODULE";
    const std::size_t at = item.find("_mp");
    getTXTatom(item, at == npos ? item.size() : at, m->name);

    if (mode == 1)
        m->init = clock + "=0;";
    else if (mode == 2 || mode == 3)
        m->init = clock + "=1;";
    else
        m->init = std::string();

    const std::string C = addINVcond(main, clock, clock + "+1");
    const std::string tick = ":" + clock + "=" + clock + "+1;\n";
    if (mode == 1)
        m->trans = C + tick;
    else if (mode == 2)
        m->trans = joinTXT(C, '&', buildDLFnaidlecond(main)) + tick;
    else if (mode == 3)
        m->trans = joinTXT(C, '&', buildLCLOCKcond(lclocks)) + tick;
    else
        m->trans = std::string();

    if (!lclocks.empty() && mode != 1)
        *m->trans += consLCLOCKtrans(clock, lclocks, opts.clockmax, mode == 2 ? nullptr : &C);
    return m;
}

// Position of the type word `word` in a declaration "name : type": a whole
// word after the ":" (with `digits`, decimal digits may follow it, as in
// "clock8"), or npos.  A name that holds the word ('myclock') is no clock.
static std::size_t typeword(const std::string &decl, const char *word, bool digits)
{
    std::size_t colon = decl.find(':');
    return colon == npos ? npos : findword(decl, word, colon + 1, digits);
}

module *clockMOD(module *main, const modopts &opts)
{
    const int32_t mode = opts.clockmode;
    const std::string range = "0.." + std::to_string(opts.clockmax);

    // Local clocks first: their declarations then no longer say "clock".
    std::vector<std::string> lclocks;
    for (std::string &decl : main->vars) {
        const std::size_t at = typeword(decl, "lclock", false);
        if (at == npos)
            continue;
        decl = decl.substr(0, at) + range;
        getLCLOCKnames(decl, lclocks);
    }

    std::vector<std::string> clocks;
    module *last = main;
    while (last->next)
        last = last->next;
    for (std::string &decl : main->vars) {
        const std::size_t at = typeword(decl, "clock", true);
        if (at == npos)
            continue;
        // Modes other than 1 to 4 say nothing about how a clock moves.
        if (mode < 1 || mode > 4)
            fatal("clock mode");
        std::string clock;
        getTXTvar(decl, 0, clock);
        if (clock.size() > CLOCKNAMEMAX)
            fatal("clock name length");
        clocks.push_back(clock);
        if (mode == 4)
            decl.clear();
        else
            decl = decl.substr(0, at) + range;
        if (mode == 1)
            std::printf("INFO:\tMAXT=%i\n", static_cast<int>(opts.clockmax));
        else
            std::printf("INFO:\tMAXD=%i\n", static_cast<int>(opts.clockmax - 1));

        if (main->procs.size() >= MODLISTMAX)
            fatal("process count");
        const std::string number = std::to_string(main->procs.size() + 1);
        const std::string item = "_process_" + number + ":_mprocess_" + number + "()";
        main->procs.push_back(item);
        last->next = createclockmodule(main, clock, item, lclocks, opts);
        last = last->next;
    }

    addINVdone(main);
    // The erased clocks of mode 4 stand for their largest value.
    if (mode == 4)
        for (const std::string &clock : clocks)
            addCLOCKdone(main, clock, opts.clockmax);
    return main;
}
