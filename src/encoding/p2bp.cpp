// Boolean encoding, first part: the Boolean program made from a numbered
// integer program (p2bp), and the replacement of numbers and variables by
// bit vectors (BOOLreplace) that starts the encoding of every formula.
//
// Every formula is encoded by the same four steps: numbers and variables
// become vectors, the circuits replace the operators bottom-up (ARITapply,
// p2bp_arith.cpp), then negation normal form and the bottom-up one-node
// simplification.  The run control keeps the result in ggb->bprg; the
// symbolic program builder (prg2t) and bounded checking read it.
#include "encoding/p2bp.h"

#include "base/util.h"
#include "program/program.h"
#include "formula/tlf.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

/* ---------------------------------------------------------------------
   Constants and variables as vectors
   --------------------------------------------------------------------- */

// The shortest binary vector of the decimal number in digits (any length):
// repeated halving of the decimal text gives the bits, least significant
// first.
static tree *numvector(std::string digits)
{
    std::vector<int> bits;
    size_t start = digits.find_first_not_of('0');
    digits = start == std::string::npos ? std::string() : digits.substr(start);
    if (digits.size() <= 18) {
        // Fits 64 bits: the same bits without the decimal halving.
        unsigned long long n = 0;
        for (char ch : digits)
            n = n * 10 + static_cast<unsigned>(ch - '0');
        for (; n; n >>= 1)
            bits.push_back(static_cast<int>(n & 1));
        digits.clear();
    }
    while (!digits.empty()) {
        int carry = 0;
        std::string half;
        for (char ch : digits) {
            int cur = carry * 10 + (ch - '0');
            if (!half.empty() || cur / 2 != 0)
                half += static_cast<char>('0' + cur / 2);
            carry = cur % 2;
        }
        bits.push_back(carry);
        digits = half;
    }
    if (bits.empty())
        return treeconst(0);
    tree *v = treeconst(bits[0]);
    for (size_t i = 1; i < bits.size(); i++)
        v = treecompose(";", treeconst(bits[i]), v);
    return v;
}

tree *BOOLconstructnum(unsigned long long n) { return numvector(std::to_string(n)); }

namespace {

// The declarations of a VAR list by name, for the variable look-up: the
// exact names, and for each text up to and including a first "[" the first
// declaration whose name begins with it.  The first declaration of a name
// wins, as in a walk of the list.
struct varindex {
    std::unordered_map<std::string, const tree *> exact;
    std::unordered_map<std::string, const tree *> prefix;

    explicit varindex(const tree *vlist)
    {
        for (const tree *t = vlist; t;) {
            const tree *e = t;
            if (islist(t)) {
                e = t->left;
                t = t->right;
                if (!e)
                    break;
            } else {
                t = nullptr;
            }
            if (!e->left)
                continue;
            const char *name = e->left->label;
            exact.emplace(name, e->left);
            if (const char *br = std::strchr(name, '['))
                prefix.emplace(std::string(name, static_cast<size_t>(br - name + 1)), e->left);
        }
    }

    // The numbered name node of a variable name, or NULL.
    const tree *find(const char *name) const
    {
        if (const char *br = std::strchr(name, '[')) {
            auto it = prefix.find(std::string(name, static_cast<size_t>(br - name + 1)));
            return it == prefix.end() ? nullptr : it->second;
        }
        auto it = exact.find(name);
        return it == exact.end() ? nullptr : it->second;
    }
};

} // namespace

// The bit index stored on a name node (left child first, right child last).
static long long bitindex(const tree *leaf)
{
    if (!leaf || !isdigitc(leaf->label[0]))
        fatal("vlist");
    return std::atoll(leaf->label);
}

