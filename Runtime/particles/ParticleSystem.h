#pragma once
// The particle system component: one effect's settings, its twenty-one
// modules, its runtime state and its particles. The nine modules the render
// jobs read travel with the particle data and go when its last holder lets
// go of it.
#include <cstdint>
#include <string>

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

class ParticleSystemRenderer;
class Transform;
struct ParticleRenderValues;

// Update flags: the fixed time step, and the deferred (closed-form) emission
// of a stretch simulated at once.
enum ParticleUpdateFlags : uint32_t
{
    kParticleUpdateFixedStep = 1,
    kParticleUpdateDeferredEmission = 2,
};

// Options of ParticleSystem::Simulate.
enum ParticleSimulateOptions : uint32_t
{
    kParticleSimulateFixedStep = 1,
    kParticleSimulateRestart = 2,
};

// The matrices and scales of a system's simulation space.
struct ParticleSpaceMatrices
{
    Matrix4x4f localToWorld;
    Matrix4x4f emitterMatrix;
    Matrix3x3f emitterRotation;
    Vector3f emitterScale{1, 1, 1};
    Vector3f systemScale{1, 1, 1};
};

// The physics the collision module queries in place of the program's modules;
// null restores those.
void SetParticleCollisionQueriesForTests(const ParticleCollisionQueries* queries);

// Drops one reference to the particle data; the last one destroys the nine
// modules and then the data. True when it did.
bool ReleaseParticleRenderModules(const ParticleRenderModules& modules);

