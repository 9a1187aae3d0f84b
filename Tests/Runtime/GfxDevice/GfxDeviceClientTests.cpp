// The recording client and the render-thread worker: one workload run on the
// mock device directly and through the threaded client must reach the device
// with the same calls, all on the render thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <thread>

#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/threads/ThreadedCommandStream.h"
#include "Runtime/GfxDevice/ComputeBindings.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxCommandIds.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/ThreadedDisplayList.h"
#include "Tests/Runtime/GfxDevice/MockGfxDevice.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Folds in one byte at a time, xor first and multiply second, so the result depends on byte order
// as well as on the values. Unsigned arithmetic wraps by definition. With size 0 the start value
// comes back and data is not read.
uint64_t HashBytes(const void* data, size_t size)
{
    uint64_t hash = 1469598103934665603ull;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// The mock with the contents the generic log leaves out (matrices, colours,
// uploaded and written bytes) added to its call log, and a screenshot that
// fills a pattern.
class ContentMockDevice : public MockGfxDevice
{
public:
    // The renderer type matches the slot ScopedMetalMockFactory registers under, so the direct run
    // and the threaded run use the same kind of device.
    ContentMockDevice() : MockGfxDevice(kGfxRendererMetal) {}

    // Returns a copy taken under the lock, because in the threaded run the notes are added on the
    // render thread while the test reads them from its own.
    std::vector<std::string> Contents() const
    {
        std::lock_guard<std::mutex> guard(m_ContentLock);
        return m_Contents;
    }

    // The matrix is hashed as raw bytes, so a match between two runs means bit-identical floats,
    // not merely close ones. The three setters use different labels, so a world matrix arriving as
    // a view matrix shows up as a difference.
    void SetWorldMatrix(const Matrix4x4f& m) override { Note("World", HashBytes(&m, sizeof(m))); MockGfxDevice::SetWorldMatrix(m); }
    void SetViewMatrix(const Matrix4x4f& m) override { Note("View", HashBytes(&m, sizeof(m))); MockGfxDevice::SetViewMatrix(m); }
    void SetProjectionMatrix(const Matrix4x4f& m) override { Note("Projection", HashBytes(&m, sizeof(m))); MockGfxDevice::SetProjectionMatrix(m); }
    void Clear(uint32_t flags, const ColorRGBAf& color, float depth, int stencil) override
    {
        Note("Clear", HashBytes(&color, sizeof(color)));
        MockGfxDevice::Clear(flags, color, depth, stencil);
    }
    // Hashes the pixels during the call and keeps no pointer, so the caller's memory only has to
    // last until the upload has been executed.
    void UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data, size_t dataSize, int width, int height, int format, int mipCount, uint32_t uploadFlags,
                         int unusedValue, int colorSpace) override
    {
        Note("Upload", HashBytes(data, dataSize));
        MockGfxDevice::UploadTexture2D(texture, dim, data, dataSize, width, height, format, mipCount, uploadFlags, unusedValue, colorSpace);
    }
    // Null data only sizes the buffer, so there is no content to note. The workload does this with
    // its vertex buffer before mapping it; the index buffer takes the other branch.
    void UpdateBuffer(GfxBuffer* buffer, int mode, int usage, size_t size, const void* data, uint32_t flags) override
    {
        if (data != nullptr)
            Note("BufferData", HashBytes(data, size));
        MockGfxDevice::UpdateBuffer(buffer, mode, usage, size, data, flags);
    }
    // Keeps the mapped pointer per buffer, since the bytes do not exist yet and can only be hashed
    // when the write ends. A second begin on the same buffer replaces the first pointer.
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        uint8_t* mapped = static_cast<uint8_t*>(MockGfxDevice::BeginBufferWrite(buffer, offset, size));
        m_Mapped[buffer] = mapped;
        return mapped;
    }
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override
    {
        // Hashes before the base class ends the write, while the mapping still stands. Only
        // bytesWritten bytes count, not the size that was mapped. A buffer with no recorded
        // mapping gets a null entry from the map and is noted as 0.
        Note("BufferWrite", m_Mapped[buffer] != nullptr ? HashBytes(m_Mapped[buffer], bytesWritten) : 0);
        MockGfxDevice::EndBufferWrite(buffer, bytesWritten);
    }
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override
    {
        MockGfxDevice::CaptureScreenshot(left, bottom, width, height, rgba32);
        // Overwrites whatever the base call left with bytes that depend on position and on left.
        // With left = 2 the first bytes are 2, 9, 16, and byte 37 is 261, which is stored as 5. A
        // lost or shifted copy on the way back to the caller therefore shows.
        for (int i = 0; i < width * height * 4; ++i)
            rgba32[i] = static_cast<uint8_t>(i * 7 + left);
        return true;
    }

    // A small compute model: buffers hold bytes, and each dispatch adds one
    // to every byte of the first buffer the last resource update bound, so
    // what is read back shows the order the calls arrived in. Programs and
    // constant buffers are serial numbers, noted wherever they arrive.
    void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags) override
    {
        // The buffer starts as count * stride zero bytes, for example 3000 * 4 = 12000. Creating
        // an id that is already present resets its contents.
        m_ComputeBuffers[buffer.m_ID].assign(count * stride, 0);
        MockGfxDevice::CreateComputeBuffer(buffer, count, stride, flags);
    }
    void DestroyComputeBuffer(ComputeBufferID buffer) override
    {
        m_ComputeBuffers.erase(buffer.m_ID);
        MockGfxDevice::DestroyComputeBuffer(buffer);
    }
    // The hash covers the full size sent, while the copy is cut to the size of the buffer. An id
    // that was not created gets an empty vector from the map, so nothing is copied into it.
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override
    {
        Note("ComputeData", HashBytes(data, size));
        std::vector<uint8_t>& bytes = m_ComputeBuffers[buffer.m_ID];
        std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
        MockGfxDevice::SetComputeBufferData(buffer, data, size);
    }
    // Copies at most what the buffer holds; any part of destination beyond that keeps its old
    // bytes.
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override
    {
        const std::vector<uint8_t>& bytes = m_ComputeBuffers[buffer.m_ID];
        std::memcpy(destination, bytes.data(), std::min(size, bytes.size()));
        MockGfxDevice::GetComputeBufferData(buffer, destination, size);
    }
    // The base call is made for its log entry and its return value is dropped. The handle is a
    // serial number instead, which depends only on creation order and so is equal in both runs,
    // unlike a heap address.
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t length) override
    {
        Note("ComputeProgram", HashBytes(code, length));
        MockGfxDevice::CreateComputeProgram(code, length);
        return ComputeProgramHandle{Serial()};
    }
    // The number is noted before the handle is reset. The reference parameter then goes back
    // empty, which is what the workload checks with IsValid.
    void DestroyComputeProgram(ComputeProgramHandle& program) override
    {
        NoteHandle("DestroyProgram", program.object);
        MockGfxDevice::DestroyComputeProgram(program);
        program = ComputeProgramHandle();
    }
    // Writes the handle's number into the second group size, so the caller can tell that the right
    // program was reflected and that the answer came from the device. Each list is optional and
    // receives one entry of a different kind, so swapped lists would be noticed.
    void ReflectComputeProgram(ComputeProgramHandle program, ComputeShaderKernel& kernel, ComputeShaderParameterList* firstList, ComputeShaderParameterList* secondList,
                               uint32_t flags) override
    {
        NoteHandle("Reflect", program.object);
        kernel.threadGroupSize[0] = 8;
        kernel.threadGroupSize[1] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(program.object));
        kernel.threadGroupSize[2] = 1;
        if (firstList != nullptr)
            firstList->constantBuffers.push_back(ComputeShaderConstantBufferLayout{5, 64, {}});
        if (secondList != nullptr)
            secondList->uniforms.push_back(ComputeShaderParam{});
        MockGfxDevice::ReflectComputeProgram(program, kernel, firstList, secondList, flags);
    }
    // Draws handles from the same counter as the programs. In the workload the program takes 1 and
    // these two buffers take 2 and 3.
    void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ConstantBufferHandle* outBuffers) override
    {
        for (unsigned i = 0; i < count; ++i)
        {
            Note("ConstantBufferSize", sizes[i]);
            outBuffers[i].object = Serial();
        }
        MockGfxDevice::CreateComputeConstantBuffers(count, sizes, outBuffers);
    }
    // Needs two loops: the base call in between must still see the real handles, and only
    // afterwards are the caller's entries emptied.
    void DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers) override
    {
        for (unsigned i = 0; i < count; ++i)
            NoteHandle("DestroyConstantBuffer", buffers[i].object);
        MockGfxDevice::DestroyComputeConstantBuffers(count, buffers);
        for (unsigned i = 0; i < count; ++i)
            buffers[i] = ConstantBufferHandle();
    }
    void UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, uint32_t dirtyMask, const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                      const int* bindPoints) override
    {
        for (unsigned i = 0; i < count; ++i)
        {
            NoteHandle("UpdateConstantBuffer", buffers[i].object);
            // Packs the slot into one number: bind point in the low 8 bits, offset in the next 32,
            // size from bit 40 up. Size 32, offset 64 and bind point 1 give (32 << 40) + 16384 +
            // 1. A slot is noted whether or not it is dirty.
            Note("ConstantBufferSlot", (uint64_t(sizes[i]) << 40) | (uint64_t(offsets[i]) << 8) | uint64_t(bindPoints[i] & 0xFF));
            // Bit i of the mask marks buffer i as changed, and only then are its bytes read. A
            // mask of 2 hashes the second buffer alone. The shift limits count to 32.
            if ((dirtyMask & (1u << i)) != 0)
                Note("ConstantBufferData", HashBytes(data + offsets[i], sizes[i]));
        }
        MockGfxDevice::UpdateComputeConstantBuffers(count, buffers, dirtyMask, data, sizes, offsets, bindPoints);
    }
    void UpdateComputeResources(unsigned textureCount, const ComputeTextureBinding* textures, unsigned samplerCount, const uint32_t* samplers, unsigned bufferCount,
                                const ComputeBufferBinding* buffers, unsigned imageCount, const ComputeTextureBinding* images) override
    {
        // The id goes in the high half and the bind point in the low half. Casting the bind point
        // to uint32_t first stops a negative value from spreading its sign bits over the id.
        for (unsigned i = 0; i < textureCount; ++i)
            Note("ComputeTexture", (uint64_t(textures[i].texture.m_ID) << 32) | uint32_t(textures[i].bindPoint));
        for (unsigned i = 0; i < samplerCount; ++i)
            Note("ComputeSampler", samplers[i]);
        for (unsigned i = 0; i < bufferCount; ++i)
            Note("ComputeBuffer", HashBytes(&buffers[i], sizeof(ComputeBufferBinding)));
        for (unsigned i = 0; i < imageCount; ++i)
            Note("ComputeImage", (uint64_t(images[i].texture.m_ID) << 32) | uint32_t(images[i].bindPoint));
        // Only the first buffer bound becomes the dispatch target, and it stays so until the next
        // resource update. An update without buffers selects id 0.
        m_DispatchTarget = bufferCount > 0 ? buffers[0].buffer.m_ID : 0;
        MockGfxDevice::UpdateComputeResources(textureCount, textures, samplerCount, samplers, bufferCount, buffers, imageCount, images);
    }
    void SetComputeProgram(ComputeProgramHandle program) override
    {
        NoteHandle("SetProgram", program.object);
        MockGfxDevice::SetComputeProgram(program);
    }
    // The group counts go to the base log but do not affect the model: 4 x 2 x 1 groups still add
    // one to each byte, the same as an indirect dispatch.
    void DispatchComputeProgram(ComputeProgramHandle program, unsigned x, unsigned y, unsigned z) override
    {
        NoteHandle("Dispatch", program.object);
        RunKernel();
        MockGfxDevice::DispatchComputeProgram(program, x, y, z);
    }
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID argsBuffer, uint32_t argsOffset) override
    {
        NoteHandle("DispatchIndirect", program.object);
        RunKernel();
        MockGfxDevice::DispatchComputeProgramIndirect(program, argsBuffer, argsOffset);
    }

