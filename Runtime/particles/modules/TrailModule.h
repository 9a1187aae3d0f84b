#pragma once
// Ribbons behind the particles: how long their points live, how far apart
// they are recorded, and the ribbon's width and colours.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/MinMaxGradient.h"
#include "Runtime/particles/modules/ParticleModuleChecks.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"

enum TrailTextureMode : int32_t
{
    kTrailTextureStretch = 0,
    kTrailTextureTile = 1,
};

class ParticleSystemParticles;

class TrailModule : public ParticleSystemModule
{
public:
    // Points a particle's ring grows to at most; when full, the oldest point
    // makes room, so a long-lived trail costs bounded memory.
    static constexpr uint64_t kMaxPointsPerParticle = 1024;

    TrailModule()
        : ratio(1.0f), lifetime(MakeConstantCurve(1.0f)), minVertexDistance(0.2f), textureMode(kTrailTextureStretch), worldSpace(false), dieWithParticles(true),
          sizeAffectsWidth(true), sizeAffectsLifetime(false), inheritParticleColor(true), widthOverTrail(MakeConstantCurve(1.0f))
    {
    }
    void CheckConsistency()
    {
        ratio = ClampModuleValue(ratio, 0.0f, 1.0f);
        ClampCurveScalar(lifetime, 0.0f, 1.0f);
        minVertexDistance = minVertexDistance >= 0.0f ? minVertexDistance : 0.0f;
        ClampCurveScalar(widthOverTrail, 0.0f, kNoUpperBound);
    }

    // The step after integration: expires old points and records the
    // particles' new ones, stamped with the module's clock.
    void Update(ParticleSystemParticles& particles, const Matrix4x4f& localToWorld, bool worldSpacePoints, size_t first, float dt);
    // The ribbons' vertex total of all particles with points.
    void CountGeometryVertices(const ParticleSystemParticles& particles);

    static const char* GetTypeString() { return "TrailModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(lifetime, "lifetime");
        transfer.Transfer(minVertexDistance, "minVertexDistance");
        transfer.Transfer(textureMode, "textureMode");
        transfer.Transfer(worldSpace, "worldSpace");
        transfer.Transfer(dieWithParticles, "dieWithParticles");
        transfer.Transfer(sizeAffectsWidth, "sizeAffectsWidth");
        transfer.Transfer(sizeAffectsLifetime, "sizeAffectsLifetime");
        transfer.Transfer(inheritParticleColor, "inheritParticleColor");
        transfer.Align();
        transfer.Transfer(colorOverLifetime, "colorOverLifetime");
        transfer.Transfer(widthOverTrail, "widthOverTrail");
        transfer.Transfer(colorOverTrail, "colorOverTrail");
    }

    float ratio;
    MinMaxCurve lifetime;
    float minVertexDistance;
    int32_t textureMode;
    bool worldSpace;
    bool dieWithParticles;
    bool sizeAffectsWidth;
    bool sizeAffectsLifetime;
    bool inheritParticleColor;
    MinMaxGradient colorOverLifetime;
    MinMaxCurve widthOverTrail;
    MinMaxGradient colorOverTrail;

    float clock = 0.0f;
    uint64_t vertexEstimate = 0;
};
