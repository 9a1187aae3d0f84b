#include "Runtime/player/input/GUIEvent.h"

#include <cstring>

namespace
{
char* CopyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}
}

GUIEvent::GUIEvent(int32_t display)
    : type(kFresh)
    , position()
    , delta()
    , button(0)
    , modifiers(0)
    , pressure(0.0f)
    , clickCount(0)
    , character(0)
    , keyCode(0)
    , displayIndex(display)
    , commandName(nullptr)
    , flag(0)
{
}

GUIEvent::GUIEvent(const GUIEvent& other)
    : type(other.type)
    , position(other.position)
    , delta(other.delta)
    , button(other.button)
    , modifiers(other.modifiers)
    , pressure(other.pressure)
    , clickCount(other.clickCount)
    , character(other.character)
    , keyCode(other.keyCode)
    , displayIndex(other.displayIndex)
    , commandName(CopyText(other.commandName))
    , flag(other.flag)
{
}

GUIEvent& GUIEvent::operator=(const GUIEvent& other)
{
    if (this == &other)
        return *this;
    // Copy first, so assigning an event's own text to itself stays valid.
    char* text = CopyText(other.commandName);
    delete[] commandName;
    type = other.type;
    position = other.position;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    displayIndex = other.displayIndex;
    commandName = text;
    flag = other.flag;
    return *this;
}

GUIEvent::~GUIEvent()
{
    delete[] commandName;
}

void GUIEvent::SetCommandName(const char* name)
{
    char* text = CopyText(name);
    delete[] commandName;
    commandName = text;
}
