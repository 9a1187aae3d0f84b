// The event road: move directions, the ordering of raycast hits, the
// dispatcher's guarded handler calls and hierarchy walk, the selection
// guard, the standalone module's touch processing (hover, press, release,
// click, drag) and the event trigger's entries with stored listeners.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Libraries/NorvaEngine/ScriptEvent.h"
#include "Libraries/UI/EventDispatch.h"
#include "Libraries/UI/EventSystem.h"
#include "Libraries/UI/EventTrigger.h"
#include "Libraries/UI/InputModules.h"
#include "Platform/Trevix/String.h"
#include "Tests/Libraries/UI/UITestSupport.h"
#include "Tests/common/LogCapture.h"

using NorvaEngine::GameObject;
using NorvaEngine::ScriptTouch;
using NorvaUI::EventDispatch;
using NorvaUI::EventSystem;
using NorvaUI::PointerEventData;
using NorvaUI::RaycastResult;
using UITests::Calls;
using Strings = std::vector<std::string>;

namespace
{
// Sends scripted touches and direct calls through the event system and compares the ordered list
// of handler calls they leave behind. In the touch tests, Frame replaces the static touch list and
// runs one Update; the module then looks up the hit object among the scripted targets and
// dispatches to recorders, which append to Calls(). Other tests skip the frame and call the
// comparer, dispatcher or selection themselves. A module is chosen in one Update and processes
// from the next, so an Update has to be spent before the first touch counts.
TEST(MoveDirectionTest, TheLargerComponentDecidesOutsideTheDeadZone)
{
    struct Case
    {
        float x, y;
        int32_t direction;
    };
    // On a tie such as 0.5, 0.5 the vertical axis wins. The dead zone is tested on the vector, not
    // on one axis: 0.5, 0.5 has length 0.71 and passes, 0.59 does not, and exactly 0.6 already
    // counts.
    const Case cases[] = {
        {0.5f, 0.5f, NorvaUI::kMoveUp},   {-0.8f, 0.7f, NorvaUI::kMoveLeft}, {0.0f, -0.59f, NorvaUI::kMoveNone},
        {0.0f, 0.6f, NorvaUI::kMoveUp},   {0.9f, -0.2f, NorvaUI::kMoveRight}, {0.1f, -0.7f, NorvaUI::kMoveDown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NorvaUI::BaseInputModule::DetermineMoveDirection(c.x, c.y), c.direction) << c.x << ", " << c.y;
}

TEST(RaycastComparerTest, HitsOfOneRaycasterOrderByOrderDepthDistanceThenIndex)
{
    // Fields not set here keep their defaults in both hits, so they cannot decide the comparison.
    auto hit = [](int32_t order, int32_t depth, float distance, float index) {
        RaycastResult result;
        result.sortingOrder = order;
        result.depth = depth;
        result.distance = distance;
        result.index = index;
        return result;
    };
    // The left one comes first in each row.
    const std::pair<RaycastResult, RaycastResult> rows[] = {
        {hit(5, 0, 10, 1), hit(0, 9, 0, 0)},
        {hit(0, 9, 10, 1), hit(0, 1, 0, 0)},
        {hit(0, 1, 2, 1), hit(0, 1, 5, 0)},
        {hit(0, 1, 5, 0), hit(0, 1, 5, 1)},
    };
    // In each row but the last, the later keys favour the hit that must lose. In the first, order
    // 5 beats order 0 although depth, distance and index all speak for the other; the second row
    // does the same for depth 9 against 1, the third for distance 2 against 5. Both directions are
    // checked, because a sort needs the comparison to be antisymmetric.
    for (const auto& [first, second] : rows)
    {
        EXPECT_LT(EventSystem::RaycastComparer(first, second), 0);
        EXPECT_GT(EventSystem::RaycastComparer(second, first), 0);
    }
    EXPECT_EQ(EventSystem::RaycastComparer(hit(0, 1, 5, 0), hit(0, 1, 5, 0)), 0);
}

class EventRoadTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        m_Root = NewGameObject("EventSystem");
        m_System = Add<EventSystem>(m_Root);
        auto* input = Add<UITests::ScriptedInput>(m_Root);
        m_Module = Add<NorvaUI::StandaloneInputModule>(m_Root);
        // Makes the module read the scripted touches in place of the device's input.
        m_Module->m_InputOverride = input;
        m_Module->set_forceModuleActive(true);
        Add<UITests::ScriptedRaycaster>(NewGameObject("Raycaster"));
        // The module becomes current without processing.
        m_System->Update();
        // Fatal, because each touch test relies on it: were the module not yet current, the first
        // Frame would go into choosing it and its touch would be lost.
        ASSERT_EQ(m_System->get_currentInputModule(), m_Module);
    }

