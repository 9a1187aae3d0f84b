// Texture storage, uploads, copies, sampling parameters and sampler objects.
#include <algorithm>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLLayerGLES.h"

namespace
{
// Counts the levels of a full chain by halving the side until it reaches 1, that last level
// included: 16, 8, 4, 2, 1 gives 5. A side of 1 or less counts as one level.
int MipCountForSide(int side)
{
    int count = 1;
    while (side > 1)
    {
        side >>= 1;
        ++count;
    }
    return count;
}

bool IsArrayDimension(int dimension) { return dimension == 5 || dimension == 6; }

// Binds a texture on the active unit for the length of one operation and
// binds back what the unit held before, so callers see no change.
class ScopedTextureBinding
{
public:
    // The previous name and dimension come in by value, so they are read from the unit tables
    // before the body binds the new texture. Reading them after the bind could restore the
    // operation's own texture.
    ScopedTextureBinding(GLLayerGLES& api, GLuint texture, int dimension, GLuint previous, int previousDimension, bool restore)
        : m_Api(api), m_Previous(previous), m_PreviousDimension(previousDimension), m_Restore(restore)
    {
        m_Api.BindTexture(texture, dimension);
    }
    ~ScopedTextureBinding()
    {
        // Callers pass false when the active unit lies outside the tracked units; the earlier
        // binding is unknown then, and the operation's texture stays bound.
        if (m_Restore)
            m_Api.BindTexture(m_Previous, m_PreviousDimension);
    }

private:
    GLLayerGLES& m_Api;
    GLuint m_Previous;
    int m_PreviousDimension;
    bool m_Restore;
};

// The smallest filter value for a filter mode and mip state; trilinear
// filtering of a texture without mips has no GL value and samples bilinearly.
GLenum MinFilterValue(int filter, bool mipmapped)
{
    const GLenum value = GLMinFilter(filter, mipmapped);
    return value == kGLNoEquivalent ? GL_LINEAR : value;
}

// Side length of a mip level, at least 1: 100 shifted by 3 gives 12, while 5 shifted by 3 gives 0
// and is raised to 1. Non-square textures need this, since their short side reaches 1 before the
// chain ends.
GLint ShiftedSize(GLsizei size, int shift)
{
    if (shift < 0)
        shift = 0;
    return shift >= 31 ? 1 : std::max<GLint>(1, size >> shift);
}
} // namespace

// Cuts the chain where levels would get smaller than the format's smallest side. With 10 mips and
// a smallest side of 4, m is 3 and 10 + 1 - 3 leaves 8 levels, so a 512 texture ends at 4. No size
// is passed in: the sum takes mipCount as a chain that runs down to 1.
int GLImmutableLevelCount(uint32_t formatRow, uint32_t rowFlags, int dimension, int mipCount)
{
    if (mipCount < 2)
        return mipCount;
    int smallest;
    switch (formatRow)
    {
        case 45: case 46: case 49: case 50:
            smallest = 16;
            break;
        case 47: case 48: case 51: case 52:
            smallest = dimension == 2 ? 8 : 16;
            break;
        default:
            smallest = (rowFlags & kGLFormatMinMip4) != 0 ? 4 : 1;
            break;
    }
    const int m = MipCountForSide(smallest);
    // When more levels are cut than exist, the sum would be zero or less, so one level is kept: 3
    // mips with m at 5 would give -1.
    return m > mipCount ? 1 : mipCount + 1 - m;
}

GLuint GLLayerGLES::GenTexture()
{
    GLuint name = 0;
    m_Api.glGenTextures(1, &name);
    return name;
}

GLuint GLLayerGLES::CreateTexture(int dimension, uint32_t formatRow, int mipCount, GLsizei width, GLsizei height, GLsizei depth)
{
    const GLuint name = GenTexture();
    TextureStorage(name, dimension, formatRow, mipCount, width, height, depth);
    return name;
}

