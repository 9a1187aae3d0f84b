/*
 * Packs level and round facts into string-keyed dictionaries and sends them as two analytics
 * events. The start event reads its world and level from the session, while the round event gets
 * nearly all its values from the caller. Both use the same world and level keys, and numbers and
 * flags are boxed because the dictionary holds object pointers.
 */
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

// T picks the class of the box, so the callers spell it out instead of leaving it to the
// argument's type.
template<class T>
trx::Object* Box(T value)
{
    return trx::BoxValue(trx::ClassOf<T>(), &value);
}

trx::String* AnalyticsText(const std::string& text)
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
    data->Add(AnalyticsText(L::kEventWorldKey), AnalyticsText(worldName));
    data->Add(AnalyticsText(L::kEventLevelKey), Box<int32_t>(level));
    data->Add(AnalyticsText(L::kEventVersionKey), Box<int32_t>(L::kDataVersion));
    NorvaEngine::Analytics::AnalyticsEvents::SendEvent(AnalyticsText(L::kLevelStartEvent), data);
    // The sender's object has no further use once the event is handed over, and removing it keeps
    // the event to one per sender.
    NorvaEngine::Object::Destroy(get_gameObject());
}

// The finished flag is read during the call, so OptionFlags::roundFinished must already hold this
// round's outcome.
void RoundAnalytics::SendRoundEvent(const std::string& world, int32_t level, int32_t total, const std::string& grade, int32_t experience,
                                    const std::string& playerType, float time)
{
    EventData* data = EventData::New();
    data->Add(AnalyticsText(L::kEventWorldKey), AnalyticsText(world));
    data->Add(AnalyticsText(L::kEventLevelKey), Box<int32_t>(level));
    // The same kDataVersion goes out in the start event, but under kEventVersionKey.
    data->Add(AnalyticsText(L::kEventBuildKey), Box<int32_t>(L::kDataVersion));
    data->Add(AnalyticsText(L::kEventTimeKey), Box<float>(time));
    data->Add(AnalyticsText(L::kEventScoreKey), Box<int32_t>(total));
    data->Add(AnalyticsText(L::kEventGradeKey), AnalyticsText(grade));
    data->Add(AnalyticsText(L::kEventFinishedKey), Box<bool>(OptionFlags::roundFinished));
    data->Add(AnalyticsText(L::kEventExperienceKey), Box<int32_t>(experience));
    data->Add(AnalyticsText(L::kEventPlayerTypeKey), AnalyticsText(playerType));
    NorvaEngine::Analytics::AnalyticsEvents::SendEvent(AnalyticsText(L::kRoundEvent), data);
}
} // namespace Game

TRX_DEFINE_CLASS(Game::AnalyticsEventSender)
