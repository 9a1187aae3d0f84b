/*
 * Fills the labels for statistics, upgrades and collected items from the stores behind them, and
 * opens two optional result panels. The statistics and upgrade labels read their figure at Start
 * and write it once, so a later change does not reach them. Labels that differ only in the kinds
 * they add up share KindTotalLabel::Start and supply their own Total; the upgrade labels share
 * OptionValueLabel::Show in the same way. ResultsSummaryLabel writes whenever Refresh is called.
 * Both spawners go through SpawnResultPanel, which needs a results screen in the scene.
 */
#include "Libraries/Game/panels/StatsLabels.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/panels/ResultsScreen.h"
#include "Libraries/Game/play/Pickups.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/round/RoundBehaviours.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/Game/session/WorldData.h"
#include "Libraries/Game/util/EngineHelpers.h"
#include "Libraries/Game/util/InvariantNumber.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Exists;
using Play::Required;
namespace L = GameLiterals;

namespace
{
// Totals saturate like the counts they add up.
int32_t SaturatingSum(std::initializer_list<int32_t> values)
{
    int32_t sum = 0;
    // Adding one value at a time lets every step clamp: 2147483000 plus 1000 stops at 2147483647
    // instead of wrapping to a negative total.
    for (int32_t value : values)
        sum = SaturatingAdd(sum, value);
    return sum;
}

std::string StatsUtf8(trx::String* text)
{
    // A null string becomes an empty one, so a caller has a single case to test for.
    return text != nullptr ? text->ToUtf8() : std::string();
}

// A kind the element table gives no collectible name is shown by its
// element name: a summary must not fail over a kind it merely counts.
std::string KindName(int32_t kind)
{
    // Only GameError is turned into a fallback name; other exceptions pass through to the caller.
    try
    {
        return ElementKindTable::CollectibleName(kind);
    }
    catch (const GameError&)
    {
        // The range test guards the index into the name table. Kind 25 still gets an element name,
        // while 26 or -1 is shown as its number.
        return kind >= 0 && kind < 26 ? L::kElementNames[kind] : std::to_string(kind);
    }
}

// Loads a result panel's prefab and stretches its copy over the scene's
// results screen; null when either is missing (logged).
template<class Panel>
Panel* SpawnResultPanel(const char* resource)
{
    // The screen is looked for before the prefab is loaded, so without one nothing is loaded or
    // copied. That case is logged as a warning, missing data as an error.
    ResultsScreen* screen = NorvaEngine::FindObjectOfType<ResultsScreen>();
    if (!Exists(screen))
    {
        Log().LogWarning(std::string("A result panel needs the results screen: ") + resource + " is not shown");
        return nullptr;
    }
    NorvaEngine::Object* source = NorvaEngine::Resources::Load(trx::String::FromUtf8(resource));
    if (!Exists(source))
    {
        NorvaEngine::Debug::LogError(trx::String::FromUtf8(std::string("A result panel can't open: the game's data has no ") + resource));
        return nullptr;
    }
    // The cast's result is not used: it stands before Instantiate so that the loaded object's type
    // is tested before a copy of it exists.
    NorvaEngine::CastTo<NorvaEngine::GameObject>(source);
    auto* copy = NorvaEngine::CastTo<NorvaEngine::GameObject>(NorvaEngine::Object::Instantiate(source));
    NorvaEngine::Transform* transform = copy->get_transform();
    // The parent must be set before the stretch, because a rect's fill is measured against its
    // parent.
    transform->SetParent(screen->get_transform());
    RectStretch::Fill(NorvaEngine::CastTo<NorvaEngine::RectTransform>(transform));
    // The panel component is looked up on the copy's own object, so the prefab has to carry it at
    // its root.
    return NorvaEngine::GetComponent<Panel>(copy);
}
} // namespace

// ---- lifetime statistics ------------------------------------------------------------

void PlayerLevelLabel::Start()
{
    // The returned store is not used; the call only makes sure it has been asked for before the
    // level is read through ExperienceStore.
    PlayStatsStore::Instance();
    // The prefix stands on a line above the level; with no prefix the line
    // break alone would put the level a line below its row's caption.
    const std::string head = StatsUtf8(prefix);
    // A prefix "Level" with level 12 gives two lines, "Level" and "12"; without a prefix the text
    // is just "12".
    SetTextUtf8((head.empty() ? head : head + "\n") + std::to_string(RunModel([] { return ExperienceStore::GetLevel(); })));
}

void CoinPointsLabel::Start()
{
    // Points and count are separate figures kept for the same kind 6. The amount CoinsLabel shows
    // is a third one, from GetCoins.
    SetTextUtf8(std::to_string(Stats()->GetPoints(6)));
}

void CoinCountLabel::Start()
{
    SetTextUtf8(std::to_string(Stats()->GetCount(6)));
}

