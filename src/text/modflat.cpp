// Module layer, process flattening: every process item of the main PROC part
// becomes a module of its own, named after the instance and its type, whose
// parts are copies of the definition's with the local variables prefixed by
// the instance name and the formal parameters replaced by the actual
// arguments.  The definitions themselves are dropped.  Called by MODapply
// (mod.cpp).
#include "text/mod.h"

#include "text/moddef.h"
#include "base/util.h"

// Most actual arguments of one process item.
static const std::size_t ARGMAX = 4096;

static std::size_t skipblanks(const std::string &t, std::size_t p)
{
    while (p < t.size() && (t[p] == ' ' || t[p] == '\t' || t[p] == '\r' || t[p] == '\n'))
        p++;
    return p;
}

static bool isblanktext(const std::string &t) { return skipblanks(t, 0) == t.size(); }

// Reads one process item: 'name : type' and optionally '(args)'.
static void getinstance(const std::string &item, instance &inst)
{
    std::size_t p = getTXTatom(item, 0, inst.name);
    p = skipblanks(item, p);
    if (p >= item.size() || item[p] != ':')
        fatal("missing : in process definition");
    p = getTXTatom(item, p + 1, inst.type);
    // The instance module is named "name_type" and must fit a module name.
    if (inst.name.size() + inst.type.size() + 1 > MODNAMEMAX)
        fatal("name length");
    p = skipblanks(item, p);
    if (p < item.size() && item[p] == '(') {
        std::string list;
        getTXTuntilchar(item, p + 1, list, ')');
        getTXTanylist(list, inst.args, ',');
        if (inst.args.size() > ARGMAX)
            fatal("argument count");
    }
}

int updatevarlist(const instance &inst, module *defs, std::vector<std::string> &vars)
{
    const module *def = searchmodule(defs, inst.type);
    if (!def)
        return 0;
    if (vars.size() + def->vars.size() > MODLISTMAX)
        fatal("declaration count");
    for (const std::string &v : def->vars)
        vars.push_back(inst.name + "." + v);
    return static_cast<int>(def->vars.size());
}

// Replaces the pattern as a whole word in every part the instance module has.
static void replaceparts(module *m, const std::string &pattern, const std::string &replacement)
{
    for (std::optional<std::string> *part : {&m->init, &m->proc, &m->trans, &m->fairness, &m->inv, &m->spec})
        if (*part)
            **part = rmDEFone(std::move(**part), pattern, replacement).text;
}

module *createmodule(const instance &inst, module *defs)
{
    const module *def = searchmodule(defs, inst.type);
    if (!def)
        return nullptr;
    module *m = new module{};
    m->kind = "MODULE";
    m->name = inst.name + "_" + inst.type;
    m->init = def->init;
    m->proc = def->proc;
    m->trans = def->trans;
    m->fairness = def->fairness;
    m->inv = def->inv;
    m->spec = def->spec;

    // Locals first, so that the argument texts put in below keep their names.
    for (const std::string &v : def->vars) {
        std::string var;
        getTXTatom(v, 0, var);
        replaceparts(m, var, inst.name + "." + var);
    }
    for (std::size_t i = 0; i < inst.args.size(); i++) {
        const std::string &arg = inst.args[i];
        if (i >= def->params.size() || def->params[i].empty()) {
            // "()" gives one empty argument; anything more has no formal to
            // stand for and would silently vanish.
            if (isblanktext(arg))
                continue;
            fatal("too many arguments in process definition");
        }
        const std::string &formal = def->params[i];
        if (isArray(formal)) {
            // Arrays are passed by name: 'a[]' with 'buf' makes 'a[i]' 'buf[i]'.
            std::string pattern, replacement;
            getTXTatom(formal, 0, pattern);
            getTXTatom(arg, 0, replacement);
            replaceparts(m, pattern, replacement);
        } else {
            replaceparts(m, formal, arg);
        }
    }
    return m;
}

module *flattMOD(module *main)
{
    if (!main->proc)
        return main;
    module *defs = main->next;
    main->next = nullptr;

    getTXTanylist(*main->proc, main->procs, ';');
    if (main->procs.size() > MODLISTMAX)
        fatal("process count");
    module *last = main;
    for (std::string &item : main->procs) {
        instance inst;
        getinstance(item, inst);
        item = inst.name + ":" + inst.name + "_" + inst.type + "()";
        updatevarlist(inst, defs, main->vars);
        // An instance of a module that does not exist gets no module; the
        // loader reports it.
        if (module *m = createmodule(inst, defs)) {
            last->next = m;
            last = m;
        }
    }
    freemodule(defs);
    return main;
}
