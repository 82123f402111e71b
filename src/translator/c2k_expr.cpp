// C expressions of KRC programs read as C reads them, and written in the
// model's words.
//
// The model groups every chain of binary operators to the right, has no
// negative values (its subtraction stops at 0) and keeps numbers and truth
// values apart.  So the text of a C expression is only copied into the
// model when both read it alike; otherwise it is written anew from C's
// reading, with the brackets the model needs.  Numbers in conditions are
// compared with 0, as C does.  Every subtraction (and unary minus) is
// reported with the condition under which its C value is below 0, so that
// the translation can make such states visible.  Constructs the model
// cannot compute as C does are named in C words instead.  Called by the
// translation (c2k_write.cpp).
#include "translator/c2k.h"

#include "base/util.h"

#include <climits>
#include <cstring>

namespace {

/* ---------------------------------------------------------------------
   Tokens
   --------------------------------------------------------------------- */

struct token {
    // The kind decides how the reader treats the token; BAD marks a character that begins no token
    // the reader knows, and END closes every list, so the reader can always look at its current
    // token.
    enum kind { END, NUM, ID, CHR, STR, OP, BAD } k = END;
    std::string s;  // the text as written (an operator: its characters)
    // Byte offsets into the text: b is where the token starts and e is one past its last
    // character.
    size_t b = 0, e = 0;
};

// Operators, longest first.
const char *const OPERATORS[] = {"<<=", ">>=", "->", "++", "--", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||",
                                 "+=",  "-=",  "*=", "/=", "%=", "&=", "|=", "^=", "(",  ")",  "[",  "]",  "{",
                                 "}",   ",",   ";",  "?",  ":",  ".",  "+",  "-",  "*",  "/",  "%",  "<",  ">",
                                 "=",   "!",   "~",  "&",  "|",  "^"};

// Only the six C white-space characters count; the test does not depend on the locale.
bool isspacec(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The tokens of a text.  In a formula, '&', '|' and '=' also stand for
// "&&", "||" and "==" (the assertion file writes them so).
std::vector<token> tokens(const std::string &t, bool formula)
{
    // The list always ends in one END token with b and e at the end of the text, so the reader
    // never runs off the list.
    std::vector<token> out;
    size_t p = 0;
    while (true) {
        while (p < t.size() && isspacec(t[p]))
            p++;
        token k;
        k.b = p;
        if (p >= t.size()) {
            k.e = p;
            out.push_back(k);
            return out;
        }
        char c = t[p];
        if (isdigitc(c)) {
            // A number runs on through every character isnamec accepts and through dots, so forms
            // such as 0x1F, 1.5 or 10u become one NUM token, which primary then refuses.
            while (p < t.size() && (isnamec(t[p]) || t[p] == '.'))
                p++;
            k.k = token::NUM;
        } else if (isnamec(c)) {
            while (p < t.size() && isnamec(t[p]))
                p++;
            k.k = token::ID;
        } else if (c == '\'' || c == '"') {
            p++;
            // A backslash skips the character after it, so an escaped quote does not end the
            // constant; without a closing quote the token runs to the end of the text.
            while (p < t.size() && t[p] != c)
                p += t[p] == '\\' && p + 1 < t.size() ? 2 : 1;
            if (p < t.size())
                p++;
            k.k = c == '\'' ? token::CHR : token::STR;
        } else {
            k.k = token::BAD;
            // The first match wins, and the list is longest first: in "a<=b" the "<=" is found
            // before "<", and in "a<<=b" the "<<=" is found before "<<".
            for (const char *op : OPERATORS)
                if (t.compare(p, std::strlen(op), op) == 0) {
                    k.k = token::OP;
                    p += std::strlen(op);
                    break;
                }
            // An unknown character becomes a one-character BAD token, so the scan still moves on.
            if (k.k == token::BAD)
                p++;
        }
        k.e = p;
        k.s = t.substr(k.b, p - k.b);
        // Only a lone '&', '|' or '=' is doubled; for example "x=1" in a formula reads as "x==1",
        // while "<=" and "&=" stay as they are.
        if (formula && k.k == token::OP && (k.s == "&" || k.s == "|" || k.s == "="))
            k.s += k.s;
        out.push_back(k);
    }
}

/* ---------------------------------------------------------------------
   The reading: a tree of C's grouping
   --------------------------------------------------------------------- */

struct cx {
    // Nodes refer to their operands by index in the reader's node list; INDEX has one kid (the
    // index), CALL one per argument, NEG, PLUS and NOT one each, BIN two.
    enum kind { NUM, NAME, CHR, INDEX, CALL, NEG, PLUS, NOT, BIN } k;
    std::string op;      // BIN: the operator as C writes it
    std::string name;    // NUM: the digits; NAME, INDEX, CALL: the identifier; CHR: the model's text
    std::vector<int> kids;
    size_t b = 0, e = 0; // where it stands in the text
    // Set by primary when the node is the whole content of a pair of brackets; b and e then
    // include the brackets.
    bool paren = false;  // written in brackets of its own
};

// Expressions nested deeper than this (brackets, unary operators) are not
// read: the reading recurses once per level.
constexpr int MAXDEPTH = 200;

// A recursive descent over the token list, one method per level of C's precedence; each method
// returns the index of the node it built, or -1 once error is set.
struct reader {
    const std::string &t;
    std::vector<token> tk;
    size_t at = 0;
    std::vector<cx> nodes;
    std::string error;
    int depth = 0;

    // t refers to the caller's string, which must outlive the reader.
    reader(const std::string &text, bool formula) : t(text), tk(tokens(text, formula)) {}

    const token &cur() const { return tk[at]; }
    bool isop(const char *s) const { return cur().k == token::OP && cur().s == s; }
    // The trimmed text between two offsets, used to name constructs in messages.
    std::string src(size_t b, size_t e) const { return c2ktrimmed(t.substr(b, e - b)); }

    // The first fault wins; every later step gives up once there is one.
    int fail(const std::string &why)
    {
        if (error.empty())
            error = why;
        return -1;
    }

    int make(cx::kind k, size_t b, size_t e, std::vector<int> kids = {}, const std::string &op = "")
    {
        cx n{k, op, "", std::move(kids), b, e, false};
        nodes.push_back(n);
        // Callers keep indices, not references, because a later push_back may move the vector's
        // elements.
        return static_cast<int>(nodes.size()) - 1;
    }

    int bin(const std::string &op, int l, int r)
    {
        if (l < 0 || r < 0)
            return -1;
        // The node spans from the start of the left operand to the end of the right one.
        return make(cx::BIN, nodes[l].b, nodes[r].e, {l, r}, op);
    }

    // Binary operators of one level of C, grouped from the left.
    template <typename Next>
    int chain(std::initializer_list<const char *> ops, Next next, const char *refused = nullptr)
    {
        int l = next();
        while (l >= 0) {
            const char *found = nullptr;
            for (const char *op : ops)
                if (isop(op))
                    found = op;
            if (!found)
                return l;
            if (refused)
                return refuse(l, "the operator " + std::string(found) + " in ", next);
            at++;
            // The node built so far becomes the left operand, so "a-b-c" is read as (a-b)-c, as in
            // C.
            l = bin(found, l, next());
        }
        return l;
    }

    // An operator the model does not have, after the operand n: the text
    // from n through the operand that follows is named.
    template <typename Next>
    int refuse(int n, const std::string &what, Next next)
    {
        // The right operand is read first, so that a fault inside it is the one reported; fail
        // keeps only the first message.
        at++;
        int r = next();
        return r < 0 ? r : fail(what + src(nodes[n].b, nodes[r].e));
    }

    int expression()
    {
        // The comma operator is read only to name it in the message.
        int n = assignment();
        if (n >= 0 && isop(","))
            return refuse(n, "the comma operator in ", [this] { return assignment(); });
        return n;
    }

    // Any assignment operator met here fails; c2kstatementread reads a statement's own assignment
    // itself, starting from conditional.
    int assignment()
    {
        int n = conditional();
        if (n < 0)
            return n;
        for (const char *op : {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="})
            if (isop(op)) {
                at++;
                // Recursing on assignment reads the right side as C does (right to left), so the
                // message names the whole "a=b=c".
                int r = assignment();
                return r < 0 ? r
                             : fail(std::string(op[1] ? "the compound assignment " : "the assignment ") +
                                    src(nodes[n].b, nodes[r].e) + " inside an expression");
            }
        return n;
    }

    int conditional()
    {
        // || binds more loosely than &&, which binds more loosely than the bit and comparison
        // levels, as in C.
        int n = chain({"||"}, [this] { return chain({"&&"}, [this] { return bitor_(); }); });
        if (n >= 0 && isop("?"))
            return refuse(n, "the conditional operator ?: in ", [this] {
                // As in C, the middle part is a whole expression and the part after ':' is another
                // conditional; the construct is refused, but it is read through so the message
                // names all of it.
                int a = expression();
                if (a >= 0 && isop(":")) {
                    at++;
                    return conditional();
                }
                return a;
            });
        return n;
    }

    int bitor_()
    {
        // From | down to *: the levels |, ^, & and the shifts are refused, while equality,
        // relations, + - and * / % are read.
        return chain(
            {"|"},
            [this] {
                return chain(
                    {"^"},
                    [this] {
                        return chain(
                            {"&"},
                            [this] {
                                return chain({"==", "!="}, [this] {
                                    return chain({"<", "<=", ">", ">="}, [this] {
                                        return chain(
                                            {"<<", ">>"},
                                            [this] {
                                                return chain({"+", "-"},
                                                             [this] { return chain({"*", "/", "%"}, [this] { return unary(); }); });
                                            },
                                            "refused");
                                    });
                                });
                            },
                            "refused");
                    },
                    "refused");
            },
            "refused");
    }

    int unary()
    {
        // depth counts unary levels and brackets: each bracket adds one here and one in primary,
        // so a name inside 100 nested brackets reaches 201 and is refused.
        if (++depth > MAXDEPTH) {
            depth--;
            return fail("an expression nested deeper than " + std::to_string(MAXDEPTH) + " levels");
        }
        int n = unary1();
        depth--;
        return n;
    }

    int unary1()
    {
        const token k = cur();
        if (k.k == token::OP) {
            // Only !, unary - and unary + become nodes; every other prefix operator below is read
            // through only to name it.
            if (k.s == "!" || k.s == "-" || k.s == "+") {
                at++;
                int e = unary();
                if (e < 0)
                    return e;
                return make(k.s == "!" ? cx::NOT : k.s == "-" ? cx::NEG : cx::PLUS, k.b, nodes[e].e, {e});
            }
            if (k.s == "++" || k.s == "--") {
                at++;
                int e = unary();
                return e < 0 ? e : fail("the increment " + src(k.b, nodes[e].e));
            }
            if (k.s == "~" || k.s == "*" || k.s == "&") {
                at++;
                int e = unary();
                if (e < 0)
                    return e;
                return fail(std::string(k.s == "~" ? "the operator ~ in " : k.s == "*" ? "the pointer dereference " : "the address ") +
                            src(k.b, nodes[e].e));
            }
            // A bracket followed by one of the type words is taken as a cast; its end is not read,
            // so the message names the rest of the text.
            if (k.s == "(" && tk[at + 1].k == token::ID && istypeword(tk[at + 1].s))
                return fail("the cast " + src(k.b, t.size()));
        }
        if (k.k == token::ID && k.s == "sizeof")
            return fail("the operator sizeof in " + src(k.b, t.size()));
        return postfix();
    }

    static bool istypeword(const std::string &w)
    {
        for (const char *type : {"int", "char", "unsigned", "signed", "long", "short", "float", "double", "void", "const"})
            if (w == type)
                return true;
        return false;
    }

    int postfix()
    {
        // Index and call are only taken on a bare identifier: the NAME node is turned into INDEX
        // or CALL in place, keeping its name and start.
        int n = primary();
        while (n >= 0) {
            if (isop("[")) {
                // So "a[i][j]" fails here, since after the first index the node is INDEX; "(a)[i]"
                // fails too, since the name is bracketed.
                if (nodes[n].k != cx::NAME || nodes[n].paren)
                    return fail("the index of " + src(nodes[n].b, t.size()));
                at++;
                int i = expression();
                if (i < 0)
                    return i;
                if (!isop("]"))
                    return fail("the unclosed bracket in " + src(nodes[n].b, t.size()));
                nodes[n].k = cx::INDEX;
                nodes[n].kids = {i};
                // The end moves to the closing ']' that cur() holds.
                nodes[n].e = cur().e;
                at++;
            } else if (isop("(")) {
                if (nodes[n].k != cx::NAME || nodes[n].paren)
                    return fail("the call " + src(nodes[n].b, t.size()));
                at++;
                std::vector<int> args;
                // Arguments are read by assignment, so the commas between them separate arguments
                // instead of forming the comma operator.
                if (!isop(")"))
                    while (true) {
                        int a = assignment();
                        if (a < 0)
                            return a;
                        args.push_back(a);
                        if (isop(")"))
                            break;
                        if (!isop(","))
                            return fail("the unclosed call " + src(nodes[n].b, t.size()));
                        at++;
                    }
                nodes[n].k = cx::CALL;
                nodes[n].kids = args;
                nodes[n].e = cur().e;
                at++;
            } else if (isop("++") || isop("--")) {
                return fail("the increment " + src(nodes[n].b, cur().e));
            } else if (isop(".") || isop("->")) {
                return fail("the member access " + src(nodes[n].b, t.size()));
            } else {
                return n;
            }
        }
        return n;
    }

    int primary()
    {
        const token k = cur();
        switch (k.k) {
        case token::NUM: {
            at++;
            const std::string &s = k.s;
            // Only decimal digits are accepted, which excludes hexadecimal, floating and suffixed
            // numbers.
            bool digits = s.find_first_not_of("0123456789") == std::string::npos;
            if (!digits)
                return fail("the number " + s);
            // A lone "0" passes; "010" is refused.
            if (s.size() > 1 && s[0] == '0')
                return fail("the octal number " + s);
            // The length test comes first, so stoll never sees more than 10 digits and cannot
            // overflow; a 10-digit number such as 4000000000 is converted and then fails against
            // INT_MAX.
            if (s.size() > 10 || std::stoll(s) > INT_MAX)
                return fail("the number " + s + ", which is larger than an int");
            // The model's own limit, C2KLARGEST, is checked after C's.
            if (std::stoll(s) > C2KLARGEST)
                return fail("the number " + s + " (the model's ints hold at most " + std::to_string(C2KLARGEST) + ")");
            int n = make(cx::NUM, k.b, k.e);
            nodes[n].name = s;
            return n;
        }
        case token::ID: {
            at++;
            int n = make(cx::NAME, k.b, k.e);
            nodes[n].name = k.s;
            return n;
        }
        case token::CHR: {
            at++;
            long v;
            if (!charcode(k.s, v))
                return fail("the character constant " + k.s);
            int n = make(cx::CHR, k.b, k.e);
            nodes[n].name = k.s;
            // The model's text writes the letters, the digits and a few
            // signs as they are; every other character by its code.
            char c = k.s.size() == 3 ? k.s[1] : 0;
            bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isdigitc(c) || c == ':' || c == ';' ||
                        c == ' ' || k.s == "'\\n'";
            if (!kept)
                nodes[n].name = std::to_string(v);
            return n;
        }
        case token::STR:
            at++;
            return fail("the string " + k.s);
        case token::OP:
            if (k.s == "(") {
                at++;
                // A bracket counts once here and its content again through unary.
                if (++depth > MAXDEPTH) {
                    depth--;
                    return fail("an expression nested deeper than " + std::to_string(MAXDEPTH) + " levels");
                }
                int n = expression();
                depth--;
                if (n < 0)
                    return n;
                if (!isop(")"))
                    return fail("the unclosed bracket in " + src(k.b, t.size()));
                // The bracketed expression becomes this very node, widened to the brackets; no
                // extra node is made.
                nodes[n].paren = true;
                nodes[n].b = k.b;
                nodes[n].e = cur().e;
                at++;
                return n;
            }
            return fail(k.s == ")" ? "the unopened bracket in " + src(0, t.size())
                                   : "the operator " + k.s + " without its operand in " + src(0, t.size()));
        case token::END:
            // The text is empty or blank, or an operator ends it.
            return fail(t.find_first_not_of(" \t\n\r\v\f") == std::string::npos
                            ? "an empty expression"
                            : "an operator without its operand in " + src(0, t.size()));
        case token::BAD:
            at++;
            return fail("the character " + k.s + " in " + src(0, t.size()));
        }
        return -1;
    }

    // The code of a character constant ('a', '\n', '\0', '\x41', '\101').
    static bool charcode(const std::string &s, long &v)
    {
        if (s.size() < 3 || s.back() != '\'')
            return false;
        std::string in = s.substr(1, s.size() - 2);
        if (in.size() == 1 && in[0] != '\\') {
            v = static_cast<unsigned char>(in[0]);
            return v < 128;
        }
        if (in.size() < 2 || in[0] != '\\')
            return false;
        // Pairs of characters: each escape letter followed by the character it stands for, ending
        // with \? for '?'.
        const char *simple = "n\nt\tr\rv\vf\fa\ab\b\\\\''\"\"??";
        for (const char *p = simple; *p; p += 2)
            if (in.size() == 2 && in[1] == p[0]) {
                v = p[1];
                return true;
            }
        // One or two hex digits: '\x41' gives 65; the digits are checked after the conversion, and
        // the result is accepted only if they all are hex digits.
        if (in[1] == 'x' && in.size() > 2 && in.size() <= 4) {
            v = std::strtol(in.c_str() + 2, nullptr, 16);
            return in.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos && v < 128;
        }
        // One to three octal digits: '\0' gives 0 and '\101' gives 65; a constant such as '\8'
        // matches nothing and is refused.
        if (in.find_first_not_of("01234567", 1) == std::string::npos && in.size() <= 4) {
            v = std::strtol(in.c_str() + 1, nullptr, 8);
            return v < 128;
        }
        return false;
    }

    // The whole text as one expression.
    int whole()
    {
        int n = expression();
        // A leftover ')' is reported as unopened; any other leftover token is named together with
        // the expression before it.
        if (n >= 0 && cur().k != token::END)
            return fail(cur().k == token::OP && cur().s == ")" ? "the unopened bracket in " + src(0, t.size())
                                                                 : "the text " + src(cur().b, t.size()) + " after " +
                                                                       src(nodes[n].b, nodes[n].e));
        return n;
    }
};

/* ---------------------------------------------------------------------
   The model's words
   --------------------------------------------------------------------- */

// How tightly the model binds an operator (lower binds tighter): names and
// numbers 0, "* / %" 1, "+ -" 2, relations 3, "!" 4, "&" 5, "|" 6.
int level(const std::string &op)
{
    // Every operator not listed, the relations above all, gets level 3; ! (4) is set by condition
    // itself.
    if (op == "*" || op == "/" || op == "%")
        return 1;
    if (op == "+" || op == "-")
        return 2;
    if (op == "&&")
        return 5;
    if (op == "||")
        return 6;
    return 3;
}

bool isrelation(const std::string &op) { return level(op) == 3; }

// Chains of these give the same value in either grouping.
bool associative(const std::string &op) { return op == "+" || op == "*" || op == "&&" || op == "||"; }

// The model's text of an expression and how it binds.
struct words {
    std::string text;
    int level = 0;
};

// Writes the reader's tree as model text, sets differ where that text would read otherwise than
// the C text, keeps the first refusal in error and collects in subs the places below finds.
struct writer {
    explicit writer(reader &from) : r(from) {}

    reader &r;
    std::string error;
    // Set as soon as any part of the written text is changed; callers reset it before reuse.
    bool differ = false;   // the model reads the written text otherwise than C
    std::vector<c2ksub> subs;

    std::string src(int n) const { return r.src(r.nodes[n].b, r.nodes[n].e); }

    // Negations, relations, && and ||, and in a formula the names TRUE and FALSE, are truth
    // values; everything else is a number.
    bool truthvalue(int n) const
    {
        const cx &x = r.nodes[n];
        if (x.k == cx::NOT)
            return true;
        if (x.k == cx::BIN)
            return level(x.op) >= 3;
        return x.k == cx::NAME && (x.name == "TRUE" || x.name == "FALSE") && formula;
    }

    bool formula = false;

    // A truth value in C words.
    std::string truthname(int n) const
    {
        const cx &x = r.nodes[n];
        // Relations are called comparisons; other truth values are conditions.
        return (x.k == cx::BIN && isrelation(x.op) ? "the comparison " : "the condition ") + src(n);
    }

    static std::string wrap(const words &w, int below)
    {
        // Equal levels are bracketed too: for "a-b-c" the left "a-b" (level 2) inside "-" (level
        // 2) becomes "(a-b)-c", while "a*b" (level 1) under "+" stays bare.
        return w.level >= below ? "(" + w.text + ")" : w.text;
    }

    void refuse(const std::string &why)
    {
        if (error.empty())
            error = why;
    }

    // A number: its model text.  A truth value where a number is asked
    // for is refused.
    words number(int n)
    {
        const cx &x = r.nodes[n];
        if (truthvalue(n)) {
            refuse(truthname(n) + " used as a number");
            // After a refusal "0" stands in for the text so the writing can go on; only error is
            // used then.
            return {"0", 0};
        }
        switch (x.k) {
        case cx::NUM:
            return {x.name, 0};
        case cx::CHR:
            // A CHR whose text no longer starts with a quote was replaced by its code, so the text
            // changed.
            if (x.name[0] != '\'')
                differ = true;
            return {x.name, 0};
        case cx::NAME:
            return {x.name, 0};
        case cx::INDEX:
            return {x.name + "[" + number(x.kids[0]).text + "]", 0};
        case cx::CALL:
            if (x.name == "getc")
                refuse("getc inside an expression (" + whole + ")");
            else
                refuse("the call " + src(n) + " inside an expression");
            return {"0", 0};
        case cx::PLUS:
            // Unary plus is dropped, which changes the text.
            differ = true;
            return number(x.kids[0]);
        case cx::NEG: {
            differ = true;
            words e = number(x.kids[0]);
            // Minus is written as subtraction from 0: "-a*b", which C reads as (-a)*b, becomes
            // "(0-a)*b".
            return {"0-" + wrap(e, 2), 2};
        }
        case cx::BIN: {
            int lv = level(x.op);
            const cx &lx = r.nodes[x.kids[0]];
            // C groups a chain from the left, the model from the right.
            if (lx.k == cx::BIN && !lx.paren && level(lx.op) == lv && !(associative(x.op) && lx.op == x.op))
                differ = true;
            words a = number(x.kids[0]), b = number(x.kids[1]);
            // An operand with the same associative operator needs no brackets, since either
            // grouping gives the same value.
            bool samel = lx.k == cx::BIN && associative(x.op) && lx.op == x.op;
            const cx &rx = r.nodes[x.kids[1]];
            bool samer = rx.k == cx::BIN && associative(x.op) && rx.op == x.op;
            return {(samel ? a.text : wrap(a, lv)) + x.op + (samer ? b.text : wrap(b, lv)), lv};
        }
        case cx::NOT:
            break;
        }
        return {"0", 0};
    }

    // A truth value: its model text.  A number is compared with 0.
    words condition(int n)
    {
        const cx &x = r.nodes[n];
        if (!truthvalue(n)) {
            // A number used as a condition becomes a comparison with 0: "n" becomes "n!=0".
            differ = true;
            words w = number(n);
            return {wrap(w, 3) + "!=0", 3};
        }
        // A name that is a truth value here is TRUE or FALSE of a formula.
        if (x.k == cx::NAME)
            return {x.name, 0};
        if (x.k == cx::NOT) {
            if (!truthvalue(x.kids[0])) {
                // !x is x == 0.
                differ = true;
                words w = number(x.kids[0]);
                return {wrap(w, 3) + "=0", 3};
            }
            return {"!(" + condition(x.kids[0]).text + ")", 4};
        }
        int lv = level(x.op);
        if (isrelation(x.op)) {
            // Both sides must be numbers, so "(a<b)==c" is refused by number.
            words a = number(x.kids[0]), b = number(x.kids[1]);
            // The model writes equality "="; the other relations, "!=" among them, keep C's
            // spelling.
            std::string op = x.op == "==" ? "=" : x.op;
            return {wrap(a, 3) + op + wrap(b, 3), 3};
        }
        const cx &lx = r.nodes[x.kids[0]];
        if (lx.k == cx::BIN && !lx.paren && level(lx.op) == lv && lx.op != x.op)
            differ = true;
        words a = condition(x.kids[0]), b = condition(x.kids[1]);
        // "a<b && c<d" becomes "a<b&c<d": the relations (level 3) need no brackets under & (level
        // 5).
        std::string op = x.op == "&&" ? "&" : "|";
        bool samel = lx.k == cx::BIN && lx.op == x.op;
        const cx &rx = r.nodes[x.kids[1]];
        bool samer = rx.k == cx::BIN && rx.op == x.op;
        return {(samel ? a.text : wrap(a, lv)) + op + (samer ? b.text : wrap(b, lv)), lv};
    }

    // The places below n, in the order C evaluates them, each with the
    // condition (under `guard`, the conditions that let C evaluate it at
    // all) under which C computes there what the model cannot: the
    // subtractions and unary minus signs whose value is negative, the
    // divisions and remainders by 0, and the array indices (their
    // condition is the guard alone: the translation, which knows the
    // arrays, compares the index with the bounds).
    void below(int n, const std::string &guard)
    {
        const cx &x = r.nodes[n];
        auto add = [&](const std::string &c, c2ksub::kind k = c2ksub::BELOW) {
            // The place is named by its C text, without its own outer brackets.
            std::string what = src(n);
            if (x.paren && what.size() >= 2)
                what = c2ktrimmed(what.substr(1, what.size() - 2));
            // The place's condition and the guard are joined by "&"; for example the guard "i<n"
            // and the condition "x<1" give "i<n&x<1".
            subs.push_back(c2kplace(what, guard.empty() ? c : c.empty() ? guard : guard + "&" + c, k));
            // The pointer is good only until the next push_back; the INDEX case uses it at once.
            return &subs.back();
        };
        auto also = [&](const std::string &c) { return guard.empty() ? c : guard + "&" + c; };
        // With zero set, the test is for the literal 0; otherwise it is for a literal other than
        // 0.
        auto isnum = [this](int k, bool zero) {
            const cx &y = r.nodes[k];
            return y.k == cx::NUM && (y.name == "0") == zero;
        };
        switch (x.k) {
        case cx::NEG:
            below(x.kids[0], guard);
            // -0 is never negative, so it gets no place; "-n" is negative when "0<n".
            if (!isnum(x.kids[0], true))
                add("0<" + wrap(number(x.kids[0]), 3));
            return;
        case cx::INDEX: {
            below(x.kids[0], guard);
            // The index's own places come first, since C evaluates it before indexing.
            c2ksub *s = add("", c2ksub::INDEX);
            s->array = x.name;
            s->index = number(x.kids[0]).text;
            s->indexc = src(x.kids[0]);
            return;
        }
        case cx::BIN:
            if (x.op == "&&" || x.op == "||") {
                below(x.kids[0], guard);
                words l = condition(x.kids[0]);
                // C evaluates the right side of && only where the left holds, and the right side
                // of || only where the left fails: in "i<n && a[i]>0" the index place gets the
                // guard "i<n".
                below(x.kids[1], also(x.op == "&&" ? wrap(l, 5) : "!(" + l.text + ")"));
                return;
            }
            below(x.kids[0], guard);
            below(x.kids[1], guard);
            if (x.op == "-")
                add(wrap(number(x.kids[0]), 3) + "<" + wrap(number(x.kids[1]), 3));
            // A divisor that is no constant other than 0 may be 0.
            if ((x.op == "/" || x.op == "%") && !isnum(x.kids[1], false))
                add(isnum(x.kids[1], true) ? guard.empty() ? "1=1" : "" : wrap(number(x.kids[1]), 3) + "=0",
                    c2ksub::DIVZERO);
            return;
        default:
            // Names, numbers and character constants have no kids; calls, unary plus and negation
            // pass their operands' places on.
            for (int k : x.kids)
                below(k, guard);
        }
    }

    // The whole text, named when getc is refused.
    std::string whole;
};

} // namespace

c2kexpr c2kexpression(const std::string &written, const std::string &kept, c2kread how)
{
    c2kexpr out;
    reader r(written, how == C2KFORMULA);
    int root = r.whole();
    // A text C cannot read returns only the error.
    if (root < 0) {
        out.error = r.error;
        return out;
    }
    writer w(r);
    w.formula = how == C2KFORMULA;
    w.whole = r.src(0, written.size());
    // A formula written with C's operators ("==", "&&", "||") is written
    // in the model's.
    if (how == C2KFORMULA)
        for (const char *op : {"==", "&&", "||"})
            if (written.find(op) != std::string::npos)
                w.differ = true;
    // A number is written with number, a condition or formula with condition.
    words text = how == C2KNUMBER ? w.number(root) : w.condition(root);
    if (!w.error.empty()) {
        out.error = w.error;
        return out;
    }
    // A condition written in brackets of its own gets them back, since the written node's text
    // leaves them out; without differ the caller's kept text is used as it is.
    out.text = w.differ ? (how == C2KCONDITION && r.nodes[root].paren ? "(" + text.text + ")" : text.text) : kept;
    // below calls number and condition again; the differ they set is not used.
    w.differ = false;
    w.below(root, "");
    out.subs = std::move(w.subs);
    return out;
}

// Reads the three statement forms the translation knows: an expression alone, an assignment to a
// name or indexed name, and an assignment of a call.
c2kstatement c2kstatementread(const std::string &written, const std::string &kept)
{
    c2kstatement out;
    reader r(written, false);
    if (r.cur().k == token::ID && reader::istypeword(r.cur().s)) {
        out.error = "the declaration " + r.src(0, written.size()) + " inside a block";
        return out;
    }
    // conditional, not assignment, so the '=' of the statement is left for this function.
    int lhs = r.conditional();
    if (lhs < 0) {
        out.error = r.error;
        return out;
    }
    // An expression alone gives a result with only its default fields.
    if (r.cur().k == token::END)
        return out;  // an expression without assignment
    const token &k = r.cur();
    if (k.k != token::OP || k.s != "=") {
        // Any operator ending in '=' other than the four comparisons, such as "+=" or "<<=", is a
        // compound assignment.
        if (k.k == token::OP && k.s.size() >= 2 && k.s.back() == '=' && k.s != "==" && k.s != "!=" && k.s != "<=" &&
            k.s != ">=") {
            out.error = "the compound assignment " + r.src(0, written.size());
            return out;
        }
        // Reading on from the current token finds the first fault; if there is none, the statement
        // as a whole is named.
        r.whole();
        out.error = r.error.empty() ? "the statement " + r.src(0, written.size()) : r.error;
        return out;
    }
    size_t eq = k.b;
    r.at++;
    // The value is read with assignment, so "a=b=c" is refused as an assignment inside an
    // expression.
    int rhs = r.assignment();
    if (rhs >= 0 && r.cur().k != token::END) {
        if (r.isop(","))
            r.fail("the comma operator in " + r.src(0, written.size()));
        else
            r.fail("the text " + r.src(r.cur().b, written.size()) + " after " + r.src(eq + 1, r.cur().b));
    }
    if (!r.error.empty()) {
        out.error = r.error;
        return out;
    }
    const cx &target = r.nodes[lhs];
    // Only a bare name or an indexed name can be assigned.
    if ((target.k != cx::NAME && target.k != cx::INDEX) || target.paren) {
        out.error = "the assignment to " + r.src(target.b, target.e);
        return out;
    }
    // The texts as the model gets them when C and the model read them
    // alike: split at the assignment, which is the first '=' of the kept
    // text when nothing before it is an '='.
    bool split = kept.find('=') == eq;
    writer w(r);
    w.whole = r.src(eq + 1, written.size());
    std::string lhstext = w.number(lhs).text;
    bool lhsdiffers = w.differ;
    // The kept target is everything before '='.
    out.target = split && !lhsdiffers ? kept.substr(0, eq) : lhstext;
    w.differ = false;
    // The target's places, such as its index, come first in the result.
    w.below(lhs, "");
    std::vector<c2ksub> lhssubs = std::move(w.subs);
    w.subs.clear();

    const cx &value = r.nodes[rhs];
    // Only an unbracketed call on the right makes a call statement; a call anywhere else is
    // refused by number.
    if (value.k == cx::CALL && !value.paren) {
        out.callee = value.name;
        out.what = r.src(value.b, value.e);
        if (value.name == "getc") {
            out.k = c2kstatement::GETC;
            // getc's arguments are not read; only the target's places are kept.
            out.subs = std::move(lhssubs);
            return out;
        }
        out.k = c2kstatement::CALL;
        out.rewritten = !split || lhsdiffers;
        for (int a : value.kids) {
            w.differ = false;
            std::string text = w.number(a).text;
            // A bracket in an argument's C text, or any change to it, marks the call as written
            // anew.
            if (w.differ || r.src(r.nodes[a].b, r.nodes[a].e).find('(') != std::string::npos)
                out.rewritten = true;
            // The model's argument text cannot contain brackets.
            if (text.find('(') != std::string::npos)
                w.refuse("the call " + out.what + ", whose argument " + r.src(r.nodes[a].b, r.nodes[a].e) +
                         " needs brackets");
            out.args.push_back(text);
            w.below(a, "");
        }
        if (!w.error.empty()) {
            out.error = w.error;
            return out;
        }
        out.subs = std::move(lhssubs);
        // Places come in C's order: the target's first, then each argument's.
        out.subs.insert(out.subs.end(), w.subs.begin(), w.subs.end());
        return out;
    }
    out.k = c2kstatement::ASSIGN;
    w.differ = false;
    std::string text = w.number(rhs).text;
    if (!w.error.empty()) {
        out.error = w.error;
        return out;
    }
    // The kept value is everything after '='.
    out.value = split && !w.differ ? kept.substr(eq + 1) : text;
    w.below(rhs, "");
    out.subs = std::move(lhssubs);
    out.subs.insert(out.subs.end(), w.subs.begin(), w.subs.end());
    return out;
}

namespace {

// C's value of node n (see c2kevaluate); false where there is none.
bool evaluate(const reader &r, int n, const std::map<std::string, long> &values, long long &v)
{
    // Gives C's value of the node from the named values; names and indexed names are looked up by
    // their text, and there is no value for a name not in the map, a call, a division by 0 or a
    // result outside an int.
    const cx &x = r.nodes[n];
    auto lookup = [&values, &v](const std::string &name) {
        auto at = values.find(name);
        if (at == values.end())
            return false;
        v = at->second;
        return true;
    };
    long long a = 0, b = 0;
    switch (x.k) {
    case cx::NUM:
        // primary only lets through numbers of at most 10 digits that fit an int, so stoll cannot
        // overflow.
        v = std::stoll(x.name);
        return true;
    case cx::CHR: {
        long c = 0;
        if (x.name[0] != '\'')
            c = std::stol(x.name);
        else if (!reader::charcode(x.name, c))
            return false;
        v = c;
        return true;
    }
    case cx::NAME:
        return lookup(x.name);
    case cx::INDEX:
        // An indexed name is looked up with the index's value: with i at 2, "a[i]" looks up
        // "a[2]".
        return evaluate(r, x.kids[0], values, a) && lookup(x.name + "[" + std::to_string(a) + "]");
    case cx::CALL:
        return false;
    case cx::PLUS:
        return evaluate(r, x.kids[0], values, v);
    case cx::NEG:
        if (!evaluate(r, x.kids[0], values, a))
            return false;
        // The result goes on to the int range test below.
        v = -a;
        break;
    case cx::NOT:
        if (!evaluate(r, x.kids[0], values, a))
            return false;
        // A truth value is 0 or 1 and needs no range test.
        v = a == 0;
        return true;
    case cx::BIN:
        if (!evaluate(r, x.kids[0], values, a))
            return false;
        // && and || evaluate their right operand only where C does.
        if (x.op == "&&" && a == 0)
            return v = 0, true;
        if (x.op == "||" && a != 0)
            return v = 1, true;
        if (!evaluate(r, x.kids[1], values, b))
            return false;
        if (x.op == "+")
            v = a + b;
        else if (x.op == "-")
            v = a - b;
        else if (x.op == "*")
            v = a * b;
        else if (x.op == "/" || x.op == "%") {
            // A division by 0 has no C value.
            if (b == 0)
                return false;
            // long long division truncates toward 0, as C's int division does.
            v = x.op == "/" ? a / b : a % b;
        } else if (x.op == "<")
            v = a < b;
        else if (x.op == "<=")
            v = a <= b;
        else if (x.op == ">")
            v = a > b;
        else if (x.op == ">=")
            v = a >= b;
        else if (x.op == "==")
            v = a == b;
        else if (x.op == "!=")
            v = a != b;
        else if (x.op == "&&" || x.op == "||")
            v = b != 0;
        else
            return false;
        break;
    }
    // Every value computed here must fit an int: 2147483647+1 has none; products of two ints fit
    // in long long, so the test sees them before any overflow.
    return v >= INT_MIN && v <= INT_MAX;
}

} // namespace

bool c2kevaluate(const std::string &written, const std::map<std::string, long> &values, long &value)
{
    // Not a formula: a lone '&' or '|' stays C's bit operator and is refused.
    reader r(written, false);
    int root = r.whole();
    long long v = 0;
    if (root < 0 || !evaluate(r, root, values, v))
        return false;
    // The value fits an int, so it fits a long.
    value = static_cast<long>(v);
    return true;
}
