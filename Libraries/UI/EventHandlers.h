#pragma once
// UI events go to components, not game objects: a component receives an
// event when it implements that event's handler interface. EventDispatch
// finds an object's handler components and calls them (each one guarded,
// so one failing handler does not keep the others from the event), walks
// up the hierarchy to the first object that handles an event, and answers
// which object would.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/UI/EventData.h"
#include "Libraries/UI/UILibrary.h"
#include "Platform/Trevix/Invoke.h"

namespace NorvaUI
{
// The marker every handler interface extends.
class IEventSystemHandler : public trx::InterfaceBase
{
public:
    TRX_DECLARE_CLASS_WITH(IEventSystemHandler, void)
};
class IPointerEnterHandler : public IEventSystemHandler
{
public:
    virtual void OnPointerEnter(PointerEventData* eventData) = 0;

    TRX_DECLARE_CLASS_WITH(IPointerEnterHandler, void)
    TRX_METHODS(OnPointerEnter)
};
class IPointerExitHandler : public IEventSystemHandler
{
public:
    virtual void OnPointerExit(PointerEventData* eventData) = 0;

    TRX_DECLARE_CLASS_WITH(IPointerExitHandler, void)
    TRX_METHODS(OnPointerExit)
};
class IPointerDownHandler : public IEventSystemHandler
{
public:
    virtual void OnPointerDown(PointerEventData* eventData) = 0;

    TRX_DECLARE_CLASS_WITH(IPointerDownHandler, void)
    TRX_METHODS(OnPointerDown)
};
class IPointerUpHandler : public IEventSystemHandler
{
public:
    virtual void OnPointerUp(PointerEventData* eventData) = 0;

    TRX_DECLARE_CLASS_WITH(IPointerUpHandler, void)
    TRX_METHODS(OnPointerUp)
};
class IPointerClickHandler : public IEventSystemHandler
{
public:
    virtual void OnPointerClick(PointerEventData* eventData) = 0;

    TRX_DECLARE_CLASS_WITH(IPointerClickHandler, void)
    TRX_METHODS(OnPointerClick)
};
class IInitializePotentialDragHandler : public IEventSystemHandler
{
public:
    virtual void OnInitializePotentialDrag(PointerEventData* eventData) = 0;

    TRX_DECLARE_CLASS_WITH(IInitializePotentialDragHandler, void)
    TRX_METHODS(OnInitializePotentialDrag)
};
class IBeginDragHandler : public IEventSystemHandler
{
public:
    virtual void OnBeginDrag(PointerEventData* eventData) = 0;

    TRX_DECLARE_CLASS_WITH(IBeginDragHandler, void)
    TRX_METHODS(OnBeginDrag)
};
class IDragHandler : public IEventSystemHandler
{
public:
    virtual void OnDrag(PointerEventData* eventData) = 0;

    TRX_DECLARE_CLASS_WITH(IDragHandler, void)
    TRX_METHODS(OnDrag)
};
class IEndDragHandler : public IEventSystemHandler
{
public:
    virtual void OnEndDrag(PointerEventData* eventData) = 0;

    TRX_DECLARE_CLASS_WITH(IEndDragHandler, void)
    TRX_METHODS(OnEndDrag)
};
class IDropHandler : public IEventSystemHandler
{
public:
    virtual void OnDrop(PointerEventData* eventData) = 0;

    TRX_DECLARE_CLASS_WITH(IDropHandler, void)
    TRX_METHODS(OnDrop)
};
class IScrollHandler : public IEventSystemHandler
{
public:
    virtual void OnScroll(PointerEventData* eventData) = 0;

    TRX_DECLARE_CLASS_WITH(IScrollHandler, void)
    TRX_METHODS(OnScroll)
};
class IUpdateSelectedHandler : public IEventSystemHandler
{
public:
    virtual void OnUpdateSelected(BaseEventData* eventData) = 0;

    TRX_DECLARE_CLASS_WITH(IUpdateSelectedHandler, void)
    TRX_METHODS(OnUpdateSelected)
};
class ISelectHandler : public IEventSystemHandler
{
public:
    virtual void OnSelect(BaseEventData* eventData) = 0;

