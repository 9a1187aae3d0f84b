// The Metal device's creation, capabilities, frame cycle, render passes,
// render targets, viewport, clears and render-state caches.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include <algorithm>
#include <cmath>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/shell/EngineShellServices.h"

namespace
{
// Turns engine state and draw requests into Metal command encoding, one command buffer per frame.
// Setters for targets, viewport and render states mostly record values and raise dirty flags; the
// render pass itself opens late, on the first clear or draw that needs it. PrepareDrawState then
// opens the pass if necessary, finds or builds the pipeline and sends whatever is dirty to the
// encoder. Because a new encoder starts with no state, opening a pass invalidates all the caches.
// Presenting ends the pass, commits the buffer under a frame limit and begins the next one.
// Display, device and queue come from the shell through the hooks held here.
MetalShellHooks gShellHooks = {};
// Set at the end of the constructor and cleared in the destructor. The plug-in callbacks and
// GetCurrentMetalCommandBuffer load it on each call, so outside that span they get null and return
// null or do nothing.
std::atomic<GfxDeviceMetal*> gMetalDevice{nullptr};

mtl::Device* HookDevice() { return gShellHooks.metalDevice != nullptr ? gShellHooks.metalDevice() : nullptr; }

// Load codes of the engine: 0 load, 1 clear, 2 don't care.
uint32_t LoadActionOf(uint8_t code)
{
    // Codes other than 1 and 2 fall back to load, which keeps the target's contents.
    return code == 1 ? mtl::LoadActionClear : (code == 2 ? mtl::LoadActionDontCare : mtl::LoadActionLoad);
}

RenderSurfaceMetal* AsMetal(RenderSurfaceBase* surface) { return static_cast<RenderSurfaceMetal*>(surface); }

// A null texture counts as having one level, so a clamp to count minus one still has the valid
// range 0 to 0.
uint32_t MipCountOf(const mtl::Texture* texture) { return texture != nullptr ? texture->mipmapLevelCount() : 1u; }

// Level, slice and depth plane of an attachment from the setup.
void PlaceAttachment(mtl::RenderPassAttachmentDescriptor& a, const RenderSurfaceBase& surface, const RenderSurfaceSetup& setup)
{
    // The attachment's texture must be set before this call, because the level is clamped to its
    // mip count: with 5 levels a request for 9 becomes 4, and a negative one becomes 0.
    a.level = uint32_t(std::clamp<int>(setup.mipLevel, 0, int(MipCountOf(a.texture.get())) - 1));
    a.slice = 0;
    a.depthPlane = 0;
    // The same depthSlice field selects a plane in a 3D texture but a slice in a 2D array. For
    // cubes the face is the slice, and a face of -1, meaning none was chosen, becomes 0. Other
    // dimensions stay at slice 0 and plane 0.
    if (surface.dim == kTexDim3D)
        a.depthPlane = uint32_t(std::max(0, setup.depthSlice));
    else if (surface.dim == kTexDim2DArray)
        a.slice = uint32_t(std::max(0, setup.depthSlice));
    else if (surface.dim == kTexDimCube)
        a.slice = uint32_t(std::clamp(setup.cubeFace, 0, 5));
}

uint32_t BlendFactorOf(uint8_t v)
{
    // Engine factors to Metal's: zero, one, dst colour, src colour, 1-dst
    // colour, src alpha, 1-src colour, dst alpha, 1-dst alpha, src alpha
    // saturated, 1-src alpha.
    static const uint32_t kTable[] = {0, 1, 6, 2, 7, 4, 3, 8, 9, 10, 5};
    // The index is the engine factor and the entry Metal's, so engine factor 2, destination
    // colour, gives 6. Values past the table become 1, which is Metal's factor one.
    return v < 11 ? kTable[v] : 1;
}

// Operations 0 to 4 have the same numbers on both sides and pass straight through; anything higher
// becomes 0, add.
uint32_t BlendOpOf(uint8_t v) { return v <= 4 ? v : 0; }

// Compare functions: Metal's never 0, less 1, equal 2, less-equal 3,
// greater 4, not-equal 5, greater-equal 6, always 7.
uint32_t StencilCompareOf(uint8_t v)
{
    // The engine counts from 1 for never up to 8 for always, so each entry is the engine value
    // minus one. Value 0, comparison disabled, maps to always: 2 (less) gives 1, and 0 gives 7.
    static const uint32_t kTable[] = {7, 0, 1, 2, 3, 4, 5, 6, 7};
    return v < 9 ? kTable[v] : 7;
}

uint32_t DepthCompareOf(uint8_t v)
{
    // Reversed depth: less becomes greater and so on.
    static const uint32_t kTable[] = {7, 0, 4, 2, 6, 1, 5, 3, 7};
    // Only the four ordered comparisons swap direction: engine 4, less-equal, gives 6,
    // greater-equal. Equal, not-equal, never and always mean the same under reversed depth.
    // Stencil values are not reversed, which is why stencil has its own table.
    return v < 9 ? kTable[v] : 7;
}

// Gives 0, Metal's invalid format, for a combination that has no match. The arithmetic relies on
// Metal numbering the formats of one family consecutively by component count.
uint32_t VertexFormatOf(uint8_t kind, uint8_t n)
{
    switch (kind)
    {
        // Float formats start at one component, so a count of 3 is two past the single float. Half
        // and byte formats start at two, hence the different offset in those cases.
        case 0: return n >= 1 && n <= 4 ? mtl::VertexFormatFloat + (n - 1) : 0u;
        case 1: return n >= 2 && n <= 4 ? mtl::VertexFormatHalf2 + (n - 2) : 0u;
        // The component count is ignored here: this kind is always four normalized bytes.
        case 2: return mtl::VertexFormatUChar4Normalized;
        case 3: return n >= 2 && n <= 4 ? mtl::VertexFormatUChar2 + (n - 2) : 0u;
    }
    return 0;
}
} // namespace

void SetMetalShellHooks(const MetalShellHooks* hooks)
{
    // The table is copied, so the caller's struct need not outlive the call. Null restores the
    // empty table, and every use of a hook checks its pointer first.
    gShellHooks = hooks != nullptr ? *hooks : MetalShellHooks{};
}

const MetalShellHooks& GetMetalShellHooks() { return gShellHooks; }

mtl::CommandBuffer* GetCurrentMetalCommandBuffer()
{
    GfxDeviceMetal* device = gMetalDevice.load();
    return device != nullptr ? device->CurrentCommandBuffer() : nullptr;
}

// ---- Plug-in interface ----------------------------------------------------------------------

namespace
{
// Lets a plug-in receive a raw pointer that stays valid for a while after the call: a shared
// reference goes to the autorelease pool. An object that no shared pointer owns is returned as it
// is, without that extension of its life.
template<class T>
T* AutoreleasedOf(T* object)
{
    if (object == nullptr)
        return nullptr;
    // lock() gives an empty pointer rather than throwing when there is no shared owner, so this
    // also works for objects held in some other way.
    auto shared = object->weak_from_this().lock();
    if (shared)
        mtl::Autorelease(shared);
    return object;
}

// The entries are matched to the interface's function pointers by position alone, so their order
// must follow the struct's declaration. None of the lambdas captures anything, which is what
// allows them to convert to plain function pointers.
const PluginMetalInterface kPluginMetal = {
    []() { return mtl::GetFrameworkBundle(); },
    []() -> mtl::Device* {
        GfxDeviceMetal* device = gMetalDevice.load();
        return device != nullptr ? AutoreleasedOf(&device->Device()) : nullptr;
    },
    []() { return AutoreleasedOf(GetCurrentMetalCommandBuffer()); },
    []() -> mtl::RenderCommandEncoder* {
        GfxDeviceMetal* device = gMetalDevice.load();
        if (device == nullptr || device->CurrentRenderEncoder() == nullptr)
            return nullptr;
        // The command buffer owns its encoders: holding it holds the encoder.
        AutoreleasedOf(device->CurrentCommandBuffer());
        return device->CurrentRenderEncoder();
    },
    []() {
        // Ending the pass through the device keeps its own record in step: it knows that no
        // encoder is open, and the next draw opens a new pass. Passing true also generates pending
        // mips and points the setup back at the back buffer.
        if (GfxDeviceMetal* device = gMetalDevice.load())
            device->EndRenderPass(true);
    },
    [](RenderSurfaceHandle surface) -> RenderSurfaceBase* {
        return surface != nullptr && IsGfxDeviceCreated() ? GetGfxDevice().GetPlatformSurface(surface) : nullptr;
    },
    [](RenderSurfaceBase* surface) -> mtl::Texture* { return surface != nullptr ? AutoreleasedOf(AsMetal(surface)->texture) : nullptr; },
    [](RenderSurfaceBase* surface) -> mtl::Texture* {
        // One field serves two purposes: on a colour surface it is the resolve texture, on a depth
        // surface the stencil texture. The colorSurface test in this callback and the next one
        // keeps a caller from getting one in place of the other.
        return surface != nullptr && surface->colorSurface != 0 ? AutoreleasedOf(AsMetal(surface)->resolveOrStencil) : nullptr;
    },
    [](RenderSurfaceBase* surface) -> mtl::Texture* {
        return surface != nullptr && surface->colorSurface == 0 ? AutoreleasedOf(AsMetal(surface)->resolveOrStencil) : nullptr;
    },
};

// Registers the table under its GUID through the engine's init list. The const_cast is there
// because the registry takes a non-const pointer.
const InitCleanupRegistration s_PluginMetalEntry([](void*) { RegisterPluginInterface(kPluginMetalInterfaceGUID, const_cast<PluginMetalInterface*>(&kPluginMetal)); },
                                                 nullptr, 0);
} // namespace

