#pragma once
// NorvaEngine.Shader, Material, Texture2D, Texture3D, ComputeBuffer,
// MeshFilter, Renderer and MeshRenderer: what a script needs to make its own
// textures, materials and buffers and to put a mesh of its own on screen.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Graphics.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace NorvaEngine
{
class ComputeBuffer;
class Mesh;

class Shader : public Object
{
public:
    // The shader of that name, or null when none is loaded.
    static Shader* Find(trx::String* name);
    // False for a shader that fell back to the engine's error shader.
    bool get_isSupported();
    // The shader-wide ID of a property name (-1 for null).
    static int32_t PropertyToID(trx::String* name);
};

class Material : public Object
{
public:
    // new Material(shader).
    void Construct(Shader* shader);
    // new Material(source): a copy of its shader, properties and keywords.
    void ConstructCopy(Material* source);
    int32_t get_passCount();
    Texture* get_mainTexture() { return GetTexture(trx::String::FromUtf8("_MainTex")); }
    // Properties by ID (Shader.PropertyToID); the members by name take the
    // name's ID first. An ID that names no property is logged by the
    // setters and reads as absent.
    void SetFloat(int32_t id, float value);
    void SetFloat(trx::String* name, float value) { SetFloat(Shader::PropertyToID(name), value); }
    void SetInt(trx::String* name, int32_t value) { SetFloat(name, float(value)); }
    void EnableKeyword(trx::String* keyword);
    void DisableKeyword(trx::String* keyword);
    Shader* get_shader();
    bool HasProperty(int32_t id);
    bool HasProperty(trx::String* name) { return HasProperty(Shader::PropertyToID(name)); }
    void SetTexture(int32_t id, Texture* texture);
    void SetTexture(trx::String* name, Texture* texture) { SetTexture(Shader::PropertyToID(name), texture); }
    Texture* GetTexture(int32_t id);
    Texture* GetTexture(trx::String* name) { return GetTexture(Shader::PropertyToID(name)); }
    void SetColor(int32_t id, Color value);
    void SetColor(trx::String* name, Color value) { SetColor(Shader::PropertyToID(name), value); }
    Color GetColor(int32_t id);
    Color GetColor(trx::String* name) { return GetColor(Shader::PropertyToID(name)); }
    void SetMatrix(int32_t id, Matrix4x4 value);
    void SetMatrix(trx::String* name, Matrix4x4 value) { SetMatrix(Shader::PropertyToID(name), value); }
    // The buffer's device handle (0 for null or a released buffer).
    void SetBuffer(int32_t id, ComputeBuffer* buffer);
    void SetBuffer(trx::String* name, ComputeBuffer* buffer) { SetBuffer(Shader::PropertyToID(name), buffer); }
    // Vectors are stored as colours.
    void SetVector(trx::String* name, Vector4 value) { SetColor(name, Color{value.x, value.y, value.z, value.w}); }
    Vector4 GetVector(trx::String* name);
    void CopyPropertiesFromMaterial(Material* source);
    // Makes the pass current for drawing; false (logged) for a pass the
    // shader does not have.
    bool SetPass(int32_t pass);
};

class Texture2D : public Texture
{
public:
    // The engine's own white texture.
    static Texture2D* get_whiteTexture();
    static constexpr int32_t kFormatARGB32 = 5;
    // new Texture2D(width, height, format, mipmaps[, linear]).
    void Construct(int32_t width, int32_t height, int32_t format, bool mipmaps) { Construct(width, height, format, mipmaps, false); }
    void Construct(int32_t width, int32_t height, int32_t format, bool mipmaps, bool linear);
    // Outside the image: wrapped with wrap mode 0 (repeat), clamped otherwise.
    void SetPixel(int32_t x, int32_t y, Color color);
    Color GetPixelBilinear(float u, float v);
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, trx::Array<Color>* colors, int32_t mipLevel);
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, trx::Array<Color>* colors)
    {
        SetPixels(x, y, blockWidth, blockHeight, colors, 0);
    }
    void SetPixels32(trx::Array<Color32>* colors, int32_t mipLevel);
    void SetPixels32(trx::Array<Color32>* colors) { SetPixels32(colors, 0); }
    trx::Array<Color>* GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t mipLevel);
    // The whole level; a level past the chain reads one (zero) colour and logs.
    trx::Array<Color>* GetPixels(int32_t mipLevel);
    trx::Array<Color>* GetPixels() { return GetPixels(0); }
    // Making it no longer readable is for good: later pixel calls raise.
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void Apply(bool updateMipmaps) { Apply(updateMipmaps, false); }
    void Apply() { Apply(true, false); }
};

class Texture3D : public Texture
{
public:
    // new Texture3D(width, height, depth, format, mipmaps): sizes are powers
    // of two.
    void Construct(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipmaps);
    void SetPixels(trx::Array<Color>* colors, int32_t mipLevel);
    void SetPixels(trx::Array<Color>* colors) { SetPixels(colors, 0); }
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void Apply() { Apply(true, false); }
};

// A device buffer for compute work and indirect draws, owned through
// nativeHandle (0 once released). Release it: a buffer that is only
// collected is reported and left to the device.
class ComputeBuffer : public trx::Object
{
public:
    trx::IntPtr nativeHandle;

    // new ComputeBuffer(count, stride[, type]): count above 0, stride not
    // negative.
    void Construct(int32_t count, int32_t stride, int32_t type);
    void Construct(int32_t count, int32_t stride) { Construct(count, stride, 0); }
    void Release() { Dispose(); }
    void Dispose();
    void Finalize() override;
    // Uploads as many whole elements as both the data and the buffer hold.
    void SetData(trx::ArrayBase* data);
    // Only append and counter buffers have a count to copy.
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, int32_t destinationOffset);

private:
    void DisposeImpl(bool disposing);
};

class MeshFilter : public Component
{
public:
    Mesh* get_sharedMesh();
    void set_sharedMesh(Mesh* mesh);
};

class Renderer : public Component
{
public:
    bool get_enabled();
    void set_enabled(bool enabled);
    bool get_isPartOfStaticBatch();
    trx::Array<Material*>* get_sharedMaterials();
    void set_sharedMaterials(trx::Array<Material*>* materials);
    void set_sharedMaterial(Material* material);
    Material* get_sharedMaterial();
    bool get_isVisible();
    void set_sortingLayerName(trx::String* name);
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t id);
    // The engine keeps the low 16 bits.
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t order);
};

class MeshRenderer : public Renderer
{
};

} // namespace NorvaEngine
