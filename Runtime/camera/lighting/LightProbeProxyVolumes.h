#pragma once
// Light-probe proxy volumes: a grid of probe samples over a box,
// interpolated from the scene's light probes into a 3D texture of
// coefficients that shaders sample per pixel, so a large object gets
// spatially varying probe lighting. The manager updates its volumes every
// frame; no volume component exists in this runtime, so its list stays
// empty unless code adds to it.
#include <cstdint>
#include <limits>

#include "Runtime/camera/lighting/LightProbes.h"
#include "Runtime/camera/renderloop/ProbeVolumeRecord.h"
#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/DynamicArray.h"

class JobSystem;

enum ProxyVolumeBoundsMode : int32_t
{
    kProxyVolumeAutomaticLocal = 0,
    kProxyVolumeAutomaticWorld = 1,
    kProxyVolumeCustom = 2,
};

enum ProxyVolumeRefreshMode : int32_t
{
    kProxyVolumeRefreshAutomatic = 0,
    kProxyVolumeRefreshEveryFrame = 1,
    kProxyVolumeRefreshViaScripting = 2,
};

struct LightProbeProxyVolume
{
    static constexpr uint32_t kMaxResolution = 32;

    int32_t boundingBoxMode = kProxyVolumeAutomaticLocal;
    // 0 automatic (by density), 1 custom.
    int32_t resolutionMode = 0;
    int32_t refreshMode = kProxyVolumeRefreshAutomatic;
    int32_t customResolution[3] = {4, 4, 4};
    float probeDensity = 1.0f;
    Vector3f customSize = Vector3f(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::infinity());
    Vector3f customOrigin = Vector3f(0, 0, 0);
    // false: probes on the cell corners of the box; true: on the cell centres.
    bool probesAtCellCentres = false;

    // What the volume's game object gives: its transform, and the box of
    // its renderers that use proxy volumes (world and volume space; empty
    // when there are none), with the light-probe hint of the first of them.
    Matrix4x4f localToWorld = Matrix4x4f::identity;
    Vector3f localScale = Vector3f(1, 1, 1);
    bool hasRendererBounds = false;
    AABB rendererWorldBounds;
    AABB rendererLocalBounds;
    int32_t rendererProbeHint = -1;

    // Derived.
    AABB bounds;
    Vector3f lastWorldMin = Vector3f(0, 0, 0);
    Vector3f lastWorldMax = Vector3f(0, 0, 0);
    uint32_t resolution[3] = {1, 1, 1};
    int16_t managerIndex = -1;
    bool dirty = true;
    // The coefficients as the volume's texture holds them: 4 x resolution x
    // texels per row, resolution y rows, resolution z slices, four floats a
    // texel; the fourth quarter of each row is not written.
    dynamic_array<float> texels{kMemRenderer};
    InstanceID textures[2] = {kInstanceIDNone, kInstanceIDNone};
    int32_t currentTexture = 0;
};

// One axis of the automatic resolution: size times the density (clamped to
// [0.01, 1]) rounded, then to the nearest power of two, 1 at least.
uint32_t ComputeProxyVolumeAxisResolution(float size, float density);
// The volume's resolution from its bounds' size (scaled by the transform in
// the local and custom box modes); a change marks an automatic volume dirty.
void UpdateProxyVolumeResolution(LightProbeProxyVolume& volume);
// The volume's box from its mode and the volume-to-world matrix.
void UpdateProxyVolumeBounds(LightProbeProxyVolume& volume, Matrix4x4f& volumeToWorld);
// Interpolates every cell's probe coefficients into the volume's texels, in
// jobs of 64 cells (inline without a job system). format6: four 32-bit
// floats per texel (the coefficient order differs otherwise).
void FillProxyVolume(LightProbeProxyVolume& volume, const Matrix4x4f& volumeToWorld, const LightProbeContext& context, bool format6,
                     JobSystem* jobs = nullptr);

class LightProbeProxyVolumeManager
{
public:
    LightProbeProxyVolumeManager();
    ~LightProbeProxyVolumeManager();

    void Add(LightProbeProxyVolume* volume);
    void Remove(LightProbeProxyVolume* volume);
    size_t GetVolumeCount() const { return m_Volumes.size(); }
    const dynamic_array<ProbeVolumeRecord>& GetRenderRecords() const { return m_Records; }
    bool IsEnabled() const { return m_Enabled; }

    // Light probes changed: automatic volumes refresh.
    void MarkAutomaticVolumesDirty();
    void Update();

private:
    dynamic_array<LightProbeProxyVolume*> m_Volumes{kMemRenderer};
    dynamic_array<ProbeVolumeRecord> m_Records{kMemRenderer};
    bool m_Enabled = false;
};

// Made and destroyed with the render settings class; null outside.
LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager();
void CreateLightProbeProxyVolumeManager();
void DestroyLightProbeProxyVolumeManager();
// The per-frame update of the renderer-preparation step.
void UpdateLightProbeProxyVolumes();
// 3D textures, a float texture format and shader level 40 or above.
bool IsLightProbeProxyVolumeSupported();
