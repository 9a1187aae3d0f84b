#pragma once
// What happens to particles inside, outside, entering or leaving up to six
// trigger colliders.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/particles/modules/CollisionModule.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"

enum ParticleTriggerAction : int32_t
{
    kTriggerIgnore = 0,
    kTriggerKill = 1,
    kTriggerCallback = 2,
};

class Collider;
class Collider2D;
class ParticleSystemParticles;
class ParticleSystemSettings;
struct ParticleSystemState;

class TriggerModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxShapes = 6;

    TriggerModule() : inside(kTriggerKill), outside(kTriggerIgnore), enter(kTriggerIgnore), exit(kTriggerIgnore), radiusScale(1.0f) {}
    void CheckConsistency() { radiusScale = radiusScale >= 0.01f ? radiusScale : 0.01f; }
    // Main thread, before the update job: the colliders of the referenced
    // objects, looked up here so that the job reads no object tables.
    void ResolveColliders(const ParticleCollisionQueries& queries);
    // The post-update step for [first, live count): each particle's swept
    // sphere against the colliders ResolveColliders found, then the actions.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first, float dt,
                const ParticleCollisionQueries& queries) const;
    // Whether the particles keep a bit saying they were inside.
    bool TracksInside() const;

    static const char* GetTypeString() { return "TriggerModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kShapeNames[kMaxShapes] = {"collisionShape0", "collisionShape1", "collisionShape2",
                                                            "collisionShape3", "collisionShape4", "collisionShape5"};
        ParticleSystemModule::Transfer(transfer);
        for (int i = 0; i < kMaxShapes; ++i)
            transfer.Transfer(collisionShapes[i], kShapeNames[i]);
        transfer.Transfer(inside, "inside");
        transfer.Transfer(outside, "outside");
        transfer.Transfer(enter, "enter");
        transfer.Transfer(exit, "exit");
        transfer.Transfer(radiusScale, "radiusScale");
    }

    PPtr<Norva::Component> collisionShapes[kMaxShapes];
    int32_t inside;
    int32_t outside;
    int32_t enter;
    int32_t exit;
    float radiusScale;

    // What ResolveColliders found.
    Collider* resolved3D[kMaxShapes] = {};
    int32_t resolved3DCount = 0;
    dynamic_array<Collider2D*> resolved2D{kMemParticles};
};
