#pragma once
// Reads an object whose stored layout differs from the running code's. The
// stored type tree travels with the data; each field the transfer function
// visits is looked up by name among the stored children of the current
// node, its position computed from the stored sizes before it, and a changed
// basic type goes through a registered converter. Fields the code no longer
// has are stepped over; fields missing from the data keep their values.
//
// Positions are 64-bit and every stored count is checked against the bytes
// left, so forged counts and sizes end in the corruption report, never in an
// overflow or an endless walk.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/serialize/transfer/CacheReader.h"
#include "Runtime/serialize/transfer/SerializeTraits.h"
#include "Runtime/serialize/transfer/TransferBase.h"
#include "Runtime/serialize/typetree/TypeTree.h"

class ConvertingReadTransfer;
// Reads the stored value at the current field's position itself and writes
// the converted value to data.
typedef bool ConversionFunction(void* data, ConvertingReadTransfer& transfer);

class ConvertingReadTransfer : public TransferBase
{
public:
    static constexpr bool kIsReading = true;
    static constexpr bool kIsConverting = true;

    ConvertingReadTransfer();

    void Setup(const TypeTreeIterator& storedRoot, int64_t dataPosition, int64_t dataSize, uint32_t options, MemoryLabel label);
    CachedBlockReader& GetCachedReader() { return m_Cache; }

    // 0 not stored; 1 stored (or accepted as composite); 2 stored with a fixed
    // size and no alignment inside; -1 stored under another type name. On
    // every answer but 0 a record was pushed and EndTransfer must follow.
    int BeginTransfer(const char* name, const char* typeName, ConversionFunction** converter, bool composite);
    void EndTransfer();
    bool LastFieldWasRead() const { return m_LastFieldRead; }
    bool BeginArrayTransfer(const char* name, const char* typeName, int32_t& size);
    void EndArrayTransfer();
    // Right after BeginArrayTransfer: whether a stored count fits in the
    // bytes left for the array's elements (for callers that read the
    // elements themselves).
    bool CurrentArrayCountFits(int32_t count);

    void SetVersion(int version);
    bool IsCurrentVersion() const;
    bool IsVersion(int version) const;
    bool IsVersionSmallerOrEqual(int version) const;
    // Selects the renames that apply to the current record's children.
    void SetCurrentTypeName(const char* typeName);
    bool IsDataByteSwapped() const { return HasOption(kSwapEndianess); }
    void Align() {}

    void TransferTypelessDataHeader(uint32_t& size, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessData(uint32_t size, void* data);

    // The position after the stored field that starts at position.
    int64_t SkipField(const TypeTreeIterator& node, int64_t position);

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);

    // For converters: the stored value at the current field, byte-reversed
    // for big-endian data.
    template<class T>
    void ReadStoredValue(T& value)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t byte = 0;
            m_Cache.ReadAt(&byte, size_t(CurrentPosition()), 1);
            value = byte != 0;
        }
        else
        {
            m_Cache.ReadAt(&value, size_t(CurrentPosition()), sizeof(T));
            if (IsDataByteSwapped())
                SwapEndianBytes(value);
        }
    }
    TypeTreeIterator GetCurrentStoredNode() const { return m_Fields.empty() ? TypeTreeIterator() : m_Fields.back().node; }

