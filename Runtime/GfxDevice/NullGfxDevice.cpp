/*
 * Implements a device that tracks state without rendering. Setters mostly store their argument for
 * the matching getter, draws only add to the statistics, and buffer contents live in vectors that
 * callers can write through. Surfaces and textures have no pixels behind them: surfaces are just
 * records, and textures are just ids remembered until deletion or shutdown. The current render
 * targets fall back to the back buffer, which the constructor sets up and the destructor releases,
 * whenever the first colour slot would be empty.
 */
#include "Runtime/GfxDevice/NullGfxDevice.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

namespace
{
// Buffers live in plain memory so dynamic geometry works without a GPU.
template<class Base>
class NullBuffer : public Base
{
public:
    // Sized by UpdateBuffer and empty until then; BeginBufferWrite hands out pointers into it.
    std::vector<uint8_t> storage;
};
typedef NullBuffer<VertexBuffer> NullVertexBuffer;
typedef NullBuffer<IndexBuffer> NullIndexBuffer;

// Kind 0 selects the vertex buffer type, any other kind the index buffer type. The casts are
// unchecked, so a non-null buffer must come from this device's CreateVertexBuffer or
// CreateIndexBuffer.
std::vector<uint8_t>* StorageOf(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    if (buffer->GetKind() == 0)
        return &static_cast<NullVertexBuffer*>(buffer)->storage;
    return &static_cast<NullIndexBuffer*>(buffer)->storage;
}

// Non-null stand-ins for state objects the engine caches but never reads.
struct NullStateObject { int unused; };
// One static object answers all four state creation calls, so blend, depth, stencil and raster
// states share one address. The pointers are only good for null tests: they must not be read as
// their declared type or deleted.
NullStateObject gNullState;

const int kDefaultBackBufferSize = 64;
} // namespace

NullGfxDevice::NullGfxDevice()
{
    m_Renderer = kGfxRendererNull;
    m_MaxBufferedFrames = 1;
    RenderSurfaceBase color = {};
    color.colorSurface = 1;
    RenderSurfaceBase depth = {};
    SetBackBufferColorDepthSurface(&color, &depth);
    // This writes through the back buffer members, and the lines after it copy them into the
    // active targets, so the surfaces have to be handed over first.
    SetBackBufferSize(kDefaultBackBufferSize, kDefaultBackBufferSize);
    m_ActiveColor[0] = m_BackBufferColor;
    m_ActiveDepth = m_BackBufferDepth;
    m_Initialized = true;
}

NullGfxDevice::~NullGfxDevice()
{
    // The base teardown runs while the back buffer surfaces still exist; they are released only
    // afterwards.
    TeardownBase();
    DeallocRenderSurface(m_BackBufferColor);
    DeallocRenderSurface(m_BackBufferDepth);
    // The base class destructor still runs after this body, so the members are cleared rather than
    // left pointing at released surfaces.
    m_BackBufferColor = m_BackBufferDepth = nullptr;
    // What remains in the list are the ids uploaded and not deleted since. The uploads keep it
    // free of duplicates, so each id is unregistered once.
    for (TextureID id : m_Textures)
        UnregisterNativeTexture(id);
}

// Also resets the viewport to the whole back buffer, dropping any rectangle set earlier; the
// scissor state is left alone.
void NullGfxDevice::SetBackBufferSize(int width, int height)
{
    for (RenderSurfaceBase* rs : {m_BackBufferColor, m_BackBufferDepth})
    {
        if (rs == nullptr)
            continue;
        rs->width = width;
        rs->height = height;
        rs->samples = 1;
        rs->depth = 1;
        rs->dim = kTexDim2D;
    }
    m_Viewport = RectInt(0, 0, width, height);
    m_Stats.SetScreenParams(width, height, -1, -1, -1, -1);
}

