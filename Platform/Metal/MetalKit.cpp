/*
 * Simulates Metal on the CPU: textures and buffers live in ordinary memory, load and store
 * actions, blits and presents run as recorded closures, and draws and dispatches are checked and
 * logged without shading anything. A Device creates resources, pipelines and queues; a queue
 * creates command buffers; a command buffer owns its encoders, one open at a time, and they add
 * closures to it. Encoders must end before commit, which hands the buffer to the queue's thread.
 * That thread runs the closures in encoding order, then the completion handlers, then wakes
 * waiters. The Device keeps the logs and the validation handler behind one mutex.
 */
#include "Platform/Metal/MetalKit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace mtl
{
namespace
{
// What a don't-care store leaves behind: never what was rendered.
constexpr uint8_t kGarbageByte = 0xCD;

float LinearToSRGB(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

// Maps 0..1 to 0..255, rounding to nearest. The clamp must come before the cast: 1.5 would
// otherwise round to 383, which does not fit a byte.
uint8_t UNorm8(double v)
{
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// Moves sign, exponent and mantissa of a 32-bit float into the 16-bit layout of 1, 5 and 10 bits.
// PackColor uses it for half-float render targets.
uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    // The copy reads the float's bits without breaking the aliasing rules, which a pointer cast
    // would.
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    // Float exponents carry a bias of 127, half exponents one of 15. For 1.0f the stored 127
    // becomes 15, and 15 << 10 gives 0x3C00, which is 1.0 as a half.
    int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF) - 127 + 15;
    uint32_t mantissa = bits & 0x7FFFFFu;
    // Below the smallest normal half, 2^-14, the value becomes a zero that keeps its sign; no
    // denormal halves are produced.
    if (exponent <= 0)
        return static_cast<uint16_t>(sign);
    // From 65536 (2^16) up, the rebiased exponent reaches 31, which a half reserves, so the result
    // is infinity with the same sign.
    if (exponent >= 31)
        return static_cast<uint16_t>(sign | 0x7C00u);
    // Shifting by 13 cuts the 23 mantissa bits to 10. The dropped bits are not rounded, so the
    // result leans towards zero.
    return static_cast<uint16_t>(sign | (uint32_t(exponent) << 10) | (mantissa >> 13));
}

// One pixel of the clear colour in a colour format; false when the kit has
// no packing for the format (it is then cleared to zero).
bool PackColor(uint32_t format, const ClearColor& c, uint8_t* out)
{
    // The sRGB curve applies to the colour channels only. Alpha stays linear in the sRGB formats
    // too, which is why it goes straight to UNorm8 below.
    const bool srgb = format == PixelFormatBGRA8Unorm_sRGB || format == PixelFormatRGBA8Unorm_sRGB || format == PixelFormatR8Unorm_sRGB;
    auto channel = [srgb](double v) { return UNorm8(srgb ? LinearToSRGB(float(v)) : v); };
    switch (format)
    {
        case PixelFormatBGRA8Unorm:
        case PixelFormatBGRA8Unorm_sRGB:
            // Blue sits at the lowest address here. Opaque red is therefore written as the bytes
            // 00 00 FF FF.
            out[0] = channel(c.blue), out[1] = channel(c.green), out[2] = channel(c.red), out[3] = UNorm8(c.alpha);
            return true;
        case PixelFormatRGBA8Unorm:
        case PixelFormatRGBA8Unorm_sRGB:
            out[0] = channel(c.red), out[1] = channel(c.green), out[2] = channel(c.blue), out[3] = UNorm8(c.alpha);
            return true;
        case PixelFormatR8Unorm:
        case PixelFormatR8Unorm_sRGB:
            out[0] = channel(c.red);
            return true;
        case PixelFormatA8Unorm:
            out[0] = UNorm8(c.alpha);
            return true;
        case PixelFormatRGBA16Float:
        {
            const uint16_t h[4] = {FloatToHalf(float(c.red)), FloatToHalf(float(c.green)), FloatToHalf(float(c.blue)), FloatToHalf(float(c.alpha))};
            std::memcpy(out, h, 8);
            return true;
        }
        case PixelFormatRGBA32Float:
        {
            // This is the widest pixel written here, so out must have room for 16 bytes.
            const float f[4] = {float(c.red), float(c.green), float(c.blue), float(c.alpha)};
            std::memcpy(out, f, 16);
            return true;
        }
        case PixelFormatR32Float:
        {
            const float f = float(c.red);
            std::memcpy(out, &f, 4);
            return true;
        }
        // out is left untouched. The caller starts from a zeroed pixel, and that is what makes
        // such a format clear to zero.
        default:
            return false;
    }
}

// Repeats one pixel over a whole image, including the depth slices stored in it. A tail shorter
// than one pixel would be left as it was.
void FillPixels(std::vector<uint8_t>& image, const uint8_t* pixel, uint32_t pixelBytes)
{
    // A step of zero bytes would never advance the loop below.
    if (pixelBytes == 0)
        return;
    for (size_t at = 0; at + pixelBytes <= image.size(); at += pixelBytes)
        std::memcpy(image.data() + at, pixel, pixelBytes);
}

// The pointer is allocated once and never freed, so no static destructor can take the device away
// from objects still in use while the process exits.
std::shared_ptr<Device>& DefaultDevice()
{
    static std::shared_ptr<Device>* device = new std::shared_ptr<Device>();
    return *device;
}

const char* PrimitiveName(uint32_t primitive)
{
    switch (primitive)
    {
        case PrimitiveTypePoint: return "points";
        case PrimitiveTypeLine: return "lines";
        case PrimitiveTypeLineStrip: return "linestrip";
        case PrimitiveTypeTriangle: return "triangles";
        case PrimitiveTypeTriangleStrip: return "trianglestrip";
    }
    return "?";
}
} // namespace

// Gives the bytes per block and the block's width and height in pixels; uncompressed formats count
// as blocks of 1x1. All the row and image sizes of Texture derive from this, so a wrong entry
// shifts every row of that format.
FormatInfo GetFormatInfo(uint32_t f)
{
    switch (f)
    {
        case PixelFormatA8Unorm:
        case PixelFormatR8Unorm:
        case PixelFormatR8Unorm_sRGB:
        case PixelFormatStencil8: return {1, 1, 1};
        case PixelFormatR16Unorm:
        case PixelFormatR16Float:
        case PixelFormatB5G6R5Unorm:
        case PixelFormatA1BGR5Unorm:
        case PixelFormatABGR4Unorm: return {2, 1, 1};
        case PixelFormatR32Sint:
        case PixelFormatR32Float:
        case PixelFormatRG16Float:
        case PixelFormatRGBA8Unorm:
        case PixelFormatRGBA8Unorm_sRGB:
        case PixelFormatBGRA8Unorm:
        case PixelFormatBGRA8Unorm_sRGB:
        case PixelFormatRGB10A2Unorm:
        case PixelFormatRG11B10Float:
        case PixelFormatDepth32Float: return {4, 1, 1};
        case PixelFormatRG32Sint:
        case PixelFormatRG32Float:
        case PixelFormatRGBA16Float: return {8, 1, 1};
        case PixelFormatRGBA32Sint:
        case PixelFormatRGBA32Float: return {16, 1, 1};
        default: break;
    }
    // The 2 bpp forms use blocks of 8x4: 32 pixels at 2 bits are 64 bits, or 8 bytes. The 4 bpp
    // forms reach the same 8 bytes with 4x4 pixels.
    if (f >= 160 && f <= 163) // PVRTC 2 bpp (RGB, RGB sRGB) and 4 bpp
        return f <= 161 ? FormatInfo{8, 8, 4} : FormatInfo{8, 4, 4};
    if (f >= 164 && f <= 167)
        return f <= 165 ? FormatInfo{8, 8, 4} : FormatInfo{8, 4, 4};
    if (f >= 170 && f <= 173) // EAC R11
        return {8, 4, 4};
    if (f >= 174 && f <= 179) // EAC RG11, EAC RGBA8
        return {16, 4, 4};
    if (f >= 180 && f <= 183) // ETC2 RGB8, RGB8A1
        return {8, 4, 4};
    if ((f >= 186 && f <= 200) || (f >= 204 && f <= 218))
    {
        // ASTC: 16-byte blocks of 4x4 up to 12x12, sRGB forms first.
        const uint32_t ldr = f >= 204 ? f - 204 : f - 186;
        static const uint32_t sizes[][2] = {{4, 4}, {5, 4}, {5, 5}, {6, 5}, {6, 6}, {8, 5}, {8, 6}, {8, 8}, {10, 5}, {10, 6}, {10, 8}, {10, 10}, {12, 10}, {12, 12}, {12, 12}};
        const uint32_t* s = sizes[std::min<uint32_t>(ldr, 14)];
        return {16, s[0], s[1]};
    }
    // An unlisted format falls through to here. Callers recognise it by a byte count of 0 and
    // refuse to create textures or pipelines with it.
    return {};
}

// Lets pipeline creation refuse these formats in a colour slot.
bool IsDepthStencilFormat(uint32_t f)
{
    return f == PixelFormatDepth32Float || f == PixelFormatStencil8;
}

// Bytes that one attribute reads from its buffer, which ValidateDraw adds to find the end of the
// last vertex. A format not listed counts as 0 bytes.
uint32_t VertexFormatSize(uint32_t format)
{
    switch (format)
    {
        case VertexFormatUChar2: return 2;
        case VertexFormatUChar3: return 3;
        case VertexFormatUChar4:
        case VertexFormatUChar4Normalized: return 4;
        case VertexFormatHalf2: return 4;
        case VertexFormatHalf3: return 6;
        case VertexFormatHalf4: return 8;
        case VertexFormatFloat: return 4;
        case VertexFormatFloat2: return 8;
        case VertexFormatFloat3: return 12;
        case VertexFormatFloat4: return 16;
        default: return 0;
    }
}

// ---- Texture ----------------------------------------------------------------------------------

Texture::Texture(const TextureDescriptor& d) : m_Desc(d)
{
    const FormatInfo info = GetFormatInfo(d.pixelFormat);
    // A descriptor that fails here leaves the texture without images. newTextureWithDescriptor
    // tests IsValid afterwards and hands out null in that case.
    if (info.bytes == 0 || d.width == 0 || d.height == 0 || d.mipmapLevelCount == 0 || d.sampleCount == 0)
        return;
    const uint32_t slices = sliceCount();
    const uint32_t samples = d.sampleCount;
    // There is one image for each slice, mip level and sample, laid out in the order that Image()
    // computes. Depth slices do not get their own entry: they follow one another inside the
    // level's image.
    m_Images.resize(size_t(slices) * d.mipmapLevelCount * samples);
    for (uint32_t s = 0; s < slices; ++s)
        for (uint32_t l = 0; l < d.mipmapLevelCount; ++l)
            for (uint32_t k = 0; k < samples; ++k)
                Image(s, l, k).assign(RowBytes(l) * ((LevelHeight(l) + info.blockHeight - 1) / info.blockHeight) * LevelDepth(l), 0);
}

// A cube counts six slices per array element, so an array of 2 cubes has 12. An array length of 0
// is treated as 1.
uint32_t Texture::sliceCount() const
{
    const uint32_t array = std::max(1u, m_Desc.arrayLength);
    return m_Desc.textureType == TextureTypeCube ? 6 * array : array;
}

// Each level halves the size, rounding down but never below 1: a width of 5 goes 5, 2, 1, 1.
uint32_t Texture::LevelWidth(uint32_t level) const { return std::max(1u, m_Desc.width >> level); }
uint32_t Texture::LevelHeight(uint32_t level) const { return std::max(1u, m_Desc.height >> level); }
uint32_t Texture::LevelDepth(uint32_t level) const
{
    // Only 3D textures have depth, and it shrinks with the level just as width and height do.
    return m_Desc.textureType == TextureType3D ? std::max(1u, m_Desc.depth >> level) : 1u;
}

// Bytes in one row of blocks, with a partly covered block counted whole. With 4-pixel blocks of 8
// bytes, a width of 5 needs (5 + 3) / 4 = 2 blocks, so 16 bytes.
size_t Texture::RowBytes(uint32_t level) const
{
    const FormatInfo info = GetFormatInfo(m_Desc.pixelFormat);
    return size_t((LevelWidth(level) + info.blockWidth - 1) / info.blockWidth) * info.bytes;
}

// Samples vary fastest, then levels, then slices. With 3 levels and 1 sample, slice 2 at level 1
// is image (2 * 3 + 1) * 1 + 0 = 7. Indices are not checked here, so callers must check them
// first.
std::vector<uint8_t>& Texture::Image(uint32_t slice, uint32_t level, uint32_t sample)
{
    return m_Images[(size_t(slice) * m_Desc.mipmapLevelCount + level) * m_Desc.sampleCount + sample];
}

const std::vector<uint8_t>& Texture::Image(uint32_t slice, uint32_t level, uint32_t sample) const
{
    return m_Images[(size_t(slice) * m_Desc.mipmapLevelCount + level) * m_Desc.sampleCount + sample];
}

// Copies at once on the calling thread rather than through a command buffer. Work already
// committed that uses this texture should have completed first, since nothing here waits for the
// queue's thread.
bool Texture::replaceRegion(const Region& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow, size_t)
{
    if (!IsValid() || bytes == nullptr || level >= m_Desc.mipmapLevelCount || slice >= sliceCount())
        return false;
    const FormatInfo info = GetFormatInfo(m_Desc.pixelFormat);
    const uint32_t w = LevelWidth(level), h = LevelHeight(level), d = LevelDepth(level);
    const Region& r = region;
    // Each origin is compared before it is subtracted, because the values are unsigned: w -
    // origin.x would wrap round if the origin lay outside. The origin must also fall on a block
    // boundary, as blocks cannot be written in part.
    if (r.origin.x > w || r.size.width > w - r.origin.x || r.origin.y > h || r.size.height > h - r.origin.y || r.origin.z >= d ||
        r.size.depth == 0 || r.size.depth > d - r.origin.z || r.origin.x % info.blockWidth != 0 || r.origin.y % info.blockHeight != 0)
        return false;
    const size_t regionRowBytes = size_t((r.size.width + info.blockWidth - 1) / info.blockWidth) * info.bytes;
    // Block formats may give 0: rows are then as wide as the region.
    const size_t sourcePitch = bytesPerRow == 0 ? regionRowBytes : bytesPerRow;
    // A pitch smaller than the region's own row would make the source rows overlap.
    if (sourcePitch < regionRowBytes)
        return false;
    // From here on, rows are rows of blocks, not of pixels. Both counts are rounded up so that a
    // partial block at the bottom edge is included.
    const uint32_t rows = (r.size.height + info.blockHeight - 1) / info.blockHeight;
    const uint32_t levelRows = (h + info.blockHeight - 1) / info.blockHeight;
    std::vector<uint8_t>& image = Image(slice, level);
    const size_t pitch = RowBytes(level);
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    for (uint32_t z = 0; z < r.size.depth; ++z)
        for (uint32_t y = 0; y < rows; ++y)
        {
            // Skips whole depth slices, then block rows, then blocks. In a 16x16 level with 4x4
            // blocks of 8 bytes the pitch is 32, so a region at (4, 8) starts at 2 * 32 + 1 * 8 =
            // 72.
            const size_t at = (size_t(r.origin.z + z) * levelRows + r.origin.y / info.blockHeight + y) * pitch + size_t(r.origin.x / info.blockWidth) * info.bytes;
            std::memcpy(image.data() + at, source + (size_t(z) * rows + y) * sourcePitch, regionRowBytes);
        }
    return true;
}

// Reads straight from memory on the calling thread, so the results of a pass appear only after its
// command buffer has completed. Only a single-sample texture and a one-deep region at z 0 can be
// read.
bool Texture::getBytes(void* bytes, size_t bytesPerRow, const Region& r, uint32_t level, uint32_t slice) const
{
    if (!IsValid() || bytes == nullptr || level >= m_Desc.mipmapLevelCount || slice >= sliceCount() || m_Desc.sampleCount > 1)
        return false;
    const FormatInfo info = GetFormatInfo(m_Desc.pixelFormat);
    // The offsets below count pixels, which works only where a block is one pixel.
    if (info.blockWidth != 1 || info.blockHeight != 1)
        return false;
    const uint32_t w = LevelWidth(level), h = LevelHeight(level);
    if (r.origin.x > w || r.size.width > w - r.origin.x || r.origin.y > h || r.size.height > h - r.origin.y || r.origin.z != 0 || r.size.depth != 1)
        return false;
    const size_t rowBytes = size_t(r.size.width) * info.bytes;
    // Unlike replaceRegion, a pitch of 0 is not taken to mean tightly packed; it fails for any
    // region that is not empty.
    if (bytesPerRow < rowBytes)
        return false;
    const std::vector<uint8_t>& image = Image(slice, level);
    const size_t pitch = RowBytes(level);
    for (uint32_t y = 0; y < r.size.height; ++y)
        std::memcpy(static_cast<uint8_t*>(bytes) + y * bytesPerRow, image.data() + (r.origin.y + y) * pitch + size_t(r.origin.x) * info.bytes, rowBytes);
    return true;
}

// The first match in source order wins, and an unknown name gives null, which pipeline creation
// then refuses as a function.
std::shared_ptr<Function> Library::newFunctionWithName(const std::string& name) const
{
    for (const auto& f : functions)
        if (f->name == name)
            return f;
    return nullptr;
}

// ---- Render encoder ---------------------------------------------------------------------------

RenderCommandEncoder::RenderCommandEncoder(CommandBuffer& owner, const RenderPassDescriptor& descriptor) : m_Owner(owner), m_Desc(descriptor)
{
    // The pass covers the first attachment.
    const Texture* first = m_Desc.colorAttachments[0].texture ? m_Desc.colorAttachments[0].texture.get() : m_Desc.depthAttachment.texture.get();
    // With neither a first colour nor a depth texture, the viewport and scissor keep their initial
    // values.
    if (first != nullptr)
    {
        m_Viewport.width = first->LevelWidth(m_Desc.colorAttachments[0].level);
        m_Viewport.height = first->LevelHeight(m_Desc.colorAttachments[0].level);
        m_Scissor.width = uint32_t(m_Viewport.width);
        m_Scissor.height = uint32_t(m_Viewport.height);
    }
    // Load actions, carried out on the GPU thread before the pass's draws.
    for (int i = 0; i < 8; ++i)
    {
        const RenderPassColorAttachmentDescriptor& a = m_Desc.colorAttachments[i];
        if (!a.texture)
            continue;
        // The error is reported once, here. endEncoding makes the same test and skips the
        // attachment silently.
        if (a.slice >= a.texture->sliceCount() || a.level >= a.texture->mipmapLevelCount())
        {
            owner.device().ReportValidationError("render pass colour attachment " + std::to_string(i) + " names a slice or level its texture lacks");
            continue;
        }
        // Keeping the old contents needs no command at all.
        if (a.loadAction == LoadActionLoad)
            continue;
        // The closure holds its own reference and copies of the values, so the caller may let go
        // of the texture before the queue's thread gets to it.
        std::shared_ptr<Texture> texture = a.texture;
        const uint32_t level = a.level, slice = a.slice, load = a.loadAction;
        const ClearColor color = a.clearColor;
        owner.AddCommand([texture, level, slice, load, color]() {
            const uint32_t bytes = GetFormatInfo(texture->pixelFormat()).bytes;
            // Sixteen bytes hold the widest pixel of any format in GetFormatInfo. The zeros matter
            // for formats PackColor cannot pack.
            uint8_t pixel[16] = {};
            if (load == LoadActionClear)
                PackColor(texture->pixelFormat(), color, pixel);
            else
                std::memset(pixel, kGarbageByte, sizeof pixel);
            // Each sample has an image of its own, so a multisampled attachment is filled once per
            // sample.
            for (uint32_t s = 0; s < texture->sampleCount(); ++s)
                FillPixels(texture->Image(slice, level, s), pixel, bytes);
        });
    }
    // Does for depth and stencil what the loop above does for colour, with the clear value already
    // turned into bytes. An attachment with a bad slice or level is skipped without a report.
    auto clearPlane = [&owner](const RenderPassAttachmentDescriptor& a, const uint8_t* value, uint32_t bytes) {
        if (!a.texture || a.loadAction == LoadActionLoad || a.slice >= a.texture->sliceCount() || a.level >= a.texture->mipmapLevelCount())
            return;
        std::shared_ptr<Texture> texture = a.texture;
        const uint32_t level = a.level, slice = a.slice;
        uint8_t pixel[4];
        std::memcpy(pixel, value, bytes);
        // Overwrites the value just copied, so a pass that relies on contents it declared unneeded
        // reads garbage instead of a plausible clear value.
        if (a.loadAction == LoadActionDontCare)
            std::memset(pixel, kGarbageByte, sizeof pixel);
        owner.AddCommand([texture, level, slice, bytes, pixel]() {
            for (uint32_t s = 0; s < texture->sampleCount(); ++s)
                FillPixels(texture->Image(slice, level, s), pixel, bytes);
        });
    };
    const float depth = float(m_Desc.depthAttachment.clearDepth);
    uint8_t depthBytes[4];
    // The clear depth is stored as the four bytes of a float, matching Depth32Float, the only
    // depth format a pipeline accepts.
    std::memcpy(depthBytes, &depth, 4);
    clearPlane(m_Desc.depthAttachment, depthBytes, 4);
    const uint8_t stencil = uint8_t(m_Desc.stencilAttachment.clearStencil);
    clearPlane(m_Desc.stencilAttachment, &stencil, 1);
}

// A binding stays in place for later draws of this encoder until it is replaced. Binding a null
// buffer empties the slot, and ValidateDraw then refuses a pipeline whose attributes read from it.
void RenderCommandEncoder::setVertexBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index)
{
    if (index >= kMaxBufferBindings)
        return m_Owner.device().ReportValidationError("setVertexBuffer: index " + std::to_string(index) + " out of range");
    m_VertexBuffers[index] = {buffer, offset};
}

