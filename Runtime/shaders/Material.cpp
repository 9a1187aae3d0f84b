/*
 * Keeps a material's values in two forms: saved properties, which are what gets stored, and a
 * reference-counted record whose property sheet, keywords and hashes the passes read.
 * BuildShaderProperties makes the sheet from the shader's defaults with the saved values laid over
 * them, and setters then write to both forms. Render loops hold references to the record, so code
 * that changes it first calls Record and UnshareMaterialData. Changes that affect the shadow
 * caster hash or the render states mark the record dirty, and RefreshState runs later, when a pass
 * is applied or the record is acquired. The end of the code connects materials to the renderers,
 * handles shaders that go away and transfers the stored form.
 */
#include "Runtime/shaders/Material.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/MurmurHash.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/settings/ShaderMaterialSeam.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/shaders/CommandBufferShaderServices.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/ShaderVariantCollection.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"
#include "Runtime/textures/Texture.h"
#include "Runtime/textures/procedural/ProceduralMaterial.h"

NORVA_IMPLEMENT_OBJECT(Material)
NORVA_IMPLEMENT_OBJECT_FACTORY(Material)

namespace
{
// Seeds both hashes made in RefreshState, the shadow caster hash and the render state key.
constexpr uint32_t kHashSeed = 0x9747B28C;
// Both cached materials are made on first request and forgotten in CleanupClass, which drops the
// pointers without destroying the objects.
Material* s_StandardMaterial = nullptr;
Material* s_StencilWriteMaterial = nullptr;

// Looks the id up as a plain Object and checks the type before the cast, so an id that belongs to
// some other kind of object gives null. The error shader is not substituted here; GetShader does
// that.
Shader* ResolveShaderID(InstanceID id)
{
    Object* object = PPtr<Object>(id);
    if (object == nullptr || !object->IsDerivedFrom(TypeOf<Shader>()))
        return nullptr;
    return static_cast<Shader*>(object);
}

// Checks the type in the same way as ResolveShaderID: a reference to something that is not a
// texture counts as no texture.
Texture* ResolveTexture(const PPtr<Texture>& reference)
{
    Object* object = PPtr<Object>(reference.GetInstanceID());
    if (object == nullptr || !object->IsDerivedFrom(TypeOf<Texture>()))
        return nullptr;
    return static_cast<Texture*>(object);
}

// ---- stored form helpers ----

struct StoredName
{
    std::string name;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(name, "name"); }
};

// ToStored fills this struct by position, so the members must stay in the order r, g, b, a.
struct StoredColor
{
    float r = 0, g = 0, b = 0, a = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};

