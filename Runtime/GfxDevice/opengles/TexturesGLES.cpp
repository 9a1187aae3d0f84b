// Textures of the OpenGL ES device: records per texture ID, unit bindings
// with shared samplers, uploads with format fallbacks and software
// decompression, copies, readback, and the GL objects behind render
// surfaces.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/BlitterGLES.h"
#include "Runtime/GfxDevice/opengles/FramebufferManagerGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/textures/TextureDecompression.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/image/Image.h"

namespace
{
// One filter and wrap pair, passed to CreateSampler unchanged when SharedSampler first needs that
// mode.
struct SamplerMode
{
    int filter;
    int wrap;
};
// The index is the sampler mode: mode 1 gives filter 1 with wrap 1, mode 2 gives filter 0 with
// wrap 0. SharedSampler rejects modes outside 0 to 3 before it indexes here, so a new mode needs
// both its range check and the size of m_Samplers to follow.
const SamplerMode kSamplerModes[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};

// The format a texture of this format is uploaded as on this device.
TextureFormat UploadFormatFor(TextureFormat format, const GraphicsCaps& caps)
{
    // Compressed formats the device cannot sample are decoded on the CPU. BC6H holds half-float
    // colour, so it goes to half floats where those are supported; RGBA32 would clip values above
    // 1.
    if (IsUnsupportedCompressedFormat(format))
        return format == kTexFormatBC6H && caps.supportsTextureFormat[kTexFormatRGBAHalf] ? kTexFormatRGBAHalf : kTexFormatRGBA32;
    // Core profiles have no alpha-only texture format. Without the swizzle that
    // UploadTextureLevels sets at swizzle level 2, a single-channel texture could not be read as
    // alpha, so the data is widened to RGBA32 instead.
    if (format == kTexFormatAlpha8 && IsGfxLevelCore(caps.contextLevel) && caps.gles.swizzleLevel != 2)
        return kTexFormatRGBA32;
    // These formats differ from their target mainly in channel order. A result other than the
    // input tells the upload code to convert the pixels first, so a pair added here must be one
    // that ImageRef::BlitImage can convert.
    switch (format)
    {
        case kTexFormatARGB4444: return kTexFormatRGBA4444;
        case kTexFormatARGB32: return kTexFormatRGBA32;
        case kTexFormatARGBFloat:
            return caps.supportsTextureFormat[kTexFormatARGBFloat] ? kTexFormatARGBFloat
                   : caps.supportsTextureFormat[kTexFormatRGBAFloat] ? kTexFormatRGBAFloat : kTexFormatRGBA32;
        case kTexFormatBGR24: return kTexFormatRGB24;
        case kTexFormatBGRA32: return caps.supportsTextureFormat[kTexFormatBGRA32] ? kTexFormatBGRA32 : kTexFormatRGBA32;
        default: return format;
    }
}

int MaxMipCount(int width, int height, int depth) { return std::max(1, CalculateMipMapCount(width, height, depth)); }
} // namespace

// ---- Records ----------------------------------------------------------------------

GLESTexture* GfxDeviceGLES::FindTexture(TextureID id) const
{
    // An invalid ID yields null, as an unknown one does, so callers have a single case to test.
    if (!id.IsValid())
        return nullptr;
    auto it = m_Textures.find(id.m_ID);
    return it != m_Textures.end() ? it->second : nullptr;
}

// Returns the record for an ID, making one if there is none; null comes back only for an invalid
// ID. With generate set, a record without a GL name gets one. Without it the name stays 0, for
// callers that fill in a name of their own, as RegisterNativeTexture and AliasRenderSurface do.
GLESTexture* GfxDeviceGLES::FindOrCreateTexture(TextureID id, int dimension, bool generate)
{
    if (!id.IsValid())
        return nullptr;
    GLESTexture* texture = FindTexture(id);
    if (texture == nullptr)
    {
        texture = new GLESTexture();
        texture->dimension = dimension;
        // The map owns the record from here on. ForgetTexture and DeleteAllTextures are where
        // records are freed, and both also take the ID out of TextureIdMap, which holds the same
        // pointer.
        m_Textures[id.m_ID] = texture;
        TextureIdMap::Register(id, texture);
    }
    if (generate && texture->name == 0)
    {
        // GL ties a name to a target at its first bind, so a fresh name takes the caller's
        // dimension, even when the record existed before with another one.
        texture->name = m_Api.GenTexture();
        texture->dimension = dimension;
    }
    return texture;
}

// Drops the record and its registration but leaves the GL texture alone. That is what an alias or
// an externally owned texture needs; DeleteTexture is the variant that also deletes the GL object.
void GfxDeviceGLES::ForgetTexture(TextureID id)
{
    auto it = id.IsValid() ? m_Textures.find(id.m_ID) : m_Textures.end();
    if (it == m_Textures.end())
        return;
    delete it->second;
    m_Textures.erase(it);
    TextureIdMap::Unregister(id);
}

void GfxDeviceGLES::DeleteAllTextures()
{
    for (auto& entry : m_Textures)
    {
        // A record can have name 0 when it was made without generating one, and then there is no
        // GL object to delete.
        if (entry.second->name != 0)
            m_Api.DeleteTexture(entry.second->name);
        TextureIdMap::Unregister(TextureID(entry.first));
        delete entry.second;
    }
    m_Textures.clear();
}

// Samplers are created on first use and kept in m_Samplers for later binds. A mode outside the
// table gives 0, which in GL means no sampler object, so the texture's own parameters apply.
GLuint GfxDeviceGLES::SharedSampler(int mode)
{
    if (mode < 0 || mode > 3)
        return 0;
    if (m_Samplers[mode] == 0)
        m_Samplers[mode] = m_Api.CreateSampler(kSamplerModes[mode].filter, kSamplerModes[mode].wrap, 0);
    return m_Samplers[mode];
}

// Binds a texture, or nothing when the name is 0, to a unit and leaves that unit active. Code that
// changes the bound texture afterwards relies on this: parameter changes and glCopyTexSubImage2D
// act on the active unit. Sampler modes 0 to 3 pick a shared sampler, and 4 leaves the texture's
// own parameters in force.
void GfxDeviceGLES::BindTextureToUnit(GLuint name, int dimension, int unit, int samplerMode)
{
    // Both the fixed size of the unit table and the device's own limit are checked. The limit is
    // raised to at least 1, so unit 0, which the upload and parameter code binds to, remains
    // usable even if the caps report 0.
    if (unit < 0 || unit >= GLLayerGLES::kMaxTextureUnits || unit >= std::max(1, m_Api.CapsGL().maxTextureUnits))
    {
        ErrorString(Format("OpenGL: texture unit %d is outside the device's units", unit));
        return;
    }
    TextureUnit& entry = m_Units[unit];
    // Which texture a unit holds is decided on the GL layer's mirror alone:
    // it follows every bind and delete, also those made past the device (a
    // re-upload that replaces the GL texture, the skinning textures), and a
    // driver may give a deleted name to the next texture.
    m_Api.ActiveTexture(unit);
    // The sampler is rebound only when the unit's mode changes. This matters because a sampler
    // object overrides the texture's parameters: after a draw with mode 1, a bind with mode 4 has
    // to remove the sampler or the texture would keep being filtered by it.
    if (m_Api.CapsGL().hasComputeShader && m_Api.CapsGL().hasSamplerObjects && entry.samplerMode != samplerMode)
    {
        m_Api.BindSampler(unit, samplerMode < 4 ? SharedSampler(samplerMode) : 0);
        entry.samplerMode = samplerMode;
    }
    // One past the highest unit bound so far: binding units 0 and 5 leaves 6 here, though units 1
    // to 4 were not touched.
    if (unit >= m_UnitsUsed)
        m_UnitsUsed = unit + 1;
    m_Api.BindTextureOnUnit(unit, name, dimension);
    entry.name = name;
    entry.dimension = dimension;
}

void GfxDeviceGLES::SetTextures(ShaderType, int count, const GfxTextureParam* textures)
{
    if (textures == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        const GLESTexture* texture = FindTexture(textures[i].textureID);
        // Shader writes to a texture become visible to sampling only after a texture-fetch
        // barrier, so the need for one is noted with the stamp of the record's last write.
        if (texture != nullptr)
            MarkBarrierNeeded(kBarrierTextureFetch, texture->writeStamp);
        // An ID without a record still binds, with name 0, so the unit does not keep the texture
        // of an earlier draw.
        BindTextureToUnit(texture != nullptr ? texture->name : 0, texture != nullptr ? texture->dimension : kTexDim2D,
                          textures[i].textureIndex, 4);
    }
}

