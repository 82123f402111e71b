// Array flattening: multi-dimensional arrays written row-major, range
// references, selection chains, write frames and element declarations, the
// errors of malformed declarations and references, and the meaning of
// flattened reads and writes (also of 2-D arrays and of indexes that read
// another array) on every pair of states.
#include "program/f2p1.h"

#include "intprg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace intprg;

TEST(F2pArrayMulti, ReferencesAreWrittenRowMajorAndDeclarationsFlattened)
{
    std::vector<int> sizes;
    // PROGmarraycount returns the number of bracket pairs and refills sizes with each dimension's
    // upper bound plus one, not its length: 1..2 gives 3, 0..1 gives 2, 0..4 gives 5. The second
    // call replaces the first call's sizes rather than appending to them.
    EXPECT_EQ(PROGmarraycount("b[0..2][0..3]", sizes), 2);
    EXPECT_EQ(sizes, (std::vector<int>{3, 4}));
    EXPECT_EQ(PROGmarraycount("c[1..2][0..1][0..4]", sizes), 3);
    EXPECT_EQ(sizes, (std::vector<int>{3, 2, 5}));

    tree *p = T("b[0..2][0..3]:0..1;c[0..1][0..2][0..3]:0..1;a[0..3]:0..1;x:0..1#"
                "b[2][1]=c[i][j][k]&a[b[1][2]]=0&p.b[1][2]=0&bb[1][2]=0#"
                "g:b[i+1][j]=1#f#AG(b[0][0]=0)");
    // Declarations become one-dimensional over the product of the sizes: 3*4 gives b[0..11], 2*3*4
    // gives c[0..23]. References become row-major index expressions with each index parenthesised.
    PROGreplacemarray(p);
    EXPECT_EQ(W(VARof(p)), "((b[0..11]:0..1);((c[0..23]:0..1);((a[0..3]:0..1);(x:0..1))))");
    // Other arrays whose names merely end in the same letters are left alone;
    // a reference inside another reference's index is rewritten too.
    EXPECT_EQ(W(INITof(p)), "((b[(2)*4+(1)]=c[((i)*3+(j))*4+(k)])&((a[b[(1)*4+(2)]]=0)&"
                            "((p.b[1][2]=0)&(bb[1][2]=0))))");
    // The index i+1 is kept whole inside its parentheses, so (i+1)*4 keeps its precedence.
    EXPECT_EQ(W(TRANSof(p)), "(g:(b[(i+1)*4+(j)]=1))");
    EXPECT_EQ(W(SPECof(p)), "AG(b[(0)*4+(0)]=0)");
    treefree(p);
}

TEST(F2pArrayMulti, ElementTwoOneOfAThreeByFourArrayIsElementNine)
{
    // b[2][1] in a 3-by-4 array is element 2*4+1 = 9, in INIT, guard, body and property alike.
    tree *p = T("b[0..2][0..3]:0..1#b[2][1]=0#b[2][1]=0:b[2][1]=1##AG(b[2][1]=0)");
    logged([&] { f2p1(p); });
    std::vector<tree *> var = elements(VARof(p));
    ASSERT_EQ(var.size(), 12u);
    EXPECT_EQ(W(var[9]), "(b_x_9:0..1)");
    EXPECT_EQ(W(INITof(p)), "(Vb_x_9=0)");
    EXPECT_EQ(W(SPECof(p)), "AG(Vb_x_9=0)");
    tree *t = TRANSof(p);
    EXPECT_EQ(W(t->left), "(Vb_x_9=0)");
    // The write names element 9; every other element keeps its value.
    std::string body = W(t->right);
    // Position 1 is just past the body's opening parenthesis, so the write is the body's first
    // conjunct.
    EXPECT_EQ(body.find("(Ob_x_9=1)"), 1u) << body;
    // Each of the other eleven elements gets an equality of its next and current value; element 9
    // gets none.
    for (int k = 0; k < 12; k++) {
        std::string keep = "(Ob_x_" + std::to_string(k) + "=Vb_x_" + std::to_string(k) + ")";
        EXPECT_EQ(body.find(keep) != std::string::npos, k != 9) << k;
    }
    treefree(p);
}

