/*
 * Turns the craft's touches into score and per-kind counts. A trigger callback first makes sure it
 * was the craft, then pickups score through ScoreKeeper and record the kind's count and point
 * value in the one PlayStatsStore. Stage zones instead report to their parent target, which scores
 * once the last stage is reached in order. Per-kind counts live in the store object, while
 * lifetime totals go through preferences inside RunModel. Sums and products of points and counts
 * saturate rather than wrap.
 */
#include "Libraries/Game/play/Pickups.h"

#include <algorithm>
#include <string>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/fx/ScoreEffects.h"
#include "Libraries/Game/goals/Goals.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/round/RoundBehaviours.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/Game/util/InvariantNumber.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Exists;
using Play::Required;
namespace L = GameLiterals;

namespace
{
// Only a collider whose own object carries a PlayerBody counts as the craft.
bool IsCraft(NorvaEngine::Collider2D* other)
{
    return Exists(NorvaEngine::GetComponent<PlayerBody>(Required(other)));
}

NorvaEngine::Vector3 PositionOf(NorvaEngine::Component* component)
{
    return component->get_transform()->get_position();
}

void ScoreAt(int32_t points, NorvaEngine::Component* where)
{
    const NorvaEngine::Vector3 at = PositionOf(where);
    ScoreKeeper::AddScore(points, at.x, at.y, at.z);
}
} // namespace

// ---- play statistics --------------------------------------------------------------

PlayStatsStore* PlayStatsStore::Instance()
{
    return Play::FindOrCreate<PlayStatsStore>(L::kPlayStatsName);
}

// Lifetime total of kind 6, the kind CoinPickup counts. The counter is built on the first call and
// shared by later ones.
IntPref& PlayStatsStore::KindSixTotal()
{
    static IntPref counter(L::kCoinTotalKey, 0);
    return counter;
}

IntPref& PlayStatsStore::RoundsPlayed()
{
    static IntPref counter(L::kRoundsPlayedKey, 0);
    return counter;
}

IntPref& PlayStatsStore::PlaysStarted()
{
    static IntPref counter(L::kPlaysStartedKey, 0);
    return counter;
}

// Without a current level only the overall count grows.
void PlayStatsStore::CountPlay()
{
    RunModel([] {
        PlaysStarted().Set(SaturatingAdd(PlaysStarted().Get(), 1));
        if (const std::shared_ptr<LevelRecord> level = GameSession::CurrentLevel())
            level->SetPlayCount(SaturatingAdd(level->GetPlayCount(), 1));
    });
}

int32_t PlayStatsStore::GetStoredCount()
{
    return RunModel([] { return GetIntCreated(L::kStoredCountKey, 0); });
}

void PlayStatsStore::SetStoredCount(int32_t value)
{
    RunModel([&] { Prefs().SetInt(L::kStoredCountKey, value); });
}

void PlayStatsStore::AddStoredCount(int32_t a)
{
    SetStoredCount(SaturatingAdd(GetStoredCount(), a));
}

// A missing key starts at the amount itself: adding 3 to an entry of 4 stores 7, and to no entry
// stores 3.
void PlayStatsStore::AddToTally(trx::Dictionary<trx::String*, int32_t>* tally, const std::string& key, int32_t a)
{
    trx::String* name = trx::String::FromUtf8(key);
    int32_t current = 0;
    if (tally == nullptr)
        trx::RaiseNullReferenceException();
    tally->set_Item(name, tally->TryGetValue(name, current) ? SaturatingAdd(current, a) : a);
}

// Created on first use, so items can be counted before Start has run on a store made on demand.
trx::Dictionary<int32_t, int32_t>* PlayStatsStore::Counts()
{
    if (counts == nullptr)
        counts = trx::Dictionary<int32_t, int32_t>::New();
    return counts;
}

trx::Dictionary<int32_t, int32_t>* PlayStatsStore::PointValues()
{
    if (pointValues == nullptr)
        pointValues = trx::Dictionary<int32_t, int32_t>::New();
    return pointValues;
}