// Also filled by position in ToStored: texture, scale, offset. The defaults, scale 1 and offset 0,
// leave texture coordinates as they are.
struct StoredTexEnv
{
    PPtr<Texture> m_Texture;
    Vector2f m_Scale = Vector2f(1.0f, 1.0f);
    Vector2f m_Offset = Vector2f(0.0f, 0.0f);
    static const char* GetTypeString() { return "NorvaTexEnv"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

// One key and value entry of a stored map. Saved properties use a StoredName as the key, while the
// override tags use plain strings on both sides.
template<class First, class Second>
struct StoredPair
{
    First first;
    Second second;
    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// These overloads let the map templates below convert a value by its type alone. A float passes
// through unchanged, so the same template also serves the float map.
StoredColor ToStored(const ColorRGBAf& c) { return {c.r, c.g, c.b, c.a}; }
ColorRGBAf FromStored(const StoredColor& c) { return ColorRGBAf(c.r, c.g, c.b, c.a); }
StoredTexEnv ToStored(const NorvaTexEnv& e) { return {e.m_Texture, e.m_Scale, e.m_Offset}; }
NorvaTexEnv FromStored(const StoredTexEnv& e)
{
    NorvaTexEnv env;
    env.m_Scale = e.m_Scale;
    env.m_Offset = e.m_Offset;
    env.m_Texture = e.m_Texture;
    return env;
}
float ToStored(float f) { return f; }
float FromStored(float f) { return f; }

// Files list properties alphabetically, whatever ids the names have now.
template<class Stored, class Held>
std::vector<StoredPair<StoredName, Stored>> SortedForWrite(const std::map<int32_t, Held>& map)
{
    std::vector<StoredPair<StoredName, Stored>> list;
    list.reserve(map.size());
    for (const auto& [id, value] : map)
    {
        const char* text = FastPropertyName(id).GetName();
        list.push_back({StoredName{text != nullptr ? text : ""}, ToStored(value)});
    }
    // The map runs in id order, which is registration order and may differ between runs. If
    // "_ZWrite" has id 3 and "_Color" id 7, the map yields "_ZWrite" first, and sorting by text
    // puts "_Color" first again.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first.name < b.first.name; });
    return list;
}

// A repeated name keeps its first value.
template<class Stored, class Held>
void FillFromRead(const std::vector<StoredPair<StoredName, Stored>>& list, std::map<int32_t, Held>& map)
{
    // Reading replaces the map as a whole: entries held before the read do not survive it.
    map.clear();
    for (const auto& entry : list)
    {
        FastPropertyName name;
        // Init registers a name that is new to this run, so names the current shader does not
        // declare get an identifier too and their values are kept.
        name.Init(entry.first.name.c_str());
        if (name.IsValid())
            map.emplace(name.index, FromStored(entry.second));
    }
}

// Moves a map through a list of name and value pairs. Stored is given by the caller and Held is
// deduced from the map. When writing, the list is filled before the transfer; when reading, the
// map is filled after it.
template<class Stored, class Held, class TransferFunction>
void TransferSavedMap(TransferFunction& transfer, std::map<int32_t, Held>& map, const char* fieldName)
{
    std::vector<StoredPair<StoredName, Stored>> list;
    if constexpr (!TransferFunction::kIsReading)
        list = SortedForWrite<Stored>(map);
    transfer.Transfer(list, fieldName);
    if constexpr (TransferFunction::kIsReading)
        FillFromRead(list, map);
}

// The index counts over the whole sheet, as in GetNames, and not from the first vector.
bool IsCompanionVector(const ShaderPropertySheet& sheet, int32_t index)
{
    return (sheet.GetDescriptors()[static_cast<size_t>(index)] & ShaderPropertySheet::kCompanionMark) != 0;
}

} // namespace

// ---- saved properties ---------------------------------------------------------------------

void NorvaPropertySheet::Clear()
{
    m_TexEnvs.clear();
    m_Floats.clear();
    m_Colors.clear();
}

template<class TransferFunction>
void NorvaPropertySheet::Transfer(TransferFunction& transfer)
{
    // A remap pass visits object references alone, and of the three maps only the texture entries
    // hold any. The entries are taken by reference so that a changed id lands in the map itself.
    if constexpr (TransferFunction::kIsRemap)
    {
        for (auto& entry : m_TexEnvs)
            transfer.Transfer(entry.second.m_Texture, "m_Texture");
        return;
    }
    else
    {
        TransferSavedMap<StoredTexEnv>(transfer, m_TexEnvs, "m_TexEnvs");
        TransferSavedMap<float>(transfer, m_Floats, "m_Floats");
        TransferSavedMap<StoredColor>(transfer, m_Colors, "m_Colors");
    }
}

// Writes a saved value only where the sheet already has that name with the same kind. A float
// saved under a name the shader declares as a vector is left out, as is a property of an earlier
// shader; both stay in the saved maps and apply again once a shader declares them.
void ApplySavedProperties(const NorvaPropertySheet& saved, ShaderPropertySheet& sheet)
{
    for (const auto& [id, value] : saved.m_Floats)
        if (sheet.FindPropertyIndex(FastPropertyName(id), kShaderPropFloat) >= 0)
            sheet.SetFloat(FastPropertyName(id), value, 0);
    for (const auto& [id, c] : saved.m_Colors)
        if (sheet.FindPropertyIndex(FastPropertyName(id), kShaderPropVector) >= 0)
            sheet.SetVector(FastPropertyName(id), Vector4f(c.r, c.g, c.b, c.a), 0);
    for (const auto& [id, env] : saved.m_TexEnvs)
        if (sheet.FindPropertyIndex(FastPropertyName(id), kShaderPropTexture) >= 0)
            sheet.SetTextureWithScaleOffset(FastPropertyName(id), ResolveTexture(env.m_Texture), env.m_Scale, env.m_Offset);
}

// Adds an entry for each property of the sheet that the saved maps lack and leaves existing values
// untouched; true means something was added. The setters update a saved value only when its entry
// exists, so this step is what lets later changes to declared properties reach the stored form.
bool AddMissingSavedProperties(NorvaPropertySheet& saved, const ShaderPropertySheet& sheet)
{
    bool added = false;
    const dynamic_array<int32_t>& names = sheet.GetNames();
    // GetKindEnd is exclusive, and emplace reports in its second member whether the entry was new.
    for (int32_t i = sheet.GetKindBegin(kShaderPropFloat); i < sheet.GetKindEnd(kShaderPropFloat); ++i)
        added |= saved.m_Floats.emplace(names[static_cast<size_t>(i)], sheet.GetFloat(i)).second;
    for (int32_t i = sheet.GetKindBegin(kShaderPropVector); i < sheet.GetKindEnd(kShaderPropVector); ++i)
    {
        // Marked vectors get no color entry of their own. The scale and offset of a texture are
        // saved in its texture entry below.
        if (IsCompanionVector(sheet, i))
            continue;
        const Vector4f v = sheet.GetVector(i);
        added |= saved.m_Colors.emplace(names[static_cast<size_t>(i)], ColorRGBAf(v.x, v.y, v.z, v.w)).second;
    }
    for (int32_t i = sheet.GetKindBegin(kShaderPropTexture); i < sheet.GetKindEnd(kShaderPropTexture); ++i)
    {
        const int32_t id = names[static_cast<size_t>(i)];
        if (saved.m_TexEnvs.count(id) != 0)
            continue;
        // The texture reference stays unset here: the shader's default texture is not copied into
        // the saved entry, only its scale and offset are.
        NorvaTexEnv env;
        const TexturePropertyValue* value = sheet.GetTextureValue(i);
        if (value != nullptr && value->scaleOffsetIndex >= 0)
        {
            // scaleOffsetIndex counts from the first vector, so the start of the vectors must be
            // added. With vectors from 5 up to but not including 9, a scaleOffsetIndex of 2 means
            // sheet index 7.
            const int32_t st = sheet.GetKindBegin(kShaderPropVector) + value->scaleOffsetIndex;
            if (st < sheet.GetKindEnd(kShaderPropVector))
            {
                // One vector packs both parts: x and y are the scale, z and w the offset.
                // SetTextureScaleOffsetComponent numbers its components in the same order.
                const Vector4f v = sheet.GetVector(st);
                env.m_Scale = Vector2f(v.x, v.y);
                env.m_Offset = Vector2f(v.z, v.w);
            }
        }
        saved.m_TexEnvs.emplace(id, env);
        added = true;
    }
    return added;
}

// insert skips keys that are present, so on a clash the value already in saved wins over the one
// in other.
void MergeSavedProperties(NorvaPropertySheet& saved, const NorvaPropertySheet& other)
{
    saved.m_Floats.insert(other.m_Floats.begin(), other.m_Floats.end());
    saved.m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
    saved.m_TexEnvs.insert(other.m_TexEnvs.begin(), other.m_TexEnvs.end());
}

// ---- shared record ----------------------------------------------------------------------

SharedMaterialData::SharedMaterialData() : properties(NORVA_NEW(ShaderPropertySheet, kMemMaterial)(kMemMaterial)) {}

// Makes the private copy that UnshareMaterialData needs. The base is default-constructed rather
// than copied, and the sheet is duplicated, so a write to one record's sheet does not show in the
// other. Of the flags only built and dirty carry over. materialInstanceID is copied as it is; a
// copy meant for another material must set its own.
SharedMaterialData::SharedMaterialData(const SharedMaterialData& other)
    : ThreadSharedObject()
    , shader(other.shader)
    , properties(NORVA_NEW(ShaderPropertySheet, kMemMaterial)(kMemMaterial, *other.properties))
    , keywords(other.keywords)
    , shadowCasterHash(other.shadowCasterHash)
    , renderStateKey(other.renderStateKey)
    , flags(other.flags & (kBuilt | kDirty))
    , materialInstanceID(other.materialInstanceID)
    , overrideTags(other.overrideTags)
{
}

// A record holds one reference to its sheet, taken at construction and given back here.
SharedMaterialData::~SharedMaterialData() { properties->Release(kMemMaterial); }

namespace
{
// Material keywords over the global ones for the length of one pass.
struct ScopedKeywords
{
    // The old set is saved in the initialiser list, before the body adds to it. Global bits 0101
    // with material bits 0011 give 0111 during the pass, and 0101 again afterwards.
    ScopedKeywords(GlobalShaderState& state, const ShaderKeywordSet& extra) : m_State(state), m_Saved(state.GetKeywords())
    {
        for (size_t i = 0; i < 4; ++i)
            state.GetKeywords().bits[i] |= extra.bits[i];
    }
    // Puts the whole set back, so a change made to the global keywords inside the scope is lost as
    // well.
    ~ScopedKeywords() { m_State.GetKeywords() = m_Saved; }
    GlobalShaderState& m_State;
    ShaderKeywordSet m_Saved;
};
} // namespace

// Works from the record alone, without the material, and neither builds nor refreshes it: callers
// must hand over a record that is already up to date. When out is given it must have room for
// kProgramStageCount programs. A null pass returns null and leaves out untouched.
const uint32_t* SharedMaterialData::ApplyPass(const SharedMaterialData& record, GlobalShaderState& state, Shader* shader,
                                              Lumicode::Pass* pass, int32_t passIndex, Lumicode::PreparedGrabPasses* grabs,
                                              Lumicode::SubProgram** out)
{
    if (pass == nullptr)
        return nullptr;
    // Must stay alive across the call below, because the pass reads the combined keywords from
    // state. They are put back when the function returns.
    ScopedKeywords scope(state, record.keywords);
    Lumicode::SubProgram* programs[Lumicode::kProgramStageCount] = {};
    // The key must be the one RefreshState gave to PrepareStates, with the same cast, so that the
    // pass finds the states prepared for this record.
    const uint32_t* channels = pass->ApplyPass(static_cast<int32_t>(record.renderStateKey), record.properties, state, shader, passIndex, grabs, programs);
    if (out != nullptr)
        std::copy(programs, programs + Lumicode::kProgramStageCount, out);
    return channels;
}

// ---- material ------------------------------------------------------------------------------

namespace
{
// Every material, findable or not yet: none alive means none to find, so
// shaders going away in bulk (a build's or the player's teardown, after
// their materials) skip the search through every object.
std::atomic<int> s_MaterialsAlive{0};
} // namespace

Material::Material(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    // Relaxed order is enough, since the counter guards no other data.
    s_MaterialsAlive.fetch_add(1, std::memory_order_relaxed);
}

Material::~Material()
{
    // Null when CleanupBeforeDestroy has already given the record back.
    if (m_SharedData != nullptr)
        m_SharedData->Release(kMemMaterial);
    s_MaterialsAlive.fetch_sub(1, std::memory_order_relaxed);
}

void Material::InitializeClass()
{
    // The default material needs the graphics: it is made once they are up.
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Unregistering first keeps a repeated call from leaving the callback registered twice.
    callbacks.initializedEngineGraphics.Unregister(&CreateDefaultMaterial);
    callbacks.initializedEngineGraphics.Register(&CreateDefaultMaterial);
}

// Undoes InitializeClass and drops the cached pointers, so that a later request makes new
// materials instead of returning ones from before the cleanup.
void Material::CleanupClass()
{
    GetGlobalCallbacks().initializedEngineGraphics.Unregister(&CreateDefaultMaterial);
    ForgetDefaultMaterial();
    s_StandardMaterial = nullptr;
    s_StencilWriteMaterial = nullptr;
}

// Makes the record on first use. The reference is valid only until UnshareMaterialData replaces
// the record, so code that intends to write should unshare first and take the reference
// afterwards.
SharedMaterialData& Material::Record()
{
    if (m_SharedData == nullptr)
        m_SharedData = NORVA_NEW(SharedMaterialData, kMemMaterial)();
    return *m_SharedData;
}

// Copy on write: must run before a write to the record. A count of 1 means the material is the
// sole holder and may write in place. If a render loop holds a second reference, the material
// moves to a fresh copy and the old record, now at count 1, stays with the loop unchanged.
void Material::UnshareMaterialData()
{
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    SharedMaterialData* copy = NORVA_NEW(SharedMaterialData, kMemMaterial)(*m_SharedData);
    m_SharedData->Release(kMemMaterial);
    m_SharedData = copy;
}

// Does nothing when there is no record. The saved properties remain, and the next EnsureBuilt
// makes the sheet from them again.
void Material::DropCachedProperties()
{
    if (m_SharedData != nullptr)
        ClearSheet();
}

// Empties the sheet and marks it as not built, making the record if there is none. Callers can
// rely on m_SharedData being set and unshared afterwards.
void Material::ClearSheet()
{
    Record();
    UnshareMaterialData();
    m_SharedData->properties->Clear(false);
    m_SharedData->flags &= ~SharedMaterialData::kBuilt;
}

void Material::CleanupBeforeDestroy()
{
    if (m_SharedData != nullptr)
    {
        m_SharedData->flags &= ~SharedMaterialData::kBuilt;
        m_SharedData->Release(kMemMaterial);
        // Without this the destructor would release the same record a second time.
        m_SharedData = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

// Counts the sheet alone, its flattened values plus the object itself, and gives 0 while no sheet
// is built.
size_t Material::GetExtraMemorySize() const
{
    if (m_SharedData == nullptr || !m_SharedData->IsBuilt())
        return 0;
    return m_SharedData->properties->GetFlattenedSize() + sizeof(ShaderPropertySheet);
}

// Falls back to the error shader, so the result is null only when that is missing too. Code that
// must know whether the material's own shader is there calls ResolveShaderID instead.
Shader* Material::GetShader() const
{
    Shader* shader = ResolveShaderID(m_Shader.GetInstanceID());
    return shader != nullptr ? shader : GetErrorShader();
}

void Material::Reset()
{
    Super::Reset();
    ClearSheet();
    m_SavedProperties.Clear();
    UnshareMaterialData();
    // ClearSheet has just made the record, so the pointer is set here.
    m_SharedData->shader = ResolveShaderID(m_Shader.GetInstanceID());
    // With neither an own shader nor the error shader there is nothing to build from. The sheet
    // stays empty until a later EnsureBuilt succeeds.
    if (m_SharedData->shader == nullptr && GetErrorShader() == nullptr)
        return;
    OnShaderChanged();
}

void Material::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // A stored shader reference that no longer loads falls back to the
    // error shader; say so, since the result looks like a rendering fault.
    if (m_Shader.GetInstanceID() != 0 && ResolveShaderID(m_Shader.GetInstanceID()) == nullptr)
        ErrorStringObject(std::string("Material '") + GetName() + "' uses a shader that could not be loaded; it renders with the error shader.",
                          GetInstanceID());
    Record();
    UnshareMaterialData();
    // Keywords come before the build because BuildShaderProperties ends in RefreshState, which
    // hashes the record's keywords into the shadow caster hash.
    ParseKeywords();
    ClearSheet();
    BuildShaderProperties();
}

// Drops what belonged to the old shader: the custom queue goes back to -1 and the RenderType
// override is removed. Keyword text and saved properties stay, so a value carries over to the new
// shader when that declares the same name with the same kind.
void Material::OnShaderChanged()
{
    m_CustomRenderQueue = -1;
    SetOverrideTag("RenderType", "");
    Record();
    UnshareMaterialData();
    ParseKeywords();
    BuildShaderProperties();
}

// Null stores an empty reference, after which GetShader answers with the error shader and the
// sheet is built from that one.
void Material::SetShader(Shader* shader)
{
    m_Shader = PPtr<Shader>(shader != nullptr ? shader->GetInstanceID() : 0);
    OnShaderChanged();
}

// Makes the sheet anew from the shader's defaults and the saved values. Returns without a change
// when there is no shader or it has no runtime form, so callers cannot assume that a record exists
// or is built afterwards.
void Material::BuildShaderProperties()
{
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return;
    Lumicode::Shader& runtime = *shader->GetRuntimeShader();
    Record();
    UnshareMaterialData();
    m_SharedData->properties->CopyFrom(*runtime.m_DefaultProperties);
    // Defaults go into the saved maps first, then the saved maps go over the sheet. With a default
    // of 0.5, a saved 0.8 ends up in the sheet, while a property with no saved value keeps 0.5 in
    // the sheet and gains a saved entry of 0.5.
    AddMissingSavedProperties(m_SavedProperties, *runtime.m_DefaultProperties);
    ApplySavedProperties(m_SavedProperties, *m_SharedData->properties);
    m_SharedData->shader = shader;
    // Must be set before RefreshState, which gives up early on a record that is not built.
    m_SharedData->flags |= SharedMaterialData::kBuilt;
    m_SharedData->materialInstanceID = GetInstanceID();
    RefreshState();
}

// Also rebuilds when the record's shader is null, the state ReplaceShaderInAllMaterials leaves
// when no error shader can take over. The build may fail, which is why callers test m_SharedData
// or call Record afterwards.
void Material::EnsureBuilt()
{
    if (m_SharedData == nullptr || !m_SharedData->IsBuilt() || m_SharedData->shader == nullptr)
        BuildShaderProperties();
}

// Recomputes the two values derived from the properties and keywords, the shadow caster hash and
// the render state key, and has the shader prepare its states under that key.
void Material::RefreshState()
{
    Record();
    UnshareMaterialData();
    SharedMaterialData& record = *m_SharedData;
    // The flag and both values are reset before the checks, so an early return leaves zeros rather
    // than values from a former shader.
    record.flags &= ~SharedMaterialData::kDirty;
    record.shadowCasterHash = 0;
    record.renderStateKey = 0;
    Shader* shader = ResolveShaderID(m_Shader.GetInstanceID());
    if (shader == nullptr || !record.IsBuilt() || shader->GetRuntimeShader() == nullptr)
        return;
    Lumicode::Shader& runtime = *shader->GetRuntimeShader();
    GlobalShaderState* global = GetGlobalShaderState();
    const ShaderPropertySheet* globalSheet = global != nullptr ? &global->GetProperties() : nullptr;

    if (Lumicode::Pass* caster = shader->GetShadowCasterPass(); caster != nullptr && global != nullptr)
    {
        // The hash reads the raw bytes of this block, padding included. A new member that opens a
        // gap could make equal inputs hash differently.
        struct
        {
            InstanceID shader;
            uint32_t pass;
            ShaderKeywordSet keywords;
            uint32_t values;
        } block = {shader->GetInstanceID(), shader->GetShadowCasterPassIndex(), record.keywords,
                   Lumicode::ComputeProgramValuesHash(*caster, record.keywords, record.properties, *global)};
        record.shadowCasterHash = MurmurHash2(&block, sizeof(block), kHashSeed);
    }

    // Collects one float per state property in the shader's order, since the key depends on
    // position. The material's value comes first, then the global one, then 0. If the material has
    // 5 for the first of two names and nobody has the second, the floats 5 and 0 are hashed, 8
    // bytes in all.
    dynamic_array<float> values(kMemTempAlloc);
    for (FastPropertyName name : runtime.m_StatePropertyNames)
    {
        int32_t index = record.properties->FindPropertyIndex(name, kShaderPropFloat);
        if (index >= 0)
            values.push_back(record.properties->GetFloat(index));
        else if (globalSheet != nullptr && (index = globalSheet->FindPropertyIndex(name, kShaderPropFloat)) >= 0)
            values.push_back(globalSheet->GetFloat(index));
        else
            values.push_back(0.0f);
    }
    record.renderStateKey = MurmurHash2(values.data(), values.size() * sizeof(float), kHashSeed);
    runtime.PrepareStates(static_cast<int32_t>(record.renderStateKey), record.properties, globalSheet);
}

// Called by the setters after a write. Marks the record dirty only if the name feeds one of the
// values RefreshState computes: a property the shadow caster pass uses or one the render states
// read. Other changes need no refresh, and several marked changes share a single one.
void Material::CheckDirty(FastPropertyName name)
{
    Shader* shader = ResolveShaderID(m_Shader.GetInstanceID());
    if (shader == nullptr || m_SharedData == nullptr || !m_SharedData->IsBuilt() || shader->GetRuntimeShader() == nullptr)
        return;
    UnshareMaterialData();
    m_SharedData->shader = shader;
    bool dirty = false;
    if (Lumicode::Pass* caster = shader->GetShadowCasterPass())
        dirty = caster->m_UsedPropertyNames.Contains(name.index);
    if (!dirty)
    {
        // The state names are searched only when the shadow caster has not already settled the
        // question.
        const auto& names = shader->GetRuntimeShader()->m_StatePropertyNames;
        dirty = std::find(names.begin(), names.end(), name) != names.end();
    }
    if (dirty)
        m_SharedData->flags |= SharedMaterialData::kDirty;
}

// Counts the passes of the active sub-shader and answers 0 when nothing can be drawn. The error
// shader's passes count when the material's own shader is missing.
int32_t Material::GetPassCount()
{
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return 0;
    Lumicode::SubShader* subShader = shader->GetRuntimeShader()->GetActiveSubShader();
    return subShader != nullptr ? subShader->GetPassCount() : 0;
}

// passIndex counts within the given sub-shader, which need not be the active one that GetPassCount
// describes. Null means that no pass was applied, because there was no runtime shader or an index
// was out of range.
const uint32_t* Material::SetPass(int32_t passIndex, GlobalShaderState& state, int32_t subShaderIndex)
{
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return nullptr;
    Lumicode::Shader& runtime = *shader->GetRuntimeShader();
    if (subShaderIndex < 0 || subShaderIndex >= runtime.GetSubShaderCount())
        return nullptr;
    Lumicode::SubShader* subShader = runtime.GetSubShader(subShaderIndex);
    if (passIndex < 0 || passIndex >= subShader->GetPassCount())
        return nullptr;
    return ApplyPass(subShader->GetPass(passIndex), state, shader, passIndex);
}

// Brings the record up to date before using it: builds it if needed, then refreshes it if a setter
// left it dirty. The static ApplyPass does neither.
const uint32_t* Material::ApplyPass(Lumicode::Pass* pass, GlobalShaderState& state, Shader* shader, int32_t passIndex)
{
    EnsureBuilt();
    if (m_SharedData == nullptr)
        return nullptr;
    if (m_SharedData->IsDirty())
        RefreshState();
    return SharedMaterialData::ApplyPass(*m_SharedData, state, shader, pass, passIndex, nullptr, nullptr);
}

// ---- property setters and getters ----

void Material::SetFloat(FastPropertyName name, float value)
{
    // The saved value changes before EnsureBuilt, so if a build happens there it already picks up
    // the new value. A name without a saved entry changes in the sheet alone and is not stored.
    if (auto it = m_SavedProperties.m_Floats.find(name.index); it != m_SavedProperties.m_Floats.end())
        it->second = value;
    EnsureBuilt();
    // EnsureBuilt may have had no shader to build from, so Record makes sure there is something to
    // write to, and unsharing keeps the write away from records held by render loops. The other
    // setters follow the same steps.
    Record();
    UnshareMaterialData();
    m_SharedData->properties->SetFloat(name, value, 0);
    CheckDirty(name);
}

// Colors live in the sheet as vectors, with r, g, b, a in x, y, z, w and no conversion on the way.
void Material::SetColor(FastPropertyName name, const ColorRGBAf& value)
{
    if (auto it = m_SavedProperties.m_Colors.find(name.index); it != m_SavedProperties.m_Colors.end())
        it->second = value;
    EnsureBuilt();
    Record();
    UnshareMaterialData();
    m_SharedData->properties->SetVector(name, Vector4f(value.r, value.g, value.b, value.a), 0);
    CheckDirty(name);
}

void Material::SetColorComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    // Steps from r to the chosen channel, which relies on the four channels lying one after
    // another: component 2 is b.
    if (auto it = m_SavedProperties.m_Colors.find(name.index); it != m_SavedProperties.m_Colors.end())
        (&it->second.r)[component] = value;
    EnsureBuilt();
    Record();
    UnshareMaterialData();
    m_SharedData->properties->SetVectorComponent(name, component, Vector4f(0, 0, 0, 0), value, 0);
    CheckDirty(name);
}

// Matrices have no saved map. The value lives in the sheet alone and is gone once ClearSheet runs
// or the sheet is built again.
void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    EnsureBuilt();
    Record();
    UnshareMaterialData();
    m_SharedData->properties->SetMatrix(name, value, 0);
    CheckDirty(name);
}

// Like a matrix, a buffer is held in the sheet and is not stored with the material.
void Material::SetBuffer(FastPropertyName name, uint32_t buffer)
{
    EnsureBuilt();
    Record();
    UnshareMaterialData();
    m_SharedData->properties->SetBuffer(name, buffer, 0);
    CheckDirty(name);
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    // The saved entry refers to the texture by instance id, and null becomes an empty reference.
    // Scale and offset in the entry stay as they were.
    if (auto it = m_SavedProperties.m_TexEnvs.find(name.index); it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Texture = PPtr<Texture>(texture != nullptr ? texture->GetInstanceID() : 0);
    EnsureBuilt();
    Record();
    UnshareMaterialData();
    // The sheet is written only when the material's own shader is loaded and has a runtime form.
    // The saved reference above changes either way and is applied by a later build.
    Shader* shader = ResolveShaderID(m_Shader.GetInstanceID());
    if (shader != nullptr && shader->GetRuntimeShader() != nullptr)
        m_SharedData->properties->SetTexture(name, texture);
    CheckDirty(name);
}

// Leaves the texture reference alone and changes only the scale and offset, in the saved entry and
// in the sheet.
void Material::SetTextureScaleOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset)
{
    if (auto it = m_SavedProperties.m_TexEnvs.find(name.index); it != m_SavedProperties.m_TexEnvs.end())
    {
        it->second.m_Scale = scale;
        it->second.m_Offset = offset;
    }
    EnsureBuilt();
    Record();
    UnshareMaterialData();
    m_SharedData->properties->SetTextureScaleOffset(name, scale, offset);
    CheckDirty(name);
}

void Material::SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    if (auto it = m_SavedProperties.m_TexEnvs.find(name.index); it != m_SavedProperties.m_TexEnvs.end())
    {
        // Components 0 and 1 are the scale's x and y, 2 and 3 the offset's x and y, so component 3
        // with 0.5 moves the texture by 0.5 in y.
        float* parts[4] = {&it->second.m_Scale.x, &it->second.m_Scale.y, &it->second.m_Offset.x, &it->second.m_Offset.y};
        *parts[component] = value;
    }
    EnsureBuilt();
    Record();
    UnshareMaterialData();
    m_SharedData->properties->SetTextureScaleOffsetComponent(name, component, value);
    CheckDirty(name);
}

