/*
 * Turns colour texts into engine colours along two paths. The lenient path is a set of
 * test-and-parse pairs, in which a caller asks whether a text is rgb, hex or keyword and then
 * calls the matching parser, which falls back to zero channels or black. The strict path is
 * TryParseCssColor, which checks the whole text first and reports failure without touching the
 * caller's colour. Both share the keyword table, built once on first use, and the same ASCII
 * lower-casing, so a keyword gives the same colour either way.
 */
#include "Libraries/VectorGraphics/SVGColorNames.h"
#include "Libraries/VectorGraphics/SVGConversionLog.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "Libraries/VectorGraphics/SVGLength.h"
#include "Runtime/core/logging/LogAssert.h"

namespace VectorGraphics
{
// Letters fold as ASCII only, so a Turkish machine still finds "indigo".
std::u16string ToLowerInvariant(std::u16string_view text)
{
    std::u16string out(text);
    // Code units outside A-Z pass through unchanged, so the result has the length of the input and
    // offsets found in it fit the original too.
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return out;
}

namespace
{
// One table row: a name and its three channel bytes. Alpha is not stored, because the map built
// from these rows makes each colour opaque.
struct Keyword
{
    std::u16string_view name;
    uint8_t r, g, b;
};

// Names must be written in lower case, since lookups lower only the text they are given. Several
// colours appear under two names (aqua and cyan, gray and grey), and each spelling needs its own
// row because the lookup is by exact name.
constexpr Keyword kKeywords[] = {{u"aliceblue", 240, 248, 255}, {u"antiquewhite", 250, 235, 215}, {u"aqua", 0, 255, 255},
    {u"aquamarine", 127, 255, 212}, {u"azure", 240, 255, 255}, {u"beige", 245, 245, 220}, {u"bisque", 255, 228, 196}, {u"black", 0, 0, 0},
    {u"blanchedalmond", 255, 235, 205}, {u"blue", 0, 0, 255}, {u"blueviolet", 138, 43, 226}, {u"brown", 165, 42, 42},
    {u"burlywood", 222, 184, 135}, {u"cadetblue", 95, 158, 160}, {u"chartreuse", 127, 255, 0}, {u"chocolate", 210, 105, 30},
    {u"coral", 255, 127, 80}, {u"cornflowerblue", 100, 149, 237}, {u"cornsilk", 255, 248, 220}, {u"crimson", 220, 20, 60},
    {u"cyan", 0, 255, 255}, {u"darkblue", 0, 0, 139}, {u"darkcyan", 0, 139, 139}, {u"darkgoldenrod", 184, 134, 11},
    {u"darkgray", 169, 169, 169}, {u"darkgreen", 0, 100, 0}, {u"darkgrey", 169, 169, 169}, {u"darkkhaki", 189, 183, 107},
    {u"darkmagenta", 139, 0, 139}, {u"darkolivegreen", 85, 107, 47}, {u"darkorange", 255, 140, 0}, {u"darkorchid", 153, 50, 204},
    {u"darkred", 139, 0, 0}, {u"darksalmon", 233, 150, 122}, {u"darkseagreen", 143, 188, 143}, {u"darkslateblue", 72, 61, 139},
    {u"darkslategray", 47, 79, 79}, {u"darkslategrey", 47, 79, 79}, {u"darkturquoise", 0, 206, 209}, {u"darkviolet", 148, 0, 211},
    {u"deeppink", 255, 20, 147}, {u"deepskyblue", 0, 191, 255}, {u"dimgray", 105, 105, 105}, {u"dimgrey", 105, 105, 105},
    {u"dodgerblue", 30, 144, 255}, {u"firebrick", 178, 34, 34}, {u"floralwhite", 255, 250, 240}, {u"forestgreen", 34, 139, 34},
    {u"fuchsia", 255, 0, 255}, {u"gainsboro", 220, 220, 220}, {u"ghostwhite", 248, 248, 255}, {u"gold", 255, 215, 0},
    {u"goldenrod", 218, 165, 32}, {u"gray", 128, 128, 128}, {u"grey", 128, 128, 128}, {u"green", 0, 128, 0},
    {u"greenyellow", 173, 255, 47}, {u"honeydew", 240, 255, 240}, {u"hotpink", 255, 105, 180}, {u"indianred", 205, 92, 92},
    {u"indigo", 75, 0, 130}, {u"ivory", 255, 255, 240}, {u"khaki", 240, 230, 140}, {u"lavender", 230, 230, 250},
    {u"lavenderblush", 255, 240, 245}, {u"lawngreen", 124, 252, 0}, {u"lemonchiffon", 255, 250, 205}, {u"lightblue", 173, 216, 230},
    {u"lightcoral", 240, 128, 128}, {u"lightcyan", 224, 255, 255}, {u"lightgoldenrodyellow", 250, 250, 210},
    {u"lightgray", 211, 211, 211}, {u"lightgreen", 144, 238, 144}, {u"lightgrey", 211, 211, 211}, {u"lightpink", 255, 182, 193},
    {u"lightsalmon", 255, 160, 122}, {u"lightseagreen", 32, 178, 170}, {u"lightskyblue", 135, 206, 250},
    {u"lightslategray", 119, 136, 153}, {u"lightslategrey", 119, 136, 153}, {u"lightsteelblue", 176, 196, 222},
    {u"lightyellow", 255, 255, 224}, {u"lime", 0, 255, 0}, {u"limegreen", 50, 205, 50}, {u"linen", 250, 240, 230},
    {u"magenta", 255, 0, 255}, {u"maroon", 128, 0, 0}, {u"mediumaquamarine", 102, 205, 170}, {u"mediumblue", 0, 0, 205},
    {u"mediumorchid", 186, 85, 211}, {u"mediumpurple", 147, 112, 219}, {u"mediumseagreen", 60, 179, 113},
    {u"mediumslateblue", 123, 104, 238}, {u"mediumspringgreen", 0, 250, 154}, {u"mediumturquoise", 72, 209, 204},
    {u"mediumvioletred", 199, 21, 133}, {u"midnightblue", 25, 25, 112}, {u"mintcream", 245, 255, 250}, {u"mistyrose", 255, 228, 225},
    {u"moccasin", 255, 228, 181}, {u"navajowhite", 255, 222, 173}, {u"navy", 0, 0, 128}, {u"oldlace", 253, 245, 230},
    {u"olive", 128, 128, 0}, {u"olivedrab", 107, 142, 35}, {u"orange", 255, 165, 0}, {u"orangered", 255, 69, 0},
    {u"orchid", 218, 112, 214}, {u"palegoldenrod", 238, 232, 170}, {u"palegreen", 152, 251, 152}, {u"paleturquoise", 175, 238, 238},
    {u"palevioletred", 219, 112, 147}, {u"papayawhip", 255, 239, 213}, {u"peachpuff", 255, 218, 185}, {u"peru", 205, 133, 63},
    {u"pink", 255, 192, 203}, {u"plum", 221, 160, 221}, {u"powderblue", 176, 224, 230}, {u"purple", 128, 0, 128},
    {u"red", 255, 0, 0}, {u"rosybrown", 188, 143, 143}, {u"royalblue", 65, 105, 225}, {u"saddlebrown", 139, 69, 19},
    {u"salmon", 250, 128, 114}, {u"sandybrown", 244, 164, 96}, {u"seagreen", 46, 139, 87}, {u"seashell", 255, 245, 238},
    {u"sienna", 160, 82, 45}, {u"silver", 192, 192, 192}, {u"skyblue", 135, 206, 235}, {u"slateblue", 106, 90, 205},
    {u"slategray", 112, 128, 144}, {u"slategrey", 112, 128, 144}, {u"snow", 255, 250, 250}, {u"springgreen", 0, 255, 127},
    {u"steelblue", 70, 130, 180}, {u"tan", 210, 180, 140}, {u"teal", 0, 128, 128}, {u"thistle", 216, 191, 216},
    {u"tomato", 255, 99, 71}, {u"turquoise", 64, 224, 208}, {u"violet", 238, 130, 238}, {u"wheat", 245, 222, 179},
    {u"white", 255, 255, 255}, {u"whitesmoke", 245, 245, 245}, {u"yellow", 255, 255, 0}, {u"yellowgreen", 154, 205, 50}};

std::u16string ColorNameLower(std::u16string_view text)
{
    return ToLowerInvariant(text);
}

// Gives the lookup map that the keyword functions and TryParseCssColor share.
const std::unordered_map<std::u16string, NorvaEngine::Color>& Keywords()
{
    // A function-local static is initialised once, on the first call, even when threads race for
    // it. The map is held by pointer and never deleted, so code that runs during program exit can
    // still look colours up.
    static const auto* map = [] {
        auto* built = new std::unordered_map<std::u16string, NorvaEngine::Color>();
        for (const Keyword& keyword : kKeywords)
            built->emplace(keyword.name, SVGColorNames::ColorFromBytes(keyword.r, keyword.g, keyword.b));
        return built;
    }();
    return *map;
}

bool Contains(std::u16string_view text, std::u16string_view part) { return text.find(part) != std::u16string_view::npos; }
} // namespace

// Maps 0 to 0.0 and 255 to exactly 1.0; 128 becomes about 0.502. Alpha is fixed at 1, so the
// parsers that read an alpha set it on the returned colour afterwards.
NorvaEngine::Color SVGColorNames::ColorFromBytes(int32_t r, int32_t g, int32_t b)
{
    return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f};
}

