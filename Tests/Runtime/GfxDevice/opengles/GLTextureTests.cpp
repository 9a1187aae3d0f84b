// Texture storage, uploads, copies, sparse textures and samplers.
#include "Runtime/GfxDevice/opengles/GLCallRecorderGLES.h"
#include "Tests/common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/GLTestSupport.h"

namespace
{
using GLTextures = GLTest;

// A 256x256 chain has nine mips, and the levels smaller than the format's smallest size s are
// dropped: the count is mipCount minus log2(s). With s = 4 that is 9 - 2 = 7, with s = 16 it is 9
// - 4 = 5. The last two rows fix the lower end: a texture with mips keeps at least one level (2 -
// 2 would give 0), and zero mips stay zero.
TEST(GLTextureLevels, ImmutableLevelsLeaveOutMipsBelowTheSmallestSize)
{
    struct Case
    {
        uint32_t row;
        uint32_t flags;
        int dimension, mipCount, expected;
    };
    const uint32_t etc = kGLFormatCompressed | kGLFormatMinMip4;
    const Case cases[] = {
        {57, etc, 2, 9, 7},  // ETC2, s = 4
        {47, 1, 2, 9, 6},    // PVRTC 4 bpp 2D, s = 8
        {47, 1, 4, 9, 5},    // PVRTC 4 bpp cube, s = 16
        {45, 1, 2, 9, 5},    // PVRTC 2 bpp, s = 16
        {3, 0, 2, 9, 9},
        {3, 0, 2, 1, 1},
        {57, etc, 2, 2, 1},  // fewer mips than the 4x4 chain needs
        {57, etc, 2, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GLImmutableLevelCount(c.row, c.flags, c.dimension, c.mipCount)) << "row " << c.row;
}

// TextureStorage returns the number of levels it really made, here 7 of the 9 asked for. A second
// call for the same texture must return the same count without allocating, because GL refuses to
// respecify immutable storage.
TEST_F(GLTextures, ETC2StorageIsMadeOnceForItsLevels)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    GLuint texture = gl.layer.GenTexture();
    GLCallRecorder recorder;
    recorder.Attach(gl.layer);
    EXPECT_EQ(7, gl.layer.TextureStorage(texture, 2, 57, 9, 256, 256, 1));
    const std::vector<GLRecordedCall> storage = recorder.CallsTo("glTexStorage2D");
    ASSERT_EQ(1u, storage.size()) << recorder.Describe();
    // Recorded arguments count from 0 in the order of glTexStorage2D(target, levels,
    // internalformat, width, height), so 1 is the level count and 2 the internal format.
    EXPECT_EQ(7, storage[0].Int(1));
    EXPECT_EQ(0x9274, storage[0].Int(2));

    recorder.Clear();
    EXPECT_EQ(7, gl.layer.TextureStorage(texture, 2, 57, 9, 256, 256, 1));
    EXPECT_EQ(0u, recorder.Count("glTexStorage2D")) << "immutable storage is left as it is";
    recorder.Detach();
    EXPECT_EQ(0, gl.layer.GetInteger(GL_TEXTURE_BINDING_2D)) << "the unit's binding comes back";
    gl.layer.DeleteTexture(texture);
    EXPECT_TRUE(TakeGLErrors(gl.layer).empty());
}

// Five levels are asked for but a single glTexImage2D is expected: level zero is allocated and
// glGenerateMipmap makes the rest of the chain. OpenGL ES 2.0 wants the internal format to equal
// the external one, which is why arguments 2 and 6 must both be GL_RGBA. Argument 8 is the data
// pointer, null for a texture that is only allocated.
TEST_F(GLTextures, Level1TexturesWithoutImmutableStorageAllocateLevelZeroAndMips)
{
    TestGLLayer gl(kGfxLevelES2);
    ASSERT_TRUE(gl.initialized);
    ASSERT_FALSE(gl.caps.gles.hasTextureStorage);
    GLCallRecorder recorder;
    recorder.Attach(gl.layer);
    GLuint texture = gl.layer.CreateTexture(2, 3, 5, 16, 16, 1);
    const std::vector<GLRecordedCall> images = recorder.CallsTo("glTexImage2D");
    ASSERT_EQ(1u, images.size()) << recorder.Describe();
    EXPECT_EQ(GL_RGBA, images[0].Int(2)) << "the external format at level 1";
    EXPECT_EQ(GL_RGBA, images[0].Int(6));
    EXPECT_EQ(GL_UNSIGNED_BYTE, images[0].Int(7));
    EXPECT_EQ(0, images[0].Int(8));
    EXPECT_EQ(1u, recorder.Count("glGenerateMipmap"));
    recorder.Detach();
    gl.layer.DeleteTexture(texture);
    EXPECT_TRUE(TakeGLErrors(gl.layer).empty());
}

GLint s_TileSize = 256;
// One entry per page commitment, its nine values in the argument order of the call: target, level,
// x, y, z, width, height, depth, commit.
std::vector<std::array<int64_t, 9>> s_Commitments;

void GL_APIENTRY FakeInternalformativ(GLenum, GLenum, GLenum, GLsizei, GLint* value) { *value = s_TileSize; }
// Any texture parameter asked for reads as 3; the test below gets this back as the number of
// levels that are tiled one by one.
void GL_APIENTRY FakeGetTexParameteriv(GLenum, GLenum, GLint* value) { *value = 3; }
void GL_APIENTRY FakeTexParameteri(GLenum, GLenum, GLint) {}
void GL_APIENTRY FakeTexStorage2D(GLenum, GLsizei, GLenum, GLsizei, GLsizei) {}
void GL_APIENTRY FakeTexPageCommitment(GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei w, GLsizei h, GLsizei d, GLboolean commit)
{
    s_Commitments.push_back({target, level, x, y, z, w, h, d, commit});
}

// With 256-texel tiles a width of 1000 leaves a remainder of 232 and is refused, while 1024 is
// exactly four tiles.
TEST_F(GLTextures, SparseTexturesMustBeMultiplesOfTheTileSize)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    gl.caps.gles.hasSparseTexture = true; // Mesa has no sparse textures: the driver side is stood in
    GLFunctionsGLES& api = gl.layer.MutableApi();
    api.glGetInternalformativ = &FakeInternalformativ;
    api.glGetTexParameteriv = &FakeGetTexParameteriv;
    api.glTexParameteri = &FakeTexParameteri;
    api.glTexStorage2D = &FakeTexStorage2D;
    api.glTexPageCommitment = &FakeTexPageCommitment;
    // The list is a global that outlives the test, so it is emptied before use or a repeated run
    // would count old entries.
    s_Commitments.clear();