// Stores filtering and wrapping in the texture object itself, where they take effect while no
// sampler object is bound to the unit. Only the U wrap mode is used, for all axes. The record and
// its GL name are created if needed, so parameters may be set before the first upload.
void GfxDeviceGLES::SetTextureParams(TextureID texture, TextureDimension dim, int filter, int wrapU, int, int, int anisoLevel,
                                     float mipBias, bool hasMipMaps, int colorSpace, int shadowSamplingMode)
{
    if (dim < kTexDim2D || dim > kTexDimCubeArray)
        return;
    GLESTexture* record = FindOrCreateTexture(texture, dim, true);
    if (record == nullptr)
        return;
    // SetTextureParameters is given a dimension and no name, so it changes whatever is bound
    // there; the texture must be bound first, with mode 4 so that no shared sampler is in the way.
    BindTextureToUnit(record->name, record->dimension, 0, 4);
    // Trilinear filtering of a texture without mips samples like bilinear.
    const int applied = filter == 2 && !hasMipMaps ? 1 : std::clamp(filter, 0, 2);
    // Wrap mode 0 stays 0 and every other value becomes 1, so modes 2 and 3 behave like mode 1.
    const int wrap = wrapU == 0 ? 0 : 1;
    m_Api.SetTextureParameters(record->dimension, applied, wrap, anisoLevel, hasMipMaps, shadowSamplingMode, mipBias, colorSpace == 0 ? 1 : 0);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, void* nativeTexture)
{
    // No GL name is generated, because the caller brings one: the pointer's value is the GL name
    // itself and is not an address to follow. The cast keeps its low 32 bits.
    GLESTexture* record = FindOrCreateTexture(texture, kTexDim2D, false);
    if (record != nullptr)
        record->name = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(nativeTexture));
}

// The GL texture belongs to whoever registered it, so only the record goes.
void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture) { ForgetTexture(texture); }

void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const GLESTexture* record = FindTexture(texture);
    // The inverse of RegisterNativeTexture: the GL name travels as a pointer value, and an unknown
    // ID gives null.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(record != nullptr ? record->name : 0));
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    // The tile layout is dropped even if no record exists, so that a later texture with the same
    // ID is not taken for a sparse one.
    if (texture.IsValid())
        m_SparseTextures.erase(texture.m_ID);
    GLESTexture* record = FindTexture(texture);
    if (record == nullptr)
        return;
    // The GL layer unbinds the texture from every unit as it deletes it.
    GLuint name = record->name;
    // This frees the record, which is why its GL name was copied out beforehand.
    ForgetTexture(texture);
    if (name != 0)
        m_Api.DeleteTexture(name);
}

// Reserves a tiled texture whose pages are filled later by UploadSparseTextureTile, and answers
// the tile size the driver chose. The record is filled in before the storage is attempted, but
// hasStorage and the tile entry are set only on success.
SparseTextureInfo GfxDeviceGLES::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, bool alternateFormat)
{
    SparseTextureInfo info;
    // Every early return hands back this 1x1 tile, so callers can divide by the tile size even
    // after a failure.
    info.tileWidth = info.tileHeight = 1;
    // An entry from an earlier creation goes first. If the new one fails, tile uploads find no
    // entry and are ignored instead of using the old tile size.
    if (texture.IsValid())
        m_SparseTextures.erase(texture.m_ID);
    GLESTexture* record = FindOrCreateTexture(texture, kTexDim2D, true);
    if (record == nullptr || width <= 0 || height <= 0 || mipCount <= 0)
        return info;
    const uint32_t row = m_Api.Tables().TextureFormatRow(format, alternateFormat);
    record->formatRow = row;
    record->imageFormat = uint32_t(format);
    record->width = width;
    record->height = height;
    record->depth = 1;
    record->mipCount = mipCount;
    BindTextureToUnit(record->name, kTexDim2D, 0, 4);
    GLint tileWidth = 0, tileHeight = 0, untiled = 0;
    // Row 0 means the format has no GL counterpart here, and the test comes first so the driver is
    // not asked for storage of such a format.
    if (row == 0 || !m_Api.CreateSparseTexture(kTexDim2D, row, mipCount, width, height, tileWidth, tileHeight, untiled))
        return info;
    record->hasStorage = true;
    // Tile uploads work from this entry and not from the record: it keeps the tile size, the first
    // level that is not tiled, and the format used to compute tile byte sizes.
    m_SparseTextures[texture.m_ID] = SparseTextureEntry{width, height, tileWidth, tileHeight, untiled, format};
    info.tileWidth = tileWidth;
    info.tileHeight = tileHeight;
    return info;
}

// Fills one tile of one level, or gives its memory back when data is null. Tile positions count in
// whole tiles from the level's origin, and a texture without a sparse entry is left alone.
void GfxDeviceGLES::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data, int dataSize, int)
{
    const auto found = texture.IsValid() ? m_SparseTextures.find(texture.m_ID) : m_SparseTextures.end();
    GLESTexture* record = FindTexture(texture);
    if (found == m_SparseTextures.end() || record == nullptr || tileX < 0 || tileY < 0 || mipLevel < 0 || mipLevel >= 31)
        return;
    const SparseTextureEntry& entry = found->second;
    // The products are 64-bit so that a large tile index cannot wrap round into the level. With
    // 128-pixel tiles, tile 3 starts at 384: inside level 1 of a 1024-pixel texture, which is 512
    // wide, but past level 2 with its 256, where the tile is ignored.
    const int64_t x = int64_t(tileX) * entry.tileWidth, y = int64_t(tileY) * entry.tileHeight;
    const int mipWidth = std::max(1, entry.width >> mipLevel), mipHeight = std::max(1, entry.height >> mipLevel);
    if (x >= mipWidth || y >= mipHeight)
        return;
    BindTextureToUnit(record->name, kTexDim2D, 0, 4);
    // Pages have to be committed before the upload below, since GL drops writes to uncommitted
    // pages. Null data passes false and releases them. Levels from firstUntiledLevel on are not
    // managed by tile, so no commit is made for them.
    if (mipLevel < entry.firstUntiledLevel)
        m_Api.CommitTexturePages(kTexDim2D, mipLevel, GLint(x), GLint(y), 0, entry.tileWidth, entry.tileHeight, 1, data != nullptr);
    if (data == nullptr)
        return;
    const int width = std::min(entry.tileWidth, mipWidth), height = std::min(entry.tileHeight, mipHeight);
    const uint64_t needed = ComputeTextureSize(width, height, entry.format);
    // The negative test comes before the cast, because a negative size turned into an unsigned one
    // would pass as enormous.
    if (needed == 0 || dataSize < 0 || needed > uint64_t(dataSize))
    {
        ErrorString(Format("OpenGL: sparse tile of %dx%d needs %llu bytes, %d given; refused", width, height, static_cast<unsigned long long>(needed),
                           dataSize));
        return;
    }
    m_Api.UploadTextureRegion(record->name, kTexDim2D, record->formatRow, mipLevel, GLint(x), GLint(y), 0, width, height, 1, GLsizei(needed),
                              data);
}

// ---- Uploads -------------------------------------------------------------------------

namespace
{
// Bytes for converted or decoded levels, grown as needed and not cleared.
class UploadScratch
{
public:
    // Makes room for at least this many bytes. Growing throws the old contents away, so a caller
    // must reserve before it writes and fetch data() again afterwards. Smaller requests keep the
    // larger buffer.
    void Reserve(uint64_t size)
    {
        if (size <= m_Size)
            return;
        // Plain new[] leaves the bytes unset, where a vector would clear them; a caller must write
        // each byte it later reads.
        m_Bytes.reset(new uint8_t[static_cast<size_t>(size)]);
        m_Size = size;
    }
    uint8_t* data() { return m_Bytes.get(); }

private:
    std::unique_ptr<uint8_t[]> m_Bytes;
    uint64_t m_Size = 0;
};

// Converted rows go up this many bytes at a time.
constexpr uint64_t kUploadBandBytes = 256 * 1024;

// What UploadTextureLevels needs, in one form for all dimensions. The data is borrowed for the
// call. Each of the faces starts faceStride bytes after the one before and holds its own mip
// chain. For arrays, faces and depth both carry the layer count: one drives the loop, the other
// sizes the storage.
struct UploadRequest
{
    int dimension;
    const uint8_t* data;
    size_t dataSize;
    size_t faceStride;
    int faces;
    int width, height, depth;
    TextureFormat format;
    int mipCount;
    bool sRGB;
};
} // namespace