void PlayStatsStore::Start()
{
    burstDetector = NorvaEngine::FindObjectOfType<BurstWatcher>();
}

void PlayStatsStore::RefreshLabels()
{
    trx::Array<GoalProgressLabel*>* labels = NorvaEngine::FindObjectsOfType<GoalProgressLabel>();
    for (int32_t i = 0; labels != nullptr && i < labels->Length(); ++i)
        (*labels)[i]->Refresh();
}

// Stores the new count before refreshing the labels, since they read it anew. Every call searches
// the scene for labels, so this suits single pickups rather than per-frame use.
void PlayStatsStore::AddCount(int32_t kind, int32_t amount)
{
    int32_t count = 0;
    Counts()->TryGetValue(kind, count);
    Counts()->set_Item(kind, SaturatingAdd(count, amount));
    RefreshLabels();
    // A store made on demand this frame has not started yet: it looks for
    // the watcher itself rather than fail the first item it counts.
    if (!Exists(burstDetector))
        burstDetector = NorvaEngine::FindObjectOfType<BurstWatcher>();
    // Without the scene's watcher the count stays and the lifetime total
    // does not grow: the scene is incomplete, and the error says so.
    Required(burstDetector)->Notify(kind);
    // Kind 6 alone also feeds a total that outlives this store's counts.
    if (kind == 6)
        RunModel([&] { KindSixTotal().Set(SaturatingAdd(KindSixTotal().Get(), amount)); });
}

// The first value recorded for a kind stays, and later ones are ignored.
void PlayStatsStore::SetPointValue(int32_t kind, int32_t points)
{
    if (!PointValues()->ContainsKey(kind))
        PointValues()->Add(kind, points);
}

int32_t PlayStatsStore::GetCount(int32_t kind)
{
    int32_t count = 0;
    Counts()->TryGetValue(kind, count);
    return count;
}

// Count times the recorded value: three of a kind recorded at 50 give 150. A kind with no recorded
// value gives 0, whatever its count.
int32_t PlayStatsStore::GetPoints(int32_t kind)
{
    int32_t points = 0;
    return PointValues()->TryGetValue(kind, points) ? SaturatingMultiply(GetCount(kind), points) : 0;
}

// True once the kind has an entry, even if the amounts added come to zero.
bool PlayStatsStore::HasCount(int32_t kind)
{
    return Counts()->ContainsKey(kind);
}

float PlayStatsStore::GetPlayTime()
{
    return RunModel([] { return GetFloatCreated(L::kPlayTimeKey, 0.0f); });
}

void PlayStatsStore::SetPlayTime(float value)
{
    RunModel([&] { Prefs().SetFloat(L::kPlayTimeKey, value); });
}

int32_t PlayStatsStore::GetCoins()
{
    return RunModel([] { return GetIntCreated(L::kCoinsKey, 0); });
}

void PlayStatsStore::SetCoins(int32_t value)
{
    RunModel([&] { Prefs().SetInt(L::kCoinsKey, value); });
}

// ---- collectibles -------------------------------------------------------------------

void Collectible::Start()
{
    NorvaEngine::GameObject* owner = get_gameObject();
    NorvaEngine::AddComponent<NorvaEngine::CircleCollider2D>(owner);
    // As a trigger the collider reports the craft's entry without blocking its flight.
    Required(NorvaEngine::GetComponent<NorvaEngine::CircleCollider2D>(owner))->set_isTrigger(true);
    // Scales the field in place, so this must run once per item: 10 at a factor of 2 becomes 20,
    // and a second run would make it 40.
    amount = SaturatingMultiply(amount, RunModel([] { return GameSession::Instance().WorldFactor(); }));
}

