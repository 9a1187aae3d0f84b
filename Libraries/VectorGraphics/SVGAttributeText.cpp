/*
 * Cuts attribute texts into pieces with one shared splitter: lists, numbers, style declarations
 * and transform groups go through Split, which drops empty parts. Path data and url references are
 * scanned directly instead. No state is kept between calls, and the pieces are copies that outlive
 * the text passed in. Trim is the exception: it returns a view into its argument.
 */
#include "Libraries/VectorGraphics/SVGAttributeText.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"

#include "Libraries/VectorGraphics/SVGLength.h"
#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
std::vector<std::u16string> SVGAttributeText::Split(std::u16string_view text, std::u16string_view separators)
{
    std::vector<std::u16string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
    {
        // The loop runs one step past the last character, so the end of the text closes the final
        // part as a separator would: " 1,,2" gives "1" and "2".
        if (i == text.size() || separators.find(text[i]) != std::u16string_view::npos)
        {
            if (i > start)
                parts.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::u16string_view SVGAttributeText::Trim(std::u16string_view text)
{
    const auto isSpace = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::u16string> SVGAttributeText::SplitList(std::u16string_view text) { return Split(text, listSeparators); }

std::vector<std::u16string> SVGAttributeText::SplitNumbers(std::u16string_view text)
{
    // One pass: a minus sign not protected by a lower-case exponent letter
    // before it starts a new number (position 0 needs no gap).
    std::u16string spaced;
    spaced.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i)
    {
        // "10-5" becomes "10 -5" and so two numbers, while "1e-5" stays one.
        if (i >= 1 && text.size() >= 2 && text[i] == u'-' && text[i - 1] != u'e')
            spaced += gap;
        spaced += text[i];
    }
    return Split(spaced, listSeparators);
}

std::vector<float> SVGAttributeText::ParseNumbers(std::u16string_view text)
{
    std::vector<float> numbers;
    for (const std::u16string& part : SplitNumbers(text))
        numbers.push_back(SVGLength::ParseLengthToUserUnits(part));
    return numbers;
}

std::vector<SVGFunctionItem> SVGAttributeText::ParseFunctionList(std::u16string_view text)
{
    std::vector<SVGFunctionItem> items;
    // "translate(10,20) scale(2)" is cut at the closers into "translate(10,20" and " scale(2"; the
    // first opener then parts name from arguments. Pieces without an opener or a name are skipped.
    for (const std::u16string& part : Split(text, u")"))
    {
        const size_t c = part.find(u'(');
        if (c == std::u16string::npos || c == 0)
            continue;
        SVGFunctionItem item{std::u16string(Trim(std::u16string_view(part).substr(0, c))), std::u16string(Trim(std::u16string_view(part).substr(c + 1)))};
        if (!item.name.empty())
            items.push_back(std::move(item));
    }
    return items;
}

// "M10 20L30 40" has letters at 0 and 6 and ends at 12, which gives M with "10 20", L with "30 40"
// and the result 3. Both lists are appended to, not cleared, and grow in step. Text ahead of the
// first letter is dropped.
int SVGAttributeText::SplitPathData(std::u16string_view text, std::vector<char16_t>& commands, std::vector<std::u16string>& arguments)
{
    std::vector<size_t> positions;
    for (size_t i = 0; i < text.size(); ++i)
        if (commandLetters.find(text[i]) != std::u16string_view::npos)
            positions.push_back(i);
    positions.push_back(text.size());
    commands.reserve(commands.size() + positions.size() - 1);
    arguments.reserve(arguments.size() + positions.size() - 1);
    for (size_t j = 0; j + 1 < positions.size(); ++j)
    {
        const size_t s = positions[j], e = positions[j + 1];
        commands.push_back(text[s]);
        arguments.emplace_back(text.substr(s + 1, e - s - 1));
    }
    return int(positions.size());
}

void SVGAttributeText::ParseStylePairs(std::u16string_view text, std::map<std::u16string, std::u16string>& pairs)
{
    const std::vector<std::u16string> parts = Split(text, styleSeparators);
    // Names and values alternate, so a last name without a value is ignored.
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        pairs[parts[i]] = parts[i + 1];
}

std::u16string SVGAttributeText::ReferenceId(std::u16string_view text)
{
    std::u16string clean;
    clean.reserve(text.size());
    for (char16_t c : text)
    {
        if (c == u'\n' || c == u'\t' || c == u'\r')
            c = u' ';
        if (c != gap)
            clean += c;
    }
    const size_t opener = clean.find(u"url(#");
    // "url(#a)" gives begin 5 and end 6, hence "a"; "url(a)" has no opener, and begin 4 skips its
    // "url(".
    const size_t begin = opener == std::u16string::npos ? 4 : opener + 5;
    const size_t closer = clean.find(u')');
    const size_t end = closer == std::u16string::npos ? clean.size() : closer;
    // substr would throw for a start past the end of the text, which this test rules out: "abc"
    // has end 3 before begin 4.
    if (end < begin)
    {
        SVGConversionLog::Warning("SVG reference '" + ToUtf8(text) + "' is no url(#id) reference.");
        return std::u16string();
    }
    return clean.substr(begin, end - begin);
}
} // namespace VectorGraphics
