/*
 * Implements the records that input code hands to event handlers: a raycast hit, a base event tied
 * to an event system, and the axis and pointer events built on it. Base events ask their event
 * system for the input module and the selected object, so they hold no copy of that state. A
 * pointer event keeps two hits, the current one and the one from the press, and gets its cameras
 * from their modules. The ToString methods turn hits and pointer events into readable text.
 */
#include "Libraries/UI/EventData.h"

#include <cstdio>
#include <string>

#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/UI/EventSystem.h"
#include "Libraries/UI/InputModules.h"
#include "Libraries/UI/Raycasters.h"
#include "Platform/Trevix/String.h"

namespace NorvaUI
{
namespace
{
std::string NameOf(NorvaEngine::Object* object)
{
    // Missing or destroyed objects print as "null", so the text can be built at any point in an
    // object's life.
    return Alive(object) ? trx::ToUtf8(object->get_name()) : std::string("null");
}

std::string Vector(NorvaEngine::Vector2 v)
{
    char text[64];
    // One decimal per part, as in "(1.5, -20.0)". The size limit cuts off extremely large values
    // and keeps the write inside the buffer.
    std::snprintf(text, sizeof(text), "(%.1f, %.1f)", double(v.x), double(v.y));
    return text;
}

std::string Vector(NorvaEngine::Vector3 v)
{
    char text[80];
    std::snprintf(text, sizeof(text), "(%.1f, %.1f, %.1f)", double(v.x), double(v.y), double(v.z));
    return text;
}

EventSystem* Required(EventSystem* eventSystem)
{
    // Raises the runtime's own null reference exception, which managed callers can catch, where a
    // plain call through the pointer would be undefined behaviour.
    if (eventSystem == nullptr)
        trx::RaiseNullReferenceException();
    return eventSystem;
}
} // namespace

bool RaycastResult::get_isValid() const
{
    // Both parts are tested each time, so a stored hit stops being valid when its object or
    // raycaster is destroyed, without a call to Clear.
    return Alive(module) && Alive(m_GameObject);
}

void RaycastResult::Clear()
{
    *this = RaycastResult();
    // Has to follow the reset, which overwrites every field including this one; a cleared hit
    // therefore points up.
    worldNormal = NorvaEngine::Vector3::up();
}

trx::String* RaycastResult::ToString() const
{
    // Besides giving an empty text for no hit, this guards the reads of module's priorities
    // further down.
    if (!get_isValid())
        return trx::String::FromUtf8("");
    std::string text = "Name: " + NameOf(m_GameObject) + "\n";
    text += "module: " + NameOf(module) + "\n";
    // std::to_string writes floating-point values with six decimals, so a distance of 2.5 reads
    // "2.500000".
    text += "distance: " + std::to_string(distance) + "\n";
    text += "index: " + std::to_string(index) + "\n";
    text += "depth: " + std::to_string(depth) + "\n";
    text += "worldNormal: " + Vector(worldNormal) + "\n";
    text += "worldPosition: " + Vector(worldPosition) + "\n";
    text += "screenPosition: " + Vector(screenPosition) + "\n";
    text += "module.sortOrderPriority: " + std::to_string(module->get_sortOrderPriority()) + "\n";
    text += "module.renderOrderPriority: " + std::to_string(module->get_renderOrderPriority()) + "\n";
    text += "sortingLayer: " + std::to_string(sortingLayer) + "\n";
    text += "sortingOrder: " + std::to_string(sortingOrder);
    return trx::String::FromUtf8(text);
}

BaseEventData* BaseEventData::New(EventSystem* eventSystem)
{
    BaseEventData* data = trx::New<BaseEventData>();
    data->Construct(eventSystem);
    return data;
}

BaseInputModule* BaseEventData::get_currentInputModule()
{
    return Required(m_EventSystem)->get_currentInputModule();
}

NorvaEngine::GameObject* BaseEventData::get_selectedObject()
{
    return Required(m_EventSystem)->get_currentSelectedGameObject();
}

void BaseEventData::set_selectedObject(NorvaEngine::GameObject* value)
{
    // This event goes along as the event data, so the handlers told about the change receive the
    // event that caused it.
    Required(m_EventSystem)->SetSelectedGameObject(value, this);
}

AxisEventData* AxisEventData::New(EventSystem* eventSystem)
{
    AxisEventData* data = trx::New<AxisEventData>();
    data->BaseEventData::Construct(eventSystem);
    return data;
}

PointerEventData* PointerEventData::New(EventSystem* eventSystem)
{
    PointerEventData* data = trx::New<PointerEventData>();
    data->Construct(eventSystem);
    return data;
}

void PointerEventData::Construct(EventSystem* eventSystem)
{
    // The base part stores the event system first; the hover list is then created for this event
    // alone, so two pointers do not share one.
    BaseEventData::Construct(eventSystem);
    hovered = trx::List<NorvaEngine::GameObject*>::New();
}

void PointerEventData::set_pointerPress(NorvaEngine::GameObject* value)
{
    // Setting the same object again must not touch lastPress. After A and then B, lastPress is A
    // and stays A if B is set once more; setting null then makes it B.
    if (NorvaEngine::Object::op_Equality(m_PointerPress, value))
        return;
    lastPress = m_PointerPress;
    m_PointerPress = value;
}

NorvaEngine::Camera* PointerEventData::get_enterEventCamera()
{
    // The camera belongs to the raycaster that made the hit, so with no module there is none and
    // null is returned.
    return Alive(pointerCurrentRaycast.module) ? pointerCurrentRaycast.module->get_eventCamera() : nullptr;
}

NorvaEngine::Camera* PointerEventData::get_pressEventCamera()
{
    // Uses the hit stored at the press, so a drag can keep the camera it began with while the
    // pointer moves over other canvases.
    return Alive(pointerPressRaycast.module) ? pointerPressRaycast.module->get_eventCamera() : nullptr;
}

trx::String* PointerEventData::ToString()
{
    std::string text = "<b>Position</b>: " + Vector(position) + "\n";
    text += "<b>delta</b>: " + Vector(delta) + "\n";
    text += std::string("<b>eligibleForClick</b>: ") + (eligibleForClick ? "True" : "False") + "\n";
    text += "<b>pointerEnter</b>: " + NameOf(pointerEnter) + "\n";
    text += "<b>pointerPress</b>: " + NameOf(m_PointerPress) + "\n";
    text += "<b>lastPointerPress</b>: " + NameOf(lastPress) + "\n";
    text += "<b>pointerDrag</b>: " + NameOf(pointerDrag) + "\n";
    text += std::string("<b>Use Drag Threshold</b>: ") + (useDragThreshold ? "True" : "False") + "\n";
    // An invalid hit adds an empty text, which leaves a blank line under its heading.
    text += "<b>Current Raycast:</b>\n" + trx::ToUtf8(pointerCurrentRaycast.ToString()) + "\n";
    text += "<b>Press Raycast:</b>\n" + trx::ToUtf8(pointerPressRaycast.ToString());
    return trx::String::FromUtf8(text);
}
UI_FIELDS_OF(RaycastResult, m_GameObject, module, distance, index, depth, sortingLayer, sortingOrder, worldPosition, worldNormal, screenPosition)

UI_METHODS_OF(RaycastResult, get_gameObject, set_gameObject, get_isValid, Clear, ToString)
UI_PRIVATE_FIELDS_OF(BaseEventData, m_EventSystem)

UI_METHODS_OF(BaseEventData, get_currentInputModule, get_selectedObject, set_selectedObject)
void PointerEventData::TrxMore(trx::ClassBuilder<PointerEventData> builder)
{
    // Never written: the raycast records carry the hit's place and normal.
    static constexpr char kWorldPosition[] = "Use either pointerCurrentRaycast.worldPosition or pointerPressRaycast.worldPosition";
    static constexpr char kWorldNormal[] = "Use either pointerCurrentRaycast.worldNormal or pointerPressRaycast.worldNormal";
    // Members are found by name, so these strings must match the registered field names; the
    // messages point users to the raycast records.
    MarkMembers(builder.GetClass(), "worldPosition", Obsolete<kWorldPosition>());
    MarkMembers(builder.GetClass(), "worldNormal", Obsolete<kWorldNormal>());
}

UI_METHODS_OF(PointerEventData, get_pointerPress, set_pointerPress, IsPointerMoving, IsScrolling, get_enterEventCamera, get_pressEventCamera, get_position, get_pointerId, ToString)
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::RaycastResult)
TRX_DEFINE_CLASS(NorvaUI::EventDataRoot)
TRX_DEFINE_CLASS(NorvaUI::BaseEventData)
TRX_DEFINE_CLASS(NorvaUI::AxisEventData)
TRX_DEFINE_CLASS(NorvaUI::PointerEventData)