void RenderCommandEncoder::setFragmentBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index)
{
    if (index >= kMaxBufferBindings)
        return m_Owner.device().ReportValidationError("setFragmentBuffer: index " + std::to_string(index) + " out of range");
    m_FragmentBuffers[index] = {buffer, offset};
}

void RenderCommandEncoder::setVertexTexture(const std::shared_ptr<Texture>& texture, uint32_t index)
{
    if (index < 32)
        m_VertexTextures[index] = texture;
}

void RenderCommandEncoder::setFragmentTexture(const std::shared_ptr<Texture>& texture, uint32_t index)
{
    if (index < 32)
        m_FragmentTextures[index] = texture;
}

// Samplers have no effect because nothing is sampled, so both setters discard them.
void RenderCommandEncoder::setVertexSamplerState(const std::shared_ptr<SamplerState>&, uint32_t) {}
void RenderCommandEncoder::setFragmentSamplerState(const std::shared_ptr<SamplerState>&, uint32_t) {}

// Runs before each draw is recorded and returns false after reporting the first problem found. Its
// vertexCount is the number of vertices the buffers must hold, counted from vertex 0, which can be
// more than the draw itself uses.
bool RenderCommandEncoder::ValidateDraw(const char* what, uint32_t vertexCount, uint32_t instanceCount)
{
    Device& device = m_Owner.device();
    const std::string prefix = std::string(what) + ": ";
    if (m_Ended)
    {
        device.ReportValidationError(prefix + "the encoder has ended");
        return false;
    }
    if (!m_Pipeline)
    {
        device.ReportValidationError(prefix + "no render pipeline state is set");
        return false;
    }
    const RenderPipelineDescriptor& p = m_Pipeline->desc;
    for (int i = 0; i < 8; ++i)
    {
        // An empty attachment counts as format 0, the value a pipeline carries for an unused slot.
        // The two must agree both ways: a pipeline that writes to an absent target fails as well.
        const uint32_t target = m_Desc.colorAttachments[i].texture ? m_Desc.colorAttachments[i].texture->pixelFormat() : 0;
        if (p.colorAttachments[i].pixelFormat != target)
        {
            device.ReportValidationError(prefix + "the pipeline's colour attachment " + std::to_string(i) + " format " +
                                         std::to_string(p.colorAttachments[i].pixelFormat) + " does not match the pass's " + std::to_string(target));
            return false;
        }
    }
    const uint32_t depthFormat = m_Desc.depthAttachment.texture ? m_Desc.depthAttachment.texture->pixelFormat() : 0;
    if (p.depthAttachmentPixelFormat != depthFormat)
    {
        device.ReportValidationError(prefix + "the pipeline's depth format does not match the pass's");
        return false;
    }
    // Without a vertex descriptor there is no declared layout to compare the buffers with, so
    // nothing further is checked.
    if (!p.hasVertexDescriptor)
        return true;
    for (int a = 0; a < kMaxVertexAttributes; ++a)
    {
        const VertexAttributeDescriptor& attribute = p.vertexDescriptor.attributes[a];
        if (attribute.format == VertexFormatInvalid)
            continue;
        const uint32_t index = attribute.bufferIndex;
        if (index >= kMaxBufferBindings || !m_VertexBuffers[index].buffer)
        {
            device.ReportValidationError(prefix + "vertex attribute " + std::to_string(a) + " reads buffer " + std::to_string(index) + ", which is not bound");
            return false;
        }
        const VertexBufferLayoutDescriptor& layout = p.vertexDescriptor.layouts[index];
        const BufferBinding& binding = m_VertexBuffers[index];
        const size_t length = binding.buffer->length();
        // How many elements are fetched depends on the step function: one per vertex, a single one
        // for constant data, or otherwise one per instance.
        const size_t elements = layout.stepFunction == VertexStepFunctionPerVertex ? vertexCount : (layout.stepFunction == VertexStepFunctionConstant ? 1 : instanceCount);
        // Nothing would be read, so the buffer's length does not matter; the binding itself was
        // still required above.
        if (elements == 0)
            continue;
        // One past the last byte read. For 3 vertices with stride 16 and a 4-byte attribute at
        // offset 12, that is 2 * 16 + 12 + 4 = 48. The last element needs no padding up to a full
        // stride, so a 48-byte buffer is exactly enough.
        const size_t last = binding.offset + (elements - 1) * size_t(layout.stepFunction == VertexStepFunctionConstant ? 0 : layout.stride) + attribute.offset +
                            VertexFormatSize(attribute.format);
        if (binding.offset > length || last > length)
        {
            device.ReportValidationError(prefix + "vertex attribute " + std::to_string(a) + " reads past the end of buffer " + std::to_string(index) + " (" +
                                         std::to_string(last) + " > " + std::to_string(length) + " bytes)");
            return false;
        }
    }
    return true;
}

