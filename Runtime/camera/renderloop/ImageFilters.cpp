/*
 * Runs a camera's image filters in two steps, after the opaque objects and at the end of the
 * render, and supplies the blits that filters draw with. A table maps each camera's instance ID to
 * the filter lists it owns. Prepare takes two pooled targets, RenderImageFilters then drives
 * DoRender for one step at a time, and the end step gives the targets back. DoRender passes the
 * picture from filter to filter and publishes the run's depth source and final texture in a global
 * context, which SetRenderTargetForBlit reads when a filter blits. The copy helpers and material
 * blits all go through BlitWithMaterial.
 */
#include "Runtime/camera/renderloop/ImageFilters.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/settings/RenderingPropertyNames.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"

namespace
{
// What a filter's blits need to know of the chain that runs it; saved and
// restored around each run, so a filter may render cameras itself.
struct ImageFilterContext
{
    // On just while a filter's render function is running, so the chain's own closing copy does
    // not pick up the shared depth.
    bool insideFilter = false;
    // The texture the run started from, even after the picture has moved on to other temporaries.
    RenderTexture* depthSource = nullptr;
    // Compared by pointer. A null destination never gets as far as this comparison, because
    // SetRenderTargetForBlit handles null first.
    RenderTexture* finalDestination = nullptr;
};
ImageFilterContext g_FilterContext;

// One row of the camera table. The row owns its filters: GetCameraImageFilters allocates them and
// ForgetCameraImageFilters deletes them. They are allocated apart from the table, so a reference
// handed out stays valid when the table grows or its rows move.
struct CameraFilters
{
    InstanceID camera;
    ImageFilters* filters;
};

// Built on first use, so the renderer memory label is not needed during static initialisation.
dynamic_array<CameraFilters>& CameraFilterTable()
{
    static dynamic_array<CameraFilters> table(kMemRenderer);
    return table;
}

// Built-in materials made once, forgotten when their shader goes away.
InstanceID g_BlitCopyMaterial = kInstanceIDNone;
InstanceID g_BlitCopyDepthMaterial = kInstanceIDNone;

// The device test has to come first, since the caps are read only once a device exists.
bool HasRenderTextures()
{
    return IsGfxDeviceCreated() && GetGraphicsCaps().hasNPOTRenderTargets;
}

// The component's index on its game object, which orders the filters. An ID that finds nothing, an
// object that is not a component and a component without an owner all give -1, which sorts ahead
// of attached components.
int ComponentPosition(InstanceID id)
{
    Object* object = FindObjectByInstanceID(id);
    if (object == nullptr || !object->IsDerivedFrom(TypeOf<Norva::Component>()))
        return -1;
    const Norva::Component* component = static_cast<const Norva::Component*>(object);
    const GameObject* owner = component->GetGameObjectPtr();
    return owner != nullptr ? owner->GetComponentIndex(component) : -1;
}

// Compacts the list in place and keeps the order of what remains. Without a match each entry is
// written onto itself and the size stays the same.
void EraseFilter(dynamic_array<ImageFilter>& list, const ImageFilter& filter)
{
    size_t write = 0;
    for (size_t read = 0; read < list.size(); ++read)
        if (!list[read].SameFilter(filter))
            list[write++] = list[read];
    list.resize_initialized(write);
}

// Accepts null, so callers can pass a target that was never made or was already given up. The pool
// is looked up each time because it may be gone when late destructors run.
void ReleaseTemporary(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
        pool->ReleaseTemporary(texture);
}

// Makes the destination current for a blit. Inside a filter, drawing into
// the chain's final texture keeps the camera's depth when the sizes match,
// so later drawing there still depth-tests against the scene.
bool SetRenderTargetForBlit(RenderTexture* destination)
{
    if (destination == nullptr)
        return RenderTexture::SetActive(nullptr);
    // A texture that cannot be created fails the whole blit, and BlitWithMaterial then draws
    // nothing.
    if (!destination->Create())
        return false;
    RenderTexture* depthSource = g_FilterContext.depthSource;
    // Colour and depth from two textures are bound together here, so their sizes must agree. If
    // any condition fails, the destination is bound with its own surfaces instead.
    if (destination == g_FilterContext.finalDestination && g_FilterContext.insideFilter && depthSource != nullptr &&
        depthSource->GetDataWidth() == destination->GetDataWidth() && depthSource->GetDataHeight() == destination->GetDataHeight() &&
        depthSource->Create() && depthSource->GetDepthSurface() != nullptr)
    {
        RenderSurfaceHandle color = destination->GetColorSurface();
        RenderTexture* owners[1] = {destination};
        return RenderTexture::SetActiveSurfaces(1, &color, depthSource->GetDepthSurface(), owners, 0, 0, -1, 0);
    }
    return RenderTexture::SetActive(destination);
}

// The slot holds an instance ID rather than a pointer, so a destroyed material is noticed by the
// lookup instead of being used. A failed attempt leaves the slot at none, and the next blit tries
// again, which matters when the shader is not loaded yet.
Material* GetCopyMaterial(InstanceID& slot, const char* shaderName)
{
    Object* existing = slot != kInstanceIDNone ? FindObjectByInstanceID(slot) : nullptr;
    if (existing != nullptr && existing->IsDerivedFrom(TypeOf<Material>()))
        return static_cast<Material*>(existing);
    slot = kInstanceIDNone;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
    {
        ErrorString("Unable to use Blit. Shader is not yet initialized!");
        return nullptr;
    }
    Material* material = Material::CreateMaterial(shader, 61);
    if (material == nullptr)
        return nullptr;
    slot = material->GetInstanceID();
    return material;
}

// A depth render texture is copied into the target's depth, anything else
// into its colour.
Material* GetBlitCopyMaterial(const Texture* source)
{
    if (source != nullptr && source->IsDerivedFrom(TypeOf<RenderTexture>()) && static_cast<const RenderTexture*>(source)->IsDepthTexture())
        return GetCopyMaterial(g_BlitCopyDepthMaterial, "Hidden/BlitCopyDepth");
    return GetCopyMaterial(g_BlitCopyMaterial, "Hidden/BlitCopy");
}
} // namespace

