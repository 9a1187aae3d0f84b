/*
 * Replays recorded graphics commands on the real device. A command is an id followed by its
 * arguments, read back in the order they were written. ReplayCommand handles one command;
 * RunCommandLoop repeats it on the render thread, and ExecuteDisplayList repeats it on the
 * caller's thread for one list. Client records and proxies named in the stream hold a slot for the
 * real object, which a create command fills and later commands look up, so stream order keeps them
 * valid. A display list call swaps in a nested stream until its end command. Semaphores and a
 * fence counter carry replies back.
 */
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/ThreadedVertexDeclaration.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/threads/ThreadedCommandStream.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/ComputeBindings.h"
#include "Runtime/GfxDevice/GfxCommandIds.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/ThreadedResources.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/metal/AutoreleasePool.h"

namespace
{
const uint32_t kWorkerStreamChunk = 4096;
const int kReleaseInterval = 128;
const size_t kRenderThreadTempAllocatorBlock = 0x40000;
// Far more chunks than a frame draws; a client that never starts a new
// frame must not grow the table without bound.
const size_t kMaxTrackedChunks = 65536;
// Entries of one kind a compute command hands the device at once.
const uint32_t kComputeEntries = 16;

// Rounds up to the next multiple of 4, the alignment of blocks in the stream: 5 becomes 8, 8 stays
// 8 and 0 stays 0.
uint32_t RoundUp4(size_t size) { return static_cast<uint32_t>((size + 3) & ~size_t(3)); }
} // namespace

// Commands come from the main stream until a display list is entered. The main stream is not
// deleted by the destructor, so the caller keeps ownership of it; the nested streams belong to
// this object.
GfxDeviceWorker::GfxDeviceWorker(ThreadedCommandStream* mainStream)
    : m_CurrentStream(mainStream)
    , m_MainStream(mainStream)
{
    // One stream per nesting level is allocated up front, so entering a list only has to point an
    // existing stream at the list's data.
    for (ThreadedCommandStream*& nested : m_NestedStreams)
        nested = new ThreadedCommandStream();
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    // The thread has to be gone before anything else is torn down, because its loop uses the
    // device, the streams and the executing lists.
    if (m_Thread != nullptr)
    {
        m_Thread->WaitForExit(true);
        delete m_Thread;
        m_Thread = nullptr;
    }
    if (m_RealDevice != nullptr)
    {
        // This thread takes over the real device first, since the render thread held the ownership
        // until it exited.
        SetRealGfxDeviceThreadOwnership();
        DestroyRealGfxDevice();
        m_RealDevice = nullptr;
    }
    // Lists still being replayed when the loop stopped never reached their end command, so the
    // reference that command would have dropped is dropped here, innermost list first.
    for (int depth = m_Depth - 1; depth >= 0; --depth)
        m_ExecutingLists[depth]->Release(kMemGfxDevice);
    for (ThreadedCommandStream* nested : m_NestedStreams)
        delete nested;
}

// Makes the list's recorded bytes the current stream. Takes over one reference to the list from
// the caller: the list's end command drops it later, or this method drops it at once when the list
// cannot be entered.
void GfxDeviceWorker::EnterDisplayList(ThreadedDisplayList& list)
{
    if (m_Depth >= kNestingLevels)
    {
        // Deeper calls are dropped whole rather than read past their slots.
        ErrorString("Display lists are nested too deeply");
        // The reference was handed over with the call, so a refused list must give it back here;
        // no end command will run for it.
        list.Release(kMemGfxDevice);
        return;
    }
    // m_Depth is the index of the next free slot, so the list and its stream share that index and
    // the depth grows only once both are set.
    m_ExecutingLists[m_Depth] = &list;
    m_NestedStreams[m_Depth]->CreateReadOnly(list.GetData(), list.GetSize());
    m_CurrentStream = m_NestedStreams[m_Depth];
    ++m_Depth;
}

// Replays a whole list before returning, on the calling thread. The reference taken here is the
// one that EnterDisplayList consumes, so the caller's own reference is untouched.
void GfxDeviceWorker::ExecuteDisplayList(ThreadedDisplayList& list)
{
    list.Retain();
    const int outer = m_Depth;
    EnterDisplayList(list);
    // Commands run until the depth is back where it started, which also covers lists called from
    // inside this one. With an outer depth of 1 the list runs at depth 2, and its end command
    // stops the loop. A list refused for depth leaves m_Depth unchanged, so the loop does not run
    // at all. The current stream is looked up again on each pass because calls and ends change it.
    while (m_Depth > outer)
        ReplayCommand(*m_CurrentStream);
}

// Registers the device and, if threaded, hands it to a new render thread. Without a thread the
// device stays with the caller and commands are replayed through direct calls.
void GfxDeviceWorker::Start(GfxDevice* realDevice, bool threaded)
{
    m_RealDevice = realDevice;
    SetRealGfxDevice(realDevice);
    if (!threaded)
        return;
    m_Thread = new Thread();
    m_Thread->SetName("NorvaGfxDeviceWorker");
    m_Thread->SetTempAllocatorBlockSize(kRenderThreadTempAllocatorBlock);
    // The render thread takes the API context as its first act.
    realDevice->ReleaseThreadOwnership();
    // Ownership must be released before this line, because the new thread may reach its
    // AcquireThreadOwnership call at once.
    m_Thread->Run(&GfxDeviceWorker::ThreadEntry, this, 0, GetThreadProcessorMask());
    m_Thread->SetPriority(GetThreadPriority());
}

// Entry point of the render thread. Ownership is taken before the device is told about the thread
// and before the first command, since both may use the graphics API.
void* GfxDeviceWorker::ThreadEntry(void* userData)
{
    GfxDeviceWorker* worker = static_cast<GfxDeviceWorker*>(userData);
    worker->m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    // Threading support is an optional interface, so a device that does not implement it goes
    // straight to the command loop.
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(worker->m_RealDevice))
        threadable->OnDeviceCreated(true);
    worker->RunCommandLoop();
    return nullptr;
}

// Replays commands until m_Quit is set, which the quit command does. Without a main stream there
// is nothing to wait on, and the method returns at once.
void GfxDeviceWorker::RunCommandLoop()
{
    if (m_MainStream == nullptr)
        return;
    const bool ring = m_MainStream->GetMode() == ThreadedCommandStream::kModeRing;
    int count = 0;
    while (!m_Quit)
    {
        // The pool wraps a single command, so that objects autoreleased by the API are freed after
        // it and do not pile up for the life of the thread. The stream is picked anew each time,
        // which is how the loop follows display lists in and out.
        RunInAutoreleasePool(*this, &GfxDeviceWorker::ReplayCommand, *m_CurrentStream);
        // Many small commands do not release their bytes themselves. Releasing after every 128
        // commands lets the writer reuse that part of the ring even during a long run of them.
        if (ring && ++count >= kReleaseInterval)
        {
            m_CurrentStream->ReadReleaseData();
            count = 0;
        }
    }
}

// Reports the id together with the command before it. A command that reads too few or too many
// bytes shows up as an unknown id in the next one, so the previous id is often the better clue.
void GfxDeviceWorker::OnUnhandledCommand(uint32_t lastCommand, uint32_t id, ThreadedCommandStream&)
{
    ErrorString(Format("Gfx command not handled: %d (Last command: %d)", static_cast<int>(id), static_cast<int>(lastCommand)));
}

