#pragma once
// A test build's particle probe: at frames 10, 50 and 100 it logs, for each
// particle system of the scene (by name), its particle count, its bounds and
// a hash of its particle arrays, so runs can be compared line by line. With
// a seed other than 0 it first restarts every system from seed + its index.
// With a system's name in watch it keeps itself across scene loads and logs
// when that system starts playing (with its particle count) and when it
// stops emitting (after how many seconds of game time), in place of the
// frame reports. In that mode the player's -particlesShown NAME leaves only
// the renderers of the systems whose names start with NAME drawing ("none":
// no system), so two runs of one scene tell apart on screen what those
// particles draw.
// With regions set it also logs, every tenth frame, for each system and each
// box collider of the scene (2D boxes and 3D boxes alike, by their game
// objects' names) how many living particles lie above the box, inside it
// and below it, so a case can check where the particles went.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"

namespace FirstRun
{
class TestParticleProbe : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t seed = 0;
    trx::String* watch = nullptr;
    int32_t regions = 0;

    void Awake();
    void Start();
    void Update();

    TRX_DECLARE_CLASS(TestParticleProbe, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(seed, watch, regions)
    TRX_METHODS(Awake, Start, Update)

private:
    void Watch();
    void ShowOnly();
    void ReportRegions();

    int32_t m_Frame = 0;
    bool m_Emitting = false;
    double m_PlayTime = 0.0;
};
} // namespace FirstRun
