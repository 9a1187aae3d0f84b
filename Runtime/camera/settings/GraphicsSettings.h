#pragma once
// The global graphics settings: which shader each built-in special pass uses,
// the per-tier rendering path and cascade choice, the sprites' default
// material and the shader variant collections warmed up at start.
#include <cstdint>

#include "Runtime/camera/settings/RenderingStoredTypes.h"
#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class Material;

struct BuiltinShaderSettings
{
    ShaderReference m_Shader;
    // 0 disables the kind; any other value uses m_Shader.
    int32_t m_Mode = 1;

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Shader, "m_Shader");
    }
};

struct TierGraphicsSettings
{
    // The path of cameras whose own path is -1.
    int32_t renderingPath = 0;
    bool useCascadedShadowMaps = false;

    static const char* GetTypeString() { return "TierGraphicsSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderingPath, "renderingPath");
        transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
        transfer.Align();
    }
};

// The kinds callers address the built-in shaders by.
enum BuiltinShaderKind
{
    kBuiltinShaderDeferredShading = 0,
    kBuiltinShaderDeferredReflections = 1,
    kBuiltinShaderLegacyDeferred = 2,
    kBuiltinShaderScreenSpaceShadows = 3,
    kBuiltinShaderDepthNormals = 4,
    kBuiltinShaderMotionVectors = 5,
    kBuiltinShaderLightHalo = 6,
    kBuiltinShaderLensFlare = 7,
    kBuiltinShaderKindCount = 8,
};

enum { kGraphicsTierCount = 3 };

class GraphicsSettings : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(GraphicsSettings, GlobalGameManager)
    NORVA_DECLARE_TRANSFER(GraphicsSettings)
public:
    GraphicsSettings(MemoryLabel label, ObjectCreationMode mode);
    ~GraphicsSettings() override;

    void AwakeAfterLoad(int mode) override;
    void ResetForNewObject() override;

    // The camera registry's class-wide parts: the halo manager made, then
    // every list cleared and the halo manager destroyed.
    static void InitializeClass();
    static void CleanupClass();

    // A kind outside 0..7 answers the deferred-shading entry.
    BuiltinShaderSettings& GetBuiltinShaderSettings(int kind);
    // A tier outside 0..2 answers tier 1's record.
    TierGraphicsSettings& GetTierSettings(int tier);
    // 0 when noMaterial is set.
    InstanceID GetSpritesDefaultMaterial(bool noMaterial) const { return noMaterial ? kInstanceIDNone : m_SpritesDefaultMaterial.instanceID; }

    // Warms up every preloaded collection that resolves, in array order.
    void WarmupPreloadedShaders();

    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_ScreenSpaceShadows;
    BuiltinShaderSettings m_LegacyDeferred;
    BuiltinShaderSettings m_MotionVectors;
    BuiltinShaderSettings m_DepthNormals;
    BuiltinShaderSettings m_LightHalo;
    BuiltinShaderSettings m_LensFlare;
    // Only stored and loaded; nothing renders from it.
    dynamic_array<ShaderReference> m_AlwaysIncludedShaders;
    dynamic_array<ShaderVariantCollectionReference> m_PreloadedShaders;
    MaterialReference m_SpritesDefaultMaterial;
    TierGraphicsSettings m_TierSettings_Tier1;
    TierGraphicsSettings m_TierSettings_Tier2;
    TierGraphicsSettings m_TierSettings_Tier3;
};

// The manager at table index 6; render code assumes it exists.
GraphicsSettings& GetGraphicsSettings();
// Null while it is not loaded.
GraphicsSettings* GetGraphicsSettingsPtr();

// Turns a built-in shader setting into a ready material in the caller's
// long-lived slot: made once, switched to a changed shader in place, left as
// it was when the shader is missing or has fewer passes than required.
void SetupCustomRenderPathMaterial(const BuiltinShaderSettings& settings, Material*& slot, int32_t minimumPasses);

// Engine start-up, after the graphics device exists; nothing without the manager.
void WarmupPreloadedShaders();
