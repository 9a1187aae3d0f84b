// The Metal device's programs, shader constants, draw calls, index, vertex
// and compute buffers.
#include <algorithm>
#include <climits>
#include <cmath>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/HalfFloat.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/ComputeBindings.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/shaders/lumicode/LumicodeProgram.h"

namespace
{
// Returns a times b, in that order, and leaves both inputs unchanged. BeforeDrawCall relies on the
// order for projection times world-view.
Matrix4x4f MetalProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r(a);
    r *= b;
    return r;
}

// Writes count values of a parameter of the given type; answers the bytes written.
size_t WriteConverted(uint8_t* out, const float* values, uint32_t count, int32_t type)
{
    // The type codes must agree with TypeSize, from which WriteStageValues takes its stride and
    // bounds check: 1 is int32, 2 a one-byte bool, 3 a half, 4 an int16, and other values are
    // copied as 32-bit floats.
    switch (type)
    {
        case 1:
            for (uint32_t i = 0; i < count; ++i)
            {
                // The upper bound is the largest float below 2^31; 2147483647 would round up to
                // 2^31 as a float and overflow the cast. So 3.7 gives 3, 1e12 gives 2147483520,
                // and NaN or infinity gives 0.
                const int32_t v = std::isfinite(values[i]) ? int32_t(std::clamp(values[i], -2147483648.0f, 2147483520.0f)) : 0;
                std::memcpy(out + i * 4, &v, 4);
            }
            return size_t(count) * 4;
        case 2:
            // Only zero, of either sign, becomes 0; NaN compares unequal to zero and so becomes 1.
            for (uint32_t i = 0; i < count; ++i)
                out[i] = values[i] != 0.0f ? 1 : 0;
            return count;
        case 3:
            for (uint32_t i = 0; i < count; ++i)
            {
                const uint16_t h = FloatToHalf(values[i]);
                std::memcpy(out + i * 2, &h, 2);
            }
            return size_t(count) * 2;
        case 4:
            for (uint32_t i = 0; i < count; ++i)
            {
                // Both limits are exact as floats, so the full int16 range is usable: 40000 gives
                // 32767, -2.9 gives -2 and NaN gives 0.
                const int16_t v = std::isfinite(values[i]) ? int16_t(std::clamp(values[i], -32768.0f, 32767.0f)) : 0;
                std::memcpy(out + i * 2, &v, 2);
            }
            return size_t(count) * 2;
        default:
            std::memcpy(out, values, size_t(count) * 4);
            return size_t(count) * 4;
    }
}

// Bytes one component takes in the constant buffer, not in the value stream, where it arrives as a
// float. Four halves take 4 * 2 = 8 bytes.
size_t TypeSize(int32_t type) { return type == 2 ? 1 : (type == 3 || type == 4 ? 2 : 4); }

// Reads one word and moves the caller's pointer past it. The memcpy lets the word start at an
// unaligned address. The caller must know that four more bytes are there; WriteStageValues knows
// it from the stream's counts and end marks.
uint32_t DrawMetalReadWord(const uint8_t*& pos)
{
    uint32_t v;
    std::memcpy(&v, pos, 4);
    pos += 4;
    return v;
}

// An unknown topology gives ~0u, which callers test before they encode a draw. Zero could not
// serve as that mark, because it is a real primitive type in Metal (points).
uint32_t MetalPrimitiveOf(int32_t topology)
{
    switch (topology)
    {
        case kPrimitiveTriangles: return mtl::PrimitiveTypeTriangle;
        case kPrimitiveTriangleStrip: return mtl::PrimitiveTypeTriangleStrip;
        case kPrimitiveQuads: return mtl::PrimitiveTypeTriangle;
        case kPrimitiveLines: return mtl::PrimitiveTypeLine;
        case kPrimitiveLineStrip: return mtl::PrimitiveTypeLineStrip;
        case kPrimitivePoints: return mtl::PrimitiveTypePoint;
    }
    return ~0u;
}

// Feeds the draw statistics, not the encoder. Each strip vertex after the first ones adds a
// primitive: 5 vertices make 3 strip triangles or 4 strip lines. The tests on n keep short strips
// at 0 instead of wrapping below zero.
uint32_t MetalPrimitiveCount(uint32_t n, int32_t topology)
{
    switch (topology)
    {
        case kPrimitiveTriangles: return n / 3;
        case kPrimitiveTriangleStrip: return n > 2 ? n - 2 : 0;
        case kPrimitiveQuads: return (n / 4) * 2;
        case kPrimitiveLines: return n / 2;
        case kPrimitiveLineStrip: return n > 1 ? n - 1 : 0;
        case kPrimitivePoints: return n;
    }
    return 0;
}

// Index and vertex buffers: shared memory, four copies for buffers that are
// rewritten every frame so the GPU never reads a copy being written.
template<class Base>
class BufferMetalImpl : public Base
{
public:
    // One of the up to four storages of a buffer. The Metal buffer is shared, so replacing it here
    // does not free it while another owner still holds it.
    struct Copy
    {
        std::shared_ptr<mtl::Buffer> buffer;
        // The range handed out by BeginBufferWrite; both fields are -1 while no write is open.
        int64_t mappedOffset = -1;
        int64_t mappedSize = -1;
        // The frame in which the copy last became the current one for a write. BeginBufferWrite
        // compares it with the last completed frame to see whether the GPU may still read the
        // copy.
        int32_t lastUse = 0;
    };
    Copy copies[4];
    bool dynamic = false;
    // The copy that draws bind and writes go to. It stays 0 unless the buffer is dynamic, since
    // only copy 0 is filled then.
    int32_t current = 0;
    // The frame in which current last moved on, so that several writes in one frame share one
    // copy.
    int32_t advancedFrame = -1;
    // The mode given to the latest UpdateBuffer; storage is refilled in place only if the next
    // call brings the same one.
    int32_t usageMode = 0;
};
typedef BufferMetalImpl<IndexBuffer> IndexBufferMetal;
typedef BufferMetalImpl<VertexBuffer> VertexBufferMetal;

// Both instances share one layout; only the base differs.
BufferMetalImpl<VertexBuffer>::Copy* CopiesOf(GfxBuffer* buffer, bool*& dynamic, int32_t*& current, int32_t*& advanced, int32_t*& usage)
{
    // Kind 1 is an index buffer, and the rest are taken as vertex buffers. The out parameters
    // point into the object itself, so callers change its state through them, and they hold only
    // as long as the buffer lives.
    if (buffer->GetKind() == 1)
    {
        IndexBufferMetal* b = static_cast<IndexBufferMetal*>(buffer);
        dynamic = &b->dynamic, current = &b->current, advanced = &b->advancedFrame, usage = &b->usageMode;
        return reinterpret_cast<BufferMetalImpl<VertexBuffer>::Copy*>(b->copies);
    }
    VertexBufferMetal* b = static_cast<VertexBufferMetal*>(buffer);
    dynamic = &b->dynamic, current = &b->current, advanced = &b->advancedFrame, usage = &b->usageMode;
    return b->copies;
}

