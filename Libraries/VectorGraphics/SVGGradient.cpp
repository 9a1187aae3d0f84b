/*
 * Turns colour and alpha keys into a ramp that can be sampled at any t, and gives each ramp a text
 * key by which equal ramps are recognised. New stores the arrays and calls Prepare, which replaces
 * them with sorted copies and builds the text; Evaluate relies on that order when it looks for the
 * keys around t. AverageColor samples through Evaluate, and Clone goes through New again. Code
 * that changes the key arrays later has to call Prepare once more, or the order and the key text
 * no longer fit them.
 */
#include "Libraries/VectorGraphics/SVGGradient.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Libraries/VectorGraphics/VectorGraphicsImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"

namespace VectorGraphics
{
using NorvaEngine::Color32;
using NorvaEngine::Mathf;

namespace
{
// Stable, so keys at equal times keep the order they were given in.
template<class Key>
trx::Array<Key>* SortedCopy(trx::Array<Key>* keys)
{
    // Sorting a copy leaves the caller's array in its own order, and later changes to that array
    // do not reach the gradient.
    auto* copy = trx::Array<Key>::New(keys->Length());
    std::copy(keys->Data(), keys->Data() + keys->Length(), copy->Data());
    std::stable_sort(copy->Data(), copy->Data() + copy->Length(), [](const Key& a, const Key& b) { return a.time < b.time; });
    return copy;
}

// The time as a whole number of 999ths, halves to even.
int32_t KeyTime(float time)
{
    // A time of 0.5 gives 499.5 and so 500. Times that round to the same step write the same key
    // text, so ramps that differ by less than a step can count as equal.
    return Mathf::RoundToInt(time * 999.0f);
}

std::string FormatNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.6g", value);
    return text;
}

std::string HexOf(Color32 color)
{
    char text[8];
    // The colour's own alpha is left out: Evaluate takes alpha from the alpha keys alone, so it
    // cannot change the ramp. Six digits and the terminator fit the eight bytes.
    std::snprintf(text, sizeof(text), "%02X%02X%02X", color.r, color.g, color.b);
    return text;
}

// The index of the key nearest t: scanned from the first key while the
// distance does not grow, so the later of two equally near keys wins.
template<class Key>
int32_t NearestKey(const Key* keys, int32_t count, float t)
{
    // Needs at least one key, and keys sorted by time: the scan stops at the first growing
    // distance, which in unsorted keys could come before the nearest one.
    int32_t nearest = 0;
    float best = std::fabs(keys[0].time - t);
    for (int32_t i = 1; i < count; ++i)
    {
        const float distance = std::fabs(keys[i].time - t);
        if (!(distance <= best))
            break;
        nearest = i;
        best = distance;
    }
    return nearest;
}

// The pair of keys around t and the factor between them; first == second
// when t sits on the nearest key.
template<class Key>
void Bracket(const Key* keys, int32_t count, float t, int32_t& first, int32_t& second, float& factor)
{
    // With keys at 0.2 and 0.6 and t = 0.3, the nearest is key 0 and t lies after it, so the pair
    // is 0 and 1 and the factor is 0.1 / 0.4 = 0.25.
    const int32_t k = NearestKey(keys, count, t);
    first = second = k;
    factor = 0.0f;
    if (t < keys[k].time)
        first = std::max(k - 1, 0);
    else if (t > keys[k].time)
        second = std::min(k + 1, count - 1);
    else
        return;
    // Before the first key or after the last one the clamped indices make both ends the same key.
    // The span is then 0, and the test avoids the division and holds the end key's value.
    const float span = keys[second].time - keys[first].time;
    factor = span != 0.0f ? Mathf::Clamp01((t - keys[first].time) / span) : 0.0f;
}

int32_t HexPair(const std::u16string& text, size_t start)
{
    // The caller guarantees two units from start on. Units outside ASCII become '?', which is no
    // digit and so turns the whole pair into 0.
    std::string pair;
    for (size_t i = start; i < start + 2; ++i)
        pair += char(text[i] < 128 ? text[i] : '?');
    // Surrounding whitespace is accepted, anything else gives 0.
    const size_t begin = pair.find_first_not_of(" \t\r\n");
    const size_t end = pair.find_last_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return 0;
    const std::string digits = pair.substr(begin, end - begin + 1);
    int32_t value = 0;
    for (char c : digits)
    {
        int32_t digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return 0;
        // "1f" gives 1 * 16 + 15 = 31, and " 7" gives 7 because the blank was trimmed.
        value = value * 16 + digit;
    }
    return value;
}
} // namespace

