#pragma once
// Small behaviours that support play and testing: the staged target whose
// worth doubles with each reset, the lock text of the next level, a
// message shown a little later, the object of the one special level, the
// debug panel's buttons and the progress filler that fills a profile for
// tests of the later worlds.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/play/Pickups.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/Coroutine.h"

namespace Game
{
class DoublingStagedTarget : public StagedTarget
{
public:
    int32_t Kind() override { return 4; }
    void OnCompleted() override;
    void ResetTarget() override;

    TRX_DECLARE_CLASS(DoublingStagedTarget, StagedTarget)
};

// On the results screen: its text goes while the next level is locked.
// While the lock beside it shakes open it is held back (Hold), and comes
// when the lock opens (Release): a shut lock never stands over it.
class NextLevelLockText : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();
    void Hold();
    void Release();

    TRX_DECLARE_CLASS(NextLevelLockText, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)

private:
    trx::String* m_Held = nullptr;
};

class DelayedMessage : public NorvaEngine::ManagedBehaviour
{
public:
    // Two seconds of game time, then the text in a closable popup.
    static trx::Ref<trx::IEnumerator> ShowLater(trx::String* text);
    void CallHook() { Hook(); }
    virtual void Hook() {}
    void Ignore() {}

    TRX_DECLARE_CLASS(DelayedMessage, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(ShowLater, CallHook, Hook, Ignore)
};

// The object world 3's fifth level carries.
class SpecialLevelMarker : public NorvaEngine::ManagedBehaviour
{
    TRX_DECLARE_CLASS(SpecialLevelMarker, NorvaEngine::ManagedBehaviour)
};

class SpecialLevelObject : public NorvaEngine::ManagedBehaviour
{
public:
    static SpecialLevelMarker* CreateForCurrentLevel();
    // A new marker object for world 3 level 5; null for any other level.
    static SpecialLevelMarker* CreateFor(int32_t world, int32_t level);

    TRX_DECLARE_CLASS(SpecialLevelObject, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(CreateForCurrentLevel, CreateFor)
};

class DebugPanel : public NorvaEngine::ManagedBehaviour
{
public:
    static void MaxUpgrades();
    static void ResetUpgrades();
    static void DeleteAllData();
    static void UnlockLastLevels();
    void Nothing() {}

    TRX_DECLARE_CLASS(DebugPanel, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(MaxUpgrades, ResetUpgrades, DeleteAllData, UnlockLastLevels, Nothing)
};

// Once per run: worlds 4 to 8 (each by its flag) unlocked with a best time
// and score on their levels, and optionally world 4's sample board.
class ProgressFiller : public NorvaEngine::ManagedBehaviour
{
public:
    bool fillWorld4 = true;
    bool fillWorld5 = true;
    bool fillWorld6 = true;
    bool fillWorld7 = true;
    bool fillWorld8 = true;
    int32_t bestScore = 2000;
    float bestTime = 20.0f;
    bool includeLastLevel = false;
    bool fillSampleBoard = false;

    static bool alreadyRun;

    void Start();
    void Fill();
    void FillWorld(int32_t world);
    static void FillSampleBoard();

    TRX_DECLARE_CLASS(ProgressFiller, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(fillWorld4, fillWorld5, fillWorld6, fillWorld7, fillWorld8, bestScore, bestTime, includeLastLevel, fillSampleBoard)
    TRX_METHODS(Start)
};
} // namespace Game
