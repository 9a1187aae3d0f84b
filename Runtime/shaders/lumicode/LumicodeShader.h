#pragma once
// The runtime form of a shader: an ordered list of sub-shaders, each an
// ordered list of passes, each pass holding up to five program stages and a
// render state. Built from the stored form by the shader asset, fitted to
// the device (unsupported passes and sub-shaders removed, fallbacks
// appended), post-loaded (sub-shader choice by LOD and render path), and
// from then on read by rendering.
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ShaderKeywordSet.h"
#include "Runtime/shaders/lumicode/PassState.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"

class GlobalShaderState;
class Object;
class ShaderPropertySheet;

namespace Lumicode
{
class Program;
class Shader;
class SubProgram;
class PreparedGrabPasses;

enum PassKind : int32_t
{
    kPassKindNormal = 0,
    kPassKindReference = 1, // another shader's pass; never usable at run time
    kPassKindGrab = 2
};

enum PassFlags : uint32_t
{
    kPassFlagSoftVegetation = 1u << 0,
    kPassFlagOnlyDirectional = 1u << 1
};

// Program stages 1 (vertex) to 5 (domain); stage 0 stays empty.
enum { kProgramStageCount = 6 };

class Pass
{
public:
    explicit Pass(int32_t kind = kPassKindNormal);
    // Only Release destroys a pass (sub-shaders share passes).
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    // Each sub-shader holding the pass counts once; the last release
    // destroys it.
    void Retain() { ++m_RefCount; }
    void Release();
    int32_t GetRefCount() const { return m_RefCount; }

    // Sets the pass type and flags from the tags.
    void ReadLightModeTags();
    // Whether the pass can run on the current device.
    bool CheckSupport(const char* shaderName) const;
    // Lists the registered property names the state reads; notes when the
    // shader's defaults lack a float of one of them. Adds them to the
    // shader's list too.
    void CollectStatePropertyNames(const ShaderPropertySheet* defaults, dynamic_array<FastPropertyName>& shaderNames);
    // Resolves the state for a key not seen yet; true when it added an entry.
    bool PrepareState(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global);

    // Takes a reference to the program. A program that never had a variant,
    // or has none left, is not attached and marks the pass unsupported.
    void AttachProgram(int stage, Program* program);
    Program* GetProgram(int stage) const { return stage >= 0 && stage < kProgramStageCount ? m_Programs[stage] : nullptr; }
    void MergeExcludedKeywords(const Program& program);
    bool HasExcludedVariants() const;
    void RemoveExcludedVariants();
    // The excluded keyword sets so far (copy, under the pass's lock).
    dynamic_array<ShaderKeywordSet> GetExcludedKeywordSets() const;

    // Chooses one variant per stage for the state's keywords, retrying a
    // bounded number of rounds past variants the device rejects; falls back
    // to the error shader's programs when no usable set remains.
    void ChooseSubPrograms(Object* owner, SubProgram* out[kProgramStageCount], const GlobalShaderState& state);
    // Makes the pass current on the device: programs with their values and
    // the render state (grab passes copy the screen instead). Answers the
    // vertex channels the chosen vertex variant reads, or null.
    const uint32_t* ApplyPass(int32_t stateKey, const ShaderPropertySheet* material, GlobalShaderState& state, Object* owner,
                              int32_t passIndex, PreparedGrabPasses* preparedGrabs, SubProgram** out);

    int32_t m_Kind;
    int32_t m_PassType = 0;
    uint32_t m_PassFlags = 0;
    std::string m_Name;
    ShaderTagMap m_Tags;
    // -1 stands for "_GrabTexture".
    FastPropertyName m_GrabTextureName;
    bool m_HasInstancingVariant = false;

    PassState m_State;
    StateValue m_StencilRef;
    // One entry per distinct state key; the first is made when the pass is built.
    dynamic_array<ResolvedState> m_ResolvedStates{kMemDynamicArray};
    dynamic_array<FastPropertyName> m_StatePropertyNames{kMemDynamicArray};
    bool m_ReadsUndeclaredState = false;
    // The material properties the pass reads, gathered while it is built.
    UsedPropertyNames m_UsedPropertyNames;
    // A stage program was given with no usable variant, or lost its last one.
    bool m_UnsupportedProgram = false;
    // The blend of the first resolved state: what the support check examines.
    GfxBlendState m_BuiltBlend;

private:
    void ApplyRenderState(int32_t stateKey, const ShaderPropertySheet* material, const GlobalShaderState& state);
    void UseErrorShaderPrograms(Object* owner, SubProgram* out[kProgramStageCount], bool variantFailed);

    int32_t m_RefCount = 1;
    Program* m_Programs[kProgramStageCount] = {};
    dynamic_array<ShaderKeywordSet> m_ExcludedKeywordSets{kMemDynamicArray};
    mutable std::atomic<uint64_t> m_ExcludedLock{0};
};

class SubShader
{
public:
    SubShader();
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // Room for passes a builder is about to add; counts read from stored data
    // reserve at most a fixed amount (the list still grows past it).
    void ReservePasses(size_t count);
    // Takes over the caller's reference.
    void AddPass(Pass* pass);
    int32_t GetPassCount() const { return static_cast<int32_t>(m_Passes.size()); }
    Pass* GetPass(int32_t index) const { return m_Passes[index]; }
    // Releases the pass and closes the gap.
    void RemovePassAt(size_t index);

