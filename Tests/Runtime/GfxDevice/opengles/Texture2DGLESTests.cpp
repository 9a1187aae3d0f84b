// Textures of the engine uploaded through the OpenGL ES device as the main
// device, drawn and read back.
#include <array>
#include <vector>

#include "Runtime/GfxDevice/BuiltinTextures.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/textures/CubemapArray.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/TextureBuiltins.h"
#include "Runtime/textures/image/Image.h"
#include "Runtime/textures/image/ImageFiles.h"
#include "Tests/common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESTestSupport.h"

namespace
{
using RGBA = std::array<uint8_t, 4>;

RGBA Bytes(const ColorRGBA32& c) { return {c.r, c.g, c.b, c.a}; }

// Leaves the binding as it was: the device's state cache knows it.
GLint TextureParameter(const GLFunctionsGLES& gl, GLuint name, GLenum parameter)
{
    GLint bound = 0, value = -1;
    gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    gl.glBindTexture(GL_TEXTURE_2D, name);
    gl.glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return value;
}

GLint CompareMode(const GLFunctionsGLES& gl, GLuint name) { return TextureParameter(gl, name, GL_TEXTURE_COMPARE_MODE); }
} // namespace

class Texture2DGLESTest : public GLESMainDeviceTest
{
protected:
    void TearDown() override
    {
        for (Texture2D* texture : m_Textures)
            DestroyObject(texture);
        DestroyBuiltinTexturesForTests();
        GLESMainDeviceTest::TearDown();
    }
    Texture2D* NewTexture(int width, int height)
    {
        Texture2D* texture = NewTexture2D(4);
        m_Textures.push_back(texture);
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0));
        return texture;
    }
    std::vector<Texture2D*> m_Textures;
};

// Pixels set on a texture reach the GPU by Apply, sample in their places,
// and the drawn image read back into another texture holds them.
TEST_F(Texture2DGLESTest, PixelsAppliedToATextureAreDrawnAndReadBackIntoAnother)
{
    Texture2D* texture = NewTexture(2, 2);
    texture->SetPixel(0, 0, 0, ColorRGBAf(1, 0, 0, 1));
    texture->SetPixel(0, 1, 0, ColorRGBAf(0, 1, 0, 1));
    texture->SetPixel(0, 0, 1, ColorRGBAf(0, 0, 1, 1));
    texture->SetPixel(0, 1, 1, ColorRGBAf(1, 1, 1, 1));
    texture->SetName("Quadrants");
    texture->Apply(false, false);
    ASSERT_TRUE(texture->IsUploaded());
    const GLuint name = static_cast<GLuint>(reinterpret_cast<uintptr_t>(Device().GetNativeTexturePointer(texture->GetTextureID())));
    ASSERT_NE(0u, name);
    if (Device().Api().CapsGL().hasDebugLabel)
    {
        char label[32] = {};
        GLsizei length = 0;
        Device().Api().GetObjectLabel(7, name, sizeof(label), &length, label);
        EXPECT_STREQ("Quadrants", label);
    }

    Device().BeginFrame();
    DrawTexture(texture->GetTextureID());
    const RGBA red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, blue = {0, 0, 255, 255}, white = {255, 255, 255, 255};
    EXPECT_EQ(red, Pixel(2, 2));
    EXPECT_EQ(green, Pixel(kWidth - 2, 2));
    EXPECT_EQ(blue, Pixel(2, kHeight - 2));
    EXPECT_EQ(white, Pixel(kWidth - 2, kHeight - 2));

    Texture2D* copy = NewTexture(kWidth, kHeight);
    {
        LogCapture log;
        copy->ReadPixels(0, 0, 0, kWidth, kHeight, 0, 0, 0);
        EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
    }
    Device().EndFrame();
    std::vector<ColorRGBA32> pixels(kWidth * kHeight);
    copy->GetPixels32(0, pixels.data(), static_cast<int>(pixels.size()));
    EXPECT_EQ(red, Bytes(pixels[0]));
    EXPECT_EQ(green, Bytes(pixels[kWidth - 1]));
    EXPECT_EQ(blue, Bytes(pixels[(kHeight - 1) * kWidth]));
    EXPECT_EQ(white, Bytes(pixels[kHeight * kWidth - 1]));
}

