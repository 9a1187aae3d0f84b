#pragma once
// The per-scene lightmap settings: the baked lightmap textures, the lightmaps
// mode, the realtime GI scene mapping, the GI settings, the scene's light
// probes and the realtime GI CPU budget. The active scene's instance is the
// manager the engine reads; additively loaded scenes append their lightmaps
// and GI systems to it and take them out again when they unload. The render
// loops read a reference-counted snapshot of the lightmaps mode and texture
// IDs, so they keep a stable view while the main thread changes the settings.
#include <cstdint>

#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/LightmapTextureIDs.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/serialize/json/JsonSerializeTraits.h"
#include "Runtime/serialize/transfer/SerializeTraits.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class AwakeAfterLoadQueue;
class NorvaScene;
class Texture;
class Texture2D;
struct LightProbes;

// The stored light-probe data object. No such class is part of this
// runtime: references to it keep their stored type name, and resolve only
// through the resolver a host installs.
class StoredLightProbes;

template<>
inline const char* GetPPtrTypeString<StoredLightProbes>()
{
    return "PPtr<LightProbes>";
}

template<>
inline const char* GetJsonPPtrTypeString<StoredLightProbes>()
{
    return "PPtr<$LightProbes>";
}

// Answers the light-probe data an instance ID names, or null; without one
// set, the scene data's "LightProbes" objects are found.
typedef LightProbes* (*LightProbesResolver)(InstanceID id);
void SetLightProbesResolver(LightProbesResolver resolver);
// The second count of the probe data: probe sets with coefficients.
uint32_t GetLightProbeDataCount(const LightProbes& probes);

// One baked lightmap: colour and directional textures.
struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

enum LightmapsMode
{
    kNonDirectionalLightmapsMode = 0,
    kDirectionalLightmapsMode = 1,
    kDirectionalSpecularLightmapsMode = 2,
};
// "Non-Directional", "Directional", "Directional Specular"; "Unknown" else.
const char* GetLightmapsModeName(int32_t mode);

struct GISettings
{
    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    // 0 realtime environment lighting, 1 baked.
    uint32_t m_EnvironmentLightingMode = 0;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;

    bool UsesRealtimeEnvironment() const
    {
        return m_EnableRealtimeLightmaps && (m_EnvironmentLightingMode == 0 || !m_EnableBakedLightmaps);
    }

    static const char* GetTypeString() { return "GISettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The snapshot the render loops read: the lightmaps mode and the texture IDs
// of every lightmap and realtime atlas. It is never changed while another
// holder references it (see LightmapSettings::UnshareData).
class SharedLightmapSettingsData : public ThreadSharedObject
{
public:
    SharedLightmapSettingsData() = default;
    ~SharedLightmapSettingsData() override;
    // A copy with count 1.
    SharedLightmapSettingsData* Clone() const;

    int32_t GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int32_t mode) { m_LightmapsMode = mode; }
    const LightmapTextureIDs* GetLightmapTextureIDs() const { return m_TextureIDs; }
    uint32_t GetLightmapCount() const { return m_TextureIDCount; }
    const DynamicLightmapTextures* GetDynamicLightmapTextures() const { return m_DynamicTextures; }
    uint32_t GetDynamicLightmapCount() const { return m_DynamicTextureCount; }
    // While realtime lightmaps are off nothing is solved into them, so a
    // renderer's realtime lightmap index is drawn as none.
    bool GetRealtimeLightmapsEnabled() const { return m_RealtimeLightmapsEnabled; }
    void SetRealtimeLightmapsEnabled(bool enabled) { m_RealtimeLightmapsEnabled = enabled; }

    void SetLightmapTextureIDs(const LightmapTextureIDs* ids, uint32_t count);
    void SetDynamicLightmapTextures(const DynamicLightmapTextures* textures, uint32_t count);

private:
    int32_t m_LightmapsMode = kDirectionalLightmapsMode;
    LightmapTextureIDs* m_TextureIDs = nullptr;
    uint32_t m_TextureIDCount = 0;
    DynamicLightmapTextures* m_DynamicTextures = nullptr;
    uint32_t m_DynamicTextureCount = 0;
    bool m_RealtimeLightmapsEnabled = true;
};

class LightmapSettings : public LevelGameManager
{
    NORVA_DECLARE_OBJECT(LightmapSettings, LevelGameManager)
    NORVA_DECLARE_TRANSFER(LightmapSettings)
public:
    // 0xFFFD lightmaps in all: 0xFFFE and 0xFFFF are renderer markers.
    static constexpr int32_t kMaxLightmaps = 65533;

