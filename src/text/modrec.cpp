// Module layer, section records: the parser that splits a process model into
// its main section, MODULE sections and process sections, the release and
// search of record chains, the guards of their transitions, the checks of
// the TRANS parts, and the writer of the flat model text.  Called by
// MODapply (mod.cpp) and the clock pass (modclock.cpp); the flattening and
// clock passes rewrite the chain in between.
#include "text/mod.h"

#include "text/moddef.h"
#include "base/util.h"

#include <algorithm>
#include <utility>

static const std::size_t npos = std::string::npos;

static std::size_t skipblanks(const std::string &t, std::size_t p)
{
    while (p < t.size() && (t[p] == ' ' || t[p] == '\t' || t[p] == '\r' || t[p] == '\n'))
        p++;
    return p;
}

// The keyword stands at p as a whole word.
static bool startsat(const std::string &t, std::size_t p, const char *word) { return wordat(t, p, word); }

// The part that begins with `key` at position p (after blanks): its text runs
// to the next section keyword.  Returns the position after it, or p when the
// part is absent.
static std::size_t getpart(const std::string &t, std::size_t p, const char *key,
                           std::optional<std::string> &part)
{
    p = skipblanks(t, p);
    if (!startsat(t, p, key))
        return p;
    std::string s;
    p = getTXTuntilkeys(t, p + std::char_traits<char>::length(key), s, 10);
    part = std::move(s);
    return p;
}

// The VAR part: its declarations, each ended by ";".
static std::size_t getvars(const std::string &t, std::size_t p, module *m)
{
    std::optional<std::string> var;
    p = getpart(t, p, "VAR", var);
    if (var && var->find_first_not_of(" \t\r\n") != npos) {
        getTXTanyliststrict(*var, m->vars, ';');
        if (m->vars.size() > MODLISTMAX)
            fatal("declaration count");
    }
    return p;
}

// The parts after VAR and INIT (and PROC): TRANS, FAIRNESS, INV, SPEC.
static void gettail(const std::string &t, std::size_t p, module *m)
{
    p = getpart(t, p, "TRANS", m->trans);
    p = getpart(t, p, "FAIRNESS", m->fairness);
    p = getpart(t, p, "INV", m->inv);
    getpart(t, p, "SPEC", m->spec);
}

std::size_t getMODmain(const std::string &text, module *m)
{
    m->kind = "KRM";
    // The first three characters are the keyword "KRM".
    const std::size_t end = getTXTuntilkeys(text, std::min<std::size_t>(3, text.size()), m->text, 1);
    const std::string &t = m->text;
    std::size_t p = getTXTline(t, 0, m->name);
    if (m->name.size() > MODNAMEMAX)
        fatal("name length");
    p = getvars(t, p, m);
    p = getpart(t, p, "INIT", m->init);
    p = getpart(t, p, "PROC", m->proc);
    if (!m->proc)
        return npos;
    gettail(t, p, m);
    return end;
}

std::size_t getMODmodule(const std::string &text, std::size_t pos, module *m)
{
    m->kind = "MODULE";
    const std::size_t end = getTXTuntilkeys(text, pos + 6, m->text, 2);
    const std::string &t = m->text;
    std::size_t p = getTXTatom(t, 0, m->name);
    if (m->name.size() > MODNAMEMAX)
        fatal("name length");
    p = skipblanks(t, p);
    if (p < t.size() && t[p] == '(') {
        std::string list;
        p = getTXTuntilchar(t, p + 1, list, ')');
        getTXTwordlist(list, m->params, ',');
        if (m->params.size() > MODLISTMAX)
            fatal("parameter count");
    }
    p = getvars(t, p, m);
    p = getpart(t, p, "INIT", m->init);
    gettail(t, p, m);
    return end;
}

std::size_t getMODproc(const std::string &text, std::size_t pos, module *m)
{
    m->kind = "PROC";
    return getTXTuntilkeys(text, pos + 4, m->text, 2);
}

void freemodule(module *m)
{
    while (m) {
        module *next = m->next;
        delete m;
        m = next;
    }
}

module *searchmodule(module *m, const std::string &name)
{
    // Process sections have no name.
    for (; m; m = m->next)
        if (m->kind == "MODULE" && m->name == name)
            return m;
    return nullptr;
}

std::vector<std::string> MODguards(const module *m)
{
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
    return guards;
}

// ---- Transitions ------------------------------------------------------------------

// The text as the error lines show it: without blanks, cut after `most`
// characters.
static std::string shown(std::string t, std::size_t most)
{
    t.erase(std::remove_if(t.begin(), t.end(), isspacec), t.end());
    return t.size() > most ? t.substr(0, most) + " ..." : t;
}

