#pragma once
// Full-screen blits, and the per-camera chain of image filters: components
// whose render function post-processes the camera's picture. A camera with
// filters renders into a temporary texture; each filter then reads the
// picture its predecessor wrote and writes the next one, the last into the
// camera's own target. Main thread only.
#include <cstdint>

#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/DynamicArray.h"

class Camera;
class Material;
class Object;
class RenderTexture;
class Texture;

// Draws the filter's picture: source holds the picture so far, destination
// receives the result (null: the back buffer).
typedef void (*ImageFilterFunction)(Object* component, RenderTexture* source, RenderTexture* destination);

struct ImageFilter
{
    InstanceID component = kInstanceIDNone;
    ImageFilterFunction renderFunction = nullptr;
    // The filter turns a high-dynamic-range picture into a low one.
    bool transformsToLDR = false;
    // Runs after the opaque objects instead of at the end.
    bool afterOpaque = false;

    bool SameFilter(const ImageFilter& other) const { return component == other.component && renderFunction == other.renderFunction; }
};

class ImageFilters
{
public:
    ImageFilters();
    ~ImageFilters();
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    // Any equal entry leaves both lists first; the filter then goes into its
    // list in the order of the components on their game object.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);

    // Takes the temporaries of a render that has filters or renders through
    // an intermediate texture: the first with depth, the second without.
    void Prepare(bool intermediate, bool hdr, int antiAliasing);
    // The texture the camera keeps drawing into after the after-opaque filters.
    RenderTexture* GetTargetAfterOpaque(bool intermediate, bool directToTarget) const;
    // Runs one list: afterOpaque selects the after-opaque one, else the
    // end-of-camera call, which also returns the temporaries to the pool.
    // finalTarget null is the back buffer.
    void DoRender(RenderTexture* finalTarget, bool intermediate, bool afterOpaque, bool directToTarget, bool hdr);
    // Returns whatever temporaries are still held (a render cut short).
    void ReleaseTargets();

    const dynamic_array<ImageFilter>& GetAfterOpaqueFilters() const { return m_AfterOpaque; }
    const dynamic_array<ImageFilter>& GetAfterEverythingFilters() const { return m_AfterEverything; }
    bool IsEmpty() const { return m_AfterOpaque.empty() && m_AfterEverything.empty(); }
    RenderTexture* GetFirstTarget() const { return m_FirstTarget; }
    RenderTexture* GetSecondTarget() const { return m_SecondTarget; }
    RenderTexture* GetLastTarget() const { return m_LastTarget; }

private:
    dynamic_array<ImageFilter> m_AfterOpaque;
    dynamic_array<ImageFilter> m_AfterEverything;
    RenderTexture* m_FirstTarget = nullptr;
    RenderTexture* m_SecondTarget = nullptr;
    RenderTexture* m_LastTarget = nullptr;
};

// What one camera render runs its image filters with: the chain, the
// texture the picture ends in (null: the back buffer), the camera's pixel
// rectangle, and its set-up's decisions: whether it renders through the
// chain's textures whatever the filters, whether it draws straight into its
// final target, and whether it renders in high dynamic range.
struct CameraImageFilterStep
{
    ImageFilters* filters = nullptr;
    RenderTexture* finalTarget = nullptr;
    // x, y, width, height.
    int32_t pixelRect[4] = {0, 0, 0, 0};
    bool intermediate = false;
    bool directToTarget = false;
    bool hdr = false;
};

// Runs one half of the camera's chain: opaqueOnly the filters marked to run
// after the opaque objects, which leaves the camera drawing into the texture
// they wrote (with the depth of the chain's first texture); else the filters
// of the end. A camera drawing straight into its final target first copies
// the picture so far into the texture the filters start from.
void RenderImageFilters(const CameraImageFilterStep& step, bool opaqueOnly);

// Components that filter a camera's picture register themselves when they
// are enabled; a camera added later asks them again through this hook,
// which the scripting host installs (null: nothing to ask).
typedef void (*CameraFilterSourcesHook)(Camera& camera);
void SetCameraFilterSourcesHook(CameraFilterSourcesHook hook);
// Called for a camera added to a game object that already has components.
void CollectCameraImageFilters(Camera& camera);

// The camera's filters; made on first use, dropped with the camera.
ImageFilters& GetCameraImageFilters(const Camera& camera);
// Null when the camera never had any.
ImageFilters* FindCameraImageFilters(const Camera& camera);
void ForgetCameraImageFilters(InstanceID camera);

// A temporary of the current camera's pixel size named "ImageEffects Temp";
// null when none can be had.
RenderTexture* GetTemporaryImageEffectRT(bool depth, bool hdr, int antiAliasing);

enum BlitFlags : uint32_t
{
    kBlitSetRenderTarget = 1,
    kBlitSetMainTexture = 2,
};

// Draws a full-screen quad from source into destination (null: the back
// buffer) with pass `pass` of the material's shader, or all its passes for
// -1. A pass out of range logs an error and draws nothing. Answers whether
// anything was drawn.
// materialName: the name an invalid pass is reported with (null: the material's own).
bool BlitWithMaterial(Texture* source, RenderTexture* destination, Material& material, int pass, uint32_t flags,
                      const char* materialName = nullptr);
// The same through the built-in copy shader "Hidden/BlitCopy".
bool BlitCopy(Texture* source, RenderTexture* destination);
// The same into the target already active (a face of a cube texture, say).
bool BlitCopyToActiveTarget(Texture* source);
