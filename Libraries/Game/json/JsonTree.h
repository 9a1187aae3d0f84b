#pragma once
// The game's JSON node library: a tree of nodes shared by reference, values
// held as text and converted on every read, containers that answer a
// placeholder for what they lack (it attaches itself on the first write), a
// lenient one-pass text parser with three writers, and a tagged binary form
// (also as Base64). Level files and remote answers are read through it.
// Errors are GameErrors of the kind a script sees (GameError.h).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Libraries/Game/GameError.h"

namespace Game
{
class JsonTreeNode;
class JsonTreeArray;
class JsonTreeObject;
class JsonBinaryWriter;
class JsonBinaryReader;

// A node reference as managed code holds one: shared, possibly null, and
// raising the NullReference error when used while null, so a caller that
// walks a tree of an unexpected shape (a value where it looks for a
// member) gets an error instead of touching nothing.
template<class T>
class JsonPtr : public std::shared_ptr<T>
{
public:
    JsonPtr() = default;
    JsonPtr(std::nullptr_t) {}
    template<class U>
        requires std::is_convertible_v<U*, T*>
    JsonPtr(std::shared_ptr<U> node) : std::shared_ptr<T>(std::move(node))
    {
    }

    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }

private:
    T* Checked() const
    {
        if (!this->get())
            Raise(GameErrorKind::NullReference, "Object reference not set to an instance of an object");
        return this->get();
    }
};
using JsonNodePtr = JsonPtr<JsonTreeNode>;

// The kind of a value node; the same numbers are the tags of the binary form.
enum JsonTreeKind : int32_t
{
    kJsonNone = 0, // containers, placeholders, a value not yet given one
    kJsonArray = 1,
    kJsonObject = 2,
    kJsonString = 3,
    kJsonInt = 4,
    kJsonDouble = 5,
    kJsonBool = 6,
    kJsonFloat = 7,
};

// Nesting deeper than this is refused by the parser and the binary reader,
// and by the writers, which recurse: a tree built deeper by hand (or one
// that holds itself) raises instead of running out of stack.
constexpr int32_t kJsonMaxDepth = 256;

// What one parse may cost: a longer text is refused before it is read, and
// a text that would make more nodes stops at the first node too many, so
// damaged or hostile input costs bounded time and memory.
struct JsonParseLimits
{
    size_t maxBytes = size_t(16) << 20;
    size_t maxNodes = size_t(1) << 20;
};
// A level file of the game's resources: the shipped ones are about 1 KB,
// so 64 KB leaves room for a long hand-made course while a damaged or
// hostile file costs a few megabytes at most.
inline constexpr JsonParseLimits kLevelFileLimits{size_t(64) << 10, size_t(16) << 10};
// One answer of the best-time service: a short list of a name and a time.
inline constexpr JsonParseLimits kBoardAnswerLimits{size_t(8) << 10, 256};

// Counts the containers a writer is inside on this thread.
class JsonWriteDepth
{
public:
    JsonWriteDepth();
    ~JsonWriteDepth();
    JsonWriteDepth(const JsonWriteDepth&) = delete;
    JsonWriteDepth& operator=(const JsonWriteDepth&) = delete;
};

class JsonTreeNode : public std::enable_shared_from_this<JsonTreeNode>
{
public:
    virtual ~JsonTreeNode() = default;

    virtual void Add(const std::string& key, const JsonNodePtr& node);
    virtual JsonNodePtr GetAt(int32_t index);
    virtual void SetAt(int32_t index, const JsonNodePtr& node);
    virtual JsonNodePtr GetByKey(const std::string& key);
    virtual void SetByKey(const std::string& key, const JsonNodePtr& node);
    virtual std::string GetValue() const { return std::string(); }
    virtual void SetValue(const std::string&) {}
    virtual int32_t Count() const { return 0; }
    virtual void Add(const JsonNodePtr& node) { Add(std::string(), node); }
    virtual JsonNodePtr RemoveKey(const std::string& key);
    virtual JsonNodePtr RemoveAt(int32_t index);
    virtual JsonNodePtr RemoveNode(const JsonNodePtr& node) { return node; }
    // The elements of an array, the member nodes of an object (a copy: the
    // container may change while the caller walks it).
    virtual std::vector<JsonNodePtr> Children() const { return {}; }
    virtual std::string ToCompactText() const;
    virtual std::string ToPrefixedText(const std::string& prefix) const;
    virtual std::string ToIndentedText(int32_t level) const;
    int32_t GetKind() const { return m_Kind; }
    void SetKind(int32_t kind) { m_Kind = kind; }