// Creates the storage and uploads every level of every face or slice; the
// data is walked by the sizes the format gives and never read past its end.
static uint64_t UploadTextureLevels(GfxDeviceGLES& device, GLESTexture& texture, const UploadRequest& request)
{
    GLLayerGLES& api = device.Api();
    const GraphicsCaps& caps = api.Caps();
    const GraphicsCapsGLES& gl = api.CapsGL();
    // The limit is at least 1 even if the caps were not filled in. It is applied to depth as well,
    // which for arrays is the layer count.
    const int maxSize = std::max(caps.maxTextureSize, 1);
    if (request.width <= 0 || request.height <= 0 || request.depth <= 0 || request.width > maxSize || request.height > maxSize ||
        request.depth > maxSize || !IsValidTextureFormat(request.format) || request.data == nullptr)
    {
        ErrorString(Format("OpenGL: texture upload of %dx%dx%d in format %d refused", request.width, request.height, request.depth,
                           request.format));
        return 0;
    }
    // These three decide the path of each level: decode on the CPU, convert the pixel layout, or
    // pass the source bytes straight on. Decoding also changes the format, so convert excludes it
    // and at most one of the two is set.
    const TextureFormat uploadFormat = UploadFormatFor(request.format, caps);
    const bool decompress = IsUnsupportedCompressedFormat(request.format);
    const bool convert = !decompress && uploadFormat != request.format;
    const uint32_t row = api.Tables().TextureFormatRow(uploadFormat, request.sRGB);
    if (row == 0)
    {
        ErrorString(Format("OpenGL: texture format %d has no GL format on this device", uploadFormat));
        return 0;
    }
    // Only a volume's depth lengthens the mip chain; the layer count of an array does not. A
    // request for 20 levels of a texture whose chain has 9 uploads 9, and a request for 0 uploads
    // 1.
    int mipCount = std::clamp(request.mipCount, 1, MaxMipCount(request.width, request.height, request.dimension == kTexDim3D ? request.depth : 1));
    const bool arrayDimension = request.dimension == kTexDim2DArray || request.dimension == kTexDimCubeArray;
    // Arrays go through TextureStorage whatever their format's flags say; other dimensions do so
    // only if the format row allows it.
    const bool immutable = arrayDimension || (api.Tables().FormatRow(row).flags & kGLFormatImmutable) != 0;
    // A cube is recorded with depth 6 although the request says 1. CreateSurfaceObjects uses the
    // same convention, and the comparison below would replace an unchanged cube's texture if the
    // two differed.
    const int depth = request.dimension == kTexDimCube ? 6 : request.depth;
    // Immutable storage keeps its size, format and levels for good: a texture
    // given others gets a new GL texture for them.
    if (immutable && texture.hasStorage &&
        (texture.formatRow != row || texture.width != request.width || texture.height != request.height || texture.depth != depth ||
         texture.dimension != request.dimension ||
         texture.mipCount != GLImmutableLevelCount(row, api.Tables().FormatRow(row).flags, request.dimension, mipCount)))
    {
        // The name changes but the record and its ID stay, so users holding the ID follow along.
        // Anyone who kept the old GL name, for instance from GetNativeTexturePointer, must ask for
        // it again.
        api.DeleteTexture(texture.name);
        texture.name = api.GenTexture();
    }
    device.BindTextureToUnit(texture.name, request.dimension, 0, 4);
    // These formats keep their channels in other components than shaders expect, and the swizzle
    // from the format row puts them back. It belongs to the texture object, so a texture that was
    // just replaced needs it set again, after the bind.
    if (gl.swizzleLevel == 2 && (uploadFormat == kTexFormatAlpha8 || uploadFormat == kTexFormatBGR24 || uploadFormat == kTexFormatAlphaLum16 ||
                                 uploadFormat == kTexFormatBGRA32))
        api.SetTextureSwizzle(request.dimension, api.Tables().FormatRow(row).swizzle);
    if (decompress)
        PrintTextureDecompressionWarning(request.format);

    // Storage must exist before any level is uploaded into it. The answer replaces mipCount, so
    // the loop below uploads no level beyond those reported. A cube passes depth 1 here, as its
    // six faces are implied by the dimension.
    if (immutable)
        mipCount = std::max(1, api.TextureStorage(texture.name, request.dimension, row, mipCount, request.width, request.height,
                                                  request.dimension == kTexDimCube ? 1 : request.depth));
    // The next upload compares against these values to decide whether the storage can be reused,
    // and the copy functions take sizes, level counts and block sizes from them. They describe the
    // uploaded format, not the source's.
    texture.formatRow = row;
    texture.width = request.width;
    texture.height = request.height;
    texture.depth = depth;
    texture.mipCount = mipCount;
    texture.dimension = request.dimension;
    texture.hasStorage = true;

    const int minimum = std::max(1, GetTextureFormatMinimumSize(uploadFormat));
    // Every byte uploaded from it is written first, so it is not cleared:
    // clearing a large texture's worth of bytes costs as much as converting it.
    UploadScratch scratch;
    // A converted 2D texture with its storage made goes up in bands of rows
    // through a small buffer that stays in the cache, instead of a converted
    // copy of the whole level in fresh memory.
    const bool inBands = convert && immutable && request.dimension == kTexDim2D && !IsCompressedTextureFormat(uploadFormat);
    UploadScratch band;
    if (decompress || (convert && !inBands))
    {
        // Reserved once for the largest level, so the smaller levels reuse the same memory. A
        // volume needs all its slices at once, while faces and layers pass through one at a time.
        const int w = std::max(request.width, minimum), h = std::max(request.height, minimum);
        scratch.Reserve(ComputeTextureSize(w, h, uploadFormat) * uint64_t(request.dimension == kTexDim3D ? request.depth : 1));
    }
    const bool is3D = request.dimension == kTexDim3D;
    uint64_t uploaded = 0;
    for (int face = 0; face < request.faces; ++face)
    {
        const uint64_t faceStart = uint64_t(face) * request.faceStride;
        // Each face starts at its own stride and not where the previous face's levels ended, so
        // padding or unused levels between faces are skipped. With a stride of 1000, face 2 starts
        // at byte 2000 however much face 1 used.
        uint64_t offset = faceStart;
        for (int level = 0; level < mipCount; ++level)
        {
            // Sides halve and stop at 1: a 256x64 texture is 32x8 at level 3 and 2x1 at level 7.
            // Only volumes have slices within a level; an array's layers come from the face loop,
            // so d stays 1 for them.
            const int w = std::max(1, request.width >> level);
            const int h = std::max(1, request.height >> level);
            const int d = is3D ? std::max(1, request.depth >> level) : 1;
            const uint64_t sourceSize = ComputeTextureSize(w, h, request.format) * uint64_t(d);
            // The offset is tested first so the subtraction cannot go below zero. With 100 bytes
            // of data and an offset of 64, a level of 64 bytes exceeds the 36 left and the upload
            // stops. Levels already sent stay in the texture.
            if (offset > request.dataSize || sourceSize > request.dataSize - offset)
            {
                ErrorString(Format("OpenGL: texture data of %zu bytes ends inside mip level %d; the rest is not uploaded", request.dataSize, level));
                return uploaded;
            }
            const uint8_t* source = request.data + offset;
            const uint8_t* levelData = source;
            uint64_t levelSize = sourceSize;
            if (decompress)
            {
                // Slice by slice: a volume's slices lie one after another.
                const int dw = std::max(w, minimum), dh = std::max(h, minimum);
                const uint64_t sliceIn = ComputeTextureSize(w, h, request.format);
                const uint64_t sliceOut = ComputeTextureSize(w, h, uploadFormat);
                levelSize = sliceOut * uint64_t(d);
                // Slices are packed at their exact size, and only the last one is given room for
                // the raised sides, since nothing follows it that could take the overflow.
                const uint64_t needed = sliceOut * uint64_t(d - 1) + ComputeTextureSize(dw, dh, uploadFormat);
                scratch.Reserve(needed);
                for (int slice = 0; slice < d; ++slice)
                    if (!DecompressTextureData(request.format, uploadFormat, w, h, source + sliceIn * uint64_t(slice), static_cast<size_t>(sliceIn), w,
                                               h, scratch.data() + sliceOut * uint64_t(slice)))
                    {
                        ErrorString(Format("OpenGL: texture format %d could not be decompressed", request.format));
                        return uploaded;
                    }
                levelData = scratch.data();
            }
            else if (inBands)
            {
                const uint64_t rowIn = GetRowBytesFromWidthAndFormat(w, request.format);
                const uint64_t rowOut = GetRowBytesFromWidthAndFormat(w, uploadFormat);
                // As many whole rows as fit in a band, but at least one and at most the level's
                // height. A 1024-pixel row in RGBA32 is 4096 bytes, so 64 rows go up at a time; a
                // row larger than the band still goes up alone.
                const int rows = int(std::clamp<uint64_t>(kUploadBandBytes / std::max<uint64_t>(rowOut, 1), 1, uint64_t(h)));
                band.Reserve(rowOut * uint64_t(rows));
                for (int y = 0; y < h; y += rows)
                {
                    // The last band is shorter when the height is not a multiple: 100 rows in
                    // bands of 64 go up as 64 and then 36.
                    const int n = std::min(rows, h - y);
                    // ImageRef takes a writable pointer, hence the cast, but the source is only
                    // the input of the blit. The caller's data must not be written through it.
                    ImageRef from(w, n, int(rowIn), request.format, const_cast<uint8_t*>(source + rowIn * uint64_t(y)));
                    ImageRef to(w, n, int(rowOut), uploadFormat, band.data());
                    to.BlitImage(from);
                    api.UploadTextureRegion(texture.name, request.dimension, row, level, 0, y, 0, w, n, 1, static_cast<GLsizei>(rowOut * uint64_t(n)),
                                            band.data());
                }
                // The continue skips the shared upload and bookkeeping at the end of the loop, so
                // both counters are advanced here. Without the offset step the next level would
                // read this level's bytes again.
                uploaded += ComputeTextureSize(w, h, uploadFormat);
                offset += sourceSize;
                continue;
            }
            else if (convert)
            {
                levelSize = ComputeTextureSize(w, h, uploadFormat) * uint64_t(d);
                scratch.Reserve(levelSize);
                for (int slice = 0; slice < d; ++slice)
                {
                    // Source and converted slices have different sizes when the formats do, so
                    // each side needs its own offset: slice 2 of a 100-byte source format and a
                    // 200-byte target is read at 200 and written at 400.
                    const uint64_t sliceIn = ComputeTextureSize(w, h, request.format) * uint64_t(slice);
                    const uint64_t sliceOut = ComputeTextureSize(w, h, uploadFormat) * uint64_t(slice);
                    ImageRef from(w, h, GetRowBytesFromWidthAndFormat(w, request.format), request.format, const_cast<uint8_t*>(source + sliceIn));
                    ImageRef to(w, h, GetRowBytesFromWidthAndFormat(w, uploadFormat), uploadFormat, scratch.data() + sliceOut);
                    to.BlitImage(from);
                }
                levelData = scratch.data();
            }
            // An array's faces are its layers, each uploaded into its own.
            api.UploadTexture(texture.name, request.dimension, request.dimension == kTexDimCube || arrayDimension ? face : 0, row, level, w, h,
                              d, static_cast<GLsizei>(levelSize), levelData);
            // This counts bytes in the uploaded format, while the offset moves by source bytes.
            // The two differ as soon as a level is decoded or converted.
            uploaded += levelSize;
            offset += sourceSize;
        }
    }
    return uploaded;
}

