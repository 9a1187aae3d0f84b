#pragma once
// Start values of new particles (lifetime, speed, colour, size, rotation),
// gravity, and the cap of live particles. Always on: its stored switch is
// forced on before every transfer.
#include <cstdint>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/MinMaxGradient.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"

class ParticleSystemParticles;
class ParticleSystemSettings;
struct ParticleSystemState;
struct PendingEmission;

class InitialModule : public ParticleSystemModule
{
public:
    InitialModule();
    void CheckConsistency();
    // Seeds the four-lane state from the system's seed.
    void ResetSeed(uint32_t randomSeed) { random.SetSeed(randomSeed); }

    // The overrides of one explicit emission; SetEmitParams() with no
    // arguments puts the neutral ones back.
    void SetEmitParams(ColorRGBA32 tint = ColorRGBA32(255, 255, 255, 255), const Vector3f& sizeScale = Vector3f(1, 1, 1),
                       const Vector3f& rotationOffset = Vector3f(0, 0, 0), const Vector3f& rotationAxis = Vector3f(0, 0, 0));

    // Start values of the particles [first, count) born at system time
    // `time`, with the emission overrides; the frame gives their position
    // (its translation) and direction (its z axis).
    void StartWithParams(const ParticleSystemSettings& settings, ParticleSystemParticles& particles, const Matrix4x4f& frame, size_t first,
                         float time);
    // Appends the particles of a deferred emission at `count`, four at a
    // time, skipping a group that would be dead already; count grows by the
    // appended particles. The arrays must hold room for them.
    void Start(const ParticleSystemSettings& settings, ParticleSystemParticles& particles, const Matrix4x4f& frame, const Vector3f& emitterVelocity,
               const PendingEmission& emission, size_t& count);
    // Gravity into the velocities, animated velocity (and, for the rotation
    // modules, the rotational speed) cleared; group by group from first, lane
    // k of each group stepping dt lane k.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first,
                size_t end, const float dt[4], bool rotationModules) const;
    // The gravity the modifier scales: none for a zero modifier, else the
    // physics module's, else the default with a one-time warning.
    Vector3f GetGravity() const;

    static const char* GetTypeString() { return "InitialModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    float randomizeRotationDirection;
    int32_t maxNumParticles;
    bool size3D;
    bool rotation3D;
    MinMaxCurve gravityModifier;

    // Read only from version-1 data: the system turns it into an inherit
    // velocity module after the read.
    float inheritVelocity;
    RandX4 random;
    // Overrides of one explicit emission.
    ColorRGBA32 emitTint;
    Vector3f emitSizeScale;
    Vector3f emitRotationOffset;
    Vector3f emitRotationAxis;
};

template<class TransferFunction>
void InitialModule::Transfer(TransferFunction& transfer)
{
    enabled = true;
    ParticleSystemModule::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(startLifetime, "startLifetime");
    transfer.Transfer(startSpeed, "startSpeed");
    transfer.Transfer(startColor, "startColor");
    transfer.Transfer(startSize, "startSize");
    transfer.Transfer(startSizeY, "startSizeY");
    transfer.Transfer(startSizeZ, "startSizeZ");
    transfer.Transfer(startRotationX, "startRotationX");
    transfer.Transfer(startRotationY, "startRotationY");
    transfer.Transfer(startRotation, "startRotation");
    transfer.Transfer(randomizeRotationDirection, "randomizeRotationDirection");
    transfer.Transfer(maxNumParticles, "maxNumParticles");
    transfer.Transfer(size3D, "size3D");
    transfer.Transfer(rotation3D, "rotation3D");
    transfer.Align();
    bool oldGravity = false;
    if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
            transfer.Transfer(inheritVelocity, "inheritVelocity");
        oldGravity = transfer.IsVersionSmallerOrEqual(2);
    }
    if (oldGravity)
    {
        float modifier = 0.0f;
        transfer.Transfer(modifier, "gravityModifier");
        gravityModifier = MakeConstantCurve(modifier);
    }
    else
    {
        transfer.Transfer(gravityModifier, "gravityModifier");
    }
}

// The gravity warning is once per process; tests that look for it start afresh.
void ResetInitialModuleGravityWarningForTests();