const PluginMetalInterface& GetPluginMetalInterface() { return kPluginMetal; }

// ---- Creation ------------------------------------------------------------------------------

GfxDevice* CreateMetalGfxDevice()
{
    const mtl::Bundle* bundle = mtl::GetFrameworkBundle();
    static const char* const kClasses[] = {"MTLDepthStencilDescriptor", "MTLStencilDescriptor", "MTLRenderPipelineDescriptor", "MTLComputePipelineDescriptor",
                                           "MTLRenderPipelineColorAttachmentDescriptor", "MTLRenderPassDescriptor", "MTLRenderPassAttachmentDescriptor",
                                           "MTLRenderPassColorAttachmentDescriptor", "MTLRenderPassDepthAttachmentDescriptor",
                                           "MTLRenderPassStencilAttachmentDescriptor", "MTLSamplerDescriptor", "MTLVertexDescriptor",
                                           "MTLVertexAttributeDescriptor", "MTLVertexBufferLayoutDescriptor", "MTLTextureDescriptor", "MTLCompileOptions"};
    // All the descriptor classes must exist before anything is created, so an unsuitable framework
    // makes creation fail with a message naming the first class that is absent. A null bundle
    // fails on the first name.
    for (const char* name : kClasses)
        if (bundle == nullptr || !bundle->classNamed(name))
        {
            ErrorString(Format("Metal: the framework has no class %s", name));
            return nullptr;
        }
    // Display initialisation comes before the screen size is read and before the device is asked
    // for, and the constructor later copies the main display's surfaces.
    InitMainDisplayRendering();
    int32_t screenWidth = 0, screenHeight = 0;
    NorvaGetRecordedScreenSize(&screenWidth, &screenHeight);
    // Negative sizes are raised to 0 because the values are printed as unsigned.
    PrintConsole("Init: screen size %ux%u\n", unsigned(std::max(screenWidth, 0)), unsigned(std::max(screenHeight, 0)));
    mtl::Device* device = HookDevice();
    // With no hook installed, or a hook that has no device, creation ends here and the caller gets
    // null.
    if (device == nullptr)
        return nullptr;
    return new GfxDeviceMetal(*device);
}

// Order matters here: capabilities and back-buffer records come first, then the ring and state,
// then the first command buffer. The device is published through gMetalDevice only once it can
// answer calls, and plug-ins are told last.
GfxDeviceMetal::GfxDeviceMetal(mtl::Device& device) : m_Device(device)
{
    FillCaps();
    m_Renderer = kGfxRendererMetal;
    m_MaxBufferedFrames = 4;
    m_GlobalDepthBias = m_GlobalSlopeDepthBias = 0.0f;
    m_UserBackfaceMode = false;
    m_Device.SetValidationHandler([](const std::string& message) { ErrorString(Format("Metal validation: %s", message.c_str())); });
    // Filling with 0xFF makes every 32-bit entry -1, the value the rebind loop treats as an empty
    // slot. Zero would not do, as it would count as a bound texture id.
    std::memset(m_BoundTextures, 0xFF, sizeof m_BoundTextures);

    // These two records live as long as the device, and setups and comparisons refer to them by
    // address. When the display changes its surfaces, the contents are copied into them and the
    // pointers stay the same.
    m_BackColor = AsMetal(AllocRenderSurface(true));
    m_BackDepth = AsMetal(AllocRenderSurface(false));
    for (RenderSurfaceMetal* s : {m_BackColor, m_BackDepth})
    {
        s->samples = 1;
        s->dim = kTexDim2D;
        s->backBuffer = 1;
    }
    m_BackColor->colorSurface = 1;
    m_BackBufferColor = m_BackColor;
    m_BackBufferDepth = m_BackDepth;
    // The copy can overwrite the backBuffer mark, so it is set again after each copy;
    // FlipForBackBuffer depends on it. If the display has no surface yet, the record keeps the
    // defaults given above.
    if (RenderSurfaceBase* color = MainDisplayColorSurface())
        CopyRenderSurfaceDesc(m_BackColor, color), m_BackColor->backBuffer = 1;
    if (RenderSurfaceBase* depth = MainDisplayDepthSurface())
        CopyRenderSurfaceDesc(m_BackDepth, depth), m_BackDepth->backBuffer = 1;

    // The ring receives the addresses of both frame counters, so it sees every later change to
    // them. They must therefore live as long as the ring does.
    m_Ring.Attach(&m_Device, &m_FrameCounter, &m_LastCompletedFrame);
    m_Ring.Reset();
    InvalidateState();
    ResetFrameStats();
    // One float4 of ones, 16 bytes, which matches the 16-byte constant layout that
    // GetRenderPipeline sets for stream 4. It stands in for vertex channels the mesh does not
    // supply.
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_DefaultAttributes = m_Device.newBufferWithBytes(ones, sizeof ones, 0);

    m_Setup.color[0] = m_BackColor;
    m_Setup.depth = m_BackDepth;
    m_Setup.colorCount = 1;
    m_Viewport = m_Scissor = RectInt(0, 0, m_BackColor->width, m_BackColor->height);
    m_EngineViewport = m_EngineScissor = m_Viewport;
    BeginCommandBuffer();
    m_Ring.BeginFrame();
    m_Initialized = true;
    // Published before the plug-in event below, so a plug-in that calls the interface from its
    // event handler already finds this device.
    gMetalDevice.store(this);
    SetGpuProgramFactories(nullptr, &CreateGpuProgramMetal);
    // Plug-ins get the platform device object at creation; at destruction
    // it is already on its way out, so they get none.
    SendGfxDeviceEventToPlugins(0, kGfxRendererMetal, GetNativeGfxDevice());
}

// Tears down in dependency order: plug-ins are told while the device still works, the open encoder
// ends, recorded work finishes, and only then are programs, caches and surfaces freed.
GfxDeviceMetal::~GfxDeviceMetal()
{
    SendGfxDeviceEventToPlugins(1, kGfxRendererMetal);
    // An encoder must be ended before its command buffer can be committed. False skips the mip
    // generation and retargeting, which serve no purpose at this point.
    EndRenderPass(false);
    TeardownBase();
    if (m_CommandBuffer)
    {
        // Whatever was recorded finishes before the resources go.
        m_CommandBuffer->commit();
        m_CommandBuffer->waitUntilCompleted();
        m_CommandBuffer.reset();
    }
    {
        std::unique_lock<std::mutex> lock(m_FramesMutex);
        // The completion handlers of submitted frames capture this device, so destruction has to
        // wait until each has returned its slot. Four available slots means that no frame is in
        // flight.
        m_FramesFree.wait(lock, [this] { return m_FramesAvailable >= 4; });
    }
    for (GpuProgramMetal* p : {m_ClearShader.vertex, m_ClearShader.fragment})
        delete p;
    delete m_ClearShader.vertexParams;
    delete m_ClearShader.fragmentParams;
    DeleteDynamicVBO();
    m_Pipelines.clear();
    m_DepthStencils.clear();
    m_Samplers.clear();
    m_Ring.Reset();
    m_ComputeBuffers.clear();
    DeallocRenderSurface(m_BackColor);
    DeallocRenderSurface(m_BackDepth);
    m_BackBufferColor = m_BackBufferDepth = nullptr;
    GfxDeviceMetal* self = this;
    // Clears the global only if it still points to this device. If a newer device has already
    // replaced it, both the pointer and that device's program factories are left alone.
    if (gMetalDevice.compare_exchange_strong(self, nullptr))
        SetGpuProgramFactories(nullptr, nullptr);
    m_Device.SetValidationHandler(nullptr);
}

