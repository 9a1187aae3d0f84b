#pragma once
// Inspection of realtime GI on a device: the debug view picks a renderer and
// one of its system's GI textures; each camera then draws the renderer's
// bounds in the scene and the texture in the lower-left corner of the
// screen inside a white border, with the renderer's lightmap layout on top.
#include <cstdint>
#include <string>

#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/Hash128.h"

class Material;
class Renderer;
class Texture2D;
class EnlightenRuntimeManager;

// What the debug view shows; one for the process, made at engine start-up.
struct GIDebugView
{
    InstanceID renderer = kInstanceIDNone;
    int32_t textureType = 3;
    Hash128 systemGuid;
    Hash128 contentHash;
    Texture2D* texture = nullptr; // owned
    int32_t filterMode = 0;
    uint8_t cycling = 0;
    uint8_t cyclingPaused = 0;
    int32_t currentIndex = 0;
    float interval = 2.0f;
    double nextSwitchTime = 0.0;
};

// The process' debug view (null before start-up and after shutdown).
GIDebugView* GetGIDebugView();
// Shows the renderer's system texture of the given type (renderer 0 hides it).
void SetGIDebugViewTarget(InstanceID renderer, int32_t textureType);

// The debug material of a shader found by name, made on first use; null
// while the shader is absent (looked for again on the next call).
Material* FindDebugMaterial(const std::string& shaderName);

// The renderer's bounding box grown by 1 %, as twelve line segments.
void DrawGIBounds(const Vector3f& center, const Vector3f& extents);
// The texture in the lower-left corner inside a one-pixel white border and,
// for a mesh renderer, its lightmap layout over it; the device's viewport
// and matrices are as before afterwards.
void DrawGITexture(Texture2D* texture, Renderer* renderer, int32_t textureType);

// The view's per-camera step: cycles through the mapping's renderers when
// asked, remakes the texture when its content changed and draws it.
void UpdateGIDebugView(GIDebugView& view, EnlightenRuntimeManager& manager);
// The camera's call: nothing while the engine does not play, without the
// view or the GI module.
void DrawGIDebugViewForCamera();
