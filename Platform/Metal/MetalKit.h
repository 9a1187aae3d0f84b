#pragma once
// The Metal kit as this system needs it on Linux: devices, buffers,
// textures, libraries, pipeline and sampler states, command queues and
// buffers with their encoders. Resources live in CPU memory. Command buffers
// run on a thread of the device that stands for the GPU: clears through load
// actions, multisample resolves and don't-care stores, blits, copies and mip
// generation are carried out there, on the CPU; draws are validated against
// the bound pipeline and buffers and written to the device's draw log, but
// not rasterised.
//
// Objects are reference counted through std::shared_ptr; a command buffer
// holds the objects its commands use until it completes.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mtl
{
enum PixelFormat : uint32_t
{
    PixelFormatInvalid = 0,
    PixelFormatA8Unorm = 1,
    PixelFormatR8Unorm = 10,
    PixelFormatR8Unorm_sRGB = 11,
    PixelFormatR16Unorm = 20,
    PixelFormatR16Float = 25,
    PixelFormatB5G6R5Unorm = 40,
    PixelFormatA1BGR5Unorm = 41,
    PixelFormatABGR4Unorm = 42,
    PixelFormatR32Sint = 53,
    PixelFormatR32Float = 55,
    PixelFormatRG16Float = 65,
    PixelFormatRGBA8Unorm = 70,
    PixelFormatRGBA8Unorm_sRGB = 71,
    PixelFormatBGRA8Unorm = 80,
    PixelFormatBGRA8Unorm_sRGB = 81,
    PixelFormatRGB10A2Unorm = 90,
    PixelFormatRG11B10Float = 92,
    PixelFormatRG32Sint = 103,
    PixelFormatRG32Float = 105,
    PixelFormatRGBA16Float = 115,
    PixelFormatRGBA32Sint = 123,
    PixelFormatRGBA32Float = 125,
    PixelFormatPVRTC_RGB_2BPP = 160,
    PixelFormatPVRTC_RGBA_4BPP_sRGB = 167,
    PixelFormatEAC_R11Unorm = 170,
    PixelFormatETC2_RGB8A1_sRGB = 183,
    PixelFormatASTC_4x4_sRGB = 186,
    PixelFormatASTC_12x12_LDR = 218,
    PixelFormatDepth32Float = 252,
    PixelFormatStencil8 = 253
};

// Bytes of one pixel, or of one block for block-compressed formats (with
// its width and height); 0 for a format the kit does not know.
struct FormatInfo
{
    uint32_t bytes = 0;
    uint32_t blockWidth = 1;
    uint32_t blockHeight = 1;
};
FormatInfo GetFormatInfo(uint32_t pixelFormat);
bool IsDepthStencilFormat(uint32_t pixelFormat);

enum TextureType : uint32_t
{
    TextureType1D = 0,
    TextureType2D = 2,
    TextureType2DArray = 3,
    TextureType2DMultisample = 4,
    TextureTypeCube = 5,
    TextureType3D = 7
};

enum LoadAction : uint32_t { LoadActionDontCare = 0, LoadActionLoad = 1, LoadActionClear = 2 };
enum StoreAction : uint32_t { StoreActionDontCare = 0, StoreActionStore = 1, StoreActionMultisampleResolve = 2 };
enum PrimitiveType : uint32_t
{
    PrimitiveTypePoint = 0,
    PrimitiveTypeLine = 1,
    PrimitiveTypeLineStrip = 2,
    PrimitiveTypeTriangle = 3,
    PrimitiveTypeTriangleStrip = 4
};
enum IndexType : uint32_t { IndexTypeUInt16 = 0, IndexTypeUInt32 = 1 };
enum VertexFormat : uint32_t
{
    VertexFormatInvalid = 0,
    VertexFormatUChar2 = 1,
    VertexFormatUChar3 = 2,
    VertexFormatUChar4 = 3,
    VertexFormatHalf2 = 25,
    VertexFormatHalf3 = 26,
    VertexFormatHalf4 = 27,
    VertexFormatFloat = 28,
    VertexFormatFloat2 = 29,
    VertexFormatFloat3 = 30,
    VertexFormatFloat4 = 31,
    VertexFormatUChar4Normalized = 9
};
uint32_t VertexFormatSize(uint32_t format);
enum VertexStepFunction : uint32_t { VertexStepFunctionConstant = 0, VertexStepFunctionPerVertex = 1 };
enum CommandBufferStatus : uint32_t
{
    CommandBufferStatusNotEnqueued = 0,
    CommandBufferStatusEnqueued = 1,
    CommandBufferStatusCommitted = 2,
    CommandBufferStatusScheduled = 3,
    CommandBufferStatusCompleted = 4,
    CommandBufferStatusError = 5
};

struct Error
{
    std::string localizedDescription;
    std::string localizedFailureReason;
};

class Device;
class CommandBuffer;

class Resource : public std::enable_shared_from_this<Resource>
{
public:
    virtual ~Resource() = default;
    std::string label;
};

class Buffer : public Resource
{
public:
    explicit Buffer(size_t length) : m_Bytes(length, 0) {}
    void* contents() { return m_Bytes.data(); }
    size_t length() const { return m_Bytes.size(); }

private:
    std::vector<uint8_t> m_Bytes;
};

struct TextureDescriptor
{
    uint32_t textureType = TextureType2D;
    uint32_t pixelFormat = PixelFormatRGBA8Unorm;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t depth = 1;
    uint32_t mipmapLevelCount = 1;
    uint32_t sampleCount = 1;
    uint32_t arrayLength = 1;
};

struct Origin { uint32_t x = 0, y = 0, z = 0; };
struct Size { uint32_t width = 0, height = 0, depth = 1; };
struct Region
{
    Origin origin;
    Size size;
};
inline Region MakeRegion(uint32_t x, uint32_t y, uint32_t w, uint32_t h) { return Region{{x, y, 0}, {w, h, 1}}; }

// Levels of every slice as tightly packed rows; a multisampled texture keeps
// one image per sample.
class Texture : public Resource
{
public:
    explicit Texture(const TextureDescriptor& descriptor);
    const TextureDescriptor& descriptor() const { return m_Desc; }
    uint32_t pixelFormat() const { return m_Desc.pixelFormat; }
    uint32_t width() const { return m_Desc.width; }
    uint32_t height() const { return m_Desc.height; }
    uint32_t mipmapLevelCount() const { return m_Desc.mipmapLevelCount; }
    uint32_t sampleCount() const { return m_Desc.sampleCount; }
    uint32_t sliceCount() const;
    uint32_t LevelWidth(uint32_t level) const;
    uint32_t LevelHeight(uint32_t level) const;
    uint32_t LevelDepth(uint32_t level) const;

    // False (and nothing written) for a region outside the level, a level or
    // slice the texture lacks, or a row pitch too small for the region.
    bool replaceRegion(const Region& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow, size_t bytesPerImage);
    bool replaceRegion(const Region& region, uint32_t level, const void* bytes, size_t bytesPerRow)
    {
        return replaceRegion(region, level, 0, bytes, bytesPerRow, 0);
    }
    bool getBytes(void* bytes, size_t bytesPerRow, const Region& region, uint32_t level, uint32_t slice = 0) const;

    // The bytes of one level of one slice (sample 0 of a multisampled texture).
    std::vector<uint8_t>& Image(uint32_t slice, uint32_t level, uint32_t sample = 0);
    const std::vector<uint8_t>& Image(uint32_t slice, uint32_t level, uint32_t sample = 0) const;
    size_t RowBytes(uint32_t level) const;
    bool IsValid() const { return !m_Images.empty(); }

private:
    TextureDescriptor m_Desc;
    std::vector<std::vector<uint8_t>> m_Images; // [slice][level][sample]
};

// A compiled function of a library: its name and stage.
enum FunctionType : uint32_t { FunctionTypeVertex = 1, FunctionTypeFragment = 2, FunctionTypeKernel = 3 };
class Function
{
public:
    Function(std::string name, uint32_t type) : name(std::move(name)), functionType(type) {}
    std::string name;
    uint32_t functionType;
    // The buffer and texture indices its parameters are bound to
    // ("[[ buffer(n) ]]", "[[ texture(n) ]]"); a dispatch checks them.
    std::vector<uint32_t> bufferIndices;
    std::vector<uint32_t> textureIndices;
};

class Library
{
public:
    std::shared_ptr<Function> newFunctionWithName(const std::string& name) const;
    std::vector<std::shared_ptr<Function>> functions;
};

struct CompileOptions
{
    bool fastMathEnabled = true;
};

struct RenderPipelineColorAttachmentDescriptor
{
    uint32_t pixelFormat = PixelFormatInvalid;
    bool blendingEnabled = false;
    uint32_t sourceRGBBlendFactor = 1, destinationRGBBlendFactor = 0;
    uint32_t sourceAlphaBlendFactor = 1, destinationAlphaBlendFactor = 0;
    uint32_t rgbBlendOperation = 0, alphaBlendOperation = 0;
    uint32_t writeMask = 0xF;
};

struct VertexAttributeDescriptor
{
    uint32_t format = VertexFormatInvalid;
    uint32_t offset = 0;
    uint32_t bufferIndex = 0;
};
struct VertexBufferLayoutDescriptor
{
    uint32_t stride = 0;
    uint32_t stepFunction = VertexStepFunctionPerVertex;
    uint32_t stepRate = 1;
};
constexpr int kMaxVertexAttributes = 31;
constexpr int kMaxBufferBindings = 31;
struct VertexDescriptor
{
    VertexAttributeDescriptor attributes[kMaxVertexAttributes];
    VertexBufferLayoutDescriptor layouts[kMaxBufferBindings];
};

struct RenderPipelineDescriptor
{
    std::string label;
    std::shared_ptr<Function> vertexFunction;
    std::shared_ptr<Function> fragmentFunction;
    RenderPipelineColorAttachmentDescriptor colorAttachments[8];
    uint32_t depthAttachmentPixelFormat = PixelFormatInvalid;
    uint32_t stencilAttachmentPixelFormat = PixelFormatInvalid;
    uint32_t sampleCount = 1;
    bool alphaToCoverageEnabled = false;
    bool hasVertexDescriptor = false;
    VertexDescriptor vertexDescriptor;
};

class RenderPipelineState
{
public:
    explicit RenderPipelineState(const RenderPipelineDescriptor& descriptor) : desc(descriptor) {}
    RenderPipelineDescriptor desc;
};

struct ComputePipelineDescriptor
{
    std::shared_ptr<Function> computeFunction;
};
class ComputePipelineState
{
public:
    std::shared_ptr<Function> function;
    uint32_t maxTotalThreadsPerThreadgroup = 512;
};

struct StencilDescriptor
{
    uint32_t stencilCompareFunction = 7;
    uint32_t stencilFailureOperation = 0;
    uint32_t depthFailureOperation = 0;
    uint32_t depthStencilPassOperation = 0;
    uint32_t readMask = 0xFF;
    uint32_t writeMask = 0xFF;
};
struct DepthStencilDescriptor
{
    std::string label;
    uint32_t depthCompareFunction = 7; // always
    bool depthWriteEnabled = false;
    bool hasFront = false, hasBack = false;
    StencilDescriptor frontFaceStencil, backFaceStencil;
};
class DepthStencilState
{
public:
    explicit DepthStencilState(const DepthStencilDescriptor& d) : desc(d) {}
    DepthStencilDescriptor desc;
};

enum SamplerFilter : uint32_t { SamplerMinMagFilterNearest = 0, SamplerMinMagFilterLinear = 1 };
enum SamplerMipFilter : uint32_t { SamplerMipFilterNotMipmapped = 0, SamplerMipFilterNearest = 1, SamplerMipFilterLinear = 2 };
enum SamplerAddressMode : uint32_t { SamplerAddressModeClampToEdge = 0, SamplerAddressModeRepeat = 2 };
struct SamplerDescriptor
{
    std::string label;
    uint32_t minFilter = 0, magFilter = 0, mipFilter = 0;
    uint32_t maxAnisotropy = 1;
    uint32_t sAddressMode = 0, tAddressMode = 0, rAddressMode = 0;
};
class SamplerState
{
public:
    explicit SamplerState(const SamplerDescriptor& d) : desc(d) {}
    SamplerDescriptor desc;
};

struct ClearColor { double red = 0, green = 0, blue = 0, alpha = 0; };
struct RenderPassAttachmentDescriptor
{
    std::shared_ptr<Texture> texture;
    uint32_t level = 0, slice = 0, depthPlane = 0;
    uint32_t loadAction = LoadActionDontCare;
    uint32_t storeAction = StoreActionDontCare;
    std::shared_ptr<Texture> resolveTexture;
};
struct RenderPassColorAttachmentDescriptor : RenderPassAttachmentDescriptor
{
    ClearColor clearColor;
};
struct RenderPassDepthAttachmentDescriptor : RenderPassAttachmentDescriptor
{
    double clearDepth = 1.0;
};
struct RenderPassStencilAttachmentDescriptor : RenderPassAttachmentDescriptor
{
    uint32_t clearStencil = 0;
};
struct RenderPassDescriptor
{
    RenderPassColorAttachmentDescriptor colorAttachments[8];
    RenderPassDepthAttachmentDescriptor depthAttachment;
    RenderPassStencilAttachmentDescriptor stencilAttachment;
};

struct Viewport { double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1; };
struct ScissorRect { uint32_t x = 0, y = 0, width = 0, height = 0; };

// What the render encoder has bound when a draw is encoded.
struct BufferBinding
{
    std::shared_ptr<Buffer> buffer;
    size_t offset = 0;
};

// One validated draw in the device's log.
struct DrawRecord
{
    std::string pipeline;      // the pipeline's label
    std::string target;        // the first colour attachment's label
    uint32_t colorFormat = 0;  // the first colour attachment's pixel format
    uint32_t primitive = 0;
    bool indexed = false;
    uint32_t count = 0;        // indices or vertices
    uint32_t instances = 1;
    uint32_t vertexBuffers = 0; // buffers the pipeline reads
    uint32_t fragmentTextures = 0;
    Viewport viewport;
};

class CommandEncoder
{
public:
    virtual ~CommandEncoder() = default;
    virtual void endEncoding() = 0;
    bool IsEnded() const { return m_Ended; }

protected:
    bool m_Ended = false;
};

class RenderCommandEncoder : public CommandEncoder
{
public:
    RenderCommandEncoder(CommandBuffer& owner, const RenderPassDescriptor& descriptor);
    void setViewport(const Viewport& viewport) { m_Viewport = viewport; }
    void setScissorRect(const ScissorRect& rect) { m_Scissor = rect; }
    void setRenderPipelineState(const std::shared_ptr<RenderPipelineState>& state) { m_Pipeline = state; }
    void setDepthStencilState(const std::shared_ptr<DepthStencilState>& state) { m_DepthStencil = state; }
    void setStencilReferenceValue(uint32_t value) { m_StencilRef = value; }
    void setCullMode(uint32_t mode) { m_CullMode = mode; }
    void setFrontFacingWinding(uint32_t winding) { m_Winding = winding; }
    void setDepthBias(float bias, float slope, float clamp) { m_DepthBias[0] = bias; m_DepthBias[1] = slope; m_DepthBias[2] = clamp; }
    void setTriangleFillMode(uint32_t mode) { m_FillMode = mode; }
    void setVertexBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index);
    void setFragmentBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index);
    void setVertexTexture(const std::shared_ptr<Texture>& texture, uint32_t index);
    void setFragmentTexture(const std::shared_ptr<Texture>& texture, uint32_t index);
    void setVertexSamplerState(const std::shared_ptr<SamplerState>& sampler, uint32_t index);
    void setFragmentSamplerState(const std::shared_ptr<SamplerState>& sampler, uint32_t index);
    // Each answers whether the draw was valid; an invalid draw is reported
    // through the device's validation handler and not recorded.
    bool drawPrimitives(uint32_t primitive, uint32_t vertexStart, uint32_t vertexCount, uint32_t instanceCount = 1);
    bool drawIndexedPrimitives(uint32_t primitive, uint32_t indexCount, uint32_t indexType, const std::shared_ptr<Buffer>& indexBuffer,
                               size_t indexBufferOffset, uint32_t instanceCount = 1);
    bool drawPrimitivesIndirect(uint32_t primitive, const std::shared_ptr<Buffer>& indirectBuffer, size_t offset);
    bool drawIndexedPrimitivesIndirect(uint32_t primitive, uint32_t indexType, const std::shared_ptr<Buffer>& indexBuffer, size_t indexOffset,
                                       const std::shared_ptr<Buffer>& indirectBuffer, size_t offset);
    void endEncoding() override;

    const Viewport& viewport() const { return m_Viewport; }
    const ScissorRect& scissorRect() const { return m_Scissor; }
    uint32_t cullMode() const { return m_CullMode; }
    uint32_t frontFacingWinding() const { return m_Winding; }
    uint32_t triangleFillMode() const { return m_FillMode; }
    uint32_t stencilReferenceValue() const { return m_StencilRef; }
    const float* depthBias() const { return m_DepthBias; }
    const std::shared_ptr<RenderPipelineState>& pipeline() const { return m_Pipeline; }
    const std::shared_ptr<DepthStencilState>& depthStencil() const { return m_DepthStencil; }
    const BufferBinding& vertexBuffer(uint32_t index) const { return m_VertexBuffers[index]; }
    const BufferBinding& fragmentBuffer(uint32_t index) const { return m_FragmentBuffers[index]; }
    const RenderPassDescriptor& descriptor() const { return m_Desc; }