// Must follow a successful ValidateDraw, as it reads m_Pipeline without a test. The record reaches
// the device's log during encoding, so a draw is listed even if its command buffer is never
// committed.
void RenderCommandEncoder::Record(uint32_t primitive, bool indexed, uint32_t count, uint32_t instances)
{
    DrawRecord r;
    r.pipeline = m_Pipeline->desc.label;
    if (m_Desc.colorAttachments[0].texture)
    {
        r.target = m_Desc.colorAttachments[0].texture->label;
        r.colorFormat = m_Desc.colorAttachments[0].texture->pixelFormat();
    }
    r.primitive = primitive;
    r.indexed = indexed;
    r.count = count;
    r.instances = instances;
    // This counts attributes in use, not distinct buffers: two attributes read from one buffer add
    // 2.
    for (int a = 0; a < kMaxVertexAttributes; ++a)
        if (m_Pipeline->desc.hasVertexDescriptor && m_Pipeline->desc.vertexDescriptor.attributes[a].format != 0)
            ++r.vertexBuffers;
    for (const auto& t : m_FragmentTextures)
        r.fragmentTextures += t ? 1 : 0;
    r.viewport = m_Viewport;
    m_Owner.device().AppendDraw(r);
    // Keep what the draw reads alive until the GPU is done with it.
    std::shared_ptr<RenderPipelineState> pipeline = m_Pipeline;
    // The closure does nothing when run. It only holds the pipeline until the queue's thread
    // clears the commands.
    m_Owner.AddCommand([pipeline]() {});
}

