#pragma once
// Wind sources pushing the particles, scaled by one multiplier.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"

class ParticleSystemParticles;
class ParticleSystemSettings;
struct ParticleSystemState;
class WindZoneList;

// One wind source as the update reads it: world position, forward axis, mode,
// radius and the strength with its pulse applied at the frame's time.
struct WindSourceSnapshot
{
    Vector3f position;
    Vector3f direction;
    int32_t mode;
    float radius;
    float strength;
};

class ExternalForcesModule : public ParticleSystemModule
{
public:
    ExternalForcesModule() : multiplier(1.0f) {}

    // On the main thread before the frame's update: one snapshot per zone of
    // the list (none for a null list), at the time since the scene loaded.
    void CaptureWindSources(const WindZoneList* zones, float windTime);
    // After the update: the snapshots go.
    void EndUpdate() { windSnapshots.clear(); }
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first, size_t end,
                const float dt[4]) const;

    static const char* GetTypeString() { return "ExternalForcesModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }

    float multiplier;
    // Run-time only, the frame's wind.
    dynamic_array<WindSourceSnapshot> windSnapshots{kMemParticles};
};