    virtual int32_t AsInt();
    virtual void SetInt(int32_t value);
    virtual float AsFloat();
    virtual void SetFloat(float value);
    virtual double AsDouble();
    virtual void SetDouble(double value);
    virtual bool AsBool();
    virtual void SetBool(bool value);
    virtual JsonPtr<JsonTreeArray> AsArray();
    virtual JsonPtr<JsonTreeObject> AsObject();
    virtual void Serialize(JsonBinaryWriter&) const {}

    // What a missing path compares as: a placeholder is "null".
    virtual bool IsPending() const { return false; }

    // A new string value (the implicit conversion from a string).
    static JsonNodePtr FromString(const std::string& text);
    // Null for no node or a placeholder, else its value text.
    static std::optional<std::string> ToStringValue(const JsonNodePtr& node);
    // b null and a a placeholder: true; otherwise the same object.
    static bool Equal(const JsonNodePtr& a, const JsonNodePtr& b);
    static bool NotEqual(const JsonNodePtr& a, const JsonNodePtr& b) { return !Equal(a, b); }

    static std::string Escape(std::string_view text);
    // The value of an unquoted token: int, else double, else a boolean
    // word; anything else raises NotImplemented carrying the token.
    static JsonNodePtr ParseValue(const std::string& token);
    static void AddElement(const JsonNodePtr& ctx, const std::string& token, const std::string& key, bool quoted);
    // The root container, or null for a text holding none. A text beyond
    // the limits raises a General error saying which was passed.
    static JsonNodePtr Parse(std::string_view text, const JsonParseLimits& limits = JsonParseLimits{});

    // The binary form (tags 1 to 7).
    static JsonNodePtr Deserialize(JsonBinaryReader& reader);
    std::vector<uint8_t> SaveToBytes() const;
    std::string SaveToBase64() const;
    static JsonNodePtr LoadFromBytes(const std::vector<uint8_t>& bytes);
    static JsonNodePtr LoadFromBase64(std::string_view text);
    // Compressed and file forms are not offered: they always raise.
    void SaveToCompressedBase64() const;
    void SaveToFile(const std::string& path) const;
    static JsonNodePtr LoadFromCompressedBase64(std::string_view text);
    static JsonNodePtr LoadFromFile(const std::string& path);

protected:
    JsonTreeNode() = default;
    int32_t m_Kind = kJsonNone;
};

class JsonTreeValue final : public JsonTreeNode
{
public:
    JsonTreeValue() = default;
    explicit JsonTreeValue(std::string text) : m_Text(std::move(text)) { m_Kind = kJsonString; }
    static JsonPtr<JsonTreeValue> OfInt(int32_t value);
    static JsonPtr<JsonTreeValue> OfFloat(float value);
    static JsonPtr<JsonTreeValue> OfDouble(double value);
    static JsonPtr<JsonTreeValue> OfBool(bool value);

    std::string GetValue() const override { return m_Text; }
    void SetValue(const std::string& value) override
    {
        m_Text = value;
        m_Kind = kJsonString;
    }
    std::string ToCompactText() const override;
    std::string ToPrefixedText(const std::string& prefix) const override;
    std::string ToIndentedText(int32_t level) const override;
    void Serialize(JsonBinaryWriter& writer) const override;

private:
    std::string m_Text;
};

