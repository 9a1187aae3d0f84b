// The daily course's goals on the scripting host: a goal's check, progress
// and claim over the round's counts, the catalogue's goals and rewards, the
// board's passes, the checker, and the reward picker and goal panel laid
// over their parent from prefabs in the resources.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/fx/ScoreEffects.h"
#include "Libraries/Game/goals/GoalPanels.h"
#include "Libraries/Game/goals/Goals.h"
#include "Libraries/Game/lessons/UtilityButtons.h"
#include "Libraries/Game/play/Pickups.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/String.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/settings/ResourceManager.h"
#include "Tests/Libraries/Game/PlayTestSupport.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
namespace L = GameLiterals;
using Game::Goal;
using Game::GoalBoard;
using Game::GoalCatalog;
using Game::GoalSpec;
using Game::TextAction;

// A round's counts, a resource table of its own and an empty board in every
// case; whatever a case made is destroyed after it.
class GoalTest : public PlayTest
{
protected:
    // The base fixture comes first, since the objects made below need its set-up. The board is a
    // single shared instance, so it is emptied here as well as in TearDown and no case sees
    // another's goals.
    void SetUp() override
    {
        PlayTest::SetUp();
        m_PreviousResources = GetGameManager(kResourceManagerIndex);
        // This manager takes the global slot, so the paths a case registers do not land in the
        // shared table. The one it displaces is kept for TearDown.
        m_Resources = static_cast<ResourceManager*>(Object::Produce(TypeOf<ResourceManager>(), kInstanceIDNone, kMemManager, kCreateOnMainThread));
        m_Resources->Reset();
        SetGameManager(kResourceManagerIndex, m_Resources);
        GoalBoard::Instance().Reset();
        NorvaEngine::GameObject* holder = NewGameObject("Stats");
        Add<Game::BurstWatcher>(holder);
        m_Stats = Add<Game::PlayStatsStore>(holder);
    }
    // The order matters: the board lets go of its goals, text generators are disposed while their
    // texts still exist, the objects go, and then the resource manager. The base fixture is torn
    // down last.
    void TearDown() override
    {
        GoalBoard::Instance().Reset();
        {
            // Log lines from the clean-up are caught in this block, which ends before the base
            // TearDown.
            LogCapture quiet;
            if (trx::Array<NorvaUI::Text*>* texts = NorvaEngine::FindObjectsOfType<NorvaUI::Text>())
                for (int32_t i = 0; i < texts->Length(); ++i)
                {
                    (*texts)[i]->get_cachedTextGenerator()->Dispose();
                    (*texts)[i]->get_cachedTextGeneratorForLayout()->Dispose();
                }
            // Goals, toasts and panels the game made, and this case's prefabs.
            std::vector<NorvaEngine::GameObject*> roots;
            // Roots are gathered first and destroyed afterwards. Destroying during this walk would
            // also take the children, whose entries further on in the array would then be dead.
            if (trx::Array<NorvaEngine::Transform*>* all = NorvaEngine::FindObjectsOfType<NorvaEngine::Transform>())
                for (int32_t i = 0; i < all->Length(); ++i)
                    if (!Game::Play::Exists((*all)[i]->get_parent()))
                        roots.push_back((*all)[i]->get_gameObject());
            // Existence is asked again for each root, because destroying an earlier one may have
            // taken it along.
            for (NorvaEngine::GameObject* root : roots)
                if (Game::Play::Exists(root))
                    NorvaEngine::Object::DestroyImmediate(root);
            // The old manager goes back before this one is destroyed, so the slot never points at
            // a dead object.
            SetGameManager(kResourceManagerIndex, m_PreviousResources);
            DestroyObject(m_Resources);
        }
        PlayTest::TearDown();
    }

