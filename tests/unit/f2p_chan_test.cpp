// Channels: declarations become slots and a counter put right before them,
// sends and receives become conjunctions over them (run here by a small
// interpreter to check the FIFO order and when each is possible), INIT
// starts every channel empty, and transitions keep their nodes.
#include "base/tree.h"
#include "program/f2p.h"
#include "treetest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using treetest::T;
using treetest::W;

TEST(F2pChan, DeclarationsAndInit)
{
    // two channels, each with its counter right before it; an array and
    // names that only look like channels are left alone
    tree *P = T("a[0..3]:0..1;c[3]:0..7;x:0..7;d[1]:0..1;e[2][2]:0..1;f[n]:0..1"
                "#x=0#1=1:c[.]@x;1=1:d[.]?x#1=0#1=1");
    tree *var = P->left;
    tree *init = P->right->left;
    P->left = PROGreplacechan(P->right, var);
    EXPECT_EQ(W(P->left), "((a[0..3]:0..1);((c_x_:0..3);((c[0..2]:0..7);((x:0..7);((d_x_:0..1);"
                          "((d[0..0]:0..1);((e[2][2]:0..1);(f[n]:0..1))))))))");
    // INIT keeps its root record; the later channel's part stands outermost
    EXPECT_EQ(P->right->left, init);
    EXPECT_EQ(W(init), "((d[0]=0)&((d_x_=0)&((c[2]=0)&((c[1]=0)&((c[0]=0)&((c_x_=0)&(x=0)))))))");

    // a channel declared last, and a list of one channel
    tree *Q = T("x:0..1;q[1]:0..1#x=0#1=1:q[.]?x");
    Q->left = PROGreplacechan(Q->right, Q->left);
    EXPECT_EQ(W(Q->left), "((x:0..1);((q_x_:0..1);(q[0..0]:0..1)))");
    tree *R = T("r[2]:0..1#1=1#1=1:r[.]@1");
    R->left = PROGreplacechan(R->right, R->left);
    EXPECT_EQ(W(R->left), "((r_x_:0..2);(r[0..1]:0..1))");
    EXPECT_EQ(W(R->right->right), "((1=1):((r_x_<2)&((r_x_=(r_x_+1))&(r[r_x_]=1))))");
}

TEST(F2pChan, SendAndReceiveRewrites)
{
    struct {
        const char *body;
        int n;
        const char *rewritten;
    } cases[] = {
        {"c[.]@x+1", 2, "((c_x_<2)&((c_x_=(c_x_+1))&(c[c_x_]=(x+1))))"},
        {"c[.]?y", 1, "((c_x_>0)&((c_x_=(c_x_-1))&(y=c[0])))"},
        {"c[.]?y", 3, "((c_x_>0)&((c_x_=(c_x_-1))&((y=c[0])&((c[0]=c[1])&(c[1]=c[2])))))"},
        // inside a body, in fairness and in properties alike; other
        // channels' operations stay
        {"(c[.]@1)&(z=1)&(d[.]@2)", 1, "(((c_x_<1)&((c_x_=(c_x_+1))&(c[c_x_]=1)))&((z=1)&(d[.]@2)))"},
        {"AG(c[.]?y)", 1, "AG((c_x_>0)&((c_x_=(c_x_-1))&(y=c[0])))"},
    };
    for (auto &c : cases) {
        tree *t = T(c.body);
        PROGreplacechanbody(t, "c[.]", c.n);
        EXPECT_EQ(W(t), c.rewritten) << c.body;
        treefree(t);
    }
}

TEST(F2pChan, TransitionsKeepTheirNodes)
{
    tree *P = T("c[1]:0..3;x:0..3#1=1#x<3:c[.]@x;1=1:c[.]?x#1=0#1=1");
    tree *trans = P->right->right->left;
    tree *first = trans->left, *second = trans->right;
    tree *sendbody = first->right;
    P->left = PROGreplacechan(P->right, P->left);
    // the transition nodes and the body node of a whole-body send stay
    EXPECT_EQ(P->right->right->left->left, first);
    EXPECT_EQ(P->right->right->left->right, second);
    EXPECT_EQ(first->right, sendbody);
    EXPECT_EQ(W(first), "((x<3):((c_x_<1)&((c_x_=(c_x_+1))&(c[c_x_]=x))))");
}

