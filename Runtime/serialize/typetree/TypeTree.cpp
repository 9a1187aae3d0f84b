/*
 * Keeps a class layout as one depth-first array of nodes, where family relations follow only from
 * position and depth, beside a buffer of zero-terminated names. Iterators find children, siblings
 * and fathers by scanning that array. A tree is filled node by node through AddChild and
 * InternString, or from a stored blob whose form depends on the file version; the flat form can
 * also be written. The name index, byte offsets and minimum sizes are side tables that must be
 * dropped whenever the nodes or names are replaced.
 */
#include "Runtime/serialize/typetree/TypeTree.h"

#include <algorithm>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/CommonStringTable.h"
#include "Runtime/core/utility/CommonStrings.h"
#include "Runtime/serialize/transfer/TransferFlags.h"

namespace
{
// Limits for the recursive stored form. The root is depth 0, so 51 levels are accepted; the depth
// limit also bounds the call stack of ReadRecursive.
constexpr uint32_t kMaxRecursiveChildren = 5000;
constexpr int kMaxRecursiveDepth = 50;

// A byteSize of -1 stands for a size that is not fixed, and an index of -1 for an unnumbered node.
// Offset 0 reads as "" while the tree has no strings.
TypeTreeNode MakeDefaultNode(uint8_t depth)
{
    TypeTreeNode node;
    node.version = 1;
    node.depth = depth;
    node.isArray = 0;
    node.typeOffset = 0;
    node.nameOffset = 0;
    node.byteSize = -1;
    node.index = -1;
    node.metaFlags = 0;
    return node;
}

// The remaining bytes are checked first, so a failed read leaves the cursor where it was. Copying
// by memcpy allows values at unaligned positions.
template<class T>
bool ReadValue(const uint8_t*& cursor, const uint8_t* end, bool swapped, T& value)
{
    if (size_t(end - cursor) < sizeof(T))
        return false;
    std::memcpy(&value, cursor, sizeof(T));
    cursor += sizeof(T);
    if (swapped)
        SwapEndianBytes(value);
    return true;
}

// The returned text points into the input and is not copied, so it lives only as long as the blob.
// Without a zero byte before the end the read fails.
bool ReadCString(const uint8_t*& cursor, const uint8_t* end, const char*& text)
{
    const void* terminator = std::memchr(cursor, 0, size_t(end - cursor));
    if (terminator == nullptr)
        return false;
    text = reinterpret_cast<const char*>(cursor);
    cursor = static_cast<const uint8_t*>(terminator) + 1;
    return true;
}

void ReportInvalidHeader()
{
    ErrorString("Fatal error while reading file. Header is invalid!");
}
}

// --- TypeTreeIterator ---

const TypeTreeNode& TypeTreeIterator::GetNode() const
{
    return m_Tree->GetNode(m_Index);
}

// In depth-first order a first child can only be the very next node, exactly one level deeper.
TypeTreeIterator TypeTreeIterator::Children() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const auto& nodes = m_Tree->Nodes();
    if (m_Index + 1 < nodes.size() && nodes[m_Index + 1].depth == nodes[m_Index].depth + 1)
        return TypeTreeIterator(m_Tree, m_Index + 1);
    return TypeTreeIterator();
}

// Deeper nodes on the way are descendants and are passed over; a shallower one means the father
// has no more children. With depths 0, 1, 2, 1, Next of node 1 passes node 2 and returns node 3.
TypeTreeIterator TypeTreeIterator::Next() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const auto& nodes = m_Tree->Nodes();
    const uint8_t depth = nodes[m_Index].depth;
    for (size_t i = m_Index + 1; i < nodes.size(); ++i)
    {
        if (nodes[i].depth == depth)
            return TypeTreeIterator(m_Tree, i);
        if (nodes[i].depth < depth)
            break;
    }
    return TypeTreeIterator();
}

// The nearest earlier node one level up is the father, because a node always follows its father
// with only earlier siblings and their descendants between them.
TypeTreeIterator TypeTreeIterator::Father() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const auto& nodes = m_Tree->Nodes();
    const uint8_t depth = nodes[m_Index].depth;
    if (depth == 0)
        return TypeTreeIterator();
    for (size_t i = m_Index; i-- > 0;)
        if (nodes[i].depth + 1 == depth)
            return TypeTreeIterator(m_Tree, i);
    return TypeTreeIterator();
}