void Collectible::OnTriggerEnter2D(NorvaEngine::Collider2D* other)
{
    if (!IsCraft(other) || !GameClock::IsClockRunning())
        return;
    ScoreAt(amount, this);
    // Valid kinds are 0 to 25. The default of 26 lies just outside, so an item whose kind was
    // never set raises here.
    if (kind < 0 || kind > 25)
        trx::Raise(trx::CreateEngineException(("The collectible " + trx::ToUtf8(get_gameObject()->get_name()) + " has no element kind").c_str()));
    PlayStatsStore* stats = PlayStatsStore::Instance();
    stats->AddCount(kind, 1);
    stats->SetPointValue(kind, amount);
    // An item that is kept scores again each time the craft enters it.
    if (destroyOnCollect)
        NorvaEngine::Object::Destroy(get_gameObject());
}

// ---- staged targets -----------------------------------------------------------------

void StagedTarget::OnCompleted()
{
    trx::Raise(trx::CreateEngineException("A staged target completes only through a kind of its own"));
}

void StagedTarget::ResetTarget()
{
    stage = 0;
    completed = false;
}

// Each zone counts only when it is the next one due; others change nothing. Entering 1, 3, 2, 3
// ignores the first 3 and completes on the last.
void StagedTarget::Advance(int32_t reached)
{
    if (reached == 1 && stage == 0)
        stage = 1;
    else if (reached == 2 && stage == 1)
        stage = 2;
    else if (reached == 3 && stage == 2)
        Complete();
}

void StagedTarget::Complete()
{
    if (completed)
        return;
    // Set before the clock check, so a target finished while the clock is stopped is spent without
    // scoring until ResetTarget clears it.
    completed = true;
    if (!GameClock::IsClockRunning())
        return;
    const int32_t p = SaturatingMultiply(Points(), RunModel([] { return GameSession::Instance().WorldFactor(); }));
    ScoreAt(p, this);
    PlayStatsStore::Instance()->SetPointValue(Kind(), p);
    OnCompleted();
    // The zones can be passed again, but the completed flag keeps them from scoring before a
    // reset.
    stage = 0;
}

void StagedCollectible::OnCompleted()
{
    // The 3 must match Kind(), under which Complete records the points; otherwise GetPoints would
    // find a count without a value.
    PlayStatsStore::Instance()->AddCount(3, 1);
}

void StageTrigger::Start()
{
    target = NorvaEngine::GetComponentInParent<StagedTarget>(this);
    if (Exists(target))
        return;
    NorvaEngine::GameObject* owner = get_gameObject();
    // The rename comes before the raise, which ends the method, so the stray zone can be
    // recognised by its object's name.
    owner->set_name(trx::String::FromUtf8(std::string(L::kStrayStageTriggerPrefix) + trx::ToUtf8(owner->get_name())));
    trx::RaiseNullReferenceException();
}

// The clock is not consulted here: stages advance while it is stopped, and Complete decides
// whether they score.
void StageTrigger::OnTriggerEnter2D(NorvaEngine::Collider2D* other)
{
    if (IsCraft(other))
        Required(target)->Advance(stage);
}

// ---- coins ------------------------------------------------------------------------------

void CoinPickup::OnTriggerEnter2D(NorvaEngine::Collider2D* other)
{
    if (!GameClock::IsClockRunning() || !IsCraft(other))
        return;
    // Each coin is worth 50 times the world's points, so 2 gives 100.
    const int32_t points = SaturatingMultiply(RunModel([] { return OptionFlags::WorldPoints(); }), 50);
    ScoreAt(points, this);
    PlayStatsStore* stats = PlayStatsStore::Instance();
    // Kind 6 is what makes AddCount raise the lifetime total as well.
    stats->AddCount(6, 1);
    stats->SetPointValue(6, points);
    NorvaEngine::Object::Destroy(get_gameObject());
}
} // namespace Game

TRX_DEFINE_CLASS(Game::PlayStatsStore)
TRX_DEFINE_CLASS(Game::Collectible)
TRX_DEFINE_CLASS(Game::StagedTarget)
TRX_DEFINE_CLASS(Game::StagedCollectible)
TRX_DEFINE_CLASS(Game::StageTrigger)
TRX_DEFINE_CLASS(Game::CoinPickup)