// Anything that is not a hex digit reads as 0, the same as the digit '0'. A caller that must tell
// the two apart has to test with IsHexDigit first, as TryParseCssColor does.
int32_t SVGColorNames::HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return 0;
}

int32_t SVGColorNames::ParseColorComponent(std::u16string_view text)
{
    std::u16string number;
    // The percent sign is noted and then dropped wherever it stands, so only the number itself
    // reaches the steps below.
    const bool percent = Contains(text, u"%");
    for (char16_t c : text)
        if (c != u'%')
            number += c;
    // The lenient number forms: a sign after the number and a negative in
    // parentheses, besides what the invariant float reader takes.
    std::u16string_view view = number;
    // Trimming has to come before the parenthesis and sign tests, which look only at the first and
    // last characters.
    while (!view.empty() && (view.front() == u' ' || view.front() == u'\t' || view.front() == u'\n' || view.front() == u'\r'))
        view.remove_prefix(1);
    while (!view.empty() && (view.back() == u' ' || view.back() == u'\t' || view.back() == u'\n' || view.back() == u'\r'))
        view.remove_suffix(1);
    bool negate = false;
    std::u16string body(view);
    // A number in parentheses is negative: "(12)" is read as 12 and then negated to -12.
    if (body.size() >= 2 && body.front() == u'(' && body.back() == u')')
    {
        body = body.substr(1, body.size() - 2);
        negate = true;
    }
    else if (!body.empty() && (body.back() == u'-' || body.back() == u'+') && body.find_first_of(u"+-") == body.size() - 1)
    {
        // Reached only when the last character is the text's sole sign, so "5-" becomes -5, while
        // "-5-" is handed to the float reader as it stands.
        negate = body.back() == u'-';
        body.pop_back();
    }
    float value = 0.0f;
    if (!ParseInvariantFloat(body, value))
        return 0;
    // Scaling is done in double, where the 32-bit limits below are exact. A percentage is taken of
    // 256, so "50%" gives 128 and "25%" gives 64.
    const double scaled = double(negate ? -value : value) * (percent ? 2.56 : 1.0);
    // Under the default rounding mode ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes
    // 4.
    const double rounded = std::nearbyint(scaled);
    // The limits are tested before the cast, because converting a double outside the range of
    // int32_t is undefined behaviour.
    if (rounded >= 2147483647.0)
        return INT32_MAX;
    if (rounded <= -2147483648.0)
        return INT32_MIN;
    return int32_t(rounded);
}