private:
    void Note(const char* what, uint64_t hash)
    {
        std::lock_guard<std::mutex> guard(m_ContentLock);
        m_Contents.push_back(std::string(what) + ":" + std::to_string(hash));
    }
    void NoteHandle(const char* what, void* handle) { Note(what, reinterpret_cast<uintptr_t>(handle)); }
    // A number in the shape of a pointer, to be compared and printed but not dereferenced.
    // Incrementing first makes the first handle 1, so it differs from the null of an empty handle.
    void* Serial() { return reinterpret_cast<void*>(++m_Serial); }
    // Bytes wrap from 255 to 0. A target id without a buffer yields an empty vector, and the loop
    // does nothing.
    void RunKernel()
    {
        for (uint8_t& byte : m_ComputeBuffers[m_DispatchTarget])
            ++byte;
    }
    // Guards m_Contents alone; it is mutable so that the const reader can lock it. The maps, the
    // dispatch target and the serial counter have no lock and rely on device calls coming from one
    // thread at a time.
    mutable std::mutex m_ContentLock;
    std::vector<std::string> m_Contents;
    std::map<GfxBuffer*, uint8_t*> m_Mapped;
    std::map<uint32_t, std::vector<uint8_t>> m_ComputeBuffers;
    uint32_t m_DispatchTarget = 0;
    uintptr_t m_Serial = 0;
};

