#pragma once
// SVGShaderSet: the one place that knows which shaders draw vector art. Each
// of its ten shaders is found by its fixed name on first use and kept; a
// shader that is missing or was destroyed is looked up again.
#include "Libraries/NorvaEngine/Rendering.h"

namespace VectorGraphics
{
class SVGShaderSet : public trx::Object
{
public:
    enum Slot : int32_t
    {
        kGradientBlend2 = 0,
        kGradientTransparent,
        kGradientBlend3,
        kGradientOpaque,
        kSolidBlend2,
        kSolidTransparent,
        kSolidBlend3,
        kSolidOpaque,
        kGeneralOpaque,
        kGeneralTransparent,
        kSlotCount
    };
    static constexpr const char* kNames[kSlotCount] = {
        "Vector Graphics/Gradient Blend 2", "Vector Graphics/Gradient Transparent", "Vector Graphics/Gradient Blend 3",
        "Vector Graphics/Gradient Opaque",  "Vector Graphics/Solid Blend 2",         "Vector Graphics/Solid Transparent",
        "Vector Graphics/Solid Blend 3",    "Vector Graphics/Solid Opaque",          "Vector Graphics/General Opaque",
        "Vector Graphics/General Transparent"};

    static NorvaEngine::Shader* Get(Slot slot);
    static NorvaEngine::Shader* get_gradientBlend2Shader() { return Get(kGradientBlend2); }
    static NorvaEngine::Shader* get_gradientTransparentShader() { return Get(kGradientTransparent); }
    static NorvaEngine::Shader* get_gradientBlend3Shader() { return Get(kGradientBlend3); }
    static NorvaEngine::Shader* get_gradientOpaqueShader() { return Get(kGradientOpaque); }
    static NorvaEngine::Shader* get_solidBlend2Shader() { return Get(kSolidBlend2); }
    static NorvaEngine::Shader* get_solidTransparentShader() { return Get(kSolidTransparent); }
    static NorvaEngine::Shader* get_solidBlend3Shader() { return Get(kSolidBlend3); }
    static NorvaEngine::Shader* get_solidOpaqueShader() { return Get(kSolidOpaque); }
    static NorvaEngine::Shader* get_generalOpaqueShader() { return Get(kGeneralOpaque); }
    static NorvaEngine::Shader* get_generalTransparentShader() { return Get(kGeneralTransparent); }

    // The slots, rooted through the class's static fields.
    static NorvaEngine::Shader* s_Shaders[kSlotCount];
};

void RegisterShaderSet();
} // namespace VectorGraphics
