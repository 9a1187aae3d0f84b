#pragma once
// The loadable shader asset. It is stored as its parsed form with the
// compiled programs of every platform it was built for; after loading it
// builds the runtime shader that rendering uses and drops the parsed form.
// A shader that cannot run on the device renders with the error shader's
// runtime form.
#include <cstdint>
#include <vector>

#include "Runtime/core/object/NamedObject.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/EngineString.h"

struct SerializedShader;
namespace Lumicode
{
class Shader;
class Pass;
} // namespace Lumicode

// One platform's programs as the content builder packs them: written only
// when a shader holds them (read shaders never do).
struct PackedShaderPlatform
{
    uint32_t platform = 0;
    uint32_t decompressedLength = 0;
    std::vector<uint8_t> compressed;
};

class Shader : public NamedObject
{
    NORVA_DECLARE_OBJECT(Shader, NamedObject)
    NORVA_DECLARE_TRANSFER(Shader)
public:
    Shader(MemoryLabel label, ObjectCreationMode mode);
    ~Shader() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void AwakeAfterLoadThreaded() override;
    // The name the shader declares, which lookups by name match.
    const char* GetName() const override { return m_ScriptName.c_str(); }
    void SetName(const char* name) override;
    const EngineString& GetScriptName() const { return m_ScriptName; }

    // Turns the parsed form into the runtime shader; the parsed form and the
    // program blob are freed afterwards.
    void Build();
    // Sub-shader choice and the shadow-caster pass of the runtime shader.
    void PostBuild();
    bool NeedsBuild() const { return m_NeedsBuild; }

    Lumicode::Shader* GetRuntimeShader() const { return m_RuntimeShader; }
    bool IsOnDefaultRuntimeShader() const;
    Lumicode::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    uint32_t GetShadowCasterPassIndex() const { return m_ShadowCasterPassIndex; }
    Lumicode::Pass* GetShadowCasterPassForSubShader(int32_t subShaderIndex, uint32_t& passIndex) const;
    int32_t GetActiveSubShaderIndex() const;
    int32_t FindSubShaderWithTag(int32_t tag, int32_t value) const;

    // Null after a build.
    SerializedShader* GetParsedForm() { return m_ParsedForm; }
    const dynamic_array<uint8_t>& GetProgramBlob() const { return m_ProgramBlob; }
    dynamic_array<uint8_t>& GetProgramBlobForWrite() { return m_ProgramBlob; }
    std::vector<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }

    // The content builder's programs, written with the shader.
    void SetPackedPlatforms(std::vector<PackedShaderPlatform> platforms) { m_PackedPlatforms = std::move(platforms); }

    static void ScheduleReset(Shader* shader);
    static void ScheduleRecheck(Shader* shader);
    // Frame-end housekeeping of the two lists.
    static void ProcessPendingUpdates();
    static int32_t GetGlobalMaximumLOD();
    // Graphics shutdown.
    static void ReleaseDefaultRuntimeShader();
    // The shader module's shutdown: empties the pending lists.
    static void ClearPendingLists();

private:
    void DestroyOwnRuntimeShader();

    Lumicode::Shader* m_RuntimeShader;
    Lumicode::Pass* m_ShadowCasterPass = nullptr;
    uint32_t m_ShadowCasterPassIndex = 0;
    EngineString m_ScriptName;
    dynamic_array<uint8_t> m_ProgramBlob{kMemShader};
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_NeedsBuild = false;
    SerializedShader* m_ParsedForm;
    std::vector<PackedShaderPlatform> m_PackedPlatforms;
};

// The built-in error and clear shaders, loaded on first request; null when
// the built-in resources lack them.
Shader* GetErrorShader();
Shader* GetClearShader();
// The error shader when it was loaded already, else null; never loads.
Shader* GetLoadedErrorShader();
// The runtime form every shader that cannot be built uses (the error
// shader's), or null before the error shader was loaded.
Lumicode::Shader* GetDefaultRuntimeShader();

// The script API's record of the pass a script set last; the shader clears
// the pass when it frees the runtime shader the pass belongs to.
struct LastScriptPassRecord
{
    InstanceID instanceID = 0;
    const void* pass = nullptr;
};
LastScriptPassRecord& GetLastScriptPassRecord();

// Installs the shader asset's services into the shader runtime (error
// shader, re-check and reset lists); the engine's start-up calls it.
void InstallShaderAssetServices();
