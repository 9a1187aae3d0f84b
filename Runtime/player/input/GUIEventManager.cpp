#include "Runtime/player/input/GUIEventManager.h"

#include "Runtime/core/utility/LazyStaticObject.h"

namespace
{
LazyStatic<GUIEventManager> s_GUIEventManager("GUIEventManager", "Input", kMemInput, 16, LazyStaticObject::kCreateAtInit, 0);
}

void GUIEventManager::PushBack(const GUIEvent& event)
{
    m_Events.push_back(event);
}

bool GUIEventManager::PopFront(GUIEvent& destination)
{
    if (m_Events.empty())
        return false;
    destination = m_Events.front();
    m_Events.pop_front();
    return true;
}

void GUIEventManager::Clear()
{
    m_Events.clear();
}

void GUIEventManager::EraseAt(size_t index)
{
    if (index < m_Events.size())
        m_Events.erase(m_Events.begin() + static_cast<std::ptrdiff_t>(index));
}

GUIEvent* GUIEventManager::FindLastForDisplay(int32_t displayIndex)
{
    for (auto it = m_Events.rbegin(); it != m_Events.rend(); ++it)
    {
        if (it->displayIndex == displayIndex)
            return &*it;
    }
    return nullptr;
}

GUIEventManager* GetGUIEventManagerPtr()
{
    return s_GUIEventManager.Exists() ? s_GUIEventManager.Get() : nullptr;
}

GUIEventManager& GetGUIEventManager()
{
    return *s_GUIEventManager.Get();
}
