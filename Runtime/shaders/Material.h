#pragma once
// A material pairs a shader with property values, keywords and tag
// overrides. Everything rendering reads lives in one reference-counted
// record; render loops hold a reference to it while the main thread keeps
// changing the material, so every change first makes the material's record
// private (copy-on-write) and a record someone else holds never changes.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/object/NamedObject.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ShaderKeywordSet.h"

class GlobalShaderState;
class Matrix4x4f;
class Shader;
class ShaderPropertySheet;
class Texture;
namespace Lumicode
{
class Pass;
class SubProgram;
class PreparedGrabPasses;
} // namespace Lumicode

struct NorvaTexEnv
{
    Vector2f m_Scale = Vector2f(1.0f, 1.0f);
    Vector2f m_Offset = Vector2f(0.0f, 0.0f);
    PPtr<Texture> m_Texture;
};

// The material's own values in gamma space, keyed by property name id.
struct NorvaPropertySheet
{
    std::map<int32_t, NorvaTexEnv> m_TexEnvs;
    std::map<int32_t, float> m_Floats;
    std::map<int32_t, ColorRGBAf> m_Colors;

    static const char* GetTypeString() { return "NorvaPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Clear();
};

// Writes the saved values whose names the runtime sheet declares into it.
void ApplySavedProperties(const NorvaPropertySheet& saved, ShaderPropertySheet& sheet);
// Adds what the sheet has and the saved values lack; true when anything was added.
bool AddMissingSavedProperties(NorvaPropertySheet& saved, const ShaderPropertySheet& sheet);
// Adds the other's entries this one lacks.
void MergeSavedProperties(NorvaPropertySheet& saved, const NorvaPropertySheet& other);

class SharedMaterialData : public ThreadSharedObject
{
public:
    enum : uint32_t
    {
        kBuilt = 1u << 0,
        kDirty = 1u << 1
    };

    SharedMaterialData();
    SharedMaterialData(const SharedMaterialData& other);
    SharedMaterialData& operator=(const SharedMaterialData&) = delete;

    bool IsBuilt() const { return (flags & kBuilt) != 0; }
    bool IsDirty() const { return (flags & kDirty) != 0; }

    // Applies one pass from a record a render loop holds; never builds.
    static const uint32_t* ApplyPass(const SharedMaterialData& record, GlobalShaderState& state, Shader* shader, Lumicode::Pass* pass,
                                     int32_t passIndex, Lumicode::PreparedGrabPasses* grabs, Lumicode::SubProgram** out);

    Shader* shader = nullptr;
    ShaderPropertySheet* properties;
    ShaderKeywordSet keywords;
    uint32_t shadowCasterHash = 0;
    uint32_t renderStateKey = 0;
    uint32_t flags = 0;
    InstanceID materialInstanceID = 0;
    // (tag name id, tag value id), ascending by name id.
    std::vector<std::pair<int32_t, int32_t>> overrideTags;

protected:
    ~SharedMaterialData() override;
};

class Material : public NamedObject
{
    NORVA_DECLARE_OBJECT(Material, NamedObject)
    NORVA_DECLARE_TRANSFER(Material)
public:
    Material(MemoryLabel label, ObjectCreationMode mode);
    ~Material() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void Reset() override;
    size_t GetExtraMemorySize() const override;

    static Material* NewMaterial(int awakeMode, MemoryLabel label);
    static Material* CreateMaterial(Shader* shader, uint32_t hideFlags);
    static Material* CreateMaterialCopy(Material& source, uint32_t hideFlags);
    // The renderer's own instance of the material (null: the "Standard"
    // material), made on the first call and answered as it is afterwards.
    static Material* GetInstantiatedMaterial(Material* material, Object& renderer);

    // The error shader when the stored shader does not resolve.
    Shader* GetShader() const;
    InstanceID GetShaderInstanceID() const { return m_Shader.GetInstanceID(); }
    void SetShader(Shader* shader);
    int32_t GetPassCount();
    const uint32_t* SetPass(int32_t passIndex, GlobalShaderState& state, int32_t subShaderIndex);
    const uint32_t* ApplyPass(Lumicode::Pass* pass, GlobalShaderState& state, Shader* shader, int32_t passIndex);

    void SetFloat(FastPropertyName name, float value);
    void SetColor(FastPropertyName name, const ColorRGBAf& value);
    void SetColorComponent(FastPropertyName name, int component, float value);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value);
    void SetBuffer(FastPropertyName name, uint32_t buffer);
    void SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureScaleOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset);
    void SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value);
    float GetFloat(FastPropertyName name);
    ColorRGBAf GetColor(FastPropertyName name);
    Texture* GetTexture(FastPropertyName name);
    bool HasProperty(FastPropertyName name);

    void EnableKeyword(const char* name);
    void DisableKeyword(const char* name);
    const std::string& GetShaderKeywords() const { return m_ShaderKeywords; }
    void SetShaderKeywords(const std::string& keywords);
    // An empty value removes the tag's override.
    void SetOverrideTag(const char* tag, const char* value);
    // The override's value text, "" when none.
    std::string GetOverrideTag(const char* tag) const;

    void CopyPropertiesFromMaterial(Material& source);
    void CopySettingsFromOther(Material& source);

    int32_t GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int32_t queue) { m_CustomRenderQueue = queue; }
    InstanceID GetOwner() const { return m_Owner; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    NorvaPropertySheet& GetSavedProperties() { return m_SavedProperties; }

    // Built and refreshed as needed; the caller releases the reference.
    SharedMaterialData* AcquireSharedMaterialData();
    // Null unless the record is built and not dirty.
    SharedMaterialData* TryAcquireSharedMaterialData();
    static void ReleaseSharedMaterialData(SharedMaterialData* record);
    const SharedMaterialData* GetSharedMaterialData() const { return m_SharedData; }
    void UnshareMaterialData();
    void BuildShaderProperties();
    // Forgets the built property values (rebuilt on the next use).
    void DropCachedProperties();

    static Material* GetDefaultMaterial();
    static Material* GetDefaultStandardMaterial();
    static Material* GetStencilWriteMaterial();
    // The class clean-up: forgets the cached materials.
    static void InitializeClass();
    static void CleanupClass();

private:
    SharedMaterialData& Record();
    void EnsureBuilt();
    void RefreshState();
    void OnShaderChanged();
    void ParseKeywords();
    void RebuildKeywordString();
    // Marks the record dirty when the property feeds the hashes.
    void CheckDirty(FastPropertyName name);
    // Adds the shader's defaults to the saved values before writing.
    void EnsureSavedPropertiesComplete();
    void ClearSheet();

    PPtr<Shader> m_Shader;
    int32_t m_CustomRenderQueue = -1;
    InstanceID m_Owner = 0;
    NorvaPropertySheet m_SavedProperties;
    std::string m_ShaderKeywords;
    uint32_t m_LightmapFlags = 5;
    SharedMaterialData* m_SharedData = nullptr;
};

// Every live material on the given shader (null: on no runtime shader left)
// moves to the error shader; the shader asset calls it when it goes away and
// after its pending resets.
void ReplaceShaderInAllMaterials(Shader* shader);