SVGGradient* SVGGradient::New(trx::Array<SVGColorKey>* colorKeys, trx::Array<SVGAlphaKey>* alphaKeys)
{
    if (colorKeys == nullptr)
        trx::RaiseArgumentNullException("colorKeys");
    if (alphaKeys == nullptr)
        trx::RaiseArgumentNullException("alphaKeys");
    auto* gradient = trx::New<SVGGradient>();
    gradient->colorKeys = colorKeys;
    gradient->alphaKeys = alphaKeys;
    gradient->Prepare();
    return gradient;
}

void SVGGradient::Prepare()
{
    if (colorKeys == nullptr || alphaKeys == nullptr)
        return;
    colorKeys = SortedCopy(colorKeys);
    alphaKeys = SortedCopy(alphaKeys);
    // No alpha keys means fully opaque. The two keys are put in before the text is built, so such
    // a ramp gets the same key as one that spells them out.
    if (alphaKeys->Length() == 0)
    {
        alphaKeys = trx::Array<SVGAlphaKey>::New(2);
        alphaKeys->Data()[0] = SVGAlphaKey::Make(1.0f, 0.0f);
        alphaKeys->Data()[1] = SVGAlphaKey::Make(1.0f, 1.0f);
    }
    // White at 0 and 1 with full alpha reads "g;c0FFFFFF;c999FFFFFF;a0=1;a999=1". The text is
    // built from the sorted copies, so the order in which keys at different times were given does
    // not matter.
    std::string text = "g";
    for (int32_t i = 0; i < colorKeys->Length(); ++i)
        text += ";c" + std::to_string(KeyTime(colorKeys->Data()[i].time)) + HexOf(colorKeys->Data()[i].color);
    for (int32_t i = 0; i < alphaKeys->Length(); ++i)
        text += ";a" + std::to_string(KeyTime(alphaKeys->Data()[i].time)) + "=" + FormatNumber(alphaKeys->Data()[i].alpha);
    key = trx::String::FromUtf8(text);
}

Color32 SVGGradient::Evaluate(float t)
{
    // A NaN parameter reads as the start of the ramp.
    t = std::isnan(t) ? 0.0f : Mathf::Clamp01(t);
    // Opaque black stands when there are no colour keys. Its alpha, like that of any colour key,
    // is replaced at the end.
    Color32 color{0, 0, 0, 255};
    const int32_t colorCount = colorKeys != nullptr ? colorKeys->Length() : 0;
    if (colorCount == 1)
        color = colorKeys->Data()[0].color;
    else if (colorCount > 1)
    {
        int32_t first = 0, second = 0;
        float factor = 0.0f;
        Bracket(colorKeys->Data(), colorCount, t, first, second, factor);
        const Color32 a = colorKeys->Data()[first].color, b = colorKeys->Data()[second].color;
        // Colour channels are cut down to a whole number while alpha below is rounded: halfway
        // from 0 to 255 gives 127 here, but an alpha of 0.5 gives 128.
        auto channel = [factor](uint8_t from, uint8_t to) { return uint8_t(float(from) + (float(to) - float(from)) * factor); };
        color = {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a)};
    }
    const int32_t alphaCount = alphaKeys != nullptr ? alphaKeys->Length() : 0;
    int32_t alpha = 255;
    if (alphaCount == 1)
        alpha = Mathf::RoundToInt(alphaKeys->Data()[0].alpha * 255.0f);
    else if (alphaCount > 1)
    {
        int32_t first = 0, second = 0;
        float factor = 0.0f;
        Bracket(alphaKeys->Data(), alphaCount, t, first, second, factor);
        const float a = alphaKeys->Data()[first].alpha, b = alphaKeys->Data()[second].alpha;
        alpha = Mathf::RoundToInt((a + (b - a) * factor) * 255.0f);
    }
    color.a = uint8_t(uint32_t(alpha) & 0xffu);
    return color;
}

Color32 SVGGradient::AverageColor(int32_t samples)
{
    if (samples <= 0)
        return {0, 0, 0, 0};
    double sum[4] = {0, 0, 0, 0};
    // The samples include both ends: five of them are taken at t = 0, 0.25, 0.5, 0.75 and 1. Each
    // channel is averaged by itself, so colours are not weighted by their alpha.
    for (int32_t i = 0; i < samples; ++i)
    {
        // One sample is the ramp's start.
        const Color32 c = Evaluate(samples > 1 ? float(i) / float(samples - 1) : 0.0f);
        sum[0] += c.r;
        sum[1] += c.g;
        sum[2] += c.b;
        sum[3] += c.a;
    }
    auto channel = [samples](double total) { return uint8_t(Mathf::Clamp(Mathf::RoundToInt(float(total / samples)), 0, 255)); };
    return {channel(sum[0]), channel(sum[1]), channel(sum[2]), channel(sum[3])};
}

