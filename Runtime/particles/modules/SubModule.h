#pragma once
// Child systems that emit when a particle is born, collides or dies.
#include <cstdint>

#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/DynamicArray.h"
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

class SubModule : public ParticleSystemModule
{
public:
    SubModule() : subEmitters(kMemDynamicArray) { subEmitters.push_back(SubEmitterData()); }

    static const char* GetTypeString() { return "SubModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    dynamic_array<SubEmitterData> subEmitters;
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