// The letters may stand anywhere in the text and nothing after them is checked, so a true result
// says which parser to try, not that the channels are well formed.
bool SVGColorNames::IsRgbColor(std::u16string_view text) { return !text.empty() && Contains(ColorNameLower(text), u"rgb"); }

NorvaEngine::Color SVGColorNames::ParseRgbColor(std::u16string_view text)
{
    // Channels start at 0 and keep that value when the text ends early: "rgb(10,20)" gives 10, 20,
    // 0.
    int32_t channels[3] = {0, 0, 0};
    const size_t at = text.find(u"rgb");
    if (at != std::u16string_view::npos && at + 3 < text.size())
    {
        std::u16string rest;
        // Parentheses are removed wherever they stand, leaving a plain comma list: "rgb(10,20,30)"
        // becomes "10,20,30".
        for (char16_t c : text.substr(at + 3))
            if (c != u'(' && c != u')')
                rest += c;
        size_t start = 0;
        // Reads at most three pieces and ignores what follows the third. A missing comma makes the
        // rest of the text the last piece.
        for (int piece = 0; piece < 3 && start <= rest.size(); ++piece)
        {
            size_t comma = rest.find(u',', start);
            if (comma == std::u16string::npos)
                comma = rest.size();
            channels[piece] = ParseColorComponent(std::u16string_view(rest).substr(start, comma - start));
            if (comma == rest.size())
                break;
            start = comma + 1;
        }
    }
    return ColorFromBytes(channels[0], channels[1], channels[2]);
}

