// Native bodies of the drawing classes of RenderingCalls.h: scripts make
// textures, render textures, materials, meshes and compute buffers of their
// own, hand them to renderers and draw with them at once. Every size, index
// and count a script passes is checked here or by the engine operation
// before anything reaches the device.
#include <cmath>
#include <cstring>

#include "Libraries/NorvaEngine/RenderingCalls.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Object.h"
#include "Runtime/GfxDevice/BuiltinTextures.h"
#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/MatrixStack.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedArrays.h"
#include "Runtime/Managed/ManagedValueTypes.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/renderloop/ImageFilters.h"
#include "Runtime/camera/renderloop/Skybox.h"
#include "Runtime/camera/settings/RenderSettings.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/scripting/ScriptingSeam.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/MeshFilter.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/meshes/renderers/Renderer.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/Texture3D.h"

namespace
{
// Given to NewTexture2D and to AwakeAfterLoad for the objects scripts create here, so they all
// start up in the same mode.
constexpr int kCreatedFromCode = 4;

// What the last Material.SetPass applied, for GL and Graphics.DrawMeshNow
// to draw with: the material and the channels of its pass (none when the
// pass could not be applied).
struct CurrentPass
{
    // Kept as an ID and not as a pointer, so DrawMeshNow can look the material up again and notice
    // that it was destroyed after SetPass.
    InstanceID material = kInstanceIDNone;
    // Has a meaning while hasChannels is true; for a pass that could not be applied SetPass writes
    // 0 here.
    uint32_t channels = 0;
    bool hasChannels = false;
};
CurrentPass s_CurrentPass;

// The three stacks scripts push the device's matrices onto.
struct ScriptMatrixStacks
{
    // Pushed together and popped together, so the three stacks keep the same depth.
    MatrixStack view, world, projection;
};
ScriptMatrixStacks s_MatrixStacks;

// A property ID from a script: one Shader.PropertyToID can have given
// (a registered or built-in name); anything else names no property.
bool IsPropertyID(int32_t id)
{
    // -1 is what Shader_CUSTOM_PropertyToID returns for a null name. Any other number is judged by
    // the name it leads to.
    return id != -1 && std::strcmp(FastPropertyName(id).GetName(), "<noninit>") != 0;
}

// A pass that asks for soft vegetation is off while the quality level has
// it off: applying it would draw what the render loop leaves out.
bool IsPassDisabledNow(const Lumicode::Shader& runtime, int32_t pass)
{
    // A pass index counts within the active sub-shader. Where that sub-shader or the pass cannot
    // be found the answer is false, meaning "not switched off", and the caller goes on to its own
    // handling.
    const int32_t active = runtime.m_ActiveSubShader;
    if (active < 0 || active >= runtime.GetSubShaderCount())
        return false;
    const Lumicode::SubShader* subShader = runtime.GetSubShader(active);
    if (subShader == nullptr || pass < 0 || pass >= subShader->GetPassCount())
        return false;
    const Lumicode::Pass* applied = subShader->GetPass(pass);
    if (applied == nullptr || (applied->m_PassFlags & Lumicode::kPassFlagSoftVegetation) == 0)
        return false;
    // Missing quality settings count as soft vegetation being off, so such a pass is then not
    // applied.
    const QualitySettings* quality = GetQualitySettings();
    return quality == nullptr || !quality->GetCurrent().softVegetation;
}

// A setter's ID: false (logged) for one that names no property.
bool CheckedPropertyID(const Material& material, const char* member, int32_t id)
{
    // Setters come through here and log a bad ID, so a script can see why nothing changed.
    // HasProperty and the getters call IsPropertyID directly and answer with false, null or zeros
    // without a log entry.
    if (IsPropertyID(id))
        return true;
    ErrorStringObject(Format("Material.%s: %d is not a property ID of Shader.PropertyToID; nothing was set on material '%s'.", member, id,
                             material.GetName()),
                      material.GetInstanceID());
    return false;
}

// self must be a fresh wrapper of the expected managed class.
void CheckFreshWrapper(ScriptingObjectPtr self, const char* className)
{
    if (self == nullptr)
        RaiseArgumentNullException("self");
    // A wrapper stands for one engine object. Linking a second would cut the first off from its
    // script object, so a constructor that runs twice is stopped before anything is created.
    if (GetNativeObject(self) != nullptr)
        RaiseInvalidOperationException("This %s already has its engine object.", className);
}

// Pixel calls on a texture whose memory was given up raise, so a script
// never reads the zeros of a copy that is gone.
template<class TextureClass>
TextureClass& ReadableTextureOrThrow(ScriptingObjectPtr self)
{
    TextureClass& texture = NativeObjectOrThrow<TextureClass>(self);
    // Writes need the memory as much as reads do, so SetPixels and Apply pass through this check
    // along with GetPixels.
    if (!texture.IsReadable())
        RaiseNorvaException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
                            "readable in the Texture Import Settings.",
                            texture.GetName());
    return texture;
}

// The colours of a managed Color array; a null array is an empty one.
const ColorRGBAf* ColorsOf(ScriptingArrayPtr colors, int64_t& count, const char* what)
{
    count = GetManagedArrayLength(colors);
    // count is a result too: it is 0 whenever null is returned, so a caller can hand both on
    // together without a positive count ever going with a null pointer.
    if (count == 0)
        return nullptr;
    // The expected element size and the count go with the request, and what names the calling
    // member. Null means the elements could not be had in that form.
    const auto* values = static_cast<const ColorRGBAf*>(GetManagedArrayElements(colors, int32_t(sizeof(ColorRGBAf)), count, what));
    if (values == nullptr)
        count = 0;
    return values;
}

// Render texture sizes stay within what the device takes.
bool CheckRenderTextureSize(const RenderTexture& texture, const char* property, int32_t size)
{
    // Both ends are allowed: 1 and kMaxTextureSize pass, while 0 and negative sizes are logged and
    // refused.
    if (size >= 1 && size <= Texture2D::kMaxTextureSize)
        return true;
    ErrorStringObject(Format("RenderTexture %s %d is outside 1..%d", property, size, Texture2D::kMaxTextureSize), texture.GetInstanceID());
    return false;
}

// Depth bits as scripts give them, as the depth buffer kind.
int DepthKindOfBits(int32_t bits)
{
    // 0 and below give kind 0, 1 to 16 give kind 1 and anything larger kind 2, so 16 bits become 1
    // and 24 or 32 bits become 2.
    return bits <= 0 ? 0 : bits <= 16 ? 1 : 2;
}

} // namespace

ScriptingObjectPtr Shader_CUSTOM_Find(ScriptingStringPtr name)
{
    // A null name finds nothing and does not raise.
    if (name == nullptr)
        return nullptr;
    const std::string text = ManagedStringArg(name).ToUtf8();
    ScriptMapper* mapper = GetScriptMapper();
    // The script mapper is asked first. Collecting all loaded shaders costs more, so it is left
    // for names the mapper does not know.
    Shader* shader = mapper != nullptr ? mapper->FindShader(text) : nullptr;
    if (shader == nullptr)
    {
        // Shaders loaded with the scene or its assets are found by name too.
        dynamic_array<Object*> loaded(kMemTempAlloc);
        // The list lives in temporary memory and goes away with this block.
        FindObjectsOfType(TypeOf<Shader>(), loaded, true);
        for (Object* candidate : loaded)
        {
            // Names are compared exactly, case included, and the first match ends the search.
            if (candidate != nullptr && text == candidate->GetName())
            {
                shader = static_cast<Shader*>(candidate);
                break;
            }
        }
    }
    return GetManagedWrapper(shader);
}

bool Shader_CUSTOM_get_isSupported(ScriptingObjectPtr self)
{
    // A shader that had to fall back on the default runtime shader is reported as not supported.
    return !NativeObjectOrThrow<Shader>(self).IsOnDefaultRuntimeShader();
}

int32_t Shader_CUSTOM_PropertyToID(ScriptingStringPtr name)
{
    // -1 is the value IsPropertyID refuses, so a null name stays "no property" in each later call
    // that takes the ID.
    if (name == nullptr)
        return -1;
    return MakeFastPropertyName(ManagedStringArg(name).ToUtf8().c_str()).index;
}

void Material_CUSTOM_Internal_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    // The wrapper is checked first and linked last. Until the copy exists self stays unlinked, so
    // a missing source or a failed copy does not leave it tied to anything.
    CheckFreshWrapper(self, "Material");
    Material& original = NativeObjectOrThrow<Material>(source);
    Material* material = Material::CreateMaterialCopy(original, 0);
    if (material == nullptr)
        RaiseInvalidOperationException("Failed to copy material.");
    LinkManagedWrapper(self, material);
}

