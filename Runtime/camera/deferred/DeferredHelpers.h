#pragma once
// What both deferred paths share: the stencil bits that keep lights off the
// layers they exclude, the stencil value every G-buffer pixel carries, the
// LOD-fade values, the copy of the depth buffer the light passes read, the
// light shapes and the quad primitive the full-screen passes draw.
#include <cstdint>

#include "Runtime/core/math/Rect.h"
#include "Runtime/core/math/Vector4.h"

class GfxDevice;
class GlobalShaderState;
class Material;
class Matrix4x4f;
class Mesh;
class RenderTexture;
struct CameraRenderLoop;
struct ShaderKeywordSet;

// The stencil bits of a G-buffer pixel: bits 0-3 the layer's own bit, bit 4
// marks the inside of a light volume, bit 5 a node wholly beyond the shadow
// distance, bit 6 a node neither lightmapped nor probe-lit, bit 7 any
// G-buffer pixel (the background keeps 0).
enum DeferredStencilBits : uint32_t
{
    kDeferredStencilLayerBits = 0x0F,
    kDeferredStencilLightVolume = 1u << 4,
    kDeferredStencilBeyondShadows = 1u << 5,
    kDeferredStencilNotLightmapped = 1u << 6,
    kDeferredStencilGBuffer = 1u << 7,
};

// [0] the layers that need a stencil bit, [1 + layer] that layer's bit (-1
// for none), [33] how many layers the mask names.
struct LayerStencilTable
{
    int32_t values[34] = {};

    uint32_t Mask() const { return uint32_t(values[0]); }
    int32_t BitOfLayer(uint32_t layer) const { return layer < 32 ? values[1 + layer] : -1; }
    int32_t Count() const { return values[33]; }
};

// The layers of the mask, lowest first, get bits 3, 2, 1, 0; any further
// layers keep -1 but are counted.
void AssignLayerStencilBits(LayerStencilTable& table, uint32_t mask);
// The layers some visible light leaves out: the complement of the AND of
// the lights' non-zero culling masks (0 without lights).
uint32_t LayersExcludedByLights(const uint32_t* cullingMasks, uint32_t count);
// The bits of the layers a light's culling mask leaves out (of those that
// have one).
uint32_t ExcludedLayerStencilBits(const LayerStencilTable& table, uint32_t lightCullingMask);

// The reference value a node's G-buffer pass writes.
uint32_t DeferredNodeStencilRef(const LayerStencilTable& table, uint32_t layer, bool withinShadowDistance, bool notLightmapped);

// "norva_LODFade" = (|x|, its sixteenth up to 15/16, 0, 0) on the device;
// the LOD keywords: bit 22 for a negative fade, bit 23 for a positive one.
void SetLODFadeValues(GfxDevice& device, ShaderKeywordSet& keywords, float fade);

// The light pass kind of a light: 2 for area lights, else 0 when it has no
// baked index, else 1 for mixed lights, else 2.
int32_t DeferredLightPassKind(int32_t type, int32_t bakedIndex, int32_t bakeType);

// Whether a light or probe volume is drawn as a full-screen quad, and with
// which faces, from its reach against the camera's planes.
struct LightVolumeCrossing
{
    bool nearPlane = false;
    bool farPlane = false;
};

// The device's depth buffer copied into a temporary depth texture named
// "Deferred Depth", stored in the holder's slot 5. Only the OpenGL ES 3
// and OpenGL core devices copy; null elsewhere or without a texture.
RenderTexture* CopyDeferredDepth(CameraRenderLoop& holder, int depthFormat, int width, int height);

// An immediate quad over a rectangle of the viewport (units 0..1) at a
// camera-space depth, each corner carrying its camera-space position in
// texture coordinate 0; drawn with the pass applied last.
void DrawViewportQuadAtDepth(GfxDevice& device, const Matrix4x4f& inverseProjection, const uint32_t* channels, const Rectf& rect,
                             float depth);

// The stencil-write material ("Hidden/Internal-StencilWrite" by name), made
// once and made again when destroyed; null without the shader.
Material* GetStencilWriteMaterial();
void DestroyStencilWriteMaterial();

// The marking of a volume's inside: colour writes off, no culling, depth
// tested without writes, and bit 4 inverted where a face lies behind the
// scene (the compare is not-equal over the excluded layers' bits when there
// are any), with the stencil-write material's pass applied; answers its
// channels (null: nothing can be marked). RestoreColorWrites turns colour
// writes back on.
const uint32_t* SetMarkStencilStates(GfxDevice& device, uint32_t excludedLayerBits, GlobalShaderState& pass);
void RestoreColorWrites(GfxDevice& device);

// Every sub-mesh of the mesh at the matrix, with the pass applied last.
void DrawMeshWithChannels(Mesh& mesh, const Matrix4x4f& matrix, const uint32_t* channels);
