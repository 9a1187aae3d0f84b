/*
 * Turns UI callbacks into lines of text in one shared call log, and feeds the event system
 * scripted raycast hits and touches. A test fills the target and touch lists, lets the event code
 * run, and compares the log with the order it expects. The lists are function statics that outlive
 * a test, so the fixture empties them both before and after each one. The fixture also starts the
 * scripting host with the images these scripts need.
 */
#include "Tests/Libraries/UI/UITestSupport.h"

#include "Libraries/UI/EventSystem.h"
#include "Libraries/UI/Graphic.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"

namespace UITests
{
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

// The implicit conversion is false for a destroyed object as well as for a null pointer, so both
// give "null" and get_name is reached only on a live object.
std::string NameOf(NorvaEngine::Object* object)
{
    return NorvaEngine::Object::op_Implicit(object) ? trx::ToUtf8(object->get_name()) : std::string("null");
}

namespace
{
void Record(NorvaEngine::Component* component, const char* event)
{
    Calls().push_back(NameOf(component->get_gameObject()) + " " + event);
}
} // namespace

void PressRecorder::OnPointerEnter(NorvaUI::PointerEventData*) { Record(this, "enter"); }
void PressRecorder::OnPointerExit(NorvaUI::PointerEventData*) { Record(this, "exit"); }
void PressRecorder::OnPointerDown(NorvaUI::PointerEventData*)
{
    // Raised before recording, so a failing handler leaves no "down" line in the log.
    if (raise)
        trx::RaiseInvalidOperationException("This handler fails.");
    Record(this, "down");
}
void PressRecorder::OnPointerUp(NorvaUI::PointerEventData*) { Record(this, "up"); }
void PressRecorder::OnPointerClick(NorvaUI::PointerEventData* eventData)
{
    // The click count ends the line, so a second click on an object named "A" reads "A click 2".
    Calls().push_back(NameOf(get_gameObject()) + " click " + std::to_string(eventData->clickCount));
}

void DragRecorder::OnInitializePotentialDrag(NorvaUI::PointerEventData*) { Record(this, "potential drag"); }
void DragRecorder::OnBeginDrag(NorvaUI::PointerEventData*) { Record(this, "begin drag"); }
void DragRecorder::OnDrag(NorvaUI::PointerEventData*) { Record(this, "drag"); }
void DragRecorder::OnEndDrag(NorvaUI::PointerEventData*) { Record(this, "end drag"); }

void GreedySelectHandler::OnSelect(NorvaUI::BaseEventData*)
{
    // Recorded before the nested selection, so this line stands ahead of anything that attempt
    // logs.
    Record(this, "select");
    NorvaUI::EventSystem::get_current()->SetSelected(other);
}

void RebuildRecorder::Rebuild(int32_t phase)
{
    Calls().push_back(trx::ToUtf8(tag) + " rebuild " + std::to_string(phase));
    // The flag is not cleared here, so each pre-render rebuild asks for another one while it stays
    // set.
    if (requeueInPreRender && phase == NorvaUI::kPreRender)
        NorvaUI::CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}
void RebuildRecorder::LayoutComplete() { Calls().push_back(trx::ToUtf8(tag) + " layout complete"); }
void RebuildRecorder::GraphicUpdateComplete() { Calls().push_back(trx::ToUtf8(tag) + " graphic complete"); }

std::vector<ScriptedRaycaster::Target>& ScriptedRaycaster::Targets()
{
    static std::vector<Target> s_Targets;
    return s_Targets;
}

void ScriptedRaycaster::Raycast(NorvaUI::PointerEventData* eventData, trx::List<NorvaUI::RaycastResult>* results)
{
    // Depth counts the missed targets too, so it gives the place in the list. If the first and
    // third of three targets are hit, their depths are 1 and 3 while their indices are 0 and 1.
    int32_t depth = 0;
    for (const Target& target : Targets())
    {
        ++depth;
        // Both ends of the range count as a hit, and y plays no part.
        if (eventData->position.x < target.xMin || eventData->position.x > target.xMax)
            continue;
        NorvaUI::RaycastResult hit;
        hit.m_GameObject = target.gameObject;
        hit.module = this;
        hit.depth = depth;
        // Continues from what the list already holds, so hits added earlier keep their own
        // indices.
        hit.index = float(results->get_Count());
        hit.screenPosition = eventData->position;
        results->Add(hit);
    }
}

std::vector<NorvaEngine::ScriptTouch>& ScriptedInput::Touches()
{
    static std::vector<NorvaEngine::ScriptTouch> s_Touches;
    return s_Touches;
}

void TriggerListener::Heard(NorvaUI::BaseEventData*) { Record(this, "heard"); }
void TriggerListener::HeardAgain(NorvaUI::BaseEventData*) { Record(this, "heard again"); }
void TriggerListener::Fail(NorvaUI::BaseEventData*) { trx::RaiseInvalidOperationException("This listener fails."); }
} // namespace UITests

void UITest::SetUp()
{
    EngineApiTest::SetUp();
    // The manager left by the base set-up is deleted before its replacement is made, so the two
    // never exist side by side.
    delete m_Manager;
    m_Manager = new ScopedManagedManager({"NorvaEngine.dll", "NorvaEngine.UI.dll", "TestScripts.dll"});
    UITests::Calls().clear();
    UITests::ScriptedRaycaster::Targets().clear();
    UITests::ScriptedInput::Touches().clear();
}

void UITest::TearDown()
{
    // The graphics' shared mesh is an engine object the run keeps.
    if (NorvaEngine::Object::op_Implicit(NorvaUI::Graphic::s_Mesh))
        NorvaEngine::Object::DestroyImmediate(NorvaUI::Graphic::s_Mesh);
    // The pointer is static, so it is reset even if the object was already gone; otherwise the
    // next test would start with a dead mesh.
    NorvaUI::Graphic::s_Mesh = nullptr;
    EngineApiTest::TearDown();
    // Emptied after the base tear-down, so lines recorded while it runs are dropped as well.
    UITests::Calls().clear();
    UITests::ScriptedRaycaster::Targets().clear();
    UITests::ScriptedInput::Touches().clear();
}

NorvaEngine::GameObject* UITest::Child(const char* name, NorvaEngine::GameObject* parent)
{
    NorvaEngine::GameObject* child = NewGameObject(name);
    child->get_transform()->SetParent(parent->get_transform());
    return child;
}

TRX_DEFINE_CLASS(UITests::PressRecorder)
TRX_DEFINE_CLASS(UITests::DragRecorder)
TRX_DEFINE_CLASS(UITests::GreedySelectHandler)
TRX_DEFINE_CLASS(UITests::RebuildRecorder)
TRX_DEFINE_CLASS(UITests::ScriptedRaycaster)
TRX_DEFINE_CLASS(UITests::ScriptedInput)
TRX_DEFINE_CLASS(UITests::TriggerListener)