// Fills the global capability table. Most entries are fixed values; the device itself is asked
// only for its name, the feature sets and the supported sample counts.
void GfxDeviceMetal::FillCaps()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    PrintConsole("Initializing Metal device caps: %s\n", m_Device.name().c_str());
    caps.rendererString = m_Device.name();
    caps.vendorString = "Apple";
    caps.versionString = "Metal";
    caps.driverVersionString = caps.versionString;
    caps.fixedFunctionString = caps.versionString;
    caps.shaderLevel = 40;
    caps.maxTextureSize = caps.maxCubeMapSize = caps.maxRenderTargetSize = 4096;
    caps.maxTextureArraySlices = 2048;
    caps.maxAnisoLevel = 16;
    caps.maxTexUnits = caps.maxTexImageUnits = 16;
    caps.maxMRTs = 4;
    caps.maxRandomWriteTargets = 8;
    caps.supports3DTextures = caps.supports2DArrayTextures = true;
    caps.npotSupport = 2;
    caps.supportsComputeShaders = false;
    caps.usesOpenGLClipSpace = false;
    caps.usesReversedZBuffer = true;
    caps.hasHalfVertexInput = caps.hasByteVertexInput = true;
    caps.hasSeparateAlphaBlend = caps.hasSeparateMRTBlend = caps.hasBlendSubtract = caps.hasBlendMinMax = true;
    caps.hasMipMappedRenderTargets = caps.hasMultisampledRenderTargets = caps.hasNPOTRenderTargets = caps.hasCubeRenderTargets = true;
    caps.has3DRenderTargets = caps.supportsInstancing = caps.supportsDepthTextures = caps.supportsLinearRendering = true;
    caps.renderTargetsNeedNoFlip = false;
    caps.supportsNativeQuads = false;
    // The tables are cleared before they are filled, so entries from an earlier device cannot
    // survive. Formats not listed below remain unsupported.
    std::fill(std::begin(caps.supportsTextureFormat), std::end(caps.supportsTextureFormat), uint8_t(0));
    for (int f : {1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18, 19, 20, 21, 30, 31, 32, 33, 41, 42, 43, 44, 45, 46, 47})
        caps.supportsTextureFormat[f] = 1;
    m_SupportsDepthResolve = m_Device.supportsFeatureSet(mtl::FeatureSet_iOS_GPUFamily3_v1);
    // Formats 48 to 59 are reported only when the device has the second GPU family's feature set.
    if (m_Device.supportsFeatureSet(mtl::FeatureSet_iOS_GPUFamily2_v1))
        for (int f = 48; f <= 59; ++f)
            caps.supportsTextureFormat[f] = 1;
    std::fill(std::begin(caps.supportsRenderTextureFormat), std::end(caps.supportsRenderTextureFormat), uint8_t(0));
    for (int f : {0, 1, 2, 3, 4, 5, 6, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22})
        caps.supportsRenderTextureFormat[f] = 1;
    // Bit n of the mask stands for n samples: with 2, 4 and 8 supported it is 4 + 16 + 256 = 276.
    // If the device lacks the query method, all three counts are assumed to be available.
    uint16_t mask = 0;
    for (uint32_t count : {2u, 4u, 8u})
        if (!m_Device.respondsToSupportsTextureSampleCount() || m_Device.supportsTextureSampleCount(count))
            mask |= uint16_t(1u << count);
    for (int f = 0; f < 23; ++f)
        caps.renderTargetSampleMask[f] = caps.renderTargetSampleMaskSRGB[f] = mask;
    for (uint16_t& m : caps.depthTargetSampleMask)
        m = mask;
}

// ---- Command buffers and frames -------------------------------------------------------------

void GfxDeviceMetal::BeginCommandBuffer()
{
    // The shell's queue is preferred, so the engine's work is ordered together with the display's.
    // Without one, a queue of our own is created once and reused for later buffers.
    mtl::CommandQueue* queue = gShellHooks.mainDisplayCommandQueue != nullptr ? gShellHooks.mainDisplayCommandQueue() : nullptr;
    if (queue == nullptr)
    {
        if (!m_OwnQueue)
            m_OwnQueue = m_Device.newCommandQueue();
        queue = m_OwnQueue.get();
    }
    m_CommandBuffer = queue->commandBuffer();
    // Enqueueing now reserves the buffer's place in the queue, so execution order follows the
    // order of creation and not the order of commits.
    m_CommandBuffer->enqueue();
}

// Ends whichever encoders are open, then commits and drops the buffer. Afterwards m_CommandBuffer
// is null, and code that needs one must call BeginCommandBuffer first. Without a buffer the call
// does nothing, even when asked to wait.
void GfxDeviceMetal::CommitCommandBuffer(bool wait)
{
    if (!m_CommandBuffer)
        return;
    // Metal refuses to commit a buffer that still has an open encoder, so both kinds are closed
    // here. The encoder pointers are cleared as well because the encoders belong to the buffer
    // being given up.
    if (m_ComputeEncoder != nullptr)
    {
        m_ComputeEncoder->endEncoding();
        m_ComputeEncoder = nullptr;
    }
    if (m_RenderEncoder != nullptr)
    {
        m_RenderEncoder->endEncoding();
        m_RenderEncoder = nullptr;
        m_PassOpen = false;
    }
    m_CommandBuffer->commit();
    if (wait)
        m_CommandBuffer->waitUntilCompleted();
    m_CommandBuffer.reset();
}

void GfxDeviceMetal::BeginFrame()
{
    const uint32_t frame = m_FrameCounter.load();
    // The display frame starts once per value of the frame counter. A second BeginFrame within the
    // same frame skips the hook and the surface copies and only makes sure a command buffer
    // exists.
    if (int64_t(frame) != m_BackBufferFrame)
    {
        if (gShellHooks.startDisplayFrame != nullptr)
            gShellHooks.startDisplayFrame();
        if (RenderSurfaceBase* color = MainDisplayColorSurface())
            CopyRenderSurfaceDesc(m_BackColor, color), m_BackColor->backBuffer = 1;
        if (RenderSurfaceBase* depth = MainDisplayDepthSurface())
            CopyRenderSurfaceDesc(m_BackDepth, depth), m_BackDepth->backBuffer = 1;
        m_BackBufferFrame = frame;
    }
    m_InsideFrame = true;
    if (!m_CommandBuffer)
        BeginCommandBuffer();
}

void GfxDeviceMetal::EndFrame() { m_InsideFrame = false; }

// Limits how far the CPU can run ahead of the GPU: each submitted frame takes a slot, and its
// completion handler gives the slot back. With none free, this blocks until an earlier frame
// completes.
void GfxDeviceMetal::SubmitFrame()
{
    m_Ring.EndFrame();
    {
        std::unique_lock<std::mutex> lock(m_FramesMutex);
        m_FramesFree.wait(lock, [this] { return m_FramesAvailable > 0; });
        --m_FramesAvailable;
    }
    // With nothing to commit, no handler will ever run, so the slot just taken is returned here.
    // Otherwise each empty submission would lose one slot, and in the end the wait above would
    // never finish.
    if (!m_CommandBuffer)
    {
        std::lock_guard<std::mutex> lock(m_FramesMutex);
        ++m_FramesAvailable;
        m_FramesFree.notify_all();
        return;
    }
    // The number is captured by value, because the counter has already moved on by the time the
    // GPU finishes. The handler then reports the frame that was submitted, not the current one.
    const uint32_t frame = m_FrameCounter.load();
    // Metal accepts completion handlers only before the commit. The handler can run on another
    // thread, which is why the slot count changes under the mutex and waiters are notified.
    m_CommandBuffer->addCompletedHandler([this, frame](mtl::CommandBuffer&) {
        m_LastCompletedFrame.store(frame);
        std::lock_guard<std::mutex> lock(m_FramesMutex);
        ++m_FramesAvailable;
        m_FramesFree.notify_all();
    });
    CommitCommandBuffer(false);
}

