#pragma once
// The shell's in-process notifications: observers register a callback for a
// name; posting calls every observer of that name, in registration order.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ShellNotification
{
    std::string name;
    const void* object = nullptr;    // the sender
    const void* userInfo = nullptr;  // what the poster hands along, or null
};

class NotificationCenter
{
public:
    typedef std::function<void(const ShellNotification&)> Callback;

    static NotificationCenter& Default();

    void AddObserver(const void* observer, const std::string& name, Callback callback);
    // From every name.
    void RemoveObserver(const void* observer);
    void RemoveObserver(const void* observer, const std::string& name);
    // An observer removed by an earlier callback of the same post is not called.
    void Post(const std::string& name, const void* object, const void* userInfo = nullptr);
    size_t CountObservers(const std::string& name) const;

private:
    struct Entry
    {
        const void* observer;
        std::string name;
        Callback callback;
        unsigned serial;
    };
    std::vector<Entry> m_Entries;
    unsigned m_NextSerial = 1;
};

// A listener method and the notification it answers.
template<class Listener>
struct NotificationBinding
{
    uint32_t method;  // the listener's bit for it
    const char* name;
    void (Listener::*call)(const ShellNotification&);
};

// Observes, in the default centre, the notification of each bound method
// whose bit is among the listener's methods.
template<class Listener, size_t N>
void ObserveAnsweredNotifications(Listener* listener, uint32_t methods, const NotificationBinding<Listener> (&bindings)[N])
{
    for (const NotificationBinding<Listener>& binding : bindings)
    {
        if ((methods & binding.method) == 0)
            continue;
        auto call = binding.call;
        NotificationCenter::Default().AddObserver(listener, binding.name, [listener, call](const ShellNotification& n) { (listener->*call)(n); });
    }
}
