// The Metal device's texture records and uploads, render surfaces, resolves,
// readback, the clear inside a pass and the final blit.
#include <algorithm>
#include <vector>

#include "Runtime/camera/renderloop/DeviceMatrices.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/textures/TextureDecompression.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/image/Image.h"

namespace
{
// ---- Texture record pool: 4 KiB blocks of 255 records and a header --------------------------

struct RecordBlock
{
    // A record must own at least one byte, as its first byte doubles as the free-list link while
    // it is unused. The pool may overwrite it as soon as the record is freed.
    MetalTextureRecord records[255];
    RecordBlock* next;
    // Index of the first free record in this block. Real indices run from 0 to 254, so 255 marks
    // the end of the list and still fits the byte; it is only met when freeCount is 0.
    uint8_t firstFree;
    uint8_t freeCount;
};
// With 8-byte pointers this limits a record to 16 bytes: 255 * 16 is 4080, and the pointer and two
// counters take the block to 4090, padded to 4096. A larger record needs fewer records per block,
// and then each 255 in the pool has to change too.
static_assert(sizeof(RecordBlock) <= 4096, "a pool block fits 4 KiB");

// Hands out zeroed records from a chain of blocks and takes them back without returning memory to
// the heap. A record's address stays fixed for its life, which lets the id map hold plain
// pointers. Allocate and Free take the same lock, so both may be called from different threads.
class MetalTextureRecordPool
{
public:
    ~MetalTextureRecordPool()
    {
        while (m_First != nullptr)
        {
            RecordBlock* next = m_First->next;
            delete m_First;
            m_First = next;
        }
    }

    MetalTextureRecord* Allocate()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Tries the block that served the last request first, then walks the chain, so a run of
        // allocations rarely scans.
        RecordBlock* block = m_LastUsed != nullptr && m_LastUsed->freeCount != 0 ? m_LastUsed : nullptr;
        for (RecordBlock* b = m_First; block == nullptr && b != nullptr; b = b->next)
            if (b->freeCount != 0)
                block = b;
        if (block == nullptr)
        {
            block = new RecordBlock();
            // Links the new block's records by index: record 0 holds 1, record 1 holds 2, and
            // record 254 holds 255, the end mark.
            for (int i = 0; i < 255; ++i)
                reinterpret_cast<uint8_t*>(&block->records[i])[0] = uint8_t(i + 1);
            block->next = nullptr;
            block->firstFree = 0;
            block->freeCount = 255;
            RecordBlock** tail = &m_First;
            // New blocks go to the tail, so older blocks are searched first and fill up again
            // before newer ones.
            while (*tail != nullptr)
                tail = &(*tail)->next;
            *tail = block;
            ++m_Blocks;
        }
        MetalTextureRecord* record = &block->records[block->firstFree];
        // The link must be read before the memset below wipes it. After the first allocation from
        // a new block, firstFree goes from 0 to 1.
        block->firstFree = reinterpret_cast<uint8_t*>(record)[0];
        --block->freeCount;
        m_LastUsed = block;
        // Callers rely on a zeroed record: RegisterMetalTexture does not release the old texture
        // of a record it has just allocated.
        std::memset(record, 0, sizeof *record);
        return record;
    }

    // Finds the owning block by address range and pushes the record onto the front of its free
    // list, so the record freed last is the next one that block hands out. Each record may be
    // freed only once; a second call would link it to itself.
    void Free(MetalTextureRecord* record)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto owns = [record](RecordBlock* b) { return b != nullptr && record >= b->records && record < b->records + 255; };
        RecordBlock* block = owns(m_LastFreed) ? m_LastFreed : nullptr;
        for (RecordBlock* b = m_First; block == nullptr && b != nullptr; b = b->next)
            if (owns(b))
                block = b;
        // A pointer that lies in none of the blocks is ignored.
        if (block == nullptr)
            return;
        // The old head goes into the record before the head moves to it. Freeing record 7 while
        // firstFree is 12 stores 12 in record 7 and sets firstFree to 7.
        reinterpret_cast<uint8_t*>(record)[0] = block->firstFree;
        block->firstFree = uint8_t(record - block->records);
        ++block->freeCount;
        m_LastFreed = block;
    }

    int BlockCount() const { return m_Blocks; }

private:
    std::mutex m_Mutex;
    RecordBlock* m_First = nullptr;
    RecordBlock* m_LastUsed = nullptr;
    RecordBlock* m_LastFreed = nullptr;
    int m_Blocks = 0;
};

// Created on first use and never deleted, so records stay valid for textures that are unregistered
// while static objects are being destroyed at exit.
MetalTextureRecordPool& Pool()
{
    static MetalTextureRecordPool* pool = new MetalTextureRecordPool();
    return *pool;
}

// Null when no device exists yet or when the real device is of another backend, so callers must
// test the result.
GfxDeviceMetal* RealMetalDevice()
{
    return IsGfxDeviceCreated() ? dynamic_cast<GfxDeviceMetal*>(&GetRealGfxDevice()) : nullptr;
}

// An unchecked downcast: the surface must have been made as a RenderSurfaceMetal. Null passes
// through as null, and callers test for it afterwards.
RenderSurfaceMetal* TexturesAsMetal(RenderSurfaceBase* surface) { return static_cast<RenderSurfaceMetal*>(surface); }

// Render-texture formats to pixel formats: linear, sRGB.
uint32_t RenderTexturePixelFormat(int format, bool srgb)
{
    // Indexed by render-texture format, then by 0 for linear or 1 for sRGB. Format 0 gives 80 or
    // 81. Rows with two equal values have no separate sRGB form, and a 0 means that no texture can
    // be made, which CreateColorSurface checks.
    static const uint32_t kTable[23][2] = {{80, 81}, {0, 0}, {115, 115}, {0, 0}, {40, 40}, {42, 42}, {41, 41}, {70, 71}, {90, 90}, {92, 92}, {0, 0}, {125, 125},
                                           {105, 105}, {65, 65}, {55, 55}, {25, 25}, {10, 11}, {123, 123}, {103, 103}, {53, 53}, {80, 81}, {0, 0}, {92, 92}};
    return format >= 0 && format < 23 ? kTable[format][srgb ? 1 : 0] : 0u;
}

// How a texture format reaches the GPU: the format the bytes must be in when they are uploaded,
// and the pixel format of the texture that takes them. When uploadFormat differs from the source
// format, UploadTexture converts each layer first.
struct UploadFormat
{
    int uploadFormat;
    uint32_t pixelFormat;
    // Tells UploadTexture that an sRGB variant exists. It is found at pixelFormat + 1, except for
    // formats 48 to 59, which go through ASTCSRGBOf.
    bool hasSRGB;
};

