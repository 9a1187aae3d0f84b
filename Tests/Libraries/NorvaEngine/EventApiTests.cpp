// NorvaEngine.Event over its native record: defaults, the type as the
// display's GUI state filters it, equality and hash, the master event and
// the engine's queue of pending GUI events.
#include <gtest/gtest.h>

#include <vector>

#include "Libraries/NorvaEngine/Event.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/String.h"
#include "Runtime/Managed/MainThreadReleases.h"
#include "Runtime/imgui/GUIManager.h"
#include "Runtime/player/input/GUIEvent.h"
#include "Runtime/player/input/GUIEventManager.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"

using NorvaEngine::Event;

namespace
{
class EventApiTest : public EngineApiTest
{
protected:
    // Runs after each test, including those that finalized an event themselves, so a second
    // Finalize on the same event has to be harmless.
    void TearDown() override
    {
        // The collector may keep an unreachable event past the test, so its
        // record is released here rather than by its finaliser.
        for (Event* event : s_Made)
            event->Finalize();
        s_Made.clear();
        // Finalize leaves the native records on a queue for the main thread; running the queue
        // here is what frees them.
        RunQueuedNativeReleases();
        // The GUI state and the event queue are shared by the tests, so both go back to what the
        // next one expects.
        GetGUIState(0).enabled = 1;
        GetGUIEventManager().Clear();
        EngineApiTest::TearDown();
    }

    // Each event made here is remembered in s_Made for TearDown to release.
    static Event* NewEvent(int32_t display = 0)
    {
        Event* event = trx::New<Event>();
        event->ConstructWithDisplay(display);
        s_Made.push_back(event);
        return event;
    }
    inline static std::vector<Event*> s_Made;
    // Reaches the native record behind the event, past the filtering that get_type applies. Good
    // only while nativeHandle is not 0.
    static GUIEvent& Record(Event* event) { return *reinterpret_cast<GUIEvent*>(event->nativeHandle); }
    // Type 4 is KeyDown, as the ToString test spells out.
    static Event* KeyEvent(uint16_t keyCode, int32_t modifiers)
    {
        Event* event = NewEvent();
        Record(event).type = 4;
        Record(event).keyCode = keyCode;
        Record(event).modifiers = modifiers;
        return event;
    }
};
} // namespace

TEST_F(EventApiTest, ANewEventIsAnIgnoreEventWithNothingInIt)
{
    Event* event = trx::New<Event>();
    event->Construct();
    // Made with the other constructor and so not through NewEvent; it has to be added by hand for
    // TearDown to release it.
    s_Made.push_back(event);
    EXPECT_EQ(event->get_rawType(), 11);
    EXPECT_EQ(event->get_type(), 11);
    EXPECT_EQ(event->get_commandName()->ToUtf8(), "");
    EXPECT_EQ(event->get_character(), u'\0');
    EXPECT_EQ(event->get_keyCode(), 0);
    EXPECT_EQ(event->get_mousePosition().x, 0.0f);
    EXPECT_EQ(event->get_mousePosition().y, 0.0f);
    EXPECT_FALSE(event->get_isKey());
    EXPECT_FALSE(event->get_isMouse());
    EXPECT_EQ(event->GetHashCode(), 37);
}

TEST_F(EventApiTest, TheDisplaysGUIStateFiltersTheTypeScriptsSee)
{
    // One row of the filter: whether the display's GUI is enabled, the type stored in the record,
    // and the type get_type should return. For example {0, 4, 11} is a key press that reads as
    // ignore (11) while the GUI is disabled, and {1, 4, 4} is the same press passing when it is
    // enabled.
    struct Case
    {
        int32_t enabled;
        uint64_t stored;
        int32_t seen;
    };
    // Outside a pass no mouse is inside the clip, so clicks read as ignore.
    const Case cases[] = {{0, 4, 11}, {0, 7, 7}, {0, 8, 8}, {0, 12, 12}, {0, 0, 11},
                          {1, 0, 11}, {1, 16, 11}, {1, 3, 3}, {1, 4, 4}, {1, 13, 13}};
    Event* event = NewEvent();
    for (const Case& c : cases)
    {
        GetGUIState(0).enabled = c.enabled;
        Record(event).type = c.stored;
        EXPECT_EQ(event->get_type(), c.seen) << "enabled " << c.enabled << " type " << c.stored;
        // The raw type is what the record holds, whatever the GUI state says.
        EXPECT_EQ(event->get_rawType(), int32_t(c.stored));
    }
}

TEST_F(EventApiTest, KeyEventsHashByKeyCodeAndIgnoreModifierBit0x20InEquality)
{
    // 483 is 13 * 37 + 2, from key code 13 and modifiers 2. The 37 of an empty event fits the same
    // pattern as 1 * 37 + 0.
    EXPECT_EQ(KeyEvent(13, 2)->GetHashCode(), 483);
    // 2 | 0x20 is 34, yet the events are equal, because that one bit is left out of the
    // comparison. Modifiers 1 against 2 still differ.
    EXPECT_TRUE(KeyEvent(13, 2)->Equals(KeyEvent(13, 2 | 0x20)));
    EXPECT_FALSE(KeyEvent(13, 2)->Equals(KeyEvent(13, 1)));
    EXPECT_FALSE(KeyEvent(13, 2)->Equals(KeyEvent(14, 2)));
    EXPECT_FALSE(KeyEvent(13, 2)->Equals(nullptr));
    Event* same = KeyEvent(9, 0);
    EXPECT_TRUE(same->Equals(same));
    // An object of another class compares as unequal and raises nothing, just as null does above.
    EXPECT_FALSE(same->Equals(trx::String::FromUtf8("KeyDown")));
}