private:
    bool ValidateDraw(const char* what, uint32_t vertexCount, uint32_t instanceCount);
    void Record(uint32_t primitive, bool indexed, uint32_t count, uint32_t instances);

    CommandBuffer& m_Owner;
    RenderPassDescriptor m_Desc;
    Viewport m_Viewport;
    ScissorRect m_Scissor;
    std::shared_ptr<RenderPipelineState> m_Pipeline;
    std::shared_ptr<DepthStencilState> m_DepthStencil;
    uint32_t m_StencilRef = 0, m_CullMode = 0, m_Winding = 0, m_FillMode = 0;
    float m_DepthBias[3] = {};
    BufferBinding m_VertexBuffers[kMaxBufferBindings];
    BufferBinding m_FragmentBuffers[kMaxBufferBindings];
    std::shared_ptr<Texture> m_FragmentTextures[32];
    std::shared_ptr<Texture> m_VertexTextures[32];
};

class BlitCommandEncoder : public CommandEncoder
{
public:
    explicit BlitCommandEncoder(CommandBuffer& owner) : m_Owner(owner) {}
    void generateMipmapsForTexture(const std::shared_ptr<Texture>& texture);
    void copyFromBuffer(const std::shared_ptr<Buffer>& source, size_t sourceOffset, const std::shared_ptr<Buffer>& destination, size_t destinationOffset,
                        size_t size);
    void copyFromTexture(const std::shared_ptr<Texture>& source, uint32_t sourceSlice, uint32_t sourceLevel, Origin sourceOrigin, Size sourceSize,
                         const std::shared_ptr<Texture>& destination, uint32_t destinationSlice, uint32_t destinationLevel, Origin destinationOrigin);
    void endEncoding() override { m_Ended = true; }

private:
    CommandBuffer& m_Owner;
};

