/*
 * Gives scripts a view of a native GUI event: the property getters forward to the engine through
 * checked internal calls that take the object itself. Key and mouse tests, hashing, equality and
 * text are worked out here from those getters, branching on the event type. A single master event
 * is created on first use, then retargeted and made current for the display being dispatched. An
 * object must be constructed before its getters are used, and Finalize hands its record back
 * through Cleanup.
 */
#include "Libraries/NorvaEngine/Event.h"

#include <cstdio>
#include <string>

#include "Libraries/NorvaEngine/EventCalls.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{

namespace
{
constexpr int32_t kKeyDown = 4;
constexpr int32_t kKeyUp = 5;
constexpr int32_t kExecuteCommand = 13;
constexpr int32_t kValidateCommand = 14;
// Left out of equality: it says nothing about which key or button.
constexpr int32_t kIgnoredModifier = 0x20;

bool IsKeyType(int32_t type)
{
    return type == kKeyDown || type == kKeyUp;
}

bool IsMouseType(int32_t type)
{
    // The unsigned cast covers both bounds with one comparison: 0 to 3 pass, while -1 becomes
    // 4294967295 and fails.
    return static_cast<uint32_t>(type) < 4;
}

std::string TypeName(int32_t type)
{
    static const char* const kNames[] = {"MouseDown", "MouseUp",       "MouseMove",       "MouseDrag", "KeyDown", "KeyUp",
                                         "ScrollWheel", "Repaint",     "Layout",          "DragUpdated", "DragPerform",
                                         "Ignore",    "Used",          "ValidateCommand", "ExecuteCommand", "DragExited",
                                         "ContextClick"};
    // Types outside the table are printed as their number, so 8 gives Layout but 17 and -1 give
    // "17" and "-1".
    if (type >= 0 && type < int32_t(sizeof(kNames) / sizeof(kNames[0])))
        return kNames[type];
    return std::to_string(type);
}

std::string FormatFloat(float value)
{
    // One decimal place, so 12.34 gives 12.3; snprintf cuts any text that would not fit the buffer
    // with its terminator.
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", double(value));
    return text;
}
} // namespace

void Event::Construct()
{
    NORVA_CHECKED_CALL(Event, Init)(this, 0);
}

void Event::ConstructWithDisplay(int32_t displayIndex)
{
    NORVA_CHECKED_CALL(Event, Init)(this, displayIndex);
}

void Event::Finalize()
{
    try
    {
        NORVA_CHECKED_CALL(Event, Cleanup)(this);
    }
    catch (...)
    {
        // The record is lost at worst; a finaliser never lets anything out.
    }
}

void Event::Internal_MakeMasterEventCurrent(int32_t displayIndex)
{
    // The master event is created once and kept; later calls only change its display, so script
    // references to it stay valid across dispatches.
    if (s_MasterEvent == nullptr)
    {
        Event* master = trx::New<Event>();
        master->ConstructWithDisplay(displayIndex);
        s_MasterEvent = master;
    }
    s_MasterEvent->set_displayIndex(displayIndex);
    s_Current = s_MasterEvent;
    NORVA_CHECKED_CALL(Event, Internal_SetNativeEvent)(s_MasterEvent->nativeHandle);
}

int32_t Event::get_type()
{
    return NORVA_CHECKED_CALL(Event, get_type)(this);
}

int32_t Event::get_rawType()
{
    return NORVA_CHECKED_CALL(Event, get_rawType)(this);
}

bool Event::get_isKey()
{
    return IsKeyType(get_type());
}

bool Event::get_isMouse()
{
    return IsMouseType(get_type());
}

Vector2 Event::get_mousePosition()
{
    // The native call writes its result through the reference, so the position is returned only
    // after that call.
    Vector2 position{0.0f, 0.0f};
    NORVA_CHECKED_CALL(Event, Internal_GetMousePosition)(this, position);
    return position;
}

int32_t Event::get_modifiers()
{
    return NORVA_CHECKED_CALL(Event, get_modifiers)(this);
}

char16_t Event::get_character()
{
    return NORVA_CHECKED_CALL(Event, get_character)(this);
}

int32_t Event::get_keyCode()
{
    return NORVA_CHECKED_CALL(Event, get_keyCode)(this);
}

trx::String* Event::get_commandName()
{
    return NORVA_CHECKED_CALL(Event, get_commandName)(this);
}

void Event::set_displayIndex(int32_t displayIndex)
{
    NORVA_CHECKED_CALL(Event, set_displayIndex)(this, displayIndex);
}

bool Event::PopEvent(Event* target)
{
    return NORVA_CHECKED_CALL(Event, PopEvent)(target);
}

int32_t Event::GetHashCode()
{
    int32_t hash = 1;
    const int32_t type = get_type();
    if (IsKeyType(type))
        hash = get_keyCode() & 0xFFFF;
    else if (IsMouseType(type))
        hash = get_mousePosition().GetHashCode();
    // Multiplying as unsigned lets a large hash wrap instead of overflowing a signed value. Key
    // code 13 with modifiers 2 gives 481 | 2, which is 483.
    return int32_t(uint32_t(hash) * 37u) | get_modifiers();
}

bool Event::Equals(trx::Object* other)
{
    if (other == nullptr)
        return false;
    if (other == this)
        return true;
    // The class must match before the cast below, which does no check of its own.
    if (other->GetClass() != GetClass())
        return false;
    Event* event = static_cast<Event*>(other);
    const int32_t type = get_type();
    // The XOR leaves the modifier bits that differ, and the mask drops the ignored one: 0x21 and
    // 0x01 still match, 0x03 and 0x01 do not.
    if (type != event->get_type() || ((get_modifiers() ^ event->get_modifiers()) & ~kIgnoredModifier) != 0)
        return false;
    if (IsKeyType(type))
        return get_keyCode() == event->get_keyCode();
    if (IsMouseType(type))
        return get_mousePosition() == event->get_mousePosition();
    // An event that is neither key nor mouse equals only itself, through the identity test above.
    return false;
}

trx::String* Event::ToString()
{
    const int32_t type = get_type();
    std::string text;
    if (IsKeyType(type))
    {
        const char16_t character = get_character();
        // A key event without a character leaves that part out; otherwise the character is printed
        // as its code after a backslash, so A appears as \65.
        if (character == 0)
            text = "Event: " + TypeName(type) + "   Modifiers: " + std::to_string(get_modifiers()) + "   KeyCode: " +
                   std::to_string(get_keyCode());
        else
            text = "Event: " + TypeName(type) + "   Character: \\" + std::to_string(unsigned(character)) + "   Modifiers: " +
                   std::to_string(get_modifiers()) + "   KeyCode: " + std::to_string(get_keyCode());
    }
    else if (IsMouseType(type))
    {
        const Vector2 position = get_mousePosition();
        text = "Event: " + TypeName(type) + "   Position: (" + FormatFloat(position.x) + ", " + FormatFloat(position.y) +
               ")   Modifiers: " + std::to_string(get_modifiers());
    }
    else if (type == kExecuteCommand || type == kValidateCommand)
        text = "Event: " + TypeName(type) + "  \"" + get_commandName()->ToUtf8() + "\"";
    else
        text = "Event: " + TypeName(type);
    return trx::String::FromUtf8(text);
}
} // namespace NorvaEngine

TRX_DEFINE_CLASS(NorvaEngine::Event)
