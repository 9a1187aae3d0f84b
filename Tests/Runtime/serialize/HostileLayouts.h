#pragma once
// A stored layout whose elements claim to take no bytes: an array of arrays
// of twenty 0-byte fields. Stepping over such data naively costs work that
// grows with the square of its size; tests and hostile fixtures use it.
#include <cstdint>
#include <cstring>

#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/serialize/typetree/TypeTree.h"

struct Empties
{
    uint8_t z[20] = {};
    static const char* GetTypeString() { return "Empties"; }
    template<class T>
    void Transfer(T& transfer)
    {
        for (uint8_t& field : z)
            transfer.Transfer(field, "z");
    }
};

struct NestedEmpties
{
    dynamic_array<dynamic_array<Empties>> junk{kMemTempAlloc};
    NestedEmpties()
    {
        junk.resize_initialized(1);
        junk[0].resize_initialized(1);
    }
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(junk, "junk"); }
};

// Makes every "Empties" node of a tree built from NestedEmpties variable in
// size, made of fields of 0 bytes.
inline void ClaimEmptiesTakeNoBytes(TypeTree& tree)
{
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        if (std::strcmp(TypeTreeIterator(&tree, i).Type(), "Empties") != 0)
            continue;
        tree.GetNode(i).byteSize = -1;
        for (TypeTreeIterator child = TypeTreeIterator(&tree, i).Children(); !child.IsNull(); child = child.Next())
            tree.GetNode(child.GetNodeIndex()).byteSize = 0;
    }
}

// 1000 inner arrays after the outer count, each counting as many elements as
// the bytes left after it allow (4 KiB in all).
inline void AppendHostileCounts(dynamic_array<uint8_t>& data)
{
    auto put = [&data](uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            data.push_back(uint8_t(value >> shift));
    };
    const uint32_t inner = 1000;
    put(inner);
    for (uint32_t i = 0; i < inner; ++i)
        put(4 + 4 * inner - 8 - 4 * i);
}

// A component list whose stored element carries thousands of fields of no
// bytes before the one the code reads: every element's search would walk
// all of them. The element keeps a fixed size unless variable is set.
struct PaddedPair
{
    int32_t component = 0;
    static const char* GetTypeString() { return "ComponentPair"; }
    template<class T>
    void Transfer(T& transfer)
    {
        uint8_t pad = 0;
        for (int i = 0; i < 7999; ++i)
            transfer.Transfer(pad, "z");
        transfer.Transfer(component, "component");
    }
};

struct PaddedPairList
{
    dynamic_array<PaddedPair> m_Component{kMemTempAlloc};
    PaddedPairList() { m_Component.resize_initialized(1); }
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(m_Component, "m_Component"); }
};

inline void ClaimPaddingTakesNoBytes(TypeTree& tree, bool variable)
{
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        if (std::strcmp(TypeTreeIterator(&tree, i).Type(), "ComponentPair") != 0)
            continue;
        tree.GetNode(i).byteSize = variable ? -1 : 4;
        for (TypeTreeIterator child = TypeTreeIterator(&tree, i).Children(); !child.IsNull(); child = child.Next())
            if (std::strcmp(child.Name(), "z") == 0)
                tree.GetNode(child.GetNodeIndex()).byteSize = 0;
    }
}

// The count, then 1, 2, 3 ... as the elements' components.
inline void AppendPaddedPairs(dynamic_array<uint8_t>& data, uint32_t count)
{
    auto put = [&data](uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            data.push_back(uint8_t(value >> shift));
    };
    put(count);
    for (uint32_t i = 0; i < count; ++i)
        put(i + 1);
}