void StoredCountLabel::Start()
{
    SetTextUtf8(std::to_string(PlayStatsStore::GetStoredCount()));
}

void UnlockedTypeLabel::Start()
{
    // The index is a static that has to be set before this label starts. An index that yields no
    // type leaves the label empty.
    const std::shared_ptr<PlayerType> type = RunModel([] { return PlayerType::ByIndex(UnlockAnnouncement::unlockedTypeIndex); });
    SetTextUtf8(type != nullptr ? type->displayName : std::string());
}

void RoundsPlayedLabel::Start()
{
    PlayStatsStore::Instance();
    SetTextUtf8(std::to_string(RunModel([] { return PlayStatsStore::RoundsPlayed().Get(); })));
}

void KindSixTotalLabel::Start()
{
    PlayStatsStore::Instance();
    SetTextUtf8(std::to_string(RunModel([] { return PlayStatsStore::KindSixTotal().Get(); })));
}

void PlayTimeLabel::Start()
{
    SetTextUtf8(GameClock::TimeToText(PlayStatsStore::Instance()->GetPlayTime()));
}

void CoinsLabel::Start()
{
    SetTextUtf8(FormatCoins(PlayStatsStore::Instance()->GetCoins()));
}

// Groups the digits in threes from the right, with the separator taken from GameLiterals.
std::string CoinsLabel::FormatCoins(int32_t coins)
{
    // Widened to 64 bits first, because the positive counterpart of -2147483648 does not fit in
    // 32.
    const std::string digits = std::to_string(std::llabs(int64_t(coins)));
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i)
    {
        // A separator goes in where the digits still to come are a multiple of three. For 1234567
        // that is before the 2 (six left) and before the 5 (three left); i > 0 keeps one from
        // leading 123456.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += L::kCoinsGroupSeparator;
        grouped += digits[i];
    }
    // The sign is added after grouping so that it never counts as a digit: -100 stays without a
    // separator.
    return coins < 0 ? "-" + grouped : grouped;
}

// ---- upgrade levels -------------------------------------------------------------------

void OptionValueLabel::SetText(trx::String* text)
{
    NorvaUI::Text* label = NorvaEngine::GetComponent<NorvaUI::Text>(this);
    Required(label)->set_text(text);
}

// Joins prefix and number into one text. The option levels arrive here as floats too, so they
// share the number format of the speed factor.
void OptionValueLabel::Show(const char* prefix, float value)
{
    SetText(trx::String::FromUtf8(std::string(prefix) + FormatInvariantFloat(value)));
}

void SpeedFactorLabel::Start()
{
    Show(L::kSpeedFactorPrefix, RunModel([] { return UpgradeStore::SpeedFactor(); }));
}

void OptionLevel0Label::Start()
{
    // The same index picks the prefix and the level, counted from 0; the two must change together
    // or a label would name one option and show another.
    Show(L::kOptionLevelPrefixes[0], RunModel([] { return UpgradeStore::GetLevel(0); }));
}

void OptionLevel1Label::Start()
{
    Show(L::kOptionLevelPrefixes[1], RunModel([] { return UpgradeStore::GetLevel(1); }));
}

void OptionLevel2Label::Start()
{
    Show(L::kOptionLevelPrefixes[2], RunModel([] { return UpgradeStore::GetLevel(2); }));
}

// ---- a sprite by index -----------------------------------------------------------------

void SpriteSelector::SetIndex(int32_t a)
{
    // Keeps the index as it was given; the wrapping below affects only which sprite is drawn.
    index = a;
    const int32_t count = sprites != nullptr ? sprites->get_Count() : 0;
    // An empty or missing list has to be caught before the modulo, which would otherwise divide by
    // zero. Negative values are refused because % would keep their sign.
    if (count == 0 || a < 0)
        trx::RaiseException("System", "ArgumentOutOfRangeException",
                            ("The sprite selector has no sprite at " + std::to_string(a) + " of " + std::to_string(count)).c_str());
    // Indexes past the end start over: with 3 sprites, 7 shows the sprite at 1.
    Required(GetRenderer())->set_sprite(sprites->get_Item(a % count));
}

NorvaEngine::SpriteRenderer* SpriteSelector::GetRenderer()
{
    return NorvaEngine::GetComponent<NorvaEngine::SpriteRenderer>(this);
}

// ---- the round's collected items ---------------------------------------------------------

void KindTotalLabel::Start()
{
    // Total comes from the subclass, so a new sum needs only its own Total.
    SetTextUtf8(std::to_string(Total()));
}