bool RenderCommandEncoder::drawPrimitives(uint32_t primitive, uint32_t vertexStart, uint32_t vertexCount, uint32_t instanceCount)
{
    // Vertices are fetched from vertexStart onwards, so the buffers must reach vertexStart +
    // vertexCount. Starting at 10 with 6 vertices needs 16 of them, although the log shows 6.
    if (!ValidateDraw("drawPrimitives", vertexStart + vertexCount, instanceCount))
        return false;
    Record(primitive, false, vertexCount, instanceCount);
    return true;
}

// Checks the index range, finds the highest index, and then has ValidateDraw check the vertex
// buffers against it. The indices are read while encoding, so they must be in the buffer before
// this call.
bool RenderCommandEncoder::drawIndexedPrimitives(uint32_t primitive, uint32_t indexCount, uint32_t indexType, const std::shared_ptr<Buffer>& indexBuffer,
                                                 size_t indexBufferOffset, uint32_t instanceCount)
{
    Device& device = m_Owner.device();
    if (!indexBuffer)
    {
        device.ReportValidationError("drawIndexedPrimitives: no index buffer");
        return false;
    }
    // Any index type other than UInt16 is read as 32 bits.
    const size_t indexSize = indexType == IndexTypeUInt16 ? 2 : 4;
    // The offset is tested against the length before the subtraction, which would otherwise wrap
    // round. The product is computed as size_t so that a large index count does not overflow 32
    // bits.
    if (indexBufferOffset % indexSize != 0 || indexBufferOffset > indexBuffer->length() || size_t(indexCount) * indexSize > indexBuffer->length() - indexBufferOffset)
    {
        device.ReportValidationError("drawIndexedPrimitives: " + std::to_string(indexCount) + " indices at offset " + std::to_string(indexBufferOffset) +
                                     " do not fit the index buffer of " + std::to_string(indexBuffer->length()) + " bytes");
        return false;
    }
    // The vertices the indices reach must be in the bound buffers.
    uint32_t highest = 0;
    const uint8_t* indices = static_cast<const uint8_t*>(indexBuffer->contents()) + indexBufferOffset;
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        uint32_t v;
        if (indexSize == 2)
        {
            uint16_t s;
            // Copying bytes avoids reading through a cast pointer into the buffer's raw memory.
            std::memcpy(&s, indices + i * 2, 2);
            v = s;
        }
        else
            std::memcpy(&v, indices + i * 4, 4);
        highest = std::max(highest, v);
    }
    // Index 7 as the highest means that 8 vertices must exist. With no indices the count is 0, and
    // per-vertex attributes are then not measured.
    if (!ValidateDraw("drawIndexedPrimitives", indexCount == 0 ? 0 : highest + 1, instanceCount))
        return false;
    Record(primitive, true, indexCount, instanceCount);
    return true;
}

// The real counts lie in the indirect buffer and are not read here; only the room for 16 bytes of
// arguments is checked.
bool RenderCommandEncoder::drawPrimitivesIndirect(uint32_t primitive, const std::shared_ptr<Buffer>& indirectBuffer, size_t offset)
{
    if (!indirectBuffer || offset + 16 > indirectBuffer->length())
    {
        m_Owner.device().ReportValidationError("drawPrimitives: the indirect arguments do not fit their buffer");
        return false;
    }
    // Zero counts skip the length checks for per-vertex and per-instance data, but the pipeline,
    // the formats and the buffer bindings are still checked. The log shows such draws with a count
    // of 0.
    if (!ValidateDraw("drawPrimitives", 0, 0))
        return false;
    Record(primitive, false, 0, 0);
    return true;
}

bool RenderCommandEncoder::drawIndexedPrimitivesIndirect(uint32_t primitive, uint32_t, const std::shared_ptr<Buffer>& indexBuffer, size_t,
                                                         const std::shared_ptr<Buffer>& indirectBuffer, size_t offset)
{
    // The index buffer only has to be present. Its contents are not scanned, since the range of
    // indices drawn is not known while encoding.
    if (!indexBuffer || !indirectBuffer || offset + 20 > indirectBuffer->length())
    {
        m_Owner.device().ReportValidationError("drawIndexedPrimitives: no index buffer, or the indirect arguments do not fit their buffer");
        return false;
    }
    if (!ValidateDraw("drawIndexedPrimitives", 0, 0))
        return false;
    Record(primitive, true, 0, 0);
    return true;
}

// Adds the store actions after everything the pass has encoded, so they run last. It must be
// called before commit, because AddCommand refuses work after that. A second call does nothing,
// which keeps the resolves from being added twice.
void RenderCommandEncoder::endEncoding()
{
    if (m_Ended)
        return;
    m_Ended = true;
    // Store actions: resolve the samples (their average) or leave garbage.
    for (int i = 0; i < 8; ++i)
    {
        const RenderPassColorAttachmentDescriptor& a = m_Desc.colorAttachments[i];
        if (!a.texture || a.slice >= a.texture->sliceCount() || a.level >= a.texture->mipmapLevelCount())
            continue;
        std::shared_ptr<Texture> texture = a.texture, resolve = a.resolveTexture;
        const uint32_t level = a.level, slice = a.slice, store = a.storeAction;
        if (store == StoreActionMultisampleResolve && resolve)
        {
            // The resolve closure walks both images by the same byte index, so size and format
            // must match. The target is compared at its full size because level 0 of slice 0 is
            // what gets written.
            if (resolve->pixelFormat() != texture->pixelFormat() || resolve->width() != texture->LevelWidth(level) ||
                resolve->height() != texture->LevelHeight(level))
            {
                m_Owner.device().ReportValidationError("render pass colour attachment " + std::to_string(i) + " resolves into a texture of another size or format");
                continue;
            }
            m_Owner.AddCommand([texture, resolve, level, slice]() {
                const uint32_t samples = texture->sampleCount();
                const uint32_t bytes = GetFormatInfo(texture->pixelFormat()).bytes;
                std::vector<uint8_t>& out = resolve->Image(0, 0);
                // Averages byte channels; wider formats take sample 0.
                const bool byteChannels = bytes == 4 || bytes == 1;
                for (size_t at = 0; at < out.size(); ++at)
                {
                    if (!byteChannels)
                    {
                        out[at] = texture->Image(slice, level, 0)[at];
                        continue;
                    }
                    uint32_t sum = 0;
                    for (uint32_t s = 0; s < samples; ++s)
                        sum += texture->Image(slice, level, s)[at];
                    // Adding half the sample count rounds to nearest. Samples 0, 0, 255 and 255
                    // sum to 510, and (510 + 2) / 4 gives 128.
                    out[at] = uint8_t((sum + samples / 2) / samples);
                }
            });
        }
        else if (store == StoreActionDontCare)
        {
            // Overwrites the samples so that a later pass or readback which wrongly expects this
            // attachment to be kept gets visible garbage.
            m_Owner.AddCommand([texture, level, slice]() {
                for (uint32_t s = 0; s < texture->sampleCount(); ++s)
                    std::fill(texture->Image(slice, level, s).begin(), texture->Image(slice, level, s).end(), kGarbageByte);
            });
        }
    }
    // Depth and stencil resolve take sample 0, the platform's default filter.
    for (const RenderPassAttachmentDescriptor* a : {static_cast<const RenderPassAttachmentDescriptor*>(&m_Desc.depthAttachment),
                                                    static_cast<const RenderPassAttachmentDescriptor*>(&m_Desc.stencilAttachment)})
    {
        // Resolves of both planes are added before the don't-care fills further down, which look
        // only at the other store action.
        if (!a->texture || a->storeAction != StoreActionMultisampleResolve)
            continue;
        std::shared_ptr<Texture> texture = a->texture, resolve = a->resolveTexture;
        const uint32_t level = a->level, slice = a->slice;
        // Family 3 is a setting of the device, so the same pass can be accepted or refused
        // depending on it.
        if (!m_Owner.device().supportsFeatureSet(FeatureSet_iOS_GPUFamily3_v1))
        {
            m_Owner.device().ReportValidationError("render pass depth or stencil attachment resolves on a device without multisampled depth resolve");
            continue;
        }
        if (!resolve || resolve->pixelFormat() != texture->pixelFormat() || resolve->width() != texture->LevelWidth(level) ||
            resolve->height() != texture->LevelHeight(level) || slice >= texture->sliceCount() || level >= texture->mipmapLevelCount())
        {
            m_Owner.device().ReportValidationError("render pass depth or stencil attachment resolves into a missing texture or one of another size or format");
            continue;
        }
        // Copies the whole image of sample 0. Depths are not averaged, as an average could lie on
        // none of the surfaces the samples hit.
        m_Owner.AddCommand([texture, resolve, level, slice]() { resolve->Image(0, 0) = texture->Image(slice, level, 0); });
    }
    // Depth and stencil that need not be kept are filled with garbage in all samples, as for
    // colour.
    for (const RenderPassAttachmentDescriptor* a : {static_cast<const RenderPassAttachmentDescriptor*>(&m_Desc.depthAttachment),
                                                    static_cast<const RenderPassAttachmentDescriptor*>(&m_Desc.stencilAttachment)})
    {
        if (!a->texture || a->storeAction != StoreActionDontCare || a->slice >= a->texture->sliceCount() || a->level >= a->texture->mipmapLevelCount())
            continue;
        std::shared_ptr<Texture> texture = a->texture;
        const uint32_t level = a->level, slice = a->slice;
        m_Owner.AddCommand([texture, level, slice]() {
            for (uint32_t s = 0; s < texture->sampleCount(); ++s)
                std::fill(texture->Image(slice, level, s).begin(), texture->Image(slice, level, s).end(), kGarbageByte);
        });
    }
}