// The atom vector first + offset, ..., last + offset of a numbered name node.
static tree *atomvector(const tree *name, long long offset)
{
    long long first = bitindex(name->left), last = bitindex(name->right);
    if (last < first)
        fatal("vlist");
    tree *v = nullptr;
    for (long long k = last; k >= first; k--) {
        tree *atom = treecompose(std::to_string(k + offset).c_str(), nullptr, nullptr);
        v = v ? treecompose(";", atom, v) : atom;
    }
    return v;
}

static void replacewith(const varindex &vars, tree *formula, int offset)
{
    treeeach(formula, [&](tree *t) {
        char c = t->label[0];
        if (isdigitc(c)) {
            size_t n = 0;
            while (isdigitc(t->label[n]))
                n++;
            treereplace(t, numvector(std::string(t->label, n)));
            return false;
        }
        if (c == 'V' || c == 'O') {
            const tree *name = vars.find(t->label + 1);
            if (!name)
                fatal("vlist");
            treereplace(t, atomvector(name, c == 'O' ? offset : 0));
            return false;
        }
        return true;
    });
}

tree *BOOLreplace(tree *formula, tree *vlist, int offset)
{
    varindex vars(vlist);
    replacewith(vars, formula, offset);
    return formula;
}

/* ---------------------------------------------------------------------
   The Boolean program
   --------------------------------------------------------------------- */

// A copy of the formula encoded: vectors, circuits, negation normal form,
// simplification.
static tree *encode(const varindex &vars, const tree *formula, int n)
{
    tree *f = treecopy(formula);
    if (!f)
        return nullptr;
    replacewith(vars, f, n);
    f = ARITencode(f);
    f = TLFnnf(f);
    return treedopost(f, TLFnnfsimp);
}

tree *p2bpformula(const prg *program, const tree *formula)
{
    varindex vars(program->PROG ? program->PROG->left : nullptr);
    return encode(vars, formula, program->BOOLN);
}

prg *p2bp(prg *program, int definitions)
{
    prg *b = static_cast<prg *>(std::calloc(1, sizeof(prg)));
    if (!b)
        fatal("p2bp");
    b->PURETRANS = program->PURETRANS;
    b->BOOLN = program->BOOLN;
    if (definitions)
        ARITshareopen(b->BOOLN);
    b->VLIST = treecopy(program->VLIST);

    // The program tree: VAR as it is, TRANS empty (the transitions live in
    // the process table), everything from INIT on encoded.
    const tree *pg = program->PROG;
    const tree *var = pg ? pg->left : nullptr;
    varindex vars(var);
    if (pg) {
        tree *rest = treecopy(pg->right);
        tree *trans = rest && rest->right ? rest->right : nullptr;
        if (trans) {
            treefree(trans->left);
            trans->left = nullptr;
        }
        tree *encoded = nullptr;
        if (rest) {
            replacewith(vars, rest, b->BOOLN);
            rest = ARITencode(rest);
            rest = TLFnnf(rest);
            encoded = treedopost(rest, TLFnnfsimp);
        }
        b->PROG = treecompose(pg->label, treecopy(var), encoded);
    }

    b->VARC = encode(vars, program->VARC, b->BOOLN);
    b->DEAD = encode(vars, program->DEAD, b->BOOLN);
    b->DLTRANS = encode(vars, program->DLTRANS, b->BOOLN);

    b->PRCNT = program->PRCNT;
    b->procs = static_cast<proc **>(std::calloc(static_cast<size_t>(b->PRCNT > 0 ? b->PRCNT : 0) + 1, sizeof(proc *)));
    if (!b->procs)
        fatal("p2bp");
    for (int k = 0; k < b->PRCNT && program->procs && program->procs[k]; k++) {
        const proc *from = program->procs[k];
        proc *to = prscr(from->ntrans);
        for (int i = 0; i < from->ntrans; i++) {
            to->calls[i] = from->calls ? treecopy(from->calls[i]) : nullptr;
            to->trans[i] = encode(vars, from->trans[i], b->BOOLN);
        }
        b->procs[k] = to;
    }
    b->DEFS = ARITshareclose();
    return b;
}
