/*
 * Looks shaders up on demand into static slots and registers those slots as static fields of a
 * run-time class.
 */
#include "Libraries/VectorGraphics/SVGShaderSet.h"

#include "Libraries/VectorGraphics/VectorGraphicsImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/String.h"

namespace VectorGraphics
{
NorvaEngine::Shader* SVGShaderSet::s_Shaders[kSlotCount] = {};

NorvaEngine::Shader* SVGShaderSet::Get(Slot slot)
{
    NorvaEngine::Shader*& shader = s_Shaders[slot];
    // The engine's equality also counts a destroyed object as null, which a plain pointer test
    // would miss.
    if (NorvaEngine::Object::op_Equality(shader, nullptr))
        shader = NorvaEngine::Shader::Find(trx::String::FromUtf8(kNames[slot]));
    return shader;
}

void RegisterShaderSet()
{
    // Same order as the Slot enum: entry i names s_Shaders[i], so a slot added or moved there has
    // to be added or moved here too.
    static const char* const kFields[SVGShaderSet::kSlotCount] = {"gradientBlend2", "gradientTransparent", "gradientBlend3", "gradientOpaque",
                                                                  "solidBlend2",    "solidTransparent",    "solidBlend3",    "solidOpaque",
                                                                  "generalOpaque",  "generalTransparent"};
    auto builder = trx::RegisterClass<SVGShaderSet>(kVectorGraphicsImageName, "VectorGraphics", "SVGShaderSet");
    for (int32_t i = 0; i < SVGShaderSet::kSlotCount; ++i)
        builder.StaticField(kFields[i], &SVGShaderSet::s_Shaders[i], trx::kFieldPrivate);
}
} // namespace VectorGraphics