int32_t Material_CUSTOM_get_passCount(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Material>(self).GetPassCount();
}

void Material_CUSTOM_SetFloat(ScriptingObjectPtr self, int32_t id, float value)
{
    Material& material = NativeObjectOrThrow<Material>(self);
    if (CheckedPropertyID(material, "SetFloat", id))
        material.SetFloat(FastPropertyName(id), value);
}

void Material_CUSTOM_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Material& material = NativeObjectOrThrow<Material>(self);
    // A null keyword becomes empty text, so the material gets a string pointer in either case. The
    // temporary string lives until the call has returned.
    material.EnableKeyword(keyword != nullptr ? ManagedStringArg(keyword).ToUtf8().c_str() : "");
}

void Material_CUSTOM_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Material& material = NativeObjectOrThrow<Material>(self);
    material.DisableKeyword(keyword != nullptr ? ManagedStringArg(keyword).ToUtf8().c_str() : "");
}

void Texture_CUSTOM_INTERNAL_get_texelSize(ScriptingObjectPtr self, Vector2f& size)
{
    const Texture& texture = NativeObjectOrThrow<Texture>(self);
    // The y size can be negative; Graphics_CUSTOM_Internal_BlitMultiTap takes that as the sign of
    // an upside-down texture.
    size = Vector2f(texture.GetTexelSizeX(), texture.GetTexelSizeY());
}

ScriptingObjectPtr Texture2D_CUSTOM_get_whiteTexture()
{
    return GetManagedWrapper(GetBuiltinWhiteTexture());
}

void RenderTexture_CUSTOM_INTERNAL_CALL_DiscardContents(ScriptingObjectPtr self)
{
    NativeObjectOrThrow<RenderTexture>(self).DiscardContents(true, true);
}

void RenderTexture_CUSTOM_INTERNAL_CALL_MarkRestoreExpected(ScriptingObjectPtr self)
{
    NativeObjectOrThrow<RenderTexture>(self).MarkRestoreExpected();
}

ScriptingObjectPtr Renderer_CUSTOM_get_sharedMaterial(ScriptingObjectPtr self)
{
    Renderer& renderer = NativeObjectOrThrow<Renderer>(self);
    // A renderer can have no material slots at all, and then there is no slot 0 to read.
    if (renderer.GetMaterialCount() == 0)
        return nullptr;
    return GetManagedWrapper(static_cast<Material*>(renderer.GetMaterial(0)));
}

bool Renderer_CUSTOM_get_isVisible(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Renderer>(self).IsVisibleInScene();
}

void Renderer_CUSTOM_set_sortingLayerName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Renderer& renderer = NativeObjectOrThrow<Renderer>(self);
    // A null name is passed on as empty text.
    const std::string text = name != nullptr ? ManagedStringArg(name).ToUtf8() : std::string();
    renderer.SetSortingLayerName(LabelledString(text.c_str(), kMemString));
}

void Material_CUSTOM_Internal_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    CheckFreshWrapper(self, "Material");
    Shader* engineShader = static_cast<Shader*>(GetNativeObject(shader));
    // A null shader passes this test and goes on to CreateMaterial; an object of another type
    // raises.
    if (engineShader != nullptr && !engineShader->Is<Shader>())
        RaiseArgumentException("A material is made on a shader.");
    Material* material = Material::CreateMaterial(engineShader, 0);
    LinkManagedWrapper(self, material);
}

ScriptingObjectPtr Material_CUSTOM_get_shader(ScriptingObjectPtr self)
{
    return GetManagedWrapper(NativeObjectOrThrow<Material>(self).GetShader());
}

bool Material_CUSTOM_HasProperty(ScriptingObjectPtr self, int32_t id)
{
    Material& material = NativeObjectOrThrow<Material>(self);
    // The ID is checked before it is turned into a property name, so a made-up number gives false.
    return IsPropertyID(id) && material.HasProperty(FastPropertyName(id));
}

void Material_CUSTOM_SetTexture(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr texture)
{
    Material& material = NativeObjectOrThrow<Material>(self);
    if (!CheckedPropertyID(material, "SetTexture", id))
        return;
    Object* object = GetNativeObject(texture);
    // A null argument, or an object that is not a texture, is stored as a null texture. The call
    // still takes effect, so this is how a script removes a texture from a property.
    material.SetTexture(FastPropertyName(id), object != nullptr && object->Is<Texture>() ? static_cast<Texture*>(object) : nullptr);
}

ScriptingObjectPtr Material_CUSTOM_GetTexture(ScriptingObjectPtr self, int32_t id)
{
    Material& material = NativeObjectOrThrow<Material>(self);
    return IsPropertyID(id) ? GetManagedWrapper(material.GetTexture(FastPropertyName(id))) : nullptr;
}

void Material_CUSTOM_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, int32_t id, const NorvaEngine::Color& value)
{
    Material& material = NativeObjectOrThrow<Material>(self);
    if (CheckedPropertyID(material, "SetColor", id))
        material.SetColor(FastPropertyName(id), ColorRGBAf(value.r, value.g, value.b, value.a));
}

void Material_CUSTOM_INTERNAL_CALL_GetColor(ScriptingObjectPtr self, int32_t id, NorvaEngine::Color& value)
{
    Material& material = NativeObjectOrThrow<Material>(self);
    // Zeros are written before the ID is checked, so a bad ID gives transparent black and not what
    // the script's variable held before.
    value = {0.0f, 0.0f, 0.0f, 0.0f};
    if (!IsPropertyID(id))
        return;
    const ColorRGBAf color = material.GetColor(FastPropertyName(id));
    value = {color.r, color.g, color.b, color.a};
}

void Material_CUSTOM_INTERNAL_CALL_SetMatrix(ScriptingObjectPtr self, int32_t id, const Matrix4x4f& value)
{
    Material& material = NativeObjectOrThrow<Material>(self);
    if (CheckedPropertyID(material, "SetMatrix", id))
        material.SetMatrix(FastPropertyName(id), value);
}

void Material_CUSTOM_CopyPropertiesFromMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    Material& material = NativeObjectOrThrow<Material>(self);
    Object* object = GetNativeObject(source);
    // A missing source does not raise. The error is logged against the target material, whose
    // properties stay as they were.
    if (object == nullptr || !object->Is<Material>())
    {
        ErrorStringObject("Trying to copy properties from null material.", material.GetInstanceID());
        return;
    }
    material.CopyPropertiesFromMaterial(*static_cast<Material*>(object));
}

bool Material_CUSTOM_SetPass(ScriptingObjectPtr self, int32_t pass)
{
    Material& material = NativeObjectOrThrow<Material>(self);
    const int32_t passCount = material.GetPassCount();
    // Passes count from 0, so a material with two passes takes 0 and 1 and refuses 2. The message
    // gives the script both numbers.
    if (pass < 0 || pass >= passCount)
    {
        ErrorStringObject(Format("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.", pass, material.GetName(),
                                 passCount),
                          material.GetInstanceID());
        return false;
    }
    Shader* shader = material.GetShader();
    // Applying a pass needs the shader's runtime form and the global shader state. Without either
    // the call returns false and logs nothing.
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    GlobalShaderState* state = GetGlobalShaderState();
    if (runtime == nullptr || state == nullptr)
        return false;
    // The caller sees false, as for a pass that could not be applied, and should skip its drawing.
    if (IsPassDisabledNow(*runtime, pass))
        return false;
    // The returns above this line leave the record of the previous pass in place. From here on it
    // belongs to this material, even if the pass then fails; hasChannels tells the two outcomes
    // apart.
    s_CurrentPass.material = material.GetInstanceID();
    const uint32_t* channels = material.SetPass(pass, *state, runtime->m_ActiveSubShader);
    s_CurrentPass.hasChannels = channels != nullptr;
    // The channel mask is copied, so the record does not depend on how long the pointer returned
    // by SetPass stays good.
    s_CurrentPass.channels = channels != nullptr ? *channels : 0;
    return channels != nullptr;
}

void Texture_CUSTOM_set_filterMode(ScriptingObjectPtr self, int32_t mode)
{
    NativeObjectOrThrow<Texture>(self).SetFilterMode(mode);
}

void Texture_CUSTOM_set_wrapMode(ScriptingObjectPtr self, int32_t mode)
{
    NativeObjectOrThrow<Texture>(self).SetWrapMode(mode);
}

