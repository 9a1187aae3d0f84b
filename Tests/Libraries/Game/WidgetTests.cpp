// The game's small widgets on the scripting host: the statistics, upgrade
// and round-total labels, the round's summary, the result panels' spawner,
// the player-type buttons and locks, the ghost option's toggle, and the
// key router of the name entry.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/fx/ScoreEffects.h"
#include "Libraries/Game/ghost/GhostStore.h"
#include "Libraries/Game/menu/MenuButtons.h"
#include "Libraries/Game/menu/PlayerTypes.h"
#include "Libraries/Game/panels/NameEntry.h"
#include "Libraries/Game/panels/StatsLabels.h"
#include "Libraries/Game/play/Pickups.h"
#include "Libraries/Game/play/SmallBehaviours.h"
#include "Libraries/Game/remote/BoardTabs.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/round/RoundBehaviours.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/Game/ui/Widgets.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Sprite.h"
#include "Libraries/UI/Image.h"
#include "Libraries/UI/Selectable.h"
#include "Libraries/UI/Text.h"
#include "Libraries/UI/Toggle.h"
#include "Platform/Trevix/String.h"
#include "Tests/Libraries/Game/PlayTestSupport.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
namespace L = GameLiterals;

// Runs the game's small widgets on a scene built anew for each case and compares the text, colour
// or state they end with. A case writes the stores first, then makes a widget through Labelled and
// calls its Start or Refresh by hand, mostly inside RaisedBy, which reports a raised exception by
// class name and message. Labelled records the text under each widget in m_Texts, and Shown reads
// it back by order of creation. The player-type and key-router fixtures extend this SetUp, so the
// texts they add take the first indices.
class WidgetTest : public PlayTest
{
protected:
    // The scene's stores are made here: one a behaviour made on demand
    // would outlive the case.
    void SetUp() override
    {
        PlayTest::SetUp();
        NorvaEngine::GameObject* holder = NewGameObject("Stats");
        Add<Game::BurstWatcher>(holder);
        m_Stats = Add<Game::PlayStatsStore>(holder);
        m_Score = Add<Game::ScoreKeeper>(NewGameObject("Score"));
    }
    void TearDown() override
    {
        // The lock texts, which PlayerTypeTest adds to m_Texts without Labelled, are released by
        // this loop too. It uses each recorded text before the base takes the scene down.
        for (NorvaUI::Text* text : m_Texts)
        {
            text->get_cachedTextGenerator()->Dispose();
            text->get_cachedTextGeneratorForLayout()->Dispose();
        }
        // The flag is static and outlives the scene. The result-panel case leaves it true, so
        // without this reset a later case would begin with a finished round.
        Game::OptionFlags::roundFinished = false;
        PlayTest::TearDown();
    }

    NorvaEngine::GameObject* Child(const char* name, NorvaEngine::GameObject* parent)
    {
        NorvaEngine::GameObject* child = NewGameObject(name);
        // The parent link matters to the behaviours: a lock's Start, for example, switches the
        // button on the object above it.
        child->get_transform()->SetParent(parent->get_transform());
        return child;
    }
    // A behaviour of class T over a UI text of its own object.
    template<class T>
    T* Labelled(NorvaEngine::GameObject* holder)
    {
        // The text goes on the object before the behaviour that writes to it, and each call adds
        // one entry. The n-th widget made is therefore Shown(n - 1), whatever order the widgets
        // are started in.
        m_Texts.push_back(Add<NorvaUI::Text>(holder));
        return Add<T>(holder);
    }
    template<class T>
    T* Labelled(const char* name)
    {
        return Labelled<T>(NewGameObject(name));
    }
    // at() makes an index with no text throw instead of reading past the end.
    std::string Shown(size_t index) { return trx::ToUtf8(m_Texts.at(index)->get_text()); }

    // The store of this scene's counts, with the watcher it notifies.
    Game::PlayStatsStore* Stats() { return m_Stats; }