// Picks the upload format and the linear pixel format; the sRGB choice is left to UploadTexture.
// RGB24, for example, comes back with upload format 4, the same as RGBA32, and so is widened to
// four bytes per pixel before the upload.
UploadFormat UploadFormatOf(int f)
{
    switch (f)
    {
        case kTexFormatAlpha8: return {1, 1, false};
        case kTexFormatARGB4444: return {13, 42, false};
        case kTexFormatRGBA4444: return {13, 42, false};
        case kTexFormatRGB24:
        case kTexFormatARGB32:
        case kTexFormatBGR24: return {4, 70, true};
        case kTexFormatRGBA32: return {4, 70, true};
        case kTexFormatARGBFloat:
        case kTexFormatRGBAFloat: return {f, 125, false};
        case kTexFormatRGB565: return {7, 40, false};
        case kTexFormatAlphaLum16: return {9, 20, false};
        case kTexFormatBGRA32: return {14, 80, true};
        case kTexFormatRHalf: return {15, 25, false};
        case kTexFormatRGHalf: return {16, 65, false};
        case kTexFormatRGBAHalf: return {17, 115, false};
        case kTexFormatRFloat: return {18, 55, false};
        case kTexFormatRGFloat: return {19, 105, false};
        case 30: return {30, 160, true};
        case 31: return {31, 164, true};
        case 32: return {32, 162, true};
        case 33: return {33, 166, true};
        case 41: return {41, 170, false};
        case 42: return {42, 172, false};
        case 43: return {43, 174, false};
        case 44: return {44, 176, false};
        case 45: return {45, 180, true};
        case 46: return {46, 182, true};
        case 47: return {47, 178, true};
        default: break;
    }
    if (f >= 48 && f <= 59)
    {
        // Formats 48 to 53 and 54 to 59 are two runs over the same six pixel formats, hence the
        // modulo: 48 and 54 both give 204. The order must match the table in ASTCSRGBOf.
        static const uint32_t kLinear[] = {204, 206, 208, 212, 216, 218};
        return {f, kLinear[(f - 48) % 6], true};
    }
    // Pixel format 0 marks a format with no entry; UploadTexture reports it and stops.
    return {f, 0, false};
}

// Takes only formats 48 to 59; a smaller value would give a negative index. UploadTexture checks
// the range before it calls.
uint32_t ASTCSRGBOf(int f)
{
    static const uint32_t kSRGB[] = {186, 188, 190, 194, 198, 200};
    return kSRGB[(f - 48) % 6];
}

// The smallest mip edge, in pixels, that is uploaded for a format; UploadTexture drops the levels
// below it. The result is a power of two, which its use of Log2 counts on.
int MinimumMipSize(int uploadFormat, int dimension)
{
    // Must come before the general test for 32 and 33 below, which would otherwise give cube maps
    // 8 instead of 16.
    if ((dimension == kTexDimCube || dimension == kTexDimCubeArray) && (uploadFormat == 32 || uploadFormat == 33))
        return 16;
    if (uploadFormat == 30 || uploadFormat == 31)
        return 16;
    if (uploadFormat == 32 || uploadFormat == 33)
        return 8;
    if (IsCompressedTextureFormat(uploadFormat) && !IsASTCTextureFormat(uploadFormat))
        return 4;
    return 1;
}

// Rounds down: 8 gives 3, 9 gives 3, and both 0 and 1 give 0. A negative value would never shift
// down to zero, so v must not be negative.
int Log2(int v)
{
    int n = 0;
    while ((v >>= 1) != 0)
        ++n;
    return n;
}

// Bytes of one layer of a level in a texture format.
uint64_t LayerBytes(int width, int height, int format)
{
    // Sizes are raised to at least 1, so the small end of a mip chain still counts a full pixel or
    // block.
    return ComputeTextureSize(std::max(1, width), std::max(1, height), format);
}
} // namespace

// ---- Texture records -------------------------------------------------------------------------

TextureID RegisterMetalTexture(TextureID id, const std::shared_ptr<mtl::Texture>& texture)
{
    // Ids come from the device when a Metal device exists and from the shared allocator otherwise,
    // so a texture can be registered before the device is up.
    GfxDeviceMetal* device = RealMetalDevice();
    if (!id.IsValid())
        id = device != nullptr ? device->CreateTextureID() : AllocateTextureID();
    MetalTextureRecord* record = static_cast<MetalTextureRecord*>(TextureIdMap::Find(id));
    // An id that is already known keeps its record and only swaps the texture. Whoever looks the
    // id up later gets the new one, which is how a drawable's id can stay the same while its
    // texture changes.
    if (record == nullptr)
    {
        record = Pool().Allocate();
        TextureIdMap::Register(id, record);
    }
    else
        GfxDeviceMetal::Release(record->texture);
    // The record holds a reference of its own. Registering the same texture again is fine although
    // the old reference goes first, because the caller's shared pointer keeps the texture alive in
    // between.
    record->texture = GfxDeviceMetal::Retain(texture);
    return id;
}

// Unknown ids are ignored, so a second delete of the same id does nothing.
void UnregisterMetalTexture(TextureID id)
{
    MetalTextureRecord* record = static_cast<MetalTextureRecord*>(TextureIdMap::Find(id));
    if (record == nullptr)
        return;
    GfxDeviceMetal::Release(record->texture);
    // The id must leave the map before the record goes back to the pool. Free overwrites the
    // record's first byte, and the next Allocate may give it to another texture.
    TextureIdMap::Unregister(id);
    Pool().Free(record);
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, void* nativeTexture)
{
    mtl::Texture* raw = static_cast<mtl::Texture*>(nativeTexture);
    RegisterMetalTexture(texture, SharedOf(raw));
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture) { UnregisterMetalTexture(texture); }
void GfxDeviceMetal::DeleteTexture(TextureID texture) { UnregisterMetalTexture(texture); }

// Returns a borrowed pointer with no reference added; it lasts only as long as the id keeps this
// texture. Null for an unknown id.
void* GfxDeviceMetal::GetNativeTexturePointer(TextureID texture)
{
    const MetalTextureRecord* record = static_cast<const MetalTextureRecord*>(TextureIdMap::Find(texture));
    return record != nullptr ? record->texture : nullptr;
}

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    const MetalTextureRecord* record = static_cast<const MetalTextureRecord*>(TextureIdMap::Find(texture));
    if (record != nullptr && record->texture != nullptr && name != nullptr)
        record->texture->label = name;
}

// ---- Uploads ---------------------------------------------------------------------------------

