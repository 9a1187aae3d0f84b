/*
 * Keeps one entry per light that shows a halo and turns the entries into triangle strip vertices
 * for the camera being drawn. SetupHalo copies a light's position, colour, size and layer into its
 * entry; RenderHalos later moves the entries to view space, filters them and copies the rest into
 * job data. Geometry jobs then build the vertices through BuildHaloVertices, and the main thread
 * draws the whole chunk with one material pass. The manager is a single global, null before
 * CreateHaloManager and after DestroyHaloManager.
 */
#include "Runtime/camera/effects/HaloManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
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
// Held by ID: whoever destroys the material leaves no dangling pointer here.
InstanceID gHaloMaterial = kInstanceIDNone;

// Halos per geometry job; each job writes its own range of the chunk.
constexpr uint32_t kHalosPerJob = 64;

// What a job needs of a halo, copied so that the jobs read nothing the main
// thread may change.
struct HaloJobHalo
{
    Vector3f viewPosition;
    float size;
    ColorRGBA32 color;
};

// Freed by the device once its jobs ran.
struct HaloJobData
{
    DynamicGeometryJobData header;
    dynamic_array<DynamicGeometryJobEntry> entries{kMemTempJobAlloc};
    dynamic_array<HaloJobHalo> halos{kMemTempJobAlloc};
    bool linear = false;
};

// The job index selects both the entry and the slice of halos: job 2 starts at halo 128.
// RenderHalos has to split by the same kHalosPerJob, or slices would overlap or leave gaps.
void HaloGeometryJob(void* data, unsigned jobIndex)
{
    const HaloJobData& job = *static_cast<const HaloJobData*>(static_cast<DynamicGeometryJobData*>(data)->payload);
    const DynamicGeometryJobEntry& entry = job.entries[jobIndex];
    if (entry.vertexData == nullptr)
        return;
    HaloVertex* out = static_cast<HaloVertex*>(entry.vertexData);
    const uint32_t first = jobIndex * kHalosPerJob;
    const uint32_t count = entry.vertexCount / kHaloVertexCount;
    for (uint32_t i = 0; i < count; ++i)
    {
        const HaloJobHalo& halo = job.halos[first + i];
        BuildHaloVertices(halo.viewPosition, halo.size, halo.color, job.linear, out + i * kHaloVertexCount);
    }
}

// The payload points back to the HaloJobData that contains the header, so this one delete frees
// the header and both arrays with it.
void FreeHaloGeometryJobs(void* data)
{
    HaloJobData* job = static_cast<HaloJobData*>(static_cast<DynamicGeometryJobData*>(data)->payload);
    NORVA_DELETE(job, kMemTempJobAlloc);
}
} // namespace

HaloManager::HaloManager() : m_Entries(kMemRenderer)
{
}