// A missing property reads as 0, the same as one set to 0; HasProperty tells the two apart.
float Material::GetFloat(FastPropertyName name)
{
    EnsureBuilt();
    if (m_SharedData == nullptr)
        return 0.0f;
    const int32_t index = m_SharedData->properties->FindPropertyIndex(name, kShaderPropFloat);
    return index >= 0 ? m_SharedData->properties->GetFloat(index) : 0.0f;
}

// Reads any vector property of the sheet as a color. A missing one gives zero in all four
// channels, alpha included.
ColorRGBAf Material::GetColor(FastPropertyName name)
{
    EnsureBuilt();
    if (m_SharedData == nullptr)
        return ColorRGBAf(0, 0, 0, 0);
    const int32_t index = m_SharedData->properties->FindPropertyIndex(name, kShaderPropVector);
    if (index < 0)
        return ColorRGBAf(0, 0, 0, 0);
    const Vector4f v = m_SharedData->properties->GetVector(index);
    return ColorRGBAf(v.x, v.y, v.z, v.w);
}

// Answers from the saved references, unlike GetFloat and GetColor, which read the sheet. A
// shader's default texture therefore comes back as null, since building adds a texture entry
// without its reference.
Texture* Material::GetTexture(FastPropertyName name)
{
    EnsureBuilt();
    auto it = m_SavedProperties.m_TexEnvs.find(name.index);
    return it != m_SavedProperties.m_TexEnvs.end() ? ResolveTexture(it->second.m_Texture) : nullptr;
}

