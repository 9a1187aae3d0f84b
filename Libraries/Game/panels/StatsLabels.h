#pragma once
// Labels of what the player has gathered and chosen: the lifetime
// statistics (coins, play time, player level, rounds, kind-6 items), the
// upgrade levels, the round's collected-item totals and summary, a sprite
// chosen by index, and the spawners of the two optional result panels.
#include <cstdint>
#include <string>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/ui/Widgets.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Sprite.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace Game
{
// ---- lifetime statistics ------------------------------------------------------

class PlayerLevelLabel : public TextLabel
{
public:
    trx::String* prefix = nullptr;

    void Start();

    TRX_DECLARE_CLASS(PlayerLevelLabel, TextLabel)
    TRX_FIELDS(prefix)
    TRX_METHODS(Start)
};

// The round's coins: their points and their count.
class CoinPointsLabel : public TextLabel
{
public:
    void Start();

    TRX_DECLARE_CLASS(CoinPointsLabel, TextLabel)
    TRX_METHODS(Start)
};

class CoinCountLabel : public TextLabel
{
public:
    void Start();

    TRX_DECLARE_CLASS(CoinCountLabel, TextLabel)
    TRX_METHODS(Start)
};

class StoredCountLabel : public TextLabel
{
public:
    void Start();

    TRX_DECLARE_CLASS(StoredCountLabel, TextLabel)
    TRX_METHODS(Start)
};

// The name of the player type the last round unlocked.
class UnlockedTypeLabel : public TextLabel
{
public:
    void Start();

    TRX_DECLARE_CLASS(UnlockedTypeLabel, TextLabel)
    TRX_METHODS(Start)
};

class RoundsPlayedLabel : public TextLabel
{
public:
    void Start();

    TRX_DECLARE_CLASS(RoundsPlayedLabel, TextLabel)
    TRX_METHODS(Start)
};

class KindSixTotalLabel : public TextLabel
{
public:
    void Start();

    TRX_DECLARE_CLASS(KindSixTotalLabel, TextLabel)
    TRX_METHODS(Start)
};

class PlayTimeLabel : public TextLabel
{
public:
    void Start();

    TRX_DECLARE_CLASS(PlayTimeLabel, TextLabel)
    TRX_METHODS(Start)
};

class CoinsLabel : public TextLabel
{
public:
    void Start();
    // The balance with its thousands grouped ("12,345", "-1,000").
    static std::string FormatCoins(int32_t coins);

    TRX_DECLARE_CLASS(CoinsLabel, TextLabel)
    TRX_METHODS(Start)
};

// ---- upgrade levels --------------------------------------------------------------

class OptionValueLabel : public NorvaEngine::ManagedBehaviour
{
public:
    void SetText(trx::String* text);
    // The label's prefix followed by the value in the general float form.
    void Show(const char* prefix, float value);

    TRX_DECLARE_CLASS(OptionValueLabel, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(SetText)
};

class SpeedFactorLabel : public OptionValueLabel
{
public:
    void Start();

    TRX_DECLARE_CLASS(SpeedFactorLabel, OptionValueLabel)
    TRX_METHODS(Start)
};

class OptionLevel0Label : public OptionValueLabel
{
public:
    void Start();

    TRX_DECLARE_CLASS(OptionLevel0Label, OptionValueLabel)
    TRX_METHODS(Start)
};

class OptionLevel1Label : public OptionValueLabel
{
public:
    void Start();

    TRX_DECLARE_CLASS(OptionLevel1Label, OptionValueLabel)
    TRX_METHODS(Start)
};

class OptionLevel2Label : public OptionValueLabel
{
public:
    void Start();

    TRX_DECLARE_CLASS(OptionLevel2Label, OptionValueLabel)
    TRX_METHODS(Start)
};

// ---- a sprite by index -------------------------------------------------------------

class SpriteSelector : public NorvaEngine::ManagedBehaviour
{
public:
    trx::List<NorvaEngine::Sprite*>* sprites = nullptr;
    int32_t index = 0;

    int32_t GetIndex() { return index; }
    // The sprite at a modulo the count goes to the sprite renderer; an
    // empty list or a negative a is the argument-out-of-range error.
    void SetIndex(int32_t a);
    NorvaEngine::SpriteRenderer* GetRenderer();
    void Nothing() {}

    TRX_DECLARE_CLASS(SpriteSelector, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(sprites, index)
    TRX_METHODS(GetIndex, SetIndex, Nothing)
};

class PlainMarker : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(PlainMarker, NorvaEngine::ManagedBehaviour)
};

// ---- the round's collected items --------------------------------------------------

// A sum over element kinds of the round's play statistics, shown at start.
class KindTotalLabel : public TextLabel
{
public:
    void Start();
    virtual int32_t Total() { return 0; }

    TRX_DECLARE_CLASS(KindTotalLabel, TextLabel)
    TRX_METHODS(Start)
};

class PairPointsLabel : public KindTotalLabel
{
public:
    int32_t Total() override;
    TRX_DECLARE_CLASS(PairPointsLabel, KindTotalLabel)
};

class PairCountLabel : public KindTotalLabel
{
public:
    int32_t Total() override;
    TRX_DECLARE_CLASS(PairCountLabel, KindTotalLabel)
};

class TriplePointsLabel : public KindTotalLabel
{
public:
    int32_t Total() override;
    TRX_DECLARE_CLASS(TriplePointsLabel, KindTotalLabel)
};

class TripleCountLabel : public KindTotalLabel
{
public:
    int32_t Total() override;
    TRX_DECLARE_CLASS(TripleCountLabel, KindTotalLabel)
};

// The round's time, score and every kind collected, on one text.
class ResultsSummaryLabel : public NorvaEngine::ManagedBehaviour
{
public:
    void Start() { Refresh(); }
    void Refresh();
    static std::string SummaryText();

    TRX_DECLARE_CLASS(ResultsSummaryLabel, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, Refresh)
};

// ---- optional result panels -----------------------------------------------------------

// The two panels' main components.
class ResultPanelA : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(ResultPanelA, NorvaEngine::ManagedBehaviour)
};

class ResultPanelB : public NorvaEngine::ManagedBehaviour
{
public:
    TRX_DECLARE_CLASS(ResultPanelB, NorvaEngine::ManagedBehaviour)
};

class ResultPanelSpawnerA : public NorvaEngine::ManagedBehaviour
{
public:
    // The panel stretched over the scene's results screen; null (logged)
    // when there is no screen or the prefab is missing.
    static ResultPanelA* Spawn();

    TRX_DECLARE_CLASS(ResultPanelSpawnerA, NorvaEngine::ManagedBehaviour)
};

class ResultPanelSpawnerB : public NorvaEngine::ManagedBehaviour
{
public:
    // Not offered after a round whose recovery time ran out.
    void Start();
    static ResultPanelB* Spawn();

    TRX_DECLARE_CLASS(ResultPanelSpawnerB, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};
} // namespace Game
