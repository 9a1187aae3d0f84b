#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/shell/TouchTable.h"
#include "Runtime/player/input/GUIEventManager.h"
#include "Runtime/player/input/InputManager.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/player/input/TouchMouseEmulation.h"

namespace
{
constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 960;
constexpr float kOffscreen = 3.4028235e38f;

// Drives the touch table with fingers given in screen points (no view
// system installed, so points are pixels with the origin at the top left).
class TouchMouseEmulationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_OwnsScreen = GetScreenManagerPtr() == nullptr;
        InitScreenManager();
        static_cast<ScreenManagerIPhone&>(GetScreenManager()).SetScreenSize(kScreenWidth, kScreenHeight, 1);
        m_Input = static_cast<InputManager*>(Object::Produce(TypeOf<InputManager>(), 0, kMemManager, kCreateOnMainThread));
        SetGameManager(kInputManagerIndex, m_Input);
        InitPlatformInput();
        // Settle the emulation's own state from earlier tests.
        Frame();
    }
    void TearDown() override
    {
        ResetTouchSlots();
        Frame();
        DestroyObject(m_Input);
        if (m_OwnsScreen)
            ReleaseScreenManager();
    }

    void Event(PlatformTouchHandle touch, int32_t phase, Vector2f at, Vector2f from, int32_t taps = 1)
    {
        PlatformTouch t = {};
        t.touch = touch;
        t.phase = phase;
        t.tapCount = taps;
        t.location = at;
        t.previousLocation = from;
        m_Live.erase(std::remove(m_Live.begin(), m_Live.end(), touch), m_Live.end());
        if (phase != kTouchEnded && phase != kTouchCancelled)
            m_Live.push_back(touch);
        std::vector<PlatformTouchHandle> all = m_Live;
        all.push_back(touch);
        ProcessTouches(&t, 1, all.data(), all.size());
    }

    // Frame begin publishes; the events of the frame are returned; then the frame ends.
    std::vector<GUIEvent> Frame()
    {
        GetGUIEventManager().Clear();
        PublishTouches();
        std::vector<GUIEvent> events;
        GUIEvent e;
        while (GetGUIEventManager().PopFront(e))
            events.push_back(e);
        m_Input->EndFrame();
        return events;
    }

    InputManager* m_Input = nullptr;
    std::vector<PlatformTouchHandle> m_Live;
    bool m_OwnsScreen = false;
};
}

TEST_F(TouchMouseEmulationTest, OneFingerPressesMovesDragsAndReleasesMouseZero)
{
    Event(1, kTouchBegan, Vector2f(100, 200), Vector2f(100, 200));
    std::vector<GUIEvent> events = Frame();
    EXPECT_TRUE(m_Input->GetKey(kMouseButtonKeyBase));
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(100, 760));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, uint64_t(GUIEvent::kMouseMove));
    EXPECT_EQ(events[1].type, uint64_t(GUIEvent::kMouseDown));
    EXPECT_EQ(events[1].button, 0);
    // GUI positions have their origin at the top left.
    EXPECT_EQ(events[1].position, Vector2f(100, 200));
    EXPECT_EQ(events[1].pressure, 1.0f);
    EXPECT_EQ(events[1].clickCount, 1);

    Event(1, kTouchMoved, Vector2f(110, 190), Vector2f(100, 200));
    events = Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, uint64_t(GUIEvent::kMouseDrag));
    EXPECT_EQ(events[0].button, 0);
    EXPECT_EQ(events[0].delta, Vector2f(10, 10));

    // A frame without movement queues nothing.
    EXPECT_TRUE(Frame().empty());

    Event(1, kTouchEnded, Vector2f(110, 190), Vector2f(110, 190));
    events = Frame();
    EXPECT_FALSE(m_Input->GetKey(kMouseButtonKeyBase));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, uint64_t(GUIEvent::kMouseUp));
    EXPECT_EQ(events[0].position, Vector2f(110, 190));
    EXPECT_EQ(events[1].type, uint64_t(GUIEvent::kMouseUp));
    EXPECT_EQ(events[1].position, Vector2f(kOffscreen, kOffscreen));
    EXPECT_EQ(events[1].clickCount, 0);
}

