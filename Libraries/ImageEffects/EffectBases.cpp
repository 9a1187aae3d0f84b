/*
 * Supplies what the image effects share. KeepStoredRanges first repairs an effect's stored numbers
 * from per-class tables; the base classes then check the platform and provide a material, or
 * disable the component; drawing goes through Blit, immediate-mode quads or cached sprite meshes.
 * The tables, the property ids and the list of components already warned about are statics that
 * last as long as the process. Where a shader or pass is missing, helpers here fall back to a
 * plain Blit so the image still reaches its destination.
 */
#include "Libraries/ImageEffects/EffectBases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "Libraries/ImageEffects/ImageEffectNames.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

TRX_DEFINE_CLASS(ImageEffects::CameraEffectBase)
TRX_DEFINE_CLASS(ImageEffects::SimpleEffectBase)
TRX_DEFINE_CLASS(ImageEffects::DistortionMath)
TRX_DEFINE_CLASS(ImageEffects::FullScreenQuadDrawer)
TRX_DEFINE_CLASS(ImageEffects::QuadMeshCache)
TRX_DEFINE_CLASS(ImageEffects::TriangleMeshCache)

namespace ImageEffects
{
using NorvaEngine::GL;
using NorvaEngine::Material;
using NorvaEngine::Mesh;
using NorvaEngine::RenderTexture;
using NorvaEngine::Shader;
using NorvaEngine::SystemInfo;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

namespace
{
constexpr float kDegreesToRadians = 0.0174532924f;
// RenderTextureFormat numbers the checks ask for.
constexpr int32_t kFormatDepth = 1;
constexpr int32_t kFormatHalfFloat4 = 2;

void LogPlain(const std::string& text)
{
    NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
}

// A null object and a null ToString result both give "null", so the log messages can use it
// without a check of their own.
std::string TextOf(NorvaEngine::Object* object)
{
    trx::String* text = object != nullptr ? object->ToString() : nullptr;
    return text != nullptr ? text->ToUtf8() : std::string("null");
}

// The hide flags differ by caller: CameraEffectBase passes kHideFlagsUnsaved, SimpleEffectBase
// kHideFlagsHiddenUnsaved. Each call makes a new material, which the caller has to keep.
NorvaEngine::Material* NewHiddenMaterial(Shader* shader, int32_t hideFlags)
{
    auto* material = trx::New<Material>();
    material->Construct(shader);
    material->set_hideFlags(hideFlags);
    return material;
}

// One immediate-mode quad, corners (xa, ya), (xb, ya), (xb, yb), (xa, yb).
struct ImmediateQuad
{
    float xa, xb, ya, yb, z;
};

// The v coordinate runs against y: the corners at ya get v = 1 and those at yb get v = 0. A caller
// wanting the image the other way up swaps ya and yb.
void EmitQuad(const ImmediateQuad& quad)
{
    GL::TexCoord2(0.0f, 1.0f);
    GL::Vertex3(quad.xa, quad.ya, quad.z);
    GL::TexCoord2(1.0f, 1.0f);
    GL::Vertex3(quad.xb, quad.ya, quad.z);
    GL::TexCoord2(1.0f, 0.0f);
    GL::Vertex3(quad.xb, quad.yb, quad.z);
    GL::TexCoord2(0.0f, 0.0f);
    GL::Vertex3(quad.xa, quad.yb, quad.z);
}

// Into the destination, every pass (the count read again after each pass),
// the quads inside one begin/end; loadProjection sets the projection after
// the matrices are pushed.
template<class LoadProjection>
void DrawImmediateQuads(RenderTexture* destination, Material* material, const ImmediateQuad* quads, int count, LoadProjection loadProjection)
{
    // The destination stays the active target after the function returns; the matrices are what
    // gets restored. A null destination selects the screen.
    RenderTexture::set_active(destination);
    GL::PushMatrix();
    loadProjection();
    for (int32_t pass = 0; pass < material->get_passCount(); ++pass)
    {
        // A pass has to be set before Begin, since it applies to the vertices that follow.
        material->SetPass(pass);
        GL::Begin(GL::QUADS);
        for (int i = 0; i < count; ++i)
            EmitQuad(quads[i]);
        GL::End();
    }
    GL::PopMatrix();
}
} // namespace

bool Exists(NorvaEngine::Object* object)
{
    return NorvaEngine::Object::op_Implicit(object);
}

// The map is keyed by the pointer, not the text, so the name must outlive the process's use of it,
// as a constant does. The same text at two addresses costs a second lookup but yields the same id.
int32_t PropertyId(const char* name)
{
    // Property IDs live as long as the process: one lookup a name.
    static std::map<const char*, int32_t>* ids = new std::map<const char*, int32_t>();
    auto found = ids->find(name);
    if (found != ids->end())
        return found->second;
    const int32_t id = Shader::PropertyToID(trx::String::FromUtf8(name));
    ids->emplace(name, id);
    return id;
}

// ---- stored ranges, BlitPassOrCopy ---------------------------------------------

namespace
{
// The tables by class, and the components whose moved values were said;
// both live as long as the process (classes are never unregistered).
std::map<const trx::Class*, std::vector<StoredRangeRow>>& RangeTables()
{
    static auto* tables = new std::map<const trx::Class*, std::vector<StoredRangeRow>>();
    return *tables;
}

std::set<int32_t>& ReportedComponents()
{
    static auto* reported = new std::set<int32_t>();
    return *reported;
}

// Searches from the class towards its root, so the nearest field of that name wins. Static fields
// are passed over. A match that is neither float nor int32 gives null at once instead of trying
// the parents, and isFloat is meaningful just when a field is returned.
const trx::Field* FindNumberField(const trx::Class* klass, const char* name, bool& isFloat)
{
    for (; klass != nullptr; klass = klass->parent)
        for (const trx::Field* field : klass->fields)
            if (field->name == name && field->staticAddress == nullptr)
            {
                isFloat = field->type == trx::TypeOf<float>();
                return isFloat || field->type == trx::TypeOf<int32_t>() ? field : nullptr;
            }
    return nullptr;
}

// Floats as a reader of the log wants them ("0.05", "1e+30", "nan"),
// integers as they are.
std::string NumberText(float value)
{
    char text[32];
    // %g gives at most six significant digits, so even "-1.17549e-38" fits easily. It also hides
    // the rounding of a float widened to double: 0.05f prints as 0.05.
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}

std::string NumberText(int32_t value)
{
    return std::to_string(value);
}

// Builds one clause of the warning, for instance "speed 3 is outside 0..1, 1 is used" for a field
// named speed.
template<class T>
std::string Moved(const char* field, T value, T lowest, T highest, T used)
{
    return std::string(field) + " " + NumberText(value) + " is outside " + NumberText(lowest) + ".." + NumberText(highest) + ", " + NumberText(used) +
           " is used";
}

// Brings the row's value into its range; what moved, or "" when it was in.
template<class T>
std::string KeepInRange(const StoredRangeRow& row, T& value)
{
    const T lowest = T(row.lowest), highest = T(row.highest);
    // A NaN would fail this test and pass through the clamp unchanged, which is why
    // KeepStoredRanges replaces non-finite floats before it applies the ranges.
    if (value >= lowest && value <= highest)
        return "";
    // std::clamp requires lowest not to exceed highest, so a registered range must be in that
    // order.
    const T used = std::clamp(value, lowest, highest);
    const std::string text = Moved(row.name, value, lowest, highest, used);
    value = used;
    return text;
}

// The floats of a value class (a colour, a vector, a matrix, or one made of
// them), each at base plus its place in the value.
void AddValueFloats(const trx::Class* value, int32_t base, const std::string& prefix, std::vector<FloatSlot>& slots, int depth)
{
    // Value classes nest a few levels at most; a deeper one is no colour
    // or vector.
    if (depth > 4)
        return;
    for (const trx::Field* field : value->fields)
    {
        // Statics and literals have no place inside an instance, so their offsets must not be used
        // here.
        if (field->staticAddress != nullptr || (field->flags & trx::kFieldLiteral) != 0)
            continue;
        // A value class's field offsets count an object header that is absent when the value is
        // embedded in another object. A field at header + 4 in a value at base 32 therefore lies
        // at 36.
        const int32_t offset = base + field->offset - trx::kHeaderSize;
        if (field->type == trx::TypeOf<float>())
            slots.push_back(FloatSlot{prefix + "." + field->name, offset, 0.0f});
        else if (field->type->kind == trx::ElementType::ValueType && field->type->klass != nullptr && !field->type->klass->isEnum)
            AddValueFloats(field->type->klass, offset, prefix + "." + field->name, slots, depth + 1);
    }
}

std::map<const trx::Class*, std::vector<FloatSlot>>& FloatSlotTables()
{
    static auto* tables = new std::map<const trx::Class*, std::vector<FloatSlot>>();
    return *tables;
}
} // namespace

// Lists every instance float of the class and its parents, including those inside value fields,
// with its offset and fallback. The list is built at the first request and cached by class. The
// returned reference stays good because std::map does not move its entries when others are added.
const std::vector<FloatSlot>& FindFloatSlots(const trx::Class* effectClass)
{
    auto found = FloatSlotTables().find(effectClass);
    if (found != FloatSlotTables().end())
        return found->second;
    std::vector<FloatSlot> slots;
    std::vector<const trx::Class*> chain;
    // Inserting at the front puts the root class first, so base fields are reported before those
    // of derived classes.
    for (const trx::Class* klass = effectClass; klass != nullptr; klass = klass->parent)
        chain.insert(chain.begin(), klass);
    for (const trx::Class* klass : chain)
        for (const trx::Field* field : klass->fields)
        {
            if (field->staticAddress != nullptr || (field->flags & trx::kFieldLiteral) != 0)
                continue;
            if (field->type == trx::TypeOf<float>())
                slots.push_back(FloatSlot{field->name, field->offset, 0.0f});
            else if (field->type->kind == trx::ElementType::ValueType && field->type->klass != nullptr && !field->type->klass->isEnum)
                AddValueFloats(field->type->klass, field->offset, field->name, slots, 1);
        }
    // The defaults are those of a component made afresh (its fields'
    // initial values; no managed constructor runs, none is stored).
    if (!slots.empty())
        if (trx::Object* fresh = trx::AllocateObject(effectClass))
            for (FloatSlot& slot : slots)
            {
                float value = 0.0f;
                std::memcpy(&value, reinterpret_cast<const uint8_t*>(fresh) + slot.offset, sizeof(value));
                // A default that is itself not finite becomes 0, so a repair cannot write back
                // another NaN or infinity. If no object could be allocated, the fallbacks keep the
                // 0 they were created with.
                slot.fallback = std::isfinite(value) ? value : 0.0f;
            }
    return FloatSlotTables().emplace(effectClass, std::move(slots)).first->second;
}

// Registering a class again replaces its rows. A name that matches no number field still gets a
// row, with a null field that KeepStoredRanges steps over.
void RegisterStoredRanges(const trx::Class* effectClass, std::initializer_list<StoredRange> ranges)
{
    std::vector<StoredRangeRow>& rows = RangeTables()[effectClass];
    rows.clear();
    for (const StoredRange& range : ranges)
    {
        bool isFloat = false;
        const trx::Field* field = FindNumberField(effectClass, range.field, isFloat);
        rows.push_back(StoredRangeRow{range.field, field, isFloat, range.lowest, range.highest});
    }
}

// Looks up this exact class and not its parents, so ranges registered for a base do not apply to a
// derived class. Null means that nothing was registered.
const std::vector<StoredRangeRow>* FindStoredRanges(const trx::Class* effectClass)
{
    const auto found = RangeTables().find(effectClass);
    return found != RangeTables().end() ? &found->second : nullptr;
}

// Writes the repaired values into the component itself, so later reads see them too. The class is
// the object's runtime class, which lets a call from a base's Awake cover the derived fields.
void KeepStoredRanges(NorvaEngine::Object* component)
{
    if (!Exists(component))
        return;
    // Field offsets count from the start of the managed object, hence the cast to trx::Object
    // before the address is taken.
    uint8_t* base = reinterpret_cast<uint8_t*>(static_cast<trx::Object*>(component));
    std::string moved;
    auto say = [&moved](const std::string& text) { moved += (moved.empty() ? "" : "; ") + text; };
    // A value that is not finite (from a damaged bundle or a script's
    // division by zero) would reach the shaders as it is, and a floor such
    // as max(v, 0.001) keeps a NaN: the class's own value is drawn instead.
    for (const FloatSlot& slot : FindFloatSlots(component->GetClass()))
    {
        float value = 0.0f;
        // memcpy reads the float from a raw byte address without breaking the aliasing rules.
        std::memcpy(&value, base + slot.offset, sizeof(value));
        if (std::isfinite(value))
            continue;
        say(slot.name + " " + NumberText(value) + " is not finite, " + NumberText(slot.fallback) + " is used");
        // An infinity also goes to the default here, not to the nearer end of its range. The range
        // loop below then still clamps that default if it lies outside.
        std::memcpy(base + slot.offset, &slot.fallback, sizeof(value));
    }
    if (const std::vector<StoredRangeRow>* rows = FindStoredRanges(component->GetClass()))
        for (const StoredRangeRow& row : *rows)
        {
            if (row.field == nullptr)
                continue;
            void* address = base + row.field->offset;
            const std::string text = row.isFloat ? KeepInRange(row, *static_cast<float*>(address)) : KeepInRange(row, *static_cast<int32_t*>(address));
            if (!text.empty())
                say(text);
        }
    // Said once a component: a script writing the same bad value every frame
    // is repaired every frame without filling the log.
    if (!moved.empty() && ReportedComponents().insert(component->GetInstanceID()).second)
        NorvaEngine::Debug::LogWarning(trx::String::FromUtf8("The stored settings of " + TextOf(component) + " are clamped: " + moved));
}

void BlitPassOrCopy(RenderTexture* source, RenderTexture* destination, Material* material, int32_t pass, NorvaEngine::Object* component,
                    bool& reported)
{
    // Without a material the count is 0, so no pass qualifies and the image is copied. With three
    // passes, 0 to 2 are drawn and 3 is copied; a negative pass is copied as well.
    const int32_t passes = Exists(material) ? material->get_passCount() : 0;
    if (pass >= 0 && pass < passes)
    {
        NorvaEngine::Graphics::Blit(source, destination, material, pass);
        return;
    }
    if (!reported)
        NorvaEngine::Debug::LogWarning(trx::String::FromUtf8("The image effect " + TextOf(component) + " has no pass " + std::to_string(pass) +
                                                             " (its material has " + std::to_string(passes) + "): the image is copied"));
    // The flag belongs to the caller, and is not cleared here, so a caller that keeps it gets one
    // warning however many frames fall back.
    reported = true;
    NorvaEngine::Graphics::Blit(source, destination);
}

// ---- CameraEffectBase --------------------------------------------------------

void CameraEffectBase::TrxMore(trx::ClassBuilder<CameraEffectBase> builder)
{
    builder.Method("PrepareResources", &CameraEffectBase::PrepareResources, trx::kMethodPublic | trx::kMethodVirtual);
}

// Repairs the values as loaded. The displacement effects repeat the call before each draw, since a
// script may write a bad value later.
void CameraEffectBase::Awake()
{
    KeepStoredRanges(this);
}

std::string CameraEffectBase::Describe()
{
    return TextOf(this);
}

NorvaEngine::Camera* CameraEffectBase::OwnCamera()
{
    return NorvaEngine::GetComponent<NorvaEngine::Camera>(this);
}

// A fallback for effects that bring no check of their own: it tests nothing and reports the flag
// as OnEnable or an earlier check left it.
bool CameraEffectBase::PrepareResources()
{
    NorvaEngine::Debug::LogWarning(trx::String::FromUtf8("PrepareResources of " + Describe() + " was not overridden; the effect runs unchecked"));
    return supported;
}

// Returns the given material while it still belongs to this shader, and otherwise a new one, so
// callers store the result back over the argument. Both failures disable the component and return
// null, but just an unsupported shader clears supported.
Material* CameraEffectBase::EnsureMaterial(Shader* shader, Material* material)
{
    if (!Exists(shader))
    {
        LogPlain("Missing shader in " + Describe());
        set_enabled(false);
        return nullptr;
    }
    if (shader->get_isSupported() && Exists(material) && material->get_shader() == shader)
        return material;
    if (shader->get_isSupported())
        return NewHiddenMaterial(shader, kHideFlagsUnsaved);
    set_enabled(false);
    supported = false;
    LogPlain("The shader " + TextOf(shader) + " on effect " + Describe() + " is not supported on this platform!");
    return nullptr;
}

// The lenient counterpart of EnsureMaterial: it fails with null but leaves enabled and supported
// alone, so an effect can do without this material and carry on.
Material* CameraEffectBase::MakeMaterial(Shader* shader, Material* material)
{
    if (!Exists(shader))
    {
        LogPlain("Missing shader in " + Describe());
        return nullptr;
    }
    if (Exists(material) && material->get_shader() == shader && shader->get_isSupported())
        return material;
    if (!shader->get_isSupported())
        return nullptr;
    return NewHiddenMaterial(shader, kHideFlagsUnsaved);
}

bool CameraEffectBase::VerifyPlatformSupport(bool needsDepth)
{
    // Every check starts afresh, so this must run before EnsureMaterial; the other way round it
    // would wipe out a failure found there.
    supported = true;
    // Both capability flags are filled in before the early returns, so they are current even when
    // the check fails.
    hdrTargetsSupported = SystemInfo::SupportsRenderTextureFormat(kFormatHalfFloat4);
    computeTierSupported = SystemInfo::get_graphicsShaderLevel() >= 50 && SystemInfo::get_supportsComputeShaders();
    if (!SystemInfo::get_supportsImageEffects() || !SystemInfo::get_supportsRenderTextures())
    {
        DisableUnsupported();
        return false;
    }
    if (!needsDepth)
        return true;
    if (!SystemInfo::SupportsRenderTextureFormat(kFormatDepth))
    {
        DisableUnsupported();
        return false;
    }
    NorvaEngine::Camera* camera = OwnCamera();
    // The bit is added with OR because other effects on the same camera may have asked for modes
    // of their own, which a plain assignment would drop.
    if (Exists(camera))
        camera->set_depthTextureMode(camera->get_depthTextureMode() | 1);
    return true;
}

bool CameraEffectBase::VerifyPlatformSupport(bool needsDepth, bool needsHdr)
{
    // The shorter check has to come first: it fills in hdrTargetsSupported, which is tested next.
    if (!VerifyPlatformSupport(needsDepth))
        return false;
    if (needsHdr && !hdrTargetsSupported)
    {
        DisableUnsupported();
        return false;
    }
    return true;
}

void CameraEffectBase::WarnDisabled()
{
    NorvaEngine::Debug::LogWarning(trx::String::FromUtf8("The image effect " + Describe() + " has been disabled as it's not supported on the current platform."));
}

bool CameraEffectBase::LogShaderCheck(Shader* shader)
{
    const bool usable = Exists(shader) && shader->get_isSupported();
    LogPlain("Testing shader " + TextOf(shader) + " on " + Describe() + (usable ? ": supported" : ": not supported"));
    if (!usable)
        DisableUnsupported();
    return false;
}

// Two flags are needed: clearing enabled turns the component off, while supported is what
// PrepareResources hands back to the drawing code in the same frame.
void CameraEffectBase::DisableUnsupported()
{
    set_enabled(false);
    supported = false;
}

void CameraEffectBase::DrawEdgeStrips(RenderTexture* destination, Material* material)
{
    if (!Exists(material))
        return;
    // The screen's size when there is no destination.
    const float width = float(Exists(destination) ? destination->get_width() : NorvaEngine::Screen::get_width());
    const float height = float(Exists(destination) ? destination->get_height() : NorvaEngine::Screen::get_height());
    if (width <= 0.0f || height <= 0.0f)
        return;
    // One pixel in the 0..1 space that LoadOrtho sets up. On a 1920x1080 target the side strips
    // are 1/1920 wide and the other two 1/1080 high. The corner pixels lie in two strips and are
    // drawn twice in each pass.
    const float w = 1.0f / width, h = 1.0f / height;
    const ImmediateQuad strips[4] = {
        {0.0f, w, 0.0f, 1.0f, 0.1f},
        {1.0f - w, 1.0f, 0.0f, 1.0f, 0.1f},
        {0.0f, 1.0f, 0.0f, h, 0.1f},
        {0.0f, 1.0f, 1.0f - h, 1.0f, 0.1f},
    };
    DrawImmediateQuads(destination, material, strips, 4, [] { GL::LoadOrtho(); });
}

// Gives an effect that was switched off a new chance; the next PrepareResources that checks the
// platform decides again.
void CameraEffectBase::OnEnable()
{
    supported = true;
}

void CameraEffectBase::Start()
{
    // The result is dropped because the side effects are what count here: the materials get made,
    // or the component is disabled.
    PrepareResources();
}

// ---- SimpleEffectBase --------------------------------------------------------

Material* SimpleEffectBase::EffectMaterial()
{
    // OnDisable destroys the material but leaves the pointer, and Exists is false for a destroyed
    // object, so the first call after re-enabling makes a new one. effectShader must exist by
    // then, which CopiedWithoutShader establishes.
    if (!Exists(cachedMaterial))
        cachedMaterial = NewHiddenMaterial(effectShader, kHideFlagsHiddenUnsaved);
    return cachedMaterial;
}

// True means that the frame is finished: the source was copied and the caller must not draw. False
// means that nothing has been drawn yet.
bool SimpleEffectBase::CopiedWithoutShader(RenderTexture* source, RenderTexture* destination)
{
    if (Exists(effectShader))
        return false;
    NorvaEngine::Graphics::Blit(source, destination);
    return true;
}

void SimpleEffectBase::Start()
{
    if (!SystemInfo::get_supportsImageEffects())
    {
        set_enabled(false);
        return;
    }
    // A later loss of the shader is not seen here; CopiedWithoutShader covers that while drawing.
    if (!Exists(effectShader) || !effectShader->get_isSupported())
        set_enabled(false);
}

void SimpleEffectBase::Awake()
{
    KeepStoredRanges(this);
}

void SimpleEffectBase::OnDisable()
{
    // The component made this material itself, so it must destroy it. There is nothing to do when
    // no frame was drawn.
    if (Exists(cachedMaterial))
        NorvaEngine::Object::DestroyImmediate(cachedMaterial);
}

// ---- DistortionMath ------------------------------------------------------------

namespace
{
// A member kept for older scripts; text names what replaces it.
template<const char* kText>
trx::AttributeUse ObsoleteFor()
{
    // The text is a template argument, not a parameter, so the lambda needs no capture.
    return trx::AttributeWith<trx::ObsoleteAttribute>([]() -> trx::Object* {
        auto* attribute = trx::New<trx::ObsoleteAttribute>();
        attribute->Construct(trx::String::FromUtf8(kText));
        return attribute;
    });
}
constexpr int kPublicStatic = trx::kMethodPublic | trx::kMethodStatic;
} // namespace

void DistortionMath::TrxMore(trx::ClassBuilder<DistortionMath> builder)
{
    static constexpr char kCopy[] = "Use Graphics.Blit(source,dest) instead";
    static constexpr char kCopyWithMaterial[] = "Use Graphics.Blit(source, destination, material) instead";
    builder.Method("ApplyDistortion", &DistortionMath::ApplyDistortion, kPublicStatic)
        .Method("CopyImage", &DistortionMath::CopyImage, kPublicStatic, {ObsoleteFor<kCopy>()})
        .Method("CopyWithMaterial", &DistortionMath::CopyWithMaterial, kPublicStatic, {ObsoleteFor<kCopyWithMaterial>()});
}

void DistortionMath::ApplyDistortion(Material* material, RenderTexture* source, RenderTexture* destination, float angle, Vector2 center,
                                     Vector2 radius)
{
    namespace N = PropertyNames;
    // A negative texel height marks a source whose rows run the other way. Turning the image over
    // reverses the sense of rotation and mirrors the centre, so both are changed: angle 50 about
    // (0.5, 0.3) becomes -50 about (0.5, 0.7).
    const bool upsideDown = Exists(source) && source->get_texelSize().y < 0.0f;
    if (upsideDown)
    {
        angle = -angle;
        center.y = 1.0f - center.y;
    }
    const NorvaEngine::Matrix4x4 rotation =
        NorvaEngine::Matrix4x4::TRS(Vector3{0.0f, 0.0f, 0.0f}, NorvaEngine::Quaternion::Euler(0.0f, 0.0f, angle), Vector3{1.0f, 1.0f, 1.0f});
    material->SetMatrix(PropertyId(N::kRotationMatrix), rotation);
    // The colour serves as a plain four-component vector: centre in the first two, radius in the
    // last two.
    material->SetColor(PropertyId(N::kCenterRadius), NorvaEngine::Color{center.x, center.y, radius.x, radius.y});
    // The shader gets the angle in both forms, as a matrix and in radians. Both are taken after
    // the sign change above, so they agree.
    material->SetFloat(PropertyId(N::kAngle), angle * kDegreesToRadians);
    NorvaEngine::Graphics::Blit(source, destination, material);
}

void DistortionMath::CopyImage(RenderTexture* source, RenderTexture* destination)
{
    NorvaEngine::Graphics::Blit(source, destination);
}

void DistortionMath::CopyWithMaterial(Material* material, RenderTexture* source, RenderTexture* destination)
{
    NorvaEngine::Graphics::Blit(source, destination, material);
}

// ---- FullScreenQuadDrawer --------------------------------------------------------

void FullScreenQuadDrawer::TrxMore(trx::ClassBuilder<FullScreenQuadDrawer> builder)
{
    builder.Attribute(trx::ClassOf<NorvaEngine::RequiredComponents>(), &RequiresCamera)
        .Method("DrawCameraPlaneQuad", &FullScreenQuadDrawer::DrawCameraPlaneQuad, kPublicStatic)
        .Method("DrawEdgeStrips", &FullScreenQuadDrawer::DrawEdgeStrips, kPublicStatic)
        .Method("DrawRectQuad", &FullScreenQuadDrawer::DrawRectQuad, kPublicStatic);
}

// Draws a quad that exactly fills the camera's view at the given distance, using the camera's own
// projection. Without a material or a camera nothing is drawn, and the destination is left as it
// was.
void FullScreenQuadDrawer::DrawCameraPlaneQuad(float distance, RenderTexture* source, RenderTexture* destination, Material* material,
                                               NorvaEngine::Camera* camera)
{
    if (!Exists(material) || !Exists(camera))
        return;
    material->SetTexture(PropertyId(PropertyNames::kMainTex), source);
    const float f = camera->get_fieldOfView() * 0.5f * kDegreesToRadians;
    // The cotangent of half the vertical field of view, so 1 / c is the half height at distance 1.
    // With a field of 90 degrees, aspect 2 and distance 5, c is 1 and the quad spans x -10..10 and
    // y -5..5.
    const float c = std::cos(f) / std::sin(f);
    const float a = camera->get_aspect();
    // The depth is negative because the camera looks down its negative z axis in view space.
    const ImmediateQuad quad{-a / c * distance, a / c * distance, -1.0f / c * distance, 1.0f / c * distance, -distance};
    const NorvaEngine::Matrix4x4 projection = camera->get_projectionMatrix();
    DrawImmediateQuads(destination, material, &quad, 1, [&] {
        // With the model-view matrix at identity, the corners are taken as view-space positions,
        // which is how they were computed.
        GL::LoadIdentity();
        GL::LoadProjectionMatrix(projection);
    });
}

void FullScreenQuadDrawer::DrawEdgeStrips(RenderTexture* destination, Material* material)
{
    CameraEffectBase::DrawEdgeStrips(destination, material);
}

// The corners are fractions of the target, so 0, 1, 0, 1 covers it whole. Passing y0 greater than
// y1 turns the image over.
void FullScreenQuadDrawer::DrawRectQuad(float x0, float x1, float y0, float y1, RenderTexture* source, RenderTexture* destination, Material* material)
{
    if (!Exists(material))
        return;
    material->SetTexture(PropertyId(PropertyNames::kMainTex), source);
    const ImmediateQuad quad{x0, x1, y0, y1, 0.1f};
    DrawImmediateQuads(destination, material, &quad, 1, [] { GL::LoadOrtho(); });
}

void FullScreenQuadDrawer::Start()
{
    LogPlain("FullScreenQuadDrawer only draws when an effect calls it");
}

// ---- QuadMeshCache, TriangleMeshCache --------------------------------------------

namespace
{
// A negative side counts as none. The cells are the pixels of a
// low-resolution image: past a million (about a hundred meshes) a request is
// refused rather than allocating without bound.
constexpr int64_t kMaxMeshCacheCells = int64_t(1) << 20;
} // namespace

// Builds one mesh for the cells first to first + count - 1, numbered row by row. The corners of an
// element share one position and differ just in uv, so an element has no area until a shader
// spreads its corners; uv2 tells that shader which cell to sample.
template<int32_t kPerMesh, int kCorners>
Mesh* CoincidentMeshCache<kPerMesh, kCorners>::BuildMesh(int32_t count, int32_t first, int32_t width, int32_t height)
{
    auto* mesh = trx::New<Mesh>();
    mesh->Construct();
    mesh->set_hideFlags(kHideFlagsUnsaved);
    // A negative count yields an empty mesh, and a large one is cut to what one mesh may hold.
    count = std::clamp(count, 0, kPerMesh);
    constexpr int kIndices = kCorners == 4 ? 6 : 3;
    auto* positions = trx::Array<Vector3>::New(count * kCorners);
    auto* uv = trx::Array<Vector2>::New(count * kCorners);
    auto* uv2 = trx::Array<Vector2>::New(count * kCorners);
    auto* triangles = trx::Array<int32_t>::New(count * kIndices);
    static constexpr Vector2 kCornerUv[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    static constexpr int32_t kQuadIndices[6] = {0, 1, 2, 1, 2, 3};
    for (int32_t element = 0; element < count; ++element)
    {
        // The cell's point: its column over the width, its row over the height.
        float x = 0.0f, y = 0.0f;
        // Guards the remainder and the divisions below against a zero size. Without a size every
        // element sits at cell 0.
        if (width > 0 && height > 0)
        {
            const int32_t cell = first + element;
            x = float(cell % width) / float(width);
            y = float(cell / width) / float(height);
        }
        // Maps 0..1 to the -1..1 of clip space. In a 4x2 image cell 6 is column 2 of row 1, so x
        // and y are both 0.5 and the point is (0, 0, 1).
        const Vector3 point{2.0f * x - 1.0f, 2.0f * y - 1.0f, 1.0f};
        for (int corner = 0; corner < kCorners; ++corner)
        {
            (*positions)[element * kCorners + corner] = point;
            (*uv)[element * kCorners + corner] = kCornerUv[corner];
            (*uv2)[element * kCorners + corner] = Vector2{x, y};
        }
        for (int index = 0; index < kIndices; ++index)
            (*triangles)[element * kIndices + index] = element * kCorners + (kCorners == 4 ? kQuadIndices[index] : index);
    }
    // Vertices go in first: the triangle indices refer to them, and the uv arrays have to match
    // their number.
    mesh->set_vertices(positions);
    mesh->set_triangles(triangles);
    mesh->set_uv(uv);
    mesh->set_uv2(uv2);
    return mesh;
}

// One destroyed mesh is enough to make the whole cache count as dead, so it is rebuilt together.
// An empty array counts as live, which suits a request for no cells.
template<int32_t kPerMesh, int kCorners>
bool CoincidentMeshCache<kPerMesh, kCorners>::HasLiveMeshes()
{
    if (cachedMeshes == nullptr)
        return false;
    for (int32_t i = 0; i < cachedMeshes->Length(); ++i)
        if (!Exists((*cachedMeshes)[i]))
            return false;
    return true;
}

template<int32_t kPerMesh, int kCorners>
trx::Array<Mesh*>* CoincidentMeshCache<kPerMesh, kCorners>::AcquireMeshes(int32_t width, int32_t height)
{
    // The product is taken in 64 bits, because 65536 x 65536 would wrap to 0 in 32 and slip past
    // the limit.
    const int64_t wide = std::max(width, 0), high = std::max(height, 0);
    if (wide * high > kMaxMeshCacheCells)
    {
        NorvaEngine::Debug::LogError(trx::String::FromUtf8("An image-effect mesh cache of " + std::to_string(wide) + "x" + std::to_string(high) +
                                                           " cells is larger than the " + std::to_string(kMaxMeshCacheCells) + " it holds"));
        // A refused request gets an empty array of its own, and the cached meshes stay as they
        // are.
        return trx::Array<Mesh*>::New(0);
    }
    const int32_t total = int32_t(wide * high);
    if (HasLiveMeshes() && cachedCount == total)
        return cachedMeshes;
    // The meshes of the array replaced go with it: nothing else holds them,
    // and kept they would pile up with every change of size.
    Release();
    cachedCount = total;
    // Rounds up, so a partly filled mesh counts. 25000 quads at 10833 a mesh need three.
    const int32_t meshCount = int32_t((int64_t(total) + kPerMesh - 1) / kPerMesh);
    cachedMeshes = trx::Array<Mesh*>::New(meshCount);
    for (int32_t i = 0; int64_t(i) * kPerMesh < total; ++i)
    {
        // The last mesh takes the remainder: for 25000 quads the sizes are 10833, 10833 and 3334.
        const int32_t n = std::min(std::max(total - i * kPerMesh, 0), kPerMesh);
        (*cachedMeshes)[i] = BuildMesh(n, i * kPerMesh, width, height);
    }
    return cachedMeshes;
}

// Destroys the meshes at once and forgets the array. AcquireMeshes hands out that same array, so a
// caller still holding it finds its entries null and must acquire again.
template<int32_t kPerMesh, int kCorners>
void CoincidentMeshCache<kPerMesh, kCorners>::Release()
{
    if (cachedMeshes == nullptr)
        return;
    for (int32_t i = 0; i < cachedMeshes->Length(); ++i)
    {
        if (Exists((*cachedMeshes)[i]))
            NorvaEngine::Object::DestroyImmediate((*cachedMeshes)[i]);
        (*cachedMeshes)[i] = nullptr;
    }
    cachedMeshes = nullptr;
}

template<int32_t kPerMesh, int kCorners>
template<class Cache>
void CoincidentMeshCache<kPerMesh, kCorners>::RegisterOperations(trx::ClassBuilder<Cache> builder)
{
    builder.Method("AcquireMeshes", &Cache::AcquireMeshes, kPublicStatic)
        .Method("BuildMesh", &Cache::BuildMesh, kPublicStatic)
        .Method("HasLiveMeshes", &Cache::HasLiveMeshes, kPublicStatic)
        .Method("Release", &Cache::Release, kPublicStatic);
}

// The template bodies live in this source file, so the two caches are instantiated here for other
// files to link against. RegisterOperations is itself a template, which the class instantiations
// below do not cover. Both sizes come to 64998 indices in a full mesh: 10833 * 6 and 21666 * 3.
template void CoincidentMeshCache<10833, 4>::RegisterOperations(trx::ClassBuilder<QuadMeshCache>);
template void CoincidentMeshCache<21666, 3>::RegisterOperations(trx::ClassBuilder<TriangleMeshCache>);
template class CoincidentMeshCache<10833, 4>;
template class CoincidentMeshCache<21666, 3>;
} // namespace ImageEffects

// Makes the attribute that FullScreenQuadDrawer registers to name Camera as a component it
// requires; a single type is filled in.
trx::Object* ImageEffects::RequiresCamera()
{
    auto* attribute = trx::New<NorvaEngine::RequiredComponents>();
    attribute->m_Type0 = NorvaEngine::TypeOf<NorvaEngine::Camera>();
    return attribute;
}