void Texture_CUSTOM_set_anisoLevel(ScriptingObjectPtr self, int32_t level)
{
    NativeObjectOrThrow<Texture>(self).SetAnisoLevel(level);
}

int32_t Texture_CUSTOM_get_wrapMode(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Texture>(self).GetSettings().m_WrapMode;
}

int32_t Texture_CUSTOM_get_width(ScriptingObjectPtr self)
{
    // Width and height are those of the stored data, the same values the pixel calls below use for
    // their bounds.
    return NativeObjectOrThrow<Texture>(self).GetDataWidth();
}

int32_t Texture_CUSTOM_get_height(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Texture>(self).GetDataHeight();
}

void Texture2D_CUSTOM_Internal_Create(ScriptingObjectPtr self, int32_t width, int32_t height, int32_t format, bool mipmaps, bool linear,
                                      void* nativeTexture)
{
    CheckFreshWrapper(self, "Texture2D");
    Texture2D* texture = NewTexture2D(kCreatedFromCode);
    if (texture == nullptr)
        RaiseInvalidOperationException("Failed to create texture.");
    // The texture checks the size, format and byte size, and logs why it
    // refuses, before it allocates anything.
    // A device texture handed in is used as the texture's own (a name the
    // device looks up, never memory read here).
    if (!texture->InitTexture(width, height, TextureFormat(format), mipmaps ? Texture2D::kMipMapsFlag : 0, 1, -1, nativeTexture))
    {
        // No wrapper is linked yet, so the refused texture has to be destroyed here before the
        // exception leaves the function.
        DestroyObject(texture);
        RaiseNorvaException("Failed to create texture because of invalid parameters.");
    }
    // A linear texture stores colour space 0 and any other stores 1. This is settled before the
    // script can reach the texture through its wrapper.
    texture->SetStoredColorSpace(linear ? 0 : 1);
    LinkManagedWrapper(self, texture);
}

void Texture2D_CUSTOM_INTERNAL_CALL_SetPixel(ScriptingObjectPtr self, int32_t x, int32_t y, const NorvaEngine::Color& color)
{
    // The leading 0 picks the texture's first image; the coordinates go to the texture as the
    // script gave them.
    ReadableTextureOrThrow<Texture2D>(self).SetPixel(0, x, y, ColorRGBAf(color.r, color.g, color.b, color.a));
}

void Texture2D_CUSTOM_INTERNAL_CALL_GetPixelBilinear(ScriptingObjectPtr self, float u, float v, NorvaEngine::Color& color)
{
    const ColorRGBAf value = ReadableTextureOrThrow<Texture2D>(self).GetPixelBilinear(0, u, v);
    color = {value.r, value.g, value.b, value.a};
}

void Texture2D_CUSTOM_SetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height, ScriptingArrayPtr colors, int32_t mip)
{
    Texture2D& texture = ReadableTextureOrThrow<Texture2D>(self);
    int64_t count = 0;
    const ColorRGBAf* values = ColorsOf(colors, count, "Texture2D.SetPixels");
    // A null or empty array arrives as count 0 with a null pointer. The block, the count and the
    // mip level all go to the texture, since this function does not compare them.
    texture.SetPixels(x, y, width, height, int(count), values, mip, 0);
}

void Texture2D_CUSTOM_SetAllPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colors, int32_t mip)
{
    Texture2D& texture = ReadableTextureOrThrow<Texture2D>(self);
    // The level has to be known as valid before it is used as a shift count below. A texture with
    // 5 levels takes 0 to 4.
    if (mip < 0 || mip >= texture.GetMipmapCount())
    {
        ErrorStringObject(Format("SetPixels32 failed: invalid miplevel, must be between 0 and %d", texture.GetMipmapCount()), texture.GetInstanceID());
        return;
    }
    const int64_t count = GetManagedArrayLength(colors);
    // Each level halves the sides, and a side does not fall below 1. For 256 x 64 at mip 7, 256 >>
    // 7 is 2 and 64 >> 7 is 0, raised to 1, so the array must hold exactly 2 colours.
    const int width = std::max(1, texture.GetDataWidth() >> mip), height = std::max(1, texture.GetDataHeight() >> mip);
    // Only a whole level is written; any other length changes nothing.
    if (count != int64_t(width) * height)
        return;
    const auto* values = static_cast<const ColorRGBA32*>(GetManagedArrayElements(colors, 4, count, "Texture2D.SetPixels32"));
    if (values == nullptr)
        return;
    // Through the float path, which checks the format.
    dynamic_array<ColorRGBAf> converted(kMemTempAlloc);
    // If the temporary memory cannot be had, the texture stays as it was.
    if (!converted.resize_uninitialized(size_t(count)))
        return;
    // Bytes are spread over 0 to 1: 255 becomes 1.0, 51 becomes 0.2 and 0 stays 0.
    for (int64_t i = 0; i < count; ++i)
        converted[size_t(i)] = ColorRGBAf(values[i].r / 255.0f, values[i].g / 255.0f, values[i].b / 255.0f, values[i].a / 255.0f);
    texture.SetPixels(0, 0, width, height, int(count), converted.data(), mip, 0);
}

ScriptingArrayPtr Texture2D_CUSTOM_GetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip)
{
    Texture2D& texture = ReadableTextureOrThrow<Texture2D>(self);
    // The block is bounded by the largest texture before the array is made.
    const int64_t count = int64_t(width) * int64_t(height);
    // The product above is taken in 64 bits, so two int32_t sides cannot overflow it even before
    // they are checked. Only the sides are tested here; x, y and mip go on to the texture.
    if (width < 0 || height < 0 || width > Texture2D::kMaxTextureSize || height > Texture2D::kMaxTextureSize)
    {
        ErrorStringObject("Texture rectangle is out of bounds", texture.GetInstanceID());
        // The script gets an empty array and not null, so code that loops over the result still
        // works.
        return NewManagedArray(GetCoreScriptingClasses().color, 0);
    }
    ScriptingArrayPtr array = NewManagedArray(GetCoreScriptingClasses().color, count);
    if (array == nullptr || count == 0)
        return array;
    // The pixels are written straight into the managed array's memory, which works only while a
    // managed Color is as large as ColorRGBAf. With another size the array is returned as it was
    // created.
    if (size_t(GetManagedArrayElementSize(GetCoreScriptingClasses().color)) == sizeof(ColorRGBAf))
        texture.GetPixels(x, y, width, height, mip, static_cast<ColorRGBAf*>(array->RawData()), 0);
    return array;
}

void Texture2D_CUSTOM_Apply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    ReadableTextureOrThrow<Texture2D>(self).Apply(updateMipmaps, makeNoLongerReadable);
}

