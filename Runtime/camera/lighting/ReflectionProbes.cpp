#include "Runtime/camera/lighting/ReflectionProbes.h"

#include <limits>

#include "Runtime/GfxDevice/BuiltinTextures.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/textures/Texture.h"

namespace
{
ReflectionProbes* gReflectionProbes = nullptr;
const int32_t kLinearColorSpace = 1;
} // namespace

void ReflectionProbes::SetDefaultReflection(InstanceID texture, float intensity)
{
    m_DefaultReflection = texture;
    m_DefaultIntensity = intensity;
}

void ReflectionProbes::RebuildProbeData()
{
    Object* object = ResolvePPtrInstanceID(m_DefaultReflection);
    const Texture* texture = object != nullptr && object->Is<Texture>() ? static_cast<Texture*>(object) : nullptr;
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    ReflectionProbeEntry entry;
    const float inf = std::numeric_limits<float>::infinity();
    entry.bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(inf, inf, inf));
    if (texture != nullptr)
    {
        entry.textureID = int32_t(texture->GetTextureID().m_ID);
        entry.hdrDecode = GetTextureDecodeValuesWithIntensity(texture->GetUsageMode(), linear && texture->GetStoredColorSpace() != 0, false,
                                                              m_DefaultIntensity);
    }
    else
    {
        entry.textureID = int32_t(GetBuiltinBlackCubeTextureID().m_ID);
        // The values for no texture.
        entry.hdrDecode = GetTextureDecodeValuesWithIntensity(-1, false, false, m_DefaultIntensity);
    }
    m_Default.entries[0] = m_Default.entries[1] = entry;
    m_Default.blendFactor = 0.0f;
}

ReflectionProbes* GetReflectionProbes()
{
    return gReflectionProbes;
}

void CreateReflectionProbes()
{
    if (gReflectionProbes == nullptr)
        gReflectionProbes = NORVA_NEW(ReflectionProbes, kMemRenderer)();
}

void DestroyReflectionProbes()
{
    if (gReflectionProbes != nullptr)
        NORVA_DELETE(gReflectionProbes, kMemRenderer);
    gReflectionProbes = nullptr;
}