// A PNG file's pixels, decoded into a texture (alpha first, so converted on
// the way up), drawn as a quad and read back where the picture puts them.
TEST_F(Texture2DGLESTest, APNGLoadedIntoATextureDrawsItsOwnPixels)
{
    // Rows bottom first, as the engine holds them: red, green / blue, white.
    const uint8_t picture[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    dynamic_array<uint8_t> png;
    ASSERT_TRUE(ConvertImageToPNGBuffer(ImageRef(2, 2, 8, kTexFormatRGBA32, const_cast<uint8_t*>(picture)), png));

    Texture2D* texture = NewTexture2D(4);
    m_Textures.push_back(texture);
    ASSERT_TRUE(LoadImageAndUpload(*texture, png.data(), png.size(), false, false));
    EXPECT_EQ(kTexFormatARGB32, texture->GetTextureFormat());
    ASSERT_TRUE(texture->IsUploaded());

    Device().BeginFrame();
    DrawTexture(texture->GetTextureID());
    const RGBA red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, blue = {0, 0, 255, 255}, white = {255, 255, 255, 255};
    EXPECT_EQ(red, Pixel(2, 2));
    EXPECT_EQ(green, Pixel(kWidth - 2, 2));
    EXPECT_EQ(blue, Pixel(2, kHeight - 2));
    EXPECT_EQ(white, Pixel(kWidth - 2, kHeight - 2));
    Device().EndFrame();
}

// The shadow sampling mode of a texture's settings reaches the GL texture:
// 0 compares depths, 1 samples them raw, 2 (not a shadow map) leaves the
// comparison as it is. Mesa's OpenGL ES 3 has the comparison without
// advertising the shadow-sampler extension the device looks for.
TEST_F(Texture2DGLESTest, ShadowSamplingModesSetTheDepthComparison)
{
    GetGraphicsCaps().gles.hasShadowSamplers = true;
    Texture2D* texture = NewTexture(2, 2);
    texture->Apply(false, false);
    const GLuint name = static_cast<GLuint>(reinterpret_cast<uintptr_t>(Device().GetNativeTexturePointer(texture->GetTextureID())));
    ASSERT_NE(0u, name);
    struct Step
    {
        int mode;
        GLint compare;
    };
    const Step steps[] = {{0, GL_COMPARE_REF_TO_TEXTURE}, {2, GL_COMPARE_REF_TO_TEXTURE}, {1, GL_NONE}, {2, GL_NONE}};
    for (const Step& step : steps)
    {
        ApplyTextureSettings(GLTextureSettings(), texture->GetTextureID(), kTexDim2D, false, 0, step.mode, false);
        EXPECT_EQ(step.compare, CompareMode(GL(), name)) << "mode " << step.mode;
    }
    EXPECT_EQ(GL_LEQUAL, TextureParameter(GL(), name, GL_TEXTURE_COMPARE_FUNC));
    // Without the capability nothing is set.
    GetGraphicsCaps().gles.hasShadowSamplers = false;
    ApplyTextureSettings(GLTextureSettings(), texture->GetTextureID(), kTexDim2D, false, 0, 0, false);
    EXPECT_EQ(GL_NONE, CompareMode(GL(), name));
}

// On Mesa the device has cube-map arrays, so the built-in textures include the
// default cube-map array: bound for dimension 6 and grey in every direction.
TEST_F(Texture2DGLESTest, TheDefaultCubeMapArraySamplesGreyEverywhere)
{
    if (!GetGraphicsCaps().supportsCubeArrayTextures)
        GTEST_SKIP() << "the context has no cube-map arrays";
    CreateBuiltinTextures();
    const CubemapArray* cubes = dynamic_cast<const CubemapArray*>(FindBuiltinTexture("NorvaDefaultCubeArray"));
    ASSERT_NE(cubes, nullptr);
    EXPECT_TRUE(cubes->IsUploaded());
    const TextureID id = GetDefaultTextureID(kTexDimCubeArray);
    EXPECT_EQ(id.m_ID, cubes->GetTextureID().m_ID);
    const char* const program = R"(#version 320 es
#ifdef VERTEX
in vec4 _glesVertex;
void main() { gl_Position = vec4(_glesVertex.xy, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
precision mediump samplerCubeArray;
out vec4 color;
uniform samplerCubeArray _Cubes;
void main()
{
    vec3 direction = gl_FragCoord.x < 16.0 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 0.0, -1.0);
    color = vec4(texture(_Cubes, vec4(direction, 0.0)).rgb, 1.0);
}
#endif
)";
    DrawTexture(id, program, kTexDimCubeArray);
    const RGBA grey = {128, 128, 128, 255};
    EXPECT_EQ(grey, Pixel(5, 5));
    EXPECT_EQ(grey, Pixel(kWidth - 5, kHeight - 5));
    EXPECT_TRUE(TakeGLErrors(Device().Api()).empty());
}