void Texture3D_CUSTOM_Internal_Create(ScriptingObjectPtr self, int32_t width, int32_t height, int32_t depth, int32_t format, bool mipmaps)
{
    CheckFreshWrapper(self, "Texture3D");
    // Produce makes the bare object. Reset and InitTexture prepare it, the wrapper is linked once
    // InitTexture has succeeded, and AwakeAfterLoad comes last.
    auto* texture = static_cast<Texture3D*>(Object::Produce(TypeOf<Texture3D>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    if (texture == nullptr)
        RaiseInvalidOperationException("Failed to create texture.");
    texture->Reset();
    // The volume checks its sizes (powers of two, at most 2048), format and
    // byte size, and logs why it refuses.
    if (!texture->InitTexture(width, height, depth, TextureFormat(format), mipmaps))
    {
        // As with Texture2D, the object has no wrapper yet and is destroyed before the exception
        // is raised.
        DestroyObject(texture);
        RaiseNorvaException("Failed to create texture because of invalid parameters.");
    }
    LinkManagedWrapper(self, texture);
    texture->AwakeAfterLoad(kCreatedFromCode);
}

void Texture3D_CUSTOM_SetPixels(ScriptingObjectPtr self, ScriptingArrayPtr colors, int32_t mip)
{
    Texture3D& texture = ReadableTextureOrThrow<Texture3D>(self);
    int64_t count = 0;
    const ColorRGBAf* values = ColorsOf(colors, count, "Texture3D.SetPixels");
    // The volume is written a whole level at a time, so there is no block to pass, only the count
    // and the level.
    texture.SetPixels(int(count), values, mip);
}

void Texture3D_CUSTOM_Apply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    Texture3D& texture = ReadableTextureOrThrow<Texture3D>(self);
    // The flag is changed after the readable check has passed and before Apply runs, so this call
    // is still allowed and Apply already sees the texture as no longer readable.
    if (makeNoLongerReadable)
        texture.SetIsReadable(false);
    texture.Apply(updateMipmaps);
}

void RenderTexture_CUSTOM_Internal_CreateRenderTexture(ScriptingObjectPtr self)
{
    CheckFreshWrapper(self, "RenderTexture");
    auto* texture = static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    if (texture == nullptr)
        RaiseInvalidOperationException("Failed to create render texture.");
    // The script mark is set before Reset and before the wrapper is linked. No surface is
    // requested here: size and format can still be set, and FillBuffer calls Create when a script
    // asks for a buffer.
    texture->SetScriptCreated(true);
    texture->Reset();
    LinkManagedWrapper(self, texture);
    texture->AwakeAfterLoad(kCreatedFromCode);
}

ScriptingObjectPtr RenderTexture_CUSTOM_GetTemporary(int32_t width, int32_t height, int32_t depthBits, int32_t format, int32_t readWrite,
                                                     int32_t antiAliasing)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    // Without the pool there is nothing to take a texture from, so the script gets null and a log
    // entry.
    if (pool == nullptr)
    {
        ErrorString("RenderTexture.GetTemporary: the engine's texture services are not running");
        return nullptr;
    }
    // This tests the upper bound alone; smaller sizes, the format and the sample count go to the
    // pool as they were given.
    if (width > Texture2D::kMaxTextureSize || height > Texture2D::kMaxTextureSize)
    {
        ErrorString(Format("RenderTexture.GetTemporary: %dx%d is larger than %d", width, height, Texture2D::kMaxTextureSize));
        return nullptr;
    }
    // Depth bits are turned into a kind first, so a request for 24 bits reaches the pool as kind
    // 2. The option asks the pool to defer the surfaces.
    return GetManagedWrapper(pool->GetTemporary(width, height, DepthKindOfBits(depthBits), format, TemporaryRenderTexturePool::kOptionDeferSurfaces,
                                                readWrite, 0, antiAliasing));
}

void RenderTexture_CUSTOM_ReleaseTemporary(ScriptingObjectPtr texture)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    Object* object = GetNativeObject(texture);
    // Null, a destroyed texture or an object of another type is ignored. The texture is handed
    // back to the pool and not destroyed here.
    if (pool != nullptr && object != nullptr && object->Is<RenderTexture>())
        pool->ReleaseTemporary(static_cast<RenderTexture*>(object));
}

int32_t RenderTexture_CUSTOM_Internal_GetWidth(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<RenderTexture>(self).GetDataWidth();
}

void RenderTexture_CUSTOM_Internal_SetWidth(ScriptingObjectPtr self, int32_t width)
{
    RenderTexture& texture = NativeObjectOrThrow<RenderTexture>(self);
    // The check has already logged a refusal, so a bad width leaves the old one in place and the
    // script runs on.
    if (CheckRenderTextureSize(texture, "width", width))
        texture.SetWidth(width);
}

int32_t RenderTexture_CUSTOM_Internal_GetHeight(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<RenderTexture>(self).GetDataHeight();
}

void RenderTexture_CUSTOM_Internal_SetHeight(ScriptingObjectPtr self, int32_t height)
{
    RenderTexture& texture = NativeObjectOrThrow<RenderTexture>(self);
    if (CheckRenderTextureSize(texture, "height", height))
        texture.SetHeight(height);
}

void RenderTexture_CUSTOM_set_depth(ScriptingObjectPtr self, int32_t depthBits)
{
    // The same conversion as in GetTemporary, so a number of bits means the same depth kind in
    // both.
    NativeObjectOrThrow<RenderTexture>(self).SetDepthFormat(DepthKindOfBits(depthBits));
}

void RenderTexture_CUSTOM_set_isCubemap(ScriptingObjectPtr self, bool cube)
{
    NativeObjectOrThrow<RenderTexture>(self).SetDimension(cube ? kTexDimCube : kTexDim2D);
}

int32_t RenderTexture_CUSTOM_get_format(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<RenderTexture>(self).GetColorFormat();
}

void RenderTexture_CUSTOM_set_format(ScriptingObjectPtr self, int32_t format)
{
    NativeObjectOrThrow<RenderTexture>(self).SetColorFormat(format);
}

void RenderTexture_CUSTOM_Internal_SetSRGBReadWrite(ScriptingObjectPtr self, bool sRGB)
{
    NativeObjectOrThrow<RenderTexture>(self).SetSRGBReadWrite(sRGB);
}

void RenderTexture_CUSTOM_set_active(ScriptingObjectPtr texture)
{
    Object* object = GetNativeObject(texture);
    // Null, a destroyed texture and an object of another type all select the null target, through
    // the same call as Graphics_CUSTOM_Internal_SetNullRT.
    RenderTexture::SetActive(object != nullptr && object->Is<RenderTexture>() ? static_cast<RenderTexture*>(object) : nullptr, 0, -1, 0, 0);
}

namespace
{
// The engine buffer of a script buffer: null when the object or its
// handle is gone.
::ComputeBuffer* ComputeBufferOf(ScriptingObjectPtr buffer)
{
    if (buffer == nullptr)
        return nullptr;
    ::ComputeBuffer* native = nullptr;
    // The engine pointer sits in the first bytes after the managed object's header. memcpy reads
    // it without treating the object as another type. InitBuffer writes the same place and
    // DestroyBuffer zeroes it, so the offset has to agree in all three.
    std::memcpy(&native, reinterpret_cast<const char*>(buffer) + trx::kHeaderSize, sizeof(native));
    return native;
}

::ComputeBuffer& ComputeBufferOrThrow(ScriptingObjectPtr buffer)
{
    ::ComputeBuffer* native = ComputeBufferOf(buffer);
    // For calls that cannot go on without a buffer; those that can ignore or log a missing one use
    // ComputeBufferOf.
    if (native == nullptr)
        RaiseNullReferenceException("GetRef");
    return *native;
}

// Far beyond any device's buffer, and small enough that count x stride
// stays exact.
constexpr int64_t kMaxComputeBufferBytes = int64_t(1) << 31;
} // namespace

void Material_CUSTOM_SetBufferImpl(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr buffer)
{
    Material& material = NativeObjectOrThrow<Material>(self);
    if (!CheckedPropertyID(material, "SetBuffer", id))
        return;
    const ::ComputeBuffer* native = ComputeBufferOf(buffer);
    // A null or destroyed buffer sets ID 0 on the property and does not raise.
    material.SetBuffer(FastPropertyName(id), native != nullptr ? native->id.m_ID : 0u);
}

void ComputeBuffer_CUSTOM_InitBuffer(ScriptingObjectPtr self, int32_t count, int32_t stride, int32_t type)
{
    if (self == nullptr)
        RaiseNullReferenceException("GetRef");
    // The product is taken in 64 bits, where two int32_t values cannot overflow. The limit itself
    // is allowed: 536870912 elements of 4 bytes make 2147483648 bytes and pass, and one element
    // more is refused.
    if (count <= 0 || stride < 0 || int64_t(count) * stride > kMaxComputeBufferBytes)
        RaiseArgumentException("A compute buffer of %d elements of %d bytes cannot be made.", count, stride);
    // A second buffer would overwrite the only pointer to the first, which DestroyBuffer could
    // then no longer free.
    if (ComputeBufferOf(self) != nullptr)
        RaiseInvalidOperationException("This ComputeBuffer already has its buffer.");
    auto* buffer = NORVA_NEW(::ComputeBuffer, kMemGfxDevice)();
    ComputeBufferCreate(*buffer, uint32_t(count), uint32_t(stride), uint32_t(type));
    // The pointer is stored last, so the script object does not show a buffer that is still being
    // made.
    std::memcpy(reinterpret_cast<char*>(self) + trx::kHeaderSize, &buffer, sizeof(buffer));
}

void ComputeBuffer_CUSTOM_DestroyBuffer(ScriptingObjectPtr self)
{
    ::ComputeBuffer* buffer = ComputeBufferOf(self);
    if (buffer == nullptr)
        return;
    // sizeof(buffer) is the size of the pointer, which is what InitBuffer stored. It is zeroed
    // before the release, so a second destroy returns early and later calls see a missing buffer.
    std::memset(reinterpret_cast<char*>(self) + trx::kHeaderSize, 0, sizeof(buffer));
    ComputeBufferRelease(*buffer);
    // The struct is freed after the device side, which still reads it, and under the same memory
    // label it was allocated with.
    NORVA_DELETE(buffer, kMemGfxDevice);
}