// Also the forms with an alpha digit or pair, "#rgba" and "#rrggbbaa".
bool SVGColorNames::IsHexColor(std::u16string_view text)
{
    return !text.empty() && text[0] == u'#' && (text.size() == 4 || text.size() == 5 || text.size() == 7 || text.size() == 9);
}

NorvaEngine::Color SVGColorNames::ParseHexColor(std::u16string_view text)
{
    if (!text.empty() && text[0] == u'#')
    {
        if (text.size() == 4 || text.size() == 5)
        {
            // Multiplying by 17 doubles the digit, as the short form asks: 'f' is 15 * 17 = 255
            // and '8' is 8 * 17 = 136, the same as "88". So "#f80" equals "#ff8800".
            NorvaEngine::Color color = ColorFromBytes(HexDigitValue(text[1]) * 17, HexDigitValue(text[2]) * 17, HexDigitValue(text[3]) * 17);
            if (text.size() == 5)
                color.a = float(HexDigitValue(text[4]) * 17) / 255.0f;
            return color;
        }
        if (text.size() == 7 || text.size() == 9)
        {
            // Two digits make one byte, high digit first: "1e" is 1 * 16 + 14 = 30.
            NorvaEngine::Color color = ColorFromBytes(HexDigitValue(text[1]) * 16 + HexDigitValue(text[2]),
                                                      HexDigitValue(text[3]) * 16 + HexDigitValue(text[4]),
                                                      HexDigitValue(text[5]) * 16 + HexDigitValue(text[6]));
            if (text.size() == 9)
                color.a = float(HexDigitValue(text[7]) * 16 + HexDigitValue(text[8])) / 255.0f;
            return color;
        }
    }
    // A text without '#' or of another length ends here as opaque black. No error is logged,
    // unlike for an unknown keyword.
    return ColorFromBytes(0, 0, 0);
}

