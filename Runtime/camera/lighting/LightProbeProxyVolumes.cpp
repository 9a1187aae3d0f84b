/*
 * Samples the scene's light probes on a grid over a volume's box and uploads the result as a 3D
 * texture. Once per frame Update derives a volume's bounds, then its resolution from those bounds,
 * and refills the texels only when the volume is dirty or refreshes every frame. The fill is split
 * into jobs that write disjoint texels of one shared array, which is then copied into one of two
 * alternating textures. One record per volume carries its current texture and box to rendering. A
 * global callback on probe changes marks automatic volumes dirty.
 */
#include "Runtime/camera/lighting/LightProbeProxyVolumes.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/camera/settings/RenderSettings.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/textures/Texture3D.h"
#include "Runtime/textures/TextureFormat.h"

namespace
{
LightProbeProxyVolumeManager* s_Manager = nullptr;

enum
{
    kCellsPerJob = 64,
    kVolumeTextureHideFlags = 61,
};

struct FillCell
{
    Vector3f position;
    // Of the red, green and blue texels.
    uint32_t texels[3];
};

// The work of one job. Jobs share the cell and texel arrays, which FillProxyVolume keeps alive
// until they finish, but write different texels, so they need no lock. The hint changes as a job
// runs and must stay its own.
struct FillJob
{
    LightProbeContext context;
    int32_t hint = -1;
    bool format6 = true;
    const FillCell* cells = nullptr;
    uint32_t count = 0;
    float* texels = nullptr;
};

struct FillJobs
{
    dynamic_array<FillJob> jobs{kMemTempJobAlloc};
};

// Finds the tetrahedron around each cell of the job, blends its probes and writes one texel per
// colour channel. A cell for which no tetrahedron is found gets zero coefficients, since
// InterpolateLightProbes clears its output first.
void FillCells(void* userData, unsigned index)
{
    FillJob& job = static_cast<FillJobs*>(userData)->jobs[index];
    LightProbeCoordinates coordinates;
    SphericalHarmonicsL2 sh;
    for (uint32_t i = 0; i < job.count; ++i)
    {
        const FillCell& cell = job.cells[i];
        FindLightProbeTetrahedron(job.context, cell.position, job.hint, coordinates);
        InterpolateLightProbes(job.context, coordinates, sh);
        // Consecutive cells are mostly close in space, so the last tetrahedron keeps the next walk
        // short. After a failed search this is -1 and the next walk starts at tetrahedron 0.
        job.hint = coordinates.tetrahedron;
        for (int c = 0; c < 3; ++c)
        {
            const float* s = sh.sh + c * SphericalHarmonicsL2::kCoeffCount;
            float* out = job.texels + size_t(cell.texels[c]) * 4;
            if (job.format6)
            {
                // Four values fit a texel: three linear coefficients and the constant one, from
                // which s[6] is subtracted. Here the constant goes last; the other branch puts it
                // first.
                out[0] = s[3], out[1] = s[1], out[2] = s[2], out[3] = s[0] - s[6];
            }
            else
            {
                out[0] = s[0] - s[6], out[1] = s[3], out[2] = s[1], out[3] = s[2];
            }
        }
    }
}

// Ties round up: for 6 the candidates 4 and 8 are equally far and 8 wins, while 5 gives 4.
uint32_t NearestPowerOfTwo(uint32_t n)
{
    if (n <= 1)
        return 1;
    uint32_t u = 1;
    while (u < n && u < 0x80000000u)
        u <<= 1;
    return n - u / 2 < u - n ? u / 2 : u;
}

// The box of the eight corners through the matrix.
void TransformBounds(const AABB& box, const Matrix4x4f& m, Vector3f& outMin, Vector3f& outMax)
{
    MinMaxAABB result;
    for (int k = 0; k < 8; ++k)
    {
        // The low three bits of k choose the sign per axis: k = 5 gives +x, -y, +z.
        const Vector3f corner = box.m_Center + Vector3f((k & 1) ? box.m_Extent.x : -box.m_Extent.x, (k & 2) ? box.m_Extent.y : -box.m_Extent.y,
                                                        (k & 4) ? box.m_Extent.z : -box.m_Extent.z);
        result.Encapsulate(m.MultiplyPoint3(corner));
    }
    outMin = result.m_Min;
    outMax = result.m_Max;
}

void DestroyTexture(InstanceID& id)
{
    if (Object* object = ResolvePPtrInstanceID(id))
        DestroyObject(object);
    id = kInstanceIDNone;
}

// The slot's texture, remade when its size no longer matches; none when
// one cannot be made.
Texture3D* EnsureTexture(InstanceID& id, int width, int height, int depth, TextureFormat format)
{
    Object* object = ResolvePPtrInstanceID(id);
    Texture3D* texture = object != nullptr && object->Is<Texture3D>() ? static_cast<Texture3D*>(object) : nullptr;
    if (texture != nullptr && (texture->GetDataWidth() != width || texture->GetDataHeight() != height || texture->GetDepth() != depth))
    {
        DestroyTexture(id);
        texture = nullptr;
    }
    if (texture != nullptr)
        return texture;
    texture = static_cast<Texture3D*>(Object::Produce(TypeOf<Texture3D>(), 0, kMemBaseObject, kCreateOnMainThread));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetHideFlags(kVolumeTextureHideFlags);
    texture->SetName("LPPV_SHCoefficients");
    if (!texture->InitTexture(width, height, depth, format, false))
    {
        DestroyObject(texture);
        return nullptr;
    }
    GLTextureSettings& sampling = texture->GetSettingsForWrite();
    sampling.m_FilterMode = 1;
    sampling.m_Aniso = 0;
    sampling.m_WrapMode = 1;
    texture->ApplySettings();
    texture->AwakeAfterLoad(4);
    id = texture->GetInstanceID();
    return texture;
}

void OnLightProbesChanged()
{
    // The constructor registers this callback before s_Manager is assigned, so a null manager has
    // to be tolerated.
    if (s_Manager != nullptr)
        s_Manager->MarkAutomaticVolumesDirty();
}
} // namespace

