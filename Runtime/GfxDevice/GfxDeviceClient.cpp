// The recording client's operations that record commands.
// [SECTION] Stream writing: commands, data blocks, replies
// [SECTION] State: render states, matrices, viewport, textures, programs
// [SECTION] Buffers: proxies, staged writes, draws, dynamic geometry
// [SECTION] Render surfaces: client records and render-target tracking
// [SECTION] Textures
// [SECTION] Frames, fences and ownership
// [SECTION] Immediate geometry
// [SECTION] Readback
// [SECTION] Statistics
// [SECTION] Calls that need proxies replaced by hand
// [SECTION] Display lists
// [SECTION] Creation
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/ThreadedVertexDeclaration.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/ThreadedCommandStream.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxCommandIds.h"
#include "Runtime/GfxDevice/GfxDeviceClientInternal.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/ThreadedDynamicVBO.h"
#include "Runtime/shaders/ShaderPropertySheet.h"

namespace
{
// Piece size handed to WriteStreamingData for blocks too large to go through the ring as one
// record.
const uint32_t kStreamChunk = 4096;

// Equal bytes give equal keys. The std::string is built with an explicit length, so zero bytes
// inside a description do not cut the key short.
template<class Description>
std::string KeyOf(const Description& description)
{
    return std::string(reinterpret_cast<const char*>(&description), sizeof(Description));
}

// Makes a record whose real surface pointer is null until a device surface is attached. The whole
// object is cleared after construction, so the non-zero fields have to be set after the memset,
// and a field added to ClientSurface starts as zero bytes whatever its initializer says.
ClientSurface* NewClientSurface(bool color)
{
    ClientSurface* surface = new ClientSurface();
    std::memset(static_cast<void*>(surface), 0, sizeof(ClientSurface));
    surface->samples = 1;
    surface->dim = kTexDim2D;
    surface->colorSurface = color ? 1 : 0;
    return surface;
}
} // namespace

// Sets up the client side only. Calls cannot be forwarded until AdoptRealDevice supplies the real
// device, and the back buffer records made here have no real surfaces before then.
GfxDeviceClient::GfxDeviceClient(bool threaded, uint32_t flags)
    : m_Flags(flags)
    , m_Threaded(threaded)
    , m_Recording(threaded)
{
    if (threaded)
        m_Stream = new ThreadedCommandStream(ThreadedCommandStream::kModeRing, kRingSize);
    // Made with or without a render thread: BeginRecording turns m_Recording on by itself, so an
    // unthreaded client needs this stream too. It grows, since a list is stored whole and nothing
    // drains it while it is recorded.
    m_ListStream = new ThreadedCommandStream(ThreadedCommandStream::kModeGrowable, 0);
    m_CurrentStream = m_Stream;
    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    m_TransformDirtyFlags = kWorldMatrixDirty | kViewMatrixDirty | kProjMatrixDirty;
    if (threaded)
        m_Worker = new GfxDeviceWorker(m_Stream);
    ClientSurface* color = NewClientSurface(true);
    ClientSurface* depth = NewClientSurface(false);
    // The flag exempts these records from the size check in SetRenderTargetsImpl. Their width and
    // height are still zero here.
    color->backBuffer = depth->backBuffer = 1;
    m_BackBufferColor = color;
    m_BackBufferDepth = depth;
    // The back buffer counts as the current target from the start, so GetCurrentTargetWidth and
    // GetCurrentTargetHeight have a record to read before any targets are set.
    m_ActiveColor[0] = m_BackBufferColor;
    m_ActiveDepth = m_BackBufferDepth;
    m_VertexDeclarations = &AcquireThreadedVertexDeclarationCache();
}

// Joins the client to its device; CreateGfxDeviceClient calls it once, before the client is used.
// A threaded client already has its worker from the constructor, an unthreaded one gets it here,
// and Start is told which of the two it is.
void GfxDeviceClient::AdoptRealDevice(GfxDevice* real)
{
    m_RealDevice = real;
    if (m_Worker == nullptr)
        m_Worker = new GfxDeviceWorker(m_Stream);
    m_Worker->Start(real, m_Threaded);
    m_Renderer = real->GetRenderer();
    m_MaxBufferedFrames = real->GetMaxBufferedFrames();
    m_FrameTag = real->GetFrameTag();
    // From here on a back buffer record can be translated like any other surface. The records
    // themselves stay the same, so handles taken earlier still hold.
    static_cast<ClientSurface*>(m_BackBufferColor)->real = real->GetBackBufferColorSurface();
    static_cast<ClientSurface*>(m_BackBufferDepth)->real = real->GetBackBufferDepthSurface();
    m_Initialized = true;
}

// The order matters throughout: the render thread is stopped first, then the records its commands
// point at are freed, then the worker, and the streams last.
GfxDeviceClient::~GfxDeviceClient()
{
    TeardownBase();
    // Without an adopted device the worker was not started, so nobody would answer the quit
    // command and the wait below would not end.
    if (m_Threaded && m_RealDevice != nullptr)
    {
        WriteMainCommand(kGfxCmdQuit);
        m_Stream->WriteSubmitData();
        WaitForReply();
    }
    // State records live until here. FindOrCreateState gives the same pointer to each caller with
    // an equal description, and queued commands hold it too, so no single caller may free one.
    for (auto& entry : m_BlendStates)
        delete entry.second;
    for (auto& entry : m_DepthStates)
        delete entry.second;
    for (auto& entry : m_StencilStates)
        delete entry.second;
    for (auto& entry : m_RasterStates)
        delete entry.second;
    delete static_cast<ClientSurface*>(m_BackBufferColor);
    delete static_cast<ClientSurface*>(m_BackBufferDepth);
    m_BackBufferColor = m_BackBufferDepth = nullptr;
    delete m_Worker; // joins the render thread and destroys the real device
    m_Worker = nullptr;
    // The worker was built on this stream, so the stream may go only after the worker has been
    // deleted.
    delete m_Stream;
    m_Stream = nullptr;
    delete m_ListStream;
    m_ListStream = nullptr;
    m_CurrentStream = nullptr;
    ReleaseThreadedVertexDeclarationCache();
    m_VertexDeclarations = nullptr;
    SetClientMode(0);
}

// [SECTION] Stream writing ---------------------------------------------------------

void GfxDeviceClient::WriteCommand(uint32_t id) { Write<uint32_t>(id); }
// Writes to the ring even while a list is being recorded. An unthreaded client makes no ring, so
// callers check for a render thread first.
void GfxDeviceClient::WriteMainCommand(uint32_t id) { m_Stream->WriteValue<uint32_t>(id); }
// Hands over what has been written to the current stream, whichever that is. Many commands below
// do not submit by themselves; they go out with the next one that does.
void GfxDeviceClient::Submit() { m_CurrentStream->WriteSubmitData(); }

// Has no effect outside a recording. Inside one the list still runs once: EndRecording calls it,
// then releases it and returns false.
void GfxDeviceClient::MarkNotReusable()
{
    if (m_RecordingDepth > 0)
        m_ListNotReusable = true;
}

// The command that asks for the reply must have been submitted before this, or the render thread
// would not see it and the wait would not end. A client created with kGfxCreateSecondary, or one
// without a worker, returns at once.
void GfxDeviceClient::WaitForReply()
{
    if (m_Worker != nullptr && (m_Flags & kGfxCreateSecondary) == 0)
        m_Worker->m_ReplySemaphore.WaitForSignal();
}

// Puts the payload of a command into the current stream in one of three ways: as a bare pointer,
// in chunks, or as one padded copy. The reader has to choose the same way from the fields written
// before the block, so a changed condition here needs the same change there.
void GfxDeviceClient::WriteDataBlock(const void* data, size_t size, bool byReference)
{
    // Only the address is recorded. The caller must keep the data alive and unchanged until the
    // command has been replayed.
    if (byReference)
    {
        Write<const void*>(data);
        return;
    }
    // A display list holds its data whole.
    if (m_RecordingDepth == 0 && size > kRingSize / 2)
    {
        // A block of exactly half the ring still goes as one piece below; one byte more is
        // streamed, because a single record that large could not be sure of finding room.
        m_CurrentStream->WriteStreamingData(data, static_cast<uint32_t>(size), 4, kStreamChunk);
        return;
    }
    // The fields already written are handed over before the block asks for its room, so the reader
    // can get on with them meanwhile.
    Submit();
    // Rounds up to whole 4-byte units: 10 bytes reserve 12 and leave two zero bytes, 8 bytes
    // reserve 8 and leave none. This keeps the next command's fields aligned.
    const uint32_t padded = static_cast<uint32_t>((size + 3) & ~size_t(3));
    uint8_t* target = static_cast<uint8_t*>(m_CurrentStream->GetWritePointer(padded, 4));
    if (target != nullptr)
    {
        // An empty block may come with a null pointer, as from UpdateSkinPoseBuffer with no bones,
        // and memcpy must not be given one.
        if (size > 0)
            std::memcpy(target, data, size);
        std::memset(target + size, 0, padded - size);
    }
    Submit();
}

// A debug name: 32-bit n = length + 1 (4 bytes of padding after it where a
// pointer came first), then the name with its terminating zero, padded to
// whole 4-byte units.
void GfxDeviceClient::WriteDebugName(const char* name, bool afterPointer)
{
    // A null name is recorded as an empty one: n is 1 and the block holds the terminating zero
    // padded to 4 bytes.
    if (name == nullptr)
        name = "";
    const size_t length = std::strlen(name);
    // For "Rock" n is 5 and the block takes 8 bytes; for "Sky" n is 4 and it takes exactly 4.
    Write<uint32_t>(static_cast<uint32_t>(length + 1));
    if (afterPointer)
        Write<uint32_t>(0);
    WriteDataBlock(name, length + 1, false);
}

