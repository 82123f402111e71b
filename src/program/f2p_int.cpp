// Loading a model, integer widths: the probe of the loader's pass "int
// width" and the overflow check of its pass "overflow check".
//
// A model may declare variables of type int without a width.  The probe
// finds the smallest width w (1 to 31 bits) at which no reachable step
// overflows, by running this very program once per candidate width with
// "-ck iw": the child reads int as iw, adds an error flag err_x_ and an
// error transition per transition (and one for INIT) that sets it where a
// value may leave its variable's range, and checks A G (err_x_ = 0).  The
// child's exit status tells how the width did (f2p.h lists the statuses);
// its standard error is captured and passed on only when it ends on an
// error, so the children's diagnostics stay off this run's standard error.
//
// The child is started directly (base/proc.h, /proc/self/exe), never
// through a shell: its argument vector holds exactly the composed words, so
// a model path or a "-D" value with blanks, quotes, ";" or "$(...)" is one
// word and runs nothing else.  A probe child (selector -3) never probes.
//
// The overflow check is also used for procedure instances, with the
// procedure's return flag set by every error transition: a value passed
// into a procedure stands in the INIT of its instance, so the INIT check
// covers it.  The run checks reachability alone: the loader drops the
// model's fairness constraints in an overflow-check run.
#include "program/f2p.h"

#include "base/context.h"
#include "base/proc.h"
#include "base/util.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>