// A small interpreter of the rewritten operations over integer states: the
// relations "<" and ">" are conditions on the current state, every "="
// assigns its left variable the value of its right side in the current
// state, variables not assigned keep their values.
using state = std::map<std::string, int>;

int value(const tree *t, const state &s);

// A variable name, with the index of a reference a[e] evaluated.
std::string variable(const tree *t, const state &s)
{
    std::string label = t->label;
    size_t b = label.find('[');
    if (b == std::string::npos)
        return label;
    tree *index = T(label.substr(b + 1, label.size() - b - 2));
    std::string name = label.substr(0, b + 1) + std::to_string(value(index, s)) + "]";
    treefree(index);
    return name;
}

int value(const tree *t, const state &s)
{
    if (t->label[0] >= '0' && t->label[0] <= '9')
        return std::stoi(t->label);
    if (!std::strcmp(t->label, "+"))
        return value(t->left, s) + value(t->right, s);
    if (!std::strcmp(t->label, "-"))
        return value(t->left, s) - value(t->right, s);
    return s.at(variable(t, s));
}

std::optional<state> step(const tree *body, const state &now)
{
    state next = now;
    std::vector<const tree *> todo = {body};
    while (!todo.empty()) {
        const tree *t = todo.back();
        todo.pop_back();
        char op = t->label[0];
        if (op == '&') {
            todo.push_back(t->right);
            todo.push_back(t->left);
        } else if (op == '<' && !(value(t->left, now) < value(t->right, now))) {
            return std::nullopt;
        } else if (op == '>' && !(value(t->left, now) > value(t->right, now))) {
            return std::nullopt;
        } else if (op == '=') {
            next[variable(t->left, now)] = value(t->right, now);
        }
    }
    return next;
}

// The FIFO of capacity n: sends of 1, 2, ... while possible, then receives.
void fifo(int n)
{
    tree *P = T("c[" + std::to_string(n) + "]:0..9;y:0..9#y=0#1=1:c[.]@v;1=1:c[.]?y#1=0#1=1");
    P->left = PROGreplacechan(P->right, P->left);
    tree *send = P->right->right->left->left->right;
    tree *receive = P->right->right->left->right->right;

    // INIT: empty, every slot 0
    state s = {{"y", 0}, {"v", 0}};
    ASSERT_TRUE(step(P->right->left, s));
    s = *step(P->right->left, s);
    EXPECT_EQ(s["c_x_"], 0);
    for (int i = 0; i < n; i++)
        EXPECT_EQ(s["c[" + std::to_string(i) + "]"], 0);
    EXPECT_FALSE(step(receive, s)) << "receive from an empty channel";

    for (int v = 1; v <= n; v++) {
        s["v"] = v;
        std::optional<state> t = step(send, s);
        ASSERT_TRUE(t) << "send " << v;
        s = *t;
        EXPECT_EQ(s["c_x_"], v);
    }
    s["v"] = 9;
    EXPECT_FALSE(step(send, s)) << "send into a full channel";

    for (int v = 1; v <= n; v++) {
        std::optional<state> t = step(receive, s);
        ASSERT_TRUE(t) << "receive " << v;
        s = *t;
        EXPECT_EQ(s["y"], v) << "capacity " << n;
        EXPECT_EQ(s["c_x_"], n - v);
    }
    EXPECT_FALSE(step(receive, s));
    // after a receive a send is possible again and is delivered next
    s["v"] = 7;
    s = *step(send, s);
    s = *step(receive, s);
    EXPECT_EQ(s["y"], 7);
}

TEST(F2pChan, ChannelsAreFifoQueues)
{
    for (int n : {1, 2, 3, 5})
        fifo(n);
}

TEST(F2pChan, NamesPastTheLabelLimitAreFatal)
{
    std::string name(60, 'c');
    tree *P = T(name + "[3]:0..1#1=1#1=1:x=1");
    EXPECT_EXIT(PROGreplacechan(P->right, P->left), ::testing::ExitedWithCode(0), "^label length error\n$");
}

} // namespace
