/*
 * Carries out the script-visible rendering classes by handing their work to the engine through
 * NORVA_CHECKED_CALL, which picks a call by class and name. Apart from a few checks in
 * ComputeBuffer and Graphics, arguments reach the engine as given. Struct results are written by
 * the engine into a local that the method then returns, and object results are cast to the
 * declared class. RenderTexture must be created before its size and format are set, and
 * ComputeBuffer uses a handle of 0 to mark a buffer that has been released. RegisterRenderingApi
 * describes several of the classes to the script runtime.
 */
#include "Libraries/NorvaEngine/Rendering.h"

#include <algorithm>

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/RenderingCalls.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/ScriptingApi.h"

namespace NorvaEngine
{
// The static_cast makes no check at run time, so this relies on the call giving a Shader or null.
// A null stays null through the cast.
Shader* Shader::Find(trx::String* name)
{
    return static_cast<Shader*>(NORVA_CHECKED_CALL(Shader, Find)(name));
}

bool Shader::get_isSupported()
{
    return NORVA_CHECKED_CALL(Shader, get_isSupported)(this);
}

int32_t Shader::PropertyToID(trx::String* name)
{
    return NORVA_CHECKED_CALL(Shader, PropertyToID)(name);
}

// The second of the two constructors registered below: it starts from another material, where
// Construct starts from a shader.
void Material::ConstructCopy(Material* source)
{
    NORVA_CHECKED_CALL(Material, Internal_CreateWithMaterial)(this, source);
}

int32_t Material::get_passCount()
{
    return NORVA_CHECKED_CALL(Material, get_passCount)(this);
}

void Material::SetFloat(int32_t id, float value)
{
    NORVA_CHECKED_CALL(Material, SetFloat)(this, id, value);
}

void Material::EnableKeyword(trx::String* keyword)
{
    NORVA_CHECKED_CALL(Material, EnableKeyword)(this, keyword);
}

void Material::DisableKeyword(trx::String* keyword)
{
    NORVA_CHECKED_CALL(Material, DisableKeyword)(this, keyword);
}

// The call writes its answer through the reference argument and returns nothing. The other struct
// getters here work the same way: declare a local, let the call fill it, return it.
Vector2 Texture::get_texelSize()
{
    Vector2 size{};
    NORVA_CHECKED_CALL(Texture, INTERNAL_get_texelSize)(this, size);
    return size;
}

Texture2D* Texture2D::get_whiteTexture()
{
    return static_cast<Texture2D*>(NORVA_CHECKED_CALL(Texture2D, get_whiteTexture)());
}

void RenderTexture::DiscardContents()
{
    NORVA_CHECKED_CALL(RenderTexture, INTERNAL_CALL_DiscardContents)(this);
}

void RenderTexture::MarkRestoreExpected()
{
    NORVA_CHECKED_CALL(RenderTexture, INTERNAL_CALL_MarkRestoreExpected)(this);
}

Material* Renderer::get_sharedMaterial()
{
    return static_cast<Material*>(NORVA_CHECKED_CALL(Renderer, get_sharedMaterial)(this));
}

bool Renderer::get_isVisible()
{
    return NORVA_CHECKED_CALL(Renderer, get_isVisible)(this);
}

void Renderer::set_sortingLayerName(trx::String* name)
{
    NORVA_CHECKED_CALL(Renderer, set_sortingLayerName)(this, name);
}

void Material::Construct(Shader* shader)
{
    NORVA_CHECKED_CALL(Material, Internal_CreateWithShader)(this, shader);
}

Shader* Material::get_shader()
{
    return static_cast<Shader*>(NORVA_CHECKED_CALL(Material, get_shader)(this));
}

bool Material::HasProperty(int32_t id)
{
    return NORVA_CHECKED_CALL(Material, HasProperty)(this, id);
}

void Material::SetTexture(int32_t id, Texture* texture)
{
    NORVA_CHECKED_CALL(Material, SetTexture)(this, id, texture);
}

Texture* Material::GetTexture(int32_t id)
{
    return static_cast<Texture*>(NORVA_CHECKED_CALL(Material, GetTexture)(this, id));
}

// The colour arrives by value, so the engine call is given this method's own parameter. Methods
// here that take a struct by const reference make a local copy first to the same end.
void Material::SetColor(int32_t id, Color value)
{
    NORVA_CHECKED_CALL(Material, INTERNAL_CALL_SetColor)(this, id, value);
}

Color Material::GetColor(int32_t id)
{
    Color value{};
    NORVA_CHECKED_CALL(Material, INTERNAL_CALL_GetColor)(this, id, value);
    return value;
}

void Material::SetMatrix(int32_t id, Matrix4x4 value)
{
    NORVA_CHECKED_CALL(Material, INTERNAL_CALL_SetMatrix)(this, id, value);
}

void Material::SetBuffer(int32_t id, ComputeBuffer* buffer)
{
    NORVA_CHECKED_CALL(Material, SetBufferImpl)(this, id, buffer);
}

// Reads the property through the colour getter and takes r, g, b and a in order as the four
// components: a colour of (1, 2, 3, 4) gives the vector (1, 2, 3, 4). Nothing is clamped on this
// side, so components above 1 pass through.
Vector4 Material::GetVector(trx::String* name)
{
    const Color value = GetColor(name);
    return {value.r, value.g, value.b, value.a};
}

void Material::CopyPropertiesFromMaterial(Material* source)
{
    NORVA_CHECKED_CALL(Material, CopyPropertiesFromMaterial)(this, source);
}

bool Material::SetPass(int32_t pass)
{
    return NORVA_CHECKED_CALL(Material, SetPass)(this, pass);
}

void Texture::set_filterMode(int32_t mode)
{
    NORVA_CHECKED_CALL(Texture, set_filterMode)(this, mode);
}

void Texture::set_wrapMode(int32_t mode)
{
    NORVA_CHECKED_CALL(Texture, set_wrapMode)(this, mode);
}

void Texture::set_anisoLevel(int32_t level)
{
    NORVA_CHECKED_CALL(Texture, set_anisoLevel)(this, level);
}

int32_t Texture::get_wrapMode()
{
    return NORVA_CHECKED_CALL(Texture, get_wrapMode)(this);
}

// Raises whatever the value is. RenderTexture has a set_width of its own that does reach the
// engine, and its Construct depends on that one.
void Texture::set_width(int32_t)
{
    trx::RaiseException("System", "Exception", "This texture's width cannot be set.");
}

// Refuses in the same way as the width; RenderTexture::set_height is the one that takes effect.
void Texture::set_height(int32_t)
{
    trx::RaiseException("System", "Exception", "This texture's height cannot be set.");
}

int32_t Texture::get_width()
{
    return NORVA_CHECKED_CALL(Texture, get_width)(this);
}

int32_t Texture::get_height()
{
    return NORVA_CHECKED_CALL(Texture, get_height)(this);
}

void Texture2D::Construct(int32_t width, int32_t height, int32_t format, bool mipmaps, bool linear)
{
    // Scripts make textures of their own data: no device texture is handed in.
    NORVA_CHECKED_CALL(Texture2D, Internal_Create)(this, width, height, format, mipmaps, linear, nullptr);
}

void Texture2D::SetPixel(int32_t x, int32_t y, Color color)
{
    NORVA_CHECKED_CALL(Texture2D, INTERNAL_CALL_SetPixel)(this, x, y, color);
}

Color Texture2D::GetPixelBilinear(float u, float v)
{
    Color color{};
    NORVA_CHECKED_CALL(Texture2D, INTERNAL_CALL_GetPixelBilinear)(this, u, v, color);
    return color;
}

void Texture2D::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, trx::Array<Color>* colors, int32_t mipLevel)
{
    NORVA_CHECKED_CALL(Texture2D, SetPixels)(this, x, y, blockWidth, blockHeight, colors, mipLevel);
}

