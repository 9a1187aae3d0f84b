/*
 * Reads SVG text in one forward pass and reports its elements to a handler as it meets them. Parse
 * calls ReadContent until the text ends; that looks at the character after '<' and passes control
 * to the reader for that kind of markup. Characters are consumed through Read, which keeps the
 * line and column that errors report, while Peek looks ahead without moving. The readers share
 * textBuffer, so each one that needs its own text has to start with it empty. Open elements are
 * held on elementNames to match end tags, and entities found in the DOCTYPE are expanded when a
 * reference first needs them. Any malformed input ends the pass with an exception.
 */
#include "Libraries/VectorGraphics/SVGXmlParser.h"

#include <algorithm>
#include "Libraries/VectorGraphics/SVGConversionLog.h"

#include <unicode/uchar.h>

#include "Libraries/VectorGraphics/SVGLength.h"
#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
namespace
{
// Get returns a reference, so the empty result has to be an object that outlives the call.
const std::u16string kEmpty;

std::string Quoted(int c)
{
    if (c < 0)
        return "the end of the text";
    return "'" + ToUtf8(std::u16string(1, char16_t(c))) + "'";
}
} // namespace

AttributeList::AttributeList(const Map* map)
{
    if (map)
        attrs = std::make_shared<Map>(*map);
}

void AttributeList::Set(const std::u16string& name, const std::u16string& value)
{
    // The map is made on the first Set, so a list without attributes holds none. A name set twice
    // keeps the later value.
    if (!attrs)
        attrs = std::make_shared<Map>();
    (*attrs)[name] = value;
}

const std::u16string& AttributeList::Get(const std::u16string& name) const
{
    if (!attrs)
        return kEmpty;
    const auto found = attrs->find(name);
    return found == attrs->end() ? kEmpty : found->second;
}

void AttributeList::Clear()
{
    // This empties the shared map in place, so copies of the list lose their entries as well. The
    // parser clears its list right after each handler call; a handler that wants the attributes
    // later has to copy the entries out, not just the list.
    if (attrs)
        attrs->clear();
}

int32_t AttributeList::Count() const { return attrs ? int32_t(attrs->size()) : 0; }

std::u16string AttributeList::ToText() const
{
    std::u16string out;
    if (!attrs)
        return out;
    // The map is ordered, so the pairs come out sorted by name and not in the order they were
    // written.
    for (const auto& [name, value] : *attrs)
    {
        if (!out.empty())
            out += u' ';
        out += name + u"=\"" + value + u'"';
    }
    return out;
}

std::string SVGXmlParseError::ToText() const
{
    return message + " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
}

SVGXmlParser::SVGXmlParser()
{
    textBuffer.reserve(200);
    nameBuffer.reserve(30);
}

// The result is an int so that -1, the end of the text, cannot be mistaken for a code unit, which
// lies between 0 and 65535.
int SVGXmlParser::Peek() const { return position < text.size() ? int(text[position]) : -1; }

int SVGXmlParser::Read()
{
    // At the end of the text this returns -1 and leaves the position alone, so reading again is
    // harmless but yields -1 forever; loops over Read have to test for it.
    const int c = Peek();
    if (c >= 0)
        ++position;
    if (c == u'\n')
        lineBreakPending = true;
    if (lineBreakPending)
    {
        ++line;
        lineBreakPending = false;
        column = 1;
    }
    else
        ++column;
    return c;
}

void SVGXmlParser::Fail(std::string message) { throw SVGXmlParseException(message, line, column); }

void SVGXmlParser::FailUnexpectedEnd()
{
    std::string open;
    // The open elements are listed outermost first.
    for (const std::u16string& name : elementNames)
        open += (open.empty() ? "" : ", ") + ToUtf8(name);
    Fail("Unexpected end of the SVG text; open elements: " + (open.empty() ? std::string("none") : open) + ".");
}