// [SECTION] Debug names ------------------------------------------------------------
// Names are kept by the device for its tools only; a list holding one is not
// kept, since the name's memory is the caller's.

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    if (!m_Recording)
        return m_RealDevice->SetTextureName(texture, name);
    MarkNotReusable();
    WriteCommand(kGfxCmdSetTextureName);
    Write<uint32_t>(texture.m_ID);
    WriteDebugName(name, false);
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name)
{
    if (!m_Recording)
        return m_RealDevice->SetRenderSurfaceName(RealSurface(surface), name);
    // The client record is written, not its real surface. AllocRenderSurface may only have queued
    // the making of that one, so it can still be missing when the name is recorded. Buffers are
    // handled the same way below.
    MarkNotReusable();
    WriteCommand(kGfxCmdSetRenderSurfaceName);
    Write<ClientSurface*>(static_cast<ClientSurface*>(surface));
    WriteDebugName(name, true);
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (!m_Recording)
        return m_RealDevice->SetBufferName(RealBuffer(buffer), name);
    MarkNotReusable();
    WriteCommand(kGfxCmdSetBufferName);
    Write<GfxBuffer*>(buffer);
    WriteDebugName(name, true);
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (!m_Recording)
        return m_RealDevice->SetGpuProgramName(program, name);
    MarkNotReusable();
    WriteCommand(kGfxCmdSetGpuProgramName);
    Write<GpuProgram*>(program);
    WriteDebugName(name, true);
}

// [SECTION] State ------------------------------------------------------------------

void GfxDeviceClient::InvalidateState()
{
    // Brings the client's own matrices and dirty flags back to what the constructor set, in step
    // with the reset that the real device makes when it gets the call or replays the command.
    GfxDevice::InvalidateState();
    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    m_TransformDirtyFlags = kWorldMatrixDirty | kViewMatrixDirty | kProjMatrixDirty;
    if (!m_Recording)
        return m_RealDevice->InvalidateState();
    WriteCommand(kGfxCmdInvalidateState);
}

void GfxDeviceClient::SetMaxBufferedFrames(int frames)
{
    GfxDevice::SetMaxBufferedFrames(frames);
    if (!m_Recording)
        return m_RealDevice->SetMaxBufferedFrames(frames);
    WriteCommand(kGfxCmdSetMaxBufferedFrames);
    Write<int32_t>(frames);
}

// Notes on the surface records how the current targets were last used. Does nothing unless frame
// statistics are being collected, so marks stay as they were outside BeginFrameStats and
// EndFrameStats.
void GfxDeviceClient::MarkActiveTargets(uint32_t clearFlags, int mark)
{
    if (!m_CollectingFrameStats)
        return;
    // m_ActiveColorCount holds the count as the caller gave it, not clamped, so the loop needs the
    // second bound to stay inside m_ActiveColor.
    if (clearFlags & kGfxClearColor)
        for (int i = 0; i < m_ActiveColorCount && i < kMaxSupportedRenderTargets; ++i)
            if (m_ActiveColor[i] != nullptr)
                static_cast<ClientSurface*>(m_ActiveColor[i])->usageMark = mark;
    // Depth and stencil share one surface, so clearing either one marks it. A stencil-only clear
    // leaves the color marks alone.
    if ((clearFlags & (kGfxClearDepth | kGfxClearStencil)) && m_ActiveDepth != nullptr)
        static_cast<ClientSurface*>(m_ActiveDepth)->usageMark = mark;
}

void GfxDeviceClient::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    MarkActiveTargets(clearFlags, kSurfaceUsageCleared);
    if (!m_Recording)
        return m_RealDevice->Clear(clearFlags, color, depth, stencil);
    WriteCommand(kGfxCmdClear);
    Write<uint32_t>(clearFlags);
    Write<ColorRGBAf>(color);
    Write<float>(depth);
    Write<int32_t>(stencil);
    Submit();
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    if (enable == m_InvertProjectionMatrix)
        return;
    // ApplyBase keeps an UpdateViewProjectionMatrix made by the base class on the client. Without
    // it the stream would get an extra update command next to the one recorded below.
    ApplyBase([&] { GfxDevice::SetInvertProjectionMatrix(enable); });
    if (!m_Recording)
        return m_RealDevice->SetInvertProjectionMatrix(enable);
    WriteCommand(kGfxCmdSetInvertProjectionMatrix);
    // Booleans travel as whole 32-bit words, which keeps the fields that follow on 4-byte
    // boundaries. The reader takes the same width.
    Write<uint32_t>(enable ? 1 : 0);
}

void GfxDeviceClient::BlendBarrier()
{
    if (!m_Recording)
        return m_RealDevice->BlendBarrier();
    WriteCommand(kGfxCmdBlendBarrier);
}

// Returns one record for each distinct description. The record is usable at once as a handle;
// while recording, its real state object is left for the command to make, otherwise it is made
// here. The constexpr branches pick the create call by description type, with raster states as the
// last case.
template<class Record, class Description>
Record* GfxDeviceClient::FindOrCreateState(std::map<std::string, Record*>& map, const Description& description, uint32_t command)
{
    const std::string key = KeyOf(description);
    auto found = map.find(key);
    if (found != map.end())
        return found->second;
    // The map stores a pointer, so the record keeps its address when the map grows. Queued
    // commands and callers rely on that.
    Record* record = new Record();
    std::memset(static_cast<void*>(record), 0, sizeof(Record));
    record->description = description;
    map.emplace(key, record);
    if (m_Recording)
    {
        // The command carries just the pointer, so the description inside the record must not
        // change after this.
        WriteCommand(command);
        Write<Record*>(record);
        Submit();
    }
    else if constexpr (std::is_same_v<Description, GfxBlendState>)
        record->real = m_RealDevice->CreateBlendState(description);
    else if constexpr (std::is_same_v<Description, GfxDepthState>)
        record->real = m_RealDevice->CreateDepthState(description);
    else if constexpr (std::is_same_v<Description, GfxStencilState>)
        record->real = m_RealDevice->CreateStencilState(description);
    else
        record->real = m_RealDevice->CreateRasterState(description);
    return record;
}

// The returned handle is a client record under another type. It can go back only to this client's
// SetBlendState, which casts it back. The depth, stencil and raster states work alike.
DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    return reinterpret_cast<DeviceBlendState*>(FindOrCreateState(m_BlendStates, state, kGfxCmdCreateBlendState));
}
DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return reinterpret_cast<DeviceDepthState*>(FindOrCreateState(m_DepthStates, state, kGfxCmdCreateDepthState));
}
DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return reinterpret_cast<DeviceStencilState*>(FindOrCreateState(m_StencilStates, state, kGfxCmdCreateStencilState));
}
DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return reinterpret_cast<DeviceRasterState*>(FindOrCreateState(m_RasterStates, state, kGfxCmdCreateRasterState));
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    const ClientBlendState* record = reinterpret_cast<const ClientBlendState*>(state);
    // Direct calls unwrap the record to the real state, and a null state stays null. While
    // recording, the record itself is written, since its real state may not have been made yet.
    if (!m_Recording)
        return m_RealDevice->SetBlendState(record != nullptr ? record->real : nullptr);
    WriteCommand(kGfxCmdSetBlendState);
    Write<const ClientBlendState*>(record);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    const ClientRasterState* record = reinterpret_cast<const ClientRasterState*>(state);
    if (!m_Recording)
        return m_RealDevice->SetRasterState(record != nullptr ? record->real : nullptr);
    WriteCommand(kGfxCmdSetRasterState);
    Write<const ClientRasterState*>(record);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    const ClientDepthState* record = reinterpret_cast<const ClientDepthState*>(state);
    if (!m_Recording)
        return m_RealDevice->SetDepthState(record != nullptr ? record->real : nullptr);
    WriteCommand(kGfxCmdSetDepthState);
    Write<const ClientDepthState*>(record);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const ClientStencilState* record = reinterpret_cast<const ClientStencilState*>(state);
    // The reference value is kept on the client in both modes, apart from the one that travels
    // with the command.
    SetStencilRef(stencilRef);
    if (!m_Recording)
        return m_RealDevice->SetStencilState(record != nullptr ? record->real : nullptr, stencilRef);
    WriteCommand(kGfxCmdSetStencilState);
    Write<const ClientStencilState*>(record);
    Write<int32_t>(stencilRef);
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    // This and the setters after it store the value on the client before forwarding it, so the
    // client's own copy is current even while the command still waits in the stream.
    m_SRGBWrite = enable;
    if (!m_Recording)
        return m_RealDevice->SetSRGBWrite(enable);
    WriteCommand(kGfxCmdSetSRGBWrite);
    Write<uint32_t>(enable ? 1 : 0);
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    m_UserBackfaceMode = enable;
    if (!m_Recording)
        return m_RealDevice->SetUserBackfaceMode(enable);
    WriteCommand(kGfxCmdSetUserBackfaceMode);
    Write<uint32_t>(enable ? 1 : 0);
}

void GfxDeviceClient::SetForceCullMode(int mode)
{
    m_ForceCullMode = mode;
    if (!m_Recording)
        return m_RealDevice->SetForceCullMode(mode);
    WriteCommand(kGfxCmdSetForceCullMode);
    Write<int32_t>(mode);
}

void GfxDeviceClient::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    if (!m_Recording)
        return m_RealDevice->SetWireframe(wire);
    WriteCommand(kGfxCmdSetWireframe);
    Write<uint32_t>(wire ? 1 : 0);
}

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    if (!m_Recording)
        return m_RealDevice->SetWorldMatrix(matrix);
    WriteCommand(kGfxCmdSetWorldMatrix);
    Write<Matrix4x4f>(matrix);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    // Wrapped like SetInvertProjectionMatrix: the real device's SetViewMatrix does its own
    // recomputing, so nothing but the matrix is sent.
    ApplyBase([&] { GfxDevice::SetViewMatrix(matrix); });
    if (!m_Recording)
        return m_RealDevice->SetViewMatrix(matrix);
    WriteCommand(kGfxCmdSetViewMatrix);
    Write<Matrix4x4f>(matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    if (!m_Recording)
        return m_RealDevice->SetProjectionMatrix(matrix);
    WriteCommand(kGfxCmdSetProjectionMatrix);
    Write<Matrix4x4f>(matrix);
}

