/*
 * Reads object fields out of a parsed JSON text. BeginField steps from the current node into a
 * named member and EndField steps back, with parallel stacks remembering the enclosing nodes, type
 * names and path. Between the two, the scalar and text readers convert whatever kind of node they
 * meet to the type asked for. A missing member leaves the current node null, which has to be ruled
 * out before a reader is called, because the readers dereference it. The meta stack carries
 * inherited flags and the stored version.
 */
#include "Runtime/serialize/json/JsonReadTransfer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <rapidjson/document.h>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/StringUtility.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"

namespace
{
constexpr size_t kReservedDepth = 64;
constexpr int kUnexpectedNodeLine = 286;
// RapidJSON parses and frees nested values by recursion; a text nested deeper
// than this reads as one that does not parse instead of exhausting the stack.
constexpr int kMaxNesting = 512;

// Counts brackets ahead of the parser without checking that they pair up; a malformed text is left
// for the parser to refuse. Nesting of 512 passes and 513 does not.
bool NestsTooDeep(const char* text)
{
    int depth = 0;
    bool inString = false;
    for (const char* p = text; *p != '\0'; ++p)
    {
        const char c = *p;
        if (inString)
        {
            // Skipping the escaped character keeps an escaped quote from ending the string, and
            // the test for the terminator keeps p from stepping past the end.
            if (c == '\\' && p[1] != '\0')
                ++p;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > kMaxNesting)
                return true;
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    return false;
}

// Compares lengths before bytes, so a key with an embedded NUL does not match a shorter name. With
// duplicate keys the first one wins.
const JsonValue* FindNamedMember(const JsonValue& object, const char* name)
{
    const size_t length = std::strlen(name);
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
    {
        const JsonValue& key = it->name;
        if (key.GetStringLength() == length && std::memcmp(key.GetString(), name, length) == 0)
            return &it->value;
    }
    return nullptr;
}

// A number's double value as an unsigned 32-bit integer: negatives give 0,
// anything above the range its maximum, fractions are dropped.
uint32_t SaturatedUInt32(double value)
{
    // Written as a negated comparison so that NaN also gives 0.
    if (!(value > 0.0))
        return 0;
    // Converting a double outside the target's range is undefined in C++, so the limit is tested
    // before the cast.
    if (value >= 4294967295.0)
        return 4294967295u;
    return static_cast<uint32_t>(value);
}

// Integer nodes that fit 32 bits are narrowed directly and other numbers go through
// SaturatedUInt32, so 2.7 gives 2 and, for an unsigned field, -1 gives 0. Strings are converted by
// StringToInt; any other kind gives 0.
template<class T>
T ReadSmallInteger(const JsonValue& node, bool signedField)
{
    if (node.IsNumber())
    {
        if (signedField ? node.IsInt() : node.IsUint())
            return signedField ? static_cast<T>(node.GetInt()) : static_cast<T>(node.GetUint());
        return static_cast<T>(SaturatedUInt32(node.GetDouble()));
    }
    if (node.IsString())
        return static_cast<T>(StringToInt(node.GetString()));
    return 0;
}

bool IsHexDigits(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// 64-bit values come from integer nodes only (or, in hex mode, from 16 hex
// digits holding the bytes in memory order); any other node gives 0.
template<class T>
T Read64(const JsonValue& node, uint32_t metaFlags)
{
    // Length and digits are checked first, so a string of any other form leaves the value at 0.
    // Without the flag a string node falls through to the final 0.
    if ((metaFlags & kMetaJsonHexInt64) != 0 && node.IsString())
    {
        T value = 0;
        if (node.GetStringLength() == 16 && IsHexDigits(node.GetString(), 16))
            HexStringToBytes(node.GetString(), sizeof(value), &value);
        return value;
    }
    if (node.IsInt64())
        return static_cast<T>(node.GetInt64());
    if (node.IsUint64())
        return static_cast<T>(node.GetUint64());
    return 0;
}
} // namespace

JsonReadMismatchHandler::~JsonReadMismatchHandler() = default;

JsonReadTransfer::JsonReadTransfer(const char* text, uint32_t transferOptions, MemoryLabel arrayLabel, bool parseInSitu)
    : TransferBase(transferOptions, arrayLabel)
    , m_ExpectedVersion(0)
    , m_TypeName(nullptr)
    , m_LastFieldRead(false)
    , m_CurrentNode(nullptr)
    , m_MetaStack(kMemTempAlloc)
    , m_NodeStack(kMemTempAlloc)
    , m_TypeNameStack(kMemTempAlloc)
    , m_Document(nullptr)
    , m_Path(kMemTempAlloc)
{
    m_MetaStack.reserve(kReservedDepth);
    m_NodeStack.reserve(kReservedDepth);
    m_TypeNameStack.reserve(kReservedDepth);
    m_Path.reserve(kReservedDepth);
    // The base entry lets PushMeta and GetStoredVersion call back() before anything else has been
    // pushed.
    m_MetaStack.push_back({-1, 0});
    m_Document = NORVA_NEW(JsonDocument, kMemTempAlloc)(rapidjson::kNullType, nullptr, kJsonStackCapacity, nullptr);
    if (text != nullptr && !NestsTooDeep(text))
    {
        // Parsing in place writes to the caller's text and leaves strings pointing into it, so
        // that text must be writable and outlive this reader.
        if (parseInSitu)
            m_Document->ParseInsitu(const_cast<char*>(text));
        else
            m_Document->Parse(text);
    }
    // A failed parse leaves the root null: every visit then finds nothing.
    if (m_Document->HasParseError())
        m_Document->SetNull();
    m_CurrentNode = m_Document;
}

JsonReadTransfer::~JsonReadTransfer()
{
    NORVA_DELETE(m_Document, kMemTempAlloc);
}

// Flags add up on the way down: a nested entry has its parent's flags as well as its own. The
// version -1 marks it as not yet looked up.
void JsonReadTransfer::PushMeta(uint32_t metaFlags)
{
    m_MetaStack.push_back({-1, metaFlags | m_MetaStack.back().metaFlags});
}

// False means nothing was pushed, and EndField must not be called. True does not mean the member
// exists: a missing one still opens the field, with a null current node.
bool JsonReadTransfer::BeginField(const char* name, const char* typeName, uint32_t metaFlags)
{
    m_LastFieldRead = false;
    if ((metaFlags & kMetaHideInJson) != 0 && HasOption(kSkipHiddenJsonFields))
        return false;
    if (m_CurrentNode == nullptr || !m_CurrentNode->IsObject())
        return false;
    const JsonValue* member = FindMember(name);
    // m_TypeName is still the enclosing type here, the one whose renames apply; the field's own
    // type replaces it below. The current name is preferred, then the old names in the order of
    // the set.
    if (member == nullptr && m_TypeName != nullptr)
    {
        if (const FieldRenameSet* renames = FindFieldRenames(m_TypeName, name))
        {
            for (const std::string& oldName : *renames)
            {
                member = FindMember(oldName.c_str());
                if (member != nullptr)
                    break;
            }
        }
    }
    m_NodeStack.push_back(m_CurrentNode);
    m_TypeNameStack.push_back(m_TypeName);
    // The name pointer is kept, not its text, so it has to stay valid until EndField.
    m_Path.push_back({name, 0});
    m_CurrentNode = member;
    m_TypeName = typeName;
    return true;
}

void JsonReadTransfer::EndField()
{
    m_CurrentNode = m_NodeStack.back();
    m_TypeName = m_TypeNameStack.back();
    m_NodeStack.pop_back();
    m_TypeNameStack.pop_back();
    m_Path.pop_back();
}

// Needs both a current node and a handler, as it uses them without a test. It only reports, and
// changes neither the node nor the position.
void JsonReadTransfer::CheckKind(ExpectedKind kind)
{
    const JsonValue& node = *m_CurrentNode;
    bool fits = false;
    const char* expected = "";
    switch (kind)
    {
        case kExpectBool:
            fits = node.IsBool();
            expected = "a boolean";
            break;
        case kExpectInteger:
            // A number written with a fraction, such as 1.0, is stored as a double by RapidJSON
            // and does not count as an integer.
            fits = node.IsInt64() || node.IsUint64();
            expected = "an integer";
            break;
        case kExpectByteOrBool:
            fits = node.IsInt64() || ((CurrentMetaFlags() & kMetaHideInJsonAsBool) != 0 && node.IsBool());
            expected = "an integer";
            break;
        case kExpectInteger64:
            fits = node.IsInt64() || node.IsUint64() || ((CurrentMetaFlags() & kMetaJsonHexInt64) != 0 && node.IsString());
            expected = "an integer";
            break;
        case kExpectNumber:
            fits = node.IsNumber();
            expected = "a number";
            break;
        case kExpectString:
            fits = node.IsString();
            expected = "a string";
            break;
        case kExpectArray:
            fits = node.IsArray() || node.IsNull();
            expected = "an array";
            break;
        case kExpectObject:
            fits = node.IsObject();
            expected = "an object";
            break;
    }
    if (fits)
        return;
    m_MismatchHandler->OnKindMismatch(CurrentPath(), expected);
}

void JsonReadTransfer::ReportWrongReference(const char* field, const char* expectedClass, const char* foundClass)
{
    if (m_MismatchHandler == nullptr)
        return;
    std::string path = CurrentPath();
    if (field != nullptr && field[0] != '\0')
        path += (path.empty() ? "" : ".") + std::string(field);
    const std::string expected = std::string("a reference to a ") + (expectedClass != nullptr ? expectedClass : "") + ", not a " +
                                 (foundClass != nullptr ? foundClass : "");
    m_MismatchHandler->OnKindMismatch(path, expected.c_str());
}

std::string JsonReadTransfer::CurrentPath() const
{
    std::string path;
    for (const PathEntry& entry : m_Path)
    {
        // A null name marks an array element. The entries items, index 2 and x join to items[2].x.
        if (entry.name == nullptr)
        {
            path += "[" + std::to_string(entry.index) + "]";
            continue;
        }
        if (!path.empty())
            path += '.';
        path += entry.name;
    }
    return path;
}

const JsonValue* JsonReadTransfer::FindMember(const char* name) const
{
    if (m_CurrentNode == nullptr || !m_CurrentNode->IsObject() || name == nullptr)
        return nullptr;
    return FindNamedMember(*m_CurrentNode, name);
}

// Looks in the current object, then outward through the enclosing ones, so an element without a
// version takes the nearest enclosing one. Arrays on the way are passed over, a null node ends the
// search, and the default is 1. The answer is cached in the top meta entry.
int JsonReadTransfer::GetStoredVersion()
{
    MetaEntry& top = m_MetaStack.back();
    if (top.storedVersion != -1)
        return top.storedVersion;
    const JsonValue* found = FindMember("serializedVersion");
    for (size_t i = m_NodeStack.size(); found == nullptr && i > 0; --i)
    {
        const JsonValue* node = m_NodeStack[i - 1];
        if (node == nullptr)
            break;
        if (node->IsObject())
            found = FindNamedMember(*node, "serializedVersion");
    }
    int version = 1;
    if (found != nullptr)
    {
        if (found->IsInt())
            version = found->GetInt();
        else if (found->IsNumber())
            version = static_cast<int>(SaturatedUInt32(found->GetDouble()));
        else if (found->IsString())
            version = StringToInt(found->GetString());
    }
    top.storedVersion = version;
    return version;
}

void JsonReadTransfer::ReportUnexpectedNode()
{
    // A reader that checks kinds (the content builder's) names the field.
    if (m_MismatchHandler != nullptr)
    {
        m_MismatchHandler->OnKindMismatch(CurrentPath(), "an array");
        return;
    }
    LogString("Unexpected node type.", 0, "", kUnexpectedNodeLine, kLogModeError, 0, 0);
}

bool JsonReadTransfer::CurrentIsNull() const
{
    return m_CurrentNode == nullptr || m_CurrentNode->IsNull();
}

bool JsonReadTransfer::CurrentIsArray() const
{
    return m_CurrentNode != nullptr && m_CurrentNode->IsArray();
}

size_t JsonReadTransfer::CurrentArraySize() const
{
    return CurrentIsArray() ? m_CurrentNode->Size() : 0;
}

const JsonValue* JsonReadTransfer::ArrayElement(const JsonValue* array, size_t index)
{
    return &(*array)[static_cast<rapidjson::SizeType>(index)];
}

// A nonzero number is true, but of the strings only the word true is, in any letter case; the
// string 1 gives false.
void JsonReadTransfer::ReadScalar(bool& value)
{
    const JsonValue& node = *m_CurrentNode;
    if (node.IsBool())
        value = node.GetBool();
    else if (node.IsNumber())
        value = node.GetDouble() != 0.0;
    else if (node.IsString())
        value = StrICmp(node.GetString(), "true") == 0;
    else
        value = false;
}

// Goes through int8_t so that negative numbers are read the same way whether or not plain char is
// signed.
void JsonReadTransfer::ReadScalar(char& value)
{
    value = static_cast<char>(ReadSmallInteger<int8_t>(*m_CurrentNode, true));
}

void JsonReadTransfer::ReadScalar(int8_t& value)
{
    value = ReadSmallInteger<int8_t>(*m_CurrentNode, true);
}

// Without the flag a boolean reads as 0, even when it is true.
void JsonReadTransfer::ReadScalar(uint8_t& value)
{
    const JsonValue& node = *m_CurrentNode;
    // A boolean kept in a byte.
    if (node.IsBool())
        value = (CurrentMetaFlags() & kMetaHideInJsonAsBool) != 0 && node.GetBool() ? 1 : 0;
    else
        value = ReadSmallInteger<uint8_t>(node, false);
}

void JsonReadTransfer::ReadScalar(int16_t& value)
{
    value = ReadSmallInteger<int16_t>(*m_CurrentNode, true);
}

void JsonReadTransfer::ReadScalar(uint16_t& value)
{
    value = ReadSmallInteger<uint16_t>(*m_CurrentNode, false);
}

void JsonReadTransfer::ReadScalar(int32_t& value)
{
    value = ReadSmallInteger<int32_t>(*m_CurrentNode, true);
}

void JsonReadTransfer::ReadScalar(uint32_t& value)
{
    value = ReadSmallInteger<uint32_t>(*m_CurrentNode, false);
}

void JsonReadTransfer::ReadScalar(int64_t& value)
{
    value = Read64<int64_t>(*m_CurrentNode, CurrentMetaFlags());
}

void JsonReadTransfer::ReadScalar(uint64_t& value)
{
    value = Read64<uint64_t>(*m_CurrentNode, CurrentMetaFlags());
}

void JsonReadTransfer::ReadScalar(float& value)
{
    const JsonValue& node = *m_CurrentNode;
    if (node.IsNumber())
        value = static_cast<float>(node.GetDouble());
    else if (node.IsString())
        value = SimpleStringToFloat(node.GetString());
    else
        value = 0.0f;
}

// A string is parsed at float precision and then widened, so 0.1 as text and 0.1 as a number
// differ in the later digits.
void JsonReadTransfer::ReadScalar(double& value)
{
    const JsonValue& node = *m_CurrentNode;
    if (node.IsNumber())
        value = node.GetDouble();
    else if (node.IsString())
        value = static_cast<double>(SimpleStringToFloat(node.GetString()));
    else
        value = 0.0;
}

// The tests run from the narrower integer types to the wider and reach the general number last,
// since IsNumber is true for integers as well: 3 becomes 3, while 3.0 becomes 3.000000.
void JsonReadTransfer::ReadText(std::string& text)
{
    const JsonValue& node = *m_CurrentNode;
    if (node.IsBool())
        text = node.GetBool() ? "true" : "false";
    else if (node.IsInt())
        text = IntToString(node.GetInt());
    else if (node.IsUint())
        text = UIntToString(node.GetUint());
    else if (node.IsInt64())
        text = Int64ToString(node.GetInt64());
    else if (node.IsUint64())
        text = UInt64ToString(node.GetUint64());
    else if (node.IsNumber())
    {
        // Six decimals of the double itself: narrowing to float first would
        // change digits a script can see (123456789.5 is not a float).
        // 317 characters hold the widest value, -DBL_MAX.
        char buffer[320];
        snprintf(buffer, sizeof(buffer), "%f", node.GetDouble());
        text = buffer;
    }
    else if (node.IsString())
        text.assign(node.GetString());  // up to the first NUL
    else
        text.clear();
}
