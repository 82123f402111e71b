// Run control: the life of one run, step by step, from the work files and
// the options to the verdict and the exit status.  Opens the main log
// `qeblog` and sets the start time `t0` of the run context, and owns the
// loaded model `ggb`; the option record and globals are set in options.cpp,
// the property helpers live in runprop.cpp.
#include "cli/main.h"

#include "text/prep.h"
#include "base/deep.h"
#include "base/util.h"
#include "program/f2p.h"
#include "program/coi.h"
#include "program/f2p1.h"
#include "encoding/p2bp.h"
#include "symbolic/bp2t.h"
#include "symbolic/cex.h"
#include "symbolic/dmc.h"
#include "symbolic/po.h"
#include "symbolic/sym.h"
#include "symbolic/tbdop.h"
#include "translator/c2k.h"
#include "base/report.h"
#include "bounded/bdef.h"
#include "bounded/bmc.h"
#include "bounded/bp2s.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

ggbdata *ggb;

// The run is an integer-overflow check run of the integer-width probe ("-ck"
// with a width selector). Kept apart because the property choice overwrites
// the selector with the number of the property it takes.
static bool overflowrun;

// The symbolic program of the Boolean program, made once.
static void symbolicprogram()
{
    if (ggt)
        return;
    ggt = prg2t(ggb->bprg);
    pc2tbdinit(ggb->modules);
}

// The places of a translated KRC program where it computes a value the
// model cannot hold (below 0: the model's subtraction stops at 0; a char
// above 127) or takes a step the model cannot take (an index out of the
// bounds of its array, a division by 0): their
// properties "the model does not get there" (A G of a state formula), taken
// out of the SPEC list while the property is chosen and put back at its end
// for the rewriting and the encoding, from the number `first` on.
struct belowzero {
    std::vector<c2kbelow> places;
    std::vector<tree *> properties;  // the places' properties, then the state formula `clear`
    int first = 0;
    bool clear = false;              // the model starts where no function has found a place
};
static belowzero below0;

// The value an expression of main has in one state of the set where the
// model is at a place, as ", i=3" (the model has computed what the program
// computes up to there); "" when it names none.
static std::string placevalue(const c2kbelow &place, tbd states)
{
    if (place.value.empty() || !place.inmain)
        return "";
    tbd one = TBDone(states);
    TBDkp(one);
    std::map<std::string, long> values;
    for (const auto &[name, value] : CEXvalues(one, ggb->bprg->PROG->left))
        values[name] = value;
    TBDdr(one);
    long v;
    if (!c2kevaluate(place.value, values, v))
        return "";
    return ", " + place.value + "=" + std::to_string(v);
}

// Whether the model reaches one of those places, in the order of their
// lines, with every procedure run (not summarised by its assumption and
// guarantee, not checked): the first one it reaches is named, and the run
// gives no verdict, since from there on the model computes other values
// than the program.  The model stops at such a place (or, in a function
// other than main, ends the function and sets a flag), so a place it
// reaches is one the program reaches.
static bool reachesbelowzero()
{
    symbolicprogram();
    // A procedure check runs the procedure alone, from the states of its
    // assumption: main's places do not count there.
    bool procedurecheck = op0.name[0] == PROCFOUND;
    char name = op0.name[0];
    int ag = op0.ag;
    op0.name[0] = 0;
    op0.ag = -1;
    tbd I = ggt->init != TBDnone ? ggt->init : TBDtau;
    if (below0.clear) {
        tree *c = mgetp(ggb->bprg->PROG, below0.first + static_cast<int>(below0.places.size()), 0);
        if (!c)
            fatal("below zero");
        tbd clear = m2prop(c);
        I = TBDcn(I, clear);
        TBDdr(clear);
    }
    TBDkp(I);
    tbd R = TBDrset(I);
    TBDkp(R);
    bool found = false;
    for (size_t k = 0; k < below0.places.size() && !found; k++) {
        if (procedurecheck && below0.places[k].inmain)
            continue;
        tree *p = mgetp(ggb->bprg->PROG, below0.first + static_cast<int>(k), 0);
        if (!islabel(p, "A") || !islabel(p->right, "G"))
            fatal("below zero");
        tbd good = m2prop(p->right->right);
        tbd bad = TBDcn(below0.places[k].atstart ? I : R, TBDng(good));
        TBDkp(bad);
        TBDdr(good);
        found = !TBDmp(bad);
        if (found) {
            const c2kbelow &place = below0.places[k];
            std::printf("INFO:       %s:%i: %s (%s%s), which the model cannot represent; no verdict\n", op0.cfile,
                        place.line, place.kind.c_str(), place.what.c_str(), placevalue(place, bad).c_str());
        }
        TBDdr(bad);
    }
    TBDdr(R);
    TBDdr(I);
    op0.name[0] = name;
    op0.ag = ag;
    return found;
}

