/*
 * Implements the nodes of an editable JSON tree and three ways of writing it as text. The base
 * class supplies defaults, and its typed reads and writes go through GetValue and SetValue, so a
 * scalar is text plus a kind. A lookup that misses in an array, or by key in an object, returns a
 * placeholder that remembers where it belongs; the first write or typed read on it adds a real
 * node to the parent. The container writers recurse through their children and share a per-thread
 * depth count that limits nesting.
 */
#include "Libraries/Game/json/JsonTree.h"

#include <random>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/util/InvariantNumber.h"

namespace Game
{
namespace
{
// The writers' fixed texts. The separator rules ("longer than 2", "longer
// than 3") rely on openings of at most two characters.
constexpr const char* kArrayOpen = "[ ";
constexpr const char* kArrayCloseCompact = " ]";
constexpr const char* kArrayCloseIndented = "]";
constexpr const char* kObjectOpen = "{";
constexpr const char* kObjectClose = "}";
constexpr const char* kSeparator = ",";
constexpr const char* kLineBreak = "\n";
constexpr const char* kIndentUnit = "  ";
constexpr const char* kQuote = "\"";
// Both key endings carry the closing quote of the key, so the writers put only the opening quote
// before it.
constexpr const char* kCompactKeyEnd = "\":";
constexpr const char* kIndentedKeyEnd = "\" : ";
constexpr const char* kBaseNodeText = "JsonTreeNode";
// Written with a capital, these words read back because ParseBoolWord and the parser both ignore
// case.
constexpr const char* kTrueWord = "True";
constexpr const char* kFalseWord = "False";

// Level 0 gives two spaces and level 1 gives four. The indented writers use the same pad for the
// members and the closing bracket.
std::string Pad(int32_t level)
{
    return std::string(size_t(level + 1) * 2, ' ');
}

std::string_view TrimSpace(std::string_view text)
{
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
    }
    return true;
}

std::optional<bool> ParseBoolWord(std::string_view text)
{
    text = TrimSpace(text);
    if (EqualsIgnoringCase(text, "true"))
        return true;
    if (EqualsIgnoringCase(text, "false"))
        return false;
    return std::nullopt;
}

// Reads through double so the range can be tested before narrowing. AsFloat turns an empty result
// into 0, so a text of 1e39 reads as 0.
std::optional<float> ParseInvariantFloat(std::string_view text)
{
    std::optional<double> value = ParseInvariantDouble(text);
    // A value beyond the float range is no float (the cast would be undefined).
    if (!value || *value > 3.4028234663852886e38 || *value < -3.4028234663852886e38)
        return std::nullopt;
    return float(*value);
}
} // namespace

namespace
{
// Counted per thread, so writers running at the same time on different threads do not use up each
// other's depth.
thread_local int32_t t_WriteDepth = 0;
} // namespace

JsonWriteDepth::JsonWriteDepth()
{
    // Must raise before the increment: a constructor that throws gets no destructor call, so a
    // count already raised would never come down again. The limit also ends the writing of a
    // container that holds itself.
    if (t_WriteDepth >= kJsonMaxDepth)
        Raise(GameErrorKind::General, "JSON write: containers nest too deep");
    ++t_WriteDepth;
}

JsonWriteDepth::~JsonWriteDepth()
{
    --t_WriteDepth;
}

// ---- the base node ---------------------------------------------------------

void JsonTreeNode::Add(const std::string&, const JsonNodePtr&) {}
// The base class answers null or does nothing for container access. Arrays and placeholders return
// a new placeholder here instead.
JsonNodePtr JsonTreeNode::GetAt(int32_t) { return nullptr; }
void JsonTreeNode::SetAt(int32_t, const JsonNodePtr&) {}
JsonNodePtr JsonTreeNode::GetByKey(const std::string&) { return nullptr; }
void JsonTreeNode::SetByKey(const std::string&, const JsonNodePtr&) {}
JsonNodePtr JsonTreeNode::RemoveKey(const std::string&) { return nullptr; }
JsonNodePtr JsonTreeNode::RemoveAt(int32_t) { return nullptr; }
std::string JsonTreeNode::ToCompactText() const { return kBaseNodeText; }
std::string JsonTreeNode::ToPrefixedText(const std::string&) const { return kBaseNodeText; }
std::string JsonTreeNode::ToIndentedText(int32_t) const { return kBaseNodeText; }

