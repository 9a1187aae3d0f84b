// The OpenGL ES 3.1 compute side of the device: compute programs, compute
// buffers (shader storage) with their hidden counters, random-write target
// records, loose uniforms and dispatches. Every operation does nothing (or
// answers nothing) without compute shaders.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/ComputeBindings.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GLEnumTablesGLES.h"
#include "Runtime/GfxDevice/opengles/GLHeadersGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

namespace
{
// Heap record behind a ComputeProgramHandle's untyped object pointer. CreateComputeProgram
// allocates it and DestroyComputeProgram frees it.
struct ComputeProgramGLES
{
    GLuint program = 0;
};

// An empty handle yields 0, which the callers treat as no program, so they need no null test of
// their own.
GLuint ProgramOf(const ComputeProgramHandle& handle)
{
    return handle.object != nullptr ? static_cast<const ComputeProgramGLES*>(handle.object)->program : 0u;
}

// Compute buffers bigger than this are refused rather than asked of the driver.
constexpr size_t kLargestComputeBuffer = size_t(1) << 30;
} // namespace

// Needs the capability flag and both entry points, since a null function pointer could not be
// called. Uploads and readbacks do not ask again: without compute CreateComputeBuffer adds no
// entry, so their lookup finds nothing.
bool GfxDeviceGLES::HasCompute() const
{
    const GLFunctionsGLES& gl = m_Api.Api();
    return GetGraphicsCaps().gles.hasComputeShader && gl.glDispatchCompute != nullptr && gl.glBindBufferBase != nullptr;
}

// Compiles and links GLSL text into a program. Each failure returns the empty handle, so callers
// detect it by a null object.
ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, size_t length)
{
    ComputeProgramHandle handle;
    if (!HasCompute() || code == nullptr || length == 0)
        return handle;
    // The code comes with a length and need not end in a zero byte; the copy supplies the
    // terminator that CreateShader's C string needs.
    const std::string source(reinterpret_cast<const char*>(code), length);
    GLuint shader = m_Api.CreateShader(kGLShaderStageCompute, source.c_str());
    if (shader == 0 || !m_Api.CheckShader(shader))
    {
        m_Api.DeleteShader(shader);
        return handle;
    }
    GLuint program = m_Api.CreateComputeProgram(shader);
    // Deleted before the link result is looked at, so the shader object is released on both paths;
    // a linked program no longer depends on it.
    m_Api.DeleteShader(shader);
    if (!m_Api.CheckProgram(program))
    {
        ErrorString("ERROR: Unable to link compute shader!");
        return handle;
    }
    ComputeProgramGLES* record = new ComputeProgramGLES();
    record->program = program;
    handle.object = record;
    return handle;
}

// Frees the record and clears the caller's handle, so a second call with it does nothing. Other
// copies of the handle still point at the freed record and must not be used afterwards.
void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    ComputeProgramGLES* record = static_cast<ComputeProgramGLES*>(handle.object);
    if (record == nullptr)
        return;
    if (record->program != 0)
        m_Api.Api().glDeleteProgram(record->program);
    delete record;
    handle.object = nullptr;
}

// Gives the caller's ID its storage and, where the flags ask for it, a separate counter buffer. An
// ID that already has a buffer is left as it is, so changing size or flags means destroying the
// buffer first.
void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags)
{
    if (!HasCompute() || !id.IsValid() || m_ComputeBuffers.count(id.m_ID) != 0)
        return;
    // Dividing the limit avoids overflow in count * stride. With a stride of 16, 67108864 elements
    // are accepted and one more is refused. A stride of 0 skips the test, and the product is then
    // 0.
    if (stride != 0 && count > kLargestComputeBuffer / stride)
    {
        ErrorString(Format("OpenGL: a compute buffer of %zu elements of %zu bytes is larger than the device takes", count, stride));
        return;
    }
    const GLFunctionsGLES& gl = m_Api.Api();
    ComputeBufferGLES record;
    // At least one 4-byte word, so a buffer of zero elements still has storage that can be bound.
    record.size = std::max<size_t>(count * stride, 4);
    record.flags = flags;
    gl.glGenBuffers(1, &record.name);
    gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, record.name);
    gl.glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(record.size), nullptr, GL_DYNAMIC_DRAW);
    // Either of the flag values 2 and 4 brings a 4-byte counter that starts at zero. Without them
    // record.counter is not generated, and the counter functions take a value of 0 to mean that
    // there is none.
    if ((flags & 6) != 0)
    {
        const uint32_t zero = 0;
        gl.glGenBuffers(1, &record.counter);
        gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, record.counter);
        gl.glBufferData(GL_SHADER_STORAGE_BUFFER, 4, &zero, GL_DYNAMIC_DRAW);
    }
    gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    m_ComputeBuffers.emplace(id.m_ID, record);
}