// A call from outside updates the client's matrix and is passed on as a command; one made by the
// base class inside ApplyBase stops after the local update.
void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    GfxDevice::UpdateViewProjectionMatrix();
    // The real device recomputes it itself inside the operation that asked.
    if (m_ApplyingBase)
        return;
    if (!m_Recording)
        return m_RealDevice->UpdateViewProjectionMatrix();
    WriteCommand(kGfxCmdUpdateViewProjectionMatrix);
}

void GfxDeviceClient::SetInvertFrontFace(bool invert)
{
    if (!m_Recording)
        return m_RealDevice->SetInvertFrontFace(invert);
    WriteCommand(kGfxCmdSetInvertFrontFace);
    Write<uint32_t>(invert ? 1 : 0);
}

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    if (!m_Recording)
        return m_RealDevice->SetViewport(rect);
    WriteCommand(kGfxCmdSetViewport);
    Write<RectInt>(rect);
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    // Setting a rectangle also turns the scissor on. DisableScissor clears this flag alone and
    // leaves the rectangle stored.
    m_ScissorEnabled = 1;
    if (!m_Recording)
        return m_RealDevice->SetScissorRect(rect);
    WriteCommand(kGfxCmdSetScissorRect);
    Write<RectInt>(rect);
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorEnabled = 0;
    if (!m_Recording)
        return m_RealDevice->DisableScissor();
    WriteCommand(kGfxCmdDisableScissor);
}

// The parameters are copied into the stream, so the caller may reuse the array as soon as this
// returns.
void GfxDeviceClient::SetTextures(ShaderType stage, int count, const GfxTextureParam* textures)
{
    if (!m_Recording)
        return m_RealDevice->SetTextures(stage, count, textures);
    WriteCommand(kGfxCmdSetTextures);
    Write<int32_t>(stage);
    Write<int32_t>(count);
    // A negative count reserves nothing, where a plain cast to unsigned would ask for an enormous
    // block.
    const uint32_t bytes = static_cast<uint32_t>(std::max(count, 0)) * sizeof(GfxTextureParam);
    void* target = m_CurrentStream->GetWritePointer(bytes, 4);
    if (target != nullptr && bytes != 0)
        std::memcpy(target, textures, bytes);
}

void GfxDeviceClient::SetTextureParams(TextureID texture, TextureDimension dim, int filter, int wrapU, int wrapV, int wrapW, int anisoLevel, float mipBias, bool hasMipMaps,
                                       int colorSpace, int shadowSamplingMode)
{
    // With a render thread this goes into the stream even while the caller owns the device.
    // UploadTexture2D tests the same condition, so the two keep their order for one texture.
    if (!m_Threaded && !m_Recording)
        return m_RealDevice->SetTextureParams(texture, dim, filter, wrapU, wrapV, wrapW, anisoLevel, mipBias, hasMipMaps, colorSpace, shadowSamplingMode);
    WriteCommand(kGfxCmdSetTextureParams);
    Write<uint32_t>(texture.m_ID);
    // The order of this list is the order in the stream, and the reader must take the fields in
    // the same one.
    for (int32_t value : {static_cast<int32_t>(dim), filter, wrapU, wrapV, wrapW, anisoLevel})
        Write<int32_t>(value);
    Write<float>(mipBias);
    Write<uint32_t>(hasMipMaps ? 1 : 0);
    Write<int32_t>(colorSpace);
    Write<int32_t>(shadowSamplingMode);
    Submit();
}

// The caller may change or free its sheet at once: the render thread gets a
// copy of its own, which it frees after applying it.
void GfxDeviceClient::ApplyShaderProperties(const ShaderPropertySheet& sheet)
{
    if (!m_Recording)
        return m_RealDevice->ApplyShaderProperties(sheet);
    if (sheet.IsEmpty())
        return;
    MarkNotReusable();
    // The copy is freed on another thread and at a later time, so it comes from the shader heap. A
    // replay would find it already freed, which is why the list was marked above.
    ShaderPropertySheet* copy = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader, sheet);
    if (copy == nullptr)
        return;
    // Reached only with a copy in hand: when the allocation fails, the properties are dropped
    // rather than a null pointer recorded.
    WriteCommand(kGfxCmdApplyShaderProperties);
    Write<const ShaderPropertySheet*>(copy);
}

void GfxDeviceClient::ApplySharedShaderProperties(const ShaderPropertySheet& sheet)
{
    if (!m_Recording)
        return m_RealDevice->ApplySharedShaderProperties(sheet);
    if (sheet.IsEmpty())
        return;
    // A sheet from the calling thread's temporary allocator can be freed
    // only there and only in order: it is applied while the caller waits.
    if (sheet.GetMemoryLabel() == kMemTempAlloc)
    {
        MarkNotReusable();
        ScopedThreadOwnership owner(*this);
        return m_RealDevice->ApplySharedShaderProperties(sheet);
    }
    // The render thread drops the reference it is handed; a list replayed
    // later would drop it again.
    MarkNotReusable();
    // Held until the render thread has applied it: a writer meanwhile gets
    // its own copy of a sheet that has more than one holder.
    const_cast<ShaderPropertySheet&>(sheet).Retain();
    WriteCommand(kGfxCmdApplySharedShaderProperties);
    Write<const ShaderPropertySheet*>(&sheet);
}

namespace
{
// Bytes of one stage's value stream (value sections, textures, buffers, end
// word); 0 when the stream does not match the parameters.
size_t ValueStreamLength(const GpuProgramParameters& params, const uint8_t* values)
{
    // Walks the stream without using the values, to find where the next stage begins. No size is
    // passed in, so the buffer must contain its end words. The shortest valid stream is 12 bytes:
    // one section end, a texture count of zero and the buffer end. A result of 0 can therefore
    // stand for a mismatch.
    const uint8_t* pos = values;
    auto word = [&pos]() {
        uint32_t v;
        // Copied byte by byte because value sizes need not leave the next word on an aligned
        // address.
        std::memcpy(&v, pos, 4);
        pos += 4;
        return v;
    };
    const auto& buffers = params.GetConstantBuffers();
    // Section -1 is the list of loose values; the constant buffers follow in their own order. Each
    // section closes with its own end word, even an empty one.
    for (int section = -1; section < static_cast<int>(buffers.size()); ++section)
    {
        const GpuProgramParameters::ValueParameterArray& list = section < 0 ? params.GetValueParams() : buffers[size_t(section)].m_ValueParams;
        for (uint32_t header = word(); header != kValueSectionEnd; header = word())
        {
            // The low half of the header is the entry's index in the section's parameter list. An
            // index past the list means the stream was built for other parameters, and its element
            // size could not be known.
            if ((header & 0xFFFF) >= list.size())
                return 0;
            // The high half is the element count. A header of 0x00040002 is four elements of entry
            // 2; with an element size of 16 it skips 64 bytes.
            pos += size_t(header >> 16) * list[header & 0xFFFF].ElementSize();
        }
    }
    // One word with the number of textures, followed by that many parameter records.
    pos += size_t(word()) * sizeof(GfxTextureParam);
    // Buffer bindings are pairs of words. The inner call skips the second word unseen, so a second
    // word equal to the end value does not end the loop early.
    while (word() != kValueBufferEnd)
        word();
    return size_t(pos - values);
}
} // namespace

// Takes the values of all stages in one buffer, cuts it into one stream per stage, and then either
// calls the device or records a command. The values are copied while recording, so the buffer is
// free again on return.
void GfxDeviceClient::SetShadersMainThread(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* paramsBuffer)
{
    // Kept for IsShaderActive, and handed to a list in EndRecording. A null program array marks
    // each stage as inactive.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        m_StageActive[stage] = programs != nullptr && programs[stage] != nullptr;
    GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(m_RealDevice);
    // These cases cannot be recorded as streams, so the caller takes over the device and makes the
    // call itself, at the price of waiting for the render thread.
    if (threadable == nullptr || !m_RealDevice->IsInitialized() || programs == nullptr || params == nullptr)
    {
        MarkNotReusable();
        ScopedThreadOwnership owner(*this);
        return m_RealDevice->SetShadersMainThread(programs, params, paramsBuffer);
    }
    // The stages' value streams follow each other in stage order.
    const uint8_t* stageValues[kShaderTypeCount] = {};
    size_t lengths[kShaderTypeCount] = {};
    const uint8_t* at = paramsBuffer;
    for (int stage = 0; stage < kShaderTypeCount && at != nullptr; ++stage)
    {
        // A stage without a program or parameters has no bytes in the buffer, so the position does
        // not move.
        if (programs[stage] == nullptr || params[stage] == nullptr)
            continue;
        const size_t length = ValueStreamLength(*params[stage], at);
        if (length == 0)
        {
            ErrorString("GfxDevice: a program's values do not match its parameters");
            // Without this stage's length the start of the next one is unknown. This stage and the
            // later ones keep null values, the stages before it keep theirs, and the call goes on.
            break;
        }
        stageValues[stage] = at;
        lengths[stage] = length;
        at += length;
    }
    if (!m_Recording)
        return threadable->SetShadersThreadable(programs, params, stageValues);
    // Values handed over ready-made cannot be told apart by source: a list
    // holding them replays them unchanged, so it is not kept.
    MarkNotReusable();
    // EndRecording passes this to the finished list together with the stages that were active, as
    // the program state the list leaves behind.
    m_ListShadersSet = m_RecordingDepth > 0;
    WriteSetShaders(programs, params, stageValues, lengths, nullptr);
}

