// The tagged binary form of a JSON tree and its Base64 text. Counts and
// lengths read from the bytes are checked against what is left before
// anything is made of them, and nesting is bounded.
#include <algorithm>
#include <bit>
#include <cstring>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/json/JsonTree.h"
#include "Libraries/Game/util/InvariantNumber.h"

namespace Game
{
constexpr const char* kUnknownTagPrefix = "JSON binary form: unknown tag ";
constexpr const char* kNoCompression = "JSON binary form: compression is not supported";
constexpr const char* kNoFiles = "JSON binary form: files are not supported";

// Gathers the records in memory. Nodes append to one shared writer in depth-first order, and
// nothing is patched afterwards, so a container must know its count before its first child is
// written.
class JsonBinaryWriter
{
public:
    void WriteByte(uint8_t value) { m_Bytes.push_back(value); }
    void WriteInt32(int32_t value) { WriteRaw(&value, 4); }
    void WriteFloat(float value) { WriteRaw(&value, 4); }
    void WriteDouble(double value) { WriteRaw(&value, 8); }
    // The length counts bytes, not characters, and goes out in groups of seven bits, lowest first,
    // with the high bit set while more follow. A length of 300 gives 0xAC then 0x02; an empty text
    // is the single byte 0.
    void WriteString(const std::string& text)
    {
        uint32_t length = uint32_t(text.size());
        while (length >= 0x80)
        {
            WriteByte(uint8_t(length | 0x80));
            length >>= 7;
        }
        WriteByte(uint8_t(length));
        WriteRaw(text.data(), text.size());
    }
    std::vector<uint8_t>& Bytes() { return m_Bytes; }

private:
    // The form is little-endian, as this machine is.
    void WriteRaw(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
    }
    std::vector<uint8_t> m_Bytes;
};
static_assert(std::endian::native == std::endian::little, "the binary form is written in the machine's byte order");

// Keeps a reference to the caller's bytes, which must outlive the reader. The position never
// passes the end, so the unsigned subtraction in Remaining can't wrap.
class JsonBinaryReader
{
public:
    explicit JsonBinaryReader(const std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}

    size_t Remaining() const { return m_Bytes.size() - m_Position; }
    uint8_t ReadByte()
    {
        uint8_t value = 0;
        ReadRaw(&value, 1);
        return value;
    }
    int32_t ReadInt32()
    {
        int32_t value = 0;
        ReadRaw(&value, 4);
        return value;
    }
    float ReadFloat()
    {
        float value = 0;
        ReadRaw(&value, 4);
        return value;
    }
    double ReadDouble()
    {
        double value = 0;
        ReadRaw(&value, 8);
        return value;
    }
    std::string ReadString()
    {
        uint32_t length = 0;
        // Puts the seven-bit groups back together: 0xAC gives 44, 0x02 shifted by 7 adds 256, in
        // all 300. Five groups (shifts 0 to 28) are the most taken; a sixth would shift by 35,
        // past the width of the length.
        for (int shift = 0;; shift += 7)
        {
            if (shift > 28)
                Raise(GameErrorKind::Format, "JSON binary form: a string length is too long");
            uint8_t group = ReadByte();
            length |= uint32_t(group & 0x7f) << shift;
            if ((group & 0x80) == 0)
                break;
        }
        if (length > Remaining())
            Raise(GameErrorKind::EndOfStream, "Unable to read beyond the end of the stream");
        std::string text(reinterpret_cast<const char*>(m_Bytes.data() + m_Position), length);
        m_Position += length;
        return text;
    }

private:
    // Either the whole value is there or the position stays where it was. The copy goes through
    // memcpy because a value may start at any byte, aligned or not.
    void ReadRaw(void* out, size_t size)
    {
        if (size > Remaining())
            Raise(GameErrorKind::EndOfStream, "Unable to read beyond the end of the stream");
        std::memcpy(out, m_Bytes.data() + m_Position, size);
        m_Position += size;
    }

