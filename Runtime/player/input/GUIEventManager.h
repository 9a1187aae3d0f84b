#pragma once
// The process-wide first-in first-out queue of GUI events. It holds only the
// events of the current frame: the player loop empties it once per frame
// after the GUI has run.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "Runtime/player/input/GUIEvent.h"

class GUIEventManager
{
public:
    void PushBack(const GUIEvent& event);
    // False on an empty queue, leaving destination untouched.
    bool PopFront(GUIEvent& destination);
    void Clear();

    size_t GetCount() const { return m_Events.size(); }
    // Index from the front; null past the last event.
    GUIEvent* At(size_t index) { return index < m_Events.size() ? &m_Events[index] : nullptr; }
    // Out-of-range indices are ignored.
    void EraseAt(size_t index);
    // The most recently queued event of that display, or null.
    GUIEvent* FindLastForDisplay(int32_t displayIndex);

private:
    std::deque<GUIEvent> m_Events;
};

// Created by the start-up table's initialise pass; null before it and after
// its cleanup pass.
GUIEventManager* GetGUIEventManagerPtr();
// Creates the queue when it does not exist yet.
GUIEventManager& GetGUIEventManager();
