// Fixed-function state of the OpenGL ES device: one shared record per
// distinct description, compared by pointer, and per change only the GL
// calls whose values differ.
#include <algorithm>
#include <array>

#include "Runtime/GfxDevice/opengles/FramebufferManagerGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace
{
// A null surface counts as not a placeholder, so a setup without a depth or colour surface keeps
// the state the caller asked for.
bool IsPlaceholderSurface(const RenderSurfaceBase* surface)
{
    return surface != nullptr && (surface->flags & kSurfaceFlagPlaceholder) != 0;
}
} // namespace

// Equal descriptions give the same pointer, which is what lets the Apply methods detect a change
// by comparing addresses. m_BlendStates owns the record through a unique_ptr, so the result stays
// valid as the map grows and callers must not delete it. The GL translation is done once here, not
// at each draw.
DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    auto it = m_BlendStates.find(state);
    if (it != m_BlendStates.end())
        return it->second.get();
    auto record = std::make_unique<DeviceBlendState>();
    record->gl = TranslateBlendState(state);
    // The raw pointer is taken before the move, because record is empty once the map has it.
    DeviceBlendState* result = record.get();
    m_BlendStates.emplace(state, std::move(record));
    return result;
}

DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    auto it = m_DepthStates.find(state);
    if (it != m_DepthStates.end())
        return it->second.get();
    auto record = std::make_unique<DeviceDepthState>();
    record->source = state;
    const uint32_t function = GLCompareFunction(state.depthFunc);
    // A code without GL equivalent compares like "always" instead of
    // reaching the driver as an invalid value.
    record->glFunction = static_cast<uint16_t>(function == kGLNoEquivalent ? GL_ALWAYS : function);
    DeviceDepthState* result = record.get();
    m_DepthStates.emplace(state, std::move(record));
    return result;
}

// Unlike blend and depth there is no GL value to precompute: SetStencilState hands the stored
// description to the layer, which does the rest.
DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    auto it = m_StencilStates.find(state);
    if (it != m_StencilStates.end())
        return it->second.get();
    auto record = std::make_unique<DeviceStencilState>();
    record->source = state;
    DeviceStencilState* result = record.get();
    m_StencilStates.emplace(state, std::move(record));
    return result;
}

DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    auto it = m_RasterStates.find(state);
    if (it != m_RasterStates.end())
        return it->second.get();
    auto record = std::make_unique<DeviceRasterState>();
    record->source = state;
    DeviceRasterState* result = record.get();
    m_RasterStates.emplace(state, std::move(record));
    return result;
}

// Returns the shared record that equals this one except that every target has the given mask. The
// description is copied because records are shared: changing one in place would alter it for every
// other user and break its map key. If all masks match already, the same pointer comes back
// without a lookup.
const DeviceBlendState* GfxDeviceGLES::BlendWithWriteMask(const DeviceBlendState* state, uint8_t mask)
{
    if (state == nullptr)
        return state;
    GfxBlendState description = state->gl.source;
    bool changed = false;
    for (GfxBlendTargetState& target : description.targets)
    {
        // The comparison has to come before the assignment below, which overwrites the old mask.
        changed = changed || target.writeMask != mask;
        target.writeMask = mask;
    }
    return changed ? CreateBlendState(description) : state;
}

// Gives the record with the same compare function but depth writes on. Null and already writing
// records pass through unchanged.
const DeviceDepthState* GfxDeviceGLES::DepthWithWrites(const DeviceDepthState* state)
{
    if (state == nullptr || state->source.depthWrite != 0)
        return state;
    GfxDepthState description = state->source;
    description.depthWrite = 1;
    return CreateDepthState(description);
}

// Gives the same stencil record with all eight bits writable; null or a mask of 255 passes
// through.
const DeviceStencilState* GfxDeviceGLES::StencilWithWriteMask(const DeviceStencilState* state)
{
    if (state == nullptr || state->source.writeMask == 255)
        return state;
    GfxStencilState description = state->source;
    description.writeMask = 255;
    return CreateStencilState(description);
}