// The walk starts from this node, so the last sibling returns itself and a null iterator stays
// null.
TypeTreeIterator TypeTreeIterator::Last() const
{
    TypeTreeIterator last = *this;
    for (TypeTreeIterator it = Next(); !it.IsNull(); it = it.Next())
        last = it;
    return last;
}

size_t TypeTreeIterator::ChildCount() const
{
    size_t count = 0;
    for (TypeTreeIterator it = Children(); !it.IsNull(); it = it.Next())
        ++count;
    return count;
}

const char* TypeTreeIterator::Name() const
{
    return m_Tree->GetString(GetNode().nameOffset);
}

const char* TypeTreeIterator::Type() const
{
    return m_Tree->GetString(GetNode().typeOffset);
}

// A node without an offset holds 0xFFFFFFFF and so comes out as -1.
int32_t TypeTreeIterator::GetByteOffset() const
{
    return static_cast<int32_t>(m_Tree->GetByteOffset(m_Index));
}

// --- TypeTree ---

TypeTree::TypeTree(MemoryLabel label) : m_Nodes(label), m_Strings(label), m_ByteOffsets(label), m_MinimumSizes(label)
{
    Reset();
}

// A default root is put back at once because Root() hands out index 0 without checking that a node
// exists.
void TypeTree::Reset()
{
    m_Nodes.clear();
    m_Strings.clear();
    m_ByteOffsets.clear();
    m_StringIndex.clear();
    m_IndexedBytes = 0;
    m_MinimumSizes.clear();
    m_Nodes.push_back(MakeDefaultNode(0));
}

// The node goes to the end of the array, so it lands under the given parent only while that parent
// is still on the last open branch. Appending may move the array: take node references again
// afterwards.
TypeTreeIterator TypeTree::AddChild(const TypeTreeIterator& parent)
{
    const uint8_t depth = static_cast<uint8_t>(m_Nodes[parent.GetNodeIndex()].depth + 1);
    if (!m_Nodes.push_back(MakeDefaultNode(depth)))
        return TypeTreeIterator();
    return TypeTreeIterator(this, m_Nodes.size() - 1);
}

// The top bit selects the common table and the other bits are the position in it: 0x80000005 is
// byte 5 there, while 5 is byte 5 of the tree's own buffer. An offset past the end of either gives
// "".
const char* TypeTree::GetString(uint32_t offset) const
{
    if ((offset & kTypeTreeCommonStringBit) != 0)
    {
        const uint32_t common = offset & ~kTypeTreeCommonStringBit;
        return common < kTypeTreeCommonStringsSize ? TypeTreeCommonStrings + common : "";
    }
    return offset < m_Strings.size() ? m_Strings.data() + offset : "";
}

// The common table is tried first, so names found there take no room in the tree. Other names are
// stored once, and a repeated name gets the offset it already has.
void TypeTree::InternString(const char* text, uint32_t& offset)
{
    const char* common = CommonStringTable::Find(text);
    if (common != nullptr)
    {
        offset = static_cast<uint32_t>(common - TypeTreeCommonStrings) | kTypeTreeCommonStringBit;
        return;
    }
    const size_t size = m_Strings.size();
    // Names already in the buffer that the index has not seen yet (a tree
    // read whole); the first offset of a name wins, as a scan would find it.
    while (m_IndexedBytes < size)
    {
        const char* name = m_Strings.data() + m_IndexedBytes;
        const void* nul = std::memchr(name, 0, size - m_IndexedBytes);
        const size_t length = nul != nullptr ? size_t(static_cast<const char*>(nul) - name) : size - m_IndexedBytes;
        // With "ab" and "c" in the buffer, each with its zero byte, the index receives ab at 0 and
        // c at 3, and the indexed length ends at 5.
        m_StringIndex.emplace(std::string(name, length), uint32_t(m_IndexedBytes));
        m_IndexedBytes += length + 1;
    }
    const std::string key(text);
    const auto found = m_StringIndex.find(key);
    if (found != m_StringIndex.end())
    {
        offset = found->second;
        return;
    }
    offset = static_cast<uint32_t>(size);
    // Grown by doubling: appending names one by one stays linear.
    const size_t needed = size + key.size() + 1;
    if (needed > m_Strings.capacity())
        m_Strings.reserve(std::max(needed, m_Strings.capacity() * 2));
    if (m_Strings.resize_initialized(needed))
    {
        std::memcpy(m_Strings.data() + size, text, key.size() + 1);
        // The new name is indexed directly and the covered length moved to the end, so the next
        // call has nothing to scan.
        m_StringIndex.emplace(key, offset);
        m_IndexedBytes = m_Strings.size();
    }
}