// The leading decimal number of a text, clamped to the int range; 0 without
// digits.
static int leadingnumber(const char *s)
{
    long long v = 0;
    for (; isdigitc(*s); s++) {
        v = v * 10 + (*s - '0');
        if (v > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(v);
}

/* ---------------------------------------------------------------------
   The text: int declarations
   --------------------------------------------------------------------- */

// The positions of ":int" as a whole type word.
static std::vector<size_t> intwords(const std::string &text)
{
    std::vector<size_t> at;
    for (size_t p = text.find(":int"); p != std::string::npos; p = text.find(":int", p + 1))
        if (p + 4 >= text.size() || !isnamec(text[p + 4]))
            at.push_back(p);
    return at;
}

int hasint(const std::string &text) { return intwords(text).empty() ? 0 : 1; }

void ireplacestring(std::string &text, int w)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", w);
    for (size_t p : intwords(text)) {
        text[p + 2] = digits[0];
        text[p + 3] = digits[1];
    }
}

/* ---------------------------------------------------------------------
   The probe runs
   --------------------------------------------------------------------- */

std::vector<std::string> intprobewords(char **argv, int argc, const char *path, int w)
{
    std::vector<std::string> words;
    words.push_back(argc > 0 && argv && argv[0] ? argv[0] : "tamel");
    words.push_back("-ck");
    words.push_back("i" + std::to_string(w));
    // The macro definitions and the algorithm and optimisation switches go
    // on; the translator's options do not (the child reads the model the
    // translation made).  The program word and the model path are looked
    // at like any other word.
    for (int i = 0; argv && i < argc; i++) {
        const char *word = argv[i];
        if (!word)
            continue;
        if (std::strcmp(word, "-c") == 0 || std::strcmp(word, "-sp") == 0 || std::strcmp(word, "-fsp") == 0) {
            i++;
            continue;
        }
        if (std::strncmp(word, "-D", 2) == 0 || std::strncmp(word, "-f", 2) == 0 || std::strncmp(word, "-O", 2) == 0)
            words.push_back(word);
    }
    words.push_back(path ? path : "");
    return words;
}

intproberun intprobeexec(const char *exe, const std::vector<std::string> &words, int w)
{
    char out[32];
    std::snprintf(out, sizeof out, ".log%i.tmp", w);
    procrun child;
    child.path = exe;
    child.argv = words;
    child.out = out;
    child.outmode = 0666;
    child.captureerr = true;
    procend end = runprocess(child);

    intproberun run{intproberun::OTHER, end.err, "could not be started"};
    if (end.end == procend::SIGNALED) {
        run.why = "was ended by signal " + std::to_string(end.code);
        return run;
    }
    if (end.end != procend::EXITED)
        return run;
    switch (end.code) {
    case 1:
    case INTPROBEASSUMPTION:
        run.end = intproberun::FITS;
        break;
    case 0:
    case 255:
        run.end = intproberun::NOFIT;
        break;
    case INTPROBEFATAL:
        run.end = intproberun::FATAL;
        break;
    default:
        run.why = "ended with status " + std::to_string(end.code);
        break;
    }
    return run;
}

// Starts this program: the running executable itself where the system
// names it, else the program word as it was started (a word without "/"
// looked up in the directories of PATH, as the shell would find it).
static intproberun runself(const std::vector<std::string> &words, int w)
{
    if (access("/proc/self/exe", X_OK) == 0)
        return intprobeexec("/proc/self/exe", words, w);
    const std::string &program = words[0];
    if (program.find('/') == std::string::npos) {
        const char *path = std::getenv("PATH");
        std::string dirs = path ? path : "";
        for (size_t from = 0; from <= dirs.size();) {
            size_t end = dirs.find(':', from);
            if (end == std::string::npos)
                end = dirs.size();
            std::string dir = dirs.substr(from, end - from);
            std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
            if (access(candidate.c_str(), X_OK) == 0)
                return intprobeexec(candidate.c_str(), words, w);
            from = end + 1;
        }
        return {intproberun::OTHER, "", "could not be started: " + program + " not found"};
    }
    return intprobeexec(program.c_str(), words, w);
}

// A probe run that ended on a fatal error: its error text goes to this
// run's standard error once, and this run ends with the same error (the
// tag of its last line, "<tag> error").
[[noreturn]] static void probefatal(const std::string &err, int w)
{
    std::string text = err;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    size_t line = text.rfind('\n');
    std::string last = line == std::string::npos ? text : text.substr(line + 1);
    const std::string tail = " error";
    if (last.size() > tail.size() && last.compare(last.size() - tail.size(), tail.size(), tail) == 0) {
        if (line != std::string::npos)
            std::fprintf(stderr, "%s\n", text.substr(0, line).c_str());
        fatal(last.substr(0, last.size() - tail.size()).c_str());
    }
    std::fputs(err.c_str(), stderr);
    fatalname("int probe", "integer-width probe",
              "the run for width " + std::to_string(w) + " stopped on an error without a message");
}

int intprobe(std::string &text, const char *path, char **argv, int argc, int selector)
{
    if (selector == -3 || !hasint(text))
        return 0;
    // Whatever this run wrote to its main log before the children rewrote
    // the file is kept at its place; the children's text after it is cut.
    long logged = -1;
    if (qeblog && std::fflush(qeblog) == 0)
        logged = std::ftell(qeblog);
    auto restorelog = [logged]() {
        if (qeblog && logged >= 0 && ftruncate(fileno(qeblog), logged) != 0)
            std::clearerr(qeblog);
    };
    int width = 0;
    for (int w = 1; w <= 31 && !width; w++) {
        intproberun run = runself(intprobewords(argv, argc, path, w), w);
        if (run.end == intproberun::FITS) {
            width = w;
        } else if (run.end == intproberun::FATAL) {
            restorelog();
            probefatal(run.err, w);
        } else if (run.end == intproberun::OTHER) {
            restorelog();
            std::fputs(run.err.c_str(), stderr);
            fatalname("int probe", "integer-width probe", "the run for width " + std::to_string(w) + " " + run.why);
        }
    }
    restorelog();
    if (!width)
        fatal("int too big");
    ireplacestring(text, width);
    return width;
}

/* ---------------------------------------------------------------------
   The overflow check
   --------------------------------------------------------------------- */

static tree *leaf(const char *name) { return treecompose(name, nullptr, nullptr); }
static tree *eq(const char *name, int v) { return treecompose("=", leaf(name), treenum(v)); }

// The list's conjuncts, the new one last, as one "&" chain.
static tree *appendconjunct(tree *list, tree *c)
{
    list = listmerge(list, c);
    for (tree *n = list; islist(n); n = n->right)
        PROGreplacesemiand(n);
    return list;
}

void addvar2prog(tree *program, const char *name)
{
    tree **var = PROGsection(program, 0);
    tree **init = PROGsection(program, 1);
    tree **spec = PROGsection(program, 4);
    if (!var || !init || !spec)
        fatal("addvar2prog");
    *var = listmerge(*var, treecompose(":", leaf(name), leaf("0..1")));
    *init = appendconjunct(*init, eq(name, 0));
    tree *property = treecompose("A", nullptr, treecompose("G", nullptr, eq(name, 0)));
    *spec = *spec ? treecompose(";", property, *spec) : property;
}

int intcheckcst(const char *name, const tree *t)
{
    int best = 0;
    treeeach(t, [&](const tree *n) {
        if (n->left && n->right) {
            if (islabel(n->left, name)) {
                best = std::max(best, leadingnumber(n->right->label));
                return false;
            }
            if (islabel(n->right, name)) {
                best = std::max(best, leadingnumber(n->left->label));
                return false;
            }
        }
        return true;
    });
    return best;
}

int intcheckcstprog(const tree *body)
{
    tree **var = PROGsection(const_cast<tree *>(body), 0);
    int best = 0;
    for (tree *d : listelements(var ? *var : nullptr))
        if (islabel(d, ":") && d->left && d->right && d->right->label[0] == 'i')
            best = std::max(best, intcheckcst(d->left->label, body));
    return best;
}

// The type of the declared variable a relation's left operand names: by the
// whole name, then, for an array element, by the name up to and including
// the first "[".
static const tree *vartype(const char *name, tree *var)
{
    std::vector<tree *> decls = listelements(var);
    for (tree *d : decls)
        if (islabel(d, ":") && islabel(d->left, name))
            return d->right;
    if (const char *b = std::strchr(name, '[')) {
        size_t prefix = static_cast<size_t>(b - name) + 1;
        for (tree *d : decls)
            if (islabel(d, ":") && d->left && std::strncmp(d->left->label, name, prefix) == 0)
                return d->right;
    }
    return nullptr;
}

static bool isrelation(const tree *t)
{
    return t && t->label[0] && t->label[1] == '\0' && std::strchr("<=>{}", t->label[0]);
}

// The condition under which `value`, given to a variable of type `type`
// through the relation op (variable op value), needs more than the type
// holds; NULL when it never does.  An iN type too narrow for C sets
// `toosmall` and gives NULL; a type that is no iN and no range gives NULL.
static tree *valuecondition(char op, const tree *type, const tree *value, int c, bool &toosmall)
{
    long long m;
    const char *t = type->label;
    if (t[0] == 'i' && isdigitc(t[1])) {
        int n = leadingnumber(t + 1);
        m = n == 0 ? 1 : n >= 31 ? INT_MAX : (1LL << n) - 1;
        if (c >= m) {
            toosmall = true;
            return nullptr;
        }
    } else if (std::strncmp(t, "0..", 3) == 0) {
        m = leadingnumber(t + 3);
    } else {
        return nullptr;
    }
    // x = * picks a value of the range: no overflow.
    if (value->label[0] == '\0' && !value->left && !value->right)
        return nullptr;
    // x > v needs a value above v, so v itself must stay below m; every
    // other relation needs v within m.
    if (!isdigitc(value->label[0])) {
        if (op == '>')
            return treecompose("}", treecopy(value), treenum(static_cast<int>(m)));
        return treecompose(">", treecopy(value), treenum(static_cast<int>(m)));
    }
    long long v = leadingnumber(value->label);
    if (op == '>' ? v >= m : v > m)
        return treecompose("=", treenum(1), treenum(1));
    return nullptr;
}

// The overflow condition of one relation of a transition body, or NULL.
static tree *relationcondition(tree *f, tree *var, int c, bool &toosmall)
{
    if (!f->left || !f->right)
        return nullptr;
    // A relation of two constants (1 = 1 stands for true) reads no variable.
    if (isnumberleaf(f->left))
        return nullptr;
    const tree *type = vartype(f->left->label, var);
    if (!type)
        fatal("intconstruct");
    return valuecondition(f->label[0], type, f->right, c, toosmall);
}

/* INIT.  Its relations are constraints on one state, whichever side the
   variable stands on, and a relation the width cannot satisfy removes
   initial states: the run would go on without them, and every property
   would hold for the states it lost.  So INIT is read from the variable's
   side (4 = a[0] as a[0] = 4, y + 1 < x as x > y + 1, !(x < e) as x } e),
   and in an overflow-check run every relation of an int variable with a
   condition is relaxed to (relation | condition) (below a negation:
   relation & !condition): the states it lost become initial states, from
   which the INIT error transition fires.  At a width that holds every
   value INIT gives, each condition is false in every state the relation
   allows, so the relaxed INIT has the initial states of the model. */

static char complemented(char op)
{
    switch (op) {
    case '<': return '}';
    case '}': return '<';
    case '>': return '{';
    case '{': return '>';
    case '=': return 'B';
    default: return '=';
    }
}

// The overflow condition of one relation of INIT, `positive` false below an
// odd number of negations; the relation is relaxed in place when it speaks
// of an int variable.
static tree *initrelationcondition(tree *f, bool positive, tree *var, int c, bool &toosmall)
{
    bool plain = positive && isrelation(f);
    if (!f->left || !f->right || !f->label[0] || f->label[1] || !std::strchr("<=>{}B", f->label[0]))
        return nullptr;
    char op = positive ? f->label[0] : complemented(f->label[0]);
    const tree *type = nullptr, *value = nullptr;
    if (!isnumberleaf(f->left) && (type = vartype(f->left->label, var))) {
        value = f->right;
    } else if (!f->right->left && !f->right->right && !isnumberleaf(f->right) &&
               (type = vartype(f->right->label, var))) {
        value = f->left;
        op = mirroredrelation(op);
    } else if (plain && !isnumberleaf(f->left)) {
        fatal("intconstruct");
    }
    if (!type || op == 'B')
        return nullptr;
    tree *cond = valuecondition(op, type, value, c, toosmall);
    if (cond && type->label[0] == 'i') {
        tree *relation = treecompose(f->label, f->left, f->right);
        f->left = f->right = nullptr;
        treereplace(f, positive ? treecompose("|", relation, treecopy(cond))
                                : treecompose("&", relation, treecompose("!", nullptr, treecopy(cond))));
    }
    return cond;
}

static tree *disjoin(tree *a, tree *b) { return !a ? b : !b ? a : treecompose("|", a, b); }

// INIT's overflow condition over "&", "|", "!" and ";" (a procedure's INIT
// is still the list it was written as, a conjunction), the conditions
// joined by "|" as the formula joins its parts; its int relations relaxed
// in place.
// Once a width too small for C is met, no further relation is looked at.
static tree *initcondition(tree *init, tree *var, int c, bool &toosmall)
{
    struct item {
        tree *n;
        bool positive, done;
    };
    std::vector<item> todo{{init, true, false}};
    std::vector<tree *> results;
    while (!todo.empty()) {
        item it = todo.back();
        todo.pop_back();
        tree *n = it.n;
        bool negation = islabel(n, "!");
        if (!n) {
            results.push_back(nullptr);
        } else if (!negation && !islabel(n, "&") && !islabel(n, "|") && !islist(n)) {
            results.push_back(toosmall ? nullptr : initrelationcondition(n, it.positive, var, c, toosmall));
        } else if (!it.done) {
            bool positive = negation ? !it.positive : it.positive;
            todo.push_back({n, it.positive, true});
            todo.push_back({n->right, positive, false});
            todo.push_back({n->left, positive, false});
        } else {
            tree *r = results.back();
            results.pop_back();
            tree *l = results.back();
            results.pop_back();
            results.push_back(disjoin(l, r));
        }
    }
    return results.empty() ? nullptr : results.back();
}

tree *intconstruct(tree *f, tree *var, int c, bool *undecided)
{
    // Over "&" and "|" (a body may be a long chain); relations give their
    // own condition, every other node none.  Once a width too small for C
    // is met, no further relation is looked at.
    bool toosmall = false;
    tree *cond = treefold<tree *>(
        f, [](const tree *n) { return islabel(n, "&") || islabel(n, "|"); },
        [&](tree *n) { return !toosmall && isrelation(n) ? relationcondition(n, var, c, toosmall) : nullptr; },
        [](tree *, tree *l, tree *r) { return disjoin(l, r); });
    if (toosmall) {
        treefree(cond);
        *undecided = true;
        return nullptr;
    }
    return cond;
}

tree *intcheckvlist(textmodule *modules, tree *program, const char *retflag, bool *undecided)
{
    int c = 0;
    for (textmodule *m = modules; m; m = m->next)
        c = std::max(c, intcheckcstprog(m->PROG));
    tree **var = PROGsection(program, 0);
    tree **init = PROGsection(program, 1);
    tree **trans = PROGsection(program, 2);
    if (!var || !init || !trans)
        fatal("intcheckvlist");
    auto error = [retflag]() {
        tree *e = eq("err_x_", 1);
        return retflag ? treecompose("&", e, eq(retflag, 1)) : e;
    };
    tree *result = nullptr;
    auto add = [&result](tree *t) { result = result ? treecompose(";", t, result) : t; };
    bool toosmall = false;
    auto stop = [&]() -> tree * {
        std::printf("INFO:       CONSTANT=%i\n", c);
        treefree(result);
        *undecided = true;
        return nullptr;
    };
    for (tree *t : listelements(*trans)) {
        if (!islabel(t, ":"))
            continue;
        tree *cond = intconstruct(t->right, *var, c, &toosmall);
        if (toosmall)
            return stop();
        if (cond)
            add(treecompose(":", treecompose("&", cond, treecopy(t->left)), error()));
    }
    tree *cond = initcondition(*init, *var, c, toosmall);
    if (toosmall) {
        treefree(cond);
        return stop();
    }
    if (cond) {
        // A value that no width holds makes INIT unsatisfiable; true keeps
        // the initial states, from which the error transition then fires.
        if (islabel(cond, "=") && islabel(cond->left, "1") && islabel(cond->right, "1")) {
            treefree(*init);
            *init = treecompose("=", treenum(1), treenum(1));
        }
        add(treecompose(":", cond, error()));
    }
    return result;
}