TEST(F2pArrayMulti, BracketCountsAndOverlongReferencesAreFatal)
{
    EXPECT_EXIT(PROGreplacemarray(T("b[0..2][0..3]:0..1#b[1]=0#g:x=1#f#s")),
                ::testing::ExitedWithCode(0), "array dimensions error");
    EXPECT_EXIT(PROGreplacemarray(T("b[0..2][0..3]:0..1#b[1][2][3]=0#g:x=1#f#s")),
                ::testing::ExitedWithCode(0), "array dimensions error");
    EXPECT_EXIT(PROGreplacemarray(T("b[0..2][0..3]:0..1#b[1][2=0#g:x=1#f#s")),
                ::testing::ExitedWithCode(0), "array error");
    // 59 characters as written, more than 63 once written row-major.
    std::string idx(27, 'i');
    EXPECT_EXIT(PROGreplacemarray(T("b[0..2][0..3]:0..1#b[" + idx + "][" + idx + "]=0#g:x=1#f#s")),
                ::testing::ExitedWithCode(0), "array label length error");
    // Bounds must be numbers; names such as i..j are rejected.
    EXPECT_EXIT(PROGreplacemarray(T("b[0..2][i..j]:0..1#x=0#g:x=1#f#s")),
                ::testing::ExitedWithCode(0), "array error");
}

TEST(F2pArray, RangeReferencesBecomeTheirFirstElement)
{
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"a[0..3]", "a[0]"}, {"p.a[2..5]", "p.a[2]"}, {"a[i]", "a[i]"}, {"x", "x"}, {"0..3", "0..3"},
    };
    for (const Case &c : cases) {
        tree *t = T(c.in);
        // PROGcleanarray rewrites the label in place, giving a range index its lower bound. Labels
        // without a range, and a bare range with no array name, stay as they are.
        PROGcleanarray(t);
        EXPECT_STREQ(t->label, c.out) << c.in;
        treefree(t);
    }
}

TEST(F2pArray, SelectionsFramesAndElementDeclarations)
{
    // The chain has one link per element lo..hi: "(index=k) N element k", with the links joined by
    // M. The V or O prefix of the reference goes onto each element name.
    tree *s = PROGarray1var("Va[i]", 0, 2);
    EXPECT_EQ(W(s), "(((i=0)NVa_x_0)M(((i=1)NVa_x_1)M((i=2)NVa_x_2)))");
    treefree(s);
    // With lo equal to hi the chain is a single link, and the index expression is kept as written.
    s = PROGarray1var("Oa[(i+1)%3]", 2, 2);
    EXPECT_EQ(W(s), "((((i+1)%3)=2)NOa_x_2)");
    treefree(s);

    tree *writes = T("(Oa[i]=1)|(Oa[j]=2)");
    // Each write's index is compared with the given element number, and these comparisons are
    // joined by "|". A null write list gives null.
    tree *c = PROGarraycond(writes, 3);
    EXPECT_EQ(W(c), "((i=3)|(j=3))");
    treefree(c);
    EXPECT_EQ(PROGarraycond(nullptr, 3), nullptr);
    // For each element k in lo..hi the frame allows either a write aimed at k or the next value
    // equal to the current one. Elements are joined by "&".
    tree *f = PROGreplacearraybody1construct(writes, "a[0..1]", 2, 0, 1);
    EXPECT_EQ(W(f), "((((i=0)|(j=0))|(Oa_x_0=Va_x_0))&(((i=1)|(j=1))|(Oa_x_1=Va_x_1)))");
    treefree(f);
    treefree(writes);
    // With no writes every element simply keeps its value.
    f = PROGreplacearraybody1construct(nullptr, "a[4..5]", 2, 4, 5);
    EXPECT_EQ(W(f), "((Oa_x_4=Va_x_4)&(Oa_x_5=Va_x_5))");
    treefree(f);

    tree *type = T("0..1");
    // Element declarations a_x_2..a_x_4, each with the given type, are put in front of the
    // remaining list.
    tree *l = PROGarray1varlist("a[2..4]", 2, 4, type, T("x:0..1"));
    EXPECT_EQ(W(l), "((a_x_2:0..1);((a_x_3:0..1);((a_x_4:0..1);(x:0..1))))");
    treefree(l);
    treefree(type);
}