    // The touch ID stays 3 so that touches of successive frames belong to one pointer; a changing
    // ID would look like a new finger without a press. Height is fixed at 40, and the tests move
    // along x only.
    static ScriptTouch Touch(int32_t phase, float x, int32_t type = 0)
    {
        ScriptTouch touch;
        touch.touchId = 3;
        touch.position = {x, 40.0f};
        touch.phase = phase;
        touch.type = type;
        return touch;
    }
    // One frame with these touches.
    void Frame(std::vector<ScriptTouch> touches)
    {
        UITests::ScriptedInput::Touches() = std::move(touches);
        m_System->Update();
    }

    GameObject* m_Root = nullptr;
    EventSystem* m_System = nullptr;
    NorvaUI::StandaloneInputModule* m_Module = nullptr;
};

// Values for the touch's phase field. They have to agree with the numbers the module tests for.
constexpr int32_t kBegan = 0, kMoved = 1, kEnded = 3;

// The first frame gives enter before down. The second gives up, then the click with its count, and
// last the exit, since a lifted finger hovers over nothing.
TEST_F(EventRoadTest, ATapOnAnObjectEntersPressesReleasesClicksAndLeaves)
{
    GameObject* a = NewGameObject("A");
    Add<UITests::PressRecorder>(a);
    UITests::ScriptedRaycaster::Targets() = {{a, 0, 20}};
    Frame({Touch(kBegan, 10)});
    Frame({Touch(kEnded, 10)});
    EXPECT_EQ(Calls(), (Strings{"A enter", "A down", "A up", "A click 1", "A exit"}));
    // An indirect touch is not a pointer.
    Calls().clear();
    Frame({Touch(kBegan, 10, 1)});
    Frame({Touch(kEnded, 10, 1)});
    EXPECT_TRUE(Calls().empty());
}

TEST_F(EventRoadTest, AReleaseOverAnotherObjectSendsUpToThePressedOneAndNoClick)
{
    GameObject* a = NewGameObject("A");
    GameObject* b = NewGameObject("B");
    Add<UITests::PressRecorder>(a);
    Add<UITests::PressRecorder>(b);
    UITests::ScriptedRaycaster::Targets() = {{a, 0, 20}, {b, 40, 60}};
    Frame({Touch(kBegan, 10)});
    // Moving from x 10 to 50 leaves A's range of 0 to 20 and enters B's of 40 to 60. The hover
    // changes but the press stays with A, so A gets the up; the release is over B, so no click
    // follows.
    Frame({Touch(kMoved, 50)});
    Frame({Touch(kEnded, 50)});
    EXPECT_EQ(Calls(), (Strings{"A enter", "A down", "A exit", "B enter", "A up", "B exit"}));
}