GfxDevice* CreateContentMock() { return new ContentMockDevice(); }

// Filled once by the direct run and once by the threaded run, then compared field by field. The
// workload functions write the values the device hands back, and Collect adds the log, the
// contents and the thread ids.
struct WorkloadResult
{
    std::vector<uint8_t> computeBytes;
    std::vector<uint8_t> computeSource;
    int32_t reflectedGroupSize[3] = {};
    size_t reflectedConstantBuffers = 0;
    std::vector<std::string> log;
    std::vector<std::string> contents;
    std::set<std::thread::id> threads;
    std::vector<uint8_t> screenshot;
    bool screenshotOk = false;
};

// Gives sixteen consecutive values starting at seed, so seed 1 holds 1 to 16. No two elements are
// equal, and a transposed or shifted matrix hashes differently.
Matrix4x4f MakeMatrix(float seed)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = seed + static_cast<float>(i);
    return m;
}

// A display list recorded once and called twice; on the device itself the
// same section simply runs three times (the recording runs it once too).
template<class Section>
void RunDisplayList(GfxDevice& device, Section section)
{
    // The cast is what tells the two runs apart: a plain mock gives null and takes the loop. A
    // failed ASSERT below returns from this function only, and the workload carries on after it.
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(&device);
    if (client == nullptr)
    {
        for (int i = 0; i < 3; ++i)
            section();
        return;
    }
    ASSERT_TRUE(client->BeginRecording());
    section();
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client->EndRecording(&list));
    ASSERT_NE(list, nullptr);
    list->Call(*client);
    list->Call(*client);
    list->Release(kMemGfxDevice);
}

