#include "Libraries/Game/remote/GameAnalytics.h"

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/Analytics.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/String.h"

namespace Game
{
namespace
{
namespace L = GameLiterals;
using EventData = trx::Dictionary<trx::String*, trx::Object*>;

template<class T>
trx::Object* Box(T value)
{
    return trx::BoxValue(trx::ClassOf<T>(), &value);
}

trx::String* Text(const std::string& text)
{
    return trx::String::FromUtf8(text);
}
} // namespace

void AnalyticsEventSender::Start()
{
    const int32_t world = GameSession::Instance().world;
    const std::string worldName = RunModel([world] { return LevelRecord::WorldName(world); });
    const int32_t level = RunModel([] { return GameSession::CurrentLevelNumber(); });
    EventData* data = EventData::New();
    data->Add(Text(L::kEventWorldKey), Text(worldName));
    data->Add(Text(L::kEventLevelKey), Box<int32_t>(level));
    data->Add(Text(L::kEventVersionKey), Box<int32_t>(L::kDataVersion));
    NorvaEngine::Analytics::AnalyticsEvents::SendEvent(Text(L::kLevelStartEvent), data);
    NorvaEngine::Object::Destroy(get_gameObject());
}

void RoundAnalytics::SendRoundEvent(const std::string& world, int32_t level, int32_t total, const std::string& grade, int32_t experience,
                                    const std::string& playerType, float time)
{
    EventData* data = EventData::New();
    data->Add(Text(L::kEventWorldKey), Text(world));
    data->Add(Text(L::kEventLevelKey), Box<int32_t>(level));
    data->Add(Text(L::kEventBuildKey), Box<int32_t>(L::kDataVersion));
    data->Add(Text(L::kEventTimeKey), Box<float>(time));
    data->Add(Text(L::kEventScoreKey), Box<int32_t>(total));
    data->Add(Text(L::kEventGradeKey), Text(grade));
    data->Add(Text(L::kEventFinishedKey), Box<bool>(OptionFlags::roundFinished));
    data->Add(Text(L::kEventExperienceKey), Box<int32_t>(experience));
    data->Add(Text(L::kEventPlayerTypeKey), Text(playerType));
    NorvaEngine::Analytics::AnalyticsEvents::SendEvent(Text(L::kRoundEvent), data);
}
} // namespace Game

TRX_DEFINE_CLASS(Game::AnalyticsEventSender)