bool Material::HasProperty(FastPropertyName name)
{
    EnsureBuilt();
    return m_SharedData != nullptr && m_SharedData->properties->HasProperty(name);
}

// ---- keywords and tags ----

void Material::ParseKeywords()
{
    // Writes straight into the record, so callers unshare it first.
    SharedMaterialData& record = Record();
    record.keywords.Reset();
    size_t start = 0;
    const std::string& text = m_ShaderKeywords;
    // Splits at single spaces and skips empty pieces. "A  B" has size 4: the starts 0, 2 and 3
    // give "A", an empty piece and "B", and the next start, 5, ends the loop. Empty text passes
    // once and enables nothing.
    while (start <= text.size())
    {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
        {
            const std::string token = text.substr(start, end - start);
            const int32_t index = ShaderKeywordRegistry::GetOrCreate(token.c_str());
            // A token that gets no index is not enabled, though it stays in the keyword text until
            // RebuildKeywordString runs.
            if (index >= 0)
                record.keywords.Enable(index);
        }
        start = end + 1;
    }
}

// The reverse of ParseKeywords: makes the text from the enabled bits. Sorting makes the text
// independent of the order in which keywords were enabled. The record must exist.
void Material::RebuildKeywordString()
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < kShaderKeywordCount; ++i)
        if (m_SharedData->keywords.IsEnabled(i))
            names.emplace_back(ShaderKeywordRegistry::GetName(i));
    std::sort(names.begin(), names.end());
    JoinKeywordNames(names, m_ShaderKeywords);
}