// Closes one frame and sets up the next in a fixed order: end the pass, report statistics, let the
// shell finish the display frame, submit, then advance the counter and start a new command buffer.
void GfxDeviceMetal::PresentFrameImpl()
{
    EndRenderPass(true);
    NorvaFrameStats stats = {};
    const GfxDeviceStats::DrawCounters& draw = m_Stats.m_Draw;
    stats.draws[0] = static_cast<int32_t>(draw.drawCalls);
    stats.draws[1] = static_cast<int32_t>(draw.batches);
    stats.draws[2] = static_cast<int32_t>(draw.triangles);
    stats.draws[3] = static_cast<int32_t>(draw.vertices);
    stats.draws[4] = static_cast<int32_t>(draw.setPassCalls);
    NotifyPresent(&stats);
    InvalidateState();
    // The hook runs before the submit, while the frame's command buffer is still current and can
    // be reached through GetCurrentMetalCommandBuffer.
    if (gShellHooks.endDisplayFrame != nullptr)
        gShellHooks.endDisplayFrame();
    SubmitFrame();

    // The counter moves on only after SubmitFrame has captured it, and before the ring begins its
    // next frame, so the submitted work and the new allocations belong to different frame numbers.
    m_FrameCounter.fetch_add(1);
    BeginCommandBuffer();
    // The display may now offer different surfaces, so the back-buffer records are refreshed
    // before their actions and sizes are used for the new setup.
    SetBackBufferColorDepthSurface(MainDisplayColorSurface(), MainDisplayDepthSurface());
    m_BackColor->loadAction = 1;
    m_BackDepth->loadAction = 1;
    RenderSurfaceSetup setup;
    setup.color[0] = m_BackColor;
    setup.depth = m_BackDepth;
    setup.colorCount = 1;
    setup.cubeFace = -1;
    setup.colorLoadAction[0] = m_BackColor->loadAction;
    setup.colorStoreAction[0] = m_BackColor->storeAction;
    setup.depthLoadAction = m_BackDepth->loadAction;
    setup.depthStoreAction = m_BackDepth->storeAction;
    // The clear code has been copied into the setup above. Putting the records back to 0, load,
    // keeps it from carrying over to later setups that read the records.
    m_BackColor->loadAction = m_BackDepth->loadAction = 0;
    SetRenderTargets(setup);
    m_Ring.BeginFrame();
}

void GfxDeviceMetal::SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    // The shell's records are full Metal records: their textures come along.
    if (color != nullptr && color != m_BackColor)
        CopyRenderSurfaceDesc(m_BackColor, color), m_BackColor->backBuffer = 1;
    if (depth != nullptr && depth != m_BackDepth)
        CopyRenderSurfaceDesc(m_BackDepth, depth), m_BackDepth->backBuffer = 1;
}

// Forgets what the encoder is believed to hold, so the next draw sends everything again. The
// engine's chosen states and the bound texture ids are kept, as they are the source for sending it
// again.
void GfxDeviceMetal::InvalidateState()
{
    m_RasterDirty = m_DepthStencilDirty = true;
    m_TexturesNeedRebind = true;
    // Stages 1 and 2 are the vertex and fragment stages, whose buffer bindings belong to a render
    // encoder and are lost with it.
    for (int stage = 1; stage <= 2; ++stage)
        for (BoundBuffer& b : m_BoundBuffers[stage])
            b = BoundBuffer{};
    m_LastPipeline.reset();
    m_LastPipelineSet = false;
    m_StencilRefValue = -1;
}

// ---- Passes ----------------------------------------------------------------------------------

void GfxDeviceMetal::EnsurePass()
{
    if (!m_PassOpen)
        OpenPass(0, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
}

// Builds the pass descriptor from m_Setup and starts the encoder. Each flag in flags forces a
// clear of its attachment; without it the setup's load code decides. The depth value is written as
// given, so callers must already have converted it to reversed depth.
void GfxDeviceMetal::OpenPass(uint32_t flags, const ColorRGBAf& color, float depth, int stencil)
{
    if (!m_CommandBuffer)
        BeginCommandBuffer();
    // A command buffer allows one open encoder at a time, so compute work has to end before the
    // render encoder is created.
    if (m_ComputeEncoder != nullptr)
    {
        m_ComputeEncoder->endEncoding();
        m_ComputeEncoder = nullptr;
    }
    mtl::RenderPassDescriptor pass;
    const int count = std::clamp(m_Setup.colorCount, 0, int(kMaxSupportedRenderTargets));
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceMetal* surface = AsMetal(m_Setup.color[i]);
        // A slot without a surface or texture is skipped and not closed up, so the other targets
        // keep the indices the fragment shader writes to.
        if (surface == nullptr || surface->texture == nullptr)
            continue;
        mtl::RenderPassColorAttachmentDescriptor& a = pass.colorAttachments[i];
        std::shared_ptr<mtl::Texture> resolveTarget;
        const bool resolved = (surface->deviceFlags & kMetalSurfaceRendersResolved) != 0;
        // A multisampled surface with a resolve texture has two modes. Normally it renders into
        // the multisampled texture and resolves when the pass ends. With the rendersResolved flag
        // set, the resolve texture itself is the attachment and nothing is resolved.
        if (surface->samples >= 2 && surface->resolveOrStencil != nullptr)
        {
            if (resolved)
                a.texture = SharedOf(surface->resolveOrStencil);
            else
                resolveTarget = SharedOf(surface->resolveOrStencil);
        }
        if (!a.texture)
            a.texture = SharedOf(surface->texture);
        PlaceAttachment(a, *surface, m_Setup);
        a.clearColor = mtl::ClearColor{color.r, color.g, color.b, color.a};
        a.loadAction = (flags & kGfxClearColor) != 0 ? mtl::LoadActionClear : LoadActionOf(m_Setup.colorLoadAction[i]);
        // Store code 1 means the contents are not needed afterwards. Where there is a resolve
        // target the resolve still takes place, and only the multisampled samples are dropped.
        if (m_Setup.colorStoreAction[i] == 1)
            a.storeAction = resolveTarget ? mtl::StoreActionMultisampleResolve : mtl::StoreActionDontCare;
        else
            a.storeAction = resolveTarget ? mtl::StoreActionMultisampleResolve : mtl::StoreActionStore;
        a.resolveTexture = resolveTarget;
    }
    if (RenderSurfaceMetal* d = AsMetal(m_Setup.depth))
    {
        const bool resolved = (d->deviceFlags & kMetalSurfaceRendersResolved) != 0;
        // When colour draws straight into its resolve texture, depth needs single-sample textures
        // of the same size, because the attachments of a pass must agree in sample count. They are
        // created on first use and kept on the surface by Retain.
        if (d->samples > 1 && resolved && d->resolvedDepth == nullptr)
        {
            mtl::TextureDescriptor desc;
            desc.pixelFormat = mtl::PixelFormatDepth32Float;
            desc.width = uint32_t(std::max(1, d->width));
            desc.height = uint32_t(std::max(1, d->height));
            d->resolvedDepth = Retain(m_Device.newTextureWithDescriptor(desc));
            // Depth format 0 is treated as 2, the format that also carries stencil, so both get a
            // separate stencil texture. The descriptor is reused with only its pixel format
            // changed.
            if ((d->depthFormat != 0 ? d->depthFormat : 2) == 2)
            {
                desc.pixelFormat = mtl::PixelFormatStencil8;
                d->resolvedStencil = Retain(m_Device.newTextureWithDescriptor(desc));
            }
            m_Setup.depthStoreAction = 1;
        }
        if (d->texture != nullptr)
        {
            mtl::RenderPassDepthAttachmentDescriptor& a = pass.depthAttachment;
            a.texture = SharedOf(resolved && d->resolvedDepth != nullptr ? d->resolvedDepth : d->texture);
            PlaceAttachment(a, *d, m_Setup);
            a.clearDepth = depth;
            a.loadAction = ((flags & kGfxClearDepth) != 0 || m_Setup.depthLoadAction == 1) ? mtl::LoadActionClear
                           : m_Setup.depthLoadAction == 2                                  ? mtl::LoadActionDontCare
                                                                                           : mtl::LoadActionLoad;
            a.storeAction = m_Setup.depthStoreAction == 1 ? mtl::StoreActionDontCare : mtl::StoreActionStore;
            // Depth is resolved only when the pass rendered to the multisampled texture, a
            // resolved texture exists, and the device has the feature set that FillCaps tested
            // for.
            if (d->resolvedDepth != nullptr && !resolved && m_SupportsDepthResolve)
            {
                a.storeAction = mtl::StoreActionMultisampleResolve;
                a.resolveTexture = SharedOf(d->resolvedDepth);
            }
        }
        // On a depth surface this field is the stencil texture. Stencil has no load or store codes
        // of its own and follows those of depth, apart from its separate clear flag.
        if (d->resolveOrStencil != nullptr)
        {
            mtl::RenderPassStencilAttachmentDescriptor& a = pass.stencilAttachment;
            a.texture = SharedOf(resolved && d->resolvedStencil != nullptr ? d->resolvedStencil : d->resolveOrStencil);
            PlaceAttachment(a, *d, m_Setup);
            // Stencil holds eight bits, so only the low byte of the value is used: 256 clears to 0
            // and -1 to 255.
            a.clearStencil = uint32_t(stencil) & 0xFF;
            a.loadAction = ((flags & kGfxClearStencil) != 0 || m_Setup.depthLoadAction == 1) ? mtl::LoadActionClear
                           : m_Setup.depthLoadAction == 2                                    ? mtl::LoadActionDontCare
                                                                                             : mtl::LoadActionLoad;
            a.storeAction = m_Setup.depthStoreAction == 1 ? mtl::StoreActionDontCare : mtl::StoreActionStore;
            if (d->resolvedStencil != nullptr && resolved && m_SupportsDepthResolve)
                a.loadAction = mtl::LoadActionClear;
        }
    }
    m_RenderEncoder = m_CommandBuffer->renderCommandEncoderWithDescriptor(pass);
    // A new encoder has Metal's default state and no bindings. Without this, a cached pipeline or
    // clean dirty flags would make the next draw skip calls that the new encoder still needs.
    InvalidateState();
    m_PassOpen = m_RenderEncoder != nullptr;
    // The viewport and scissor may have been set while no pass was open, when they were only
    // stored. This is where they reach the encoder.
    ApplyViewportAndScissor();
}

