// Native bodies of NorvaEngine.Analytics.CustomEventData (the engine event
// behind its first field) and NorvaEngine.Analytics.NorvaAnalyticsHandler
// (a hold on the analytics service behind its first field).
#include <atomic>
#include <string>

#include "Libraries/NorvaEngine/AnalyticsCalls.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/services/NorvaAnalytics.h"

namespace
{
using NorvaEngine::Analytics::NorvaAnalytics;
using NorvaEngine::Analytics::UserCustomEvent;

// Reads the native pointer kept in the object's first field as the type the caller names. Nothing
// here checks that type, so each kind of object must be read as what its create call stored:
// UserCustomEvent for CustomEventData, NorvaAnalytics for the handler.
template<class Record>
Record* AnalyticsRecordOf(ScriptingObjectPtr self)
{
    return FirstFieldRecordOf<Record>(self);
}

// Overwrites the pointer without freeing what it pointed to, so the caller must have dealt with
// the old record first.
void SetAnalyticsRecordOf(ScriptingObjectPtr self, void* record)
{
    SetFirstFieldRecord(self, record);
}

// A null managed string becomes an empty one, so a null key or value does not raise here and
// reaches the event as empty text.
std::string AnalyticsUtf8(ScriptingStringPtr text)
{
    return text == nullptr ? std::string() : ManagedStringArg(text).ToUtf8();
}

UserCustomEvent& EventOrThrow(ScriptingObjectPtr self)
{
    UserCustomEvent* event = AnalyticsRecordOf<UserCustomEvent>(self);
    // The Add calls all pass through this check, so adding after InternalDestroy has cleared the
    // field raises a managed exception. The raise must not return, since the next line
    // dereferences the pointer.
    if (event == nullptr)
        RaiseNullReferenceException("UserCustomEvent has already been destroyed");
    return *event;
}

} // namespace

void CustomEventData_CUSTOM_InternalCreate(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // Creating again on the same object replaces its event. The field is the event's owner, so the
    // earlier one is deleted before the pointer is overwritten; on a first create this deletes
    // null, which does nothing.
    delete AnalyticsRecordOf<UserCustomEvent>(self);
    SetAnalyticsRecordOf(self, new UserCustomEvent(AnalyticsUtf8(name)));
}

void CustomEventData_CUSTOM_InternalDestroy(ScriptingObjectPtr self)
{
    if (UserCustomEvent* event = AnalyticsRecordOf<UserCustomEvent>(self))
    {
        delete event;
        // Clearing the field makes a second destroy do nothing and lets EventOrThrow notice later
        // use; a stale pointer would be deleted twice.
        SetAnalyticsRecordOf(self, nullptr);
    }
}

bool CustomEventData_CUSTOM_AddString(ScriptingObjectPtr self, ScriptingStringPtr key, ScriptingStringPtr value)
{
    return EventOrThrow(self).AddString(AnalyticsUtf8(key), AnalyticsUtf8(value));
}

bool CustomEventData_CUSTOM_AddBool(ScriptingObjectPtr self, ScriptingStringPtr key, bool value)
{
    return EventOrThrow(self).AddBool(AnalyticsUtf8(key), value);
}

// The narrow integers and a character's code all travel as 32-bit integers.
bool CustomEventData_CUSTOM_AddChar(ScriptingObjectPtr self, ScriptingStringPtr key, char16_t value)
{
    // Widened without a sign: 'A' is sent as the number 65, not as a one-letter string.
    return EventOrThrow(self).AddInt32(AnalyticsUtf8(key), int32_t(value));
}

bool CustomEventData_CUSTOM_AddByte(ScriptingObjectPtr self, ScriptingStringPtr key, uint8_t value)
{
    return EventOrThrow(self).AddInt32(AnalyticsUtf8(key), int32_t(value));
}

bool CustomEventData_CUSTOM_AddSByte(ScriptingObjectPtr self, ScriptingStringPtr key, int8_t value)
{
    // Sign-extended, so -1 stays -1, while the unsigned byte 255 above stays 255.
    return EventOrThrow(self).AddInt32(AnalyticsUtf8(key), int32_t(value));
}

bool CustomEventData_CUSTOM_AddInt16(ScriptingObjectPtr self, ScriptingStringPtr key, int16_t value)
{
    return EventOrThrow(self).AddInt32(AnalyticsUtf8(key), int32_t(value));
}

bool CustomEventData_CUSTOM_AddUInt16(ScriptingObjectPtr self, ScriptingStringPtr key, uint16_t value)
{
    return EventOrThrow(self).AddInt32(AnalyticsUtf8(key), int32_t(value));
}

