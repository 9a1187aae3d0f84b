// The round's effects and counts on the scripting host: bursts of one kind
// of item, the per-kind counts and point values, staged targets' order of
// zones, the music's clock while paused, and the switches' indicators.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/audio/Music.h"
#include "Libraries/Game/audio/FrequencyBands.h"
#include "Libraries/Game/fx/Backdrop.h"
#include "Libraries/Game/fx/Groups.h"
#include "Libraries/Game/fx/BlinkTint.h"
#include "Libraries/Game/fx/ScoreEffects.h"
#include "Libraries/Game/fx/UiEffects.h"
#include "Libraries/Game/play/ControlPad.h"
#include "Libraries/Game/play/Pickups.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/UI/Image.h"
#include "Platform/Trevix/Gc.h"
#include "Runtime/Managed/MainThreadReleases.h"
#include "Tests/Libraries/Game/PlayTestSupport.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"
#include "Tests/common/LogCapture.h"

namespace
{
using Game::BurstDetector;

// The music's step is the game's step divided by the time scale, so 0.01 s at half speed counts as
// 0.02 s of music, the same as 0.02 s at full speed.
TEST(MusicClock, AClipsTimeStandsStillWhileTheGameIsPaused)
{
    EXPECT_FLOAT_EQ(Game::MusicSeconds(0.02f, 1.0f), 0.02f);
    EXPECT_FLOAT_EQ(Game::MusicSeconds(0.01f, 0.5f), 0.02f);
    // A time scale of zero has no quotient. The answer must be exactly 0, for a step of zero as
    // well as for a step of 0.02 s, since a NaN or an infinity would spoil any sum it is added to.
    EXPECT_EQ(Game::MusicSeconds(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(Game::MusicSeconds(0.02f, 0.0f), 0.0f);
}

// The clock starts stopped in every case, and is left stopped.
class EffectsTest : public PlayTest
{
protected:
    // The base set-up runs first, so the clock is stopped after whatever that set-up does and each
    // case begins from the same state.
    void SetUp() override
    {
        PlayTest::SetUp();
        Game::GameClock::SetClockRunning(false);
    }
    // The running flag is set through a static call and not on an object of the fixture, so a case
    // that starts the clock would pass that on to the next one. It is stopped here while the base
    // fixture still stands.
    void TearDown() override
    {
        Game::GameClock::SetClockRunning(false);
        PlayTest::TearDown();
    }
};

// Registration times in order -> whether each one fires.
struct BurstCase
{
    // Printed with the item's index when an expectation fails, since all rows run through the same
    // loop.
    const char* name;
    int32_t count;
    // In seconds, and exclusive: the first and last items of a burst must lie less than this
    // apart.
    float window;
    std::vector<float> times;
    // Runs parallel to times. The loop is bounded by times alone and indexes this list unchecked,
    // so both must have the same length in each row.
    std::vector<bool> fires;
};

TEST_F(EffectsTest, ABurstDetectorFiresOnCountWithinItsWindowThenRestsTenSeconds)
{
    // In the third row the items at 0, 2 and 4 s span 4 s and stay silent, while those at 2, 4 and
    // 4.5 s span 2.5 s and fire. In the last row the burst at 2 s starts a rest that ends at 12 s.
    // The item at exactly 12 s has to count, or 13 s would see only two items and not fire.
    const BurstCase table[] = {
        {"two kind-3 items 8.9 s apart", 2, 9.0f, {0.0f, 8.9f}, {false, true}},
        {"two kind-3 items 9 s apart", 2, 9.0f, {0.0f, 9.0f}, {false, false}},
        {"the window slides over the latest items", 3, 3.0f, {0.0f, 2.0f, 4.0f, 4.5f}, {false, false, false, true}},
        // Dropped while resting, the next burst needs fresh items: the
        // one at 12 s still counts, the one at 5 s does not.
        {"items in the rest are dropped", 3, 3.0f, {0.0f, 1.0f, 2.0f, 5.0f, 12.0f, 12.5f, 13.0f}, {false, false, true, false, false, false, true}},
    };
    for (const BurstCase& row : table)
    {
        // Each row gets a detector of its own, because the items kept and the rest after a burst
        // would otherwise carry over into the next row.
        BurstDetector* detector = BurstDetector::Create(6, row.count, row.window);
        for (size_t i = 0; i < row.times.size(); ++i)
            EXPECT_EQ(detector->Register(row.times[i]), row.fires[i]) << row.name << ", item " << i;
    }
}

TEST_F(EffectsTest, TheTwoCoinDetectorsCountApart)
{
    BurstDetector* quick = BurstDetector::Create(6, 6, 3.0f);
    BurstDetector* slow = BurstDetector::Create(6, 9, 5.0f);
    std::vector<int32_t> quickFired, longFired;
    for (int32_t i = 0; i < 9; ++i)
    {
        // Items come 0.4 s apart. Six of them span 2.0 s, inside the quick detector's 3 s, so it
        // fires at index 5 and then rests past the end of the loop. Nine span 3.2 s, inside the
        // slow one's 5 s, so that fires at index 8. Had they shared their items or their rest, the
        // first burst would have silenced the second.
        const float t = 0.4f * float(i);
        if (quick->Register(t))
            quickFired.push_back(i);
        if (slow->Register(t))
            longFired.push_back(i);
    }
    EXPECT_EQ(quickFired, (std::vector<int32_t>{5}));
    EXPECT_EQ(longFired, (std::vector<int32_t>{8}));
}

TEST_F(EffectsTest, CountsAndPointValuesArePerKindAndTheFirstValueStays)
{
    NorvaEngine::GameObject* holder = NewGameObject("Stats");
    // Counting kind 6 reports to the watcher, and without one AddCount raises, as the next case
    // shows. It therefore has to be on the holder before the counting starts.
    Add<Game::BurstWatcher>(holder);
    Game::PlayStatsStore* stats = Add<Game::PlayStatsStore>(holder);
    const Raised raised = RaisedBy([&] {
        EXPECT_EQ(stats->GetCoins(), 0);
        // The key is looked for after the first read of the coins: an untouched count reads as 0
        // and has its entry in the preferences from then on.
        EXPECT_TRUE(Game::Prefs().HasKey(GameLiterals::kCoinsKey));
        // This total is reached through a static call and not through the component, so it may
        // already hold something. The case compares against this reading and not against a fixed
        // number.
        const int32_t before = Game::PlayStatsStore::KindSixTotal().Get();
        stats->AddCount(6, 3);
        stats->AddCount(0, 2);
        EXPECT_EQ(Game::PlayStatsStore::KindSixTotal().Get(), before + 3);
        // Two items of kind 0 are counted by now, but a kind without a point value is worth
        // nothing.
        EXPECT_EQ(stats->GetPoints(0), 0);
        stats->SetPointValue(0, 20);
        // The second value for the same kind is ignored: 2 items at 20 make 40 points, where 99
        // would have made 198. The value also applies to items counted before it was set.
        stats->SetPointValue(0, 99);
        EXPECT_EQ(stats->GetPoints(0), 40);
        EXPECT_TRUE(stats->HasCount(6));
        // Asking about a kind that was never counted answers false and 0 and does not raise.
        EXPECT_FALSE(stats->HasCount(1));
        EXPECT_EQ(stats->GetCount(1), 0);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(EffectsTest, WithoutABurstWatcherTheCountStaysAndTheErrorSaysSo)
{
    // The holder deliberately gets no BurstWatcher here.
    Game::PlayStatsStore* stats = Add<Game::PlayStatsStore>(NewGameObject("Stats"));
    const int32_t before = Game::PlayStatsStore::KindSixTotal().Get();
    const Raised raised = RaisedBy([&] { stats->AddCount(6, 1); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    // This pins the order inside AddCount: the component's own count is raised first, then the
    // watcher is needed, and the running total comes after that. The exception therefore leaves
    // the count at 1 and the total as it was.
    EXPECT_EQ(stats->GetCount(6), 1);
    EXPECT_EQ(Game::PlayStatsStore::KindSixTotal().Get(), before);
}

TEST_F(EffectsTest, AStagedTargetAdvancesOnlyInOrderAndCompletesOnce)
{
    // Held through the base type, since the stages belong to StagedTarget and StagedCollectible is
    // one concrete kind of it.
    Game::StagedTarget* target = Add<Game::StagedCollectible>(NewGameObject("Target"));
    // zone entered -> stage afterwards (completion, with the clock stopped,
    // spends the target without scoring).
    const struct
    {
        int32_t zone;
        int32_t stage;
        // Zone 1 entered again changes nothing, and zone 3 at stage 1 is out of turn and ignored.
        // Zone 2 moves on to stage 2. Zone 3 then completes the target but leaves the stage number
        // at 2, so completion has to be read from the flag and not from the stage. Entering zone 1
        // afterwards changes neither.
        bool completed;
    } steps[] = {{1, 1, false}, {1, 1, false}, {3, 1, false}, {2, 2, false}, {1, 2, false}, {3, 2, true}, {1, 2, true}};
    const Raised raised = RaisedBy([&] {
        for (const auto& step : steps)
        {
            target->Advance(step.zone);
            EXPECT_EQ(target->stage, step.stage) << "zone " << step.zone;
            EXPECT_EQ(target->completed, step.completed) << "zone " << step.zone;
        }
        // The reset clears the stage and the flag together; a target left completed would ignore
        // every zone.
        target->ResetTarget();
        EXPECT_EQ(target->stage, 0);
        EXPECT_FALSE(target->completed);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(EffectsTest, AStageZoneWithoutATargetIsMarkedAndRaises)
{
    NorvaEngine::GameObject* zone = NewGameObject("Zone");
    Game::StageTrigger* trigger = Add<Game::StageTrigger>(zone);
    // Start is called by hand on a zone with no target above it or on it, which is the state the
    // error is for.
    const Raised raised = RaisedBy([&] { trigger->Start(); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    // The name is changed before the exception leaves Start, so the stray object can be found by
    // its name even though the call failed.
    EXPECT_EQ(trx::ToUtf8(zone->get_name()), std::string(GameLiterals::kStrayStageTriggerPrefix) + "Zone");
}

TEST_F(EffectsTest, IndicatorsOfAllSwitchesLightWhileAnyIsSelected)
{
    std::vector<Game::SwitchButton*> switches;
    std::vector<NorvaUI::UIImage*> lights;
    // Two different switch classes are used to show that the indicators follow the whole set of
    // switches and not their own switch or its class.
    for (const char* name : {"A", "C"})
    {
        NorvaEngine::GameObject* owner = NewGameObject(name);
        // The cast gives both branches of the conditional the common base pointer; two unrelated
        // derived pointers would not compile.
        switches.push_back(name[0] == 'A' ? static_cast<Game::SwitchButton*>(Add<Game::SwitchA>(owner)) : Add<Game::SwitchC>(owner));
        Add<NorvaUI::UIImage>(owner);
        NorvaEngine::GameObject* indicator = NewGameObject("Indicator");
        // The indicator hangs below its switch, with an image of its own that is separate from the
        // one on the switch.
        indicator->get_transform()->SetParent(owner->get_transform());
        lights.push_back(Add<NorvaUI::UIImage>(indicator));
        Game::SwitchIndicator* light = Add<Game::SwitchIndicator>(indicator);
        // The off colour is set well away from full brightness, so the red channel alone tells lit
        // (1.0) from unlit (0.25).
        light->offColor = NorvaEngine::Color{0.25f, 0.25f, 0.25f, 1.0f};
    }
    const Raised raised = RaisedBy([&] {
        // Only switch C is selected, yet the light below switch A has to come on as well. The
        // lights are compared after UpdateAll, which has to follow each change of selection.
        switches[1]->Select();
        Game::SwitchIndicatorUpdater::UpdateAll();
        for (NorvaUI::UIImage* image : lights)
            EXPECT_EQ(image->get_color().r, 1.0f);
        switches[1]->Deselect();
        Game::SwitchIndicatorUpdater::UpdateAll();
        for (NorvaUI::UIImage* image : lights)
            EXPECT_EQ(image->get_color().r, 0.25f);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}
TEST_F(EffectsTest, ThePadsBlinkTakesTheSwitchColourAndLeavesItWhiteWhenStopped)
{
    NorvaEngine::GameObject* owner = NewGameObject("Switch");
    NorvaUI::UIImage* image = Add<NorvaUI::UIImage>(owner);
    const NorvaEngine::Color red{1.0f, 0.0f, 0.0f, 1.0f};
    // The image must be red before the blink starts, because Start takes the image's colour as the
    // blink's on colour. Green is the channel watched below: 0 in red and 1 in white.
    image->set_color(red);
    const Raised raised = RaisedBy([&] {
        Game::ControlPad::AddBlink(owner);
        Game::GraphicBlinkTint* tint = NorvaEngine::GetComponent<Game::GraphicBlinkTint>(owner);
        // Inside the lambda a failed assertion leaves only the lambda, so the lines after RaisedBy
        // still run.
        ASSERT_NE(tint, nullptr);
        EXPECT_EQ(tint->onTime, 0.4f);
        EXPECT_EQ(tint->offTime, 0.4f);
        tint->Start();
        EXPECT_EQ(tint->onColor.g, 0.0f);
        // The off half of the blink shows white, not a darkened or transparent switch colour.
        tint->SetState(false);
        EXPECT_EQ(image->get_color().g, 1.0f);
        tint->SetState(true);
        EXPECT_EQ(image->get_color().g, 0.0f);
        // The line before has just put the image back to red, so the white read next can only come
        // from removing the blink.
        Game::ControlPad::RemoveBlink(owner);
        EXPECT_EQ(image->get_color().g, 1.0f);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    // The stopped blink's record goes with its collected handle.
    RunDelayedCalls();
    // The order matters: the collection finds the dead handles, their finalizers queue the native
    // releases, and only then can the queue be run. Running it earlier would find nothing from
    // these handles.
    trx::CollectGarbage();
    trx::WaitForPendingFinalizers();
    RunQueuedNativeReleases();
    Game::TextBlinkTint* lonely = Add<Game::TextBlinkTint>(NewGameObject("NoText"));
    // A blink for text on an object without any text raises when it starts, so the missing
    // component shows at once.
    EXPECT_EQ(RaisedBy([&] { lonely->Start(); }).className, "NorvaEngine.NorvaException");
}
TEST(SpectrumBand, BandsCoverTheirShareOfTheSpectrumAndClampAtItsEnd)
{
    // center, width, n -> first, end (end excluded).
    const struct
    {
        float center, width;
        int32_t n, first, end;
    } table[] = {{0.5f, 0.25f, 64, 0, 16}, {0.5f, 0.0f, 64, 0, 0}, {1.0f, 0.25f, 32, 16, 24}, {1.0f, 0.9f, 32, 16, 31}, {0.75f, 0.25f, 32, 8, 16}};
    for (const auto& row : table)
    {
        // No row expects -1, so an output that BandOf leaves unwritten fails the comparison.
        int32_t first = -1, end = -1;
        Game::SpectrumBandEvent::BandOf(row.center, row.width, row.n, first, end);
        EXPECT_EQ(first, row.first) << row.center << " " << row.width << " " << row.n;
        EXPECT_EQ(end, row.end) << row.center << " " << row.width << " " << row.n;
    }
}

TEST_F(EffectsTest, AFlashTintLightsItsImageAndRestsInItsStartColour)
{
    NorvaEngine::GameObject* holder = NewGameObject("Flash");
    auto* image = Add<NorvaUI::UIImage>(holder);
    auto* flash = Add<Game::FlashTint>(holder);
    const Raised raised = RaisedBy([&] {
        // The colour has to be set before Start, which remembers it as the colour to rest in. Red
        // makes the green channel the one that changes.
        image->set_color(NorvaEngine::Color{1.0f, 0.0f, 0.0f, 1.0f});
        flash->Start();
        flash->TurnOn();
        EXPECT_TRUE(flash->get_IsOn());
        EXPECT_EQ(image->get_color().g, 1.0f);
        // Turning off goes back to the remembered red, with green at 0 and red still at 1, and not
        // to black or to a fixed colour.
        flash->SetState(false);
        EXPECT_FALSE(flash->get_IsOn());
        EXPECT_EQ(image->get_color().g, 0.0f);
        EXPECT_EQ(image->get_color().r, 1.0f);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    // Without its image a flash marks its object and raises.
    auto* lonely = Add<Game::FlashTint>(NewGameObject("Lonely"));
    // SetState alone is enough to raise here; Start has not been called on this flash.
    EXPECT_EQ(RaisedBy([&] { lonely->SetState(true); }).className, "NorvaEngine.NorvaException");
    // The object's name is changed before the exception leaves, so it no longer reads as it was
    // created.
    EXPECT_NE(trx::ToUtf8(lonely->get_gameObject()->get_name()), "Lonely");
}

TEST_F(EffectsTest, ABandAveragesUnderItsCurveWithoutItsEndSample)
{
    const Raised raised = RaisedBy([&] {
        // Each sample holds its index plus one, which makes an average reveal which samples went
        // into it: 1 to 3 give 3.0, while taking in the end sample 4 would give 3.5.
        auto* data = trx::Array<float>::New(6);
        for (int32_t i = 0; i < 6; ++i)
            (*data)[i] = float(i + 1);
        auto* keys = trx::Array<NorvaEngine::Keyframe>::New(2);
        (*keys)[0] = NorvaEngine::Keyframe::Make(0.0f, 1.0f);
        (*keys)[1] = NorvaEngine::Keyframe::Make(1.0f, 1.0f);
        // The curve is made in two steps: New allocates the object and Construct gives it its
        // keys.
        auto* flat = trx::New<NorvaEngine::AnimationCurve>();
        flat->Construct(keys);
        // Samples 1..3 (values 2, 3, 4) under a flat weight of 1.
        EXPECT_FLOAT_EQ(Game::SpectrumBandEvent::BandAverage(data, 1, 4, flat), 3.0f);
        // An empty band, and on the next line one whose end lies before its start, must answer 0
        // and not divide by a count of zero or less.
        EXPECT_EQ(Game::SpectrumBandEvent::BandAverage(data, 4, 4, flat), 0.0f);
        EXPECT_EQ(Game::SpectrumBandEvent::BandAverage(data, 5, 2, flat), 0.0f);
        // Its native keys go now, not whenever the collector gets to it.
        flat->Finalize();
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    auto* small = trx::Array<float>::New(2);
    // BandAverage does not clamp as BandOf does: an end of 3 on an array of two samples raises the
    // managed index error.
    EXPECT_EQ(RaisedBy([&] { Game::SpectrumBandEvent::BandAverage(small, 0, 3, trx::New<NorvaEngine::AnimationCurve>()); }).className,
              "System.IndexOutOfRangeException");
}

// The bands read the reader that started last: each started one takes over,
// whichever the scene's search would find first, and a destroyed one
// answers nothing.
TEST_F(EffectsTest, TheSpectrumReaderIsTheOneThatStartedLast)
{
    Game::SpectrumReader* first = Add<Game::SpectrumReader>(NewGameObject("FirstReader"));
    Game::SpectrumReader* second = Add<Game::SpectrumReader>(NewGameObject("SecondReader"));
    first->Start();
    second->Start();
    EXPECT_TRUE(Game::SpectrumReader::Instance() == second);
    // Starting the first reader a second time makes it the current one again, so the order of the
    // Start calls decides and not the order in which the readers were added.
    first->Start();
    EXPECT_TRUE(Game::SpectrumReader::Instance() == first);
    // Destroyed at once, so the answer can be checked without running the delayed calls. The check
    // goes through the engine's own conversion to bool, which is false for a destroyed object even
    // where a reference to it remains.
    NorvaEngine::Object::DestroyImmediate(first->get_gameObject());
    EXPECT_FALSE(NorvaEngine::Object::op_Implicit(Game::SpectrumReader::Instance()));
}

TEST_F(EffectsTest, ShakersEaseTowardsTheirTargetAndTheNoiseSwitchesOffBelowAHalf)
{
    // The limit of 0.5 is inclusive, and the noise switch has the last word: with it off, even
    // full strength uses no noise.
    EXPECT_FALSE(Game::ShakeGains::UsesNoise(true, 0.49f));
    EXPECT_TRUE(Game::ShakeGains::UsesNoise(true, 0.5f));
    EXPECT_FALSE(Game::ShakeGains::UsesNoise(false, 1.0f));
    NorvaEngine::GameObject* owner = NewGameObject("Shaken");
    Game::ScaleShaker* scale = Add<Game::ScaleShaker>(owner);
    Game::PositionShaker* position = Add<Game::PositionShaker>(owner);
    scale->target = position->target = owner->get_transform();
    // A step of a whole second or more jumps straight to the target.
    scale->speedA = position->speedA = 1e6f;
    // Noise is turned off so that the targets below are exact numbers.
    scale->useNoise = position->useNoise = false;
    position->amplitudeX = 2.0f;
    const Raised raised = RaisedBy([&] {
        // Both values start well away from where the shakers aim, so reaching the target is a
        // visible change: the scale from 3 to 1, the position from (5, 5, 7) to (1, 0, 0). The x
        // of 1 is the amplitude of 2 times the drive of 0.5.
        owner->get_transform()->set_localScale(NorvaEngine::Vector3{3.0f, 3.0f, 3.0f});
        owner->get_transform()->set_localPosition(NorvaEngine::Vector3{5.0f, 5.0f, 7.0f});
        scale->Drive(0.5f);
        position->Drive(0.5f);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    // The shakers move by the frame's time, so a frame of no length moves nothing and the values
    // are compared only when time has passed.
    if (NorvaEngine::Time::get_deltaTime() > 0.0f)
    {
        EXPECT_FLOAT_EQ(owner->get_transform()->get_localScale().x, 1.0f);
        EXPECT_FLOAT_EQ(owner->get_transform()->get_localPosition().x, 1.0f);
        EXPECT_FLOAT_EQ(owner->get_transform()->get_localPosition().y, 0.0f);
        EXPECT_FLOAT_EQ(owner->get_transform()->get_localPosition().z, 0.0f);
    }
    Game::LensShaker* lens = Add<Game::LensShaker>(owner);
    // The lens shaker has been given nothing to work on, unlike the two above, and raises when
    // driven.
    EXPECT_EQ(RaisedBy([&] { lens->Drive(1.0f); }).className, "System.NullReferenceException");
}

TEST_F(EffectsTest, EffectorsScaleByTheWorldsSpeedAndAnObjectWithoutOneRaises)
{
    // The scalers take their factor from the session's spawn table, so the table has to be in
    // place before Apply runs.
    Game::GameSession::Instance().spawnTable = Game::WorldSpawnTables::ForWorld(4, 1);
    // Read from the table instead of written as a number, so retuning the world does not break the
    // case.
    const float factor = Game::GameSession::Instance().spawnTable->speedFactor;
    // One effector per object: the engine allows no second.
    auto* area = Add<NorvaEngine::AreaEffector2D>(NewGameObject("Pusher"));
    auto* point = Add<NorvaEngine::PointEffector2D>(NewGameObject("Puller"));
    const Raised raised = RaisedBy([&] {
        area->set_forceMagnitude(10.0f);
        // A negative force pulls. Scaling must keep its sign, so -3 becomes -3 times the factor.
        point->set_forceMagnitude(-3.0f);
        Add<Game::WorldSpeedScaler>(area->get_gameObject())->Apply();
        Add<Game::WorldSpeedScaler>(point->get_gameObject())->Apply();
        EXPECT_FLOAT_EQ(area->get_forceMagnitude(), 10.0f * factor);
        EXPECT_FLOAT_EQ(point->get_forceMagnitude(), -3.0f * factor);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    Game::WorldSpeedScaler* bare = Add<Game::WorldSpeedScaler>(NewGameObject("Bare"));
    EXPECT_EQ(RaisedBy([&] { bare->Apply(); }).className, "NorvaEngine.NorvaException");
}
TEST_F(EffectsTest, WithTheMusicOptionOffTheMenuMusicAddsNoSourceAndLeaves)
{
    NorvaEngine::GameObject* owner = NewGameObject("MenuMusic");
    Game::MenuMusicPlayer* player = Add<Game::MenuMusicPlayer>(owner);
    const Raised raised = RaisedBy([&] {
        // The option is set before Start, because Start is where the player decides whether to
        // stay.
        Game::OptionFlags::Set(Game::GameOption::Music, false);
        player->Start();
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    EXPECT_EQ(NorvaEngine::GetComponent<NorvaEngine::AudioSource>(owner), nullptr);
    // Looked up straight after Start without running the delayed calls, so the component has to be
    // gone by the time Start returns, while its object stays.
    EXPECT_EQ(NorvaEngine::GetComponent<Game::MenuMusicPlayer>(owner), nullptr);
}
TEST_F(EffectsTest, AGroupUsesItsTemplatesInTurnAndFeedsThemValuesAlongItsCurve)
{
    std::vector<NorvaEngine::Component*> templates;
    for (const char* name : {"T0", "T1", "T2"})
        templates.push_back(Add<Game::ValueEventRelay>(NewGameObject(name)));
    Game::GroupSpawner* spawner = Add<Game::GroupSpawner>(NewGameObject("Group"));
    const Raised raised = RaisedBy([&] {
        spawner->prefabs = trx::Array<NorvaEngine::Component*>::New(3);
        for (int32_t i = 0; i < 3; ++i)
            (*spawner->prefabs)[i] = templates[size_t(i)];
        // Six picks from three templates go round twice, which shows that the turn wraps to the
        // first one after the last.
        std::string order;
        for (int32_t i = 0; i < 6; ++i)
            order += trx::ToUtf8(spawner->PickTemplate()->get_name());
        EXPECT_EQ(order, "T0T1T2T0T1T2");
        spawner->count = 5;
        spawner->Spawn();
        // Asserted and not only expected, because the next line reads element 4 of the spawned
        // array.
        ASSERT_EQ(spawner->SpawnedCount(), 5);
        EXPECT_EQ((*spawner->spawned)[4]->get_transform()->get_parent(), spawner->get_transform());
        // A curve rising from 0 to 1 over five objects, applied with 2.
        auto* keys = trx::Array<NorvaEngine::Keyframe>::New(2);
        (*keys)[0] = NorvaEngine::Keyframe::Make(0.0f, 0.0f, 1.0f, 1.0f);
        (*keys)[1] = NorvaEngine::Keyframe::Make(1.0f, 1.0f, 1.0f, 1.0f);
        spawner->curve = trx::New<NorvaEngine::AnimationCurve>();
        // Both keys have slopes of 1, which makes the curve a straight line from 0 to 1. Sampled
        // at i / 5 and doubled, index 1 gives 0.2 * 2 = 0.4 and index 4 gives 0.8 * 2 = 1.6, so
        // the end of the curve is not reached.
        spawner->curve->Construct(keys);
        std::vector<float> heard;
        for (int32_t i = 0; i < 5; ++i)
            heard.push_back(spawner->curve->Evaluate(float(i) / 5.0f) * 2.0f);
        EXPECT_NEAR(heard[1], 0.4f, 1e-5f);
        EXPECT_NEAR(heard[4], 1.6f, 1e-5f);
        spawner->Apply(2.0f);
        // The curve's native keys are released only after Apply, the last call here that reads
        // them.
        spawner->curve->Finalize();
        spawner->Clear();
        EXPECT_EQ(spawner->SpawnedCount(), 0);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(EffectsTest, GridAndSpiralPlacesFollowTheirSettings)
{
    Game::GridArranger* grid = Add<Game::GridArranger>(NewGameObject("Grid"));
    Game::RingArranger* ring = Add<Game::RingArranger>(NewGameObject("Ring"));
    // i -> place among 6 with the defaults: columns of three stacked upwards.
    EXPECT_EQ(grid->PlaceOf(0, 6).x, -1.0f);
    // Index 2 is the top of the first column, at y 1, and index 3 opens the second. The two
    // columns stand at x -1 and 0.
    EXPECT_EQ(grid->PlaceOf(0, 6).y, -1.0f);
    EXPECT_EQ(grid->PlaceOf(2, 6).y, 1.0f);
    EXPECT_EQ(grid->PlaceOf(3, 6).x, 0.0f);
    // Above its level the transposition swaps the axes: index 2, which was two steps up at y 1,
    // now lies two steps along at x 1. It stays on for the square cases below.
    grid->transposeLevel = 0.4f;
    EXPECT_EQ(grid->PlaceOf(2, 6).x, 1.0f);
    // The square switch takes the rounded root of the count from a level of 0.5.
    grid->square = true;
    grid->squareLevel = 0.4f;
    // Below a level of 0.5 the lines still hold three, so index 3 of 16 starts a new line at x -1.
    EXPECT_EQ(grid->PlaceOf(3, 16).x, -1.0f);
    grid->squareLevel = 0.5f;
    // The root of 16 gives lines of four. Index 3 is now the last of its line, 3 - 1.5 = 1.5 from
    // the middle.
    EXPECT_EQ(grid->PlaceOf(3, 16).x, 1.5f);
    const NorvaEngine::Vector3 first = ring->PlaceOf(0, 4), second = ring->PlaceOf(1, 4);
    EXPECT_FLOAT_EQ(first.x, 1.0f);
    // The second of four places lies 30 degrees on (0.5235988 radians) and a quarter closer in, at
    // radius 0.75, which makes the ring a spiral.
    EXPECT_NEAR(second.x, 0.75f * std::cos(0.5235988f), 1e-5f);
    EXPECT_NEAR(second.y, 0.75f * std::sin(0.5235988f), 1e-5f);
    // PlaceOf works from its arguments and the settings alone. Update needs more than this grid
    // has been given and raises.
    EXPECT_EQ(RaisedBy([&] { grid->Update(); }).className, "System.NullReferenceException");
}
TEST(CurveMath, ABezierRunsFromItsFirstToItsLastPointAndSumsStartAtZero)
{
    const NorvaEngine::Vector2 p0{1, 2}, p1{5, 9}, p2{-4, 7}, p3{3, -6};
    EXPECT_EQ(Game::CurveMath::CubicBezier(p0, p1, p2, p3, 0.0f).x, 1.0f);
    EXPECT_EQ(Game::CurveMath::CubicBezier(p0, p1, p2, p3, 1.0f).y, -6.0f);
    // At the middle the four points weigh 1, 3, 3 and 1 eighths: (1 + 15 - 12 + 3) / 8 = 0.875.
    EXPECT_FLOAT_EQ(Game::CurveMath::CubicBezier(p0, p1, p2, p3, 0.5f).x, (1.0f + 15.0f - 12.0f + 3.0f) / 8.0f);
    // A null list is allowed with a count of 0 and sums to zero.
    EXPECT_EQ(Game::CurveMath::Sum(nullptr, 0).x, 0.0f);
    const NorvaEngine::Vector2 points[] = {p0, p3};
    EXPECT_EQ(Game::CurveMath::Sum(points, 2).y, -4.0f);
}

TEST_F(EffectsTest, DebrisLeavesItsParentWithATiltBelow170DegreesAndAnEnd)
{
    NorvaEngine::GameObject* parent = NewGameObject("Piece");
    NorvaEngine::GameObject* debris = NewGameObject("Debris");
    debris->get_transform()->SetParent(parent->get_transform());
    Game::DetachAndSpin* spin = Add<Game::DetachAndSpin>(debris);
    const Raised raised = RaisedBy([&] {
        spin->Start();
        EXPECT_EQ(debris->get_transform()->get_parent(), nullptr);
        // The tilt is random, so only its range can be checked. An angle the wrong way round would
        // be read as one near 360 and fail the upper limit.
        const float angle = debris->get_transform()->get_eulerDegrees().z;
        EXPECT_GE(angle, 0.0f);
        EXPECT_LT(angle, 170.0f);
        Game::TimedDestroy* end = NorvaEngine::GetComponent<Game::TimedDestroy>(debris);
        ASSERT_NE(end, nullptr);
        // Start also gives the loose piece its own end after 300 seconds; with its parent gone, it
        // can no longer be destroyed along with that.
        EXPECT_EQ(end->delay, 300.0f);
        Game::LevelOrientation::levelRotation = Game::Euler{0, 0, 90};
        Game::OrientationApplier* turn = Add<Game::OrientationApplier>(parent);
        turn->Apply();
        EXPECT_NEAR(parent->get_transform()->get_eulerDegrees().z, 90.0f, 1e-3f);
        // The level's rotation is static and outlives this case, so the 90 degrees set above are
        // replaced before leaving.
        Game::LevelOrientation::levelRotation = Game::Euler{0, 0, -90};
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}
TEST_F(EffectsTest, StepRotationsTurnByAWholeNonZeroNumberOfStepsAndOldObjectsGo)
{
    const Raised raised = RaisedBy([&] {
        // The turn is random; eight objects make it likely that both possible angles come up.
        for (int32_t i = 0; i < 8; ++i)
        {
            NorvaEngine::GameObject* owner = NewGameObject("Turned");
            Game::RandomStepRotation* turn = Add<Game::RandomStepRotation>(owner);
            // With steps of 120 degrees only one or two steps give a turn that is not zero, hence
            // 120 or 240. Three steps would be a full circle and look unturned.
            turn->stepDegrees = 120;
            turn->Start();
            const int32_t angle = int32_t(std::lround(owner->get_transform()->get_eulerDegrees().z));
            EXPECT_TRUE(angle == 120 || angle == 240) << angle;
        }
        NorvaEngine::GameObject* still = NewGameObject("Still");
        Game::RandomStepRotation* none = Add<Game::RandomStepRotation>(still);
        // With a step of 0 there is no turn to choose. Start must leave the object as it stands
        // and not raise.
        none->stepDegrees = 0;
        none->Start();
        EXPECT_EQ(still->get_transform()->get_eulerDegrees().z, 0.0f);
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    NorvaEngine::GameObject* old = NewGameObject("Old");
    Game::TimedSelfDestroy* timer = Add<Game::TimedSelfDestroy>(old);
    timer->Start();
    timer->DestroyIfOlder(2.0f);
    RunDelayedCalls();
    // The delayed calls have been run first, since a destruction merely waiting for the end of the
    // frame would otherwise go unnoticed here.
    EXPECT_TRUE(NorvaEngine::Object::op_Implicit(old));
    // Moving the start back by 3 seconds ages the object past the limit of 2 without waiting.
    timer->startTime -= 3.0f;
    timer->DestroyIfOlder(2.0f);
    RunDelayedCalls();
    EXPECT_FALSE(NorvaEngine::Object::op_Implicit(old));
}
} // namespace