    GLint tileWidth = 0, tileHeight = 0, levels = 0;
    {
        LogCapture log;
        EXPECT_FALSE(gl.layer.CreateSparseTexture(2, 3, 5, 1000, 1024, tileWidth, tileHeight, levels));
        EXPECT_TRUE(log.Contains("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is "
                                 "256x256; trying to create texture of size 1000x1024"));
    }
    EXPECT_TRUE(gl.layer.CreateSparseTexture(2, 3, 5, 1024, 1024, tileWidth, tileHeight, levels));
    EXPECT_EQ(3, levels);
    ASSERT_EQ(1u, s_Commitments.size()) << "the mip tail is committed at once";
    // Levels 0 to 2 measure 1024, 512 and 256 and are tiled. Level 3 measures 1024 >> 3 = 128,
    // less than a tile, so the tail starts there and one call commits it.
    const std::array<int64_t, 9> tail = {GL_TEXTURE_2D, 3, 0, 0, 0, 128, 128, 1, GL_TRUE};
    EXPECT_EQ(tail, s_Commitments[0]);
}

// One entry per copy. Index 2 is the source level, 5 the source layer, 8 the destination level and
// 12 the width.
std::vector<std::array<int64_t, 15>> s_Copies;

void GL_APIENTRY RecordCopy(GLuint sn, GLenum st, GLint sl, GLint sx, GLint sy, GLint sz, GLuint dn, GLenum dt, GLint dl, GLint dx,
                            GLint dy, GLint dz, GLsizei w, GLsizei h, GLsizei d)
{
    s_Copies.push_back({sn, st, sl, sx, sy, sz, dn, dt, dl, dx, dy, dz, w, h, d});
}