// Buffers, a program and its constant buffers, resources, direct and
// indirect dispatches, counters, null-geometry draws and a read back; the
// buffer data and the program text are over one streaming chunk.
void RunComputeWorkload(GfxDevice& device, IndexBuffer* indexBuffer, WorkloadResult& result)
{
    const ComputeBufferID data(900), args(901), counter(902);
    device.CreateComputeBuffer(data, 3000, 4, 0);
    device.CreateComputeBuffer(args, 4, 4, 256);
    device.CreateComputeBuffer(counter, 4, 4, 2);
    result.computeSource.resize(12000);
    // The i >> 8 term breaks the pattern's 256-byte period: byte 0 is 0 and byte 256 is 1. Without
    // it, blocks that arrived in the wrong order could look correct.
    for (size_t i = 0; i < result.computeSource.size(); ++i)
        result.computeSource[i] = static_cast<uint8_t>(i * 31 + (i >> 8));
    device.SetComputeBufferData(data, result.computeSource.data(), result.computeSource.size());
    const uint32_t groups[4] = {2, 1, 1, 0};
    device.SetComputeBufferData(args, groups, sizeof(groups));

    std::string code = "#version 310 es\n";
    // Adds whole lines until the text reaches 5000 bytes. Each line carries the length so far, so
    // no two are alike and a misplaced piece changes the hash.
    while (code.size() < 5000)
        code += "// kernel padding line " + std::to_string(code.size()) + "\n";
    ComputeProgramHandle program = device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(code.data()), code.size());
    EXPECT_TRUE(program.IsValid());
    ComputeShaderKernel kernel;
    ComputeShaderParameterList first, second;
    device.ReflectComputeProgram(program, kernel, &first, &second, 1);
    std::copy(kernel.threadGroupSize, kernel.threadGroupSize + 3, result.reflectedGroupSize);
    result.reflectedConstantBuffers = first.constantBuffers.size();

    const uint32_t sizes[2] = {64, 32};
    // Both constant buffers are cut from one 96-byte block: bytes 0 to 63 for the first and 64 to
    // 95 for the second.
    const uint32_t offsets[2] = {0, 64};
    const int bindPoints[2] = {0, 1};
    ConstantBufferHandle constantBuffers[2];
    device.CreateComputeConstantBuffers(2, sizes, constantBuffers);
    std::vector<uint8_t> constants(96);
    for (size_t i = 0; i < constants.size(); ++i)
        constants[i] = static_cast<uint8_t>(200 - i);
    device.UpdateComputeConstantBuffers(2, constantBuffers, 3, constants.data(), sizes, offsets, bindPoints);
    // Byte 70 lies in the second buffer's range and changes from 130 to 1. The next update has
    // mask 2, so that buffer alone is sent again, with a new hash.
    constants[70] = 1;
    device.UpdateComputeConstantBuffers(2, constantBuffers, 2, constants.data(), sizes, offsets, bindPoints);

    const ComputeTextureBinding texture{TextureID(100), 0};
    const uint32_t sampler = 5;
    // The order matters: data comes first and so becomes the buffer each dispatch increments. With
    // counter first, the bytes read back would equal the source.
    const ComputeBufferBinding buffers[2] = {{data, 1, 2, 4}, {counter, 3, -1, -1}};
    // The bind point has its top bit set and is negative as an int32_t, which checks that the full
    // 32 bits survive the trip.
    const ComputeTextureBinding image{TextureID(300), static_cast<int32_t>(0x80000002u)};
    device.UpdateComputeResources(1, &texture, 1, &sampler, 2, buffers, 1, &image);
    device.SetRandomWriteTargetBuffer(1, counter);
    device.SetRandomWriteTargetTexture(2, TextureID(300));
    device.SetComputeProgram(program);
    device.DispatchComputeProgram(program, 4, 2, 1);
    device.DispatchComputeProgramIndirect(program, args, 0);
    // A kept list replays streamed constants and program cells each call.
    RunDisplayList(device, [&] {
        // Mask 1 sends only the first buffer's bytes, so each of the three runs adds the same
        // notes as the one before.
        device.UpdateComputeConstantBuffers(2, constantBuffers, 1, constants.data(), sizes, offsets, bindPoints);
        device.DispatchComputeProgram(program, 1, 1, 1);
    });
    device.SetComputeBufferCounterValue(counter, 7);
    device.CopyComputeBufferCount(counter, args, 4);
    device.ClearRandomWriteTargets();
    device.DrawNullGeometry(kPrimitiveTriangles, 6, 2);
    device.DrawNullGeometryIndirect(kPrimitiveLines, args, 4);
    device.DrawIndexedNullGeometry(kPrimitiveTriangles, indexBuffer, 6, 3, 1);
    device.DrawIndexedNullGeometryIndirect(kPrimitiveTriangles, indexBuffer, args, 8);

    // Starts from zeros, so a read back that delivered nothing cannot pass as the source data. It
    // has to come after the dispatches and before the buffer is destroyed.
    result.computeBytes.assign(result.computeSource.size(), 0);
    device.GetComputeBufferData(data, result.computeBytes.data(), result.computeBytes.size());
    device.DestroyComputeConstantBuffers(2, constantBuffers);
    EXPECT_EQ(constantBuffers[0].object, nullptr);
    device.DestroyComputeProgram(program);
    EXPECT_FALSE(program.IsValid());
    device.DestroyComputeBuffer(data);
    device.DestroyComputeBuffer(args);
    device.DestroyComputeBuffer(counter);
}