// The button records presses but the drag goes to its parent, found by walking up the hierarchy at
// the press, which is why the list hears of a potential drag before anything moves.
TEST_F(EventRoadTest, DraggingPastTheThresholdHandsThePressToTheDraggableParent)
{
    GameObject* list = NewGameObject("List");
    GameObject* button = Child("Button", list);
    Add<UITests::DragRecorder>(list);
    Add<UITests::PressRecorder>(button);
    UITests::ScriptedRaycaster::Targets() = {{button, 0, 30}};
    Frame({Touch(kBegan, 10)});
    // Within the 5-pixel threshold: nothing starts.
    Frame({Touch(kMoved, 14)});
    // The distance counts from the press, not from the last frame: 18 is 8 pixels from 10 and
    // starts the drag, though only 4 from 14. Starting it sends the button its up early and drops
    // the press.
    Frame({Touch(kMoved, 18)});
    // The release is still inside the button's range of 0 to 30, yet no click comes, as the press
    // was withdrawn when the drag began.
    Frame({Touch(kEnded, 18)});
    EXPECT_EQ(Calls(), (Strings{"Button enter", "Button down", "List potential drag", "List begin drag", "Button up", "List drag", "List end drag",
                                "Button exit"}));
}

// Three recorders sit on one object: the first throws, the second records, the third is disabled.
// Exactly one entry in Calls() shows that the exception did not stop the second and that the third
// was passed over.
TEST_F(EventRoadTest, HandlersAllRunWhenOneThrowsAndDisabledOnesAreSkipped)
{
    GameObject* parent = NewGameObject("Parent");
    GameObject* target = Child("Target", parent);
    auto* failing = Add<UITests::PressRecorder>(target);
    failing->raise = true;
    Add<UITests::PressRecorder>(target);
    auto* disabled = Add<UITests::PressRecorder>(target);
    disabled->set_enabled(false);
    auto* data = PointerEventData::New(m_System);
    {
        LogCapture log;
        EXPECT_TRUE(EventDispatch::Execute<NorvaUI::IPointerDownHandler>(target, data, &NorvaUI::ExecuteEvents::ExecutePointerDown));
        EXPECT_EQ(log.Count("This handler fails."), 1u);
    }
    EXPECT_EQ(Calls(), (Strings{"Target down"}));

    // A child without handlers: the parent takes the event.
    Calls().clear();
    GameObject* bare = Child("Bare", parent);
    Add<UITests::PressRecorder>(parent);
    // The walk starts at the bare child, finds no handler and moves to the parent, and the return
    // value names the object that took the event. Target is a sibling outside this path, so its
    // recorders stay silent.
    EXPECT_EQ(EventDispatch::ExecuteHierarchy<NorvaUI::IPointerUpHandler>(bare, data, &NorvaUI::ExecuteEvents::ExecutePointerUp), parent);
    EXPECT_EQ(Calls(), (Strings{"Parent up"}));

    // A pointer event given a plain record reaches no handler.
    Calls().clear();
    {
        LogCapture log;
        // The static type lets any event data through, so the mismatch is found only when the
        // handler call converts it. One error is logged, for the parent's single recorder.
        EventDispatch::Execute<NorvaUI::IPointerUpHandler>(parent, NorvaUI::BaseEventData::New(m_System), &NorvaUI::ExecuteEvents::ExecutePointerUp);
        EXPECT_EQ(log.Count("passed to event expecting NorvaEngine.UI.PointerEventData"), 1u);
    }
    EXPECT_TRUE(Calls().empty());
}

TEST_F(EventRoadTest, SelectingFromASelectHandlerIsRefusedOnce)
{
    GameObject* a = NewGameObject("A");
    GameObject* b = NewGameObject("B");
    // While A's selection is being announced, this handler asks for B to be selected. The nested
    // request is refused with one error, so A stays selected.
    Add<UITests::GreedySelectHandler>(a)->other = b;
    LogCapture log;
    m_System->SetSelected(a);
    EXPECT_EQ(log.Count("while already selecting an object."), 1u);
    EXPECT_EQ(m_System->get_currentSelectedGameObject(), a);
    EXPECT_EQ(Calls(), (Strings{"A select"}));
    // The selection stays when the same object is selected again.
    m_System->SetSelected(a);
    // Selecting A again must not run the handler: a second run would add another entry and another
    // nested request.
    EXPECT_EQ(Calls().size(), 1u);
}