bool GfxDeviceMetal::UploadTexture(TextureID id, int dimension, int format, const uint8_t* data, size_t dataSize, size_t sliceBytes, int width, int height,
                                   int count, int mipCount, int colorSpace)
{
    if (width <= 0 || height <= 0 || count <= 0 || mipCount <= 0)
        return false;
    UploadFormat up = UploadFormatOf(format);
    const bool srgb = colorSpace == 1;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The range test guards the caps table: a compressed format outside it counts as unsupported
    // and is never used as an index.
    const bool decompress = IsCompressedTextureFormat(format) && (format < 0 || format >= kTextureFormatCount || caps.supportsTextureFormat[format] == 0);
    if (decompress)
    {
        PrintTextureDecompressionWarning(format);
        // The sRGB pixel format is already chosen here, so hasSRGB is false. As the upload format
        // is now uncompressed, MinimumMipSize gives 1 and the whole mip chain is kept.
        up = {kTexFormatRGBA32, srgb ? uint32_t(mtl::PixelFormatRGBA8Unorm_sRGB) : uint32_t(mtl::PixelFormatRGBA8Unorm), false};
    }
    else if (up.hasSRGB && srgb)
        up.pixelFormat = format >= 48 && format <= 59 ? ASTCSRGBOf(format) : up.pixelFormat + 1;
    if (up.pixelFormat == 0)
    {
        ErrorString(Format("Metal: texture format %d cannot be uploaded", format));
        return false;
    }
    const int m = MinimumMipSize(up.uploadFormat, dimension);
    // Assumes a chain that runs down to 1 pixel. For 256x256 with 9 mips and a smallest edge of 8,
    // Log2 gives 3, so 6 levels remain: 256, 128, 64, 32, 16 and 8. At least one level is kept,
    // even for a texture smaller than the limit.
    const int levels = mipCount > Log2(m) ? mipCount - Log2(m) : 1;

    MetalTextureRecord* record = static_cast<MetalTextureRecord*>(TextureIdMap::Find(id));
    // A texture already registered under the id is filled again in place, with its own size and
    // pixel format. A new one is made only when there is none.
    std::shared_ptr<mtl::Texture> texture = record != nullptr ? SharedOf(record->texture) : nullptr;
    if (!texture)
    {
        mtl::TextureDescriptor d;
        d.width = uint32_t(width);
        d.height = uint32_t(height);
        d.depth = dimension == kTexDim3D ? uint32_t(count) : 1u;
        d.pixelFormat = up.pixelFormat;
        d.arrayLength = dimension == kTexDim2DArray ? uint32_t(count) : (dimension == kTexDimCubeArray ? uint32_t(count / 6) : 1u);
        d.mipmapLevelCount = uint32_t(levels);
        d.textureType = dimension == kTexDim3D ? mtl::TextureType3D : dimension == kTexDimCube ? mtl::TextureTypeCube
                                                                      : dimension == kTexDim2DArray ? mtl::TextureType2DArray
                                                                                                    : mtl::TextureType2D;
        texture = m_Device.newTextureWithDescriptor(d);
        if (!texture)
        {
            // Drops the id's record as well, so a failed creation does not leave an entry without
            // a texture.
            UnregisterMetalTexture(id);
            return false;
        }
        RegisterMetalTexture(id, texture);
    }
    // Cube faces and array elements are separate slices, while a 3D texture is one slice with
    // several depth planes. The two loops below therefore share the same body.
    const int slices = dimension == kTexDimCube ? 6 : (dimension == kTexDim2DArray || dimension == kTexDimCubeArray ? count : 1);
    const int depth = dimension == kTexDim3D ? count : 1;
    // Every byte read is checked against what the caller handed over.
    std::vector<uint8_t> scratch;
    for (int slice = 0; slice < slices; ++slice)
    {
        // Without this test the unsigned subtraction for left would wrap to a huge number when a
        // slice starts past the end of the data, and the size check on each layer would then let
        // the read through.
        if (sliceBytes != 0 && uint64_t(slice) * sliceBytes > dataSize)
            break;
        const uint8_t* src = data + size_t(slice) * sliceBytes;
        size_t left = dataSize - size_t(slice) * sliceBytes;
        // Also bounded by the texture's own level count, since a reused texture may have fewer
        // levels than this upload would give it.
        for (int level = 0; level < levels && uint32_t(level) < texture->mipmapLevelCount(); ++level)
        {
            const int w = std::max(1, width >> level), h = std::max(1, height >> level), dd = std::max(1, depth >> level);
            // Measured in the source format, because it is the step through the caller's data. The
            // size after conversion is worked out separately for the scratch buffer.
            const uint64_t layer = LayerBytes(w, h, format);
            for (int z = 0; z < dd; ++z)
            {
                // Compared before anything is read from src. Levels written before the data ran
                // out stay in the texture, though the upload reports failure.
                if (layer > left)
                {
                    ErrorString(Format("Metal: texture data of %zu bytes ends before level %d", dataSize, level));
                    return false;
                }
                const uint8_t* bytes = src;
                // Row size of what is handed to Metal, hence the upload format. For a 100-pixel
                // RGB24 row this is 400 bytes, while the source row holds 300 bytes of pixels.
                size_t rowBytes = size_t(GetRowBytesFromWidthAndFormat(w, up.uploadFormat));
                if (up.uploadFormat != format)
                {
                    // The vector is reused across layers, so once the largest level has been done
                    // the smaller ones need no new allocation.
                    scratch.assign(size_t(LayerBytes(w, h, up.uploadFormat)), 0);
                    if (decompress)
                    {
                        if (!DecompressTextureData(format, kTexFormatRGBA32, w, h, src, size_t(layer), w, h, scratch.data()))
                            return false;
                    }
                    else
                    {
                        // The const_cast is only there because ImageRef takes a mutable pointer;
                        // this image is the source of the blit.
                        ImageRef from(w, h, GetRowBytesFromWidthAndFormat(w, format), format, const_cast<uint8_t*>(src));
                        ImageRef to(w, h, int(rowBytes), up.uploadFormat, scratch.data());
                        to.BlitImage(from);
                    }
                    bytes = scratch.data();
                }
                // Metal wants 0 for both the row and the image stride with PVRTC data, whose
                // blocks are not stored in rows.
                const bool pvrtc = up.uploadFormat >= 30 && up.uploadFormat <= 33;
                // One depth plane at a time: z is the plane within the level, while the slice is
                // passed separately.
                mtl::Region region{{0, 0, uint32_t(z)}, {uint32_t(w), uint32_t(h), 1}};
                if (!texture->replaceRegion(region, uint32_t(level), uint32_t(slice), bytes, pvrtc ? 0 : rowBytes, pvrtc ? 0 : rowBytes * size_t(h)))
                    m_Device.ReportValidationError(Format("replaceRegion: level %d of a %dx%d texture was refused", level, width, height));
                // Advances by source bytes, whatever was uploaded. src and left must move
                // together, or the check on the next layer no longer matches what is read.
                src += layer;
                left -= size_t(layer);
            }
        }
    }
    return true;
}

