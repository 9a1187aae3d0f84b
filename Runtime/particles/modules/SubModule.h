#pragma once
// Child systems that emit when a particle is born, collides or dies.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/particles/modules/EmissionModule.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"

class ParticleSystem;

enum SubEmitterType : int32_t
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
};

// What a child's particles take over from the parent particle.
enum SubEmitterInheritFlags : int32_t
{
    kSubEmitterInheritColor = 1,
    kSubEmitterInheritSize = 2,
    kSubEmitterInheritRotation = 4,
};

struct SubEmitterData
{
    PPtr<ParticleSystem> emitter;
    int32_t type = kSubEmitterBirth;
    int32_t properties = 0;

    static const char* GetTypeString() { return "SubEmitterData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(emitter, "emitter");
        transfer.Transfer(type, "type");
        transfer.Transfer(properties, "properties");
    }
};

// What a parent keeps of one sub-emitter for an update: the child's emission
// settings (read in the parent's job, so the child is not touched there),
// its timing for birth entries, the inherit flags and the child's ID.
struct SubEmitterEmissionRecord
{
    EmissionModule emission;
    float startLifetime = 0.0f;
    float startDelay = 0.0f;
    float duration = 0.0f;
    int32_t properties = 0;
    InstanceID system = kInstanceIDNone;
};

class SubModule : public ParticleSystemModule
{
public:
    SubModule() : subEmitters(kMemDynamicArray) { subEmitters.push_back(SubEmitterData()); }

    // The entries, except that one entry with no resolvable emitter counts as
    // none.
    size_t GetSubEmittersCount() const;
    // The enabled module's usable entries (emitter alive and active), ordered
    // by type and then by the emitter's ID, equal neighbours once; the counts
    // of births, collisions and deaths.
    size_t CollectSubEmitters(dynamic_array<SubEmitterData>& out, int32_t counts[3]) const;

    static const char* GetTypeString() { return "SubModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    dynamic_array<SubEmitterData> subEmitters;
    // Run-time only, built before each update of the parent: births, then
    // collisions, then deaths.
    dynamic_array<SubEmitterEmissionRecord> records{kMemParticles};
    int32_t recordCounts[3] = {0, 0, 0};
};

template<class TransferFunction>
void SubModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(subEmitters, "subEmitters");
    if constexpr (TransferFunction::kIsConverting)
    {
        if (!transfer.IsVersionSmallerOrEqual(1))
            return;
        // Version 1 had two references per kind.
        static const char* const kOldNames[6] = {"subEmitterBirth", "subEmitterBirth1", "subEmitterCollision",
                                                 "subEmitterCollision1", "subEmitterDeath", "subEmitterDeath1"};
        subEmitters.clear();
        for (int i = 0; i < 6; ++i)
        {
            PPtr<ParticleSystem> emitter;
            transfer.Transfer(emitter, kOldNames[i]);
            if (emitter.GetInstanceID() != kInstanceIDNone)
            {
                SubEmitterData entry;
                entry.emitter = emitter;
                entry.type = i / 2;
                subEmitters.push_back(entry);
            }
        }
        if (subEmitters.empty())
            subEmitters.push_back(SubEmitterData());
    }
}
