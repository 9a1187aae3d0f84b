// The best-time client's behaviours on the scripting host: the labels (the
// weekly level's board entry, the local best holder and time, the best time
// and caption the display mode chooses), the board's tabs and panel, the
// record panel, and the download gate and back-off over frames.
#include <gtest/gtest.h>

#include <string>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/ghost/Ghost.h"
#include "Libraries/Game/ghost/GhostStore.h"
#include "Libraries/Game/remote/BoardLabels.h"
#include "Libraries/Game/remote/BoardTabs.h"
#include "Libraries/Game/remote/RemoteDataLoader.h"
#include "Libraries/Game/remote/RemoteModel.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/UI/Image.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/Gc.h"
#include "Runtime/Managed/MainThreadReleases.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/player/loop/BehaviourManager.h"
#include "Runtime/player/loop/DelayedCallManager.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Platform/Trevix/String.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/Game/PlayTestSupport.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"
#include "Tests/common/LogCapture.h"

namespace
{
namespace L = GameLiterals;

// Fixture for labels that write into a UI text. Label builds a text and its label on one object
// and notes the text, and Shown reads a text back by the order in which the Label calls were made,
// starting at 0.
class BoardLabelTest : public PlayTest
{
protected:
    void TearDown() override
    {
        // Each text owns two generators, one for drawing and one for layout. They are disposed
        // here, before the base class tears down the world the texts live in.
        for (NorvaUI::Text* text : m_Texts)
        {
            text->get_cachedTextGenerator()->Dispose();
            text->get_cachedTextGeneratorForLayout()->Dispose();
        }
        PlayTest::TearDown();
    }

    // A label of class T over a UI text of its own object.
    template<class T>
    T* Label(const char* name, NorvaEngine::GameObject* holder = nullptr)
    {
        // A test that needs the label inside a hierarchy passes its own holder; otherwise the
        // label gets a fresh object.
        if (holder == nullptr)
            holder = NewGameObject(name);
        // The text goes on before the label, so it is already there when the label's own code
        // looks for something to write to.
        m_Texts.push_back(static_cast<NorvaUI::Text*>(holder->AddComponent(trx::GetTypeObject(trx::ClassOf<NorvaUI::Text>()))));
        return static_cast<T*>(holder->AddComponent(trx::GetTypeObject(trx::ClassOf<T>())));
    }
    // An index without a text throws from at() instead of reading past the list.
    std::string Shown(size_t index) { return trx::ToUtf8(m_Texts.at(index)->get_text()); }