    std::vector<NorvaUI::Text*> m_Texts;
    Game::PlayStatsStore* m_Stats = nullptr;
    Game::ScoreKeeper* m_Score = nullptr;
};

// The menu buttons' controller answers the triggers a button sets by default.
TEST_F(WidgetTest, TheButtonControllersTriggersAreTheButtonsDefaultTriggers)
{
    NorvaUI::AnimationTriggers* triggers = NorvaUI::AnimationTriggers::New();
    // The order normal, highlighted, pressed, disabled has to match that of kButtonTriggerNames,
    // because the loop pairs the two by index alone.
    const trx::String* names[] = {triggers->m_NormalTrigger, triggers->m_HighlightedTrigger, triggers->m_PressedTrigger, triggers->m_DisabledTrigger};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(trx::ToUtf8(names[i]), GameLiterals::kButtonTriggerNames[i]) << i;
}

TEST_F(WidgetTest, TheLifetimeLabelsShowTheStoredStatistics)
{
    const Raised raised = RaisedBy([&] {
        // All the stored values are written before any label starts, since Start is the call that
        // puts them into the texts here.
        Game::Prefs().SetInt(L::kCoinsKey, 12345);
        Game::Prefs().SetFloat(L::kPlayTimeKey, 75.5f);
        Game::ExperienceStore::SetLevel(3);
        Game::PlayStatsStore::RoundsPlayed().Set(7);
        Game::PlayStatsStore::KindSixTotal().Set(9);
        // Made first but started third: its text is index 0, and the coins and play time follow as
        // 1 and 2.
        auto* level = Labelled<Game::PlayerLevelLabel>("Level");
        level->prefix = trx::String::FromUtf8("Level");
        Labelled<Game::CoinsLabel>("Coins")->Start();
        Labelled<Game::PlayTimeLabel>("PlayTime")->Start();
        level->Start();
        Labelled<Game::RoundsPlayedLabel>("Rounds")->Start();
        Labelled<Game::KindSixTotalLabel>("KindSix")->Start();
    });
    ASSERT_EQ(raised.className, "(nothing)") << raised.message;
    EXPECT_EQ(Shown(1), "12,345");
    // 75.5 seconds is one minute and 15.50 seconds; the seconds keep two decimals.
    EXPECT_EQ(Shown(2), "1:15.50");
    EXPECT_EQ(Shown(0), "Level\n3");
    EXPECT_EQ(Shown(3), "7");
    EXPECT_EQ(Shown(4), "9");
}

// The level stands under its prefix; a label with none (the statistics'
// row, whose caption stands beside it) shows the level alone, on its row.
TEST_F(WidgetTest, ThePlayerLevelStandsUnderItsPrefixOrAlone)
{
    const struct
    {
        const char* prefix;
        const char* shown;
    } cases[] = {{"Level", "Level\n4"}, {"", "4"}};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Raised raised = RaisedBy([&] {
            Game::ExperienceStore::SetLevel(4);
            auto* level = Labelled<Game::PlayerLevelLabel>("Level");
            level->prefix = trx::String::FromUtf8(cases[i].prefix);
            level->Start();
        });
        ASSERT_EQ(raised.className, "(nothing)") << raised.message;
        // Each turn makes one label in the same scene, so text i belongs to case i.
        EXPECT_EQ(Shown(i), cases[i].shown) << "prefix \"" << cases[i].prefix << "\"";
    }
}