// Uploads a single face with its mip levels. Stride 0 is enough, as one face always starts at the
// beginning of the data. Colour space 1 selects the sRGB variant of the format.
void GfxDeviceGLES::UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data, size_t dataSize, int width, int height,
                                    int format, int mipCount, uint32_t, int, int colorSpace)
{
    const int dimension = dim == kTexDimCube ? kTexDimCube : kTexDim2D;
    GLESTexture* record = FindOrCreateTexture(texture, dimension, true);
    if (record == nullptr)
        return;
    MarkBarrierNeeded(kBarrierTextureUpdate, record->writeStamp);
    UploadRequest request = {dimension, data, dataSize, 0, 1, width, height, 1, format, mipCount, colorSpace == 1};
    UploadTextureLevels(*this, *record, request);
}

// Replaces a rectangle of one level and makes no storage, so the level must have been created
// before. Data goes through the same UploadFormatFor choice as a full upload. The format and
// colour space given here should therefore be those of that upload, or the chosen row will not
// match the texture.
void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y, int width,
                                           int height, int format, int colorSpace)
{
    GLESTexture* record = FindOrCreateTexture(texture, kTexDim2D, true);
    if (record == nullptr || data == nullptr || width <= 0 || height <= 0 || mipLevel < 0 || x < 0 || y < 0)
        return;
    // Checked against the source format, before any conversion. A size of 0 means the format or
    // rectangle has no valid size and is refused as well.
    const uint64_t needed = ComputeTextureSize(width, height, format);
    if (needed == 0 || needed > dataSize)
    {
        ErrorString(Format("OpenGL: texture region of %dx%d needs %llu bytes, %zu given; refused", width, height,
                           static_cast<unsigned long long>(needed), dataSize));
        return;
    }
    BindTextureToUnit(record->name, kTexDim2D, 0, 4);
    const TextureFormat uploadFormat = UploadFormatFor(format, m_Api.Caps());
    const uint32_t row = m_Api.Tables().TextureFormatRow(uploadFormat, colorSpace == 1);
    if (row == 0)
        return;
    // The source already has the uploaded layout, so it is passed on without a copy.
    if (uploadFormat == format)
    {
        m_Api.UploadTextureRegion(record->name, kTexDim2D, row, mipLevel, x, y, 0, width, height, 1, static_cast<GLsizei>(needed), data);
        return;
    }
    // Sized in the uploaded format, which can be larger than the source; both the decoder and the
    // blit below fill it as tightly packed rows.
    std::vector<uint8_t> converted(static_cast<size_t>(ComputeTextureSize(width, height, uploadFormat)));
    if (IsUnsupportedCompressedFormat(format))
    {
        if (!DecompressTextureData(format, uploadFormat, width, height, data, dataSize, width, height, converted.data()))
            return;
    }
    else
    {
        ImageRef from(width, height, GetRowBytesFromWidthAndFormat(width, format), format, const_cast<uint8_t*>(data));
        ImageRef to(width, height, GetRowBytesFromWidthAndFormat(width, uploadFormat), uploadFormat, converted.data());
        to.BlitImage(from);
    }
    m_Api.UploadTextureRegion(record->name, kTexDim2D, row, mipLevel, x, y, 0, width, height, 1, static_cast<GLsizei>(converted.size()),
                              converted.data());
}

// Uploads six faces from one block, each faceDataSize bytes apart and with its own mip chain. The
// size of a face is validated later with the rest of the request.
void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize, int format,
                                      int mipCount, uint32_t, int colorSpace)
{
    GLESTexture* record = FindOrCreateTexture(texture, kTexDimCube, true);
    if (record == nullptr)
        return;
    // A stride of 0 would give every face the first one's pixels, so it is refused along with data
    // that ends before the sixth face.
    if (faceDataSize == 0 || faceDataSize * 6 > dataSize)
    {
        ErrorString("OpenGL: cubemap data is shorter than six faces; refused");
        return;
    }
    MarkBarrierNeeded(kBarrierTextureUpdate, record->writeStamp);
    UploadRequest request = {kTexDimCube, data, dataSize, faceDataSize, 6, faceSize, faceSize, 1, format, mipCount, colorSpace == 1};
    UploadTextureLevels(*this, *record, request);
}

// A volume is one face whose levels each hold all their slices, and depth halves with the other
// sides. Volumes are uploaded without sRGB, as there is no colour-space argument here.
void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth, int format,
                                    int mipCount, uint32_t)
{
    GLESTexture* record = FindOrCreateTexture(texture, kTexDim3D, true);
    if (record == nullptr)
        return;
    MarkBarrierNeeded(kBarrierTextureUpdate, record->writeStamp);
    UploadRequest request = {kTexDim3D, data, dataSize, 0, 1, width, height, depth, format, mipCount, false};
    UploadTextureLevels(*this, *record, request);
}