int32_t PairPointsLabel::Total()
{
    // The pair is kinds 3 and 4, here and in PairCountLabel; the triple labels below use kinds 0,
    // 1 and 2. A points label and its count label must name the same kinds to describe the same
    // items.
    PlayStatsStore* stats = PlayStatsStore::Instance();
    return SaturatingSum({stats->GetPoints(3), stats->GetPoints(4)});
}

int32_t PairCountLabel::Total()
{
    PlayStatsStore* stats = PlayStatsStore::Instance();
    return SaturatingSum({stats->GetCount(3), stats->GetCount(4)});
}

int32_t TriplePointsLabel::Total()
{
    PlayStatsStore* stats = PlayStatsStore::Instance();
    return SaturatingSum({stats->GetPoints(0), stats->GetPoints(1), stats->GetPoints(2)});
}

int32_t TripleCountLabel::Total()
{
    PlayStatsStore* stats = PlayStatsStore::Instance();
    return SaturatingSum({stats->GetCount(0), stats->GetCount(1), stats->GetCount(2)});
}

// Builds the text from shown time and score, then adds one entry for each kind that has a count.
// Entries follow SpawnOrder rather than the kind numbers, and a kind absent from that order is not
// listed.
std::string ResultsSummaryLabel::SummaryText()
{
    std::string text = std::string(L::kSummaryTimeText) + GameClock::TimeToText(GameClock::GetShownTime()) + L::kSummaryScoreText +
                       std::to_string(ScoreKeeper::Instance()->score);
    PlayStatsStore* stats = PlayStatsStore::Instance();
    for (int32_t kind : ElementKindTable::SpawnOrder())
        if (stats->HasCount(kind))
            text += std::string(L::kSummaryKindSeparator) + KindName(kind) + L::kSummaryCountSeparator + std::to_string(stats->GetCount(kind));
    return text;
}

void ResultsSummaryLabel::Refresh()
{
    // Built once and used twice, so the label and the log carry the same text.
    const std::string text = SummaryText();
    Required(NorvaEngine::GetComponent<NorvaUI::Text>(this))->set_text(trx::String::FromUtf8(text));
    Log().Log("Results summary: " + text);
}

// ---- optional result panels -----------------------------------------------------------

ResultPanelA* ResultPanelSpawnerA::Spawn()
{
    // Null when the results screen or the prefab is missing, so callers must test the result; the
    // same holds for spawner B.
    return SpawnResultPanel<ResultPanelA>(L::kResultPanelAResource);
}

void ResultPanelSpawnerB::Start()
{
    // On a round whose recovery time ran out the whole object goes, and panel B can't be opened
    // from it. Spawner A has no such test here.
    if (OptionFlags::roundFinished)
        NorvaEngine::Object::Destroy(get_gameObject());
}

ResultPanelB* ResultPanelSpawnerB::Spawn()
{
    return SpawnResultPanel<ResultPanelB>(L::kResultPanelBResource);
}

} // namespace Game

// PlainMarker, ResultPanelA and ResultPanelB are listed as well, though no method of theirs is
// defined above.
TRX_DEFINE_CLASS(Game::PlayerLevelLabel)
TRX_DEFINE_CLASS(Game::CoinPointsLabel)
TRX_DEFINE_CLASS(Game::CoinCountLabel)
TRX_DEFINE_CLASS(Game::StoredCountLabel)
TRX_DEFINE_CLASS(Game::UnlockedTypeLabel)
TRX_DEFINE_CLASS(Game::RoundsPlayedLabel)
TRX_DEFINE_CLASS(Game::KindSixTotalLabel)
TRX_DEFINE_CLASS(Game::PlayTimeLabel)
TRX_DEFINE_CLASS(Game::CoinsLabel)
TRX_DEFINE_CLASS(Game::OptionValueLabel)
TRX_DEFINE_CLASS(Game::SpeedFactorLabel)
TRX_DEFINE_CLASS(Game::OptionLevel0Label)
TRX_DEFINE_CLASS(Game::OptionLevel1Label)
TRX_DEFINE_CLASS(Game::OptionLevel2Label)
TRX_DEFINE_CLASS(Game::SpriteSelector)
TRX_DEFINE_CLASS(Game::PlainMarker)
TRX_DEFINE_CLASS(Game::KindTotalLabel)
TRX_DEFINE_CLASS(Game::PairPointsLabel)
TRX_DEFINE_CLASS(Game::PairCountLabel)
TRX_DEFINE_CLASS(Game::TriplePointsLabel)
TRX_DEFINE_CLASS(Game::TripleCountLabel)
TRX_DEFINE_CLASS(Game::ResultsSummaryLabel)
TRX_DEFINE_CLASS(Game::ResultPanelA)
TRX_DEFINE_CLASS(Game::ResultPanelB)
TRX_DEFINE_CLASS(Game::ResultPanelSpawnerA)
TRX_DEFINE_CLASS(Game::ResultPanelSpawnerB)