bool SVGXmlParser::IsWhitespace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool SVGXmlParser::IsNameChar(int c, bool first)
{
    if (c < 0)
        return false;
    // The classes are those of XML names: digits, marks, '-' and '.' may continue a name but not
    // begin it, so "x1" is a name and "1x" is not.
    if (c == '-' || c == '.')
        return !first;
    if (c == ':' || c == '_')
        return true;
    // These are modifier letters, which the switch below accepts only after the first character;
    // here they may begin a name too.
    if (c > 0x100 && (c == 0x06E5 || c == 0x06E6 || c == 0x0559 || (c >= 0x02BB && c <= 0x02C1)))
        return true;
    // One code unit is classified at a time. Half of a surrogate pair is in none of the accepted
    // categories, so a name ends before a character beyond U+FFFF.
    switch (u_charType(UChar32(c)))
    {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_OTHER_LETTER:
        case U_LETTER_NUMBER: return true;
        case U_MODIFIER_LETTER:
        case U_NON_SPACING_MARK:
        case U_COMBINING_SPACING_MARK:
        case U_ENCLOSING_MARK:
        case U_DECIMAL_DIGIT_NUMBER: return !first;
        default: return false;
    }
}

void SVGXmlParser::SkipWhitespace(bool required)
{
    bool skipped = false;
    while (IsWhitespace(Peek()))
    {
        Read();
        skipped = true;
    }
    if (required && !skipped)
        Fail("White space is required before " + Quoted(Peek()) + ".");
}

void SVGXmlParser::Expect(char16_t c)
{
    // The character is consumed before it is compared, so an error reports the position just after
    // the wrong one.
    const int found = Read();
    if (found < 0)
        FailUnexpectedEnd();
    if (found != c)
        Fail("Expected " + Quoted(c) + " but found " + Quoted(found) + ".");
}

std::u16string SVGXmlParser::ReadName()
{
    if (!IsNameChar(Peek(), true))
        Fail("A name is required where " + Quoted(Peek()) + " stands.");
    // nameBuffer keeps the name after the return, and the messages in ReadDeclaration depend on
    // that.
    nameBuffer.clear();
    nameBuffer += char16_t(Read());
    while (IsNameChar(Peek(), false))
        nameBuffer += char16_t(Read());
    return nameBuffer;
}

std::u16string SVGXmlParser::ReadUntil(char16_t c, bool resolveReferences)
{
    for (;;)
    {
        // The end character is tested only on units read directly from the text. A quote written
        // as &quot; goes through ReadReference into the buffer and does not end an attribute
        // value.
        const int unit = Read();
        if (unit < 0)
            FailUnexpectedEnd();
        if (unit == c)
            break;
        if (resolveReferences && unit == '&')
            ReadReference();
        else
            textBuffer += char16_t(unit);
    }
    std::u16string result;
    // The swap hands over the text and leaves the buffer empty for the next value, but takes its
    // storage away, hence the new reservation. Whatever was in the buffer before the call becomes
    // part of the result.
    result.swap(textBuffer);
    textBuffer.reserve(200);
    return result;
}

void SVGXmlParser::Parse(std::u16string_view documentText, SVGXmlContentHandler& contentHandler)
{
    // Only a view is kept, so the caller's text has to stay alive and unchanged until Parse
    // returns.
    text = documentText;
    position = 0;
    handler = &contentHandler;
    // Entity state belongs to one document and is cleared here, not in Reset; the line, column and
    // open elements are the other way round.
    declaredEntities.clear();
    entityValues.clear();
    expandedValues.clear();
    expanding.clear();
    expandedUnits = 0;
    saidTooDeep = false;
    handler->OnStartParsing(*this);
    while (Peek() >= 0)
        ReadContent();
    textBuffer.clear();
    // Running out of text between tags is fine only if each element has been closed.
    if (!elementNames.empty())
        Fail("The SVG text ends while element '" + ToUtf8(elementNames.back()) + "' is open.");
    Reset();
}

void SVGXmlParser::Reset()
{
    line = 1;
    column = 0;
    lineBreakPending = false;
    handler = nullptr;
    text = {};
    position = 0;
    elementNames.clear();
    attributes.Clear();
    textBuffer.clear();
}

void SVGXmlParser::ReadContent()
{
    // One call reads either a run of character data or one piece of markup. References in
    // character data are resolved although the text is dropped later, so an undefined entity there
    // still refuses the document and a defined one still uses up the budget.
    while (IsWhitespace(Peek()))
        textBuffer += char16_t(Read());
    if (Peek() != '<')
    {
        for (int c = Peek(); c >= 0 && c != '<'; c = Peek())
        {
            Read();
            if (c == '&')
                ReadReference();
            else
                textBuffer += char16_t(c);
        }
        return;
    }
    Read();
    switch (Peek())
    {
        case '?': ReadProcessingInstruction(); break;
        case '/': ReadEndTag(); break;
        case '!': ReadDeclaration(); break;
        default: ReadStartTag(); break;
    }
}