void ComputeBuffer_CUSTOM_InternalSetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t elementSize)
{
    ::ComputeBuffer& buffer = ComputeBufferOrThrow(self);
    const int64_t length = GetManagedArrayLength(data);
    // An empty array is not an error; the buffer keeps its contents.
    if (length == 0 || elementSize <= 0)
        return;
    // The array's own bytes bound the upload; the buffer's size bounds it again.
    const void* bytes = GetManagedArrayElements(data, elementSize, length, "ComputeBuffer.SetData");
    if (bytes != nullptr)
        ComputeBufferSetData(buffer, bytes, size_t(length) * size_t(elementSize));
}

void ComputeBuffer_CUSTOM_CopyCount(ScriptingObjectPtr source, ScriptingObjectPtr destination, int32_t destinationOffset)
{
    ::ComputeBuffer* from = ComputeBufferOf(source);
    ::ComputeBuffer* to = ComputeBufferOf(destination);
    // Both sides need a live device buffer and the source needs a counter. If one of these is
    // missing, nothing is copied and nothing is logged.
    if (from == nullptr || to == nullptr || !from->id.IsValid() || !to->id.IsValid() || !from->HasCounter())
        return;
    // The count takes 4 bytes at the offset. In a buffer of 4 elements of 4 bytes, offset 12 ends
    // at 16 and fits, while 13 would end at 17 and is refused. The sum is taken in 64 bits, so a
    // large offset cannot wrap around.
    if (destinationOffset < 0 || int64_t(destinationOffset) + 4 > int64_t(to->count) * to->stride)
    {
        ErrorString(Format("ComputeBuffer.CopyCount: offset %d is outside the destination buffer", destinationOffset));
        return;
    }
    ComputeBufferCopyCount(from, to, uint32_t(destinationOffset));
}

namespace
{
// The texture a script's buffer names, when the surface it holds is still
// that texture's: a stale or made-up buffer gives null.
RenderTexture* TextureOfBuffer(const NorvaEngine::RenderBuffer& buffer, bool depth)
{
    // The buffer is plain data that a script can hold for a long time or fill in itself. The
    // texture is therefore looked up by ID, and the surface value is only compared with the
    // texture's present surface and not followed.
    Object* object = FindObjectByInstanceID(buffer.m_RenderTextureInstanceID);
    if (object == nullptr || !object->Is<RenderTexture>() || buffer.m_BufferPtr.m_value == 0)
        return nullptr;
    auto* texture = static_cast<RenderTexture*>(object);
    const RenderSurfaceHandle surface = depth ? texture->GetDepthSurface() : texture->GetColorSurface();
    return surface != nullptr && reinterpret_cast<intptr_t>(surface) == buffer.m_BufferPtr.m_value ? texture : nullptr;
}

void FillBuffer(ScriptingObjectPtr self, NorvaEngine::RenderBuffer& buffer, bool depth)
{
    // Cleared first, so a wrapper without a render texture leaves a buffer that names nothing, and
    // TextureOfBuffer refuses it.
    buffer = NorvaEngine::RenderBuffer{};
    Object* object = GetNativeObject(self);
    if (object == nullptr || !object->Is<RenderTexture>())
        return;
    auto* texture = static_cast<RenderTexture*>(object);
    buffer.m_RenderTextureInstanceID = texture->GetInstanceID();
    // Create has to come before the surface is read: a texture made by a script may not have its
    // surfaces yet.
    texture->Create();
    buffer.m_BufferPtr.m_value = reinterpret_cast<intptr_t>(depth ? texture->GetDepthSurface() : texture->GetColorSurface());
}
} // namespace

void RenderTexture_CUSTOM_GetColorBuffer(ScriptingObjectPtr self, NorvaEngine::RenderBuffer& buffer)
{
    FillBuffer(self, buffer, false);
}

void RenderTexture_CUSTOM_GetDepthBuffer(ScriptingObjectPtr self, NorvaEngine::RenderBuffer& buffer)
{
    FillBuffer(self, buffer, true);
}

void Graphics_CUSTOM_Internal_SetNullRT()
{
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
}

namespace
{
// A buffer naming no texture whose surface is the device's back buffer's
// (compared, never read: the address comes from a script).
bool IsScreenBuffer(const NorvaEngine::RenderBuffer& buffer, bool depth)
{
    // The screen belongs to no render texture, so a buffer with an ID cannot be it. The zero test
    // keeps an empty buffer from being taken for the screen.
    if (buffer.m_RenderTextureInstanceID != kInstanceIDNone || buffer.m_BufferPtr.m_value == 0 || !IsGfxDeviceCreated())
        return false;
    GfxDevice& device = GetGfxDevice();
    const RenderSurfaceHandle surface = depth ? device.GetBackBufferDepthSurface() : device.GetBackBufferColorSurface();
    return surface != nullptr && reinterpret_cast<intptr_t>(surface) == buffer.m_BufferPtr.m_value;
}
} // namespace

void Graphics_CUSTOM_Internal_SetRTSimple(const NorvaEngine::RenderBuffer& color, const NorvaEngine::RenderBuffer& depth, int32_t mipLevel,
                                          int32_t face, int32_t depthSlice)
{
    RenderTexture* depthTexture = TextureOfBuffer(depth, true);
    // The screen is considered only when no texture matched, so each buffer ends up as a texture,
    // as the screen or as an error.
    const bool depthOnScreen = depthTexture == nullptr && IsScreenBuffer(depth, true);
    if (depthTexture == nullptr && !depthOnScreen)
        RaiseArgumentException("Graphics.SetRenderTarget called with bad depth RenderBuffer.");
    RenderTexture* colorTexture = TextureOfBuffer(color, false);
    const bool colorOnScreen = colorTexture == nullptr && IsScreenBuffer(color, false);
    if (colorTexture == nullptr && !colorOnScreen)
        RaiseArgumentException("Graphics.SetRenderTarget called with bad color RenderBuffer.");
    // Colour and depth have to come from the same side, both from the screen or both from
    // textures. Once these two tests have passed, colorOnScreen alone can choose the branch below.
    if (colorOnScreen && !depthOnScreen)
        RaiseArgumentException("Graphics.SetRenderTarget called with color RenderBuffer from screen and depth RenderBuffer from RenderTexture");
    if (depthOnScreen && !colorOnScreen)
        RaiseArgumentException("Graphics.SetRenderTarget called with depth RenderBuffer from screen and color RenderBuffer from RenderTexture");
    if (colorOnScreen)
    {
        // The back buffer has one level and no faces or slices.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        return;
    }
    // A texture with no mip count is treated as having one level, so mip 0 is accepted. Faces run
    // from -1 to 5, and the slice is tested only for being negative.
    if (mipLevel < 0 || mipLevel >= std::max(1, colorTexture->GetMipmapCount()) || face < -1 || face > 5 || depthSlice < 0)
        RaiseArgumentException("Graphics.SetRenderTarget called with mip level %d, face %d and slice %d outside the texture.", mipLevel, face,
                               depthSlice);
    // The surfaces are taken from the textures that were found, not from the numbers in the
    // script's buffers.
    RenderSurfaceHandle colorSurface = colorTexture->GetColorSurface();
    RenderTexture::SetActiveSurfaces(1, &colorSurface, depthTexture->GetDepthSurface(), &colorTexture, mipLevel, face, depthSlice, 0);
}

void Graphics_CUSTOM_Internal_SetRandomWriteTargetBuffer(int32_t index, ScriptingObjectPtr buffer, bool preserveCounterValue)
{
    if (index < 0)
        RaiseIndexOutOfRangeException("index must be positive");
    const int32_t targets = GetGraphicsCaps().maxRandomWriteTargets;
    // With 8 targets the indexes 0 to 7 pass. On a device that reports none, even index 0 raises.
    if (index >= targets)
        RaiseIndexOutOfRangeException("index (%d) must be less than the number of random write targets (%d)", index, targets);
    ::ComputeBuffer& native = ComputeBufferOrThrow(buffer);
    // The counter starts again from 0 unless the script asks to keep it. This comes before the
    // binding, so the new value is in place when the buffer is bound.
    if (!preserveCounterValue)
        ComputeBufferSetCounterValue(native, 0);
    if (IsGfxDeviceCreated())
        GetGfxDevice().SetRandomWriteTargetBuffer(index, native.id);
}