// Here elementSize is the stride from one slice to the next and covers a slice with its whole mip
// chain. The product with the count is the data size that later bounds every read.
void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int elementCount,
                                         int format, int mipCount, uint32_t, int colorSpace)
{
    GLESTexture* record = FindOrCreateTexture(texture, kTexDim2DArray, true);
    if (record == nullptr || elementCount <= 0)
        return;
    MarkBarrierNeeded(kBarrierTextureUpdate, record->writeStamp);
    // Slices are uploaded one at a time at their own offsets.
    UploadRequest request = {kTexDim2DArray, data, elementSize * size_t(elementCount), elementSize, elementCount, width, height, elementCount,
                             format, mipCount, colorSpace == 1};
    UploadTextureLevels(*this, *record, request);
}

void GfxDeviceGLES::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize, int faceSize, int cubeCount, int format,
                                           int mipCount, uint32_t, int colorSpace)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.supportsCubeArrayTextures)
        return;
    // Every face of every cube is one layer of the GL texture.
    if (cubeCount <= 0 || cubeCount > std::max(caps.maxTextureArraySlices, 6) / 6 || elementSize == 0)
    {
        ErrorString(Format("OpenGL: cube-map array of %d cube maps refused", cubeCount));
        return;
    }
    GLESTexture* record = FindOrCreateTexture(texture, kTexDimCubeArray, true);
    if (record == nullptr)
        return;
    MarkBarrierNeeded(kBarrierTextureUpdate, record->writeStamp);
    // elementSize is the size of one face, not of one cube: it serves as the stride, and is
    // multiplied by the layer count to give the data size. Two cubes are 12 layers, and layer 7 is
    // the second face of the second cube.
    const int layers = cubeCount * 6;
    UploadRequest request = {kTexDimCubeArray, data, elementSize * size_t(layers), elementSize, layers, faceSize, faceSize, layers, format, mipCount,
                             colorSpace == 1};
    UploadTextureLevels(*this, *record, request);
}

// ---- Copies and readback ----------------------------------------------------------------

namespace
{
// Tests the two records before a copy and logs why it is refused. Once it has returned true, both
// pointers are non-null and both GL names are set, which the callers rely on.
bool ValidateCopy(const GLESTexture* source, const GLESTexture* destination, const GLLayerGLES& api)
{
    if (source == nullptr || source->name == 0)
    {
        ErrorString("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not created yet?");
        return false;
    }
    if (destination == nullptr || destination->name == 0)
    {
        ErrorString("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture that is not created yet?");
        return false;
    }
    const GLFormatRow& from = api.Tables().FormatRow(source->formatRow);
    const GLFormatRow& to = api.Tables().FormatRow(destination->formatRow);
    // GL copies raw blocks between textures without converting, so only the block sizes have to
    // agree. Two different formats of 4 bytes each pass; 4 bytes against 8 do not.
    if (from.bytes != to.bytes)
    {
        ErrorString(Format("Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=%i, blockSize=%i ; dst=%i, blockSize=%i)",
                           static_cast<int>(from.internalFormat), static_cast<int>(from.bytes), static_cast<int>(to.internalFormat),
                           static_cast<int>(to.bytes)));
        return false;
    }
    return true;
}
} // namespace

// Copies level 0 only, from origin to origin. The smaller of the two sizes is taken on each axis,
// so a 256x256 source and a 128x512 destination copy 128x256.
void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    const GLESTexture* from = FindTexture(source);
    const GLESTexture* to = FindTexture(destination);
    if (!ValidateCopy(from, to, m_Api))
        return;
    m_Api.CopyTexture(from->name, from->dimension, 0, 0, 0, 0, to->name, to->dimension, 0, 0, 0, 0, 1, 1, std::min(from->width, to->width),
                      std::min(from->height, to->height), std::min(from->depth, to->depth));
}

void GfxDeviceGLES::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int, TextureID destination, int destinationElement,
                                       int destinationMip, int)
{
    const GLESTexture* from = FindTexture(source);
    const GLESTexture* to = FindTexture(destination);
    // ValidateCopy has to stand first: the level tests read both records, and the short circuit
    // keeps them from following a null pointer. Levels out of range are ignored without a message.
    if (!ValidateCopy(from, to, m_Api) || sourceMip < 0 || destinationMip < 0 || sourceMip >= from->mipCount || destinationMip >= to->mipCount)
        return;
    // The copied size is that of the source level, with each side at least 1: level 7 of a 256x64
    // texture is 2x1.
    const int w = std::max(1, from->width >> sourceMip), h = std::max(1, from->height >> sourceMip);
    m_Api.CopyTexture(from->name, from->dimension, sourceElement, sourceMip, 0, 0, to->name, to->dimension, destinationElement, destinationMip,
                      0, 0, 1, 1, w, h, 1);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int, int x, int y, int width, int height,
                                      TextureID destination, int destinationElement, int destinationMip, int, int destinationX, int destinationY)
{
    const GLESTexture* from = FindTexture(source);
    const GLESTexture* to = FindTexture(destination);
    // Negative origins and empty rectangles are ignored without a message; problems with the
    // textures themselves are logged by ValidateCopy.
    if (!ValidateCopy(from, to, m_Api) || width <= 0 || height <= 0 || x < 0 || y < 0 || destinationX < 0 || destinationY < 0)
        return;
    m_Api.CopyTexture(from->name, from->dimension, sourceElement, sourceMip, x, y, to->name, to->dimension, destinationElement, destinationMip,
                      destinationX, destinationY, 1, 1, width, height, 1);
}

// ---- Reading render targets back -------------------------------------------------------

namespace
{
// What a format can hold, as far as a copy is concerned. known is false for formats outside the
// list, and then the other two fields mean nothing.
struct FormatChannels
{
    bool known;
    int colors;
    bool alpha;
};

// What a copy between two rows can keep: colour channels and alpha by the
// row's GL format; formats not listed count as incompatible.
FormatChannels ChannelsOfRow(const GLEnumTablesGLES& tables, uint32_t row)
{
    switch (tables.FormatRow(row).externalFormat)
    {
        // Depth counts as known with no colour channels, so KeepsEveryChannel accepts depth to
        // depth and refuses depth to any colour format.
        case GL_DEPTH_COMPONENT: case GL_DEPTH_STENCIL: return {true, 0, false};
        case GL_RGB: case GL_RGB_INTEGER: return {true, 3, false};
        case GL_RGBA: case GL_RGBA_INTEGER: return {true, 3, true};
        case GL_RG: case GL_RG_INTEGER: return {true, 2, false};
        case GL_RED: case GL_RED_INTEGER: return {true, 1, false};
        case GL_ALPHA: return {true, 0, true};
        default: return {false, 0, false};
    }
}

// True if the source supplies everything the destination stores; extra source channels are
// dropped. RGBA to RGB passes, RGB to RGBA fails for lack of alpha, and RG to RGB fails with 2
// colours against 3. An unknown format on either side fails.
bool KeepsEveryChannel(const FormatChannels& from, const FormatChannels& to)
{
    return from.known && to.known && from.colors >= to.colors && (from.alpha || !to.alpha);
}
} // namespace

// Finds the format row of a colour target in three steps: the surface's own row, then for the back
// buffer the row of the default render texture format, then a fixed fallback. It never answers 0
// or kGLFormatNoRow and accepts a null surface, so results can be used in table lookups directly.
uint32_t GfxDeviceGLES::ColorSurfaceFormatRow(const RenderSurfaceBase* surface) const
{
    const RenderSurfaceGLES* gl = static_cast<const RenderSurfaceGLES*>(surface);
    if (gl != nullptr && gl->formatRow != 0)
        return gl->formatRow;
    if (gl != nullptr && gl->backBuffer)
    {
        const uint32_t row = RenderTextureFormatRow(m_Api.CapsGL().defaultRenderTextureFormat, gl->sRGB != 0);
        if (row != 0 && row != kGLFormatNoRow)
            return row;
    }
    return 3;
}

bool GfxDeviceGLES::NeedsResolve(const RenderSurfaceBase* source, const RenderSurfaceBase* destination)
{
    const GraphicsCapsGLES& caps = m_Api.CapsGL();
    if (source == nullptr || !caps.hasMultisample)
        return false;
    const GLEnumTablesGLES& tables = m_Api.Tables();
    // A float target and a non-float one cannot be copied directly on every device. Treating the
    // pair as needing a resolve sends it through a framebuffer blit, even with a single sample.
    // Callers without a destination pass null and skip this test.
    if (destination != nullptr && caps.hasBlitFramebuffer &&
        tables.IsFloatFormat(ColorSurfaceFormatRow(source)) != tables.IsFloatFormat(ColorSurfaceFormatRow(destination)))
        return true;
    // The back buffer's sample count is asked of GL, which answers for the framebuffer bound at
    // that moment; the pending render target must have been applied before.
    if (source->backBuffer)
        return m_Api.GetInteger(GL_SAMPLES) > 0;
    // A multisampled renderbuffer always needs it; a texture rendered through
    // multisampled render-to-texture resolves itself.
    const bool renderbuffer = static_cast<const RenderSurfaceGLES*>(source)->renderbuffer != 0;
    return source->samples > 1 && (renderbuffer || !caps.hasMultisampledRenderToTexture);
}