void SVGXmlParser::ReadProcessingInstruction()
{
    textBuffer.clear();
    Read();
    ReadName();
    SkipWhitespace(false);
    if (Peek() == '?')
        Read();
    else
    {
        // A '?' ends the instruction only with '>' right behind it; any other '?' is data and the
        // search goes on.
        for (;;)
        {
            ReadUntil(u'?', false);
            if (Peek() == '>')
                break;
        }
    }
    Expect(u'>');
}

void SVGXmlParser::ReadEndTag()
{
    textBuffer.clear();
    if (elementNames.empty())
        FailUnexpectedEnd();
    // The '/' was only peeked at by ReadContent and is consumed here. Names are compared exactly,
    // so </g> does not close <G>.
    Read();
    const std::u16string name = ReadName();
    SkipWhitespace(false);
    const std::u16string expected = std::move(elementNames.back());
    elementNames.pop_back();
    if (name != expected)
        Fail("End tag '" + ToUtf8(name) + "' does not close element '" + ToUtf8(expected) + "'.");
    // After the pop, the size equals what ReadStartTag saw before its push, so both make the same
    // choice and start and end events stay paired. The 257th nested element sees 256 at both ends
    // and is reported at neither.
    if (elementNames.size() < kMaxDepth)
        handler->OnEndElement(name);
    Expect(u'>');
}