// Everything a frame asks of a device, in one script.
void RunWorkload(GfxDevice& device, RenderSurfaceHandle backColor, RenderSurfaceHandle backDepth, WorkloadResult& result)
{
    device.BeginFrame();
    GfxBlendState blend;
    blend.flags = 3;
    DeviceBlendState* blendState = device.CreateBlendState(blend);
    GfxDepthState depthDesc;
    GfxStencilState stencilDesc;
    GfxRasterState rasterDesc;
    device.SetBlendState(blendState);
    device.SetDepthState(device.CreateDepthState(depthDesc));
    device.SetStencilState(device.CreateStencilState(stencilDesc), 5);
    device.SetRasterState(device.CreateRasterState(rasterDesc));
    device.SetWorldMatrix(MakeMatrix(1));
    device.SetViewMatrix(MakeMatrix(2));
    device.SetProjectionMatrix(MakeMatrix(3));
    device.UpdateViewProjectionMatrix();
    device.SetViewport(RectInt(0, 0, 64, 48));
    device.SetScissorRect(RectInt(1, 2, 30, 40));
    device.DisableScissor();
    device.SetWireframe(true);
    device.SetWireframe(false);
    device.SetSRGBWrite(true);
    device.SetGlobalDepthBias(0.5f, 1.5f);
    device.Clear(kGfxClearAll, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);

    VertexBuffer* vb = device.CreateVertexBuffer();
    // Sizes the buffer without data first, so that the mapping below has 1024 bytes to cover.
    device.UpdateBuffer(vb, 0, 0, 1024, nullptr, 0);
    uint8_t* mapped = static_cast<uint8_t*>(device.BeginBufferWrite(vb, 0, 1024));
    ASSERT_NE(mapped, nullptr);
    for (int i = 0; i < 1024; ++i)
        mapped[i] = static_cast<uint8_t>(i * 3);
    device.EndBufferWrite(vb, 1024);
    IndexBuffer* ib = device.CreateIndexBuffer();
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    device.UpdateBuffer(ib, 0, 0, sizeof(indices), indices, 0);

    // 5 * 1024 * 1024 bytes is exactly 1024 x 1280 at four bytes per texel. The i >> 12 term in
    // the fill shifts each 4096-byte block by one, so blocks out of order change the hash.
    std::vector<uint8_t> pixels(5 * 1024 * 1024);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 13 + (i >> 12));
    device.UploadTexture2D(TextureID(100), kTexDim2D, pixels.data(), pixels.size(), 1024, 1280, 4, 1, 0, 0, 0);
    const GfxTextureParam textures[2] = {{0, 0, TextureID(100)}, {1, -1, TextureID(101)}};
    device.SetTextures(kShaderFragment, 2, textures);

    VertexStreamSource stream;
    stream.buffer = vb;
    stream.stride = 16;
    DrawBuffersRange ranges[2];
    ranges[0].indexCount = 6;
    // The start is given in bytes: 6 bytes are three 16-bit indices, so the second range draws 2,
    // 1, 3.
    ranges[1].firstIndexByte = 6;
    ranges[1].indexCount = 3;
    device.DrawBuffers(ib, &stream, 1, ranges, 2, nullptr, 1);

    RunDisplayList(device, [&] {
        device.SetWorldMatrix(MakeMatrix(7));
        device.SetViewport(RectInt(4, 4, 16, 16));
        device.SetTextures(kShaderVertex, 1, textures);
        device.Clear(kGfxClearDepth, ColorRGBAf(0, 1, 0, 1), 0.5f, 3);
        device.DrawBuffers(ib, &stream, 1, ranges, 1, nullptr, 1);
    });

    DynamicVBO& dynamic = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // Asks for four vertices of 12 bytes and six indices. That is 48 bytes, exactly the twelve
    // floats written below.
    ASSERT_TRUE(dynamic.GetChunk(12, 4, 6, kPrimitiveTriangles, chunk));
    float* vertices = static_cast<float*>(chunk.vbPtr);
    for (int i = 0; i < 12; ++i)
        vertices[i] = static_cast<float>(i);
    for (int i = 0; i < 6; ++i)
        chunk.ibPtr[i] = indices[i];
    // The chunk's pointers are written only before this call; the draw then works from the handle.
    dynamic.ReleaseChunk(chunk, 4, 6);
    dynamic.DrawChunk(chunk, 1, 1, nullptr, nullptr, 0);

    device.ImmediateBegin(kPrimitiveTriangles, nullptr);
    device.ImmediateColor(1, 0, 0, 1);
    device.ImmediateNormal(0, 0, 1);
    device.ImmediateTexCoord(0, 0.5f, 0.5f, 0);
    device.ImmediateVertex(0, 0, 0);
    device.ImmediateVertex(1, 0, 0);
    device.ImmediateVertex(0, 1, 0);
    device.ImmediateEnd();

    RenderSurfaceHandle color = device.CreateRenderColorSurface(TextureID(200), 32, 32, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(TextureID(201), 32, 32, 1, kTexDim2D, 1, 0);
    RenderSurfaceSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    device.SetRenderTargets(setup);
    device.Clear(kGfxClearColor, ColorRGBAf(1, 1, 0, 1), 1.0f, 0);
    device.ResolveColorSurface(color, color);
    // Goes back to the back buffer before the two surfaces are destroyed, so neither is still the
    // current target at that point.
    setup.color[0] = backColor;
    setup.depth = backDepth;
    device.SetRenderTargets(setup);
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);

    const uint32_t fence = device.InsertCPUFence();
    device.WaitOnCPUFence(fence);
    // Waits for the queued commands before the capture, so the preceding work has reached the
    // device by then.
    device.FinishCommands();
    result.screenshot.assign(16 * 8 * 4, 0);
    result.screenshotOk = device.CaptureScreenshot(2, 3, 16, 8, result.screenshot.data());

    device.EndFrame();
    device.PresentFrame(0);
    device.BeginFrame();
    device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    device.EndFrame();
    device.PresentFrame(0);

    RunComputeWorkload(device, ib, result);

    // The deletes come last because the compute workload still draws with the index buffer. The
    // closing FinishCommands ensures the device has received them before the caller reads its log.
    device.DeleteTexture(TextureID(100));
    device.DeleteBuffer(vb);
    device.DeleteBuffer(ib);
    device.FinishCommands();
}

