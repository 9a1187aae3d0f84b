/*
 * Gives each event kind a plain function that EventDispatch::Execute can take as a pointer, so one
 * template serves all the handler interfaces. Where the interface method takes a pointer or axis
 * record, the function first passes the record through ValidateEventData, which raises for null or
 * another type. When called from Execute, that error is raised inside the guard around each
 * handler, so it is logged and the sender does not see it.
 */
#include "Libraries/UI/EventHandlers.h"

#include <string>

#include "Platform/Trevix/Exception.h"

namespace NorvaUI
{
namespace detail
{
// data must not be null, as its class is read for the message; ValidateEventData has already
// raised for null by then. The caller casts the record right after this call, so this must not
// return normally.
void FailValidation(BaseEventData* data, const char* expected)
{
    const std::string text = "Invalid type: " + data->GetClass()->FullName() + " passed to event expecting " + expected;
    trx::RaiseArgumentException(text.c_str());
}
} // namespace detail

namespace ExecuteEvents
{
// The handler is not checked here: Execute passes only components that already passed the cast to
// T. The record is checked before the handler method is entered.
void ExecutePointerEnter(IPointerEnterHandler* handler, BaseEventData* eventData)
{
    handler->OnPointerEnter(ValidateEventData<PointerEventData>(eventData));
}
void ExecutePointerExit(IPointerExitHandler* handler, BaseEventData* eventData)
{
    handler->OnPointerExit(ValidateEventData<PointerEventData>(eventData));
}
void ExecutePointerDown(IPointerDownHandler* handler, BaseEventData* eventData)
{
    handler->OnPointerDown(ValidateEventData<PointerEventData>(eventData));
}
void ExecutePointerUp(IPointerUpHandler* handler, BaseEventData* eventData)
{
    handler->OnPointerUp(ValidateEventData<PointerEventData>(eventData));
}
void ExecutePointerClick(IPointerClickHandler* handler, BaseEventData* eventData)
{
    handler->OnPointerClick(ValidateEventData<PointerEventData>(eventData));
}
void ExecuteInitializePotentialDrag(IInitializePotentialDragHandler* handler, BaseEventData* eventData)
{
    handler->OnInitializePotentialDrag(ValidateEventData<PointerEventData>(eventData));
}
void ExecuteBeginDrag(IBeginDragHandler* handler, BaseEventData* eventData)
{
    handler->OnBeginDrag(ValidateEventData<PointerEventData>(eventData));
}
void ExecuteDrag(IDragHandler* handler, BaseEventData* eventData)
{
    handler->OnDrag(ValidateEventData<PointerEventData>(eventData));
}
void ExecuteEndDrag(IEndDragHandler* handler, BaseEventData* eventData)
{
    handler->OnEndDrag(ValidateEventData<PointerEventData>(eventData));
}
void ExecuteDrop(IDropHandler* handler, BaseEventData* eventData)
{
    handler->OnDrop(ValidateEventData<PointerEventData>(eventData));
}
void ExecuteScroll(IScrollHandler* handler, BaseEventData* eventData)
{
    handler->OnScroll(ValidateEventData<PointerEventData>(eventData));
}
// No type check, since the method takes the base record: null or a record of another kind reaches
// the handler as it is.
void ExecuteUpdateSelected(IUpdateSelectedHandler* handler, BaseEventData* eventData)
{
    handler->OnUpdateSelected(eventData);
}
void ExecuteSelect(ISelectHandler* handler, BaseEventData* eventData)
{
    handler->OnSelect(eventData);
}
// EventSystem sends this before it replaces its selection, so m_CurrentSelected still holds the
// object being left while the handler runs.
void ExecuteDeselect(IDeselectHandler* handler, BaseEventData* eventData)
{
    handler->OnDeselect(eventData);
}
// Needs an AxisEventData; a plain or pointer record raises before OnMove runs.
void ExecuteMove(IMoveHandler* handler, BaseEventData* eventData)
{
    handler->OnMove(ValidateEventData<AxisEventData>(eventData));
}
void ExecuteSubmit(ISubmitHandler* handler, BaseEventData* eventData)
{
    handler->OnSubmit(eventData);
}
void ExecuteCancel(ICancelHandler* handler, BaseEventData* eventData)
{
    handler->OnCancel(eventData);
}
} // namespace ExecuteEvents
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::IEventSystemHandler)
TRX_DEFINE_CLASS(NorvaUI::IPointerEnterHandler)
TRX_DEFINE_CLASS(NorvaUI::IPointerExitHandler)
TRX_DEFINE_CLASS(NorvaUI::IPointerDownHandler)
TRX_DEFINE_CLASS(NorvaUI::IPointerUpHandler)
TRX_DEFINE_CLASS(NorvaUI::IPointerClickHandler)
TRX_DEFINE_CLASS(NorvaUI::IInitializePotentialDragHandler)
TRX_DEFINE_CLASS(NorvaUI::IBeginDragHandler)
TRX_DEFINE_CLASS(NorvaUI::IDragHandler)
TRX_DEFINE_CLASS(NorvaUI::IEndDragHandler)
TRX_DEFINE_CLASS(NorvaUI::IDropHandler)
TRX_DEFINE_CLASS(NorvaUI::IScrollHandler)
TRX_DEFINE_CLASS(NorvaUI::IUpdateSelectedHandler)
TRX_DEFINE_CLASS(NorvaUI::ISelectHandler)
TRX_DEFINE_CLASS(NorvaUI::IDeselectHandler)
TRX_DEFINE_CLASS(NorvaUI::IMoveHandler)
TRX_DEFINE_CLASS(NorvaUI::ISubmitHandler)
TRX_DEFINE_CLASS(NorvaUI::ICancelHandler)
