/*
 * Lets a test write an object once and read it back through several readers. The bytes come from
 * WriteObjectBytes and their layout from ObjectTypeTree; ReadStoredForm takes both and picks the
 * reader. The swapped form has no writer of its own: it is made from the native bytes by walking
 * the tree, so tree and bytes must describe the same object. Renaming a field in the tree before a
 * converting read imitates older data.
 */
#pragma once
// An object's stored form through each back-end: written in the native byte
// order, read back directly, byte-swapped and through its type tree.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/core/object/Object.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"

inline Bytes WriteObjectBytes(Object& object)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer(0);
    transfer.GetCachedWriter().InitWrite(memory);
    object.TransferWrite(transfer);
    // The writer is cached, so it must be completed before the memory is copied out.
    transfer.GetCachedWriter().CompleteWriting();
    dynamic_array<uint8_t> out(kMemTempAlloc);
    memory.CopyTo(out);
    return Bytes(out.begin(), out.end());
}

inline TypeTree ObjectTypeTree(Object& object, size_t objectSize)
{
    TypeTree tree;
    TypeTreeBuildTransfer transfer(0, tree);
    // The reference hides the concrete type, so the caller has to pass the size of the real class,
    // not of Object.
    transfer.SetObjectRange(&object, objectSize);
    object.TransferTypeTree(transfer);
    return tree;
}

template<class Reader>
void ReadObjectBytes(const Bytes& bytes, Object& object)
{
    TestBlockSource source(bytes, 256);
    source.SetLength(bytes.size());
    Reader transfer(0, kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    // Swapped reading has its own entry point on the object. The choice is made at compile time,
    // so each reader type is only matched with the call meant for it.
    if constexpr (std::is_same_v<Reader, SwappedBinaryReadTransfer>)
        object.TransferReadSwapped(transfer);
    else
        object.TransferRead(transfer);
    transfer.GetCachedReader().End();
}

inline void ConvertObjectBytes(const Bytes& bytes, const TypeTree& tree, Object& object)
{
    TestBlockSource source(bytes, 256);
    source.SetLength(bytes.size());
    ConvertingReadTransfer transfer;
    // The root describes the layout of the bytes, which may differ from the object's present
    // fields, as after RenameStoredField.
    transfer.Setup(tree.Root(), 0, int64_t(bytes.size()), 0, kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    object.TransferConverting(transfer);
    transfer.GetCachedReader().End();
}

// The big-endian form of little-endian bytes, walking the stored layout.
inline size_t SwapStoredValues(const TypeTreeIterator& node, Bytes& bytes, size_t position)
{
    const TypeTreeNode& record = node.GetNode();
    if (record.isArray != 0)
    {
        uint32_t count;
        // The count is read before its bytes are reversed; afterwards 03 00 00 00 has become 00 00
        // 00 03 and would no longer read as 3 here.
        std::memcpy(&count, &bytes[position], 4);
        std::reverse(bytes.begin() + long(position), bytes.begin() + long(position) + 4);
        position += 4;
        // The first child of an array node is its size, already handled above, so the element is
        // the second one.
        const TypeTreeIterator element = node.Children().Next();
        for (uint32_t i = 0; i < count; ++i)
            position = SwapStoredValues(element, bytes, position);
    }
    else if (node.ChildCount() == 0)
    {
        const size_t size = size_t(record.byteSize);
        // Values of other sizes, such as single bytes, keep their order and are just stepped over.
        if (size == 2 || size == 4 || size == 8)
            std::reverse(bytes.begin() + long(position), bytes.begin() + long(position) + long(size));
        position += size;
    }
    else
    {
        for (TypeTreeIterator child = node.Children(); child; child = child.Next())
            position = SwapStoredValues(child, bytes, position);
    }
    // Padding counts from the start of the buffer, which is why the walk starts at 0: position 5
    // moves to 8, and 8 stays.
    if ((record.metaFlags & kMetaAlignAfter) != 0)
        position = (position + 3) & ~size_t(3);
    return position;
}

// Gives every stored field named from the name to (old data that named it so).
inline void RenameStoredField(TypeTree& tree, const char* from, const char* to)
{
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
        if (std::strcmp(tree.GetString(tree.GetNode(i).nameOffset), from) == 0)
        {
            // Only the name changes, at whatever depth it occurs. Types and sizes stay, so the
            // tree still fits bytes written earlier.
            uint32_t offset = 0;
            tree.InternString(to, offset);
            tree.GetNode(i).nameOffset = offset;
        }
}

// The readers a stored object goes through.
enum class StoredFormReader
{
    kBinary,
    kSwapped,
    kConverting
};
// A new reader has to be added here as well as to the switch in ReadStoredForm, or the tests
// looping over this list will skip it.
constexpr StoredFormReader kEveryStoredFormReader[] = {StoredFormReader::kBinary, StoredFormReader::kSwapped, StoredFormReader::kConverting};

// Reads the object written as bytes (with the type tree of the writer)
// through one reader.
inline void ReadStoredForm(StoredFormReader reader, const Bytes& bytes, const TypeTree& tree, Object& object)
{
    switch (reader)
    {
        case StoredFormReader::kBinary: ReadObjectBytes<BinaryReadTransfer>(bytes, object); break;
        case StoredFormReader::kSwapped:
        {
            // Swapping works in place, so it is done on a copy; the caller's bytes are used again
            // by the other readers.
            Bytes swapped = bytes;
            SwapStoredValues(tree.Root(), swapped, 0);
            ReadObjectBytes<SwappedBinaryReadTransfer>(swapped, object);
            break;
        }
        case StoredFormReader::kConverting: ConvertObjectBytes(bytes, tree, object); break;
    }
}