// Removes the buffer together with the references other state holds to it. Both clean-up steps
// must come before the erase, because they use the entry or its ID.
void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID id)
{
    auto found = m_ComputeBuffers.find(id.m_ID);
    if (found == m_ComputeBuffers.end())
        return;
    const GLFunctionsGLES& gl = m_Api.Api();
    gl.glDeleteBuffers(1, &found->second.name);
    if (found->second.counter != 0)
        gl.glDeleteBuffers(1, &found->second.counter);
    // m_CounterOwners points at the map entry itself. Left in place, the next buffer bound to this
    // slot would try to save the count through a pointer to an erased entry.
    if (found->second.slot >= 0 && m_CounterOwners[found->second.slot] == &found->second)
        m_CounterOwners[found->second.slot] = nullptr;
    // The random-write table holds IDs, so a slot naming this buffer is emptied. With no targets
    // set m_RandomWriteHighest is -1 and the loop does not run.
    for (int i = 0; i <= m_RandomWriteHighest; ++i)
        if (m_RandomWriteBuffers[i] == id)
            m_RandomWriteBuffers[i] = ComputeBufferID();
    m_ComputeBuffers.erase(found);
}

// Uploads from the start of the buffer, growing it when needed. A 64-byte buffer given 100 bytes
// is reallocated at 100; a later upload of 32 replaces only the first 32 and leaves the size at
// 100. The GL name stays the same in both cases.
void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size)
{
    auto found = m_ComputeBuffers.find(id.m_ID);
    if (found == m_ComputeBuffers.end() || data == nullptr || size == 0)
        return;
    const GLFunctionsGLES& gl = m_Api.Api();
    ComputeBufferGLES& b = found->second;
    gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, b.name);
    if (size > b.size)
    {
        // Fresh storage: nothing a shader wrote into the old one matters.
        gl.glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(size), data, GL_DYNAMIC_DRAW);
        b.size = size;
    }
    else
    {
        // Shader writes before this upload are finished first.
        IssueBarrierNow(kBarrierBufferUpdate, b.writeStamp);
        gl.glBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(size), data);
    }
    gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    // The upload counts as a write of its own, so the stamp moves on from the last shader write to
    // this point. The barrier request below has to use the new stamp.
    b.writeStamp = GetBarrierCounter();
    MarkBarrierNeeded(kBarrierBufferUpdate, b.writeStamp);
}

// Reads the buffer back to the CPU. Mapping for reading makes the driver wait for GPU work that
// still writes the buffer, so this can stall.
void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* destination, size_t size)
{
    auto found = m_ComputeBuffers.find(id.m_ID);
    if (found == m_ComputeBuffers.end() || destination == nullptr || size == 0)
        return;
    const GLFunctionsGLES& gl = m_Api.Api();
    // Mapping does not by itself make incoherent shader writes visible; the barrier must be issued
    // before the map.
    IssueBarrierNow(kBarrierBufferUpdate, found->second.writeStamp);
    // A request beyond the buffer is cut to its size, so the tail of the destination is left
    // untouched. If the map fails, nothing in the destination changes.
    const size_t bytes = std::min(size, found->second.size);
    gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, found->second.name);
    if (const void* mapped = gl.glMapBufferRange(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(bytes), GL_MAP_READ_BIT))
    {
        std::memcpy(destination, mapped, bytes);
        gl.glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
    }
    gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
}

// Sets the count in the buffer's own counter and, while the buffer owns a shared slot, there as
// well. Writing only the first would let the next shader go on counting from the old slot value.
void GfxDeviceGLES::SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value)
{
    auto found = m_ComputeBuffers.find(id.m_ID);
    if (found == m_ComputeBuffers.end() || found->second.counter == 0)
        return;
    const GLFunctionsGLES& gl = m_Api.Api();
    gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, found->second.counter);
    gl.glBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, 4, &value);
    // A bound counter's live value is its shared slot.
    if (found->second.slot >= 0 && m_CounterOwners[found->second.slot] == &found->second)
    {
        IssueBarrierNow(kBarrierAtomicCounter, found->second.counterStamp);
        gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, m_SharedCounters);
        gl.glBufferSubData(GL_SHADER_STORAGE_BUFFER, GLintptr(found->second.slot) * 4, 4, &value);
    }
    gl.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
}

// Copies on the GPU through the two copy targets, so storage and uniform bindings are left alone.
// Both names may be the same buffer as long as the ranges do not overlap, which BindComputeCounter
// relies on when it moves a count between slots.
void GfxDeviceGLES::CopyBufferBytes(GLuint from, size_t fromOffset, GLuint to, size_t toOffset, size_t size)
{
    const GLFunctionsGLES& gl = m_Api.Api();
    gl.glBindBuffer(GL_COPY_READ_BUFFER, from);
    gl.glBindBuffer(GL_COPY_WRITE_BUFFER, to);
    gl.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, GLintptr(fromOffset), GLintptr(toOffset), GLsizeiptr(size));
    gl.glBindBuffer(GL_COPY_READ_BUFFER, 0);
    gl.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

