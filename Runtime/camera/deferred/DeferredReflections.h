#pragma once
// Per-pixel reflections of the deferred shading loop: the scene's default
// reflection over the whole screen, then every reflection probe as a box
// that blends its cube over the pixels inside it, into "Deferred
// Reflections", which is then added into the lighting buffer.
#include <cstdint>

#include "Runtime/core/math/AABB.h"

class Material;
class RenderLoopContext;
class RenderTexture;
struct CameraRenderLoop;
struct ReflectionProbeCubeData;

// The material of the graphics settings' deferred reflections (kind 1);
// null when its mode is 0 or it names no shader.
Material* GetDeferredReflectionsMaterial();
void DestroyDeferredReflectionsMaterial();

struct DeferredReflectionsStats
{
    bool defaultDrawn = false;
    uint32_t probesDrawn = 0;
    uint32_t probesAsQuads = 0;
    uint32_t probesMarked = 0;
};

// Draws the reflections texture (slot 14) with the target's depth and
// stencil; null (logged) when no texture can be had.
RenderTexture* RenderDeferredReflections(RenderLoopContext& context, CameraRenderLoop& holder, RenderTexture* target, bool hdr, Material& material,
                                         DeferredReflectionsStats* stats);
// Adds the reflections into the lighting buffer.
void CompositeDeferredReflections(RenderLoopContext& context, RenderTexture* reflections, RenderTexture* lighting, RenderTexture* target, bool hdr,
                                  Material& material);

// The order probes are drawn in: lower importance first, among equal
// importance larger boxes first, so smaller ones blend over them.
bool ReflectionProbeDrawsBefore(int32_t importanceA, const AABB& boxA, int32_t importanceB, const AABB& boxB);
