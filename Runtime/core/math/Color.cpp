/*
 * Turns colour text, either a name from a fixed table or # with hex digits, into an 8-bit RGBA
 * colour, and converts single float channels between gamma and linear space. The parser chooses
 * between the two notations by the first character. The conversions are independent of it; they
 * follow the sRGB curve up to 1 and a plain power above.
 */
#include "Runtime/core/math/Color.h"

#include <cmath>

namespace
{
struct NamedColor
{
    const char* name;
    ColorRGBA32 color;
};

// Searched in this order; the first equal name wins.
const NamedColor kNamedColors[] = {
    {"red", ColorRGBA32(0xff, 0x00, 0x00, 0xff)},
    {"cyan", ColorRGBA32(0x00, 0xff, 0xff, 0xff)},
    {"blue", ColorRGBA32(0x00, 0x00, 0xff, 0xff)},
    {"darkblue", ColorRGBA32(0x00, 0x00, 0xa0, 0xff)},
    {"lightblue", ColorRGBA32(0xad, 0xd8, 0xe6, 0xff)},
    {"purple", ColorRGBA32(0x80, 0x00, 0x80, 0xff)},
    {"yellow", ColorRGBA32(0xff, 0xff, 0x00, 0xff)},
    {"lime", ColorRGBA32(0x00, 0xff, 0x00, 0xff)},
    {"fuchsia", ColorRGBA32(0xff, 0x00, 0xff, 0xff)},
    {"white", ColorRGBA32(0xff, 0xff, 0xff, 0xff)},
    {"silver", ColorRGBA32(0xc0, 0xc0, 0xc0, 0xff)},
    {"grey", ColorRGBA32(0x80, 0x80, 0x80, 0xff)},
    {"black", ColorRGBA32(0x00, 0x00, 0x00, 0xff)},
    {"orange", ColorRGBA32(0xff, 0xa5, 0x00, 0xff)},
    {"brown", ColorRGBA32(0xa5, 0x2a, 0x2a, 0xff)},
    {"maroon", ColorRGBA32(0x80, 0x00, 0x00, 0xff)},
    {"green", ColorRGBA32(0x00, 0x80, 0x00, 0xff)},
    {"olive", ColorRGBA32(0x80, 0x80, 0x00, 0xff)},
    {"navy", ColorRGBA32(0x00, 0x00, 0x80, 0xff)},
    {"teal", ColorRGBA32(0x00, 0x80, 0x80, 0xff)},
    {"aqua", ColorRGBA32(0x00, 0xff, 0xff, 0xff)},
    {"magenta", ColorRGBA32(0xff, 0x00, 0xff, 0xff)},
};

char ToLowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only text is lowered, so names in the table must be lower case. Testing for the end of name
// first stops a longer text from reading past it.
bool EqualsIgnoringAsciiCase(const std::string& text, const char* name)
{
    size_t i = 0;
    for (; i < text.size(); ++i)
    {
        if (name[i] == '\0' || ToLowerAscii(text[i]) != name[i])
            return false;
    }
    return name[i] == '\0';
}

int HexDigitValue(char c)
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

bool ParseHtmlColor(const std::string& text, ColorRGBA32& out)
{
    // Callers get opaque white whenever parsing fails, as result is copied to out only at the end.
    out = ColorRGBA32(0xff, 0xff, 0xff, 0xff);
    if (text.empty() || text[0] != '#')
    {
        for (const NamedColor& named : kNamedColors)
        {
            if (EqualsIgnoringAsciiCase(text, named.name))
            {
                out = named.color;
                return true;
            }
        }
        return false;
    }

    const size_t length = text.size();
    // At most eight digits pass, which keeps the loop below within the array.
    if (length < 2 || length > 9)
        return false;
    int digits[8];
    for (size_t i = 1; i < length; ++i)
    {
        digits[i - 1] = HexDigitValue(text[i]);
        if (digits[i - 1] < 0)
            return false;
    }

    int pairs[4];
    int pairCount;
    if (length == 4 || length == 5)
    {
        // Short forms: every digit stands for itself twice (f -> ff).
        pairCount = static_cast<int>(length) - 1;
        for (int i = 0; i < pairCount; ++i)
            pairs[i] = digits[i] * 16 + digits[i];
    }
    else if (length == 7 || length == 9)
    {
        pairCount = static_cast<int>(length - 1) / 2;
        // For #ff8000 the pairs are 15 * 16 + 15 = 255, 8 * 16 + 0 = 128 and 0.
        for (int i = 0; i < pairCount; ++i)
            pairs[i] = digits[2 * i] * 16 + digits[2 * i + 1];
    }
    else
    {
        return false;
    }

    // Three channels mean an opaque colour; a fourth replaces the alpha.
    ColorRGBA32 result(static_cast<uint8_t>(pairs[0]), static_cast<uint8_t>(pairs[1]), static_cast<uint8_t>(pairs[2]), 0xff);
    if (pairCount == 4)
        result.a = static_cast<uint8_t>(pairs[3]);
    out = result;
    return true;
}

// Gamma 0.5 becomes about 0.214. Negative input takes the straight part and stays negative, while
// LinearToGammaSpace returns 0 for it.
float GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 2.2f);
}

// The exponents are 1 / 2.4 and 1 / 2.2, undoing those of GammaToLinearSpace: linear 0.5 becomes
// about 0.735.
float LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return 12.92f * value;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.41666667f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 0.45454547f);
}