// Copies one value out of the stream and moves past it. The copy stays valid after the stream's
// data is released, unlike the pointers from GetReadPointer.
template<class T>
T GfxDeviceWorker::Read(ThreadedCommandStream& stream)
{
    T value{};
    stream.ReadValue(value);
    return value;
}

// Finds a block of bytes that belongs to the current command, by one of three routes: a pointer
// sent in place of the bytes, a view straight into the stream, or a copy in m_Scratch. The result
// is borrowed. A view lasts until the stream next releases data, and a copy until m_Scratch is
// next changed, so callers use the block before either happens.
const uint8_t* GfxDeviceWorker::ReadDataBlock(ThreadedCommandStream& stream, size_t size, bool byPointer)
{
    if (byPointer)
    {
        const uint8_t* pointer = Read<const uint8_t*>(stream);
        // Only the pointer was in the stream and it has been copied out, so its bytes can go back
        // to the writer already.
        stream.ReadReleaseData();
        return pointer;
    }
    // A block of up to half the stream's capacity is used in place, as is any block in a stream
    // that is not a ring. With a ring of 1048576 bytes, a block of 500000 is viewed directly,
    // while one of 600000 is over the limit of 524288 and is copied in pieces.
    if (size <= (stream.GetCapacity() >> 1) || stream.GetMode() != ThreadedCommandStream::kModeRing)
    {
        // Releases the arguments read so far before asking for the block, which leaves the writer
        // more room to finish it. The block itself is not released yet.
        stream.ReadReleaseData();
        return static_cast<const uint8_t*>(stream.GetReadPointer(RoundUp4(size), 4));
    }
    // A large block need not be in the ring as a whole at any moment, so it is gathered in chunks
    // into memory of its own.
    m_Scratch.resize(size);
    if (!stream.ReadStreamingData(m_Scratch.data(), static_cast<uint32_t>(size), 4, kWorkerStreamChunk))
        return nullptr;
    return m_Scratch.data();
}

// Reads a block that was written in chunks whatever its size, so it has to be read the same way
// and cannot go through ReadDataBlock, which would look for a small block in one piece. Returns
// null for an empty block, a failed read or a size that does not fit in 32 bits.
const uint8_t* GfxDeviceWorker::ReadStreamedBlock(ThreadedCommandStream& stream, uint64_t size)
{
    if (size > std::numeric_limits<uint32_t>::max())
    {
        ErrorString("GfxDevice: a streamed block is larger than the stream can carry");
        return nullptr;
    }
    m_Scratch.resize(size);
    // The read comes before the test for zero, so it is issued for an empty block too and reader
    // and writer take the same steps.
    if (!stream.ReadStreamingData(m_Scratch.data(), static_cast<uint32_t>(size), 4, kWorkerStreamChunk) || size == 0)
        return nullptr;
    return m_Scratch.data();
}

// Reads a length and then that many bytes. A name that follows a pointer argument has one more
// word after its length, which is read and dropped. The result is never null; it is borrowed in
// the same way as a block from ReadDataBlock.
const char* GfxDeviceWorker::ReadDebugName(ThreadedCommandStream& stream, bool afterPointer)
{
    const uint32_t n = Read<uint32_t>(stream);
    if (afterPointer)
        Read<uint32_t>(stream);
    // The length counts the terminator. "Mesh" is sent as 5 bytes and takes 8 in the stream, and
    // the byte at index 4 must be 0. Length 0 skips the block and gives an empty name.
    const uint8_t* name = n > 0 ? ReadDataBlock(stream, n, false) : nullptr;
    // Only a terminated name reaches the device.
    return name != nullptr && name[n - 1] == 0 ? reinterpret_cast<const char*>(name) : "";
}

