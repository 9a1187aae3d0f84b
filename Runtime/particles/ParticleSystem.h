#pragma once
// The particle system component: one effect's settings, its twenty-one
// modules, its runtime state and its particles. The nine modules the render
// jobs read travel with the particle data and go when its last holder lets
// go of it.
#include <cstdint>

#include "Runtime/core/object/Component.h"
#include "Runtime/particles/ParticleSystemParticles.h"
#include "Runtime/particles/ParticleSystemSettings.h"
#include "Runtime/particles/ParticleSystemState.h"
#include "Runtime/particles/modules/ParticleModuleEntryPoints.h"

// What the render jobs read of a system, released together.
struct ParticleRenderModules
{
    ParticleSystemParticles* particles = nullptr;
    ColorModule* color = nullptr;
    ColorBySpeedModule* colorBySpeed = nullptr;
    InitialModule* initial = nullptr;
    RotationModule* rotation = nullptr;
    RotationBySpeedModule* rotationBySpeed = nullptr;
    SizeModule* size = nullptr;
    SizeBySpeedModule* sizeBySpeed = nullptr;
    UVModule* uv = nullptr;
    TrailModule* trail = nullptr;
};

// Drops one reference to the particle data; the last one destroys the nine
// modules and then the data. True when it did.
bool ReleaseParticleRenderModules(const ParticleRenderModules& modules);

class ParticleSystem : public Norva::Component
{
    NORVA_DECLARE_OBJECT(ParticleSystem, Norva::Component)
    NORVA_DECLARE_TRANSFER(ParticleSystem)
public:
    ParticleSystem(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystem() override;

    // The rename of the simulation speed's stored name.
    static void InitializeClass();
    static void CleanupClass();

    void AwakeAfterLoad(int mode) override;
    // The settings and every module back to their defaults.
    void Reset() override;
    // A system added to a game object brings its renderer and a fresh seed.
    void ResetForNewObject() override;

    // The closed-form (procedural) simulation is possible for this set-up.
    bool SupportsProceduralMode() const;
    // Seeds the random states of the modules that keep one.
    void ReseedModules();

    ParticleSystemSettings& GetSettings() { return *m_Settings; }
    const ParticleSystemSettings& GetSettings() const { return *m_Settings; }
    ParticleSystemState& GetState() { return *m_State; }
    ParticleSystemParticles& GetParticles() { return *m_Particles; }

    InitialModule& GetInitialModule() { return *m_InitialModule; }
    ShapeModule& GetShapeModule() { return m_ShapeModule; }
    EmissionModule& GetEmissionModule() { return m_EmissionModule; }
    SizeModule& GetSizeModule() { return *m_SizeModule; }
    RotationModule& GetRotationModule() { return *m_RotationModule; }
    ColorModule& GetColorModule() { return *m_ColorModule; }
    UVModule& GetUVModule() { return *m_UVModule; }
    VelocityModule& GetVelocityModule() { return *m_VelocityModule; }
    InheritVelocityModule& GetInheritVelocityModule() { return *m_InheritVelocityModule; }
    ForceModule& GetForceModule() { return *m_ForceModule; }
    ExternalForcesModule& GetExternalForcesModule() { return *m_ExternalForcesModule; }
    ClampVelocityModule& GetClampVelocityModule() { return *m_ClampVelocityModule; }
    NoiseModule& GetNoiseModule() { return *m_NoiseModule; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return *m_SizeBySpeedModule; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return *m_RotationBySpeedModule; }
    ColorBySpeedModule& GetColorBySpeedModule() { return *m_ColorBySpeedModule; }
    CollisionModule& GetCollisionModule() { return *m_CollisionModule; }
    TrailModule& GetTrailModule() { return *m_TrailModule; }
    TriggerModule& GetTriggerModule() { return *m_TriggerModule; }
    SubModule& GetSubModule() { return *m_SubModule; }
    LightsModule& GetLightsModule() { return *m_LightsModule; }

    float GetUpdateDeltaTime() const { return m_UpdateDeltaTime; }
    int32_t GetCollisionQuality() const { return m_CollisionQuality; }
    int32_t GetCollisionQueryInterval() const { return m_CollisionQueryInterval; }
    int32_t GetCollisionQueryCountdown() const { return m_CollisionQueryCountdown; }
    int32_t GetRaycastBudget() const { return m_RaycastBudget; }
    // Position in the manager's list of updated systems; -1 when not listed.
    int32_t GetManagerIndex() const { return m_ManagerIndex; }

    // The modules in stored order.
    ParticleSystemModule* GetModule(ParticleModuleIndex index);

private:
    void DestroyOwnedParts();
    ParticleRenderModules GetRenderModules() const;

    ParticleSystemParticles* m_Particles;
    ParticleSystemSettings* m_Settings;
    ParticleSystemState* m_State;
    InitialModule* m_InitialModule;
    ShapeModule m_ShapeModule;
    EmissionModule m_EmissionModule;
    SizeModule* m_SizeModule;
    RotationModule* m_RotationModule;
    ColorModule* m_ColorModule;
    UVModule* m_UVModule;
    VelocityModule* m_VelocityModule;
    InheritVelocityModule* m_InheritVelocityModule;
    ForceModule* m_ForceModule;
    ExternalForcesModule* m_ExternalForcesModule;
    ClampVelocityModule* m_ClampVelocityModule;
    NoiseModule* m_NoiseModule;
    SizeBySpeedModule* m_SizeBySpeedModule;
    RotationBySpeedModule* m_RotationBySpeedModule;
    ColorBySpeedModule* m_ColorBySpeedModule;
    CollisionModule* m_CollisionModule;
    TrailModule* m_TrailModule;
    TriggerModule* m_TriggerModule;
    SubModule* m_SubModule;
    LightsModule* m_LightsModule;
    float m_UpdateDeltaTime;
    int32_t m_CollisionQuality;
    int32_t m_CollisionQueryInterval;
    int32_t m_CollisionQueryCountdown;
    int32_t m_RaycastBudget;
    int32_t m_ManagerIndex;
};

// The seed a new or restarted system draws when it renews its seed.
uint32_t DrawParticleSystemSeed();