// Null both for a null buffer and for one that UpdateBuffer has not given storage, so callers need
// a single test. The current copy can change with each BeginBufferWrite, so ask again for every
// draw instead of keeping the result.
std::shared_ptr<mtl::Buffer> CurrentMetalBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    bool* dynamic;
    int32_t *current, *advanced, *usage;
    auto* copies = CopiesOf(buffer, dynamic, current, advanced, usage);
    return copies[*current].buffer;
}

// The attribute and buffer indices must match what EnsureClearShader sets up: position at
// attribute 0, colour at attribute 1, the matrix in buffer 0. The position's w is not read but
// taken as 1, which is why the last matrix column is added unscaled. Both entry points share this
// text, and it is compiled once for each of them.
const char* const kClearSource =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct Globals_Type { float4x4 glstate_matrix_mvp; };\n"
    "struct Mtl_VertexIn { float4 POSITION0 [[ attribute(0) ]]; half4 COLOR0 [[ attribute(1) ]]; };\n"
    "struct Mtl_VertexOut { float4 mtl_Position [[ position ]]; half4 COLOR0 [[ user(COLOR0) ]]; };\n"
    "vertex Mtl_VertexOut mtlClearVertexShader(constant Globals_Type& Globals [[ buffer(0) ]], Mtl_VertexIn input [[ stage_in ]])\n"
    "{\n"
    "    Mtl_VertexOut output;\n"
    "    output.mtl_Position = Globals.glstate_matrix_mvp[0] * input.POSITION0.x + Globals.glstate_matrix_mvp[1] * input.POSITION0.y +\n"
    "                          Globals.glstate_matrix_mvp[2] * input.POSITION0.z + Globals.glstate_matrix_mvp[3];\n"
    "    output.COLOR0 = input.COLOR0;\n"
    "    return output;\n"
    "}\n"
    "struct Mtl_FragmentOut { half4 SV_Target0 [[ color(0) ]]; };\n"
    "fragment Mtl_FragmentOut mtlClearFragmentShader(Mtl_VertexOut input [[ stage_in ]])\n"
    "{\n"
    "    Mtl_FragmentOut output;\n"
    "    output.SV_Target0 = input.COLOR0;\n"
    "    return output;\n"
    "}\n";
} // namespace

// ---- Programs ------------------------------------------------------------------------------

std::shared_ptr<mtl::Library> CompileMetalLibrary(mtl::Device& device, const char* source, size_t length)
{
    mtl::CompileOptions options;
    options.fastMathEnabled = true;
    mtl::Error error;
    // The source comes with a length and need not end in a NUL; the copy also gives the log below
    // a terminated string.
    const std::string text(source, length);
    std::shared_ptr<mtl::Library> library = device.newLibraryWithSource(text, options, &error);
    // Metal also reports warnings through the error object, so a message does not mean failure. It
    // is logged, and the library is returned whenever there is one; callers test the library, not
    // the message.
    if (!library || !error.localizedDescription.empty())
    {
        ErrorString(Format("%s\n%s\n\n", error.localizedDescription.empty() ? "<unknown>" : error.localizedDescription.c_str(),
                           error.localizedFailureReason.c_str()));
        PrintConsole("%s\n", text.c_str());
    }
    return library;
}

bool GpuProgramMetal::CreateFromSourceForStage(int stage, const char* source, size_t length, const char* entryName)
{
    // Stage 1 is the vertex stage; every other number is taken as the fragment stage, 2.
    m_Stage = stage == 1 ? 1 : 2;
    m_Kind = m_Stage;
    // The cast yields null when no device exists yet or the real one is not a Metal device. The
    // shell's hook is then asked for a Metal device, so a program can be compiled before the
    // graphics device is there.
    GfxDeviceMetal* device = dynamic_cast<GfxDeviceMetal*>(IsGfxDeviceCreated() ? &GetRealGfxDevice() : nullptr);
    mtl::Device* metal = device != nullptr ? &device->Device() : (GetMetalShellHooks().metalDevice != nullptr ? GetMetalShellHooks().metalDevice() : nullptr);
    std::shared_ptr<mtl::Library> library = metal != nullptr ? CompileMetalLibrary(*metal, source, length) : nullptr;
    if (library)
    {
        m_Function = library->newFunctionWithName(entryName);
        if (!m_Function)
            ErrorString(Format("Metal: Failed to get shader entry point '%s'\n", entryName));
    }
    // Reached by each failure alike: no Metal device, source that does not compile, or an entry
    // point that is missing. The object stays valid but holds no function.
    if (!m_Function)
        m_NotSupported = true;
    return m_Function != nullptr;
}

bool GpuProgramMetal::CreateFromSource(int programType, const char* entryName, const char* source, size_t length)
{
    return CreateFromSourceForStage(programType == 23 ? 1 : 2, source, length, entryName);
}

GpuProgram* CreateGpuProgramMetal(int programType, const GpuProgramSource& source)
{
    GpuProgramMetal* program = new GpuProgramMetal();
    program->m_Stage = program->m_Kind = programType == 23 ? 1 : 2;
    program->m_ProgramValue = 2;
    // {source offset d, NUL-terminated entry name from byte 4, source from d}:
    // an offset outside the blob, or a name that does not end before the
    // source, leaves the program without a function.
    if (source.data == nullptr || source.size < 5)
        return program;
    uint32_t d;
    std::memcpy(&d, source.data, 4);
    // The offset counts from the start of the blob. With the name "main", bytes 4 to 7 hold the
    // name and byte 8 its NUL, so the source can start at 9 at the earliest, and the search below
    // covers d - 4 = 5 bytes.
    if (d >= source.size || d <= 4)
        return program;
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(source.data + 4, 0, d - 4));
    if (nul == nullptr)
    {
        ErrorString("Metal: a program's entry point name is not terminated");
        return program;
    }
    const char* entry = reinterpret_cast<const char*>(source.data + 4);
    program->CreateFromSource(programType, entry, reinterpret_cast<const char*>(source.data + d), source.size - d);
    return program;
}

void GfxDeviceMetal::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (GpuProgramMetal* p = dynamic_cast<GpuProgramMetal*>(program); p != nullptr && name != nullptr)
        p->m_Name = name;
}

void GfxDeviceMetal::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // Pipelines are keyed by the address of their programs, so these entries must go before the
    // delete. A later program placed at the same address would otherwise find a pipeline built
    // from the old functions.
    for (auto it = m_Pipelines.begin(); it != m_Pipelines.end();)
    {
        if (it->first.vertex == program || it->first.fragment == program)
            it = m_Pipelines.erase(it);
        else
            ++it;
    }
    // The program may still be set on a stage. Program and parameters are cleared together, since
    // the constant and draw code skips a stage when either is null.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        if (m_Programs[stage] == program)
            m_Programs[stage] = nullptr, m_Params[stage] = nullptr;
    delete program;
}

void GfxDeviceMetal::DestroySubProgram(Lumicode::SubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    // On the render thread the main device is the client, which would wait
    // for this very thread: the program is destroyed here, directly.
    DestroyGpuProgram(subProgram->ReleaseGpuProgram());
    Lumicode::DeleteSubProgram(subProgram);
}

bool GfxDeviceMetal::IsShaderActive(ShaderType stage) const
{
    return stage >= 0 && stage < kShaderTypeCount && m_Programs[stage] != nullptr;
}

// ---- Compute programs ------------------------------------------------------------------------