uint32_t ComputeProxyVolumeAxisResolution(float size, float density)
{
    const float d = std::clamp(density, 0.01f, 1.0f);
    const float scaled = size * d + 0.5f;
    // A NaN fails the comparison and becomes 0, which ends up as 1; the upper cap keeps huge or
    // infinite sizes within the integer's range.
    const uint32_t n = scaled > 0.0f ? uint32_t(std::min(scaled, 1048576.0f)) : 0u;
    return NearestPowerOfTwo(n);
}

void UpdateProxyVolumeResolution(LightProbeProxyVolume& volume)
{
    Vector3f size = volume.bounds.m_Extent * 2.0f;
    // The world box is already in world units; the other two are in local space and need the
    // scale. fabs keeps a mirrored axis positive.
    if (volume.boundingBoxMode != kProxyVolumeAutomaticWorld)
        size = Vector3f(size.x * std::fabs(volume.localScale.x), size.y * std::fabs(volume.localScale.y), size.z * std::fabs(volume.localScale.z));
    uint32_t resolution[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        if (volume.resolutionMode == 1)
            resolution[axis] = uint32_t(std::max(volume.customResolution[axis], 1));
        else
            resolution[axis] = ComputeProxyVolumeAxisResolution(size[axis], volume.probeDensity);
        resolution[axis] = std::min(resolution[axis], LightProbeProxyVolume::kMaxResolution);
    }
    const bool changed = !std::equal(resolution, resolution + 3, volume.resolution);
    if (changed && volume.refreshMode == kProxyVolumeRefreshAutomatic)
        volume.dirty = true;
    std::copy(resolution, resolution + 3, volume.resolution);
}