// Takes no block position or size, unlike SetPixels: the call behind it gets just the array and
// the mip level.
void Texture2D::SetPixels32(trx::Array<Color32>* colors, int32_t mipLevel)
{
    NORVA_CHECKED_CALL(Texture2D, SetAllPixels32)(this, colors, mipLevel);
}

// ClassOf runs before the engine call for the reason given in Renderer::get_sharedMaterials: the
// engine's result is read as an Array of Color, so that class must be described by then.
trx::Array<Color>* Texture2D::GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t mipLevel)
{
    (void)trx::ClassOf<trx::Array<Color>>();
    return static_cast<trx::Array<Color>*>(NORVA_CHECKED_CALL(Texture2D, GetPixels)(this, x, y, blockWidth, blockHeight, mipLevel));
}

// Reads a whole mip level by working out its size and calling the block form from corner (0, 0).
// Each level halves both sides, rounding down, with 1 as the least: a 256 by 64 texture at level 7
// gives 256 >> 7 = 2 and 64 >> 7 = 0, raised to 1, so the block is 2 by 1.
trx::Array<Color>* Texture2D::GetPixels(int32_t mipLevel)
{
    const int32_t width = get_width(), height = get_height();
    // The mask keeps the shift count within 0 to 31, because shifting a 32-bit value by a negative
    // count or by 32 and more is undefined in C++. Level 32 thus shifts by 0, and level -1 by 31.
    // Only the shift is masked; the engine still gets the level as the caller gave it.
    const int shift = mipLevel & 31;
    return GetPixels(0, 0, std::max(1, width >> shift), std::max(1, height >> shift), mipLevel);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    NORVA_CHECKED_CALL(Texture2D, Apply)(this, updateMipmaps, makeNoLongerReadable);
}

