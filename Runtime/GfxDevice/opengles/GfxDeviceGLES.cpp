/*
 * Runs the engine's graphics device on OpenGL and OpenGL ES: it creates the one live device, keeps
 * a record per native context and drives frames, state resets, resolves and mip generation. Init
 * makes the context, starts the GL layer, activates the master record and then publishes function
 * tables through which the shell reaches the device. Render target requests go to the current
 * context's framebuffer manager, which binds them when ApplyPendingRenderTarget runs, so code that
 * needs the target bound calls that first. Code that binds framebuffers without the manager calls
 * MarkStateChanged afterwards.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <algorithm>
#include <cstring>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/BlitterGLES.h"
#include "Runtime/GfxDevice/opengles/ConstantBufferCacheGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/FramebufferManagerGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsContextGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"
#include "Runtime/shell/DisplaySurfaces.h"
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/textures/image/Image.h"

namespace
{
// The one live device. The table functions below get no device argument and go through this
// pointer, returning false, null or nothing while it is null. The destructor compares it with this
// to tell whether the GL cleanup is its job.
GfxDeviceGLES* s_Device = nullptr;
int s_RequestedLevel = 0;

constexpr GLNativeContext kMasterContextKey = 1;

struct LevelName
{
    const char* plain;
    const char* clamped;
};

// Indexed by context level, so the order must follow the level numbers: level 2 reads OpenGL ES
// 3.0. Entry 0 also serves unknown levels and has the same text in both columns.
const LevelName kLevelNames[13] = {
    {" <OpenGL>", " <OpenGL>"},
    {" <OpenGL ES 2.0>", " <OpenGL ES 2.0 (no extensions)>"},
    {" <OpenGL ES 3.0>", " <OpenGL ES 3.0 (no extensions)>"},
    {" <OpenGL ES 3.1>", " <OpenGL ES 3.1 (no extensions)>"},
    {" <OpenGL ES 3.1 AEP>", " <OpenGL ES 3.1 AEP (no extensions)>"},
    {" <OpenGL 3.2>", " <OpenGL 3.2 (no extensions)>"},
    {" <OpenGL 3.3>", " <OpenGL 3.3 (no extensions)>"},
    {" <OpenGL 4.0>", " <OpenGL 4.0 (no extensions)>"},
    {" <OpenGL 4.1>", " <OpenGL 4.1 (no extensions)>"},
    {" <OpenGL 4.2>", " <OpenGL 4.2 (no extensions)>"},
    {" <OpenGL 4.3>", " <OpenGL 4.3 (no extensions)>"},
    {" <OpenGL 4.4>", " <OpenGL 4.4 (no extensions)>"},
    {" <OpenGL 4.5>", " <OpenGL 4.5 (no extensions)>"},
};

// ---- What the device offers the shell ----------------------------------------
bool SeamHasExtension(const char* name)
{
    return s_Device != nullptr && s_Device->Api().QueryExtension(name);
}

void SeamRegisterFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    if (s_Device != nullptr)
        s_Device->GetFramebuffers().RegisterExternalFramebuffer(color, depth, framebuffer);
}

void SeamSetDefaultFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (s_Device != nullptr)
        s_Device->SetBackBufferColorDepthSurface(color, depth);
}

void SeamBindFramebuffer(int kind, uint32_t framebuffer)
{
    if (s_Device == nullptr)
        return;
    GLLayerGLES& api = s_Device->Api();
    // Name 0 is the default framebuffer and belongs to no single context; any other name is valid
    // just in the context that is current now.
    const GLNativeContext owner = framebuffer == 0 ? kGLAnyNativeContext : api.GetContext();
    api.BindFramebuffer(kind == 1 ? 1 : 0, framebuffer, owner);
    // The manager did not make this bind, so it is told that what it takes to be bound may no
    // longer hold. Kind 1 skips this.
    if (kind != 1)
        s_Device->GetFramebuffers().MarkStateChanged();
}

const GLESDeviceShellSeam kShellSeam = {&SeamHasExtension, &SeamRegisterFramebuffer, &SeamSetDefaultFramebuffer, &SeamBindFramebuffer};

// Puts a GL texture made elsewhere behind a texture ID, so the rest of the device can find it.
// Size and format are copied from the surface, which must be filled in first. A zero name returns
// 0 and creates no ID.
uint32_t TextureIDForGLName(GfxDeviceGLES& device, RenderSurfaceGLES& surface, uint32_t glName)
{
    if (glName == 0)
        return 0;
    if (!surface.textureID.IsValid())
        surface.textureID = device.CreateTextureID();
    GLESTexture* texture = device.FindOrCreateTexture(surface.textureID, kTexDim2D, false);
    texture->name = glName;
    texture->formatRow = surface.formatRow;
    texture->width = surface.width;
    texture->height = surface.height;
    return surface.textureID.m_ID;
}

RenderSurfaceBase* CreateSurfaceFromGLObject(RenderSurfaceBase* existing, bool isColor, uint32_t texture, uint32_t renderbuffer,
                                             uint32_t internalFormat, const DisplaySurfaceDescription& description)
{
    if (s_Device == nullptr)
        return nullptr;
    RenderSurfaceGLES* surface = static_cast<RenderSurfaceGLES*>(existing != nullptr ? existing : s_Device->AllocRenderSurface(isColor));
    if (surface == nullptr)
        return nullptr;
    // The texture entry is dropped while the surface still holds its ID; the memset below wipes
    // the ID, and nothing here would lead to the entry afterwards.
    if (existing != nullptr)
        s_Device->ForgetTexture(surface->textureID);
    std::memset(static_cast<void*>(surface), 0, sizeof(RenderSurfaceGLES));
    surface->width = description.width;
    surface->height = description.height;
    surface->depth = 1;
    // Kept between 1 and the driver's limit: 8 samples where 4 is the most gives 4, and 0 gives 1.
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    surface->samples = std::clamp(description.samples, 1, std::max(1, s_Device->Api().CapsGL().maxSamples));
    surface->dim = kTexDim2D;
    surface->colorSurface = isColor ? 1 : 0;
    surface->renderbuffer = renderbuffer;
    surface->formatRow = GLFormatRowFromInternalFormat(internalFormat);
    TextureIDForGLName(*s_Device, *surface, texture);
    return surface;
}

// Copies source into the shell's surface by drawing it. When the blitter does not exist, false
// comes back after the render target and viewport have been switched, so a caller must not count
// on the old ones.
bool BlitToSystemSurface(RenderSurfaceBase* source, TextureID blitTexture, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (s_Device == nullptr || source == nullptr || color == nullptr)
        return false;
    GfxDeviceGLES& device = *s_Device;
    // The blit texture's record follows the source's GL texture, which a
    // rebuilt surface may have replaced since the last copy.
    TextureID drawn = source->textureID;
    const GLESTexture* from = device.FindTexture(source->textureID);
    if (from != nullptr && blitTexture.IsValid() && blitTexture.m_ID != source->textureID.m_ID)
    {
        GLESTexture* to = device.FindOrCreateTexture(blitTexture, kTexDim2D, false);
        to->name = from->name;
        to->formatRow = from->formatRow;
        to->width = from->width;
        to->height = from->height;
        drawn = blitTexture;
    }
    RenderSurfaceSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
    setup.cubeFace = -1;
    setup.depthSlice = -1;
    // The previous contents of the target are not wanted, so the driver need not load them.
    setup.colorLoadAction[0] = kGfxRTLoadActionDontCare;
    device.SetRenderTargets(setup);
    device.SetViewport(RectInt(0, 0, color->width, color->height));
    device.DisableScissor();
    BlitterGLES& blitter = GetSharedBlitterGLES();
    if (!blitter.IsCreated())
        return false;
    // SetRenderTargets has just recorded a request; without this call the draw would go to the
    // framebuffer bound earlier.
    device.GetFramebuffers().ApplyPendingRenderTarget();
    blitter.Blit(device, drawn);
    return true;
}

const DisplaySurfaceServices kDisplayServices = {&CreateSurfaceFromGLObject, &BlitToSystemSurface, nullptr};
} // namespace

// ---- Creation ------------------------------------------------------------------

int GLESContextLevelForRenderer(GfxRendererType renderer, int selectedAPI)
{
    switch (renderer)
    {
        case kGfxRendererOpenGLCore: return kGfxLevelCore45;
        case kGfxRendererOpenGLES20: return kGfxLevelES2;
        // Selections 2 to 5 map to levels 1 to 4, so 3 gives level 2, ES 3.0. Any other selection
        // asks for the highest ES level.
        case kGfxRendererOpenGLES3x: return selectedAPI >= 2 && selectedAPI <= 5 ? selectedAPI - 1 : kGfxLevelES31AEP;
        default: return kGfxLevelUninitialized;
    }
}

const char* GLESContextLevelName(int level, bool forceClamped)
{
    if (level < 0 || level > 12)
        level = 0;
    return forceClamped ? kLevelNames[level].clamped : kLevelNames[level].plain;
}

GfxRendererType GLESRendererForLevel(int level)
{
    if (level >= kGfxLevelES2 && level <= kGfxLevelES31AEP)
        return level == kGfxLevelES2 ? kGfxRendererOpenGLES20 : kGfxRendererOpenGLES3x;
    if (level >= kGfxLevelCore32 && level <= kGfxLevelCore45)
        return kGfxRendererOpenGLCore;
    return 0;
}

GfxDeviceGLES* GetGLESDevice() { return s_Device; }

GfxDevice* CreateGLESGfxDevice(GfxRendererType renderer)
{
    const int level = GLESContextLevelForRenderer(renderer, GetSelectedRenderingAPI() != 0 ? GetSelectedRenderingAPI() : 3);
    GfxDeviceGLES* device = new GfxDeviceGLES();
    if (!device->Init(level))
    {
        // The destructor copes with a device that failed early: it runs its GL cleanup just when
        // s_Device is the device being deleted, so a refused second device does not run that part.
        delete device;
        return nullptr;
    }
    return device;
}

GfxDevice* CreateGLES2GfxDevice() { return CreateGLESGfxDevice(kGfxRendererOpenGLES20); }
GfxDevice* CreateGLES3GfxDevice() { return CreateGLESGfxDevice(kGfxRendererOpenGLES3x); }
GfxDevice* CreateGLCoreGfxDevice() { return CreateGLESGfxDevice(kGfxRendererOpenGLCore); }

GfxDeviceGLES::GfxDeviceGLES()
{
    m_MaxBufferedFrames = 1;
    for (TextureUnit& unit : m_Units)
        unit = {kGLDeadName, 4, 0};
}

// The order matters. The native context comes first because the GL layer calls into it, then the
// layer, whose caps the later steps read, then the master record, which brings the framebuffer
// manager that InvalidateState uses. After a failure the caller deletes the device, as
// CreateGLESGfxDevice does.
bool GfxDeviceGLES::Init(int level)
{
    s_RequestedLevel = level;
    if (s_Device != nullptr)
    {
        ErrorString("OpenGL: a second OpenGL ES device cannot be created while one exists");
        return false;
    }
    // Without a context nothing below can work; say so instead of failing
    // later with GL errors.
    if (!CreateMasterGraphicsContext(level == kGfxLevelES2 ? 2 : 3))
    {
        ErrorString("OpenGL: no OpenGL ES context could be made for the graphics device");
        return false;
    }
    s_Device = this;
    const GfxRendererType renderer = GLESRendererForLevel(level);
    if (renderer != 0)
        m_Renderer = renderer;
    if (!m_Api.Init(level))
    {
        s_Device = nullptr;
        return false;
    }
    m_Api.SetMatrixDirtyBits(&m_MatrixDirty);
    // The caps hold the level now in force, which need not be the requested one, so the renderer
    // is worked out again from them.
    if (GLESRendererForLevel(GetGraphicsCaps().contextLevel) != 0)
        m_Renderer = GLESRendererForLevel(GetGraphicsCaps().contextLevel);
    m_ConstantBuffers = new ConstantBufferCacheGLES(*GetBufferPool());
    m_Skinning = new TransformFeedbackSkinningGLES(*this);

    SetActiveContext(kMasterContextKey);

    const GraphicsCaps& caps = GetGraphicsCaps();
    const int settled = caps.contextLevel;
    const bool es = IsGfxLevelES(settled);
    PrintConsole("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %p\n", es ? " ES " : " ",
                 caps.glMajorVersion, caps.glMinorVersion, GLESContextLevelName(settled, HasCommandLineArgument("force-clamped")),
                 reinterpret_cast<void*>(m_Api.GetContext()));

    ResetDeviceState();
    InvalidateState();
    m_Initialized = true;
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;

    // Published once a context record exists: the shell's framebuffer calls go straight to
    // GetFramebuffers, which dereferences the current record.
    SetGLESDeviceShellSeam(&kShellSeam);
    SetDisplaySurfaceServices(&kDisplayServices);
    SetGpuProgramFactories(&CreateGlslGpuProgramGLES, nullptr);
    SendGfxDeviceEventToPlugins(0, m_Renderer);
    return true;
}

// GL objects can be deleted just while a context is current, so it is activated first, and
// plug-ins hear of the shutdown before teardown begins. The constant buffer cache was built on the
// buffer pool and therefore goes before DestroyBufferPool. The context's own resources are
// released after the GL deletes.
GfxDeviceGLES::~GfxDeviceGLES()
{
    if (s_Device == this)
    {
        ActivateGraphicsContext();
        SendGfxDeviceEventToPlugins(1, m_Renderer);
    }
    TeardownBase();
    delete m_Skinning;
    m_Skinning = nullptr;
    if (m_ConstantBuffers != nullptr)
        m_ConstantBuffers->Clear();
    delete m_ConstantBuffers;
    m_ConstantBuffers = nullptr;
    m_VertexDeclarations.ClearVertexDeclarations();
    if (s_Device == this)
    {
        for (GLuint& sampler : m_Samplers)
            if (sampler != 0)
                m_Api.DeleteSampler(sampler);
        DropFrameFences(true);
        DeleteAllTextures();
        for (auto& entry : m_Contexts)
        {
            ContextStateGLES* context = entry.second;
            delete context->framebuffers;
            if (context->vertexArray.name != 0 && m_Api.Api().glDeleteVertexArrays != nullptr)
                m_Api.Api().glDeleteVertexArrays(1, &context->vertexArray.name);
            delete context;
        }
        m_Contexts.clear();
        for (auto& entry : m_ComputeConstantBuffers)
            m_Api.Api().glDeleteBuffers(1, &entry.second.name);
        m_ComputeConstantBuffers.clear();
        if (m_SharedCounters != 0)
            m_Api.Api().glDeleteBuffers(1, &m_SharedCounters);
        m_SharedCounters = 0;
        DestroyBufferPool();
        ReleaseGraphicsContextResources();
        SetGLESDeviceShellSeam(nullptr);
        SetDisplaySurfaceServices(nullptr);
        SetGpuProgramFactories(nullptr, nullptr);
        s_Device = nullptr;
    }
    m_CurrentContext = m_MasterContext = nullptr;
}

// ---- Contexts ------------------------------------------------------------------

void GfxDeviceGLES::SetActiveContext(GLNativeContext context)
{
    // Switches the record and not the native context. The matching native context must already be
    // current, because a new vertex array belongs to the context it is made in. The first record
    // created becomes the master, whatever its key. Asking for the master later takes it directly;
    // asking for the current key skips the lookup but still resets the state below.
    if (context == kMasterContextKey && !m_Contexts.empty())
    {
        m_CurrentContext = m_MasterContext;
        m_CurrentKey = kMasterContextKey;
    }
    else if (context != m_CurrentKey || m_CurrentContext == nullptr)
    {
        auto it = m_Contexts.find(context);
        ContextStateGLES* record = nullptr;
        if (it == m_Contexts.end())
        {
            record = new ContextStateGLES();
            record->key = context;
            if (m_Api.CapsGL().hasVertexArrayObject)
                record->vertexArray = m_Api.CreateVertexArray();
            else
                record->vertexArray = {0, kGLAnyNativeContext};
            const bool first = m_Contexts.empty();
            m_Contexts[context] = record;
            if (first)
                m_MasterContext = record;
            record->framebuffers = new FramebufferManagerGLES(*this, *record);
        }
        else
            record = it->second;
        m_CurrentContext = record;
        m_CurrentKey = context;
    }
    // The layer must learn the framebuffer and vertex array of the record just chosen, as neither
    // is shared between contexts. Both getters read m_CurrentContext, so it has to be set before
    // this point.
    ContextDefaultsGLES defaults;
    defaults.framebuffer = GetDefaultFramebuffer();
    defaults.vertexArray = GetContextVertexArray();
    m_Api.ResetState(defaults);
    ResetDeviceState();
    GeneratePendingMips();
    FramebufferManagerGLES& framebuffers = *m_CurrentContext->framebuffers;
    m_BackBufferColor = framebuffers.GetBackBufferColor();
    m_BackBufferDepth = framebuffers.GetBackBufferDepth();
    framebuffers.AdoptBackBuffer();
}

FramebufferManagerGLES& GfxDeviceGLES::GetFramebuffers() const { return *m_CurrentContext->framebuffers; }

FramebufferHandleGLES GfxDeviceGLES::GetDefaultFramebuffer() const
{
    if (m_CurrentContext == nullptr || m_CurrentContext->framebuffers == nullptr)
        return {0, kGLAnyNativeContext};
    return m_CurrentContext->framebuffers->GetDefaultFramebuffer();
}

VertexArrayHandleGLES GfxDeviceGLES::GetContextVertexArray()
{
    if (m_CurrentContext == nullptr)
        return {0, kGLAnyNativeContext};
    // A stored array that the layer no longer recognises, as can happen after a lost context, is
    // replaced by a new one before anyone uses it.
    if (m_Api.CapsGL().hasVertexArrayObject && !m_Api.IsVertexArray(m_CurrentContext->vertexArray.name, m_CurrentContext->vertexArray.owner))
        m_CurrentContext->vertexArray = m_Api.CreateVertexArray();
    return m_CurrentContext->vertexArray;
}

void GfxDeviceGLES::ForEachContext(void (*visit)(ContextStateGLES&, void*), void* user)
{
    for (auto& entry : m_Contexts)
        visit(*entry.second, user);
}

void GfxDeviceGLES::AcquireThreadOwnership()
{
    ActivateGraphicsContext();
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    // Queued commands are handed to the driver while the context is still current; once it is
    // released, this thread can issue no more GL calls.
    m_Api.Submit(0);
    ReleaseCurrentGraphicsContext();
}

int GfxDeviceGLES::GetContextLevel() const { return GetGraphicsCaps().contextLevel; }

// ---- Frames ----------------------------------------------------------------------

int GfxDeviceGLES::GetPresentDecision() { return 1; }

void GfxDeviceGLES::BeginFrame()
{
    // The shell may still be showing the last frame from its back buffer;
    // the wait comes when the frame first draws into it, so the culling and
    // the render textures before that overlap the showing.
    m_ShellPresentPending = true;
    m_InsideFrame = true;
    GetFramebuffers().RequestDefaultTarget(kGfxRTLoadActionDontCare);
}

void GfxDeviceGLES::EndFrame()
{
    // A frame nothing drew into still carries out its load actions, so what
    // reaches the screen is the cleared image and not undefined contents.
    GetFramebuffers().ApplyPendingRenderTarget();
    // Comes after the pending target has been applied, since a clear carried out later would write
    // the depth again.
    GetFramebuffers().InvalidateDefaultDepthAtFrameEnd();
    m_InsideFrame = false;
}

void GfxDeviceGLES::WaitForShellBeforeBackBuffer()
{
    if (!m_ShellPresentPending)
        return;
    m_ShellPresentPending = false;
    WaitForShellPresent();
}

bool GfxDeviceGLES::AfterRenderFrame()
{
    // Pooled buffers of the frame just drawn may be reused from here on.
    if (DataBufferPoolGLES* pool = GetBufferPool())
        pool->EndFrame();
    return GfxDevice::AfterRenderFrame();
}

void GfxDeviceGLES::PresentFrameImpl()
{
    NorvaFrameStats stats = {};
    const GfxDeviceStats::DrawCounters& draw = m_Stats.m_Draw;
    stats.draws[0] = static_cast<int32_t>(draw.drawCalls);
    stats.draws[1] = static_cast<int32_t>(draw.batches);
    stats.draws[2] = static_cast<int32_t>(draw.triangles);
    stats.draws[3] = static_cast<int32_t>(draw.vertices);
    stats.draws[4] = static_cast<int32_t>(draw.setPassCalls);
    NotifyPresent(&stats);
    LimitFramesInFlight();
}

// Keeps the CPU about one frame ahead of the GPU. Each call places a fence behind the commands
// issued so far and waits for the fence of the call before: the third frame waits for the second.
// The first frame has nothing to wait for, and without fence support there is no limit here.
void GfxDeviceGLES::LimitFramesInFlight()
{
    const GLFunctionsGLES& gl = m_Api.Api();
    if (!m_Api.CapsGL().hasFenceSync || gl.glFenceSync == nullptr || gl.glClientWaitSync == nullptr)
        return;
    GLsync current = gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (m_PreviousFrameFence != nullptr)
    {
        // Bounded, so a wedged driver costs a frame's delay and never a hang.
        const GLuint64 kWaitNanoseconds = 1000000000ull;
        // The flush bit sends the waiting commands to the GPU, without which the fence might not
        // be reached before the one second runs out. The result is not read: the old fence is
        // deleted whether it was reached or not.
        gl.glClientWaitSync(static_cast<GLsync>(m_PreviousFrameFence), GL_SYNC_FLUSH_COMMANDS_BIT, kWaitNanoseconds);
        gl.glDeleteSync(static_cast<GLsync>(m_PreviousFrameFence));
    }
    m_PreviousFrameFence = current;
}

// deleteSyncs is false when the context that held the fence is gone. The pointer is then forgotten
// without a GL call, so the next frame does not wait on a stale handle.
void GfxDeviceGLES::DropFrameFences(bool deleteSyncs)
{
    if (m_PreviousFrameFence != nullptr && deleteSyncs && m_Api.Api().glDeleteSync != nullptr)
        m_Api.Api().glDeleteSync(static_cast<GLsync>(m_PreviousFrameFence));
    m_PreviousFrameFence = nullptr;
}

bool GfxDeviceGLES::IsValidState() { return true; }

// False means the context check failed and nothing was reset. Otherwise the cached state is thrown
// away even when the same context survived.
bool GfxDeviceGLES::HandleInvalidState()
{
    bool recreated = false;
    if (!CheckGraphicsContextRecreated(recreated))
        return false;
    if (recreated)
    {
        // The lost context took its sync objects with it.
        DropFrameFences(false);
        ReloadResources();
    }
    InvalidateState();
    return true;
}

// Renews what lived in the lost context. The framebuffers of every record are dropped, not just
// the current one's, and the key is set to the value for no context, so the next SetActiveContext
// with a non-master key looks its record up again.
void GfxDeviceGLES::ReloadResources()
{
    if (DataBufferPoolGLES* pool = GetBufferPool())
        pool->Clear();
    if (m_Skinning != nullptr)
        m_Skinning->ClearPrograms();
    DeleteDynamicVBO();
    GetDynamicVBO();
    ReloadDeviceResources(7);
    for (auto& entry : m_Contexts)
        entry.second->framebuffers->DropAll();
    m_CurrentKey = kGLNoNativeContext;
    InvalidateState();
}

void GfxDeviceGLES::FlushCommands() { m_Api.Submit(0); }
void GfxDeviceGLES::FinishCommands() { m_Api.Submit(1); }

// Assumes nothing about what GL holds now. The matrices are marked for upload, the layer returns
// to this context's framebuffer and vertex array, and the front face is applied after
// ResetDeviceState so that the reset cannot undo it. The last check lets this run before a context
// record exists.
void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_MatrixDirty = kWorldMatrixDirty | kViewMatrixDirty | kProjMatrixDirty;
    ContextDefaultsGLES defaults;
    defaults.framebuffer = GetDefaultFramebuffer();
    defaults.vertexArray = GetContextVertexArray();
    m_Api.ResetState(defaults);
    ResetDeviceState();
    ApplyFrontFace();
    if (m_CurrentContext != nullptr)
        GetFramebuffers().MarkStateChanged();
}

void GfxDeviceGLES::BeforePluginEvent()
{
    // Target changes are deferred, so the requested target is bound here; otherwise the plug-in
    // would draw into the earlier one.
    GetFramebuffers().ApplyPendingRenderTarget();
    m_Api.CheckError("OPENGL NATIVE PLUG-IN ERROR", "Runtime/GfxDevice/opengles/GfxDeviceGLES", 0);
}

void GfxDeviceGLES::AfterPluginEvent()
{
    m_Api.CheckError("OPENGL NATIVE PLUG-IN ERROR", "Runtime/GfxDevice/opengles/GfxDeviceGLES", 0);
    InvalidateState();
}

void GfxDeviceGLES::OnDeviceCreated(bool) {}

// ---- Small operations ----------------------------------------------------------------

void GfxDeviceGLES::BlendBarrier()
{
    const GraphicsCapsGLES& caps = m_Api.CapsGL();
    // Needed where advanced blending is not coherent: overlapping draws there can read undefined
    // colours unless a barrier separates them. Coherent drivers keep the order themselves.
    if (caps.hasAdvancedBlend && !caps.hasAdvancedBlendCoherent && m_Api.Api().glBlendBarrier != nullptr)
        m_Api.Api().glBlendBarrier();
}

void GfxDeviceGLES::SetSRGBWrite(bool) {}
bool GfxDeviceGLES::GetSRGBWrite() { return false; }
void GfxDeviceGLES::SetWireframe(bool) {}
bool GfxDeviceGLES::GetWireframe() const { return false; }
void GfxDeviceGLES::SetSurfaceFlags(RenderSurfaceHandle, uint32_t, uint32_t) {}

int GfxDeviceGLES::GetDefaultRTFormat() const { return m_Api.CapsGL().defaultRenderTextureFormat; }

int GfxDeviceGLES::GetDefaultHDRRTFormat() const
{
    // Falls back to the ordinary default when format 2 is not supported, so a caller must not
    // assume that the result is format 2.
    return GetGraphicsCaps().supportsRenderTextureFormat[2] != 0 ? 2 : GetDefaultRTFormat();
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    const GLESTexture* record = FindTexture(texture);
    if (record == nullptr || record->name == 0 || name == nullptr || !m_Api.CapsGL().hasDebugLabel)
        return;
    m_Api.SetObjectLabel(7, record->name, -1, name);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name)
{
    if (surface == nullptr || name == nullptr || (surface->flags & kSurfaceFlagPlaceholder) != 0 || !m_Api.CapsGL().hasDebugLabel)
        return;
    const GLESTexture* texture = FindTexture(surface->textureID);
    const GLuint renderbuffer = static_cast<const RenderSurfaceGLES*>(surface)->renderbuffer;
    // The texture wins when a surface has both a texture and a renderbuffer. The first argument
    // tells the layer what kind of object is named: 7 for textures, 8 for renderbuffers, and
    // further down 0 for buffers and 2 for programs.
    if (texture != nullptr && texture->name != 0)
        m_Api.SetObjectLabel(7, texture->name, -1, name);
    else if (renderbuffer != 0)
        m_Api.SetObjectLabel(8, renderbuffer, -1, name);
}

void GfxDeviceGLES::SetStereoTarget(int eye)
{
    // Only a stereo desktop context has left and right back buffers; any
    // other rejects them as draw buffers.
    if (!m_Api.CapsGL().hasStereo)
        return;
    const GLenum buffer = eye != 0 ? GLenum(0x0403) : GLenum(0x0402);
    m_Api.Api().glDrawBuffers(1, &buffer);
}

void GfxDeviceGLES::SetLineAntialiasing(bool on)
{
    if (!m_Api.CapsGL().hasPolygonMode)
        return;
    constexpr GLenum kLineSmooth = 0x0B20;
    if (on)
        m_Api.Api().glEnable(kLineSmooth);
    else
        m_Api.Api().glDisable(kLineSmooth);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer == nullptr || name == nullptr || !m_Api.CapsGL().hasDebugLabel)
        return;
    // The native pointer carries the GL buffer name as its value and is not an address, hence the
    // casts down to GLuint. Kind 1 takes the index buffer getter, other kinds the vertex one.
    const GLuint gl = static_cast<GLuint>(reinterpret_cast<uintptr_t>(
        buffer->GetKind() == 1 ? GetNativeIndexBufferPointer(buffer) : GetNativeVertexBufferPointer(buffer)));
    if (gl != 0)
        m_Api.SetObjectLabel(0, gl, -1, name);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (program == nullptr || name == nullptr || program->m_Kind != kGlslProgramKind || !program->IsSupported() || !m_Api.CapsGL().hasDebugLabel)
        return;
    const GLuint gl = static_cast<GlslGpuProgramGLES*>(program)->GetGLProgram();
    if (gl != 0)
        m_Api.SetObjectLabel(2, gl, -1, name);
}

// ---- Render targets --------------------------------------------------------------------

void GfxDeviceGLES::SetRenderTargetsImpl(const RenderSurfaceSetup& setup)
{
    GetFramebuffers().SetRenderTargets(setup);
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderColorSurface(int index) const
{
    // Answers from the request and not from what is bound, so the result is current even between
    // SetRenderTargets and the deferred bind. Indices outside the count give null.
    const RenderSurfaceSetup& requested = GetFramebuffers().GetRequestedSetup();
    if (index < 0 || index >= requested.colorCount)
        return nullptr;
    return requested.color[index];
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderDepthSurface() const { return GetFramebuffers().GetRequestedSetup().depth; }
int GfxDeviceGLES::GetActiveRenderTargetCount() const { return GetFramebuffers().GetRequestedSetup().colorCount; }

void GfxDeviceGLES::SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    // The members are read back from the manager instead of copied from the arguments, so they
    // match what it settled on. A null color leaves the screen size in the statistics as it was.
    GetFramebuffers().SetBackBufferFramebuffer(color, depth);
    m_BackBufferColor = GetFramebuffers().GetBackBufferColor();
    m_BackBufferDepth = GetFramebuffers().GetBackBufferDepth();
    if (color != nullptr)
        m_Stats.SetScreenParams(color->width, color->height, -1, -1, -1, -1);
}

size_t GfxDeviceGLES::GetRenderSurfaceRecordSize(bool) const { return sizeof(RenderSurfaceGLES); }

void GfxDeviceGLES::DiscardContents(RenderSurfaceHandle& surface)
{
    GetFramebuffers().DiscardContents(surface);
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    GetFramebuffers().Clear(clearFlags, rgba, depth, stencil);
}

bool GfxDeviceGLES::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    if (rgba32 == nullptr || width <= 0 || height <= 0)
        return false;
    // The image sits on the caller's memory with rows of width * 4 bytes and no padding, so the
    // buffer must hold width * height * 4 bytes: 8,294,400 for 1920 by 1080.
    ImageRef image(width, height, width * 4, kTexFormatRGBA32, rgba32);
    return ReadbackImage(image, left, bottom, width, height, 0, 0);
}

// Queues a surface once, however often it is asked for. The queue holds plain pointers, which is
// why DestroySurface takes a dying surface out of it.
void GfxDeviceGLES::AddPendingMips(RenderSurfaceBase* surface)
{
    if (std::find(m_PendingMips.begin(), m_PendingMips.end(), surface) == m_PendingMips.end())
        m_PendingMips.push_back(surface);
}

void GfxDeviceGLES::RemovePendingMips(RenderSurfaceBase* surface)
{
    m_PendingMips.erase(std::remove(m_PendingMips.begin(), m_PendingMips.end(), surface), m_PendingMips.end());
}

void GfxDeviceGLES::GeneratePendingMips()
{
    // The queue is swapped into a local list first, so a surface queued while mips are being built
    // lands in the emptied member for the next pass and cannot upset the loop.
    std::vector<RenderSurfaceBase*> pending;
    pending.swap(m_PendingMips);
    for (RenderSurfaceBase* surface : pending)
        GenerateSurfaceMips(surface);
}

void GfxDeviceGLES::GenerateSurfaceMips(RenderSurfaceHandle surface)
{
    if (surface == nullptr)
        return;
    const GLESTexture* texture = FindTexture(surface->textureID);
    if (texture == nullptr || texture->name == 0)
        return;
    m_Api.GenerateMipmaps(texture->name, texture->dimension);
}

// Surfaces destroyed while another context is current wait in that context.
void GfxDeviceGLES::DestroySurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    for (auto& entry : m_Contexts)
        if (entry.second != m_CurrentContext)
            entry.second->framebuffers->SurfaceDestroyedElsewhere(surface);
    // References go before the objects they lead to: first the mip queue, then this context's
    // framebuffers, and last the surface's own GL objects.
    RemovePendingMips(surface);
    GetFramebuffers().SurfaceDestroyedHere(surface);
    DestroySurfaceObjects(*static_cast<RenderSurfaceGLES*>(surface));
}

// The source must have a renderbuffer and the destination a texture, both of them color surfaces;
// otherwise a warning is logged and nothing is copied.
void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (source == nullptr || destination == nullptr || !source->colorSurface || !destination->colorSurface)
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    const GLESTexture* texture = FindTexture(destination->textureID);
    const RenderSurfaceGLES* from = static_cast<const RenderSurfaceGLES*>(source);
    if (texture == nullptr || texture->name == 0 || from->renderbuffer == 0)
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    IssueBarrierNow(kBarrierFramebuffer, texture->writeStamp);
    FramebufferManagerGLES& framebuffers = GetFramebuffers();
    // Carries out a clear that may still be waiting for the source; left until later, it would be
    // missing from the copy.
    framebuffers.ApplyPendingRenderTarget();
    RenderSurfaceSetup sourceSetup;
    sourceSetup.color[0] = source;
    sourceSetup.colorCount = 1;
    sourceSetup.cubeFace = -1;
    sourceSetup.depthSlice = -1;
    RenderSurfaceSetup destinationSetup = sourceSetup;
    destinationSetup.color[0] = destination;
    const FramebufferHandleGLES read = framebuffers.MakeFramebuffer(sourceSetup);
    const FramebufferHandleGLES draw = framebuffers.MakeFramebuffer(destinationSetup);
    m_Api.ResolveFramebuffer(read, 1, draw, destination->width, destination->height, 0);
    framebuffers.MarkStateChanged();
}

// The first argument is unused, as the source is whatever framebuffer is bound. The pending target
// is therefore applied before GetBoundFramebuffer is read, or the depth could come from an earlier
// target.
void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle depthSurface)
{
    if (depthSurface == nullptr || !m_Api.CapsGL().hasBlitFramebuffer)
        return;
    if (const GLESTexture* texture = FindTexture(depthSurface->textureID))
        IssueBarrierNow(kBarrierFramebuffer, texture->writeStamp);
    FramebufferManagerGLES& framebuffers = GetFramebuffers();
    framebuffers.ApplyPendingRenderTarget();
    RenderSurfaceSetup setup;
    setup.depth = depthSurface;
    setup.cubeFace = -1;
    setup.depthSlice = -1;
    const FramebufferHandleGLES destination = framebuffers.MakeFramebuffer(setup);
    m_Api.ResolveFramebuffer(framebuffers.GetBoundFramebuffer(), 1, destination, depthSurface->width, depthSurface->height, 1);
    framebuffers.MarkStateChanged();
    framebuffers.ApplyPendingRenderTarget();
}

