#pragma once
// Fixed-capacity lists of functions that the owner of an engine event calls
// when the event happens. Registrations are dense and kept in registration
// order; a callback may be registered more than once and then runs once per
// registration.
#include <cstdint>

// A walk over one array on the current thread. Removing an entry during a walk
// moves later entries down; the walk is told so that it neither skips the
// entry that moved into the removed slot nor runs one twice.
struct CallbackInvokeCursor
{
    const void* array;
    int32_t index;
    CallbackInvokeCursor* previous;
};

void PushCallbackInvokeCursor(CallbackInvokeCursor& cursor);
void PopCallbackInvokeCursor(CallbackInvokeCursor& cursor);
void AdjustCallbackInvokeCursorsForRemoval(const void* array, int32_t removedIndex);
void ReportCallbackRegistrationFull();
void ReportCallbackRegistrationWithoutFunction();

// Callbacks receive Args on invocation; entries registered with user data get
// the user data first.
template<typename... Args>
class CallbackArrayWith
{
public:
    static constexpr uint32_t kMaxCallback = 64;

    typedef void (*Callback)(Args...);
    typedef void (*CallbackWithUserData)(void* userData, Args...);

    struct Entry
    {
        Callback plain;
        CallbackWithUserData withUserData;
        void* userData;
        bool hasUserData;
    };

    constexpr CallbackArrayWith() : m_Entries{}, m_Count(0) {}

    // A non-null plain callback wins; otherwise the user-data callback is kept.
    // Answers false when the registration was refused.
    bool Register(Callback plain, CallbackWithUserData withUserData = nullptr, void* userData = nullptr)
    {
        if (plain == nullptr && withUserData == nullptr)
        {
            ReportCallbackRegistrationWithoutFunction();
            return false;
        }
        if (m_Count >= kMaxCallback)
        {
            ReportCallbackRegistrationFull();
            return false;
        }
        Entry& entry = m_Entries[m_Count];
        if (plain != nullptr)
            entry = Entry{plain, nullptr, userData, false};
        else
            entry = Entry{nullptr, withUserData, userData, true};
        ++m_Count;
        return true;
    }

    bool Register(CallbackWithUserData withUserData, void* userData)
    {
        return Register(nullptr, withUserData, userData);
    }

    // Removes the first plain entry with this function.
    void Unregister(Callback plain, void* /*userData*/ = nullptr)
    {
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            if (!m_Entries[i].hasUserData && m_Entries[i].plain == plain)
            {
                RemoveAt(i);
                return;
            }
        }
    }

    // Removes the first user-data entry with this function and this user data.
    void Unregister(CallbackWithUserData withUserData, void* userData)
    {
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            if (m_Entries[i].hasUserData && m_Entries[i].withUserData == withUserData && m_Entries[i].userData == userData)
            {
                RemoveAt(i);
                return;
            }
        }
    }

    void RemoveAt(uint32_t index)
    {
        if (index >= m_Count)
            return;
        for (uint32_t i = index; i + 1 < m_Count; ++i)
            m_Entries[i] = m_Entries[i + 1];
        --m_Count;
        m_Entries[m_Count] = Entry{};
        AdjustCallbackInvokeCursorsForRemoval(this, static_cast<int32_t>(index));
    }

    // The count is read again after each call: a callback registered during
    // the walk runs in the same walk.
    void Invoke(Args... args)
    {
        CallbackInvokeCursor cursor{this, 0, nullptr};
        CursorScope scope(cursor);
        for (; cursor.index < static_cast<int32_t>(m_Count); ++cursor.index)
        {
            const Entry entry = m_Entries[cursor.index];
            if (entry.hasUserData)
                entry.withUserData(entry.userData, args...);
            else
                entry.plain(args...);
        }
    }

    void Clear()
    {
        for (Entry& entry : m_Entries)
            entry = Entry{};
        m_Count = 0;
    }

    uint32_t GetCount() const { return m_Count; }
    const Entry& GetEntry(uint32_t index) const { return m_Entries[index]; }

private:
    struct CursorScope
    {
        CallbackInvokeCursor& cursor;
        explicit CursorScope(CallbackInvokeCursor& c) : cursor(c) { PushCallbackInvokeCursor(cursor); }
        ~CursorScope() { PopCallbackInvokeCursor(cursor); }
    };

    Entry m_Entries[kMaxCallback];
    uint32_t m_Count;
};

typedef CallbackArrayWith<> CallbackArray;
