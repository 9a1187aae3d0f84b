#include "Runtime/player/settings/QualitySettings.h"

#include <algorithm>

#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/shell/PlayerPrefs.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(QualitySettings)
NORVA_IMPLEMENT_OBJECT_FACTORY(QualitySettings)

namespace
{
QualityLevelTargets s_Targets;

const char* const kLevelNames[QualitySettings::kDefaultLevelCount] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};

int32_t ClampInt(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : (value > high ? high : value);
}
} // namespace

void SetQualityLevelTargets(const QualityLevelTargets& targets)
{
    s_Targets = targets;
}

void QualitySettings::CleanupClass()
{
    s_Targets = QualityLevelTargets{};
}

const QualityLevelTargets& GetQualityLevelTargets()
{
    return s_Targets;
}

template<class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name");
    transfer.Align();
    transfer.Transfer(pixelLightCount, "pixelLightCount");
    transfer.Transfer(shadows, "shadows");
    transfer.Transfer(shadowResolution, "shadowResolution");
    transfer.Transfer(shadowProjection, "shadowProjection");
    transfer.Transfer(shadowCascades, "shadowCascades");
    transfer.Transfer(shadowDistance, "shadowDistance");
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split");
    transfer.Transfer(blendWeights, "blendWeights");
    transfer.Transfer(textureQuality, "textureQuality");
    transfer.Transfer(anisotropicTextures, "anisotropicTextures");
    transfer.Transfer(antiAliasing, "antiAliasing");
    transfer.Transfer(softParticles, "softParticles");
    transfer.Transfer(softVegetation, "softVegetation", 1);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount");
    if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            bool syncToVBL = false;
            transfer.Transfer(syncToVBL, "syncToVBL");
            vSyncCount = syncToVBL ? 1 : 0;
        }
    }
    transfer.Transfer(lodBias, "lodBias");
    transfer.Transfer(maximumLODLevel, "maximumLODLevel");
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
    transfer.Align();
}

void QualitySetting::Clamp()
{
    if (pixelLightCount < 0)
        pixelLightCount = 0;
    shadows = ClampInt(shadows, 0, 2);
    shadowResolution = ClampInt(shadowResolution, 0, 3);
    shadowProjection = ClampInt(shadowProjection, 0, 1);
    shadowCascades = ClampInt(shadowCascades, 1, 4);
    if (shadowCascades == 3)
        shadowCascades = 2;
    if (antiAliasing <= 1)
        antiAliasing = 0;
    else if (antiAliasing <= 3)
        antiAliasing = 2;
    else if (antiAliasing <= 7)
        antiAliasing = 4;
    else
        antiAliasing = 8;
    if (shadowDistance < 0.0f)
        shadowDistance = 0.0f;
    if (shadowNearPlaneOffset < 0.0f)
        shadowNearPlaneOffset = 0.0f;
    blendWeights = ClampInt(blendWeights, 1, 4);
    if (blendWeights == 3)
        blendWeights = 2;
    textureQuality = ClampInt(textureQuality, 0, 10);
    anisotropicTextures = ClampInt(anisotropicTextures, 0, 2);
    vSyncCount = ClampInt(vSyncCount, 0, 2);
    // Written as "not greater than" so that NaN is repaired too.
    if (!(lodBias > 0.01f))
        lodBias = 0.01f;
    maximumLODLevel = ClampInt(maximumLODLevel, 0, 7);
}

std::vector<QualitySetting> QualitySettings::MakeDefaultLevels()
{
    struct Column
    {
        int32_t pixelLights, shadows, shadowResolution, cascades;
        float shadowDistance;
        int32_t blendWeights, textureQuality, anisotropic, antiAliasing, vSync;
        bool softParticles, softVegetation, reflectionProbes, billboards;
        float lodBias;
        int32_t raycastBudget;
    };
    static const Column kColumns[kDefaultLevelCount] = {
        {0, 0, 0, 1, 15.0f, 1, 1, 0, 0, 0, false, false, false, false, 0.3f, 4},
        {0, 0, 0, 1, 20.0f, 2, 0, 0, 0, 0, false, false, false, false, 0.4f, 16},
        {1, 1, 0, 1, 20.0f, 2, 0, 1, 0, 1, false, false, false, false, 0.7f, 64},
        {2, 2, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true, true, true, 1.0f, 256},
        {3, 2, 2, 2, 70.0f, 4, 0, 2, 2, 1, true, true, true, true, 1.5f, 1024},
        {4, 2, 2, 4, 150.0f, 4, 0, 2, 2, 1, true, true, true, true, 2.0f, 4096},
    };
    std::vector<QualitySetting> levels(kDefaultLevelCount);
    for (int i = 0; i < kDefaultLevelCount; ++i)
    {
        const Column& c = kColumns[i];
        QualitySetting& level = levels[size_t(i)];
        level.name = kLevelNames[i];
        level.pixelLightCount = c.pixelLights;
        level.shadows = c.shadows;
        level.shadowResolution = c.shadowResolution;
        level.shadowCascades = c.cascades;
        level.shadowDistance = c.shadowDistance;
        level.blendWeights = c.blendWeights;
        level.textureQuality = c.textureQuality;
        level.anisotropicTextures = c.anisotropic;
        level.antiAliasing = c.antiAliasing;
        level.vSyncCount = c.vSync;
        level.softParticles = c.softParticles;
        level.softVegetation = c.softVegetation;
        level.realtimeReflectionProbes = c.reflectionProbes;
        level.billboardsFaceCameraPosition = c.billboards;
        level.lodBias = c.lodBias;
        level.particleRaycastBudget = c.raycastBudget;
    }
    return levels;
}

