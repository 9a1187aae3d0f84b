#pragma once
// SVGXmlParser: a small strict non-validating reader of SVG document text,
// held whole in memory as UTF-16 code units. It reports elements to a
// content handler; character data, comments, CDATA sections, processing
// instructions and the document type declaration are read and dropped, and
// only a style element's text reaches the handler. Besides the five
// predefined entities, the general entities the DOCTYPE's internal subset
// gives a literal value are expanded (as text, within a budget of
// characters and nesting); others are refused. Nesting is limited so that
// readers walking the elements cannot run out of stack.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace VectorGraphics
{
class AttributeList
{
public:
    using Map = std::map<std::u16string, std::u16string>;

    AttributeList() = default;
    explicit AttributeList(const Map* map);

    void Set(const std::u16string& name, const std::u16string& value);
    // The empty text for an absent name.
    const std::u16string& Get(const std::u16string& name) const;
    void Clear();
    int32_t Count() const;
    // name="value" pairs separated by single spaces.
    std::u16string ToText() const;

    const std::shared_ptr<Map>& get_attrs() const { return attrs; }
    void set_attrs(std::shared_ptr<Map> map) { attrs = std::move(map); }

private:
    // Copies share the map, as copies of the value share it in scripts.
    std::shared_ptr<Map> attrs;
};

class SVGXmlParser;

class SVGXmlContentHandler
{
public:
    virtual ~SVGXmlContentHandler() = default;
    virtual void OnStartParsing(SVGXmlParser& parser) = 0;
    virtual void OnStartElement(const std::u16string& name, const AttributeList& attributes) = 0;
    virtual void OnEndElement(const std::u16string& name) = 0;
    virtual void OnEmptyElement(const std::u16string& name, const AttributeList& attributes) = 0;
    virtual void OnStyleElement(const std::u16string& name, const AttributeList& attributes, const std::u16string& text) = 0;
};

// Where and why reading stopped.
struct SVGXmlParseError
{
    std::string message;
    int32_t line = 0;
    int32_t column = 0;

    // "message (line L, column C)"
    std::string ToText() const;
};

// Raised where reading stops on malformed text: the error's text with the
// line and column it stopped at. Parse lets it out to its caller, which
// says it and refuses the document.
class SVGXmlParseException : public std::runtime_error
{
public:
    SVGXmlParseException(const std::string& text, int32_t line, int32_t column)
        : std::runtime_error(SVGXmlParseError{text, line, column}.ToText()), m_Text(text), m_Line(line), m_Column(column)
    {
    }
    const std::string& get_text() const { return m_Text; }
    int32_t get_line() const { return m_Line; }
    int32_t get_column() const { return m_Column; }

private:
    std::string m_Text;
    int32_t m_Line;
    int32_t m_Column;
};

class SVGXmlParser
{
public:
    // Elements open at once beyond this are left out, with one warning.
    static constexpr size_t kMaxDepth = 256;

    SVGXmlParser();

    // Parses the whole text. On an error raises SVGXmlParseException; the
    // handler has seen the events up to the error, and the parser stays as
    // it was there (it is not reused). Exceptions the handler throws pass
    // through unchanged.
    void Parse(std::u16string_view text, SVGXmlContentHandler& handler);

    int32_t get_line() const { return line; }
    int32_t get_column() const { return column; }

    // Drops /* */ comments and turns line breaks and tabs into spaces, then
    // trims: what a style element's text becomes before the style sheet reads it.
    static std::u16string CleanStyleText(std::u16string_view text);

private:
    int Peek() const;
    int Read();
    // Characters all entity expansions of one document may add, and how
    // deep entities may name each other.
    static constexpr size_t kMaxExpandedUnits = 1u << 20;
    static constexpr int32_t kMaxEntityNesting = 16;

    [[noreturn]] void Fail(std::string message);
    [[noreturn]] void FailUnexpectedEnd();
    static bool IsWhitespace(int c);
    static bool IsNameChar(int c, bool first);
    void SkipWhitespace(bool required);
    void Expect(char16_t c);
    std::u16string ReadName();
    std::u16string ReadUntil(char16_t c, bool resolveReferences);
    void ReadContent();
    void ReadProcessingInstruction();
    void ReadEndTag();
    void ReadDeclaration();
    void ReadStartTag();
    void ReadAttributes();
    void ReadStyleElement(const std::u16string& name, bool leftOut);
    // The text of a style element up to its end tag, which is consumed.
    std::u16string ReadStyleContent();
    // Whether the end tag of a style element starts here.
    bool AtStyleEndTag() const;
    void ReadReference();
    // The replacement text of a declared entity, its own references
    // expanded (empty for an external one); refused past the budget.
    const std::u16string& ExpandEntity(const std::u16string& name, int32_t nesting);
    void CountExpansion(size_t units);
    void ReadCData();
    void ReadComment();
    void Reset();

    SVGXmlContentHandler* handler = nullptr;
    std::u16string_view text;
    size_t position = 0;
    std::vector<std::u16string> elementNames;
    bool saidTooDeep = false;
    std::u16string textBuffer;
    std::u16string nameBuffer;
    // Names of the entities the document's DOCTYPE declares, and the
    // literal values of those that have one.
    std::set<std::u16string> declaredEntities;
    std::map<std::u16string, std::u16string> entityValues;
    std::map<std::u16string, std::u16string> expandedValues;
    std::vector<std::u16string> expanding;
    size_t expandedUnits = 0;
    AttributeList attributes;
    int32_t line = 1;
    int32_t column = 0;
    bool lineBreakPending = false;
};
} // namespace VectorGraphics