// Writes all program pointers, then all parameter pointers, then for each stage with a program a
// byte count and its values. The reader learns from the program pointers which stages have a
// count, so null ones must be written too.
void GfxDeviceClient::WriteSetShaders(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* const* stageValues,
                                      const size_t* lengths, GpuProgramPatchRecorder* stagePatches)
{
    WriteCommand(kGfxCmdSetShaders);
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        Write<GpuProgram*>(programs[stage]);
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        Write<const GpuProgramParameters*>(params[stage]);
    // Each stage with a program carries room for its whole value buffer; the
    // bytes after the stream's end word mean nothing.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (programs[stage] == nullptr)
            continue;
        // A stage's room is at least the reserve size of its parameters, even when its stream is
        // shorter. With a length of 52 and a reserve of 96, n is 96: 52 bytes are copied and 44
        // cleared.
        size_t reserve = params[stage] != nullptr ? params[stage]->GetValueBufferReserveSize() : 0;
        // A record never passes half the ring; the stream itself is far smaller.
        if (reserve > m_CurrentStream->GetCapacity() / 2)
            reserve = 0;
        // Zero tells the reader that the stage has a program but no values; no block follows then.
        const uint32_t n = stageValues[stage] != nullptr ? static_cast<uint32_t>(std::max(lengths[stage], reserve)) : 0;
        Write<uint32_t>(n);
        if (n == 0)
            continue;
        uint8_t* target = static_cast<uint8_t*>(m_CurrentStream->GetWritePointer((n + 3) & ~3u, 4));
        if (target == nullptr)
        {
            MarkNotReusable();
            continue;
        }
        std::memcpy(target, stageValues[stage], lengths[stage]);
        // Clears both the unused reserve and the padding. With a length of 50 and no reserve, n is
        // 50, the room is 52 and two bytes are cleared.
        std::memset(target + lengths[stage], 0, ((n + 3) & ~3u) - lengths[stage]);
        // Only SetShadersWithSheets passes patches, and it does so only while recording, so the
        // current stream below is the list stream.
        if (stagePatches == nullptr)
            continue;
        // The stage's places were noted from the start of its values; in the
        // list they lie where the values went.
        const uintptr_t offset = static_cast<uintptr_t>(target - m_CurrentStream->GetBuffer());
        for (int list = 0; list < GpuProgramPatchRecorder::kKindCount; ++list)
        {
            // The entry is copied by the loop, so the caller's recorder stays as it was. A place
            // 16 bytes into values that landed at list offset 512 becomes 528. Offsets are used
            // since an address would go stale when the stream's buffer grows.
            for (GpuProgramPatchEntry entry : stagePatches[stage].lists[list])
            {
                entry.destination += offset;
                m_ListPatches.lists[list].push_back(entry);
            }
            m_ListPatches.totals[list] += stagePatches[stage].totals[list];
        }
    }
}

// Inside a list the values are prepared together with notes on where each one came from, so that a
// later call of the list can refresh them from its own sheet. Elsewhere the values are needed once
// and the plain path does.
void GfxDeviceClient::SetShadersWithSheets(GpuProgram* const* programs, const GpuProgramParameters* const* params, const ShaderPropertySheet* local,
                                           const ShaderPropertySheet* global)
{
    GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(m_RealDevice);
    // The last argument has to be true: with false, SetShadersFromSheets would find this client
    // again and call straight back here.
    if (m_RecordingDepth == 0 || threadable == nullptr || !m_RealDevice->IsInitialized() || programs == nullptr || params == nullptr)
        return SetShadersFromSheets(*this, programs, params, local, global, true);
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        m_StageActive[stage] = programs[stage] != nullptr;
    m_ListShadersSet = true;
    // One array per stage, so each length is known and each patch place counts from zero. The
    // arrays must live until WriteSetShaders has copied them, since stageValues points into them.
    dynamic_array<uint8_t> values[kShaderTypeCount];
    GpuProgramPatchRecorder stagePatches[kShaderTypeCount];
    const uint8_t* stageValues[kShaderTypeCount] = {};
    size_t lengths[kShaderTypeCount] = {};
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (programs[stage] == nullptr || params[stage] == nullptr)
            continue;
        bool usedDefaultTexture = false;
        values[stage].set_memory_label(kMemTempAlloc);
        params[stage]->PrepareValues(local, global, values[stage], 0, &stagePatches[stage], &usedDefaultTexture);
        // A stand-in texture is not a value a replay can refresh.
        if (usedDefaultTexture)
            MarkNotReusable();
        stageValues[stage] = values[stage].data();
        lengths[stage] = values[stage].size();
    }
    WriteSetShaders(programs, params, stageValues, lengths, stagePatches);
}

// Answers from the programs last set through this client, so it need not wait for the render
// thread. A stage out of range gives false.
bool GfxDeviceClient::IsShaderActive(ShaderType stage) const
{
    return stage >= 0 && stage < kShaderTypeCount && m_StageActive[stage];
}

void GfxDeviceClient::DestroySubProgram(Lumicode::SubProgram* subProgram)
{
    // A replayed list would destroy the same program a second time.
    MarkNotReusable();
    if (!m_Recording)
        return m_RealDevice->DestroySubProgram(subProgram);
    WriteCommand(kGfxCmdDestroySubProgram);
    Write<Lumicode::SubProgram*>(subProgram);
}

// [SECTION] Buffers ----------------------------------------------------------------

IndexBuffer* GfxDeviceClient::CreateIndexBuffer()
{
    // The caller gets the proxy at once and may use it in further commands. While recording, its
    // real buffer is made when the command replays, ahead of the later commands that use it.
    // CreateVertexBuffer follows the same scheme.
    ThreadedIndexBuffer* buffer = new ThreadedIndexBuffer();
    LinkBuffer(*buffer);
    if (m_Recording)
    {
        WriteCommand(kGfxCmdCreateIndexBuffer);
        Write<GfxBuffer*>(buffer);
        Submit();
    }
    else
        buffer->real = m_RealDevice->CreateIndexBuffer();
    return buffer;
}

VertexBuffer* GfxDeviceClient::CreateVertexBuffer()
{
    ThreadedVertexBuffer* buffer = new ThreadedVertexBuffer();
    LinkBuffer(*buffer);
    if (m_Recording)
    {
        WriteCommand(kGfxCmdCreateVertexBuffer);
        Write<GfxBuffer*>(buffer);
        Submit();
    }
    else
        buffer->real = m_RealDevice->CreateVertexBuffer();
    return buffer;
}

// Records the new layout on the proxy right away and sends the contents after it.
void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, int mode, int usage, size_t size, const void* data, uint32_t flags)
{
    ThreadedBufferState* proxy = ProxyOf(buffer);
    proxy->mode = mode;
    proxy->usage = usage;
    // Set at record time because BeginBufferWrite reads it to find the size of a whole-buffer
    // write, perhaps before the render thread has got this far.
    buffer->SetBufferSize(size);
    if (!m_Recording)
        return m_RealDevice->UpdateBuffer(proxy->real, mode, usage, size, data, flags);
    WriteCommand(kGfxCmdUpdateBuffer);
    Write<GfxBuffer*>(buffer);
    Write<int32_t>(mode);
    Write<int32_t>(usage);
    Write<uint64_t>(size);
    Write<uint32_t>(flags);
    // The size is sent even without data, so this word has to tell the reader whether a block
    // follows.
    Write<uint32_t>(data != nullptr ? 1 : 0);
    // Bit 0 of the flags sends the pointer instead of a copy; the data must then outlive the call.
    // The reader sees the same bit in the flags written above.
    if (data != nullptr)
        WriteDataBlock(data, size, (flags & 1) != 0);
    Submit();
}

// While recording, the real buffer cannot be mapped from this thread, so the caller fills a block
// of its own that EndBufferWrite copies into the stream. The block starts uninitialized: it does
// not show the buffer's present contents.
void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    ThreadedBufferState* proxy = ProxyOf(buffer);
    if (!m_Recording)
        return m_RealDevice->BeginBufferWrite(proxy->real, offset, size);
    // Offset 0 with size 0 asks for the whole buffer.
    if (offset == 0 && size == 0)
        size = buffer->GetBufferSize();
    // Drops the block of an earlier write that was not ended, so a proxy holds at most one.
    std::free(proxy->staging);
    // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes become 128. Size 0
    // becomes 32, so a block is asked for even then.
    proxy->staging = static_cast<uint8_t*>(std::aligned_alloc(32, std::max<size_t>((size + 31) & ~size_t(31), 32)));
    proxy->writeOffset = offset;
    proxy->writeSize = size;
    return proxy->staging;
}

// Must follow BeginBufferWrite on the same buffer. The byte count runs from the start of the
// block, and the bytes land at the offset given to BeginBufferWrite. A count of 0 gives the write
// up without a command.
void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    ThreadedBufferState* proxy = ProxyOf(buffer);
    if (!m_Recording)
        return m_RealDevice->EndBufferWrite(proxy->real, bytesWritten);
    if (bytesWritten != 0 && proxy->staging != nullptr)
    {
        WriteCommand(kGfxCmdEndBufferWrite);
        Write<GfxBuffer*>(buffer);
        Write<uint64_t>(proxy->writeOffset);
        Write<uint64_t>(bytesWritten);
        // Copied, not referenced, because the block is freed a few lines down.
        WriteDataBlock(proxy->staging, bytesWritten, false);
        Submit();
    }
    std::free(proxy->staging);
    proxy->staging = nullptr;
    proxy->writeOffset = proxy->writeSize = 0;
}

