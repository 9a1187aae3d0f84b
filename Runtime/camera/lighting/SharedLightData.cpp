/*
 * Derives the values rendering needs from a light's settings, judges and ranks lights, and owns
 * the process-wide light list. Precalc fills the derived fields from the inputs.
 * FindMainDirectionalLight filters the list by type, and by IsLightUsable when asked, then ranks
 * what is left through FindBrightestLightIndex. Command buffers belong to a single light: copying
 * a light copies its set, and the destructor deletes it.
 */
#include "Runtime/camera/lighting/SharedLightData.h"

#include <algorithm>
#include <cmath>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/GfxDevice/RenderingCommandBuffer.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/textures/Texture.h"

namespace
{
dynamic_array<SharedLightData*>* s_LightList = nullptr;
} // namespace

// The shared-object base is default-built, so the copy does not take over other's references. It
// gets its own command buffer set because both destructors delete theirs; a shared pointer would
// be deleted twice.
SharedLightData::SharedLightData(const SharedLightData& other)
    : ThreadSharedObject(), SharedLightSettings(other),
      m_CommandBuffers(other.m_CommandBuffers != nullptr ? NORVA_NEW(RenderEventCommandBuffers, kMemRenderer)(*other.m_CommandBuffers) : nullptr)
{
}

SharedLightData::~SharedLightData()
{
    if (m_CommandBuffers != nullptr)
        NORVA_DELETE(m_CommandBuffers, kMemRenderer);
}

RenderEventCommandBuffers& SharedLightData::GetCommandBuffers()
{
    if (m_CommandBuffers == nullptr)
        m_CommandBuffers = NORVA_NEW(RenderEventCommandBuffers, kMemRenderer)(kLightEventCount);
    return *m_CommandBuffers;
}

ParticleLightNode* ParticleLightNode::Create(const SharedLightData& templateLight, MemoryLabel label)
{
    ParticleLightNode* node = NORVA_NEW(ParticleLightNode, label)(templateLight);
    // The copied settings still hold the template's ID, so it is replaced here. The derived fields
    // are copied too and describe the template's place and colour until Precalc runs on the node.
    node->instanceID = AllocateRuntimeInstanceID();
    return node;
}

void SharedLightData::Precalc()
{
    hasCookie = ResolvePPtrInstanceID(cookie) != nullptr;
    linearColor = ColorRGBAf(GammaToLinearSpace(intensity * color.r), GammaToLinearSpace(intensity * color.g), GammaToLinearSpace(intensity * color.b),
                             intensity * color.a);
    // Half the cone angle in radians: the default 30 degrees gives about 0.262, so the cotangent
    // is about 3.73 and the inverse cosine about 1.035.
    const float h = spotAngle * 0.5f / 360.0f * 2.0f * 3.14159265f;
    cotanHalfSpotAngle = std::cos(h) / std::sin(h);
    invCosHalfSpotAngle = 1.0f / std::cos(h);
    CalculateVertexLightData(vertexLightData);
    // The distance at which intensity / (1 + d^2) falls to 0.005, scaled by half the longer side.
    // Intensity 1 with sides of 1 gives sqrt(199) * 0.5, about 7.05.
    areaRange = std::sqrt(intensity / 0.005f - 1.0f) * std::max(areaSize[0], areaSize[1]) * 0.5f;
}

void SharedLightData::CalculateVertexLightData(VertexLightData& out) const
{
    const bool linear = GetActiveColorSpace() == 1;
    ColorRGBAf c(intensity * color.r, intensity * color.g, intensity * color.b, intensity * color.a);
    if (linear)
        c = ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
    out.color = c;
    out.range = GetReach();
    out.type = type;
    const Vector3f position = GetPosition();
    const Vector3f forward = GetForward();
    switch (type)
    {
        case kLightSpot:
            out.position = Vector4f(position.x, position.y, position.z, 1.0f);
            out.spotDirection = Vector4f(forward.x, forward.y, forward.z, 0.0f);
            out.attenuation = 25.0f / (range * range);
            out.spotAngle = spotAngle;
            break;
        case kLightDirectional:
            // The forward axis goes into position, with w 0 instead of the 1 that placed lights
            // use; attenuation is 0 as there is no distance to fall off over.
            out.position = Vector4f(forward.x, forward.y, forward.z, 0.0f);
            out.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
            out.attenuation = 0.0f;
            out.spotAngle = -1.0f;
            break;
        case kLightPoint:
            out.position = Vector4f(position.x, position.y, position.z, 1.0f);
            out.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
            out.attenuation = 25.0f / (range * range);
            out.spotAngle = -1.0f;
            break;
        // Colour, range and type are already written; the other four fields keep what out held
        // before, as they do for an unknown type.
        case kLightArea:
            break;
        default:
            ErrorStringObject("Unsupported light type", instanceID);
            break;
    }
}

