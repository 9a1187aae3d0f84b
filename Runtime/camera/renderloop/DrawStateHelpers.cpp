/*
 * Puts per-draw state into the caller's keyword set and the device's built-in vectors, so items
 * batched under the old state must be flushed first.
 */
#include "Runtime/camera/renderloop/DrawStateHelpers.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/shaders/ShaderKeywords.h"

void SetLODFadeKeywords(ShaderKeywordSet& keywords, uint32_t fadeBits)
{
    // Clearing both first leaves at most one on; fadeBits 0 or 2 leaves neither.
    keywords.Disable(DrawKeywords::kLODFadePercentage);
    keywords.Disable(DrawKeywords::kLODFadeCrossfade);
    if (fadeBits == 3)
        keywords.Enable(DrawKeywords::kLODFadePercentage);
    else if (fadeBits == 1)
        keywords.Enable(DrawKeywords::kLODFadeCrossfade);
}

void SetWorldTransformSign(bool oddNegativeScale)
{
    // Set at every change of batch: the slot is looked up by name once.
    static const int index = [] {
        InitBuiltinShaderParamNames();
        int found = -1;
        return FindBuiltinVectorParam("norva_WorldTransformParams", &found) ? found : -1;
    }();
    // An unknown name stays -1 and writes nothing; x, y and z are kept.
    if (IsGfxDeviceCreated() && index >= 0)
        GetGfxDevice().GetBuiltinVectors()[index].w = oddNegativeScale ? -1.0f : 1.0f;
}
