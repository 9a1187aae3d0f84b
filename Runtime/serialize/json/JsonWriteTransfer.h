#pragma once
// Turns engine values into a JSON text: each field visit adds one member,
// named after the field, to the root object. The text is written as the
// visits come, with no document between (a document's nodes cost more than
// the writing); printing closes the root. Its shapes are those
// JsonReadTransfer reads.
#include <cstdint>
#include <cstring>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/serialize/json/JsonAllocator.h"
#include "Runtime/serialize/json/JsonSerializeTraits.h"
#include "Runtime/serialize/transfer/TransferBase.h"

class JsonWriteTransfer : public TransferBase
{
public:
    static constexpr bool kIsWriting = true;

    // An empty root object.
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
    // Compact, or RapidJSON's pretty layout with four spaces per level, into
    // any string that takes assign(text, length).
    template<class Text>
    void WriteToString(Text& out, bool pretty) const
    {
        Print(pretty, [](void* target, const char* text, size_t length) { static_cast<Text*>(target)->assign(text, length); }, &out);
    }
    void Align() {}

private:
    // What a field's value has become so far: nothing yet (an empty object
    // when it ends so), an object, an array, a scalar; or a value that has
    // no place (its parent holds a scalar), written nowhere.
    enum class Node : uint8_t
    {
        kPending,
        kObject,
        kArray,
        kScalar,
        kLost,
    };
    typedef rapidjson::GenericStringBuffer<rapidjson::UTF8<char>, JsonTempAllocator> TextBuffer;
    typedef rapidjson::Writer<TextBuffer, rapidjson::UTF8<char>, rapidjson::UTF8<char>, JsonTempAllocator> TextWriter;

    // Each open value with its meta flags (its own OR-ed with its parent's),
    // the root's first.
    struct Frame
    {
        uint32_t metaFlags;
        Node node;
    };
    // Places a new value in the current one, after its member name in an
    // object: kPending, or kLost when it has no place. Inline, with the
    // other steps of a visit: an event is dozens of them.
    Node BeginValue(const char* name)
    {
        Node& parent = m_Frames.back().node;
        if (parent == Node::kPending)
        {
            m_Writer.StartObject();
            parent = Node::kObject;
        }
        if (parent == Node::kObject)
        {
            const char* key = name != nullptr ? name : "";
            m_Writer.Key(key, static_cast<rapidjson::SizeType>(std::strlen(key)));
            return Node::kPending;
        }
        if (parent == Node::kArray)
            return Node::kPending;
        return parent == Node::kScalar ? PlaceInScalar() : Node::kLost;
    }
    // The error of a value whose parent holds a scalar.
    Node PlaceInScalar();
    // The new value becomes current.
    void BeginField(uint32_t metaFlags, const char* name)
    {
        const uint32_t flags = metaFlags | m_Frames.back().metaFlags;
        const Node node = BeginValue(name);
        m_Frames.push_back(Frame{flags, node});
    }
    // Closes the current value (an untouched one as {}) and makes its parent current.
    void EndField()
    {
        if (m_Frames.back().node == Node::kScalar)
            m_Frames.pop_back();
        else
            CloseField();
    }
    void CloseField();
    uint32_t CurrentMetaFlags() const { return m_Frames.back().metaFlags; }
    void MakeCurrentArray();
    void Print(bool pretty, void (*assign)(void* target, const char* text, size_t length), void* target) const;
    // True when the current value takes a scalar; it then holds one.
    bool TakeScalar()
    {
        Node& node = m_Frames.back().node;
        if (node != Node::kPending)
            return false;
        node = Node::kScalar;
        return true;
    }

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

    dynamic_array<Frame> m_Frames;
    JsonTempAllocator m_Allocator;
    // The text so far; printing adds the root's closing brace for a moment.
    mutable TextBuffer m_Text;
    TextWriter m_Writer;
};

template<class T>
void JsonWriteTransfer::Transfer(T& value, const char* name, uint32_t metaFlags)
{
    if ((metaFlags & kMetaHideInJson) != 0 && HasOption(kSkipHiddenJsonFields))
        return;
    BeginField(metaFlags, name);
    WriteValue(value);
    EndField();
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