class ComputeCommandEncoder : public CommandEncoder
{
public:
    explicit ComputeCommandEncoder(CommandBuffer& owner) : m_Owner(owner) {}
    void setComputePipelineState(const std::shared_ptr<ComputePipelineState>& state) { m_Pipeline = state; }
    void setBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index);
    void setTexture(const std::shared_ptr<Texture>& texture, uint32_t index);
    void setSamplerState(const std::shared_ptr<SamplerState>&, uint32_t) {}
    // Kernels cannot run here: a dispatch is validated (an open encoder, a
    // pipeline, the threadgroup size, every buffer and texture the kernel
    // names bound) and logged. Answers whether it was valid.
    bool dispatchThreadgroups(Size groups, Size threadsPerGroup);
    void endEncoding() override { m_Ended = true; }
    const BufferBinding& buffer(uint32_t index) const { return m_Buffers[index]; }

private:
    CommandBuffer& m_Owner;
    std::shared_ptr<ComputePipelineState> m_Pipeline;
    BufferBinding m_Buffers[kMaxBufferBindings];
    std::shared_ptr<Texture> m_Textures[32];
};

class CommandQueue;

class CommandBuffer : public std::enable_shared_from_this<CommandBuffer>
{
public:
    CommandBuffer(Device& device, CommandQueue& queue);
    ~CommandBuffer();
    uint32_t status() const { return m_Status.load(std::memory_order_acquire); }
    void enqueue();
    void commit();
    void waitUntilCompleted();
    void addCompletedHandler(std::function<void(CommandBuffer&)> handler);
    // The encoders belong to the command buffer; one may be open at a time.
    RenderCommandEncoder* renderCommandEncoderWithDescriptor(const RenderPassDescriptor& descriptor);
    BlitCommandEncoder* blitCommandEncoder();
    ComputeCommandEncoder* computeCommandEncoder();
    // Runs the callback when the GPU reaches this point (the drawable's presentation).
    void presentDrawable(std::function<void()> present);