// The proxy leaves the client's buffer list and loses its staging block here, on the calling
// thread. A null buffer is ignored.
void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedBufferState* proxy = ProxyOf(buffer);
    UnlinkBuffer(*buffer);
    std::free(proxy->staging);
    proxy->staging = nullptr;
    if (m_Recording)
    {
        // The proxy itself is not deleted on this path: commands already queued still name it, so
        // that has to wait until this one is replayed.
        WriteCommand(kGfxCmdDeleteBuffer);
        Write<GfxBuffer*>(buffer);
        Submit();
        return;
    }
    if (proxy->real != nullptr)
        m_RealDevice->DeleteBuffer(proxy->real);
    delete buffer;
}

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                  VertexDeclaration* declaration, uint32_t channelMask)
{
    BeforeDrawCall();
    if (!m_Threaded)
    {
        // The real device knows nothing of proxies, so each stream's buffer is replaced in a local
        // array and the caller's streams stay untouched.
        VertexStreamSource real[kShaderChannelCount];
        const int count = std::min<int>(streamCount, kShaderChannelCount);
        for (int i = 0; i < count; ++i)
            real[i] = {static_cast<VertexBuffer*>(RealBuffer(streams[i].buffer)), streams[i].stride};
        return m_RealDevice->DrawBuffers(RealBuffer(indexBuffer), real, count, ranges, rangeCount, RealDeclaration(declaration, *m_RealDevice),
                                         channelMask);
    }
    // Streams and ranges are written out in full behind their counts, so the caller's arrays are
    // free again after the call.
    WriteCommand(kGfxCmdDrawBuffers);
    Write<GfxBuffer*>(indexBuffer);
    Write<int32_t>(streamCount);
    Write<int32_t>(rangeCount);
    Write<VertexDeclaration*>(declaration);
    Write<uint32_t>(channelMask);
    for (int i = 0; i < streamCount; ++i)
        Write<VertexStreamSource>(streams[i]);
    const uint32_t bytes = static_cast<uint32_t>(std::max(rangeCount, 0)) * sizeof(DrawBuffersRange);
    void* target = m_CurrentStream->GetWritePointer(bytes, 4);
    if (target != nullptr && bytes != 0)
        std::memcpy(target, ranges, bytes);
    Submit();
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return new ThreadedDynamicVBO(*this);
}

// [SECTION] Render surfaces --------------------------------------------------------

RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool colorSurface)
{
    // The record is returned at once and serves as the handle. While recording, its real surface
    // stays null until the command has been replayed.
    ClientSurface* surface = NewClientSurface(colorSurface);
    if (m_Recording)
    {
        WriteCommand(kGfxCmdAllocRenderSurface);
        Write<ClientSurface*>(surface);
        Write<uint32_t>(colorSurface ? 1 : 0);
    }
    else
        surface->real = m_RealDevice->AllocRenderSurface(colorSurface);
    return surface;
}

// Deletes nothing in spite of its name: it takes the record out of the active targets. Otherwise a
// later draw, clear or size query would read a record that is gone.
void GfxDeviceClient::FreeSurfaceRecord(ClientSurface* surface)
{
    for (RenderSurfaceHandle& active : m_ActiveColor)
        if (active == surface)
            active = nullptr;
    if (m_ActiveDepth == surface)
        m_ActiveDepth = nullptr;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    ClientSurface* record = static_cast<ClientSurface*>(surface);
    FreeSurfaceRecord(record);
    // Commands already in the stream may point at the record, so while recording it is left for
    // the replay of this command instead of being deleted here.
    if (m_Recording)
    {
        WriteCommand(kGfxCmdDeallocRenderSurface);
        Write<ClientSurface*>(record);
        return;
    }
    // The real surface goes first, since the record holds the only pointer to it used here.
    m_RealDevice->DeallocRenderSurface(record->real);
    delete record;
}

bool GfxDeviceClient::CreateColorSurface(RenderSurfaceBase* surface, int colorFormat)
{
    ClientSurface* record = static_cast<ClientSurface*>(surface);
    if (m_Recording)
    {
        WriteCommand(kGfxCmdCreateColorSurface);
        Write<ClientSurface*>(record);
        // The description as it is now: the main thread goes on changing
        // the record (its load and store actions) before the render thread
        // replays this.
        Write<RenderSurfaceBase>(*record);
        Write<int32_t>(colorFormat);
        // True means only that the creation is queued; the device's own answer is not known on
        // this path.
        return true;
    }
    // Copies just the shared description. Whatever the real device keeps beyond RenderSurfaceBase
    // in its own surface is left as it was.
    std::memcpy(static_cast<void*>(record->real), static_cast<const RenderSurfaceBase*>(record), sizeof(RenderSurfaceBase));
    return m_RealDevice->CreateColorSurface(record->real, colorFormat);
}

bool GfxDeviceClient::CreateDepthSurface(RenderSurfaceBase* surface, int depthFormat)
{
    ClientSurface* record = static_cast<ClientSurface*>(surface);
    if (m_Recording)
    {
        WriteCommand(kGfxCmdCreateDepthSurface);
        Write<ClientSurface*>(record);
        // The description as it is now: the main thread goes on changing
        // the record (its load and store actions) before the render thread
        // replays this.
        Write<RenderSurfaceBase>(*record);
        Write<int32_t>(depthFormat);
        return true;
    }
    std::memcpy(static_cast<void*>(record->real), static_cast<const RenderSurfaceBase*>(record), sizeof(RenderSurfaceBase));
    return m_RealDevice->CreateDepthSurface(record->real, depthFormat);
}

// Gives up the device's surface but not the record; DeallocRenderSurface deals with that and with
// the active targets.
void GfxDeviceClient::DestroySurface(RenderSurfaceBase* surface)
{
    if (!m_Recording)
        return m_RealDevice->DestroySurface(RealSurface(surface));
    WriteCommand(kGfxCmdDestroySurface);
    Write<RenderSurfaceBase*>(surface);
}

void GfxDeviceClient::SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepMask)
{
    // keepMask selects the old bits that survive. Flags 6 with a keepMask of 4 and new flags 1
    // give 5. The client record changes at once, while the real one changes when the command runs.
    if (surface != nullptr)
        surface->flags = (surface->flags & keepMask) | flags;
    if (!m_Recording)
        return m_RealDevice->SetSurfaceFlags(RealSurface(surface), flags, keepMask);
    WriteCommand(kGfxCmdSetSurfaceFlags);
    Write<RenderSurfaceBase*>(surface);
    Write<uint32_t>(flags);
    Write<uint32_t>(keepMask);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (!m_Recording)
        return m_RealDevice->ResolveColorSurface(RealSurface(source), RealSurface(destination));
    WriteCommand(kGfxCmdResolveColorSurface);
    Write<RenderSurfaceBase*>(source);
    Write<RenderSurfaceBase*>(destination);
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& surface)
{
    if (surface == nullptr)
        return;
    // With the mark cleared, SetRenderTargetsImpl will not count the surface as left after use
    // when it is switched away.
    static_cast<ClientSurface*>(surface)->usageMark = kSurfaceUsageNone;
    if (!m_Recording)
    {
        // The device takes the handle by reference, so it gets a local one. The caller's handle
        // goes on naming the client record.
        RenderSurfaceHandle real = RealSurface(surface);
        return m_RealDevice->DiscardContents(real);
    }
    WriteCommand(kGfxCmdDiscardContents);
    Write<RenderSurfaceBase*>(surface);
}

// Clears the usage marks of all current targets. The count is bounded as in MarkActiveTargets, and
// empty slots are passed over.
void GfxDeviceClient::MarkRestoreExpectedOnActiveTargets()
{
    for (int i = 0; i < m_ActiveColorCount && i < kMaxSupportedRenderTargets; ++i)
        MarkRestoreExpected(m_ActiveColor[i]);
    MarkRestoreExpected(m_ActiveDepth);
}

void GfxDeviceClient::MarkRestoreExpected(RenderSurfaceHandle surface)
{
    if (surface != nullptr)
        static_cast<ClientSurface*>(surface)->usageMark = kSurfaceUsageNone;
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < kMaxSupportedRenderTargets ? m_ActiveColor[index] : nullptr;
}

int GfxDeviceClient::GetCurrentTargetWidth() const
{
    const ClientSurface* surface = static_cast<const ClientSurface*>(m_ActiveColor[0]);
    if (surface == nullptr)
        return 0;
    // A record with zero width has not been described on this side. That is so for the back buffer
    // until SetBackBufferColorDepthSurface fills it, and the real surface is asked instead.
    if (surface->width != 0 || surface->real == nullptr)
        return surface->width;
    return surface->real->width;
}

int GfxDeviceClient::GetCurrentTargetHeight() const
{
    const ClientSurface* surface = static_cast<const ClientSurface*>(m_ActiveColor[0]);
    if (surface == nullptr)
        return 0;
    if (surface->height != 0 || surface->real == nullptr)
        return surface->height;
    return surface->real->height;
}

