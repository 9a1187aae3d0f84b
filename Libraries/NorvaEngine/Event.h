#pragma once
// NorvaEngine.Event: the managed face of one native GUI event record, which
// the object owns. Every script GUI pass reads the one master event
// (Event.current) that the engine makes current for the display it
// dispatches; private events are filled from the engine's queue of pending
// GUI events by PopEvent.
#include <cstdint>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
class Event : public trx::Object
{
public:
    intptr_t nativeHandle = 0;

    inline static Event* s_Current = nullptr;
    inline static Event* s_MasterEvent = nullptr;

    void Construct();
    void ConstructWithDisplay(int32_t displayIndex);
    void Finalize();

    static Event* get_current() { return s_Current; }
    // The engine calls this by name before it dispatches a GUI event of a
    // display: the master event is retargeted to that display and becomes
    // both Event.current and the display's current native event.
    static void Internal_MakeMasterEventCurrent(int32_t displayIndex);

    int32_t get_type();
    int32_t get_rawType();
    bool get_isKey();
    bool get_isMouse();
    Vector2 get_mousePosition();
    int32_t get_modifiers();
    char16_t get_character();
    int32_t get_keyCode();
    trx::String* get_commandName();
    void set_displayIndex(int32_t displayIndex);
    static bool PopEvent(Event* target);

    int32_t GetHashCode();
    bool Equals(trx::Object* other);
    trx::String* ToString();

    TRX_DECLARE_CLASS(Event, trx::Object)
    TRX_PRIVATE_FIELDS(nativeHandle)
    TRX_CONSTRUCTORS(Construct, ConstructWithDisplay)
    TRX_METHODS(get_current, get_type, get_rawType, get_isKey, get_isMouse, get_mousePosition, get_modifiers, get_character,
                get_keyCode, get_commandName, set_displayIndex, PopEvent, GetHashCode, Equals, ToString)
    TRX_PRIVATE_METHODS(Internal_MakeMasterEventCurrent)

    static void TrxMore(trx::ClassBuilder<Event> builder)
    {
        builder.StaticField("s_Current", &Event::s_Current, trx::kFieldPrivate)
            .StaticField("s_MasterEvent", &Event::s_MasterEvent, trx::kFieldPrivate)
            .Finalizer();
    }
};
} // namespace NorvaEngine