ComputeProgramHandle GfxDeviceMetal::CreateComputeProgram(const uint8_t* code, size_t length)
{
    if (!GetGraphicsCaps().supportsComputeShaders)
        return ComputeProgramHandle();
    // Source text, then the threadgroup size as three int32.
    if (code == nullptr || length <= 12)
    {
        ErrorString("Metal: Failed to create compute library\n");
        return ComputeProgramHandle();
    }
    // In a blob of 1012 bytes the source is the first 1000, and the three int32 start at byte
    // 1000. They are copied out because that position need not be aligned.
    const size_t sourceLength = length - 12;
    int32_t threads[3];
    std::memcpy(threads, code + sourceLength, sizeof threads);
    std::shared_ptr<mtl::Library> library = CompileMetalLibrary(m_Device, reinterpret_cast<const char*>(code), sourceLength);
    if (!library)
    {
        ErrorString("Metal: Failed to create compute library\n");
        return ComputeProgramHandle();
    }
    std::shared_ptr<mtl::Function> function = library->newFunctionWithName("computeMain");
    if (!function)
    {
        ErrorString("Metal: Failed to get shader entry point\n");
        return ComputeProgramHandle();
    }
    // The lookup adds an empty entry when the function has none, and cached refers to the entry
    // itself. Each failure below therefore erases it again, or the map would keep a null or
    // rejected pipeline; cached must not be touched after that.
    std::shared_ptr<mtl::ComputePipelineState>& cached = m_ComputePipelines[function.get()];
    if (!cached)
    {
        mtl::ComputePipelineDescriptor descriptor;
        descriptor.computeFunction = function;
        mtl::Error error;
        cached = m_Device.newComputePipelineStateWithDescriptor(descriptor, &error);
        if (!cached)
        {
            ErrorString(Format("Metal: Error creating compute pipeline state: %s\n%s\n", error.localizedDescription.c_str(), error.localizedFailureReason.c_str()));
            m_ComputePipelines.erase(function.get());
            return ComputeProgramHandle();
        }
    }
    const int64_t total = int64_t(threads[0]) * threads[1] * threads[2];
    const int64_t limit = cached->maxTotalThreadsPerThreadgroup;
    // The limit test below would miss these: a zero makes the product 0, and two negative sizes
    // cancel out, as -8 x -8 x 1 gives 64.
    if (threads[0] < 1 || threads[1] < 1 || threads[2] < 1)
    {
        ErrorString(Format("Metal: Compute shader has an empty threadgroup (%d x %d x %d)\n", int(threads[0]), int(threads[1]), int(threads[2])));
        m_ComputePipelines.erase(function.get());
        return ComputeProgramHandle();
    }
    if (total > limit)
    {
        ErrorString(Format("Metal: Compute shader has %d threads in a threadgroup which is more than the supported max of %d in this device\n",
                           int(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX)), int(limit)));
        m_ComputePipelines.erase(function.get());
        return ComputeProgramHandle();
    }
    ComputeProgramMetal* program = new ComputeProgramMetal();
    program->pipeline = cached;
    for (int i = 0; i < 3; ++i)
        program->threads[i] = uint32_t(threads[i]);
    ComputeProgramHandle handle;
    handle.object = program;
    return handle;
}

void GfxDeviceMetal::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    ComputeProgramMetal* program = static_cast<ComputeProgramMetal*>(handle.object);
    if (program == nullptr)
        return;
    // The map is keyed by function, so the entry is found through the pipeline it shares with the
    // program.
    for (auto it = m_ComputePipelines.begin(); it != m_ComputePipelines.end();)
        it = it->second == program->pipeline ? m_ComputePipelines.erase(it) : std::next(it);
    if (m_ComputeProgram == program)
        m_ComputeProgram = nullptr;
    // This is a bare address used for comparison. If it stayed, a new pipeline at the same address
    // would look as if it were already set, and UpdateComputeResources would not set it.
    if (m_LastComputePipeline == program->pipeline.get())
        m_LastComputePipeline = nullptr;
    delete program;
    // The caller's handle is cleared too, so destroying it a second time does nothing.
    handle.object = nullptr;
}

// Opens the encoder that the constant, resource and dispatch calls need; before this they bind and
// run nothing. A dispatch closes the encoder and forgets the program, so each dispatch needs its
// own SetComputeProgram, followed by the constants and resources.
void GfxDeviceMetal::SetComputeProgram(ComputeProgramHandle handle)
{
    ComputeProgramMetal* program = static_cast<ComputeProgramMetal*>(handle.object);
    if (program == nullptr)
        return;
    // A Metal command buffer can have one open encoder at a time, so the render pass must end
    // before the compute encoder is made.
    EndRenderPass(true);
    if (!m_CommandBuffer)
        BeginCommandBuffer();
    if (m_ComputeEncoder == nullptr)
        m_ComputeEncoder = m_CommandBuffer->computeCommandEncoder();
    InvalidateState();
    m_ComputeProgram = program;
    // Makes UpdateComputeResources set the pipeline again, since a new encoder starts without one.
    m_LastComputePipeline = nullptr;
}

// Works in two passes over the same entries: the first reserves room in the ring for each slot,
// and the second, once FinishLayout has settled the layout, copies the bytes and binds them. Both
// loops must skip the same entries, or a slot would be bound that was given no room. The handles
// are not used, because the data goes into the ring and not into buffers of its own.
void GfxDeviceMetal::UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle*, uint32_t, const uint8_t* data, const uint32_t* sizes,
                                                  const uint32_t* offsets, const int* bindPoints)
{
    if (m_ComputeEncoder == nullptr || data == nullptr || sizes == nullptr || offsets == nullptr || bindPoints == nullptr)
        return;
    bool started = false;
    for (unsigned i = 0; i < count; ++i)
    {
        const int slot = bindPoints[i];
        if (slot < 0 || slot >= MetalConstantBufferRing::kSlots || sizes[i] > MetalConstantBufferRing::kBufferSize)
            continue;
        if (!started)
        {
            // Put off until an entry proves usable, so a call with nothing to bind leaves the ring
            // as it was.
            m_Ring.BeginBlock();
            started = true;
        }
        m_Ring.AddBuffer(0, int(sizes[i]), slot);
    }
    if (!started)
        return;
    m_Ring.FinishLayout();
    for (unsigned i = 0; i < count; ++i)
    {
        const int slot = bindPoints[i];
        if (slot < 0 || slot >= MetalConstantBufferRing::kSlots || sizes[i] > MetalConstantBufferRing::kBufferSize)
            continue;
        if (uint8_t* target = m_Ring.Data(0, slot))
            std::memcpy(target, data + offsets[i], sizes[i]);
        SetBuffer(0, m_Ring.CurrentBuffer(), m_Ring.Offset(0, slot), slot);
    }
}

