#pragma once
// Records a type tree by running a class's transfer function: one node per
// field visit, nested as the visits nest.
#include "Runtime/serialize/transfer/SerializeTraits.h"
#include "Runtime/serialize/transfer/TransferBase.h"
#include "Runtime/serialize/typetree/TypeTree.h"

class TypeTreeBuildTransfer : public TransferBase
{
public:
    static constexpr bool kIsTypeTree = true;

    TypeTreeBuildTransfer(uint32_t options, TypeTree& tree);

    // The live object's bytes, for the byte offsets of its fields; the
    // second range is a script object's managed instance.
    void SetObjectRange(const void* start, size_t size) { m_ObjectStart = static_cast<const uint8_t*>(start); m_ObjectSize = size; }
    void SetSecondRange(const void* start, size_t size) { m_SecondStart = static_cast<const uint8_t*>(start); m_SecondSize = size; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);

    void BeginTransfer(const char* name, const char* typeName, const void* data, uint32_t metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, const void* sizeAddress, uint32_t metaFlags);
    void EndArrayTransfer();
    void SetVersion(int version);
    void Align();
    void TransferTypelessDataHeader(uint32_t& size, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessData(uint32_t, const void*) {}

    TypeTree& GetTree() { return m_Tree; }
    TypeTreeIterator GetCurrent() const { return m_Current; }

private:
    void BasicField(const char* name, const char* typeName, const void* data, uint32_t metaFlags, int32_t byteSize);

    TypeTree& m_Tree;
    TypeTreeIterator m_Current;
    const uint8_t* m_ObjectStart = nullptr;
    size_t m_ObjectSize = 0;
    const uint8_t* m_SecondStart = nullptr;
    size_t m_SecondSize = 0;
    int32_t m_Index = 0;
};

template<class T>
void TypeTreeBuildTransfer::Transfer(T& data, const char* name, uint32_t metaFlags)
{
    typedef SerializeTraits<T> Traits;
    constexpr TransferShape shape = Traits::kShape;
    if constexpr (shape == TransferShape::kBasic)
    {
        BasicField(name, Traits::GetTypeString(), &data, metaFlags, static_cast<int32_t>(sizeof(T)));
    }
    else if constexpr (shape == TransferShape::kString)
    {
        BeginTransfer(name, "string", &data, metaFlags);
        BeginArrayTransfer("Array", "Array", nullptr, kMetaReferenceMember);
        BasicField("data", "char", nullptr, 0, 1);
        EndArrayTransfer();
        Align();
        EndTransfer();
    }
    else if constexpr (shape == TransferShape::kArray || shape == TransferShape::kSet)
    {
        typedef typename Traits::value_type Element;
        BeginTransfer(name, Traits::GetTypeString(), &data, metaFlags);
        BeginArrayTransfer("Array", "Array", nullptr, 0);
        Element element{};
        Transfer(element, "data");
        EndArrayTransfer();
        EndTransfer();
    }
    else if constexpr (shape == TransferShape::kMap)
    {
        typename Traits::key_type key{};
        typename Traits::mapped_type value{};
        BeginTransfer(name, "map", &data, metaFlags);
        BeginArrayTransfer("Array", "Array", nullptr, 0);
        BeginTransfer("data", "pair", nullptr, 0);
        Transfer(key, "first");
        Transfer(value, "second");
        EndTransfer();
        EndArrayTransfer();
        EndTransfer();
    }
    else if constexpr (shape == TransferShape::kReference)
    {
        BeginTransfer(name, Traits::GetTypeString(), &data, metaFlags);
        BasicField("m_FileID", "int", &data, kMetaReferenceMember, 4);
        BasicField("m_PathID", "SInt64", nullptr, kMetaReferenceMember, 8);
        EndTransfer();
    }
    else
    {
        BeginTransfer(name, Traits::GetTypeString(), &data, metaFlags);
        Traits::Transfer(data, *this);
        EndTransfer();
    }
}

template<class T>
size_t CompositeMinimumStoredSize()
{
    static const size_t s_Size = []() -> size_t {
        TypeTree tree(kMemTypeTree);
        TypeTreeBuildTransfer transfer(0, tree);
        T value{};
        transfer.Transfer(value, "data");
        const int64_t size = tree.GetMinimumStoredSize(0);
        return size > 0 ? size_t(size) : 0;
    }();
    return s_Size;
}

class Object;
// Resets the tree and records the object's layout through its type-tree entry point.
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t options);