    Device& device() { return m_Device; }
    // Encoders add the work the GPU thread carries out, in order.
    void AddCommand(std::function<void()> command);
    bool HasOpenEncoder() const;
    void Execute();

private:
    friend class CommandQueue;
    Device& m_Device;
    CommandQueue& m_Queue;
    std::atomic<uint32_t> m_Status{CommandBufferStatusNotEnqueued};
    std::vector<std::function<void()>> m_Commands;
    std::vector<std::function<void(CommandBuffer&)>> m_Handlers;
    std::vector<std::unique_ptr<CommandEncoder>> m_Encoders;
    std::mutex m_Mutex;
    std::condition_variable m_Completed;
};

// Committed command buffers run in commit order on the queue's GPU thread.
class CommandQueue
{
public:
    explicit CommandQueue(Device& device);
    ~CommandQueue();
    std::shared_ptr<CommandBuffer> commandBuffer();

    // Test hooks: a paused GPU keeps committed work waiting.
    void PauseGPU();
    void ResumeGPU();
    // Buffers committed and not yet completed.
    size_t PendingCount();

    void Submit(std::shared_ptr<CommandBuffer> buffer);

private:
    void Run();
    Device& m_Device;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<std::shared_ptr<CommandBuffer>> m_Pending;
    bool m_Paused = false;
    bool m_Stop = false;
    bool m_Busy = false;
    std::thread m_Thread;
};