void Material::SetShaderKeywords(const std::string& keywords)
{
    // The text is kept exactly as given; sorting happens only when a single keyword is switched.
    m_ShaderKeywords = keywords;
    Record();
    UnshareMaterialData();
    ParseKeywords();
    // The keywords are part of the shadow caster hash, so a change to them requires a refresh.
    m_SharedData->flags |= SharedMaterialData::kDirty;
}

void Material::EnableKeyword(const char* name)
{
    Record();
    UnshareMaterialData();
    const int32_t index = ShaderKeywordRegistry::GetOrCreate(name);
    // Stops when the keyword is already on, which leaves the text as it was and the record free of
    // a needless refresh.
    if (index < 0 || m_SharedData->keywords.IsEnabled(index))
        return;
    m_SharedData->keywords.Enable(index);
    RebuildKeywordString();
    m_SharedData->flags |= SharedMaterialData::kDirty;
}

// Mirrors EnableKeyword. The name goes through GetOrCreate here too, so a name unknown so far can
// be registered even though there is nothing to switch off.
void Material::DisableKeyword(const char* name)
{
    Record();
    UnshareMaterialData();
    const int32_t index = ShaderKeywordRegistry::GetOrCreate(name);
    if (index < 0 || !m_SharedData->keywords.IsEnabled(index))
        return;
    m_SharedData->keywords.Disable(index);
    RebuildKeywordString();
    m_SharedData->flags |= SharedMaterialData::kDirty;
}