// Makes a buffer's count available to atomic counters. One binding point takes one buffer object,
// yet several counters can share a binding at different offsets, so live counts sit together in
// m_SharedCounters, one 4-byte slot per offset. The offset must not be negative; BindComputeBuffer
// tests that before calling.
void GfxDeviceGLES::BindComputeCounter(ComputeBufferGLES& buffer, int binding, int offset)
{
    if (buffer.counter == 0)
        return;
    // Counters are 4 bytes wide: offset 8 is slot 2, while offset 6 is refused. The error leaves
    // the previous binding and slot as they were.
    if (offset % 4 != 0 || offset / 4 >= kCounterSlots)
    {
        ErrorString(Format("OpenGL: a compute buffer's counter at byte %d lies outside the %d counter slots", offset, int(kCounterSlots)));
        return;
    }
    const GLFunctionsGLES& gl = m_Api.Api();
    buffer.counterBinding = binding;
    buffer.counterOffset = offset;
    // Made on first use and without initial contents. That is enough because a slot receives a
    // count by copy before a buffer is recorded as its owner.
    if (m_SharedCounters == 0)
    {
        gl.glGenBuffers(1, &m_SharedCounters);
        gl.glBindBuffer(GL_ATOMIC_COUNTER_BUFFER, m_SharedCounters);
        gl.glBufferData(GL_ATOMIC_COUNTER_BUFFER, kCounterSlots * 4, nullptr, GL_DYNAMIC_DRAW);
        gl.glBindBuffer(GL_ATOMIC_COUNTER_BUFFER, 0);
    }
    const int slot = offset / 4;
    // If A owns slot 0 and B is bound at offset 0, A's count is first copied out to A's own
    // counter. Loading B's count before that would overwrite A's.
    if (ComputeBufferGLES* owner = m_CounterOwners[slot]; owner != nullptr && owner != &buffer)
    {
        // The old owner keeps its count in its own counter buffer.
        IssueBarrierNow(kBarrierAtomicCounter, owner->counterStamp);
        CopyBufferBytes(m_SharedCounters, size_t(slot) * 4, owner->counter, 0, 4);
        owner->slot = -1;
        m_CounterOwners[slot] = nullptr;
    }
    // The count comes from wherever it is live. A buffer that owns another slot moves from there,
    // for example bytes 8 to 11 into bytes 0 to 3, and frees the old slot; otherwise its own
    // counter is loaded. A buffer already in this slot needs no copy, and reloading would throw
    // away what shaders have counted.
    if (m_CounterOwners[slot] != &buffer)
    {
        IssueBarrierNow(kBarrierAtomicCounter, buffer.counterStamp);
        if (buffer.slot >= 0 && m_CounterOwners[buffer.slot] == &buffer)
        {
            // Source and destination cannot overlap: this buffer owns its old slot but not the new
            // one, so the two differ.
            CopyBufferBytes(m_SharedCounters, size_t(buffer.slot) * 4, m_SharedCounters, size_t(slot) * 4, 4);
            m_CounterOwners[buffer.slot] = nullptr;
        }
        else
            CopyBufferBytes(buffer.counter, 0, m_SharedCounters, size_t(slot) * 4, 4);
    }
    else
        MarkBarrierNeeded(kBarrierAtomicCounter, buffer.counterStamp);
    buffer.counterStamp = GetBarrierCounter();
    m_CounterOwners[slot] = &buffer;
    buffer.slot = slot;
    // Repeated on each call, even when the slot is unchanged, because the binding point may be a
    // different one.
    gl.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, GLuint(binding), m_SharedCounters);
}

// Common path for storage buffers, whether a kernel or a graphics program uses them. It binds the
// storage, notes which barriers are due and then attaches the counter. A negative bind point skips
// only the storage binding.
void GfxDeviceGLES::BindComputeBuffer(ComputeBufferGLES& buffer, const ComputeBufferBinding& binding, bool written)
{
    if (binding.bindPoint >= 0)
        m_Api.Api().glBindBufferBase(GL_SHADER_STORAGE_BUFFER, GLuint(binding.bindPoint), buffer.name);
    // What a shader wrote is visible to this one, and to indirect arguments.
    MarkBarrierNeeded(kBarrierShaderStorage, buffer.writeStamp);
    // Flag 0x100 adds the command barrier to the storage one, for buffers whose contents may serve
    // as indirect arguments.
    if ((buffer.flags & 0x100) != 0)
        MarkBarrierNeeded(kBarrierCommand, buffer.writeStamp);
    // Changed only after the barrier requests above, which need the stamp of the earlier write.
    // The new stamp lies one past the counter because the shader's write comes after this bind,
    // not at it.
    if (written)
        buffer.writeStamp = GetBarrierCounter() + 1;
    if (binding.counterBindPoint >= 0 && binding.counterOffset >= 0)
        BindComputeCounter(buffer, binding.counterBindPoint, binding.counterOffset);
}

// Wraps loose binding numbers in a ComputeBufferBinding and treats the buffer as written, so later
// uses ask for a barrier. Negative counter numbers mean that no counter is bound.
void GfxDeviceGLES::BindProgramBuffer(ComputeBufferID id, int bindPoint, int counterBinding, int counterOffset)
{
    auto found = m_ComputeBuffers.find(id.m_ID);
    if (!HasCompute() || found == m_ComputeBuffers.end())
        return;
    ComputeBufferBinding binding;
    binding.buffer = id;
    binding.bindPoint = bindPoint;
    binding.counterBindPoint = counterBinding;
    binding.counterOffset = counterOffset;
    BindComputeBuffer(found->second, binding, true);
}