void Graphics_CUSTOM_DrawProceduralIndirect(int32_t topology, ScriptingObjectPtr buffer, int32_t argsOffset)
{
    ::ComputeBuffer* native = ComputeBufferOf(buffer);
    // A missing buffer is logged and the draw is left out; unlike SetRandomWriteTargetBuffer, this
    // call does not raise.
    if (native == nullptr)
    {
        ErrorString("Graphics.DrawProceduralIndirect with null buffer");
        return;
    }
    // The five argument words must lie inside the buffer.
    constexpr int64_t kArgumentBytes = 5 * 4;
    // The offset is in bytes and the five words take 20. In a buffer of 24 bytes offset 4 ends at
    // 24 and fits, while offset 5 is refused.
    if (topology < kPrimitiveTriangles || topology > kPrimitivePoints || argsOffset < 0 ||
        int64_t(argsOffset) + kArgumentBytes > int64_t(native->count) * native->stride)
    {
        ErrorString(Format("Graphics.DrawProceduralIndirect: topology %d or arguments offset %d is outside the buffer", topology, argsOffset));
        return;
    }
    if (IsGfxDeviceCreated())
        ::DrawProceduralIndirect(GetGfxDevice(), GfxPrimitiveType(topology), native->id, uint32_t(argsOffset));
}

void Graphics_CUSTOM_ClearRandomWriteTargets()
{
    if (IsGfxDeviceCreated())
        GetGfxDevice().ClearRandomWriteTargets();
}

void GL_CUSTOM_INTERNAL_CALL_GetGPUProjectionMatrix(const Matrix4x4f& projection, bool renderIntoTexture, Matrix4x4f& result)
{
    // Without a device the script gets its own matrix back unchanged.
    result = projection;
    if (!IsGfxDeviceCreated())
        return;
    // Rendering into a texture makes a difference only where the device does not use OpenGL's clip
    // space; with OpenGL the script's flag is dropped.
    const bool openGL = GetGraphicsCaps().usesOpenGLClipSpace;
    GetRealGfxDevice().CalculateDeviceProjectionMatrix(result, openGL, !openGL && renderIntoTexture);
}

void GL_CUSTOM_ClearWithSkybox(bool clearDepth, ScriptingObjectPtr camera)
{
    Object* object = GetNativeObject(camera);
    // A missing camera means nothing is cleared; the current camera is not used in its place.
    if (object != nullptr && object->Is<Camera>())
        ::ClearWithSkybox(clearDepth, static_cast<Camera*>(object));
}

void GL_CUSTOM_Vertex3(float x, float y, float z)
{
    if (IsGfxDeviceCreated())
        GetGfxDevice().ImmediateVertex(x, y, z);
}

void GL_CUSTOM_TexCoord2(float x, float y)
{
    // Gives all texture units the same coordinate, where MultiTexCoord2 sets a single unit. The
    // third component is 0.
    if (IsGfxDeviceCreated())
        GetGfxDevice().ImmediateTexCoordAll(x, y, 0.0f);
}

void GL_CUSTOM_MultiTexCoord2(int32_t unit, float x, float y)
{
    if (IsGfxDeviceCreated())
        GetGfxDevice().ImmediateTexCoord(unit, x, y, 0.0f);
}

void GL_CUSTOM_BeginInternal(int32_t mode)
{
    GfxPrimitiveType type;
    // The mode is judged before the device is asked for, so a wrong number raises even when there
    // is no device. The default case raises, so type has a value wherever the code goes on.
    switch (mode)
    {
        case 1: type = kPrimitiveLines; break;
        case 4: type = kPrimitiveTriangles; break;
        case 5: type = kPrimitiveTriangleStrip; break;
        case 7: type = kPrimitiveQuads; break;
        default: RaiseNorvaException("Invalid mode for GL.Begin");
    }
    // The channels come from the last Material.SetPass; without an applied pass the device is
    // given null. Vertices and coordinates follow between this call and GL_CUSTOM_End.
    if (IsGfxDeviceCreated())
        GetGfxDevice().ImmediateBegin(type, s_CurrentPass.hasChannels ? &s_CurrentPass.channels : nullptr);
}

void GL_CUSTOM_End()
{
    if (IsGfxDeviceCreated())
        GetGfxDevice().ImmediateEnd();
}

void GL_CUSTOM_LoadOrtho()
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f ortho;
    // Positions from 0 to 1 on both axes cover the whole target, so x 0.5 is its middle. The view
    // matrix is reset below as well, or a camera's view would still move those positions.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
}

void GL_CUSTOM_LoadIdentity()
{
    // Only the view matrix changes; projection and world matrices stay as they are.
    if (IsGfxDeviceCreated())
        GetGfxDevice().SetViewMatrix(Matrix4x4f::identity);
}

void GL_CUSTOM_INTERNAL_CALL_LoadProjectionMatrix(const Matrix4x4f& matrix)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(matrix);
    // The combined matrix is brought up to date at once, so the next draw does not use one built
    // from the old projection.
    device.UpdateViewProjectionMatrix();
}

void GL_CUSTOM_PushMatrix()
{
    if (!IsGfxDeviceCreated())
        return;
    const GfxDevice& device = GetGfxDevice();
    // Pushing copies the device's matrices and changes none of them, so drawing can go on with the
    // same state.
    s_MatrixStacks.view.Push(device.GetViewMatrix());
    s_MatrixStacks.world.Push(device.GetWorldMatrix());
    s_MatrixStacks.projection.Push(device.GetProjectionMatrix());
}

void GL_CUSTOM_PopMatrix()
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    s_MatrixStacks.view.Pop();
    s_MatrixStacks.world.Pop();
    s_MatrixStacks.projection.Pop();
    device.SetProjectionMatrix(s_MatrixStacks.projection.Top());
    device.SetViewMatrix(s_MatrixStacks.view.Top());
    device.SetWorldMatrix(s_MatrixStacks.world.Top());
}

void GL_CUSTOM_INTERNAL_CALL_Internal_Clear(bool clearDepth, bool clearColor, const NorvaEngine::Color& color, float depth)
{
    // The two parts share no bits: colour alone gives 1, depth alone 6, both 7 and neither 0.
    if (IsGfxDeviceCreated())
        GraphicsHelper::Clear(GetGfxDevice(), (clearColor ? 1u : 0u) + (clearDepth ? 6u : 0u), ColorRGBAf(color.r, color.g, color.b, color.a), depth,
                              0, nullptr);
}

void Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow2(ScriptingObjectPtr mesh, const Matrix4x4f& matrix, int32_t materialIndex)
{
    Mesh& engineMesh = NativeObjectOrThrow<Mesh>(mesh);
    // The ID catches two cases: SetPass was not called yet, or its material has been destroyed
    // since.
    if (s_CurrentPass.material == kInstanceIDNone || FindObjectByInstanceID(s_CurrentPass.material) == nullptr)
    {
        ErrorString("DrawMesh requires material.SetPass before!");
        return;
    }
    // A pass that failed has already told the script so through SetPass, so this ends without
    // another error.
    if (!IsGfxDeviceCreated() || !s_CurrentPass.hasChannels)
        return;
    const uint32_t subMeshCount = engineMesh.GetSubMeshCount();
    // -1 asks for the whole mesh. With 3 sub-meshes 0 to 2 pick one, while 3 and -2 are refused.
    // The sign is tested before the cast, which would turn -1 into a very large number.
    if (materialIndex < -1 || (materialIndex >= 0 && uint32_t(materialIndex) >= subMeshCount))
    {
        ErrorStringObject(Format("Graphics.DrawMeshNow: sub-mesh %d is outside the mesh's %u", materialIndex, subMeshCount), engineMesh.GetInstanceID());
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // View and world are put back at the end, so a draw in the middle of rendering does not shift
    // what is drawn after it.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const CameraRegistry& cameras = GetCameraRegistry();
    // While a camera renders, its own view is used, whatever view the device holds at that moment.
    // Outside camera rendering the view set by the script stays.
    if (cameras.IsRendering())
    {
        if (const Camera* camera = cameras.GetCurrentCamera())
            device.SetViewMatrix(camera->GetWorldToCameraMatrix());
    }
    RenderNodeQueue queue(kMemTempAlloc);
    const int32_t node = AddMeshRenderNode(queue, engineMesh, matrix);
    // A negative index means no node was made for the mesh. Nothing is drawn then, but the
    // matrices are still put back below.
    if (node >= 0)
    {
        device.SetWorldMatrix(matrix);
        // first and last form a half-open range: with 3 sub-meshes, -1 gives 0 to 3 and index 2
        // gives 2 to 3, which draws one.
        const uint32_t first = materialIndex < 0 ? 0 : uint32_t(materialIndex);
        const uint32_t last = materialIndex < 0 ? subMeshCount : first + 1;
        for (uint32_t subMesh = first; subMesh < last; ++subMesh)
            DrawMeshNode(queue.GetNodes(), uint32_t(node), s_CurrentPass.channels, int32_t(subMesh));
        // Released after the last draw that reads the node, and only where a node was made.
        ReleaseMeshNode(queue, uint32_t(node));
    }
    device.SetWorldMatrix(savedWorld);
    device.SetViewMatrix(savedView);
}

void Graphics_CUSTOM_Internal_BlitMaterial(ScriptingObjectPtr source, ScriptingObjectPtr dest, ScriptingObjectPtr material, int32_t pass,
                                           bool setRenderTarget)
{
    Object* materialObject = GetNativeObject(material);
    // The material is the one argument that has to be there. A source or destination that is
    // missing or of the wrong type is passed on as null.
    if (materialObject == nullptr || !materialObject->Is<Material>())
        RaiseArgumentException("material is null");
    Object* from = GetNativeObject(source);
    Object* to = GetNativeObject(dest);
    // Any kind of texture can be the source, but the destination has to be a RenderTexture. The
    // source is always set as the main texture; the render target is set only if the script asks
    // for it.
    BlitWithMaterial(from != nullptr && from->IsDerivedFrom(TypeOf<Texture>()) ? static_cast<Texture*>(from) : nullptr,
                     to != nullptr && to->Is<RenderTexture>() ? static_cast<RenderTexture*>(to) : nullptr, *static_cast<Material*>(materialObject),
                     pass, kBlitSetMainTexture | (setRenderTarget ? kBlitSetRenderTarget : 0u));
}

void Graphics_CUSTOM_Internal_BlitMultiTap(ScriptingObjectPtr source, ScriptingObjectPtr dest, ScriptingObjectPtr material,
                                            ScriptingArrayPtr offsets)
{
    Object* materialObject = GetNativeObject(material);
    if (materialObject == nullptr || !materialObject->Is<Material>())
        RaiseArgumentException("material is null");
    if (offsets == nullptr)
        RaiseArgumentException("offsets is null");
    Material& blitMaterial = *static_cast<Material*>(materialObject);
    const int64_t tapCount = GetManagedArrayLength(offsets);
    const auto* taps = static_cast<const Vector2f*>(GetManagedArrayElements(offsets, int32_t(sizeof(Vector2f)), tapCount, "Graphics.BlitMultiTap offsets"));
    // A null pointer with a count above 0 means the elements could not be read as Vector2f, so the
    // call stops. An empty array goes on, and its quads get no texture coordinates.
    if (taps == nullptr && tapCount != 0)
        return;
    Shader* shader = blitMaterial.GetShader();
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const Lumicode::SubShader* subShader = runtime != nullptr && runtime->GetSubShaderCount() > 0 ? runtime->GetSubShader(0) : nullptr;
    GlobalShaderState* global = GetGlobalShaderState();
    // Everything that can be missing is tested before the device's matrices are touched, so these
    // returns have nothing to put back.
    if (subShader == nullptr || global == nullptr || !IsGfxDeviceCreated())
        return;
    Object* from = GetNativeObject(source);
    Object* to = GetNativeObject(dest);
    Texture* sourceTexture = from != nullptr && from->IsDerivedFrom(TypeOf<Texture>()) ? static_cast<Texture*>(from) : nullptr;
    RenderTexture* target = to != nullptr && to->Is<RenderTexture>() ? static_cast<RenderTexture*>(to) : nullptr;

    GfxDevice& device = GetGfxDevice();
    // All three are replaced for the blit and put back at the very end, also when the target could
    // not be made active.
    const Matrix4x4f savedView = device.GetViewMatrix(), savedWorld = device.GetWorldMatrix(), savedProjection = device.GetProjectionMatrix();
    Matrix4x4f projection;
    // The same 0 to 1 square as in GL_CUSTOM_LoadOrtho, so the corners below fill the whole
    // target.
    projection.SetOrtho(0, 1, 0, 1, -1, 100);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    if (RenderTexture::SetActive(target, 0, -1, 0, 0))
    {
        // The names are registered on the first call that gets here and reused after that.
        static const FastPropertyName kMainTex = MakeFastPropertyName("_MainTex");
        static const FastPropertyName kBlurOffsets = MakeFastPropertyName("_BlurOffsets");
        blitMaterial.SetTexture(kMainTex, sourceTexture);
        // Offsets are in source texels; an upside-down source flips the
        // coordinates and the offsets' y.
        const bool flip = sourceTexture != nullptr && sourceTexture->GetTexelSizeY() < 0.0f;
        // Turns an offset in texels into texture coordinates: with a source 256 wide, an offset of
        // 2 becomes 2 / 256 = 0.0078125. Without a source the factor is 0, so all taps read the
        // same point.
        const float inverseWidth = sourceTexture != nullptr && sourceTexture->GetDataWidth() > 0 ? 1.0f / float(sourceTexture->GetDataWidth()) : 0.0f;
        const float inverseHeight = sourceTexture != nullptr && sourceTexture->GetDataHeight() > 0 ? 1.0f / float(sourceTexture->GetDataHeight()) : 0.0f;
        // The first offset also goes to the shader, with the flip marked as 1 in the fourth
        // component.
        if (tapCount > 0)
            blitMaterial.SetColor(kBlurOffsets, ColorRGBAf(taps[0].x, taps[0].y, 0.0f, flip ? 1.0f : 0.0f));
        // One texture unit a tap, as far as the device has units.
        constexpr int64_t kTapUnits = 8;
        // Ten offsets give 8 taps and the last two are ignored; three offsets give 3.
        const int32_t units = int32_t(std::min(tapCount, kTapUnits));
        const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        // The passes work on a copy, so what they change in the shader state ends with this call.
        GlobalShaderState state(*global);
        for (int32_t p = 0; p < subShader->GetPassCount(); ++p)
        {
            const uint32_t* channels = blitMaterial.ApplyPass(subShader->GetPass(p), state, shader, p);
            // A pass that cannot be applied is left out and the ones after it are still drawn.
            if (channels == nullptr)
                continue;
            device.ImmediateBegin(kPrimitiveQuads, channels);
            for (const auto& corner : corners)
            {
                // For an upside-down source the lower corner reads v 1 and the upper one v 0. The
                // tap's y changes sign with it, so an offset of 2 counts as -2 and still points
                // the same way in the picture.
                const float v = flip ? 1.0f - corner[1] : corner[1];
                for (int32_t unit = 0; unit < units; ++unit)
                    device.ImmediateTexCoord(unit, corner[0] + taps[unit].x * inverseWidth, v + (flip ? -taps[unit].y : taps[unit].y) * inverseHeight, 0.0f);
                // The vertex comes after its coordinates, because the device takes the values set
                // so far for it. Depth 0.1 lies inside the -1 to 100 range of the projection.
                device.ImmediateVertex(corner[0], corner[1], 0.1f);
            }
            device.ImmediateEnd();
        }
    }
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

int32_t Graphics_CUSTOM_Internal_GetMaxDrawMeshInstanceCount()
{
    // A fixed limit; the device's capabilities are not asked.
    return 1023;
}

// Without the scene's settings there is no fog: mode 0 and zero distances.
int32_t RenderSettings_CUSTOM_get_fogMode()
{
    const ::RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->m_FogMode : 0;
}

float RenderSettings_CUSTOM_get_fogDensity()
{
    const ::RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->m_FogDensity : 0.0f;
}

float RenderSettings_CUSTOM_get_fogStartDistance()
{
    const ::RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->m_LinearFogStart : 0.0f;
}

float RenderSettings_CUSTOM_get_fogEndDistance()
{
    const ::RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->m_LinearFogEnd : 0.0f;
}

// Lines are accepted and dropped, so scripts that draw gizmos still run.
void Gizmos_CUSTOM_INTERNAL_CALL_DrawLine(const Vector3f&, const Vector3f&) {}

void Gizmos_CUSTOM_INTERNAL_get_matrix(Matrix4x4f& matrix)
{
    // The setter below stores nothing, so a script reads the identity back whatever it has set.
    matrix = Matrix4x4f::identity;
}

void Gizmos_CUSTOM_INTERNAL_set_matrix(const Matrix4x4f&) {}

int32_t QualitySettings_CUSTOM_get_activeColorSpace()
{
    return GetActiveColorSpace();
}

void Mesh_CUSTOM_Internal_Create(ScriptingObjectPtr self)
{
    CheckFreshWrapper(self, "Mesh");
    auto* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    if (mesh == nullptr)
        RaiseInvalidOperationException("Failed to create mesh.");
    // Reset and AwakeAfterLoad run before the link, so the script object first sees the mesh when
    // it is ready for use.
    mesh->Reset();
    mesh->AwakeAfterLoad(kCreatedFromCode);
    LinkManagedWrapper(self, mesh);
}

void Mesh_CUSTOM_Clear(ScriptingObjectPtr self, bool keepVertexLayout)
{
    NativeObjectOrThrow<Mesh>(self).Clear(keepVertexLayout);
}

int32_t Mesh_CUSTOM_get_vertexCount(ScriptingObjectPtr self)
{
    return int32_t(NativeObjectOrThrow<Mesh>(self).GetVertexCount());
}

int32_t Mesh_CUSTOM_get_subMeshCount(ScriptingObjectPtr self)
{
    return int32_t(NativeObjectOrThrow<Mesh>(self).GetSubMeshCount());
}

void Mesh_CUSTOM_set_subMeshCount(ScriptingObjectPtr self, int32_t count)
{
    Mesh& mesh = NativeObjectOrThrow<Mesh>(self);
    // Sub-meshes are what materials index: a few thousand is already absurd.
    constexpr int32_t kMaxSubMeshes = 65535;
    // Negative counts are caught before the cast to an unsigned number, which would turn -1 into
    // 4294967295.
    if (count < 0)
    {
        ErrorStringObject("subMeshCount can't be set to negative value", mesh.GetInstanceID());
        return;
    }
    // 65535 is accepted and 65536 refused. On both errors the mesh keeps the sub-meshes it has.
    if (count > kMaxSubMeshes)
    {
        ErrorStringObject(Format("Mesh.subMeshCount: %d is outside 0..%d", count, kMaxSubMeshes), mesh.GetInstanceID());
        return;
    }
    mesh.SetSubMeshCount(uint32_t(count), true);
}

void Mesh_CUSTOM_INTERNAL_get_bounds(ScriptingObjectPtr self, NorvaEngine::Bounds& bounds)
{
    const AABB& box = NativeObjectOrThrow<Mesh>(self).GetBounds();
    // Centre and extents are copied without conversion here and in the setter, so a script's box
    // keeps its meaning in both directions.
    bounds.center = {box.m_Center.x, box.m_Center.y, box.m_Center.z};
    bounds.extents = {box.m_Extent.x, box.m_Extent.y, box.m_Extent.z};
}

void Mesh_CUSTOM_INTERNAL_set_bounds(ScriptingObjectPtr self, const NorvaEngine::Bounds& bounds)
{
    NativeObjectOrThrow<Mesh>(self).SetBounds(
        AABB(Vector3f(bounds.center.x, bounds.center.y, bounds.center.z), Vector3f(bounds.extents.x, bounds.extents.y, bounds.extents.z)));
}

void Mesh_CUSTOM_RecalculateBounds(ScriptingObjectPtr self)
{
    Mesh& mesh = NativeObjectOrThrow<Mesh>(self);
    // The box is worked out from the mesh's own data, which has to be readable. Otherwise the call
    // is logged and the old bounds stay.
    if (mesh.GetIsReadable())
        mesh.RecalculateBounds();
    else
        ErrorStringObject(Format("Not allowed to call RecalculateBounds() on mesh '%s'", mesh.GetName()), mesh.GetInstanceID());
}

ScriptingObjectPtr MeshFilter_CUSTOM_get_sharedMesh(ScriptingObjectPtr self)
{
    return GetManagedWrapper(static_cast<Mesh*>(NativeObjectOrThrow<MeshFilter>(self).GetSharedMesh()));
}

void MeshFilter_CUSTOM_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    MeshFilter& filter = NativeObjectOrThrow<MeshFilter>(self);
    Object* object = GetNativeObject(mesh);
    // The filter is given a reference by instance ID and not a raw pointer. Null, or an object
    // that is not a mesh, gives the ID of no object and so empties the filter.
    filter.SetSharedMesh(PPtr<Mesh>(object != nullptr && object->Is<Mesh>() ? object->GetInstanceID() : kInstanceIDNone));
}

bool Renderer_CUSTOM_get_enabled(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Renderer>(self).GetEnabled();
}

void Renderer_CUSTOM_set_enabled(ScriptingObjectPtr self, bool enabled)
{
    NativeObjectOrThrow<Renderer>(self).SetEnabled(enabled);
}

bool Renderer_CUSTOM_get_isPartOfStaticBatch(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Renderer>(self).GetStaticBatchInfo().IsPartOfStaticBatch();
}

ScriptingArrayPtr Renderer_CUSTOM_get_sharedMaterials(ScriptingObjectPtr self)
{
    Renderer& renderer = NativeObjectOrThrow<Renderer>(self);
    const int32_t count = renderer.GetMaterialCount();
    // The array has the managed Material type and one element for each slot, so index i in the
    // script is slot i in the renderer.
    ScriptingArrayPtr array = NewManagedArray(GetManagedClassByName(kEngineAssembly, "NorvaEngine", "Material"), uint32_t(count));
    if (array == nullptr)
        return nullptr;
    for (int32_t i = 0; i < count; ++i)
        SetManagedArrayObject(array, i, GetManagedWrapper(static_cast<Material*>(renderer.GetMaterial(i))));
    return array;
}

void Renderer_CUSTOM_set_sharedMaterials(ScriptingObjectPtr self, ScriptingArrayPtr materials)
{
    Renderer& renderer = NativeObjectOrThrow<Renderer>(self);
    // A null array raises before any slot is touched. It is not the same as an empty array, which
    // sets the slot count to 0.
    if (materials == nullptr)
        RaiseNullReferenceException("material array is null");
    const int64_t count = GetManagedArrayLength(materials);
    constexpr int64_t kMaxMaterials = 65535;
    if (count > kMaxMaterials)
    {
        ErrorStringObject("Renderer.sharedMaterials: too many materials", renderer.GetInstanceID());
        return;
    }
    // The slots are resized once before they are filled, because SetMaterial below writes by
    // index.
    renderer.SetMaterialCount(int32_t(count));
    for (int64_t i = 0; i < count; ++i)
    {
        Object* object = GetNativeObject(GetManagedArrayObject(materials, i));
        // A null element, or one that is not a material, leaves its slot without a material. Later
        // materials are not moved down, so they keep the index of their sub-mesh.
        renderer.SetMaterial(PPtr<Material>(object != nullptr && object->Is<Material>() ? object->GetInstanceID() : kInstanceIDNone), int32_t(i));
    }
}

void Renderer_CUSTOM_set_sharedMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Renderer& renderer = NativeObjectOrThrow<Renderer>(self);
    Object* object = GetNativeObject(material);
    // A renderer without slots gets one, so the material has a place to go. One with several keeps
    // its count, and only slot 0 changes.
    if (renderer.GetMaterialCount() == 0)
        renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Material>(object != nullptr && object->Is<Material>() ? object->GetInstanceID() : kInstanceIDNone), 0);
}

int32_t Renderer_CUSTOM_get_sortingLayerID(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Renderer>(self).GetSortingLayerID();
}

void Renderer_CUSTOM_set_sortingLayerID(ScriptingObjectPtr self, int32_t id)
{
    NativeObjectOrThrow<Renderer>(self).SetSortingLayerID(id);
}

int32_t Renderer_CUSTOM_get_sortingOrder(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Renderer>(self).GetSortingOrder();
}

void Renderer_CUSTOM_set_sortingOrder(ScriptingObjectPtr self, int32_t order)
{
    // The order is kept in 16 bits: the low half is taken and read as a signed number. -5 stays -5
    // and 32767 stays 32767, while 40000 becomes 40000 - 65536 = -25536.
    NativeObjectOrThrow<Renderer>(self).SetSortingOrder(int16_t(uint16_t(uint32_t(order) & 0xffffu)));
}

InternalCallBindingTable GetRenderingBindings()
{
    // The table is static, so the pointer returned below stays good after the call. Its length is
    // worked out from the array and follows the list in the macro.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_RENDERING_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}

// Engine bindings hand render buffers to scripts, so the engine registers the
// class itself: a program without the managed images has it too.
TRX_DEFINE_CLASS(NorvaEngine::RenderBuffer)