class ParticleSystem : public Norva::Component
{
    NORVA_DECLARE_OBJECT(ParticleSystem, Norva::Component)
    NORVA_DECLARE_TRANSFER(ParticleSystem)
    friend class ParticleSystemManager;
public:
    ParticleSystem(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystem() override;

    // The rename of the simulation speed's stored name.
    static void InitializeClass();
    // Registers the animation binding of the modules' values.
    static void PostInitializeClass();
    static void CleanupClass();

    void AwakeAfterLoad(int mode) override;
    void CleanupBeforeDestroy() override;
    // The game object went inactive: the particles go, the next play restarts.
    void Deactivate(int mode) override;
    // The settings and every module back to their defaults.
    void Reset() override;
    // A system added to a game object brings its renderer and a fresh seed.
    void ResetForNewObject() override;

    // --- play state ---
    void Play(bool allowPrewarm = true);
    // 0 stops and clears; any other value stops emitting and keeps the
    // live particles until they die.
    void Stop(int32_t stopBehavior);
    // Advances the system synchronously by seconds and leaves it paused.
    void Simulate(uint32_t options, float seconds);
    bool IsPlaying() const;
    bool IsStillAliveAt(double time) const;
    void Cull();
    void RendererBecameVisible();
    void RendererBecameInvisible();
    void AddToManager();
    void RemoveFromManager();
    uint64_t EstimateMaxParticleCount() const;
    void UpdateSpaceMatrices(Transform& transform, ParticleSpaceMatrices& out) const;
    // The state's matrices afresh from the game object's transform.
    void RefreshSpaceMatrices();
    void GetRendererBounds(Vector3f& center, Vector3f& extents) const;

    // --- the frame (the manager's driver) ---
    static void BeginUpdateAll();
    static void EndUpdateAll();
    // Waits for the frame's update jobs and runs their main-thread end
    // steps; with waitForDevice also for the render jobs' device fence.
    static void SyncJobs(bool waitForDevice);
    static void WaitForDeviceFence();
    void PreUpdate(uint32_t flags, float dt);
    void Update(uint32_t flags, int32_t raycastBudget, float dt);
    void EndUpdate();
    void UpdateImmediate(uint32_t flags, int32_t raycastBudget, float dt);
    static void UpdateJob(void* system);

    // --- the simulation step ---
    static float CalculateSubStep(bool fixedStep, float dt);
    void UpdateSteps(uint32_t flags, float subStep);
    void UpdateParticles(size_t from, size_t* emittedCount, float dt);
    void UpdateModulesPreIntegration(size_t from, size_t to, const float dt[4]);
    // The motion modules' main-thread preparation and their per-update steps
    // after the initial module, in the module order.
    void PrepareMotionModules(float dt);
    void UpdateMotionModules(size_t from, size_t to, const float dt[4]);
    // Particles [from, to) made with an age in closed form: what the
    // rotation, velocity and force modules would have done over it.
    void CatchUpMotionModules(size_t from, size_t to);
    // The closed-form bounds grow by what the velocity and force modules can
    // move a particle within the lifetime.
    void AddMotionDisplacementBounds(Vector3f& lo, Vector3f& hi, float lifetime) const;
    // The sub-emitters' birth step, the collision and the trigger modules
    // after integration.
    void UpdatePostIntegrationModules(size_t from, float dt);
    // Sub-emitters: the list and request queue for an update (main thread),
    // the requests of births, collisions and deaths (in the job), and their
    // replay into the children (main thread, after the update).
    void PrepareSubEmitters(float dt);
    void BuildSubEmitterList();
    int32_t EstimateEmitRequestCapacity(float dt) const;
    void QueueSubEmission(EmissionState& emission, int32_t kind, int32_t indexInKind, size_t particle, float time, float deltaTime, float duration);
    void QueueEventSubEmissions(int32_t kind, size_t particle);
    // Lane k of each group of four from first lived step[k] this step.
    void EmitBirthSubEmissions(size_t first, size_t end, const float step[4]);
    void ProcessEmitRequests();
    void EmitFromRequest(const SubEmitterRequest& request);
    void IntegrateParticles(size_t from, float dt, size_t* emittedCount);
    void UpdateModulesPostIntegration(size_t from, float dt);
    // Moves the last particle into index and shrinks count by one.
    void KillParticle(size_t index, size_t& count);
    void EnsureArrays();
    void UpdateRigidbodyTracking();
    bool NeedsWorldCollisionQueries() const;
    void SendCollisionAndTriggerEvents();
    void SendCollisionMessages();
    void SendTriggerMessage();
    void OnTransformChanged(int32_t changeMask);
    ParticleSystem* FindRootSystem();
    static void SetPlayOnAwakeRecursive(ParticleSystem& system, bool playOnAwake);

    // --- emission ---
    void EmitParticles(uint64_t rateCount, uint64_t count, float time, float step, float stepsBehind);
    // Room for count new particles (count may drop at the particle limit);
    // the first index, a multiple of 4, and the count before in oldCount.
    size_t AllocateEmittedParticles(uint64_t& count, size_t& oldCount);
    // The most particles the system may hold: the stored limit, lowered to
    // as many as fit the system's share of memory.
    uint64_t GetParticleLimit() const;
    // The particles that fit the share, at the arrays' present layout.
    uint64_t GetParticleShareLimit() const;
    // Says once when wanted particles pass the share (not the stored limit).
    void NoteParticleShare(uint64_t wanted);
    // Sizes the arrays to size particles; when the room cannot be had,
    // nothing changes and one warning says so: the request that asked is
    // dropped, the next one tries again.
    bool GrowParticles(uint64_t size);
    // The bytes one system's particles may take: an eighth of what the
    // process may address (its address-space limit, or the machine's memory
    // when that is lower or there is no limit), so that a flood of one
    // system leaves room for everything else the frame allocates.
    static uint64_t GetParticleMemoryShare();
    // Tests: that many bytes as the share; 0 restores the process's own.
    static void SetParticleMemoryShareForTests(uint64_t bytes);
    void StartParticles(const EmissionState& emission, bool inheritVelocity, const Vector3f& emitterVelocity, const Matrix4x4f& emissionMatrix,
                        float step, float time, float stepsBehind, size_t first, uint64_t rateCount, uint64_t& count, bool assignAxes);
    void StartParticleVelocities(size_t first, const Vector3f& emitterVelocity, float time, bool applyStartSpeed, bool inheritVelocity);
    void CloseEmissionGap(size_t first, size_t oldCount, uint64_t emitted);
    void QueuePendingEmission(uint64_t rateCount, uint64_t count, float time, float step);
    void FlushPendingEmissions();
    // The script API's emission: count particles now, all born at once.
    void Emit(int32_t count);
    void EnsurePlaying();
    float GetStartSpeed() const;
    void SetStartSpeed(float value);
    float GetStartDelay() const;
    void SetStartDelay(float value);
    float GetSimulationSpeed() const { return m_Settings->simulationSpeed; }
    void SetSimulationSpeed(float value) { m_Settings->simulationSpeed = ClampWrittenValue(value, 0.0f, 100.0f, "simulationSpeed"); }
    bool GetLooping() const { return m_Settings->looping; }
    void SetLooping(bool value) { m_Settings->looping = value; }

    // --- prewarm, restart, clear ---
    bool ComputePrewarm(float& seconds, float t);
    float GetSubEmitterChainLifetime(float base, int depth = 0) const;
    static void ConsumeStartDelay(float& delay, float& dt);
    void PlayPrewarm();
    void Clear();
    void ClearParticles();

    // --- bounds ---
    void UpdateBounds();
    // The colour, size and frame a job draws this frame: the stored start
    // values through the render-time modules, padded to whole groups of four.
    static void FillRenderValues(const ParticleRenderModules& modules, const ParticleSystemParticles& particles, ParticleRenderValues& values);
    // What the render jobs read of this system.
    ParticleRenderModules GetRenderModules() const;

    // The closed-form (procedural) simulation is possible for this set-up.
    bool SupportsProceduralMode() const;
    // Seeds the random states of the modules that keep one, and those of
    // the sub-emitter systems unless only the system's own are asked for
    // (awaking after load reseeds the system alone).
    void ReseedModules(bool withChildren = true);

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
    // Test seam: the next update's query budget as the manager would set it.
    void SetRaycastBudget(int32_t budget) { m_RaycastBudget = budget; }
    // Position in the manager's list of updated systems; -1 when not listed.
    int32_t GetManagerIndex() const { return m_ManagerIndex; }

    // The modules in stored order.
    ParticleSystemModule* GetModule(ParticleModuleIndex index);
    // Every stored float the after-read check walks, with its field path;
    // the visitor answers true when it changed the value.
    using StoredFloatVisitor = bool (*)(void* context, const std::string& path, float& value);
    void VisitStoredFloats(StoredFloatVisitor visitor, void* context);

    // One warning per system and kind: a value a clip or script wrote was
    // out of range and clamped, an update hit its cap on steps, the
    // particle arrays could not grow as an emission asked, the particles
    // reached the system's share of memory, or the renderer's geometry
    // could not be placed.
    enum ClampWarning : uint8_t
    {
        kWarnWrittenValueClamped = 1,
        kWarnStepCapReached = 2,
        kWarnParticleRoomMissing = 4,
        kWarnParticleShareReached = 8,
        kWarnGeometryRoomMissing = 16,
    };
    void WarnOnce(ClampWarning kind, const char* what);
    // value within [low, high] (NaN to low), warning once when it was not.
    float ClampWrittenValue(float value, float low, float high, const char* what);

private:
    // The settings, the state and the modules in stored order.
    template<class TransferFunction>
    void TransferFields(TransferFunction& transfer);
    // Every module's range check, after each transfer.
    void CheckFields();
    void DestroyOwnedParts();
    float DrawStartDelay() const;
    void StopAndClear();
    ParticleSystemRenderer* GetRenderer() const;
    // The renderer's settings an update reads: looked up afresh on the main
    // thread, in a job those of the last main-thread look-up.
    const ParticleRendererUpdateSettings& RendererSettingsForUpdate();
    void HandOverRendererBounds();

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
    uint8_t m_WarningsGiven;
    bool m_StepCapReached;
};

// The seed a new or restarted system draws when it renews its seed.
uint32_t DrawParticleSystemSeed();