void GfxDeviceMetal::UploadTexture2D(TextureID texture, TextureDimension, const uint8_t* data, size_t dataSize, int width, int height, int format,
                                     int mipCount, uint32_t, int, int colorSpace)
{
    // Empty sizes and null data are skipped without an error. The 0 for sliceBytes is right
    // because a 2D texture has one slice.
    if (width != 0 && height != 0 && data != nullptr)
        UploadTexture(texture, kTexDim2D, format, data, dataSize, 0, width, height, 1, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize, int format,
                                       int mipCount, uint32_t, int colorSpace)
{
    // Each face carries its own mip chain and starts faceDataSize bytes after the one before, so
    // that distance must not be 0.
    if (data != nullptr && faceDataSize != 0)
        UploadTexture(texture, kTexDimCube, format, data, dataSize, faceDataSize, faceSize, faceSize, 6, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth, int format,
                                     int mipCount, uint32_t)
{
    // The final 0 is the colour space: volume textures are uploaded as linear.
    if (data != nullptr)
        UploadTexture(texture, kTexDim3D, format, data, dataSize, 0, width, height, depth, mipCount, 0);
}

void GfxDeviceMetal::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int elementCount, int format,
                                          int mipCount, uint32_t, int colorSpace)
{
    // The total size is derived from the element size, so the caller must supply elementCount full
    // elements, each with its own mip chain.
    if (data != nullptr && elementSize != 0 && elementCount > 0)
        UploadTexture(texture, kTexDim2DArray, format, data, elementSize * size_t(elementCount), elementSize, width, height, elementCount, mipCount,
                      colorSpace);
}

// Writes a rectangle into one level of an existing texture. Unlike UploadTexture it converts
// nothing: format only gives the row size, so the bytes must already be laid out as the texture's
// pixel format expects.
void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y, int width, int height,
                                            int format, int)
{
    const MetalTextureRecord* record = static_cast<const MetalTextureRecord*>(TextureIdMap::Find(texture));
    if (record == nullptr || record->texture == nullptr || data == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || mipLevel < 0)
        return;
    const size_t rowBytes = size_t(GetRowBytesFromWidthAndFormat(width, format));
    // The data must cover the whole rectangle; a 16x16 RGBA32 update needs 16 * 64 = 1024 bytes. A
    // shorter buffer leaves the texture as it was.
    if (rowBytes * size_t(height) > dataSize)
        return;
    if (!record->texture->replaceRegion(mtl::MakeRegion(uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)), uint32_t(mipLevel), data, rowBytes))
        m_Device.ReportValidationError("replaceRegion: a sub-rectangle outside the texture was refused");
}

void GfxDeviceMetal::CopyTexture(TextureID source, TextureID destination)
{
    const MetalTextureRecord* from = static_cast<const MetalTextureRecord*>(TextureIdMap::Find(source));
    const MetalTextureRecord* to = static_cast<const MetalTextureRecord*>(TextureIdMap::Find(destination));
    if (from == nullptr || to == nullptr || from->texture == nullptr || to->texture == nullptr)
        return;
    // Copies cannot be recorded inside a render encoder, so this needs a blit encoder outside the
    // pass. The arguments are checked first, so a call with nothing to copy does not disturb the
    // pass.
    mtl::BlitCommandEncoder* blit = BlitEncoderOutsidePass();
    if (blit == nullptr)
        return;
    // Only slices and levels that both textures have are copied. Each copy takes the size of the
    // source level, so the destination level must be at least that large and of a matching format.
    const uint32_t slices = std::min(from->texture->sliceCount(), to->texture->sliceCount());
    const uint32_t levels = std::min(from->texture->mipmapLevelCount(), to->texture->mipmapLevelCount());
    for (uint32_t s = 0; s < slices; ++s)
        for (uint32_t l = 0; l < levels; ++l)
            blit->copyFromTexture(SharedOf(from->texture), s, l, mtl::Origin{}, mtl::Size{from->texture->LevelWidth(l), from->texture->LevelHeight(l), 1},
                                  SharedOf(to->texture), s, l, mtl::Origin{});
    blit->endEncoding();
}

// ---- Render surfaces -------------------------------------------------------------------------

size_t GfxDeviceMetal::GetRenderSurfaceRecordSize(bool) const { return sizeof(RenderSurfaceMetal); }

// Builds a texture from the surface's size, dimension and flags; it serves colour, depth and
// stencil alike and differs only in pixel format. Nothing is stored in the surface, so the caller
// must retain the result.
std::shared_ptr<mtl::Texture> GfxDeviceMetal::CreateSurfaceTexture(RenderSurfaceMetal& surface, uint32_t pixelFormat)
{
    mtl::TextureDescriptor d;
    const int samples = (surface.deviceFlags & kMetalSurfaceRendersResolved) != 0 ? 1 : std::max(1, surface.samples);
    // More than 4 samples are cut to 4, so a surface that asks for 8 gets a 4-sample texture while
    // surface.samples still says 8.
    d.sampleCount = uint32_t(std::min(samples, 4));
    d.textureType = d.sampleCount < 2 ? mtl::TextureType2D : mtl::TextureType2DMultisample;
    if (surface.dim == kTexDim3D)
        d.textureType = mtl::TextureType3D, d.depth = uint32_t(std::max(1, surface.depth));
    else if (surface.dim == kTexDimCube)
        d.textureType = mtl::TextureTypeCube;
    else if (surface.dim == kTexDim2DArray)
        d.textureType = mtl::TextureType2DArray, d.arrayLength = uint32_t(std::max(1, surface.depth));
    d.width = uint32_t(std::max(1, surface.width));
    d.height = uint32_t(std::max(1, surface.height));
    d.pixelFormat = pixelFormat;
    // Metal allows no mip chain on a multisampled texture, so the mipmap flag counts only with a
    // single sample.
    d.mipmapLevelCount = (surface.flags & 2) != 0 && d.sampleCount == 1
                             ? uint32_t(CalculateMipMapCount(int(d.width), int(d.height), surface.dim == kTexDim3D ? int(d.depth) : 1))
                             : 1u;
    return m_Device.newTextureWithDescriptor(d);
}

bool GfxDeviceMetal::CreateColorSurface(RenderSurfaceBase* base, int colorFormat)
{
    RenderSurfaceMetal& s = *TexturesAsMetal(base);
    // Such a surface is a record without storage; leaving it untextured counts as success.
    if ((s.flags & kSurfaceCreateNoTexture) != 0)
        return true;
    const uint32_t format = RenderTexturePixelFormat(colorFormat, (s.flags & 4) != 0);
    std::shared_ptr<mtl::Texture> texture = format != 0 ? CreateSurfaceTexture(s, format) : nullptr;
    if (!texture)
        return true;
    s.texture = Retain(texture);
    // The id map and the surface each hold their own reference. DestroySurface has to drop both.
    if (s.textureID.IsValid())
        RegisterMetalTexture(s.textureID, texture);
    if (s.samples > 1)
    {
        // A multisampled texture cannot be sampled or read back like an ordinary one. This
        // single-sample twin, with the same size and pixel format, receives the resolved image;
        // ReadSurfacePixels, GrabIntoRenderTexture and ResolveColorSurface use it.
        mtl::TextureDescriptor d = texture->descriptor();
        d.sampleCount = 1;
        d.textureType = mtl::TextureType2D;
        d.mipmapLevelCount = 1;
        std::shared_ptr<mtl::Texture> resolve = m_Device.newTextureWithDescriptor(d);
        if (resolve)
            resolve->label = texture->label.empty() ? std::string() : texture->label + " resolved";
        s.resolveOrStencil = Retain(resolve);
    }
    return true;
}

