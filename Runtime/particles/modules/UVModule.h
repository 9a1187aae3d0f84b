/*
 * Holds the settings that pick a sheet frame for each particle and streams them through one
 * templated Transfer, whatever the transfer object does with them. The fields are public and
 * unchecked, so values written directly are in range only after CheckConsistency has run.
 */
#pragma once
// Texture-sheet animation: which frame of a tiled sheet a particle shows.
#include <cstddef>
#include <cstdint>

#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"

class ParticleSystemParticles;

class UVModule : public ParticleSystemModule
{
public:
    UVModule();
    void CheckConsistency();
    // One frame value in [0, 1) per particle: its place in the sheet (or in
    // its row) this frame.
    void Evaluate(const ParticleSystemParticles& particles, float* frames, size_t count) const;

    static const char* GetTypeString() { return "UVModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The base's fields go first; the order and the name strings here form the data layout, so
        // changing either changes what stored data matches.
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(frameOverTime, "frameOverTime");
        transfer.Transfer(startFrame, "startFrame");
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
        transfer.Transfer(animationType, "animationType");
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        transfer.Transfer(uvChannelMask, "uvChannelMask");
        transfer.Transfer(flipU, "flipU");
        transfer.Transfer(flipV, "flipV");
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
    }

    MinMaxCurve frameOverTime;
    MinMaxCurve startFrame;
    int32_t tilesX;
    int32_t tilesY;
    int32_t animationType;
    // CheckConsistency keeps this within 0 to tilesY - 1.
    int32_t rowIndex;
    // A float, but a whole number of at least 1 after CheckConsistency.
    float cycles;
    int32_t uvChannelMask;
    float flipU;
    float flipV;
    bool randomRow;
};
