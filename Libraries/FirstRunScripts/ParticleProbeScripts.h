#pragma once
// A test build's particle probe: at frames 10, 50 and 100 it logs, for each
// particle system of the scene (by name), its particle count, its bounds and
// a hash of its particle arrays, so runs can be compared line by line. With
// a seed other than 0 it first restarts every system from seed + its index.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"

namespace FirstRun
{
class TestParticleProbe : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t seed = 0;

    void Start();
    void Update();

    TRX_DECLARE_CLASS(TestParticleProbe, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(seed)
    TRX_METHODS(Start, Update)

private:
    int32_t m_Frame = 0;
};
} // namespace FirstRun
