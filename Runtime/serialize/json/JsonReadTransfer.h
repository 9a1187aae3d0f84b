#pragma once
// Fills engine values from a JSON text. A type's transfer function visits its
// fields by name; each visit looks the name up among the members of the
// current JSON object, so members may come in any order, extra members are
// ignored and a missing member leaves its field as it was. Values of another
// JSON kind are converted (numbers from text, text from numbers, ...).
#include <cstdint>
#include <string>

#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/serialize/json/JsonAllocator.h"
#include "Runtime/serialize/json/JsonSerializeTraits.h"
#include "Runtime/serialize/transfer/TransferBase.h"

// Told about members whose JSON kind does not fit their field (a text for an
// int, a number for an object, ...). The reader still converts them as
// usual; tools that want strict input stop on the report.
class JsonReadMismatchHandler
{
public:
    virtual ~JsonReadMismatchHandler();
    // fieldPath names the field from the top ("m_Component[0].component").
    virtual void OnKindMismatch(const std::string& fieldPath, const char* expectedKind) = 0;
};

class JsonReadTransfer : public TransferBase
{
public:
    static constexpr bool kIsReading = true;

    // Parses the whole text now with strict rules. In place, the text buffer
    // is decoded into and must outlive the reader; otherwise every string is
    // copied. A text that does not parse reads as an empty document.
    JsonReadTransfer(const char* text, uint32_t transferOptions, MemoryLabel arrayLabel, bool parseInSitu);
    ~JsonReadTransfer();
    JsonReadTransfer(const JsonReadTransfer&) = delete;
    JsonReadTransfer& operator=(const JsonReadTransfer&) = delete;

    template<class T>
    void Transfer(T& value, const char* name, uint32_t metaFlags = 0);
    template<class Container>
    void TransferArray(Container& array, const char* name, uint32_t metaFlags = 0) { Transfer(array, name, metaFlags); }

    void SetVersion(int version) { m_ExpectedVersion = version; }
    // The "serializedVersion" stored with the value being read; 1 when none.
    int GetStoredVersion();
    bool LastFieldWasRead() const { return m_LastFieldRead; }
    // The member of the current node with that name, or null.
    const JsonValue* FindMember(const char* name) const;
    void Align() {}

    void SetMismatchHandler(JsonReadMismatchHandler* handler) { m_MismatchHandler = handler; }
    // A stored reference to an object of another class than the field's;
    // the mismatch handler (when there is one) hears of it.
    void ReportWrongReference(const char* field, const char* expectedClass, const char* foundClass);

private:
    enum ExpectedKind
    {
        kExpectBool,
        kExpectInteger,
        kExpectByteOrBool,
        kExpectInteger64,
        kExpectNumber,
        kExpectString,
        kExpectArray,
        kExpectObject,
    };
    struct PathEntry
    {
        const char* name;  // null for an array element
        size_t index;
    };
    template<class T>
    static constexpr ExpectedKind ExpectedKindOf();
    // Only with a handler: reports the current node when it does not fit.
    void CheckKind(ExpectedKind kind);

    struct MetaEntry
    {
        int32_t storedVersion;
        uint32_t metaFlags;
    };

    // Steps of a field visit around reading its value: false when the field
    // is hidden or the current node is no object (nothing is looked up).
    bool BeginField(const char* name, const char* typeName, uint32_t metaFlags);
    void EndField();
    void PushMeta(uint32_t metaFlags);
    void PopMeta() { m_MetaStack.pop_back(); }
    uint32_t CurrentMetaFlags() const { return m_MetaStack.back().metaFlags; }

    template<class T>
    void ReadValue(T& data);
    template<class Traits, class Container>
    void ReadArray(Container& data);
    void ReportUnexpectedNode();
    // The field being read, as "name.name[index]".
    std::string CurrentPath() const;
    bool CurrentIsNull() const;
    bool CurrentIsArray() const;
    size_t CurrentArraySize() const;
    static const JsonValue* ArrayElement(const JsonValue* array, size_t index);

    // Conversions of the current node (the meta flags decide the byte-sized
    // booleans and the hex form of 64-bit values).
    void ReadScalar(bool& value);
    void ReadScalar(char& value);
    void ReadScalar(int8_t& value);
    void ReadScalar(uint8_t& value);
    void ReadScalar(int16_t& value);
    void ReadScalar(uint16_t& value);
    void ReadScalar(int32_t& value);
    // A stored type is its class ID, a whole number.
    void ReadScalar(StoredTypeID& value) { ReadScalar(value.classID); }
    void ReadScalar(uint32_t& value);
    void ReadScalar(int64_t& value);
    void ReadScalar(uint64_t& value);
    void ReadScalar(float& value);
    void ReadScalar(double& value);
    void ReadText(std::string& text);

    int32_t m_ExpectedVersion;
    const char* m_TypeName;
    bool m_LastFieldRead;
    const JsonValue* m_CurrentNode;
    dynamic_array<MetaEntry> m_MetaStack;
    // The node and type name each open field visit will restore.
    dynamic_array<const JsonValue*> m_NodeStack;
    dynamic_array<const char*> m_TypeNameStack;
    JsonDocument* m_Document;
    JsonReadMismatchHandler* m_MismatchHandler = nullptr;
    dynamic_array<PathEntry> m_Path;
};