ImageFilters::ImageFilters() : m_AfterOpaque(kMemRenderer), m_AfterEverything(kMemRenderer)
{
}

// Hands held targets back to the pool, for filters deleted between Prepare and the end step.
ImageFilters::~ImageFilters()
{
    ReleaseTargets();
}

// Keeps both lists sorted by component position. Erasing from both lists first means a filter that
// is added again moves instead of being listed twice.
void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    EraseFilter(m_AfterOpaque, filter);
    EraseFilter(m_AfterEverything, filter);
    dynamic_array<ImageFilter>& list = filter.afterOpaque ? m_AfterOpaque : m_AfterEverything;
    const int position = ComponentPosition(filter.component);
    size_t insertAt = 0;
    // Searches from the back for the last entry that is not behind the new one, so equal positions
    // keep the order of adding. With positions 1, 3, 3 a new 2 lands at index 1 and a new 3 at
    // index 3. If no entry qualifies, insertAt stays 0 and the filter goes first.
    for (size_t i = list.size(); i > 0; --i)
        if (ComponentPosition(list[i - 1].component) <= position)
        {
            insertAt = i;
            break;
        }
    list.push_back(filter);
    // Turns the tail by one, which moves the entry just pushed to insertAt and shifts the later
    // ones back without reordering them.
    std::rotate(list.begin() + insertAt, list.end() - 1, list.end());
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    EraseFilter(m_AfterOpaque, filter);
    EraseFilter(m_AfterEverything, filter);
}

void ImageFilters::ReleaseTargets()
{
    ReleaseTemporary(m_FirstTarget);
    ReleaseTemporary(m_SecondTarget);
    m_FirstTarget = m_SecondTarget = m_LastTarget = nullptr;
}