// Binds mip level 0 of a texture to an image unit for writing. A texture whose imageFormat is 0 is
// skipped, as there is no format to bind it with.
void GfxDeviceGLES::BindImageTarget(TextureID id, int unit)
{
    GLESTexture* texture = FindTexture(id);
    if (texture == nullptr || texture->name == 0 || texture->imageFormat == 0)
        return;
    MarkBarrierNeeded(kBarrierImageAccess, texture->writeStamp);
    // As with buffers, the earlier write's stamp is used first and then replaced by one for the
    // coming write.
    texture->writeStamp = GetBarrierCounter() + 1;
    // A 3D texture is bound layered so the shader can reach all its slices. Access is write-only,
    // so a shader must not load from the image.
    m_Api.Api().glBindImageTexture(GLuint(unit), texture->name, 0, texture->dimension == kTexDim3D ? GL_TRUE : GL_FALSE, 0, GL_WRITE_ONLY,
                                   texture->imageFormat);
}

// Applies the recorded random-write targets: index i becomes image unit i for a texture or storage
// binding i for a buffer. Slots that are empty or name an unknown buffer are passed over.
void GfxDeviceGLES::BindRandomWriteTargets()
{
    for (int i = 0; i <= m_RandomWriteHighest && i < 8; ++i)
    {
        if (m_RandomWriteTextures[i].IsValid())
        {
            BindImageTarget(m_RandomWriteTextures[i], i);
            continue;
        }
        // A buffer target only where the program declares that many buffers;
        // their counter comes with the declaration.
        auto found = m_ComputeBuffers.find(m_RandomWriteBuffers[i].m_ID);
        if (!m_RandomWriteBuffers[i].IsValid() || found == m_ComputeBuffers.end() || m_ActiveParams == nullptr ||
            int(m_ActiveParams->GetBufferParams().size()) <= i)
            continue;
        // Matched by position, not by name: target i takes its counter binding and offset from the
        // i-th buffer parameter of the active program.
        const GpuProgramParameters::BufferParameter& declared = m_ActiveParams->GetBufferParams()[size_t(i)];
        ComputeBufferBinding binding;
        binding.bindPoint = i;
        binding.counterBindPoint = declared.m_ValueA;
        binding.counterOffset = declared.m_ValueB;
        BindComputeBuffer(found->second, binding, true);
    }
}

// Writes the source's current count as one 4-byte value into the destination, on the GPU and
// without a readback.
void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t byteOffset)
{
    auto from = m_ComputeBuffers.find(source.m_ID);
    auto to = m_ComputeBuffers.find(destination.m_ID);
    if (!HasCompute() || from == m_ComputeBuffers.end() || to == m_ComputeBuffers.end() || from->second.counter == 0)
        return;
    // The last word must fit whole: in a 16-byte buffer offset 12 is accepted, while 16 would end
    // at 20 and is refused.
    if (byteOffset % 4 != 0 || size_t(byteOffset) + 4 > to->second.size)
    {
        ErrorString(Format("OpenGL: a counter copied to byte %u lies outside its destination of %zu bytes", byteOffset, to->second.size));
        return;
    }
    const ComputeBufferGLES& b = from->second;
    IssueBarrierNow(kBarrierBufferUpdate, b.writeStamp);
    IssueBarrierNow(kBarrierAtomicCounter, b.counterStamp);
    IssueBarrierNow(kBarrierBufferUpdate, to->second.writeStamp);
    // While the buffer owns a shared slot its own counter is out of date, so the slot is read;
    // otherwise the count is in the buffer's own counter.
    if (b.slot >= 0 && m_CounterOwners[b.slot] == &b)
        CopyBufferBytes(m_SharedCounters, size_t(b.slot) * 4, to->second.name, byteOffset, 4);
    else
        CopyBufferBytes(b.counter, 0, to->second.name, byteOffset, 4);
}

// ---- Compute constant buffers ---------------------------------------------------------------

void GfxDeviceGLES::CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ConstantBufferHandle* outBuffers)
{
    for (unsigned i = 0; outBuffers != nullptr && i < count; ++i)
    {
        outBuffers[i] = ConstantBufferHandle();
        if (!HasCompute() || sizes == nullptr || sizes[i] == 0 || sizes[i] > kLargestComputeBuffer)
            continue;
        const ComputeBufferID id = CreateComputeBufferID();
        ComputeConstantBufferGLES record;
        record.size = sizes[i];
        const GLFunctionsGLES& gl = m_Api.Api();
        gl.glGenBuffers(1, &record.name);
        gl.glBindBuffer(GL_UNIFORM_BUFFER, record.name);
        gl.glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(record.size), nullptr, GL_DYNAMIC_DRAW);
        gl.glBindBuffer(GL_UNIFORM_BUFFER, 0);
        // The handle carries the ID instead of a pointer to the record. Later calls look it up in
        // the map, so a handle whose buffer is gone is not found rather than followed.
        m_ComputeConstantBuffers[id.m_ID] = record;
        outBuffers[i].object = reinterpret_cast<void*>(uintptr_t(id.m_ID));
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers)
{
    for (unsigned i = 0; buffers != nullptr && i < count; ++i)
    {
        auto found = m_ComputeConstantBuffers.find(uint32_t(reinterpret_cast<uintptr_t>(buffers[i].object)));
        if (buffers[i].object == nullptr || found == m_ComputeConstantBuffers.end())
            continue;
        m_Api.Api().glDeleteBuffers(1, &found->second.name);
        // Takes the ID from the map entry, so it has to run before the erase.
        FreeComputeBufferID(ComputeBufferID(found->first));
        m_ComputeConstantBuffers.erase(found);
        buffers[i] = ConstantBufferHandle();
    }
}