    // A UI object: its transform is a rectangle.
    NorvaEngine::GameObject* UiObject(const char* name, NorvaEngine::GameObject* parent = nullptr)
    {
        ::GameObject* native = CreateGameObject(name, "RectTransform", nullptr);
        // Creation yields the native object; the tests work with its managed wrapper, from which
        // components and the transform are reached.
        auto* object = static_cast<NorvaEngine::GameObject*>(GetManagedWrapper(native));
        if (parent != nullptr)
            object->get_transform()->SetParent(parent->get_transform());
        return object;
    }
    // A prefab at path in the resources.
    NorvaEngine::GameObject* Prefab(const char* path, const char* name)
    {
        NorvaEngine::GameObject* prefab = UiObject(name);
        std::string key = path;
        // The container is keyed by the lower-case path, so a key with capitals would not be
        // found. The cast matters because tolower is undefined for negative char values.
        for (char& c : key)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        m_Resources->GetContainer().insert({key, PPtr<Object>(GetNativeObject(prefab))});
        return prefab;
    }
    // The toast of slot 0: a text below its root.
    void ToastPrefab()
    {
        // The slot number is the end of the resource path, so this prefab serves slot 0 and no
        // other.
        NorvaEngine::GameObject* toast = Prefab((std::string(L::kToastPrefabPrefix) + "0").c_str(), "Toast");
        Add<NorvaUI::Text>(UiObject("ToastText", toast));
    }

    static TextAction Counting(int32_t* runs, const char* text = "Prize")
    {
        // The action keeps the bare pointer, so the counter must outlive any claim of a goal that
        // holds this action.
        return TextAction{text, [runs] { ++*runs; }};
    }

    // A component of the "Stats" object, which is destroyed with the other roots; the pointer is
    // not to be used after that.
    Game::PlayStatsStore* m_Stats = nullptr;
    ResourceManager* m_Resources = nullptr;
    // Held to be put back, never destroyed here.
    Object* m_PreviousResources = nullptr;
};