bool GfxDeviceMetal::CreateDepthSurface(RenderSurfaceBase* base, int depthFormat)
{
    RenderSurfaceMetal& s = *TexturesAsMetal(base);
    if ((s.flags & kSurfaceCreateNoTexture) != 0)
        return true;
    // Cleared first, because the steps below fill these only for some formats and sample counts,
    // and later code tells by null whether a texture is there.
    s.resolveOrStencil = s.resolvedDepth = s.resolvedStencil = nullptr;
    s.depthFormat = depthFormat;
    if (depthFormat != 0)
    {
        // Depth uses this one pixel format whatever depthFormat says; only 0, which creates no
        // depth texture, and 2, which adds stencil, are told apart.
        std::shared_ptr<mtl::Texture> depth = CreateSurfaceTexture(s, mtl::PixelFormatDepth32Float);
        s.texture = Retain(depth);
        if (depth && s.textureID.IsValid())
            RegisterMetalTexture(s.textureID, depth);
    }
    // Stencil lives in a texture of its own. On a depth surface resolveOrStencil holds it, while
    // on a colour surface the same field holds the resolve texture, so code that reads the field
    // must look at colorSurface.
    if (depthFormat == 2)
        s.resolveOrStencil = Retain(CreateSurfaceTexture(s, mtl::PixelFormatStencil8));
    // Single-sample copies the pass resolves into, where the GPU can.
    const bool multisampled = s.samples > 1 && (s.deviceFlags & kMetalSurfaceRendersResolved) == 0;
    if (multisampled && m_SupportsDepthResolve)
    {
        // Copies the descriptor and changes only what a single-sample resolve target needs, so
        // size and pixel format match the texture it is resolved from.
        auto single = [](const mtl::Texture* from) {
            mtl::TextureDescriptor d = from->descriptor();
            d.sampleCount = 1;
            d.textureType = mtl::TextureType2D;
            d.mipmapLevelCount = 1;
            return d;
        };
        if (s.texture != nullptr)
            s.resolvedDepth = Retain(m_Device.newTextureWithDescriptor(single(s.texture)));
        if (s.resolveOrStencil != nullptr)
            s.resolvedStencil = Retain(m_Device.newTextureWithDescriptor(single(s.resolveOrStencil)));
    }
    return true;
}

// Drops the surface's own references but not the one held by the id map. colorSurface must still
// describe the old contents when this runs, as it decides whether the resolved depth and stencil
// are released.
void GfxDeviceMetal::ReleaseSurfaceTextures(RenderSurfaceMetal& s)
{
    Release(s.texture);
    Release(s.resolveOrStencil);
    if (!s.colorSurface)
    {
        Release(s.resolvedDepth);
        Release(s.resolvedStencil);
    }
}

void GfxDeviceMetal::DestroySurface(RenderSurfaceBase* base)
{
    RenderSurfaceMetal& s = *TexturesAsMetal(base);
    // A destroyed surface never stays current.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        if (m_Setup.color[i] == base)
        {
            // The open pass may still be drawing into this surface, so it is ended before the slot
            // changes. Slot 0 falls back to the back buffer, the others become empty.
            EndRenderPass(true);
            m_Setup.color[i] = i == 0 ? m_BackColor : nullptr;
        }
    if (m_Setup.depth == base)
    {
        EndRenderPass(true);
        m_Setup.depth = m_BackDepth;
    }
    // Releases the id map's reference; ReleaseSurfaceTextures then releases the surface's own. The
    // record's memory is left to its owner.
    if (s.textureID.IsValid())
        DeleteTexture(s.textureID);
    ReleaseSurfaceTextures(s);
}

void GfxDeviceMetal::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    RenderSurfaceMetal& to = *TexturesAsMetal(destination);
    const RenderSurfaceMetal& from = *static_cast<const RenderSurfaceMetal*>(source);
    // Compared before the memcpy, which overwrites the destination's size and would make the test
    // always true.
    const bool sameSize = to.width == from.width && to.height == from.height && to.depth == from.depth;
    const uint32_t keepFlags = to.deviceFlags;
    const int32_t keepFormat = to.depthFormat;
    std::memcpy(static_cast<void*>(&to), &from, sizeof(RenderSurfaceMetal));
    if (sameSize)
    {
        // At equal size the destination keeps its own device flags and, for depth, its own depth
        // format. colorSurface is read after the copy, so it is the source's value that decides.
        to.deviceFlags = keepFlags;
        if (!to.colorSurface)
            to.depthFormat = keepFormat;
    }
}

void GfxDeviceMetal::SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepMask)
{
    // keepMask selects the old bits that survive, and flags are then added. Old flags 6 with mask
    // 4 and new flags 1 give 5.
    if (surface != nullptr)
        TexturesAsMetal(surface)->deviceFlags = (TexturesAsMetal(surface)->deviceFlags & keepMask) | flags;
}

// Records no GPU work. The destination is pointed at the source's resolve texture, so afterwards
// both surfaces share one texture and later resolves into it show through either.
void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (source == nullptr || destination == nullptr)
        return;
    RenderSurfaceMetal& from = *TexturesAsMetal(source);
    RenderSurfaceMetal& to = *TexturesAsMetal(destination);
    // The pass's store action already resolved into the resolve texture.
    std::shared_ptr<mtl::Texture> resolve = SharedOf(from.resolveOrStencil);
    Release(to.texture);
    to.texture = Retain(resolve);
    // The id must follow the surface's new texture, or shaders that sample by id would still see
    // the old one.
    if (to.textureID.IsValid() && resolve)
        RegisterMetalTexture(to.textureID, resolve);
}

void GfxDeviceMetal::ResolveDepthIntoTexture(RenderSurfaceHandle colorSurface, RenderSurfaceHandle)
{
    RenderSurfaceMetal* destination = TexturesAsMetal(colorSurface);
    // The source is the depth surface currently bound, not a parameter; the unnamed second handle
    // is ignored.
    RenderSurfaceMetal* depth = TexturesAsMetal(m_Setup.depth);
    if (destination == nullptr || depth == nullptr || depth->texture == nullptr || destination->texture == nullptr)
        return;
    if (mtl::BlitCommandEncoder* blit = BlitEncoderOutsidePass())
    {
        blit->copyFromTexture(SharedOf(depth->texture), 0, 0, mtl::Origin{}, mtl::Size{uint32_t(depth->width), uint32_t(depth->height), 1},
                              SharedOf(destination->texture), 0, 0, mtl::Origin{});
        blit->endEncoding();
    }
}

// Only marks the surface; no memory is released and no pass is ended here. The mark tells the next
// pass that the old contents need not be loaded.
void GfxDeviceMetal::DiscardContents(RenderSurfaceHandle& surface)
{
    if (surface != nullptr)
        surface->loadAction = kGfxRTLoadActionDontCare;
}

void GfxDeviceMetal::GenerateSurfaceMips(RenderSurfaceHandle surface)
{
    RenderSurfaceMetal* s = TexturesAsMetal(surface);
    // Flag 2 is the one that made CreateSurfaceTexture allocate a mip chain; without it there are
    // no lower levels to fill.
    if (s == nullptr || s->texture == nullptr || (s->flags & 2) == 0)
        return;
    if (mtl::BlitCommandEncoder* blit = BlitEncoderOutsidePass())
    {
        blit->generateMipmapsForTexture(SharedOf(s->texture));
        blit->endEncoding();
    }
}

void GfxDeviceMetal::SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name)
{
    RenderSurfaceMetal* s = TexturesAsMetal(surface);
    if (s == nullptr || name == nullptr || (s->flags & kSurfaceCreateNoTexture) != 0 || s->texture == nullptr)
        return;
    s->texture->label = name;
    // The field is the resolve texture on a colour surface and the stencil texture on a depth
    // surface, so only the former gets the suffix.
    if (s->resolveOrStencil != nullptr)
        s->resolveOrStencil->label = s->colorSurface ? std::string(name) + " resolved" : std::string(name);
    if (!s->colorSurface && s->resolvedDepth != nullptr)
        s->resolvedDepth->label = std::string(name) + " resolved";
    if (!s->colorSurface && s->resolvedStencil != nullptr)
        s->resolvedStencil->label = std::string(name) + " resolved";
}