// Gives the texture storage without pixel data. Rows flagged immutable get all levels in one
// glTexStorage call; other rows get level 0 and leave the rest to glGenerateMipmap. The result is
// the level count and not a success flag, as the error paths return it too.
int GLLayerGLES::TextureStorage(GLuint texture, int dimension, uint32_t formatRow, int mipCount, GLsizei width, GLsizei height, GLsizei depth)
{
    const GLFormatRow& row = m_Tables->FormatRow(formatRow);
    const int levels = GLImmutableLevelCount(formatRow, row.flags, dimension, mipCount);
    const GLenum target = m_Tables->TextureTarget(dimension);
    if (target == kGLNoEquivalent || formatRow == 0 || formatRow >= kGLFormatRowCount)
    {
        ErrorString(Format("OpenGL: no texture storage for dimension %d and format row %u", dimension, formatRow));
        return levels;
    }
    const GraphicsCapsGLES& caps = CapsGL();
    const bool restore = m_ActiveUnit < kMaxTextureUnits;
    ScopedTextureBinding binding(*this, texture, dimension, restore ? m_UnitTextures[m_ActiveUnit] : 0,
                                 restore ? m_UnitDimensions[m_ActiveUnit] : 2, restore);

    if (caps.hasTextureStorage)
    {
        GLint immutable = 0;
        // Storage made by glTexStorage cannot be specified again; GL answers a second attempt with
        // an error. A texture that already has it is left as it is, parameters included.
        m_Api.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        if (immutable == 1)
            return levels;
    }

    // GL's default minifying filter expects mips, and a texture without them would count as
    // incomplete. These nearest filters stand until SetTextureParameters replaces them.
    m_Api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount > 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    m_Api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (caps.hasTextureMaxLevel)
    {
        m_Api.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        // The last level index is the count less one: 8 levels give 7. Without this limit GL would
        // expect the levels that GLImmutableLevelCount cut off and treat a mutable texture as
        // incomplete.
        m_Api.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
    }

    const bool volumetric = dimension == 3 || IsArrayDimension(dimension);
    if ((row.flags & kGLFormatImmutable) != 0)
    {
        if (volumetric)
            m_Api.glTexStorage3D(target, levels, row.internalFormat, width, height, depth);
        else
            m_Api.glTexStorage2D(target, levels, row.internalFormat, width, height);
        return levels;
    }

    const bool cube = dimension == 4;
    const int faces = cube ? 6 : 1;
    if ((row.flags & kGLFormatCompressed) != 0)
    {
        if (volumetric)
        {
            if (m_Api.glCompressedTexImage3D == nullptr)
            {
                ErrorString("OpenGL: compressed 3D and array textures need immutable storage on this driver");
                return levels;
            }
            m_Api.glCompressedTexImage3D(target, 0, row.internalFormat, width, height, depth, 0, 0, nullptr);
        }
        else
            for (int face = 0; face < faces; ++face)
                m_Api.glCompressedTexImage2D(cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target, 0, row.internalFormat,
                                             width, height, 0, 0, nullptr);
    }
    else
    {
        // ES 2.0 requires the internal format argument to equal the external format; the other
        // levels take the row's own internal format.
        const GLint internalArgument = static_cast<GLint>(GetLevel() == kGfxLevelES2 ? row.externalFormat : row.internalFormat);
        if (volumetric)
            m_Api.glTexImage3D(target, 0, internalArgument, width, height, depth, 0, row.externalFormat, row.type, nullptr);
        else
            for (int face = 0; face < faces; ++face)
                m_Api.glTexImage2D(cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target, 0, internalArgument, width, height,
                                   0, row.externalFormat, row.type, nullptr);
    }
    // Just level 0 has been specified so far. Its contents are undefined, so the point of
    // generating mips here is to give the remaining levels storage.
    if (mipCount >= 2)
        m_Api.glGenerateMipmap(target);
    return levels;
}