// Text that does not read as a number gives 0 and no error. The placeholder versions of these
// reads also add the zero to the tree.
int32_t JsonTreeNode::AsInt() { return ParseInvariantInt(GetValue()).value_or(0); }
float JsonTreeNode::AsFloat() { return ParseInvariantFloat(GetValue()).value_or(0.0f); }
double JsonTreeNode::AsDouble() { return ParseInvariantDouble(GetValue()).value_or(0.0); }

bool JsonTreeNode::AsBool()
{
    std::string text = GetValue();
    // Only the two words are interpreted. Other text is true when it is not empty, so "0" reads as
    // true and "" as false.
    if (std::optional<bool> word = ParseBoolWord(text))
        return *word;
    return !text.empty();
}

void JsonTreeNode::SetInt(int32_t value)
{
    SetValue(FormatInvariantInt(value));
    // Set after the text, so this kind stands whatever SetValue does to it. The kind is what lets
    // ToCompactText write the number without quotes.
    m_Kind = kJsonInt;
}

void JsonTreeNode::SetFloat(float value)
{
    SetValue(FormatInvariantFloat(value));
    m_Kind = kJsonFloat;
}

void JsonTreeNode::SetDouble(double value)
{
    SetValue(FormatInvariantDouble(value));
    m_Kind = kJsonDouble;
}

void JsonTreeNode::SetBool(bool value)
{
    SetValue(value ? kTrueWord : kFalseWord);
    m_Kind = kJsonBool;
}

JsonPtr<JsonTreeArray> JsonTreeNode::AsArray() { return nullptr; }
JsonPtr<JsonTreeObject> JsonTreeNode::AsObject() { return nullptr; }

JsonNodePtr JsonTreeNode::FromString(const std::string& text)
{
    return std::make_shared<JsonTreeValue>(text);
}

std::optional<std::string> JsonTreeNode::ToStringValue(const JsonNodePtr& node)
{
    // A placeholder gives no value and is not attached, so asking for its text this way adds
    // nothing to the tree.
    if (!node || node->IsPending())
        return std::nullopt;
    return node->GetValue();
}

// Compares identity, not content: two separate nodes holding 5 are unequal. A placeholder as a
// equals a null b, so a missed lookup can be tested against null.
bool JsonTreeNode::Equal(const JsonNodePtr& a, const JsonNodePtr& b)
{
    if (!b && a && a->IsPending())
        return true;
    return a == b;
}

