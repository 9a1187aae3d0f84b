#pragma once
// The game's two analytics events: the level a scene shows, sent once by a
// behaviour the scene holds, and the result of every booked round.
#include <cstdint>
#include <string>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace Game
{
class AnalyticsEventSender : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(AnalyticsEventSender, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};

struct RoundAnalytics
{
    // Reads OptionFlags::roundFinished itself.
    static void SendRoundEvent(const std::string& world, int32_t level, int32_t total, const std::string& grade, int32_t experience,
                               const std::string& playerType, float time);
};
} // namespace Game