// Sets the tracked values to match what the layer's own reset left in GL; it does not send them.
// If the two disagreed, the Apply methods would skip calls that are still needed.
void GfxDeviceGLES::ResetDeviceState()
{
    for (TextureUnit& unit : m_Units)
        unit = {kGLDeadName, 4, 0};
    m_UnitsUsed = 0;
    m_ActiveUnit = -1;
    m_ActiveProgram = nullptr;
    m_ActiveParams = nullptr;
    // No valid reference equals -1, so the first SetStencilState reaches the layer even when it
    // asks for the default record.
    m_StencilRefGL = -1;
    m_InvertWinding = false;

    // The default records are made on the first reset and reused on later ones. The depth pointer
    // stands for all of them, so a new default belongs inside this block.
    if (m_DefaultDepth == nullptr)
    {
        GfxDepthState depth;
        depth.depthWrite = 0;
        depth.depthFunc = 0;
        m_DefaultDepth = CreateDepthState(depth);
        // SetBlendState puts this record in place of any state whose first target writes nothing.
        GfxBlendState noWrites;
        for (GfxBlendTargetState& target : noWrites.targets)
            target.writeMask = 0;
        m_DefaultBlend = CreateBlendState(noWrites);
        m_WriteAllBlend = CreateBlendState(GfxBlendState());
        GfxStencilState stencil;
        stencil.enabled = 0;
        m_DefaultStencil = CreateStencilState(stencil);
        m_DefaultRaster = CreateRasterState(GfxRasterState());
    }
    m_CurrentDepth = m_DefaultDepth;
    m_CurrentBlend = m_WriteAllBlend;
    m_CurrentStencil = m_DefaultStencil;
    m_CurrentRaster = m_DefaultRaster;
    // Set along with the current record so that SetForceCullMode has something to derive from
    // before the first SetRasterState.
    m_RequestedRaster = m_DefaultRaster;
    // The layer's reset left the scissor test off.
    m_ScissorEnabled = false;
    m_PendingBarriers = 0;
    m_BarrierMask = 0x3C2F;
}

// Sends the difference between the current blend record and the new one. Null or the current
// record is a no-op. targetCount matters only when targets blend separately; otherwise target 0
// speaks for all of them.
void GfxDeviceGLES::ApplyBlendState(const DeviceBlendState* state, int targetCount)
{
    const DeviceBlendState* old = m_CurrentBlend;
    if (state == nullptr || state == old)
        return;
    m_CurrentBlend = state;
    const GLFunctionsGLES& gl = m_Api.Api();
    const BlendStateGLES& now = state->gl;
    const BlendStateGLES* before = old != nullptr ? &old->gl : nullptr;
    // Per-target blending needs the request in the record, the capability and the loaded entry
    // point; without any one of them the shared calls with target 0 are used.
    const bool separate = (now.source.flags & kGfxBlendSeparatePerTarget) != 0 && m_Api.CapsGL().hasPerTargetBlend && gl.glColorMaski != nullptr;
    const bool oldSeparate = before != nullptr && (before->source.flags & kGfxBlendSeparatePerTarget) != 0;
    // While blending is off, factors and equations are not sent, so the previous record does not
    // tell what GL holds. Going from blended A to unblended B to blended C, GL still has A's
    // factors, and comparing C with B could skip a needed call. A switch between shared and
    // per-target calls forces a resend for the same reason.
    const bool force = before == nullptr || !before->blendingNeeded || separate != oldSeparate;
    // Bit 3 is red and bit 0 alpha, turned into the red, green, blue, alpha order of glColorMask:
    // 8 gives {1,0,0,0}, 7 gives {0,1,1,1}.
    auto mask = [](uint8_t m) { return std::array<GLboolean, 4>{GLboolean((m >> 3) & 1), GLboolean((m >> 2) & 1), GLboolean((m >> 1) & 1), GLboolean(m & 1)}; };
    auto applyEquation = [&](int i, bool indexed) {
        const GLBlendTargetGLES& t = now.targets[i];
        // An advanced equation covers colour and alpha together, so it goes through the calls that
        // take one operator and opAlpha is not used. Without the capability the equation in GL is
        // left as it was.
        if ((t.opClass & 2) != 0)
        {
            if (!m_Api.CapsGL().hasAdvancedBlend)
                return;
            if (indexed)
                gl.glBlendEquationi(static_cast<GLuint>(i), t.op);
            else
                gl.glBlendEquation(t.op);
            return;
        }
        if ((t.opClass & 1) != 0 && !m_Api.CapsGL().hasBlendMinMax)
            return;
        // The record keeps equations in 16 bits, so a missing one reads as
        // the marker cut to that width.
        constexpr uint16_t kNoEquivalentInRecord = static_cast<uint16_t>(kGLNoEquivalent);
        if (t.op == kNoEquivalentInRecord || t.opAlpha == kNoEquivalentInRecord)
            return;
        if (indexed)
            gl.glBlendEquationSeparatei(static_cast<GLuint>(i), t.op, t.opAlpha);
        else
            gl.glBlendEquationSeparate(t.op, t.opAlpha);
    };

    if (now.blendingNeeded)
    {
        if (before == nullptr || !before->blendingNeeded)
            m_Api.Enable(kGLCapBlend);
        // The clamp keeps the index inside the record's target array and covers at least one
        // target.
        const int count = separate ? std::clamp(targetCount, 1, static_cast<int>(kGfxBlendTargetCount)) : 1;
        for (int i = 0; i < count; ++i)
        {
            const GLBlendTargetGLES& t = now.targets[i];
            const uint8_t writeMask = now.source.targets[i].writeMask;
            // force is true whenever before is null, so the short circuit also guards the
            // dereference; the tests on o below rely on the same.
            if (force || before->source.targets[i].writeMask != writeMask)
            {
                const auto m = mask(writeMask);
                if (separate)
                    gl.glColorMaski(static_cast<GLuint>(i), m[0], m[1], m[2], m[3]);
                else
                    gl.glColorMask(m[0], m[1], m[2], m[3]);
            }
            const GLBlendTargetGLES* o = before != nullptr ? &before->targets[i] : nullptr;
            if (force || o->src != t.src || o->dst != t.dst || o->srcAlpha != t.srcAlpha || o->dstAlpha != t.dstAlpha)
            {
                if (separate)
                    gl.glBlendFuncSeparatei(static_cast<GLuint>(i), t.src, t.dst, t.srcAlpha, t.dstAlpha);
                else
                    gl.glBlendFuncSeparate(t.src, t.dst, t.srcAlpha, t.dstAlpha);
            }
            if (force || o->op != t.op || o->opAlpha != t.opAlpha)
                applyEquation(i, separate);
        }
    }
    else
    {
        // With blending off just the colour mask still matters, and target 0's mask is used for
        // all targets. A change between shared and per-target mode resends it, since the indexed
        // calls may have left different masks behind.
        if (before == nullptr || before->blendingNeeded)
            m_Api.Disable(kGLCapBlend);
        const uint8_t writeMask = now.source.targets[0].writeMask;
        if (before == nullptr || before->source.targets[0].writeMask != writeMask || separate != oldSeparate)
        {
            const auto m = mask(writeMask);
            gl.glColorMask(m[0], m[1], m[2], m[3]);
        }
    }
    // Alpha to coverage works independently of blending, so it is set after both branches.
    if ((now.source.flags & kGfxBlendAlphaToMask) != 0)
        m_Api.Enable(kGLCapSampleAlphaToCoverage);
    else
        m_Api.Disable(kGLCapSampleAlphaToCoverage);
}