void NullGfxDevice::Clear(uint32_t, const ColorRGBAf&, float, int) {}
DeviceBlendState* NullGfxDevice::CreateBlendState(const GfxBlendState&) { return reinterpret_cast<DeviceBlendState*>(&gNullState); }
DeviceDepthState* NullGfxDevice::CreateDepthState(const GfxDepthState&) { return reinterpret_cast<DeviceDepthState*>(&gNullState); }
DeviceStencilState* NullGfxDevice::CreateStencilState(const GfxStencilState&) { return reinterpret_cast<DeviceStencilState*>(&gNullState); }
DeviceRasterState* NullGfxDevice::CreateRasterState(const GfxRasterState&) { return reinterpret_cast<DeviceRasterState*>(&gNullState); }
void NullGfxDevice::SetBlendState(const DeviceBlendState*) {}
void NullGfxDevice::SetRasterState(const DeviceRasterState*) {}
void NullGfxDevice::SetDepthState(const DeviceDepthState*) {}
// The state object is ignored, but the reference value is still passed on to SetStencilRef.
void NullGfxDevice::SetStencilState(const DeviceStencilState*, int stencilRef) { SetStencilRef(stencilRef); }
void NullGfxDevice::SetSRGBWrite(bool enable) { m_SRGBWrite = enable; }
bool NullGfxDevice::GetSRGBWrite() { return m_SRGBWrite; }
void NullGfxDevice::SetUserBackfaceMode(bool enable) { m_UserBackfaceMode = enable; }
void NullGfxDevice::SetForceCullMode(int mode) { m_ForceCullMode = mode; }
void NullGfxDevice::SetWireframe(bool wire) { m_Wireframe = wire; }
bool NullGfxDevice::GetWireframe() const { return m_Wireframe; }
void NullGfxDevice::SetInvertFrontFace(bool invert) { m_InvertFrontFace = invert; }
void NullGfxDevice::SetViewport(const RectInt& rect) { m_Viewport = rect; }
RectInt NullGfxDevice::GetViewport() const { return m_Viewport; }

void NullGfxDevice::SetScissorRect(const RectInt& rect)
{
    // Setting a rectangle also switches scissoring on. DisableScissor clears only the flag, so
    // GetScissorRect keeps answering the last rectangle.
    m_Scissor = rect;
    m_ScissorEnabled = true;
}

void NullGfxDevice::DisableScissor() { m_ScissorEnabled = false; }
bool NullGfxDevice::IsScissorEnabled() const { return m_ScissorEnabled; }
RectInt NullGfxDevice::GetScissorRect() const { return m_Scissor; }
void NullGfxDevice::SetTextures(ShaderType, int, const GfxTextureParam*) {}
void NullGfxDevice::SetTextureParams(TextureID, TextureDimension, int, int, int, int, int, float, bool, int, int) {}
void NullGfxDevice::ApplyShaderProperties(const ShaderPropertySheet&) {}

bool NullGfxDevice::IsShaderActive(ShaderType stage) const
{
    // The range test comes first so that an invalid stage answers false instead of indexing
    // outside the array.
    return stage >= 0 && stage < kShaderTypeCount && m_ActivePrograms[stage] != nullptr;
}

void NullGfxDevice::DestroySubProgram(Lumicode::SubProgram* subProgram) { Lumicode::DeleteSubProgram(subProgram); }

IndexBuffer* NullGfxDevice::CreateIndexBuffer()
{
    NullIndexBuffer* b = new NullIndexBuffer();
    LinkBuffer(*b);
    return b;
}

VertexBuffer* NullGfxDevice::CreateVertexBuffer()
{
    NullVertexBuffer* b = new NullVertexBuffer();
    LinkBuffer(*b);
    return b;
}

void NullGfxDevice::UpdateBuffer(GfxBuffer* buffer, int, int, size_t size, const void* data, uint32_t)
{
    std::vector<uint8_t>* storage = StorageOf(buffer);
    if (storage == nullptr)
        return;
    // The contents are replaced on each call, not merged. Zero-filling first means a null data
    // pointer still yields a buffer of the requested size, ready for BeginBufferWrite.
    storage->assign(size, 0);
    if (data != nullptr && size != 0)
        std::memcpy(storage->data(), data, size);
    buffer->SetBufferSize(size);
}

