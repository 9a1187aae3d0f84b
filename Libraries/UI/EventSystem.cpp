/*
 * Keeps the selected object and the active input module, and merges the hits of all raycasters
 * into one sorted list. Update ticks the known modules, picks the first in list order that is
 * supported and wants to be active, and lets the current one process input unless it has just been
 * switched. Selection goes through SetSelectedGameObject, which sends deselect and then select
 * through EventDispatch under a guard against nested calls. The instances share s_Current, and
 * Update does nothing on an instance that is not the current one.
 */
#include "Libraries/UI/EventSystem.h"

#include <string>

#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/ComponentMenu.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Libraries/NorvaEngine/Sprite.h"
#include "Libraries/UI/EventDispatch.h"
#include "Libraries/UI/InputModules.h"
#include "Libraries/UI/Raycasters.h"
#include "Platform/Trevix/String.h"

namespace NorvaUI
{
EventSystem* EventSystem::s_Current = nullptr;

namespace
{
constexpr char kFormerSelected[] = "m_Selected";
} // namespace

void EventSystem::TrxMore(trx::ClassBuilder<EventSystem> builder)
{
    // The text is a template argument, which must point to an object with static storage; a string
    // literal is not allowed there.
    static constexpr char kMenuEntry[] = "Event/Event System";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
    builder.Field("m_FirstSelected", &EventSystem::m_FirstSelected, trx::kFieldPrivate, {Stored(), FormerName<kFormerSelected>()})
        .Field("m_sendNavigationEvents", &EventSystem::m_sendNavigationEvents, trx::kFieldPrivate, {Stored()})
        .Field("m_DragThreshold", &EventSystem::m_DragThreshold, trx::kFieldPrivate, {Stored()})
        .StaticField("current", &EventSystem::s_Current, trx::kFieldPrivate);
    static constexpr char kLastSelected[] = "lastSelectedGameObject is no longer supported";
    MarkMembers(builder.GetClass(), "get_lastSelectedGameObject", Obsolete<kLastSelected>());
}

// Rebuilds the list from the components on this object and keeps only live, active modules. A
// module that becomes active later is not considered until this runs again.
void EventSystem::UpdateModules()
{
    if (m_SystemInputModules == nullptr)
        m_SystemInputModules = trx::List<BaseInputModule*>::New();
    m_SystemInputModules->Clear();
    PooledList<NorvaEngine::Component*> components;
    get_transform()->GetComponentsIntoList(TypeOf<BaseInputModule>(), components.Get());
    for (int32_t i = 0; i < components->get_Count(); ++i)
        m_SystemInputModules->Add(static_cast<BaseInputModule*>(components->get_Item(i)));
    // Runs from the end because RemoveAt moves later entries down. With A, B, C where B and C are
    // inactive, i = 2 removes C and i = 1 removes B; a forward pass would step over C.
    for (int32_t i = m_SystemInputModules->get_Count() - 1; i >= 0; --i)
    {
        BaseInputModule* module = m_SystemInputModules->get_Item(i);
        if (!Alive(module) || !module->IsActive())
            m_SystemInputModules->RemoveAt(i);
    }
}

// Null is a valid selection: the old object gets its deselect and Execute finds no handlers for
// the new one. Selecting the current object again sends nothing. A handler that selects from
// within OnSelect or OnDeselect meets the guard, so its request is logged and dropped.
void EventSystem::SetSelectedGameObject(NorvaEngine::GameObject* selected, BaseEventData* pointer)
{
    if (m_SelectionGuard)
    {
        const std::string name = Alive(selected) ? trx::ToUtf8(selected->get_name()) : std::string("null");
        NorvaEngine::Debug::LogError(trx::String::FromUtf8("Attempting to select " + name + " while already selecting an object."));
        return;
    }
    m_SelectionGuard = true;
    if (NorvaEngine::Object::op_Equality(selected, m_CurrentSelected))
    {
        m_SelectionGuard = false;
        return;
    }
    EventDispatch::Execute<IDeselectHandler>(m_CurrentSelected, pointer, &ExecuteEvents::ExecuteDeselect);
    // Changed between the two events, so deselect handlers run while the old object is current and
    // select handlers while the new one is.
    m_CurrentSelected = selected;
    EventDispatch::Execute<ISelectHandler>(m_CurrentSelected, pointer, &ExecuteEvents::ExecuteSelect);
    // Reached even if a handler throws, because Execute catches and logs it. An early return added
    // above would have to clear the guard itself, as the equality branch does.
    m_SelectionGuard = false;
}

// One record, made on first use and shared by the SetSelected calls, so what a handler leaves on
// it is still there at the next selection.
BaseEventData* EventSystem::DummyData()
{
    if (m_DummyData == nullptr)
        m_DummyData = BaseEventData::New(this);
    return m_DummyData;
}

void EventSystem::SetSelected(NorvaEngine::GameObject* selected)
{
    SetSelectedGameObject(selected, DummyData());
}

// A negative result puts left in front. Camera depth and module priorities count only between
// different modules; the hit's own keys decide the rest. For two hits that tie up to depth, with
// depths 5 and 2, 2 < 5 returns -1 and the hit of depth 5 comes first.
int32_t EventSystem::RaycastComparer(const RaycastResult& left, const RaycastResult& right)
{
    if (!NorvaEngine::Object::op_Equality(left.module, right.module))
    {
        NorvaEngine::Camera* leftCamera = left.module != nullptr ? left.module->get_eventCamera() : nullptr;
        NorvaEngine::Camera* rightCamera = right.module != nullptr ? right.module->get_eventCamera() : nullptr;
        // The camera with the higher depth wins: left 0 and right 1 return 1, so right goes first.
        // Without two live cameras the priorities below decide.
        if (Alive(leftCamera) && Alive(rightCamera) && leftCamera->get_depth() != rightCamera->get_depth())
            return leftCamera->get_depth() < rightCamera->get_depth() ? 1 : -1;
        // A hit without a module gets the lowest value and sorts last. The values are compared,
        // not subtracted, since a difference with INT32_MIN could overflow.
        const int32_t leftSort = left.module != nullptr ? left.module->get_sortOrderPriority() : INT32_MIN;
        const int32_t rightSort = right.module != nullptr ? right.module->get_sortOrderPriority() : INT32_MIN;
        if (leftSort != rightSort)
            return rightSort < leftSort ? -1 : 1;
        const int32_t leftRender = left.module != nullptr ? left.module->get_renderOrderPriority() : INT32_MIN;
        const int32_t rightRender = right.module != nullptr ? right.module->get_renderOrderPriority() : INT32_MIN;
        if (leftRender != rightRender)
            return rightRender < leftRender ? -1 : 1;
    }
    if (left.sortingLayer != right.sortingLayer)
    {
        const int32_t leftLayer = NorvaEngine::SortingLayer::GetLayerValueFromID(left.sortingLayer);
        const int32_t rightLayer = NorvaEngine::SortingLayer::GetLayerValueFromID(right.sortingLayer);
        // Different IDs may still give the same layer value; the sorting order then decides.
        if (leftLayer != rightLayer)
            return rightLayer < leftLayer ? -1 : 1;
    }
    if (left.sortingOrder != right.sortingOrder)
        return right.sortingOrder < left.sortingOrder ? -1 : 1;
    if (left.depth != right.depth)
        return right.depth < left.depth ? -1 : 1;
    // From here the smaller value wins, unlike the keys above: the nearer hit goes first, then the
    // lower index.
    if (left.distance != right.distance)
        return left.distance < right.distance ? -1 : 1;
    if (left.index != right.index)
        return left.index < right.index ? -1 : 1;
    return 0;
}

// Each active raycaster appends to the same list, so sorting waits until all have run. Earlier
// contents of the list are lost.
void EventSystem::RaycastAll(PointerEventData* eventData, trx::List<RaycastResult>* raycastResults)
{
    if (raycastResults == nullptr)
        trx::RaiseNullReferenceException();
    raycastResults->Clear();
    trx::List<BaseRaycaster*>* raycasters = RaycasterRegistry::GetRaycasters();
    for (int32_t i = 0; i < raycasters->get_Count(); ++i)
    {
        BaseRaycaster* raycaster = raycasters->get_Item(i);
        if (!Alive(raycaster) || !raycaster->IsActive())
            continue;
        raycaster->Raycast(eventData, raycastResults);
    }
    raycastResults->Sort([](const RaycastResult& a, const RaycastResult& b) { return RaycastComparer(a, b); });
}

bool EventSystem::IsPointerOverGameObjectWithId(int32_t pointerId)
{
    if (!Alive(m_CurrentInputModule))
        return false;
    return m_CurrentInputModule->IsPointerOverGameObject(pointerId);
}

void EventSystem::OnEnable()
{
    // A live current system is not displaced by another one being enabled.
    if (!Alive(s_Current))
        s_Current = this;
}

void EventSystem::OnDisable()
{
    if (Alive(m_CurrentInputModule))
    {
        m_CurrentInputModule->DeactivateModule();
        // Must be cleared: ChangeEventModule ignores a module that is already current, so this one
        // would not be activated again after the system is re-enabled.
        m_CurrentInputModule = nullptr;
    }
    if (s_Current == this)
        s_Current = nullptr;
}

// Updates each live module in the list, not just the current one, before Update asks which of them
// should be active.
void EventSystem::TickModules()
{
    if (m_SystemInputModules == nullptr)
        return;
    for (int32_t i = 0; i < m_SystemInputModules->get_Count(); ++i)
    {
        BaseInputModule* module = m_SystemInputModules->get_Item(i);
        if (Alive(module))
            module->UpdateModule();
    }
}

// The old module is deactivated before the new one is activated, and m_CurrentInputModule still
// names the old one during both calls.
void EventSystem::ChangeEventModule(BaseInputModule* module)
{
    if (module == m_CurrentInputModule)
        return;
    if (Alive(m_CurrentInputModule))
        m_CurrentInputModule->DeactivateModule();
    if (Alive(module))
        module->ActivateModule();
    m_CurrentInputModule = module;
}

void EventSystem::Update()
{
    if (s_Current != this || m_Paused)
        return;
    if (m_SystemInputModules == nullptr)
        UpdateModules();
    TickModules();
    bool changedModule = false;
    for (int32_t i = 0; i < m_SystemInputModules->get_Count(); ++i)
    {
        BaseInputModule* module = m_SystemInputModules->get_Item(i);
        if (Alive(module) && module->IsModuleSupported() && module->ShouldActivateModule())
        {
            if (m_CurrentInputModule != module)
            {
                ChangeEventModule(module);
                changedModule = true;
            }
            // The first willing module wins even if it is already current, so list order is the
            // priority.
            break;
        }
    }
    // No module asked to be active and none is current, so the first supported one is taken. It
    // returns either way: a module chosen here first processes input in a later Update.
    if (!Alive(m_CurrentInputModule))
    {
        for (int32_t i = 0; i < m_SystemInputModules->get_Count(); ++i)
        {
            BaseInputModule* module = m_SystemInputModules->get_Item(i);
            if (Alive(module) && module->IsModuleSupported())
            {
                ChangeEventModule(module);
                break;
            }
        }
        return;
    }
    // A module switched to in this pass has just been activated and waits for the next Update to
    // process.
    if (!changedModule)
        m_CurrentInputModule->Process();
}

void EventSystem::OnApplicationFocus(bool hasFocus)
{
    // Only desktop systems pause while the application is in the background.
    const int32_t family = NorvaEngine::SystemInfo::get_operatingSystemFamily();
    // Other families leave m_Paused untouched. While it is set, Update returns at once, so modules
    // are neither ticked nor switched.
    if (family >= 1 && family <= 3)
        m_Paused = !hasFocus;
}

trx::String* EventSystem::ToString()
{
    std::string text = "Selected: ";
    text += Alive(m_CurrentSelected) ? trx::ToUtf8(m_CurrentSelected->get_name()) : std::string("none");
    text += "\n\n\n";
    text += Alive(m_CurrentInputModule) ? trx::ToUtf8(m_CurrentInputModule->ToString()) : std::string("No module");
    return trx::String::FromUtf8(text);
}
UI_PRIVATE_FIELDS_OF(EventSystem, m_SystemInputModules, m_CurrentInputModule, m_CurrentSelected, m_Paused, m_SelectionGuard, m_DummyData)

UI_METHODS_OF(EventSystem, get_current, set_current, get_currentInputModule, get_firstSelectedGameObject, set_firstSelectedGameObject, get_sendNavigationEvents, set_sendNavigationEvents, get_pixelDragThreshold, set_pixelDragThreshold, get_currentSelectedGameObject, get_lastSelectedGameObject, get_alreadySelecting, UpdateModules, SetSelectedGameObject, SetSelected, RaycastAll, IsPointerOverGameObject, IsPointerOverGameObjectWithId, Update, OnApplicationFocus, ToString)
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::EventSystem)
