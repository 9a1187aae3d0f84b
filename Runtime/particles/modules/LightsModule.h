#pragma once
// Real-time lights attached to a share of the particles, following their
// colour, size and lifetime.
#include <cstdint>

#include "Runtime/camera/settings/RenderingStoredTypes.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/math/Rand.h"
#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/modules/ParticleModuleChecks.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"

class ParticleLightNode;
class ParticleSystem;
class ParticleSystemParticles;
class SharedLightData;
struct ActiveLightList;
struct CameraCullingData;
struct LightViewPlane;
struct ParticleRenderModules;
class ParticleSystemSettings;
struct ParticleSystemState;

// The lights of one system: the nodes of this step's lit particles in
// particle order, the spare ones for reuse, and the template's data held
// through an update. Run-time only: a copy of the module starts empty, and
// destroying the pool gives every node back (the renderer may still hold a
// reference of its own).
struct ParticleLightPool
{
    dynamic_array<ParticleLightNode*> inUse;
    dynamic_array<ParticleLightNode*> spare;
    SharedLightData* heldTemplate = nullptr;
    bool meshRendering = false;
    bool reportedNoTemplate = false;

    ParticleLightPool();
    ParticleLightPool(const ParticleLightPool&) : ParticleLightPool() {}
    ParticleLightPool& operator=(const ParticleLightPool&)
    {
        DestroyNodes();
        return *this;
    }
    ~ParticleLightPool() { DestroyNodes(); }
    void DestroyNodes();
};

// The template light a module's reference names; null without one. Light
// components are not part of this runtime, so stored references resolve to
// nothing unless a resolver is installed (tests install one).
typedef SharedLightData* (*ParticleLightTemplateResolver)(const LightReference& light);
void SetParticleLightTemplateResolver(ParticleLightTemplateResolver resolver);

class LightsModule : public ParticleSystemModule
{
public:
    LightsModule()
        : ratio(0.0f), randomDistribution(true), color(true), range(true), intensity(true), rangeCurve(MakeConstantCurve(1.0f)),
          intensityCurve(MakeConstantCurve(1.0f)), maxLights(20), random(0), ratioAccumulator(0.0f)
    {
    }
    void CheckConsistency()
    {
        ratio = ClampModuleValue(ratio, 0.0f, 1.0f);
        ClampCurveScalar(rangeCurve, 0.0f, kNoUpperBound);
        ClampCurveScalar(intensityCurve, 0.0f, kNoUpperBound);
        if (maxLights < 0)
            maxLights = 0;
    }
    void ResetSeed(uint32_t randomSeed)
    {
        random.SetSeed(randomSeed);
        ratioAccumulator = 0.0f;
    }

    // Emission: which of the new particles [first, first + count) get a light.
    void AssignLights(ParticleSystemParticles& particles, size_t first, size_t count);
    // Main thread, before the update job: holds the template's data; mesh
    // rendering sizes the lights by all three size axes.
    void PrepareUpdate(bool meshRendering, InstanceID owner);
    // After the update: places, colours and sizes one node per lit particle.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
                const ParticleRenderModules& modules);
    void ReleaseLightData();
    // Render time: at most maxLights visible nodes into the camera's list.
    void AddLightsForRendering(ActiveLightList& list, const LightViewPlane& view, CameraCullingData& culling, uint64_t& counter, int32_t type);

    static const char* GetTypeString() { return "LightsModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(light, "light");
        transfer.Transfer(randomDistribution, "randomDistribution");
        transfer.Transfer(color, "color");
        transfer.Transfer(range, "range");
        transfer.Transfer(intensity, "intensity");
        transfer.Align();
        transfer.Transfer(rangeCurve, "rangeCurve");
        transfer.Transfer(intensityCurve, "intensityCurve");
        transfer.Transfer(maxLights, "maxLights");
    }

    float ratio;
    LightReference light;
    bool randomDistribution;
    bool color;
    bool range;
    bool intensity;
    MinMaxCurve rangeCurve;
    MinMaxCurve intensityCurve;
    int32_t maxLights;

    Rand random;
    float ratioAccumulator;
    ParticleLightPool pool;
};

// The light-culling handler: the lights of every visible particle system.
// Registered once a system with lights has updated; removed at shutdown.
void AddParticleLights(const LightViewPlane& view, CameraCullingData& culling, ActiveLightList& list, uint64_t& counter, int32_t type);
void EnsureParticleLightsCallback();
void RemoveParticleLightsCallback();