void GfxDeviceMetal::UpdateComputeResources(unsigned textureCount, const ComputeTextureBinding* textures, unsigned, const uint32_t*, unsigned bufferCount,
                                            const ComputeBufferBinding* buffers, unsigned imageCount, const ComputeTextureBinding* images)
{
    if (m_ComputeEncoder == nullptr || m_ComputeProgram == nullptr)
        return;
    // Set here and not in SetComputeProgram, and only when it differs from the pipeline this
    // encoder was last given.
    if (m_LastComputePipeline != m_ComputeProgram->pipeline.get())
    {
        m_ComputeEncoder->setComputePipelineState(m_ComputeProgram->pipeline);
        m_LastComputePipeline = m_ComputeProgram->pipeline.get();
    }
    for (unsigned i = 0; textures != nullptr && i < textureCount; ++i)
        if (textures[i].texture.IsValid() && textures[i].bindPoint >= 0)
            BindTexture(kShaderNone, textures[i].bindPoint, textures[i].bindPoint, textures[i].texture);
    for (unsigned i = 0; images != nullptr && i < imageCount; ++i)
    {
        // An image's bind point may carry its top bit, which is masked off: 0x80000003 binds slot
        // 3. The test against -1 uses the unmasked value, because masking would turn -1 into slot
        // 0x7FFFFFFF.
        const int slot = images[i].bindPoint & 0x7FFFFFFF;
        if (images[i].texture.IsValid() && images[i].bindPoint != -1)
            BindTexture(kShaderNone, slot, slot, images[i].texture);
    }
    for (unsigned i = 0; buffers != nullptr && i < bufferCount; ++i)
    {
        ComputeBufferMetal* cb = FindComputeBuffer(buffers[i].buffer);
        if (cb == nullptr || buffers[i].bindPoint < 0)
            continue;
        // Bound from dataOffset on, so the kernel's element 0 is the first data element and not
        // the counter word in front of it.
        SetBuffer(0, cb->buffer, cb->dataOffset, buffers[i].bindPoint);
        // A kernel may write any buffer it binds: readers wait for this command buffer.
        cb->writer = m_CommandBuffer;
        // A nonzero data offset marks a buffer with a counter. Noting the command buffer here lets
        // SetComputeBufferCounterValue wait for the kernel before it overwrites the count.
        if (cb->dataOffset != 0 && buffers[i].counterBindPoint >= 0)
        {
            cb->counterUser = m_CommandBuffer;
            cb->pending = true;
        }
    }
}

// Shared end of the direct and indirect dispatch; the handle must be the program set last. The
// arguments count threadgroups, not threads: x = 4 with groups 8 threads wide runs 32 threads
// along x.
void GfxDeviceMetal::DispatchCurrent(ComputeProgramHandle handle, unsigned x, unsigned y, unsigned z)
{
    ComputeProgramMetal* program = static_cast<ComputeProgramMetal*>(handle.object);
    if (program == nullptr || m_ComputeEncoder == nullptr || program != m_ComputeProgram)
    {
        ErrorString("Metal: a compute dispatch without its program set is skipped");
        return;
    }
    m_ComputeEncoder->dispatchThreadgroups(mtl::Size{x, y, z}, mtl::Size{program->threads[0], program->threads[1], program->threads[2]});
    // Closing the encoder at once leaves the command buffer free for the render pass or blit that
    // may come next.
    m_ComputeEncoder->endEncoding();
    m_ComputeEncoder = nullptr;
    m_ComputeProgram = nullptr;
}

void GfxDeviceMetal::DispatchComputeProgram(ComputeProgramHandle program, unsigned x, unsigned y, unsigned z) { DispatchCurrent(program, x, y, z); }

void GfxDeviceMetal::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    ComputeBufferMetal* args = FindComputeBuffer(argsBuffer);
    uint32_t groups[3] = {};
    // All three counts must lie inside the buffer. With a counter word in front (data offset 4)
    // and argsOffset 16, the 12 bytes end at 4 + 16 + 12 = 32, so the buffer needs at least 32
    // bytes. The sum is made in size_t, so a large 32-bit offset does not wrap.
    if (args == nullptr || size_t(args->dataOffset) + argsOffset + sizeof groups > args->buffer->length())
    {
        ErrorString("Metal: an indirect dispatch's arguments lie outside its buffer");
        return;
    }
    // The counts are read on the CPU as they stand now.
    std::memcpy(groups, static_cast<const uint8_t*>(args->buffer->contents()) + args->dataOffset + argsOffset, sizeof groups);
    DispatchCurrent(program, groups[0], groups[1], groups[2]);
}

// Constants travel through the ring, so there is nothing to create. The caller still gets its
// array filled with empty handles, and DestroyComputeConstantBuffers has nothing to free.
void GfxDeviceMetal::CreateComputeConstantBuffers(unsigned count, const uint32_t*, ConstantBufferHandle* outBuffers)
{
    for (unsigned i = 0; outBuffers != nullptr && i < count; ++i)
        outBuffers[i] = ConstantBufferHandle();
}

void GfxDeviceMetal::DestroyComputeConstantBuffers(unsigned, ConstantBufferHandle*) {}

// ---- Constants -------------------------------------------------------------------------------

void GfxDeviceMetal::SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* const* stageValues)
{
    // Comes first because SetBuffer binds nothing, and records nothing, while no render encoder is
    // open.
    EnsurePass();
    m_Ring.BeginBlock();
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
    {
        // Each stage is overwritten even when the new entry is null, so a stage left out of this
        // call is switched off and does not keep its former program.
        m_Programs[stage] = programs != nullptr ? dynamic_cast<GpuProgramMetal*>(programs[stage]) : nullptr;
        m_Params[stage] = params != nullptr ? params[stage] : nullptr;
        if (m_Programs[stage] == nullptr || m_Params[stage] == nullptr)
            continue;
        for (const GpuProgramParameters::ConstantBuffer& cb : m_Params[stage]->GetConstantBuffers())
            m_Ring.AddBuffer(stage, cb.m_Size, cb.m_BindIndex);
    }
    // The room for all stages has to be reserved before the layout is finished, which is why the
    // values are written in a second loop.
    m_Ring.FinishLayout();
    if (stageValues == nullptr)
        return;
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
        if (m_Programs[stage] != nullptr && m_Params[stage] != nullptr && stageValues[stage] != nullptr)
            WriteStageValues(stage, *m_Params[stage], stageValues[stage]);
}

// Writes a property sheet into the constant buffers of the programs already set. It begins no new
// ring block, so SetShadersThreadable must have laid one out for these programs first.
void GfxDeviceMetal::ApplyShaderProperties(const ShaderPropertySheet& sheet)
{
    EnsurePass();
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
    {
        if (m_Programs[stage] == nullptr || m_Params[stage] == nullptr)
            continue;
        dynamic_array<uint8_t> values(kMemTempAlloc);
        m_Params[stage]->PrepareValuesFromSheet(&sheet, values);
        // The sheet's form ends after the value sections.
        const uint32_t noTextures[2] = {0, kValueBufferEnd};
        // WriteStageValues reads on past the value sections: the 0 is its texture count, and
        // kValueBufferEnd closes an empty list of buffers. Without these two words it would run
        // past the end of the array.
        const size_t at = values.size();
        // Without room for the end the stage keeps the values it had.
        if (!values.resize_uninitialized(at + sizeof noTextures))
            continue;
        std::memcpy(values.data() + at, noTextures, sizeof noTextures);
        WriteStageValues(stage, *m_Params[stage], values.data());
    }
}