void MODcheckTRANSparts(const std::string &text)
{
    // Sections begin at the words MODULE and PROCEDURE; the main one at 0.
    std::vector<std::size_t> starts{0}, trans;
    for (std::size_t p = 0; p < text.size(); p++) {
        if ((text[p] == 'M' && wordat(text, p, "MODULE")) || (text[p] == 'P' && wordat(text, p, "PROCEDURE")))
            starts.push_back(p);
        else if (text[p] == 'T' && wordat(text, p, "TRANS"))
            trans.push_back(p);
    }
    starts.push_back(text.size());
    std::size_t t = 0;  // the first TRANS at or after the section's start
    for (std::size_t k = 0; k + 1 < starts.size(); k++) {
        while (t < trans.size() && trans[t] < starts[k])
            t++;
        if (t + 1 >= trans.size() || trans[t + 1] >= starts[k + 1])
            continue;
        std::size_t second = trans[t + 1];
        std::string section = "the main section";
        if (k > 0) {
            bool module = text[starts[k]] == 'M';
            std::string name;
            getTXTatom(text, starts[k] + (module ? 6 : 9), name);
            section = (module ? "MODULE " : "PROCEDURE ") + name;
        }
        std::string part;
        getTXTuntilkeys(text, second + 5, part, 10);
        fatalname("Syntax", ("second TRANS section in " + section).c_str(), shown(part, 60));
    }
}

// A ":" that is neither the first character of ":=" nor a quoted ':'.
static bool hasguardcolon(const std::string &item)
{
    for (std::size_t i = 0; i < item.size(); i++) {
        if (item[i] != ':')
            continue;
        bool assignment = i + 1 < item.size() && item[i + 1] == '=';
        bool quoted = i > 0 && item[i - 1] == '\'' && i + 1 < item.size() && item[i + 1] == '\'';
        if (!assignment && !quoted)
            return true;
    }
    return false;
}

void MODchecktransitions(const module *m)
{
    for (; m; m = m->next) {
        if (m->kind != "MODULE" || !m->trans)
            continue;
        std::vector<std::string> items;
        getTXTanylist(*m->trans, items, ';');
        for (const std::string &item : items) {
            // An empty item is the parser's to report; "goto" goes on with
            // the transition before it (";goto" becomes "&").
            std::size_t first = item.find_first_not_of(" \t\r\n");
            if (first == npos || wordat(item, first, "goto") || hasguardcolon(item))
                continue;
            fatalname("Syntax", ("transition without guard and action in MODULE " + m->name).c_str(),
                      shown(item, 200));
        }
    }
}

module *getMOD(const std::string &text)
{
    module *main = new module{};
    std::size_t p = getMODmain(text, main);
    if (p == npos) {
        freemodule(main);
        return nullptr;
    }
    // Every section ends where the next "MODULE" or "PROC" begins.
    module *last = main;
    for (;;) {
        p = skipblanks(text, p);
        if (p >= text.size())
            break;
        module *m = new module{};
        if (startsat(text, p, "MODULE")) {
            p = getMODmodule(text, p, m);
        } else if (keywordat(text, p, 1)) {
            p = getMODproc(text, p, m);
        } else {
            delete m;
            break;
        }
        last->next = m;
        last = m;
    }
    return main;
}

// ---- Flat model text ------------------------------------------------------------

// Appends to the flat text, which must stay shorter than MODFLATMAX with its
// terminator.
static void put(std::string &out, const std::string &s)
{
    if (out.size() + s.size() + 1 >= MODFLATMAX)
        fatal("(ff-ss+1)>=0x100000");
    out += s;
}

static void putpart(std::string &out, const char *key, const std::optional<std::string> &part)
{
    if (!part)
        return;
    put(out, key);
    put(out, "\n");
    put(out, *part);
    put(out, "\n");
}

std::string writeMOD(const module *m)
{
    std::string out;
    for (; m; m = m->next) {
        if (m->kind == "KRM") {
            put(out, "KRM " + m->name + "\nVAR\n");
            for (const std::string &v : m->vars)
                if (!v.empty())
                    put(out, "\t" + v + ";\n");
            putpart(out, "INIT", m->init);
            if (m->proc) {
                put(out, "PROC\n");
                for (const std::string &item : m->procs)
                    put(out, "\t" + item + ";\n");
            }
        } else if (m->kind == "MODULE") {
            put(out, "MODULE " + m->name + "(");
            for (std::size_t i = 0; i < m->params.size(); i++)
                put(out, i + 1 < m->params.size() ? m->params[i] + "," : m->params[i]);
            put(out, ")\nVAR\n");
            for (const std::string &v : m->vars)
                put(out, "\t" + v + ";\n");
            putpart(out, "INIT", m->init);
        } else {
            // Process sections are released by the flattening.
            continue;
        }
        putpart(out, "TRANS", m->trans);
        putpart(out, "FAIRNESS", m->fairness);
        putpart(out, "INV", m->inv);
        putpart(out, "SPEC", m->spec);
        put(out, "\n");
    }
    out.shrink_to_fit();
    return out;
}