void Texture3D::Construct(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipmaps)
{
    NORVA_CHECKED_CALL(Texture3D, Internal_Create)(this, width, height, depth, format, mipmaps);
}

void Texture3D::SetPixels(trx::Array<Color>* colors, int32_t mipLevel)
{
    NORVA_CHECKED_CALL(Texture3D, SetPixels)(this, colors, mipLevel);
}

void Texture3D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    NORVA_CHECKED_CALL(Texture3D, Apply)(this, updateMipmaps, makeNoLongerReadable);
}

void RenderTexture::Construct(int32_t width, int32_t height, int32_t depth, int32_t format)
{
    // Creation comes first, since each setter below passes this object to a call that works on the
    // texture. Size, depth and format then go over one call at a time.
    NORVA_CHECKED_CALL(RenderTexture, Internal_CreateRenderTexture)(this);
    set_width(width);
    set_height(height);
    set_depth(depth);
    set_format(format);
    // The sRGB setting is no parameter of the constructor: it is true just when the active colour
    // space reads 1 at this moment. A later change of the colour space is not carried over from
    // here.
    NORVA_CHECKED_CALL(RenderTexture, Internal_SetSRGBReadWrite)(this, QualitySettings::get_activeColorSpace() == 1);
}

// The texture comes from the engine and not through Construct, so none of the steps there run, the
// colour space test included. The caller states readWrite instead.
RenderTexture* RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBits, int32_t format, int32_t readWrite,
                                           int32_t antiAliasing)
{
    return static_cast<RenderTexture*>(
        NORVA_CHECKED_CALL(RenderTexture, GetTemporary)(width, height, depthBits, format, readWrite, antiAliasing));
}

void RenderTexture::ReleaseTemporary(RenderTexture* texture)
{
    NORVA_CHECKED_CALL(RenderTexture, ReleaseTemporary)(texture);
}

// Uses a call of its own and not the one behind Texture::get_width, so a change to the base getter
// does not carry over to render textures.
int32_t RenderTexture::get_width()
{
    return NORVA_CHECKED_CALL(RenderTexture, Internal_GetWidth)(this);
}

void RenderTexture::set_width(int32_t width)
{
    NORVA_CHECKED_CALL(RenderTexture, Internal_SetWidth)(this, width);
}