    std::vector<NorvaUI::Text*> m_Texts;
};

TEST_F(BoardLabelTest, TheWeeklyLabelsShowBoardTwoOfThisWeeksLevel)
{
    auto* name = Label<Game::WeeklyBoardNameLabel>("WeeklyName");
    auto* time = Label<Game::WeeklyBoardTimeLabel>("WeeklyTime");
    // RaisedBy runs the body and reports the exception that left it; the class name "(nothing)"
    // means that none did. A failure inside the managed calls therefore shows up as a failed check
    // at the end of the test.
    const Raised raised = RaisedBy([&] {
        // Nothing is stored for board 2 yet, so the name is blank and the time shows dashes.
        name->Refresh();
        time->Refresh();
        EXPECT_EQ(Shown(0), "");
        EXPECT_EQ(Shown(1), "--");
        auto weekly = Game::WeeklyLevelSource::WeeklyLevel();
        weekly->SetBoard2Time(75.5f);
        weekly->SetBoard2Name("XYZ");
        // The static calls are given no label, so they have to reach the live ones themselves.
        // 75.5 seconds then reads 1:15.50.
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
        // The label stores into the session's current level, so a level has to be started first.
        Game::SceneLoader::StartLevel(Game::WorldCatalog::ByNumber(4)->GetLevel(2), Game::kModeLevel);
        Game::PlayerName::Set("QRS");
        // Storing the entered name has two effects, checked below: the label shows it and the
        // current level keeps it as the holder of its local best.
        name->StoreEnteredName();
        EXPECT_EQ(Shown(0), "QRS");
        EXPECT_EQ(Game::GameSession::CurrentLevel()->GetLocalBestName(), "QRS");
        // The level has no local best yet, so the first time is taken.
        Game::GameSession::CurrentLevel()->SetLocalBestTimeIfLower(9.25f);
        time->Start();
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
        // In level mode "Local" shows the stored ghost's time, "Remote" board 1 and "Both" board
        // 2. Weekly mode shows board 2 even though the board mode says "Local". Board 2 has no
        // time here, so those rows show dashes.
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
        Game::GameSession::CurrentLevel()->SetBoard1Time(12.5f);
        // The ghost's 20 seconds are the local best of the first row; they differ from board 1's
        // 12.5 so that a mixed-up source would show.
        Game::GhostStore::SaveIfBetter("0^0,0,0^0,0,0;", 20.0f);
        // The prefix belongs to a real time: the rows without one show bare dashes.
        label->prefix = trx::String::FromUtf8("Best ");
        for (const auto& row : table)
        {
            // Mode and preference are changed under the running session, and calling Start again
            // makes the same two labels choose afresh for each row.
            Game::GameSession::Instance().mode = row.mode;
            Game::Prefs().SetString(L::kBoardModeKey, row.boardMode);
            label->Start();
            caption->Start();
            EXPECT_EQ(Shown(0), row.time) << row.mode << row.boardMode;
            EXPECT_EQ(Shown(1), row.caption) << row.mode << row.boardMode;
        }
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

// The board's tabs and panel over frames of a tenth of a second each.
class BoardTabTest : public BoardLabelTest
{
protected:
    void SetUp() override
    {
        BoardLabelTest::SetUp();
        // The time manager is global, so the one in place is remembered and put back by TearDown.
        m_PreviousTime = GetGameManager(kTimeManagerIndex);
        m_Time = static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), kInstanceIDNone, kMemManager, kCreateOnMainThread));
        m_Time->Reset();
        // A fixed capture rate makes each Update advance game time by 0.1 seconds however fast the
        // test runs, so waits can be counted in frames.
        m_Time->SetCaptureFrameRate(10);
        SetGameManager(kTimeManagerIndex, m_Time);
        // The request count and the offline mark are static and would otherwise carry over from
        // another test.
        Game::RemoteState::ResetForTests();
    }
    void TearDown() override
    {
        // A test may have destroyed some of these objects already. Looking them up by id gives
        // null for those, where a kept pointer would dangle.
        for (const int32_t id : m_Natives)
            if (Object* object = FindObjectByInstanceID(id))
                DestroyObjectChecked(object);
        Game::RemoteState::ResetForTests();
        BoardLabelTest::TearDown();
        // Finalizers of collected wrappers queue releases of native objects. Hence the order:
        // collect, wait for the finalizers, then run the queue, all while this fixture's time
        // manager is still installed.
        trx::CollectGarbage();
        trx::WaitForPendingFinalizers();
        RunQueuedNativeReleases();
        // The old manager goes back in before the fixture's own is destroyed, so the global table
        // does not point at a dead object.
        SetGameManager(kTimeManagerIndex, m_PreviousTime);
        DestroyObject(m_Time);
    }
    // Runs one frame by hand in the order of the player loop: time moves first, then come startup
    // calls, Update, LateUpdate and the end of the frame. Delayed calls get a turn after Update
    // and again after LateUpdate, so waiting work resumes within the frame in which it falls due.
    void LoopFrame()
    {
        m_Time->Update();
        m_DelayedCalls->Update(DelayedCallManager::kRunStartupFrame);
        GetBehaviourManager().Update();
        m_DelayedCalls->Update(DelayedCallManager::kRunDynamicFrameRate);
        GetLateBehaviourManager().Update();
        m_DelayedCalls->Update(DelayedCallManager::kRunDynamicFrameRate);
        m_DelayedCalls->Update(DelayedCallManager::kEndOfFrame);
    }
    // A UI object: its transform is a rectangle.
    NorvaEngine::GameObject* UiObject(const char* name, NorvaEngine::GameObject* parent = nullptr)
    {
        ::GameObject* native = CreateGameObject(name, "RectTransform", nullptr);
        // Noted for TearDown, which destroys what the test leaves behind.
        m_Natives.push_back(native->GetInstanceID());
        auto* object = static_cast<NorvaEngine::GameObject*>(GetManagedWrapper(native));
        if (parent != nullptr)
            object->get_transform()->SetParent(parent->get_transform());
        return object;
    }
    template<class T>
    T* Add(NorvaEngine::GameObject* gameObject)
    {
        return static_cast<T*>(gameObject->AddComponent(trx::GetTypeObject(trx::ClassOf<T>())));
    }

    TimeManager* m_Time = nullptr;
    Object* m_PreviousTime = nullptr;
    // Instance ids of the objects made by UiObject; ids stay valid to look up after the object is
    // gone.
    std::vector<int32_t> m_Natives;
};

TEST_F(BoardTabTest, TwoTabClicksInAFrameSwapThePanelOneAfterTheOther)
{
    NorvaEngine::GameObject* panelObject = UiObject("BoardPanel");
    // The first label made is text 0, the title with the holder's name, and the next is text 1,
    // the value with the time.
    Label<Game::BoardTitleLabel>("Title", UiObject("Title", panelObject));
    Label<Game::BoardValueLabel>("Value", UiObject("Value", panelObject));
    auto* panel = Add<Game::BoardPanel>(panelObject);
    NorvaEngine::GameObject* tabObject = UiObject("Board1Tab");
    auto* face = Add<NorvaUI::UIImage>(tabObject);
    // A grey that differs from the lit colour, so the test can tell that the tab took its normal
    // colour from the image.
    face->set_color(NorvaEngine::Color{0.5f, 0.5f, 0.5f, 1});
    auto* board1 = Add<Game::Board1Tab>(tabObject);
    auto* board2 = Add<Game::Board2Tab>(UiObject("Board2Tab"));
    Add<NorvaUI::UIImage>(board2->get_gameObject());
    const Raised raised = RaisedBy([&] {
        // The session plays in the saved world.
        Game::SceneLoader::SaveWorld(4);
        Game::SceneLoader::StartLevel(Game::WorldCatalog::ByNumber(4)->GetLevel(1), Game::kModeLevel);
        auto level = Game::GameSession::CurrentLevel();
        level->SetBoard1Time(12.5f);
        level->SetBoard1Name("ABC");
        // The first frame runs the Start methods, in which board 1's tab notes the 0.5 grey as its
        // normal colour.
        LoopFrame();
        EXPECT_FLOAT_EQ(board1->normalColor.r, 0.5f);
        // Both clicks come without a frame between them, so the second arrives while the panel
        // still has the first swap to do.
        board2->Click();
        board1->Click();
        // Board 1's tab is the one lit.
        EXPECT_FLOAT_EQ(face->get_color().b, 1.0f);
        EXPECT_FLOAT_EQ(face->get_color().r, 0.0f);
        // Board 2 has no entry, so its turn in the panel shows as "No time yet". Seeing that text
        // proves that the first click was carried out and not dropped for the second.
        bool sawNoEntry = false;
        // 40 frames are four seconds, enough for both swaps to finish.
        for (int frame = 0; frame < 40; ++frame)
        {
            LoopFrame();
            sawNoEntry = sawNoEntry || Shown(0) == "No time yet";
            // Checked in every frame, because looking at the final text alone could not tell the
            // order of the two swaps.
            if (Shown(0) == "ABC")
                EXPECT_TRUE(sawNoEntry) << "board 1's entry came before board 2's";
        }
        EXPECT_TRUE(sawNoEntry);
        EXPECT_EQ(Shown(0), "ABC");
        EXPECT_EQ(Shown(1), "12.50");
        // The slide flag has to be released at the end, or the panel would still count as moving.
        EXPECT_FALSE(panel->isSliding);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(BoardTabTest, TheRecordPanelStaysOnlyForABeatenBoardOfARoundThatCountsWithAService)
{
    // beat board 1, beat board 2, round finished, a service's address -> stays.
    const struct
    {
        // The panel stays if at least one board is beaten, the round is not marked finished and
        // there is an address. The first two rows take one board each, and the other three break
        // one condition each.
        bool board1, board2, finished, service, stays;
    } table[] = {{true, false, false, true, true},  {false, true, false, true, true}, {false, false, false, true, false},
                 {true, true, true, true, false},   {true, true, false, false, false}};
    Game::RemoteDataLoader* loader = Game::RemoteDataLoader::Get();
    for (const auto& row : table)
    {
        // These are static inputs that Start reads, so they are set before the panel runs.
        Game::GameSession::beatBoard1 = row.board1;
        Game::GameSession::beatBoard2 = row.board2;
        Game::OptionFlags::roundFinished = row.finished;
        loader->baseUrl = trx::String::FromUtf8(row.service ? "http://127.0.0.1:9/" : "");
        NorvaEngine::GameObject* holder = UiObject("RecordPanel");
        auto* panel = Add<Game::RecordSubmitPanel>(holder);
        const Raised raised = RaisedBy([&] { panel->Start(); });
        EXPECT_EQ(raised.className, "(nothing)") << raised.message;
        // The wrapper pointer outlives the native object, so the engine's own conversion to bool
        // is asked: it is false once the object is destroyed. No frame runs after Start, so the
        // removal must already have happened.
        EXPECT_EQ(NorvaEngine::Object::op_Implicit(holder), row.stays) << row.board1 << row.board2 << row.finished << row.service;
    }
    // The loader and the flag are shared beyond this test, so both are reset.
    loader->baseUrl = nullptr;
    Game::OptionFlags::roundFinished = false;
    // The loader outlives scene loads: made here, it goes here.
    NorvaEngine::Object::DestroyImmediate(loader->get_gameObject());
}

// A download waits while nine are in flight: it goes in the second after
// one finishes, and after 60 one-second looks whatever the load. With no
// address it then fails without a request, as it does within five seconds
// of a failure.
TEST_F(BoardTabTest, ADownloadWaitsForASlotAtMostSixtySeconds)
{
    int failures = 0;
    int frames = 0;
    const Raised raised = RaisedBy([&] {
        Game::RemoteDataLoader* loader = Game::RemoteDataLoader::Get();
        loader->baseUrl = trx::String::FromUtf8("");
        // Fills all nine slots by hand, without real requests, so the download has to wait.
        Game::RemoteState::runningRequests = 9;
        loader->StartDownload(4, 1, 1, nullptr, [&] { ++failures; });
        // The limit of 700 frames ends the loop if the failure does not come; otherwise frames
        // holds the number of frames that it took.
        for (frames = 0; frames < 700 && failures == 0; ++frames)
            LoopFrame();
        // 60 looks of a second each, a frame of a tenth apart.
        EXPECT_EQ(failures, 1);
        // 60 looks of ten frames each are 600 frames, and the upper bound leaves ten more for the
        // start and the steps between looks.
        EXPECT_GE(frames, 600);
        EXPECT_LE(frames, 610);

        // The count is still 9, as the failed download was not sent and took no slot. Five seconds
        // of waiting must therefore change nothing.
        loader->StartDownload(4, 1, 1, nullptr, [&] { ++failures; });
        for (int i = 0; i < 50; ++i)
            LoopFrame();
        EXPECT_EQ(failures, 1);
        // One slot becomes free. The next look is at most a second away, so the download goes on
        // within ten frames, plus one for the step itself.
        Game::RemoteState::runningRequests = 8;
        for (frames = 0; frames < 30 && failures == 1; ++frames)
            LoopFrame();
        EXPECT_EQ(failures, 2);
        EXPECT_LE(frames, 11);

        // Offline: a download with an address fails at once, unsent, until
        // five seconds have passed.
        loader->baseUrl = trx::String::FromUtf8("http://127.0.0.1:9/besttimes");
        // Starts the five-second pause that follows a failure without needing a real one.
        Game::RemoteDataLoader::MarkOffline();
        loader->StartDownload(4, 1, 2, nullptr, [&] { ++failures; });
        LoopFrame();
        // One frame is enough for the failure, and the count stays at 8 because no request was
        // made.
        EXPECT_EQ(failures, 3);
        EXPECT_EQ(Game::RemoteState::runningRequests, 8);
        EXPECT_FALSE(Game::RemoteDataLoader::CanSend());
        // With the frame above this makes 5.3 seconds, just past the pause.
        for (int i = 0; i < 52; ++i)
            LoopFrame();
        EXPECT_TRUE(Game::RemoteDataLoader::CanSend());
        // A download in flight stops counting when its loader goes.
        loader->StartDownload(4, 1, 2, nullptr, nullptr);
        // A sent download takes its slot inside StartDownload, before a frame has run: 8 becomes
        // 9.
        EXPECT_EQ(Game::RemoteState::runningRequests, 9);
        // Destroying the loader cuts the download short, and its slot must still be given back.
        // Otherwise the count would stay too high and hold up later downloads.
        NorvaEngine::Object::DestroyImmediate(loader->get_gameObject());
        EXPECT_EQ(Game::RemoteState::runningRequests, 8);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(BoardTabTest, ANewBestGateKeepsItsObjectForTheWantedFinishOnly)
{
    // hideOnNewBest, new best -> stays.
    const bool table[][3] = {{false, false, false}, {false, true, true}, {true, false, true}, {true, true, false}};
    // The object stays when exactly one of the two flags is set. With hideOnNewBest off it is kept
    // for a new best, and with it on for any other finish.
    for (const auto& row : table)
    {
        Game::GameSession::newBest = row[1];
        NorvaEngine::GameObject* holder = UiObject("Gate");
        auto* gate = Add<Game::NewBestGate>(holder);
        // Start decides at once, so the field has to be set between adding the component and
        // calling Start.
        gate->hideOnNewBest = row[0];
        const Raised raised = RaisedBy([&] { gate->Start(); });
        EXPECT_EQ(raised.className, "(nothing)") << raised.message;
        EXPECT_EQ(NorvaEngine::Object::op_Implicit(holder), row[2]) << row[0] << row[1];
    }
    // The flag is static and would reach the tests that follow.
    Game::GameSession::newBest = false;
}

TEST_F(BoardLabelTest, ADamagedStoredGhostIsSaidAndNotPlayed)
{
    auto* player = static_cast<Game::GhostPlayer*>(NewGameObject("GhostPlayer")->AddComponent(trx::GetTypeObject(trx::ClassOf<Game::GhostPlayer>())));
    // Set up before the player starts, so that its message is caught.
    LogCapture log;
    const Raised raised = RaisedBy([&] {
        Game::SceneLoader::StartLevel(Game::WorldCatalog::ByNumber(4)->GetLevel(1), Game::kModeLevel);
        // The first entry is well formed and the second has a word where a number belongs. The
        // text is stored as given, so the damage comes to light when the player reads it.
        Game::GhostStore::SaveIfBetter("1^2,3,4^0,0,0;2^oops,3,4^0,0,0;", 5.0f);
        player->Start();
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    // The good first entry is not played on its own: one bad entry rejects the whole ghost,
    // leaving no recording and no body. It is reported in the log and not by an exception.
    EXPECT_EQ(Game::GhostPlayer::recording, nullptr);
    EXPECT_EQ(player->body, nullptr);
    EXPECT_TRUE(log.Contains("The stored ghost of this course is damaged and does not run"));
}
} // namespace