// Makes a temporary single-level texture surface in the given format and resolves the bound
// framebuffer into it. On success the copy is left bound for reading, so the caller must put the
// previous read binding back and then call DestroyResolvedCopy. Null means nothing was resolved.
RenderSurfaceBase* GfxDeviceGLES::CreateResolvedCopy(const RenderSurfaceBase* source, uint32_t formatRow)
{
    if (!m_Api.CapsGL().hasBlitFramebuffer)
    {
        ErrorString("OpenGL: a multisampled render target cannot be resolved on this device");
        return nullptr;
    }
    RenderSurfaceBase* copy = AllocRenderSurface(true);
    if (copy == nullptr)
        return nullptr;
    copy->textureID = CreateTextureID();
    copy->width = source->width;
    copy->height = source->height;
    copy->depth = 1;
    copy->dim = kTexDim2D;
    if (!CreateSurfaceObjects(*static_cast<RenderSurfaceGLES*>(copy), formatRow, false))
    {
        // Goes through the full teardown because CreateSurfaceObjects may have failed after it had
        // already made a texture record or GL objects.
        DestroyResolvedCopy(copy);
        return nullptr;
    }
    FramebufferManagerGLES& framebuffers = GetFramebuffers();
    RenderSurfaceSetup setup;
    setup.color[0] = copy;
    setup.colorCount = 1;
    setup.cubeFace = -1;
    setup.depthSlice = -1;
    const FramebufferHandleGLES resolved = framebuffers.MakeFramebuffer(setup);
    // The resolve reads the framebuffer that is bound and not the source argument, which only
    // lends its size. The source must therefore be the active render target.
    m_Api.ResolveFramebuffer(framebuffers.GetBoundFramebuffer(), 1, resolved, copy->width, copy->height, 0);
    m_Api.BindFramebuffer(1, resolved);
    return copy;
}

void GfxDeviceGLES::DestroyResolvedCopy(RenderSurfaceBase*& copy)
{
    if (copy == nullptr)
        return;
    // The GL objects go before the surface that names them is handed back. Clearing the caller's
    // pointer makes a second call do nothing.
    DestroySurface(copy);
    DeallocRenderSurface(copy);
    copy = nullptr;
}

// Reads a rectangle of the framebuffer bound for reading into the image, converting if needed.
// sourceRow must describe that framebuffer, as it decides between float and byte reads. The caller
// must have clipped the rectangle to the image: the direct path below writes to the image's memory
// without checks.
bool GfxDeviceGLES::ReadIntoImage(ImageRef& image, uint32_t sourceRow, int left, int bottom, int width, int height, int destX, int destY)
{
    const GLEnumTablesGLES& tables = m_Api.Tables();
    const uint32_t flags = tables.FormatRow(sourceRow).flags;
    // The read below asks for RGBA as bytes or floats, which GL refuses for integer, depth and
    // stencil targets; a compressed format cannot be a target at all.
    if ((flags & (kGLFormatInteger | kGLFormatDepth | kGLFormatStencil | kGLFormatCompressed)) != 0)
    {
        ErrorString(Format("Unsupported render texture format :%d", static_cast<int>(sourceRow)));
        return false;
    }
    // GL reads a float target as floats and any other as bytes; the image's
    // own format is reached by converting.
    const bool floatSource = tables.IsFloatFormat(sourceRow);
    const TextureFormat readFormat = floatSource ? kTexFormatRGBAFloat : kTexFormatRGBA32;
    const GLenum readType = floatSource ? GL_FLOAT : GL_UNSIGNED_BYTE;
    const int pixelBytes = floatSource ? 16 : 4;
    const GLFunctionsGLES& gl = m_Api.Api();
    // Rows must come without padding, since their length is computed as width times pixel size.
    // With an alignment of 8 left by other code, a row of 3 RGBA32 pixels would take 16 bytes
    // instead of 12.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // A full-width read in the image's own format and row length can go straight into its memory.
    // destX is not needed there: ReadbackImage limits the width to the image width minus destX, so
    // a full width implies destX is 0.
    const bool straight = image.GetFormat() == readFormat && width == image.GetWidth() && image.GetRowBytes() == width * pixelBytes;
    std::vector<uint8_t> pixels;
    if (straight)
        gl.glReadPixels(left, bottom, width, height, GL_RGBA, readType, image.GetRowPtr(destY));
    else
    {
        pixels.resize(size_t(width) * size_t(height) * size_t(pixelBytes));
        gl.glReadPixels(left, bottom, width, height, GL_RGBA, readType, pixels.data());
    }
    const GLenum error = gl.glGetError();
    if (error != GL_NO_ERROR)
    {
        // A lost context keeps answering errors: drain a bounded number.
        for (int drained = 0; drained < 16 && gl.glGetError() != GL_NO_ERROR; ++drained)
        {
        }
        ErrorString(Format("OpenGL: reading the render target back failed with GL error 0x%04x", error));
        return false;
    }
    if (!straight)
    {
        // BlitImageAt converts from the read format to the image's and places the rectangle at its
        // destination, using the temporary rows as a borrowed source.
        const ImageRef read(width, height, width * pixelBytes, readFormat, pixels.data());
        image.BlitImageAt(destX, destY, read);
    }
    return true;
}

// Reads part of the active colour target into an image, resolving it first when it is
// multisampled. Formats outside the list are refused before any GL state is touched, and the read
// binding is the same after the call as before it.
bool GfxDeviceGLES::ReadbackImage(ImageRef& image, int left, int bottom, int width, int height, int destX, int destY)
{
    switch (image.GetFormat())
    {
        case kTexFormatAlpha8: case kTexFormatRGB24: case kTexFormatRGBA32: case kTexFormatARGB32: case kTexFormatARGBFloat:
        case kTexFormatRGB565: case kTexFormatRGBAHalf: case kTexFormatRGBAFloat:
            break;
        default:
            return false;
    }
    // The rectangle is clipped to the image so a script's rectangle never
    // writes outside it.
    if (destX < 0 || destY < 0 || width <= 0 || height <= 0 || !image.HasPixels())
        return false;
    // Only the far edges are cut, so left and bottom stay valid: writing 100 pixels at destX 10 of
    // a 64-pixel image reads 54. A destX beyond the image gives a negative width, caught just
    // below.
    width = std::min(width, image.GetWidth() - destX);
    height = std::min(height, image.GetHeight() - destY);
    if (width <= 0 || height <= 0)
        return false;
    FramebufferManagerGLES& framebuffers = GetFramebuffers();
    // A render target change may still be pending. It has to be applied before the bound
    // framebuffer and the active colour surface are asked for, or the read would use the previous
    // target.
    framebuffers.ApplyPendingRenderTarget();
    const FramebufferHandleGLES previousRead = m_Api.GetFramebufferBinding(1);
    m_Api.BindFramebuffer(1, framebuffers.GetBoundFramebuffer());
    const RenderSurfaceBase* source = GetActiveRenderColorSurface(0);
    const uint32_t row = ColorSurfaceFormatRow(source);
    RenderSurfaceBase* copy = nullptr;
    bool read = true;
    if (NeedsResolve(source, nullptr))
    {
        copy = CreateResolvedCopy(source, row);
        read = copy != nullptr;
    }
    // After a resolve the copy's framebuffer is the one bound for reading, so the same call serves
    // both cases. If the copy failed, read is already false and nothing is read.
    read = read && ReadIntoImage(image, row, left, bottom, width, height, destX, destY);
    // The previous binding returns before the copy is destroyed, so the framebuffer being taken
    // down is no longer the one bound for reading.
    m_Api.BindFramebuffer(1, previousRead);
    DestroyResolvedCopy(copy);
    return read;
}