class JsonTreeArray final : public JsonTreeNode
{
public:
    JsonNodePtr GetAt(int32_t index) override;
    void SetAt(int32_t index, const JsonNodePtr& node) override;
    JsonNodePtr GetByKey(const std::string& key) override;
    void SetByKey(const std::string& key, const JsonNodePtr& node) override { Add(key, node); }
    void Add(const std::string& key, const JsonNodePtr& node) override;
    using JsonTreeNode::Add;
    int32_t Count() const override { return int32_t(m_Items.size()); }
    JsonNodePtr RemoveAt(int32_t index) override;
    JsonNodePtr RemoveNode(const JsonNodePtr& node) override;
    std::vector<JsonNodePtr> Children() const override { return m_Items; }
    std::string ToCompactText() const override;
    std::string ToPrefixedText(const std::string& prefix) const override;
    std::string ToIndentedText(int32_t level) const override;
    JsonPtr<JsonTreeArray> AsArray() override;
    void Serialize(JsonBinaryWriter& writer) const override;

private:
    std::vector<JsonNodePtr> m_Items;
};

class JsonTreeObject final : public JsonTreeNode
{
public:
    using Member = std::pair<std::string, JsonNodePtr>;

    JsonNodePtr GetByKey(const std::string& key) override;
    void SetByKey(const std::string& key, const JsonNodePtr& node) override;
    JsonNodePtr GetAt(int32_t index) override;
    void SetAt(int32_t index, const JsonNodePtr& node) override;
    // An empty key adds the member under a new random identifier.
    void Add(const std::string& key, const JsonNodePtr& node) override;
    using JsonTreeNode::Add;
    int32_t Count() const override { return int32_t(m_Members.size()); }
    JsonNodePtr RemoveKey(const std::string& key) override;
    JsonNodePtr RemoveAt(int32_t index) override;
    JsonNodePtr RemoveNode(const JsonNodePtr& node) override;
    std::vector<JsonNodePtr> Children() const override;
    // Members in enumeration (insertion) order.
    const std::vector<Member>& Members() const { return m_Members; }
    std::string ToCompactText() const override;
    std::string ToPrefixedText(const std::string& prefix) const override;
    std::string ToIndentedText(int32_t level) const override;
    JsonPtr<JsonTreeObject> AsObject() override;
    void Serialize(JsonBinaryWriter& writer) const override;

private:
    void EraseAt(size_t position);

    std::vector<Member> m_Members;
    std::unordered_map<std::string, size_t> m_Index;
};

// What a container answers for a key or position it does not hold; the
// first write creates the node and adds it to the parent (itself perhaps a
// placeholder, so a whole missing path is made by one assignment).
class JsonTreePending final : public JsonTreeNode
{
public:
    explicit JsonTreePending(JsonNodePtr parent) : m_Parent(std::move(parent)) {}
    JsonTreePending(JsonNodePtr parent, std::string key) : m_Parent(std::move(parent)), m_Key(std::move(key)) {}

    JsonNodePtr GetAt(int32_t index) override;
    JsonNodePtr GetByKey(const std::string& key) override;
    void SetAt(int32_t index, const JsonNodePtr& node) override;
    void SetByKey(const std::string& key, const JsonNodePtr& node) override;
    void Add(const JsonNodePtr& node) override;
    void Add(const std::string& key, const JsonNodePtr& node) override;
    int32_t AsInt() override;
    float AsFloat() override;
    double AsDouble() override;
    bool AsBool() override;
    void SetInt(int32_t value) override;
    void SetFloat(float value) override;
    void SetDouble(double value) override;
    void SetBool(bool value) override;
    JsonPtr<JsonTreeArray> AsArray() override;
    JsonPtr<JsonTreeObject> AsObject() override;
    std::string ToCompactText() const override { return std::string(); }
    std::string ToPrefixedText(const std::string&) const override { return std::string(); }
    std::string ToIndentedText(int32_t) const override { return std::string(); }
    bool IsPending() const override { return true; }

private:
    void Attach(const JsonNodePtr& node);

    JsonNodePtr m_Parent;
    std::optional<std::string> m_Key;
};

// The facade the game's scripts call.
struct JsonTreeParser
{
    static JsonNodePtr Parse(std::string_view text, const JsonParseLimits& limits = JsonParseLimits{}) { return JsonTreeNode::Parse(text, limits); }
};

// Standard Base64 (with padding); Decode raises a Format error on bad text.
std::string EncodeBase64(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> DecodeBase64(std::string_view text);
// A version-4 identifier in its 36-character hyphenated form.
std::string NewGuidText();
} // namespace Game
