#pragma once
// One input event for the immediate-mode GUI. The event owns its command
// name outright: every copy gets its own text, so a queued event, a popped
// one and the script API's event never share storage.
#include <cstdint>

#include "Runtime/core/math/Vector2.h"

struct GUIEvent
{
    enum Type : uint64_t
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kFresh = 11,
    };

    explicit GUIEvent(int32_t displayIndex = 0);
    GUIEvent(const GUIEvent& other);
    GUIEvent& operator=(const GUIEvent& other);
    ~GUIEvent();

    // Null for none; the text is copied.
    void SetCommandName(const char* name);
    const char* GetCommandName() const { return commandName; }

    uint64_t type;
    Vector2f position;  // pixels, origin at the top left
    Vector2f delta;
    int32_t button;
    int32_t modifiers;
    float pressure;
    int32_t clickCount;
    uint16_t character;
    uint16_t keyCode;
    int32_t displayIndex;

private:
    char* commandName;

public:
    uint8_t flag;
};