// Reads one stage's stream in a fixed order: the values outside constant buffers, one section for
// each constant buffer, the texture count with its textures, then pairs of buffer parameter and
// buffer id. The stream carries no sizes for its parameters; they come from params, so it must
// have been written for the same parameters.
void GfxDeviceMetal::WriteStageValues(int stage, const GpuProgramParameters& params, const uint8_t* pos)
{
    const auto& buffers = params.GetConstantBuffers();
    // Section -1 holds the values outside constant buffers. It has no slot here, so its base stays
    // null and its values are stepped over without being written.
    for (int section = -1; section < int(buffers.size()); ++section)
    {
        const GpuProgramParameters::ValueParameterArray& list = section < 0 ? params.GetValueParams() : buffers[size_t(section)].m_ValueParams;
        const int slot = section < 0 ? -1 : buffers[size_t(section)].m_BindIndex;
        const int size = section < 0 ? 0 : buffers[size_t(section)].m_Size;
        uint8_t* base = slot >= 0 ? m_Ring.Data(stage, slot) : nullptr;
        for (;;)
        {
            const uint32_t header = DrawMetalReadWord(pos);
            if (header == kValueSectionEnd)
                break;
            // One word holds both halves: 0x00030002 means parameter 2 with 3 elements.
            const uint32_t position = header & 0xFFFF;
            const uint32_t count = header >> 16;
            // Without the parameter its element size is unknown, and so is the place of the next
            // header. The rest of the stage's stream, textures and buffers included, is therefore
            // given up.
            if (position >= list.size())
            {
                ErrorString(Format("Metal: parameter %u of a value section is outside the program's %zu parameters", position, list.size()));
                return;
            }
            const GpuProgramParameters::ValueParameter& p = list[position];
            const uint8_t* values = pos;
            // Moves on by the full count sent before anything is skipped, so an unbound slot, or
            // an array shorter than the data, still leaves pos at the next header.
            pos += size_t(count) * p.ElementSize();
            if (base == nullptr)
                continue;
            const uint32_t columns = std::clamp<uint32_t>(p.m_ColCount, 1, 4);
            // Three columns take the room of four, as a float3 does in Metal, and a matrix takes
            // 16 components. A float3 array of two elements at index 16 thus has a stride of 16,
            // starts at bytes 16 and 32, and ends at 48.
            const uint32_t perElement = p.IsMatrix() ? 16 : (columns == 1 ? 1 : (columns == 2 ? 2 : 4));
            const size_t stride = size_t(perElement) * TypeSize(p.m_Type);
            // The smaller of what was sent and what the program declares; an array size of 0 means
            // a single element.
            const uint32_t n = std::min<uint32_t>(count, uint32_t(std::max(p.m_ArraySize, 1)));
            for (uint32_t e = 0; e < n; ++e)
            {
                const size_t at = size_t(p.m_Index) + e * stride;
                // An element is written whole or not at all. With size 40, index 16 and stride 16,
                // the first element fills bytes 16 to 32, and the second, which would end at 48,
                // stops the loop.
                if (p.m_Index < 0 || at + stride > size_t(size))
                    break;
                float floats[16];
                std::memcpy(floats, values + size_t(e) * p.ElementSize(), size_t(perElement) * 4);
                WriteConverted(base + at, floats, perElement, p.m_Type);
            }
        }
    }
    const uint32_t textureCount = DrawMetalReadWord(pos);
    if (textureCount != 0)
    {
        // The stream gives no alignment, so the records are copied into an array of their own type
        // before SetTextures reads them.
        std::vector<GfxTextureParam> textures(textureCount);
        std::memcpy(textures.data(), pos, size_t(textureCount) * sizeof(GfxTextureParam));
        pos += size_t(textureCount) * sizeof(GfxTextureParam);
        SetTextures(static_cast<ShaderType>(stage), int(textureCount), textures.data());
    }
    for (;;)
    {
        const uint32_t index = DrawMetalReadWord(pos);
        if (index == kValueBufferEnd)
            break;
        // Both words of the pair are read before either is tested, so a skipped entry still leaves
        // pos at the next pair.
        const uint32_t id = DrawMetalReadWord(pos);
        const auto& bufferParams = params.GetBufferParams();
        if (id == 0 || index >= bufferParams.size())
            continue;
        if (ComputeBufferMetal* cb = FindComputeBuffer(ComputeBufferID(id)))
            SetBuffer(stage == 1 ? 1 : 2, cb->buffer, cb->dataOffset, bufferParams[index].m_Index);
    }
}

// Stage 0 is compute, 1 vertex and 2 fragment. A call for an encoder that is not open returns
// before the record below, so m_BoundBuffers never lists a binding that no encoder received.
void GfxDeviceMetal::SetBuffer(int stage, const std::shared_ptr<mtl::Buffer>& buffer, size_t offset, int slot)
{
    if (slot < 0 || slot >= mtl::kMaxBufferBindings)
        return;
    if (stage == 2 && m_RenderEncoder != nullptr)
        m_RenderEncoder->setFragmentBuffer(buffer, offset, uint32_t(slot));
    else if (stage == 1 && m_RenderEncoder != nullptr)
        m_RenderEncoder->setVertexBuffer(buffer, offset, uint32_t(slot));
    else if (stage == 0 && m_ComputeEncoder != nullptr)
        m_ComputeEncoder->setBuffer(buffer, offset, uint32_t(slot));
    else
        return;
    const int record = std::clamp(stage, 0, 2);
    m_BoundBuffers[record][slot] = BoundBuffer{buffer.get(), int64_t(offset)};
}

// The last step for constants before a draw: it writes the built-in matrices into the ring and
// binds the constant buffers of both kinds of values. It must run after WriteStageValues, which
// only fills the ring's memory and binds no constant buffer itself.
void GfxDeviceMetal::BeforeDrawCall()
{
    const Matrix4x4f& modelView = GetWorldViewMatrix();
    // The flags can be cleared at once, because the matrices below are written on every call
    // without asking whether they changed.
    ClearDirtyFlags(kWorldMatrixDirty | kViewMatrixDirty);
    EnsurePass();
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
    {
        const GpuProgramParameters* params = m_Params[stage];
        if (m_Programs[stage] == nullptr || params == nullptr)
            continue;
        const BuiltinMatrixBindings& bindings = params->GetBuiltinMatrixBindings();
        for (const GpuProgramParameters::ConstantBuffer& cb : params->GetConstantBuffers())
        {
            if (cb.m_BindIndex < 0 || cb.m_BindIndex >= MetalConstantBufferRing::kSlots)
                continue;
            // The name goes into the low 16 bits and the size into the high ones: name 5 with size
            // 64 gives 0x00400005. The parameter's cbKey must be built in the same way, or its
            // matrix is never written.
            const int32_t key = int32_t(uint32_t(cb.m_Name) | (uint32_t(cb.m_Size) << 16));
            uint8_t* data = m_Ring.Data(stage, cb.m_BindIndex);
            for (int m = 0; m < kBuiltinPerDrawMatrixCount && data != nullptr; ++m)
            {
                const BuiltinMatrixParam& p = bindings.params[m];
                // A matrix takes 64 bytes and is written only if it fits whole: in a 96-byte
                // buffer, 32 is the last index that passes.
                if (p.paramIndex < 0 || p.cbKey != key || p.paramIndex + 64 > cb.m_Size)
                    continue;
                Matrix4x4f value;
                // The case numbers are positions in bindings.params and must stay in step with the
                // code that fills it. In order they are projection times world-view, world-view,
                // world, inverse world, transposed world-view and inverse transposed world-view.
                // The last uses the full inverse, while the world matrix goes through the affine
                // one.
                switch (m)
                {
                    case 0: value = MetalProduct(GetDeviceProjectionMatrix(), modelView); break;
                    case 1: value = modelView; break;
                    case 2: value = GetWorldMatrix(); break;
                    case 3: Matrix4x4f::InvertAffine(GetWorldMatrix(), value); break;
                    case 4: value = modelView, value.Transpose(); break;
                    default: Matrix4x4f::Invert_Full(modelView, value), value.Transpose(); break;
                }
                std::memcpy(data + p.paramIndex, &value, 64);
            }
            // Done for buffers without any built-in matrix too, since the values written earlier
            // reach the shader through this binding.
            if (m_Ring.CurrentBuffer())
                SetBuffer(stage, m_Ring.CurrentBuffer(), m_Ring.Offset(stage, cb.m_BindIndex), cb.m_BindIndex);
        }
    }
    m_Ring.CopyForward();
}