    const std::vector<uint8_t>& m_Bytes;
    size_t m_Position = 0;
};

// Only the text decides the tag, so it has to come back unchanged: "12" becomes an integer, while
// "012" stays a string, as the integer 12 would lose the zero.
void JsonTreeValue::Serialize(JsonBinaryWriter& writer) const
{
    // The tag follows the text: the first conversion that gives the same
    // text back wins.
    JsonTreeValue self(m_Text);
    const int32_t asInt = self.AsInt();
    if (FormatInvariantInt(asInt) == m_Text)
    {
        writer.WriteByte(kJsonInt);
        writer.WriteInt32(asInt);
        return;
    }
    const float asFloat = self.AsFloat();
    // Float is tried before double because its record takes five bytes against nine; a number
    // whose text a float can't give back goes on to the double.
    if (FormatInvariantFloat(asFloat) == m_Text)
    {
        writer.WriteByte(kJsonFloat);
        writer.WriteFloat(asFloat);
        return;
    }
    const double asDouble = self.AsDouble();
    if (FormatInvariantDouble(asDouble) == m_Text)
    {
        writer.WriteByte(kJsonDouble);
        writer.WriteDouble(asDouble);
        return;
    }
    // The word to compare with comes from SetBool itself, so the test follows whatever spelling
    // the tree uses for a bool. Other text also gets some answer from AsBool, and the comparison
    // turns it away.
    JsonTreeValue word;
    word.SetBool(self.AsBool());
    if (word.GetValue() == m_Text)
    {
        writer.WriteByte(kJsonBool);
        writer.WriteByte(self.AsBool() ? 1 : 0);
        return;
    }
    writer.WriteByte(kJsonString);
    writer.WriteString(m_Text);
}

namespace
{
// A placeholder (or no node) writes no record, so it is left out of the
// count too: counted, it would make the reader take the next record for it.
bool WritesRecord(const JsonNodePtr& node)
{
    return node && !node->IsPending();
}
} // namespace

void JsonTreeArray::Serialize(JsonBinaryWriter& writer) const
{
    // Lives until the function returns, so it spans the Serialize calls of the children nested
    // inside.
    JsonWriteDepth depth;
    writer.WriteByte(kJsonArray);
    // The count must equal the records that follow: three items with one pending write 2 and then
    // two records.
    writer.WriteInt32(int32_t(std::count_if(m_Items.begin(), m_Items.end(), WritesRecord)));
    for (const JsonNodePtr& item : m_Items)
    {
        if (WritesRecord(item))
            item->Serialize(writer);
    }
}

void JsonTreeObject::Serialize(JsonBinaryWriter& writer) const
{
    JsonWriteDepth depth;
    writer.WriteByte(kJsonObject);
    writer.WriteInt32(int32_t(std::count_if(m_Members.begin(), m_Members.end(), [](const Member& member) { return WritesRecord(member.second); })));
    for (const Member& member : m_Members)
    {
        // The skip comes before the key is written; a key without its record would make the reader
        // take the next member's bytes for the value.
        if (!WritesRecord(member.second))
            continue;
        writer.WriteString(member.first);
        member.second->Serialize(writer);
    }
}

namespace
{
// Reads one record, children included, and leaves the reader at the first byte after it, which is
// what lets the container loops simply call it again.
JsonNodePtr ReadRecord(JsonBinaryReader& reader, int32_t depth)
{
    const uint8_t tag = reader.ReadByte();
    switch (tag)
    {
    case kJsonArray:
    case kJsonObject:
    {
        // depth counts the containers around this one: the same limit the
        // parser and the writers keep.
        if (depth >= kJsonMaxDepth)
            Raise(GameErrorKind::General, "JSON binary form: containers nest too deep");
        const int32_t count = reader.ReadInt32();
        // Every record takes at least one byte (a member two), so a count
        // beyond what is left is damaged data, refused before any work.
        const size_t least = tag == kJsonArray ? 1 : 2;
        // With 4 bytes left an array may claim 4 items and an object 2 members, a member being at
        // least a key length and a tag. Dividing what is left, rather than multiplying the count,
        // can't overflow.
        if (count < 0 || size_t(count) > reader.Remaining() / least)
            Raise(GameErrorKind::General, "JSON binary form: count " + FormatInvariantInt(count) + " does not fit the data");
        if (tag == kJsonArray)
        {
            auto array = std::make_shared<JsonTreeArray>();
            for (int32_t i = 0; i < count; ++i)
                array->Add(ReadRecord(reader, depth + 1));
            return array;
        }
        auto object = std::make_shared<JsonTreeObject>();
        for (int32_t i = 0; i < count; ++i)
        {
            // The key is read in a statement of its own: as two arguments of one call, key and
            // record could be read in either order.
            std::string key = reader.ReadString();
            object->Add(key, ReadRecord(reader, depth + 1));
        }
        return object;
    }
    case kJsonString: return std::make_shared<JsonTreeValue>(reader.ReadString());
    case kJsonInt: return JsonTreeValue::OfInt(reader.ReadInt32());
    case kJsonDouble: return JsonTreeValue::OfDouble(reader.ReadDouble());
    case kJsonBool: return JsonTreeValue::OfBool(reader.ReadByte() != 0);
    case kJsonFloat: return JsonTreeValue::OfFloat(reader.ReadFloat());
    default: Raise(GameErrorKind::General, kUnknownTagPrefix + FormatInvariantInt(tag));
    }
}

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

// The root starts at depth 0, having no container around it. One record is read; bytes after it
// are not looked at.
JsonNodePtr JsonTreeNode::Deserialize(JsonBinaryReader& reader)
{
    return ReadRecord(reader, 0);
}

std::vector<uint8_t> JsonTreeNode::SaveToBytes() const
{
    JsonBinaryWriter writer;
    Serialize(writer);
    // Bytes gives a reference, so without the move the whole buffer would be copied out of a
    // writer that is about to go.
    return std::move(writer.Bytes());
}

std::string JsonTreeNode::SaveToBase64() const
{
    return EncodeBase64(SaveToBytes());
}

JsonNodePtr JsonTreeNode::LoadFromBytes(const std::vector<uint8_t>& bytes)
{
    JsonBinaryReader reader(bytes);
    return Deserialize(reader);
}

JsonNodePtr JsonTreeNode::LoadFromBase64(std::string_view text)
{
    return LoadFromBytes(DecodeBase64(text));
}

void JsonTreeNode::SaveToCompressedBase64() const { Raise(GameErrorKind::General, kNoCompression); }
void JsonTreeNode::SaveToFile(const std::string&) const { Raise(GameErrorKind::General, kNoFiles); }
JsonNodePtr JsonTreeNode::LoadFromCompressedBase64(std::string_view) { Raise(GameErrorKind::General, kNoCompression); }
JsonNodePtr JsonTreeNode::LoadFromFile(const std::string&) { Raise(GameErrorKind::General, kNoFiles); }

std::string EncodeBase64(const std::vector<uint8_t>& bytes)
{
    std::string text;
    // Four characters for every started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8,
    // and none give 0.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        const size_t left = bytes.size() - i;
        // The bytes fill 24 bits from the top and absent ones stay zero. A lone 0x4D makes
        // 0x4D0000, whose first two sixes are 19 and 16, so the text is "TQ==".
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (left > 1)
            group |= uint32_t(bytes[i + 1]) << 8;
        if (left > 2)
            group |= bytes[i + 2];
        text += kBase64Alphabet[(group >> 18) & 63];
        text += kBase64Alphabet[(group >> 12) & 63];
        text += left > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=';
        text += left > 2 ? kBase64Alphabet[group & 63] : '=';
    }
    return text;
}

std::vector<uint8_t> DecodeBase64(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            clean += c;
    // Empty text passes and decodes to no bytes; LoadFromBase64 then raises the end-of-stream
    // error when it reads the first tag.
    if (clean.size() % 4 != 0)
        Raise(GameErrorKind::Format, "The input is not a valid Base-64 string");
    std::vector<uint8_t> bytes;
    bytes.reserve(clean.size() / 4 * 3);
    for (size_t i = 0; i < clean.size(); i += 4)
    {
        const bool last = i + 4 == clean.size();
        int padding = 0;
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k)
        {
            const char c = clean[i + k];
            int value = Base64Value(c);
            // Padding counts only in the last group, as its fourth character or as both third and
            // fourth: "TQ==" and "TWE=" pass. In "TQ=A" the '=' falls through to the error, since
            // its value is -1.
            if (c == '=' && last && k >= 2 && (k == 3 || clean[i + 3] == '='))
            {
                ++padding;
                value = 0;
            }
            else if (value < 0 || padding > 0)
                Raise(GameErrorKind::Format, "The input is not a valid Base-64 string");
            // Padding shifts in six zero bits like any other character, so the group is always 24
            // bits wide and the bytes below sit at fixed places.
            group = (group << 6) | uint32_t(value);
        }
        // Each padding character takes one byte off the end: "TQ==" gives 0x4D alone, "TWE=" gives
        // 0x4D and 0x61.
        bytes.push_back(uint8_t(group >> 16));
        if (padding < 2)
            bytes.push_back(uint8_t(group >> 8));
        if (padding < 1)
            bytes.push_back(uint8_t(group));
    }
    return bytes;
}
} // namespace Game
