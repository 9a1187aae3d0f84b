/*
 * Builds the JSON text as the visits come, keeping a stack of frames that records what each open
 * value has become. A field starts pending, and its first content makes it a scalar, an array or
 * an object; the header's templates push and pop the frames around the functions here. Writer and
 * stack must stay in step: what a frame opened is closed when it is popped, while the root stays
 * open and Print closes it only for a moment.
 */
#include "Runtime/serialize/json/JsonWriteTransfer.h"

#include <cmath>
#include <cstdio>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/LabelledString.h"
#include "Runtime/core/utility/StringUtility.h"

namespace
{
constexpr size_t kWriteReservedDepth = 64;
constexpr int kWriteUnexpectedNodeLine = 31;
constexpr size_t kWriteReservedText = 512;
} // namespace

JsonWriteTransfer::JsonWriteTransfer(uint32_t transferOptions)
    : TransferBase(transferOptions)
    , m_Frames(kMemTempAlloc)
    , m_Text(&m_Allocator, kWriteReservedText)
    , m_Writer(m_Text, &m_Allocator)
{
    m_Frames.reserve(kWriteReservedDepth);
    m_Frames.push_back(Frame{0, Node::kObject});
    m_Writer.StartObject();
}

JsonWriteTransfer::~JsonWriteTransfer() = default;

// Logs for a value placed directly under a scalar. Values nested inside the lost one become kLost
// in BeginValue without coming here, so they add no further errors.
JsonWriteTransfer::Node JsonWriteTransfer::PlaceInScalar()
{
    LogString("Unexpected node type.", 0, "", kWriteUnexpectedNodeLine, kLogModeError, 0, 0);
    return Node::kLost;
}

void JsonWriteTransfer::CloseField()
{
    switch (m_Frames.back().node)
    {
    case Node::kPending:
        m_Writer.StartObject();
        m_Writer.EndObject();
        break;
    case Node::kObject:
        m_Writer.EndObject();
        break;
    case Node::kArray:
        m_Writer.EndArray();
        break;
    case Node::kScalar:
    case Node::kLost:
        break;
    }
    m_Frames.pop_back();
}

// Runs before the elements are visited, so an empty container gives [] and not the {} of an
// untouched value. A kLost value stays lost, with its elements.
void JsonWriteTransfer::MakeCurrentArray()
{
    Node& node = m_Frames.back().node;
    if (node != Node::kPending)
        return;
    m_Writer.StartArray();
    node = Node::kArray;
}

// Pushes no frame: version 2 adds "serializedVersion":"2", a text and not a number, straight after
// the key. BeginValue opens a pending object first, so this may precede the first field.
void JsonWriteTransfer::SetVersion(int version)
{
    char text[16];
    const int length = std::snprintf(text, sizeof(text), "%d", version);
    if (BeginValue("serializedVersion") == Node::kPending)
        m_Writer.String(text, static_cast<rapidjson::SizeType>(length));
}

void JsonWriteTransfer::WriteScalar(bool value)
{
    // TakeScalar accepts one scalar per value; a second one, or one for a value that is already an
    // object or array, is dropped without a message.
    if (TakeScalar())
        m_Writer.Bool(value);
}

void JsonWriteTransfer::WriteScalar(char value) { WriteScalar(int32_t(value)); }
void JsonWriteTransfer::WriteScalar(int8_t value) { WriteScalar(int32_t(value)); }
void JsonWriteTransfer::WriteScalar(int16_t value) { WriteScalar(int32_t(value)); }
void JsonWriteTransfer::WriteScalar(uint16_t value) { WriteScalar(uint32_t(value)); }

void JsonWriteTransfer::WriteScalar(int32_t value)
{
    if (TakeScalar())
        m_Writer.Int(value);
}

void JsonWriteTransfer::WriteScalar(uint32_t value)
{
    if (TakeScalar())
        m_Writer.Uint(value);
}

// The flag may come from an enclosing field, as frames inherit flags: a flagged array of the bytes
// 0 and 5 gives [false,true].
void JsonWriteTransfer::WriteScalar(uint8_t value)
{
    // A boolean kept in a byte.
    if ((CurrentMetaFlags() & kMetaHideInJsonAsBool) != 0)
        WriteScalar(value != 0);
    else
        WriteScalar(uint32_t(value));
}

void JsonWriteTransfer::WriteScalar(int64_t value)
{
    if ((CurrentMetaFlags() & kMetaJsonHexInt64) != 0)
        WriteHex64(&value);
    else if (TakeScalar())
        m_Writer.Int64(value);
}

void JsonWriteTransfer::WriteScalar(uint64_t value)
{
    if ((CurrentMetaFlags() & kMetaJsonHexInt64) != 0)
        WriteHex64(&value);
    else if (TakeScalar())
        m_Writer.Uint64(value);
}

void JsonWriteTransfer::WriteHex64(const void* bytes)
{
    const std::string hex = BytesToHexString(bytes, 8);
    if (TakeScalar())
        m_Writer.String(hex.data(), static_cast<rapidjson::SizeType>(hex.size()));
}

void JsonWriteTransfer::WriteScalar(float value)
{
    // The widening is exact but shows digits the float hid: 0.1f is written as
    // 0.10000000149011612.
    WriteScalar(static_cast<double>(value));
}

void JsonWriteTransfer::WriteScalar(double value)
{
    if (!TakeScalar())
        return;
    // JSON has no infinity or NaN: such values are written as null, which
    // reads back as 0 and keeps the text valid.
    if (std::isfinite(value))
        m_Writer.Double(value);
    else
        m_Writer.Null();
}

void JsonWriteTransfer::WriteText(const char* text, size_t length)
{
    // The length bounds the search for a NUL, so the text needs no terminator; the four bytes a,
    // b, NUL, c give "ab".
    if (text == nullptr)
        length = 0;
    else
        length = strnlen(text, length);
    if (TakeScalar())
        m_Writer.String(text != nullptr ? text : "", static_cast<rapidjson::SizeType>(length));
}

// Call it between visits, with just the root open, since the added brace closes a single level.
// The brace bypasses m_Writer, whose own state keeps the root open.
void JsonWriteTransfer::Print(bool pretty, void (*assign)(void* target, const char* text, size_t length), void* target) const
{
    // The root stays open for later visits: the text is closed only for the print.
    m_Text.Put('}');
    if (!pretty)
    {
        assign(target, m_Text.GetString(), m_Text.GetSize());
        m_Text.Pop(1);
        return;
    }
    // The pretty layout reads the compact text back; the full-precision
    // parse returns every printed double exactly, so it prints the same digits.
    JsonDocument document(nullptr, kJsonStackCapacity, nullptr);
    document.Parse<rapidjson::kParseFullPrecisionFlag>(m_Text.GetString(), m_Text.GetSize());
    // The parse copied its strings, so the brace can come off before the document is printed.
    m_Text.Pop(1);
    JsonTempAllocator allocator;
    TextBuffer buffer(&allocator);
    rapidjson::PrettyWriter<TextBuffer, rapidjson::UTF8<char>, rapidjson::UTF8<char>, JsonTempAllocator> writer(buffer);
    document.Accept(writer);
    assign(target, buffer.GetString(), buffer.GetSize());
}