// ---- Blit and compute encoders ----------------------------------------------------------------

void BlitCommandEncoder::generateMipmapsForTexture(const std::shared_ptr<Texture>& texture)
{
    if (!texture || !texture->IsValid())
        return m_Owner.device().ReportValidationError("generateMipmapsForTexture: no texture");
    const FormatInfo info = GetFormatInfo(texture->pixelFormat());
    // The filter addresses single pixels, so compressed formats are refused, and multisampled
    // textures have no mip chain.
    if (info.blockWidth != 1 || texture->sampleCount() != 1)
        return m_Owner.device().ReportValidationError("generateMipmapsForTexture: the texture's format cannot be filtered");
    // Levels are built from 1 upwards, since each reads the one above after it has been filled.
    // Level 0 is read when the command runs, so copies encoded earlier in the same command buffer
    // are included.
    m_Owner.AddCommand([texture, info]() {
        for (uint32_t s = 0; s < texture->sliceCount(); ++s)
            for (uint32_t l = 1; l < texture->mipmapLevelCount(); ++l)
            {
                const std::vector<uint8_t>& above = texture->Image(s, l - 1);
                std::vector<uint8_t>& out = texture->Image(s, l);
                const uint32_t w = texture->LevelWidth(l), h = texture->LevelHeight(l), pw = texture->LevelWidth(l - 1), ph = texture->LevelHeight(l - 1);
                const size_t pitch = texture->RowBytes(l), parentPitch = texture->RowBytes(l - 1);
                for (uint32_t y = 0; y < h; ++y)
                    for (uint32_t x = 0; x < w; ++x)
                        for (uint32_t c = 0; c < info.bytes; ++c)
                        {
                            // A box filter over byte channels; wider formats keep one sample.
                            const uint32_t x0 = std::min(2 * x, pw - 1), x1 = std::min(2 * x + 1, pw - 1);
                            // The clamp matters once a parent side is down to 1 pixel: both picks
                            // are then pixel 0. For an odd side of 5, the 2 pixels below cover
                            // 0..3 and the last one does not contribute.
                            const uint32_t y0 = std::min(2 * y, ph - 1), y1 = std::min(2 * y + 1, ph - 1);
                            const auto at = [&](uint32_t px, uint32_t py) { return above[py * parentPitch + px * info.bytes + c]; };
                            // The added 2 rounds the average of four to nearest: 10, 11, 11 and 11
                            // sum to 43, and 45 / 4 gives 11.
                            out[y * pitch + x * info.bytes + c] =
                                info.bytes <= 4 ? uint8_t((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4) : at(x0, y0);
                        }
            }
    });
}

// The range is checked now, but the bytes are read only when the command runs, so later changes to
// the source before then are copied too.
void BlitCommandEncoder::copyFromBuffer(const std::shared_ptr<Buffer>& source, size_t sourceOffset, const std::shared_ptr<Buffer>& destination,
                                        size_t destinationOffset, size_t size)
{
    if (!source || !destination || sourceOffset > source->length() || size > source->length() - sourceOffset || destinationOffset > destination->length() ||
        size > destination->length() - destinationOffset)
        return m_Owner.device().ReportValidationError("copyFromBuffer: the range lies outside a buffer");
    // memmove rather than memcpy, because source and destination may be one buffer with
    // overlapping ranges. The closure captures by value, so it keeps both buffers alive until it
    // has run.
    m_Owner.AddCommand([=]() { std::memmove(static_cast<uint8_t*>(destination->contents()) + destinationOffset, static_cast<uint8_t*>(source->contents()) + sourceOffset, size); });
}

void BlitCommandEncoder::copyFromTexture(const std::shared_ptr<Texture>& source, uint32_t sourceSlice, uint32_t sourceLevel, Origin so, Size size,
                                         const std::shared_ptr<Texture>& destination, uint32_t destinationSlice, uint32_t destinationLevel, Origin dO)
{
    Device& device = m_Owner.device();
    if (!source || !destination || !source->IsValid() || !destination->IsValid())
        return device.ReportValidationError("copyFromTexture: a texture is missing");
    // Bytes are copied without conversion and sample by sample, which only makes sense between
    // equal formats and equal sample counts.
    if (source->pixelFormat() != destination->pixelFormat() || source->sampleCount() != destination->sampleCount())
        return device.ReportValidationError("copyFromTexture: the textures differ in format or sample count");
    const FormatInfo info = GetFormatInfo(source->pixelFormat());
    if (info.blockWidth != 1 || sourceSlice >= source->sliceCount() || destinationSlice >= destination->sliceCount() ||
        sourceLevel >= source->mipmapLevelCount() || destinationLevel >= destination->mipmapLevelCount() || size.depth != 1 || so.z != 0 || dO.z != 0)
        return device.ReportValidationError("copyFromTexture: a slice, level or depth the textures lack");
    const uint32_t sw = source->LevelWidth(sourceLevel), sh = source->LevelHeight(sourceLevel);
    const uint32_t dw = destination->LevelWidth(destinationLevel), dh = destination->LevelHeight(destinationLevel);
    // As in replaceRegion, each origin is compared before it is subtracted from an unsigned size.
    if (so.x > sw || size.width > sw - so.x || so.y > sh || size.height > sh - so.y || dO.x > dw || size.width > dw - dO.x || dO.y > dh ||
        size.height > dh - dO.y)
        return device.ReportValidationError("copyFromTexture: the region lies outside a texture");
    // Copies row by row, since the two levels may have different pitches. Offsets can be counted
    // in pixels because block formats were refused above.
    m_Owner.AddCommand([=]() {
        const size_t sp = source->RowBytes(sourceLevel), dp = destination->RowBytes(destinationLevel);
        for (uint32_t s = 0; s < source->sampleCount(); ++s)
        {
            const std::vector<uint8_t>& from = source->Image(sourceSlice, sourceLevel, s);
            std::vector<uint8_t>& to = destination->Image(destinationSlice, destinationLevel, s);
            for (uint32_t y = 0; y < size.height; ++y)
                std::memmove(to.data() + (dO.y + y) * dp + size_t(dO.x) * info.bytes, from.data() + (so.y + y) * sp + size_t(so.x) * info.bytes,
                             size_t(size.width) * info.bytes);
        }
    });
}

// An index out of range is ignored here. The mistake shows at dispatch, if the kernel declares
// that index.
void ComputeCommandEncoder::setBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index)
{
    if (index < kMaxBufferBindings)
        m_Buffers[index] = {buffer, offset};
}

void ComputeCommandEncoder::setTexture(const std::shared_ptr<Texture>& texture, uint32_t index)
{
    if (index < 32)
        m_Textures[index] = texture;
}

// Checks a dispatch and logs it as text; no kernel code is run, so buffers and textures keep their
// contents. Returns false after reporting the first problem.
bool ComputeCommandEncoder::dispatchThreadgroups(Size groups, Size threads)
{
    Device& device = m_Owner.device();
    auto fail = [&device](const std::string& reason) {
        device.ReportValidationError("dispatchThreadgroups: " + reason);
        return false;
    };
    if (m_Ended)
        return fail("the encoder has ended");
    if (!m_Pipeline)
        return fail("no compute pipeline state is set");
    // Multiplied in 64 bits, so that large thread sizes do not wrap into the permitted range
    // before the comparison.
    const uint64_t perGroup = uint64_t(threads.width) * threads.height * threads.depth;
    if (perGroup == 0 || perGroup > m_Pipeline->maxTotalThreadsPerThreadgroup)
        return fail("a threadgroup of " + std::to_string(perGroup) + " threads is outside 1.." + std::to_string(m_Pipeline->maxTotalThreadsPerThreadgroup));
    if (m_Pipeline->function)
    {
        // The index lists come from ReadBindings, which scanned the kernel's parameter list when
        // the library was created. A pipeline whose function declares no bindings passes with
        // nothing bound.
        for (uint32_t index : m_Pipeline->function->bufferIndices)
            if (index >= kMaxBufferBindings || !m_Buffers[index].buffer)
                return fail("the kernel's buffer " + std::to_string(index) + " is not bound");
        for (uint32_t index : m_Pipeline->function->textureIndices)
            if (index >= 32 || !m_Textures[index])
                return fail("the kernel's texture " + std::to_string(index) + " is not bound");
    }
    std::ostringstream line;
    line << "dispatch " << (m_Pipeline->function ? m_Pipeline->function->name : "?") << " groups=" << groups.width << "x" << groups.height << "x" << groups.depth
         << " threads=" << threads.width << "x" << threads.height << "x" << threads.depth;
    // Logged during encoding, like draws, whether or not the buffer is committed later.
    device.AppendDispatch(line.str());
    return true;
}