void* NullGfxDevice::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    std::vector<uint8_t>* storage = StorageOf(buffer);
    // Comparing the offset first keeps the subtraction from wrapping, which adding offset and size
    // could do. With 100 bytes stored and offset 60, a size of 40 is accepted and 41 gives null.
    if (storage == nullptr || offset > storage->size() || size > storage->size() - offset)
        return nullptr;
    return storage->data() + offset;
}

// Nothing to commit: the caller has already written into the buffer's own storage.
void NullGfxDevice::EndBufferWrite(GfxBuffer*, size_t) {}

void NullGfxDevice::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Undoes the LinkBuffer call made at creation, and has to happen while the object still
    // exists.
    UnlinkBuffer(*buffer);
    delete buffer;
}

void NullGfxDevice::DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration*, uint32_t)
{
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& r = ranges[i];
        // A range without indices is counted by its vertices. One with 36 indices and 24 vertices
        // passes 36 to GetPrimitiveCount and reports 24 vertices; with 0 indices both figures come
        // from the 24.
        const int32_t count = static_cast<int32_t>(r.indexCount != 0 ? r.indexCount : r.vertexCount);
        m_Stats.AddDrawCall(GetPrimitiveCount(count, static_cast<GfxPrimitiveType>(r.topology)), r.vertexCount);
        // Each range counts as a batch of its own, so one call with three ranges adds three.
        ++m_Stats.m_Draw.batches;
    }
}

void NullGfxDevice::ResolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle) {}

void NullGfxDevice::DiscardContents(RenderSurfaceHandle& surface)
{
    if (surface != nullptr)
        surface->loadAction = kGfxRTLoadActionDontCare;
}

RenderSurfaceHandle NullGfxDevice::GetActiveRenderColorSurface(int index) const
{
    if (index < 0 || index >= kMaxSupportedRenderTargets)
        return nullptr;
    return m_ActiveColor[index];
}

RenderSurfaceHandle NullGfxDevice::GetActiveRenderDepthSurface() const { return m_ActiveDepth; }
int NullGfxDevice::GetActiveRenderTargetCount() const { return m_ActiveColorCount; }
size_t NullGfxDevice::GetRenderSurfaceRecordSize(bool) const { return sizeof(RenderSurfaceBase); }
bool NullGfxDevice::CreateColorSurface(RenderSurfaceBase*, int) { return true; }
bool NullGfxDevice::CreateDepthSurface(RenderSurfaceBase*, int) { return true; }

void NullGfxDevice::DestroySurface(RenderSurfaceBase* surface)
{
    // A destroyed surface must not stay current.
    for (RenderSurfaceHandle& active : m_ActiveColor)
        if (active == surface)
            active = nullptr;
    if (m_ActiveDepth == surface)
        m_ActiveDepth = nullptr;
    // Losing the first colour target sends both colour and depth back to the back buffer, even if
    // the depth surface was a different one that still exists. Losing only the depth surface
    // leaves the colour targets in place with no depth.
    if (m_ActiveColor[0] == nullptr)
    {
        m_ActiveColor[0] = m_BackBufferColor;
        m_ActiveDepth = m_BackBufferDepth;
        m_ActiveColorCount = 1;
    }
}

void NullGfxDevice::SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepMask)
{
    // Bits in keepMask survive and the new flags are added on top: flags 6 with keepMask 4 and new
    // flags 1 become 5.
    if (surface != nullptr)
        surface->flags = (surface->flags & keepMask) | flags;
}

void NullGfxDevice::UploadTexture2D(TextureID texture, TextureDimension, const uint8_t*, size_t, int, int, int, int, uint32_t, int, int)
{
    // Repeated uploads to one texture must not add its id again, because the destructor walks this
    // list to unregister ids.
    if (std::find(m_Textures.begin(), m_Textures.end(), texture) == m_Textures.end())
        m_Textures.push_back(texture);
}

