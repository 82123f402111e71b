// Run control, the command line: the option record and globals with their
// defaults, the walk over the option words, the three option tables, the help
// text and the warning for unknown words.
//
// Numbers on the command line never overflow: every number is read with
// paramint, which clamps to the int range, and each option then applies its
// own conversion ("-ck" takes numbers up to 127, "-T" clamps the seconds).
#include "cli/main.h"

#include "text/mod.h"
#include "text/prep.h"
#include "base/util.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

// Longest selector of the overflow-check form of "-ck" ("i8", ...).
static const size_t CK_INT_MAX = 27;

// The largest bound of bounded checking.  Every step of a bound's clause set
// holds a copy of the transition relation, and a part of a clause set holds
// at most 67,108,864 integers: past 2^24 steps no model's encoding fits.
static const int BOUND_MAX = 16777216;

void setdefaults()
{
    op0 = opdata{};
    op0.mode = MODESYMBOLIC;
    op0.prop = -32;
    op0.alg = 11;
    op0.lbound = 0;
    op0.bound = 1000;
    op0.cfile = nullptr;
    op0.sp = nullptr;
    op0.fsp = nullptr;
    PAR_debug = 0;
    PAR_tm = 0;
    opNOREP = 1;
    opDFTT = 0;
    opLIN = 0;
    Xce = 0;
    MODinit();
}


static void warninvalid(const char *word)
{
    std::printf("warning: invalid option, ignored: %s\n", word);
}

// Copies an option argument into a fixed field; too long a text ends the run.
template <size_t N>
static void setfield(char (&field)[N], const char *text)
{
    size_t len = std::strlen(text);
    if (len > N - 1)
        fatal("option length");
    std::memcpy(field, text, len + 1);
}

static bool ishelpword(const char *w)
{
    return std::strcmp(w, "-help") == 0 || std::strcmp(w, "-h") == 0 || std::strcmp(w, "-?") == 0;
}

[[noreturn]] static void printhelp()
{
    std::printf("-help (-h) (-?)   : %s\n", "Prints the command line help");
    std::printf("-p                : %s\n", "Prints the list of the properties in the model");
    std::printf("-ck i             : %s\n", "Checks the i-th property (default: -ck 1)");
    std::printf("-ck tt            : %s\n", "Checks whether it is a total transition relation");
    std::printf("-ck df            : %s\n", "Checks whether it is a deadlock freee transition system");
    std::printf("-v varfile        : %s\n", "Uses the variable ordering from the file varfile");
    std::printf("-bs               : %s\n", "Uses qbf-based/sat-based bounded correctness checking");
    std::printf("-QBF              : %s\n", "Uses qbf-based bounded correctness checking");
    std::printf("-SAT              : %s\n", "Uses sat-based bounded correctness checking (ACTL formulas)");
    std::printf("-qbfsolver solver : %s\n", "Sets the qbfsolver variable");
    std::printf("-satsolver solver : %s\n", "Sets the satsolver variable");
    std::printf("-bound k          : %s\n", "Sets the bound variable");
    std::printf("-verify           : %s\n", "Applies verification only");
    std::printf("-O                : %s\n", "Enables optimization");
    std::printf("-ignore fairness  : %s\n", "Ignores Fairness Specifications");
    std::exit(0);
}

// A "-D" word: the definition name=value follows in the same word.  "-D"
// alone adds nothing.  A text without a name or without "=" cannot be read
// as a definition and draws the warning.
static void definition(const char *word)
{
    const char *def = word + 2;
    if (*def == '\0')
        return;
    if (!isnamec(*def) || !std::strchr(def, '=')) {
        warninvalid(word);
        return;
    }
    repadddef(def);
}

// The number of "-bound" or "-lbound": a decimal number from 0 to
// BOUND_MAX, else the run stops with an error naming the option.
static int boundvalue(const char *option, const char *word)
{
    std::string w(word), why;
    if (w.size() > 1 && w[0] == '-' && w.find_first_not_of("0123456789", 1) == std::string::npos &&
        w.find_first_not_of('0', 1) != std::string::npos)
        why = " is negative";
    else if (w.empty() || w.find_first_not_of("0123456789") != std::string::npos)
        why = " is not a number";
    else if (w.find_first_not_of('0') != std::string::npos &&
             (w.size() - w.find_first_not_of('0') > 9 || std::atoi(word) > BOUND_MAX))
        why = " is past the largest bound, " + std::to_string(BOUND_MAX);
    if (!why.empty())
        fatalname("bound option", option, w + why);
    return std::atoi(word);
}

// "-ck" and its selector; returns the words consumed.
static int checkselector(const char *sel)
{
    if (isdigitc(sel[0])) {
        // The selector field holds property numbers up to 127; a larger
        // number selects no property (and never wraps into a check mode).
        int n = paramint(sel);
        op0.prop = n > 127 ? PROPNONE : static_cast<int8_t>(n);
    } else if (std::strcmp(sel, "df") == 0) {
        opDFTT = 1;
    } else if (std::strcmp(sel, "tt") == 0) {
        opDFTT = 2;
    } else if (std::strcmp(sel, "dl") == 0) {
        opDFTT = 3;
    } else if (std::strcmp(sel, "sx") == 0) {
        op0.prop = -1;
    } else if (std::strcmp(sel, "all") == 0) {
        op0.prop = -32;
    } else if (sel[0] == 'i' && isdigitc(sel[1])) {
        if (std::strlen(sel) > CK_INT_MAX)
            fatal("option length");
        op0.prop = -3;
        repadddef(std::string("int=") + sel);
    } else if (isletterc(sel[0])) {
        setfield(op0.name, sel);
        op0.prop = -2;
    } else {
        warninvalid("-ck");
        return 0;
    }
    return 1;
}