void GfxDeviceMetal::ApplyViewportAndScissor()
{
    if (m_RenderEncoder == nullptr)
        return;
    // Viewport and scissor are sent together from the stored, already flipped rectangles. Scissor
    // fields are unsigned in Metal, so negative values are raised to 0 before the conversion; a
    // bare cast would turn -1 into a huge number.
    m_RenderEncoder->setViewport(mtl::Viewport{double(m_Viewport.x), double(m_Viewport.y), double(m_Viewport.width), double(m_Viewport.height), 0.0, 1.0});
    m_RenderEncoder->setScissorRect(mtl::ScissorRect{uint32_t(std::max(0, m_Scissor.x)), uint32_t(std::max(0, m_Scissor.y)),
                                                     uint32_t(std::max(0, m_Scissor.width)), uint32_t(std::max(0, m_Scissor.height))});
}

// Ends the open pass. With true it also generates mips and points the setup back at the back
// buffer; with false the setup is left alone. When no pass is open nothing happens at all,
// retargeting included.
void GfxDeviceMetal::EndRenderPass(bool retargetBackBuffer)
{
    if (!m_PassOpen)
        return;
    if (m_RenderEncoder != nullptr)
        m_RenderEncoder->endEncoding();
    m_RenderEncoder = nullptr;
    m_PassOpen = false;
    if (!retargetBackBuffer)
        return;
    // Mips of automatically mipmapped targets follow what was drawn.
    mtl::BlitCommandEncoder* blit = nullptr;
    for (int i = 0; i < m_Setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        RenderSurfaceMetal* s = AsMetal(m_Setup.color[i]);
        // Both bits of 0x82 must be set: a surface with only one of them keeps its mips as they
        // are.
        if (s == nullptr || s->texture == nullptr || (s->flags & 0x82) != 0x82)
            continue;
        // The blit encoder is created for the first target that needs it and shared by the rest,
        // so a pass without such targets costs no encoder. It can only start because the render
        // encoder was ended above.
        if (blit == nullptr && m_CommandBuffer)
            blit = m_CommandBuffer->blitCommandEncoder();
        if (blit != nullptr)
            blit->generateMipmapsForTexture(SharedOf(s->texture));
    }
    if (blit != nullptr)
        blit->endEncoding();
    m_Setup.color[0] = m_BackColor;
    m_Setup.depth = m_BackDepth;
    m_Setup.mipLevel = 0;
    m_Viewport = m_Scissor = RectInt(0, 0, m_BackColor->width, m_BackColor->height);
}

// Gives the caller a blit encoder, closing the render pass first since the two cannot be open
// together. The caller must call endEncoding on it before any other encoding. The setup is
// unchanged, so the next draw opens a new pass on the same targets.
mtl::BlitCommandEncoder* GfxDeviceMetal::BlitEncoderOutsidePass()
{
    if (m_RenderEncoder != nullptr)
        m_RenderEncoder->endEncoding();
    m_RenderEncoder = nullptr;
    m_PassOpen = false;
    if (!m_CommandBuffer)
        BeginCommandBuffer();
    return m_CommandBuffer->blitCommandEncoder();
}

void GfxDeviceMetal::SetRenderTargetsImpl(const RenderSurfaceSetup& setup)
{
    bool same = setup.colorCount == m_Setup.colorCount && setup.depth == m_Setup.depth && setup.mipLevel == m_Setup.mipLevel &&
                setup.cubeFace == m_Setup.cubeFace && setup.depthSlice == m_Setup.depthSlice;
    for (int i = 0; same && i < kMaxSupportedRenderTargets; ++i)
        same = setup.color[i] == m_Setup.color[i];
    // Returning early keeps the open pass and its encoder, so selecting the current targets again
    // costs nothing.
    if (same)
        return;
    InvalidateState();
    // Multisampled surfaces that are no longer targets lose the rendersResolved flag, so when they
    // are next bound they start again in their multisampled texture. Surfaces that keep their slot
    // in the new setup keep the flag.
    for (int i = 0; i < m_Setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
        if (RenderSurfaceMetal* s = AsMetal(m_Setup.color[i]); s != nullptr && s->samples > 1 && setup.color[i] != s)
            s->deviceFlags &= ~kMetalSurfaceRendersResolved;
    if (RenderSurfaceMetal* d = AsMetal(m_Setup.depth); d != nullptr && d->samples > 1 && setup.depth != d)
        d->deviceFlags &= ~kMetalSurfaceRendersResolved;
    // This must come before m_Setup is replaced, because the mip generation inside walks the
    // targets that were just drawn.
    EndRenderPass(true);
    m_Setup = setup;
    if (m_Setup.color[0] == nullptr)
        m_Setup.color[0] = m_BackColor;
    m_PassOpen = false;
    const RenderSurfaceBase* first = m_Setup.color[0];
    // The viewport covers the chosen mip level and not the whole surface: a width of 256 at level
    // 3 gives 32. The lower limit of 1 covers small sizes, where the shift would reach 0.
    const int w = std::max(1, first->width >> std::max(0, setup.mipLevel));
    const int h = std::max(1, first->height >> std::max(0, setup.mipLevel));
    m_Viewport = m_Scissor = RectInt(0, 0, w, h);
}

RenderSurfaceHandle GfxDeviceMetal::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < kMaxSupportedRenderTargets ? m_Setup.color[index] : nullptr;
}

// The back buffer has its origin at the opposite vertical edge, so rectangles for it are mirrored;
// for other targets they pass unchanged. With a height of 100, a rectangle at y 10 and height 20
// moves to y 70.
RectInt GfxDeviceMetal::FlipForBackBuffer(const RectInt& rect) const
{
    const RenderSurfaceBase* first = m_Setup.color[0];
    if (first == nullptr || !first->backBuffer)
        return rect;
    const int height = first->height;
    RectInt out = rect;
    out.y = std::max(0, height - rect.y - rect.height);
    // The height is computed again from the clamped y, so a rectangle that sticks out is cut at
    // the edge. With a height of 100, y 90 and height 20 give y 0 and height 10.
    out.height = std::max(0, (height - rect.y) - out.y);
    return out;
}

void GfxDeviceMetal::SetViewport(const RectInt& rect)
{
    // The engine's rectangle is stored beside the flipped one, so the unflipped value is still at
    // hand. If no pass is open, OpenPass applies it later.
    m_EngineViewport = rect;
    m_Viewport = FlipForBackBuffer(rect);
    if (m_PassOpen)
        ApplyViewportAndScissor();
}

