#pragma once
// Small behaviours of the results screen: the lock that shakes open the
// first time the next level is unlocked, the lookup of the screen an
// object lies in, and two empty markers.
#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/Coroutine.h"

namespace Game
{
class NextLevelLockText;
class ResultsScreen;

// The fanfare's look: while enabled, the image on its object shows.
class FanfareDisplay : public NorvaEngine::ManagedBehaviour
{
public:
    void OnEnable() { Show(true); }
    void OnDisable() { Show(false); }
    void Show(bool shown);

    TRX_DECLARE_CLASS(FanfareDisplay, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(OnEnable, OnDisable)
};

class UnlockFanfare : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    trx::Ref<trx::IEnumerator> Celebrate();

    TRX_DECLARE_CLASS(UnlockFanfare, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)

private:
    void EndDisplay();
    // The "Next level open" caption under the lock, on the same button.
    NextLevelLockText* OpenCaption();
};

class ParentPanelLookup : public NorvaEngine::ManagedBehaviour
{
public:
    ResultsScreen* Panel();

    TRX_DECLARE_CLASS(ParentPanelLookup, NorvaEngine::ManagedBehaviour)
};

// Removes what a round whose recovery time ran out must not offer: on such
// a round the next-level and star markers' objects go, unless this is the
// last level of world 8 with the last-level marker present; on any other
// round the gate itself goes.
class RoundFinishedGate : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();
    void OpenScene2();

    TRX_DECLARE_CLASS(RoundFinishedGate, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, OpenScene2)
};

class LastLevelMarker : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(LastLevelMarker, NorvaEngine::ManagedBehaviour)
};

class NextLevelMarker : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(NextLevelMarker, NorvaEngine::ManagedBehaviour)
};

class StarRowMarker : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(StarRowMarker, NorvaEngine::ManagedBehaviour)
};

class RoundMarkerA : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(RoundMarkerA, NorvaEngine::ManagedBehaviour)
};

class RoundMarkerB : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(RoundMarkerB, NorvaEngine::ManagedBehaviour)
};
} // namespace Game