// The table is computed again when its length differs from the node count. Added nodes are noticed
// that way, but a changed size or flag in an existing node is not.
int64_t TypeTree::GetMinimumStoredSize(size_t nodeIndex) const
{
    if (m_MinimumSizes.size() != m_Nodes.size())
        ComputeMinimumStoredSizes();
    return nodeIndex < m_MinimumSizes.size() ? m_MinimumSizes[nodeIndex] : 0;
}

void TypeTree::ComputeMinimumStoredSizes() const
{
    // Without room every minimum reads 0 (the caller checks the index).
    if (!m_MinimumSizes.resize_initialized(m_Nodes.size()))
    {
        m_MinimumSizes.clear_and_free();
        return;
    }
    // Nodes are in depth-first order: walking backwards, the children of a
    // node have been summed into the level below it by the time it is met.
    int64_t childSums[258] = {};
    // A depth fits in 8 bits, so depth + 1 is at most 256 and stays inside the table. For a root
    // of size -1 holding an int and an array, the array gives 4 whatever its children add up to,
    // the int gives 4, and the root gets 8.
    for (size_t i = m_Nodes.size(); i-- > 0;)
    {
        const TypeTreeNode& node = m_Nodes[i];
        const size_t depth = node.depth;
        int64_t size;
        if (node.isArray != 0)
            size = 4;
        else if (node.byteSize >= 0 && (node.metaFlags & kMetaAnyChildAligns) == 0)
            size = node.byteSize;
        else
            size = childSums[depth + 1];
        // Cleared so that the node met next at this depth, an earlier sibling, does not inherit
        // these children.
        childSums[depth + 1] = 0;
        m_MinimumSizes[i] = size;
        // A sum of sizes that fit in 32 bits each cannot overflow here.
        childSums[depth] += size;
    }
}

// The table grows only as far as the highest node that was given an offset. Gaps are filled with
// the value GetByteOffset returns past the end, so an unset node reads the same either way.
void TypeTree::SetByteOffset(size_t nodeIndex, uint32_t offset)
{
    if (m_ByteOffsets.size() <= nodeIndex && !m_ByteOffsets.resize_filled(nodeIndex + 1, 0xFFFFFFFFu))
        return;
    m_ByteOffsets[nodeIndex] = offset;
}

uint32_t TypeTree::GetByteOffset(size_t nodeIndex) const
{
    return nodeIndex < m_ByteOffsets.size() ? m_ByteOffsets[nodeIndex] : 0xFFFFFFFFu;
}

// Version 11 takes the recursive form although 10 is flat. On failure the flat reader leaves the
// cursor alone, while the recursive one may have advanced it and added some of the nodes.
bool TypeTree::ReadBlob(const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swapped)
{
    if (fileVersion == 10 || fileVersion >= 12)
        return ReadFlat(cursor, end, swapped);
    Reset();
    return ReadRecursive(cursor, end, fileVersion, swapped, 0, 0);
}