// ---- Drawing ---------------------------------------------------------------------------------

VertexDeclaration* GfxDeviceMetal::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_Declarations.GetVertexDeclaration(channels);
}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO()
{
    return new GenericDynamicVBO(*this, 2, 0x400000, 0x10000);
}

// Encodes one range and counts it. The range's baseVertex is not used here; DrawBuffers applies it
// beforehand by shifting the offsets of the vertex streams.
void GfxDeviceMetal::DrawRange(mtl::RenderCommandEncoder& encoder, const DrawBuffersRange& r, mtl::Buffer* indexBuffer)
{
    const uint32_t primitive = MetalPrimitiveOf(r.topology);
    // A count of 0 stands for a draw without instancing and is drawn once.
    const uint32_t instances = r.instanceCount == 0 ? 1 : r.instanceCount;
    if (primitive == ~0u)
        return;
    bool drawn;
    // Recovers a shared owner from the bare pointer. This works only while a shared_ptr holds the
    // buffer, as the callers' local indices does for the length of the call.
    if (indexBuffer != nullptr)
        drawn = encoder.drawIndexedPrimitives(primitive, r.indexCount, mtl::IndexTypeUInt16,
                                              std::static_pointer_cast<mtl::Buffer>(indexBuffer->weak_from_this().lock()), r.firstIndexByte, instances);
    else
        drawn = encoder.drawPrimitives(primitive, r.firstVertex, r.vertexCount, instances);
    // A draw the encoder refused does not enter the statistics.
    if (!drawn)
        return;
    const uint32_t n = indexBuffer != nullptr ? r.indexCount : r.vertexCount;
    // Primitives follow the indices when there are any, while vertices follow vertexCount. Six
    // triangle indices over 4 vertices with 3 instances count as 2 * 3 = 6 primitives and 4 * 3 =
    // 12 vertices.
    m_Stats.AddDrawCall(MetalPrimitiveCount(n, r.topology) * instances, r.vertexCount * instances);
}

// Prepares the state once and then encodes each range. PrepareDrawState sets base, the first
// buffer slot for vertex data: stream s goes to base + s, for up to four streams, and the default
// attributes go to base + 4.
void GfxDeviceMetal::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                                 int rangeCount, VertexDeclaration* declaration, uint32_t channelMask)
{
    const VertexDeclarationMetal* decl = dynamic_cast<const VertexDeclarationMetal*>(declaration);
    // A declaration that this device did not make, null included, fails the cast, and nothing is
    // drawn.
    if (decl == nullptr)
        return;
    uint32_t base = 0;
    bool needsDefault = false;
    if (!PrepareDrawState(decl, streams, streamCount, channelMask, base, needsDefault) || rangeCount < 1 || m_RenderEncoder == nullptr)
        return;
    std::shared_ptr<mtl::Buffer> indices = CurrentMetalBuffer(indexBuffer);
    // A null index buffer asks for a draw without indices. One that is given but has no storage
    // must stop here, or its null pointer would be taken for that case.
    if (indexBuffer != nullptr && !indices)
    {
        ErrorString("Metal: a draw's index buffer has no storage");
        return;
    }
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& r = ranges[i];
        // The base vertex is applied through the stream offsets, so the streams are bound again
        // only when it changes. Base vertex 100 with a stride of 32 starts the stream at byte
        // 3200.
        if ((i == 0 || r.baseVertex != ranges[i - 1].baseVertex) && streams != nullptr)
            for (int s = 0; s < streamCount && s < 4; ++s)
            {
                std::shared_ptr<mtl::Buffer> buffer = CurrentMetalBuffer(streams[s].buffer);
                if (buffer)
                    SetBuffer(1, buffer, size_t(r.baseVertex) * streams[s].stride, int(base) + s);
            }
        if (needsDefault)
            SetBuffer(1, m_DefaultAttributes, 0, int(base) + 4);
        // Kept so that the first range leaves the batch count exactly one higher than before,
        // whatever AddDrawCall does to it.
        const size_t batchesBefore = m_Stats.m_Draw.batches;
        DrawRange(*m_RenderEncoder, r, indices.get());
        if (i == 0)
            m_Stats.m_Draw.batches = uint32_t(batchesBefore + 1);
    }
}

// Draws without a declaration or vertex streams, so the vertex shader has to do without vertex
// input. Negative counts become 0; for the instances DrawRange then turns that 0 into one.
void GfxDeviceMetal::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    uint32_t base = 0;
    bool needsDefault = false;
    if (!PrepareDrawState(nullptr, nullptr, 0, 0, base, needsDefault) || m_RenderEncoder == nullptr)
        return;
    DrawBuffersRange r;
    r.topology = topology;
    r.vertexCount = uint32_t(std::max(0, vertexCount));
    r.instanceCount = uint32_t(std::max(0, instanceCount));
    DrawRange(*m_RenderEncoder, r, nullptr);
    ++m_Stats.m_Draw.batches;
}

void GfxDeviceMetal::DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int firstIndex)
{
    std::shared_ptr<mtl::Buffer> indices = CurrentMetalBuffer(indexBuffer);
    if (!indices)
        return;
    uint32_t base = 0;
    bool needsDefault = false;
    if (!PrepareDrawState(nullptr, nullptr, 0, 0, base, needsDefault) || m_RenderEncoder == nullptr)
        return;
    DrawBuffersRange r;
    r.topology = topology;
    r.indexCount = uint32_t(std::max(0, indexCount));
    // Indices are 16 bits wide, so first index 10 becomes byte 20.
    r.firstIndexByte = uint32_t(std::max(0, firstIndex)) * 2;
    r.instanceCount = uint32_t(std::max(0, instanceCount));
    DrawRange(*m_RenderEncoder, r, indices.get());
    ++m_Stats.m_Draw.batches;
}

// The GPU takes the counts from the buffer when it runs the draw. They are not known here, so no
// statistics are added.
void GfxDeviceMetal::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    ComputeBufferMetal* args = FindComputeBuffer(argsBuffer);
    if (args == nullptr || !args->buffer)
        return;
    uint32_t base = 0;
    bool needsDefault = false;
    if (PrepareDrawState(nullptr, nullptr, 0, 0, base, needsDefault) && m_RenderEncoder != nullptr && MetalPrimitiveOf(topology) != ~0u)
        m_RenderEncoder->drawPrimitivesIndirect(MetalPrimitiveOf(topology), args->buffer, argsOffset);
}