// Uploads the changed constant buffers and binds all valid ones. With a dirtyMask of 5, buffers 0
// and 2 get new data while buffer 1 is only bound.
void GfxDeviceGLES::UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, uint32_t dirtyMask, const uint8_t* data, const uint32_t* sizes,
                                                 const uint32_t* offsets, const int* bindPoints)
{
    if (!HasCompute() || buffers == nullptr || bindPoints == nullptr)
        return;
    const GLFunctionsGLES& gl = m_Api.Api();
    for (unsigned i = 0; i < count; ++i)
    {
        auto found = m_ComputeConstantBuffers.find(uint32_t(reinterpret_cast<uintptr_t>(buffers[i].object)));
        if (bindPoints[i] < 0 || buffers[i].object == nullptr || found == m_ComputeConstantBuffers.end())
            continue;
        // The mask has 32 bits and a shift by 32 or more is undefined, so the index is tested
        // first. Buffers from index 32 on are bound but not uploaded here.
        if (i < 32 && (dirtyMask & (1u << i)) != 0 && data != nullptr && sizes != nullptr && offsets != nullptr)
        {
            // New storage each upload: the GPU may still read the old values.
            gl.glBindBuffer(GL_UNIFORM_BUFFER, found->second.name);
            gl.glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(found->second.size), nullptr, GL_DYNAMIC_DRAW);
            // The data of all buffers lies in one block, with offsets[i] in bytes. The length is
            // limited to the buffer's size, so surplus input is dropped.
            gl.glBufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(std::min(sizes[i], found->second.size)), data + offsets[i]);
            gl.glBindBuffer(GL_UNIFORM_BUFFER, 0);
        }
        gl.glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(bindPoints[i]), found->second.name);
    }
}

// The result is the GL buffer name cast to a pointer, not an address, and must not be
// dereferenced. An unknown ID gives null.
void* GfxDeviceGLES::GetNativeComputeBufferPointer(ComputeBufferID id)
{
    auto found = m_ComputeBuffers.find(id.m_ID);
    return found != m_ComputeBuffers.end() ? reinterpret_cast<void*>(uintptr_t(found->second.name)) : nullptr;
}

// Records the target without touching GL; BindRandomWriteTargets binds it later. An index holds a
// texture or a buffer, so setting one clears the other.
void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (index < 0 || index >= 8)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    // An upper bound for the loops over the table. It grows with each higher index and is not
    // lowered when a slot is emptied; ClearRandomWriteTargets puts it back to -1.
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
    m_RandomWriteTextures[index] = texture;
    m_RandomWriteBuffers[index] = ComputeBufferID();
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (index < 0 || index >= 8)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
    m_RandomWriteBuffers[index] = buffer;
    m_RandomWriteTextures[index] = TextureID();
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int i = 0; i <= m_RandomWriteHighest && i < 8; ++i)
    {
        m_RandomWriteTextures[i] = TextureID();
        m_RandomWriteBuffers[i] = ComputeBufferID();
    }
    m_RandomWriteHighest = -1;
}

bool GfxDeviceGLES::HasRandomWriteTargets() const { return m_RandomWriteHighest != -1; }

// Sets a loose uniform from raw bytes. The glProgramUniform calls name the program, so it need not
// be the one in use.
void GfxDeviceGLES::SetComputeUniform(ComputeProgramHandle handle, const ComputeShaderParam& param, size_t count, const void* data)
{
    const GLuint program = ProgramOf(handle);
    if (program == 0 || data == nullptr)
        return;
    // Limits the shape to what the GL setters can express, and treats an array size of 0 as a
    // single element.
    const int rows = std::clamp(param.rows, 1, 4), columns = std::clamp(param.columns, 1, 4);
    const int arrays = std::max(param.arraySize, 1);
    const size_t expected = size_t(rows) * columns * arrays;
    // The count is in bytes and each component takes 4. An array of two 3-component vectors has 3
    // rows, 1 column and 2 elements, so it expects 6 components or 24 bytes. Too little data is
    // refused, as GL would read past its end.
    const size_t supplied = count / 4;
    if (supplied < expected)
    {
        ErrorString(Format("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set uniform.", int(supplied),
                           int(expected)));
        return;
    }
    if (supplied > expected)
        WarningString(Format("ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The excess data is being discarded.",
                             int(supplied), int(expected)));
    // Tested after the sizes, so a mismatch is reported even for a uniform that has no location.
    if (param.location < 0)
        return;
    const GLFunctionsGLES& gl = m_Api.Api();
    const GLint at = param.location;
    // Vectors and scalars arrive as one column, the form ParamOf gives them, so the row count
    // picks the 1 to 4 component setter. Type 0 is float, 1 signed, and other values go to the
    // unsigned setters.
    if (columns == 1)
    {
        const int n = rows;
        if (param.type == 0)
            (n == 1 ? gl.glProgramUniform1fv : n == 2 ? gl.glProgramUniform2fv : n == 3 ? gl.glProgramUniform3fv : gl.glProgramUniform4fv)(
                program, at, arrays, static_cast<const GLfloat*>(data));
        else if (param.type == 1)
            (n == 1 ? gl.glProgramUniform1iv : n == 2 ? gl.glProgramUniform2iv : n == 3 ? gl.glProgramUniform3iv : gl.glProgramUniform4iv)(
                program, at, arrays, static_cast<const GLint*>(data));
        else
            (n == 1 ? gl.glProgramUniform1uiv : n == 2 ? gl.glProgramUniform2uiv : n == 3 ? gl.glProgramUniform3uiv : gl.glProgramUniform4uiv)(
                program, at, arrays, static_cast<const GLuint*>(data));
        return;
    }
    // GL uniform matrices set here are float only, so other types are skipped.
    if (param.type != 0)
        return;
    const GLfloat* values = static_cast<const GLfloat*>(data);
    typedef void(GL_APIENTRY * MatrixSetter)(GLuint, GLint, GLsizei, GLboolean, const GLfloat*);
    MatrixSetter setter = nullptr;
    // GL names non-square matrices by columns and then rows: 4 columns and 2 rows take Matrix4x2
    // and read 8 floats per element. The GL_FALSE passed below means that the data is stored
    // column by column.
    if (rows == columns)
        setter = columns == 2 ? gl.glProgramUniformMatrix2fv : columns == 3 ? gl.glProgramUniformMatrix3fv : gl.glProgramUniformMatrix4fv;
    else if (columns == 2)
        setter = rows == 3 ? gl.glProgramUniformMatrix2x3fv : gl.glProgramUniformMatrix2x4fv;
    else if (columns == 3)
        setter = rows == 2 ? gl.glProgramUniformMatrix3x2fv : gl.glProgramUniformMatrix3x4fv;
    else
        setter = rows == 2 ? gl.glProgramUniformMatrix4x2fv : gl.glProgramUniformMatrix4x3fv;
    if (setter != nullptr)
        setter(program, at, arrays, GL_FALSE, values);
}