TEST_F(WidgetTest, TheCoinStoredCountAndUnlockLabelsShowTheirValues)
{
    const Raised raised = RaisedBy([&] {
        // The points label multiplies value by count: 50 x 3 gives the 150 expected below, while
        // the count label shows the bare 3.
        Stats()->SetPointValue(6, 50);
        Stats()->AddCount(6, 3);
        Game::PlayStatsStore::SetStoredCount(4);
        Game::UnlockAnnouncement::unlockedTypeIndex = 1;
        Labelled<Game::CoinPointsLabel>("CoinPoints")->Start();
        Labelled<Game::CoinCountLabel>("CoinCount")->Start();
        Labelled<Game::StoredCountLabel>("Stored")->Start();
        Labelled<Game::UnlockedTypeLabel>("Unlocked")->Start();
        // A static, so it is put back once the label has read it; otherwise the index would carry
        // over into later cases.
        Game::UnlockAnnouncement::unlockedTypeIndex = 0;
    });
    ASSERT_EQ(raised.className, "(nothing)") << raised.message;
    EXPECT_EQ(Shown(0), "150");
    EXPECT_EQ(Shown(1), "3");
    EXPECT_EQ(Shown(2), "4");
    EXPECT_EQ(Shown(3), Game::PlayerType::ByIndex(1)->displayName);
}

TEST_F(WidgetTest, TheWorldSpriteSelectorMapsEachWorldToItsFrame)
{
    // Worlds 4 to 9 map to frames 1 to 6 and world 2 to frame 7. The rest, including the numbers
    // 0, 10 and 11 at the edges, fall back to frame 0.
    const int32_t frames[] = {0, 0, 7, 0, 1, 2, 3, 4, 5, 6, 0, 0};
    for (int32_t world = 0; world < 12; ++world)
        EXPECT_EQ(Game::WorldSpriteSelector::FrameOfWorld(world), frames[world]) << world;
}

TEST_F(WidgetTest, TheCoinBalanceGroupsItsThousands)
{
    // 999 and 1000 stand on either side of the first separator. INT32_MIN has no positive
    // counterpart in 32 bits, so a formatter that simply negated an int32_t would fail on that
    // row.
    const struct
    {
        int32_t coins;
        const char* text;
    } table[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {-1234567, "-1,234,567"}, {INT32_MIN, "-2,147,483,648"}, {INT32_MAX, "2,147,483,647"}};
    for (const auto& row : table)
        EXPECT_EQ(Game::CoinsLabel::FormatCoins(row.coins), row.text) << row.coins;
}

TEST_F(WidgetTest, TheUpgradeLabelsShowTheirLevelsAfterTheirPrefixes)
{
    const Raised raised = RaisedBy([&] {
        // Upgrades 0, 1 and 3 are written and 2 is left out on purpose, so that its label has to
        // show the default, 1.
        Game::UpgradeStore::SetLevel(0, 2.5f);
        Game::UpgradeStore::SetLevel(1, 0.0f);
        Game::UpgradeStore::SetLevel(3, 5.0f);
        Labelled<Game::SpeedFactorLabel>("Speed")->Start();
        Labelled<Game::OptionLevel0Label>("Level0")->Start();
        Labelled<Game::OptionLevel1Label>("Level1")->Start();
        // Level 2 is created with its default.
        Labelled<Game::OptionLevel2Label>("Level2")->Start();
    });
    ASSERT_EQ(raised.className, "(nothing)") << raised.message;
    EXPECT_EQ(Shown(0), std::string(L::kSpeedFactorPrefix) + "2");
    // A fraction is kept, as in 2.5, but a whole level is printed without decimals: 0.0 reads "0".
    EXPECT_EQ(Shown(1), std::string(L::kOptionLevelPrefixes[0]) + "2.5");
    EXPECT_EQ(Shown(2), std::string(L::kOptionLevelPrefixes[1]) + "0");
    EXPECT_EQ(Shown(3), std::string(L::kOptionLevelPrefixes[2]) + "1");
}