void GfxDeviceMetal::SetScissorRect(const RectInt& rect)
{
    m_EngineScissor = rect;
    m_Scissor = FlipForBackBuffer(rect);
    if (m_PassOpen)
        ApplyViewportAndScissor();
}

void GfxDeviceMetal::DisableScissor()
{
    const RenderSurfaceBase* first = m_Setup.color[0];
    // Metal has no switch for the scissor test, so disabling it means a scissor that covers the
    // whole first target. That needs no flip, as the full rectangle mirrors onto itself.
    m_Scissor = RectInt(0, 0, first != nullptr ? first->width : 0, first != nullptr ? first->height : 0);
    m_EngineScissor = m_Scissor;
    if (m_PassOpen)
        ApplyViewportAndScissor();
}

void GfxDeviceMetal::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    // With no pass open the clear becomes the load action of a new pass, which is cheaper than
    // drawing over the target. Depth is reversed here, so the engine's far value 1 is stored as 0.
    if (!m_PassOpen)
        OpenPass(clearFlags, color, 1.0f - depth, stencil);
    else
        ClearInsidePass(clearFlags, color);
}

// ---- State objects ---------------------------------------------------------------------------

DeviceBlendState* GfxDeviceMetal::CreateBlendState(const GfxBlendState& state)
{
    // The device handle is really a pointer to the interned GfxBlendState, and SetBlendState casts
    // it back. The other three state kinds work the same way. Handles must only be passed to the
    // matching setter.
    return reinterpret_cast<DeviceBlendState*>(const_cast<GfxBlendState*>(m_BlendStates.Intern(state)));
}

DeviceDepthState* GfxDeviceMetal::CreateDepthState(const GfxDepthState& state)
{
    return reinterpret_cast<DeviceDepthState*>(const_cast<GfxDepthState*>(m_DepthStates.Intern(state)));
}

DeviceStencilState* GfxDeviceMetal::CreateStencilState(const GfxStencilState& state)
{
    return reinterpret_cast<DeviceStencilState*>(const_cast<GfxStencilState*>(m_StencilStates.Intern(state)));
}

DeviceRasterState* GfxDeviceMetal::CreateRasterState(const GfxRasterState& state)
{
    return reinterpret_cast<DeviceRasterState*>(const_cast<GfxRasterState*>(m_RasterStates.Intern(state)));
}

// No dirty flag is needed for blending: it is part of the pipeline key, which is rebuilt for every
// draw.
void GfxDeviceMetal::SetBlendState(const DeviceBlendState* state) { m_Blend = reinterpret_cast<const GfxBlendState*>(state); }

void GfxDeviceMetal::SetRasterState(const DeviceRasterState* state)
{
    const GfxRasterState* raster = reinterpret_cast<const GfxRasterState*>(state);
    // States are compared by address, so setting the current handle again does not raise the flag.
    if (raster != m_Raster)
        m_RasterDirty = true;
    m_Raster = raster;
}

void GfxDeviceMetal::SetDepthState(const DeviceDepthState* state)
{
    const GfxDepthState* depth = reinterpret_cast<const GfxDepthState*>(state);
    if (depth != m_Depth)
        m_DepthStencilDirty = true;
    m_Depth = depth;
}

void GfxDeviceMetal::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const GfxStencilState* stencil = reinterpret_cast<const GfxStencilState*>(state);
    // The reference value counts as well as the state object, because the encoder receives it in
    // the same block that the depth-stencil flag guards.
    if (stencil != m_Stencil || stencilRef != m_StencilRef)
        m_DepthStencilDirty = true;
    m_Stencil = stencil;
    SetStencilRef(stencilRef);
}

void GfxDeviceMetal::SetUserBackfaceMode(bool enable)
{
    if (enable != m_UserBackfaceMode)
        m_RasterDirty = true;
    m_UserBackfaceMode = enable;
}

void GfxDeviceMetal::SetForceCullMode(int mode)
{
    if (mode != m_ForceCullMode)
        m_RasterDirty = true;
    m_ForceCullMode = mode;
}

void GfxDeviceMetal::SetWireframe(bool wire)
{
    if (wire != m_Wireframe)
        m_RasterDirty = true;
    m_Wireframe = wire;
}

void GfxDeviceMetal::SetInvertFrontFace(bool invert)
{
    if (invert != m_InvertWinding)
        m_RasterDirty = true;
    m_InvertWinding = invert;
}

void GfxDeviceMetal::SetGlobalDepthBias(float bias, float slopeBias)
{
    // The comparison has to happen before the base class is called, since that is what takes over
    // the new values.
    if (bias != m_GlobalDepthBias || slopeBias != m_GlobalSlopeDepthBias)
        m_RasterDirty = true;
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
}

void GfxDeviceMetal::SetInvertProjectionMatrix(bool enable)
{
    if (enable == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    m_TransformDirtyFlags |= kProjMatrixDirty;
    // Inverting the projection changes the front-face winding, set with the raster state, and is
    // part of the depth-stencil key, so both have to be worked out again. The projection matrix is
    // marked for the same reason.
    m_RasterDirty = m_DepthStencilDirty = true;
}

// ---- Pipelines and draw state ----------------------------------------------------------------

std::shared_ptr<mtl::RenderPipelineState> GfxDeviceMetal::GetRenderPipeline(const MetalPipelineKey& key)
{
    auto found = m_Pipelines.find(key);
    if (found != m_Pipelines.end())
        return found->second;
    mtl::RenderPipelineDescriptor d;
    d.depthAttachmentPixelFormat = uint32_t(key.pixelFormats[8]);
    d.stencilAttachmentPixelFormat = uint32_t(key.pixelFormats[9]);
    d.sampleCount = key.sampleCount;
    if (key.sampleCount > 1 && key.blend != nullptr)
        d.alphaToCoverageEnabled = (key.blend->flags & kGfxBlendAlphaToMask) != 0;
    for (int i = 0; i < m_Setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        mtl::RenderPipelineColorAttachmentDescriptor& a = d.colorAttachments[i];
        a.pixelFormat = uint32_t(key.pixelFormats[i]);
        if (a.pixelFormat == 0 || key.blend == nullptr)
            continue;
        // Without the separate-per-target flag, the first target's blend settings apply to all of
        // them.
        const GfxBlendTargetState& t = (key.blend->flags & kGfxBlendSeparatePerTarget) != 0 ? key.blend->targets[i] : key.blend->targets[0];
        const bool plain = t.srcBlend == 1 && t.dstBlend == 0 && t.srcBlendAlpha == 1 && t.dstBlendAlpha == 0 && t.blendOp == 0 && t.blendOpAlpha == 0;
        // One times source plus zero times destination with a full write mask is what Metal does
        // by default, so such targets leave blending off. A partial mask goes on even with plain
        // factors, because the mask is set below.
        if (plain && t.writeMask == 15)
            continue;
        a.blendingEnabled = true;
        a.rgbBlendOperation = BlendOpOf(t.blendOp);
        a.alphaBlendOperation = BlendOpOf(t.blendOpAlpha);
        a.sourceRGBBlendFactor = BlendFactorOf(t.srcBlend);
        a.destinationRGBBlendFactor = BlendFactorOf(t.dstBlend);
        a.sourceAlphaBlendFactor = BlendFactorOf(t.srcBlendAlpha);
        a.destinationAlphaBlendFactor = BlendFactorOf(t.dstBlendAlpha);
        // The engine's mask has red in bit 3; Metal's red is bit 3 too, alpha bit 0.
        a.writeMask = t.writeMask;
    }
    d.vertexFunction = key.vertex != nullptr ? key.vertex->m_Function : nullptr;
    d.fragmentFunction = key.fragment != nullptr ? key.fragment->m_Function : nullptr;
    if (key.fragment != nullptr && !key.fragment->m_Name.empty())
        d.label = key.fragment->m_Name;
    d.hasVertexDescriptor = true;
    bool usedStream[5] = {};
    // Describes four floats at offset 0 of stream 4, the stream reserved for the default attribute
    // buffer. It is used for a channel the shader wants but the mesh does not have.
    static const ChannelInfo kDefaultEntry = {4, 0, 0, 4};
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((key.channelMask & (1u << channel)) == 0)
            continue;
        ChannelInfo entry = key.declaration != nullptr ? key.declaration->channels.channels[channel] : kDefaultEntry;
        if (entry.dimension == 0)
            entry = kDefaultEntry;
        const int32_t attribute = key.vertex != nullptr ? key.vertex->AttributeOf(channel) : -1;
        // Channels that the vertex program does not read have no attribute and are skipped, as are
        // attributes beyond Metal's limit.
        if (attribute < 0 || attribute >= mtl::kMaxVertexAttributes || entry.stream > 4)
            continue;
        mtl::VertexAttributeDescriptor& a = d.vertexDescriptor.attributes[attribute];
        a.format = VertexFormatOf(entry.format, entry.dimension);
        a.offset = entry.offset;
        // Vertex streams come after the shader's own buffers: with a base of 3, stream 0 is buffer
        // 3 and the default stream 4 is buffer 7.
        a.bufferIndex = key.vertexBufferBase + entry.stream;
        usedStream[entry.stream] = true;
    }
    for (int s = 0; s < 4; ++s)
        if (usedStream[s] && key.strides[s] != 0 && key.vertexBufferBase + s < mtl::kMaxBufferBindings)
            d.vertexDescriptor.layouts[key.vertexBufferBase + s] = mtl::VertexBufferLayoutDescriptor{key.strides[s], mtl::VertexStepFunctionPerVertex, 1};
    // A constant step function with rate 0 makes every vertex read the same 16 bytes, so one
    // float4 serves a mesh of any size.
    if (usedStream[4] && key.vertexBufferBase + 4 < mtl::kMaxBufferBindings)
        d.vertexDescriptor.layouts[key.vertexBufferBase + 4] = mtl::VertexBufferLayoutDescriptor{16, mtl::VertexStepFunctionConstant, 0};
    mtl::Error error;
    std::shared_ptr<mtl::RenderPipelineState> state = m_Device.newRenderPipelineStateWithDescriptor(d, &error);
    if (!state)
        ErrorString(Format("Metal: Error creating pipeline state: %s\n%s\n", error.localizedDescription.c_str(), error.localizedFailureReason.c_str()));
    // A failed combination is remembered too, so it is not tried every draw.
    m_Pipelines.emplace(key, state);
    return state;
}