// Copies a rectangle of the active colour target into a render texture. The ways are tried in
// order: a direct resolve, a drawn blit, a GL copy, a framebuffer blit, and a read through the
// CPU. Formats and device abilities decide, and each exit after the read binding changed puts it
// back.
void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle colorSurface, RenderSurfaceHandle, int x, int y, int width, int height)
{
    if (colorSurface == nullptr || colorSurface->backBuffer || width <= 0 || height <= 0)
        return;
    GLESTexture* texture = FindTexture(colorSurface->textureID);
    if (texture == nullptr || texture->name == 0)
        return;
    FramebufferManagerGLES& framebuffers = GetFramebuffers();
    framebuffers.ApplyPendingRenderTarget();
    const RenderSurfaceBase* source = GetActiveRenderColorSurface(0);
    if (source == nullptr)
        return;
    // The rectangle is clipped to the source target, and what is left to the
    // destination texture at the matching place: a rectangle partly off the
    // target copies the part on it.
    const int64_t left = std::max<int64_t>(x, 0), bottom = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + width, source->width);
    const int64_t top = std::min<int64_t>(int64_t(y) + height, source->height);
    const int offsetX = static_cast<int>(left - x), offsetY = static_cast<int>(bottom - y);
    const int copyWidth = static_cast<int>(std::min<int64_t>(right - left, int64_t(colorSurface->width) - offsetX));
    const int copyHeight = static_cast<int>(std::min<int64_t>(top - bottom, int64_t(colorSurface->height) - offsetY));
    if (copyWidth <= 0 || copyHeight <= 0)
        return;

    const GLEnumTablesGLES& tables = m_Api.Tables();
    const uint32_t sourceRow = ColorSurfaceFormatRow(source);
    const uint32_t destinationRow = ColorSurfaceFormatRow(colorSurface);
    const FramebufferHandleGLES previousRead = m_Api.GetFramebufferBinding(1);
    m_Api.BindFramebuffer(1, framebuffers.GetBoundFramebuffer());
    RenderSurfaceSetup destinationSetup;
    destinationSetup.color[0] = colorSurface;
    destinationSetup.colorCount = 1;
    destinationSetup.cubeFace = -1;
    destinationSetup.depthSlice = -1;

    RenderSurfaceBase* copy = nullptr;
    if (NeedsResolve(source, colorSurface))
    {
        IssueBarrierNow(kBarrierFramebuffer, texture->writeStamp);
        // ResolveFramebuffer takes one size and no offsets, so the direct way is open only when
        // the rectangle covers both surfaces exactly.
        const bool whole = x == 0 && y == 0 && width == source->width && height == source->height &&
                           colorSurface->width == source->width && colorSurface->height == source->height;
        if (whole && (sourceRow == destinationRow ||
                      KeepsEveryChannel(ChannelsOfRow(tables, sourceRow), ChannelsOfRow(tables, destinationRow))))
        {
            m_Api.ResolveFramebuffer(framebuffers.GetBoundFramebuffer(), 1, framebuffers.MakeFramebuffer(destinationSetup), width, height, 0);
            m_Api.BindFramebuffer(1, previousRead);
            m_Stats.CountFramebufferCopy();
            return;
        }
        // The copy is made in the destination's format, so the conversion happens in the resolve
        // and the steps after it see matching formats.
        copy = CreateResolvedCopy(source, destinationRow);
        if (copy == nullptr)
        {
            m_Api.BindFramebuffer(1, previousRead);
            return;
        }
    }
    // The format of what is read from here on: the copy's if there is one, else the target's own.
    // The decisions below must use this row and not sourceRow.
    const uint32_t readRow = copy != nullptr ? destinationRow : sourceRow;
    IssueBarrierNow(kBarrierTextureUpdate, texture->writeStamp);
    // A texture source of a non-integer format is drawn into the destination,
    // which converts any format pair a copy cannot.
    const RenderSurfaceGLES& read = *static_cast<const RenderSurfaceGLES*>(copy != nullptr ? copy : source);
    // Only a surface with a texture can be sampled; renderbuffers and the back buffer leave this
    // null and take the copy paths further down.
    const GLESTexture* readTexture = read.renderbuffer == 0 && !read.backBuffer ? FindTexture(read.textureID) : nullptr;
    if (readTexture != nullptr && readTexture->name != 0 && !tables.IsIntegerFormat(readRow))
    {
        if (BlitterGLES* blitter = framebuffers.GetBlitter())
        {
            const FramebufferHandleGLES previousDraw = m_Api.GetFramebufferBinding(0);
            const FramebufferHandleGLES destination = framebuffers.MakeFramebuffer(destinationSetup);
            // The blit draws, so the draw binding is replaced as well and restored right after.
            // The source is sampled through its texture ID and needs no read binding.
            m_Api.BindFramebuffer(0, destination);
            m_Api.BindFramebuffer(1, destination);
            blitter->BlitRect(*this, read.width, read.height, read.textureID, static_cast<int>(left), static_cast<int>(bottom), copyWidth,
                              copyHeight, RectInt(offsetX, offsetY, copyWidth, copyHeight));
            m_Api.BindFramebuffer(0, previousDraw);
        }
        m_Api.BindFramebuffer(1, previousRead);
        DestroyResolvedCopy(copy);
        m_Stats.CountFramebufferCopy();
        return;
    }
    // glCopyTexSubImage2D writes to the texture bound on the active unit, so the destination is
    // bound here and no other bind may come in between.
    BindTextureToUnit(texture->name, kTexDim2D, 0, 4);

    const bool readFloat = tables.IsFloatFormat(readRow), destinationFloat = tables.IsFloatFormat(destinationRow);
    const bool sameKind = tables.IsIntegerFormat(readRow) == tables.IsIntegerFormat(destinationRow);
    // Equal formats always copy. Otherwise integer and non-integer formats never mix, and a
    // desktop context takes any other pair. OpenGL ES takes only non-float pairs where the source
    // has every channel the destination stores, such as RGBA into RGB.
    const bool copyable = readRow == destinationRow ||
                          (sameKind && (m_Api.CapsGL().isDesktopContext ||
                                        (!readFloat && !destinationFloat &&
                                         KeepsEveryChannel(ChannelsOfRow(tables, readRow), ChannelsOfRow(tables, destinationRow)))));
    if (copyable)
        m_Api.Api().glCopyTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, static_cast<GLint>(left), static_cast<GLint>(bottom), copyWidth,
                                        copyHeight);
    else if (m_Api.CapsGL().hasBlitFramebuffer && sameKind)
    {
        // The blit converts between formats, with equal sizes on both sides so nothing is scaled.
        // It reads the framebuffer currently bound for reading, which is the resolved copy when
        // one was made.
        const GLRectGLES from = {static_cast<GLint>(left), static_cast<GLint>(bottom), copyWidth, copyHeight};
        const GLRectGLES to = {offsetX, offsetY, copyWidth, copyHeight};
        m_Api.BlitFramebuffer(m_Api.GetFramebufferBinding(1), 1, framebuffers.MakeFramebuffer(destinationSetup),
                              FramebufferHandleGLES{0, kGLAnyNativeContext}, from, to, 0);
    }
    else if (destinationRow == 3 && !readFloat && !tables.IsIntegerFormat(readRow))
    {
        // The way through the CPU reads four bytes per pixel and uploads them unchanged, so it
        // accepts only the one destination row used with that layout. Alignment 1 keeps the rows
        // as tightly packed as the upload expects.
        IssueBarrierNow(kBarrierPixelBuffer, texture->writeStamp);
        std::vector<uint8_t> pixels(size_t(copyWidth) * size_t(copyHeight) * 4);
        m_Api.Api().glPixelStorei(GL_PACK_ALIGNMENT, 1);
        m_Api.Api().glReadPixels(static_cast<GLint>(left), static_cast<GLint>(bottom), copyWidth, copyHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                                 pixels.data());
        m_Api.UploadTextureRegion(texture->name, kTexDim2D, 3, 0, offsetX, offsetY, 0, copyWidth, copyHeight, 1,
                                  static_cast<GLsizei>(pixels.size()), pixels.data());
    }
    else
        ErrorString(Format("Unsupported render texture format :%d", static_cast<int>(destinationRow)));
    m_Api.BindFramebuffer(1, previousRead);
    DestroyResolvedCopy(copy);
    m_Stats.CountFramebufferCopy();
}

// ---- Render-surface objects -----------------------------------------------------------

uint32_t GfxDeviceGLES::RenderTextureFormatRow(int format, bool sRGB) const { return m_Api.Tables().RenderTextureFormatRow(format, sRGB); }

