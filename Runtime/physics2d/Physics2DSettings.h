#pragma once
// The project-wide settings of 2D physics: world gravity, the default
// material, the solver's iteration counts and tuning values, the query and
// callback switches and the layer collision matrix.
#include <cstdint>

#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/physics2d/PhysicsMaterial2DReference.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class Physics2DSettings : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(Physics2DSettings, GlobalGameManager)
    NORVA_DECLARE_TRANSFER(Physics2DSettings)
public:
    static constexpr int kLayerCount = 32;

    Physics2DSettings(MemoryLabel label, ObjectCreationMode mode);
    ~Physics2DSettings() override;

    // Start-up of the class: the old callback field name, the world renewal
    // after scene unloads, then the world itself and its player-loop slots.
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int mode) override;

    const Vector2f& GetGravity() const { return m_Gravity; }
    // Pushes the gravity into the world; a non-zero gravity wakes the
    // dynamic bodies it pulls.
    void SetGravity(const Vector2f& gravity);
    // Copies the tuning values into the solver's tuning record.
    void ApplyToSolver() const;

    PPtr<PhysicsMaterial2D> GetDefaultMaterial() const { return m_DefaultMaterial; }
    int32_t GetVelocityIterations() const { return m_VelocityIterations; }
    int32_t GetPositionIterations() const { return m_PositionIterations; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    bool GetQueriesStartInColliders() const { return m_QueriesStartInColliders; }
    bool GetChangeStopsCallbacks() const { return m_ChangeStopsCallbacks; }
    void SetQueriesHitTriggers(bool hit) { m_QueriesHitTriggers = hit; }
    void SetQueriesStartInColliders(bool start) { m_QueriesStartInColliders = start; }
    void SetChangeStopsCallbacks(bool stops) { m_ChangeStopsCallbacks = stops; }
    // Whether layers a and b (0-31) are set not to collide.
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;

    // Tests and tools change these values the way stored data would.
    void SetIterations(int32_t velocity, int32_t position)
    {
        m_VelocityIterations = velocity;
        m_PositionIterations = position;
    }
    void SetMinPenetrationForPenalty(float value) { m_MinPenetrationForPenalty = value; }
    float GetMinPenetrationForPenalty() const { return m_MinPenetrationForPenalty; }

private:
    Vector2f m_Gravity;
    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    int32_t m_VelocityIterations;
    int32_t m_PositionIterations;
    float m_VelocityThreshold;
    float m_MaxLinearCorrection;
    float m_MaxAngularCorrection;
    float m_MaxTranslationSpeed;
    float m_MaxRotationSpeed;
    float m_MinPenetrationForPenalty;
    float m_BaumgarteScale;
    float m_BaumgarteTimeOfImpactScale;
    float m_TimeToSleep;
    float m_LinearSleepTolerance;
    float m_AngularSleepTolerance;
    bool m_QueriesHitTriggers;
    bool m_QueriesStartInColliders;
    bool m_ChangeStopsCallbacks;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
};

// The settings at their manager-table index; null until the global managers load.
Physics2DSettings* GetPhysics2DSettings();