// The record is raw zeroed memory with no constructor run, so null pointers and zero flags are its
// starting state. InitDrawableSurface depends on that when it releases the previous textures. The
// caller owns the memory.
RenderSurfaceMetal* AllocMetalSurfaceRecord(bool color)
{
    void* memory = NORVA_MALLOC_ALIGNED(kMemGfxDevice, sizeof(RenderSurfaceMetal), 16);
    if (memory == nullptr)
        return nullptr;
    std::memset(memory, 0, sizeof(RenderSurfaceMetal));
    RenderSurfaceMetal* surface = static_cast<RenderSurfaceMetal*>(memory);
    surface->samples = 1;
    surface->dim = kTexDim2D;
    surface->colorSurface = color ? 1 : 0;
    return surface;
}

// Points a surface at textures made elsewhere and can be called again with new ones. second is the
// resolve texture for colour and the stencil texture for depth.
void GfxDeviceMetal::InitDrawableSurface(RenderSurfaceMetal& surface, bool color, const std::shared_ptr<mtl::Texture>& texture,
                                         const std::shared_ptr<mtl::Texture>& second)
{
    // Must run before colorSurface is assigned, since the release goes by the old kind. The
    // caller's shared pointers keep the textures alive if the same ones are passed again.
    ReleaseSurfaceTextures(surface);
    surface.colorSurface = color ? 1 : 0;
    surface.dim = kTexDim2D;
    surface.samples = texture ? int(std::clamp<uint32_t>(texture->sampleCount(), 1, 4)) : 1;
    // Without a texture the surface keeps its last size and its flags.
    if (texture)
    {
        surface.width = int(texture->width());
        surface.height = int(texture->height());
        surface.flags &= ~uint32_t(kSurfaceCreateNoTexture);
    }
    surface.texture = Retain(texture);
    surface.resolveOrStencil = Retain(second);
    // The same codes CreateDepthSurface uses: 2 has stencil, 1 is depth alone, and colour has 0.
    surface.depthFormat = color ? 0 : (second ? 2 : 1);
    // Passing the existing id back in keeps it stable when the texture changes; an invalid id gets
    // a new one on the first call.
    if (color && texture)
        surface.textureID = RegisterMetalTexture(surface.textureID, texture);
}

// ---- Readback --------------------------------------------------------------------------------

bool GfxDeviceMetal::ReadSurfacePixels(RenderSurfaceBase* base, int x, int y, int width, int height, std::vector<uint8_t>& rgba)
{
    RenderSurfaceMetal* surface = TexturesAsMetal(base);
    if (surface == nullptr)
        return false;
    // The pass is cut in two here. The load actions it began with must not be applied again when
    // drawing resumes, or they could wipe what was already drawn.
    for (RenderSurfaceBase* s : {m_Setup.color[0], m_Setup.depth, base})
        if (s != nullptr)
            s->loadAction = 0;
    m_Setup.colorLoadAction[0] = 0;
    m_Setup.depthLoadAction = 0;
    // An encoder has to be ended before its command buffer can be committed.
    if (m_RenderEncoder != nullptr)
        m_RenderEncoder->endEncoding(), m_RenderEncoder = nullptr;
    m_PassOpen = false;
    // A multisampled colour surface is read through its resolve texture. The colorSurface test
    // matters because on a depth surface the same field holds stencil.
    mtl::Texture* source = surface->resolveOrStencil != nullptr && surface->colorSurface ? surface->resolveOrStencil : surface->texture;
    if (source == nullptr)
        return false;
    // A rectangle outside the surface is cut to it; nothing is read for an empty one.
    const int sw = int(source->width()), sh = int(source->height());
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x >= sw || y >= sh)
        return false;
    // With a 1920-pixel surface, x = 1900 and width = 100, 20 pixels are read.
    width = std::min(width, sw - x);
    height = std::min(height, sh - y);
    // getBytes reads on the CPU and sees only finished GPU work, so what has been recorded is
    // committed first. A new command buffer is opened at once, because later calls expect one to
    // be current.
    m_Ring.EndFrame();
    CommitCommandBuffer(true);
    BeginCommandBuffer();
    const uint32_t format = source->pixelFormat();
    // Formats not named here are read as BGRA32; the size check below turns away those whose
    // pixels are not as large as BGRA32's.
    const int readFormat = format == mtl::PixelFormatRGBA8Unorm || format == mtl::PixelFormatRGBA8Unorm_sRGB ? kTexFormatRGBA32
                           : format == mtl::PixelFormatRGBA16Float                                         ? kTexFormatRGBAHalf
                           : format == mtl::PixelFormatRGBA32Float                                         ? kTexFormatRGBAFloat
                                                                                                           : kTexFormatBGRA32;
    const size_t rowBytes = size_t(GetRowBytesFromWidthAndFormat(width, readFormat));
    std::vector<uint8_t> raw(rowBytes * size_t(height));
    // Metal counts rows from the top and the caller from the bottom. On a surface 1080 high, y = 0
    // with height 100 starts at row 980.
    if (mtl::GetFormatInfo(format).bytes != uint32_t(GetBytesPerPixel(readFormat)) ||
        !source->getBytes(raw.data(), rowBytes, mtl::MakeRegion(uint32_t(x), uint32_t(sh - y - height), uint32_t(width), uint32_t(height)), 0))
        return false;
    rgba.assign(size_t(width) * height * 4, 0);
    ImageRef from(width, height, int(rowBytes), readFormat, raw.data());
    ImageRef to(width, height, width * 4, kTexFormatRGBA32, rgba.data());
    to.BlitImage(from);
    return true;
}

bool GfxDeviceMetal::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    std::vector<uint8_t> pixels;
    // A rectangle that was cut at the edge counts as failure, because the caller's buffer is laid
    // out for the full width and height. The buffer is written only after this test passes.
    if (rgba32 == nullptr || !ReadSurfacePixels(m_BackColor, left, bottom, width, height, pixels) || pixels.size() != size_t(width) * height * 4)
        return false;
    // Rows come top first; the caller takes them bottom first, as GL gives them.
    for (int row = 0; row < height; ++row)
        std::memcpy(rgba32 + size_t(row) * width * 4, pixels.data() + size_t(height - 1 - row) * width * 4, size_t(width) * 4);
    return true;
}

