#pragma once
// SVGAttributeText: cuts attribute texts into the pieces the element classes
// interpret (number lists, transform function lists, path commands, style
// declarations, url references). It interprets nothing beyond cutting.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace VectorGraphics
{
// One "name(arguments)" group of a transform list, both parts trimmed.
struct SVGFunctionItem
{
    std::u16string name;
    std::u16string arguments;
};

class SVGAttributeText
{
public:
    SVGAttributeText() = delete;

    // Path command letters, list separators (white space and comma) and
    // style separators (":" between name and value, ";" between pairs, and
    // white space). The gap is one list separator put before minus signs.
    static constexpr std::u16string_view commandLetters = u"MmZzLlHhVvCcSsQqTtAa";
    static constexpr std::u16string_view listSeparators = u" ,\t\n\r";
    static constexpr std::u16string_view styleSeparators = u":; \t\n\r";
    static constexpr char16_t gap = u' ';

    static std::vector<std::u16string> SplitList(std::u16string_view text);
    static std::vector<std::u16string> SplitNumbers(std::u16string_view text);
    static std::vector<float> ParseNumbers(std::u16string_view text);
    static std::vector<SVGFunctionItem> ParseFunctionList(std::u16string_view text);
    // Returns the number of commands plus one.
    static int SplitPathData(std::u16string_view text, std::vector<char16_t>& commands, std::vector<std::u16string>& arguments);
    // A name given twice keeps its last value.
    static void ParseStylePairs(std::u16string_view text, std::map<std::u16string, std::u16string>& pairs);
    // The identifier inside url(#...); an opener-less text gives what lies
    // between position 4 and the closer, a closer ahead of that gives the
    // empty text with a logged error.
    static std::u16string ReferenceId(std::u16string_view text);

    // Splits at any of the separators, dropping empty parts.
    static std::vector<std::u16string> Split(std::u16string_view text, std::u16string_view separators);
    static std::u16string_view Trim(std::u16string_view text);
};
} // namespace VectorGraphics