bool CustomEventData_CUSTOM_AddInt32(ScriptingObjectPtr self, ScriptingStringPtr key, int32_t value)
{
    return EventOrThrow(self).AddInt32(AnalyticsUtf8(key), value);
}

bool CustomEventData_CUSTOM_AddUInt32(ScriptingObjectPtr self, ScriptingStringPtr key, uint32_t value)
{
    // Values above 2147483647 do not fit the signed 32-bit call, so this width has its own.
    return EventOrThrow(self).AddUInt32(AnalyticsUtf8(key), value);
}

bool CustomEventData_CUSTOM_AddInt64(ScriptingObjectPtr self, ScriptingStringPtr key, int64_t value)
{
    return EventOrThrow(self).AddInt64(AnalyticsUtf8(key), value);
}

// The same 64 bits as a signed integer.
bool CustomEventData_CUSTOM_AddUInt64(ScriptingObjectPtr self, ScriptingStringPtr key, uint64_t value)
{
    // Values up to 9223372036854775807 keep their meaning; 18446744073709551615 arrives as -1.
    return EventOrThrow(self).AddInt64(AnalyticsUtf8(key), int64_t(value));
}

bool CustomEventData_CUSTOM_AddDouble(ScriptingObjectPtr self, ScriptingStringPtr key, double value)
{
    return EventOrThrow(self).AddDouble(AnalyticsUtf8(key), value);
}

// A handle holds one reference of the service in its first field. The field
// is taken with an atomic exchange, so a Dispose and the finaliser (or two
// finalisers) release that reference once.
std::atomic<NorvaAnalytics*>& HeldService(ScriptingObjectPtr self)
{
    // The cast below views the managed object's plain pointer field as an atomic, which needs both
    // to have the same size.
    static_assert(sizeof(std::atomic<NorvaAnalytics*>) == sizeof(NorvaAnalytics*), "the handle's field holds a plain pointer");
    if (self == nullptr)
        RaiseNullReferenceException("The analytics handler is null");
    return *reinterpret_cast<std::atomic<NorvaAnalytics*>*>(reinterpret_cast<char*>(self) + trx::kHeaderSize);
}

void NorvaAnalyticsHandler_CUSTOM_InternalCreate(ScriptingObjectPtr self)
{
    NorvaAnalyticsManager* manager = GetNorvaAnalyticsManagerPtr();
    NorvaAnalytics* service = manager != nullptr ? manager->GetAnalytics() : nullptr;
    // The reference is counted before the exchange publishes the pointer, so a destroy on another
    // thread can only release one that already exists. It also covers swapping a service for
    // itself: a count of 1 goes to 2 and back to 1, never through 0. Without a manager, null is
    // stored and later sends answer kNoHandler.
    if (service != nullptr)
        service->AddRef();
    if (NorvaAnalytics* previous = HeldService(self).exchange(service))
        previous->Release();
}

void NorvaAnalyticsHandler_CUSTOM_InternalDestroy(ScriptingObjectPtr self)
{
    // The exchange gives the pointer to one caller; a later or competing destroy gets null and
    // releases nothing.
    if (NorvaAnalytics* service = HeldService(self).exchange(nullptr))
        service->Release();
}

int32_t NorvaAnalyticsHandler_CUSTOM_SendCustomEventName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // Checked before the service, so a null name raises even when there is nothing to send to. A
    // null handler, by contrast, is answered with kNoHandler.
    if (name == nullptr)
        RaiseNullReferenceException("customEventName is null");
    NorvaAnalytics* service = self != nullptr ? AnalyticsRecordOf<NorvaAnalytics>(self) : nullptr;
    if (service == nullptr)
        return int32_t(NorvaEngine::Analytics::CustomEventSendResult::kNoHandler);
    return int32_t(service->SendCustomEvent(AnalyticsUtf8(name)));
}

int32_t NorvaAnalyticsHandler_CUSTOM_SendCustomEvent(ScriptingObjectPtr self, ScriptingObjectPtr eventData)
{
    // A null wrapper and a destroyed event end in the same exception. The event is not deleted
    // after sending; it stays owned by its CustomEventData.
    UserCustomEvent* event = eventData != nullptr ? AnalyticsRecordOf<UserCustomEvent>(eventData) : nullptr;
    if (event == nullptr)
        RaiseNullReferenceException("UserCustomEvent is null");
    NorvaAnalytics* service = self != nullptr ? AnalyticsRecordOf<NorvaAnalytics>(self) : nullptr;
    if (service == nullptr)
        return int32_t(NorvaEngine::Analytics::CustomEventSendResult::kNoHandler);
    return int32_t(service->SendCustomEvent(*event));
}

InternalCallBindingTable GetAnalyticsBindings()
{
    // Static because the returned table points into this array and must outlive the call.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_ANALYTICS_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