// Brings the encoder up to date for a draw and returns false if the draw must be skipped.
// vertexBase tells the caller the buffer index of the first vertex stream, and needsDefault
// whether the buffer of ones must be bound too.
bool GfxDeviceMetal::PrepareDrawState(const VertexDeclarationMetal* declaration, const VertexStreamSource* streams, int streamCount,
                                      uint32_t channelMask, uint32_t& vertexBase, bool& needsDefault)
{
    // This comes first because it creates the encoder and marks all state dirty. Checks of the
    // flags made before it would refer to the previous encoder.
    EnsurePass();
    MetalPipelineKey key;
    // The whole struct is zeroed, padding included, so that unused slots and gaps are the same in
    // equal keys and cannot cause false misses.
    std::memset(&key, 0, sizeof key);
    key.vertex = m_Programs[kShaderVertex];
    key.fragment = m_Programs[kShaderFragment];
    key.declaration = declaration;
    key.blend = m_Blend;
    key.channelMask = channelMask;
    for (int s = 0; s < streamCount && s < 4; ++s)
        key.strides[s] = uint8_t(streams[s].stride & 0xFF);
    for (int i = 0; i < m_Setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        const RenderSurfaceMetal* s = AsMetal(m_Setup.color[i]);
        if (s == nullptr)
            continue;
        const bool resolved = (s->deviceFlags & kMetalSurfaceRendersResolved) != 0 && s->resolveOrStencil != nullptr;
        const mtl::Texture* t = resolved ? s->resolveOrStencil : s->texture;
        key.pixelFormats[i] = t != nullptr ? t->pixelFormat() : 0;
    }
    const RenderSurfaceMetal* depth = AsMetal(m_Setup.depth);
    const bool hasDepth = depth != nullptr && depth->texture != nullptr;
    const bool hasStencil = depth != nullptr && depth->resolveOrStencil != nullptr;
    key.pixelFormats[8] = hasDepth ? depth->texture->pixelFormat() : 0;
    key.pixelFormats[9] = hasStencil ? depth->resolveOrStencil->pixelFormat() : 0;
    const RenderSurfaceMetal* first = AsMetal(m_Setup.color[0]);
    key.sampleCount = first == nullptr || (first->deviceFlags & kMetalSurfaceRendersResolved) != 0 ? 1u : uint32_t(std::max(1, first->samples));
    if (first != nullptr && first->texture != nullptr)
        key.sampleCount = std::max(1u, first->texture->sampleCount());
    key.depthWrite = hasDepth && m_Depth != nullptr ? m_Depth->depthWrite : 0;
    key.hasStencil = hasStencil ? 1 : 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if ((channelMask & (1u << channel)) != 0 && (declaration == nullptr || declaration->channels.channels[channel].dimension == 0))
            key.needsDefaultAttribute = 1;
    const GpuProgramParameters* vp = m_Params[kShaderVertex];
    // The program's buffer parameters and constant buffers take the lowest indices: one of the
    // former and two of the latter give a base of 3.
    key.vertexBufferBase = vp != nullptr ? uint32_t(vp->GetBufferParams().size() + vp->GetConstantBuffers().size()) : 0u;
    vertexBase = key.vertexBufferBase;
    needsDefault = key.needsDefaultAttribute != 0;

    std::shared_ptr<mtl::RenderPipelineState> pipeline = GetRenderPipeline(key);
    BeforeDrawCall();
    // The pipeline is null if its creation failed, now or on an earlier draw. Nothing has been
    // sent for this draw yet, so the dirty flags stay raised for the next one.
    if (!pipeline || m_RenderEncoder == nullptr)
        return false;
    mtl::RenderCommandEncoder& encoder = *m_RenderEncoder;
    // The extra flag separates "nothing set yet" from a remembered null pointer after
    // InvalidateState.
    if (!m_LastPipelineSet || pipeline != m_LastPipeline)
    {
        encoder.setRenderPipelineState(pipeline);
        m_LastPipeline = pipeline;
        m_LastPipelineSet = true;
    }
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        // The state objects are identified by address, which works because they are interned. The
        // key also records whether depth and stencil are attached, since the same states give a
        // different Metal object without them.
        DepthStencilKey dk;
        std::memset(&dk, 0, sizeof dk);
        dk.depth = m_Depth;
        dk.stencil = m_Stencil;
        dk.invertProjection = m_InvertProjectionMatrix ? 1 : 0;
        dk.hasDepth = hasDepth ? 1 : 0;
        dk.hasStencil = hasStencil ? 1 : 0;
        auto found = m_DepthStencils.find(dk);
        if (found == m_DepthStencils.end())
        {
            mtl::DepthStencilDescriptor d;
            if (m_Stencil != nullptr && hasStencil)
            {
                auto face = [this](const GfxStencilFaceState& f, mtl::StencilDescriptor& out) {
                    out.stencilCompareFunction = StencilCompareOf(f.comparison);
                    out.stencilFailureOperation = f.failOp;
                    out.depthFailureOperation = f.depthFailOp;
                    out.depthStencilPassOperation = f.passOp;
                    out.readMask = m_Stencil->readMask;
                    out.writeMask = m_Stencil->writeMask;
                };
                // A comparison of 0 means that the face's stencil test is disabled, so no
                // descriptor is filled for it.
                d.hasFront = m_Stencil->front.comparison != 0;
                d.hasBack = m_Stencil->back.comparison != 0;
                if (d.hasFront)
                    face(m_Stencil->front, d.frontFaceStencil);
                if (d.hasBack)
                    face(m_Stencil->back, d.backFaceStencil);
            }
            // With no depth state set, 8 selects always, so every fragment passes, and depth
            // writes stay off.
            d.depthCompareFunction = DepthCompareOf(m_Depth != nullptr ? m_Depth->depthFunc : 8);
            d.depthWriteEnabled = hasDepth && m_Depth != nullptr && m_Depth->depthWrite != 0;
            d.label = "DepthState_#0";
            found = m_DepthStencils.emplace(dk, m_Device.newDepthStencilStateWithDescriptor(d)).first;
        }
        if (hasDepth)
            encoder.setDepthStencilState(found->second);
        encoder.setStencilReferenceValue(uint32_t(m_StencilRef));
    }
    // Without a raster state the flag remains raised, so the values are sent once one is set.
    if (m_RasterDirty && m_Raster != nullptr)
    {
        m_RasterDirty = false;
        // -1 means that no cull mode is forced and the raster state decides.
        const int cull = m_ForceCullMode != -1 ? m_ForceCullMode : m_Raster->cullMode;
        encoder.setCullMode(uint32_t(std::clamp(cull, 0, 2)));
        // Each of the three flags reverses the winding, so an odd number of them gives
        // counter-clockwise. With none set the inner comparison is true, the outer false, and the
        // result is clockwise; inverted winding alone makes it counter-clockwise. Without culling
        // it stays clockwise.
        const bool ccw = cull != 0 && ((m_InvertWinding == m_UserBackfaceMode) == m_InvertProjectionMatrix);
        encoder.setFrontFacingWinding(ccw ? 1u : 0u);
        // The bias is negated because depth is reversed: a raster bias of 2 with a global bias of
        // 1 is sent as -3, which still pushes the surface away from the viewer.
        encoder.setDepthBias(-(float(m_Raster->depthBias) + m_GlobalDepthBias), -(m_Raster->slopeDepthBias + m_GlobalSlopeDepthBias), 0.0f);
        encoder.setTriangleFillMode(m_Wireframe ? 1u : 0u);
    }
    if (m_TexturesNeedRebind)
    {
        // Sends the remembered textures again after a new encoder has dropped its bindings. Stage
        // 0 is left out because it belongs to the compute encoder.
        for (int stage = 1; stage < kShaderTypeCount; ++stage)
            for (int slot = 0; slot < 32; ++slot)
                if (m_BoundTextures[stage][slot] != -1)
                    BindTexture(static_cast<ShaderType>(stage), slot, slot, TextureID(uint32_t(m_BoundTextures[stage][slot])));
        m_TexturesNeedRebind = false;
    }
    return true;
}

