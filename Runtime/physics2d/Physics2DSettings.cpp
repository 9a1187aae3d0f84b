#include "Runtime/physics2d/Physics2DSettings.h"

#include <cmath>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/physics2d/Physics2DManager.h"
#include "Runtime/physics2d/StoredValueRepair2D.h"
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

// Each step runs the solver's passes this many times: a stored count in the
// millions would hold a single fixed step for minutes.
constexpr int32_t kMaximumIterations = 1000;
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
    // A gravity that is not finite would make every body's pose invalid in
    // each step, so the world keeps its default.
    if (!std::isfinite(m_Gravity.x) || !std::isfinite(m_Gravity.y))
    {
        ReportStoredRepair2D(*this, "gravity", Format("of (%g, %g) is not finite; (0, -9.81) is used instead", double(m_Gravity.x), double(m_Gravity.y)).c_str());
        m_Gravity = Vector2f(0.0f, -9.81f);
    }
    m_VelocityIterations = RepairStoredInt2D(*this, "velocity iterations", m_VelocityIterations, 1, kMaximumIterations);
    m_PositionIterations = RepairStoredInt2D(*this, "position iterations", m_PositionIterations, 1, kMaximumIterations);
    auto tuning = [this](const char* field, float value, float fallback, float maximum = kLargestValue2D) {
        return RepairStoredFloat2D(*this, field, value, kTuningMinimum, maximum, fallback);
    };
    m_VelocityThreshold = tuning("velocity threshold", m_VelocityThreshold, 1.0f);
    m_MaxLinearCorrection = tuning("maximum linear correction", m_MaxLinearCorrection, 0.2f);
    m_MaxAngularCorrection = tuning("maximum angular correction", m_MaxAngularCorrection, 8.0f);
    m_MaxTranslationSpeed = tuning("maximum translation speed", m_MaxTranslationSpeed, 100.0f);
    m_MaxRotationSpeed = tuning("maximum rotation speed", m_MaxRotationSpeed, 360.0f);
    m_MinPenetrationForPenalty = tuning("minimum penetration for penalty", m_MinPenetrationForPenalty, 0.01f, 1.0f);
    m_BaumgarteScale = tuning("Baumgarte scale", m_BaumgarteScale, 0.2f);
    m_BaumgarteTimeOfImpactScale = tuning("Baumgarte time of impact scale", m_BaumgarteTimeOfImpactScale, 0.75f);
    m_TimeToSleep = tuning("time to sleep", m_TimeToSleep, 0.5f);
    m_LinearSleepTolerance = tuning("linear sleep tolerance", m_LinearSleepTolerance, 0.01f);
    m_AngularSleepTolerance = tuning("angular sleep tolerance", m_AngularSleepTolerance, 2.0f);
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
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        ErrorString(Format("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1));
        return false;
    }
    // A stored matrix shorter than the layers lets the missing rows collide.
    if (size_t(layerA) >= m_LayerCollisionMatrix.size())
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