QualitySettings::QualitySettings(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

QualitySettings::~QualitySettings() = default;

void QualitySettings::Reset()
{
    Super::Reset();
    m_QualitySettings = MakeDefaultLevels();
    m_CurrentQuality = kDefaultLevelCount - 1;
}

void QualitySettings::EnsureNotEmpty()
{
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(MakeDefaultLevels()[3]);
}

void QualitySettings::ClampCurrentIndex()
{
    m_CurrentQuality = ClampInt(m_CurrentQuality, 0, int32_t(m_QualitySettings.size()) - 1);
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    EnsureNotEmpty();
    for (QualitySetting& level : m_QualitySettings)
        level.Clamp();
    ClampCurrentIndex();
}

void QualitySettings::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // The loader may not have run CheckConsistency; no level may be applied from an empty list.
    EnsureNotEmpty();
    m_CurrentQuality = PlayerPrefs::GetInt("NorvaGraphicsQuality", m_CurrentQuality);
    ClampCurrentIndex();
    ApplyCurrentLevel();
}

void QualitySettings::ApplyCurrentLevel()
{
    EnsureNotEmpty();
    ClampCurrentIndex();
    const QualitySetting& level = GetCurrent();
    if (s_Targets.setAnisotropicFiltering != nullptr)
        s_Targets.setAnisotropicFiltering(level.anisotropicTextures);
    if (s_Targets.setGlobalTextureMipLimit != nullptr)
        s_Targets.setGlobalTextureMipLimit(level.textureQuality);
    if (s_Targets.setLODBias != nullptr)
        s_Targets.setLODBias(level.lodBias);
    // The player is always playing, so stripped LOD levels are never used.
    const int32_t maximumLOD = std::max(level.maximumLODLevel, m_StrippedMaximumLODLevel);
    if (s_Targets.setMaximumLODLevel != nullptr)
        s_Targets.setMaximumLODLevel(maximumLOD);
}

float QualitySettings::GetCurrentShadowDistance() const
{
    return GetCurrent().shadowDistance;
}

void QualitySettings::SetCurrentShadowDistance(float distance)
{
    EnsureNotEmpty();
    ClampCurrentIndex();
    m_QualitySettings[size_t(m_CurrentQuality)].shadowDistance = distance < 0.0f ? 0.0f : distance;
}

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    transfer.Transfer(m_QualitySettings, "m_QualitySettings");
    if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.IsVersionSmallerOrEqual(4))
        {
            int32_t standalone = 3, web = 3, mobile = 2;
            transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
            transfer.Transfer(web, "m_DefaultWebPlayerQuality");
            transfer.Transfer(mobile, "m_DefaultMobileQuality");
            transfer.Transfer(m_CurrentQuality, "m_EditorQuality");
            m_CurrentQuality = mobile;
            if (m_QualitySettings.size() == size_t(kDefaultLevelCount))
            {
                for (int i = 0; i < kDefaultLevelCount; ++i)
                    m_QualitySettings[size_t(i)].name = kLevelNames[i];
            }
        }
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            const bool projectionZero = transfer.IsVersionSmallerOrEqual(2);
            std::vector<QualitySetting> levels = MakeDefaultLevels();
            for (int i = 0; i < kDefaultLevelCount; ++i)
            {
                QualitySetting& level = levels[size_t(i)];
                transfer.Transfer(level, kLevelNames[i]);
                if (projectionZero)
                    level.shadowProjection = 0;
            }
            m_QualitySettings = std::move(levels);
        }
    }
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}

NORVA_IMPLEMENT_TRANSFER(QualitySettings)

QualitySettings* GetQualitySettings()
{
    // A slot holding another class answers null rather than a wrong object.
    Object* manager = GetGameManager(kQualitySettingsIndex);
    return manager != nullptr && manager->Is<QualitySettings>() ? static_cast<QualitySettings*>(manager) : nullptr;
}

QualitySettings* GetQualitySettingsPtr()
{
    // A slot holding another class answers null rather than a wrong object.
    Object* manager = GetGameManagerPtr(kQualitySettingsIndex);
    return manager != nullptr && manager->Is<QualitySettings>() ? static_cast<QualitySettings*>(manager) : nullptr;
}

int32_t GetSurfaceSampleCount(int32_t defaultCount)
{
    const QualitySettings* settings = GetQualitySettingsPtr();
    int32_t count = defaultCount;
    if (settings != nullptr && !settings->GetLevels().empty())
        count = settings->GetCurrent().antiAliasing;
    return ClampInt(count, 0, 4);
}
