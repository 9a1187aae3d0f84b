#pragma once
// Turns engine values into a JSON text: each field visit adds one member,
// named after the field, to the object being built; the document is printed
// at the end. Its shapes are those JsonReadTransfer reads.
#include <cstdint>
#include <cstring>

#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/serialize/json/JsonAllocator.h"
#include "Runtime/serialize/json/JsonSerializeTraits.h"
#include "Runtime/serialize/transfer/TransferBase.h"

class LabelledString;

class JsonWriteTransfer : public TransferBase
{
public:
    static constexpr bool kIsWriting = true;

    // An empty document whose root is an object.
    explicit JsonWriteTransfer(uint32_t transferOptions = 0);
    ~JsonWriteTransfer();
    JsonWriteTransfer(const JsonWriteTransfer&) = delete;
    JsonWriteTransfer& operator=(const JsonWriteTransfer&) = delete;

    template<class T>
    void Transfer(T& value, const char* name, uint32_t metaFlags = 0);
    template<class Container>
    void TransferArray(Container& array, const char* name, uint32_t metaFlags = 0) { Transfer(array, name, metaFlags); }

    // Adds "serializedVersion" holding the version's decimal text.
    void SetVersion(int version);
    // Compact, or RapidJSON's pretty layout with four spaces per level.
    void WriteToString(LabelledString& out, bool pretty) const;
    void Align() {}

private:
    // Returns the parent; a new temporary (an empty object) becomes current.
    JsonValue* BeginField(uint32_t metaFlags);
    // Moves the temporary into the parent under the name.
    void EndField(JsonValue* parent, const char* name);
    void AddToParent(JsonValue& parent, const char* name, JsonValue& value);
    uint32_t CurrentMetaFlags() const { return m_MetaStack.back(); }
    void MakeCurrentArray();

    template<class T>
    void WriteValue(T& data);

    void WriteScalar(bool value);
    void WriteScalar(char value);
    void WriteScalar(int8_t value);
    void WriteScalar(uint8_t value);
    void WriteScalar(int16_t value);
    void WriteScalar(uint16_t value);
    void WriteScalar(int32_t value);
    void WriteScalar(StoredTypeID value) { WriteScalar(value.classID); }
    void WriteScalar(uint32_t value);
    void WriteScalar(int64_t value);
    void WriteScalar(uint64_t value);
    // The 8 bytes in memory order as 16 hex digits.
    void WriteHex64(const void* bytes);
    void WriteScalar(float value);
    void WriteScalar(double value);
    // Up to the first NUL.
    void WriteText(const char* text, size_t length);

    dynamic_array<uint32_t> m_MetaStack;
    JsonValue* m_Current;
    JsonDocument* m_Document;
};

template<class T>
void JsonWriteTransfer::Transfer(T& value, const char* name, uint32_t metaFlags)
{
    if ((metaFlags & kMetaHideInJson) != 0 && HasOption(kSkipHiddenJsonFields))
        return;
    JsonValue* parent = BeginField(metaFlags);
    WriteValue(value);
    EndField(parent, name);
}

template<class T>
void JsonWriteTransfer::WriteValue(T& data)
{
    typedef JsonSerializeTraits<T> Traits;
    constexpr TransferShape shape = Traits::kShape;
    if constexpr (shape == TransferShape::kBasic)
    {
        WriteScalar(data);
    }
    else if constexpr (shape == TransferShape::kString)
    {
        WriteText(Traits::Data(data), Traits::Size(data));
    }
    else if constexpr (shape == TransferShape::kArray)
    {
        MakeCurrentArray();
        typename Traits::value_type* elements = Traits::Data(data);
        const size_t count = Traits::Size(data);
        for (size_t i = 0; i < count; ++i)
            Transfer(elements[i], "data");
    }
    else if constexpr (shape == TransferShape::kMap)
    {
        MakeCurrentArray();
        for (auto& pair : data)
        {
            JsonMapPair<typename Traits::key_type, typename Traits::mapped_type> copy{pair.first, pair.second};
            Transfer(copy, "data");
        }
    }
    else if constexpr (shape == TransferShape::kSet)
    {
        MakeCurrentArray();
        for (const auto& element : data)
        {
            typename Traits::value_type copy = element;
            Transfer(copy, "data");
        }
    }
    else if constexpr (shape == TransferShape::kReference)
    {
        const InstanceID id = Traits::GetInstanceID(data);
        SerializedObjectReference reference = {id, 0};
        if (HasOption(kSerializeGameRelease))
            InstanceIDToSerializedReference(id, reference);
        Transfer(reference.fileID, "m_FileID");
        Transfer(reference.pathID, "m_PathID");
    }
    else
    {
        Traits::Transfer(data, *this);
    }
}
