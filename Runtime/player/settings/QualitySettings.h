#pragma once
// The project's quality levels and the index of the current one. Subsystems
// that keep their own copy of a level's values (textures, LOD) get them
// pushed by ApplyCurrentLevel; everyone else reads the current level.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/object/GameManager.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

struct QualitySetting
{
    std::string name = "Fastest";
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split = Vector3f(1.0f / 15.0f, 1.0f / 5.0f, 7.0f / 15.0f);
    int32_t blendWeights = 1;
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    int32_t vSyncCount = 0;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;
    int32_t asyncUploadTimeSlice = 2;
    int32_t asyncUploadBufferSize = 4;

    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Clamps every value into its range, without a message.
    void Clamp();
};

// Where an applied level's values go in the subsystems that keep their own
// copy; unset entries are skipped (the subsystem is not in this runtime).
struct QualityLevelTargets
{
    void (*setAnisotropicFiltering)(int32_t mode) = nullptr;
    void (*setGlobalTextureMipLimit)(int32_t limit) = nullptr;
    // Both null while there is no LOD manager.
    void (*setLODBias)(float bias) = nullptr;
    void (*setMaximumLODLevel)(int32_t level) = nullptr;
};
void SetQualityLevelTargets(const QualityLevelTargets& targets);
const QualityLevelTargets& GetQualityLevelTargets();

class QualitySettings : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(QualitySettings, GlobalGameManager)
    NORVA_DECLARE_TRANSFER(QualitySettings)
public:
    static constexpr int kDefaultLevelCount = 6;

    // Forgets the level targets, whose owners are gone by then.
    static void CleanupClass();

    QualitySettings(MemoryLabel label, ObjectCreationMode mode);
    ~QualitySettings() override;

    void AwakeAfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;

    void ApplyCurrentLevel();
    float GetCurrentShadowDistance() const;
    // Negative distances store 0.
    void SetCurrentShadowDistance(float distance);

    // The list is never empty once CheckConsistency or awakening has run.
    const QualitySetting& GetCurrent() const { return m_QualitySettings[size_t(m_CurrentQuality)]; }
    int32_t GetCurrentIndex() const { return m_CurrentQuality; }
    std::vector<QualitySetting>& GetLevels() { return m_QualitySettings; }
    const std::vector<QualitySetting>& GetLevels() const { return m_QualitySettings; }
    int32_t GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    void SetStrippedMaximumLODLevel(int32_t level) { m_StrippedMaximumLODLevel = level; }
    void SetCurrentIndexForLoad(int32_t index) { m_CurrentQuality = index; }

    // The six built-in levels, "Fastest" to "Fantastic".
    static std::vector<QualitySetting> MakeDefaultLevels();

private:
    void ClampCurrentIndex();
    void EnsureNotEmpty();

    std::vector<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel = 0;
    int32_t m_CurrentQuality = 0;
};

QualitySettings* GetQualitySettings();
QualitySettings* GetQualitySettingsPtr();
// The display surface's sample count: the current level's antiAliasing, or
// the default while no quality settings are loaded, clamped to [0, 4].
int32_t GetSurfaceSampleCount(int32_t defaultCount);