void Material::SetOverrideTag(const char* tag, const char* value)
{
    const int32_t tagID = Lumicode::GetShaderTagID(tag);
    if (tagID < 0)
        return;
    Record();
    UnshareMaterialData();
    auto& tags = m_SharedData->overrideTags;
    // The list is sorted by tag id with one entry per tag. With entries for tags 2 and 5, tag 4
    // finds the position of 5 and is inserted before it, which keeps the order this search depends
    // on.
    auto it = std::lower_bound(tags.begin(), tags.end(), tagID, [](const std::pair<int32_t, int32_t>& p, int32_t id) { return p.first < id; });
    const bool present = it != tags.end() && it->first == tagID;
    // An empty or null value removes the override. OnShaderChanged uses this to drop RenderType.
    if (value == nullptr || *value == '\0')
    {
        if (present)
            tags.erase(it);
        return;
    }
    const int32_t valueID = Lumicode::GetShaderTagID(value);
    if (present)
        it->second = valueID;
    else
        tags.insert(it, {tagID, valueID});
}

// Gives an empty string when the tag has no override; the shader's own tags are not consulted.
std::string Material::GetOverrideTag(const char* tag) const
{
    if (m_SharedData == nullptr)
        return std::string();
    const int32_t tagID = Lumicode::GetShaderTagID(tag);
    for (const auto& [name, value] : m_SharedData->overrideTags)
        if (name == tagID)
            return Lumicode::GetShaderTagName(value);
    return std::string();
}

// ---- copies and creation ----

void Material::CopySettingsFromOther(Material& source)
{
    // Copies keywords, queue, lightmap flags and override tags, and leaves the shader and property
    // values alone. Building first matters because a build made afterwards would parse nothing new
    // but could still replace the sheet.
    EnsureBuilt();
    // The source may have no record yet, and its keywords and tags are read from it below.
    source.Record();
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    m_LightmapFlags = source.m_LightmapFlags;
    Record();
    UnshareMaterialData();
    m_SharedData->keywords = source.m_SharedData->keywords;
    m_SharedData->overrideTags = source.m_SharedData->overrideTags;
}

void Material::CopyPropertiesFromMaterial(Material& source)
{
    if (&source != this)
        m_SavedProperties = source.m_SavedProperties;
    Record();
    UnshareMaterialData();
    source.EnsureBuilt();
    // The comparison skips a material copied onto itself. The shader reference is not copied, so
    // the sheet can hold properties that this material's shader does not declare.
    if (source.m_SharedData != nullptr && source.m_SharedData != m_SharedData)
        m_SharedData->properties->CopyFrom(*source.m_SharedData->properties);
    // Set before CopySettingsFromOther, whose EnsureBuilt would otherwise build the sheet again
    // over the values just copied.
    m_SharedData->flags |= SharedMaterialData::kBuilt;
    CopySettingsFromOther(source);
    UnshareMaterialData();
    // The hash and the state key still belong to the old values, so they are recomputed at the
    // next use.
    m_SharedData->flags |= SharedMaterialData::kDirty;
}

// Runs the creation steps in their required order: produce, reset, awake. No shader is set yet, so
// a sheet built here comes from the error shader, and callers build again after setting theirs.
Material* Material::NewMaterial(int awakeMode, MemoryLabel label)
{
    Object* object = Object::Produce(TypeOf<Material>(), kInstanceIDNone, label, kCreateOnMainThread);
    if (object == nullptr)
        return nullptr;
    Material* material = static_cast<Material*>(object);
    material->Reset();
    material->AwakeAfterLoad(awakeMode);
    return material;
}

Material* Material::CreateMaterial(Shader* shader, uint32_t hideFlags)
{
    Material* material = NewMaterial(4, kMemBaseObject);
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(shader != nullptr ? shader->GetName() : "");
    material->m_Shader = PPtr<Shader>(shader != nullptr ? shader->GetInstanceID() : 0);
    material->Record();
    material->UnshareMaterialData();
    material->m_SharedData->shader = shader;
    // Needed because the sheet NewMaterial built does not belong to this shader. m_Shader was
    // assigned directly, so the steps of OnShaderChanged do not run.
    material->BuildShaderProperties();
    return material;
}