// Has to run before the filter steps, because DoRender takes its source from the targets made
// here. The first target carries depth for the scene, while the second gets none and borrows the
// first one's.
void ImageFilters::Prepare(bool intermediate, bool hdr, int antiAliasing)
{
    if (IsEmpty() && !intermediate)
        return;
    if (!HasRenderTextures())
    {
        static bool reported = false;
        if (!reported)
            ErrorString("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        reported = true;
        return;
    }
    // Left by a render that ended early.
    ReleaseTargets();
    // One after-opaque filter that converts to low range is enough: the second target receives
    // that list's result, so it is then made without high range even for an HDR camera.
    bool toLDR = false;
    for (const ImageFilter& filter : m_AfterOpaque)
        toLDR = toLDR || filter.transformsToLDR;
    m_FirstTarget = GetTemporaryImageEffectRT(true, hdr, antiAliasing);
    m_SecondTarget = GetTemporaryImageEffectRT(false, hdr && !toLDR, antiAliasing);
}

// Where the picture continues after the opaque step. With a filter in both lists and both flags
// off, the opaque filters read the first target and write the second, which the end step then
// reads. Drawing directly to the target without an intermediate gives the first target. The
// condition must stay equal to the one by which DoRender picks its source for the end step, or the
// end filters would read the wrong texture.
RenderTexture* ImageFilters::GetTargetAfterOpaque(bool intermediate, bool directToTarget) const
{
    if (m_AfterOpaque.empty() || (m_AfterEverything.empty() && !intermediate) || (!intermediate && directToTarget))
        return m_FirstTarget;
    return m_SecondTarget;
}

namespace
{
// A chain temporary is written whole by its filter: what it held before
// need not be loaded. The camera's depth is kept where the target shares it.
void DiscardFilterTargetContents(RenderTexture& target, const RenderTexture* depthSource)
{
    // Discarding is a hint to the device, so without a device there is nothing to do.
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle color = target.GetColorSurface();
    if (color != nullptr && color->backBuffer == 0)
        device.DiscardContents(color);
    // When the chain writes back into the texture it started from, that texture's depth is the
    // scene's depth and must survive, so only its colour is dropped.
    RenderSurfaceHandle depth = target.GetDepthSurface();
    if (depth == nullptr || depth->backBuffer != 0 || (depthSource != nullptr && depthSource->GetDepthSurface() == depth))
        return;
    device.DiscardContents(depth);
}
} // namespace

// Runs one of the two lists from source to destination. A null finalTarget is a valid destination.
// The opaque step leaves the two targets alive for the transparent objects and the end step, and
// the end step releases them.
void ImageFilters::DoRender(RenderTexture* finalTarget, bool intermediate, bool afterOpaque, bool directToTarget, bool hdr)
{
    if (!HasRenderTextures())
        return;
    // Starts as the active target, so a run that writes nothing still reports where the picture
    // is.
    m_LastTarget = RenderTexture::GetActive();
    RenderTexture* source;
    RenderTexture* destination;
    if (afterOpaque)
    {
        source = m_FirstTarget;
        destination = intermediate || (!m_AfterEverything.empty() && !directToTarget) ? m_SecondTarget : finalTarget;
    }
    else
    {
        destination = finalTarget;
        source = !m_AfterOpaque.empty() && (!m_AfterEverything.empty() || intermediate) && (intermediate || !directToTarget) ? m_SecondTarget
                                                                                                                        : m_FirstTarget;
    }
    const ImageFilterContext saved = g_FilterContext;
    g_FilterContext.insideFilter = false;
    g_FilterContext.depthSource = source;
    g_FilterContext.finalDestination = destination;

    // A copy, in scratch memory: filters a running filter adds or removes
    // count from the next run.
    dynamic_array<ImageFilter> filters(kMemTempAlloc);
    const dynamic_array<ImageFilter>& listed = afterOpaque ? m_AfterOpaque : m_AfterEverything;
    filters.assign(listed.begin(), listed.end());
    dynamic_array<RenderTexture*> taken(kMemTempAlloc);
    RenderTexture* current = source;
    RenderTexture* spare = nullptr;
    bool hdrNow = hdr;
    // Every filter but the last writes a temporary, and the last writes the destination. With
    // three filters, no range change and source S, the first reads S and writes a new T, the
    // second reads T and writes S, and the third reads S and writes the destination. Two textures
    // therefore serve a chain of any length.
    for (size_t i = 0; i < filters.size(); ++i)
    {
        const ImageFilter& filter = filters[i];
        RenderTexture* target = destination;
        if (i + 1 < filters.size())
        {
            // From this filter on the picture is low range, so its output needs a low-range
            // texture in place of the high-range spare. The last filter skips this, since its
            // target is already fixed.
            if (filter.transformsToLDR && hdrNow)
            {
                if (spare == m_FirstTarget)
                    m_FirstTarget = nullptr;
                if (spare == m_SecondTarget)
                    m_SecondTarget = nullptr;
                ReleaseTemporary(spare);
                spare = GetTemporaryImageEffectRT(false, false, 1);
                taken.push_back(spare);
                hdrNow = false;
            }
            if (spare == nullptr)
            {
                spare = GetTemporaryImageEffectRT(false, hdrNow, 1);
                taken.push_back(spare);
            }
            target = spare;
        }
        g_FilterContext.insideFilter = true;
        // Looked up by ID just before the call, because a filter that ran earlier may have
        // destroyed this component.
        Object* component = FindObjectByInstanceID(filter.component);
        if ((target == nullptr || target->Create()) && component != nullptr && filter.renderFunction != nullptr)
        {
            if (target != nullptr && target != destination)
                DiscardFilterTargetContents(*target, source);
            filter.renderFunction(component, current, target);
        }
        g_FilterContext.insideFilter = false;
        // The input of a converting filter is not used again for ping-pong. With current set to
        // null the spare becomes null too, and the next filter that needs a temporary takes a
        // low-range one.
        if (hdr && filter.transformsToLDR && current != nullptr && !hdrNow)
        {
            if (current == m_FirstTarget)
                m_FirstTarget = nullptr;
            if (current == m_SecondTarget)
                m_SecondTarget = nullptr;
            ReleaseTemporary(current);
            // Blanks the entry so the closing loop does not release the same texture a second
            // time.
            std::replace(taken.begin(), taken.end(), current, static_cast<RenderTexture*>(nullptr));
            current = nullptr;
        }
        // Ping-pong: what was just written is read next.
        spare = current;
        current = target;
    }
    bool copied = false;
    // With an intermediate target the picture still has to reach the final target when no end
    // filter carries it there, so a plain copy does it.
    if (intermediate && !afterOpaque && filters.empty())
    {
        // The copy covers the back buffer: its depth need not be loaded.
        if (finalTarget == nullptr && IsGfxDeviceCreated())
            if (RenderSurfaceHandle depth = GetGfxDevice().GetBackBufferDepthSurface())
                depth->loadAction = 1;
        BlitCopy(source, finalTarget);
        copied = true;
    }
    if (!filters.empty() || copied)
        m_LastTarget = destination;
    // The first and second targets are skipped because the members own them: they are released
    // below or kept for the next step.
    for (RenderTexture* texture : taken)
        if (texture != nullptr && texture != m_FirstTarget && texture != m_SecondTarget)
            ReleaseTemporary(texture);
    if (!afterOpaque)
    {
        // The targets are about to return to the pool, where others may take them, so m_LastTarget
        // must not go on pointing at one.
        if (m_LastTarget == m_SecondTarget || m_LastTarget == m_FirstTarget)
            m_LastTarget = nullptr;
        ReleaseTemporary(m_FirstTarget);
        ReleaseTemporary(m_SecondTarget);
        m_FirstTarget = m_SecondTarget = nullptr;
    }
    g_FilterContext = saved;
}

// Called once with opaqueOnly set and once without, in that order, after Prepare. A step without
// filters does nothing.
void RenderImageFilters(const CameraImageFilterStep& step, bool opaqueOnly)
{
    if (step.filters == nullptr)
        return;
    ImageFilters& filters = *step.filters;
    // The camera's command buffers of the moments before and after this step
    // (opaque: 12 and 13, end: 18 and 19) are run here once cameras carry them.
    const bool directToTarget = step.directToTarget && !filters.IsEmpty();
    if (directToTarget)
    {
        // The picture so far is on the final target: the filters read it
        // from the texture they start from.
        RenderTexture* start = nullptr;
        // The opaque step starts from the first target. The end step asks GetTargetAfterOpaque
        // with the direct flag set, so the frame is copied into the same texture DoRender will
        // read. An empty list needs no copy, and start stays null.
        if (opaqueOnly)
            start = filters.GetAfterOpaqueFilters().empty() ? nullptr : filters.GetFirstTarget();
        else if (!filters.GetAfterEverythingFilters().empty())
            start = filters.GetTargetAfterOpaque(step.intermediate, true);
        if (start != nullptr)
        {
            RenderTexture::CopyFramebufferToRenderTexture(start, step.pixelRect[0], step.pixelRect[1], step.pixelRect[2], step.pixelRect[3]);
            // BlitWithMaterial decides whether to flip from the sign of the texel height, so the
            // sign has to suit a picture copied from the framebuffer.
            RenderTexture::FixTexelSizeYSign(*start, true);
        }
    }
    filters.DoRender(step.finalTarget, step.intermediate, opaqueOnly, directToTarget, step.hdr);
    if (!opaqueOnly || directToTarget)
        return;
    // The transparent objects go on top of what the filters wrote, depth
    // tested against the opaque objects' depth in the first texture.
    RenderTexture* next = filters.GetTargetAfterOpaque(step.intermediate, false);
    RenderTexture* first = filters.GetFirstTarget();
    if (next == nullptr || first == nullptr || !next->Create() || !first->Create())
        return;
    RenderSurfaceHandle color = next->GetColorSurface();
    RenderTexture* owners[1] = {next};
    RenderTexture::SetActiveSurfaces(1, &color, first->GetDepthSurface(), owners, 0, 0, 0, 0);
}

namespace
{
// A single slot: setting a hook replaces the one before, and null turns collecting off.
CameraFilterSourcesHook g_FilterSourcesHook = nullptr;
} // namespace

void SetCameraFilterSourcesHook(CameraFilterSourcesHook hook)
{
    g_FilterSourcesHook = hook;
}

void CollectCameraImageFilters(Camera& camera)
{
    if (g_FilterSourcesHook != nullptr)
        g_FilterSourcesHook(camera);
}

// Creates the camera's entry on first request. Use FindCameraImageFilters where a camera without
// filters should not gain an entry.
ImageFilters& GetCameraImageFilters(const Camera& camera)
{
    if (ImageFilters* found = FindCameraImageFilters(camera))
        return *found;
    ImageFilters* filters = NORVA_NEW(ImageFilters, kMemRenderer)();
    CameraFilterTable().push_back(CameraFilters{camera.GetInstanceID(), filters});
    return *filters;
}

ImageFilters* FindCameraImageFilters(const Camera& camera)
{
    for (const CameraFilters& entry : CameraFilterTable())
        if (entry.camera == camera.GetInstanceID())
            return entry.filters;
    return nullptr;
}

// Deletes the filters, which also returns their targets, so references from GetCameraImageFilters
// end here. An unknown camera is ignored.
void ForgetCameraImageFilters(InstanceID camera)
{
    dynamic_array<CameraFilters>& table = CameraFilterTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].camera == camera)
        {
            NORVA_DELETE(table[i].filters, kMemRenderer);
            // The last row fills the gap, which is fine because lookups go by camera ID and do not
            // depend on row order.
            table[i] = table.back();
            table.pop_back();
            // The last camera gone (at shutdown too): nothing stays allocated.
            if (table.empty())
                table.clear_and_free();
            return;
        }
}