// Picks the box, builds the matrix that takes it to world space, and marks an automatic volume
// dirty when its world box differs from the last call's. volumeToWorld is overwritten in full.
void UpdateProxyVolumeBounds(LightProbeProxyVolume& volume, Matrix4x4f& volumeToWorld)
{
    const float inf = std::numeric_limits<float>::infinity();
    const AABB unitLocal(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    // An infinite size on all three axes is the unset default. It is replaced from the renderers'
    // local box, or a unit box without renderers; once finite, the values stay even if the
    // renderers change.
    if (volume.boundingBoxMode == kProxyVolumeCustom && volume.customSize == Vector3f(inf, inf, inf))
    {
        const AABB local = volume.hasRendererBounds ? volume.rendererLocalBounds : unitLocal;
        volume.customSize = local.m_Extent * 2.0f;
        volume.customOrigin = local.m_Center;
    }
    switch (volume.boundingBoxMode)
    {
        // Centred on zero because the custom origin goes into volumeToWorld below; adding it here
        // too would shift the box twice.
        case kProxyVolumeCustom: volume.bounds = AABB(Vector3f(0, 0, 0), volume.customSize * 0.5f); break;
        case kProxyVolumeAutomaticWorld:
            volume.bounds = volume.hasRendererBounds ? volume.rendererWorldBounds : AABB(volume.localToWorld.GetPosition(), Vector3f(0.5f, 0.5f, 0.5f));
            break;
        case kProxyVolumeAutomaticLocal: volume.bounds = volume.hasRendererBounds ? volume.rendererLocalBounds : unitLocal; break;
        default: break;
    }
    volumeToWorld = Matrix4x4f::identity;
    if (volume.boundingBoxMode != kProxyVolumeAutomaticWorld)
    {
        volumeToWorld = volume.localToWorld;
        if (volume.boundingBoxMode == kProxyVolumeCustom)
        {
            Matrix4x4f origin;
            origin.SetTranslate(volume.customOrigin);
            // The origin is applied before the transform, so it is an offset in the volume's local
            // space.
            volumeToWorld *= origin;
        }
    }
    Vector3f worldMin, worldMax;
    TransformBounds(volume.bounds, volumeToWorld, worldMin, worldMax);
    if (volume.refreshMode == kProxyVolumeRefreshAutomatic && (worldMin != volume.lastWorldMin || worldMax != volume.lastWorldMax))
        volume.dirty = true;
    volume.lastWorldMin = worldMin;
    volume.lastWorldMax = worldMax;
}

void FillProxyVolume(LightProbeProxyVolume& volume, const Matrix4x4f& volumeToWorld, const LightProbeContext& context, bool format6, JobSystem* jobs)
{
    const uint32_t nx = volume.resolution[0], ny = volume.resolution[1], nz = volume.resolution[2];
    const uint32_t rowTexels = 4 * nx;
    // The zero fill also gives the unused fourth quarter of a row a defined value. A 2x2x2 volume
    // has rows of 8 texels, so 8 * 2 * 2 * 4 = 128 floats.
    if (!volume.texels.resize_filled(size_t(rowTexels) * ny * nz * 4, 0.0f))
        return;
    Vector3f centre = volume.bounds.m_Center;
    Vector3f extents = volume.bounds.m_Extent;
    // Widens the box so that the outermost cell centres land on its original faces. With
    // resolution 4 and extent 3 the extent becomes 4, and the centres lie at -3, -1, 1 and 3. An
    // axis of resolution 1 would divide by zero; its sample stays in the middle.
    if (!volume.probesAtCellCentres)
        for (int axis = 0; axis < 3; ++axis)
            if (volume.resolution[axis] > 1)
                extents[axis] *= float(volume.resolution[axis]) / float(volume.resolution[axis] - 1);
    const bool toWorld = volume.boundingBoxMode != kProxyVolumeAutomaticWorld;
    dynamic_array<FillCell> cells(kMemTempJobAlloc);
    if (!cells.reserve(size_t(nx) * ny * nz))
        return;
    for (uint32_t z = 0; z < nz; ++z)
        for (uint32_t y = 0; y < ny; ++y)
            for (uint32_t x = 0; x < nx; ++x)
            {
                const uint32_t index[3] = {x, y, z};
                Vector3f p;
                for (int axis = 0; axis < 3; ++axis)
                    p[axis] = centre[axis] - extents[axis] + (float(index[axis]) + 0.5f) * 2.0f * extents[axis] / float(volume.resolution[axis]);
                FillCell cell;
                cell.position = toWorld ? volumeToWorld.MultiplyPoint3(p) : p;
                // First texel of this y and z; red, green and blue lie nx texels apart. With nx =
                // 4, the cell x = 1, y = 0, z = 0 uses texels 1, 5 and 9.
                const uint32_t row = (z * ny + y) * rowTexels;
                for (uint32_t c = 0; c < 3; ++c)
                    cell.texels[c] = row + c * nx + x;
                cells.push_back(cell);
            }
    FillJobs fill;
    // Rounds up: 100 cells make two jobs, of 64 and 36 cells.
    const uint32_t jobCount = uint32_t((cells.size() + kCellsPerJob - 1) / kCellsPerJob);
    if (!fill.jobs.resize_initialized(jobCount))
        return;
    for (uint32_t j = 0; j < jobCount; ++j)
    {
        FillJob& job = fill.jobs[j];
        job.context = context;
        job.hint = volume.rendererProbeHint;
        job.format6 = format6;
        job.cells = cells.data() + size_t(j) * kCellsPerJob;
        job.count = std::min<uint32_t>(kCellsPerJob, uint32_t(cells.size()) - j * kCellsPerJob);
        job.texels = volume.texels.data();
    }
    JobSystem* system = jobs != nullptr ? jobs : GetJobSystem();
    if (system != nullptr)
    {
        // The jobs point at the locals fill and cells, so the fence must be waited on before this
        // function returns.
        JobFence fence = system->ScheduleJobForEachDepends(&FillCells, &fill, jobCount, nullptr, JobFence(), kScheduleImmediate);
        SyncJobFence(fence);
    }
    else
        for (uint32_t j = 0; j < jobCount; ++j)
            FillCells(&fill, j);
}

LightProbeProxyVolumeManager::LightProbeProxyVolumeManager()
{
    GetGlobalCallbacks().lightProbesChanged.Register(&OnLightProbesChanged);
}

LightProbeProxyVolumeManager::~LightProbeProxyVolumeManager()
{
    GetGlobalCallbacks().lightProbesChanged.Unregister(&OnLightProbesChanged);
}

// Keeps the pointer without owning the volume, which must therefore be removed before it is
// destroyed. Null and repeated volumes are ignored.
void LightProbeProxyVolumeManager::Add(LightProbeProxyVolume* volume)
{
    if (volume != nullptr && std::find(m_Volumes.begin(), m_Volumes.end(), volume) == m_Volumes.end())
        m_Volumes.push_back(volume);
}

// Also destroys the volume's textures. The remaining volumes keep their old managerIndex until the
// next Update renumbers them.
void LightProbeProxyVolumeManager::Remove(LightProbeProxyVolume* volume)
{
    auto found = std::find(m_Volumes.begin(), m_Volumes.end(), volume);
    if (found == m_Volumes.end())
        return;
    volume->managerIndex = -1;
    for (InstanceID& texture : volume->textures)
        DestroyTexture(texture);
    m_Volumes.erase(found);
}

void LightProbeProxyVolumeManager::MarkAutomaticVolumesDirty()
{
    for (LightProbeProxyVolume* volume : m_Volumes)
        if (volume->refreshMode == kProxyVolumeRefreshAutomatic)
            volume->dirty = true;
}

// Rebuilds the records from scratch, one per volume in list order, so managerIndex is also the
// index of the volume's record.
void LightProbeProxyVolumeManager::Update()
{
    // Records of volumes removed since the last update go as well: their
    // textures are gone.
    m_Records.clear();
    if (m_Volumes.empty())
        return;
    const LightProbes* probes = GetSceneLightProbes();
    m_Enabled = probes != nullptr && GetLightProbeCount(*probes) > 0 && IsLightProbeProxyVolumeSupported();
    const bool format6 = IsGfxDeviceCreated() && GetGraphicsCaps().supportsTextureFormat[kTexFormatARGBFloat] != 0;
    const RenderSettings* settings = GetRenderSettings();
    SphericalHarmonicsL2 ambient;
    ambient.Clear();
    LightProbeContext context;
    FillLightProbeContext(context, settings != nullptr ? settings->GetEffectiveAmbientProbe() : ambient, 1.0f, probes);
    for (size_t i = 0; i < m_Volumes.size(); ++i)
    {
        LightProbeProxyVolume& volume = *m_Volumes[i];
        volume.managerIndex = int16_t(i);
        Matrix4x4f volumeToWorld;
        // Bounds come first: the resolution is computed from them, and both calls may set the
        // dirty flag tested below.
        UpdateProxyVolumeBounds(volume, volumeToWorld);
        UpdateProxyVolumeResolution(volume);
        ProbeVolumeRecord record;
        if (m_Enabled && (volume.refreshMode == kProxyVolumeRefreshEveryFrame || volume.dirty))
        {
            const int width = int(4 * volume.resolution[0]), height = int(volume.resolution[1]), depth = int(volume.resolution[2]);
            const TextureFormat format = format6 ? kTexFormatARGBFloat : kTexFormatRGBAFloat;
            for (InstanceID& slot : volume.textures)
                EnsureTexture(slot, width, height, depth, format);
            // The other texture: the previous frame's may still be drawn from.
            volume.currentTexture = 1 - volume.currentTexture;
            FillProxyVolume(volume, volumeToWorld, context, format6);
            Object* object = ResolvePPtrInstanceID(volume.textures[volume.currentTexture]);
            if (object != nullptr && object->Is<Texture3D>())
            {
                Texture3D& texture = *static_cast<Texture3D*>(object);
                texture.SetPixels(width * height * depth, reinterpret_cast<const ColorRGBAf*>(volume.texels.data()), 0);
                texture.Apply(false);
            }
            volume.dirty = false;
        }
        // Runs even when nothing was refilled: the record then refers to the texture of an earlier
        // refresh. Without a texture a default record is still pushed, which keeps the indices
        // aligned.
        Object* current = ResolvePPtrInstanceID(volume.textures[volume.currentTexture]);
        if (current != nullptr && current->Is<Texture3D>())
        {
            const Texture3D& texture = *static_cast<Texture3D*>(current);
            record.texture = texture.GetTextureID();
            record.texelSize = 1.0f / float(std::max(texture.GetDataWidth(), 1));
            record.centre = volume.bounds.m_Center;
            record.extents = volume.bounds.m_Extent;
            // The same widening as in FillProxyVolume; the two must agree, or lookups would be
            // shifted against the samples.
            if (!volume.probesAtCellCentres)
                for (int axis = 0; axis < 3; ++axis)
                    if (volume.resolution[axis] > 1)
                        record.extents[axis] *= float(volume.resolution[axis]) / float(volume.resolution[axis] - 1);
            Matrix4x4f::Invert_Full(volume.boundingBoxMode == kProxyVolumeAutomaticWorld ? Matrix4x4f::identity : volume.localToWorld,
                                    record.worldToVolume);
            record.localSpace = volume.boundingBoxMode != kProxyVolumeAutomaticWorld;
        }
        m_Records.push_back(record);
    }
}

LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager()
{
    return s_Manager;
}

void CreateLightProbeProxyVolumeManager()
{
    if (s_Manager == nullptr)
        s_Manager = NORVA_NEW(LightProbeProxyVolumeManager, kMemRenderer)();
}

void DestroyLightProbeProxyVolumeManager()
{
    if (s_Manager != nullptr)
        NORVA_DELETE(s_Manager, kMemRenderer);
    s_Manager = nullptr;
}

void UpdateLightProbeProxyVolumes()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}

bool IsLightProbeProxyVolumeSupported()
{
    if (!IsGfxDeviceCreated())
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Either channel order will do; Update prefers ARGB and falls back to RGBA.
    return caps.supports3DTextures && (caps.supportsTextureFormat[kTexFormatARGBFloat] != 0 || caps.supportsTextureFormat[kTexFormatRGBAFloat] != 0) &&
           caps.shaderLevel >= 40;
}