bool SVGGradient::IsValid()
{
    // Prepare fills in empty alpha keys, so a gradient fresh from New fails this only when it has
    // no colour keys.
    return colorKeys != nullptr && alphaKeys != nullptr && colorKeys->Length() > 0 && alphaKeys->Length() > 0;
}

SVGGradient* SVGGradient::Clone()
{
    if (colorKeys == nullptr || alphaKeys == nullptr)
        return nullptr;
    // New sorts into fresh arrays, so the clone shares no key array with this gradient. The atlas
    // numbers are carried over, and the clone points at the same strip without being registered
    // itself.
    SVGGradient* copy = New(colorKeys, alphaKeys);
    copy->key = key;
    copy->atlasIndex = atlasIndex;
    copy->atlasPage = atlasPage;
    copy->useCount = useCount;
    return copy;
}

trx::String* SVGGradient::ToText()
{
    char head[160];
    std::snprintf(head, sizeof(head), "SVGGradient key %s valid %s index %d page %d uses %d", key != nullptr ? key->ToUtf8().c_str() : "(none)",
                  IsValid() ? "true" : "false", atlasIndex, atlasPage, useCount);
    std::string text = head;
    if (colorKeys != nullptr)
    {
        text += " colours:";
        for (int32_t i = 0; i < colorKeys->Length(); ++i)
        {
            // The last two digits are the colour key's own alpha, shown here although neither the
            // key text nor Evaluate uses it.
            const SVGColorKey& k = colorKeys->Data()[i];
            char entry[64];
            std::snprintf(entry, sizeof(entry), " (%g, #%s%02X)", double(k.time), HexOf(k.color).c_str(), k.color.a);
            text += std::string(entry) + ",";
        }
    }
    if (alphaKeys != nullptr)
    {
        text += " alphas:";
        for (int32_t i = 0; i < alphaKeys->Length(); ++i)
        {
            char entry[64];
            std::snprintf(entry, sizeof(entry), " (%g, %g)", double(alphaKeys->Data()[i].time), double(alphaKeys->Data()[i].alpha));
            text += std::string(entry) + ",";
        }
    }
    return trx::String::FromUtf8(text);
}

trx::String* SVGGradient::ColorToHex(Color32 color)
{
    return trx::String::FromUtf8(HexOf(color));
}

NorvaEngine::Color SVGGradient::HexToColor(trx::String* text)
{
    if (text == nullptr)
        trx::RaiseArgumentNullException("hex");
    const std::u16string units(text->Chars(), size_t(text->Length()));
    if (units.size() < 6)
        trx::RaiseException("System", "ArgumentOutOfRangeException", "A colour needs six hexadecimal digits.");
    // "FF8000" gives 1, 128 / 255 and 0, with alpha fixed at 1. Units after the sixth are ignored,
    // and a leading '#' is not skipped: it would spoil the first pair and shift the others.
    return {float(HexPair(units, 0)) / 255.0f, float(HexPair(units, 2)) / 255.0f, float(HexPair(units, 4)) / 255.0f, 1.0f};
}

void RegisterGradientClasses()
{
    using trx::RegisterClass;
    // The two key structs hold plain numbers only and are marked pointer-free. SVGGradient holds
    // references to its arrays and its text, so it must not carry that mark.
    RegisterClass<SVGColorKey>(kVectorGraphicsImageName, "VectorGraphics", "SVGColorKey")
        .Flags(trx::kTypeSerializable)
        .PointerFree()
        .Field("time", &SVGColorKey::time)
        .Field("color", &SVGColorKey::color);
    RegisterClass<SVGAlphaKey>(kVectorGraphicsImageName, "VectorGraphics", "SVGAlphaKey")
        .Flags(trx::kTypeSerializable)
        .PointerFree()
        .Field("time", &SVGAlphaKey::time)
        .Field("alpha", &SVGAlphaKey::alpha);
    RegisterClass<SVGGradient>(kVectorGraphicsImageName, "VectorGraphics", "SVGGradient")
        .Flags(trx::kTypeSerializable)
        .Field("colorKeys", &SVGGradient::colorKeys)
        .Field("alphaKeys", &SVGGradient::alphaKeys)
        .Field("key", &SVGGradient::key)
        .Field("atlasIndex", &SVGGradient::atlasIndex)
        .Field("atlasPage", &SVGGradient::atlasPage)
        .Field("useCount", &SVGGradient::useCount);
}
} // namespace VectorGraphics