// Updates the client's view of the active targets first and forwards the setup after it, so marks
// and size queries follow the new targets before the render thread has switched.
void GfxDeviceClient::SetRenderTargetsImpl(const RenderSurfaceSetup& setup)
{
    const int count = std::clamp(setup.colorCount, 0, static_cast<int>(kMaxSupportedRenderTargets));
    if (m_CollectingFrameStats)
    {
        // Targets left after use keep that in their mark.
        for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        {
            ClientSurface* active = static_cast<ClientSurface*>(m_ActiveColor[i]);
            // Compared slot by slot and before the slots are overwritten below. Going from A and B
            // to A alone leaves A's mark and changes B's if B was used. A surface that moves to
            // another slot counts as left too.
            if (active != nullptr && (i >= count || setup.color[i] != active) && active->usageMark != kSurfaceUsageNone)
                active->usageMark = kSurfaceUsageSwitchedAway;
        }
        ClientSurface* activeDepth = static_cast<ClientSurface*>(m_ActiveDepth);
        if (activeDepth != nullptr && setup.depth != activeDepth && activeDepth->usageMark != kSurfaceUsageNone)
            activeDepth->usageMark = kSurfaceUsageSwitchedAway;
    }
    // Slots from the count onward are cleared, so a surface from an earlier, larger setup does not
    // linger there.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ActiveColor[i] = i < count ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
    m_ActiveColorCount = setup.colorCount;
    const RenderSurfaceBase* color = setup.color[0];
    // A mismatch is reported and the targets are set all the same. Back buffer color is exempt, as
    // its record may hold no size.
    if (count > 0 && color != nullptr && !color->backBuffer && setup.depth != nullptr &&
        (color->width != setup.depth->width || color->height != setup.depth->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
    if (m_Recording)
    {
        WriteCommand(kGfxCmdSetRenderTargets);
        Write<RenderSurfaceSetup>(setup);
        Submit();
        return;
    }
    // Worked on as a copy, since m_ActiveColor and the caller's setup must keep the client
    // records.
    RenderSurfaceSetup real = setup;
    for (int i = 0; i < count; ++i)
    {
        real.color[i] = RealSurface(setup.color[i]);
        // A slot within the count that has no real surface falls back to the back buffer, and the
        // depth below does the same. With a count of 2 and an empty second slot, that slot gets
        // the back buffer's color.
        if (real.color[i] == nullptr)
            real.color[i] = RealSurface(m_BackBufferColor);
    }
    real.depth = RealSurface(setup.depth);
    if (real.depth == nullptr)
        real.depth = RealSurface(m_BackBufferDepth);
    m_RealDevice->SetRenderTargets(real);
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceHandle colorSurface, RenderSurfaceHandle depthSurface, int x, int y, int width, int height)
{
    if (!m_Recording)
        return m_RealDevice->GrabIntoRenderTexture(RealSurface(colorSurface), RealSurface(depthSurface), x, y, width, height);
    WriteCommand(kGfxCmdGrabIntoRenderTexture);
    Write<RenderSurfaceBase*>(colorSurface);
    Write<RenderSurfaceBase*>(depthSurface);
    for (int32_t value : {x, y, width, height})
        Write<int32_t>(value);
    Submit();
}

void GfxDeviceClient::BeforeDrawCall()
{
    // The real device prepares its own draws when they replay.
    MarkActiveTargets(kGfxClearAll, kSurfaceUsageDrawn);
    // Clears the client's own flags only, so state changes after this draw can be told from those
    // before it.
    ClearDirtyFlags(kWorldMatrixDirty | kViewMatrixDirty | kProjMatrixDirty);
}

// [SECTION] Textures ---------------------------------------------------------------

void GfxDeviceClient::UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data, size_t dataSize, int width, int height, int format, int mipCount,
                                      uint32_t uploadFlags, int unusedValue, int colorSpace)
{
    // A kept list would repeat the upload on each replay, from data that may no longer be there.
    MarkNotReusable();
    if (!m_Threaded && !m_Recording)
        return m_RealDevice->UploadTexture2D(texture, dim, data, dataSize, width, height, format, mipCount, uploadFlags, unusedValue, colorSpace);
    WriteCommand(kGfxCmdUploadTexture2D);
    for (uint32_t value : {texture.m_ID, static_cast<uint32_t>(dim), static_cast<uint32_t>(dataSize), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                           static_cast<uint32_t>(format), static_cast<uint32_t>(mipCount), uploadFlags, static_cast<uint32_t>(unusedValue), static_cast<uint32_t>(colorSpace)})
        Write<uint32_t>(value);
    // Bit 0 of uploadFlags sends the pointer instead of a copy, as in UpdateBuffer; the pixels
    // must then stay valid until the upload has run.
    WriteDataBlock(data, dataSize, (uploadFlags & 1) != 0);
    Submit();
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y, int width, int height, int format, int colorSpace)
{
    MarkNotReusable();
    // The caller waits for the commands already in the ring, then uploads by itself, so the data
    // may be freed on return. During a recording the upload happens now, ahead of the commands
    // held in the list. The cube and 3D uploads do the same.
    ScopedThreadOwnership owner(*this);
    m_RealDevice->UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format, colorSpace);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize, int format, int mipCount, uint32_t uploadFlags,
                                        int colorSpace)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->UploadTextureCube(texture, data, dataSize, faceDataSize, faceSize, format, mipCount, uploadFlags, colorSpace);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth, int format, int mipCount, uint32_t uploadFlags)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    SyncAsyncTasks();
    if (!m_Recording)
        return m_RealDevice->DeleteTexture(texture);
    WriteCommand(kGfxCmdDeleteTexture);
    Write<uint32_t>(texture.m_ID);
}

// [SECTION] Frames, fences and ownership -------------------------------------------

int GfxDeviceClient::GetPresentDecision() { return m_Threaded ? 1 : m_RealDevice->GetPresentDecision(); }

// Holds the main thread back until the pending present has been signalled, which keeps it from
// running further and further ahead of the render thread.
void GfxDeviceClient::BeginFrame()
{
    SetInsideFrame(true);
    if (m_Recording)
    {
        if (m_PresentPending)
        {
            // One wait answers one signal. However many presents came since the last frame began,
            // only the first asked for a signal, so a single wait uses it up.
            m_Worker->m_PresentSemaphore.WaitForSignal();
            m_PresentPending = false;
        }
        WriteCommand(kGfxCmdBeginFrame);
    }
    else
        m_RealDevice->BeginFrame();
    m_FrameTag = m_RealDevice->GetFrameTag();
}

void GfxDeviceClient::EndFrame()
{
    // A call without a begun frame, or a second one for the same frame, sends nothing.
    if (!IsInsideFrame())
        return;
    SetInsideFrame(false);
    if (!m_Recording)
        return m_RealDevice->EndFrame();
    WriteCommand(kGfxCmdEndFrame);
}

void GfxDeviceClient::PresentFrame(int presentArgs)
{
    // What the back buffer held is finished with once presented, so its usage marks start afresh.
    MarkRestoreExpected(m_BackBufferColor);
    MarkRestoreExpected(m_BackBufferDepth);
    if (!m_Recording)
        return m_RealDevice->PresentFrame(presentArgs);
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    ++m_PresentCount;
    WriteCommand(kGfxCmdPresentFrame);
    // Bit 0 is set only for the first present since BeginFrame last waited, to match its single
    // wait. Bit 8 goes with the extra presentArgs word, which PresentFrameImpl does not write. The
    // word is 0x101 for a first present and 0x100 for a further one.
    Write<uint32_t>((wasPending ? 0u : 1u) | (1u << 8));
    Write<uint32_t>(m_PresentCount);
    Write<int32_t>(presentArgs);
    Submit();
}

void GfxDeviceClient::PresentFrameImpl()
{
    MarkRestoreExpected(m_BackBufferColor);
    MarkRestoreExpected(m_BackBufferDepth);
    if (!m_Recording)
        return m_RealDevice->PresentFrameImpl();
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    ++m_PresentCount;
    WriteCommand(kGfxCmdPresentFrame);
    // The same command without bit 8 and without the third word: 1 for a first present, 0 for a
    // further one.
    Write<uint32_t>(wasPending ? 0u : 1u);
    Write<uint32_t>(m_PresentCount);
    Submit();
}

// Before a device has been adopted there is nothing to be invalid, so the answer is true.
bool GfxDeviceClient::IsValidState() { return m_RealDevice == nullptr || m_RealDevice->IsValidState(); }

// Passes the commands on and returns without waiting, unlike FinishCommands.
void GfxDeviceClient::FlushCommands()
{
    if (!m_Recording)
        return m_RealDevice->FlushCommands();
    WriteCommand(kGfxCmdFlushCommands);
    Submit();
}

// Calls that wait for the render thread's answer travel in the main ring
// even while a list is recorded: a list holds nothing anyone waits for.
bool GfxDeviceClient::WaitsForRenderThread() const { return m_Threaded && m_ThreadOwnershipCount == 0; }

void GfxDeviceClient::FinishCommands()
{
    // Without a render thread, or while the caller owns the device, nobody would send a reply, so
    // the device is called straight away.
    if (!WaitsForRenderThread())
        return m_RealDevice->FinishCommands();
    WriteMainCommand(kGfxCmdFinishCommands);
    m_Stream->WriteSubmitData();
    WaitForReply();
}

// Puts a marker into the stream and returns its number for WaitOnCPUFence. The command carries no
// number, so the render thread's count has to advance in step with this one. Without a render
// thread there is nothing to wait for and the result is 0.
uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    WriteCommand(kGfxCmdInsertCPUFence);
    Submit();
    // Zero is kept for "no fence", so after 0xFFFFFFFF the next number is 1.
    if (++m_CPUFence == 0)
        m_CPUFence = 1;
    return m_CPUFence;
}

// Tells the number InsertCPUFence will return next without using it up: with 7 as the last fence
// it gives 8, however often it is asked.
uint32_t GfxDeviceClient::GetNextCPUFence()
{
    if (!m_Threaded)
        return 0;
    const uint32_t next = m_CPUFence + 1;
    return next == 0 ? 1 : next;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded || m_Worker == nullptr)
        return;
    // The difference is taken as signed, so it survives the wrap of the counter. With 10 as the
    // last fence, 12 gives 2 and is refused, since waiting for a fence not yet inserted would not
    // end. A fence more than 2^31 behind also looks like one ahead.
    if (static_cast<int32_t>(fence - m_CPUFence) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    // A signal may belong to an earlier fence, so the passed number is read again after each one.
    // With fence 3 and a passed fence of 0xFFFFFFFE the difference is 5, so the wait goes on
    // across the wrap.
    while (static_cast<int32_t>(fence - m_Worker->GetPassedFence()) > 0)
        m_Worker->m_FenceSemaphore.WaitForSignal();
}

// Lets the calling thread use the real device directly. Calls nest and each needs its
// ReleaseThreadOwnership; only the first stops the render thread. Earlier ring commands have run
// by the time it returns.
void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (++m_ThreadOwnershipCount != 1)
        return;
    // The render thread must have let go, as its reply shows, before this thread takes the device.
    // The main ring is used even during a recording, as a command in the list would not be
    // replayed in time.
    WriteMainCommand(kGfxCmdAcquireThreadOwnership);
    m_Stream->WriteSubmitData();
    WaitForReply();
    m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    // From here the methods that test this flag call the device instead of writing commands.
    m_Recording = false;
}

