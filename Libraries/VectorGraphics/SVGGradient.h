#pragma once
// SVGGradient: one colour ramp of the vector art, its colour and alpha keys
// along t in [0, 1], the key text that identifies ramps with the same keys,
// and the strip it occupies in the gradient atlas (SVGGradientAtlas writes
// the index, the page and the use count).
#include <cstdint>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Object.h"

namespace trx
{
class String;
}

namespace VectorGraphics
{
struct SVGColorKey
{
    float time = 0.0f;
    NorvaEngine::Color32 color;

    static SVGColorKey Make(NorvaEngine::Color32 color, float time) { return {time, color}; }
};

struct SVGAlphaKey
{
    float time = 0.0f;
    float alpha = 1.0f;

    static SVGAlphaKey Make(float alpha, float time) { return {time, alpha}; }
};

class SVGGradient : public trx::Object
{
public:
    trx::Array<SVGColorKey>* colorKeys = nullptr;
    trx::Array<SVGAlphaKey>* alphaKeys = nullptr;
    trx::String* key = nullptr;
    int32_t atlasIndex = 0;
    int32_t atlasPage = 0;
    int32_t useCount = 0;

    // Both arrays must be present (null raises ArgumentNullException).
    static SVGGradient* New(trx::Array<SVGColorKey>* colorKeys, trx::Array<SVGAlphaKey>* alphaKeys);

    trx::String* get_key() { return key; }
    NorvaEngine::Color32 Evaluate(float t);
    NorvaEngine::Color32 AverageColor(int32_t samples);
    bool IsValid();
    // Null when a key array is absent.
    SVGGradient* Clone();
    trx::String* ToText();

    static trx::String* ColorToHex(NorvaEngine::Color32 color);
    // The first six characters as three hexadecimal pairs; a shorter text raises.
    static NorvaEngine::Color HexToColor(trx::String* text);

    // Sorts the keys and rebuilds the key text (construction, and stored
    // gradients after they are read).
    void Prepare();
};

void RegisterGradientClasses();
} // namespace VectorGraphics