    // Derives the render-path mask, the flags, the shadow-caster index and
    // the queue; owner (the shader asset, may be null) names messages.
    void PostLoad(const Object* owner);
    int32_t GetShadowCasterPassIndex() const;
    // Appends (sharing) every pass of exactly this name.
    void AppendPassesNamed(const char* name, SubShader& destination) const;
    // Removes unsupported passes (a failing pass takes its whole render path
    // with it); false when none is left, or when a vertex-lit pass fails.
    bool CheckSupport(const char* shaderName);

    dynamic_array<Pass*> m_Passes{kMemDynamicArray};
    ShaderTagMap m_Tags;
    int32_t m_LOD = 0;
    uint32_t m_RenderPathMask = 0;
    bool m_HasForwardAddPass = false;
    bool m_ForwardBaseOnlyDirectional = false;
    bool m_ForwardAddShadows = false;
    bool m_HasLitPasses = false;
    bool m_CastsShadows = true;
    int32_t m_ShadowCasterPass = -1;
    int32_t m_Queue = -1;
};

// The hash of the values the pass's programs, chosen for the keywords, take
// from the sheets; materials key their shadow-caster data by it.
uint32_t ComputeProgramValuesHash(const Pass& pass, const ShaderKeywordSet& keywords, const ShaderPropertySheet* material,
                                  const GlobalShaderState& state);

// A new sub-shader sharing the passes, with copies of the tags and LOD; the
// derived flags are left for PostLoad.
SubShader* CopySubShader(const SubShader& source);

// How building finds another shader by name: true when one exists, with its
// runtime form in runtime (null when it has none).
class ShaderLookup
{
public:
    virtual ~ShaderLookup() = default;
    virtual bool Find(const char* name, Shader*& runtime) = 0;
};

struct ShaderDependency
{
    std::string name;
    std::string shaderName;
};

class Shader
{
public:
    Shader();
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // As SubShader::ReservePasses.
    void ReserveSubShaders(size_t count);
    // Takes over the sub-shader.
    void AddSubShader(SubShader* subShader);
    int32_t GetSubShaderCount() const { return static_cast<int32_t>(m_SubShaders.size()); }
    SubShader* GetSubShader(int32_t index) const { return m_SubShaders[index]; }
    SubShader* GetActiveSubShader() const;

    // Post-loads the sub-shaders, then chooses the active one and one per
    // render path by LOD and reads the shader-level tags.
    void PostLoad(const Object* owner);
    // The value id of the tag: from the active sub-shader, or from the first
    // sub-shader that has it; -1 when none has.
    int32_t GetTag(int32_t name, bool activeOnly) const;
    int32_t GetSubShaderQueue(int32_t index) const;
    void PrepareStates(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global);

    // Appends copies of the fallback shader's sub-shaders.
    void ResolveFallback(ShaderLookup& lookup);
    // Reports missing dependencies, removes unsupported sub-shaders and
    // collects the property names pass states read.
    void ResolveDependencies(ShaderLookup& lookup);
    void RemoveUnsupportedSubShaders();
    void DeleteRemovedSubShaders();

    dynamic_array<SubShader*> m_SubShaders{kMemDynamicArray};
    dynamic_array<SubShader*> m_RemovedSubShaders{kMemDynamicArray};
    int32_t m_PathSubShader[kRenderPathCount];
    int32_t m_ActiveSubShader = 0;
    int32_t m_Queue = 2000;
    // -1: the global maximum LOD applies.
    int32_t m_MaximumLOD = -1;
    bool m_IgnoreProjector = false;
    // 0 normal, 1 batching disabled, 2 disabled while LOD fading.
    int32_t m_BatchingMode = 0;
    bool m_HasLitPasses = false;
    dynamic_array<FastPropertyName> m_StatePropertyNames{kMemDynamicArray};
    // The declared properties with their defaults; owned (one reference).
    ShaderPropertySheet* m_DefaultProperties;
    std::string m_Name;
    std::string m_CustomEditorName;
    std::string m_FallbackName;
    std::vector<ShaderDependency> m_Dependencies;
};

// ---- Shader errors ----------------------------------------------------------

struct ShaderError
{
    std::string message;
    std::string messageDetails;
    std::string file;
    int32_t line = -1;
    int32_t platform = 0;
    bool warning = false;
    bool programError = false;
};

// Errors first, then by file, platform, line and message.
struct ShaderErrorLess
{
    bool operator()(const ShaderError& a, const ShaderError& b) const;
};
typedef std::set<ShaderError, ShaderErrorLess> ShaderErrors;

void AddShaderError(ShaderErrors& errors, const char* message, int32_t platform, bool warning);

// ---- The runtime as a module --------------------------------------------------

// What the shader asset module gives the runtime. Until it is installed a
// pass that needs the error shader's programs logs an error and draws with
// none.
struct ShaderRuntimeServices
{
    // The runtime form of the built-in error shader, or null.
    Shader* (*getErrorShader)() = nullptr;
    // Queue the shader asset for the frame-end re-check (a variant failed
    // and was removed) or for a reset to the default runtime shader.
    void (*scheduleRecheck)(Object* shader) = nullptr;
    void (*scheduleReset)(Object* shader) = nullptr;
};
// Null uninstalls; the table is copied.
void SetShaderRuntimeServices(const ShaderRuntimeServices* services);
const ShaderRuntimeServices& GetShaderRuntimeServices();

// Start-up registers the built-in keywords, then the fixed shader tags;
// shutdown removes both.
void StartupShaderRuntime();
void ShutdownShaderRuntime();
// First call after start (or after ClearShaderRuntimeStarted): the global
// maximum LOD becomes 2147483647.
void InitShaderRuntimeOnce();
void ClearShaderRuntimeStarted();
int32_t GetGlobalMaximumLOD();
void SetGlobalMaximumLOD(int32_t lod);
} // namespace Lumicode
