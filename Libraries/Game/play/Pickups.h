#pragma once
// What the craft collects on the course and where it is counted: the items
// and coins that score when touched, the targets that score once their
// zones are passed in order, and the store of per-kind counts for the round
// with the lifetime statistics in the preferences.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/fx/ScoreEffects.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace NorvaEngine
{
class Collider2D;
}

namespace Game
{
class PlayStatsStore : public NorvaEngine::ManagedBehaviour
{
public:
    trx::Dictionary<int32_t, int32_t>* counts = nullptr;
    trx::Dictionary<int32_t, int32_t>* pointValues = nullptr;
    BurstWatcher* burstDetector = nullptr;

    static PlayStatsStore* Instance();
    // Every goal progress label of the scene shows the count anew.
    static void RefreshLabels();
    static void CountPlay();
    static void AddStoredCount(int32_t a);
    static void AddToTally(trx::Dictionary<trx::String*, int32_t>* tally, const std::string& key, int32_t a);
    static IntPref& KindSixTotal();
    static IntPref& RoundsPlayed();
    static IntPref& PlaysStarted();
    static int32_t GetStoredCount();
    static void SetStoredCount(int32_t value);

    void Start();
    void AddCount(int32_t kind, int32_t amount);
    void SetPointValue(int32_t kind, int32_t points);
    int32_t GetCount(int32_t kind);
    int32_t GetPoints(int32_t kind);
    bool HasCount(int32_t kind);
    float GetPlayTime();
    void SetPlayTime(float value);
    int32_t GetCoins();
    void SetCoins(int32_t value);

    TRX_DECLARE_CLASS(PlayStatsStore, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(counts, pointValues, burstDetector)
    TRX_METHODS(Start)

private:
    trx::Dictionary<int32_t, int32_t>* Counts();
    trx::Dictionary<int32_t, int32_t>* PointValues();
};

class Collectible : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t amount = 10;
    int32_t kind = 26;
    bool destroyOnCollect = false;

    void Start();
    void OnTriggerEnter2D(NorvaEngine::Collider2D* other);

    TRX_DECLARE_CLASS(Collectible, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(amount, kind, destroyOnCollect)
    TRX_METHODS(Start, OnTriggerEnter2D)
};

class StagedTarget : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t stage = 0;
    bool completed = false;
    int32_t points = 75;

    virtual int32_t Kind() { return 3; }
    virtual void OnCompleted();
    virtual int32_t Points() { return points; }
    virtual void ResetTarget();
    void Advance(int32_t reached);
    void Complete();

    TRX_DECLARE_CLASS(StagedTarget, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(stage, completed, points)
    TRX_METHODS(Advance, ResetTarget)
};

class StagedCollectible : public StagedTarget
{
public:
    void OnCompleted() override;

    TRX_DECLARE_CLASS(StagedCollectible, StagedTarget)
};

// A zone of a staged target: it reports its stage 1 to 3 when the craft enters it.
class StageTrigger : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t stage = 1;
    StagedTarget* target = nullptr;

    void Start();
    void OnTriggerEnter2D(NorvaEngine::Collider2D* other);

    TRX_DECLARE_CLASS(StageTrigger, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(stage, target)
    TRX_METHODS(Start, OnTriggerEnter2D)
};

class CoinPickup : public NorvaEngine::ManagedBehaviour
{
public:
    void OnTriggerEnter2D(NorvaEngine::Collider2D* other);

    TRX_DECLARE_CLASS(CoinPickup, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(OnTriggerEnter2D)
};
} // namespace Game