    TRX_DECLARE_CLASS_WITH(ISelectHandler, void)
    TRX_METHODS(OnSelect)
};
class IDeselectHandler : public IEventSystemHandler
{
public:
    virtual void OnDeselect(BaseEventData* eventData) = 0;

    TRX_DECLARE_CLASS_WITH(IDeselectHandler, void)
    TRX_METHODS(OnDeselect)
};
class IMoveHandler : public IEventSystemHandler
{
public:
    virtual void OnMove(AxisEventData* eventData) = 0;

    TRX_DECLARE_CLASS_WITH(IMoveHandler, void)
    TRX_METHODS(OnMove)
};
class ISubmitHandler : public IEventSystemHandler
{
public:
    virtual void OnSubmit(BaseEventData* eventData) = 0;

    TRX_DECLARE_CLASS_WITH(ISubmitHandler, void)
    TRX_METHODS(OnSubmit)
};
class ICancelHandler : public IEventSystemHandler
{
public:
    virtual void OnCancel(BaseEventData* eventData) = 0;

    TRX_DECLARE_CLASS_WITH(ICancelHandler, void)
    TRX_METHODS(OnCancel)
};

// The event a handler interface stands for, as the dispatcher's table and
// the event trigger number them.
enum TriggerEventType : int32_t
{
    kEventPointerEnter = 0,
    kEventPointerExit = 1,
    kEventPointerDown = 2,
    kEventPointerUp = 3,
    kEventPointerClick = 4,
    kEventInitializePotentialDrag = 5,
    kEventBeginDrag = 6,
    kEventDrag = 7,
    kEventEndDrag = 8,
    kEventDrop = 9,
    kEventScroll = 10,
    kEventUpdateSelected = 11,
    kEventSelect = 12,
    kEventDeselect = 13,
    kEventMove = 14,
    kEventSubmit = 15,
    kEventCancel = 16,
    kEventTypeCount = 17,
};

// Calls one handler with a record; pointer and move events check the
// record's type first.
template<class T>
using EventFunction = void (*)(T* handler, BaseEventData* eventData);

// A record of type R, or an error: the null-reference error for null, an
// argument error naming both types otherwise.
template<class R>
R* ValidateEventData(BaseEventData* data);

namespace ExecuteEvents
{
void ExecutePointerEnter(IPointerEnterHandler* handler, BaseEventData* eventData);
void ExecutePointerExit(IPointerExitHandler* handler, BaseEventData* eventData);
void ExecutePointerDown(IPointerDownHandler* handler, BaseEventData* eventData);
void ExecutePointerUp(IPointerUpHandler* handler, BaseEventData* eventData);
void ExecutePointerClick(IPointerClickHandler* handler, BaseEventData* eventData);
void ExecuteInitializePotentialDrag(IInitializePotentialDragHandler* handler, BaseEventData* eventData);
void ExecuteBeginDrag(IBeginDragHandler* handler, BaseEventData* eventData);
void ExecuteDrag(IDragHandler* handler, BaseEventData* eventData);
void ExecuteEndDrag(IEndDragHandler* handler, BaseEventData* eventData);
void ExecuteDrop(IDropHandler* handler, BaseEventData* eventData);
void ExecuteScroll(IScrollHandler* handler, BaseEventData* eventData);
void ExecuteUpdateSelected(IUpdateSelectedHandler* handler, BaseEventData* eventData);
void ExecuteSelect(ISelectHandler* handler, BaseEventData* eventData);
void ExecuteDeselect(IDeselectHandler* handler, BaseEventData* eventData);
void ExecuteMove(IMoveHandler* handler, BaseEventData* eventData);
void ExecuteSubmit(ISubmitHandler* handler, BaseEventData* eventData);
void ExecuteCancel(ICancelHandler* handler, BaseEventData* eventData);
} // namespace ExecuteEvents

namespace detail
{
void FailValidation(BaseEventData* data, const char* expected);
} // namespace detail

template<class R>
R* ValidateEventData(BaseEventData* data)
{
    if (data == nullptr)
        trx::RaiseNullReferenceException();
    if (!trx::IsInstanceOf(data, trx::ClassOf<R>()))
        detail::FailValidation(data, trx::ClassOf<R>()->FullName().c_str());
    return static_cast<R*>(data);
}
} // namespace NorvaUI