// Reads one command and carries it out. Each case must consume exactly the arguments its writer
// wrote, even when it then does nothing with them, or the next id is read from the wrong place.
// Cases that set the release flag give their bytes back to the writer once the device call is
// over.
void GfxDeviceWorker::ReplayCommand(ThreadedCommandStream& stream)
{
    GfxDevice& device = *m_RealDevice;
    const uint32_t id = Read<uint32_t>(stream);
    bool release = false;
    switch (id)
    {
        case kGfxCmdInvalidateState: device.InvalidateState(); break;
        case kGfxCmdSetMaxBufferedFrames: device.SetMaxBufferedFrames(Read<int32_t>(stream)); break;
        case kGfxCmdClear:
        {
            // Arguments are read into locals first, because C++ does not fix the order in which
            // the arguments of a call are evaluated and the stream has to be read in order.
            const uint32_t flags = Read<uint32_t>(stream);
            const ColorRGBAf color = Read<ColorRGBAf>(stream);
            const float depth = Read<float>(stream);
            const int32_t stencil = Read<int32_t>(stream);
            device.Clear(flags, color, depth, stencil);
            release = true;
            break;
        }
        case kGfxCmdSetUserBackfaceMode: device.SetUserBackfaceMode(Read<uint32_t>(stream) != 0); break;
        case kGfxCmdSetForceCullMode: device.SetForceCullMode(Read<int32_t>(stream)); break;
        case kGfxCmdSetInvertProjectionMatrix: device.SetInvertProjectionMatrix(Read<uint32_t>(stream) != 0); break;
        case kGfxCmdBlendBarrier: device.BlendBarrier(); break;
        case kGfxCmdCreateBlendState:
        {
            // The client allocated the record and filled in its description; the real state is
            // stored into it here. Set commands later in the stream carry the same pointer and
            // find the real state there. The depth, stencil and raster states work alike.
            ClientBlendState* record = Read<ClientBlendState*>(stream);
            record->real = device.CreateBlendState(record->description);
            release = true;
            break;
        }
        case kGfxCmdCreateDepthState:
        {
            ClientDepthState* record = Read<ClientDepthState*>(stream);
            record->real = device.CreateDepthState(record->description);
            release = true;
            break;
        }
        case kGfxCmdCreateStencilState:
        {
            ClientStencilState* record = Read<ClientStencilState*>(stream);
            record->real = device.CreateStencilState(record->description);
            release = true;
            break;
        }
        case kGfxCmdCreateRasterState:
        {
            ClientRasterState* record = Read<ClientRasterState*>(stream);
            record->real = device.CreateRasterState(record->description);
            release = true;
            break;
        }
        case kGfxCmdSetBlendState:
        {
            const ClientBlendState* record = Read<const ClientBlendState*>(stream);
            // The real state is looked up at replay and not when the command was recorded, when it
            // may not have existed yet. A null record passes null on to the device.
            device.SetBlendState(record != nullptr ? record->real : nullptr);
            break;
        }
        case kGfxCmdSetDepthState:
        {
            const ClientDepthState* record = Read<const ClientDepthState*>(stream);
            device.SetDepthState(record != nullptr ? record->real : nullptr);
            break;
        }
        case kGfxCmdSetStencilState:
        {
            const ClientStencilState* record = Read<const ClientStencilState*>(stream);
            const int32_t reference = Read<int32_t>(stream);
            device.SetStencilState(record != nullptr ? record->real : nullptr, reference);
            break;
        }
        case kGfxCmdSetRasterState:
        {
            const ClientRasterState* record = Read<const ClientRasterState*>(stream);
            device.SetRasterState(record != nullptr ? record->real : nullptr);
            break;
        }
        case kGfxCmdSetSRGBWrite: device.SetSRGBWrite(Read<uint32_t>(stream) != 0); break;
        case kGfxCmdSetWorldMatrix: device.SetWorldMatrix(Read<Matrix4x4f>(stream)); break;
        case kGfxCmdSetViewMatrix: device.SetViewMatrix(Read<Matrix4x4f>(stream)); break;
        case kGfxCmdSetProjectionMatrix: device.SetProjectionMatrix(Read<Matrix4x4f>(stream)); break;
        case kGfxCmdUpdateViewProjectionMatrix: device.UpdateViewProjectionMatrix(); break;
        case kGfxCmdSetInvertFrontFace: device.SetInvertFrontFace(Read<uint32_t>(stream) != 0); break;
        case kGfxCmdSetViewport: device.SetViewport(Read<RectInt>(stream)); break;
        case kGfxCmdSetScissorRect: device.SetScissorRect(Read<RectInt>(stream)); break;
        case kGfxCmdDisableScissor: device.DisableScissor(); break;
        case kGfxCmdSetTextures:
        {
            const ShaderType stage = static_cast<ShaderType>(Read<int32_t>(stream));
            const int32_t count = Read<int32_t>(stream);
            // The records are used where they lie in the stream, 12 bytes each, so 3 textures take
            // 36 bytes. The pointer must not be used after the stream releases its data.
            const GfxTextureParam* textures = static_cast<const GfxTextureParam*>(
                stream.GetReadPointer(static_cast<uint32_t>(count) * sizeof(GfxTextureParam), 4));
            device.SetTextures(stage, count, textures);
            break;
        }
        case kGfxCmdSetTextureParams:
        {
            const uint32_t texture = Read<uint32_t>(stream);
            // Six consecutive integers; the first is the texture dimension and the others go to
            // the device in the order they were sent.
            int32_t values[6];
            for (int32_t& v : values)
                v = Read<int32_t>(stream);
            const float mipBias = Read<float>(stream);
            const bool hasMips = Read<uint32_t>(stream) != 0;
            const int32_t colorSpace = Read<int32_t>(stream);
            const int32_t shadowMode = Read<int32_t>(stream);
            device.SetTextureParams(TextureID(texture), static_cast<TextureDimension>(values[0]), values[1], values[2], values[3], values[4],
                                    values[5], mipBias, hasMips, colorSpace, shadowMode);
            release = true;
            break;
        }
        case kGfxCmdApplyShaderProperties:
        case kGfxCmdApplySharedShaderProperties:
        {
            // Either way the command holds a reference, dropped after use.
            const ShaderPropertySheet* sheet = Read<const ShaderPropertySheet*>(stream);
            // Leaves the switch before any use: with no sheet there is no reference to drop
            // either.
            if (sheet == nullptr)
                break;
            if (id == kGfxCmdApplyShaderProperties)
                device.ApplyShaderProperties(*sheet);
            else
                device.ApplySharedShaderProperties(*sheet);
            // Released last, since this may be the final reference. The cast is needed because the
            // stream carries a const pointer while dropping a reference changes the sheet.
            const_cast<ShaderPropertySheet*>(sheet)->Release(sheet->GetMemoryLabel());
            break;
        }
        case kGfxCmdSetShaders:
        {
            // The command starts with six program pointers and then six parameter pointers, one
            // per shader stage. The value blocks follow after all twelve.
            GpuProgram* programs[kShaderTypeCount];
            const GpuProgramParameters* params[kShaderTypeCount];
            for (GpuProgram*& program : programs)
                program = Read<GpuProgram*>(stream);
            for (const GpuProgramParameters*& param : params)
                param = Read<const GpuProgramParameters*>(stream);
            const uint8_t* values[kShaderTypeCount] = {};
            for (int stage = 0; stage < kShaderTypeCount; ++stage)
            {
                // A stage without a program has no length and no values in the stream, so nothing
                // may be read for it.
                if (programs[stage] == nullptr)
                    continue;
                const uint32_t n = Read<uint32_t>(stream);
                // Values are padded to 4 bytes, so a length of 10 takes 12. A length of 0 has no
                // block, and the stage's pointer stays null.
                if (n != 0)
                    values[stage] = static_cast<const uint8_t*>(stream.GetReadPointer(RoundUp4(n), 4));
            }
            // Checked only after the whole command has been read, so a device without this
            // interface reports an error and the stream stays in step.
            if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&device))
                threadable->SetShadersThreadable(programs, params, values);
            else
                ErrorString("GfxDevice: a program switch reached a device that cannot take it on the render thread");
            break;
        }
        case kGfxCmdDestroySubProgram: device.DestroySubProgram(Read<Lumicode::SubProgram*>(stream)); break;
        case kGfxCmdCreateColorSurface:
        case kGfxCmdCreateDepthSurface:
        {
            ClientSurface* record = Read<ClientSurface*>(stream);
            const RenderSurfaceBase description = Read<RenderSurfaceBase>(stream);
            const int32_t format = Read<int32_t>(stream);
            // Only the shared 32 bytes at the front are overwritten; fields that an API device
            // appends after them keep their values. The real surface must exist by now, which the
            // alloc command earlier in the stream sees to.
            std::memcpy(static_cast<void*>(record->real), &description, sizeof(RenderSurfaceBase));
            const bool created = id == kGfxCmdCreateColorSurface ? device.CreateColorSurface(record->real, format)
                                                                 : device.CreateDepthSurface(record->real, format);
            // Only the device's own surface records the failure: the
            // client's record belongs to the main thread.
            if (!created)
                record->real->flags |= kSurfaceCreateNoTexture;
            release = true;
            break;
        }
        case kGfxCmdDestroySurface: device.DestroySurface(RealSurface(Read<ClientSurface*>(stream))); break;
        case kGfxCmdDiscardContents:
        {
            RenderSurfaceHandle real = RealSurface(Read<ClientSurface*>(stream));
            device.DiscardContents(real);
            release = true;
            break;
        }
        case kGfxCmdSetRenderTargets:
        {
            // The setup is a copy out of the stream, so swapping client surfaces for real ones
            // below does not touch anything the client holds.
            RenderSurfaceSetup setup = Read<RenderSurfaceSetup>(stream);
            // Only the slots in use are translated, and at most 8 whatever the count says. With a
            // count of 2, slots 0 and 1 are replaced and the rest stay as they were sent.
            for (int i = 0; i < setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
            {
                setup.color[i] = RealSurface(setup.color[i]);
                // An empty slot means the screen. The back buffer is asked for at replay, because
                // the device knows its current surfaces and the client does not.
                if (setup.color[i] == nullptr)
                    setup.color[i] = device.GetBackBufferColorSurface();
            }
            setup.depth = RealSurface(setup.depth);
            if (setup.depth == nullptr)
                setup.depth = device.GetBackBufferDepthSurface();
            device.SetRenderTargets(setup);
            release = true;
            break;
        }
        case kGfxCmdResolveColorSurface:
        {
            RenderSurfaceBase* source = RealSurface(Read<ClientSurface*>(stream));
            RenderSurfaceBase* destination = RealSurface(Read<ClientSurface*>(stream));
            device.ResolveColorSurface(source, destination);
            release = true;
            break;
        }
        case kGfxCmdSetSurfaceFlags:
        {
            RenderSurfaceBase* surface = RealSurface(Read<ClientSurface*>(stream));
            const uint32_t flags = Read<uint32_t>(stream);
            const uint32_t keep = Read<uint32_t>(stream);
            device.SetSurfaceFlags(surface, flags, keep);
            release = true;
            break;
        }
        case kGfxCmdUploadTexture2D:
        {
            uint32_t v[10];
            for (uint32_t& value : v)
                value = Read<uint32_t>(stream);
            // Word 2 is the size in bytes. Bit 0 of word 7 tells whether the stream holds the
            // pixels or just a pointer to them.
            const uint8_t* data = ReadDataBlock(stream, v[2], (v[7] & 1) != 0);
            device.UploadTexture2D(TextureID(v[0]), static_cast<TextureDimension>(v[1]), data, v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
            release = true;
            // Texture uploads can make the scratch buffer very large. Clearing alone would keep
            // the memory, so it is shrunk as well; this must follow the upload, which may read
            // from the buffer.
            m_Scratch.clear();
            m_Scratch.shrink_to_fit();
            break;
        }
        case kGfxCmdDeleteTexture: device.DeleteTexture(TextureID(Read<uint32_t>(stream))); break;
        case kGfxCmdSetTextureName:
        {
            const TextureID texture(Read<uint32_t>(stream));
            device.SetTextureName(texture, ReadDebugName(stream, false));
            release = true;
            break;
        }
        case kGfxCmdSetRenderSurfaceName:
        {
            RenderSurfaceBase* surface = RealSurface(Read<ClientSurface*>(stream));
            device.SetRenderSurfaceName(surface, ReadDebugName(stream, true));
            release = true;
            break;
        }
        case kGfxCmdSetBufferName:
        {
            GfxBuffer* buffer = RealBuffer(Read<GfxBuffer*>(stream));
            device.SetBufferName(buffer, ReadDebugName(stream, true));
            release = true;
            break;
        }
        case kGfxCmdSetGpuProgramName:
        {
            GpuProgram* program = Read<GpuProgram*>(stream);
            device.SetGpuProgramName(program, ReadDebugName(stream, true));
            release = true;
            break;
        }
        case kGfxCmdBeginFrame: device.BeginFrame(); break;
        case kGfxCmdEndFrame: device.EndFrame(); break;
        case kGfxCmdPresentFrame:
        {
            // The header packs two flags. Bit 8 says that one more integer follows, and bit 0 that
            // someone waits for the present. So 0x101 reads the integer and signals, while 0x001
            // calls PresentFrameImpl and signals.
            const uint32_t header = Read<uint32_t>(stream);
            Read<uint32_t>(stream); // present count
            if ((header >> 8) & 1)
                device.PresentFrame(Read<int32_t>(stream));
            else
                device.PresentFrameImpl();
            if (header & 1)
                m_PresentSemaphore.Signal();
            release = true;
            break;
        }
        case kGfxCmdFlushCommands: device.FlushCommands(); release = true; break;
        case kGfxCmdFinishCommands:
            // Signals after the device has finished, so a thread woken by the reply knows the work
            // before this command is done.
            device.FinishCommands();
            m_ReplySemaphore.Signal();
            break;
        case kGfxCmdInsertCPUFence:
        {
            // Releases the stream's data before the fence is counted as passed.
            stream.ReadReleaseData();
            uint32_t next = m_PassedFence.load(std::memory_order_relaxed) + 1;
            // Zero is skipped when the counter wraps: after 0xFFFFFFFF comes 1. The stored fence
            // is therefore never 0 once one has passed.
            if (next == 0)
                next = 1;
            // The release order makes everything replayed before the fence visible to a thread
            // that reads the counter with acquire order. The count is stored before the signal, so
            // a woken waiter finds the new value.
            m_PassedFence.store(next, std::memory_order_release);
            m_FenceSemaphore.Signal();
            break;
        }
        case kGfxCmdImmediateVertex:
        case kGfxCmdImmediateNormal:
        case kGfxCmdImmediateTexCoordAll:
        {
            // Declarators in one declaration are evaluated from left to right, so x, y and z come
            // off the stream in that order. Putting the reads inside the call would lose that
            // guarantee.
            const float x = Read<float>(stream), y = Read<float>(stream), z = Read<float>(stream);
            if (id == kGfxCmdImmediateVertex)
                device.ImmediateVertex(x, y, z);
            else if (id == kGfxCmdImmediateNormal)
                device.ImmediateNormal(x, y, z);
            else
                device.ImmediateTexCoordAll(x, y, z);
            release = true;
            break;
        }
        case kGfxCmdImmediateColor:
        {
            const float r = Read<float>(stream), g = Read<float>(stream), b = Read<float>(stream), a = Read<float>(stream);
            device.ImmediateColor(r, g, b, a);
            release = true;
            break;
        }
        case kGfxCmdImmediateTexCoord:
        {
            const int32_t unit = Read<int32_t>(stream);
            const float x = Read<float>(stream), y = Read<float>(stream), z = Read<float>(stream);
            device.ImmediateTexCoord(unit, x, y, z);
            release = true;
            break;
        }
        case kGfxCmdImmediateBegin:
        {
            const GfxPrimitiveType type = static_cast<GfxPrimitiveType>(Read<int32_t>(stream));
            const bool hasMask = Read<uint32_t>(stream) != 0;
            uint32_t mask = 0;
            // The mask word is in the stream only when the flag before it is set. The device gets
            // a pointer to a local, which is valid just for the length of the call.
            if (hasMask)
                mask = Read<uint32_t>(stream);
            device.ImmediateBegin(type, hasMask ? &mask : nullptr);
            break;
        }
        case kGfxCmdImmediateEnd: device.ImmediateEnd(); release = true; break;
        case kGfxCmdCaptureScreenshot:
        {
            int32_t rect[4];
            for (int32_t& v : rect)
                v = Read<int32_t>(stream);
            // Both addresses belong to the client: one receives the pixels and the other the
            // success byte. They have to stay valid until the reply is signalled, and both are
            // written before that.
            uint8_t* pixels = Read<uint8_t*>(stream);
            uint8_t* result = Read<uint8_t*>(stream);
            *result = device.CaptureScreenshot(rect[0], rect[1], rect[2], rect[3], pixels) ? 1 : 0;
            stream.ReadReleaseData();
            m_ReplySemaphore.Signal();
            break;
        }
        case kGfxCmdGrabIntoRenderTexture:
        {
            RenderSurfaceBase* color = RealSurface(Read<ClientSurface*>(stream));
            RenderSurfaceBase* depth = RealSurface(Read<ClientSurface*>(stream));
            int32_t rect[4];
            for (int32_t& v : rect)
                v = Read<int32_t>(stream);
            device.GrabIntoRenderTexture(color, depth, rect[0], rect[1], rect[2], rect[3]);
            release = true;
            break;
        }
        case kGfxCmdSetGlobalDepthBias:
        {
            const float bias = Read<float>(stream), slope = Read<float>(stream);
            device.SetGlobalDepthBias(bias, slope);
            release = true;
            break;
        }
        case kGfxCmdSetWireframe: device.SetWireframe(Read<uint32_t>(stream) != 0); break;
        case kGfxCmdQuit:
            // The loop tests the flag after this command returns, so no further command is read.
            // The reply tells the sender that the quit was reached.
            m_Quit = true;
            m_ReplySemaphore.Signal();
            break;
        case kGfxCmdCreateIndexBuffer:
        case kGfxCmdCreateVertexBuffer:
        {
            GfxBuffer* buffer = Read<GfxBuffer*>(stream);
            // The client already holds this proxy as its buffer; the real one is created here and
            // stored in it. Commands that name the buffer must therefore come later in the stream.
            ThreadedBufferState* proxy = ProxyOf(buffer);
            proxy->real = id == kGfxCmdCreateIndexBuffer ? static_cast<GfxBuffer*>(device.CreateIndexBuffer())
                                                         : static_cast<GfxBuffer*>(device.CreateVertexBuffer());
            break;
        }
        case kGfxCmdCreateGPUSkinPoseBuffer:
        {
            auto* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(Read<GPUSkinPoseBuffer*>(stream));
            if (proxy != nullptr)
                proxy->real = device.CreateGPUSkinPoseBuffer();
            break;
        }
        case kGfxCmdDeleteGPUSkinPoseBuffer:
        {
            auto* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(Read<GPUSkinPoseBuffer*>(stream));
            if (proxy == nullptr)
                break;
            // The real buffer may be missing, but the proxy is deleted either way. Deleting it
            // here and not on the client's side keeps it alive for the earlier commands in the
            // stream that still name it.
            if (proxy->real != nullptr)
                device.DeleteGPUSkinPoseBuffer(proxy->real);
            delete proxy;
            break;
        }
        case kGfxCmdUpdateSkinPoseBuffer:
        {
            GPUSkinPoseBuffer* proxy = Read<GPUSkinPoseBuffer*>(stream);
            const uint32_t count = Read<uint32_t>(stream);
            // The bones are read before the proxy is checked, so the stream moves on even if there
            // is no real buffer to update.
            const uint8_t* bones = ReadDataBlock(stream, size_t(count) * sizeof(Matrix4x4f), false);
            if (GPUSkinPoseBuffer* real = RealPoseBuffer(proxy); real != nullptr && bones != nullptr)
            {
                // The block is only 4-aligned in the stream.
                std::vector<Matrix4x4f> matrices(count);
                std::memcpy(static_cast<void*>(matrices.data()), bones, size_t(count) * sizeof(Matrix4x4f));
                device.UpdateSkinPoseBuffer(real, matrices.data(), static_cast<int>(count));
            }
            break;
        }
        case kGfxCmdSkinOnGPU:
        {
            VertexStreamSource source = Read<VertexStreamSource>(stream);
            VertexBuffer* second = Read<VertexBuffer*>(stream);
            GPUSkinPoseBuffer* pose = Read<GPUSkinPoseBuffer*>(stream);
            VertexBuffer* destination = Read<VertexBuffer*>(stream);
            const int32_t vertexCount = Read<int32_t>(stream);
            const int32_t boneCount = Read<int32_t>(stream);
            const int32_t layout = Read<int32_t>(stream);
            const bool last = Read<uint32_t>(stream) != 0;
            // Translates the proxy inside the local copy of the source; its stride goes to the
            // device as it was sent.
            source.buffer = static_cast<VertexBuffer*>(RealBuffer(source.buffer));
            device.SkinOnGPU(source, static_cast<VertexBuffer*>(RealBuffer(second)), RealPoseBuffer(pose), static_cast<VertexBuffer*>(RealBuffer(destination)),
                             vertexCount, boneCount, layout, last);
            break;
        }
        case kGfxCmdDeleteBuffer:
        {
            GfxBuffer* buffer = Read<GfxBuffer*>(stream);
            ThreadedBufferState* proxy = ProxyOf(buffer);
            // The real buffer goes first, because the proxy holds the only pointer to it used
            // here. The proxy is deleted at replay so that earlier commands could still use it.
            if (proxy->real != nullptr)
                device.DeleteBuffer(proxy->real);
            delete buffer;
            break;
        }
        case kGfxCmdUpdateBuffer:
        {
            GfxBuffer* buffer = Read<GfxBuffer*>(stream);
            ThreadedBufferState* proxy = ProxyOf(buffer);
            const int32_t mode = Read<int32_t>(stream);
            const int32_t usage = Read<int32_t>(stream);
            const uint64_t size = Read<uint64_t>(stream);
            const uint32_t flags = Read<uint32_t>(stream);
            const bool hasData = Read<uint32_t>(stream) != 0;
            // Without data the device gets the size and a null pointer, and no block is read. With
            // data, bit 0 of the flags tells whether the stream carries the bytes or a pointer to
            // them.
            const uint8_t* data = hasData ? ReadDataBlock(stream, size, (flags & 1) != 0) : nullptr;
            device.UpdateBuffer(proxy->real, mode, usage, size, data, flags);
            break;
        }
        case kGfxCmdEndBufferWrite:
        {
            GfxBuffer* buffer = Read<GfxBuffer*>(stream);
            ThreadedBufferState* proxy = ProxyOf(buffer);
            const uint64_t offset = Read<uint64_t>(stream);
            const uint64_t size = Read<uint64_t>(stream);
            // Read before the range check, so a rejected write still leaves the stream at the next
            // command.
            const uint8_t* data = ReadDataBlock(stream, size, false);
            GfxBuffer* real = proxy->real;
            // A missing real buffer counts as 0 bytes, so any offset or size above 0 is refused.
            const uint64_t capacity = real != nullptr ? real->GetBufferSize() : 0;
            // Both values are tested alone before their sum. With a capacity of 100, an offset of
            // 80 and a size of 30 each pass, but 110 does not. A huge size could make the 64-bit
            // sum wrap to a small number, and the single test catches that.
            if (offset > capacity || size > capacity || offset + size > capacity)
            {
                ErrorString("Illegal offset/size in BeginBufferWrite()");
                break;
            }
            // The device's begin and end calls both happen here, around one copy, once the
            // client's bytes have arrived. A null target means there is nowhere to write, and then
            // the write is not ended either.
            if (void* target = device.BeginBufferWrite(real, offset, size))
            {
                if (data != nullptr)
                    std::memcpy(target, data, size);
                device.EndBufferWrite(real, size);
            }
            break;
        }
        case kGfxCmdDrawBuffers:
        {
            GfxBuffer* indexBuffer = RealBuffer(Read<GfxBuffer*>(stream));
            const int32_t streamCount = Read<int32_t>(stream);
            const int32_t rangeCount = Read<int32_t>(stream);
            VertexDeclaration* declaration = Read<VertexDeclaration*>(stream);
            const uint32_t channelMask = Read<uint32_t>(stream);
            VertexStreamSource streams[kShaderChannelCount];
            for (int32_t i = 0; i < streamCount; ++i)
            {
                // Each entry is read even when it is past the 8 slots. With 10 streams, entries 8
                // and 9 are consumed and dropped, so that the ranges behind them are found at the
                // right place.
                VertexStreamSource source = Read<VertexStreamSource>(stream);
                if (i < kShaderChannelCount)
                    streams[i] = {static_cast<VertexBuffer*>(RealBuffer(source.buffer)), source.stride};
            }
            // The ranges are used in place, 32 bytes each, and stay valid until the release at the
            // end of this method, after the draw.
            const DrawBuffersRange* ranges = static_cast<const DrawBuffersRange*>(
                stream.GetReadPointer(static_cast<uint32_t>(rangeCount) * sizeof(DrawBuffersRange), 4));
            device.DrawBuffers(indexBuffer, streams, streamCount < kShaderChannelCount ? streamCount : kShaderChannelCount, ranges, rangeCount,
                               RealDeclaration(declaration, device), channelMask);
            release = true;
            break;
        }
        case kGfxCmdDynamicVBOChunk:
        {
            const uint32_t stride = Read<uint32_t>(stream);
            const uint32_t vertices = Read<uint32_t>(stream);
            const uint32_t indices = Read<uint32_t>(stream);
            const GfxPrimitiveType topology = static_cast<GfxPrimitiveType>(Read<int32_t>(stream));
            // The client's own number for the chunk. Draw commands send the same number, and
            // m_Chunks turns it into the handle that the device gave out.
            const uint64_t clientId = Read<uint64_t>(stream);
            DynamicVBOChunkHandle handle;
            bool reserved = false;
            if (device.IsValidState())
                reserved = device.GetDynamicVBO().GetChunk(stride, vertices, indices, topology, handle);
            // Nothing may be written through a handle that was not granted, so its pointers are
            // cleared before they are handed to the reads below.
            if (!reserved)
                handle.vbPtr = handle.ibPtr = nullptr;
            // Issued whether or not a chunk was reserved, because the vertices are in the stream
            // in both cases. Indices take 2 bytes each, so 6 of them are 12 bytes.
            stream.ReadStreamingData(handle.vbPtr, stride * vertices, 4, kWorkerStreamChunk);
            if (indices != 0)
                stream.ReadStreamingData(handle.ibPtr, indices * 2, 4, kWorkerStreamChunk);
            if (reserved)
            {
                // The chunk is given back after both reads have filled it and before it is entered
                // in the table, so a draw finds finished data.
                device.GetDynamicVBO().ReleaseChunk(handle, vertices, indices);
                // Clearing comes before the insert, so the new chunk survives. Draws that name one
                // of the forgotten chunks find no entry and are skipped.
                if (m_Chunks.size() >= kMaxTrackedChunks)
                    m_Chunks.clear();
                m_Chunks[clientId] = handle;
            }
            release = true;
            break;
        }
        case kGfxCmdDynamicVBODraw:
        {
            const uint32_t needed = Read<uint32_t>(stream);
            const uint32_t provided = Read<uint32_t>(stream);
            VertexDeclaration* declaration = Read<VertexDeclaration*>(stream);
            const uint64_t clientId = Read<uint64_t>(stream);
            const int32_t count = Read<int32_t>(stream);
            const DynamicVBODrawParams* params = static_cast<const DynamicVBODrawParams*>(
                stream.GetReadPointer(static_cast<uint32_t>(count) * sizeof(DynamicVBODrawParams), 4));
            // The arguments have all been read by now, so an unknown chunk or an invalid device
            // state simply skips the draw.
            auto found = m_Chunks.find(clientId);
            if (found != m_Chunks.end() && device.IsValidState())
                device.GetDynamicVBO().DrawChunk(found->second, needed, provided, RealDeclaration(declaration, device), count > 0 ? params : nullptr,
                                                 count);
            release = true;
            break;
        }
        case kGfxCmdDynamicVBONewFrame:
            // Handles from the frame before are forgotten, so a draw after this point must name a
            // chunk that was sent after it.
            m_Chunks.clear();
            device.DynamicVBONewFrame(Read<uint32_t>(stream));
            release = true;
            break;
        case kGfxCmdDisplayListCall:
        {
            ThreadedDisplayList* list = Read<ThreadedDisplayList*>(stream);
            if (list == nullptr)
                break;
            // The call's refreshed shader values go into the list before it runs.
            if (const size_t size = list->GetPatchValueSize())
                list->ReadPatchValues(ReadDataBlock(stream, size, false), size);
            // Called from inside a list: the calling list owns its reference,
            // so this replay takes one of its own for the end to drop.
            if (m_Depth > 0)
                list->Retain();
            // Called from the main stream, the command brings a reference of its own, and that is
            // the one handed over here. The release flag stays off, so the calling stream's bytes
            // are given back by a later command.
            EnterDisplayList(*list);
            break;
        }
        case kGfxCmdDisplayListEnd:
        {
            // An end with no list open has nothing to close, and lowering the depth would make it
            // negative. It is reported like an unknown command.
            if (m_Depth == 0)
            {
                OnUnhandledCommand(m_LastCommand, id, stream);
                break;
            }
            // Lowered first, because the depth is one above the slot in use. At depth 2 it becomes
            // 1, slot 1 is closed and replay goes on in nested stream 0; at depth 1 it goes on in
            // the main stream.
            --m_Depth;
            ThreadedDisplayList* list = m_ExecutingLists[m_Depth];
            m_ExecutingLists[m_Depth] = nullptr;
            m_NestedStreams[m_Depth]->Destroy();
            m_CurrentStream = m_Depth > 0 ? m_NestedStreams[m_Depth - 1] : m_MainStream;
            // Dropped after the nested stream is destroyed, since that stream reads from the
            // list's memory and this may be the last reference. The release flag must stay off
            // here, because the stream passed in may be the one just destroyed.
            list->Release(kMemGfxDevice);
            break;
        }
        case kGfxCmdAddSetPassCall: device.AddSetPassCall(); break;
        case kGfxCmdResetFrameStats: device.ResetFrameStats(); break;
        case kGfxCmdBeginFrameStats: device.BeginFrameStats(); break;
        case kGfxCmdEndFrameStats: device.EndFrameStats(); break;
        case kGfxCmdSaveDrawStats: device.SaveDrawStats(); break;
        case kGfxCmdRestoreDrawStats: device.RestoreDrawStats(); break;
        case kGfxCmdAllocRenderSurface:
        {
            ClientSurface* record = Read<ClientSurface*>(stream);
            const bool color = Read<uint32_t>(stream) != 0;
            // Gives the client's record its real surface. The create commands write into that
            // surface, so this command has to come before them.
            record->real = device.AllocRenderSurface(color);
            release = true;
            break;
        }
        case kGfxCmdDeallocRenderSurface:
        {
            ClientSurface* record = Read<ClientSurface*>(stream);
            device.DeallocRenderSurface(record->real);
            // The record ends its life here, after the real surface is gone, so no later command
            // may name it.
            delete record;
            release = true;
            break;
        }
        case kGfxCmdReleaseThreadOwnership:
            // The command is named from the sender's side: the sender lets go of the device, so
            // this thread takes it. The acquire command below is the mirror image. Both reply only
            // after the handover, so the sender does not go on too early.
            device.AcquireThreadOwnership();
            SetRealGfxDeviceThreadOwnership();
            m_ReplySemaphore.Signal();
            break;
        case kGfxCmdAcquireThreadOwnership:
            device.ReleaseThreadOwnership();
            m_ReplySemaphore.Signal();
            break;
        case kGfxCmdSetComputeBufferData:
        {
            const ComputeBufferID buffer(Read<uint32_t>(stream));
            const uint64_t size = Read<uint64_t>(stream);
            const uint8_t* data = ReadStreamedBlock(stream, size);
            // If the block could not be read, the size passed on is 0 as well, so the device never
            // sees a null pointer with a length.
            device.SetComputeBufferData(buffer, data, data != nullptr ? size : 0);
            break;
        }
        case kGfxCmdGetComputeBufferData:
        {
            const ComputeBufferID buffer(Read<uint32_t>(stream));
            const uint64_t size = Read<uint64_t>(stream);
            void* destination = Read<void*>(stream);
            // Writes straight into the client's memory, which must stay valid until the reply is
            // signalled.
            device.GetComputeBufferData(buffer, destination, size);
            stream.ReadReleaseData();
            m_ReplySemaphore.Signal();
            break;
        }
        case kGfxCmdSetComputeBufferCounterValue:
        {
            const ComputeBufferID buffer(Read<uint32_t>(stream));
            device.SetComputeBufferCounterValue(buffer, Read<uint32_t>(stream));
            break;
        }
        case kGfxCmdCopyComputeBufferCount:
        {
            const ComputeBufferID source(Read<uint32_t>(stream));
            const ComputeBufferID destination(Read<uint32_t>(stream));
            device.CopyComputeBufferCount(source, destination, Read<uint32_t>(stream));
            break;
        }
        case kGfxCmdSetRandomWriteTargetTexture:
        {
            const int32_t index = Read<int32_t>(stream);
            device.SetRandomWriteTargetTexture(index, TextureID(Read<uint32_t>(stream)));
            break;
        }
        case kGfxCmdSetRandomWriteTargetBuffer:
        {
            const int32_t index = Read<int32_t>(stream);
            device.SetRandomWriteTargetBuffer(index, ComputeBufferID(Read<uint32_t>(stream)));
            break;
        }
        case kGfxCmdClearRandomWriteTargets: device.ClearRandomWriteTargets(); break;
        case kGfxCmdCreateComputeProgram:
        {
            ClientComputeProgramCell* cell = Read<ClientComputeProgramCell*>(stream);
            const uint64_t size = Read<uint64_t>(stream);
            const uint8_t* code = ReadStreamedBlock(stream, size);
            // The cell is filled even when the code could not be read; the device then gets a null
            // pointer and size 0. Later commands reach the program through the cell.
            cell->real = device.CreateComputeProgram(code, code != nullptr ? size : 0);
            break;
        }
        case kGfxCmdDestroyComputeProgram:
        {
            ClientComputeProgramCell* cell = Read<ClientComputeProgramCell*>(stream);
            if (cell == nullptr)
                break;
            // The cell is deleted after the program, at this point in the stream, so commands
            // recorded earlier could still look the program up.
            device.DestroyComputeProgram(cell->real);
            delete cell;
            break;
        }
        case kGfxCmdReflectComputeProgram:
        {
            const ComputeProgramHandle program = RealComputeProgram(ComputeProgramHandle{Read<void*>(stream)});
            ComputeShaderKernel* kernel = Read<ComputeShaderKernel*>(stream);
            ComputeShaderParameterList* first = Read<ComputeShaderParameterList*>(stream);
            ComputeShaderParameterList* second = Read<ComputeShaderParameterList*>(stream);
            // Sent as 64 bits, of which the low 8 are kept: 0x1FF becomes 0xFF.
            const uint32_t flags = static_cast<uint32_t>(Read<uint64_t>(stream) & 0xFFu);
            if (kernel != nullptr)
                device.ReflectComputeProgram(program, *kernel, first, second, flags);
            // Signals even when there was no kernel to fill in, or the waiting thread would never
            // wake.
            m_ReplySemaphore.Signal();
            break;
        }
        case kGfxCmdCreateComputeConstantBuffers:
        {
            // In groups of the worker's array size: each buffer stands alone.
            uint32_t remaining = Read<uint32_t>(stream);
            while (remaining > 0)
            {
                // A total of 40 is handled as groups of 16, 16 and 8, which keeps the arrays on
                // the stack at a fixed size.
                const uint32_t count = std::min<uint32_t>(remaining, kComputeEntries);
                ClientConstantBufferCell* cells[kComputeEntries];
                uint32_t sizes[kComputeEntries];
                ConstantBufferHandle handles[kComputeEntries] = {};
                for (uint32_t i = 0; i < count; ++i)
                {
                    cells[i] = Read<ClientConstantBufferCell*>(stream);
                    // A null cell keeps its place in the group with size 0, so that handles and
                    // cells still match by index. Its handle is not stored below.
                    sizes[i] = cells[i] != nullptr ? cells[i]->size : 0;
                }
                device.CreateComputeConstantBuffers(count, sizes, handles);
                for (uint32_t i = 0; i < count; ++i)
                {
                    if (cells[i] != nullptr)
                        cells[i]->real = handles[i];
                }
                remaining -= count;
            }
            release = true;
            break;
        }
        case kGfxCmdDestroyComputeConstantBuffers:
        {
            uint32_t remaining = Read<uint32_t>(stream);
            while (remaining > 0)
            {
                const uint32_t count = std::min<uint32_t>(remaining, kComputeEntries);
                ConstantBufferHandle handles[kComputeEntries] = {};
                for (uint32_t i = 0; i < count; ++i)
                {
                    ClientConstantBufferCell* cell = Read<ClientConstantBufferCell*>(stream);
                    // A null cell leaves an empty handle in its slot. The count passed to the
                    // device still includes it.
                    if (cell == nullptr)
                        continue;
                    // The handle is copied out before the cell is deleted, because the device call
                    // comes after the whole group has been read.
                    handles[i] = cell->real;
                    delete cell;
                }
                device.DestroyComputeConstantBuffers(count, handles);
                remaining -= count;
            }
            release = true;
            break;
        }
        case kGfxCmdCreateComputeBuffer:
        {
            const ComputeBufferID buffer(Read<uint32_t>(stream));
            const uint64_t count = Read<uint64_t>(stream);
            const uint64_t stride = Read<uint64_t>(stream);
            device.CreateComputeBuffer(buffer, count, stride, Read<uint32_t>(stream));
            break;
        }
        case kGfxCmdDestroyComputeBuffer: device.DestroyComputeBuffer(ComputeBufferID(Read<uint32_t>(stream))); break;
        case kGfxCmdUpdateComputeConstantBuffers:
        {
            const uint32_t count = Read<uint32_t>(stream);
            const uint32_t dirtyMask = Read<uint32_t>(stream);
            ConstantBufferHandle handles[kComputeEntries] = {};
            uint32_t sizes[kComputeEntries] = {};
            uint32_t offsets[kComputeEntries] = {};
            int32_t bindPoints[kComputeEntries] = {};
            for (uint32_t i = 0; i < count; ++i)
            {
                const ConstantBufferHandle handle = RealConstantBuffer(ConstantBufferHandle{Read<void*>(stream)});
                const uint32_t size = Read<uint32_t>(stream);
                const uint32_t offset = Read<uint32_t>(stream);
                const int32_t bindPoint = Read<int32_t>(stream);
                // All entries are read, but only the first 16 are kept. With a count of 20, the
                // last 4 are consumed and dropped, and the size and data behind them are then read
                // from the right place.
                if (i >= kComputeEntries)
                    continue;
                handles[i] = handle;
                sizes[i] = size;
                offsets[i] = offset;
                bindPoints[i] = bindPoint;
            }
            const uint64_t size = Read<uint64_t>(stream);
            const uint8_t* data = ReadStreamedBlock(stream, size);
            if (count > kComputeEntries)
                ErrorString(Format("GfxDevice: a compute update names %u constant buffers; the render thread takes %u", count, kComputeEntries));
            // The count is cut to the array size, while the mask and the data block are passed on
            // as they were sent.
            device.UpdateComputeConstantBuffers(std::min<uint32_t>(count, kComputeEntries), handles, dirtyMask, data, sizes, offsets, bindPoints);
            release = true;
            break;
        }
        case kGfxCmdSetComputeProgram: device.SetComputeProgram(RealComputeProgram(ComputeProgramHandle{Read<void*>(stream)})); break;
        case kGfxCmdUpdateComputeResources:
        {
            ComputeTextureBinding textures[kComputeEntries];
            uint32_t samplers[kComputeEntries] = {};
            ComputeBufferBinding buffers[kComputeEntries];
            ComputeTextureBinding images[kComputeEntries];
            // A count, then its entries; the first kComputeEntries are kept.
            auto readEntries = [this, &stream](auto& entries, auto readOne) {
                const uint32_t count = Read<uint32_t>(stream);
                for (uint32_t i = 0; i < count; ++i)
                {
                    // Reads the entry before testing the index, so surplus entries still leave the
                    // stream.
                    const auto entry = readOne();
                    if (i < kComputeEntries)
                        entries[i] = entry;
                }
                // Returns the count as sent, not the number kept, so the caller can tell that some
                // were dropped.
                return count;
            };
            auto readTexture = [this, &stream](int extraWords) {
                ComputeTextureBinding binding;
                binding.texture = TextureID(Read<uint32_t>(stream));
                binding.bindPoint = Read<int32_t>(stream);
                // Textures and images share this reader but differ in length: a texture entry has
                // 1 word after its bind point and an image entry has 4. Those words are read and
                // dropped, so the entries take 3 and 6 words.
                for (int word = 0; word < extraWords; ++word)
                    Read<uint32_t>(stream);
                return binding;
            };
            // The four kinds must be read in this order: textures, samplers, buffers, images.
            // Separate statements fix it, which arguments of a single call would not.
            const uint32_t textureCount = readEntries(textures, [&] { return readTexture(1); });
            const uint32_t samplerCount = readEntries(samplers, [&] { return Read<uint32_t>(stream); });
            const uint32_t bufferCount = readEntries(buffers, [&] {
                ComputeBufferBinding binding;
                binding.buffer = ComputeBufferID(Read<uint32_t>(stream));
                binding.bindPoint = Read<int32_t>(stream);
                binding.counterBindPoint = Read<int32_t>(stream);
                binding.counterOffset = Read<int32_t>(stream);
                return binding;
            });
            const uint32_t imageCount = readEntries(images, [&] { return readTexture(4); });
            // One report covers all four kinds, and the call below still goes ahead with at most
            // 16 of each.
            if (std::max({textureCount, samplerCount, bufferCount, imageCount}) > kComputeEntries)
                ErrorString(Format("GfxDevice: a compute dispatch binds more than %u resources of one kind; the render thread takes %u", kComputeEntries,
                                   kComputeEntries));
            device.UpdateComputeResources(std::min(textureCount, kComputeEntries), textures, std::min(samplerCount, kComputeEntries), samplers,
                                          std::min(bufferCount, kComputeEntries), buffers, std::min(imageCount, kComputeEntries), images);
            release = true;
            break;
        }
        case kGfxCmdDispatchComputeProgram:
        {
            // The stream carries the client's cell as an untyped pointer. It is turned into the
            // real program at replay, so the program must have been created earlier in the stream.
            const ComputeProgramHandle program = RealComputeProgram(ComputeProgramHandle{Read<void*>(stream)});
            const uint32_t x = Read<uint32_t>(stream), y = Read<uint32_t>(stream), z = Read<uint32_t>(stream);
            device.DispatchComputeProgram(program, x, y, z);
            break;
        }
        case kGfxCmdDispatchComputeProgramIndirect:
        {
            const ComputeProgramHandle program = RealComputeProgram(ComputeProgramHandle{Read<void*>(stream)});
            const ComputeBufferID arguments(Read<uint32_t>(stream));
            device.DispatchComputeProgramIndirect(program, arguments, Read<uint32_t>(stream));
            break;
        }
        case kGfxCmdDrawNullGeometry:
        {
            const GfxPrimitiveType topology = static_cast<GfxPrimitiveType>(Read<uint32_t>(stream));
            const int32_t vertexCount = Read<int32_t>(stream);
            // Just one read is left inside the call, so the order of the arguments does not
            // matter. The other draw commands below follow the same pattern.
            device.DrawNullGeometry(topology, vertexCount, Read<int32_t>(stream));
            break;
        }
        case kGfxCmdDrawNullGeometryIndirect:
        {
            const GfxPrimitiveType topology = static_cast<GfxPrimitiveType>(Read<uint32_t>(stream));
            const ComputeBufferID arguments(Read<uint32_t>(stream));
            device.DrawNullGeometryIndirect(topology, arguments, Read<uint32_t>(stream));
            break;
        }
        case kGfxCmdDrawIndexedNullGeometry:
        {
            const GfxPrimitiveType topology = static_cast<GfxPrimitiveType>(Read<uint32_t>(stream));
            GfxBuffer* indexBuffer = RealBuffer(Read<GfxBuffer*>(stream));
            const int32_t indexCount = Read<int32_t>(stream);
            const int32_t instanceCount = Read<int32_t>(stream);
            device.DrawIndexedNullGeometry(topology, indexBuffer, indexCount, instanceCount, Read<int32_t>(stream));
            break;
        }
        case kGfxCmdDrawIndexedNullGeometryIndirect:
        {
            const GfxPrimitiveType topology = static_cast<GfxPrimitiveType>(Read<uint32_t>(stream));
            GfxBuffer* indexBuffer = RealBuffer(Read<GfxBuffer*>(stream));
            const ComputeBufferID arguments(Read<uint32_t>(stream));
            device.DrawIndexedNullGeometryIndirect(topology, indexBuffer, arguments, Read<uint32_t>(stream));
            break;
        }
        default:
            OnUnhandledCommand(m_LastCommand, id, stream);
            break;
    }
    // Runs after the device call, because cases may have passed it pointers into the stream. Once
    // released, those bytes can be overwritten by the writer.
    if (release)
        stream.ReadReleaseData();
    // Recorded last, so that while a command runs this still names the one before it, as the
    // report for an unknown id needs.
    m_LastCommand = id;
}
