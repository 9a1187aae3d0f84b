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

typedef rapidjson::GenericStringBuffer<rapidjson::UTF8<char>, JsonTempAllocator> JsonStringBuffer;
} // namespace

JsonWriteTransfer::JsonWriteTransfer(uint32_t transferOptions)
    : TransferBase(transferOptions)
    , m_MetaStack(kMemTempAlloc)
    , m_Current(nullptr)
    , m_Document(nullptr)
{
    m_MetaStack.reserve(kWriteReservedDepth);
    m_MetaStack.push_back(0);
    m_Document = NORVA_NEW(JsonDocument, kMemTempAlloc)(rapidjson::kObjectType, nullptr, kJsonStackCapacity, nullptr);
    m_Current = m_Document;
}

JsonWriteTransfer::~JsonWriteTransfer()
{
    NORVA_DELETE(m_Document, kMemTempAlloc);
}

JsonValue* JsonWriteTransfer::BeginField(uint32_t metaFlags)
{
    m_MetaStack.push_back(metaFlags | m_MetaStack.back());
    JsonValue* parent = m_Current;
    m_Current = NORVA_NEW(JsonValue, kMemTempAlloc)(rapidjson::kObjectType);
    return parent;
}

void JsonWriteTransfer::EndField(JsonValue* parent, const char* name)
{
    JsonValue* value = m_Current;
    AddToParent(*parent, name, *value);
    NORVA_DELETE(value, kMemTempAlloc);
    m_MetaStack.pop_back();
    m_Current = parent;
}

void JsonWriteTransfer::AddToParent(JsonValue& parent, const char* name, JsonValue& value)
{
    JsonTempAllocator& allocator = m_Document->GetAllocator();
    if (parent.IsObject())
    {
        JsonValue key(name != nullptr ? name : "", allocator);
        parent.AddMember(key, value, allocator);
    }
    else if (parent.IsArray())
    {
        parent.PushBack(value, allocator);
    }
    else
    {
        LogString("Unexpected node type.", 0, "", kWriteUnexpectedNodeLine, kLogModeError, 0, 0);
    }
}

void JsonWriteTransfer::MakeCurrentArray()
{
    m_Current->SetArray();
}

void JsonWriteTransfer::SetVersion(int version)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", version);
    JsonTempAllocator& allocator = m_Document->GetAllocator();
    JsonValue value(text, allocator);
    AddToParent(*m_Current, "serializedVersion", value);
}

void JsonWriteTransfer::WriteScalar(bool value) { m_Current->SetBool(value); }
void JsonWriteTransfer::WriteScalar(char value) { m_Current->SetInt(value); }
void JsonWriteTransfer::WriteScalar(int8_t value) { m_Current->SetInt(value); }
void JsonWriteTransfer::WriteScalar(int16_t value) { m_Current->SetInt(value); }
void JsonWriteTransfer::WriteScalar(uint16_t value) { m_Current->SetUint(value); }
void JsonWriteTransfer::WriteScalar(int32_t value) { m_Current->SetInt(value); }
void JsonWriteTransfer::WriteScalar(uint32_t value) { m_Current->SetUint(value); }

void JsonWriteTransfer::WriteScalar(uint8_t value)
{
    // A boolean kept in a byte.
    if ((CurrentMetaFlags() & kMetaHideInJsonAsBool) != 0)
        m_Current->SetBool(value != 0);
    else
        m_Current->SetUint(value);
}

void JsonWriteTransfer::WriteScalar(int64_t value)
{
    if ((CurrentMetaFlags() & kMetaJsonHexInt64) != 0)
        WriteHex64(&value);
    else
        m_Current->SetInt64(value);
}

void JsonWriteTransfer::WriteScalar(uint64_t value)
{
    if ((CurrentMetaFlags() & kMetaJsonHexInt64) != 0)
        WriteHex64(&value);
    else
        m_Current->SetUint64(value);
}

void JsonWriteTransfer::WriteHex64(const void* bytes)
{
    const std::string hex = BytesToHexString(bytes, 8);
    m_Current->SetString(hex.data(), static_cast<rapidjson::SizeType>(hex.size()), m_Document->GetAllocator());
}

void JsonWriteTransfer::WriteScalar(float value)
{
    WriteScalar(static_cast<double>(value));
}

void JsonWriteTransfer::WriteScalar(double value)
{
    // JSON has no infinity or NaN: such values are written as null, which
    // reads back as 0 and keeps the text valid.
    if (std::isfinite(value))
        m_Current->SetDouble(value);
    else
        m_Current->SetNull();
}

void JsonWriteTransfer::WriteText(const char* text, size_t length)
{
    if (text == nullptr)
        length = 0;
    else
        length = strnlen(text, length);
    m_Current->SetString(text != nullptr ? text : "", static_cast<rapidjson::SizeType>(length), m_Document->GetAllocator());
}

void JsonWriteTransfer::WriteToString(LabelledString& out, bool pretty) const
{
    JsonTempAllocator allocator;
    JsonStringBuffer buffer(&allocator);
    if (pretty)
    {
        rapidjson::PrettyWriter<JsonStringBuffer, rapidjson::UTF8<char>, rapidjson::UTF8<char>, JsonTempAllocator> writer(buffer);
        m_Document->Accept(writer);
    }
    else
    {
        rapidjson::Writer<JsonStringBuffer, rapidjson::UTF8<char>, rapidjson::UTF8<char>, JsonTempAllocator> writer(buffer);
        m_Document->Accept(writer);
    }
    out.assign(buffer.GetString(), buffer.GetSize());
}
