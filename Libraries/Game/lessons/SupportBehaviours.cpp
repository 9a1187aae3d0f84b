/*
 * Small behaviours that change stored progress or a single text, with the work on stores and
 * catalogues run inside RunModel. The longest path is the progress filler's: Start passes a
 * once-per-run guard, Fill picks the worlds by their flags, and FillWorld writes each level's
 * records while moving SceneLoader's current world and level along. The lock text's Hold and
 * Release work as a pair over one saved string. The debug buttons act on the stores directly and
 * keep no state.
 */
#include "Libraries/Game/lessons/SupportBehaviours.h"

#include <string>

#include "Libraries/Game/panels/Popups.h"
#include "Libraries/Game/panels/ResultsScreen.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/Game/session/WorldData.h"
#include "Libraries/Game/util/InvariantNumber.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Exists;
using Play::Required;

namespace
{
constexpr const char* kSampleName = "ACE";
} // namespace

void DoublingStagedTarget::OnCompleted()
{
    // The 4 is the number Kind() answers, so the two must change together.
    PlayStatsStore::Instance()->AddCount(4, 1);
}

void DoublingStagedTarget::ResetTarget()
{
    // The base reset runs first and the doubling applies to the points it leaves: 50 becomes 100.
    // The saturating product stops at the type's limit, where a plain one could overflow after
    // many resets.
    StagedTarget::ResetTarget();
    points = SaturatingMultiply(points, 2);
}

void NextLevelLockText::Start()
{
    // The answer is not used: the line only insists that this text sits under a results screen.
    Required(NorvaEngine::GetComponentInParent<ResultsScreen>(this));
    if (!RunModel([] { return ResultsScreen::NextLevelLocked(); }))
        return;
    Required(NorvaEngine::GetComponent<NorvaUI::Text>(this))->set_text(trx::String::FromUtf8(""));
}

void NextLevelLockText::Hold()
{
    NorvaUI::Text* text = Required(NorvaEngine::GetComponent<NorvaUI::Text>(this));
    // Saved only while nothing is held. A second Hold before Release would otherwise save the
    // blank text written below and lose the real one.
    if (m_Held == nullptr)
        m_Held = text->get_text();
    text->set_text(trx::String::FromUtf8(""));
}

void NextLevelLockText::Release()
{
    // A Release without a Hold leaves the text alone. Clearing m_Held afterwards lets the next
    // Hold save afresh.
    if (m_Held == nullptr)
        return;
    Required(NorvaEngine::GetComponent<NorvaUI::Text>(this))->set_text(m_Held);
    m_Held = nullptr;
}

trx::Ref<trx::IEnumerator> DelayedMessage::ShowLater(trx::String* text)
{
    // The managed text is what the frame keeps across the wait: a frame is
    // collected, never destroyed, so it holds nothing that needs a destructor.
    co_yield Play::Seconds(2.0f);
    // A null text is shown as an empty message.
    MessagePopup::Show(text != nullptr ? trx::ToUtf8(text) : std::string(), 0, true);
}

SpecialLevelMarker* SpecialLevelObject::CreateForCurrentLevel()
{
    const std::shared_ptr<LevelRecord> level = RunModel([] { return GameSession::CurrentLevel(); });
    return CreateFor(level->world, level->levelNumber);
}

SpecialLevelMarker* SpecialLevelObject::CreateFor(int32_t world, int32_t level)
{
    if (world != 3 || level != 5)
        return nullptr;
    auto* holder = trx::New<NorvaEngine::GameObject>();
    holder->ConstructWithName(trx::String::FromUtf8("SpecialLevel"));
    return NorvaEngine::AddComponent<SpecialLevelMarker>(holder);
}

void DebugPanel::MaxUpgrades()
{
    RunModel([] {
        for (int32_t k : UpgradeIndices::All())
            UpgradeStore::AddToLevel(k, 100.0f);
    });
}