template<class T>
constexpr JsonReadTransfer::ExpectedKind JsonReadTransfer::ExpectedKindOf()
{
    constexpr TransferShape shape = JsonSerializeTraits<T>::kShape;
    if constexpr (shape == TransferShape::kBasic)
    {
        if constexpr (std::is_same_v<T, bool>)
            return kExpectBool;
        else if constexpr (std::is_same_v<T, uint8_t>)
            return kExpectByteOrBool;
        else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>)
            return kExpectInteger64;
        else if constexpr (std::is_floating_point_v<T>)
            return kExpectNumber;
        else
            return kExpectInteger;
    }
    else if constexpr (shape == TransferShape::kString)
        return kExpectString;
    else if constexpr (shape == TransferShape::kArray || shape == TransferShape::kMap || shape == TransferShape::kSet)
        return kExpectArray;
    else
        return kExpectObject;
}

template<class T>
void JsonReadTransfer::Transfer(T& value, const char* name, uint32_t metaFlags)
{
    if (!BeginField(name, GetJsonTypeString<T>(), metaFlags))
        return;
    if (m_CurrentNode != nullptr)
    {
        PushMeta(metaFlags);
        ReadValue(value);
        m_LastFieldRead = true;
        PopMeta();
    }
    EndField();
}

// The current node holds the value.
template<class T>
void JsonReadTransfer::ReadValue(T& data)
{
    typedef JsonSerializeTraits<T> Traits;
    constexpr TransferShape shape = Traits::kShape;
    if (m_MismatchHandler != nullptr)
        CheckKind(ExpectedKindOf<T>());
    if constexpr (shape == TransferShape::kBasic)
    {
        ReadScalar(data);
    }
    else if constexpr (shape == TransferShape::kString)
    {
        std::string text;
        ReadText(text);
        Traits::Assign(data, text.data(), text.size(), m_MemoryLabel);
    }
    else if constexpr (shape == TransferShape::kArray)
    {
        ReadArray<Traits>(data);
    }
    else if constexpr (shape == TransferShape::kMap || shape == TransferShape::kSet)
    {
        // Maps are arrays of {"first", "second"} objects and sets arrays of
        // their elements, as their binary forms store them.
        if (!CurrentIsNull() && !CurrentIsArray())
        {
            ReportUnexpectedNode();
            return;
        }
        if constexpr (shape == TransferShape::kMap)
        {
            std::vector<JsonMapPair<typename Traits::key_type, typename Traits::mapped_type>> pairs;
            ReadArray<SerializeTraits<decltype(pairs)>>(pairs);
            data.clear();
            for (auto& pair : pairs)
                data.insert_or_assign(std::move(pair.first), std::move(pair.second));
        }
        else
        {
            std::vector<typename Traits::value_type> elements;
            ReadArray<SerializeTraits<decltype(elements)>>(elements);
            data.clear();
            data.insert(elements.begin(), elements.end());
        }
    }
    else if constexpr (shape == TransferShape::kReference)
    {
        const bool serializedForm = HasOption(kSerializeGameRelease);
        SerializedObjectReference reference = {serializedForm ? 0 : Traits::GetInstanceID(data), 0};
        Transfer(reference.fileID, "m_FileID");
        Transfer(reference.pathID, "m_PathID");
        InstanceID id = reference.fileID;
        if (serializedForm)
            SerializedReferenceToInstanceID(reference, id);
        Traits::SetInstanceIDForRead(data, id, HasOption(kThreadedDeferredReferences));
    }
    else
    {
        // Fields of a value that is no object are simply not found.
        Traits::Transfer(data, *this);
    }
}

template<class Traits, class Container>
void JsonReadTransfer::ReadArray(Container& data)
{
    typedef typename Traits::value_type Element;
    if (CurrentIsNull())
    {
        Traits::Resize(data, 0, m_MemoryLabel);
        return;
    }
    if (!CurrentIsArray())
    {
        ReportUnexpectedNode();
        return;
    }
    const size_t count = CurrentArraySize();
    if (!Traits::Resize(data, count, m_MemoryLabel))
        return;
    Element* elements = Traits::Data(data);
    const JsonValue* arrayNode = m_CurrentNode;
    const char* arrayType = m_TypeName;
    for (size_t i = 0; i < count; ++i)
    {
        m_CurrentNode = ArrayElement(arrayNode, i);
        m_TypeName = GetJsonTypeString<Element>();
        m_Path.push_back({nullptr, i});
        constexpr TransferShape elementShape = JsonSerializeTraits<Element>::kShape;
        if constexpr (elementShape == TransferShape::kBasic || elementShape == TransferShape::kString)
        {
            // Scalars take the array's meta flags.
            ReadValue(elements[i]);
        }
        else
        {
            // Each element caches its own stored version.
            PushMeta(0);
            ReadValue(elements[i]);
            PopMeta();
        }
        m_Path.pop_back();
    }
    m_CurrentNode = arrayNode;
    m_TypeName = arrayType;
}