// Undoes the steps in the opposite order once the outermost owner is done: this thread lets go of
// the device before the render thread is told to take it back.
void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (--m_ThreadOwnershipCount != 0)
        return;
    m_RealDevice->ReleaseThreadOwnership();
    m_Recording = true;
    WriteMainCommand(kGfxCmdReleaseThreadOwnership);
    m_Stream->WriteSubmitData();
    // Waits until the render thread has the device again, so the handover is complete before the
    // next command is recorded.
    WaitForReply();
}

// [SECTION] Immediate geometry -----------------------------------------------------

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (!m_Recording)
        return m_RealDevice->ImmediateVertex(x, y, z);
    WriteCommand(kGfxCmdImmediateVertex);
    for (float v : {x, y, z})
        Write<float>(v);
    // The vertex closes a group: the normal, color and texture coordinates written before it do
    // not submit and go out together with it.
    Submit();
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (!m_Recording)
        return m_RealDevice->ImmediateNormal(x, y, z);
    WriteCommand(kGfxCmdImmediateNormal);
    for (float v : {x, y, z})
        Write<float>(v);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (!m_Recording)
        return m_RealDevice->ImmediateColor(r, g, b, a);
    WriteCommand(kGfxCmdImmediateColor);
    for (float v : {r, g, b, a})
        Write<float>(v);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (!m_Recording)
        return m_RealDevice->ImmediateTexCoordAll(x, y, z);
    WriteCommand(kGfxCmdImmediateTexCoordAll);
    for (float v : {x, y, z})
        Write<float>(v);
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (!m_Recording)
        return m_RealDevice->ImmediateTexCoord(unit, x, y, z);
    WriteCommand(kGfxCmdImmediateTexCoord);
    Write<int32_t>(unit);
    for (float v : {x, y, z})
        Write<float>(v);
}

void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType type, const uint32_t* channelMask)
{
    if (!m_Recording)
        return m_RealDevice->ImmediateBegin(type, channelMask);
    WriteCommand(kGfxCmdImmediateBegin);
    Write<int32_t>(type);
    // The mask is optional, so a word says whether its value follows. The value is written rather
    // than the pointer, which belongs to the caller.
    Write<uint32_t>(channelMask != nullptr ? 1 : 0);
    if (channelMask != nullptr)
        Write<uint32_t>(*channelMask);
    Submit();
}

void GfxDeviceClient::ImmediateEnd()
{
    // Immediate geometry counts as a draw at its end, not at each vertex, so targets are marked
    // once per batch.
    BeforeDrawCall();
    if (!m_Recording)
        return m_RealDevice->ImmediateEnd();
    WriteCommand(kGfxCmdImmediateEnd);
    Submit();
}

// [SECTION] Readback ---------------------------------------------------------------

bool GfxDeviceClient::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    if (!WaitsForRenderThread())
        return m_RealDevice->CaptureScreenshot(left, bottom, width, height, rgba32);
    // The render thread writes the answer into this local and the pixels into the caller's memory,
    // so the function must not return before the reply has come. Starting from 0 means failure
    // unless the render thread says otherwise.
    uint8_t result = 0;
    m_Stream->WriteValue<uint32_t>(kGfxCmdCaptureScreenshot);
    for (int32_t value : {left, bottom, width, height})
        m_Stream->WriteValue<int32_t>(value);
    m_Stream->WriteValue<uint8_t*>(rgba32);
    m_Stream->WriteValue<uint8_t*>(&result);
    m_Stream->WriteSubmitData();
    WaitForReply();
    return result != 0;
}

bool GfxDeviceClient::ReadbackImage(ImageRef& image, int left, int bottom, int width, int height, int destX, int destY)
{
    // The image is filled on the calling thread while it owns the device, so the result is
    // complete on return; a replay would have no image to fill.
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    return m_RealDevice->ReadbackImage(image, left, bottom, width, height, destX, destY);
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    if (!m_Recording)
        return m_RealDevice->SetGlobalDepthBias(bias, slopeBias);
    WriteCommand(kGfxCmdSetGlobalDepthBias);
    Write<float>(bias);
    Write<float>(slopeBias);
}

// [SECTION] Statistics -------------------------------------------------------------

void GfxDeviceClient::AddSetPassCall()
{
    if (!m_Threaded)
        return m_RealDevice->AddSetPassCall();
    WriteCommand(kGfxCmdAddSetPassCall);
}

void GfxDeviceClient::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    if (!m_Recording)
        return m_RealDevice->ResetFrameStats();
    WriteCommand(kGfxCmdResetFrameStats);
}

void GfxDeviceClient::BeginFrameStats()
{
    GfxDevice::BeginFrameStats();
    // Turns on the usage marks that MarkActiveTargets and SetRenderTargetsImpl keep. The back
    // buffer marks are cleared right after, so use from an earlier collection does not count in
    // this one.
    m_CollectingFrameStats = true;
    MarkRestoreExpected(m_BackBufferColor);
    MarkRestoreExpected(m_BackBufferDepth);
    if (!m_Recording)
        return m_RealDevice->BeginFrameStats();
    WriteCommand(kGfxCmdBeginFrameStats);
}

void GfxDeviceClient::EndFrameStats()
{
    GfxDevice::EndFrameStats();
    m_CollectingFrameStats = false;
    if (!m_Recording)
        return m_RealDevice->EndFrameStats();
    WriteCommand(kGfxCmdEndFrameStats);
}

void GfxDeviceClient::SaveDrawStats()
{
    GfxDevice::SaveDrawStats();
    if (!m_Recording)
        return m_RealDevice->SaveDrawStats();
    WriteCommand(kGfxCmdSaveDrawStats);
}

void GfxDeviceClient::RestoreDrawStats()
{
    GfxDevice::RestoreDrawStats();
    if (!m_Recording)
        return m_RealDevice->RestoreDrawStats();
    WriteCommand(kGfxCmdRestoreDrawStats);
}

void GfxDeviceClient::SynchronizeStats()
{
    // The render thread's figures, once everything recorded so far has run.
    ScopedThreadOwnership owner(*this);
    m_RealDevice->SynchronizeStats();
    // Replaces the client's own figures with the device's. Safe to read here only because the
    // ownership above keeps the render thread off the device.
    m_Stats = m_RealDevice->GetFrameStats();
}

// [SECTION] Calls that need proxies replaced by hand --------------------------------

// Skin pose buffers are proxies like buffers: the render thread makes,
// fills and deletes the real ones in order with the other commands. A list
// that makes or fills one is not kept: its replay would make or fill it again.
GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    MarkNotReusable();
    ThreadedGPUSkinPoseBuffer* proxy = new ThreadedGPUSkinPoseBuffer();
    // On this path the caller gets a proxy without learning whether the device will make a real
    // buffer for it. Otherwise the buffer is made at once, even if an unthreaded client is
    // recording a list.
    if (m_Threaded && m_Recording)
    {
        WriteCommand(kGfxCmdCreateGPUSkinPoseBuffer);
        Write<GPUSkinPoseBuffer*>(proxy);
        Submit();
        return proxy;
    }
    {
        // The braces end the ownership before the result is looked at, so the render thread is not
        // held longer than the device call needs.
        ScopedThreadOwnership owner(*this);
        proxy->real = m_RealDevice->CreateGPUSkinPoseBuffer();
    }
    // Without a render thread the answer is known: no buffer where the
    // device does not skin on the GPU.
    if (proxy->real == nullptr)
    {
        delete proxy;
        return nullptr;
    }
    return proxy;
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer)
{
    if (poseBuffer == nullptr)
        return;
    MarkNotReusable();
    if (m_Threaded && m_Recording)
    {
        // As with other buffers, the proxy is left alone here because queued commands still point
        // at it.
        WriteCommand(kGfxCmdDeleteGPUSkinPoseBuffer);
        Write<GPUSkinPoseBuffer*>(poseBuffer);
        Submit();
        return;
    }
    // A proxy may have no real buffer; then only the proxy is deleted.
    if (GPUSkinPoseBuffer* real = RealPoseBuffer(poseBuffer))
    {
        ScopedThreadOwnership owner(*this);
        m_RealDevice->DeleteGPUSkinPoseBuffer(real);
    }
    delete static_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, int boneCount)
{
    // A negative count, or a positive one without matrices, is ignored. Zero bones is allowed with
    // a null pointer and sends an empty block.
    if (poseBuffer == nullptr || boneCount < 0 || (boneCount > 0 && bones == nullptr))
        return;
    MarkNotReusable();
    static_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer)->boneCount = static_cast<uint32_t>(boneCount);
    if (m_Threaded && m_Recording)
    {
        WriteCommand(kGfxCmdUpdateSkinPoseBuffer);
        Write<GPUSkinPoseBuffer*>(poseBuffer);
        Write<uint32_t>(static_cast<uint32_t>(boneCount));
        // The matrices are copied into the stream, so the caller may start on the next pose at
        // once.
        WriteDataBlock(bones, size_t(boneCount) * sizeof(Matrix4x4f), false);
        Submit();
        return;
    }
    ScopedThreadOwnership owner(*this);
    m_RealDevice->UpdateSkinPoseBuffer(RealPoseBuffer(poseBuffer), bones, boneCount);
}

void GfxDeviceClient::SkinOnGPU(const VertexStreamSource& source, VertexBuffer* secondBuffer, GPUSkinPoseBuffer* poseBuffer, VertexBuffer* destination, int vertexCount,
                                int boneCount, int layout, bool lastThisFrame)
{
    MarkNotReusable();
    if (m_Threaded && m_Recording)
    {
        WriteCommand(kGfxCmdSkinOnGPU);
        Write<VertexStreamSource>(source);
        Write<VertexBuffer*>(secondBuffer);
        Write<GPUSkinPoseBuffer*>(poseBuffer);
        Write<VertexBuffer*>(destination);
        Write<int32_t>(vertexCount);
        Write<int32_t>(boneCount);
        Write<int32_t>(layout);
        Write<uint32_t>(lastThisFrame ? 1u : 0u);
        Submit();
        return;
    }
    ScopedThreadOwnership owner(*this);
    // Only the buffer is swapped for its real one; the stride and the rest of the source are kept.
    // While recording, the proxies are written as they are and resolved at replay.
    VertexStreamSource real = source;
    real.buffer = static_cast<VertexBuffer*>(RealBuffer(source.buffer));
    m_RealDevice->SkinOnGPU(real, static_cast<VertexBuffer*>(RealBuffer(secondBuffer)), RealPoseBuffer(poseBuffer), static_cast<VertexBuffer*>(RealBuffer(destination)),
                            vertexCount, boneCount, layout, lastThisFrame);
}

