#pragma once
// Light halos: one entry per light that shows a halo sprite around its
// position. Each camera draws the halos in front of it in one strip with the
// light-halo built-in shader. Made and destroyed with the camera registry.
#include <cstdint>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/utility/DynamicArray.h"

class SharedLightData;
struct CameraCullingData;

struct HaloEntry
{
    Vector3f worldPosition = Vector3f(0.0f, 0.0f, 0.0f);
    // Written for the camera being drawn.
    Vector3f viewPosition = Vector3f(0.0f, 0.0f, 0.0f);
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
    float size = 1.0f;
    int32_t handle = 0;
    uint32_t layerMask = 1;
};

// Position, colour and one texture coordinate: 24 bytes.
struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(HaloVertex) == 24, "halo vertices are 24 bytes");

enum
{
    kHaloVertexCount = 21,
    kHalosPerGeometryJob = 64,
};

class HaloManager
{
public:
    HaloManager();

    // 1 for the first, else one above the last entry's handle.
    int32_t AddHalo();
    // Removes the first entry with the handle, keeping the others' order.
    void DeleteHalo(int32_t handle);
    HaloEntry* Find(int32_t handle);
    const dynamic_array<HaloEntry>& GetEntries() const { return m_Entries; }

    // The halos in front of the camera (view matrix V) on its culling mask,
    // drawn as one strip. Nothing with a replacement shader.
    void RenderHalos(const CameraCullingData& culling, const Matrix4x4f& worldToCamera, uint32_t cullingMask);

private:
    dynamic_array<HaloEntry> m_Entries;
};

// Null outside the camera registry's life.
HaloManager* GetHaloManager();
void CreateHaloManager();
void DestroyHaloManager();

// The colour a halo at view depth z is drawn with: closer than twice its
// size it fades by k/256, k = floor(-255 z / size - 255 + 0.5) + 1.
ColorRGBA32 FadeHaloColor(ColorRGBA32 color, float z, float size);
// The 21 strip vertices of one halo in view space; the centre is pulled a
// third of the size towards the camera.
void BuildHaloVertices(const Vector3f& viewPosition, float size, ColorRGBA32 color, bool linearColorSpace, HaloVertex out[kHaloVertexCount]);

// The light's halo after the render settings changed: made, refreshed, or
// dropped when the light no longer shows one.
void SetupHalo(SharedLightData& light, float haloStrength);