// Answers null without a pool or when the pool has nothing to give, so callers must check. Sample
// counts below 1 are raised to 1.
RenderTexture* GetTemporaryImageEffectRT(bool depth, bool hdr, int antiAliasing)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    // ARGBHalf for high dynamic range, else ARGB32.
    const int format = hdr ? 2 : 0;
    RenderTexture* texture = pool->GetTemporary(-1, -1, depth ? 2 : 0, format, 0, 0, 0, std::max(antiAliasing, 1));
    if (texture != nullptr)
        texture->SetName("ImageEffects Temp");
    return texture;
}

// Draws a full quad with one pass of the material's first sub-shader, or with all its passes for
// -1. Answers true if at least one pass was drawn. The three matrices are restored afterwards, but
// a destination made current here stays the active target, and a source set as the main texture
// stays on the material.
bool BlitWithMaterial(Texture* source, RenderTexture* destination, Material& material, int pass, uint32_t flags, const char* materialName)
{
    // Reading the texture being drawn into is undefined on the device: the
    // source is copied into a pooled temporary first and drawn from there,
    // so a pass that blends still blends over what the texture held.
    if (source != nullptr && source == destination && (flags & kBlitSetRenderTarget) != 0)
    {
        TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
        // The copy takes the destination's size, colour format and sRGB setting, so values pass
        // through it unchanged in kind. It needs no depth.
        RenderTexture* copy = pool != nullptr ? pool->GetTemporary(destination->GetDataWidth(), destination->GetDataHeight(), 0, destination->GetColorFormat(),
                                                                   0, destination->GetSRGB() ? 0 : 1, 0, 1)
                                              : nullptr;
        if (copy == nullptr)
        {
            ErrorStringObject("A blit from a render texture into itself needs a temporary copy, and none could be made", destination->GetInstanceID());
            return false;
        }
        // Stays false if the copy fails, and the temporary is released either way. The nested call
        // has a source different from its destination, so it does not come back into this branch.
        bool drawn = false;
        // The copy comes out upright, so it is drawn without a flip.
        if (BlitCopy(source, copy))
            drawn = BlitWithMaterial(copy, destination, material, pass, flags, materialName);
        pool->ReleaseTemporary(copy);
        return drawn;
    }
    Shader* shader = material.GetShader();
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const Lumicode::SubShader* subShader = runtime != nullptr && runtime->GetSubShaderCount() > 0 ? runtime->GetSubShader(0) : nullptr;
    const int passCount = subShader != nullptr ? subShader->GetPassCount() : 0;
    // With two passes, -1, 0 and 1 are accepted and 2 is refused. A material without passes
    // accepts -1 but draws nothing, so the answer is false.
    if (pass < -1 || pass >= passCount)
    {
        ErrorStringObject(Format("Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass,
                                 materialName != nullptr ? materialName : material.GetName(), passCount),
                          material.GetInstanceID());
        return false;
    }
    GlobalShaderState* global = GetGlobalShaderState();
    if (global == nullptr || !IsGfxDeviceCreated())
        return false;
    GfxDevice& device = GetGfxDevice();
    // Saved after the last early return, so every path that changes the matrices also reaches the
    // lines that restore them.
    const Matrix4x4f savedView = device.GetViewMatrix(), savedWorld = device.GetWorldMatrix(), savedProjection = device.GetProjectionMatrix();
    Matrix4x4f projection;
    // Maps 0 to 1 in x and y onto the whole target, so with identity view and world matrices the
    // quad covers it.
    projection.SetOrtho(0, 1, 0, 1, -1, 100);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    bool drawn = false;
    if ((flags & kBlitSetRenderTarget) == 0 || SetRenderTargetForBlit(destination))
    {
        if ((flags & kBlitSetMainTexture) != 0)
            material.SetTexture(CameraPropertyNames::kBlitMainTex, source);
        const bool flip = source != nullptr && source->GetTexelSizeY() < 0.0f;
        // A local copy, so what the passes apply does not spill into the global shader state.
        GlobalShaderState state(*global);
        const int first = pass < 0 ? 0 : pass, last = pass < 0 ? passCount : pass + 1;
        for (int p = first; p < last; ++p)
        {
            // A pass that cannot be applied is skipped and the rest are still drawn.
            if (material.ApplyPass(subShader->GetPass(p), state, shader, p) == nullptr)
                continue;
            GraphicsHelper::DrawQuad(device, nullptr, flip, UVRect{0, 0, 1, 1});
            drawn = true;
        }
    }
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    return drawn;
}

bool BlitCopy(Texture* source, RenderTexture* destination)
{
    Material* material = GetBlitCopyMaterial(source);
    return material != nullptr && BlitWithMaterial(source, destination, *material, -1, kBlitSetRenderTarget | kBlitSetMainTexture);
}

// Leaves out kBlitSetRenderTarget, so the null destination is never bound and the draw goes to
// whatever target is current.
bool BlitCopyToActiveTarget(Texture* source)
{
    Material* material = GetBlitCopyMaterial(source);
    return material != nullptr && BlitWithMaterial(source, nullptr, *material, -1, kBlitSetMainTexture);
}