TEST_F(EventApiTest, MouseEventsCompareByPositionAndOtherTypesNeverEqual)
{
    GUIState& state = GetGUIState(0);
    Event* a = NewEvent();
    Event* b = NewEvent();
    Record(a).type = Record(b).type = 3;
    Record(a).position = Vector2f(10.0f, 20.0f);
    // The nearest float to 10.000001 is one step above 10, about 0.00000095 more, so the two
    // positions are not identical. Equality here means that the comparison allows a tiny
    // difference.
    Record(b).position = Vector2f(10.000001f, 20.0f);
    EXPECT_TRUE(a->Equals(b));
    EXPECT_TRUE(a->get_isMouse());
    Record(b).position = Vector2f(11.0f, 20.0f);
    EXPECT_FALSE(a->Equals(b));
    Record(a).type = Record(b).type = 7;
    EXPECT_FALSE(a->Equals(b));
    EXPECT_EQ(state.enabled, 1);
}

TEST_F(EventApiTest, ToStringNamesTheTypeAndItsFields)
{
    // The text depends on the kind of event: a key event lists its modifiers and key code as
    // numbers, a command event its quoted name, and a repaint just its type. The runs of spaces
    // are part of the expected text.
    EXPECT_EQ(KeyEvent(13, 2)->ToString()->ToUtf8(), "Event: KeyDown   Modifiers: 2   KeyCode: 13");
    Event* command = NewEvent();
    Record(command).type = 13;
    Record(command).SetCommandName("Copy");
    EXPECT_EQ(command->ToString()->ToUtf8(), "Event: ValidateCommand  \"Copy\"");
    Event* repaint = NewEvent();
    Record(repaint).type = 7;
    EXPECT_EQ(repaint->ToString()->ToUtf8(), "Event: Repaint");
}

TEST_F(EventApiTest, TheMasterEventFollowsTheDisplayAndBecomesItsCurrentRecord)
{
    // The master event is made inside the engine class and not by NewEvent, so TearDown does not
    // know of it and this test has to release it.
    Event::Internal_MakeMasterEventCurrent(0);
    Event* master = Event::get_current();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(GetGUIState(0).currentEvent, &Record(master));
    // The GUI state merely borrows the record. The script's event still owns it, so the state must
    // not delete it.
    EXPECT_FALSE(GetGUIState(0).ownsEvent);
    Event::Internal_MakeMasterEventCurrent(1);
    EXPECT_EQ(Event::get_current(), master);
    // One master event serves all displays: the same object stays current and its record is moved
    // to display 1.
    EXPECT_EQ(Record(master).displayIndex, 1);
    EXPECT_EQ(GetGUIState(1).currentEvent, &Record(master));
    // Lending the same record again changes nothing.
    Event::Internal_MakeMasterEventCurrent(1);
    EXPECT_EQ(GetGUIState(1).currentEvent, &Record(master));
    // The master event lives for the run; this test's run ends here.
    GetGUIState(0).currentEvent = GetGUIState(1).currentEvent = nullptr;
    // The GUI states have let go of the record by now, so freeing it leaves no display pointing at
    // it.
    master->Finalize();
    Event::s_MasterEvent = Event::s_Current = nullptr;
    RunQueuedNativeReleases();
}

TEST_F(EventApiTest, PopEventCopiesTheFrontOfTheQueueAndLeavesTheTargetAloneWhenEmpty)
{
    Event* target = NewEvent();
    // A type other than the default, so that finding 7 again shows the failed pop wrote nothing to
    // the target.
    Record(target).type = 7;
    EXPECT_FALSE(Event::PopEvent(target));
    EXPECT_EQ(target->get_rawType(), 7);

    GUIEvent queued(0);
    queued.type = 14;
    queued.SetCommandName("Paste");
    GetGUIEventManager().PushBack(queued);
    EXPECT_TRUE(Event::PopEvent(target));
    EXPECT_EQ(target->get_rawType(), 14);
    EXPECT_EQ(target->get_commandName()->ToUtf8(), "Paste");
    // A pop removes the event as well as copying it.
    EXPECT_EQ(GetGUIEventManager().GetCount(), 0u);
}

TEST_F(EventApiTest, AReleasedOrNullEventRaisesGetRef)
{
    Event* event = NewEvent();
    event->Finalize();
    // A handle of 0 marks a released event, and that is what makes the getter below raise instead
    // of reading a freed record.
    EXPECT_EQ(event->nativeHandle, 0);
    const Raised raised = RaisedBy([&] { event->get_type(); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(raised.message, "GetRef");
    EXPECT_EQ(RaisedBy([] { Event::PopEvent(nullptr); }).message, "GetRef");
    // Finalizing again must do nothing. TearDown does it once more, as the event is still in
    // s_Made.
    event->Finalize();
}
