/*
 * Dispatches UI events to script listeners. An event handler passes its id to Execute, which walks
 * the list from get_triggers and invokes the callback of every entry with that id. The two
 * factories build the entries and events that fill this list, and TrxMore describes the class to
 * the runtime.
 */
#include "Libraries/UI/EventTrigger.h"

#include "Libraries/NorvaEngine/ComponentMenu.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Platform/Trevix/Exception.h"

namespace NorvaUI
{
TriggerEvent* TriggerEvent::New()
{
    TriggerEvent* event = trx::New<TriggerEvent>();
    event->Construct();
    return event;
}

// Replaces the field's default id and gives the entry an event of its own, so Execute does not
// skip it for a null callback.
TriggerEntry* TriggerEntry::New(int32_t eventID)
{
    TriggerEntry* entry = trx::New<TriggerEntry>();
    entry->eventID = eventID;
    entry->callback = TriggerEvent::New();
    return entry;
}

void EventTrigger::TrxMore(trx::ClassBuilder<EventTrigger> builder)
{
    static constexpr char kMenuEntry[] = "Event/Event Trigger";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
    static constexpr char kFormerDelegates[] = "delegates";
    builder.Field("m_Delegates", &EventTrigger::m_Delegates, trx::kFieldPrivate, {Stored(), FormerName<kFormerDelegates>()})
        .Implements<IPointerEnterHandler>()
        .Implements<IPointerExitHandler>()
        .Implements<IPointerDownHandler>()
        .Implements<IPointerUpHandler>()
        .Implements<IPointerClickHandler>()
        .Implements<IInitializePotentialDragHandler>()
        .Implements<IBeginDragHandler>()
        .Implements<IDragHandler>()
        .Implements<IEndDragHandler>()
        .Implements<IDropHandler>()
        .Implements<IScrollHandler>()
        .Implements<IUpdateSelectedHandler>()
        .Implements<ISelectHandler>()
        .Implements<IDeselectHandler>()
        .Implements<IMoveHandler>()
        .Implements<ISubmitHandler>()
        .Implements<ICancelHandler>();
    static constexpr char kDelegates[] = "Please use triggers instead (NorvaUpgradable) -> triggers";
    // The accessors are found by name, so these strings must match the methods in the header.
    MarkMembers(builder.GetClass(), "get_delegates", Obsolete<kDelegates>());
    MarkMembers(builder.GetClass(), "set_delegates", Obsolete<kDelegates>());
}

// Never returns null: after the list is set to null, the next read starts an empty one.
trx::List<TriggerEntry*>* EventTrigger::get_triggers()
{
    if (m_Delegates == nullptr)
        m_Delegates = trx::List<TriggerEntry*>::New();
    return m_Delegates;
}

void EventTrigger::Execute(int32_t id, BaseEventData* eventData)
{
    trx::List<TriggerEntry*>* triggers = get_triggers();
    // Read once, so an entry that a listener appends during this event first runs on the next one.
    const int32_t count = triggers->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        TriggerEntry* entry = triggers->get_Item(i);
        if (entry == nullptr || entry->eventID != id || entry->callback == nullptr)
            continue;
        // One failing entry leaves the later ones their event.
        if (trx::Exception* exception = trx::CatchAsManaged([&]() { entry->callback->Invoke(eventData); }))
            NorvaEngine::Debug::LogExceptionWithContext(exception, this);
    }
}
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::TriggerEntry)
TRX_DEFINE_CLASS(NorvaUI::EventTrigger)
