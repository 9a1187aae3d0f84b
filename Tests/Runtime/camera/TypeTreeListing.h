#pragma once
// A type tree flattened into one line per node, "depth name type size flags",
// so a whole stored form compares against a table in one expectation.
#include <string>
#include <vector>

#include "Runtime/core/utility/Format.h"
#include "Runtime/serialize/typetree/TypeTree.h"

inline void ListTypeTree(const TypeTreeIterator& node, int depth, std::vector<std::string>& out)
{
    const TypeTreeNode& record = node.GetNode();
    out.push_back(Format("%d %s %s %d %x", depth, node.Name(), node.Type(), int(record.byteSize), unsigned(record.metaFlags)));
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        ListTypeTree(child, depth + 1, out);
}

inline std::vector<std::string> ListTypeTree(const TypeTree& tree)
{
    std::vector<std::string> out;
    ListTypeTree(tree.Root(), 0, out);
    return out;
}
