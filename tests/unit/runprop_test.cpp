// Run control's property helpers: the property choice with its dialogue, the
// merge of all properties, the transition disjunction and the dumps.
#include "cli/main.h"
#include "filetest.h"
#include "program/f2p.h"
#include "treetest.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using treetest::T;

// The compact text of a tree, "NULL" for none: the property choice must tell
// a missing property from any text.
static std::string W(const tree *t) { return t ? treetest::W(t) : "NULL"; }

// Runs `body` in a child process whose standard input reads `input`; returns
// what the child wrote on standard output.
static std::string inchild(const std::string &input, const std::function<void()> &body)
{
    // mkstemp rewrites the XXXXXX in place, so the names are writable arrays.
    char in[] = "/tmp/tamel-stdin-XXXXXX";
    char out[] = "/tmp/tamel-stdout-XXXXXX";
    int fi = mkstemp(in);
    int fo = mkstemp(out);
    EXPECT_GE(fi, 0);
    EXPECT_GE(fo, 0);
    // The input is written in full and fi is closed before the fork. The child reopens the file by
    // name so that it reads from the start, not from fi's offset at the end.
    EXPECT_EQ(write(fi, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fi);
    // Flushing before fork keeps buffered output from being written twice, once by each process.
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        int i = open(in, O_RDONLY);
        dup2(i, 0);
        dup2(fo, 1);
        // _exit skips stdio flushing and destructors, so the body's output is flushed by hand. It
        // also keeps the child from running the parent's test teardown.
        body();
        std::fflush(stdout);
        _exit(0);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    close(fo);
    // A body that crashes or exits with a non-zero status fails here. The file read below holds
    // whatever the child wrote up to that point.
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    std::string text = filetest::readfile(out);
    unlink(in);
    unlink(out);
    return text;
}

// A program tree whose SPEC section holds the given properties.
static tree *program(const std::string &spec) { return T("v#i#t#f#" + spec); }

using filetest::printed;

TEST(PropertyChoice, BySelector)
{
    setdefaults();
    tree *p = program("AGp;EFq;AGr");
    // SPEC is the fifth node along the right spine, after the v, i, t and f sections.
    tree *spec = p->right->right->right->right;
    struct {
        int selector, announce;
        const char *result, *out;
        int prop;
    } cases[] = {
        {2, 1, "EFq", "PROPERTY:   E F q \n", 2},
        {3, 0, "AGr", "", -32},
        {5, 1, "NULL", "error: the selected property does not exist\n", -32},
        {-4, 1, "NULL", "", -32},
        {PROPNONE, 1, "NULL", "error: the selected property does not exist\n", -32},
        {-3, 1, "AGp", "PROPERTY:   A G p \n", 1},  // the check modes take the first property
        {-1, 0, "AGp", "", -32},
    };
    for (auto &c : cases) {
        // -32 is a sentinel: a case that leaves op0.prop untouched shows -32, as the silent and
        // failing selectors do.
        op0.prop = -32;
        tree *r = nullptr;
        std::string out = printed([&] { r = mgetp(p, c.selector, c.announce); });
        EXPECT_EQ(W(r), c.result) << c.selector;
        EXPECT_EQ(out, c.out) << c.selector;
        EXPECT_EQ(op0.prop, c.prop) << c.selector;
        // The result is compared by pointer with the list element; a negative selector is compared
        // with the first element. Because it is the element itself, treefree(p) below releases it
        // too.
        if (r) {
            EXPECT_EQ(r, listget1n(spec, c.selector < 0 ? 1 : c.selector)) << "a subtree, not a copy";
        }
    }
    treefree(p);

    // With an empty SPEC even selector 1 yields null and the error line.
    tree *none = program("");
    std::string out = printed([&] { EXPECT_EQ(mgetp(none, 1, 1), nullptr); });
    EXPECT_EQ(out, "error: the selected property does not exist\n");
    treefree(none);
}

// The dialogue of selector 0, then the second call that run control makes
// with the remembered number.
static std::string dialogue(const std::string &spec, const std::string &input)
{
    // Runs in a child because mgetp reads the answer from standard input. op0.prop starts at 0 so
    // that the printed prop shows what the dialogue stored.
    return inchild(input, [&] {
        setdefaults();
        op0.prop = 0;
        tree *p = program(spec);
        tree *r = mgetp(p, 0, 1);
        std::printf("=> %s prop=%i", W(r).c_str(), op0.prop);
        if (r)
            std::printf(" again=%s", W(mgetp(p, op0.prop, 0)).c_str());
        std::printf("\n");
    });
}

TEST(PropertyChoice, InteractiveDialogue)
{
    // Each property is listed with its number and its spaced form before the first prompt.
    const std::string list = "1: A G p \n2: E F q \n3: A G r \n";
    const std::string ask = "select a property (1-3): ";
    const std::string bad = "error: the selection is not valid\n";
    struct {
        std::string input, out;
    } cases[] = {
        {"7\n2\n", list + ask + bad + ask + "PROPERTY:   E F q \n=> EFq prop=2 again=EFq\n"},
        {"3\n", list + ask + "PROPERTY:   A G r \n=> AGr prop=3 again=AGr\n"},
        {"3", list + ask + "PROPERTY:   A G r \n=> AGr prop=3 again=AGr\n"},  // the end of input ends the line
        {std::string("2\0" "3\n", 4), list + ask + "PROPERTY:   E F q \n=> EFq prop=2 again=EFq\n"},
        {"\n0\n-1\n1x\n1\n", list + ask + bad + ask + bad + ask + bad + ask + bad + ask +
                                 "PROPERTY:   A G p \n=> AGp prop=1 again=AGp\n"},
        {"99999999999999999999999999\n1\n", list + ask + bad + ask + "PROPERTY:   A G p \n=> AGp prop=1 again=AGp\n"},
        // the input ends before a valid number: no property, no endless prompting
        {"", list + ask + "\n=> NULL prop=0\n"},
        {"9\n", list + ask + bad + ask + "\n=> NULL prop=0\n"},
        {"9\n0", list + ask + bad + ask + bad + "=> NULL prop=0\n"},
    };
    for (auto &c : cases)
        EXPECT_EQ(dialogue("AGp;EFq;AGr", c.input), c.out) << "input: " << c.input;

    // Without properties there is no list and no prompt, and the input is left unread.
    EXPECT_EQ(dialogue("", "1\n"), "error: no properties have been specified\n=> NULL prop=0\n");
}

TEST(PropertyChoice, ManyPropertiesFitTheSelector)
{
    std::string spec = "p1";
    for (int i = 2; i <= 130; i++)
        spec += ";p" + std::to_string(i);
    // All 130 properties are listed, but the prompt offers only 1-127: 128 is rejected and 127 is
    // accepted.
    std::string out = dialogue(spec, "128\n127\n");
    EXPECT_NE(out.find("130: p130 \nselect a property (1-127): error: the selection is not valid\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("PROPERTY:   p127 \n=> p127 prop=127 again=p127\n"), std::string::npos) << out;
}

TEST(PropertyMerge, InvarianceRunsBecomeOne)
{
    // Only adjacent AG properties merge, into one AG over a right-nested conjunction. Other
    // properties, and an AG separated from the others by one, are joined by right-nested "&". A
    // lone AGp stays as it is.
    struct {
        const char *spec, *merged;
    } cases[] = {
        {"AGa;EFb;AGc;AGd", "(AGa&(EFb&AG(c&d)))"},
        {"AGp;AGq", "AG(p&q)"},
        {"AGp;AGq;AGr", "AG(p&(q&r))"},
        {"AGp;AGq;EFr", "(AGp&(AGq&EFr))"},
        {"EFp;AGq", "(EFp&AGq)"},
        {"AGp", "AGp"},
        {"AFp;AGq", "(AFp&AGq)"},
    };
    for (auto &c : cases) {
        tree *p = program(c.spec);
        tree *spec = p->right->right->right->right;
        specmerge21(spec);
        // The merge works in place, so the program still points at the same root node.
        EXPECT_EQ(p->right->right->right->right, spec) << "the root keeps its place";
        EXPECT_EQ(W(spec), c.merged) << c.spec;
        EXPECT_EQ(mgetp(p, 1, 0), spec);
        EXPECT_EQ(listlength(spec), 1);
        treefree(p);
    }
    // A null SPEC is accepted.
    specmerge21(nullptr);
}

// Process records over trees the test owns.
struct Procs {
    // trans[k] holds process k's transition trees followed by a null terminator. calls[k] has the
    // same length and starts all null.
    std::vector<std::vector<tree *>> trans, calls;
    std::vector<proc> records;
    std::vector<proc *> table;
    prg program{};

    using Texts = std::vector<std::vector<const char *>>;
    explicit Procs(const Texts &texts)
    {
        for (auto &ts : texts) {
            trans.emplace_back();
            for (const char *t : ts)
                trans.back().push_back(T(t));
            trans.back().push_back(nullptr);
            calls.emplace_back(trans.back().size(), nullptr);
        }
        // records is sized once before its addresses go into table; growing it later would move
        // the records and leave table pointing at freed memory.
        records.resize(texts.size());
        for (size_t k = 0; k < texts.size(); k++) {
            // The count excludes the terminator.
            records[k] = proc{static_cast<int>(texts[k].size()), trans[k].data(), calls[k].data()};
            table.push_back(&records[k]);
        }
        table.push_back(nullptr);
        program.PRCNT = static_cast<int>(texts.size());
        // program points into this object's vectors. A copy of Procs would keep pointing into the
        // original, and program must not be used after the Procs is destroyed.
        program.procs = table.data();
    }
    ~Procs()
    {
        // Every tree is released here, including call trees a test stores in calls, as Dumps does.
        for (auto &ts : trans)
            for (tree *t : ts)
                treefree(t);
        for (auto &cs : calls)
            for (tree *t : cs)
                treefree(t);
    }
};

// Releases the "|" nodes of a disjunction, not the shared transitions.
static void freedisjunction(tree *t)
{
    // The disjunction is left-nested, so its "|" nodes lie on the left spine. Each right child is
    // a transition owned by Procs, and treenodefree releases only the node itself.
    while (t && t->label[0] == '|') {
        tree *l = t->left;
        treenodefree(t);
        t = l;
    }
}

TEST(TransitionDisjunction, SharesTheProcessTableNodes)
{
    // "_:b" and "c:_" are left out. The "^" guard is rendered as (1x|!1x).
    Procs ps(Procs::Texts{{"^:a", "_:b", "c:_", "g:h"}, {"d:e"}});
    tree *r = mgett(&ps.program);
    // The transitions are joined left to right in process order, then in transition order.
    EXPECT_EQ(W(r), "((((1x|!1x)&a)|(g&h))|(d&e))");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->right, ps.trans[1][0]);
    EXPECT_EQ(r->left->left, ps.trans[0][0]);
    EXPECT_EQ(r->left->right, ps.trans[0][3]);
    // The ":" node is relabelled "&" in place, so the call changes the table's own trees.
    EXPECT_STREQ(ps.trans[0][0]->label, "&") << "relabelled in place";
    EXPECT_STREQ(ps.trans[0][1]->label, ":") << "skipped transitions stay as they are";
    EXPECT_STREQ(ps.trans[0][2]->label, ":");
    freedisjunction(r);

    Procs one(Procs::Texts{{"x:y"}});
    tree *single = mgett(&one.program);
    // A single transition comes back as is, with no "|" node.
    EXPECT_EQ(single, one.trans[0][0]);
    EXPECT_EQ(W(single), "(x&y)");

    // No transition left, no processes, and a zero-initialised prg all give null.
    Procs falses(Procs::Texts{{"_:a", "b:_"}});
    EXPECT_EQ(mgett(&falses.program), nullptr);
    Procs empty(Procs::Texts{});
    EXPECT_EQ(mgett(&empty.program), nullptr);
    prg none{};
    EXPECT_EQ(mgett(&none), nullptr);
}

using filetest::dumped;

TEST(Dumps, ProgramAndModel)
{
    Procs ps(Procs::Texts{{"g:x=1", "h:x=0"}});
    // Only transition 2 gets a call tree. In the dump it follows its transition on the next line,
    // while transition 1 is followed by an empty line.
    ps.calls[0][1] = T("p:x");
    prg &p = ps.program;
    p.PROG = T("v#i");
    p.BOOLN = 2;
    p.VARC = T("x{1");
    p.DEAD = T("!g");
    p.VLIST = T("x:0..1");
    p.PURETRANS = 1;
    p.DLTRANS = T("!g:x=x");
    // Transitions are named P<process>T<transition> counting from 1, and DLTRANS is dumped last as
    // P0T0.
    const std::string prgdump = "PROG=\n(v # \ni )\n"
                                "BOOLN=2\n"
                                "VARC=\n(x { 1 )\n"
                                "DEAD=\n! g \n"
                                "VLIST=\n(x : 0..1 )\n"
                                "PURETRANS=1\n"
                                "PRCNT=1\n"
                                "P1T1:(g : (x = 1 ))\n\n"
                                "P1T2:(h : (x = 0 ))\n(p : x )\n"
                                "P0T0:(! g : (x = x ))\n";
    EXPECT_EQ(dumped([&](FILE *f) { prgwrite(&p, f); }), prgdump);

    textmodule procedure{'P', T("f:a|b"), T("w"), nullptr};
    textmodule mainmodule{'V', nullptr, T("v#i"), &procedure};
    char file[] = "m.krm";
    // STRING and bprg start null, so the first dump has neither a STRING line nor a second program
    // section.
    ggbdata model{file, nullptr, &mainmodule, &p, nullptr};
    // Each module is dumped as PROG, TYPE and PAR in chain order. The main module's PAR is null
    // and prints an empty line.
    const std::string modules = "PROG=\n(v # \ni )\nTYPE=V\nPAR=\n\n"
                                "PROG=\nw \nTYPE=P\nPAR=\n(f : (a | b ))\n";
    EXPECT_EQ(dumped([&](FILE *f) { ggbwrite(&model, f); }), "FILE=m.krm\n" + modules + "PR\n" + prgdump);

    // A set STRING adds a line after FILE, and a set bprg adds a second "PR" section.
    char text[] = "KRM m";
    model.STRING = text;
    model.bprg = &p;
    EXPECT_EQ(dumped([&](FILE *f) { ggbwrite(&model, f); }),
              "FILE=m.krm\nSTRING=KRM m\n" + modules + "PR\n" + prgdump + "PR\n" + prgdump);

    EXPECT_EQ(dumped([&](FILE *f) { ggbwrite(nullptr, f); }), "");
    ggbwrite(&model, nullptr);  // no main log: nothing is written

    // Only the trees assigned here are freed. Transitions and calls go with ps's destructor.
    for (tree *t : {p.PROG, p.VARC, p.DEAD, p.VLIST, p.DLTRANS, procedure.PAR, procedure.PROG, mainmodule.PROG})
        treefree(t);
}