TEST_F(WidgetTest, TheItemTotalsAddUpTheirKindsAndStartAtZero)
{
    const Raised raised = RaisedBy([&] {
        // No counts at all: every total is 0.
        Labelled<Game::TripleCountLabel>("Empty")->Start();
        Game::PlayStatsStore* stats = Stats();
        // The triple labels take in kinds 0 and 2 and the pair labels kinds 3 and 4. The counts
        // are 2 + 1 = 3 and 1 + 2 = 3; the pair's points are 1 x 75 + 2 x 150 = 375.
        stats->AddCount(0, 2);
        stats->AddCount(2, 1);
        stats->AddCount(3, 1);
        stats->AddCount(4, 2);
        stats->SetPointValue(0, 10);
        stats->SetPointValue(3, 75);
        stats->SetPointValue(4, 150);
        Labelled<Game::TripleCountLabel>("TripleCount")->Start();
        Labelled<Game::TriplePointsLabel>("TriplePoints")->Start();
        Labelled<Game::PairCountLabel>("PairCount")->Start();
        Labelled<Game::PairPointsLabel>("PairPoints")->Start();
    });
    ASSERT_EQ(raised.className, "(nothing)") << raised.message;
    // This label started before anything was counted and still shows 0 now: counts added later do
    // not reach a label that has already started.
    EXPECT_EQ(Shown(0), "0");
    EXPECT_EQ(Shown(1), "3");
    // Kind 2 was counted without a point value: it adds nothing.
    EXPECT_EQ(Shown(2), "20");
    EXPECT_EQ(Shown(3), "3");
    EXPECT_EQ(Shown(4), "375");
}

TEST_F(WidgetTest, TheSummaryNamesEveryKindCountedInSpawnOrder)
{
    LogCapture log;
    const Raised raised = RaisedBy([&] {
        // The kinds are counted in the order 6, 4, 1 but must be listed as 1, 4, 6, so a summary
        // that followed the order of counting would fail.
        Game::PlayStatsStore* stats = Stats();
        // Kind 4 has no collectible name: it is shown by its element name.
        stats->AddCount(6, 1);
        stats->AddCount(4, 1);
        stats->AddCount(1, 3);
        m_Score->score = 240;
        Labelled<Game::ResultsSummaryLabel>("Summary")->Refresh();
    });
    ASSERT_EQ(raised.className, "(nothing)") << raised.message;
    // No clock is started in this case, hence the time of 0.00. The same line must reach both the
    // text and the log.
    const std::string expected = "Time 0.00 s, score 240, Gem x3, " + std::string(L::kElementNames[4]) + " x1, Coin x1";
    EXPECT_EQ(Shown(0), expected);
    EXPECT_TRUE(log.Contains("Results summary: " + expected));
}

TEST_F(WidgetTest, AResultPanelNeedsAResultsScreenAndOnlyASoundRoundKeepsItsSpawner)
{
    LogCapture log;
    Game::ResultPanelA* panel = nullptr;
    // With no results screen in the scene, Spawn logs the reason and returns null; it does not
    // raise.
    const Raised raised = RaisedBy([&] { panel = Game::ResultPanelSpawnerA::Spawn(); });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    EXPECT_EQ(panel, nullptr);
    EXPECT_TRUE(log.Contains("A result panel needs the results screen"));

    NorvaEngine::GameObject* kept = NewGameObject("Kept");
    // Started while roundFinished is still false, so this one stays. The second is started after
    // the flag is set, and its whole object goes.
    Add<Game::ResultPanelSpawnerB>(kept)->Start();
    Game::OptionFlags::roundFinished = true;
    NorvaEngine::GameObject* removed = NewGameObject("Removed");
    Add<Game::ResultPanelSpawnerB>(removed)->Start();
    // The removal is carried out by the delayed calls, so the objects can be judged only after
    // this. The pointer to the removed object is still not null, which is why op_Implicit is
    // asked.
    RunDelayedCalls();
    EXPECT_TRUE(NorvaEngine::Object::op_Implicit(kept));
    EXPECT_FALSE(NorvaEngine::Object::op_Implicit(removed));
}