int32_t RenderTexture::get_height()
{
    return NORVA_CHECKED_CALL(RenderTexture, Internal_GetHeight)(this);
}

void RenderTexture::set_height(int32_t height)
{
    NORVA_CHECKED_CALL(RenderTexture, Internal_SetHeight)(this, height);
}

void RenderTexture::set_depth(int32_t depthBits)
{
    NORVA_CHECKED_CALL(RenderTexture, set_depth)(this, depthBits);
}

void RenderTexture::set_isCubemap(bool cube)
{
    NORVA_CHECKED_CALL(RenderTexture, set_isCubemap)(this, cube);
}

int32_t RenderTexture::get_format()
{
    return NORVA_CHECKED_CALL(RenderTexture, get_format)(this);
}

void RenderTexture::set_format(int32_t format)
{
    NORVA_CHECKED_CALL(RenderTexture, set_format)(this, format);
}

// Static: the texture is an argument, and a null is handed on to the engine without a test.
void RenderTexture::set_active(RenderTexture* texture)
{
    NORVA_CHECKED_CALL(RenderTexture, set_active)(texture);
}

int32_t QualitySettings::get_activeColorSpace()
{
    return NORVA_CHECKED_CALL(QualitySettings, get_activeColorSpace)();
}

// The last argument is fixed at true, so callers of this method have no say in it.
void Graphics::Blit(Texture* source, RenderTexture* dest, Material* material, int32_t pass)
{
    NORVA_CHECKED_CALL(Graphics, Internal_BlitMaterial)(source, dest, material, pass, true);
}

void Graphics::BlitMultiTap(Texture* source, RenderTexture* dest, Material* material, trx::Array<Vector2>* offsets)
{
    NORVA_CHECKED_CALL(Graphics, Internal_BlitMultiTap)(source, dest, material, offsets);
}

// 0 stands for "not asked yet". Read the limit through GetMaxDrawMeshInstanceCount, because the
// field holds 0 until that has run.
int32_t Graphics::kMaxDrawMeshInstanceCount = 0;

// The engine's answer is stored and returned from then on without another call. An answer of 0
// would look the same as the unread state, so the next call would ask again.
int32_t Graphics::GetMaxDrawMeshInstanceCount()
{
    // What the class's static constructor reads, on first use.
    if (kMaxDrawMeshInstanceCount == 0)
        kMaxDrawMeshInstanceCount = NORVA_CHECKED_CALL(Graphics, Internal_GetMaxDrawMeshInstanceCount)();
    return kMaxDrawMeshInstanceCount;
}

void Graphics::DrawMeshNow(Mesh* mesh, const Matrix4x4& matrix, int32_t materialIndex)
{
    // The engine call is given this local and not the caller's matrix. Gizmos and GL take the same
    // step wherever a const reference comes in.
    const Matrix4x4 copy = matrix;
    NORVA_CHECKED_CALL(Graphics, INTERNAL_CALL_Internal_DrawMeshNow2)(mesh, copy, materialIndex);
}

// The result only refers to the surface: it is an instance ID and a pointer value, so returning or
// copying it copies no pixels and does not keep the texture alive.
RenderBuffer RenderTexture::get_colorBuffer()
{
    RenderBuffer buffer;
    NORVA_CHECKED_CALL(RenderTexture, GetColorBuffer)(this, buffer);
    return buffer;
}

RenderBuffer RenderTexture::get_depthBuffer()
{
    RenderBuffer buffer;
    NORVA_CHECKED_CALL(RenderTexture, GetDepthBuffer)(this, buffer);
    return buffer;
}

// Splits the texture into its colour and depth buffers and sets both with one call, so the mip
// level, face and slice apply to the pair.
void Graphics::SetRenderTarget(RenderTexture* texture, int32_t mipLevel, int32_t face, int32_t depthSlice)
{
    // The test goes through op_Implicit and not a plain null comparison. When it is false the null
    // target is set, and the return is needed because the lines below call methods on the texture.
    if (!NorvaEngine::Object::op_Implicit(texture))
    {
        NORVA_CHECKED_CALL(Graphics, Internal_SetNullRT)();
        return;
    }
    const RenderBuffer color = texture->get_colorBuffer();
    const RenderBuffer depth = texture->get_depthBuffer();
    NORVA_CHECKED_CALL(Graphics, Internal_SetRTSimple)(color, depth, mipLevel, face, depthSlice);
}