// Members kept under their earlier names read and write the current ones.
TEST_F(EventRoadTest, EarlierMemberNamesStandForTheCurrentOnes)
{
    m_System->SetSelected(NewGameObject("A"));
    // Null is expected even though an object is selected at this moment.
    EXPECT_EQ(m_System->get_lastSelectedGameObject(), nullptr);
    // Writes through one name and reads through the other, then the reverse, to show that both
    // reach the same flag.
    m_Module->set_allowActivationOnMobileDevice(true);
    EXPECT_TRUE(m_Module->get_forceModuleActive());
    m_Module->set_forceModuleActive(false);
    EXPECT_FALSE(m_Module->get_allowActivationOnMobileDevice());
    EXPECT_EQ(m_Module->get_inputMode(), 0);
    auto* touch = Add<NorvaUI::TouchInputModule>(NewGameObject("Touch"));
    touch->set_allowActivationOnStandalone(true);
    EXPECT_TRUE(touch->get_forceModuleActive());
    auto* trigger = Add<NorvaUI::EventTrigger>(NewGameObject("Trigger"));
    // Compares pointers: both names must give the same list, not equal copies.
    EXPECT_EQ(trigger->get_delegates(), trigger->get_triggers());
    trigger->set_delegates(nullptr);
    // Writing null is not handed back as null; readers of the triggers can count on a list.
    EXPECT_NE(trigger->get_triggers(), nullptr);
}

// A new module holds the default axis and button names in its stored
// fields, so a scene that leaves them out stores and reads them back, not
// empty names that no input axis answers to.
TEST_F(EventRoadTest, ANewModuleStoresTheDefaultAxisAndButtonNames)
{
    auto* module = Add<NorvaUI::StandaloneInputModule>(NewGameObject("Fresh"));
    // Reads the fields, not the getters, because a getter could supply a default while the stored
    // field stays empty.
    const std::pair<trx::String*, const char*> rows[] = {{module->m_HorizontalAxis, "Horizontal"},
                                                         {module->m_VerticalAxis, "Vertical"},
                                                         {module->m_SubmitButton, "Submit"},
                                                         {module->m_CancelButton, "Cancel"}};
    for (const auto& [field, name] : rows)
    {
        // The null check has to end the test here, before the string is converted.
        ASSERT_NE(field, nullptr) << name;
        EXPECT_EQ(trx::ToUtf8(field), name);
    }
}

class EventTriggerTest : public EventRoadTest
{
protected:
    // Adds an entry for one event type whose single listener is a stored call, bound by method
    // name to m_Listener. Entries run in the order in which this is called. Any name is accepted,
    // so a test can pass one that does not exist.
    NorvaUI::TriggerEntry* Entry(int32_t type, const char* method)
    {
        auto* entry = NorvaUI::TriggerEntry::New(type);
        auto* listener = trx::New<NorvaEngine::PersistentListener>();
        listener->Construct();
        listener->instance = m_Listener;
        listener->methodName = trx::String::FromUtf8(method);
        listener->mode = NorvaEngine::kListenerEventDefined;
        entry->callback->PersistentCalls()->Listeners()->Add(listener);
        // The listener was put straight into the list, which the callback does not notice. Without
        // this mark it could go on using calls it had already built.
        entry->callback->MarkPersistentListenersDirty();
        m_Trigger->get_triggers()->Add(entry);
        return entry;
    }

    // The base set-up comes first, as it creates the event system and module that the touch test
    // needs.
    void SetUp() override
    {
        EventRoadTest::SetUp();
        m_Object = NewGameObject("Trigger");
        m_Trigger = Add<NorvaUI::EventTrigger>(m_Object);
        m_Listener = Add<UITests::TriggerListener>(m_Object);
    }

    GameObject* m_Object = nullptr;
    NorvaUI::EventTrigger* m_Trigger = nullptr;
    UITests::TriggerListener* m_Listener = nullptr;
};