TEST_F(WidgetTest, ASpriteSelectorRefusesAnEmptyListAndANegativeIndex)
{
    auto* selector = Add<Game::SpriteSelector>(NewGameObject("Selector"));
    Add<NorvaEngine::SpriteRenderer>(selector->get_gameObject());
    // The sprites have not been assigned yet, so even index 0 has nothing to point at and must
    // raise.
    for (int32_t index : {0, 3})
    {
        const Raised empty = RaisedBy([&] { selector->SetIndex(index); });
        EXPECT_EQ(empty.className, "System.ArgumentOutOfRangeException") << index;
    }
    selector->sprites = trx::List<NorvaEngine::Sprite*>::New();
    // Null entries are enough, because the checks depend on the list's length and not on its
    // sprites.
    for (int32_t i = 0; i < 3; ++i)
        selector->sprites->Add(nullptr);
    const Raised negative = RaisedBy([&] { selector->SetIndex(-1); });
    EXPECT_EQ(negative.className, "System.ArgumentOutOfRangeException");
    const Raised wrapped = RaisedBy([&] { selector->SetIndex(7); });
    EXPECT_EQ(wrapped.className, "(nothing)") << wrapped.message;
    // An index past the end of three entries is accepted, and GetIndex returns the 7 that was set
    // rather than a value reduced to the list's length.
    EXPECT_EQ(selector->GetIndex(), 7);
}

// ---- player types ---------------------------------------------------------------------

class PlayerTypeTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The name and summary labels come first, so they are texts 0 and 1 in the cases below;
        // the lock text of type index i is text 2 + i.
        Labelled<Game::PlayerTypeNameLabel>("TypeName");
        Labelled<Game::PlayerTypeSummaryLabel>("TypeSummary");
        for (int32_t i = 0; i < 6; ++i)
        {
            NorvaEngine::GameObject* holder = NewGameObject("Type");
            images.push_back(Add<NorvaUI::UIImage>(holder));
            clicks.push_back(Add<NorvaUI::Button>(holder));
            buttons.push_back(Add<Game::PlayerTypeButton>(holder));
            // Set before any case calls Start, which compares the button's type with the chosen
            // one.
            buttons.back()->typeIndex = i;
            // The lock has an image and a text of its own below the button, so hiding the lock
            // does not touch the button's image.
            NorvaEngine::GameObject* lock = Child("Lock", holder);
            lockImages.push_back(Add<NorvaUI::UIImage>(lock));
            locks.push_back(Add<Game::PlayerTypeLock>(lock));
            lockTexts.push_back(Add<NorvaUI::Text>(Child("LockText", lock)));
            m_Texts.push_back(lockTexts.back());
        }
    }
    // Which buttons are lit (white).
    std::vector<bool> Lit()
    {
        std::vector<bool> lit;
        // Red alone is compared, and exactly with 1.0: a tint for unlit buttons that kept full red
        // would count as lit.
        for (NorvaUI::UIImage* image : images)
            lit.push_back(image->get_color().r == 1.0f);
        return lit;
    }

    // This and the five vectors below run in parallel: entry i of each belongs to type index i.
    std::vector<NorvaUI::UIImage*> images;
    std::vector<NorvaUI::Button*> clicks;
    std::vector<Game::PlayerTypeButton*> buttons;
    std::vector<NorvaUI::UIImage*> lockImages;
    std::vector<Game::PlayerTypeLock*> locks;
    std::vector<NorvaUI::Text*> lockTexts;
};

