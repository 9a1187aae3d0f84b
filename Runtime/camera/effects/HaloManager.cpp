#include "Runtime/camera/effects/HaloManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/effects/EffectsCommon.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/meshes/VertexFormat.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"

namespace
{
HaloManager* gHaloManager = nullptr;
// Position, colour and one texture coordinate.
StaticVertexFormat gHaloVertexFormat(kEffectsVertexChannels);
Material* gHaloMaterial = nullptr;

uint8_t ToLinearByte(uint8_t value)
{
    return ColorRGBA32::FloatToByte(GammaToLinearSpace(value / 255.0f));
}
} // namespace

HaloManager::HaloManager() : m_Entries(kMemRenderer)
{
}

int32_t HaloManager::AddHalo()
{
    HaloEntry entry;
    entry.handle = m_Entries.empty() ? 1 : m_Entries.back().handle + 1;
    m_Entries.push_back(entry);
    return entry.handle;
}

void HaloManager::DeleteHalo(int32_t handle)
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].handle != handle)
            continue;
        m_Entries.erase(m_Entries.begin() + i);
        return;
    }
}

HaloEntry* HaloManager::Find(int32_t handle)
{
    for (HaloEntry& entry : m_Entries)
        if (entry.handle == handle)
            return &entry;
    return nullptr;
}

ColorRGBA32 FadeHaloColor(ColorRGBA32 color, float z, float size)
{
    if (!(z > -2.0f * size))
        return color;
    const int32_t k = int32_t(std::floor(-255.0f * z / size - 255.0f + 0.5f)) + 1;
    const uint32_t factor = uint32_t(std::clamp(k, 0, 256));
    color.r = uint8_t((color.r * factor) >> 8);
    color.g = uint8_t((color.g * factor) >> 8);
    color.b = uint8_t((color.b * factor) >> 8);
    color.a = uint8_t((color.a * factor) >> 8);
    return color;
}

void BuildHaloVertices(const Vector3f& p, float s, ColorRGBA32 color, bool linearColorSpace, HaloVertex out[kHaloVertexCount])
{
    color = FadeHaloColor(color, p.z, s);
    if (linearColorSpace)
    {
        color.r = ToLinearByte(color.r);
        color.g = ToLinearByte(color.g);
        color.b = ToLinearByte(color.b);
    }
    // Rim points: L, BL, B, BR, R, TR, T, TL, with their texture coordinates.
    static const float kRim[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    const HaloVertex centre{Vector3f(p.x, p.y, p.z + s * 0.333f), color, Vector2f(0.5f, 0.5f)};
    int n = 0;
    out[n++] = centre;
    for (int i = 0; i <= 8; ++i)
    {
        const float* rim = kRim[i % 8];
        out[n++] = centre;
        out[n++] = HaloVertex{Vector3f(p.x + rim[0] * s, p.y + rim[1] * s, p.z), color, Vector2f((rim[0] + 1.0f) * 0.5f, (rim[1] + 1.0f) * 0.5f)};
    }
    out[n++] = centre;
    out[n++] = centre;
}

void HaloManager::RenderHalos(const CameraCullingData& culling, const Matrix4x4f& worldToCamera, uint32_t cullingMask)
{
    if (m_Entries.empty() || culling.replacementShader != nullptr)
        return;
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return;
    SetupCustomRenderPathMaterial(settings->m_LightHalo, gHaloMaterial, 1);
    if (gHaloMaterial == nullptr)
        return;

    dynamic_array<HaloEntry*> drawn(kMemTempAlloc);
    for (HaloEntry& entry : m_Entries)
    {
        entry.viewPosition = worldToCamera.MultiplyPoint3(entry.worldPosition);
        if (entry.viewPosition.z > -entry.size || (entry.layerMask & cullingMask) == 0)
            continue;
        drawn.push_back(&entry);
    }
    VertexFormat* format = gHaloVertexFormat.GetVertexFormat();
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    const uint32_t vertexCount = uint32_t(drawn.size()) * kHaloVertexCount;
    if (drawn.empty() || format == nullptr || !vbo.GetChunk(sizeof(HaloVertex), vertexCount, 0, kPrimitiveTriangleStrip, chunk))
        return;
    const bool linear = GetActiveColorSpace() == kEffectsLinearColorSpace;
    HaloVertex* vertices = static_cast<HaloVertex*>(chunk.vbPtr);
    for (size_t i = 0; i < drawn.size(); ++i)
        BuildHaloVertices(drawn[i]->viewPosition, drawn[i]->size, drawn[i]->color, linear, vertices + i * kHaloVertexCount);
    vbo.ReleaseChunk(chunk, vertexCount, 0);

    EffectsMatricesScope matrices(device);
    Shader* shader = gHaloMaterial->GetShader();
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    GlobalShaderState* state = GetGlobalShaderState();
    if (runtime == nullptr || state == nullptr)
        return;
    const uint32_t* channels = gHaloMaterial->SetPass(0, *state, runtime->m_ActiveSubShader);
    if (channels != nullptr)
        vbo.DrawChunk(chunk, *channels, format->GetChannelMask(), format->GetVertexDeclaration(*channels, nullptr), nullptr, 0);
}

HaloManager* GetHaloManager()
{
    return gHaloManager;
}

void CreateHaloManager()
{
    if (gHaloManager == nullptr)
        gHaloManager = NORVA_NEW(HaloManager, kMemRenderer)();
}

void DestroyHaloManager()
{
    if (gHaloManager != nullptr)
        NORVA_DELETE(gHaloManager, kMemRenderer);
    gHaloManager = nullptr;
    gHaloMaterial = nullptr;
}

void SetupHalo(SharedLightData& light, float haloStrength)
{
    HaloManager* manager = GetHaloManager();
    if (manager == nullptr)
        return;
    if (!light.drawHalo || !light.activeAndEnabled)
    {
        if (light.haloHandle != 0)
        {
            manager->DeleteHalo(light.haloHandle);
            light.haloHandle = 0;
        }
        return;
    }
    if (light.haloHandle == 0)
        light.haloHandle = manager->AddHalo();
    HaloEntry* entry = manager->Find(light.haloHandle);
    if (entry == nullptr)
        return;
    const float g = LinearToGammaSpace(haloStrength);
    const ColorRGBAf color = ScaleColor(light.color, light.intensity * g);
    const float reach = light.type == kLightArea ? std::max(light.areaSize[0], light.areaSize[1]) : light.range;
    entry->worldPosition = light.GetPosition();
    entry->color = ColorRGBA32::FromColorRGBAf(color);
    entry->size = haloStrength * reach;
    entry->layerMask = 1u << (light.layer & 31u);
}
