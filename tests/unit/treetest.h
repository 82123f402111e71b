// Test helpers for term trees: a tree parsed from a text (string2tree works
// on a writable copy), the compact text of a tree (treewrites), the
// elements of a list and a bare leaf.
#pragma once

#include "base/tree.h"

#include <cstring>
#include <string>
#include <vector>

namespace treetest {

// Parses a text (without blanks) into a new tree.
inline tree *T(const std::string &text)
{
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    return string2tree(buf.data());
}

// The compact text of a tree, every inner node in parentheses; "" for a
// missing tree, as treewrites writes it.
inline std::string W(const tree *t)
{
    std::string s;
    treewrites(t, s);
    return s;
}

// The elements of a ";" list (the last one is not wrapped).
inline std::vector<tree *> elements(tree *list)
{
    std::vector<tree *> v;
    for (tree *e = list; e; e = std::strcmp(e->label, ";") == 0 ? e->right : nullptr)
        v.push_back(std::strcmp(e->label, ";") == 0 ? e->left : e);
    return v;
}

// A new leaf with the given label.
inline tree *leaf(const std::string &label) { return treecompose(label.c_str(), nullptr, nullptr); }

} // namespace treetest