void NullGfxDevice::UploadTextureSubData2D(TextureID, const uint8_t*, size_t, int, int, int, int, int, int, int) {}

void NullGfxDevice::UploadTextureCube(TextureID texture, const uint8_t*, size_t, size_t, int, int, int, uint32_t, int)
{
    if (std::find(m_Textures.begin(), m_Textures.end(), texture) == m_Textures.end())
        m_Textures.push_back(texture);
}

void NullGfxDevice::UploadTexture3D(TextureID texture, const uint8_t*, size_t, int, int, int, int, int, uint32_t)
{
    if (std::find(m_Textures.begin(), m_Textures.end(), texture) == m_Textures.end())
        m_Textures.push_back(texture);
}

void NullGfxDevice::DeleteTexture(TextureID texture)
{
    // An id that was never uploaded leaves the list unchanged.
    m_Textures.erase(std::remove(m_Textures.begin(), m_Textures.end(), texture), m_Textures.end());
}

int NullGfxDevice::GetPresentDecision() { return 1; }
void NullGfxDevice::BeginFrame() { m_InsideFrame = true; }
void NullGfxDevice::EndFrame() { m_InsideFrame = false; }
void NullGfxDevice::PresentFrameImpl() {}
bool NullGfxDevice::IsValidState() { return true; }
void NullGfxDevice::FinishCommands() {}
// There are no pixels to read back.
bool NullGfxDevice::CaptureScreenshot(int, int, int, int, uint8_t*) { return false; }
bool NullGfxDevice::ReadbackImage(ImageRef&, int, int, int, int, int, int) { return false; }
void NullGfxDevice::GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int, int, int, int) {}
// No matrices are sent anywhere, so the pending changes are simply marked as handled.
void NullGfxDevice::BeforeDrawCall() { ClearDirtyFlags(kWorldMatrixDirty | kViewMatrixDirty | kProjMatrixDirty); }
void NullGfxDevice::ReloadResources() {}

DynamicVBO* NullGfxDevice::CreateDynamicVBO()
{
    return new GenericDynamicVBO(*this, 2, 64 * 1024, 16 * 1024);
}

void NullGfxDevice::SetRenderTargetsImpl(const RenderSurfaceSetup& setup)
{
    const int count = std::clamp(setup.colorCount, 0, static_cast<int>(kMaxSupportedRenderTargets));
    // Walks every slot, not just the first count, so targets of an earlier, larger setup are
    // cleared: going from three targets to one nulls slots 1 and 2.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ActiveColor[i] = i < count ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
    m_ActiveColorCount = count;
    // Without a first colour target the back buffer colour steps in, but a depth surface given by
    // the setup is kept. A depth-only setup therefore ends with its own depth, the back buffer
    // colour and a count of 1.
    if (count == 0 || m_ActiveColor[0] == nullptr)
    {
        m_ActiveColor[0] = m_BackBufferColor;
        if (m_ActiveDepth == nullptr)
            m_ActiveDepth = m_BackBufferDepth;
        m_ActiveColorCount = std::max(m_ActiveColorCount, 1);
    }
}

void NullGfxDevice::SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* const*)
{
    for (int i = 0; i < kShaderTypeCount; ++i)
    {
        // A null array clears the program of every stage, after which IsShaderActive answers false
        // for all of them. A null params array likewise passes null bindings for each stage.
        m_ActivePrograms[i] = programs != nullptr ? programs[i] : nullptr;
        const GpuProgramParameters* p = params != nullptr ? params[i] : nullptr;
        SetStageMatrixBindings(static_cast<ShaderType>(i), p != nullptr ? &p->GetBuiltinMatrixBindings() : nullptr);
    }
}

GfxDevice* CreateNullGfxDevice() { return new NullGfxDevice(); }