TEST_F(GoalTest, AGoalCompletesAtItsTargetAndALowerCountNeverReopensIt)
{
    // RaisedBy runs the body and reports the class of what it raised, or "(nothing)". A test that
    // expects success therefore checks for that text after the body.
    const Raised raised = RaisedBy([&] {
        Goal* goal = Goal::Create("Collect {target} coins, {target} in all", 6, 3, nullptr, "Prize");
        EXPECT_EQ(trx::ToUtf8(goal->get_gameObject()->get_name()), L::kGoalObjectName);
        // Both places that name the target are filled in, not just the first.
        EXPECT_EQ(goal->Description(), "Collect 3 coins, 3 in all");
        m_Stats->AddCount(6, 2);
        // Check returns the current count, here 2 of 3, and not whether the goal is done;
        // IsCompleted tells that.
        EXPECT_EQ(goal->Check(), 2);
        EXPECT_FALSE(goal->IsCompleted());
        EXPECT_EQ(goal->ProgressText(), "1 x Coin to go");
        m_Stats->AddCount(6, 1);
        EXPECT_EQ(goal->Check(), 3);
        EXPECT_TRUE(goal->IsCompleted());
        EXPECT_EQ(goal->ProgressText(), "Coin: done");
        // Completing and rewarding are separate states: Check has set the first, and the second
        // waits for a claim.
        EXPECT_EQ(goal->ToText(), "Goal of Coin, target 3, completed True, rewarded False");
        // Nothing of kind 0 collected: the count drops, the goal stays done.
        goal->kind = 0;
        EXPECT_EQ(goal->Check(), 0);
        EXPECT_TRUE(goal->IsCompleted());
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(GoalTest, ProgressNamesWhatIsLeftAndAKindWithoutANameRaises)
{
    struct Row
    {
        int32_t kind, target, collected;
        const char* text;
    };
    // The number shown is target minus count: 8 - 3 = 5 and 2 - 0 = 2. The last row has 4 of 1 and
    // reads as done, not as -3. The kinds differ, so counts from earlier rows do not spill into
    // later ones.
    const Row rows[] = {{3, 8, 3, "5 x Target to go"}, {6, 2, 0, "2 x Coin to go"}, {1, 1, 4, "Gem: done"}};
    for (const Row& row : rows)
    {
        const Raised raised = RaisedBy([&] {
            Goal* goal = Goal::Create("", row.kind, row.target, nullptr, "");
            m_Stats->AddCount(row.kind, row.collected);
            // Check has not been called, so the text must work from the counts themselves and not
            // from a stored completion.
            EXPECT_EQ(goal->ProgressText(), row.text);
        });
        EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    }
    // Kind 5 has no display name, and that is raised as an error instead of showing a blank.
    const Raised raised = RaisedBy([&] { Goal::Create("", 5, 1, nullptr, "")->ProgressText(); });
    EXPECT_EQ(raised.className, "System.NotImplementedException");
}

TEST_F(GoalTest, CheckAndClaimAllGrantsACompletedGoalsRewardOnceWithItsToast)
{
    // A claim shows a toast, so its prefab has to be there before the pass.
    ToastPrefab();
    LogCapture log;
    const Raised raised = RaisedBy([&] {
        GoalBoard& board = GoalBoard::Instance();
        board.AddFromSpec(GoalSpec("Collect {target} coins", 6, 1), GoalCatalog::Reward4());
        int32_t open = 0;
        board.AddFromSpec(GoalSpec("Hit {target} targets", 3, 2), Counting(&open));
        // The level is compared with its value before the claim, so the test does not depend on
        // where levels start.
        const float before = Game::UpgradeStore::GetLevel(3);
        // One coin meets the first goal's target of 1, while one hit leaves the second goal at 1
        // of 2.
        m_Stats->AddCount(6, 1);
        m_Stats->AddCount(3, 1);
        board.CheckAndClaimAll();
        // The second pass finds the goal already rewarded and must leave it alone; a repeated
        // grant would give 0.6 instead of 0.3.
        board.CheckAndClaimAll();
        EXPECT_FLOAT_EQ(Game::UpgradeStore::GetLevel(3), before + 0.3f);
        // The raised level is also written to the preferences under its own index.
        EXPECT_TRUE(Game::Prefs().HasKey(std::string(L::kUpgradeKeyPrefix) + "3"));
        EXPECT_EQ(open, 0);
        const std::vector<Game::IGoal*> goals = board.GetGoals();
        // Goals come back in the order they were added. A failed ASSERT leaves just the lambda, so
        // the checks after RaisedBy still run.
        ASSERT_EQ(goals.size(), 2u);
        EXPECT_TRUE(static_cast<Goal*>(goals[0])->rewarded);
        EXPECT_FALSE(goals[1]->IsCompleted());
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    EXPECT_EQ(log.Count("Goal claimed"), 1u);
    EXPECT_EQ(log.Count("Toast 0: Speed +0.3"), 1u);
}

TEST_F(GoalTest, AGoalWithoutARewardActionStopsThePassAndStaysUnrewarded)
{
    int32_t runs = 0;
    GoalBoard& board = GoalBoard::Instance();
    const Raised raised = RaisedBy([&] {
        // A target of 0 is met with nothing collected, so both goals are ready for a claim at once
        // and the missing action is the first thing to go wrong.
        board.AddFromSpec(GoalSpec("", 6, 0), TextAction{"Nothing", nullptr});
        board.AddFromSpec(GoalSpec("", 6, 0), Counting(&runs));
        board.CheckAndClaimAll();
    });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    const std::vector<Game::IGoal*> goals = board.GetGoals();
    ASSERT_EQ(goals.size(), 2u);
    EXPECT_FALSE(static_cast<Goal*>(goals[0])->rewarded);
    // The second goal's target is met too, yet it is not even marked completed: the error ended
    // the pass before it was checked.
    EXPECT_FALSE(goals[1]->IsCompleted());
    EXPECT_EQ(runs, 0);
}

// With no toast prefab the toast raises, but the reward has been granted:
// the next claim must not grant it again.
TEST_F(GoalTest, AToastThatCannotShowLeavesTheRewardGrantedOnce)
{
    int32_t runs = 0;
    Goal* goal = nullptr;
    const Raised first = RaisedBy([&] {
        // The pointer is stored before the claim raises, so the same goal can be claimed again
        // below.
        goal = Goal::Create("", 6, 0, Goal::ActionOf([&runs] { ++runs; }), "Prize");
        goal->Claim();
    });
    EXPECT_EQ(first.className, "NorvaEngine.NorvaException") << first.message;
    const Raised second = RaisedBy([&] { goal->Claim(); });
    // With the toast prefab still absent, another attempt to show one would raise again; a quiet
    // second claim shows that it stops before both the reward and the toast.
    EXPECT_EQ(second.className, "(nothing)") << second.message;
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(goal->rewarded);
}

TEST_F(GoalTest, TheCataloguesGoalsDrawTheirTargetsAndItsRewardsRaiseTheirLevels)
{
    const Raised raised = RaisedBy([&] {
        // A fixed seed makes the draws the same on each run, so the range checks below cannot fail
        // by chance.
        NorvaEngine::Random::set_seed(7);
        std::set<int32_t> targets3, targets6;
        // Kind 3 has five possible targets, 8 to 12, and kind 6 has fifteen, 15 to 29. With 400
        // draws both ends of both ranges turn up, which a handful of draws might miss.
        for (int32_t i = 0; i < 400; ++i)
        {
            const GoalSpec spec = GoalCatalog::Instance().RandomSpec();
            ASSERT_TRUE(spec.kind == 3 || spec.kind == 6) << spec.kind;
            (spec.kind == 3 ? targets3 : targets6).insert(spec.target);
        }
        // The sets are sorted, so the first and last elements are the smallest and largest targets
        // drawn.
        EXPECT_EQ(*targets3.begin(), 8);
        EXPECT_EQ(*targets3.rbegin(), 12);
        EXPECT_EQ(*targets6.begin(), 15);
        EXPECT_EQ(*targets6.rbegin(), 29);
        struct Row
        {
            TextAction (*reward)();
            int32_t level;
        };
        // A reward's number is not always its level's index: Reward3 raises level 0 and Reward4
        // raises level 3.
        const Row rows[] = {{&GoalCatalog::Reward1, 1}, {&GoalCatalog::Reward2, 2}, {&GoalCatalog::Reward3, 0}, {&GoalCatalog::Reward4, 3}};
        for (const Row& row : rows)
        {
            // All levels are noted before the reward runs, so one that also moved a second level
            // would be caught. Rewards add up across the rows, which is why the snapshot is taken
            // anew each time.
            float levels[Game::UpgradeStore::kLevelCount];
            for (int32_t k = 0; k < Game::UpgradeStore::kLevelCount; ++k)
                levels[k] = Game::UpgradeStore::GetLevel(k);
            row.reward().action();
            for (int32_t k = 0; k < Game::UpgradeStore::kLevelCount; ++k)
                EXPECT_FLOAT_EQ(Game::UpgradeStore::GetLevel(k), levels[k] + (k == row.level ? 0.3f : 0.0f)) << "level " << k;
        }
        Goal* goal = GoalCatalog::Instance().RandomGoal();
        EXPECT_NE(goal->rewardAction, nullptr);
        // Finding the target's number in the description shows that the placeholder was replaced.
        EXPECT_NE(goal->Description().find(std::to_string(goal->target)), std::string::npos);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(GoalTest, TheCheckerChecksAndClaimsAtItsStart)
{
    int32_t runs = 0;
    const Raised raised = RaisedBy([&] {
        // This goal has not been checked when the checker starts, so Start must both complete it
        // and claim it for the counter to reach 1.
        GoalBoard::Instance().Add("", 6, 1, Goal::ActionOf([&runs] { ++runs; }), "");
        m_Stats->AddCount(6, 1);
        ToastPrefab();
        Game::GoalChecker* checker = Game::GoalChecker::Create();
        EXPECT_EQ(trx::ToUtf8(checker->get_gameObject()->get_name()), L::kGoalCheckerName);
        checker->Start();
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    EXPECT_EQ(runs, 1);
}

TEST_F(GoalTest, ThePickerClearsTheBoardAndEachChoiceAddsAGoalAndOpensTheGoalPanel)
{
    NorvaEngine::GameObject* parent = UiObject("GoalLayer");
    // The panels look for this component to find the object they are laid under; without it Show
    // raises, as a later test has it.
    Add<Game::GoalPanelParent>(parent);
    Add<Game::GoalRewardPicker>(Prefab(L::kGoalRewardPickerResource, "PickerPrefab"));
    Add<Game::GoalPanel>(Prefab(L::kGoalPanelResource, "PanelPrefab"));
    const Raised raised = RaisedBy([&] {
        // A goal from before, there to show that the picker's start empties the board.
        GoalBoard::Instance().Add("Left over", 6, 1, nullptr, "");
        Game::GoalRewardPicker* picker = Game::GoalRewardPicker::Show();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->get_transform()->get_parent(), parent->get_transform());
        picker->Start();
        EXPECT_TRUE(GoalBoard::Instance().GetGoals().empty());
        picker->ChooseReward1();
        picker->ChooseReward2();
        picker->Skip();
        // The two choices add a goal each and Skip adds none, so two remain.
        EXPECT_EQ(GoalBoard::Instance().GetGoals().size(), 2u);
        int32_t panels = 0;
        // The panel prefab stands outside this parent, so only panels made from it are counted.
        // The picker is a child too but carries no GoalPanel and is passed over.
        for (int32_t i = 0; i < parent->get_transform()->get_childCount(); ++i)
            if (Game::Play::Exists(NorvaEngine::GetComponent<Game::GoalPanel>(parent->get_transform()->GetChild(i))))
                ++panels;
        // One panel for each of the two choices and one for Skip, which opens it here because the
        // board already holds goals.
        EXPECT_EQ(panels, 3);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(GoalTest, SkippingTheFreshPickerClosesItWithoutAnEmptyGoalPanel)
{
    NorvaEngine::GameObject* parent = UiObject("GoalLayer");
    Add<Game::GoalPanelParent>(parent);
    Add<Game::GoalRewardPicker>(Prefab(L::kGoalRewardPickerResource, "PickerPrefab"));
    Add<Game::GoalPanel>(Prefab(L::kGoalPanelResource, "PanelPrefab"));
    const Raised raised = RaisedBy([&] {
        Game::GoalRewardPicker* picker = Game::GoalRewardPicker::Show();
        ASSERT_NE(picker, nullptr);
        // The start leaves the board empty, and that is what sets this Skip apart from the one in
        // the test before: with no goals to show, no panel may appear.
        picker->Start();
        picker->Skip();
        for (int32_t i = 0; i < parent->get_transform()->get_childCount(); ++i)
            EXPECT_FALSE(Game::Play::Exists(NorvaEngine::GetComponent<Game::GoalPanel>(parent->get_transform()->GetChild(i))));
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(GoalTest, WithoutAParentThePanelsRaiseAndNothingIsMade)
{
    // The prefab exists, so the missing parent is the one thing that can make Show raise.
    Add<Game::GoalPanel>(Prefab(L::kGoalPanelResource, "PanelPrefab"));
    const Raised raised = RaisedBy([] { Game::GoalPanel::Show(); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    trx::Array<Game::GoalPanel*>* panels = NorvaEngine::FindObjectsOfType<Game::GoalPanel>();
    // The one panel found is the prefab itself; a second would be a copy left behind by the failed
    // call. A null array counts as none.
    EXPECT_EQ(panels != nullptr ? panels->Length() : 0, 1);
}

TEST_F(GoalTest, TheDescriptionLabelShowsTheFirstGoalAndAnEmptyBoardIsAnIndexError)
{
    NorvaEngine::GameObject* holder = UiObject("Description");
    // The text and both label components sit on one object, and the label's start writes into that
    // text.
    auto* text = Add<NorvaUI::Text>(holder);
    Add<Game::GoalTextLabel>(holder);
    auto* label = Add<Game::GoalDescriptionLabel>(holder);
    // The board is still empty, so asking for its first goal is out of range. The same label is
    // started again below, once there are goals.
    const Raised empty = RaisedBy([&] { label->Start(); });
    EXPECT_EQ(empty.className, "System.IndexOutOfRangeException");
    const Raised raised = RaisedBy([&] {
        GoalBoard::Instance().Add("Collect {target} coins", 6, 21, nullptr, "");
        // A second goal is added to show that the label takes the first and ignores the rest.
        GoalBoard::Instance().Add("Hit {target} targets", 3, 9, nullptr, "");
        label->Start();
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    EXPECT_EQ(trx::ToUtf8(text->get_text()), "Collect 21 coins");
}
} // namespace

TEST_F(GoalTest, TheProgressLabelFollowsTheFirstGoalThroughEveryCountOfTheDailyCourse)
{
    Game::GameSession& session = Game::GameSession::Instance();
    // The session is shared, so its mode is kept here and put back after the body.
    const int32_t previousMode = session.mode;
    session.mode = 1;
    NorvaEngine::GameObject* holder = UiObject("Progress");
    NorvaUI::Text* text = Add<NorvaUI::Text>(holder);
    std::vector<std::string> shown;
    const Raised raised = RaisedBy([&] {
        GoalBoard::Instance().Add("", 6, 3, nullptr, "");
        GoalBoard::Instance().Add("", 3, 1, nullptr, "");
        // Start is called once; the later texts have to come from the label following the counts
        // by itself.
        Add<Game::GoalProgressLabel>(holder)->Start();
        shown.push_back(trx::ToUtf8(text->get_text()));
        m_Stats->AddCount(6, 1);
        shown.push_back(trx::ToUtf8(text->get_text()));
        // This completes the second goal, with 5 of 1, and must leave the label on the first
        // goal's text.
        m_Stats->AddCount(3, 5);
        shown.push_back(trx::ToUtf8(text->get_text()));
        m_Stats->AddCount(6, 4);
        shown.push_back(trx::ToUtf8(text->get_text()));
        // Without a goal (the picker skipped) the label is empty and the
        // count still reaches the lifetime total.
        GoalBoard::Instance().Reset();
        // The total is compared with its value from just before, so the counts added earlier in
        // this test do not matter.
        const int32_t total = Game::PlayStatsStore::KindSixTotal().Get();
        m_Stats->AddCount(6, 2);
        shown.push_back(trx::ToUtf8(text->get_text()));
        EXPECT_EQ(Game::PlayStatsStore::KindSixTotal().Get(), total + 2);
    });
    // Put back ahead of the checks; RaisedBy has already caught whatever the body raised, so this
    // line is reached in that case too.
    session.mode = previousMode;
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    // The first goal wants 3: with 0 and 1 coins, 3 and 2 are left. The hits change nothing, 1 + 4
    // = 5 coins finish it, and the emptied board gives the empty text.
    EXPECT_EQ(shown, (std::vector<std::string>{"3 x Coin to go", "2 x Coin to go", "2 x Coin to go", "Coin: done", ""}));
}

TEST_F(GoalTest, TheCourseFlagHoldersFactoryMakesANewNamedGoalCheckerEachCall)
{
    const Raised raised = RaisedBy([&] {
        Game::GoalChecker* first = Game::CourseFlagHolder::Create();
        Game::GoalChecker* second = Game::CourseFlagHolder::Create();
        ASSERT_TRUE(Game::Play::Exists(first));
        // Both checkers get the same name, so it is their objects that must differ; a factory that
        // handed out one shared checker would fail here.
        EXPECT_NE(first->get_gameObject(), second->get_gameObject());
        EXPECT_EQ(trx::ToUtf8(first->get_gameObject()->get_name()), L::kGoalCheckerName);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}
