#pragma once
// NorvaEngine.Texture, RenderTexture, Graphics, GL, Gizmos and the render
// and quality settings: the textures a camera's image filters receive, the
// copies between them and drawing at once.
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace NorvaEngine
{
struct Matrix4x4;
struct RenderBuffer;
struct Vector2;
struct Vector3;

class Texture : public Object
{
public:
    // Sampling settings and size (members in Rendering.cpp).
    void set_filterMode(int32_t mode);
    void set_wrapMode(int32_t mode);
    void set_anisoLevel(int32_t level);
    int32_t get_wrapMode();
    Vector2 get_texelSize();
    int32_t get_width();
    int32_t get_height();
    // Only the kinds that can be resized take a new size.
    void set_width(int32_t width);
    void set_height(int32_t height);
};

// A render target: sized and formatted freely until its surfaces exist
// (members in Rendering.cpp).
class RenderTexture : public Texture
{
public:
    static constexpr int32_t kFormatDefault = 7;

    // new RenderTexture(width, height, depth, format).
    void Construct(int32_t width, int32_t height, int32_t depth, int32_t format);
    void Construct(int32_t width, int32_t height, int32_t depth) { Construct(width, height, depth, kFormatDefault); }
    // A texture of the engine's pool (null for an invalid anti-aliasing or a
    // camera-relative size with no current camera); a size below 1 is the
    // current camera's, divided by the negated value when negative.
    static RenderTexture* GetTemporary(int32_t width, int32_t height, int32_t depthBits, int32_t format, int32_t readWrite,
                                       int32_t antiAliasing);
    static RenderTexture* GetTemporary(int32_t width, int32_t height, int32_t depthBits = 0, int32_t format = kFormatDefault)
    {
        return GetTemporary(width, height, depthBits, format, 0, 1);
    }
    static void ReleaseTemporary(RenderTexture* texture);
    int32_t get_width();
    void set_width(int32_t width);
    int32_t get_height();
    void set_height(int32_t height);
    void set_depth(int32_t depthBits);
    // A cube of six square faces (refused once the texture is created).
    void set_isCubemap(bool cube);
    int32_t get_format();
    void set_format(int32_t format);
    // Null: the back buffer.
    static void set_active(RenderTexture* texture);
    // The surfaces, made on the device when needed; (0, none) for a
    // destroyed texture.
    RenderBuffer get_colorBuffer();
    RenderBuffer get_depthBuffer();
    void DiscardContents();
    void MarkRestoreExpected();
};

// The scene's fog, as the render settings store it.
class RenderSettings : public trx::Object
{
public:
    static int32_t get_fogMode();
    static float get_fogDensity();
    static float get_fogStartDistance();
    static float get_fogEndDistance();
};

// Editor drawing aids: the player draws none of them.
class Gizmos : public trx::Object
{
public:
    static void DrawLine(const Vector3& from, const Vector3& to);
    // Always the identity.
    static Matrix4x4 get_matrix();
    static void set_matrix(const Matrix4x4& matrix);
};

class QualitySettings : public trx::Object
{
public:
    // 1: linear.
    static int32_t get_activeColorSpace();
};

class Material;
class Mesh;
struct Color;
struct Matrix4x4;

class Graphics : public trx::Object
{
public:
    // Copies source into dest (null: the screen) through the built-in copy
    // shader.
    static void Blit(Texture* source, RenderTexture* dest);
    // Through pass `pass` of the material, or all its passes for -1.
    static void Blit(Texture* source, RenderTexture* dest, Material* material, int32_t pass = -1);
    // Every pass of the material as one quad into dest (null: the screen),
    // texture unit i sampling at the offsets' element i; the first offset is
    // the material's "_BlurOffsets".
    static void BlitMultiTap(Texture* source, RenderTexture* dest, Material* material, trx::Array<Vector2>* offsets);
    // The most instances one instanced mesh draw takes, read from the engine
    // once.
    static int32_t kMaxDrawMeshInstanceCount;
    static int32_t GetMaxDrawMeshInstanceCount();
    // With the pass the last Material.SetPass applied; every sub-mesh for -1.
    static void DrawMeshNow(Mesh* mesh, const Matrix4x4& matrix, int32_t materialIndex = -1);
    // Null (or a destroyed texture): the screen.
    static void SetRenderTarget(RenderTexture* texture, int32_t mipLevel = 0, int32_t face = -1, int32_t depthSlice = 0);
    static void SetRenderTarget(const RenderBuffer& color, const RenderBuffer& depth);
    static void SetRandomWriteTarget(int32_t index, class ComputeBuffer* buffer, bool preserveCounterValue = false);
    static void ClearRandomWriteTargets();
    // Draws with the counts the buffer holds at argsOffset.
    static void DrawProceduralIndirect(int32_t topology, class ComputeBuffer* bufferWithArgs, int32_t argsOffset = 0);
};

// Immediate-mode drawing on the device with the pass of the last
// Material.SetPass (members in Rendering.cpp).
class GL : public trx::Object
{
public:
    static constexpr int32_t LINES = 1;
    static constexpr int32_t TRIANGLES = 4;
    static constexpr int32_t TRIANGLE_STRIP = 5;
    static constexpr int32_t QUADS = 7;

    static void Vertex3(float x, float y, float z);
    static void TexCoord2(float x, float y);
    // Units above 3 are ignored.
    static void MultiTexCoord2(int32_t unit, float x, float y);
    static void Begin(int32_t mode);
    static void End();
    static void LoadOrtho();
    static void LoadIdentity();
    static void LoadProjectionMatrix(const Matrix4x4& matrix);
    // The view, world and projection matrices, 16 deep each.
    static void PushMatrix();
    static void PopMatrix();
    static void Clear(bool clearDepth, bool clearColor, const Color& color, float depth = 1.0f);
    // A null camera does nothing.
    static void ClearWithSkybox(bool clearDepth, class Camera* camera);
    // The projection as the device takes it.
    static Matrix4x4 GetGPUProjectionMatrix(const Matrix4x4& projection, bool renderIntoTexture);
};

// Marks an OnRenderImage method: the filter runs after the opaque objects.
class ImageEffectOpaque : public trx::Attribute
{
};
// Marks an OnRenderImage method: the filter turns a high-dynamic-range
// picture into a low-range one.
class ImageEffectTransformsToLDR : public trx::Attribute
{
};
} // namespace NorvaEngine