bool SVGColorNames::IsColorKeyword(std::u16string_view text)
{
    // White space is not trimmed, so " red" is no keyword here although TryParseCssColor accepts
    // it.
    return !text.empty() && text[0] != u'#' && Keywords().count(ColorNameLower(text)) != 0;
}

NorvaEngine::Color SVGColorNames::GetKeywordColor(std::u16string_view text)
{
    // Empty text gives black quietly; only a name that was looked up and not found is logged.
    if (text.empty())
        return ColorFromBytes(0, 0, 0);
    const auto found = Keywords().find(ColorNameLower(text));
    if (found == Keywords().end())
    {
        SVGConversionLog::Error("SVG colour '" + ToUtf8(text) + "' is no colour keyword.");
        return ColorFromBytes(0, 0, 0);
    }
    return found->second;
}

size_t SVGColorNames::KeywordCount() { return Keywords().size(); }

namespace
{
bool IsCssSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// Returns a narrower view of the same characters, so the result lives only as long as the text it
// was cut from.
std::u16string_view TrimCss(std::u16string_view text)
{
    while (!text.empty() && IsCssSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsCssSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// One argument of a colour function: a number, or a percentage (then
// percent is set and the number is its plain value).
bool ReadCssNumber(std::u16string_view text, float& value, bool& percent)
{
    // Trimmed before the percent test, so that the space in "50% " does not hide the sign.
    // Infinite and NaN values are refused below, which keeps them out of the clamping and hue
    // arithmetic.
    text = TrimCss(text);
    percent = !text.empty() && text.back() == u'%';
    if (percent)
        text.remove_suffix(1);
    return !text.empty() && ParseInvariantFloat(text, value) && std::isfinite(value);
}

// Gives one channel from a hue position t, measured in turns. Over one turn the channel climbs
// from p to q, stays at q, falls back and rests at p; the three channels read the same curve a
// third of a turn apart.
float HueToChannel(float p, float q, float t)
{
    // Wraps the hue into one turn, so negative or large angles work: -1/3 becomes 2/3, and 480
    // degrees is the same as 120.
    t -= std::floor(t);
    if (t < 1.0f / 6.0f)
        return p + (q - p) * 6.0f * t;
    if (t < 0.5f)
        return q;
    if (t < 2.0f / 3.0f)
        return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    return p;
}

// Fills the colour only once every argument has been accepted, which is how TryParseCssColor can
// promise to leave it alone on failure. The name must already be lower case and one of rgb, rgba,
// hsl or hsla, since whatever is not rgb or rgba is read as hsl.
bool ParseColorFunction(std::u16string_view name, std::u16string_view arguments, NorvaEngine::Color& color)
{
    // Arguments apart by commas, or by spaces with the alpha after a '/'.
    std::vector<std::u16string_view> parts;
    if (arguments.find(u',') != std::u16string_view::npos)
    {
        size_t start = 0;
        for (;;)
        {
            const size_t comma = arguments.find(u',', start);
            // An empty piece is kept, not skipped, so "1,,3" yields three parts and then fails as
            // a number.
            parts.push_back(arguments.substr(start, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - start));
            if (comma == std::u16string_view::npos)
                break;
            start = comma + 1;
        }
    }
    else
    {
        const size_t slash = arguments.find(u'/');
        // Without a slash the length is npos and the view covers all the arguments.
        std::u16string_view channels = arguments.substr(0, slash);
        size_t at = 0;
        while (at < channels.size())
        {
            while (at < channels.size() && IsCssSpace(channels[at]))
                ++at;
            size_t end = at;
            while (end < channels.size() && !IsCssSpace(channels[end]))
                ++end;
            if (end > at)
                parts.push_back(channels.substr(at, end - at));
            at = end;
        }
        if (slash != std::u16string_view::npos)
        {
            // A slash is accepted only after exactly three channels. For "255 0 0 / 50%" the parts
            // are "255", "0", "0" and " 50%", whose leading space ReadCssNumber trims.
            if (parts.size() != 3)
                return false;
            parts.push_back(arguments.substr(slash + 1));
        }
    }
    if (parts.size() != 3 && parts.size() != 4)
        return false;
    // The fourth value starts at 1, so a colour given without an alpha is opaque.
    float values[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bool percents[4] = {false, false, false, false};
    for (size_t i = 0; i < parts.size(); ++i)
        if (!ReadCssNumber(parts[i], values[i], percents[i]))
            return false;
    // Alpha is either a fraction or a percentage: "0.5" and "50%" both give 0.5, and values beyond
    // the ends are held to 0 or 1.
    const float alpha = std::clamp(percents[3] ? values[3] * 0.01f : values[3], 0.0f, 1.0f);
    if (name == u"rgb" || name == u"rgba")
    {
        float rgb[3];
        // Each channel is judged by its own percent sign: 100% and 255 both give 1, and 300 is
        // held to 1. Here a percentage is of the full channel, not of 256 as in
        // ParseColorComponent.
        for (int i = 0; i < 3; ++i)
            rgb[i] = std::clamp(percents[i] ? values[i] * 0.01f : values[i] / 255.0f, 0.0f, 1.0f);
        color = {rgb[0], rgb[1], rgb[2], alpha};
        return true;
    }
    // hsl: hue in degrees, saturation and lightness as percentages.
    if (percents[0] || !percents[1] || !percents[2])
        return false;
    const float h = values[0] / 360.0f;
    const float s = std::clamp(values[1] * 0.01f, 0.0f, 1.0f), l = std::clamp(values[2] * 0.01f, 0.0f, 1.0f);
    // q and p are the highest and lowest channel values. For hsl(120, 100%, 50%) q is 1 and p is
    // 0; red is read at 2/3 of a turn, green at 1/3 and blue at 0, which gives pure green.
    const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float p = 2.0f * l - q;
    color = {HueToChannel(p, q, h + 1.0f / 3.0f), HueToChannel(p, q, h), HueToChannel(p, q, h - 1.0f / 3.0f), alpha};
    return true;
}
} // namespace

bool SVGColorNames::TryParseCssColor(std::u16string_view text, NorvaEngine::Color& color)
{
    text = TrimCss(text);
    if (text.empty())
        return false;
    if (text[0] == u'#')
    {
        // Length and digits are checked here because ParseHexColor would read a bad digit as 0
        // instead of refusing it.
        const std::u16string_view digits = text.substr(1);
        if (digits.size() != 3 && digits.size() != 4 && digits.size() != 6 && digits.size() != 8)
            return false;
        for (char16_t c : digits)
            if (!IsHexDigit(c))
                return false;
        color = ParseHexColor(text);
        return true;
    }
    const std::u16string lower = ColorNameLower(text);
    // Handled apart from the keyword table, whose entries are all opaque.
    if (lower == u"transparent")
    {
        color = {0.0f, 0.0f, 0.0f, 0.0f};
        return true;
    }
    const size_t open = lower.find(u'(');
    if (open == std::u16string::npos)
    {
        const auto found = Keywords().find(lower);
        if (found == Keywords().end())
            return false;
        color = found->second;
        return true;
    }
    // With the closing parenthesis confirmed as the last character, the length open + 2 subtracted
    // below cannot exceed the text's size; "rgb()" leaves an empty argument list, which is then
    // refused.
    if (lower.back() != u')')
        return false;
    // The name and the arguments are views into the local lowered string, which outlives the call
    // they are passed to. Trimming also admits a space before the parenthesis.
    const std::u16string_view name = TrimCss(std::u16string_view(lower).substr(0, open));
    if (name != u"rgb" && name != u"rgba" && name != u"hsl" && name != u"hsla")
        return false;
    return ParseColorFunction(name, std::u16string_view(lower).substr(open + 1, lower.size() - open - 2), color);
}
} // namespace VectorGraphics
