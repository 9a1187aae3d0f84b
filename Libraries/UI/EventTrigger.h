#pragma once
// EventTrigger connects UI events to script events without a handler class
// of its own: it handles all seventeen events and, for each one it
// receives, invokes the script event of every entry registered for that
// event, in entry order. Entries and their listeners normally come with the
// scene. A listener that fails is logged and the remaining entries still
// run.
#include <cstdint>

#include "Libraries/NorvaEngine/ScriptEvent.h"
#include "Libraries/UI/EventHandlers.h"
#include "Libraries/UI/UIBehaviour.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace NorvaUI
{
// A script event with one BaseEventData argument.
class TriggerEvent : public NorvaEngine::ScriptEventOf<BaseEventData*>
{
public:
    static TriggerEvent* New();

    static void TrxDescribeInstance(trx::Class* klass)
    {
        DescribeNamedSubclass<TriggerEvent, NorvaEngine::ScriptEventOf<BaseEventData*>>(klass, "TriggerEvent");
    }
};

class TriggerEntry : public trx::Object
{
public:
    // New entries stand for the click.
    int32_t eventID = kEventPointerClick;
    TriggerEvent* callback = nullptr;

    static TriggerEntry* New(int32_t eventID);

    TRX_DECLARE_CLASS(TriggerEntry, trx::Object)
    TRX_FIELDS(eventID, callback)
    static void TrxMore(trx::ClassBuilder<TriggerEntry> builder) { builder.Flags(trx::kTypeSerializable); }
};

class EventTrigger : public NorvaEngine::ManagedBehaviour,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler,
                     public IUpdateSelectedHandler,
                     public ISelectHandler,
                     public IDeselectHandler,
                     public IMoveHandler,
                     public ISubmitHandler,
                     public ICancelHandler
{
public:
    trx::List<TriggerEntry*>* m_Delegates = nullptr;

    trx::List<TriggerEntry*>* get_triggers();
    void set_triggers(trx::List<TriggerEntry*>* value) { m_Delegates = value; }
    // The earlier name of the same list, kept for scripts written against it.
    trx::List<TriggerEntry*>* get_delegates() { return get_triggers(); }
    void set_delegates(trx::List<TriggerEntry*>* value) { set_triggers(value); }
    void Execute(int32_t id, BaseEventData* eventData);

    void OnPointerEnter(PointerEventData* eventData) override { Execute(kEventPointerEnter, eventData); }
    void OnPointerExit(PointerEventData* eventData) override { Execute(kEventPointerExit, eventData); }
    void OnPointerDown(PointerEventData* eventData) override { Execute(kEventPointerDown, eventData); }
    void OnPointerUp(PointerEventData* eventData) override { Execute(kEventPointerUp, eventData); }
    void OnPointerClick(PointerEventData* eventData) override { Execute(kEventPointerClick, eventData); }
    void OnInitializePotentialDrag(PointerEventData* eventData) override { Execute(kEventInitializePotentialDrag, eventData); }
    void OnBeginDrag(PointerEventData* eventData) override { Execute(kEventBeginDrag, eventData); }
    void OnDrag(PointerEventData* eventData) override { Execute(kEventDrag, eventData); }
    void OnEndDrag(PointerEventData* eventData) override { Execute(kEventEndDrag, eventData); }
    void OnDrop(PointerEventData* eventData) override { Execute(kEventDrop, eventData); }
    void OnScroll(PointerEventData* eventData) override { Execute(kEventScroll, eventData); }
    void OnUpdateSelected(BaseEventData* eventData) override { Execute(kEventUpdateSelected, eventData); }
    void OnSelect(BaseEventData* eventData) override { Execute(kEventSelect, eventData); }
    void OnDeselect(BaseEventData* eventData) override { Execute(kEventDeselect, eventData); }
    void OnMove(AxisEventData* eventData) override { Execute(kEventMove, eventData); }
    void OnSubmit(BaseEventData* eventData) override { Execute(kEventSubmit, eventData); }
    void OnCancel(BaseEventData* eventData) override { Execute(kEventCancel, eventData); }

    TRX_DECLARE_CLASS(EventTrigger, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(get_triggers, set_triggers, get_delegates, set_delegates, Execute, OnPointerEnter, OnPointerExit, OnPointerDown, OnPointerUp, OnPointerClick,
                OnInitializePotentialDrag, OnBeginDrag, OnDrag, OnEndDrag, OnDrop, OnScroll, OnUpdateSelected, OnSelect, OnDeselect, OnMove,
                OnSubmit, OnCancel)
    static void TrxMore(trx::ClassBuilder<EventTrigger> builder);
};
} // namespace NorvaUI