// Looks up the depth format's row; CreateDepthSurface takes an answer of 0 as unsupported.
uint32_t GfxDeviceGLES::DepthFormatRow(int depthFormat) const { return m_Api.Tables().DepthFormatRow(depthFormat); }

bool GfxDeviceGLES::CreateColorSurface(RenderSurfaceBase* surface, int colorFormat)
{
    if (surface == nullptr)
        return false;
    RenderSurfaceGLES& gl = *static_cast<RenderSurfaceGLES*>(surface);
    // The sRGB flag picks the row, and the same flag is stored in the surface once the row is
    // accepted. ColorSurfaceFormatRow reads the stored value for back buffers.
    const uint32_t row = RenderTextureFormatRow(colorFormat, (surface->flags & kSurfaceFlagSRGB) != 0);
    if (row == kGLFormatNoRow || row == 0)
    {
        // A depth-only target's colour surface is a placeholder without a
        // texture: nothing to render to, and nothing wrong.
        if ((surface->flags & kSurfaceCreateNoTexture) == 0)
            ErrorString(Format("OpenGL: render texture format %d cannot be rendered to on this device", colorFormat));
        return false;
    }
    gl.sRGB = (surface->flags & kSurfaceFlagSRGB) != 0 ? 1 : 0;
    return CreateSurfaceObjects(gl, row, false);
}

bool GfxDeviceGLES::CreateDepthSurface(RenderSurfaceBase* surface, int depthFormat)
{
    if (surface == nullptr)
        return false;
    RenderSurfaceGLES& gl = *static_cast<RenderSurfaceGLES*>(surface);
    if (depthFormat == 0)
    {
        // Depth format 0 asks for no depth buffer. With the placeholder flag set,
        // CreateSurfaceObjects still sets up the reference count and the texture record but
        // returns before it makes any storage.
        surface->flags |= kSurfaceFlagPlaceholder;
        return CreateSurfaceObjects(gl, 0, true);
    }
    const uint32_t row = DepthFormatRow(depthFormat);
    if (row == 0)
        return false;
    return CreateSurfaceObjects(gl, row, true);
}

// Makes the GL objects of a surface: a texture with storage if the surface has a texture ID, a
// renderbuffer otherwise. Width, height, dimension, flags and samples must be set before. The
// surface gets its reference count here, which DestroySurfaceObjects uses to find the last user.
bool GfxDeviceGLES::CreateSurfaceObjects(RenderSurfaceGLES& surface, uint32_t formatRow, bool depth)
{
    // The render target limit applies if the caps give one, else the texture limit, and at least 1
    // in either case.
    const int maxSize = std::max(1, m_Api.Caps().maxRenderTargetSize > 0 ? m_Api.Caps().maxRenderTargetSize : m_Api.Caps().maxTextureSize);
    if (surface.width <= 0 || surface.height <= 0 || surface.width > maxSize || surface.height > maxSize)
    {
        ErrorString(Format("OpenGL: render surface of %dx%d refused", surface.width, surface.height));
        return false;
    }
    surface.formatRow = formatRow;
    // The count is on the heap because aliases of the surface share it. It is made before any GL
    // object, so that a surface that fails later is still torn down as an owner and its texture is
    // deleted.
    if (surface.referenceCount == nullptr)
        surface.referenceCount = new int32_t(1);
    // The sample count is written back to the surface: 8 on a device with a maximum of 4 becomes
    // 4, and 0 becomes 1. NeedsResolve later tests this clamped value.
    surface.samples = std::clamp(surface.samples, 1, std::max(1, m_Api.CapsGL().maxSamples));
    GLESTexture* texture = nullptr;
    if (surface.textureID.IsValid() && surface.renderbuffer == 0)
    {
        texture = FindOrCreateTexture(surface.textureID, surface.dim, true);
        texture->formatRow = formatRow;
    }
    if ((surface.flags & kSurfaceFlagPlaceholder) != 0)
        return true;
    const GLEnumTablesGLES& tables = m_Api.Tables();
    if (texture != nullptr && texture->name != 0)
    {
        BindTextureToUnit(texture->name, surface.dim, 0, 4);
        texture->imageFormat = tables.FormatRow(formatRow).internalFormat;
        const bool mipmapped = (surface.flags & kSurfaceFlagMipmapped) != 0;
        const int depthOrSlices = std::max(1, surface.depth);
        const int mips = mipmapped ? MaxMipCount(surface.width, surface.height, surface.dim == kTexDim3D ? depthOrSlices : 1) : 1;
        // The level count the storage call reports goes into the record, where CopyTextureElement
        // checks its levels against it.
        texture->mipCount = m_Api.TextureStorage(texture->name, surface.dim, formatRow, mips, surface.width, surface.height, depthOrSlices);
        texture->width = surface.width;
        texture->height = surface.height;
        texture->depth = surface.dim == kTexDimCube ? 6 : depthOrSlices;
        texture->dimension = surface.dim;
        if (surface.dim == kTexDim2D)
        {
            m_Api.SetTextureParameters(kTexDim2D, 1, 1, 0, false, 2, 0.0f, 1);
            // The second call differs from the first only in the shadow mode, 0 in place of 2. It
            // is limited to single-sampled depth textures that asked for comparison.
            if (depth && (surface.flags & kSurfaceFlagShadowCompare) != 0 && surface.samples < 2)
                m_Api.SetTextureParameters(kTexDim2D, 1, 1, 0, false, 0, 0.0f, 1);
        }
        return true;
    }
    if (surface.renderbuffer == 0)
        surface.renderbuffer = m_Api.CreateRenderbuffer(surface.samples, formatRow, surface.width, surface.height);
    const GraphicsCapsGLES& caps = m_Api.CapsGL();
    // A device without a packed depth and stencil format needs a second renderbuffer for stencil,
    // with the same size and sample count so that both fit one framebuffer.
    if (surface.stencilRenderbuffer == 0 && !caps.isDepthCubeMapUnusable && !caps.hasPackedDepthStencil &&
        (tables.FormatRow(formatRow).flags & kGLFormatStencil) != 0)
        surface.stencilRenderbuffer = m_Api.CreateRenderbuffer(surface.samples, 32, surface.width, surface.height);
    return surface.renderbuffer != 0;
}

// Releases a surface's share of its GL objects. Only the last user deletes them; the others drop
// just their own texture record. Afterwards the count pointer is null, so a repeated call does no
// more than forget the record.
void GfxDeviceGLES::DestroySurfaceObjects(RenderSurfaceGLES& surface)
{
    // Without a count, CreateSurfaceObjects made nothing for this surface, or its share was
    // already given up, so no GL object is deleted.
    if (surface.referenceCount == nullptr)
    {
        ForgetTexture(surface.textureID);
        return;
    }
    if (--*surface.referenceCount > 0)
    {
        // An alias still uses the GL objects: only this ID goes.
        ForgetTexture(surface.textureID);
        surface.referenceCount = nullptr;
        return;
    }
    delete surface.referenceCount;
    surface.referenceCount = nullptr;
    // Deletes the GL texture as well as the record, unlike ForgetTexture on the alias path above.
    DeleteTexture(surface.textureID);
    if (surface.renderbuffer != 0)
        m_Api.DeleteRenderbuffer(surface.renderbuffer);
    if (surface.stencilRenderbuffer != 0)
        m_Api.DeleteRenderbuffer(surface.stencilRenderbuffer);
    surface.renderbuffer = surface.stencilRenderbuffer = 0;
}

// Registers a further user of a surface's GL objects. The surface must already be a copy of the
// original that carries its count pointer. Afterwards both texture IDs have their own record with
// the same GL name, and either can be destroyed first.
void GfxDeviceGLES::AliasRenderSurface(RenderSurfaceBase* surface, TextureID previousID)
{
    if (surface == nullptr)
        return;
    RenderSurfaceGLES& gl = *static_cast<RenderSurfaceGLES*>(surface);
    if (gl.referenceCount != nullptr)
        ++*gl.referenceCount;
    // The count above is raised even if there is no texture to alias, as with renderbuffers, which
    // are shared through the surface's own fields.
    const GLESTexture* original = FindTexture(previousID);
    if (!surface->textureID.IsValid() || original == nullptr || surface->textureID == previousID)
        return;
    const GLESTexture copy = *original;
    // A record already kept under the new ID is dropped first. The new one is made without
    // generating a GL name, since the copied record brings the shared name and would overwrite a
    // generated one.
    ForgetTexture(surface->textureID);
    *FindOrCreateTexture(surface->textureID, copy.dimension, false) = copy;
}