private:
    struct FieldRecord
    {
        TypeTreeIterator node;
        const char* expectedType;
        int64_t position;
        uint32_t expectedVersion;
        int64_t childPosition;
        TypeTreeIterator childCursor;
    };
    // The answer of one search among a stored node's children.
    struct RememberedSearch
    {
        size_t parent = SIZE_MAX;
        size_t cursor = SIZE_MAX;
        uint64_t key = 0;
        size_t found = SIZE_MAX;  // SIZE_MAX: not stored
        int64_t offset = 0;       // from the cursor's position, or the parent's
        bool fromCursor = true;
    };
    static constexpr size_t kRememberedSearches = 64;
    struct ArrayRecord
    {
        int32_t counter;
        int64_t cachedPosition;
        int32_t cachedIndex;
    };

    int64_t CurrentPosition() const { return m_Fields.empty() ? m_DataPosition : m_Fields.back().position; }
    void PushField(const TypeTreeIterator& node, const char* typeName, int64_t position);
    // The stored child of parent named name (or one of its old names) and
    // its data position; false when it is not stored or the budget ran out.
    bool FindStoredChild(const FieldRecord& parent, const char* name, TypeTreeIterator& found, int64_t& position);
    int32_t ReadStoredCount(int64_t position);
    // Checks a stored element count against the bytes left after position.
    bool CountFits(int64_t position, int32_t count, int64_t elementSize);

    template<class T>
    void TransferBody(T& data);
    template<class T>
    void ConvertBasic(T& data, ConversionFunction* converter);
    template<class Traits, class Container>
    void TransferArrayBody(Container& data);

    // The fewest bytes an element of the stored node takes; 0 for elements
    // that take none, of which no count but 0 can be real.
    int64_t MinimumElementSize(const TypeTreeIterator& element) const;
    // Counts one step over stored data; false once the object's budget is
    // spent (the corruption is reported then).
    bool TakeSkipStep();

    int64_t m_DataPosition;
    int64_t m_DataEnd;
    // Steps over stored fields are bounded by a multiple of the object's
    // size and its tree, however the stored counts and sizes are forged.
    uint64_t m_SkipSteps;
    uint64_t m_SkipBudget;
    TypeTreeIterator m_StoredRoot;
    CachedBlockReader m_Cache;
    dynamic_array<FieldRecord> m_Fields;
    dynamic_array<ArrayRecord> m_Arrays;
    dynamic_array<RememberedSearch> m_Searches;
    bool m_LastFieldRead;
};