// Works on the texture already bound to the dimension's target, so the caller must bind it first.
// After a tile mismatch the tile sizes have been written but outSparseLevels has not; read that
// output after a true result.
bool GLLayerGLES::CreateSparseTexture(int dimension, uint32_t formatRow, int mipCount, GLsizei width, GLsizei height,
                                      GLint& outTileWidth, GLint& outTileHeight, GLint& outSparseLevels)
{
    const GLenum target = m_Tables->TextureTarget(dimension);
    if (!CapsGL().hasSparseTexture || target == kGLNoEquivalent || m_Api.glTexPageCommitment == nullptr)
    {
        ErrorString("OpenGL: sparse textures are not supported by this driver");
        return false;
    }
    const GLenum internalFormat = m_Tables->FormatRow(formatRow).internalFormat;
    outTileWidth = 0;
    outTileHeight = 0;
    m_Api.glGetInternalformativ(target, internalFormat, GL_VIRTUAL_PAGE_SIZE_X, 1, &outTileWidth);
    m_Api.glGetInternalformativ(target, internalFormat, GL_VIRTUAL_PAGE_SIZE_Y, 1, &outTileHeight);
    // A tile of 0 would divide by zero, so it fits nothing but a size of 0; -1 accepts any size.
    // Otherwise the side must be a whole number of tiles: with tiles of 128, 256 fits, while 300
    // leaves 44 and does not.
    const auto fits = [](GLint tile, GLsizei size) {
        if (tile == 0)
            return size == 0;
        return tile == -1 || size % tile == 0;
    };
    if (!fits(outTileWidth, width) || !fits(outTileHeight, height))
    {
        ErrorString(Format("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; trying to create texture of size %ix%i",
                           outTileWidth, outTileHeight, width, height));
        return false;
    }
    // The sparse flag has to be set before the storage call, as GL refuses to change it once the
    // texture is immutable.
    m_Api.glTexParameteri(target, GL_TEXTURE_SPARSE, 1);
    m_Api.glTexStorage2D(target, mipCount, internalFormat, width, height);
    outSparseLevels = 0;
    m_Api.glGetTexParameteriv(target, GL_NUM_SPARSE_LEVELS, &outSparseLevels);
    // Levels from outSparseLevels on form the mip tail, which is committed as one unit, so a
    // single call on its first level backs all of it. With 10 mips and 7 sparse levels, level 7
    // stands for 7 to 9, and a width of 1024 is passed as 8.
    if (outSparseLevels < mipCount)
        m_Api.glTexPageCommitment(target, outSparseLevels, 0, 0, 0, ShiftedSize(width, outSparseLevels),
                                  ShiftedSize(height, outSparseLevels), 1, GL_TRUE);
    return true;
}

// Commits or releases pages of the texture bound to the target, so the caller binds first. Offsets
// and sizes have to follow the tile size that CreateSparseTexture reported. Without the entry
// point the call does nothing and reports nothing.
void GLLayerGLES::CommitTexturePages(int dimension, GLint level, GLint x, GLint y, GLint z, GLsizei width, GLsizei height,
                                     GLsizei depth, bool commit)
{
    const GLenum target = m_Tables->TextureTarget(dimension);
    if (target == kGLNoEquivalent || m_Api.glTexPageCommitment == nullptr)
        return;
    m_Api.glTexPageCommitment(target, level, x, y, z, width, height, depth, commit ? GL_TRUE : GL_FALSE);
}

// Uploads one level of a face, a volume or a run of layers. Immutable textures accept sub-image
// calls alone; mutable ones other than arrays have the level specified again, which also works
// when it did not exist yet. faceOrLayer picks the face for dimension 4 and the z offset for
// arrays.
void GLLayerGLES::UploadTexture(GLuint texture, int dimension, int faceOrLayer, uint32_t formatRow, GLint level, GLsizei width,
                                GLsizei height, GLsizei depth, GLsizei dataSize, const void* data)
{
    const GLenum dimensionTarget = m_Tables->TextureTarget(dimension);
    if (dimensionTarget == kGLNoEquivalent || formatRow == 0 || formatRow >= kGLFormatRowCount)
    {
        ErrorString(Format("OpenGL: cannot upload a texture of dimension %d and format row %u", dimension, formatRow));
        return;
    }
    // The bind uses the cube target, but the upload needs a face target. The six are consecutive
    // values, so faceOrLayer must be 0 to 5.
    const GLenum target = dimension == 4 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(faceOrLayer) : dimensionTarget;
    const GLFormatRow& row = m_Tables->FormatRow(formatRow);
    const bool restore = m_ActiveUnit < kMaxTextureUnits;
    ScopedTextureBinding binding(*this, texture, dimension, restore ? m_UnitTextures[m_ActiveUnit] : 0,
                                 restore ? m_UnitDimensions[m_ActiveUnit] : 2, restore);

    const bool compressed = (row.flags & kGLFormatCompressed) != 0;
    const bool array = IsArrayDimension(dimension);
    if ((row.flags & kGLFormatImmutable) != 0)
    {
        if (compressed)
        {
            if (array)
                m_Api.glCompressedTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depth, row.internalFormat, dataSize, data);
            else
                m_Api.glCompressedTexSubImage2D(target, level, 0, 0, width, height, row.internalFormat, dataSize, data);
        }
        else if (array)
            m_Api.glTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depth, row.externalFormat, row.type, data);
        else if (dimension == 3)
            m_Api.glTexSubImage3D(target, level, 0, 0, 0, width, height, depth, row.externalFormat, row.type, data);
        else
            m_Api.glTexSubImage2D(target, level, 0, 0, width, height, row.externalFormat, row.type, data);
        return;
    }
    if (compressed)
    {
        // Specifying an array level again would replace all its layers, so layers go in through a
        // sub-image call, and TextureStorage must have run before.
        if (array)
            m_Api.glCompressedTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depth, row.internalFormat, dataSize, data);
        else if (dimension == 3 && m_Api.glCompressedTexImage3D != nullptr)
            m_Api.glCompressedTexImage3D(target, level, row.internalFormat, width, height, depth, 0, dataSize, data);
        else
            m_Api.glCompressedTexImage2D(target, level, row.internalFormat, width, height, 0, dataSize, data);
        return;
    }
    if (array)
        m_Api.glTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depth, row.externalFormat, row.type, data);
    else
    {
        const GLint internalArgument = static_cast<GLint>(GetLevel() == kGfxLevelES2 ? row.externalFormat : row.internalFormat);
        if (dimension == 3)
            m_Api.glTexImage3D(target, level, internalArgument, width, height, depth, 0, row.externalFormat, row.type, data);
        else
            m_Api.glTexImage2D(target, level, internalArgument, width, height, 0, row.externalFormat, row.type, data);
    }
}