// Autorelease pools: a stack per thread. An object handed out autoreleased
// keeps a reference in the innermost pool of its thread and is freed when
// that pool ends. Outside every pool it is kept until the process ends, and
// the kit says so once per thread, as the platform does.
class AutoreleasePool
{
public:
    AutoreleasePool();
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;
    // Pools open on the calling thread.
    static size_t Depth();
    // Objects the innermost pool of the calling thread holds.
    static size_t PendingCount();
};
void AutoreleaseObject(std::shared_ptr<void> object);
template<class T>
T* Autorelease(const std::shared_ptr<T>& object)
{
    if (object)
        AutoreleaseObject(std::shared_ptr<void>(object, const_cast<void*>(static_cast<const void*>(object.get()))));
    return object.get();
}

enum FeatureSet : uint32_t { FeatureSet_iOS_GPUFamily1_v1 = 0, FeatureSet_iOS_GPUFamily2_v1 = 1, FeatureSet_iOS_GPUFamily3_v1 = 4 };

class Device : public std::enable_shared_from_this<Device>
{
public:
    Device();
    ~Device();
    std::string name() const { return "MetalSim"; }
    std::shared_ptr<Buffer> newBufferWithLength(size_t length, uint32_t options);
    std::shared_ptr<Buffer> newBufferWithBytes(const void* bytes, size_t length, uint32_t options);
    std::shared_ptr<Texture> newTextureWithDescriptor(const TextureDescriptor& descriptor);
    // Checks the text the way a compiler front end would at its door: ASCII,
    // the standard library included, "#error" lines fail; the vertex,
    // fragment and kernel functions it declares become the library's.
    std::shared_ptr<Library> newLibraryWithSource(const std::string& source, const CompileOptions& options, Error* error);
    std::shared_ptr<RenderPipelineState> newRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor& descriptor, Error* error);
    std::shared_ptr<ComputePipelineState> newComputePipelineStateWithDescriptor(const ComputePipelineDescriptor& descriptor, Error* error);
    std::shared_ptr<DepthStencilState> newDepthStencilStateWithDescriptor(const DepthStencilDescriptor& descriptor);
    std::shared_ptr<SamplerState> newSamplerStateWithDescriptor(const SamplerDescriptor& descriptor);
    std::shared_ptr<CommandQueue> newCommandQueue();
    // An iOS GPU family 2 device unless a test makes it family 3, which adds
    // multisampled depth and stencil resolve.
    bool supportsFeatureSet(uint32_t featureSet) const;
    void SetGPUFamily3(bool family3) { m_Family3 = family3; }
    // Whether the device answers supportsTextureSampleCount: (a test knob).
    bool respondsToSupportsTextureSampleCount() const { return m_AnswersSampleCount; }
    bool supportsTextureSampleCount(uint32_t count) const;
    void SetAnswersSampleCount(bool answers) { m_AnswersSampleCount = answers; }

    // Validation messages (a draw without a pipeline, a buffer the pipeline
    // needs left unbound, a region outside a texture...). Without a handler
    // they go to stderr.
    void SetValidationHandler(std::function<void(const std::string&)> handler);
    void ReportValidationError(const std::string& message);
    size_t ValidationErrorCount() const { return m_ValidationErrors.load(); }

    // Every validated draw, in encoding order. The log also goes to the file
    // named by NORVA_METALSIM_LOG, one line a draw.
    void AppendDraw(const DrawRecord& record);
    std::vector<DrawRecord> DrawLog();
    void ClearDrawLog();
    void LogLine(const std::string& line);
    // Every validated dispatch ("dispatch NAME groups=XxYxZ threads=XxYxZ"),
    // also written to the log file.
    void AppendDispatch(const std::string& line);
    std::vector<std::string> DispatchLog();