Material* Material::CreateMaterialCopy(Material& source, uint32_t hideFlags)
{
    Material* material = NewMaterial(4, kMemBaseObject);
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->Record();
    material->UnshareMaterialData();
    material->m_SharedData->shader = material->GetShader();
    // The source's values must be in the saved maps before the build, which lays them over the
    // shader's defaults.
    MergeSavedProperties(material->m_SavedProperties, source.m_SavedProperties);
    material->BuildShaderProperties();
    material->CopySettingsFromOther(source);
    return material;
}

// Returns the renderer's own instance of a material. An instance records its renderer in m_Owner,
// so passing it in again with the same renderer returns it unchanged, while another renderer gets
// a new one. Null stands for the standard material.
Material* Material::GetInstantiatedMaterial(Material* material, Object& renderer)
{
    if (material == nullptr)
        material = GetDefaultStandardMaterial();
    if (material == nullptr)
        return nullptr;
    if (material->m_Owner == renderer.GetInstanceID())
        return material;
    material->EnsureBuilt();
    // A procedural material's instance is a procedural clone sharing its linked data.
    ProceduralMaterial* procedural = dynamic_cast<ProceduralMaterial*>(material);
    Material* instance = procedural != nullptr ? CloneProceduralMaterial(*procedural) : NewMaterial(4, kMemBaseObject);
    if (instance == nullptr)
        return nullptr;
    instance->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    instance->m_Shader = material->m_Shader;
    instance->m_Owner = renderer.GetInstanceID();
    if (material->m_SharedData != nullptr)
    {
        // A full copy of the record, so the instance also takes over values that exist in the
        // sheet alone, such as matrices and buffers.
        SharedMaterialData* copy = NORVA_NEW(SharedMaterialData, kMemMaterial)(*material->m_SharedData);
        // The copy constructor carried over the source's id, so the instance's own must be set
        // here.
        copy->materialInstanceID = instance->GetInstanceID();
        // Creating the instance may already have given it a record, whose reference must be given
        // back before the pointer is replaced.
        if (instance->m_SharedData != nullptr)
            instance->m_SharedData->Release(kMemMaterial);
        instance->m_SharedData = copy;
    }
    instance->CopySettingsFromOther(*material);
    // Replaces the entries that creating the instance may have added, so it starts with the same
    // saved values as its source.
    instance->m_SavedProperties = material->m_SavedProperties;
    return instance;
}

// ---- record for render loops ----

SharedMaterialData* Material::AcquireSharedMaterialData()
{
    // Hands out an up-to-date record with one reference added, which the caller gives back through
    // ReleaseSharedMaterialData. While it is held the count is above 1, so a setter called
    // meanwhile works on a copy and the holder keeps the values it took.
    EnsureBuilt();
    Record();
    if (m_SharedData->IsDirty())
        RefreshState();
    // The record reaches render jobs through the job queues, which order it.
    m_SharedData->Retain();
    return m_SharedData;
}

// The form for callers that must not build or refresh. It returns null if either would be needed,
// so the record has to be brought up to date beforehand.
SharedMaterialData* Material::TryAcquireSharedMaterialData()
{
    if (m_SharedData == nullptr || !m_SharedData->IsBuilt() || m_SharedData->IsDirty())
        return nullptr;
    // The record reaches render jobs through the job queues, which order it.
    m_SharedData->Retain();
    return m_SharedData;
}

// Accepts null, the result of a failed TryAcquireSharedMaterialData. The last release frees the
// record, even if its material has moved on to another one.
void Material::ReleaseSharedMaterialData(SharedMaterialData* record)
{
    if (record != nullptr)
        record->Release(kMemMaterial);
}

// ---- cached materials ----

Material* Material::GetDefaultMaterial()
{
    Object* object = ::GetDefaultMaterial();
    return object != nullptr && object->IsDerivedFrom(TypeOf<Material>()) ? static_cast<Material*>(object) : nullptr;
}

namespace
{
// Uses the error shader when there is no script mapper or it does not know the name, so callers
// normally still get a material to draw with.
Material* CreateNamedMaterial(const char* shaderName)
{
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapper())
        shader = mapper->FindShader(shaderName);
    if (shader == nullptr)
        shader = GetErrorShader();
    return Material::CreateMaterial(shader, 61);
}
} // namespace

// A failed creation leaves the pointer null, so the next call tries again.
Material* Material::GetDefaultStandardMaterial()
{
    if (s_StandardMaterial == nullptr)
        s_StandardMaterial = CreateNamedMaterial("Standard");
    return s_StandardMaterial;
}

// Cached in the same way as the standard material, under its own shader name.
Material* Material::GetStencilWriteMaterial()
{
    if (s_StencilWriteMaterial == nullptr)
        s_StencilWriteMaterial = CreateNamedMaterial("Hidden/Internal-StencilWrite");
    return s_StencilWriteMaterial;
}

// ---- services the renderers and the camera settings reach materials through ----

