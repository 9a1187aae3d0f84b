/*
 * Keeps observers in one vector in registration order and delivers each posted notification
 * synchronously, on the poster's stack, to the entries whose name matches. Every entry carries a
 * serial number, which lets Post find it again after callbacks have changed the vector.
 */
#include "Classes/NotificationCenter.h"

#include <algorithm>

NotificationCenter& NotificationCenter::Default()
{
    // Allocated once and never deleted, so a listener destroyed during static teardown can still
    // unregister.
    static NotificationCenter* center = new NotificationCenter();
    return *center;
}

void NotificationCenter::AddObserver(const void* observer, const std::string& name, Callback callback)
{
    m_Entries.push_back(Entry{observer, name, std::move(callback), m_NextSerial++});
}

void NotificationCenter::RemoveObserver(const void* observer)
{
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.observer == observer; }),
                    m_Entries.end());
}

void NotificationCenter::RemoveObserver(const void* observer, const std::string& name)
{
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [&](const Entry& e) { return e.observer == observer && e.name == name; }),
                    m_Entries.end());
}

void NotificationCenter::Post(const std::string& name, const void* object, const void* userInfo)
{
    // Fixes who is told before any callback runs: an observer added by a callback waits for the
    // next post.
    std::vector<unsigned> serials;
    for (const Entry& entry : m_Entries)
        if (entry.name == name)
            serials.push_back(entry.serial);
    const ShellNotification notification = {name, object, userInfo};
    for (unsigned serial : serials)
    {
        // Callbacks may add and remove observers: look each one up again.
        auto it = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.serial == serial; });
        if (it == m_Entries.end())
            continue;
        // Copied because the callback may remove its own entry or make the vector reallocate,
        // which would destroy the function while it runs.
        Callback callback = it->callback;
        callback(notification);
    }
}

size_t NotificationCenter::CountObservers(const std::string& name) const
{
    return size_t(std::count_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.name == name; }));
}