// Binds what a kernel reads and writes, and notes the barriers that earlier writes call for. The
// barriers are issued in PrepareDispatch, so this has to run before the dispatch. The unnamed
// sampler arguments are not used.
void GfxDeviceGLES::UpdateComputeResources(unsigned textureCount, const ComputeTextureBinding* textures, unsigned, const uint32_t*, unsigned bufferCount,
                                           const ComputeBufferBinding* buffers, unsigned imageCount, const ComputeTextureBinding* images)
{
    if (!HasCompute())
        return;
    const GLFunctionsGLES& gl = m_Api.Api();
    for (unsigned i = 0; textures != nullptr && i < textureCount; ++i)
    {
        const GLESTexture* texture = FindTexture(textures[i].texture);
        if (texture == nullptr || texture->name == 0 || textures[i].bindPoint < 0)
            continue;
        MarkBarrierNeeded(kBarrierTextureFetch, texture->writeStamp);
        gl.glActiveTexture(GL_TEXTURE0 + GLenum(textures[i].bindPoint));
        gl.glBindTexture(texture->dimension == kTexDim3D ? GL_TEXTURE_3D : GL_TEXTURE_2D, texture->name);
    }
    auto bindBuffer = [this](const ComputeBufferBinding& binding, bool written) {
        auto found = m_ComputeBuffers.find(binding.buffer.m_ID);
        if (found != m_ComputeBuffers.end())
            BindComputeBuffer(found->second, binding, written);
    };
    for (unsigned i = 0; buffers != nullptr && i < bufferCount; ++i)
        bindBuffer(buffers[i], false);
    // Random-write targets: an image unit (top bit set) or a storage buffer
    // written at its binding point.
    for (unsigned i = 0; images != nullptr && i < imageCount; ++i)
    {
        if (images[i].bindPoint < 0)
        {
            // The top bit makes the bind point negative, and masking it off leaves the unit:
            // 0x80000002 is image unit 2.
            BindImageTarget(images[i].texture, int(uint32_t(images[i].bindPoint) & 0x7FFFFFFFu));
            continue;
        }
        ComputeBufferBinding binding;
        // For a storage buffer the texture field carries a compute buffer ID, so its number is
        // taken over unchanged.
        binding.buffer = ComputeBufferID(images[i].texture.m_ID);
        binding.bindPoint = images[i].bindPoint;
        bindBuffer(binding, true);
    }
}

// Shared start of both dispatch forms. The flush comes last, after the resources have asked for
// their barriers and before the GPU work begins. A false result means that nothing may be
// dispatched.
bool GfxDeviceGLES::PrepareDispatch(ComputeProgramHandle handle)
{
    const GLuint program = ProgramOf(handle);
    if (program == 0 || !HasCompute())
        return false;
    m_Api.UseProgram(program, false);
    // Only the barriers the bound resources need, of the kinds a kernel reads.
    m_BarrierMask = 0x382C;
    FlushBarriers();
    return true;
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle handle, unsigned x, unsigned y, unsigned z)
{
    if (PrepareDispatch(handle))
        m_Api.Api().glDispatchCompute(x, y, z);
}

