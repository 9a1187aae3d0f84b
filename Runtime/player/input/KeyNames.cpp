/*
 * Turns key codes into names by checking a fixed table and then a series of code ranges, and turns
 * names back into codes through a map. The map is filled by running KeyToString over every code,
 * so both directions follow from the same rules and a changed name needs no second edit. It is
 * shared state without a lock, built by BuildKeyNameMap or by the first lookup and kept until
 * CleanupKeyNameMap.
 */
#include "Runtime/player/input/KeyNames.h"

#include <cstring>
#include <map>

#include "Runtime/core/utility/Format.h"

namespace
{
std::map<std::string, int32_t>* s_KeyNameMap = nullptr;

const char* FixedKeyName(int32_t code)
{
    switch (code)
    {
        case 8: return "backspace";
        case 9: return "tab";
        case 12: return "clear";
        case 13: return "return";
        case 19: return "pause";
        case 27: return "escape";
        case 32: return "space";
        case 127: return "delete";
        case 266: return "[.]";
        case 267: return "[/]";
        case 268: return "[*]";
        case 269: return "[-]";
        case 270: return "[+]";
        case 271: return "enter";
        case 272: return "equals";
        case 273: return "up";
        case 274: return "down";
        case 275: return "right";
        case 276: return "left";
        case 277: return "insert";
        case 278: return "home";
        case 279: return "end";
        case 280: return "page up";
        case 281: return "page down";
        case 300: return "numlock";
        case 301: return "caps lock";
        case 302: return "scroll lock";
        case 303: return "right shift";
        case 304: return "left shift";
        case 305: return "right ctrl";
        case 306: return "left ctrl";
        case 307: return "right alt";
        case 308: return "left alt";
        case 309: return "right cmd";
        case 310: return "left cmd";
        case 311: return "left super";
        case 312: return "right super";
        case 313: return "alt gr";
        case 314: return "compose";
        case 315: return "help";
        case 316: return "print screen";
        case 317: return "sys req";
        case 318: return "break";
        case 319: return "menu";
        case 320: return "power";
        case 321: return "euro";
        case 322: return "undo";
        default: return nullptr;
    }
}

// True for codes whose name is the character itself, so 97 gives "a". Code 37 and the codes 65 to
// 90 are left out and end up with an empty name.
bool IsPrintableKey(int32_t code)
{
    return (code >= 33 && code <= 36) || (code >= 38 && code <= 64) || (code >= 91 && code <= 122);
}
}

std::string KeyToString(int32_t code)
{
    if (code < 0 || code >= kKeyCodeCount)
        return std::string();
    if (const char* name = FixedKeyName(code))
        return name;
    if (IsPrintableKey(code))
        return std::string(1, static_cast<char>(code));
    // 160 becomes "world 0" and 255 becomes "world 95".
    if (code >= 160 && code <= 255)
        return Format("world %d", int(code - 160));
    if (code >= 256 && code <= 265)
        return Format("[%d]", int(code - 256));
    // Function keys count from one, hence 281: code 282 gives "f1" and 296 gives "f15".
    if (code >= 282 && code <= 296)
        return Format("f%d", int(code - 281));
    if (code >= kMouseButtonKeyBase && code < kAnyJoystickButtonKeyBase)
        return Format("mouse %d", int(code - kMouseButtonKeyBase));
    if (code >= kAnyJoystickButtonKeyBase && code < kJoystickButtonKeyBase)
        return Format("joystick button %d", int(code - kAnyJoystickButtonKeyBase));
    if (code >= kJoystickButtonKeyBase)
    {
        // Joysticks count from one and buttons from zero. Code 569 has offset 219, and 219 / 20 +
        // 1 = 11 with remainder 19 gives "joystick 11 button 19".
        const int32_t offset = code - kJoystickButtonKeyBase;
        return Format("joystick %d button %d", int(offset / kButtonsPerJoystick + 1), int(offset % kButtonsPerJoystick));
    }
    return std::string();
}

void BuildKeyNameMap()
{
    if (s_KeyNameMap != nullptr)
        return;
    s_KeyNameMap = new std::map<std::string, int32_t>();
    // A later code wins for a repeated name, as the table is walked in order.
    for (int32_t code = 0; code < kKeyCodeCount; ++code)
        (*s_KeyNameMap)[KeyToString(code)] = code;
}

void CleanupKeyNameMap()
{
    // Deleting null does nothing, so this may run without a map. The reset to null lets a later
    // lookup build a fresh map instead of reading freed memory.
    delete s_KeyNameMap;
    s_KeyNameMap = nullptr;
}

int32_t StringToKey(const char* name)
{
    // Nameless codes all share the map's "" entry, so without this test an empty name would find
    // the last of them.
    if (name == nullptr || name[0] == '\0')
        return 0;
    BuildKeyNameMap();
    auto it = s_KeyNameMap->find(name);
    // Code 0 has no name of its own, so a result of 0 can't be confused with a real match.
    return it != s_KeyNameMap->end() ? it->second : 0;
}

int32_t StringToKey(const std::string& name)
{
    return StringToKey(name.c_str());
}