TEST(F2pArray, ElementsReplaceTheArrayInItsPlace)
{
    // A variable index gets the selection chain; a number inside the bounds
    // names its element (the chain would fold to it), one outside them keeps
    // the chain (which is 0).
    tree *below = T("Vx=0#g:Oa[Vx]=Vx#f#AG(Va[0]=1&Va[2]=0)");
    // The declaration list comes back rewritten, with the elements taking the array's place
    // between x and y.
    tree *var = PROGreplacearray(below, T("x:0..1;a[0..1]:0..3;y:0..1"));
    EXPECT_EQ(W(var), "((x:0..1);((a_x_0:0..3);((a_x_1:0..3);(y:0..1))))");
    EXPECT_EQ(W(below), "((Vx=0)#((g:(((((Vx=0)NOa_x_0)M((Vx=1)NOa_x_1))=Vx)&(((Vx=0)|(Oa_x_0=Va_x_0))&"
                        "((Vx=1)|(Oa_x_1=Va_x_1)))))#(f#AG((Va_x_0=1)&((((2=0)NVa_x_0)M((2=1)NVa_x_1))=0)))))");
    treefree(var);
    treefree(below);
}

TEST(F2pArray, MalformedDeclarationsAndReferencesAreFatal)
{
    // The cases are two dimensions left unflattened, text after the bracket, a non-numeric bound,
    // reversed bounds, and a single number with no range.
    for (const char *decl : {"a[0..3][0..1]", "a[0..3]x", "a[i..3]", "a[3..1]", "a[4]"})
        EXPECT_EXIT(PROGreplacearray(T("Vx=0#g:Ox=1#f#s"), T(std::string(decl) + ":0..1")),
                    ::testing::ExitedWithCode(0), "array error")
            << decl;
    EXPECT_EXIT(PROGarray1var("Va[i", 0, 3), ::testing::ExitedWithCode(0), "array error");
    EXPECT_EXIT(PROGarray1var("Va[]", 0, 3), ::testing::ExitedWithCode(0), "array error");
    EXPECT_EXIT(PROGarray1var("Va[1][2]", 0, 3), ::testing::ExitedWithCode(0),
                "array dimensions error");
}

TEST(F2pArrayProgram, TwoDimensionalWriteTogglesOneElement)
{
    tree *p = T("g[0..1][0..1]:0..1;r:0..1;c:0..1#r=0#1=1:g[r][c]=1-g[r][c]##AG(g[1][1]=0)");
    logged([&] { f2p1(p); });
    const std::vector<std::string> names = {"g_x_0", "g_x_1", "g_x_2", "g_x_3", "r", "c"};
    checktransition(TRANSof(p), names, 0, 1, [](const intstate &s) {
        // The guard is 1=1, so every state has exactly one successor: the element at r*2+c flips
        // and all else stays.
        std::string e = "g_x_" + std::to_string(s.at("r") * 2 + s.at("c"));
        return std::vector<intstate>{with(s, {{e, 1 - s.at(e)}})};
    });
    treefree(p);
}

TEST(F2pArrayProgram, AnIndexMayReadAnotherArray)
{
    // p has two elements, a two; values range over 0..2, so indexes fall
    // outside the arrays too, where a read gives 0.
    tree *p = T("p[0..1]:0..1;a[0..1]:0..2;i:0..2#i=0#"
                "1=1:a[p[i]]=2;"
                "a[p[0]]=1:i=p[a[1]]"
                "##AG(a[p[1]]=0)");
    logged([&] { f2p1(p); });
    const std::vector<std::string> names = {"p_x_0", "p_x_1", "a_x_0", "a_x_1", "i"};
    // This mirrors a flattened read: an index past element 1 matches no link of the chain, so the
    // read is 0. Values never go below 0.
    auto read = [](const intstate &s, const std::string &arr, int64_t k) {
        return k <= 1 ? s.at(arr + "_x_" + std::to_string(k)) : 0;
    };
    std::vector<tree *> trans = elements(TRANSof(p));
    ASSERT_EQ(trans.size(), 2u);
    checktransition(trans[0], names, 0, 2, [&](const intstate &s) {
        int64_t k = read(s, "p", s.at("i"));
        // The body requires the selection to equal 2. When p[i] is outside a, the selection reads
        // 0, so 0=2 fails and the state has no successor.
        if (k > 1)
            return std::vector<intstate>{};
        return std::vector<intstate>{with(s, {{"a_x_" + std::to_string(k), 2}})};
    });
    checktransition(trans[1], names, 0, 2, [&](const intstate &s) {
        if (read(s, "a", read(s, "p", 0)) != 1)
            return std::vector<intstate>{};
        // a[1] may be 2, and p[2] then reads 0, so i becomes 0.
        return std::vector<intstate>{with(s, {{"i", read(s, "p", s.at("a_x_1"))}})};
    });
    treefree(p);
}
