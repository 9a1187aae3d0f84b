/*
 * Feeds hand-made platform events into the touch table and checks the records that publication
 * hands out. A test sends events through the fixture, calls PublishTouches once for each frame it
 * imitates, then reads the records back. The fixture keeps its own list of live touches, since an
 * event carries the full set beside the changed touch and a touch absent from that set is
 * cancelled as stale. Slots, host services and view policies are shared by the whole process, so
 * what a test changes has to be put back before the next one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/shell/TouchTable.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Tests/common/LogCapture.h"

namespace
{
constexpr int32_t kScreenWidth = 320;
constexpr int32_t kScreenHeight = 480;

// No input manager is loaded here, so publication touches only the tables.
class TouchTableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Read before InitScreenManager, because afterwards nothing tells whether a manager was
        // there already. TearDown releases only one that this test brought in.
        m_OwnsScreen = GetScreenManagerPtr() == nullptr;
        InitScreenManager();
        // The cast is unchecked, so the manager installed must really be the iPhone one.
        static_cast<ScreenManagerIPhone&>(GetScreenManager()).SetScreenSize(kScreenWidth, kScreenHeight, 1);
        SetTouchHostServices(nullptr);
        InitPlatformInput();
    }
    void TearDown() override
    {
        // Tests may end with touches still down, as the one that fills the table does; they must
        // not occupy slots in the next test.
        ResetTouchSlots();
        SetTouchHostServices(nullptr);
        if (m_OwnsScreen)
            ReleaseScreenManager();
    }

    static PlatformTouch Make(PlatformTouchHandle touch, int32_t phase, Vector2f at, Vector2f from, double time)
    {
        // Zeroed first, so type, view and majorRadius stay zero unless the caller sets them
        // afterwards.
        PlatformTouch t = {};
        t.touch = touch;
        t.phase = phase;
        t.tapCount = 1;
        t.timestamp = time;
        t.location = at;
        t.previousLocation = from;
        t.force = 0.5f;
        t.maximumPossibleForce = 6.0f;
        return t;
    }

    // One event with one changed touch; the event's full set is every live touch.
    void Event(PlatformTouchHandle touch, int32_t phase, Vector2f at, Vector2f from, double time, PlatformViewHandle view = 0)
    {
        PlatformTouch t = Make(touch, phase, at, from, time);
        t.view = view;
        // The touch joins the live list before processing and leaves it only after, so that even
        // its ended event still lists it and it is not taken for stale.
        if (std::find(m_Live.begin(), m_Live.end(), touch) == m_Live.end())
            m_Live.push_back(touch);
        ProcessTouches(&t, 1, m_Live.data(), m_Live.size());
        if (phase == kTouchEnded || phase == kTouchCancelled)
            m_Live.erase(std::remove(m_Live.begin(), m_Live.end(), touch), m_Live.end());
    }

    static std::vector<NorvaEngine::Touch> Published()
    {
        std::vector<NorvaEngine::Touch> records(GetTouchSlotCount());
        // EXPECT and not ASSERT: a fatal assertion returns from its function without a value,
        // which this return type does not allow.
        for (uint32_t i = 0; i < records.size(); ++i)
            EXPECT_TRUE(GetTouchRecord(i, records[i]));
        return records;
    }

    // Handles sent as each event's full set. Tests clear it to make earlier touches vanish without
    // an ended event.
    std::vector<PlatformTouchHandle> m_Live;
    bool m_OwnsScreen = false;
};
}

TEST_F(TouchTableTest, TapBetweenFramesIsPublishedAsBeganThenEndedThenGone)
{
    Event(7, kTouchBegan, Vector2f(10, 20), Vector2f(10, 20), 1.0);
    // Both events come before any publication, so the end has to wait a frame; otherwise the
    // engine would miss the tap's beginning.
    Event(7, kTouchEnded, Vector2f(10, 20), Vector2f(10, 20), 1.05);

    PublishTouches();
    std::vector<NorvaEngine::Touch> records = Published();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].phase, kTouchBegan);
    EXPECT_EQ(records[0].tapCount, 1);
    EXPECT_EQ(records[0].fingerId, 0);
    EXPECT_EQ(CountActiveTouches(), 1u);

    PublishTouches();
    records = Published();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].phase, kTouchEnded);
    EXPECT_EQ(records[0].positionDelta, Vector2f());
    // An ended touch still has a record in this frame but no longer counts as active.
    EXPECT_EQ(CountActiveTouches(), 0u);

    PublishTouches();
    EXPECT_EQ(GetTouchSlotCount(), 0u);
    NorvaEngine::Touch unused;
    EXPECT_FALSE(GetTouchRecord(0, unused));
}

TEST_F(TouchTableTest, MovesWithinOneFrameSumAndStationaryNeverOverridesAMove)
{
    Event(1, kTouchBegan, Vector2f(0, 0), Vector2f(0, 0), 1.0);
    PublishTouches();

    // The two moves add up: (5, 0) and then (3, 4) make (8, 4), published as (8, -4) once y is
    // turned over.
    Event(1, kTouchMoved, Vector2f(5, 0), Vector2f(0, 0), 1.1);
    Event(1, kTouchMoved, Vector2f(8, 4), Vector2f(5, 0), 1.2);
    Event(1, kTouchStationary, Vector2f(8, 4), Vector2f(8, 4), 1.25);
    PublishTouches();
    std::vector<NorvaEngine::Touch> records = Published();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].phase, kTouchMoved);
    // Screen y grows upwards.
    EXPECT_EQ(records[0].positionDelta, Vector2f(8, -4));
    // Measured from the event at 1.0, published in the frame before, to the last one at 1.25.
    EXPECT_NEAR(records[0].timeDelta, 0.25f, 1e-6f);
    // The position counts y from the bottom, 480 - 4 = 476, while the raw position keeps the
    // view's own top-left origin.
    EXPECT_EQ(records[0].position, Vector2f(8, 476));
    EXPECT_EQ(records[0].rawPosition, Vector2f(8, 4));

    // No event: stationary, delta cleared, time delta kept.
    PublishTouches();
    records = Published();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].phase, kTouchStationary);
    EXPECT_EQ(records[0].positionDelta, Vector2f());
    EXPECT_NEAR(records[0].timeDelta, 0.25f, 1e-6f);

    // Moved then ended in one frame: published once as ended, with the moved distance.
    Event(1, kTouchMoved, Vector2f(10, 4), Vector2f(8, 4), 1.3);
    Event(1, kTouchEnded, Vector2f(10, 4), Vector2f(10, 4), 1.35);
    PublishTouches();
    records = Published();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].phase, kTouchEnded);
    // The move brings 10 - 8 = 2 points and the end adds none, its location being its previous
    // one.
    EXPECT_EQ(records[0].positionDelta, Vector2f(2, 0));
    PublishTouches();
    EXPECT_EQ(GetTouchSlotCount(), 0u);
}

TEST_F(TouchTableTest, FingerIdentifiersAreSlotIndices)
{
    Event(1, kTouchBegan, Vector2f(1, 1), Vector2f(1, 1), 1.0);
    Event(2, kTouchBegan, Vector2f(2, 2), Vector2f(2, 2), 1.0);
    Event(3, kTouchBegan, Vector2f(3, 3), Vector2f(3, 3), 1.0);
    PublishTouches();
    Event(2, kTouchEnded, Vector2f(2, 2), Vector2f(2, 2), 1.1);
    // The first publication reports the end and the second frees the slot, so only then is the
    // middle touch gone.
    PublishTouches();
    PublishTouches();
    const std::vector<NorvaEngine::Touch> records = Published();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].fingerId, 0);
    // Records are packed but identifiers are not: the second record still carries slot 2, and
    // record index 2 does not exist.
    EXPECT_EQ(records[1].fingerId, 2);
    NorvaEngine::Touch unused;
    EXPECT_FALSE(GetTouchRecord(2, unused));
}

TEST_F(TouchTableTest, TheHundredTwentyNinthTouchIsRefused)
{
    for (PlatformTouchHandle t = 1; t <= kTouchSlotCount; ++t)
        Event(t, kTouchBegan, Vector2f(1, 1), Vector2f(1, 1), 1.0);
    {
        LogCapture log;
        Event(999, kTouchBegan, Vector2f(1, 1), Vector2f(1, 1), 1.0);
        EXPECT_EQ(log.Count("Out of free touches!"), 1u);
        // The refused touch and all the earlier ones are in the event's set, so running out of
        // slots must cancel none of them.
        EXPECT_FALSE(log.Contains("Stale touch detected!"));
    }
    PublishTouches();
    EXPECT_EQ(GetTouchSlotCount(), kTouchSlotCount);
    EXPECT_EQ(CountActiveTouches(), kTouchSlotCount);
}

TEST_F(TouchTableTest, TouchMissingFromTheEventIsCancelledAsStale)
{
    Event(1, kTouchBegan, Vector2f(1, 1), Vector2f(1, 1), 1.0);
    PublishTouches();
    // The next event then lists touch 2 alone, as if touch 1 had ended without a word from the
    // platform.
    m_Live.clear();
    {
        LogCapture log;
        Event(2, kTouchBegan, Vector2f(2, 2), Vector2f(2, 2), 1.1);
        EXPECT_EQ(log.Count("Stale touch detected!"), 1u);
    }
    PublishTouches();
    const std::vector<NorvaEngine::Touch> records = Published();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].phase, kTouchCancelled);
    EXPECT_EQ(records[1].phase, kTouchBegan);
    // The cancelled touch was published for one frame; its slot goes now and the live touch
    // remains.
    PublishTouches();
    EXPECT_EQ(GetTouchSlotCount(), 1u);
}

TEST_F(TouchTableTest, PointsConvertToScreenPixelsFromTheBottomLeft)
{
    // With no host services a point is one pixel, so only y changes: the view's top, 0, becomes
    // 480.
    EXPECT_EQ(ViewPointToScreenPixels(Vector2f(0, 0), 0), Vector2f(0, kScreenHeight));
    EXPECT_EQ(ViewPointToScreenPixels(Vector2f(kScreenWidth, kScreenHeight), 0), Vector2f(kScreenWidth, 0));

    // A view of 160 x 240 points on the 320 x 480 pixel screen.
    TouchHostServices services = {};
    services.getViewBoundsSize = [](PlatformViewHandle) { return Vector2f(160, 240); };
    SetTouchHostServices(&services);
    EXPECT_EQ(ViewPointToScreenPixels(Vector2f(0, 0), 5), Vector2f(0, 480));
    EXPECT_EQ(ViewPointToScreenPixels(Vector2f(160, 240), 5), Vector2f(320, 0));
    // Both axes scale by 2: x is 40 * 2 = 80, and y is 480 - 60 * 2 = 360.
    EXPECT_EQ(ViewPointToScreenPixels(Vector2f(40, 60), 5), Vector2f(80, 360));

    // An empty view gives no NaN.
    services.getViewBoundsSize = [](PlatformViewHandle) { return Vector2f(0, 0); };
    SetTouchHostServices(&services);
    EXPECT_EQ(ViewPointToScreenPixels(Vector2f(3, 3), 5), Vector2f(0, 480));
}

TEST_F(TouchTableTest, ViewPoliciesIgnoreOrRebaseTouches)
{
    constexpr PlatformViewHandle kMain = 100, kToolbar = 200, kOverlay = 300;
    TouchHostServices services = {};
    services.getMainView = [] { return kMain; };
    services.getViewBoundsSize = [](PlatformViewHandle view) { return view == kMain ? Vector2f(320, 480) : Vector2f(32, 48); };
    // The overlay sits at (100, 100) inside the main view.
    services.convertPoint = [](Vector2f point, PlatformViewHandle, PlatformViewHandle) { return point + Vector2f(100, 100); };
    SetTouchHostServices(&services);

    SetViewTouchPolicy(kToolbar, 0);
    SetViewTouchPolicy(kOverlay, 1);
    Event(1, kTouchBegan, Vector2f(5, 5), Vector2f(5, 5), 1.0, kToolbar);
    // The ignored toolbar touch never ends, so it is removed by hand from the set that the next
    // event carries.
    m_Live.clear();
    Event(2, kTouchBegan, Vector2f(10, 20), Vector2f(10, 20), 1.0, kOverlay);
    PublishTouches();
    std::vector<NorvaEngine::Touch> records = Published();
    ASSERT_EQ(records.size(), 1u);
    // Policy 1 moves the point into the main view, (10, 20) + (100, 100) = (110, 120), and y then
    // becomes 480 - 120 = 360.
    EXPECT_EQ(records[0].position, Vector2f(110, 360));
    EXPECT_EQ(records[0].rawPosition, Vector2f(110, 120));

    // The default policy takes the touch in its own view's coordinates.
    SetViewTouchPolicy(kOverlay, 2);
    Event(3, kTouchBegan, Vector2f(16, 24), Vector2f(16, 24), 1.1, kOverlay);
    PublishTouches();
    records = Published();
    ASSERT_EQ(records.size(), 2u);
    // The overlay is 32 x 48 points, so its own coordinates scale by 10: x is 160 and y is 480 -
    // 240 = 240.
    EXPECT_EQ(records[1].position, Vector2f(160, 240));
    // Policies are not reset by TearDown, so the toolbar goes back to the default here; the
    // overlay already has it.
    SetViewTouchPolicy(kToolbar, 2);
}

TEST_F(TouchTableTest, StylusTouchesReportTheirPressure)
{
    // Built without Event, which has no way to set the type or the radius.
    PlatformTouch stylus = Make(1, kTouchBegan, Vector2f(1, 1), Vector2f(1, 1), 1.0);
    stylus.type = kTouchStylus;
    stylus.majorRadius = 4.0f;
    PlatformTouchHandle all[] = {1};
    ProcessTouches(&stylus, 1, all, 1);
    PublishTouches();
    std::vector<NorvaEngine::Touch> records = Published();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, kTouchStylus);
    // The pressure is the platform's force as given, not divided by the maximum of 6.
    EXPECT_EQ(records[0].pressure, 0.5f);
    EXPECT_EQ(records[0].maximumPossiblePressure, 6.0f);
    EXPECT_EQ(records[0].radius, 4.0f);
}