private:
    std::mutex m_Mutex;
    std::function<void(const std::string&)> m_Validation;
    std::atomic<size_t> m_ValidationErrors{0};
    std::vector<DrawRecord> m_Draws;
    std::vector<std::string> m_Dispatches;
    FILE* m_LogFile = nullptr;
    bool m_AnswersSampleCount = true;
    std::atomic<bool> m_Family3{false};
};

// The framework bundle: its descriptor classes are looked up by name.
class Bundle
{
public:
    // Whether the framework has a class of that name ("MTLTextureDescriptor"...).
    bool classNamed(const std::string& name) const;
};
const Bundle* GetFrameworkBundle();

// The kit's system default device: one per process, made on first use.
std::shared_ptr<Device> CreateSystemDefaultDevice();

// A CAMetalLayer stand-in: hands out one drawable texture per frame.
struct Drawable
{
    std::shared_ptr<Texture> texture;
};
class MetalLayer
{
public:
    std::shared_ptr<Device> device;
    uint32_t pixelFormat = PixelFormatBGRA8Unorm;
    uint32_t drawableWidth = 0, drawableHeight = 0;
    bool framebufferOnly = true;
    // The next drawable: a texture of the drawable size (the previous one
    // when it is free again), null without a device or a size.
    std::shared_ptr<Drawable> nextDrawable();
    // The last drawable presented, for the host to show or save.
    std::shared_ptr<Texture> PresentedTexture();
    void Present(const std::shared_ptr<Drawable>& drawable);

private:
    std::mutex m_Mutex;
    std::shared_ptr<Texture> m_Presented;
    std::vector<std::shared_ptr<Drawable>> m_Free;
};
} // namespace mtl