void GfxDeviceGLES::DispatchComputeProgramIndirect(ComputeProgramHandle handle, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    auto args = m_ComputeBuffers.find(argsBuffer.m_ID);
    if (args == m_ComputeBuffers.end() || ProgramOf(handle) == 0)
        return;
    // The driver refuses such an offset; it is reported here with its cause.
    if (argsOffset % 4 != 0 || size_t(argsOffset) + 12 > args->second.size)
    {
        ErrorString(Format("OpenGL: indirect dispatch arguments at byte %u lie outside their buffer of %zu bytes", argsOffset, args->second.size));
        return;
    }
    if (!PrepareDispatch(handle))
        return;
    // Arguments a shader wrote are read as commands, a barrier kind the
    // dispatch flush leaves out.
    IssueBarrierNow(kBarrierCommand, args->second.writeStamp);
    const GLFunctionsGLES& gl = m_Api.Api();
    gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, args->second.name);
    gl.glDispatchComputeIndirect(GLintptr(argsOffset));
    gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
}

// ---- Reflection -------------------------------------------------------------------------------

namespace
{
// The engine's form of a GLSL value type: component type 0 float, 1 signed,
// 2 unsigned; a vector is one column of its length.
ComputeShaderParam ParamOf(const GLSLTypeInfo& info, int32_t nameID, GLint location, GLint arraySize)
{
    ComputeShaderParam param;
    param.nameID = nameID;
    // Base type 0 stays float and 5 becomes unsigned; all others are passed on as signed.
    param.type = info.baseType == 0 ? 0 : info.baseType == 5 ? 2 : 1;
    param.location = location;
    param.arraySize = std::max<GLint>(arraySize, 1);
    // A vec3 reports 3 columns and becomes 3 rows by 1 column, which sends it down
    // SetComputeUniform's vector path. Matrices keep their own shape.
    param.rows = info.kind == kClassMatrix ? info.rows : info.columns;
    param.columns = info.kind == kClassMatrix ? info.columns : 1;
    return param;
}

ComputeShaderResource ResourceOf(int32_t nameID, int32_t bindPoint)
{
    ComputeShaderResource resource;
    resource.nameID = nameID;
    resource.bindPoint = bindPoint;
    return resource;
}
} // namespace