bool GfxDeviceMetal::ReadbackImage(ImageRef& image, int left, int bottom, int width, int height, int destX, int destY)
{
    std::vector<uint8_t> pixels;
    if (!image.HasPixels() || destX < 0 || destY < 0 || destX >= image.GetWidth() || destY >= image.GetHeight())
        return false;
    // Cut to the room left in the image: at destX = 200 in an image 256 wide, no more than 56
    // pixels are taken.
    width = std::min(width, image.GetWidth() - destX);
    height = std::min(height, image.GetHeight() - destY);
    const bool read = ReadSurfacePixels(m_Setup.color[0], left, bottom, width, height, pixels);
    // Needed even when the read failed, since ReadSurfacePixels may already have ended the encoder
    // and changed command buffers.
    InvalidateState();
    if (!read)
        return false;
    const int w = int(pixels.size() / 4 / size_t(std::max(1, height)));
    // The image's rows run bottom first.
    std::vector<uint8_t> flipped(pixels.size());
    for (int row = 0; row < height; ++row)
        std::memcpy(flipped.data() + size_t(row) * w * 4, pixels.data() + size_t(height - 1 - row) * w * 4, size_t(w) * 4);
    ImageRef source(w, height, w * 4, kTexFormatRGBA32, flipped.data());
    image.BlitImageAt(destX, destY, source);
    return true;
}

// Copies a rectangle of the first colour target into a render texture, placed at its origin. With
// equal pixel formats the GPU copies; otherwise the pixels go through the CPU. It needs an open
// render encoder and leaves the pass closed.
void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceHandle colorSurface, RenderSurfaceHandle, int x, int y, int width, int height)
{
    RenderSurfaceMetal* destination = TexturesAsMetal(colorSurface);
    RenderSurfaceMetal* first = TexturesAsMetal(m_Setup.color[0]);
    if (m_RenderEncoder == nullptr || destination == nullptr || destination->texture == nullptr || first == nullptr)
        return;
    mtl::Texture* source = first->resolveOrStencil != nullptr ? first->resolveOrStencil : first->texture;
    if (source == nullptr)
        return;
    const int h = int(source->height());
    // The pass will be reopened after the grab and has to continue from the picture drawn so far,
    // so its starting load actions are replaced.
    for (RenderSurfaceBase* s : {m_Setup.color[0], m_Setup.depth})
        if (s != nullptr)
            s->loadAction = 0;
    m_Setup.colorLoadAction[0] = m_Setup.depthLoadAction = 0;
    // Unlike ReadSurfacePixels, a rectangle that sticks out is not cut; nothing is copied.
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > int(source->width()) || y + height > h)
        return;
    if (source->pixelFormat() == destination->texture->pixelFormat())
    {
        // Only one encoder may be open on a command buffer, so the render encoder has to end
        // before the blit encoder is made.
        m_RenderEncoder->endEncoding();
        m_RenderEncoder = nullptr;
        if (mtl::BlitCommandEncoder* blit = m_CommandBuffer->blitCommandEncoder())
        {
            // The bottom-based y is turned into Metal's top-based row, just as in
            // ReadSurfacePixels.
            blit->copyFromTexture(SharedOf(source), 0, 0, mtl::Origin{uint32_t(x), uint32_t(h - y - height), 0}, mtl::Size{uint32_t(width), uint32_t(height), 1},
                                  SharedOf(destination->texture), 0, 0, mtl::Origin{});
            blit->endEncoding();
        }
    }
    else
    {
        // Written in the destination's own layout: half floats alone would
        // leave a byte texture (the drawable's BGRA grabbed into an RGBA
        // render texture) holding nonsense.
        const uint32_t target = destination->texture->pixelFormat();
        const int format = target == mtl::PixelFormatRGBA8Unorm || target == mtl::PixelFormatRGBA8Unorm_sRGB ? kTexFormatRGBA32
                           : target == mtl::PixelFormatBGRA8Unorm || target == mtl::PixelFormatBGRA8Unorm_sRGB ? kTexFormatBGRA32
                           : target == mtl::PixelFormatRGBA16Float                                             ? kTexFormatRGBAHalf
                           : target == mtl::PixelFormatRGBA32Float                                             ? kTexFormatRGBAFloat
                                                                                                               : -1;
        std::vector<uint8_t> pixels;
        if (format < 0)
        {
            ErrorString(Format("Metal: a grab cannot be converted into a render texture of pixel format %u", unsigned(target)));
            // The pass is closed below on every path, so the encoder must be ended here too. In
            // the other branches it is ended by the blit path or by ReadSurfacePixels.
            m_RenderEncoder->endEncoding();
        }
        else if (ReadSurfacePixels(first, x, y, width, height, pixels))
        {
            const int w = int(pixels.size() / 4 / size_t(height));
            const size_t rowBytes = size_t(GetRowBytesFromWidthAndFormat(w, format));
            std::vector<uint8_t> converted(rowBytes * size_t(height));
            // No row flip here: ReadSurfacePixels gives the top row first and Metal textures store
            // it first, unlike the images filled by ReadbackImage.
            ImageRef from(w, height, w * 4, kTexFormatRGBA32, pixels.data());
            ImageRef to(w, height, int(rowBytes), format, converted.data());
            to.BlitImage(from);
            if (!destination->texture->replaceRegion(mtl::MakeRegion(0, 0, uint32_t(w), uint32_t(height)), 0, 0, converted.data(), rowBytes, 0))
                ErrorString("Metal: a grab is larger than its render texture");
        }
    }
    // The encoder has been ended by now, so the pointer must not be used again. InvalidateState
    // makes the next draw bind its state anew on a fresh encoder.
    m_PassOpen = false;
    m_RenderEncoder = nullptr;
    InvalidateState();
}

// ---- The clear inside a pass -----------------------------------------------------------------

void GfxDeviceMetal::ClearInsidePass(uint32_t flags, const ColorRGBAf& color)
{
    // Saved before the first setter below replaces the members.
    const GfxBlendState* blend = m_Blend;
    const GfxRasterState* raster = m_Raster;
    const GfxDepthState* depth = m_Depth;
    const GfxStencilState* stencil = m_Stencil;
    const int stencilRef = m_StencilRef;
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    for (int i = 1; i < kShaderTypeCount; ++i)
        programs[i] = m_Programs[i], params[i] = m_Params[i];
    // Comes before any state is changed, so giving up here needs no restoring.
    if (!EnsureClearShader())
        return;

    GpuProgram* clearPrograms[kShaderTypeCount] = {nullptr, m_ClearShader.vertex, m_ClearShader.fragment, nullptr, nullptr, nullptr};
    const GpuProgramParameters* clearParams[kShaderTypeCount] = {nullptr, m_ClearShader.vertexParams, m_ClearShader.fragmentParams, nullptr, nullptr, nullptr};
    SetShadersThreadable(clearPrograms, clearParams, nullptr);

    GfxBlendState b;
    for (int i = 0; i < kGfxBlendTargetCount; ++i)
        b.targets[i].writeMask = 15;
    // The quad is drawn even when colour is not asked for, since it may be needed for depth or
    // stencil; a mask of 0 then leaves the colour untouched.
    b.targets[0].writeMask = (flags & kGfxClearColor) != 0 ? 15 : 0;
    SetBlendState(CreateBlendState(b));
    GfxDepthState d;
    d.depthFunc = 8;
    // Depth writes follow the flag, so a colour-only clear leaves the depth buffer alone.
    d.depthWrite = (flags & kGfxClearDepth) != 0 ? 1 : 0;
    SetDepthState(CreateDepthState(d));
    GfxStencilState s;
    s.front.comparison = s.back.comparison = 8;
    if ((flags & kGfxClearStencil) != 0)
    {
        s.enabled = 1;
        s.front.passOp = s.back.passOp = 1;
    }
    // The reference is 0 because the method takes no stencil value. Without the stencil flag the
    // state stays disabled and the stencil buffer is not touched.
    SetStencilState(CreateStencilState(s), 0);
    GfxRasterState r;
    r.cullMode = 0;
    SetRasterState(CreateRasterState(r));
    // In wireframe the quad would cover only its edges, so the mode is switched off for this one
    // draw.
    const bool wire = m_Wireframe;
    SetWireframe(false);
    {
        // The inner braces end this scope right after the quad, so the caller's matrices are back
        // before the rest of the state is restored.
        DeviceMatricesScope matrices(*this);
        LoadOrthoProjection(*this, -1.0f, 100.0f);
        const uint32_t channels = 5;
        ImmediateBegin(kPrimitiveQuads, &channels);
        ImmediateColor(color.r, color.g, color.b, color.a);
        // The quad spans 0 to 1 in both directions to fill the orthographic view. Its z of -100
        // goes with the 100 given to LoadOrthoProjection, so change them together.
        ImmediateVertex(0, 0, -100);
        ImmediateVertex(0, 1, -100);
        ImmediateVertex(1, 1, -100);
        ImmediateVertex(1, 0, -100);
        ImmediateEnd();
    }
    SetWireframe(wire);
    SetShadersThreadable(programs, params, nullptr);
    // The members hold the Gfx types while the setters take the Device types, hence the casts
    // back.
    SetBlendState(reinterpret_cast<const DeviceBlendState*>(blend));
    SetDepthState(reinterpret_cast<const DeviceDepthState*>(depth));
    SetStencilState(reinterpret_cast<const DeviceStencilState*>(stencil), stencilRef);
    SetRasterState(reinterpret_cast<const DeviceRasterState*>(raster));
    InvalidateState();
}