void SVGXmlParser::ReadDeclaration()
{
    Read();
    // The "<!" is behind us. Next comes '[' for CDATA, '-' for a comment, whose two hyphens
    // ReadComment checks itself, or the DOCTYPE name.
    if (Peek() == '[')
    {
        Read();
        if (ReadName() != u"CDATA")
            Fail("Unsupported declaration '<![" + ToUtf8(nameBuffer) + "'.");
        Expect(u'[');
        ReadCData();
        return;
    }
    if (Peek() == '-')
    {
        ReadComment();
        return;
    }
    if (ReadName() != u"DOCTYPE")
        Fail("Unsupported declaration '<!" + ToUtf8(nameBuffer) + "'.");
    // The declaration is skipped up to its own '>': an internal subset in
    // brackets, and quoted texts, may hold '>' of their own. The general
    // entities it gives a literal value are kept for expansion; the names
    // of the others (external ones) so that a reference to one reads as
    // nothing, said once, rather than failing the document.
    std::u16string subset;
    int depth = 0;
    int quote = 0;
    for (int c = Read();; c = Read())
    {
        if (c < 0)
            FailUnexpectedEnd();
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[')
            ++depth;
        else if (c == ']' && depth > 0)
            --depth;
        else if (c == '>' && depth == 0)
            break;
        // The test follows the depth change, so the opening '[' is kept and the ']' that closes
        // the subset is not: [<!ENTITY a "hi">] is stored as [<!ENTITY a "hi">.
        if (depth > 0)
            subset += char16_t(c);
    }
    constexpr std::u16string_view kEntity = u"<!ENTITY";
    // For <!ENTITY a "hi"> the name runs from i to end, v lands on the opening quote and close on
    // the matching one, which stores a as hi. With <!ENTITY b SYSTEM "f"> v lands on the S, so b
    // is recorded as declared but gets no value.
    for (size_t at = subset.find(kEntity); at != std::u16string::npos; at = subset.find(kEntity, at + kEntity.size()))
    {
        size_t i = at + kEntity.size();
        while (i < subset.size() && (subset[i] == u' ' || subset[i] == u'\t' || subset[i] == u'\n' || subset[i] == u'\r'))
            ++i;
        size_t end = i;
        while (end < subset.size() && subset[end] != u' ' && subset[end] != u'\t' && subset[end] != u'\n' && subset[end] != u'\r' &&
               subset[end] != u'"' && subset[end] != u'\'')
            ++end;
        // A '%' marks a parameter entity, which a general reference cannot name, so it is not
        // recorded.
        if (end > i && subset[i] != u'%')
        {
            const std::u16string name = subset.substr(i, end - i);
            declaredEntities.insert(name);
            size_t v = end;
            while (v < subset.size() && (subset[v] == u' ' || subset[v] == u'\t' || subset[v] == u'\n' || subset[v] == u'\r'))
                ++v;
            if (v < subset.size() && (subset[v] == u'"' || subset[v] == u'\''))
            {
                const size_t close = subset.find(subset[v], v + 1);
                // The first declaration of a name is the one that counts.
                if (close != std::u16string::npos)
                    entityValues.emplace(name, subset.substr(v + 1, close - v - 1));
            }
        }
    }
}

void SVGXmlParser::ReadStartTag()
{
    textBuffer.clear();
    const std::u16string name = ReadName();
    std::u16string lowered = name;
    for (char16_t& c : lowered)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    // Elements nested deeper than the limit are read past, said once, and
    // the rest of the document is kept.
    const bool tooDeep = elementNames.size() >= kMaxDepth;
    if (tooDeep && !saidTooDeep)
    {
        saidTooDeep = true;
        const SVGConversionLog::ElementScope element(name, std::u16string());
        SVGConversionLog::LeftOut("SVG document: elements nest more than " + std::to_string(kMaxDepth) + " deep; the inner ones are left out.");
    }
    // The content of a style element is read as text and not as markup, so it takes its own path:
    // it never goes onto elementNames, and its end tag is consumed there and not by ReadEndTag.
    if (lowered == u"style")
    {
        ReadStyleElement(name, tooDeep);
        return;
    }
    ReadAttributes();
    if (Peek() == '/')
    {
        // A self-closed element gives this single event, with no end event to follow, and is not
        // pushed.
        if (!tooDeep)
            handler->OnEmptyElement(name, attributes);
        Read();
        attributes.Clear();
        Expect(u'>');
        return;
    }
    if (!tooDeep)
        handler->OnStartElement(name, attributes);
    // Elements that are too deep are pushed as well, because their end tags are still matched
    // against this list.
    elementNames.push_back(name);
    attributes.Clear();
    Expect(u'>');
}

void SVGXmlParser::ReadAttributes()
{
    while (Peek() != '>' && Peek() != '/')
    {
        // White space is required before each attribute, so a="1"b="2" is refused. It may also
        // stand before '>' or "/>", hence the second test after skipping it.
        SkipWhitespace(true);
        if (Peek() == '/' || Peek() == '>')
            break;
        const std::u16string name = ReadName();
        SkipWhitespace(false);
        Expect(u'=');
        SkipWhitespace(false);
        const int quote = Read();
        if (quote != '"' && quote != '\'')
            Fail("Attribute '" + ToUtf8(name) + "' needs a quoted value, found " + Quoted(quote) + ".");
        attributes.Set(name, ReadUntil(char16_t(quote), true));
    }
    SkipWhitespace(false);
}

void SVGXmlParser::ReadStyleElement(const std::u16string& name, bool leftOut)
{
    ReadAttributes();
    // Written self-closed, it holds no sheet, and what follows is read as
    // it stands.
    const bool empty = Peek() == '/';
    if (empty)
        Read();
    Expect(u'>');
    std::u16string sheet;
    if (!empty)
        sheet = ReadStyleContent();
    // The content has been read even for an element that is left out, so that reading resumes
    // after its end tag. A self-closed one is still reported, with an empty sheet.
    if (!leftOut)
        handler->OnStyleElement(name, attributes, CleanStyleText(sheet));
    attributes.Clear();
}

bool SVGXmlParser::AtStyleEndTag() const
{
    // "</" then a name that is the style element's whatever its case.
    if (text.compare(position, 2, u"</") != 0)
        return false;
    size_t end = position + 2;
    // The whole name is gathered before comparing, so </styles> does not count as the end. This
    // only looks ahead; ReadStyleContent consumes the tag.
    while (end < text.size() && IsNameChar(text[end], end == position + 2))
        ++end;
    std::u16string found(text.substr(position + 2, end - position - 2));
    for (char16_t& c : found)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return found == u"style";
}

std::u16string SVGXmlParser::ReadStyleContent()
{
    // Character data up to the element's own end tag, and never past it: a
    // CDATA section is taken whole, with any '<' it holds, a comment is
    // dropped, and any other '<' is text of the sheet (which says what it
    // cannot read).
    std::u16string sheet;
    for (;;)
    {
        if (Peek() < 0)
            FailUnexpectedEnd();
        if (Peek() != '<')
        {
            sheet += char16_t(Read());
            continue;
        }
        if (AtStyleEndTag())
            break;
        if (text.compare(position, 9, u"<![CDATA[") == 0)
        {
            // The marker is taken through Read, not by moving the position, so the column stays
            // right.
            for (int i = 0; i < 9; ++i)
                Read();
            // ReadCData appends to textBuffer, so it is emptied before the call, to keep older
            // text out of the sheet, and again after the copy.
            textBuffer.clear();
            ReadCData();
            sheet += textBuffer;
            textBuffer.clear();
            continue;
        }
        if (text.compare(position, 4, u"<!--") == 0)
        {
            // Only the "<!" is taken here; ReadComment expects both hyphens itself.
            Read();
            Read();
            ReadComment();
            continue;
        }
        sheet += char16_t(Read());
    }
    Read();
    Read();
    ReadName();
    SkipWhitespace(false);
    Expect(u'>');
    return sheet;
}

void SVGXmlParser::ReadReference()
{
    if (Peek() == '#')
    {
        Read();
        const bool hex = Peek() == 'x';
        if (hex)
            Read();
        // Long digit runs saturate instead of wrapping.
        uint32_t value = 0;
        for (;;)
        {
            const int c = Peek();
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                break;
            Read();
            // The cap keeps the product well inside 32 bits, and it is one above the last valid
            // code point, so the test below turns any longer run into U+FFFD.
            value = std::min<uint32_t>(value * (hex ? 16 : 10) + uint32_t(digit), 0x110000);
        }
        Expect(u';');
        if (value >= 0x110000 || (value >= 0xD800 && value <= 0xDFFF))
            textBuffer += char16_t(0xFFFD);
        else if (value >= 0x10000)
        {
            // Code points past U+FFFF become a surrogate pair. For 0x1F600 the offset is 0xF600;
            // its upper bits give 0xD83D and its low ten bits 0xDE00.
            textBuffer += char16_t(0xD800 + ((value - 0x10000) >> 10));
            textBuffer += char16_t(0xDC00 + ((value - 0x10000) & 0x3FF));
        }
        else
            textBuffer += char16_t(value);
        return;
    }
    const std::u16string name = ReadName();
    Expect(u';');
    static constexpr struct
    {
        std::u16string_view name;
        char16_t value;
    } kEntities[] = {{u"amp", u'&'}, {u"quot", u'"'}, {u"apos", u'\''}, {u"lt", u'<'}, {u"gt", u'>'}};
    // The predefined names are tried first, so a DOCTYPE that declares amp again does not change
    // what &amp; means.
    for (const auto& entity : kEntities)
    {
        if (name == entity.name)
        {
            textBuffer += entity.value;
            return;
        }
    }
    // The expansion is added as plain text, and a '<' inside it does not open an element. The
    // reference stays valid because std::map does not move its entries.
    const std::u16string& expanded = ExpandEntity(name, 0);
    CountExpansion(expanded.size());
    textBuffer += expanded;
}

void SVGXmlParser::CountExpansion(size_t units)
{
    // Every reference counts, so entities that expand to nothing cannot
    // run on for free either.
    expandedUnits += units + 1;
    if (expandedUnits > kMaxExpandedUnits)
        Fail("Entities expand past " + std::to_string(kMaxExpandedUnits) + " characters; the document is refused.");
}

const std::u16string& SVGXmlParser::ExpandEntity(const std::u16string& name, int32_t nesting)
{
    // Each entity is expanded once; later references reuse the text.
    if (const auto known = expandedValues.find(name); known != expandedValues.end())
        return known->second;
    // The list holds the entities being expanded now. With a as "&b;" and b as "&a;", the second
    // visit to a finds it here; without this test the recursion would go on to the nesting limit
    // and report that instead.
    if (std::find(expanding.begin(), expanding.end(), name) != expanding.end())
        Fail("Entity '&" + ToUtf8(name) + ";' refers to itself.");
    // This bounds the recursion: the outermost entity is at 0 and a level of 16 is refused.
    // Entities already expanded return earlier and are not held to it.
    if (nesting >= kMaxEntityNesting)
        Fail("Entities refer to each other more than " + std::to_string(kMaxEntityNesting) + " deep at '&" + ToUtf8(name) + ";'.");
    const auto found = entityValues.find(name);
    if (found == entityValues.end())
    {
        if (declaredEntities.count(name) == 0)
            Fail("Entity '&" + ToUtf8(name) + ";' is not defined.");
        SVGConversionLog::WarningOnce("entity", "SVG document: external entities are not read; '&" + ToUtf8(name) + ";' and any other reads as nothing.");
        return expandedValues.emplace(name, std::u16string()).first->second;
    }
    expanding.push_back(name);
    const std::u16string& value = found->second;
    std::u16string out;
    for (size_t i = 0; i < value.size(); ++i)
    {
        if (value[i] != u'&')
        {
            CountExpansion(0);
            out += value[i];
            continue;
        }
        const size_t end = value.find(u';', i);
        if (end == std::u16string::npos)
            Fail("Entity '&" + ToUtf8(name) + ";' holds a reference without its ';'.");
        const std::u16string inner = value.substr(i + 1, end - i - 1);
        // The loop's own increment then steps past the ';'.
        i = end;
        if (!inner.empty() && inner[0] == u'#')
        {
            const bool hex = inner.size() > 1 && (inner[1] == u'x' || inner[1] == u'X');
            uint32_t code = 0;
            for (size_t k = hex ? 2 : 1; k < inner.size(); ++k)
            {
                const char16_t c = inner[k];
                const int digit = (c >= u'0' && c <= u'9') ? c - u'0' : (hex && c >= u'a' && c <= u'f') ? c - u'a' + 10 : (hex && c >= u'A' && c <= u'F') ? c - u'A' + 10 : -1;
                if (digit < 0)
                    Fail("Entity '&" + ToUtf8(name) + ";' holds a malformed character reference.");
                code = std::min<uint32_t>(code * (hex ? 16 : 10) + uint32_t(digit), 0x110000);
            }
            CountExpansion(0);
            out += code < 0x10000 && !(code >= 0xD800 && code <= 0xDFFF) ? char16_t(code) : char16_t(0xFFFD);
            continue;
        }
        static constexpr std::pair<std::u16string_view, char16_t> kPredefined[] = {{u"amp", u'&'}, {u"quot", u'"'}, {u"apos", u'\''}, {u"lt", u'<'}, {u"gt", u'>'}};
        bool predefined = false;
        for (const auto& [entity, c] : kPredefined)
            if (inner == entity)
            {
                CountExpansion(0);
                out += c;
                predefined = true;
            }
        // The flag is needed because a continue inside the inner loop would not reach the outer
        // one.
        if (predefined)
            continue;
        const std::u16string& expanded = ExpandEntity(inner, nesting + 1);
        CountExpansion(expanded.size());
        out += expanded;
    }
    expanding.pop_back();
    return expandedValues.emplace(name, std::move(out)).first->second;
}

void SVGXmlParser::ReadCData()
{
    size_t brackets = 0;
    for (;;)
    {
        const int c = Read();
        if (c < 0)
            FailUnexpectedEnd();
        // Brackets are held back until the next character shows whether they belong to the end
        // marker. In "a]]]>" three are counted and one is text, which gives "a]"; in "]>" there is
        // only one, so both characters are kept.
        if (c == ']')
        {
            ++brackets;
            continue;
        }
        if (c == '>' && brackets >= 2)
        {
            textBuffer.append(brackets - 2, u']');
            return;
        }
        textBuffer.append(brackets, u']');
        brackets = 0;
        textBuffer += char16_t(c);
    }
}

void SVGXmlParser::ReadComment()
{
    Expect(u'-');
    Expect(u'-');
    // Starting from 0 keeps the hyphens of the opening marker from counting towards the end.
    int previous = 0;
    for (;;)
    {
        const int c = Read();
        if (c < 0)
            FailUnexpectedEnd();
        if (c == '-' && previous == '-')
            break;
        previous = c;
    }
    if (Read() != '>')
        Fail("Two hyphens inside a comment must end it.");
}

std::u16string SVGXmlParser::CleanStyleText(std::u16string_view input)
{
    std::u16string out;
    out.reserve(input.size());
    for (size_t i = 0; i < input.size(); ++i)
    {
        if (input[i] == u'/' && i + 1 < input.size() && input[i + 1] == u'*')
        {
            const size_t end = input.find(u"*/", i + 2);
            if (end == std::u16string_view::npos)
                break;
            i = end + 1;
            continue;
        }
        const char16_t c = input[i];
        out += (c == u'\n' || c == u'\r' || c == u'\t') ? u' ' : c;
    }
    // Line breaks and tabs are spaces by now, so trimming spaces is enough. A sheet of nothing but
    // blanks returns early, since npos is no valid start for substr.
    size_t begin = out.find_first_not_of(u' ');
    if (begin == std::u16string::npos)
        return std::u16string();
    return out.substr(begin, out.find_last_not_of(u' ') - begin + 1);
}
} // namespace VectorGraphics
