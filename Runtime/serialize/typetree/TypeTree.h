#pragma once
// The stored layout of one class: a node per field its transfer function
// visits, in depth-first order, with names, type names, byte sizes, versions
// and meta flags. Files carry these so that data of an older layout can be
// read field by field.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "Runtime/core/memory/MemoryLabel.h"
#include "Runtime/core/utility/DynamicArray.h"

// 24 bytes; the flat stored form holds nodes exactly like this.
struct TypeTreeNode
{
    int16_t version;
    uint8_t depth;
    uint8_t isArray;
    uint32_t typeOffset;
    uint32_t nameOffset;
    int32_t byteSize;
    int32_t index;
    uint32_t metaFlags;
};
static_assert(sizeof(TypeTreeNode) == 24, "stored node size");

constexpr uint32_t kTypeTreeCommonStringBit = 0x80000000u;

class TypeTree;

class TypeTreeIterator
{
public:
    TypeTreeIterator() : m_Tree(nullptr), m_Index(0) {}
    TypeTreeIterator(const TypeTree* tree, size_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    explicit operator bool() const { return m_Tree != nullptr; }
    bool operator==(const TypeTreeIterator& other) const { return m_Tree == other.m_Tree && (m_Tree == nullptr || m_Index == other.m_Index); }
    bool operator!=(const TypeTreeIterator& other) const { return !(*this == other); }

    TypeTreeIterator Children() const;
    TypeTreeIterator Next() const;
    TypeTreeIterator Father() const;
    TypeTreeIterator Last() const;
    const char* Name() const;
    const char* Type() const;
    int32_t GetByteOffset() const;
    const TypeTreeNode& GetNode() const;
    size_t GetNodeIndex() const { return m_Index; }
    const TypeTree* GetTree() const { return m_Tree; }
    size_t ChildCount() const;

private:
    const TypeTree* m_Tree;
    size_t m_Index;
};

class TypeTree
{
public:
    explicit TypeTree(MemoryLabel label = kMemTypeTree);

    // Back to one default root node, no strings, no offsets.
    void Reset();

    TypeTreeIterator Root() const { return TypeTreeIterator(this, 0); }
    TypeTreeIterator AddChild(const TypeTreeIterator& parent);
    void InternString(const char* text, uint32_t& offset);
    void SetByteOffset(size_t nodeIndex, uint32_t offset);
    uint32_t GetByteOffset(size_t nodeIndex) const;
    const char* GetString(uint32_t offset) const;

    // The stored form of a file of the given version: flat for 10 and 12 and
    // later, recursive otherwise. The cursor advances past what was read;
    // false for a blob that is truncated or inconsistent.
    bool ReadBlob(const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swapped);
    // Appends the flat form (little-endian).
    bool WriteFlatBlob(dynamic_array<uint8_t>& out) const;

    // The fewest bytes the field of a node can take in a stream: its size
    // when fixed, 4 (the count) for an array, the sum of its children
    // otherwise. Readers charge every element at least this much.
    int64_t GetMinimumStoredSize(size_t nodeIndex) const;

    static TypeTreeIterator FindNodeByPath(const TypeTreeIterator& from, const char* path);
    static bool Equals(const TypeTreeIterator& a, const TypeTreeIterator& b);

    dynamic_array<TypeTreeNode>& Nodes() { return m_Nodes; }
    const dynamic_array<TypeTreeNode>& Nodes() const { return m_Nodes; }
    const dynamic_array<char>& StringBuffer() const { return m_Strings; }
    size_t GetNodeCount() const { return m_Nodes.size(); }
    TypeTreeNode& GetNode(size_t index) { return m_Nodes[index]; }
    const TypeTreeNode& GetNode(size_t index) const { return m_Nodes[index]; }

private:
    bool ReadFlat(const uint8_t*& cursor, const uint8_t* end, bool swapped);
    bool ReadRecursive(const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swapped, size_t nodeIndex, int depth);
    bool ValidateFlat() const;

    void ComputeMinimumStoredSizes() const;

    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_Strings;
    dynamic_array<uint32_t> m_ByteOffsets;
    // Name -> offset of the names in m_Strings, so interning is one lookup;
    // covers the first m_IndexedBytes bytes (trees read whole are indexed on
    // their first InternString).
    std::unordered_map<std::string, uint32_t> m_StringIndex;
    size_t m_IndexedBytes = 0;
    // Per node, filled on first use (a tree is not changed once it is read).
    mutable dynamic_array<int64_t> m_MinimumSizes;
};