// Takes buffers the caller already holds; nothing here asks that both belong to one texture. Mip
// level 0, face -1 and slice 0 are fixed, so another level, face or slice needs the texture form
// above.
void Graphics::SetRenderTarget(const RenderBuffer& color, const RenderBuffer& depth)
{
    const RenderBuffer colorCopy = color, depthCopy = depth;
    NORVA_CHECKED_CALL(Graphics, Internal_SetRTSimple)(colorCopy, depthCopy, 0, -1, 0);
}

void Graphics::SetRandomWriteTarget(int32_t index, ComputeBuffer* buffer, bool preserveCounterValue)
{
    // Null has to be ruled out first, because the next test reads a field of the buffer.
    if (buffer == nullptr)
        trx::RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: uav");
    // A zero handle is what DisposeImpl leaves behind, so a buffer used after Dispose raises here
    // and does not reach the engine call.
    if (buffer->nativeHandle.m_value == 0)
        trx::RaiseException("System", "ObjectDisposedException", "Cannot access a disposed object.\nObject name: 'uav'.");
    NORVA_CHECKED_CALL(Graphics, Internal_SetRandomWriteTargetBuffer)(index, buffer, preserveCounterValue);
}

void Graphics::ClearRandomWriteTargets()
{
    NORVA_CHECKED_CALL(Graphics, ClearRandomWriteTargets)();
}

int32_t RenderSettings::get_fogMode()
{
    return NORVA_CHECKED_CALL(RenderSettings, get_fogMode)();
}

float RenderSettings::get_fogDensity()
{
    return NORVA_CHECKED_CALL(RenderSettings, get_fogDensity)();
}

float RenderSettings::get_fogStartDistance()
{
    return NORVA_CHECKED_CALL(RenderSettings, get_fogStartDistance)();
}

float RenderSettings::get_fogEndDistance()
{
    return NORVA_CHECKED_CALL(RenderSettings, get_fogEndDistance)();
}

void Gizmos::DrawLine(const Vector3& from, const Vector3& to)
{
    const Vector3 fromCopy = from, toCopy = to;
    NORVA_CHECKED_CALL(Gizmos, INTERNAL_CALL_DrawLine)(fromCopy, toCopy);
}

Matrix4x4 Gizmos::get_matrix()
{
    Matrix4x4 matrix{};
    NORVA_CHECKED_CALL(Gizmos, INTERNAL_get_matrix)(matrix);
    return matrix;
}

void Gizmos::set_matrix(const Matrix4x4& matrix)
{
    const Matrix4x4 copy = matrix;
    NORVA_CHECKED_CALL(Gizmos, INTERNAL_set_matrix)(copy);
}

// There is no vertex or instance count among the parameters: as in any indirect draw, the counts
// are in bufferWithArgs, starting at argsOffset.
void Graphics::DrawProceduralIndirect(int32_t topology, ComputeBuffer* bufferWithArgs, int32_t argsOffset)
{
    NORVA_CHECKED_CALL(Graphics, DrawProceduralIndirect)(topology, bufferWithArgs, argsOffset);
}

void GL::ClearWithSkybox(bool clearDepth, Camera* camera)
{
    // reinterpret_cast changes no address, so this holds only while the trx::Object part lies at
    // the very start of a camera object.
    NORVA_CHECKED_CALL(GL, ClearWithSkybox)(clearDepth, reinterpret_cast<trx::Object*>(camera));
}