// Six layers of two mips make 6 * 2 = 12 copies, with the mips of a layer following each other:
// entry 1 is layer 0, mip 1, and entry 11 is layer 5, mip 1. The destination starts at mip 1, so
// source mip 1 goes to 1 + 1 = 2.
TEST_F(GLTextures, CopyingLayersAndMipsCopiesEachAtItsSize)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    ASSERT_TRUE(gl.caps.gles.hasCopyImage);
    gl.layer.MutableApi().glCopyImageSubData = &RecordCopy;
    s_Copies.clear();
    EXPECT_TRUE(gl.layer.CopyTexture(11, 4, 0, 0, 0, 0, 12, 4, 0, 1, 0, 0, 6, 2, 8, 8, 1));
    ASSERT_EQ(12u, s_Copies.size());
    EXPECT_EQ(8, s_Copies[0][12]);
    EXPECT_EQ(4, s_Copies[1][12]) << "the second mip at half size";
    EXPECT_EQ(1, s_Copies[1][2]);
    EXPECT_EQ(2, s_Copies[1][8]) << "destination mip offset plus the mip";
    EXPECT_EQ(5, s_Copies[11][5]) << "the sixth face";
    // Without the copy entry point the layer reports failure, so that a caller can tell nothing
    // was copied; the count stays at 12.
    gl.caps.gles.hasCopyImage = false;
    EXPECT_FALSE(gl.layer.CopyTexture(11, 4, 0, 0, 0, 0, 12, 4, 0, 0, 0, 0, 1, 1, 8, 8, 1));
    EXPECT_EQ(12u, s_Copies.size());
}

// A minification filter that reads mips makes a texture without a mip chain incomplete in GL, so
// the sampler must ask for plain GL_LINEAR. Anisotropy is checked only if it was set, since a
// driver may lack it.
TEST_F(GLTextures, TrilinearSamplersWithoutMipsFilterBilinearly)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    GLCallRecorder recorder;
    recorder.Attach(gl.layer);
    GLuint sampler = gl.layer.CreateSampler(2, 1, 4);
    // Without this flag the test would pass when the loop saw no filter call at all.
    bool sawMinFilter = false;
    for (const GLRecordedCall& call : recorder.CallsTo("glSamplerParameteri"))
    {
        if (call.Int(1) == GL_TEXTURE_MIN_FILTER)
        {
            sawMinFilter = true;
            EXPECT_EQ(GL_LINEAR, call.Int(2));
        }
        else if (call.Int(1) == GL_TEXTURE_MAX_ANISOTROPY_EXT)
        {
            EXPECT_EQ(4, call.Int(2));
        }
    }
    EXPECT_TRUE(sawMinFilter);
    recorder.Detach();
    gl.layer.DeleteSampler(sampler);
    // DeleteSampler overwrites the caller's variable with the dead name, so a stale name cannot be
    // used by accident.
    EXPECT_EQ(kGLDeadName, sampler);
    EXPECT_TRUE(TakeGLErrors(gl.layer).empty());
}

// A 2x1 texture is filled and its right texel alone is then replaced through a region upload at x
// = 1. The first texel must keep its bytes, which shows that the offset was honoured and the rest
// left alone.
TEST_F(GLTextures, AnUploadedTextureSamplesItsTexels)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    GLuint texture = gl.layer.CreateTexture(2, 3, 1, 2, 1, 1);
    const uint8_t texels[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    gl.layer.UploadTexture(texture, 2, 0, 3, 0, 2, 1, 1, sizeof(texels), texels);
    const uint8_t patch[4] = {1, 2, 3, 4};
    gl.layer.UploadTextureRegion(texture, 2, 3, 0, 1, 0, 0, 1, 1, 1, sizeof(patch), patch);
    FramebufferHandleGLES framebuffer = gl.layer.CreateFramebuffer();
    gl.layer.BindFramebuffer(1, framebuffer);
    // The texture becomes the colour attachment of the read framebuffer because OpenGL ES has no
    // call to read a texture's texels back directly.
    gl.layer.Api().glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const std::array<uint8_t, 4> first = {10, 20, 30, 40};
    const std::array<uint8_t, 4> second = {1, 2, 3, 4};
    EXPECT_EQ(first, ReadPixelRGBA(gl.layer, 0, 0));
    EXPECT_EQ(second, ReadPixelRGBA(gl.layer, 1, 0));
    gl.layer.DeleteFramebuffer(framebuffer, FramebufferHandleGLES{0, kGLAnyNativeContext});
    gl.layer.DeleteTexture(texture);
    EXPECT_TRUE(TakeGLErrors(gl.layer).empty());
}
} // namespace
