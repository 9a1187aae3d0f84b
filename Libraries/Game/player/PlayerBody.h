#pragma once
// The player's craft as the course sees it: the component that marks the
// craft, with its stored tuning. The course builder measures the course
// from the craft's transform.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace Game
{
class PlayerBody : public NorvaEngine::ManagedBehaviour
{
public:
    float moveForce = 20.0f;
    bool frozen = false;
    int32_t state = 0;
    float charge = 0.0f;
    float chargeMax = 100.0f;

    TRX_DECLARE_CLASS(PlayerBody, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(moveForce, frozen, state, charge, chargeMax)
};
} // namespace Game
