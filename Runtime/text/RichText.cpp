/*
 * Turns UTF-16 text with angle-bracket markup into a flat list of format changes, and replays such
 * changes on a stack of formats. ParseRichText looks for a tag at each position, reads its value
 * or quad attributes, and then checks the nesting of the whole list. The result is all or nothing:
 * one mismatched or unclosed tag empties the list, so the markup counts as plain text.
 * ApplyFormatChange needs the changes in list order, because a closing change simply pops the
 * latest format.
 */
#include "Runtime/text/RichText.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace TextRendering
{
namespace
{
// The order is fixed: for the first six names the index is the bit number of the matching
// RichTextFlag, so color at index 2 gives 1 << 2 = 4, kRichColor. The last four names serve as
// quad attributes.
const char* const kTagNames[] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
constexpr int kTagCount = 10;
constexpr int kQuadTag = 5;

char LowByte(uint16_t unit)
{
    char c = char(unit & 0xFF);
    if (c >= 'A' && c <= 'Z')
        c = char(c + ('a' - 'A'));
    return c;
}

// A prefix test that ignores case, as the text is lowered and the names are stored in lower case.
// Callers have to check the character after the name themselves.
bool NameAt(const uint16_t* text, int length, int at, const char* name)
{
    const int n = int(std::strlen(name));
    if (at + n > length)
        return false;
    for (int k = 0; k < n; ++k)
        if (LowByte(text[at + k]) != name[k])
            return false;
    return true;
}

// Leading decimal digits, saturated, 0 when there are none.
int32_t LeadingInteger(const std::string& value)
{
    size_t i = 0;
    bool negative = false;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
        ++i;
    if (i < value.size() && (value[i] == '-' || value[i] == '+'))
        negative = value[i++] == '-';
    // Clamping at each digit keeps result at or below INT32_MAX, so the next multiplication by ten
    // fits in 64 bits however many digits follow.
    int64_t result = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        result = std::min<int64_t>(result * 10 + (value[i] - '0'), int64_t(INT32_MAX));
    return int32_t(negative ? -result : result);
}

// strtof gives 0 when the value holds no number, but it also accepts "inf" and "nan", so the
// result need not be finite.
float LeadingFloat(const std::string& value)
{
    const float parsed = std::strtof(value.c_str(), nullptr);
    return parsed;
}

// At '=': steps past it, collects up to the terminator and leaves the
// position on it.
std::string ReadValue(const uint16_t* text, int length, int& p, bool spaceEnds)
{
    if (p < length && text[p] == '=')
        ++p;
    // Quad attributes are separated by spaces and pass spaceEnds as true; other values may contain
    // spaces and run up to '>'. Without a terminator p ends at length.
    std::string value;
    while (p < length && text[p] != '>' && !(spaceEnds && text[p] == ' '))
        value.push_back(char(text[p++] & 0xFF));
    // One pair of equal quotes is removed. The minimum of three characters means an empty quoted
    // value keeps its quotes.
    if (value.size() >= 3 && value.front() == value.back() && (value.front() == '\'' || value.front() == '"'))
        value = value.substr(1, value.size() - 2);
    return value;
}

struct NamedColor
{
    const char* name;
    uint8_t r, g, b, a;
};
const NamedColor kColorNames[] = {
    {"red", 255, 0, 0, 255},         {"cyan", 0, 255, 255, 255},     {"blue", 0, 0, 255, 255},
    {"darkblue", 0, 0, 160, 255},    {"lightblue", 173, 216, 230, 255}, {"purple", 128, 0, 128, 255},
    {"yellow", 255, 255, 0, 255},    {"lime", 0, 255, 0, 255},       {"fuchsia", 255, 0, 255, 255},
    {"white", 255, 255, 255, 255},   {"silver", 192, 192, 192, 255}, {"grey", 128, 128, 128, 255},
    {"black", 0, 0, 0, 255},         {"orange", 255, 165, 0, 255},   {"brown", 165, 42, 42, 255},
    {"maroon", 128, 0, 0, 255},      {"green", 0, 128, 0, 255},      {"olive", 128, 128, 0, 255},
    {"navy", 0, 0, 128, 255},        {"teal", 0, 128, 128, 255},     {"aqua", 0, 255, 255, 255},
    {"magenta", 255, 0, 255, 255},
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

// A leading '#' commits the text to the hexadecimal form, with no fallback to the names. On
// failure out is left untouched, and callers here then choose white.
bool ParseHTMLColor(const char* text, size_t length, ColorRGBA32& out)
{
    if (length > 0 && text[0] == '#')
    {
        const size_t digits = length - 1;
        if (digits != 3 && digits != 4 && digits != 6 && digits != 8)
            return false;
        // Alpha starts at 255, so forms with 3 or 6 digits come out opaque.
        uint8_t channels[4] = {0, 0, 0, 255};
        const bool shortForm = digits <= 4;
        const size_t count = shortForm ? digits : digits / 2;
        for (size_t c = 0; c < count; ++c)
        {
            if (shortForm)
            {
                const int d = HexDigit(text[1 + c]);
                if (d < 0)
                    return false;
                // Multiplying by 17 doubles the digit: 8 becomes 136, which is 0x88, and f becomes
                // 255.
                channels[c] = uint8_t(d * 17);
            }
            else
            {
                const int hi = HexDigit(text[1 + 2 * c]), lo = HexDigit(text[2 + 2 * c]);
                if (hi < 0 || lo < 0)
                    return false;
                channels[c] = uint8_t(hi * 16 + lo);
            }
        }
        out = ColorRGBA32(channels[0], channels[1], channels[2], channels[3]);
        return true;
    }
    // The lengths are compared first, so "redd" does not match "red", and text needs no
    // terminating zero.
    for (const NamedColor& named : kColorNames)
        if (std::strlen(named.name) == length && strncasecmp(named.name, text, length) == 0)
        {
            out = ColorRGBA32(named.r, named.g, named.b, named.a);
            return true;
        }
    return false;
}

// On a match position moves to the character right after the name; on -1 it stays put, though
// closing may already have been written.
int ScanRichTextTag(const uint16_t* text, int length, int& position, bool& closing)
{
    const int p = position;
    if (p < 0 || p >= length || text[p] != '<' || p + 1 >= length)
        return -1;
    closing = text[p + 1] == '/';
    const int s = closing ? p + 2 : p + 1;
    for (int tag = 0; tag < kTagCount; ++tag)
    {
        if (!NameAt(text, length, s, kTagNames[tag]))
            continue;
        const int after = s + int(std::strlen(kTagNames[tag]));
        if (after >= length)
            continue;
        // The character after the name rejects longer words: in "br" the name b matches, but the
        // follower r does not end it. Only an opening tag may carry '=', and only quad may be
        // followed by a space.
        const uint16_t follower = text[after];
        if (follower == '>' || (follower == '=' && !closing) || (tag == kQuadTag && follower == ' '))
        {
            position = after;
            return tag;
        }
    }
    return -1;
}

// Unlike a tag, an attribute counts only when '=' directly follows its name; position then rests
// on that '='.
int ScanRichTextAttribute(const uint16_t* text, int length, int& position)
{
    for (int tag = 0; tag < kTagCount; ++tag)
    {
        if (!NameAt(text, length, position, kTagNames[tag]))
            continue;
        const int after = position + int(std::strlen(kTagNames[tag]));
        if (after < length && text[after] == '=')
        {
            position = after;
            return tag;
        }
    }
    return -1;
}

void ParseRichText(const uint16_t* text, int length, std::vector<FormatChange>& changes)
{
    changes.clear();
    for (int p = 0; p < length;)
    {
        int at = p;
        bool closing = false;
        const int tag = ScanRichTextTag(text, length, at, closing);
        if (tag < 0)
        {
            ++p;
            continue;
        }
        FormatChange change;
        // An attribute name used as a tag, such as width, keeps only the closing bit. That matches
        // no open entry, so the nesting check below discards the whole list.
        change.flags = kRichClosing;
        if (tag <= kQuadTag)
            change.flags = closing ? ((1 << tag) | kRichClosing) : (1 << tag);
        if (!closing && tag <= kQuadTag)
        {
            // A color tag without a value reads an empty string and becomes white; a size tag
            // without one becomes 0, which PrepareLayout replaces by the initial size.
            if (tag == 2)
            {
                const std::string value = ReadValue(text, length, at, false);
                if (!ParseHTMLColor(value.data(), value.size(), change.color))
                    change.color = ColorRGBA32(255, 255, 255, 255);
            }
            else if (tag == 3)
                change.size = LeadingInteger(ReadValue(text, length, at, false));
            else if (tag == 4)
                change.material = LeadingInteger(ReadValue(text, length, at, false));
            else if (tag == kQuadTag)
            {
                while (at < length && text[at] != '>')
                {
                    const int attribute = ScanRichTextAttribute(text, length, at);
                    if (attribute < 0)
                    {
                        ++at;
                        continue;
                    }
                    // These names are no quad attributes. The position already rests on '=', so
                    // the next round steps over it and the loop keeps advancing.
                    if (attribute == 0 || attribute == 1 || attribute == kQuadTag)
                        continue;
                    const std::string value = ReadValue(text, length, at, true);
                    switch (attribute)
                    {
                    case 2:
                        // The flag goes on the quad's own change, so its colour, size or material
                        // applies to the quad alone.
                        change.flags |= kRichColor;
                        if (!ParseHTMLColor(value.data(), value.size(), change.color))
                            change.color = ColorRGBA32(255, 255, 255, 255);
                        break;
                    case 3:
                        change.flags |= kRichSize;
                        change.size = LeadingInteger(value);
                        break;
                    case 4:
                        change.flags |= kRichMaterial;
                        change.material = LeadingInteger(value);
                        break;
                    case 6: change.quadX = LeadingFloat(value); break;
                    case 7: change.quadY = LeadingFloat(value); break;
                    case 8: change.quadWidth = LeadingFloat(value); break;
                    case 9: change.quadHeight = LeadingFloat(value); break;
                    default: break;
                    }
                }
            }
        }
        // The tag runs from '<' to where its value reading stopped, inclusive.
        const int end = std::min(at, length - 1);
        change.start = p;
        change.length = end - p + 1;
        changes.push_back(change);
        // A quad closes itself: the zero-length closer has the same flags and pops the quad's
        // format at once. An explicit closing quad tag therefore finds nothing to match.
        if ((change.flags & kRichQuad) != 0 && !closing)
        {
            FormatChange closer = change;
            closer.flags |= kRichClosing;
            closer.length = 0;
            changes.push_back(closer);
        }
        p = end + 1;
    }
    // Replays the list with the complete flags of each open tag. b, i, closing b fails, because i
    // is on top when b is closed.
    std::vector<int32_t> open;
    for (const FormatChange& change : changes)
    {
        if ((change.flags & kRichClosing) == 0)
            open.push_back(change.flags);
        else if (open.empty() || open.back() != (change.flags & ~kRichClosing))
        {
            changes.clear();
            return;
        }
        else
            open.pop_back();
    }
    if (!open.empty())
        changes.clear();
}

// Opening changes copy the top entry, so the stack must already hold its base format.
void ApplyFormatChange(TextScratchVector<FormatEntry>& stack, const FormatChange& change)
{
    if ((change.flags & kRichClosing) != 0)
    {
        // The bottom entry always stays.
        if (stack.size() > 1)
            stack.pop_back();
        return;
    }
    // The new entry inherits everything the change does not set, which is how nested tags combine
    // and how popping restores the outer format.
    FormatEntry entry = stack.back();
    if ((change.flags & kRichBold) != 0)
        entry.style |= 1;
    if ((change.flags & kRichItalic) != 0)
        entry.style |= 2;
    if ((change.flags & kRichColor) != 0)
        entry.color = change.color;
    if ((change.flags & kRichSize) != 0)
        entry.size = change.size;
    if ((change.flags & kRichMaterial) != 0)
        entry.material = change.material;
    stack.push_back(entry);
}
} // namespace TextRendering