void DebugPanel::ResetUpgrades()
{
    // Levels move by differences. The two calls are not the same as one of -95: a lower bound
    // inside AddToLevel would take effect before the 5 is added.
    RunModel([] {
        for (int32_t k : UpgradeIndices::All())
        {
            UpgradeStore::AddToLevel(k, -100.0f);
            UpgradeStore::AddToLevel(k, 5.0f);
        }
    });
}

void DebugPanel::DeleteAllData()
{
    DeleteGameData();
}

void DebugPanel::UnlockLastLevels()
{
    RunModel([] {
        WorldCatalog::ByNumber(4)->GetLevel(9)->SetUnlocked(1);
        WorldCatalog::ByNumber(7)->GetLevel(9)->SetUnlocked(1);
    });
}

// Static, so it holds across scene loads and for every filler object in the run.
bool ProgressFiller::alreadyRun = false;

void ProgressFiller::Start()
{
    if (alreadyRun)
        return;
    // Set before the filling, so a Fill that raises is not tried again in the same run.
    alreadyRun = true;
    RunModel([this] { Fill(); });
}

void ProgressFiller::Fill()
{
    // With this flag and fillWorld4 both set, world 4 is written twice: the sample values first,
    // then bestTime and bestScore through the same calls.
    if (fillSampleBoard)
        FillSampleBoard();
    // The index is the world less 4: world 4 reads flags[0] and world 8 reads flags[4]. Another
    // world needs both an entry here and a wider loop.
    const bool flags[] = {fillWorld4, fillWorld5, fillWorld6, fillWorld7, fillWorld8};
    for (int32_t world = 4; world <= 8; ++world)
        if (flags[world - 4])
            FillWorld(world);
}

void ProgressFiller::FillWorld(int32_t world)
{
    const std::shared_ptr<WorldCatalog> catalog = WorldCatalog::ByNumber(world);
    catalog->SetUnlocked(1);
    for (const std::shared_ptr<LevelRecord>& level : catalog->levels)
    {
        // Both are set before the level's records are written, and they stay on the last level
        // visited when the filling ends.
        SceneLoader::currentWorld = catalog;
        SceneLoader::currentLevel = level;
        Log().Log("Progress filler: " + WorldEnumText(world) + " level " + std::to_string(level->levelNumber));
        // This ends the whole world, not just the one level: level 9 gets no time or score, and
        // levels listed after it are not visited.
        if (level->levelNumber == 9 && !includeLastLevel)
            return;
        level->SetLocalBestTimeIfLower(bestTime);
        level->RaiseBestScore(bestScore);
        WorldCatalog::UnlockNext(*level);
    }
}

void ProgressFiller::FillSampleBoard()
{
    const std::shared_ptr<WorldCatalog> catalog = WorldCatalog::ByNumber(4);
    SceneLoader::currentWorld = catalog;
    // At most seven levels, fewer when the world has fewer. The scores run from 3000 to 3006, so
    // each level's differs; the filler's own bestScore and bestTime play no part.
    for (size_t i = 0; i < 7 && i < catalog->levels.size(); ++i)
    {
        const std::shared_ptr<LevelRecord>& level = catalog->levels[i];
        SceneLoader::currentLevel = level;
        level->RaiseBestScore(3000 + int32_t(i));
        level->SetLocalBestTimeIfLower(12.0f);
        level->SetLocalBestName(kSampleName);
        WorldCatalog::UnlockNext(*level);
    }
}
} // namespace Game

TRX_DEFINE_CLASS(Game::DoublingStagedTarget)
TRX_DEFINE_CLASS(Game::NextLevelLockText)
TRX_DEFINE_CLASS(Game::DelayedMessage)
TRX_DEFINE_CLASS(Game::SpecialLevelMarker)
TRX_DEFINE_CLASS(Game::SpecialLevelObject)
TRX_DEFINE_CLASS(Game::DebugPanel)
TRX_DEFINE_CLASS(Game::ProgressFiller)