bool TypeTree::ReadFlat(const uint8_t*& cursor, const uint8_t* end, bool swapped)
{
    const uint8_t* p = cursor;
    uint32_t nodeCount = 0;
    uint32_t stringSize = 0;
    if (!ReadValue(p, end, swapped, nodeCount) || !ReadValue(p, end, swapped, stringSize))
        return false;
    // Computed in 64 bits, where the largest node count times 24 cannot wrap, and compared before
    // anything is allocated, so a count can never ask for more than the blob holds. Three nodes
    // with 20 string bytes need 92.
    const uint64_t needed = uint64_t(nodeCount) * sizeof(TypeTreeNode) + stringSize;
    if (uint64_t(end - p) < needed)
        return false;
    if (!m_Nodes.resize_initialized(nodeCount) || !m_Strings.resize_initialized(stringSize))
        return false;
    if (nodeCount > 0)
        std::memcpy(m_Nodes.data(), p, size_t(nodeCount) * sizeof(TypeTreeNode));
    p += size_t(nodeCount) * sizeof(TypeTreeNode);
    if (stringSize > 0)
        std::memcpy(m_Strings.data(), p, stringSize);
    p += stringSize;
    // These tables describe the former nodes and names and would answer wrongly for the new ones.
    m_ByteOffsets.clear();
    m_StringIndex.clear();
    m_IndexedBytes = 0;
    m_MinimumSizes.clear();
    if (swapped)
    {
        // The nodes were copied as raw bytes, so their wider fields are reversed here, before
        // ValidateFlat looks at the offsets; depth and isArray are single bytes and need nothing.
        for (TypeTreeNode& node : m_Nodes)
        {
            SwapEndianBytes(node.version);
            SwapEndianBytes(node.typeOffset);
            SwapEndianBytes(node.nameOffset);
            SwapEndianBytes(node.byteSize);
            SwapEndianBytes(node.index);
            SwapEndianBytes(node.metaFlags);
        }
    }
    if (!ValidateFlat())
    {
        ErrorString("Invalid type tree in serialized file: node names or depths are out of range.");
        Reset();
        return false;
    }
    // The caller's cursor moves only once the whole tree has been accepted.
    cursor = p;
    return true;
}

// Stored trees are taken as they are, so check that every name lies inside
// the tree's own strings (or starts a common string) and that depths step
// down one level at a time; the iterators rely on both.
bool TypeTree::ValidateFlat() const
{
    if (m_Nodes.empty() || m_Nodes[0].depth != 0)
        return false;
    auto validName = [this](uint32_t offset) {
        if ((offset & kTypeTreeCommonStringBit) != 0)
        {
            const uint32_t common = offset & ~kTypeTreeCommonStringBit;
            return common < kTypeTreeCommonStringsSize && (common == 0 || TypeTreeCommonStrings[common - 1] == 0);
        }
        // An own offset may point into the middle of a stored name; what counts is that a zero
        // byte follows inside the buffer, so reading it as text ends there.
        return offset < m_Strings.size() && std::memchr(m_Strings.data() + offset, 0, m_Strings.size() - offset) != nullptr;
    };
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        const TypeTreeNode& node = m_Nodes[i];
        // Only the first node may have depth 0, as a second would be another root. After a node of
        // depth 2, depths 1 to 3 are accepted and 4 is not.
        if (i > 0 && (node.depth == 0 || node.depth > m_Nodes[i - 1].depth + 1))
            return false;
        if (node.byteSize < -1 || !validName(node.typeOffset) || !validName(node.nameOffset))
            return false;
    }
    return true;
}

// Fills the node at nodeIndex, which the caller has already created, then adds and reads its
// children one after another. Stored order is thus depth-first, as AddChild needs.
bool TypeTree::ReadRecursive(const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swapped, size_t nodeIndex, int depth)
{
    if (depth > kMaxRecursiveDepth)
    {
        ReportInvalidHeader();
        return false;
    }
    const char* typeName = nullptr;
    const char* fieldName = nullptr;
    if (!ReadCString(cursor, end, typeName))
        return false;
    // Equals compares type names as text, and the tree builder types array sizes "int", so these
    // two spellings are replaced before they are interned.
    if (std::strcmp(typeName, "SInt32") == 0)
        typeName = "int";
    else if (std::strcmp(typeName, "UInt32") == 0)
        typeName = "unsigned int";
    if (!ReadCString(cursor, end, fieldName))
        return false;
    uint32_t typeOffset = 0;
    uint32_t nameOffset = 0;
    InternString(typeName, typeOffset);
    InternString(fieldName, nameOffset);

    int32_t byteSize = 0;
    int32_t index = -1;
    uint32_t isArray = 0;
    int32_t version = 1;
    uint32_t metaFlags = 0;
    uint32_t childCount = 0;
    if (!ReadValue(cursor, end, swapped, byteSize))
        return false;
    // Version 2 has one more 4-byte value here, read only to keep the cursor in step. Version 3
    // stores neither index nor meta flags, so these keep -1 and 0.
    if (fileVersion == 2)
    {
        uint32_t ignored = 0;
        if (!ReadValue(cursor, end, swapped, ignored))
            return false;
    }
    if (fileVersion != 3 && !ReadValue(cursor, end, swapped, index))
        return false;
    if (!ReadValue(cursor, end, swapped, isArray) || !ReadValue(cursor, end, swapped, version))
        return false;
    if (fileVersion != 3 && !ReadValue(cursor, end, swapped, metaFlags))
        return false;
    if (!ReadValue(cursor, end, swapped, childCount))
        return false;
    if (childCount > kMaxRecursiveChildren)
    {
        ReportInvalidHeader();
        return false;
    }

    // Not to be used past this block, because AddChild below may move the node array; children are
    // passed on by index for the same reason.
    TypeTreeNode& node = m_Nodes[nodeIndex];
    node.typeOffset = typeOffset;
    node.nameOffset = nameOffset;
    node.byteSize = byteSize;
    node.index = index;
    node.isArray = static_cast<uint8_t>(isArray & 0xFF);
    node.version = static_cast<int16_t>(version);
    node.metaFlags = metaFlags;

    for (uint32_t i = 0; i < childCount; ++i)
    {
        TypeTreeIterator child = AddChild(TypeTreeIterator(this, nodeIndex));
        if (child.IsNull() || !ReadRecursive(cursor, end, fileVersion, swapped, child.GetNodeIndex(), depth + 1))
            return false;
    }
    return true;
}