// Adapts the requested record to the render target asked for. With a placeholder as first colour
// surface, the masks go to 0 and the rest of the record stays. Otherwise a record whose first
// target writes nothing becomes m_DefaultBlend, so switching between such records costs no GL
// calls.
void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    if (state == nullptr)
        return;
    const RenderSurfaceSetup& requested = GetFramebuffers().GetRequestedSetup();
    if (requested.colorCount > 0 && IsPlaceholderSurface(requested.color[0]))
        state = BlendWithWriteMask(state, 0);
    else if (state->gl.source.targets[0].writeMask == 0)
        state = m_DefaultBlend;
    // A setup without colour surfaces still counts as one target.
    ApplyBlendState(state, std::max(1, requested.colorCount));
}

// The function and the write flag are compared separately, so records that differ in one of them
// cost one GL call. Comparing depthFunc is enough because glFunction is derived from it.
void GfxDeviceGLES::ApplyDepthState(const DeviceDepthState* state)
{
    const DeviceDepthState* old = m_CurrentDepth;
    if (state == nullptr || state == old)
        return;
    m_CurrentDepth = state;
    if (old == nullptr || old->source.depthFunc != state->source.depthFunc)
        m_Api.Api().glDepthFunc(state->glFunction);
    if (old == nullptr || old->source.depthWrite != state->source.depthWrite)
        m_Api.Api().glDepthMask(state->source.depthWrite != 0 ? GL_TRUE : GL_FALSE);
}

// A placeholder depth surface must not be written, so the requested record gives way to the
// default one, which has writes off.
void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    if (IsPlaceholderSurface(GetFramebuffers().GetRequestedSetup().depth))
        state = m_DefaultDepth;
    ApplyDepthState(state);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    SetStencilRef(stencilRef);
    // The reference is part of the test because GL sets it together with the compare function: the
    // same record with reference 1 and then 2 has to be sent twice.
    if (state == nullptr || (state == m_CurrentStencil && stencilRef == m_StencilRefGL))
        return;
    m_CurrentStencil = state;
    m_StencilRefGL = stencilRef;
    m_Api.SetStencilState(&state->source, stencilRef);
}