// The projection goes in as a copy and the answer comes back in a separate matrix, so the caller's
// projection stays unchanged.
Matrix4x4 GL::GetGPUProjectionMatrix(const Matrix4x4& projection, bool renderIntoTexture)
{
    const Matrix4x4 copy = projection;
    Matrix4x4 result{};
    NORVA_CHECKED_CALL(GL, INTERNAL_CALL_GetGPUProjectionMatrix)(copy, renderIntoTexture, result);
    return result;
}

void GL::Vertex3(float x, float y, float z)
{
    NORVA_CHECKED_CALL(GL, Vertex3)(x, y, z);
}

void GL::TexCoord2(float x, float y)
{
    NORVA_CHECKED_CALL(GL, TexCoord2)(x, y);
}

void GL::MultiTexCoord2(int32_t unit, float x, float y)
{
    NORVA_CHECKED_CALL(GL, MultiTexCoord2)(unit, x, y);
}

// Begin, the vertex and coordinate calls and End are independent engine calls. No state is kept on
// this side, so pairing each Begin with an End is up to the caller.
void GL::Begin(int32_t mode)
{
    NORVA_CHECKED_CALL(GL, BeginInternal)(mode);
}

void GL::End()
{
    NORVA_CHECKED_CALL(GL, End)();
}

void GL::LoadOrtho()
{
    NORVA_CHECKED_CALL(GL, LoadOrtho)();
}

void GL::LoadIdentity()
{
    NORVA_CHECKED_CALL(GL, LoadIdentity)();
}

void GL::LoadProjectionMatrix(const Matrix4x4& matrix)
{
    const Matrix4x4 copy = matrix;
    NORVA_CHECKED_CALL(GL, INTERNAL_CALL_LoadProjectionMatrix)(copy);
}

// No depth is counted here. A path that leaves between this and its PopMatrix, by an early return
// or an exception, skips the pop, so callers must cover those paths too.
void GL::PushMatrix()
{
    NORVA_CHECKED_CALL(GL, PushMatrix)();
}

void GL::PopMatrix()
{
    NORVA_CHECKED_CALL(GL, PopMatrix)();
}

// The colour and depth values are passed along even when the flag for that part is false.
void GL::Clear(bool clearDepth, bool clearColor, const Color& color, float depth)
{
    const Color copy = color;
    NORVA_CHECKED_CALL(GL, INTERNAL_CALL_Internal_Clear)(clearDepth, clearColor, copy, depth);
}

void Mesh::Construct()
{
    NORVA_CHECKED_CALL(Mesh, Internal_Create)(this);
}

void Mesh::Clear(bool keepVertexLayout)
{
    NORVA_CHECKED_CALL(Mesh, Clear)(this, keepVertexLayout);
}

int32_t Mesh::get_vertexCount()
{
    return NORVA_CHECKED_CALL(Mesh, get_vertexCount)(this);
}

int32_t Mesh::get_subMeshCount()
{
    return NORVA_CHECKED_CALL(Mesh, get_subMeshCount)(this);
}

void Mesh::set_subMeshCount(int32_t count)
{
    NORVA_CHECKED_CALL(Mesh, set_subMeshCount)(this, count);
}

Bounds Mesh::get_bounds()
{
    Bounds bounds;
    NORVA_CHECKED_CALL(Mesh, INTERNAL_get_bounds)(this, bounds);
    return bounds;
}

void Mesh::set_bounds(Bounds bounds)
{
    NORVA_CHECKED_CALL(Mesh, INTERNAL_set_bounds)(this, bounds);
}

void Mesh::RecalculateBounds()
{
    NORVA_CHECKED_CALL(Mesh, RecalculateBounds)(this);
}

Mesh* MeshFilter::get_sharedMesh()
{
    return static_cast<Mesh*>(NORVA_CHECKED_CALL(MeshFilter, get_sharedMesh)(this));
}