// A (first, second) element of a stored map.
template<class K, class V>
struct SerializedPair
{
    K first{};
    V second{};
    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

template<class T>
void ConvertingReadTransfer::Transfer(T& data, const char* name, uint32_t)
{
    typedef SerializeTraits<T> Traits;
    constexpr TransferShape shape = Traits::kShape;
    if constexpr (shape == TransferShape::kBasic)
    {
        ConversionFunction* converter = nullptr;
        const int answer = BeginTransfer(name, Traits::GetTypeString(), &converter, false);
        if (answer == 0)
            return;
        if (answer > 0)
            TransferBody(data);
        else if (converter != nullptr)
            ConvertBasic(data, converter);
        EndTransfer();
    }
    else
    {
        if (BeginTransfer(name, Traits::GetTypeString(), nullptr, true) == 0)
            return;
        TransferBody(data);
        EndTransfer();
    }
}

// The field's record is current; reads its value according to its shape.
template<class T>
void ConvertingReadTransfer::TransferBody(T& data)
{
    typedef SerializeTraits<T> Traits;
    constexpr TransferShape shape = Traits::kShape;
    if constexpr (shape == TransferShape::kBasic)
    {
        ReadStoredValue(data);
    }
    else if constexpr (shape == TransferShape::kString)
    {
        std::vector<char> text(Traits::Data(data), Traits::Data(data) + Traits::Size(data));
        TransferArrayBody<SerializeTraits<std::vector<char>>>(text);
        Traits::Assign(data, text.data(), text.size(), m_MemoryLabel);
    }
    else if constexpr (shape == TransferShape::kArray)
    {
        TransferArrayBody<Traits>(data);
    }
    else if constexpr (shape == TransferShape::kMap)
    {
        std::vector<SerializedPair<typename Traits::key_type, typename Traits::mapped_type>> pairs;
        for (auto& pair : data)
            pairs.push_back({pair.first, pair.second});
        TransferArrayBody<SerializeTraits<decltype(pairs)>>(pairs);
        data.clear();
        for (auto& pair : pairs)
            data.insert_or_assign(std::move(pair.first), std::move(pair.second));
    }
    else if constexpr (shape == TransferShape::kSet)
    {
        std::vector<typename Traits::value_type> elements(data.begin(), data.end());
        TransferArrayBody<SerializeTraits<decltype(elements)>>(elements);
        data.clear();
        data.insert(elements.begin(), elements.end());
    }
    else if constexpr (shape == TransferShape::kReference)
    {
        SerializedObjectReference reference = {HasOption(kSerializeGameRelease) ? 0 : Traits::GetInstanceID(data), 0};
        Transfer(reference.fileID, "m_FileID");
        Transfer(reference.pathID, "m_PathID");
        InstanceID id = reference.fileID;
        if (HasOption(kSerializeGameRelease))
            SerializedReferenceToInstanceID(reference, id);
        Traits::SetInstanceIDForRead(data, id, HasOption(kThreadedDeferredReferences));
    }
    else
    {
        Traits::Transfer(data, *this);
    }
}

// A stored value of another basic type, through the registered converter.
template<class T>
void ConvertingReadTransfer::ConvertBasic(T& data, ConversionFunction* converter)
{
    if constexpr (std::is_same_v<T, StoredTypeID>)
    {
        // Converters into "Type*" give a type record, not the four stored
        // bytes a class ID is held in here.
        const TypeRecord* type = nullptr;
        if (converter(&type, *this))
            data.classID = type != nullptr ? type->classID : -1;
    }
    else
    {
        converter(&data, *this);
    }
}

template<class Traits, class Container>
void ConvertingReadTransfer::TransferArrayBody(Container& data)
{
    typedef typename Traits::value_type Element;
    typedef SerializeTraits<Element> ElementTraits;
    constexpr bool kElementIsBasic = ElementTraits::kShape == TransferShape::kBasic;

    int32_t count = static_cast<int32_t>(Traits::Size(data));
    if (!BeginArrayTransfer("Array", "Array", count))
        return;
    // The count was read only when "size" is stored; a kept size is trusted.
    const int64_t elementsStart = m_Fields.back().position + 4;
    const TypeTreeIterator elementNode = m_Fields.back().node.Children().Next();
    if (!CountFits(elementsStart, count, MinimumElementSize(elementNode)))
        count = 0;
    if (!Traits::Resize(data, size_t(count), m_MemoryLabel))
    {
        Traits::Resize(data, 0, m_MemoryLabel);
        count = 0;
    }
    if (count > 0)
    {
        Element* elements = Traits::Data(data);
        const int answer = BeginTransfer("data", ElementTraits::GetTypeString(), nullptr, !kElementIsBasic);
        if (answer == 2)
        {
            const size_t record = m_Fields.size() - 1;
            const int64_t base = m_Fields[record].position;
            const int64_t size = m_Fields[record].node.GetNode().byteSize;
            for (int32_t k = 0; k < count; ++k)
            {
                FieldRecord& field = m_Fields[record];
                field.position = base + k * size;
                field.childPosition = field.position;
                field.childCursor = field.node.Children();
                TransferBody(elements[k]);
            }
            EndTransfer();
        }
        else if (answer != 0)
        {
            EndTransfer();
            m_Arrays.back().counter = 0;
            for (int32_t k = 0; k < count; ++k)
                Transfer(elements[k], "data");
        }
    }
    EndArrayTransfer();
}

// --- converter and rename registries ---
void RegisterConverter(const char* storedType, const char* expectedType, ConversionFunction* converter);
ConversionFunction* FindConverter(const char* storedType, const char* expectedType);
void ClearConverters();
// The engine's conversions between basic types and to type records.
void RegisterDefaultConverters();

typedef std::set<std::string> FieldRenameSet;
void RegisterFieldRename(const char* typeName, const char* oldName, const char* newName);
// Drops every rename of the type (its class clean-up undoes its registration).
void UnregisterFieldRenames(const char* typeName);
// The old names of (type name, current field name), or null.
const FieldRenameSet* FindFieldRenames(const char* typeName, const char* fieldName);