void FillTextureBindingRecord(TextureBindingRecord& record, const Texture* texture)
{
    if (texture == nullptr)
    {
        record.textureID = TextureID();
        return;
    }
    record.textureID = texture->GetTextureID();
    record.dimension = texture->GetDimension();
    record.auxiliary = 0;
    const float width = float(texture->GetDataWidth());
    const float height = float(texture->GetDataHeight());
    record.texelSize = Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), width, height);
    const bool linear = GetActiveColorSpace() == 1;
    record.hdrDecode = GetTextureDecodeValues(texture->GetUsageMode(), linear && texture->GetStoredColorSpace() != 0);
}

bool IsLightUsable(const SharedLightData& light, uint32_t cullingMask)
{
    if (light.type == kLightArea)
        return false;
    // A light with a baked index passes only if its bake type is mixed; with an index of -1 the
    // type does not matter.
    if (light.bakedIndex >= 0 && light.bakeType != kLightBakeMixed)
        return false;
    if ((cullingMask & light.cullingMask) == 0)
        return false;
    if (light.intensity < 0.001f)
        return false;
    if (light.type == kLightPoint && light.range < 1e-8f)
        return false;
    if (light.type == kLightSpot && (light.range < 0.001f || light.spotAngle < 0.001f))
        return false;
    return true;
}

float GetLightImportance(const SharedLightData& light)
{
    return light.intensity * (0.3f * light.color.r + 0.59f * light.color.g + 0.11f * light.color.b);
}

int FindBrightestLightIndex(const SharedLightData* const* lights, int count)
{
    int found = -1;
    // Starting below 0 lets a light of zero importance still be found. With shadows an importance
    // of 1 counts as 16 and so beats an unshadowed 10.
    float best = -1.0f;
    for (int i = 0; i < count; ++i)
    {
        float value = GetLightImportance(*lights[i]);
        if (lights[i]->shadowType != 0)
            value *= 16.0f;
        if (lights[i]->renderMode != kLightRenderNotImportant && value > best)
        {
            found = i;
            best = value;
        }
    }
    return found;
}

void CreateLightList()
{
    if (s_LightList == nullptr)
        s_LightList = NORVA_NEW(dynamic_array<SharedLightData*>, kMemRenderer)(kMemRenderer);
}

void DestroyLightList()
{
    // The list holds plain pointers, so the lights themselves are not released. Clearing the
    // pointer afterwards lets CreateLightList build a new list.
    NORVA_DELETE(s_LightList, kMemRenderer);
    s_LightList = nullptr;
}

dynamic_array<SharedLightData*>* GetLightList()
{
    return s_LightList;
}

SharedLightData* FindMainDirectionalLight(bool usableOnly)
{
    if (s_LightList == nullptr)
        return nullptr;
    dynamic_array<const SharedLightData*> directional(kMemTempAlloc);
    for (SharedLightData* light : *s_LightList)
        if (light->type == kLightDirectional && (!usableOnly || IsLightUsable(*light, 0xFFFFFFFFu)))
            directional.push_back(light);
    // The index counts within the filtered array, not the scene list. It is -1 when that array is
    // empty or holds only lights marked not important.
    const int index = FindBrightestLightIndex(directional.data(), int(directional.size()));
    return index >= 0 ? const_cast<SharedLightData*>(directional[size_t(index)]) : nullptr;
}