TEST_F(EventTriggerTest, EntriesOfTheEventRunInOrderPastFailingAndMissingListeners)
{
    Entry(NorvaUI::kEventPointerDown, "Heard");
    Entry(NorvaUI::kEventPointerDown, "Fail");
    Entry(NorvaUI::kEventPointerDown, "Missing");
    Entry(NorvaUI::kEventPointerUp, "HeardAgain");
    Entry(NorvaUI::kEventPointerDown, "HeardAgain");
    // An empty slot in the list must be skipped, not end the run.
    m_Trigger->get_triggers()->Add(nullptr);
    auto* data = PointerEventData::New(m_System);
    LogCapture log;
    // Two passes separate the kinds of failure: the throwing listener logs on each pass, 2 in all,
    // while the missing method is reported once. Each pass adds two calls, not three, because one
    // HeardAgain entry belongs to the pointer-up event.
    for (int i = 0; i < 2; ++i)
        EventDispatch::Execute<NorvaUI::IPointerDownHandler>(m_Object, data, &NorvaUI::ExecuteEvents::ExecutePointerDown);
    EXPECT_EQ(Calls(), (Strings{"Trigger heard", "Trigger heard again", "Trigger heard", "Trigger heard again"}));
    EXPECT_EQ(log.Count("This listener fails."), 2u);
    EXPECT_EQ(log.Count("calls the method 'Missing'"), 1u);
}

// The child has no handler, so its press climbs to the trigger. The release brings further events,
// but the trigger has an entry for pointer down only, so one call is recorded.
TEST_F(EventTriggerTest, ATriggerOnAParentTakesAChildsPress)
{
    Entry(NorvaUI::kEventPointerDown, "Heard");
    GameObject* child = Child("Child", m_Object);
    UITests::ScriptedRaycaster::Targets() = {{child, 0, 20}};
    Frame({Touch(kBegan, 10)});
    Frame({Touch(kEnded, 10)});
    EXPECT_EQ(Calls(), (Strings{"Trigger heard"}));
}
// Uses the plain fixture, because the one above has already chosen a module by the end of its
// set-up.
class ModuleChoiceTest : public UITest
{
};

TEST_F(ModuleChoiceTest, TheEarlierModuleWinsAndProcessesFromTheNextFrame)
{
    NorvaEngine::GameObject* root = NewGameObject("EventSystem");
    auto* system = Add<EventSystem>(root);
    auto* input = Add<UITests::ScriptedInput>(root);
    auto* first = Add<NorvaUI::StandaloneInputModule>(root);
    auto* second = Add<NorvaUI::TouchInputModule>(root);
    first->m_InputOverride = input;
    second->m_InputOverride = input;
    first->set_forceModuleActive(true);
    // Both modules are able to become active, so only their order on the object decides.
    second->set_forceModuleActive(true);
    GameObject* a = NewGameObject("A");
    Add<UITests::PressRecorder>(a);
    Add<UITests::ScriptedRaycaster>(NewGameObject("Raycaster"));
    UITests::ScriptedRaycaster::Targets() = {{a, 0, 20}};
    ScriptTouch touch;
    touch.position = {10, 10};
    UITests::ScriptedInput::Touches() = {touch};
    // The frame the module is chosen it does not process the touch.
    system->Update();
    EXPECT_EQ(system->get_currentInputModule(), first);
    EXPECT_TRUE(Calls().empty());
    system->Update();
    // The touch list was not changed, so the second Update sees the same touch and handles it as a
    // new press.
    EXPECT_EQ(Calls(), (Strings{"A enter", "A down"}));
    // Disabling the event system deactivates its module, which ends the hover.
    Calls().clear();
    system->set_enabled(false);
    EXPECT_EQ(system->get_currentInputModule(), nullptr);
    EXPECT_EQ(EventSystem::get_current(), nullptr);
    // Only the hover is ended: the object still pressed gets an exit but neither an up nor a
    // click.
    EXPECT_EQ(Calls(), (Strings{"A exit"}));
}
} // namespace