void GfxDeviceClient::SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    // The arguments are descriptions (possibly a caller's stack copies), not
    // client records: the real device takes them as they are.
    MarkNotReusable();
    {
        ScopedThreadOwnership owner(*this);
        m_RealDevice->SetBackBufferColorDepthSurface(color, depth);
    }
    // Copies only the shared description, so the record keeps its link to the real surface and its
    // usage mark. A record passed as its own source is left out, since memcpy does not allow
    // overlapping memory.
    if (color != nullptr && color != m_BackBufferColor)
        std::memcpy(static_cast<void*>(m_BackBufferColor), color, sizeof(RenderSurfaceBase));
    if (depth != nullptr && depth != m_BackBufferDepth)
        std::memcpy(static_cast<void*>(m_BackBufferDepth), depth, sizeof(RenderSurfaceBase));
    // The copied description brings its own value for this flag, so it is set again;
    // SetRenderTargetsImpl depends on it.
    m_BackBufferColor->backBuffer = m_BackBufferDepth->backBuffer = 1;
}

void GfxDeviceClient::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    // The client record is updated as well as the real surface, so size queries on this side agree
    // with the device.
    std::memcpy(static_cast<void*>(destination), source, sizeof(RenderSurfaceBase));
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    m_RealDevice->CopyRenderSurfaceDesc(RealSurface(destination), RealSurface(const_cast<RenderSurfaceBase*>(source)));
}

void GfxDeviceClient::AliasRenderSurface(RenderSurfaceBase* surface, TextureID previousID)
{
    MarkNotReusable();
    ScopedThreadOwnership owner(*this);
    RenderSurfaceBase* real = RealSurface(surface);
    // The device works from its own surface, which may lag behind the record, so the present
    // description is copied over before the alias is made.
    if (real != nullptr)
        std::memcpy(static_cast<void*>(real), surface, sizeof(RenderSurfaceBase));
    m_RealDevice->AliasRenderSurface(real, previousID);
}

// [SECTION] Display lists ----------------------------------------------------------

bool GfxDeviceClient::BeginRecording()
{
    if (m_RecordingDepth > 0)
    {
        // One list at a time: the lists a recording calls are made before it.
        ErrorString("A display list is already being recorded");
        return false;
    }
    // From here on, calls that test m_Recording write to the list stream and do not reach the
    // device. All state left from an earlier recording is cleared first; EndRecording puts the
    // stream and the flag back.
    ++m_RecordingDepth;
    m_IsRecording = true;
    m_ListNotReusable = false;
    m_ListShadersSet = false;
    m_ListPatches = GpuProgramPatchRecorder();
    m_ListCallees.clear();
    m_ListStream->ResetState();
    m_CurrentStream = m_ListStream;
    m_Recording = true;
    return true;
}

// Closes the list, runs it once and keeps it only if it can be replayed. False after a recording
// means that no list is returned, not that its commands were lost.
bool GfxDeviceClient::EndRecording(ThreadedDisplayList** list)
{
    // Cleared before any return, so the caller holds null whenever no list is handed out.
    if (list != nullptr)
        *list = nullptr;
    if (m_RecordingDepth == 0)
        return false;
    // Written while the list stream is still the current one; after the switch below it would land
    // in the ring.
    WriteCommand(kGfxCmdDisplayListEnd);
    ThreadedDisplayList* recorded = NORVA_NEW(ThreadedDisplayList, kMemGfxDevice)(m_ListStream->GetBuffer(), m_ListStream->GetWriteOffset());
    recorded->TakeCallees(m_ListCallees);
    m_ListCallees.clear();
    // If the list cannot take its patches, later calls could not refresh its values, so it is good
    // for one run only.
    if (!recorded->TakePatches(m_ListPatches))
        m_ListNotReusable = true;
    m_ListPatches = GpuProgramPatchRecorder();
    // Each call carries the refreshed values in the ring: a list with more
    // than a record may hold runs once.
    if (recorded->GetPatchValueSize() > kRingSize / 4)
        m_ListNotReusable = true;
    // Has to come before the flag is cleared, and takes the stage states as they stand at the end
    // of the recording.
    recorded->SetProgramState(m_ListShadersSet, m_StageActive, GetGlobalStencilRefBits());
    m_ListShadersSet = false;
    const bool reusable = !m_ListNotReusable;
    m_ListStream->ResetState();
    m_ListNotReusable = false;
    --m_RecordingDepth;
    m_IsRecording = false;
    m_CurrentStream = m_Stream;
    // Returns to direct calls when there is no render thread or the caller owns the device, as
    // before the recording.
    m_Recording = m_Threaded && m_ThreadOwnershipCount == 0;
    // The recorded commands have not run yet, so the list is called here, reusable or not. The
    // stream must already have been switched back, or the list would be written into itself.
    recorded->Call(*this);
    if (!reusable)
    {
        // Drops only the creator's reference. A call still waiting in the ring holds its own,
        // taken in WriteDisplayListCall.
        recorded->Release(kMemGfxDevice);
        return false;
    }
    if (list != nullptr)
        *list = recorded;
    else
        recorded->Release(kMemGfxDevice);
    return reusable;
}

void GfxDeviceClient::WriteDisplayListCall(ThreadedDisplayList& list, const ShaderPropertySheet* sheet)
{
    // A call recorded into a list is owned by that list, and each replay of
    // it takes its own reference; a call in the ring holds one until the
    // render thread reaches the called list's end.
    list.Retain();
    // Noted so that EndRecording can hand the references to the new list.
    if (m_RecordingDepth > 0)
        m_ListCallees.push_back(&list);
    WriteCommand(kGfxCmdDisplayListCall);
    Write<ThreadedDisplayList*>(&list);
    // The size is fixed by the list, so the reader knows it from the list pointer and no length is
    // written. Values are gathered now, from the current built-in values and this sheet, not when
    // the render thread gets here.
    const size_t size = list.GetPatchValueSize();
    if (size > 0)
    {
        Submit();
        uint8_t* target = static_cast<uint8_t*>(m_CurrentStream->GetWritePointer(static_cast<uint32_t>((size + 3) & ~size_t(3)), 4));
        if (target != nullptr)
        {
            // Clears just the padding; WritePatchValues fills the rest. For 70 bytes the room is
            // 72 and two are cleared.
            std::memset(target + size, 0, ((size + 3) & ~size_t(3)) - size);
            list.WritePatchValues(ThreadedDisplayList::BuiltinValueSource(), sheet, target);
        }
    }
    Submit();
}

void SetShadersFromSheets(GfxDevice& device, GpuProgram* const* programs, const GpuProgramParameters* const* params, const ShaderPropertySheet* local,
                          const ShaderPropertySheet* global, bool plain)
{
    // With plain false a client may take the call, so that a list being recorded can note where
    // its values came from. The client passes true when it wants the ordinary path below.
    if (!plain)
        if (GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(&device))
            return client->SetShadersWithSheets(programs, params, local, global);
    const uint8_t* values[kShaderTypeCount] = {};
    size_t offsets[kShaderTypeCount] = {};
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    for (int s = 0; s < kShaderTypeCount && programs != nullptr && params != nullptr; ++s)
    {
        if (programs[s] == nullptr || params[s] == nullptr)
            continue;
        // The stages share one growing buffer, so only the offset can be noted yet. If stage 0
        // writes 40 bytes, the next stage with values starts at 40.
        offsets[s] = buffer.size();
        params[s]->PrepareValues(local, global, buffer, 0, nullptr, nullptr);
    }
    // Only now: appending may have moved the buffer.
    for (int s = 0; s < kShaderTypeCount && programs != nullptr; ++s)
        if (programs[s] != nullptr && params != nullptr && params[s] != nullptr)
            values[s] = buffer.data() + offsets[s];
    // A threadable device takes a pointer per stage. Any other gets the joined buffer, with the
    // stages in order, which is the layout SetShadersMainThread above takes apart again.
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&device))
        threadable->SetShadersThreadable(programs, params, values);
    else
        device.SetShadersMainThread(programs, params, buffer.data());
}

// [SECTION] Creation ---------------------------------------------------------------

GfxDevice* CreateGfxDeviceClient(GfxRendererType renderer, uint32_t flags)
{
    // The direct flag wins over the threaded one: the real device is returned bare and the client
    // mode is not touched.
    if ((flags & kGfxCreateDirect) != 0)
        return CreateRealGfxDevice(renderer);
    const bool threaded = (flags & kGfxCreateThreaded) != 0;
    PrintConsole("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    // Set before the real device is made, so it is in force while that is being created: 1 with a
    // render thread, 2 without. If creation fails it goes back to 0, the value the destructor also
    // leaves.
    SetClientMode(threaded ? 1 : 2);
    GfxDevice* real = CreateRealGfxDevice(renderer);
    if (real == nullptr)
    {
        SetClientMode(0);
        return nullptr;
    }
    GfxDeviceClient* client = new GfxDeviceClient(threaded, flags);
    // Ownership can be taken only after this, since it needs the started render thread to answer
    // and the real device to hand over.
    client->AdoptRealDevice(real);
    client->AcquireThreadOwnership();
    // The device's own set-up call is made from this thread while it owns the device. For an
    // unthreaded client the acquire and release around it do nothing.
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(real))
        threadable->OnDeviceCreated(false);
    client->ReleaseThreadOwnership();
    return client;
}