// Replaces part of a level and allocates nothing, so the level must already have storage. For
// compressed rows GL wants whole blocks, except where the region reaches the edge of the level.
void GLLayerGLES::UploadTextureRegion(GLuint texture, int dimension, uint32_t formatRow, GLint level, GLint x, GLint y, GLint z,
                                      GLsizei width, GLsizei height, GLsizei depth, GLsizei dataSize, const void* data)
{
    const GLenum target = m_Tables->TextureTarget(dimension);
    if (target == kGLNoEquivalent || formatRow == 0 || formatRow >= kGLFormatRowCount)
    {
        ErrorString(Format("OpenGL: cannot upload a region of dimension %d and format row %u", dimension, formatRow));
        return;
    }
    const GLFormatRow& row = m_Tables->FormatRow(formatRow);
    const bool restore = m_ActiveUnit < kMaxTextureUnits;
    ScopedTextureBinding binding(*this, texture, dimension, restore ? m_UnitTextures[m_ActiveUnit] : 0,
                                 restore ? m_UnitDimensions[m_ActiveUnit] : 2, restore);
    if ((row.flags & kGLFormatCompressed) != 0)
        m_Api.glCompressedTexSubImage2D(target, level, x, y, width, height, row.internalFormat, dataSize, data);
    else if (dimension == 3)
        m_Api.glTexSubImage3D(target, level, x, y, z, width, height, depth, row.externalFormat, row.type, data);
    else
        m_Api.glTexSubImage2D(target, level, x, y, width, height, row.externalFormat, row.type, data);
}

// Copies on the GPU by texture name, so no binding changes. False means nothing was copied and the
// caller needs another way; true means the calls were issued, as GL errors are not read here.
bool GLLayerGLES::CopyTexture(GLuint source, int sourceDimension, GLint sourceZ, GLint sourceMip, GLint sourceX, GLint sourceY,
                              GLuint destination, int destinationDimension, GLint destinationZ, GLint destinationMip,
                              GLint destinationX, GLint destinationY, int layerCount, int mipCount, GLsizei width, GLsizei height,
                              GLsizei depth)
{
    if (!CapsGL().hasCopyImage || m_Api.glCopyImageSubData == nullptr)
        return false;
    const GLenum sourceTarget = m_Tables->TextureTarget(sourceDimension);
    const GLenum destinationTarget = m_Tables->TextureTarget(destinationDimension);
    if (sourceTarget == kGLNoEquivalent || destinationTarget == kGLNoEquivalent)
        return false;
    for (int layer = 0; layer < layerCount; ++layer)
        for (int mip = 0; mip < mipCount; ++mip)
        {
            // Depth shrinks with the mip in a volume alone: 32 slices at mip 2 become 8. Array
            // layers keep their count at every level.
            const GLsizei copyDepth = destinationDimension == 3 ? ShiftedSize(depth, mip) : depth;
            m_Api.glCopyImageSubData(source, sourceTarget, sourceMip + mip, sourceX, sourceY, sourceZ + layer, destination,
                                     destinationTarget, destinationMip + mip, destinationX, destinationY, destinationZ + layer,
                                     ShiftedSize(width, mip), ShiftedSize(height, mip), copyDepth);
        }
    return true;
}

// Rebuilds the smaller levels from the base level's current contents, so it has to run after the
// last write to that level.
void GLLayerGLES::GenerateMipmaps(GLuint texture, int dimension)
{
    const GLenum target = m_Tables->TextureTarget(dimension);
    if (target == kGLNoEquivalent)
        return;
    const bool restore = m_ActiveUnit < kMaxTextureUnits;
    ScopedTextureBinding binding(*this, texture, dimension, restore ? m_UnitTextures[m_ActiveUnit] : 0,
                                 restore ? m_UnitDimensions[m_ActiveUnit] : 2, restore);
    m_Api.glGenerateMipmap(target);
}