// Calls the client answers itself, checks the worker makes before replaying,
// and base helpers the client runs on its own side, which reach the device
// through the operations they are made of.
bool IsClientAnswered(const std::string& name)
{
    // Matching is by exact name and applies to both runs, so a difference in one of these calls is
    // not detected by the log comparison.
    static const std::set<std::string> names = {"InsertCPUFence", "WaitOnCPUFence", "GetNextCPUFence", "GetFrameTag", "GetDynamicVBO",
                                                "AcquireThreadOwnership", "ReleaseThreadOwnership", "CreateDynamicVBO", "IsValidState",
                                                "CreateRenderColorSurface", "CreateRenderDepthSurface", "DestroyRenderSurface", "SyncAsyncTasks"};
    return names.count(name) != 0;
}

// Both parameters refer to the same device at each call here. Skipped calls add no thread id
// either, so a query answered on the test's thread does not disturb the one-thread check.
void Collect(const MockGfxDevice& mock, const ContentMockDevice& content, WorkloadResult& result)
{
    const std::vector<MockGfxCall> calls = mock.Calls();
    for (const MockGfxCall& call : calls)
    {
        if (IsClientAnswered(call.name))
            continue;
        result.log.push_back(call.name + "(" + call.arguments + ")");
        result.threads.insert(call.thread);
    }
    result.contents = content.Contents();
}