int32_t HaloManager::AddHalo()
{
    HaloEntry entry;
    // Entries are appended and erased in order, so the last handle is the highest. Handles 1, 2, 3
    // without 2 give 4 next, but without 3 they give 3 again, so a handle must be forgotten once
    // deleted. Starting at 1 leaves 0 free to mean no halo in SetupHalo.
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

// The pointer goes into the array, so it holds only until a halo is added or deleted. Null for an
// unknown handle.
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
    // Depth is negative ahead of the camera. With size 2 and z = -3, k is floor(382.5 - 255 + 0.5)
    // + 1 = 129, so a channel of 200 becomes 200 * 129 >> 8 = 100. At z = -2 * size k is 256,
    // which changes nothing, so the fade starts without a jump.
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
        color = EffectsColorToLinear(color);
    // Rim points: L, BL, B, BR, R, TR, T, TL, with their texture coordinates.
    static const float kRim[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    const HaloVertex centre{Vector3f(p.x, p.y, p.z + s * 0.333f), color, Vector2f(0.5f, 0.5f)};
    int n = 0;
    out[n++] = centre;
    // Each round adds the centre and a rim point. Rim, centre, next rim form a visible triangle;
    // the triangles between these hold the centre twice and have no area. The ninth round returns
    // to the first rim point and closes the ring.
    for (int i = 0; i <= 8; ++i)
    {
        const float* rim = kRim[i % 8];
        out[n++] = centre;
        out[n++] = HaloVertex{Vector3f(p.x + rim[0] * s, p.y + rim[1] * s, p.z), color, Vector2f((rim[0] + 1.0f) * 0.5f, (rim[1] + 1.0f) * 0.5f)};
    }
    // The repeated centres here and at the start give the triangles that join two halos in the
    // strip no area. In all 1 + 9 * 2 + 2 = 21 vertices, which must match kHaloVertexCount.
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
    Material* material = dynamic_cast<Material*>(FindObjectByInstanceID(gHaloMaterial));
    SetupCustomRenderPathMaterial(settings->m_LightHalo, material, 1);
    gHaloMaterial = material != nullptr ? material->GetInstanceID() : kInstanceIDNone;
    if (material == nullptr)
        return;

    HaloJobData* job = NORVA_NEW(HaloJobData, kMemTempJobAlloc)();
    for (HaloEntry& entry : m_Entries)
    {
        entry.viewPosition = worldToCamera.MultiplyPoint3(entry.worldPosition);
        // Drops halos behind the camera or closer than one size. At that depth FadeHaloColor has
        // come down to k = 1, which shifts an 8-bit channel to 0, so a halo has faded out before
        // it is dropped.
        if (entry.viewPosition.z > -entry.size || (entry.layerMask & cullingMask) == 0)
            continue;
        job->halos.push_back(HaloJobHalo{entry.viewPosition, entry.size, entry.color});
    }
    VertexFormat* format = gHaloVertexFormat.GetVertexFormat();
    Shader* shader = material->GetShader();
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    GlobalShaderState* state = GetGlobalShaderState();
    const uint32_t count = uint32_t(job->halos.size());
    // Until it is scheduled the job data belongs to this method, so an early return from here on
    // has to delete it.
    if (count == 0 || format == nullptr || runtime == nullptr || state == nullptr)
    {
        NORVA_DELETE(job, kMemTempJobAlloc);
        return;
    }
    job->linear = GetActiveColorSpace() == kEffectsLinearColorSpace;
    // Rounded up: 130 halos give 3 jobs of 64, 64 and 2 halos, with 1344, 1344 and 42 vertices.
    const uint32_t jobCount = (count + kHalosPerJob - 1) / kHalosPerJob;
    if (!job->entries.resize_filled(jobCount, DynamicGeometryJobEntry()))
    {
        NORVA_DELETE(job, kMemTempJobAlloc);
        return;
    }
    for (uint32_t j = 0; j < jobCount; ++j)
    {
        job->entries[j].stride = sizeof(HaloVertex);
        job->entries[j].vertexCount = std::min(kHalosPerJob, count - j * kHalosPerJob) * kHaloVertexCount;
    }
    GfxDevice& device = GetGfxDevice();
    job->header.entries = job->entries.data();
    job->header.payload = job;
    job->header.handle = device.GetGeometryJobHandlePool().Allocate();
    // The job data is the device's once scheduled.
    GeometryJobFence fence{job->header.handle};
    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicGeometryJobs(&HaloGeometryJob, &FreeHaloGeometryJobs, &job->header, jobCount, kPrimitiveTriangleStrip, &chunk);
    device.EndGeometryJob(fence);

    EffectsMatricesScope matrices(device);
    const uint32_t* channels = material->SetPass(0, *state, runtime->m_ActiveSubShader);
    if (channels == nullptr)
        return;
    DynamicVBODrawParams params;
    params.stride = sizeof(HaloVertex);
    params.vertexCount = count * kHaloVertexCount;
    device.GetDynamicVBO().DrawChunk(chunk, *channels, format->GetChannelMask(), format->GetVertexDeclaration(*channels, nullptr), &params, 1);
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
    gHaloMaterial = kInstanceIDNone;
}

void SetupHalo(SharedLightData& light, float haloStrength)
{
    HaloManager* manager = GetHaloManager();
    if (manager == nullptr)
        return;
    if (!light.drawHalo || !light.activeAndEnabled)
    {
        // The handle is zeroed with the deletion because AddHalo may give the same number to
        // another light, whose halo a stale handle would then change or delete.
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
    // The strength acts twice: converted to gamma space it scales the colour, unconverted it
    // scales the size. A strength of 0.5 and a range of 10 give size 5.
    const float g = LinearToGammaSpace(haloStrength);
    const ColorRGBAf color = ScaleColor(light.color, light.intensity * g);
    const float reach = light.type == kLightArea ? std::max(light.areaSize[0], light.areaSize[1]) : light.range;
    entry->worldPosition = light.GetPosition();
    entry->color = ColorRGBA32::FromColorRGBAf(color);
    entry->size = haloStrength * reach;
    entry->layerMask = 1u << (light.layer & 31u);
}