char *mainparameters(int argc, char **argv)
{
    if (argc < 2)
        return nullptr;
    int i = 1;
    for (; i < argc - 1; i++) {
        const char *w = argv[i];
        if (w[0] != '-')
            continue;
        if (w[1] == 'T') {
            // Minutes in the same word; the seconds are clamped to the int range.
            long long s = 60LL * paramint(w + 2);
            PAR_tm = s > INT_MAX ? INT_MAX : s < INT_MIN ? INT_MIN : static_cast<int>(s);
            continue;
        }
        if (std::strcmp(w, "-d") == 0) {
            PAR_debug++;
            continue;
        }
        int used = MODparam(argv, i);
        if (used < 0)
            used = param0(argv, i);
        i += used;
    }
    // The first bound after the last one leaves nothing to check.
    if (op0.lbound > op0.bound)
        fatalname("bound option", "-lbound",
                  std::to_string(op0.lbound) + " is greater than the last bound " + std::to_string(op0.bound));
    if (i >= argc)
        return nullptr;
    // The last word is the model path; a help word there still asks for help.
    if (ishelpword(argv[i]))
        printhelp();
    return argv[i];
}

// Run behaviour and the symbolic algorithm.
int param0(char **argv, int i)
{
    const char *w = argv[i];
    char *next = argv[i + 1];
    if (ishelpword(w))
        printhelp();
    if (std::strcmp(w, "-rep") == 0) {
        opNOREP = 1 - opNOREP;
    } else if (std::strcmp(w, "-ag") == 0) {
        op0.ag = -1;
    } else if (std::strcmp(w, "-Oalg") == 0) {
        if (next && isdigitc(next[0])) {
            op0.alg = paramint(next);
            return 1;
        }
        op0.alg = 0;
    } else if (std::strcmp(w, "-b") == 0) {
        op0.alg = -1;
    } else if (std::strcmp(w, "-f") == 0) {
        op0.alg = 11;
    } else if (std::strcmp(w, "-po") == 0) {
        op0.alg = 1011;
    } else if (std::strcmp(w, "-po2") == 0) {
        op0.alg = 2011;
    } else if (std::strcmp(w, "-dcx") == 0) {
        Xce = 1;
    } else if (std::strncmp(w, "-D", 2) == 0) {
        definition(w);
    } else if (std::strcmp(w, "-c") == 0) {
        if (!next)
            return 0;
        op0.cfile = next;
        op0.alg = 11;
        return 1;
    } else if (std::strcmp(w, "-sp") == 0) {
        if (!next)
            return 0;
        op0.sp = next;
        return 1;
    } else if (std::strcmp(w, "-fsp") == 0) {
        if (!next)
            return 0;
        op0.fsp = next;
        return 1;
    } else {
        return param1(argv, i);
    }
    return 0;
}

// Property selection, variable order and the engines.
int param1(char **argv, int i)
{
    const char *w = argv[i];
    char *next = argv[i + 1];
    if (std::strcmp(w, "-ck") == 0) {
        if (!next) {
            warninvalid("-ck");
            return 0;
        }
        return checkselector(next);
    } else if (std::strcmp(w, "-v") == 0) {
        if (next && isletterc(next[0])) {
            setfield(op0.name, next);
            return 1;
        }
        warninvalid("-v");
    } else if (std::strcmp(w, "-Om") == 0) {
        op0.Om = 1;
    } else if (std::strcmp(w, "-Ovord") == 0) {
        op0.Ovord = 1;
    } else if (std::strcmp(w, "-SYM") == 0) {
        if (!next)
            return 0;
        op0.sym = next;
        return 1;
    } else if (std::strcmp(w, "-bcc") == 0) {
        op0.mode = MODEBYPROPERTY;
    } else if (std::strcmp(w, "-QBF") == 0) {
        op0.mode = MODEQBF;
    } else if (std::strcmp(w, "-SAT") == 0) {
        op0.mode = MODESAT;
    } else if (std::strcmp(w, "-QBFS") == 0) {
        op0.mode = MODEQBFS;
    } else if (std::strcmp(w, "-QBFD") == 0) {
        op0.mode = MODEDIAMETER;
    } else {
        return param2(argv, i);
    }
    return 0;
}

// Bounded checking: encodings, bounds, solvers, counterexample optimisation.
int param2(char **argv, int i)
{
    const char *w = argv[i];
    char *next = argv[i + 1];
    if (std::strcmp(w, "-LIN") == 0) {
        opLIN = LIN1;
    } else if (std::strcmp(w, "-LIN2") == 0) {
        opLIN = LIN2;
    } else if (std::strcmp(w, "-lbound") == 0) {
        if (!next)
            return 0;
        op0.lbound = boundvalue(w, next);
        return 1;
    } else if (std::strcmp(w, "-bound") == 0) {
        if (!next)
            return 0;
        op0.bound = boundvalue(w, next);
        return 1;
    } else if (std::strcmp(w, "-qbfsolver") == 0) {
        if (!next)
            return 0;
        op0.qbfsolver = next;
        return 1;
    } else if (std::strcmp(w, "-satsolver") == 0) {
        if (!next)
            return 0;
        op0.satsolver = next;
        return 1;
    } else if (std::strcmp(w, "-optcex") == 0) {
        if (!next)
            return 0;
        setfield(op0.optcex, next);
        return 1;
    } else {
        warninvalid(w);
    }
    return 0;
}