void GfxDeviceMetal::DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    ComputeBufferMetal* args = FindComputeBuffer(argsBuffer);
    std::shared_ptr<mtl::Buffer> indices = CurrentMetalBuffer(indexBuffer);
    if (!indices || args == nullptr || !args->buffer)
        return;
    uint32_t base = 0;
    bool needsDefault = false;
    if (PrepareDrawState(nullptr, nullptr, 0, 0, base, needsDefault) && m_RenderEncoder != nullptr && MetalPrimitiveOf(topology) != ~0u)
        m_RenderEncoder->drawIndexedPrimitivesIndirect(MetalPrimitiveOf(topology), mtl::IndexTypeUInt16, indices, 0, args->buffer, argsOffset);
}

// ---- Index and vertex buffers ----------------------------------------------------------------

IndexBuffer* GfxDeviceMetal::CreateIndexBuffer()
{
    // A new buffer has no storage: until UpdateBuffer has run, BeginBufferWrite fails and
    // CurrentMetalBuffer gives null. The link made here is undone in DeleteBuffer.
    IndexBufferMetal* b = new IndexBufferMetal();
    LinkBuffer(*b);
    return b;
}

VertexBuffer* GfxDeviceMetal::CreateVertexBuffer()
{
    VertexBufferMetal* b = new VertexBufferMetal();
    LinkBuffer(*b);
    return b;
}

// Sets the size, mode and contents of a buffer. Mode 0 keeps a single copy. Any other mode fills
// all four with the same data, so whichever copy becomes current next already holds it.
void GfxDeviceMetal::UpdateBuffer(GfxBuffer* buffer, int mode, int, size_t size, const void* data, uint32_t)
{
    if (buffer == nullptr)
        return;
    bool* dynamic;
    int32_t *current, *advanced, *usage;
    auto* copies = CopiesOf(buffer, dynamic, current, advanced, usage);
    const int previous = *usage;
    *dynamic = mode != 0;
    // Storage is reused only if the mode is unchanged, is 1 or 2, and the length matches. In every
    // other case new Metal buffers are made, and draws encoded earlier keep the old ones.
    const bool refill = mode == previous && (mode == 1 || mode == 2);
    const int fill = mode == 0 ? 1 : 4;
    for (int i = 0; i < fill; ++i)
    {
        auto& c = copies[i];
        if (!c.buffer || c.buffer->length() != size || !refill)
        {
            c.buffer = data != nullptr ? m_Device.newBufferWithBytes(data, size, 0) : m_Device.newBufferWithLength(size, 0);
            if (!c.buffer && size != 0)
                ErrorString(Format("Metal: a buffer of %zu bytes could not be created", size));
        }
        else if (data != nullptr)
            std::memcpy(c.buffer->contents(), data, size);
        c.mappedOffset = c.mappedSize = -1;
    }
    if (mode == 0)
    {
        // Drops the copies a dynamic mode may have left and returns to copy 0, the one just
        // filled. Otherwise draws could go on using an older copy.
        for (int i = 1; i < 4; ++i)
            copies[i] = {};
        *current = 0;
    }
    buffer->SetBufferSize(size);
    *usage = mode;
}

// Opens a range for writing and returns its address in shared memory. The first write of a frame
// to a dynamic buffer moves on to the next copy, 3 being followed by 0, and later writes in that
// frame stay on it. Bytes outside the range are those this copy last held, not those of the copy
// used before.
void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    bool* dynamic;
    int32_t *current, *advanced, *usage;
    auto* copies = CopiesOf(buffer, dynamic, current, advanced, usage);
    const int32_t frame = int32_t(m_FrameCounter.load());
    if (*dynamic && *advanced != frame)
    {
        *current = (*current + 1) % 4;
        *advanced = frame;
        auto& c = copies[*current];
        // A copy last used in frame 12 is still in flight while frame 10 is the last completed
        // one, and is replaced. Once frame 12 has completed, it is written in place.
        if (c.buffer && uint32_t(c.lastUse) > m_LastCompletedFrame.load())
        {
            // The GPU may still read this copy: a fresh one keeps the bytes
            // outside the written range.
            c.buffer = m_Device.newBufferWithBytes(c.buffer->contents(), c.buffer->length(), 0);
        }
        c.lastUse = frame;
    }
    auto& c = copies[*current];
    // The size is compared with what remains after the offset, because offset + size could
    // overflow and pass. With length 256 and offset 200, up to 56 bytes are allowed. The offset
    // test must come first, or the subtraction would wrap.
    if (!c.buffer || offset > c.buffer->length() || size > c.buffer->length() - offset)
    {
        ErrorString(Format("Metal: a buffer write of %zu bytes at %zu lies outside the buffer", size, offset));
        return nullptr;
    }
    c.mappedOffset = int64_t(offset);
    c.mappedSize = int64_t(size);
    return static_cast<uint8_t*>(c.buffer->contents()) + offset;
}

// Only closes the record of the write. The memory is shared with the GPU, so the bytes are already
// in place and the size passed in is not needed.
void GfxDeviceMetal::EndBufferWrite(GfxBuffer* buffer, size_t)
{
    if (buffer == nullptr)
        return;
    bool* dynamic;
    int32_t *current, *advanced, *usage;
    auto* copies = CopiesOf(buffer, dynamic, current, advanced, usage);
    copies[*current].mappedOffset = copies[*current].mappedSize = -1;
}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    UnlinkBuffer(*buffer);
    // Deletes through the concrete type, chosen by the same kind test as in CopiesOf.
    if (buffer->GetKind() == 1)
        delete static_cast<IndexBufferMetal*>(buffer);
    else
        delete static_cast<VertexBufferMetal*>(buffer);
}

void GfxDeviceMetal::SetBufferName(GfxBuffer* buffer, const char* name)
{
    // The label goes to the current copy, and only once UpdateBuffer has made one.
    if (std::shared_ptr<mtl::Buffer> b = CurrentMetalBuffer(buffer); b && name != nullptr)
        b->label = name;
}

// The pointer does not keep the Metal buffer alive, and a later write to a dynamic buffer may move
// to another copy, so it should be fetched again for each use.
void* GfxDeviceMetal::GetNativeVertexBufferPointer(GfxBuffer* buffer) { return CurrentMetalBuffer(buffer).get(); }
void* GfxDeviceMetal::GetNativeIndexBufferPointer(GfxBuffer* buffer) { return CurrentMetalBuffer(buffer).get(); }

// ---- Compute buffers -------------------------------------------------------------------------

GfxDeviceMetal::ComputeBufferMetal* GfxDeviceMetal::FindComputeBuffer(ComputeBufferID id)
{
    // The result points at the map's own record and must not be used after DestroyComputeBuffer
    // for the same id.
    auto found = m_ComputeBuffers.find(id.m_ID);
    return found != m_ComputeBuffers.end() ? &found->second : nullptr;
}