// Both checks come before the engine call, so a refused buffer has created nothing. A count of 0
// is refused, while a stride of 0 passes: count 16 with stride 0 goes on to InitBuffer.
void ComputeBuffer::Construct(int32_t count, int32_t stride, int32_t type)
{
    if (count <= 0)
        trx::RaiseException("System", "ArgumentException", "Attempting to create a zero length compute buffer\nParameter name: count");
    if (stride < 0)
        trx::RaiseException("System", "ArgumentException", "Attempting to create a compute buffer with a negative stride\nParameter name: stride");
    // Cleared before the call and not after it, since clearing later would wipe out a handle
    // stored by InitBuffer. If the call raises before storing one, the 0 also keeps the finalizer
    // from warning.
    nativeHandle.m_value = 0;
    NORVA_CHECKED_CALL(ComputeBuffer, InitBuffer)(this, count, stride, type);
}

void ComputeBuffer::Dispose()
{
    // The handle is 0 afterwards, so the finalizer finds nothing to report.
    DisposeImpl(true);
}

// Passes false, so a buffer that is collected without being disposed gets a warning and no
// DestroyBuffer call.
void ComputeBuffer::Finalize()
{
    DisposeImpl(false);
}

// The shared end of Dispose and Finalize. With true, DestroyBuffer runs whatever the handle holds,
// so a second Dispose reaches it again with the handle at 0. With false, the handle only decides
// whether the warning is logged.
void ComputeBuffer::DisposeImpl(bool disposing)
{
    if (disposing)
        NORVA_CHECKED_CALL(ComputeBuffer, DestroyBuffer)(this);
    else if (nativeHandle.m_value != 0)
        Debug::LogWarning(trx::String::FromUtf8(
            "GarbageCollector disposing of ComputeBuffer. Please use ComputeBuffer.Release() or .Dispose() to manually release the buffer."));
    // Both paths end with 0, the mark that SetRandomWriteTarget tests for. It has to follow
    // DestroyBuffer, which is given the object and not a saved handle.
    nativeHandle.m_value = 0;
}

void ComputeBuffer::SetData(trx::ArrayBase* data)
{
    // Raised here because the line below reads the array's class and would dereference the null.
    if (data == nullptr)
        trx::RaiseNullReferenceException();
    // The element size is taken from the array's own class, so a caller cannot state one that
    // disagrees with the data: an array of int32_t gives 4.
    NORVA_CHECKED_CALL(ComputeBuffer, InternalSetData)(this, data, GetManagedArrayClassElementSize(data->GetClass()));
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, int32_t destinationOffset)
{
    NORVA_CHECKED_CALL(ComputeBuffer, CopyCount)(source, destination, destinationOffset);
}

void MeshFilter::set_sharedMesh(Mesh* mesh)
{
    NORVA_CHECKED_CALL(MeshFilter, set_sharedMesh)(this, mesh);
}

bool Renderer::get_enabled()
{
    return NORVA_CHECKED_CALL(Renderer, get_enabled)(this);
}

void Renderer::set_enabled(bool enabled)
{
    NORVA_CHECKED_CALL(Renderer, set_enabled)(this, enabled);
}

bool Renderer::get_isPartOfStaticBatch()
{
    return NORVA_CHECKED_CALL(Renderer, get_isPartOfStaticBatch)(this);
}

trx::Array<Material*>* Renderer::get_sharedMaterials()
{
    // Described first, so the engine makes the array as the Array it is read as.
    (void)trx::ClassOf<trx::Array<Material*>>();
    return static_cast<trx::Array<Material*>*>(NORVA_CHECKED_CALL(Renderer, get_sharedMaterials)(this));
}

void Renderer::set_sharedMaterials(trx::Array<Material*>* materials)
{
    NORVA_CHECKED_CALL(Renderer, set_sharedMaterials)(this, materials);
}

// The single material and the array go through separate engine calls, and this side keeps no copy
// of either that would have to be brought in line.
void Renderer::set_sharedMaterial(Material* material)
{
    NORVA_CHECKED_CALL(Renderer, set_sharedMaterial)(this, material);
}

// Neither the layer nor the order is cached by these methods, so each read is an engine call. Hold
// the value in a local when a loop needs it repeatedly.
int32_t Renderer::get_sortingLayerID()
{
    return NORVA_CHECKED_CALL(Renderer, get_sortingLayerID)(this);
}