// ---- Command buffers and queues ---------------------------------------------------------------

CommandBuffer::CommandBuffer(Device& device, CommandQueue& queue) : m_Device(device), m_Queue(queue) {}
CommandBuffer::~CommandBuffer() = default;

// The exchange succeeds only from NotEnqueued, so a late call cannot pull a committed or completed
// buffer back to an earlier status.
void CommandBuffer::enqueue()
{
    uint32_t expected = CommandBufferStatusNotEnqueued;
    m_Status.compare_exchange_strong(expected, CommandBufferStatusEnqueued);
}

// Used to keep at most one encoder open per command buffer, so that the commands of two passes
// cannot interleave.
bool CommandBuffer::HasOpenEncoder() const
{
    for (const auto& e : m_Encoders)
        if (!e->IsEnded())
            return true;
    return false;
}

// Ends encoding and passes the buffer to the queue's thread. Statuses are compared by order here
// and elsewhere, so their values must rise from NotEnqueued to Completed.
void CommandBuffer::commit()
{
    if (status() >= CommandBufferStatusCommitted)
        return m_Device.ReportValidationError("commit: the command buffer was committed already");
    // This is reported but does not stop the commit. Store actions of the open encoder are then
    // never added.
    if (HasOpenEncoder())
        m_Device.ReportValidationError("commit: an encoder is still open");
    // The status must be set before Submit. The queue's thread may run the buffer at once, and a
    // store made afterwards could overwrite Completed and leave waiters blocked for good.
    m_Status.store(CommandBufferStatusCommitted, std::memory_order_release);
    // The queue shares ownership, so the caller may drop its own pointer straight after
    // committing. This requires the buffer to be held by a shared_ptr, as commandBuffer() makes
    // it.
    m_Queue.Submit(shared_from_this());
}

// Blocks until the queue's thread has run the commands and the handlers. While the queue is
// paused, it waits until ResumeGPU. Waiting on an uncommitted buffer could last for ever, so that
// is reported instead.
void CommandBuffer::waitUntilCompleted()
{
    if (status() < CommandBufferStatusCommitted)
        return m_Device.ReportValidationError("waitUntilCompleted: the command buffer was not committed");
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Completed.wait(lock, [this] { return status() >= CommandBufferStatusCompleted; });
}

// Refused after commit because the queue's thread then walks m_Handlers without a lock. Handlers
// run on that thread, in the order they were added.
void CommandBuffer::addCompletedHandler(std::function<void(CommandBuffer&)> handler)
{
    if (status() >= CommandBufferStatusCommitted)
        return m_Device.ReportValidationError("addCompletedHandler: the command buffer was committed already");
    m_Handlers.push_back(std::move(handler));
}

RenderCommandEncoder* CommandBuffer::renderCommandEncoderWithDescriptor(const RenderPassDescriptor& descriptor)
{
    if (status() >= CommandBufferStatusCommitted || HasOpenEncoder())
    {
        m_Device.ReportValidationError("renderCommandEncoderWithDescriptor: the command buffer is committed or has an open encoder");
        return nullptr;
    }
    // The command buffer owns the encoder, so the returned pointer is valid only while the buffer
    // lives. The constructor adds the pass's load actions at once, ahead of anything the caller
    // encodes.
    m_Encoders.push_back(std::make_unique<RenderCommandEncoder>(*this, descriptor));
    return static_cast<RenderCommandEncoder*>(m_Encoders.back().get());
}

BlitCommandEncoder* CommandBuffer::blitCommandEncoder()
{
    if (status() >= CommandBufferStatusCommitted || HasOpenEncoder())
    {
        m_Device.ReportValidationError("blitCommandEncoder: the command buffer is committed or has an open encoder");
        return nullptr;
    }
    m_Encoders.push_back(std::make_unique<BlitCommandEncoder>(*this));
    return static_cast<BlitCommandEncoder*>(m_Encoders.back().get());
}

ComputeCommandEncoder* CommandBuffer::computeCommandEncoder()
{
    if (status() >= CommandBufferStatusCommitted || HasOpenEncoder())
    {
        m_Device.ReportValidationError("computeCommandEncoder: the command buffer is committed or has an open encoder");
        return nullptr;
    }
    m_Encoders.push_back(std::make_unique<ComputeCommandEncoder>(*this));
    return static_cast<ComputeCommandEncoder*>(m_Encoders.back().get());
}

// The callback is queued like any other command, so it runs on the queue's thread after the work
// encoded before it.
void CommandBuffer::presentDrawable(std::function<void()> present)
{
    AddCommand(std::move(present));
}

// Encoders add their deferred work here. The status test keeps m_Commands to one thread at a time:
// the encoding thread up to commit, the queue's thread after it.
void CommandBuffer::AddCommand(std::function<void()> command)
{
    if (status() >= CommandBufferStatusCommitted)
        return m_Device.ReportValidationError("encoding into a command buffer that was committed");
    m_Commands.push_back(std::move(command));
}

// Called by the queue's thread once per submitted buffer. The order of commands, handlers and then
// Completed is what waitUntilCompleted relies on.
void CommandBuffer::Execute()
{
    m_Status.store(CommandBufferStatusScheduled, std::memory_order_release);
    for (auto& command : m_Commands)
        command();
    // Clearing the closures drops their references to textures and buffers, so a handler already
    // sees those resources released by this command buffer.
    m_Commands.clear();
    // The status is not yet Completed while handlers run, so a waiter wakes only after they are
    // done. For the same reason a handler must not wait on its own buffer: it would block the
    // thread that has to finish it.
    for (auto& handler : m_Handlers)
        handler(*this);
    m_Handlers.clear();
    {
        // Changing the status under the mutex closes the gap between a waiter's test of it and its
        // going to sleep; otherwise the notification could be missed.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Status.store(CommandBufferStatusCompleted, std::memory_order_release);
    }
    m_Completed.notify_all();
}

// The thread may enter Run before the constructor has finished, so the mutex, the flags and the
// list it uses must be declared before m_Thread.
CommandQueue::CommandQueue(Device& device) : m_Device(device), m_Thread([this] { Run(); }) {}

// Lifts a pause and lets the thread finish what is pending before it joins, so committed buffers
// still complete when the queue goes away.
CommandQueue::~CommandQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
        m_Paused = false;
    }
    m_Wake.notify_all();
    m_Thread.join();
}

std::shared_ptr<CommandBuffer> CommandQueue::commandBuffer()
{
    return std::make_shared<CommandBuffer>(m_Device, *this);
}

// Buffers run in the order in which they arrive here. The lock is released before the wake-up, so
// the thread does not wake only to wait for it.
void CommandQueue::Submit(std::shared_ptr<CommandBuffer> buffer)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Pending.push_back(std::move(buffer));
    }
    m_Wake.notify_all();
}

// Holds back buffers that have not started. One that is already running carries on to its end.
void CommandQueue::PauseGPU()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Paused = true;
}

void CommandQueue::ResumeGPU()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Paused = false;
    }
    m_Wake.notify_all();
}

// Counts the running buffer as well. It may still report 1 just after waitUntilCompleted returns,
// because m_Busy is cleared a little later.
size_t CommandQueue::PendingCount()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Pending.size() + (m_Busy ? 1 : 0);
}

void CommandQueue::Run()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        // The test is repeated on each wake-up, which covers spurious ones. m_Stop overrides a
        // pause, since the destructor must be able to empty the list.
        m_Wake.wait(lock, [this] { return m_Stop || (!m_Paused && !m_Pending.empty()); });
        // The thread leaves only when stopped and empty; when stopped with work left, it takes the
        // next buffer.
        if (m_Pending.empty() && m_Stop)
            return;
        std::shared_ptr<CommandBuffer> next = std::move(m_Pending.front());
        m_Pending.pop_front();
        m_Busy = true;
        // The lock is released while the buffer runs, because its commands and handlers may commit
        // more buffers, and Submit takes the same mutex.
        lock.unlock();
        next->Execute();
        // Let go before the lock is taken again, so that destructors set off by the last reference
        // do not run while the mutex is held.
        next.reset();
        lock.lock();
        m_Busy = false;
    }
}

// ---- Device -----------------------------------------------------------------------------------

Device::Device()
{
    // The log is optional: an unset or empty variable means none. The file is started afresh for
    // each device, and if it cannot be opened the device warns and works without it.
    if (const char* path = std::getenv("NORVA_METALSIM_LOG"); path != nullptr && path[0] != '\0')
    {
        m_LogFile = std::fopen(path, "w");
        if (m_LogFile == nullptr)
            std::fprintf(stderr, "MetalSim: the draw log '%s' cannot be written\n", path);
    }
}

Device::~Device()
{
    if (m_LogFile != nullptr)
        std::fclose(m_LogFile);
}

std::shared_ptr<Buffer> Device::newBufferWithLength(size_t length, uint32_t)
{
    // Metal refuses empty buffers and ones past its limit.
    if (length == 0 || length > (size_t(1) << 30))
        return nullptr;
    return std::make_shared<Buffer>(length);
}

// A null source still gives a buffer, just without the copy. A refused length gives null.
std::shared_ptr<Buffer> Device::newBufferWithBytes(const void* bytes, size_t length, uint32_t options)
{
    std::shared_ptr<Buffer> buffer = newBufferWithLength(length, options);
    if (buffer && bytes != nullptr)
        std::memcpy(buffer->contents(), bytes, length);
    return buffer;
}