// ---- The final blit --------------------------------------------------------------------------

namespace
{
// The vertex data is one float4: xy is the clip-space position and zw the texture coordinate. The
// entry names, attribute 0 and texture 0 must agree with DrawMetalFinalBlit.
const char* const kBlitSource =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct AppData { float4 in_pos [[ attribute(0) ]]; };\n"
    "struct VProgOutput { float4 out_pos [[ position ]]; float2 texcoord; };\n"
    "vertex VProgOutput vprog(AppData input [[ stage_in ]])\n"
    "{\n"
    "    VProgOutput out = { float4(input.in_pos.xy, 0, 1), input.in_pos.zw };\n"
    "    return out;\n"
    "}\n"
    "constexpr sampler blit_tex_sampler(address::clamp_to_edge, filter::linear);\n"
    "struct FShaderOutput { half4 frag_data [[ color(0) ]]; };\n"
    "fragment FShaderOutput fshader(VProgOutput input [[ stage_in ]], texture2d<half> tex [[ texture(0) ]])\n"
    "{\n"
    "    FShaderOutput out = { tex.sample(blit_tex_sampler, input.texcoord) };\n"
    "    return out;\n"
    "}\n";

// Objects that the final blit builds once and keeps between frames.
struct FinalBlit
{
    std::shared_ptr<mtl::Function> vertex, fragment;
    std::shared_ptr<mtl::Buffer> vertices, indices;
    std::shared_ptr<mtl::RenderPipelineState> pipeline;
    // Colour format the pipeline was built for. A pipeline only works with targets of its own
    // format, so a different one forces a rebuild.
    uint32_t pipelineFormat = 0;
};
FinalBlit gFinalBlit;
} // namespace

// Draws the source texture over the whole target in a pass of its own. False means that nothing
// was drawn; a failed library or pipeline is tried again on the next call.
bool DrawMetalFinalBlit(GfxDeviceMetal& device, RenderSurfaceMetal& target, TextureID sourceId)
{
    FinalBlit& r = gFinalBlit;
    mtl::Device& metal = device.Device();
    if (!r.vertex)
    {
        std::shared_ptr<mtl::Library> library = CompileMetalLibrary(metal, kBlitSource, std::strlen(kBlitSource));
        if (library)
        {
            r.vertex = library->newFunctionWithName("vprog");
            r.fragment = library->newFunctionWithName("fshader");
        }
        // Four vertices of x, y, u, v. The top left corner (-1, 1) takes texture coordinate (0,
        // 0), because Metal's first texture row is the top one.
        const float quad[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
        // Two triangles that share the diagonal between vertices 0 and 2.
        const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
        r.vertices = metal.newBufferWithBytes(quad, sizeof quad, 0);
        r.indices = metal.newBufferWithBytes(indices, sizeof indices, 0);
    }
    if (!r.vertex || target.texture == nullptr)
        return false;
    if (!r.pipeline || r.pipelineFormat != target.texture->pixelFormat())
    {
        mtl::RenderPipelineDescriptor d;
        d.sampleCount = 1;
        d.colorAttachments[0].pixelFormat = target.texture->pixelFormat();
        d.vertexFunction = r.vertex;
        d.fragmentFunction = r.fragment;
        d.hasVertexDescriptor = true;
        d.vertexDescriptor.attributes[0] = mtl::VertexAttributeDescriptor{mtl::VertexFormatFloat4, 0, 0};
        // A stride of 16 bytes is the four floats of one vertex.
        d.vertexDescriptor.layouts[0] = mtl::VertexBufferLayoutDescriptor{16, mtl::VertexStepFunctionPerVertex, 1};
        d.label = "Final Blit";
        mtl::Error error;
        r.pipeline = metal.newRenderPipelineStateWithDescriptor(d, &error);
        r.pipelineFormat = target.texture->pixelFormat();
        if (!r.pipeline)
            ErrorString(Format("Metal: Error creating pipeline state: %s\n%s\n", error.localizedDescription.c_str(), error.localizedFailureReason.c_str()));
    }
    // The device's own encoder must be closed before a new one can be opened on the command
    // buffer. This happens before the checks below, so the pass is over even when the method
    // returns false.
    device.EndRenderPass(false);
    mtl::CommandBuffer* commands = device.CurrentCommandBuffer();
    const MetalTextureRecord* source = static_cast<const MetalTextureRecord*>(TextureIdMap::Find(sourceId));
    if (commands == nullptr || !r.pipeline || source == nullptr)
        return false;
    mtl::RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = device.SharedOf(target.texture);
    // The quad covers every pixel, so loading the old contents would be wasted work.
    pass.colorAttachments[0].loadAction = mtl::LoadActionDontCare;
    pass.colorAttachments[0].storeAction = mtl::StoreActionStore;
    mtl::RenderCommandEncoder* encoder = commands->renderCommandEncoderWithDescriptor(pass);
    if (encoder == nullptr)
        return false;
    encoder->setRenderPipelineState(r.pipeline);
    encoder->setCullMode(0);
    encoder->setVertexBuffer(r.vertices, 0, 0);
    encoder->setFragmentTexture(device.SharedOf(source->texture), 0);
    encoder->drawIndexedPrimitives(mtl::PrimitiveTypeTriangle, 6, mtl::IndexTypeUInt16, r.indices, 0);
    encoder->endEncoding();
    return true;
}
