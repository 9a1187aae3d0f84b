/*
 * Records the fields an object's transfer function visits as nodes of a type tree, without moving
 * data. The open node is the shared state: BeginTransfer adds a child below it and makes that
 * current, and EndTransfer adds its size to the father and steps back, so the calls must be
 * paired. GenerateTypeTree resets the tree and sets the object's address range before it starts
 * the walk, since byte offsets are measured against that range.
 */
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"

#include "Runtime/core/object/Object.h"

TypeTreeBuildTransfer::TypeTreeBuildTransfer(uint32_t options, TypeTree& tree) : TransferBase(options), m_Tree(tree) {}

void TypeTreeBuildTransfer::BeginTransfer(const char* name, const char* typeName, const void* data, uint32_t metaFlags)
{
    TypeTreeIterator node;
    if (!m_Current.IsNull())
    {
        node = m_Tree.AddChild(m_Current);
        if (node.IsNull())
            return;
        // Flags pass down from father to child, except the one for aligning descendants, which
        // EndTransfer carries upwards instead.
        metaFlags = (metaFlags | m_Tree.GetNode(m_Current.GetNodeIndex()).metaFlags) & ~uint32_t(kMetaAnyChildAligns);
    }
    else
    {
        node = m_Tree.Root();
    }
    TypeTreeNode& record = m_Tree.GetNode(node.GetNodeIndex());
    record.metaFlags = metaFlags;
    uint32_t typeOffset = 0;
    uint32_t nameOffset = 0;
    m_Tree.InternString(typeName, typeOffset);
    m_Tree.InternString(name, nameOffset);
    TypeTreeNode& stored = m_Tree.GetNode(node.GetNodeIndex());
    stored.typeOffset = typeOffset;
    stored.nameOffset = nameOffset;
    // Starts at 0 instead of the default -1 because EndTransfer adds the children's sizes to it,
    // and -1 would stick.
    stored.byteSize = 0;
    if ((metaFlags & kMetaIgnoreInIndex) != 0 && HasOption(kUnnumberedTypeTreeFields))
        stored.index = -1;
    else
        stored.index = m_Index++;

    // An address inside the object is stored as its distance from the start; one in the second
    // range also gets the top bit, so 16 bytes into it becomes 0x80000010. Others leave the offset
    // unset.
    if (data != nullptr && m_ObjectStart != nullptr)
    {
        const uint8_t* address = static_cast<const uint8_t*>(data);
        const ptrdiff_t offset = address - m_ObjectStart;
        if (offset >= 0 && size_t(offset) < m_ObjectSize)
            m_Tree.SetByteOffset(node.GetNodeIndex(), static_cast<uint32_t>(offset));
        else if (m_SecondStart != nullptr && address >= m_SecondStart && size_t(address - m_SecondStart) < m_SecondSize)
            m_Tree.SetByteOffset(node.GetNodeIndex(), static_cast<uint32_t>(address - m_SecondStart) | 0x80000000u);
    }
    m_Current = node;
}

void TypeTreeBuildTransfer::EndTransfer()
{
    if (m_Current.IsNull())
        return;
    const TypeTreeNode closed = m_Current.GetNode();
    TypeTreeIterator father = m_Current.Father();
    m_Current = father;
    if (father.IsNull())
        return;
    TypeTreeNode& parent = m_Tree.GetNode(father.GetNodeIndex());
    // Two fields of 4 bytes make a father of 8, but a single child of size -1 makes the father -1,
    // and so on up to the root.
    if (parent.byteSize == -1 || closed.byteSize == -1)
        parent.byteSize = -1;
    else
        parent.byteSize += closed.byteSize;
    if ((closed.metaFlags & kMetaAnyChildAligns) != 0)
        parent.metaFlags |= kMetaAnyChildAligns;
}

void TypeTreeBuildTransfer::BasicField(const char* name, const char* typeName, const void* data, uint32_t metaFlags, int32_t byteSize)
{
    BeginTransfer(name, typeName, data, metaFlags);
    if (!m_Current.IsNull())
        m_Tree.GetNode(m_Current.GetNodeIndex()).byteSize = byteSize;
    EndTransfer();
}

// The count becomes the first child; the caller visits the element before calling
// EndArrayTransfer.
void TypeTreeBuildTransfer::BeginArrayTransfer(const char* name, const char* typeName, const void* sizeAddress, uint32_t metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    if (m_Current.IsNull())
        return;
    m_Tree.GetNode(m_Current.GetNodeIndex()).isArray = 1;
    BasicField("size", "int", sizeAddress, 0, 4);
}

void TypeTreeBuildTransfer::EndArrayTransfer()
{
    // The children's sum covers only the count and one element, so it is replaced before
    // EndTransfer passes it to the father.
    if (!m_Current.IsNull())
        m_Tree.GetNode(m_Current.GetNodeIndex()).byteSize = -1;
    EndTransfer();
}

void TypeTreeBuildTransfer::SetVersion(int version)
{
    if (!m_Current.IsNull())
        m_Tree.GetNode(m_Current.GetNodeIndex()).version = static_cast<int16_t>(version);
}

void TypeTreeBuildTransfer::Align()
{
    if (m_Current.IsNull())
        return;
    TypeTreeIterator child = m_Current.Children();
    if (child.IsNull())
        return;
    // Padding follows the last field visited so far, so that child takes the flag, while the open
    // node records that something below it aligns.
    m_Tree.GetNode(child.Last().GetNodeIndex()).metaFlags |= kMetaAlignAfter;
    m_Tree.GetNode(m_Current.GetNodeIndex()).metaFlags |= kMetaAnyChildAligns;
}

void TypeTreeBuildTransfer::TransferTypelessDataHeader(uint32_t& size, const char* name, uint32_t metaFlags)
{
    BeginArrayTransfer(name, "TypelessData", &size, metaFlags);
    BasicField("data", "UInt8", nullptr, metaFlags, 1);
    EndArrayTransfer();
    // The array is closed by now, so the alignment falls on the array node itself and not on its
    // data child.
    Align();
}

void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t options)
{
    tree.Reset();
    TypeTreeBuildTransfer transfer(options, tree);
    const TypeRecord* type = object.GetTypeRecord();
    // Without a type record or a positive size the range is empty, and no field address falls
    // inside it.
    transfer.SetObjectRange(&object, type != nullptr && type->size > 0 ? size_t(type->size) : 0);
    object.TransferTypeTree(transfer);
}