// Writes node count, string size, nodes and strings, the order ReadFlat expects; three nodes with
// 20 string bytes append 8 + 72 + 20 = 100 bytes. Existing content of the output stays in front,
// and byte offsets are not stored.
bool TypeTree::WriteFlatBlob(dynamic_array<uint8_t>& out) const
{
    const uint32_t nodeCount = static_cast<uint32_t>(m_Nodes.size());
    const uint32_t stringSize = static_cast<uint32_t>(m_Strings.size());
    const size_t start = out.size();
    const size_t bytes = 8 + size_t(nodeCount) * sizeof(TypeTreeNode) + stringSize;
    if (!out.resize_initialized(start + bytes))
        return false;
    uint8_t* p = out.data() + start;
    std::memcpy(p, &nodeCount, 4);
    std::memcpy(p + 4, &stringSize, 4);
    if (nodeCount > 0)
        std::memcpy(p + 8, m_Nodes.data(), size_t(nodeCount) * sizeof(TypeTreeNode));
    if (stringSize > 0)
        std::memcpy(p + 8 + size_t(nodeCount) * sizeof(TypeTreeNode), m_Strings.data(), stringSize);
    return true;
}

// Descends one level for each part between dots, so "a.b" finds child a of the start node and then
// b below it. An empty part matches nothing, which makes "" and "a..b" return null.
TypeTreeIterator TypeTree::FindNodeByPath(const TypeTreeIterator& from, const char* path)
{
    TypeTreeIterator current = from;
    const char* component = path;
    while (!current.IsNull())
    {
        const char* dot = std::strchr(component, '.');
        const size_t length = dot != nullptr ? size_t(dot - component) : std::strlen(component);
        TypeTreeIterator found;
        if (length > 0)
        {
            for (TypeTreeIterator child = current.Children(); !child.IsNull(); child = child.Next())
            {
                const char* name = child.Name();
                // The component is not terminated when a dot follows, so the length is compared as
                // well: "pos" must not match a child named "position".
                if (std::strncmp(name, component, length) == 0 && name[length] == 0)
                {
                    found = child;
                    break;
                }
            }
        }
        if (found.IsNull() || dot == nullptr)
            return found;
        current = found;
        component = dot + 1;
    }
    return TypeTreeIterator();
}

// Both iterators must be non-null. Index, isArray and byte offsets are not compared, and of the
// meta flags only the one for alignment after the field, since padding shifts the data behind it.
bool TypeTree::Equals(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    const TypeTreeNode& na = a.GetNode();
    const TypeTreeNode& nb = b.GetNode();
    if (na.byteSize != nb.byteSize || na.version != nb.version || ((na.metaFlags ^ nb.metaFlags) & kMetaAlignAfter) != 0)
        return false;
    if (std::strcmp(a.Name(), b.Name()) != 0 || std::strcmp(a.Type(), b.Type()) != 0)
        return false;
    TypeTreeIterator ca = a.Children();
    TypeTreeIterator cb = b.Children();
    while (!ca.IsNull() && !cb.IsNull())
    {
        if (!Equals(ca, cb))
            return false;
        ca = ca.Next();
        cb = cb.Next();
    }
    // Both lists must end together; a leftover child on either side makes the trees differ.
    return ca.IsNull() && cb.IsNull();
}