// Builds the record to apply in steps: the requested one, then the global bias, then the forced
// cull mode. Null means the last requested record again, which is how changed global settings take
// effect.
void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    if (state == nullptr)
        state = m_RequestedRaster != nullptr ? m_RequestedRaster : m_CurrentRaster;
    if (state == nullptr)
        return;
    // Stored before any adjustment; keeping the adjusted record instead would add the global bias
    // again at each reapplication.
    m_RequestedRaster = state;
    if (m_GlobalDepthBias != 0.0f || m_GlobalSlopeDepthBias != 0.0f)
    {
        GfxRasterState biased = state->source;
        // The sum is cut toward zero: a bias of 2 with a global bias of 1.5 gives 3. Each distinct
        // result becomes a further entry in m_RasterStates.
        biased.depthBias = static_cast<int32_t>(static_cast<float>(biased.depthBias) + m_GlobalDepthBias);
        biased.slopeDepthBias += m_GlobalSlopeDepthBias;
        state = CreateRasterState(biased);
    }
    // -1 means no forcing. This step starts from the possibly biased record, so both adjustments
    // hold together.
    if (m_ForceCullMode != -1)
    {
        GfxRasterState forced = state->source;
        forced.cullMode = m_ForceCullMode;
        state = CreateRasterState(forced);
    }
    const DeviceRasterState* old = m_CurrentRaster;
    if (state == old)
        return;
    m_CurrentRaster = state;
    const GfxRasterState& now = state->source;
    if (old == nullptr || old->source.cullMode != now.cullMode)
        m_Api.SetCullMode(now.cullMode);
    if (old == nullptr || old->source.depthBias != now.depthBias || old->source.slopeDepthBias != now.slopeDepthBias)
    {
        // glPolygonOffset takes the slope factor first and the constant units second.
        m_Api.Api().glPolygonOffset(now.slopeDepthBias, static_cast<float>(now.depthBias));
        if (now.depthBias != 0 || now.slopeDepthBias != 0.0f)
            m_Api.Enable(kGLCapPolygonOffsetFill);
        else
            m_Api.Disable(kGLCapPolygonOffsetFill);
    }
}

void GfxDeviceGLES::SetForceCullMode(int mode)
{
    if (mode == m_ForceCullMode)
        return;
    // Must be stored before the call below, which reads it. With -1 the requested record's own
    // cull mode comes back.
    m_ForceCullMode = mode;
    // The record last asked for applies again under the new forcing.
    SetRasterState(m_RequestedRaster);
}

void GfxDeviceGLES::ApplyFrontFace()
{
    // Two inversions cancel out: the winding is clockwise when both flags are equal and
    // counter-clockwise when just one is set.
    m_Api.Api().glFrontFace(m_InvertWinding == m_UserBackfaceMode ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if (m_UserBackfaceMode == enable)
        return;
    m_UserBackfaceMode = enable;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetInvertFrontFace(bool invert)
{
    if (m_InvertWinding == invert)
        return;
    m_InvertWinding = invert;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    // Kept for GetViewport; the framebuffer manager is the one to pass the rectangle on.
    m_Viewport = rect;
    GetFramebuffers().SetViewport(rect);
}

RectInt GfxDeviceGLES::GetViewport() const { return m_Viewport; }

// Setting a rectangle also turns the scissor test on; DisableScissor is the way to turn it off.
void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    if (!m_ScissorEnabled)
    {
        m_Api.Enable(kGLCapScissorTest);
        m_ScissorEnabled = true;
    }
    m_Scissor = rect;
    GetFramebuffers().SetScissor(rect);
}

// m_Scissor is left alone, so GetScissorRect still returns the last rectangle; ask
// IsScissorEnabled whether it applies.
void GfxDeviceGLES::DisableScissor()
{
    if (m_ScissorEnabled)
    {
        m_Api.Disable(kGLCapScissorTest);
        m_ScissorEnabled = false;
    }
}

bool GfxDeviceGLES::IsScissorEnabled() const { return m_ScissorEnabled; }
RectInt GfxDeviceGLES::GetScissorRect() const { return m_Scissor; }

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    m_MatrixDirty |= kWorldMatrixDirty;
}

// The world flag is raised too, so BeforeDrawCall uploads the world matrix and its inverse again
// along with the model-view ones.
void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    m_MatrixDirty |= kWorldMatrixDirty | kViewMatrixDirty;
}

// This flag alone makes BeforeDrawCall redo the combined projection product and leave the other
// built-ins untouched.
void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    m_MatrixDirty |= kProjMatrixDirty;
}