// Clears the registration in the destructor, so it is undone even when a failed ASSERT leaves the
// test early. It must be alive when the client is created.
struct ScopedMetalMockFactory
{
    ScopedMetalMockFactory() { SetGfxDeviceFactory(kGfxRendererMetal, CreateContentMock); }
    ~ScopedMetalMockFactory() { SetGfxDeviceFactory(kGfxRendererMetal, nullptr); }
};

// The caller owns the client and deletes it. The cast relies on the threaded mode yielding a
// GfxDeviceClient.
GfxDeviceClient* MakeThreadedClient()
{
    return static_cast<GfxDeviceClient*>(CreateGfxDeviceClient(kGfxRendererMetal, kGfxCreateThreaded));
}
} // namespace

TEST(GfxDeviceClient, ThreadedWorkloadReachesTheDeviceAsTheDirectRunDoes)
{
    WorkloadResult direct;
    {
        ContentMockDevice mock;
        RenderSurfaceHandle backColor = mock.GetBackBufferColorSurface();
        RenderSurfaceHandle backDepth = mock.GetBackBufferDepthSurface();
        // Drops the two surface queries just made, so the log starts with the workload's first
        // call.
        mock.ClearCalls();
        RunWorkload(mock, backColor, backDepth, direct);
        Collect(mock, mock, direct);
    }

    WorkloadResult threaded;
    {
        ScopedMetalMockFactory factory;
        GfxDeviceClient* client = nullptr;
        {
            LogCapture quiet;
            client = MakeThreadedClient();
        }
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(GetClientMode(), 1);
        // The cast holds because the registered factory creates exactly this type.
        ContentMockDevice* mock = static_cast<ContentMockDevice*>(client->GetRealDevice());
        ASSERT_NE(client->GetWorker()->GetThread(), nullptr);
        EXPECT_STREQ(client->GetWorker()->GetThread()->GetName(), "NorvaGfxDeviceWorker");
        // Start-up commands may still be queued. Finishing them first keeps them from landing in
        // the log after it has been cleared.
        client->FinishCommands();
        mock->ClearCalls();
        RunWorkload(*client, client->GetBackBufferColorSurface(), client->GetBackBufferDepthSurface(), threaded);
        // Reads the mock before the client is deleted, so the pointer is still in use only while
        // the client lives and teardown calls stay out of the log.
        Collect(*mock, *mock, threaded);
        delete client;
    }

    // A size mismatch does not stop the test, so the loop can still report the first call that
    // differs; it stops at the shorter log.
    EXPECT_EQ(direct.log.size(), threaded.log.size());
    for (size_t i = 0; i < direct.log.size() && i < threaded.log.size(); ++i)
        ASSERT_EQ(direct.log[i], threaded.log[i]) << "call " << i;
    EXPECT_EQ(direct.contents, threaded.contents);
    // Two empty logs would also be equal; this makes sure the workload really recorded something.
    EXPECT_GT(direct.log.size(), 40u);
    EXPECT_TRUE(threaded.screenshotOk);
    EXPECT_EQ(direct.screenshot, threaded.screenshot);
    // All five dispatches ran on the data before it was read back.
    ASSERT_EQ(threaded.computeBytes.size(), threaded.computeSource.size());
    // Five is one direct dispatch, one indirect and three from the display list. The cast wraps
    // the sum as the device's bytes do: 253 becomes 2.
    for (size_t i = 0; i < threaded.computeBytes.size(); ++i)
        ASSERT_EQ(threaded.computeBytes[i], static_cast<uint8_t>(threaded.computeSource[i] + 5)) << "byte " << i;
    EXPECT_EQ(direct.computeBytes, threaded.computeBytes);
    EXPECT_EQ(threaded.reflectedGroupSize[0], 8);
    EXPECT_EQ(direct.reflectedGroupSize[1], threaded.reflectedGroupSize[1]);
    EXPECT_EQ(threaded.reflectedConstantBuffers, 1u);
    // One distinct id, different from the test's own, shows that the logged calls ran on a single
    // other thread.
    ASSERT_EQ(threaded.threads.size(), 1u);
    EXPECT_NE(*threaded.threads.begin(), std::this_thread::get_id());
}