TEST_F(TouchMouseEmulationTest, FingersHoldButtonsAtTheirMeanPosition)
{
    Event(1, kTouchBegan, Vector2f(100, 100), Vector2f(100, 100));
    Event(2, kTouchBegan, Vector2f(300, 500), Vector2f(300, 500));
    std::vector<GUIEvent> events = Frame();
    EXPECT_TRUE(m_Input->GetKey(kMouseButtonKeyBase));
    EXPECT_TRUE(m_Input->GetKey(kMouseButtonKeyBase + 1));
    EXPECT_FALSE(m_Input->GetKey(kMouseButtonKeyBase + 2));
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(200, 660));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].button, 0);
    EXPECT_EQ(events[2].button, 1);

    Event(3, kTouchBegan, Vector2f(0, 0), Vector2f(0, 0));
    Event(4, kTouchBegan, Vector2f(0, 0), Vector2f(0, 0));
    Frame();
    EXPECT_TRUE(m_Input->GetKey(kMouseButtonKeyBase + 2));
    EXPECT_FALSE(m_Input->GetKey(kMouseButtonKeyBase + 3));
}

TEST_F(TouchMouseEmulationTest, SecondTapOfADoubleTapCarriesClickCountTwo)
{
    Event(1, kTouchBegan, Vector2f(50, 50), Vector2f(50, 50), 1);
    Frame();
    Event(1, kTouchEnded, Vector2f(50, 50), Vector2f(50, 50), 1);
    Frame();
    Event(2, kTouchBegan, Vector2f(50, 50), Vector2f(50, 50), 2);
    const std::vector<GUIEvent> events = Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, uint64_t(GUIEvent::kMouseDown));
    EXPECT_EQ(events[0].clickCount, 2);
}

TEST_F(TouchMouseEmulationTest, ResetTablesReleaseHeldButtons)
{
    Event(1, kTouchBegan, Vector2f(10, 10), Vector2f(10, 10));
    Frame();
    ASSERT_TRUE(m_Input->GetKey(kMouseButtonKeyBase));
    ResetTouchSlots();
    m_Live.clear();
    Frame();
    EXPECT_FALSE(m_Input->GetKey(kMouseButtonKeyBase));
}

TEST(GUIEvent, CopiesOwnTheirCommandName)
{
    GUIEvent fresh(3);
    EXPECT_EQ(fresh.type, 11u);
    EXPECT_EQ(fresh.displayIndex, 3);
    EXPECT_EQ(fresh.GetCommandName(), nullptr);

    GUIEventManager queue;
    GUIEvent named;
    named.SetCommandName("Copy");
    queue.PushBack(named);
    named.SetCommandName("Changed");

    GUIEvent destination;
    destination.SetCommandName("Old");
    ASSERT_TRUE(queue.PopFront(destination));
    ASSERT_NE(destination.GetCommandName(), nullptr);
    EXPECT_STREQ(destination.GetCommandName(), "Copy");
    EXPECT_EQ(queue.GetCount(), 0u);

    // An empty queue leaves the destination as it was.
    EXPECT_FALSE(queue.PopFront(destination));
    EXPECT_STREQ(destination.GetCommandName(), "Copy");

    GUIEvent unnamed;
    destination = unnamed;
    EXPECT_EQ(destination.GetCommandName(), nullptr);
    destination = named;
    // Through a second name, as self-assignment reaches the operator in real code.
    const GUIEvent& same = destination;
    destination = same;
    EXPECT_STREQ(destination.GetCommandName(), "Changed");
}

TEST(GUIEventManager, IndexedAccessAndLastEventOfADisplay)
{
    GUIEventManager queue;
    for (int32_t display : {0, 1, 0, 2})
    {
        GUIEvent e(display);
        e.button = static_cast<int32_t>(queue.GetCount());
        queue.PushBack(e);
    }
    ASSERT_NE(queue.FindLastForDisplay(0), nullptr);
    EXPECT_EQ(queue.FindLastForDisplay(0)->button, 2);
    EXPECT_EQ(queue.FindLastForDisplay(5), nullptr);
    queue.EraseAt(1);
    queue.EraseAt(99);
    ASSERT_EQ(queue.GetCount(), 3u);
    ASSERT_NE(queue.At(1), nullptr);
    EXPECT_EQ(queue.At(1)->button, 2);
    queue.Clear();
    EXPECT_EQ(queue.GetCount(), 0u);
}
