// The best-time labels on the scripting host: the weekly level's board
// entry, the local best holder and time, and the best time and caption the
// display mode chooses.
#include <gtest/gtest.h>

#include <string>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/ghost/GhostStore.h"
#include "Libraries/Game/remote/BoardLabels.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/String.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"
#include "Tests/common/LogCapture.h"

namespace
{
namespace L = GameLiterals;

// Fixture for label scripts that run on the managed scripting host. Label() builds a UI text with
// the label beside it and records the text, so Shown(n) reads the text of the n-th Label() call,
// counted from 0. The game services and session are process-wide, so SetUp replaces them and
// TearDown puts them back.
class BoardLabelTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        // The base SetUp has already made a manager; it is deleted before its replacement is
        // built, and the replacement also loads the game's and the test scripts' assemblies that
        // the labels need.
        delete m_Manager;
        LogCapture quiet;
        m_Manager = new ScopedManagedManager({"NorvaEngine.dll", "NorvaEngine.UI.dll", "Game.dll", "TestScripts.dll"});
        // Installing hands back the services that were in place; they are kept so TearDown can
        // restore them.
        m_Previous = Game::InstallGameServices(Game::GameServices{});
        Game::InstallEngineServices();
        Game::GameSession::ResetForTests();
    }
    void TearDown() override
    {
        // Both text generators are disposed while the host is still up, before the base TearDown
        // runs.
        for (NorvaUI::Text* text : m_Texts)
        {
            text->get_cachedTextGenerator()->Dispose();
            text->get_cachedTextGeneratorForLayout()->Dispose();
        }
        // The session is reset while this test's services are still installed, then the earlier
        // services return: SetUp's order backwards.
        Game::GameSession::ResetForTests();
        Game::InstallGameServices(m_Previous);
        EngineApiTest::TearDown();
    }

    // A label of class T over a UI text of its own object.
    template<class T>
    T* Label(const char* name)
    {
        NorvaEngine::GameObject* holder = NewGameObject(name);
        // The text is added before the label, so it is already on the object when the label
        // component arrives.
        m_Texts.push_back(static_cast<NorvaUI::Text*>(holder->AddComponent(trx::GetTypeObject(trx::ClassOf<NorvaUI::Text>()))));
        return static_cast<T*>(holder->AddComponent(trx::GetTypeObject(trx::ClassOf<T>())));
    }
    // An index without a matching Label() call throws from at() instead of reading past the
    // vector.
    std::string Shown(size_t index) { return trx::ToUtf8(m_Texts.at(index)->get_text()); }

    ScopedDataFolder m_Data;
    std::vector<NorvaUI::Text*> m_Texts;

private:
    Game::GameServices m_Previous;
};

TEST_F(BoardLabelTest, TheWeeklyLabelsShowBoardTwoOfThisWeeksLevel)
{
    auto* name = Label<Game::WeeklyBoardNameLabel>("WeeklyName");
    auto* time = Label<Game::WeeklyBoardTimeLabel>("WeeklyTime");
    // The body runs inside RaisedBy so that a managed exception comes back as a class name and
    // message; "(nothing)" below means none was raised.
    const Raised raised = RaisedBy([&] {
        name->Refresh();
        time->Refresh();
        // With no board data yet, the name is blank and the time shows the "--" placeholder.
        EXPECT_EQ(Shown(0), "");
        EXPECT_EQ(Shown(1), "--");
        auto weekly = Game::WeeklyLevelSource::WeeklyLevel();
        weekly->SetBoard2Time(75.5f);
        weekly->SetBoard2Name("XYZ");
        // These calls are static and name no label, yet both texts change: the loaded event
        // reaches the labels already made. 75.5 seconds is 1 minute and 15.5 seconds, shown as
        // 1:15.50.
        Game::WeeklyBoardNameLabel::OnBoardsLoaded();
        Game::WeeklyBoardTimeLabel::OnBoardsLoaded();
        EXPECT_EQ(Shown(0), "XYZ");
        EXPECT_EQ(Shown(1), "1:15.50");
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(BoardLabelTest, TheLocalBestLabelsShowTheCurrentLevelsHolderAndTime)
{
    auto* name = Label<Game::LocalBestNameLabel>("BestName");
    auto* time = Label<Game::LocalBestTimeLabel>("BestTime");
    const Raised raised = RaisedBy([&] {
        Game::SceneLoader::StartLevel(Game::WorldCatalog::ByNumber(4)->GetLevel(2), Game::kModeLevel);
        Game::PlayerName::Set("QRS");
        // The label takes the name from PlayerName, so Set has to come first; storing it updates
        // both the text and the current level's record.
        name->StoreEnteredName();
        EXPECT_EQ(Shown(0), "QRS");
        EXPECT_EQ(Game::GameSession::CurrentLevel()->GetLocalBestName(), "QRS");
        Game::GameSession::CurrentLevel()->SetLocalBestTimeIfLower(9.25f);
        time->Start();
        // Under a minute the minutes part is dropped: 9.25, not 0:09.25.
        EXPECT_EQ(Shown(1), "9.25");
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(BoardLabelTest, TheDisplayModeChoosesTheBestTimeAndItsCaption)
{
    auto* label = Label<Game::ModeBestTimeLabel>("ModeBest");
    auto* caption = Label<Game::ModeBestTimeCaption>("ModeCaption");
    // game mode, board mode name -> the label's and the caption's texts.
    const struct
    {
        // The board mode counts only in level mode: the weekly row asks for "Local" and still gets
        // board 2.
        int32_t mode;
        const char* boardMode;
        const char* time;
        const char* caption;
    } table[] = {
        {Game::kModeLevel, "Local", "Best 20.00", "Your best"},
        {Game::kModeLevel, "Remote", "Best 12.50", "Board 1 best"},
        {Game::kModeLevel, "Both", "--", "Board 2 best"},
        {Game::kModeWeekly, "Local", "--", "Board 2 best"},
    };
    const Raised raised = RaisedBy([&] {
        Game::SceneLoader::StartLevel(Game::WorldCatalog::ByNumber(4)->GetLevel(1), Game::kModeLevel);
        // Each source gets its own time, so a wrong choice shows: 12.5 for board 1, 20 for the
        // local ghost, and nothing for board 2, which therefore reads "--".
        Game::GameSession::CurrentLevel()->SetBoard1Time(12.5f);
        Game::GhostStore::SaveIfBetter("0^0,0,0^0,0,0;", 20.0f);
        // The prefix goes before a real time only; the "--" rows expect it to be left out.
        label->prefix = trx::String::FromUtf8("Best ");
        for (const auto& row : table)
        {
            Game::GameSession::Instance().mode = row.mode;
            Game::Prefs().SetString(L::kBoardModeKey, row.boardMode);
            // Start is called again for every row because that is where the label and caption read
            // the mode and the preference.
            label->Start();
            caption->Start();
            EXPECT_EQ(Shown(0), row.time) << row.mode << row.boardMode;
            EXPECT_EQ(Shown(1), row.caption) << row.mode << row.boardMode;
        }
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}
} // namespace
