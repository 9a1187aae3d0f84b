#pragma once
// Curl noise added to the particles' motion: strength, frequency, octaves,
// scrolling and an optional remap of the noise values.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "Runtime/core/utility/DynamicArray.h"

#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"

class ParticleSystemParticles;
class ParticleSystemSettings;

// The split of [first, end) into noise jobs of at most 500 particles, each
// but the last a multiple of four long; their number.
size_t ComputeNoiseJobRanges(size_t first, size_t end, dynamic_array<std::pair<size_t, size_t>>& ranges);

class NoiseModule : public ParticleSystemModule
{
public:
    NoiseModule();
    void CheckConsistency();
    void ResetScroll() { scrollOffset = 0.0f; }
    // Scrolls the field by the first lane's step and adds the curl noise to
    // animatedVelocity of [first, end), in jobs of at most 500 particles.
    void Update(const ParticleSystemSettings& settings, ParticleSystemParticles& particles, size_t first, size_t end, const float dt[4],
                float playbackTime);

    static const char* GetTypeString() { return "NoiseModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(strength, "strength");
        transfer.Transfer(strengthY, "strengthY");
        transfer.Transfer(strengthZ, "strengthZ");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        transfer.Transfer(frequency, "frequency");
        transfer.Transfer(damping, "damping");
        transfer.Align();
        transfer.Transfer(octaves, "octaves");
        transfer.Transfer(octaveMultiplier, "octaveMultiplier");
        transfer.Transfer(octaveScale, "octaveScale");
        transfer.Transfer(quality, "quality");
        transfer.Transfer(scrollSpeed, "scrollSpeed");
        transfer.Transfer(remap, "remap");
        transfer.Transfer(remapY, "remapY");
        transfer.Transfer(remapZ, "remapZ");
        transfer.Transfer(remapEnabled, "remapEnabled");
    }

    MinMaxCurve strength;
    MinMaxCurve strengthY;
    MinMaxCurve strengthZ;
    bool separateAxes;
    float frequency;
    bool damping;
    int32_t octaves;
    float octaveMultiplier;
    float octaveScale;
    int32_t quality;
    MinMaxCurve scrollSpeed;
    MinMaxCurve remap;
    MinMaxCurve remapY;
    MinMaxCurve remapZ;
    bool remapEnabled;

    float scrollOffset;
};