TEST_F(PlayerTypeTest, TheChosenTypesButtonAloneIsLitAndAClickChoosesAnother)
{
    const Raised raised = RaisedBy([&] {
        // Ids count from 1 and button indices from 0, so id 3 is buttons[2]. The choice is made
        // before the buttons start, as they light themselves in Start.
        Game::PlayerType::Select(*Game::PlayerType::OfId(3));
        for (Game::PlayerTypeButton* button : buttons)
            button->Start();
        EXPECT_EQ(Lit(), (std::vector<bool>{false, false, true, false, false, false}));
        EXPECT_EQ(Shown(0), "Brute");
        // One click has to store the id, move the light, rewrite both labels and clear the earlier
        // button's selected flag; each of these is checked below.
        buttons[0]->Click();
        EXPECT_EQ(Lit(), (std::vector<bool>{true, false, false, false, false, false}));
        // Index 0 is stored as id 1. The fallback 0 would show that nothing had been stored.
        EXPECT_EQ(Game::Prefs().GetInt(L::kPlayerTypeKey, 0), 1);
        EXPECT_EQ(Shown(0), "Scout");
        EXPECT_EQ(Shown(1), Game::PlayerType::OfId(1)->Summary());
        EXPECT_FALSE(buttons[2]->selected);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(PlayerTypeTest, ALockHoldsItsTypeBackUntilItsWorldHasThreeStarsEverywhere)
{
    const Raised raised = RaisedBy([&] {
        for (Game::PlayerTypeLock* lock : locks)
            lock->Start();
        // Type 1 needs no world; type 4 needs world 6.
        EXPECT_FALSE(lockImages[0]->get_enabled());
        EXPECT_TRUE(clicks[0]->get_enabled());
        EXPECT_EQ(trx::ToUtf8(lockTexts[0]->get_text()), "");
        EXPECT_TRUE(lockImages[3]->get_enabled());
        EXPECT_FALSE(clicks[3]->get_enabled());
        EXPECT_EQ(trx::ToUtf8(lockTexts[3]->get_text()), std::string(L::kPlayerTypeLockPrefix) + L::kWorldNames[6]);
        // All of world 6 but its last level at three stars keeps the lock.
        const auto world = Game::WorldCatalog::ByNumber(6);
        // Eight of the world's nine levels reach the three-star score, so the lock is tested one
        // level short of opening.
        for (int32_t n = 1; n <= 8; ++n)
            world->GetLevel(n)->RaiseBestScore(Game::LevelRecord::ThreeStarScore(6));
        // Start is called again to judge the lock anew. Enabling the button first shows that this
        // call turned it off, not the Start at the top of the case.
        clicks[3]->set_enabled(true);
        locks[3]->Start();
        EXPECT_FALSE(clicks[3]->get_enabled());
        world->GetLevel(9)->RaiseBestScore(Game::LevelRecord::ThreeStarScore(6));
        // Enabled by hand again, so this checks that an open lock leaves the button alone; the
        // lock's image going off shows that Start saw the ninth level.
        clicks[3]->set_enabled(true);
        locks[3]->Start();
        EXPECT_TRUE(clicks[3]->get_enabled());
        EXPECT_FALSE(lockImages[3]->get_enabled());
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

// ---- the ghost option and the name entry's keys ---------------------------------------------

TEST_F(WidgetTest, TheGhostOptionIsOfferedOnlyForACourseWithAGhost)
{
    LogCapture log;
    const auto make = [&](const char* name) {
        NorvaEngine::GameObject* holder = NewGameObject(name);
        NorvaUI::Toggle* toggle = Add<NorvaUI::Toggle>(holder);
        // Switched off beforehand, so that the true value seen later must come from GhostToggle's
        // Start.
        toggle->set_isOn(false);
        return Add<Game::GhostToggle>(holder);
    };
    Game::GhostToggle* without = make("Without");
    Game::GhostToggle* with = nullptr;
    const Raised raised = RaisedBy([&] {
        // The level is started before the save and before either toggle starts, since whether a
        // ghost exists is a question about the current course.
        Game::SceneLoader::StartLevel(Game::WorldCatalog::ByNumber(4)->GetLevel(1), Game::kModeLevel);
        without->Start();
        // Saved between the two starts: the first toggle finds no ghost and is removed, the second
        // finds this one and stays.
        Game::GhostStore::SaveIfBetter("0^0,0,0^0,0,0;", 20.0f);
        with = make("With");
        with->Start();
        EXPECT_TRUE(with->ToggleValue());
        with->SetToggle(false);
        // Called by hand after SetToggle; it carries the control's state into the stored option,
        // which is then read as off.
        with->OnToggleChanged();
        EXPECT_FALSE(Game::OptionFlags::Get(Game::GameOption::Ghost));
    });
    ASSERT_EQ(raised.className, "(nothing)") << raised.message;
    RunDelayedCalls();
    EXPECT_FALSE(NorvaEngine::Object::op_Implicit(without));
    EXPECT_TRUE(NorvaEngine::Object::op_Implicit(with));
    EXPECT_TRUE(log.Contains("has no ghost yet"));
}

class KeyRouterTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        NorvaEngine::GameObject* root = NewGameObject("Name");
        entry = Add<Game::PlayerNameEntry>(root);
        for (int32_t i = 0; i < 3; ++i)
        {
            NorvaEngine::GameObject* slot = Child("Slot", root);
            // Slot and marker alternate, each adding one text, so the letters are texts 0, 2 and 4
            // and the markers 1, 3 and 5. Slots relies on this order.
            Labelled<Game::NameSlotLabel>(slot)->index = i;
            Labelled<Game::NameCursorMarker>(Child("Marker", root))->index = i;
        }
        router = Add<Game::KeyRouter>(Child("Keys", root));
    }
    std::string Slots() { return Shown(0) + Shown(2) + Shown(4); }

    Game::PlayerNameEntry* entry = nullptr;
    Game::KeyRouter* router = nullptr;
};

TEST_F(KeyRouterTest, KeysTypeIntoTheEntryTheEraseKeyErasesAndAnEmptyKeyIsAnError)
{
    // The entry has not started, so the router is not yet connected to it and a key press raises.
    // After entry->Start the entry's input is this router.
    const Raised before = RaisedBy([&] { router->Press(trx::String::FromUtf8("Q")); });
    EXPECT_EQ(before.className, "System.NullReferenceException");
    const Raised raised = RaisedBy([&] {
        Game::SceneLoader::StartLevel(Game::WorldCatalog::ByNumber(4)->GetLevel(1), Game::kModeLevel);
        entry->Start();
        EXPECT_EQ(entry->input, router);
        EXPECT_EQ(Slots(), "AAA");
        // A key types only its first character: "QR" enters Q and moves on, so S lands in the
        // second slot and the third keeps its A.
        router->Press(trx::String::FromUtf8("QR"));
        router->Press(trx::String::FromUtf8("S"));
        EXPECT_EQ(Game::PlayerNameEntry::GetName(), "QSA");
        // After two letters the cursor is on the third slot, index 2. Erasing puts a dash there
        // and steps back to index 1, leaving Q and S as they were.
        router->Press(trx::String::FromUtf8(L::kKeyRouterSpecialKey));
        EXPECT_EQ(Game::PlayerNameEntry::GetName(), "QS-");
        EXPECT_EQ(entry->cursor, 1);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    // The router reads the key's first character, which an empty string does not have; a null
    // string fails earlier, with a different exception.
    EXPECT_EQ(RaisedBy([&] { router->Press(trx::String::FromUtf8("")); }).className, "System.IndexOutOfRangeException");
    EXPECT_EQ(RaisedBy([&] { router->Press(nullptr); }).className, "System.NullReferenceException");
}

TEST_F(KeyRouterTest, RefreshingTheNameViewsReloadsTheEntryFromTheStoredName)
{
    const Raised raised = RaisedBy([&] {
        Game::SceneLoader::StartLevel(Game::WorldCatalog::ByNumber(4)->GetLevel(1), Game::kModeLevel);
        entry->LoadFromPrefs();
        // SetName changes the stored name alone. The slots go on showing AAA until
        // RefreshNameViews makes the entry load it again.
        Game::PlayerNameEntry::SetName("XYZ");
        EXPECT_EQ(Slots(), "AAA");
        Game::BoardSubmitButton::RefreshNameViews();
        EXPECT_EQ(Slots(), "XYZ");
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}
} // namespace