void GfxDeviceMetal::CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags)
{
    if (!id.IsValid() || m_ComputeBuffers.count(id.m_ID) != 0)
        return;
    // Dividing first tests the product without overflowing it. With stride 16 the largest count is
    // 67108864; anything above it gives size 0 and goes the way of an empty buffer below.
    size_t size = (stride != 0 && count > (size_t(1) << 30) / stride) ? 0 : count * stride;
    if (size == 0)
    {
        WarningString("Metal: compute buffer with 0 size was requested");
        size = 1;
    }
    ComputeBufferMetal record;
    // Either flag puts a four-byte counter in front of the data: 100 elements of 8 bytes take 804
    // bytes, with element 0 at byte 4. Elsewhere a nonzero dataOffset is the sign that a buffer
    // has a counter.
    if ((flags & 6) != 0)
    {
        record.dataOffset = 4;
        size += 4;
    }
    record.buffer = m_Device.newBufferWithLength(size, 0);
    if (!record.buffer)
    {
        ErrorString(Format("Metal: a compute buffer of %zu bytes could not be created", size));
        return;
    }
    record.buffer->label = Format("Compute_%d", int(id.m_ID));
    m_ComputeBuffers.emplace(id.m_ID, std::move(record));
}

void GfxDeviceMetal::DestroyComputeBuffer(ComputeBufferID id) { m_ComputeBuffers.erase(id.m_ID); }

// Holds the CPU back until the GPU is done with a buffer. The second argument is one of the
// buffer's own fields, writer for its data or counterUser for its counter, and is reset at the end
// so that the next access does not wait again.
void GfxDeviceMetal::WaitForComputeWriter(ComputeBufferMetal& buffer, std::shared_ptr<mtl::CommandBuffer>& writer)
{
    if (writer)
    {
        // A command buffer that was never committed would never complete, so waiting on it would
        // hang. The open encoders are ended and the current command buffer is committed first,
        // with a new one begun for later work.
        if (writer->status() < mtl::CommandBufferStatusCommitted)
        {
            // Cleared here because this commit already covers the pending work; the branch below
            // would otherwise commit a second time.
            buffer.pending = false;
            EndRenderPass(true);
            CommitCommandBuffer(false);
            BeginCommandBuffer();
        }
        // Metal's status values rise from committed through scheduled to completed and error, so
        // only a command buffer still on its way is waited for.
        if (writer->status() <= mtl::CommandBufferStatusScheduled && writer->status() >= mtl::CommandBufferStatusCommitted)
            writer->waitUntilCompleted();
    }
    // Still set when there was no writer, or when it had been committed already before this call.
    if (buffer.pending)
    {
        EndRenderPass(true);
        CommitCommandBuffer(true);
        BeginCommandBuffer();
        buffer.pending = false;
    }
    writer.reset();
}

void GfxDeviceMetal::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size)
{
    ComputeBufferMetal* b = FindComputeBuffer(id);
    if (b == nullptr || data == nullptr)
        return;
    // A kernel may still be using the buffer, and its output could otherwise land on top of the
    // new bytes.
    WaitForComputeWriter(*b, b->writer);
    // The counter word does not count as room, so of an 804-byte buffer with a counter at most 800
    // bytes are written and the surplus is dropped.
    const size_t room = b->buffer->length() - b->dataOffset;
    std::memcpy(static_cast<uint8_t*>(b->buffer->contents()) + b->dataOffset, data, std::min(size, room));
}

void GfxDeviceMetal::GetComputeBufferData(ComputeBufferID id, void* destination, size_t size)
{
    ComputeBufferMetal* b = FindComputeBuffer(id);
    if (b == nullptr || destination == nullptr)
        return;
    // Without the wait, the copy could show the contents from before the last dispatch.
    WaitForComputeWriter(*b, b->writer);
    const size_t room = b->buffer->length() - b->dataOffset;
    // When more is asked for than the buffer holds, the rest of the destination stays untouched.
    std::memcpy(destination, static_cast<uint8_t*>(b->buffer->contents()) + b->dataOffset, std::min(size, room));
}

void GfxDeviceMetal::SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value)
{
    ComputeBufferMetal* b = FindComputeBuffer(id);
    // Without a counter the first four bytes are ordinary data and must not be overwritten.
    if (b == nullptr || b->dataOffset == 0)
        return;
    WaitForComputeWriter(*b, b->counterUser);
    std::memcpy(b->buffer->contents(), &value, 4);
}

// The GPU makes the copy in command order, so it picks up the count left by dispatches encoded
// before it. The count is read from byte 0 of the source, and byteOffset is measured from the
// destination's data, past any counter there.
void GfxDeviceMetal::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t byteOffset)
{
    ComputeBufferMetal* from = FindComputeBuffer(source);
    ComputeBufferMetal* to = FindComputeBuffer(destination);
    if (from == nullptr || to == nullptr)
        return;
    // The blit needs an encoder of its own, and another one cannot be open beside it.
    EndRenderPass(true);
    if (!m_CommandBuffer)
        BeginCommandBuffer();
    if (mtl::BlitCommandEncoder* blit = m_CommandBuffer->blitCommandEncoder())
    {
        blit->copyFromBuffer(from->buffer, 0, to->buffer, size_t(byteOffset) + to->dataOffset, 4);
        blit->endEncoding();
    }
    // Makes CPU access to the destination wait until this copy has run.
    to->pending = true;
    to->writer = m_CommandBuffer;
}

// ---- The clear inside a pass -------------------------------------------------------------------

bool GfxDeviceMetal::EnsureClearShader()
{
    if (m_ClearShader.tried)
        return m_ClearShader.vertex != nullptr;
    // Set before the work, so a shader that failed to compile is not tried again at each clear.
    m_ClearShader.tried = true;
    const size_t length = std::strlen(kClearSource);
    GpuProgramMetal* vertex = new GpuProgramMetal();
    if (vertex->CreateFromSourceForStage(1, kClearSource, length, "mtlClearVertexShader"))
    {
        vertex->m_Name = "Hidden/InternalClearMetal";
        // The second numbers are the attribute indices in kClearSource: 0 for the position, 1 for
        // the colour.
        vertex->SetAttribute(0, 0);
        vertex->SetAttribute(2, 1);
        m_ClearShader.vertex = vertex;
    }
    else
        delete vertex;
    GpuProgramMetal* fragment = new GpuProgramMetal();
    if (fragment->CreateFromSourceForStage(2, kClearSource, length, "mtlClearFragmentShader"))
    {
        fragment->m_Name = "Hidden/InternalClearMetal";
        m_ClearShader.fragment = fragment;
    }
    else
        delete fragment;
    m_ClearShader.vertexParams = new GpuProgramParameters();
    // Holds the one float4x4 of the shader's Globals, 16 floats of 4 bytes, at bind index 0.
    const int cb = m_ClearShader.vertexParams->AddConstantBuffer("Globals", 64, 0, 0);
    m_ClearShader.vertexParams->AddMatrixParam("glstate_matrix_mvp", 0, 0, 0, 4, 4, cb, 1, nullptr);
    m_ClearShader.vertexParams->MakeReady();
    // The fragment shader takes no constants, but its parameters must exist, since a stage with
    // null parameters is skipped when constants are laid out and bound.
    m_ClearShader.fragmentParams = new GpuProgramParameters();
    m_ClearShader.fragmentParams->MakeReady();
    return m_ClearShader.vertex != nullptr;
}