void Renderer::set_sortingLayerID(int32_t id)
{
    NORVA_CHECKED_CALL(Renderer, set_sortingLayerID)(this, id);
}

int32_t Renderer::get_sortingOrder()
{
    return NORVA_CHECKED_CALL(Renderer, get_sortingOrder)(this);
}

void Renderer::set_sortingOrder(int32_t order)
{
    NORVA_CHECKED_CALL(Renderer, set_sortingOrder)(this, order);
}

// Each chain gives the image, namespace and class name, then whatever applies of parent, flags and
// members. The quoted names are the ones scripts see, so renaming a C++ method must leave its
// string alone.
void RegisterRenderingApi()
{
    using trx::RegisterClass;
    RegisterClass<Shader>(kNorvaEngineImageName, "NorvaEngine", "Shader").Parent<Object>().Flags(trx::kTypeSealed).Method("Find", &Shader::Find);
    // The two constructors have different C++ names, so they need no cast to tell them apart.
    RegisterClass<Material>(kNorvaEngineImageName, "NorvaEngine", "Material")
        .Parent<Object>()
        .Constructor(&Material::Construct)
        .Constructor(&Material::ConstructCopy);
    // Construct is overloaded, so each static_cast picks one form by its signature; a bare
    // &Texture2D::Construct would be ambiguous. ComputeBuffer below needs the same.
    RegisterClass<Texture2D>(kNorvaEngineImageName, "NorvaEngine", "Texture2D")
        .Parent<Texture>()
        .Flags(trx::kTypeSealed)
        .Constructor(static_cast<void (Texture2D::*)(int32_t, int32_t, int32_t, bool)>(&Texture2D::Construct))
        .Constructor(static_cast<void (Texture2D::*)(int32_t, int32_t, int32_t, bool, bool)>(&Texture2D::Construct));
    RegisterClass<Texture3D>(kNorvaEngineImageName, "NorvaEngine", "Texture3D")
        .Parent<Texture>()
        .Flags(trx::kTypeSealed)
        .Constructor(&Texture3D::Construct);
    RegisterClass<RenderSettings>(kNorvaEngineImageName, "NorvaEngine", "RenderSettings").Flags(trx::kTypeSealed);
    RegisterClass<Gizmos>(kNorvaEngineImageName, "NorvaEngine", "Gizmos").Flags(trx::kTypeSealed);
    RegisterClass<QualitySettings>(kNorvaEngineImageName, "NorvaEngine", "QualitySettings").Flags(trx::kTypeSealed);
    // The Finalizer entry belongs with Finalize above: it is there for buffers dropped without
    // Release or Dispose, which end in the warning.
    RegisterClass<ComputeBuffer>(kNorvaEngineImageName, "NorvaEngine", "ComputeBuffer")
        .Flags(trx::kTypeSealed)
        .Field("nativeHandle", &ComputeBuffer::nativeHandle, trx::kFieldPrivate)
        .Constructor(static_cast<void (ComputeBuffer::*)(int32_t, int32_t, int32_t)>(&ComputeBuffer::Construct))
        .Constructor(static_cast<void (ComputeBuffer::*)(int32_t, int32_t)>(&ComputeBuffer::Construct))
        .Method("Release", &ComputeBuffer::Release)
        .Method("Dispose", &ComputeBuffer::Dispose)
        .Method("SetData", &ComputeBuffer::SetData)
        .Finalizer();
    RegisterClass<MeshFilter>(kNorvaEngineImageName, "NorvaEngine", "MeshFilter").Parent<Component>().Flags(trx::kTypeSealed);
    RegisterClass<Renderer>(kNorvaEngineImageName, "NorvaEngine", "Renderer").Parent<Component>();
    // Renderer is named as the parent and is itself described just above, under Component.
    RegisterClass<MeshRenderer>(kNorvaEngineImageName, "NorvaEngine", "MeshRenderer").Parent<Renderer>();
}
} // namespace NorvaEngine