std::shared_ptr<Texture> Device::newTextureWithDescriptor(const TextureDescriptor& d)
{
    const uint32_t largest = std::max({d.width, d.height, d.textureType == TextureType3D ? d.depth : 1u});
    // Counts the levels down to a size of 1. For 256 the shifts by 1 to 8 leave something and the
    // shift by 9 does not, so the full chain is 9 levels.
    uint32_t fullChain = 1;
    while ((largest >> fullChain) != 0)
        ++fullChain;
    const bool multisample = d.textureType == TextureType2DMultisample;
    // The texture type and the sample count must agree: more than one sample needs the multisample
    // type, and that type needs more than one sample and exactly one level.
    if (d.width == 0 || d.height == 0 || d.width > 16384 || d.height > 16384 || d.depth > 2048 || d.arrayLength > 2048 || d.mipmapLevelCount == 0 ||
        d.mipmapLevelCount > fullChain || (multisample != (d.sampleCount > 1)) || (multisample && d.mipmapLevelCount != 1) ||
        GetFormatInfo(d.pixelFormat).bytes == 0)
    {
        ReportValidationError("newTextureWithDescriptor: invalid descriptor (" + std::to_string(d.width) + "x" + std::to_string(d.height) + ", format " +
                              std::to_string(d.pixelFormat) + ", " + std::to_string(d.mipmapLevelCount) + " levels, " + std::to_string(d.sampleCount) + " samples)");
        return nullptr;
    }
    auto texture = std::make_shared<Texture>(d);
    return texture->IsValid() ? texture : nullptr;
}

namespace
{
// The "[[ buffer(n) ]]" and "[[ texture(n) ]]" indices of a parameter list
// that opens at `open`, up to its closing parenthesis (signatures may span
// lines). One pass over the list.
void ReadBindings(const std::string& source, size_t open, Function& function)
{
    // Counts open parentheses, so a nested pair inside the list does not end the scan early. The
    // parenthesis at open brings the count to 1.
    int depth = 0;
    for (size_t i = open; i < source.size(); ++i)
    {
        const char c = source[i];
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return;
        else if (c == '[' && source.compare(i, 2, "[[") == 0)
        {
            size_t at = i + 2;
            while (at < source.size() && source[at] == ' ')
                ++at;
            std::vector<uint32_t>* list = nullptr;
            if (source.compare(at, 7, "buffer(") == 0)
                list = &function.bufferIndices, at += 7;
            else if (source.compare(at, 8, "texture(") == 0)
                list = &function.textureIndices, at += 8;
            // Other attributes, such as stage_in, are passed over by the normal scan, which counts
            // their own parentheses in pairs.
            if (list == nullptr)
                continue;
            uint32_t value = 0;
            size_t digits = 0;
            // Stopping at six digits keeps the value at 999999 or less, so it cannot overflow. For
            // "[[buffer(3)]]" this reads 3 and stops at the closing parenthesis.
            for (; at < source.size() && std::isdigit(static_cast<unsigned char>(source[at])) && digits < 6; ++at, ++digits)
                value = value * 10 + uint32_t(source[at] - '0');
            if (digits > 0)
                list->push_back(value);
            // Past the attribute's own parenthesis, which closes no list.
            i = at < source.size() && source[at] == ')' ? at : at - 1;
        }
    }
}
} // namespace

// Does not compile anything: it refuses some sources outright, then scans line by line for vertex,
// fragment and kernel functions and notes their names and binding indices. A failure gives null
// and fills error if the caller passed one.
std::shared_ptr<Library> Device::newLibraryWithSource(const std::string& source, const CompileOptions&, Error* error)
{
    auto fail = [error](const std::string& description, const std::string& reason) -> std::shared_ptr<Library> {
        if (error != nullptr)
            *error = Error{description, reason};
        return nullptr;
    };
    for (unsigned char c : source)
        if (c >= 0x80)
            return fail("Compilation failed", "the source is not ASCII text");
    if (source.find("#include <metal_stdlib>") == std::string::npos)
        return fail("Compilation failed", "the source does not include <metal_stdlib>");
    std::istringstream lines(source);
    std::string line;
    auto library = std::make_shared<Library>();
    size_t lineStart = 0;
    // lineStart tracks where the current line begins in source, adding 1 for the newline that
    // getline removes. ReadBindings needs that position because a parameter list may go on over
    // later lines.
    for (; std::getline(lines, line); lineStart += line.size() + 1)
    {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        if (line.compare(start, 6, "#error") == 0)
            return fail("Compilation failed", line.substr(start));
        // The trailing space is part of each word, so that a name which merely begins with one,
        // such as vertexCount, is not taken for a qualifier.
        static const struct { const char* word; uint32_t type; } kinds[] = {{"vertex ", FunctionTypeVertex}, {"fragment ", FunctionTypeFragment}, {"kernel ", FunctionTypeKernel}};
        for (const auto& kind : kinds)
        {
            if (line.compare(start, std::strlen(kind.word), kind.word) != 0)
                continue;
            // "vertex Type name(": the function's name is the word before the parenthesis.
            const size_t paren = line.find('(', start);
            if (paren == std::string::npos)
                break;
            size_t end = paren;
            while (end > start && line[end - 1] == ' ')
                --end;
            // Walks back from the parenthesis over letters, digits and underscores. For "vertex
            // VOut vs_main(" it stops at the space before vs_main and takes that as the name.
            size_t begin = end;
            while (begin > start && (std::isalnum(static_cast<unsigned char>(line[begin - 1])) || line[begin - 1] == '_'))
                --begin;
            if (begin < end)
            {
                auto function = std::make_shared<Function>(line.substr(begin, end - begin), kind.type);
                ReadBindings(source, lineStart + paren, *function);
                library->functions.push_back(std::move(function));
            }
            break;
        }
    }
    return library;
}

// Checks everything that can be judged without a pass, so that ValidateDraw has only to compare
// formats and buffers. The first problem gives null and a reason in error, if error is given;
// nothing goes to the validation handler.
std::shared_ptr<RenderPipelineState> Device::newRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor& d, Error* error)
{
    auto fail = [error](const std::string& reason) -> std::shared_ptr<RenderPipelineState> {
        if (error != nullptr)
            *error = Error{"Render pipeline state creation failed", reason};
        return nullptr;
    };
    if (!d.vertexFunction || d.vertexFunction->functionType != FunctionTypeVertex)
        return fail("the vertex function is missing or not a vertex function");
    // A missing fragment function is allowed, as a pass that writes only depth needs none.
    if (d.fragmentFunction && d.fragmentFunction->functionType != FunctionTypeFragment)
        return fail("the fragment function is not a fragment function");
    if (d.sampleCount != 1 && d.sampleCount != 2 && d.sampleCount != 4 && d.sampleCount != 8)
        return fail("sample count " + std::to_string(d.sampleCount) + " is not supported");
    // A count of 8 passes the general test above but is refused here, since the device supports
    // only 1, 2 and 4.
    if (d.sampleCount > 1 && !supportsTextureSampleCount(d.sampleCount))
        return fail("sample count " + std::to_string(d.sampleCount) + " is not supported by this device");
    // Format 0 marks an unused slot and is skipped. Formats without an entry and compressed
    // formats cannot be drawn into.
    for (const auto& a : d.colorAttachments)
        if (a.pixelFormat != 0 && (IsDepthStencilFormat(a.pixelFormat) || GetFormatInfo(a.pixelFormat).blockWidth != 1 || GetFormatInfo(a.pixelFormat).bytes == 0))
            return fail("colour attachment format " + std::to_string(a.pixelFormat) + " is not renderable");
    if (d.depthAttachmentPixelFormat != 0 && d.depthAttachmentPixelFormat != PixelFormatDepth32Float)
        return fail("depth attachment format " + std::to_string(d.depthAttachmentPixelFormat) + " is not a depth format");
    if (d.stencilAttachmentPixelFormat != 0 && d.stencilAttachmentPixelFormat != PixelFormatStencil8)
        return fail("stencil attachment format " + std::to_string(d.stencilAttachmentPixelFormat) + " is not a stencil format");
    if (d.hasVertexDescriptor)
        for (int a = 0; a < kMaxVertexAttributes; ++a)
        {
            const VertexAttributeDescriptor& attribute = d.vertexDescriptor.attributes[a];
            if (attribute.format == 0)
                continue;
            if (attribute.bufferIndex >= kMaxBufferBindings)
                return fail("vertex attribute " + std::to_string(a) + " names buffer " + std::to_string(attribute.bufferIndex));
            const VertexBufferLayoutDescriptor& layout = d.vertexDescriptor.layouts[attribute.bufferIndex];
            // Without a stride, all vertices would read the same element. Constant data is exempt,
            // because ValidateDraw does not use its stride.
            if (layout.stepFunction != VertexStepFunctionConstant && layout.stride == 0)
                return fail("vertex buffer layout " + std::to_string(attribute.bufferIndex) + " has no stride");
        }
    return std::make_shared<RenderPipelineState>(d);
}

// Accepts only a kernel function. The state keeps it so that a dispatch can check the bindings the
// function declares.
std::shared_ptr<ComputePipelineState> Device::newComputePipelineStateWithDescriptor(const ComputePipelineDescriptor& d, Error* error)
{
    if (!d.computeFunction || d.computeFunction->functionType != FunctionTypeKernel)
    {
        if (error != nullptr)
            *error = Error{"Compute pipeline state creation failed", "the function is not a kernel"};
        return nullptr;
    }
    auto state = std::make_shared<ComputePipelineState>();
    state->function = d.computeFunction;
    return state;
}