// Whether the model has no initial state: INIT holds in no state within the
// declared ranges, and every property would hold.
static bool noinitialstate()
{
    symbolicprogram();
    return ggt->init != TBDnone && TBDmp(TBDcn(ggt->init, TPfml(ggt, ggb->bprg->VARC)));
}

// The variable whose initial value leaves the model without an initial
// state: the first one, in the order of INIT, whose value no state within
// the declared ranges holds together with the values before it; "" when
// none alone is found.
static std::string initialclash()
{
    tree **init = PROGsection(ggb->prg->PROG, 1);
    std::vector<tree *> parts = treeoperands(init ? *init : nullptr, "&");
    tbd states = TPfml(ggt, ggb->bprg->VARC);
    TBDkp(states);
    std::string name;
    for (const tree *part : parts) {
        tree *b = p2bpformula(ggb->prg, part);
        tbd fewer = TBDcn(states, TPfml(ggt, b));
        treefree(b);
        TBDkp(fewer);
        TBDdr(states);
        states = fewer;
        if (TBDmp(states)) {
            const tree *v = islabel(part, "=") ? part->left : nullptr;
            if (v && (v->label[0] == 'V' || v->label[0] == 'O')) {
                std::string buf(std::strlen(v->label) + 1, '\0');
                name = CEXrename(v->label + 1, buf.data());
            }
            break;
        }
    }
    TBDdr(states);
    return name;
}

// The symbolic road: the symbolic program of the Boolean program, the check
// of the property (or of deadlock-freeness or totality), the counterexample
// file and the verdict, which is also the exit status (1 holds, -1 fails).
static int symbolicroad(tree *property)
{
    symbolicprogram();
    // The restriction file ("-SYM"); one that cannot be opened stops the run.
    if (!SYMcreate(op0.sym, ggb->bprg->PROG->left))
        return 0;
    // Every property holds in a model without initial states: say so.
    if (noinitialstate())
        std::fprintf(stderr, "warning: no initial state: INIT holds in no state within the declared ranges\n");
    int f = opDFTT ? dmcDFTT(opDFTT) : dmc(property, op0.alg);

    // The counterexample file, when the check left a store: always at debug
    // level 1 (after a check that holds, with the set of all states as the
    // bad set, so that the trace leads into the deepest layer), otherwise
    // when the check failed outside an integer-overflow check run.
    cexvec *store = ggt->cex;
    if (!Xce && store != nullptr && ggb->FILE != nullptr && (PAR_debug == 1 || (f == 0 && !overflowrun))) {
        if (PAR_debug == 1 && f == 1) {
            TBDdr(store->items[CEXlist2]);
            store->items[CEXlist2] = TBDtau;
        }
        CEXoptcex(store, &op0);
        std::string base = gfilename(op0.cfile ? op0.cfile : ggb->FILE);
        std::printf("The property is false, preparing %s.cex ...\n", base.c_str());
        CEXwrite(store, ggb->bprg->PROG->left, ggb->FILE);
    }
    return reportresult(2 * f - 1, -2);
}

// The bounded road: the disjunction of all transitions fills the empty
// TRANS section of the Boolean program, the bounded checker decides the
// property, the bound ("STP") and, on the SAT side, the path count ("PAT")
// go to the main log, which is closed before the counterexample file is
// read back from it.
static int boundedroad(tree *property, const char *model)
{
    tree *bprog = ggb->bprg->PROG;
    if (tree **trans = PROGsection(bprog, 2))
        *trans = mgett(ggb->bprg);
    tree **fair = PROGsection(bprog, 3);
    // Procedure calls have no bounded encoding: no verdict then.
    BDEFset(ggb->bprg->DEFS, ggb->bprg->BOOLN);
    int r = 0;
    if (bmccalls(ggb->bprg, ggb->modules))
        op0.bound = 0;
    else
        r = bmc(property, bprog, fair ? *fair : nullptr, ggb->bprg->VARC, ggb->bprg->BOOLN);
    if (qeblog) {
        std::fprintf(qeblog, "\n\nSTP %i\n", op0.bound);
        if (op0.mode == MODESAT)
            std::fprintf(qeblog, "\nPAT %i\n", SPECnpath(property, 0, op0.bound, 0));
    }
    reportresult(r, op0.bound);
    if (qeblog) {
        std::fclose(qeblog);
        qeblog = nullptr;
    }
    if (r == -1 && !Xce && (op0.mode == MODESAT || op0.mode == MODEQBFS)) {
        std::string name = gfilename(op0.cfile ? op0.cfile : model) + ".cex";
        if (!overinput(name.c_str(), model))
            bmcce("logqeb.tmp", op0.bound, name, ggb->bprg->BOOLN);
    }
    return r;
}

