#pragma once
// Lens flares: one record per light that carries a flare, and per camera
// with a flare layer one brightness per record, faded in and out as the
// light comes into view or leaves it. Drawn after the scene with the
// lens-flare built-in shader.
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Rect.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/DynamicArray.h"

class Camera;
class SharedLightData;

struct FlareEntry
{
    ColorRGBAf color = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    // The light's position, or its forward axis when directional.
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    InstanceID flare = kInstanceIDNone;
    uint32_t layerMask = 0xFFFFFFFFu;
    // Layers the occlusion ray ignores.
    uint32_t ignoreLayers = 0xFFFFFFFFu;
    float brightness = 0.0f;
    float fadeSpeed = 3.0f;
    bool directional = false;
    bool used = false;
};

// One sprite of a flare, along the line from the light through the screen
// centre (position 0 at the light, 1 at the centre).
struct FlareElement
{
    int32_t imageIndex = 0;
    float position = 0.0f;
    float size = 10.0f;
    ColorRGBAf color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    bool useLightColor = false;
    bool rotate = false;
    bool zoom = false;
    bool fade = true;
};

// What the flare code reads of a flare asset.
struct FlareAsset
{
    InstanceID texture = kInstanceIDNone;
    int32_t textureLayout = 0;
    std::vector<FlareElement> elements;
    bool useFog = false;
};

// The flare asset type is not part of this runtime (nor is a light
// component that would name one): whoever holds flare assets answers the
// asset a light's flare reference names; without an answer the flare
// draws nothing.
using FlareAssetResolver = const FlareAsset* (*)(InstanceID flare);
void SetFlareAssetResolver(FlareAssetResolver resolver);

// Position, colour and one texture coordinate: 24 bytes.
struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};

// What one flare's geometry needs, copied for its job.
struct FlareGeometry
{
    Matrix4x4f view;
    float brightness = 0.0f;      // the entry's times the camera's
    ColorRGBAf color = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    int32_t layout = 0;
    float fogDensity = 0.0f;
    bool directional = false;
    bool useFog = false;
    bool linearColorSpace = false;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float twiceNear = 0.0f;
    float halfTexelU = 0.0f, halfTexelV = 0.0f;
    const FlareElement* elements = nullptr;
    size_t elementCount = 0;
};
// Four vertices per element, in view space.
void BuildFlareQuads(const FlareGeometry& flare, FlareVertex* out);

class FlareManager
{
public:
    FlareManager();

    // Reuses the first free record or appends one; every camera's brightness
    // for it starts at 0. The handle is the record's index.
    int32_t AddFlare();
    void DeleteFlare(int32_t handle);
    FlareEntry* GetEntry(int32_t handle);
    size_t GetEntryCount() const { return m_Entries.size(); }

    // A camera with a flare layer: one brightness per record, all 0.
    void AddCamera(const Camera& camera);
    void RemoveCamera(const Camera& camera);
    bool HasCamera(const Camera& camera) const { return m_Brightness.find(&camera) != m_Brightness.end(); }
    // -1 for a camera without a flare layer or an unknown handle.
    float GetBrightness(const Camera& camera, int32_t handle) const;

    // Fades every record's brightness for the camera towards 1 when the
    // light is on screen, else towards 0 at half that speed. deltaTime is
    // the frame's (1 when the engine is not playing).
    void UpdateVisibility(const Camera& camera, float deltaTime);
    // The camera's visible flares (world-to-camera V), as quads in view
    // space, one draw per run of flares that share a texture.
    void RenderFlares(const Camera& camera, const Matrix4x4f& worldToCamera);

private:
    dynamic_array<FlareEntry> m_Entries;
    std::map<const Camera*, dynamic_array<float>> m_Brightness;
};

template<class T>
class StaticObjectHolder;
// Made on first use; lives until shutdown.
FlareManager& GetFlareManager();
// Null before the first use.
FlareManager* GetFlareManagerIfExists();
// Its holder, registered with the init/cleanup table at start-up.
StaticObjectHolder<FlareManager>& GetFlareManagerHolder();

// One brightness step: up by speed x dt (at most 1) towards a target of 1,
// down by half that (at least 0) towards 0.
float StepFlareBrightness(float brightness, float target, float fadeSpeed, float deltaTime);
// Texture rectangle of image m of a flare texture layout (u from xMin to
// xMax, v already flipped, so yMin is the top edge's 1 - vt); halfTexel is
// half a texel in u and v.
Rectf GetFlareImageRect(int32_t layout, int32_t image, float halfTexelU, float halfTexelV);

// The light's flare after the render settings changed: made or refreshed
// while the light shows one, dropped otherwise.
void SetupFlare(SharedLightData& light, float flareStrength, float fadeSpeed);
