#include "Runtime/physics2d/Physics2DSettings.h"

#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/physics2d/Physics2DManager.h"
#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/physics2d/solver/b2Settings.h"
#include "Runtime/physics2d/solver/b2World.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"
#include "Runtime/serialize/transfer/MathSerializeTraits.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(Physics2DSettings)
NORVA_IMPLEMENT_OBJECT_FACTORY(Physics2DSettings)

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kTuningMinimum = 0.0001f;
constexpr float kTuningMaximum = 1000000.0f;

// Below the minimum gives the minimum, otherwise above the maximum the maximum.
// A value that is not a number compares false both ways: it takes the minimum.
float ClampTuning(float value, float minimum, float maximum)
{
    if (!(value >= minimum))
        return minimum;
    if (value > maximum)
        return maximum;
    return value;
}
}

Physics2DSettings::Physics2DSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_Gravity(0.0f, -9.81f)
    , m_VelocityIterations(8)
    , m_PositionIterations(3)
    , m_VelocityThreshold(1.0f)
    , m_MaxLinearCorrection(0.2f)
    , m_MaxAngularCorrection(8.0f)
    , m_MaxTranslationSpeed(100.0f)
    , m_MaxRotationSpeed(360.0f)
    , m_MinPenetrationForPenalty(0.01f)
    , m_BaumgarteScale(0.2f)
    , m_BaumgarteTimeOfImpactScale(0.75f)
    , m_TimeToSleep(0.5f)
    , m_LinearSleepTolerance(0.01f)
    , m_AngularSleepTolerance(2.0f)
    , m_QueriesHitTriggers(true)
    , m_QueriesStartInColliders(true)
    , m_ChangeStopsCallbacks(false)
    , m_LayerCollisionMatrix(kLayerCount, 0xFFFFFFFFu, kMemPhysics2D)
{
}

Physics2DSettings::~Physics2DSettings() = default;

void Physics2DSettings::InitializeClass()
{
    RegisterFieldRename("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    GetGlobalCallbacks().previousSceneObjectsUnloaded.Register(&Physics2DManager::RenewWorldIfEmpty);
    CreatePhysics2DModule();
}

void Physics2DSettings::CleanupClass()
{
    GetGlobalCallbacks().previousSceneObjectsUnloaded.Unregister(&Physics2DManager::RenewWorldIfEmpty);
    DestroyPhysics2DModule();
}

void Physics2DSettings::Reset()
{
    Super::Reset();
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_MinPenetrationForPenalty = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    ApplyToSolver();
    m_LayerCollisionMatrix.clear();
    m_LayerCollisionMatrix.resize_filled(kLayerCount, 0xFFFFFFFFu);
}

void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_VelocityIterations < 1)
        m_VelocityIterations = 1;
    if (m_PositionIterations < 1)
        m_PositionIterations = 1;
    m_VelocityThreshold = ClampTuning(m_VelocityThreshold, kTuningMinimum, kTuningMaximum);
    m_MaxLinearCorrection = ClampTuning(m_MaxLinearCorrection, kTuningMinimum, kTuningMaximum);
    m_MaxAngularCorrection = ClampTuning(m_MaxAngularCorrection, kTuningMinimum, kTuningMaximum);
    m_MaxTranslationSpeed = ClampTuning(m_MaxTranslationSpeed, kTuningMinimum, kTuningMaximum);
    m_MaxRotationSpeed = ClampTuning(m_MaxRotationSpeed, kTuningMinimum, kTuningMaximum);
    m_MinPenetrationForPenalty = ClampTuning(m_MinPenetrationForPenalty, kTuningMinimum, 1.0f);
    m_BaumgarteScale = ClampTuning(m_BaumgarteScale, kTuningMinimum, kTuningMaximum);
    m_BaumgarteTimeOfImpactScale = ClampTuning(m_BaumgarteTimeOfImpactScale, kTuningMinimum, kTuningMaximum);
    m_TimeToSleep = ClampTuning(m_TimeToSleep, kTuningMinimum, kTuningMaximum);
    m_LinearSleepTolerance = ClampTuning(m_LinearSleepTolerance, kTuningMinimum, kTuningMaximum);
    m_AngularSleepTolerance = ClampTuning(m_AngularSleepTolerance, kTuningMinimum, kTuningMaximum);
}

void Physics2DSettings::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    SetGravity(m_Gravity);
    ApplyToSolver();
}

void Physics2DSettings::SetGravity(const Vector2f& gravity)
{
    m_Gravity = gravity;
    b2World* world = GetPhysics2DSolverWorld();
    if (world == nullptr)
        return;
    world->SetGravity(b2Vec2(gravity.x, gravity.y));
    if (gravity.x == 0.0f && gravity.y == 0.0f)
        return;
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f)
            body->SetAwake(true);
    }
}

void Physics2DSettings::ApplyToSolver() const
{
    Box2DTuning& tuning = GetBox2DTuning();
    tuning.polygonRadius = m_MinPenetrationForPenalty;
    tuning.velocityThreshold = m_VelocityThreshold;
    tuning.maxLinearCorrection = m_MaxLinearCorrection;
    tuning.maxAngularCorrection = m_MaxAngularCorrection * kDegreesToRadians;
    tuning.maxTranslation = m_MaxTranslationSpeed;
    tuning.maxTranslationSquared = m_MaxTranslationSpeed * m_MaxTranslationSpeed;
    tuning.maxRotation = m_MaxRotationSpeed * kDegreesToRadians;
    tuning.maxRotationSquared = tuning.maxRotation * tuning.maxRotation;
    tuning.baumgarte = m_BaumgarteScale;
    tuning.toiBaumgarte = m_BaumgarteTimeOfImpactScale;
    tuning.timeToSleep = m_TimeToSleep;
    tuning.linearSleepTolerance = m_LinearSleepTolerance;
    tuning.angularSleepTolerance = m_AngularSleepTolerance * kDegreesToRadians;
}

bool Physics2DSettings::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    // A stored matrix shorter than the layers lets the missing rows collide.
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount || size_t(layerA) >= m_LayerCollisionMatrix.size())
        return false;
    return (m_LayerCollisionMatrix[size_t(layerA)] & (1u << layerB)) == 0;
}

template<class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    }
    else
    {
        transfer.Transfer(m_Gravity, "m_Gravity", 0x200000);
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
        transfer.Transfer(m_PositionIterations, "m_PositionIterations");
        transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
        transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
        transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
        transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
        transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
        transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
        transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
        transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
        transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
        transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
        transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
        bool versionOne = false;
        if constexpr (TransferFunction::kIsConverting)
            versionOne = transfer.IsVersion(1);
        if (versionOne)
        {
            transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
            transfer.Transfer(m_QueriesStartInColliders, "m_RaycastsStartInColliders");
        }
        else
        {
            transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
            transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
        }
        transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
        transfer.Align();
        transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    }
}

NORVA_IMPLEMENT_TRANSFER(Physics2DSettings)

Physics2DSettings* GetPhysics2DSettings()
{
    return static_cast<Physics2DSettings*>(GetGameManager(kPhysics2DSettingsIndex));
}