// The names the command line defines as macros ("-Dname=value" and
// "-Dname"), which a KRC program's assertions may use.
static std::vector<std::string> macronames(int argc, char **argv)
{
    std::vector<std::string> names;
    for (int i = 1; i + 1 < argc; i++)
        if (argv[i] && std::strncmp(argv[i], "-D", 2) == 0) {
            std::string word = argv[i] + 2;
            names.push_back(word.substr(0, word.find('=')));
        }
    return names;
}

int tamelmaindeep(int argc, char **argv)
{
    int status = 0;
    auto run = [&] { status = tamelmain(argc, argv); };
    rundeep(run);
    return status;
}

int tamelmain(int argc, char **argv)
{
    // An allocation that fails anywhere ends the run as a fatal error.
    setallocationfatal();

    // Work files: an empty text-layer log and the main log.
    if (FILE *f = std::fopen("logtmp.tmp", "w"))
        std::fclose(f);
    if (qeblog)
        std::fclose(qeblog);
    qeblog = std::fopen("logqeb.tmp", "w");

    std::printf("VERSION:    tamel 0.1\n");

    t0 = std::time(nullptr);
    utiltime(0);

    setdefaults();
    repinit();
    char *model = mainparameters(argc, argv);
    overflowrun = op0.prop == -3;
    // The integer-width probe tells a fatal error of an overflow-check run
    // apart from a width that does not fit by its exit status.
    if (overflowrun)
        setfatalstatus(INTPROBEFATAL);

    // With "-c" the KRC program is translated first and the model it wrote
    // becomes the model path; a program that cannot be translated stops here.
    // An assertion that the model cannot check where it stands has been
    // named; the run ends undecided rather than give a verdict without it.
    static std::string translated;
    c2kresult translation = C2KDONE;
    c2kchecks checks;
    if (op0.cfile) {
        translation = c2k(op0.cfile, op0.sp, op0.fsp, macronames(argc, argv), &checks);
        if (translation == C2KFAILED)
            return 0;
        translated = gfilename(op0.cfile) + ".krm";
        model = translated.data();
    }

    if (PAR_debug == 6)
        return 0;
    if (translation == C2KUNCHECKED) {
        reportresult(0, -2);
        return 0;
    }

    std::printf("FILE:       %s\n", model ? model : "(null)");
    // A run without a model path is reported like a missing file.
    if (!fileok(model))
        return 0;
    if (PAR_debug == 5)
        return 0;

    // Load the model.  An overflow-check run whose constants the int width
    // cannot hold has no model and no verdict.
    ggb = f2p0(model, op0.prop, op0.name, argv, argc);
    if (!ggb) {
        reportresult(0, -2);
        return 0;
    }
    if (op0.alg / 1000 % 10 != 0)
        invPOinit(ggb);
    // A translated program's properties of its places below 0 (the last of
    // its SPEC list) are no properties of the program: they are checked
    // apart.
    if (!checks.below.empty()) {
        below0.places = checks.below;
        int lines = static_cast<int>(std::count_if(checks.below.begin(), checks.below.end(),
                                                   [](const c2kbelow &b) { return b.state.empty(); }));
        std::vector<tree *> spec = specdetach(ggb->prg->PROG, lines);
        if (static_cast<int>(spec.size()) != lines)
            fatal("below zero");
        for (const c2kbelow &b : checks.below) {
            if (b.state.empty()) {
                below0.properties.push_back(spec.front());
                spec.erase(spec.begin());
            } else {
                below0.properties.push_back(string2treechecked("AG(!(" + b.state + "))"));
            }
        }
        if (!checks.clear.empty()) {
            below0.properties.push_back(string2treechecked(checks.clear));
            below0.clear = true;
        }
    }

    // Dump the loaded model.
    if (PAR_debug)
        ggbwrite(ggb, qeblog);
    if (PAR_debug == PROGstoplevel(PROGLOAD))
        return 0;

    // Property set-up: all properties merged into one, or a procedure
    // check of a PROCEDURE the model does not have, which stays undecided.
    tree *program = ggb->prg->PROG;
    if (op0.prop == -32) {
        if (tree **spec = PROGsection(program, 4))
            specmerge21(*spec);
        op0.prop = 1;
    } else if (op0.prop < 0 && op0.name[0] == PROCMISSING) {
        std::printf("INFO:       PROCEDURE not available\n");
        reportresult(0, -2);
        return 0;
    }

    // Models with procedures need the algorithm that runs them.
    for (const textmodule *m = ggb->modules; m; m = m->next)
        if (m->TYPE == 'P' && op0.alg < 11)
            op0.alg = 11;

    // Announce what is checked.
    if (opDFTT == 1) {
        std::printf("PROPERTY:   deadlock-freeness\n");
    } else if (opDFTT == 2) {
        std::printf("PROPERTY:   tr-totalness\n");
    } else if (op0.name[0] != PROCFOUND && op0.mode != MODEDIAMETER) {
        if (mgetp(program, op0.prop, 1) == nullptr) {
            reportresult(0, 0);
            return 0;
        }
    }

    // The rewriting passes finish the integer program.  The property looked
    // up for the announcement is not used past this point (the passes may
    // replace a property's root).
    if (!below0.properties.empty())
        below0.first = specattach(program, below0.properties);
    f2p1(program);
    if (PAR_debug)
        ggbwrite(ggb, qeblog);
    if (PAR_debug == PROGstoplevel(PROGREWRITE))
        return 0;

    // The finished integer program in the main log.
    if (qeblog) {
        std::fprintf(qeblog, "VARALL\n");
        treewrite(*PROGsection(program, 0), qeblog);
        std::fprintf(qeblog, "TRANSALL\n");
        treewrite(*PROGsection(program, 2), qeblog);
    }

    // A variable-order file ("-v"), the dependency order
    // ("-Ovord") and the cone of influence ("-Om") rearrange the program.
    // The name field holds a file when it begins with a letter (a procedure
    // check has put its status code there).
    if (isalpha(static_cast<unsigned char>(op0.name[0])) && !var_order(ggb->prg, op0.name))
        return 0;
    if (op0.Ovord)
        DEPanalysis(program, 0);
    if (op0.Om && op0.prop > 0) {
        if (qeblog) {
            std::fprintf(qeblog, "INITALL\n");
            treewrite(*PROGsection(program, 1), qeblog);
        }
        // The deadlock and totality checks look at every transition, and the
        // cone does not follow what a procedure changes: nothing is pruned
        // for them.
        // Nor for a translated program with places below 0: the cone of the
        // property need not hold what those places read.
        if (!opDFTT && !DEPcalls(ggb->prg) && below0.places.empty())
            DEPanalysis(program, op0.prop);
        if (qeblog) {
            std::fprintf(qeblog, "INIT\n");
            treewrite(*PROGsection(program, 1), qeblog);
        }
    }

    // Boolean numbering.
    f2p1INFO(ggb);
    if (qeblog) {
        std::fprintf(qeblog, "VAR %i\n", ggb->prg->BOOLN);
        treewrite(*PROGsection(program, 0), qeblog);
    }

    // The Boolean program, the bits of the variable "-optcex"
    // names, and the property of the Boolean program.
    // Nested arithmetic too large for trees is written with definition
    // atoms, which both roads take (the bounded encodings as auxiliary
    // variables of each frame).
    ggb->bprg = p2bp(ggb->prg);
    CEXoptcexprepare(ggb->bprg->PROG->left, &op0);
    tree *property = mgetp(ggb->bprg->PROG, op0.prop, 0);

    // Dump the Boolean program.
    if (PAR_debug)
        prgwrite(ggb->bprg, qeblog);
    if (PAR_debug == 2)
        return 0;

    // A translated program whose model has no initial state gets no verdict
    // (a procedure check starts from the states of its assumption).
    if (op0.cfile && op0.name[0] != PROCFOUND && noinitialstate()) {
        std::string name = initialclash();
        if (name.empty())
            std::printf("INFO:       %s: the model has no initial state; no verdict\n", op0.cfile);
        else
            std::printf("INFO:       %s: the model has no initial state (the initial value of %s is outside its "
                        "range in the model); no verdict\n",
                        op0.cfile, name.c_str());
        reportresult(0, -2);
        return 0;
    }

    // A translated program that may compute what the model cannot (a value
    // below 0, an index out of bounds, ...) gets no verdict.
    if (!below0.places.empty() && reachesbelowzero()) {
        reportresult(0, -2);
        return 0;
    }

    // A procedure check is made by the symbolic engine only: on the bounded
    // road it stays undecided rather than reporting a verdict it did not
    // compute.
    if (op0.name[0] == PROCFOUND && op0.mode != MODESYMBOLIC) {
        reportresult(0, -2);
        return 0;
    }

    // Bounded checking ("-SAT", "-QBF", "-QBFS", "-QBFD", "-bcc");
    // deadlock-freeness and totality stay with the symbolic engine.
    if (op0.mode != MODESYMBOLIC && opDFTT == 0) {
        if (property == nullptr) {
            reportresult(0, 0);
            return 0;
        }
        return boundedroad(property, model);
    }

    // A procedure check, an assumption violation or a check that cannot be
    // made ends the run from inside the check with a status of its own.
    try {
        return symbolicroad(property);
    } catch (const DMCstop &stop) {
        return stop.status;
    }
}