std::string JsonTreeNode::Escape(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    // Going byte by byte is enough for UTF-8, as the bytes of a multi-byte character are all 0x80
    // or above and match no case here.
    for (char c : text)
    {
        switch (c)
        {
        case '"': escaped += "\\\""; break;
        case '\\': escaped += "\\\\"; break;
        case '\b': escaped += "\\b"; break;
        case '\t': escaped += "\\t"; break;
        case '\n': escaped += "\\n"; break;
        case '\f': escaped += "\\f"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

// ---- values ----------------------------------------------------------------

JsonPtr<JsonTreeValue> JsonTreeValue::OfInt(int32_t value)
{
    // Starts from an empty node and goes through the setter, so text and kind are set together.
    // The constructor that takes text does not mark a number.
    auto node = std::make_shared<JsonTreeValue>();
    node->SetInt(value);
    return node;
}

JsonPtr<JsonTreeValue> JsonTreeValue::OfFloat(float value)
{
    auto node = std::make_shared<JsonTreeValue>();
    node->SetFloat(value);
    return node;
}

JsonPtr<JsonTreeValue> JsonTreeValue::OfDouble(double value)
{
    auto node = std::make_shared<JsonTreeValue>();
    node->SetDouble(value);
    return node;
}

JsonPtr<JsonTreeValue> JsonTreeValue::OfBool(bool value)
{
    auto node = std::make_shared<JsonTreeValue>();
    node->SetBool(value);
    return node;
}

std::string JsonTreeValue::ToCompactText() const
{
    // Numbers and the boolean words go out bare (the parser reads them
    // back); text, and a value never given a kind, goes out quoted.
    if (m_Kind == kJsonInt || m_Kind == kJsonDouble || m_Kind == kJsonFloat || m_Kind == kJsonBool)
        return m_Text;
    return std::string(kQuote) + Escape(m_Text) + kQuote;
}

std::string JsonTreeValue::ToPrefixedText(const std::string&) const
{
    // Quotes numbers and booleans too, unlike the compact form: 5 is written as "5", which Parse
    // reads back as text.
    return std::string(kQuote) + Escape(m_Text) + kQuote;
}

std::string JsonTreeValue::ToIndentedText(int32_t) const
{
    return std::string(kQuote) + Escape(m_Text) + kQuote;
}

// ---- arrays ----------------------------------------------------------------

JsonNodePtr JsonTreeArray::GetAt(int32_t index)
{
    if (index >= 0 && index < Count())
        return m_Items[size_t(index)];
    // The placeholder has no index. With two items, GetAt(7) followed by SetInt(5) appends the 5
    // as the third item. shared_from_this needs the array to be owned by a shared pointer already.
    return std::make_shared<JsonTreePending>(shared_from_this());
}

// An index outside the array, negative ones included, appends.
void JsonTreeArray::SetAt(int32_t index, const JsonNodePtr& node)
{
    if (index >= 0 && index < Count())
        m_Items[size_t(index)] = node;
    else
        m_Items.push_back(node);
}

JsonNodePtr JsonTreeArray::GetByKey(const std::string&)
{
    return std::make_shared<JsonTreePending>(shared_from_this());
}

void JsonTreeArray::Add(const std::string&, const JsonNodePtr& node)
{
    m_Items.push_back(node);
}

JsonNodePtr JsonTreeArray::RemoveAt(int32_t index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    // Keeps a reference before the erase destroys the slot, so the node can still be returned.
    JsonNodePtr removed = m_Items[size_t(index)];
    m_Items.erase(m_Items.begin() + index);
    return removed;
}

// Removes the first slot that holds this very node. It returns its argument even if nothing
// matched, while the object version returns null then.
JsonNodePtr JsonTreeArray::RemoveNode(const JsonNodePtr& node)
{
    for (auto it = m_Items.begin(); it != m_Items.end(); ++it)
    {
        if (*it == node)
        {
            m_Items.erase(it);
            break;
        }
    }
    return node;
}

// For 1 and 2 the text starts as "[ " with length 2, so no comma comes before 1; at "[ 1" the
// length is 3 and a comma goes before 2, giving "[ 1,2 ]".
std::string JsonTreeArray::ToCompactText() const
{
    JsonWriteDepth depth;
    std::string text = kArrayOpen;
    for (const JsonNodePtr& item : m_Items)
    {
        if (text.size() > 2)
            text += kSeparator;
        text += item ? item->ToCompactText() : std::string();
    }
    return text + kArrayCloseCompact;
}

// The prefix is the indentation of the line the container starts on. Items go two spaces deeper
// and the closing bracket returns to the prefix.
std::string JsonTreeArray::ToPrefixedText(const std::string& prefix) const
{
    JsonWriteDepth depth;
    std::string text = kArrayOpen;
    for (const JsonNodePtr& item : m_Items)
    {
        if (text.size() > 3)
            text += kSeparator;
        text += kLineBreak + prefix + kIndentUnit + (item ? item->ToPrefixedText(prefix + kIndentUnit) : std::string());
    }
    return text + kLineBreak + prefix + kArrayCloseIndented;
}

std::string JsonTreeArray::ToIndentedText(int32_t level) const
{
    JsonWriteDepth depth;
    std::string text = kArrayOpen;
    for (const JsonNodePtr& item : m_Items)
    {
        if (text.size() > 3)
            text += kSeparator;
        text += kLineBreak + Pad(level) + (item ? item->ToIndentedText(level + 1) : std::string());
    }
    return text + kLineBreak + Pad(level) + kArrayCloseIndented;
}

JsonPtr<JsonTreeArray> JsonTreeArray::AsArray()
{
    return std::static_pointer_cast<JsonTreeArray>(shared_from_this());
}

// ---- objects ---------------------------------------------------------------

JsonNodePtr JsonTreeObject::GetByKey(const std::string& key)
{
    // m_Index maps a key to its position in m_Members, which keeps the order of insertion. The two
    // must change together.
    auto found = m_Index.find(key);
    if (found != m_Index.end())
        return m_Members[found->second].second;
    return std::make_shared<JsonTreePending>(shared_from_this(), key);
}

// An existing key keeps its place and gets the new node, so parsing `{"a":1,"b":2,"a":3}` gives a
// = 3, then b = 2.
void JsonTreeObject::SetByKey(const std::string& key, const JsonNodePtr& node)
{
    auto found = m_Index.find(key);
    if (found != m_Index.end())
    {
        m_Members[found->second].second = node;
        return;
    }
    // Takes the size before the member is appended, which is the position it is about to get.
    m_Index.emplace(key, m_Members.size());
    m_Members.emplace_back(key, node);
}

JsonNodePtr JsonTreeObject::GetAt(int32_t index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_Members[size_t(index)].second;
}

// An index out of range is ignored, where an array would append: there is no key to store the node
// under.
void JsonTreeObject::SetAt(int32_t index, const JsonNodePtr& node)
{
    if (index >= 0 && index < Count())
        m_Members[size_t(index)].second = node;
}

void JsonTreeObject::Add(const std::string& key, const JsonNodePtr& node)
{
    if (key.empty())
    {
        std::string generated = NewGuidText();
        // A generated key must be unused, or SetByKey would replace a member instead of adding
        // one.
        while (m_Index.count(generated) != 0)
            generated = NewGuidText();
        SetByKey(generated, node);
        return;
    }
    SetByKey(key, node);
}

// The position must be valid. The index entry goes first, while the member still holds its key,
// then each later member is renumbered: removing b from a, b, c moves c from 2 to 1.
void JsonTreeObject::EraseAt(size_t position)
{
    m_Index.erase(m_Members[position].first);
    m_Members.erase(m_Members.begin() + std::ptrdiff_t(position));
    for (size_t i = position; i < m_Members.size(); ++i)
        m_Index[m_Members[i].first] = i;
}

JsonNodePtr JsonTreeObject::RemoveKey(const std::string& key)
{
    auto found = m_Index.find(key);
    if (found == m_Index.end())
        return nullptr;
    JsonNodePtr removed = m_Members[found->second].second;
    // The position is passed by value, which matters because EraseAt erases the index entry that
    // found points to.
    EraseAt(found->second);
    return removed;
}

JsonNodePtr JsonTreeObject::RemoveAt(int32_t index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    JsonNodePtr removed = m_Members[size_t(index)].second;
    EraseAt(size_t(index));
    return removed;
}

JsonNodePtr JsonTreeObject::RemoveNode(const JsonNodePtr& node)
{
    for (size_t i = 0; i < m_Members.size(); ++i)
    {
        // Goes through Equal, so a null argument also matches a member that is a placeholder. Only
        // the first match is removed.
        if (Equal(m_Members[i].second, node))
        {
            EraseAt(i);
            return node;
        }
    }
    return nullptr;
}

// Returns a new list that shares the nodes, so the caller can add or remove members while walking
// it.
std::vector<JsonNodePtr> JsonTreeObject::Children() const
{
    std::vector<JsonNodePtr> children;
    children.reserve(m_Members.size());
    for (const Member& member : m_Members)
        children.push_back(member.second);
    return children;
}

std::string JsonTreeObject::ToCompactText() const
{
    JsonWriteDepth depth;
    std::string text = kObjectOpen;
    for (const Member& member : m_Members)
    {
        if (text.size() > 2)
            text += kSeparator;
        text += kQuote + Escape(member.first) + kCompactKeyEnd + (member.second ? member.second->ToCompactText() : std::string());
    }
    return text + kObjectClose;
}

std::string JsonTreeObject::ToPrefixedText(const std::string& prefix) const
{
    JsonWriteDepth depth;
    std::string text = kObjectOpen;
    for (const Member& member : m_Members)
    {
        if (text.size() > 3)
            text += kSeparator;
        text += kLineBreak + prefix + kIndentUnit + kQuote + Escape(member.first) + kIndentedKeyEnd +
                (member.second ? member.second->ToPrefixedText(prefix + kIndentUnit) : std::string());
    }
    return text + kLineBreak + prefix + kObjectClose;
}

std::string JsonTreeObject::ToIndentedText(int32_t level) const
{
    JsonWriteDepth depth;
    std::string text = kObjectOpen;
    for (const Member& member : m_Members)
    {
        if (text.size() > 3)
            text += kSeparator;
        // The key goes into the member format as it is.
        text += kLineBreak + Pad(level) + kQuote + member.first + kIndentedKeyEnd +
                (member.second ? member.second->ToIndentedText(level + 1) : std::string());
    }
    return text + kLineBreak + Pad(level) + kObjectClose;
}

JsonPtr<JsonTreeObject> JsonTreeObject::AsObject()
{
    return std::static_pointer_cast<JsonTreeObject>(shared_from_this());
}

// ---- placeholders ----------------------------------------------------------

void JsonTreePending::Attach(const JsonNodePtr& node)
{
    // A placeholder can be attached once. After that it has no parent, and a second write or typed
    // read on it raises.
    if (!m_Parent)
        Raise(GameErrorKind::NullReference, "Object reference not set to an instance of an object");
    JsonNodePtr parent = std::move(m_Parent);
    m_Parent = nullptr;
    // The parent may be a placeholder too. For a missing a, then b inside it, SetInt(5) on b calls
    // Add("b", 5) on a, which builds an object holding b and attaches that to the root under a.
    if (m_Key)
        parent->Add(*m_Key, node);
    else
        parent->Add(node);
}

JsonNodePtr JsonTreePending::GetAt(int32_t)
{
    return std::make_shared<JsonTreePending>(shared_from_this());
}

JsonNodePtr JsonTreePending::GetByKey(const std::string& key)
{
    return std::make_shared<JsonTreePending>(shared_from_this(), key);
}

// The index plays no part: the node becomes the first item of a new array, which takes the
// placeholder's place in the parent.
void JsonTreePending::SetAt(int32_t, const JsonNodePtr& node)
{
    auto array = std::make_shared<JsonTreeArray>();
    array->Add(node);
    Attach(array);
}

void JsonTreePending::SetByKey(const std::string& key, const JsonNodePtr& node)
{
    auto object = std::make_shared<JsonTreeObject>();
    object->Add(key, node);
    Attach(object);
}

void JsonTreePending::Add(const JsonNodePtr& node)
{
    SetAt(0, node);
}

void JsonTreePending::Add(const std::string& key, const JsonNodePtr& node)
{
    SetByKey(key, node);
}

int32_t JsonTreePending::AsInt()
{
    // Reading has an effect here: the missing value is created in the parent as 0, so it shows up
    // when the tree is written.
    Attach(JsonTreeValue::OfInt(0));
    return 0;
}

float JsonTreePending::AsFloat()
{
    Attach(JsonTreeValue::OfFloat(0.0f));
    return 0.0f;
}

double JsonTreePending::AsDouble()
{
    Attach(JsonTreeValue::OfDouble(0.0));
    return 0.0;
}

bool JsonTreePending::AsBool()
{
    Attach(JsonTreeValue::OfBool(false));
    return false;
}

void JsonTreePending::SetInt(int32_t value) { Attach(JsonTreeValue::OfInt(value)); }
void JsonTreePending::SetFloat(float value) { Attach(JsonTreeValue::OfFloat(value)); }
void JsonTreePending::SetDouble(double value) { Attach(JsonTreeValue::OfDouble(value)); }
void JsonTreePending::SetBool(bool value) { Attach(JsonTreeValue::OfBool(value)); }

// Callers must go on with the returned array, as the placeholder is used up by the attach.
JsonPtr<JsonTreeArray> JsonTreePending::AsArray()
{
    auto array = std::make_shared<JsonTreeArray>();
    Attach(array);
    return array;
}

JsonPtr<JsonTreeObject> JsonTreePending::AsObject()
{
    auto object = std::make_shared<JsonTreeObject>();
    Attach(object);
    return object;
}

// ---- identifiers -----------------------------------------------------------

std::string NewGuidText()
{
    // Seeded once per thread, so no lock is needed around the generator.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    uint8_t bytes[16];
    // Two 64-bit draws fill the sixteen bytes, lowest byte first.
    for (int i = 0; i < 16; i += 8)
    {
        uint64_t bits = generator();
        for (int j = 0; j < 8; ++j)
            bytes[i + j] = uint8_t(bits >> (8 * j));
    }
    bytes[6] = uint8_t((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = uint8_t((bytes[8] & 0x3f) | 0x80); // the variant of RFC 4122
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i)
    {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36
        // characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 15];
    }
    return text;
}
} // namespace Game