namespace
{
Material* AsMaterial(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(TypeOf<Material>()) ? static_cast<Material*>(object) : nullptr;
}

// On success out holds a reference to the record that the receiver must release. Without mayLoad a
// material that is not in memory, or whose record is not built or still dirty, makes it fail.
bool AcquireNodeMaterial(InstanceID id, bool mayLoad, RenderNodeMaterial& out)
{
    // Reset first, so that a failure leaves a null record and a queue of -1 rather than old
    // contents.
    out = RenderNodeMaterial{nullptr, -1};
    // Jobs never load: only a material already in memory is taken.
    Material* material = AsMaterial(mayLoad ? ResolvePPtrInstanceID(id) : FindObjectByInstanceID(id, true));
    if (material == nullptr)
        return false;
    SharedMaterialData* record = mayLoad ? material->AcquireSharedMaterialData() : material->TryAcquireSharedMaterialData();
    if (record == nullptr)
        return false;
    out.sharedMaterialData = record;
    // Only a queue the material sets is its own: the render loops take the
    // shader's (or a replacement sub-shader's) otherwise.
    out.customRenderQueue = material->GetCustomRenderQueue();
    return true;
}

// Takes the default material when a node has none of its own. The queue stays at -1, even if the
// default material sets one.
bool AcquireFallbackMaterial(bool mayLoad, RenderNodeMaterial& out)
{
    out = RenderNodeMaterial{nullptr, -1};
    Material* material = Material::GetDefaultMaterial();
    if (material == nullptr)
        return false;
    out.sharedMaterialData = mayLoad ? material->AcquireSharedMaterialData() : material->TryAcquireSharedMaterialData();
    return out.sharedMaterialData != nullptr;
}

Shader* AsShader(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(TypeOf<Shader>()) ? static_cast<Shader*>(object) : nullptr;
}

// Counts like Material::GetPassCount but without the error shader in reserve: an object that is
// null or not a shader has 0 passes.
int32_t ActivePassCount(Object* object)
{
    Shader* shader = AsShader(object);
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return 0;
    Lumicode::SubShader* subShader = shader->GetRuntimeShader()->GetActiveSubShader();
    return subShader != nullptr ? subShader->GetPassCount() : 0;
}

// Fills the two service tables. The lambdas capture nothing and check the type of what they are
// given, because callers pass plain objects.
void InstallMaterialServices()
{
    RenderNodeMaterialServices nodes;
    nodes.acquire = &AcquireNodeMaterial;
    nodes.acquireFallback = &AcquireFallbackMaterial;
    SetRenderNodeMaterialServices(&nodes);

    ShaderMaterialServices settings;
    settings.getActivePassCount = &ActivePassCount;
    settings.createMaterial = [](Object* shader, uint32_t hideFlags) { return Material::CreateMaterial(AsShader(shader), hideFlags); };
    settings.getMaterialShader = [](Material* material) -> Object* { return material != nullptr ? material->GetShader() : nullptr; };
    settings.setMaterialShader = [](Material* material, Object* shader) {
        // A null material is ignored. An object that is not a shader turns into null, which puts
        // the material on the error shader.
        if (material != nullptr)
            material->SetShader(AsShader(shader));
    };
    settings.warmupVariantCollection = [](Object* collection) {
        if (collection != nullptr && collection->IsDerivedFrom(TypeOf<ShaderVariantCollection>()))
            static_cast<ShaderVariantCollection*>(collection)->WarmUp();
    };
    SetShaderMaterialServices(&settings);
    InstallShaderCommandBufferServices();
}

// Installs the services at start-up and withdraws both tables at cleanup by passing null.
InitCleanupRegistration s_MaterialServicesRegistration([](void*) { InstallMaterialServices(); },
                                                       [](void*) {
                                                           SetRenderNodeMaterialServices(nullptr);
                                                           SetShaderMaterialServices(nullptr);
                                                       },
                                                       1);
} // namespace

// Moves materials off a shader that is going away. Only the shader pointer in the record changes;
// the material's own reference stays, so a later build resolves it afresh.
void ReplaceShaderInAllMaterials(Shader* shader)
{
    if (s_MaterialsAlive.load(std::memory_order_relaxed) == 0)
        return;
    dynamic_array<Object*> materials(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Material>(), materials);
    if (materials.empty())
        return;
    // Never loads it: this also runs while shaders go away at shutdown.
    Shader* error = GetLoadedErrorShader();
    // If the error shader itself is going away it cannot stand in, so the records get null and
    // EnsureBuilt builds them again when next used.
    if (error == shader)
        error = nullptr;
    for (Object* object : materials)
    {
        Material& material = *static_cast<Material*>(object);
        // Only a material on this shader changes, so only its record is
        // made its own: the others keep sharing theirs.
        const SharedMaterialData* shared = material.GetSharedMaterialData();
        if (shared == nullptr || shared->shader != shader)
            continue;
        // Unsharing may replace the record, so it is fetched again on the next line; shared may
        // still point to the old one.
        material.UnshareMaterialData();
        const_cast<SharedMaterialData*>(material.GetSharedMaterialData())->shader = error;
    }
}

// ---- stored form ----

void Material::EnsureSavedPropertiesComplete()
{
    // A build adds the missing entries itself, so only a material that is not built needs them
    // here. The shader is resolved without the error shader, whose properties would otherwise end
    // up in the stored form.
    if (m_SharedData != nullptr && m_SharedData->IsBuilt())
        return;
    Shader* shader = ResolveShaderID(m_Shader.GetInstanceID());
    if (shader != nullptr && shader->GetRuntimeShader() != nullptr)
        AddMissingSavedProperties(m_SavedProperties, *shader->GetRuntimeShader()->m_DefaultProperties);
}

// Handles reading, writing and remapping. Reading fills the stored fields and the override tags
// only; AwakeAfterLoad then parses the keywords and builds the sheet from them.
template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(6);
    // Must run before m_SavedProperties is transferred, so that a material written without ever
    // being built still lists its shader's properties.
    if constexpr (TransferFunction::kIsWriting)
        EnsureSavedPropertiesComplete();
    Super::Transfer(transfer);
    transfer.Transfer(m_Shader, "m_Shader");
    // Remapping needs only the object references, which are the shader above and the textures of
    // the saved properties.
    if constexpr (TransferFunction::kIsRemap)
    {
        m_SavedProperties.Transfer(transfer);
        return;
    }
    else
    {
        transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
        // The keyword text can have any length, so the position is aligned again before the
        // integers that follow.
        transfer.Align();
        transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
        transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");

        std::vector<StoredPair<std::string, std::string>> tags;
        if constexpr (!TransferFunction::kIsReading)
        {
            if (m_SharedData != nullptr)
                for (const auto& [name, value] : m_SharedData->overrideTags)
                    tags.push_back({Lumicode::GetShaderTagName(name), Lumicode::GetShaderTagName(value)});
            // The list in the record is ordered by tag id, so it is sorted by name to keep the
            // stored order independent of the ids.
            std::sort(tags.begin(), tags.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        transfer.Transfer(tags, "stringTagMap");
        if constexpr (TransferFunction::kIsReading)
        {
            // A repeated name keeps its first value; new texts get their ids
            // in ascending order of the names, values before names.
            std::map<std::string, std::string> unique;
            for (const auto& pair : tags)
                unique.emplace(pair.first, pair.second);
            // The tags live in the record, which a material being read may not have yet, and which
            // must be unshared before its list is replaced.
            Record();
            UnshareMaterialData();
            m_SharedData->overrideTags.clear();
            for (const auto& [name, value] : unique)
            {
                const int32_t valueID = Lumicode::GetShaderTagID(value.c_str());
                const int32_t nameID = Lumicode::GetShaderTagID(name.c_str());
                if (nameID < 0)
                    continue;
                auto& list = m_SharedData->overrideTags;
                // Ids need not follow the order of the names, so each entry is placed by binary
                // search. This keeps the list sorted by id, as SetOverrideTag expects.
                auto it = std::lower_bound(list.begin(), list.end(), nameID, [](const std::pair<int32_t, int32_t>& p, int32_t id) { return p.first < id; });
                if (it != list.end() && it->first == nameID)
                    it->second = valueID;
                else
                    list.insert(it, {nameID, valueID});
            }
        }
        transfer.Transfer(m_SavedProperties, "m_SavedProperties");
    }
}

NORVA_IMPLEMENT_TRANSFER(Material)