std::shared_ptr<DepthStencilState> Device::newDepthStencilStateWithDescriptor(const DepthStencilDescriptor& d)
{
    return std::make_shared<DepthStencilState>(d);
}

std::shared_ptr<SamplerState> Device::newSamplerStateWithDescriptor(const SamplerDescriptor& d)
{
    return std::make_shared<SamplerState>(d);
}

std::shared_ptr<CommandQueue> Device::newCommandQueue()
{
    return std::make_shared<CommandQueue>(*this);
}

bool Device::supportsFeatureSet(uint32_t featureSet) const
{
    // Family 2: ASTC, no multisampled depth resolve; family 3 adds it.
    return featureSet == FeatureSet_iOS_GPUFamily1_v1 || featureSet == FeatureSet_iOS_GPUFamily2_v1 ||
           (featureSet == FeatureSet_iOS_GPUFamily3_v1 && m_Family3.load());
}

bool Device::supportsTextureSampleCount(uint32_t count) const
{
    return count == 1 || count == 2 || count == 4;
}

void Device::SetValidationHandler(std::function<void(const std::string&)> handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Validation = std::move(handler);
}

// The single exit for misuse found while encoding or creating textures. It counts the error, logs
// it, and then passes it to the handler, or to stderr when none is set. It returns normally, so
// callers must stop the operation themselves.
void Device::ReportValidationError(const std::string& message)
{
    m_ValidationErrors.fetch_add(1);
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The handler is copied under the lock and called after it is released. It may therefore
        // call back into the device, which would otherwise deadlock on the non-recursive mutex.
        handler = m_Validation;
        if (m_LogFile != nullptr)
        {
            std::fprintf(m_LogFile, "error %s\n", message.c_str());
            std::fflush(m_LogFile);
        }
    }
    if (handler)
        handler(message);
    else
        std::fprintf(stderr, "MetalSim validation: %s\n", message.c_str());
}

// Keeps the record in memory for DrawLog and writes the same facts to the log file if there is
// one. Each line is flushed, so it is on file even if the process crashes soon after.
void Device::AppendDraw(const DrawRecord& r)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Draws.push_back(r);
    if (m_LogFile != nullptr)
    {
        std::fprintf(m_LogFile, "draw pipeline=\"%s\" target=\"%s\" format=%u %s %s count=%u instances=%u streams=%u textures=%u viewport=%g,%g,%g,%g\n",
                     r.pipeline.c_str(), r.target.c_str(), r.colorFormat, PrimitiveName(r.primitive), r.indexed ? "indexed" : "direct", r.count,
                     r.instances, r.vertexBuffers, r.fragmentTextures, r.viewport.originX, r.viewport.originY, r.viewport.width, r.viewport.height);
        std::fflush(m_LogFile);
    }
}

// Returns a copy, so the caller can walk it while other threads go on encoding draws.
std::vector<DrawRecord> Device::DrawLog()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Draws;
}

void Device::ClearDrawLog()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Draws.clear();
    m_Dispatches.clear();
}

// The inner scope ends before LogLine is called, because LogLine locks the same non-recursive
// mutex.
void Device::AppendDispatch(const std::string& line)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Dispatches.push_back(line);
    }
    LogLine(line);
}

std::vector<std::string> Device::DispatchLog()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Dispatches;
}

void Device::LogLine(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_LogFile != nullptr)
    {
        std::fprintf(m_LogFile, "%s\n", line.c_str());
        std::fflush(m_LogFile);
    }
}

// Answers from a fixed list and needs an exact match, MTL prefix included. Callers use only
// whether a name exists, as no class object is returned.
bool Bundle::classNamed(const std::string& name) const
{
    static const char* const kClasses[] = {"MTLDepthStencilDescriptor", "MTLStencilDescriptor", "MTLRenderPipelineDescriptor", "MTLComputePipelineDescriptor",
                                           "MTLRenderPipelineColorAttachmentDescriptor", "MTLRenderPassDescriptor", "MTLRenderPassAttachmentDescriptor",
                                           "MTLRenderPassColorAttachmentDescriptor", "MTLRenderPassDepthAttachmentDescriptor",
                                           "MTLRenderPassStencilAttachmentDescriptor", "MTLSamplerDescriptor", "MTLVertexDescriptor",
                                           "MTLVertexAttributeDescriptor", "MTLVertexBufferLayoutDescriptor", "MTLTextureDescriptor", "MTLCompileOptions"};
    for (const char* c : kClasses)
        if (name == c)
            return true;
    return false;
}

const Bundle* GetFrameworkBundle()
{
    static const Bundle bundle;
    return &bundle;
}

// The device is created on the first call, and later calls share it, along with its logs and its
// validation handler.
std::shared_ptr<Device> CreateSystemDefaultDevice()
{
    std::shared_ptr<Device>& device = DefaultDevice();
    if (!device)
        device = std::make_shared<Device>();
    return device;
}

// ---- Autorelease pools ------------------------------------------------------------------------

namespace
{
// Autorelease pools of one thread. depth counts the open ones, and the vector at depth - 1 belongs
// to the innermost. Vectors at depth and beyond are empty and wait to be used again.
struct PoolStack
{
    std::vector<std::vector<std::shared_ptr<void>>> pools;
    size_t depth = 0;
    bool warned = false;
};
// Each thread has its own stack, so pools need no lock, and an object goes to a pool of the thread
// that released it.
PoolStack& ThreadPools()
{
    thread_local PoolStack stack;
    return stack;
}
// Guards the list of objects released without a pool, which all threads share, unlike the pools
// themselves.
std::mutex& StrayMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}
std::vector<std::shared_ptr<void>>& StrayObjects()
{
    static std::vector<std::shared_ptr<void>> objects;
    return objects;
}
} // namespace

AutoreleasePool::AutoreleasePool()
{
    PoolStack& stack = ThreadPools();
    // Grows only when the nesting goes deeper than ever before on this thread; otherwise a vector
    // emptied earlier is used again.
    if (stack.depth == stack.pools.size())
        stack.pools.emplace_back();
    ++stack.depth;
}

AutoreleasePool::~AutoreleasePool()
{
    PoolStack& stack = ThreadPools();
    // Taken out first: releasing an object may autorelease others into the
    // pool outside this one.
    std::vector<std::shared_ptr<void>> drained;
    // After the swap the objects belong to a local vector. Their destructors may then open new
    // pools and make stack.pools reallocate without disturbing the loop that destroys them.
    drained.swap(stack.pools[stack.depth - 1]);
    --stack.depth;
    drained.clear();
}

size_t AutoreleasePool::Depth() { return ThreadPools().depth; }

size_t AutoreleasePool::PendingCount()
{
    const PoolStack& stack = ThreadPools();
    return stack.depth == 0 ? 0 : stack.pools[stack.depth - 1].size();
}

// Hands the reference to the innermost pool of the calling thread, which drops it when that pool
// is destroyed.
void AutoreleaseObject(std::shared_ptr<void> object)
{
    PoolStack& stack = ThreadPools();
    if (stack.depth > 0)
    {
        stack.pools[stack.depth - 1].push_back(std::move(object));
        return;
    }
    // The warning appears once per thread, so that a loop without a pool does not flood stderr.
    if (!stack.warned)
    {
        stack.warned = true;
        std::fprintf(stderr, "MetalSim: an object was autoreleased with no pool in place; it is kept until the process ends\n");
    }
    std::lock_guard<std::mutex> guard(StrayMutex());
    StrayObjects().push_back(std::move(object));
}

// ---- Layer ------------------------------------------------------------------------------------

std::shared_ptr<Drawable> MetalLayer::nextDrawable()
{
    if (!device || drawableWidth == 0 || drawableHeight == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Reuses a drawable that only this list still holds and whose size and format match the
    // layer's present settings. The texture presented last is passed over, because
    // PresentedTexture must go on showing that frame.
    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        // Free again once neither a frame in flight nor the host holds it.
        if (it->use_count() == 1 && (*it)->texture.use_count() <= 2 && (*it)->texture->width() == drawableWidth &&
            (*it)->texture->height() == drawableHeight && (*it)->texture->pixelFormat() == pixelFormat && (*it)->texture != m_Presented)
            return *it;
    }
    TextureDescriptor d;
    d.pixelFormat = pixelFormat;
    d.width = drawableWidth;
    d.height = drawableHeight;
    auto drawable = std::make_shared<Drawable>();
    drawable->texture = device->newTextureWithDescriptor(d);
    if (!drawable->texture)
        return nullptr;
    drawable->texture->label = "Drawable";
    // At most three drawables are kept for reuse. One made beyond that belongs to the caller alone
    // and is freed with its last reference.
    if (m_Free.size() < 3)
        m_Free.push_back(drawable);
    return drawable;
}

// Remembers the texture as the frame on show, which also keeps nextDrawable from handing it out. A
// null drawable leaves the previous frame in place.
void MetalLayer::Present(const std::shared_ptr<Drawable>& drawable)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (drawable)
        m_Presented = drawable->texture;
}

std::shared_ptr<Texture> MetalLayer::PresentedTexture()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Presented;
}
} // namespace mtl
