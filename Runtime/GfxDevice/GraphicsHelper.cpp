/*
 * Carries out clears, quads, procedural draws and render-target changes on a device for
 * higher-level callers, and prepares the shader values such draws use. Clears and procedural draws
 * consult the capability record first, to choose a path or to refuse the call. Render-target calls
 * gather surfaces into one set-up, moving each surface's load and store actions into it, before
 * the device or a registered service activates it. Pending sheet properties are merged into tables
 * sorted by kind. Several pointers kept here are installed by other modules and may be null, which
 * the functions using them check.
 */
#include "Runtime/GfxDevice/GraphicsHelper.h"

#include <algorithm>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/shaders/ShaderPropertySheet.h"

namespace
{
// While this is null, ClearWithQuad returns before touching any device state.
ApplyClearPassFunc gApplyClearPass = nullptr;

// Orthographic projection over 0..1 in x and y.
Matrix4x4f OrthoUnit(float zNear, float zFar)
{
    // Maps x and y from 0..1 to -1..1, as 2 * 0 - 1 = -1 and 2 * 1 - 1 = 1. Depth follows the
    // OpenGL convention: z = -zNear gives -1 and z = -zFar gives 1. zNear and zFar must differ, or
    // the divisions are by zero.
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 2.0f;
    m.Get(1, 1) = 2.0f;
    m.Get(2, 2) = -2.0f / (zFar - zNear);
    m.Get(0, 3) = -1.0f;
    m.Get(1, 3) = -1.0f;
    m.Get(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return m;
}

// A surface's load and store actions apply to one activation only: they move
// from the surface into the set-up.
void TakeColorSurface(RenderSurfaceSetup& setup, int index, RenderSurfaceBase* surface)
{
    // The slot is written even for null, so a gap in the colour list stays a gap. Because the
    // actions are zeroed after the copy, a surface listed twice gives them to its first slot, and
    // the second receives 0.
    setup.color[index] = surface;
    if (surface == nullptr)
        return;
    setup.colorLoadAction[index] = surface->loadAction;
    setup.colorStoreAction[index] = surface->storeAction;
    surface->loadAction = surface->storeAction = 0;
}

void TakeDepthSurface(RenderSurfaceSetup& setup, RenderSurfaceBase* surface)
{
    // Call this after the colours: a surface that also serves as a colour target has given up its
    // actions by then.
    setup.depth = surface;
    if (surface == nullptr)
        return;
    setup.depthLoadAction = surface->loadAction;
    setup.depthStoreAction = surface->storeAction;
    surface->loadAction = surface->storeAction = 0;
}
} // namespace

void SetClearQuadPass(ApplyClearPassFunc apply) { gApplyClearPass = apply; }

void GraphicsHelper::Clear(GfxDevice& device, uint32_t flags, const ColorRGBAf& color, float depth, int stencil, const ShaderPropertySheet* sheet)
{
    const RectInt viewport = device.GetViewport();
    // Without an active colour surface the size stays 1 x 1, so an ordinary viewport does not
    // count as covering the full target.
    int width = 1, height = 1;
    if (RenderSurfaceBase* target = device.GetActiveRenderColorSurface(0))
    {
        // The clamp keeps the shift valid for a 32-bit int, and the lower bound of 1 matches the
        // smallest mip. A 256 x 64 target at mip 7 gives 2 x 1, not 2 x 0.
        const int mip = std::clamp(device.GetActiveMipLevel(), 0, 30);
        width = std::max(target->width >> mip, 1);
        height = std::max(target->height >> mip, 1);
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool fullTarget = viewport == RectInt(0, 0, width, height);
    // The quad is needed when the device would clear beyond a partial viewport, or when it must
    // use one for each clear. A full-target viewport allows the direct clear even if clears ignore
    // viewports.
    if ((!caps.clearRespectsViewport && !fullTarget) || caps.mustClearWithQuad)
        ClearWithQuad(device, flags, color, sheet);
    else
        device.Clear(flags, color, depth, stencil);
}

void GraphicsHelper::ClearWithQuad(GfxDevice& device, uint32_t flags, const ColorRGBAf& color, const ShaderPropertySheet* sheet)
{
    if (gApplyClearPass == nullptr)
        return;
    // The quad needs its own projection and view, so the caller's matrices are saved here and put
    // back on both outcomes of the pass call below. An early return added in between would leak
    // the clear's matrices into later draws.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    device.SetProjectionMatrix(OrthoUnit(-1.0f, 100.0f));
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);

    VertexChannelsInfo channels{};
    // The low three bits of the flags select the pass. If the pass cannot be applied, nothing is
    // drawn and only the matrices are restored.
    if (gApplyClearPass(static_cast<int>(flags & 7), sheet, channels))
    {
        // In wireframe mode only the quad's edges would be filled, so the mode is switched off for
        // the draw and then restored.
        const bool wireframe = device.GetWireframe();
        device.SetWireframe(false);
        // Bit i is set when the pass reads channel i: channels 0 and 3 in use give the mask 9.
        uint32_t mask = 0;
        for (int i = 0; i < kShaderChannelCount; ++i)
            if (channels.channels[i].dimension != 0)
                mask |= 1u << i;
        device.ImmediateBegin(kPrimitiveQuads, &mask);
        device.ImmediateColor(color.r, color.g, color.b, color.a);
        // With near -1 and far 100, z = -100 lands at 200/101 - 99/101 = 1, exactly on the far
        // plane. The corners 0 and 1 in x and y fill the viewport.
        device.ImmediateVertex(0.0f, 0.0f, -100.0f);
        device.ImmediateVertex(0.0f, 1.0f, -100.0f);
        device.ImmediateVertex(1.0f, 1.0f, -100.0f);
        device.ImmediateVertex(1.0f, 0.0f, -100.0f);
        device.ImmediateEnd();
        device.SetWireframe(wireframe);
    }
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void GraphicsHelper::DrawQuad(GfxDevice& device, const uint32_t* channelMask, bool flipV, const UVRect& r)
{
    // Flipping exchanges the two v ends and leaves u alone. A rectangle with y 0.25 and height 0.5
    // runs from 0.25 to 0.75, or from 0.75 to 0.25 when flipped.
    float v0 = r.y, v1 = r.y + r.height;
    if (flipV)
        std::swap(v0, v1);
    // Corners lie in 0..1, so the caller must have set matrices that map this range to the wanted
    // area. Each texture coordinate is issued before the vertex it belongs to.
    device.ImmediateBegin(kPrimitiveQuads, channelMask);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    device.ImmediateTexCoordAll(r.x, v0, 0.0f);
    device.ImmediateVertex(0.0f, 0.0f, 0.1f);
    device.ImmediateTexCoordAll(r.x, v1, 0.0f);
    device.ImmediateVertex(0.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(r.x + r.width, v1, 0.0f);
    device.ImmediateVertex(1.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(r.x + r.width, v0, 0.0f);
    device.ImmediateVertex(1.0f, 0.0f, 0.1f);
    device.ImmediateEnd();
}

void GraphicsHelper::SetShaders(dynamic_array<uint8_t>& valueBuffer, GpuProgram* programsOut[6], const GpuProgramParameters* paramsOut[6],
                                const uint8_t* valuesOut[6], GpuProgram* const stagePrograms[6], const GpuProgramParameters* const stageParams[6],
                                const ShaderPropertySheet* sheet, const ShaderPropertySheet* extraValues)
{
    const ShaderPropertyHooks& hooks = GetShaderPropertyHooks();
    // Extra values replace the global sheet rather than add to it. The global sheet is fetched
    // only when none are given, and the result stays null if no hook is installed.
    const ShaderPropertySheet* global = extraValues != nullptr ? extraValues : hooks.globalSheet != nullptr ? hooks.globalSheet() : nullptr;
    size_t offsets[6] = {};
    for (int s = 0; s < 6; ++s)
    {
        programsOut[s] = nullptr;
        paramsOut[s] = nullptr;
        valuesOut[s] = nullptr;
        // A stage needs both a program and parameters; otherwise its three outputs stay null and
        // it adds nothing to the buffer.
        if (stagePrograms[s] == nullptr || stageParams[s] == nullptr)
            continue;
        // The stage's start is kept as an offset, since a pointer taken now could dangle once a
        // later stage makes the buffer grow. Bytes already in the buffer are kept in front.
        offsets[s] = valueBuffer.size();
        stageParams[s]->PrepareValues(sheet, global, valueBuffer, 0, nullptr, nullptr);
        programsOut[s] = stagePrograms[s];
        paramsOut[s] = stageParams[s];
    }
    // Only now: appending may have moved the buffer.
    for (int s = 0; s < 6; ++s)
        if (programsOut[s] != nullptr)
            valuesOut[s] = valueBuffer.data() + offsets[s];
}

void GraphicsHelper::SetRenderTargets(GfxDevice& device, int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                      int mip, int face, int slice, uint32_t flags)
{
    RenderSurfaceSetup setup;
    // The colour array must hold at least the clamped number of entries; single entries may be
    // null. Entries past the limit are not read, so their surfaces keep their actions.
    setup.colorCount = std::clamp(count, 0, int(kMaxSupportedRenderTargets));
    for (int i = 0; i < setup.colorCount; ++i)
        TakeColorSurface(setup, i, colors[i]);
    TakeDepthSurface(setup, depth);
    setup.mipLevel = mip;
    setup.cubeFace = face;
    setup.depthSlice = slice;
    setup.flags = flags;
    device.SetRenderTargets(setup);
}

const char* ValidateSetRenderTarget(int count, const RenderBuffer* colors, const RenderBuffer* depth)
{
    if (count <= 0 || colors == nullptr)
        return "Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array.";
    if (depth == nullptr || depth->surface == nullptr)
        return "Graphics.SetRenderTarget called with bad depth RenderBuffer.";
    // The count is at least 1 here. Buffers past the supported number are not checked.
    const int n = std::min(count, int(kMaxSupportedRenderTargets));
    for (int i = 0; i < n; ++i)
    {
        if (colors[i].surface == nullptr)
            return "Graphics.SetRenderTarget called with bad color RenderBuffer.";
        const bool screen = colors[i].surface->backBuffer != 0;
        // Reading the first buffer's surface is valid on each pass, because the loop starts with
        // index 0 and returns if that surface is null.
        if (screen != (colors[0].surface->backBuffer != 0))
            return "Graphics.SetRenderTarget called with the color RenderBuffer array having both from-RT and from-Screen RenderBuffers.";
        if (screen != (depth->surface->backBuffer != 0))
            return screen ? "Graphics.SetRenderTarget called with color RenderBuffer from screen and depth RenderBuffer from RenderTexture"
                          : "Graphics.SetRenderTarget called with depth RenderBuffer from screen and color RenderBuffer from RenderTexture";
    }
    return nullptr;
}

void DrawProcedural(GfxDevice& device, GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    // A single instance passes without instancing support; only two or more need it.
    if (instanceCount > 1 && !GetGraphicsCaps().supportsInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    device.DrawNullGeometry(topology, vertexCount, instanceCount);
    GfxDeviceStats::DrawCounters& stats = device.GetFrameStats().m_Draw;
    // Negative counts are raised to 0 before the cast, since -1 would otherwise become 4294967295
    // in the statistics. Six vertices in ten instances count as 60.
    const uint32_t count = static_cast<uint32_t>(std::max(vertexCount, 0)) * static_cast<uint32_t>(std::max(instanceCount, 0));
    stats.drawCalls += 1;
    stats.batches += 1;
    stats.triangles += count;
    stats.trianglesSecondary += count;
    stats.vertices += count;
}

void DrawProceduralIndirect(GfxDevice& device, GfxPrimitiveType topology, ComputeBufferID buffer, uint32_t byteOffset)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // There is no exception for a single instance as in DrawProcedural, because the instance count
    // is not known on the CPU.
    if (!caps.supportsInstancing || !caps.supportsComputeShaders)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (!buffer.IsValid())
    {
        ErrorString("Graphics.DrawProcedural with invalid buffer");
        return;
    }
    device.DrawNullGeometryIndirect(topology, buffer, byteOffset);
    // The real counts are only known to the GPU.
    GfxDeviceStats::DrawCounters& stats = device.GetFrameStats().m_Draw;
    stats.drawCalls += 1;
    stats.batches += 1;
    stats.triangles += 1;
    stats.trianglesSecondary += 1;
    stats.vertices += 1;
}

int ClampSubMeshIndex(int requested, int subMeshCount)
{
    // Handled first because std::clamp requires its lower bound not to exceed the upper, and 0
    // sub-meshes would give -1 as the upper one. With 3 sub-meshes, a request for 5 gives 2 and a
    // request for -1 gives 0.
    if (subMeshCount <= 0)
        return 0;
    return std::clamp(requested, 0, subMeshCount - 1);
}

void SetRenderTargetFromBuffers(int count, RenderBuffer* colors, RenderBuffer* depth, int mip, int face, int slice)
{
    const GfxDeviceServices& services = GetGfxDeviceServices();
    const int n = std::clamp(count, 0, int(kMaxSupportedRenderTargets));
    RenderSurfaceSetup setup;
    setup.colorCount = n;
    for (int i = 0; i < n && colors != nullptr; ++i)
        TakeColorSurface(setup, i, colors[i].surface);
    // Buffers past the eighth are not rendered to, but their actions are
    // taken like every other one's, so none carries over to a later use.
    for (int i = n; i < count && colors != nullptr; ++i)
        if (colors[i].surface != nullptr)
            colors[i].surface->loadAction = 0;
    if (depth != nullptr)
        TakeDepthSurface(setup, depth->surface);
    setup.mipLevel = mip;
    setup.cubeFace = face;
    setup.depthSlice = slice;

    // The first colour buffer alone decides between texture and screen. Its surface pointer is not
    // enough: the render texture is looked up by ID, so a handle whose texture is gone falls
    // through to the back buffer.
    const bool firstIsTexture = n > 0 && colors != nullptr && colors[0].surface != nullptr && colors[0].surface->backBuffer == 0
                                && services.findRenderTexture != nullptr && services.findRenderTexture(colors[0].renderTexture) != nullptr;
    if (firstIsTexture)
    {
        if (services.activateRenderTargetSetup != nullptr)
            services.activateRenderTargetSetup(setup, 0);
    }
    else if (services.activateBackBuffer != nullptr)
    {
        // The set-up is dropped on this path, yet the actions gathered into it have already been
        // taken from the surfaces.
        services.activateBackBuffer();
    }
}

void CommitPendingProperties(ShaderPropertySheet& sheet)
{
    // The tables hold five consecutive runs, one per kind, with the end of each run in the
    // boundaries array. New properties join only the first three. Example: ends 2, 3, 4, 5, 6 with
    // 1, 0 and 2 additions become 3, 4, 7, 8, 9.
    dynamic_array<ShaderPropertySheet::PendingProperty>& pending = sheet.GetPending();
    if (pending.empty())
        return;
    int32_t added[3] = {};
    // Kinds outside 0..2 are pulled to the nearest of them. The fill loop must clamp in the same
    // way, or its counts would not match the gaps.
    for (const ShaderPropertySheet::PendingProperty& p : pending)
        ++added[std::clamp(p.kind, 0, 2)];
    const int32_t totalAdded = added[0] + added[1] + added[2];
    dynamic_array<int32_t>& names = sheet.GetNames();
    dynamic_array<uint32_t>& offsets = sheet.GetDescriptors();
    const int32_t oldCount = static_cast<int32_t>(names.size());
    // Both tables get their room or neither changes: the pending properties
    // are dropped (they stay unset) instead of leaving the tables unequal.
    if (!names.resize_filled(names.size() + totalAdded, 0) || !offsets.resize_filled(offsets.size() + totalAdded, 0))
    {
        names.resize_filled(size_t(oldCount), 0);
        offsets.resize_filled(size_t(oldCount), 0);
        pending.clear();
        return;
    }

    // Shift every kind's run back by the entries added before it, last kind
    // first, so each of the first three runs gets a gap at its end.
    int32_t* ends = sheet.GetKindBoundaries();
    // Local copies of the old layout are needed because the boundaries are rewritten in place
    // before the new entries are placed.
    const int32_t begins[5] = {0, ends[0], ends[1], ends[2], ends[3]};
    const int32_t oldEnds[5] = {ends[0], ends[1], ends[2], ends[3], oldCount};
    const int32_t shift[5] = {0, added[0], added[0] + added[1], totalAdded, totalAdded};
    // Entries move towards the end, so the highest index goes first, or unread ones would be
    // overwritten. In the example the shifts are 0, 1, 1, 3, 3: index 5 goes to 8, 4 to 7, 3 to 4
    // and 2 to 3. Kind 0 never moves.
    for (int kind = 4; kind >= 1; --kind)
        for (int32_t i = oldEnds[kind] - 1; i >= begins[kind]; --i)
        {
            names[i + shift[kind]] = names[i];
            offsets[i + shift[kind]] = offsets[i];
        }
    int32_t fill[3];
    // Each gap starts right after its run's shifted old entries. In the example the fill positions
    // are 2, 4 and 5, and the last kind takes 5 and 6.
    for (int kind = 0; kind < 3; ++kind)
        fill[kind] = oldEnds[kind] + shift[kind];
    for (int kind = 0; kind < 5; ++kind)
        ends[kind] += kind < 3 ? shift[kind] + added[kind] : totalAdded;
    for (const ShaderPropertySheet::PendingProperty& p : pending)
    {
        const int kind = std::clamp(p.kind, 0, 2);
        names[fill[kind]] = p.nameID;
        offsets[fill[kind]] = p.valueOffset;
        ++fill[kind];
    }
    pending.clear();
}

namespace
{
const ParsedShaderForm* gEmptyParsedForm = nullptr;

// The default material and the two other default objects of the renderers.
Object* gDefaultObjects[3] = {};

void ForgetDefaultObjects()
{
    // Drops the pointers without destroying the objects. It is registered for the shutdown event
    // so that no slot keeps pointing at an object destroyed afterwards.
    for (Object*& object : gDefaultObjects)
        object = nullptr;
}

// The first function registers the shutdown callback; the second unregisters it and clears the
// slots itself, in case the event never fired.
InitCleanupRegistration s_DefaultMaterialRegistration(
    [](void*) { GetGlobalCallbacks().shutdownBeforeDestroyingObjects.Register(ForgetDefaultObjects); },
    [](void*) {
        GetGlobalCallbacks().shutdownBeforeDestroyingObjects.Unregister(ForgetDefaultObjects);
        ForgetDefaultObjects();
    });
} // namespace

void CreateDefaultMaterial()
{
    // Repeated calls keep the existing material. After a failed creation the slot stays null, so a
    // later call tries again.
    if (gDefaultObjects[0] != nullptr)
        return;
    Object* material = Object::Produce(FindTypeByClassID(ClassID::Material), kInstanceIDNone, kMemMaterial, kCreateOnMainThread);
    if (material == nullptr)
        return;
    material->SetHideFlags(61);
    gDefaultObjects[0] = material;
}

void ForgetDefaultMaterial()
{
    gDefaultObjects[0] = nullptr;
}

void SetSharedEmptyParsedShaderForm(const ParsedShaderForm* form) { gEmptyParsedForm = form; }

bool ShaderHasParsedForm(const ParsedShaderForm* shaderParsedForm)
{
    // Compares addresses, not contents, so the shared form must be the very object that was
    // installed. Until one is installed, only null counts as missing.
    return shaderParsedForm != nullptr && shaderParsedForm != gEmptyParsedForm;
}

Object* GetDefaultMaterial() { return gDefaultObjects[0]; }

void ForEachInObjectSet(const InstanceIDSetRecord& record, MarkInstanceIDFunc mark, void* markingContext)
{
    if (mark == nullptr)
        return;
    // The first ID is passed on without a check, even if it is 0, and is marked twice if the set
    // holds it too. The callback must not change the set, as it is being iterated.
    mark(markingContext, record.first);
    if (record.set != nullptr)
        for (InstanceID id : *record.set)
            mark(markingContext, id);
}