// Asks the linked program for its resources and fills the kernel's lists. Bit 0 of flags selects
// an update, which keeps the existing texture, sampler, buffer and image entries and refreshes
// their bind points by name. The layouts and uniforms lists may be null and are then not filled.
void GfxDeviceGLES::ReflectComputeProgram(ComputeProgramHandle handle, ComputeShaderKernel& kernel, ComputeShaderParameterList* layouts,
                                          ComputeShaderParameterList* uniforms, uint32_t flags)
{
    const GLuint program = ProgramOf(handle);
    if (program == 0 || !HasCompute())
        return;
    const bool update = (flags & 1) != 0;
    if (!update)
    {
        kernel.textures.clear();
        kernel.samplers.clear();
        kernel.buffers.clear();
        kernel.images.clear();
    }
    // Cleared on an update as well, because the block loop below always appends the full list
    // again.
    kernel.constantBuffers.clear();
    const GLFunctionsGLES& gl = m_Api.Api();
    m_Api.UseProgram(program, false);
    GLint groupSize[3] = {};
    gl.glGetProgramiv(program, GL_COMPUTE_WORK_GROUP_SIZE, groupSize);
    for (int i = 0; i < 3; ++i)
        kernel.threadGroupSize[i] = groupSize[i];

    auto nameOf = [&gl, program](GLenum kind, GLuint index) {
        char name[256];
        GLsizei length = 0;
        gl.glGetProgramResourceName(program, kind, index, GLsizei(sizeof name), &length, name);
        // The length is clamped to 255, leaving out the terminator, so a failed query gives an
        // empty name and a long one is cut.
        std::string text(name, size_t(std::clamp<GLsizei>(length, 0, GLsizei(sizeof name) - 1)));
        // GL reports an array by its first element. Dropping the suffix turns weights[0] into
        // weights, so the property ID matches the plain name.
        if (text.size() > 3 && text.compare(text.size() - 3, 3, "[0]") == 0)
            text.resize(text.size() - 3);
        return text;
    };
    auto count = [&gl, program](GLenum kind) {
        GLint n = 0;
        gl.glGetProgramInterfaceiv(program, kind, GL_ACTIVE_RESOURCES, &n);
        // Keeps a negative or huge answer from the driver out of the loops and the vector size
        // below.
        return std::clamp<GLint>(n, 0, 4096);
    };

    // Uniforms: loose values, members of blocks, samplers and images.
    const GLint blockCount = count(GL_UNIFORM_BLOCK);
    // Members are gathered per block index during the uniform pass, since GL lists them among the
    // uniforms and not with their block.
    std::vector<std::vector<ComputeShaderParam>> members(static_cast<size_t>(blockCount));
    std::vector<std::pair<int32_t, GLint>> samplers, images; // name ID, unit
    const GLint uniformCount = count(GL_UNIFORM);
    for (GLint i = 0; i < uniformCount; ++i)
    {
        const GLenum props[5] = {GL_TYPE, GL_ARRAY_SIZE, GL_LOCATION, GL_BLOCK_INDEX, GL_OFFSET};
        // In the order of props: type, array size, location, block index, offset. The defaults
        // describe a uniform outside any block and hold if the query writes nothing.
        GLint values[5] = {0, 1, -1, -1, 0};
        gl.glGetProgramResourceiv(program, GL_UNIFORM, GLuint(i), 5, props, 5, nullptr, values);
        const std::string name = nameOf(GL_UNIFORM, GLuint(i));
        // Built-ins such as gl_NumWorkGroups are not set by the engine; they are skipped before a
        // property ID is requested for them.
        if (name.compare(0, 3, "gl_") == 0)
            continue;
        const GLSLTypeInfo info = ClassifyGLType(GLenum(values[0]));
        const int32_t nameID = GetShaderPropertyID(name.c_str());
        if (info.kind == kClassTexture || info.kind == kClassImage)
        {
            GLint unit = 0;
            if (values[2] >= 0)
                gl.glGetUniformiv(program, values[2], &unit);
            (info.kind == kClassTexture ? samplers : images).emplace_back(nameID, unit);
        }
        else if (info.kind == kClassValue || info.kind == kClassMatrix)
        {
            // A block member has no location, so its byte offset in the block is stored in that
            // field instead. Loose uniforms keep the real location that SetComputeUniform uses.
            if (values[3] >= 0 && values[3] < blockCount)
                members[size_t(values[3])].push_back(ParamOf(info, nameID, values[4], values[1]));
            else if (values[3] < 0 && uniforms != nullptr)
                uniforms->uniforms.push_back(ParamOf(info, nameID, values[2], values[1]));
        }
    }

    // Uniform blocks: a layout per name and size, shared between programs.
    for (GLint i = 0; i < blockCount; ++i)
    {
        const GLenum props[2] = {GL_BUFFER_BINDING, GL_BUFFER_DATA_SIZE};
        GLint values[2] = {-1, 0};
        gl.glGetProgramResourceiv(program, GL_UNIFORM_BLOCK, GLuint(i), 2, props, 2, nullptr, values);
        const int32_t nameID = GetShaderPropertyID(nameOf(GL_UNIFORM_BLOCK, GLuint(i)).c_str());
        if (layouts != nullptr)
        {
            auto& list = layouts->constantBuffers;
            // Both name and size must match, so two programs that declare a block of the same name
            // with different sizes get separate layouts.
            auto found = std::find_if(list.begin(), list.end(), [&](const ComputeShaderConstantBufferLayout& l) { return l.nameID == nameID && l.size == values[1]; });
            if (found == list.end())
            {
                list.push_back(ComputeShaderConstantBufferLayout{nameID, values[1], {}});
                found = list.end() - 1;
            }
            // The first program that supplies members decides the layout; later ones with the same
            // name and size reuse it.
            if (found->members.empty())
                found->members = members[size_t(i)];
        }
        kernel.constantBuffers.push_back(ResourceOf(nameID, values[0]));
    }

    // Shader-storage buffers; GLSL ties no counter to them.
    const GLint storageCount = count(GL_SHADER_STORAGE_BLOCK);
    for (GLint i = 0; i < storageCount; ++i)
    {
        const GLenum prop = GL_BUFFER_BINDING;
        GLint binding = -1;
        gl.glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), 1, &prop, 1, nullptr, &binding);
        const int32_t nameID = GetShaderPropertyID(nameOf(GL_SHADER_STORAGE_BLOCK, GLuint(i)).c_str());
        if (!update)
        {
            kernel.buffers.push_back(ResourceOf(nameID, binding));
            continue;
        }
        auto same = [nameID](const ComputeShaderResource& r) { return r.nameID == nameID; };
        auto found = std::find_if(kernel.buffers.begin(), kernel.buffers.end(), same);
        if (found == kernel.buffers.end())
            found = std::find_if(kernel.images.begin(), kernel.images.end(), same);
        if (found != kernel.buffers.end() && found != kernel.images.end())
        {
            found->bindPoint = binding;
            found->counterBindPoint = found->counterOffset = -1;
        }
    }

    // Samplers: appended with a sampler entry each, or, on update, moved to
    // their new units, and entries the program no longer has dropped.
    if (!update)
        for (const auto& [nameID, unit] : samplers)
        {
            // Textures and samplers are appended in pairs, so index i in one list belongs to index
            // i in the other. The update below depends on this.
            kernel.textures.push_back(ResourceOf(nameID, unit));
            kernel.samplers.push_back(ComputeShaderSampler{unit, 4});
        }
    else
        for (size_t i = kernel.textures.size(); i-- > 0;)
        {
            // The walk runs backwards so that erasing does not shift entries still to be visited.
            // With A, B, C and B gone, C is handled first, erasing B moves C to index 1, and A
            // follows at index 0.
            auto found = std::find_if(samplers.begin(), samplers.end(), [&](const auto& s) { return s.first == kernel.textures[i].nameID; });
            if (found != samplers.end())
            {
                kernel.textures[i].bindPoint = found->second;
                if (i < kernel.samplers.size())
                    kernel.samplers[i].unit = found->second;
                continue;
            }
            kernel.textures.erase(kernel.textures.begin() + std::ptrdiff_t(i));
            // The sampler at the same index goes too; otherwise the later pairs would be off by
            // one.
            if (i < kernel.samplers.size())
                kernel.samplers.erase(kernel.samplers.begin() + std::ptrdiff_t(i));
        }

    for (const auto& [nameID, unit] : images)
    {
        if (!update)
        {
            kernel.images.push_back(ResourceOf(nameID, unit));
            continue;
        }
        // An update changes units only: images the kernel does not list are not added, and listed
        // ones the program lacks keep their old bind point.
        for (ComputeShaderResource& image : kernel.images)
            if (image.nameID == nameID)
                image.bindPoint = unit;
    }
}