    LightmapSettings(MemoryLabel label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    // The scene event handlers, registered once.
    static void InitializeClass();
    static void CleanupClass();

    void AwakeAfterLoad(int mode) override;
    void CheckConsistency() override {}
    void Reset() override;

    // The current snapshot (made when missing); AcquireSharedData adds the
    // caller's reference, which it gives back with Release(kMemDefault).
    SharedLightmapSettingsData& GetSharedData();
    SharedLightmapSettingsData* AcquireSharedData();
    // Copy-on-write: run before any change of the snapshot.
    void UnshareData();
    void UpdateLightmapTextureIDs();
    void SetDynamicLightmapTextures(const DynamicLightmapTextures* textures, uint32_t count);

    int32_t GetLightmapsMode() { return GetSharedData().GetLightmapsMode(); }
    void SetLightmapsMode(int32_t mode);

    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    // Replaces the lightmaps (the scene ranges are left alone) and rebuilds
    // the texture IDs.
    void SetLightmaps(const dynamic_array<LightmapData>& lightmaps);
    const dynamic_array<SceneIndexRange>& GetLightmapSceneRanges() const { return m_LightmapSceneRanges; }
    GISettings& GetGISettings() { return m_GISettings; }
    const GISettings& GetGISettings() const { return m_GISettings; }
    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    const EnlightenSceneMapping& GetEnlightenSceneMapping() const { return m_EnlightenSceneMapping; }
    int32_t GetRuntimeCPUUsage() const { return m_RuntimeCPUUsage; }
    void SetRuntimeCPUUsage(int32_t usage) { m_RuntimeCPUUsage = usage; }

    PPtr<StoredLightProbes> GetLightProbesReference() const { return m_LightProbes; }
    void SetLightProbesReference(PPtr<StoredLightProbes> probes) { m_LightProbes = probes; }
    LightProbes* GetLightProbes() const;
    bool HasLightProbes() const;
    bool HasLightProbeData() const;

    Vector4f GetLightmapDecodeValues() const;
    static Vector4f GetDynamicLightmapDecodeValues();

    // Scene bookkeeping.
    void AppendLightmaps(int32_t scene, const dynamic_array<LightmapData>& lightmaps);
    LightmapIndexShift RemoveSceneLightmaps(int32_t scene);
    void SetSingleSceneRanges(int32_t scene);
    void MergeLoadedScene(int32_t scene, AwakeAfterLoadQueue& loaded);
    static void OnSceneLoaded(int32_t scene, AwakeAfterLoadQueue& loaded, int32_t loadMode);
    static void OnSceneUnloaded(int32_t scene);
    static void OnActiveSceneChanged(NorvaScene* previous, NorvaScene* next);

private:
    template<class TransferFunction>
    void UpgradeAfterConvertingRead(TransferFunction& transfer);
    // Stored data from outside: mapping indices that name no element empty
    // the mapping with an error.
    void ValidateMappingAfterRead();

    SharedLightmapSettingsData* m_SharedData = nullptr;
    PPtr<StoredLightProbes> m_LightProbes;
    dynamic_array<LightmapData> m_Lightmaps;
    dynamic_array<SceneIndexRange> m_LightmapSceneRanges;
    GISettings m_GISettings;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    int32_t m_RuntimeCPUUsage = 25;
};

// The manager at table index 26, or null while no scene is loaded.
LightmapSettings* GetLightmapSettings();
GISettings* GetGISettings();
// A texture's ID, or the built-in black texture's for none.
TextureID GetTextureIDOrBlack(const Texture* texture);