// Writes to the texture bound to the target on the active unit. The translated target, wrap and
// filter are checked before the first GL call, so a bad one leaves the texture as it was instead
// of half changed.
void GLLayerGLES::SetTextureParameters(int dimension, int filter, int wrap, int anisotropy, bool mipmapped, int compareMode,
                                       float mipBias, int sRGBDecode)
{
    const GLenum target = m_Tables->TextureTarget(dimension);
    const GLenum wrapMode = GLWrapMode(wrap);
    const GLenum magFilter = GLMagFilter(filter);
    if (target == kGLNoEquivalent || wrapMode == kGLNoEquivalent || magFilter == kGLNoEquivalent)
    {
        ErrorString(Format("OpenGL: invalid texture parameters (dimension %d, filter %d, wrap %d)", dimension, filter, wrap));
        return;
    }
    const GraphicsCapsGLES& caps = CapsGL();
    m_Api.glTexParameteri(target, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrapMode));
    m_Api.glTexParameteri(target, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrapMode));
    if (caps.has3DTexture)
        m_Api.glTexParameteri(target, GL_TEXTURE_WRAP_R, static_cast<GLint>(wrapMode));
    m_Api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter));
    m_Api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(MinFilterValue(filter, mipmapped)));
    // Requests are capped at the driver's limit: 16 where 8 is the most sets 8. GL rejects values
    // below 1, so those are skipped and the earlier setting stays.
    if (anisotropy >= 1 && caps.hasAnisoFilter)
        m_Api.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                              static_cast<float>(std::min(anisotropy, m_Caps->maxAnisoLevel)));
    if (IsGfxLevelCore(GetLevel()))
        m_Api.glTexParameterf(target, GL_TEXTURE_LOD_BIAS, mipBias);
    if (caps.hasShadowSamplers)
    {
        // 0 turns depth comparison on with less-or-equal, 1 turns it off, and any other value
        // leaves the texture's current mode alone.
        if (compareMode == 0)
        {
            m_Api.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            m_Api.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        else if (compareMode == 1)
            m_Api.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    }
    if (caps.hasSRGBDecode)
    {
        const GLenum decode = GLSRGBDecode(sRGBDecode);
        if (decode != kGLNoEquivalent)
            m_Api.glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, static_cast<GLint>(decode));
    }
}

// The record lists the sources for red, green, blue and alpha in the order of names. ES has no
// single parameter for all four, so each is set by itself.
void GLLayerGLES::SetTextureSwizzle(int dimension, uint32_t swizzleCode)
{
    const GLenum target = m_Tables->TextureTarget(dimension);
    if (target == kGLNoEquivalent)
        return;
    const std::array<uint32_t, 4> record = GLSwizzleRecord(swizzleCode);
    const GLenum names[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B, GL_TEXTURE_SWIZZLE_A};
    for (int i = 0; i < 4; ++i)
        m_Api.glTexParameteri(target, names[i], static_cast<GLint>(record[i]));
}

// Returns 0 on bad arguments before a sampler is generated, and GL reads 0 as no sampler object.
// While a sampler is bound to a unit, its filter and wrap settings override those that
// SetTextureParameters gave the texture.
GLuint GLLayerGLES::CreateSampler(int filter, int wrap, int anisotropy)
{
    const GLenum wrapMode = GLWrapMode(wrap);
    const GLenum magFilter = GLMagFilter(filter);
    if (wrapMode == kGLNoEquivalent || magFilter == kGLNoEquivalent)
    {
        ErrorString(Format("OpenGL: invalid sampler (filter %d, wrap %d)", filter, wrap));
        return 0;
    }
    GLuint sampler = 0;
    m_Api.glGenSamplers(1, &sampler);
    m_Api.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrapMode));
    m_Api.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrapMode));
    if (CapsGL().has3DTexture)
        m_Api.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(wrapMode));
    m_Api.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter));
    // Mips are declared absent, so this sampler reads the base level even from a texture that has
    // more; a trilinear filter ends up as GL_LINEAR.
    m_Api.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(MinFilterValue(filter, false)));
    if (anisotropy > 0 && CapsGL().hasAnisoFilter)
        m_Api.glSamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, m_Caps->maxAnisoLevel));
    return sampler;
}