void GfxDeviceMetal::BindTexture(ShaderType stage, int textureSlot, int samplerSlot, TextureID id)
{
    const MetalTextureRecord* record = static_cast<const MetalTextureRecord*>(TextureIdMap::Find(id));
    if (record == nullptr || record->texture == nullptr)
        return;
    uint64_t key = 0;
    // Eight bytes of the record, starting at offset 8, serve directly as the sampler key, so
    // textures with equal bytes there share one sampler. Changing the record's layout changes what
    // the key covers.
    std::memcpy(&key, reinterpret_cast<const uint8_t*>(record) + 8, 8);
    auto found = m_Samplers.find(key);
    if (found == m_Samplers.end())
    {
        mtl::SamplerDescriptor d;
        d.minFilter = d.magFilter = record->filter == 0 ? mtl::SamplerMinMagFilterNearest : mtl::SamplerMinMagFilterLinear;
        // Filter 0 is nearest throughout, 1 is linear within a level, and 2 also blends between
        // levels.
        d.mipFilter = record->filter == 2 ? mtl::SamplerMipFilterLinear : mtl::SamplerMipFilterNearest;
        // An aniso of 0 leaves the descriptor's default. Larger values are limited to 16, the
        // maximum that FillCaps reports.
        if (record->aniso != 0)
            d.maxAnisotropy = std::min<uint32_t>(record->aniso, 16);
        d.sAddressMode = d.tAddressMode = d.rAddressMode = record->wrap == 0 ? mtl::SamplerAddressModeRepeat : mtl::SamplerAddressModeClampToEdge;
        d.label = Format("Sampler_flt%i_wrap%i", int(record->filter), int(record->wrap));
        found = m_Samplers.emplace(key, m_Device.newSamplerStateWithDescriptor(d)).first;
    }
    std::shared_ptr<mtl::Texture> texture = SharedOf(record->texture);
    if (stage == kShaderFragment && m_RenderEncoder != nullptr)
    {
        m_RenderEncoder->setFragmentTexture(texture, uint32_t(textureSlot));
        m_RenderEncoder->setFragmentSamplerState(found->second, uint32_t(samplerSlot));
    }
    else if (stage == kShaderVertex && m_RenderEncoder != nullptr)
    {
        m_RenderEncoder->setVertexTexture(texture, uint32_t(textureSlot));
        m_RenderEncoder->setVertexSamplerState(found->second, uint32_t(samplerSlot));
    }
    else if (stage == kShaderNone && m_ComputeEncoder != nullptr)
    {
        m_ComputeEncoder->setTexture(texture, uint32_t(textureSlot));
        m_ComputeEncoder->setSamplerState(found->second, uint32_t(textureSlot));
    }
}

void GfxDeviceMetal::SetTextures(ShaderType stage, int count, const GfxTextureParam* textures)
{
    if (stage < 0 || stage >= kShaderTypeCount || textures == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        const GfxTextureParam& t = textures[i];
        if (t.textureIndex < 0 || t.textureIndex >= 32)
            continue;
        // A texture already in its slot is skipped, unless a rebind is pending, when the
        // remembered id says nothing about what the encoder holds.
        if (!m_TexturesNeedRebind && m_BoundTextures[stage][t.textureIndex] == int32_t(t.textureID.m_ID))
            continue;
        // An unknown id is ignored before a pass is opened for it, and the slot keeps its earlier
        // texture.
        if (TextureIdMap::Find(t.textureID) == nullptr)
            continue;
        EnsurePass();
        BindTexture(stage, t.textureIndex, t.samplerIndex, t.textureID);
        m_BoundTextures[stage][t.textureIndex] = int32_t(t.textureID.m_ID);
    }
}

void GfxDeviceMetal::SetTextureParams(TextureID texture, TextureDimension, int filter, int wrapU, int, int, int anisoLevel, float, bool hasMipMaps, int, int)
{
    // Only the record changes here; the matching sampler is looked up or created when the texture
    // is next bound. The unnamed parameters have no effect, and wrapU is used for all three axes.
    MetalTextureRecord* record = static_cast<MetalTextureRecord*>(TextureIdMap::Find(texture));
    if (record == nullptr)
        return;
    record->filter = uint8_t(std::clamp(filter, 0, 2));
    record->wrap = uint8_t(std::clamp(wrapU, 0, 1));
    record->aniso = uint8_t(std::clamp(anisoLevel, 0, 255));
    // Only bit 0, which says whether there are mips, is replaced; the other flag bits are kept.
    record->flags = uint8_t((record->flags & ~1u) | (hasMipMaps ? 1u : 0u));
}

// ---- Retained textures -----------------------------------------------------------------------

namespace
{
// Surface and texture records are plain memory: the textures they point at
// are kept alive here, one count per record that holds them.
std::mutex gRetainMutex;
std::unordered_map<const mtl::Texture*, std::pair<std::shared_ptr<mtl::Texture>, int>>& Retained()
{
    // The map is allocated once and never deleted, so a Release that runs during static
    // destruction at exit still finds it.
    static auto* retained = new std::unordered_map<const mtl::Texture*, std::pair<std::shared_ptr<mtl::Texture>, int>>();
    return *retained;
}
} // namespace

// Adds one count for a record that will store the returned raw pointer. Each call needs its own
// Release; null is passed through without being counted.
mtl::Texture* GfxDeviceMetal::Retain(const std::shared_ptr<mtl::Texture>& texture)
{
    if (!texture)
        return nullptr;
    std::lock_guard<std::mutex> lock(gRetainMutex);
    auto& entry = Retained()[texture.get()];
    entry.first = texture;
    ++entry.second;
    return texture.get();
}

// Takes one count away and drops the shared reference when the last is gone, which may destroy the
// texture. The caller's pointer is cleared in any case, so releasing the same field twice is
// harmless, but other copies of the pointer are not cleared.
void GfxDeviceMetal::Release(mtl::Texture*& texture)
{
    if (texture == nullptr)
        return;
    std::lock_guard<std::mutex> lock(gRetainMutex);
    auto found = Retained().find(texture);
    if (found != Retained().end() && --found->second.second <= 0)
        Retained().erase(found);
    texture = nullptr;
}

std::shared_ptr<mtl::Texture> GfxDeviceMetal::SharedOf(mtl::Texture* texture)
{
    if (texture == nullptr)
        return nullptr;
    // Recovers the shared pointer from a record's raw one, giving null if no owner is left. The
    // raw pointer must still refer to a living texture, which holding a Retain count ensures. The
    // cast returns from the base type that carries the weak reference.
    return std::static_pointer_cast<mtl::Texture>(texture->weak_from_this().lock());
}
