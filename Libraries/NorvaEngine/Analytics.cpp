/*
 * Sends named custom events, with optional key and value data, from managed code to the engine's
 * analytics. AnalyticsEvents::SendEvent is the way in: it checks the name, fetches the one shared
 * handler, and either sends the bare name or fills a CustomEventData from the dictionary, sends
 * that and disposes of it. CustomEventData and NorvaAnalyticsHandler are thin managed wrappers
 * whose methods forward to engine calls, so Construct has to come before their other methods.
 * RegisterAnalyticsApi makes the three classes known to the managed runtime.
 */
#include "Libraries/NorvaEngine/Analytics.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "Libraries/NorvaEngine/AnalyticsCalls.h"
#include "Libraries/NorvaEngine/FinalizeAfter.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine::Analytics
{
namespace
{
// Compares the exact class, so an enum stored as an int32_t does not pass for int32_t and reaches
// ValueText instead. The object must not be null.
template<class T>
bool IsBoxed(trx::Object* object)
{
    return object->GetClass() == trx::ClassOf<T>();
}

// Reads the bytes as T without a check of its own; callers test IsBoxed<T> first.
template<class T>
T Unboxed(trx::Object* object)
{
    return *static_cast<T*>(trx::UnboxValue(object));
}

// A null value still says that the key was set.
constexpr const char* kNullValueText = "null";

// The text a boxed value of another value type converts to: an enum's
// value name (its number when it has none), otherwise the type's full name.
std::string ValueText(trx::Object* value)
{
    const trx::Class* klass = value->GetClass();
    if (!klass->isEnum)
        return klass->FullName();
    int64_t number = 0;
    const void* bytes = trx::UnboxValue(value);
    // The read is as wide as the enum's stored value, so it neither runs past the boxed bytes nor
    // picks up part of a number.
    switch (klass->valueSize)
    {
    case 1: number = *static_cast<const int8_t*>(bytes); break;
    case 2: number = *static_cast<const int16_t*>(bytes); break;
    case 8: number = *static_cast<const int64_t*>(bytes); break;
    default: number = *static_cast<const int32_t*>(bytes); break;
    }
    // Enum names are the literal fields. Where two names share a value, the first in field order
    // wins; a value without a name, such as a combination of flags, falls through to its number.
    for (const trx::Field* field : klass->fields)
        if ((field->flags & trx::kFieldLiteral) != 0 && field->literalValue == number)
            return field->name;
    return std::to_string(number);
}
} // namespace

// Created by the first send that needs it and shared by later ones.
NorvaAnalyticsHandler* AnalyticsEvents::s_Handler = nullptr;

void CustomEventData::Construct(trx::String* name)
{
    NORVA_CHECKED_CALL(CustomEventData, InternalCreate)(this, name);
}

// Reached both from SendEvent and from the finalizer, so InternalDestroy has to cope with an
// object that was already disposed of.
void CustomEventData::Dispose()
{
    NORVA_CHECKED_CALL(CustomEventData, InternalDestroy)(this);
}

// Frees the engine event of an object that a script built and never disposed of.
void CustomEventData::Finalize()
{
    FinalizeAfter(*this, [this]() { Dispose(); });
}

bool CustomEventData::AddString(trx::String* key, trx::String* value)
{
    return NORVA_CHECKED_CALL(CustomEventData, AddString)(this, key, value);
}

bool CustomEventData::AddBool(trx::String* key, bool value)
{
    return NORVA_CHECKED_CALL(CustomEventData, AddBool)(this, key, value);
}

bool CustomEventData::AddChar(trx::String* key, char16_t value)
{
    return NORVA_CHECKED_CALL(CustomEventData, AddChar)(this, key, value);
}

bool CustomEventData::AddByte(trx::String* key, uint8_t value)
{
    return NORVA_CHECKED_CALL(CustomEventData, AddByte)(this, key, value);
}

bool CustomEventData::AddSByte(trx::String* key, int8_t value)
{
    return NORVA_CHECKED_CALL(CustomEventData, AddSByte)(this, key, value);
}

bool CustomEventData::AddInt16(trx::String* key, int16_t value)
{
    return NORVA_CHECKED_CALL(CustomEventData, AddInt16)(this, key, value);
}

bool CustomEventData::AddUInt16(trx::String* key, uint16_t value)
{
    return NORVA_CHECKED_CALL(CustomEventData, AddUInt16)(this, key, value);
}

bool CustomEventData::AddInt32(trx::String* key, int32_t value)
{
    return NORVA_CHECKED_CALL(CustomEventData, AddInt32)(this, key, value);
}

bool CustomEventData::AddUInt32(trx::String* key, uint32_t value)
{
    return NORVA_CHECKED_CALL(CustomEventData, AddUInt32)(this, key, value);
}

bool CustomEventData::AddInt64(trx::String* key, int64_t value)
{
    return NORVA_CHECKED_CALL(CustomEventData, AddInt64)(this, key, value);
}

bool CustomEventData::AddUInt64(trx::String* key, uint64_t value)
{
    return NORVA_CHECKED_CALL(CustomEventData, AddUInt64)(this, key, value);
}

bool CustomEventData::AddDouble(trx::String* key, double value)
{
    return NORVA_CHECKED_CALL(CustomEventData, AddDouble)(this, key, value);
}

// Goes through text so that the event shows the number as written: 0.1f widened directly would be
// sent as 0.10000000149011612, but its shortest text "0.1" reads back as the double 0.1.
bool CustomEventData::AddFloat(trx::String* key, float value)
{
    // The shortest text that reads back as the float, read as a double.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof(text), value);
    // Starts as the plain widening, which from_chars leaves in place if it cannot read the text.
    double wide = double(value);
    std::from_chars(text, written.ptr, wide);
    return AddDouble(key, wide);
}

// Adds the entries in slot order, picking the typed Add method from each value's class. The bool
// results are dropped, so a refused entry does not stop the others. A value of an unsupported
// reference type raises an exception, with the entries before it already added.
void CustomEventData::AddDictionary(trx::Dictionary<trx::String*, trx::Object*>* data)
{
    if (data == nullptr)
        trx::RaiseNullReferenceException();
    for (int32_t entry = 0; entry < data->_used; ++entry)
    {
        // A negative hash marks a slot that holds no entry, as after a removal; its key and value
        // must not be read.
        if (data->_hashes->Data()[entry] < 0)
            continue;
        trx::String* key = data->_keys->Data()[entry];
        trx::Object* value = data->_values->Data()[entry];
        // The class tests are exact and exclude one another, so their order is free, except that
        // null has to come first, as the others read the value's class, and the general value type
        // branch has to follow the specific ones. Placed earlier, it would turn an int into the
        // text of its type name.
        if (value == nullptr)
            AddString(key, trx::String::FromUtf8(kNullValueText));
        else if (value->GetClass() == trx::ClassOf<trx::String>())
            AddString(key, static_cast<trx::String*>(value));
        else if (IsBoxed<char16_t>(value))
            AddChar(key, Unboxed<char16_t>(value));
        else if (IsBoxed<int8_t>(value))
            AddSByte(key, Unboxed<int8_t>(value));
        else if (IsBoxed<uint8_t>(value))
            AddByte(key, Unboxed<uint8_t>(value));
        else if (IsBoxed<int16_t>(value))
            AddInt16(key, Unboxed<int16_t>(value));
        else if (IsBoxed<uint16_t>(value))
            AddUInt16(key, Unboxed<uint16_t>(value));
        else if (IsBoxed<int32_t>(value))
            AddInt32(key, Unboxed<int32_t>(value));
        else if (IsBoxed<uint32_t>(value))
            AddUInt32(key, Unboxed<uint32_t>(value));
        else if (IsBoxed<int64_t>(value))
            AddInt64(key, Unboxed<int64_t>(value));
        else if (IsBoxed<uint64_t>(value))
            AddUInt64(key, Unboxed<uint64_t>(value));
        else if (IsBoxed<bool>(value))
            AddBool(key, Unboxed<bool>(value));
        else if (IsBoxed<float>(value))
            AddFloat(key, Unboxed<float>(value));
        else if (IsBoxed<double>(value))
            AddDouble(key, Unboxed<double>(value));
        else if (value->GetClass()->isValueType)
            AddString(key, trx::String::FromUtf8(ValueText(value)));
        else
            trx::RaiseArgumentException(("Invalid type: " + value->GetClass()->FullName() + " not supported").c_str());
    }
}

void NorvaAnalyticsHandler::Construct()
{
    NORVA_CHECKED_CALL(NorvaAnalyticsHandler, InternalCreate)(this);
}

void NorvaAnalyticsHandler::Dispose()
{
    NORVA_CHECKED_CALL(NorvaAnalyticsHandler, InternalDestroy)(this);
}

// Serves handlers that scripts construct themselves as well as the shared one.
void NorvaAnalyticsHandler::Finalize()
{
    FinalizeAfter(*this, [this]() { Dispose(); });
}

int32_t NorvaAnalyticsHandler::SendEventByName(trx::String* name)
{
    return NORVA_CHECKED_CALL(NorvaAnalyticsHandler, SendCustomEventName)(this, name);
}

int32_t NorvaAnalyticsHandler::SendEventData(CustomEventData* data)
{
    return NORVA_CHECKED_CALL(NorvaAnalyticsHandler, SendCustomEvent)(this, data);
}

// The field is set after Construct returns, so a construction that raises leaves it null and the
// next call tries again.
NorvaAnalyticsHandler* AnalyticsEvents::GetHandler()
{
    if (s_Handler == nullptr)
    {
        auto* handler = trx::New<NorvaAnalyticsHandler>();
        handler->Construct();
        s_Handler = handler;
    }
    return s_Handler;
}

// Returns the engine's result code, or kAnalyticsNoHandler without a handler. A null or empty name
// raises before a handler is created.
int32_t AnalyticsEvents::SendEvent(trx::String* name, trx::Dictionary<trx::String*, trx::Object*>* data)
{
    if (name == nullptr || name->ToUtf8().empty())
        trx::RaiseArgumentException("Cannot set custom event name to an empty or null string");
    NorvaAnalyticsHandler* handler = GetHandler();
    if (handler == nullptr)
        return kAnalyticsNoHandler;
    // Null data needs no event object. An empty dictionary is not null and still goes through
    // CustomEventData.
    if (data == nullptr)
        return handler->SendEventByName(name);
    auto* event = trx::New<CustomEventData>();
    event->Construct(name);
    // Its engine event goes at once rather than with the collector, even
    // when a value of the dictionary is refused.
    int32_t result = kAnalyticsNoHandler;
    // Holds back an exception from the filling or the sending so that Dispose runs first. If
    // AddDictionary raises, SendEventData is skipped and nothing is sent for this event.
    trx::Exception* raised = trx::CatchAsManaged([&] {
        event->AddDictionary(data);
        result = handler->SendEventData(event);
    });
    event->Dispose();
    // Raised again only after the disposal, so the caller still sees the original exception.
    if (raised != nullptr)
        trx::Raise(raised);
    return result;
}

// The strings are the names managed code looks up, so renaming a C++ method here need not change
// them, while changing a string breaks scripts that use it.
void RegisterAnalyticsApi()
{
    const char* image = kNorvaEngineImageName;
    trx::RegisterClass<CustomEventData>(image, "NorvaEngine.Analytics", "CustomEventData")
        .Flags(trx::kTypeSealed)
        .Field("m_Ptr", &CustomEventData::m_Ptr, trx::kFieldPrivate)
        .Constructor(&CustomEventData::Construct)
        .Method("Dispose", &CustomEventData::Dispose)
        .Method("AddString", &CustomEventData::AddString)
        .Method("AddBool", &CustomEventData::AddBool)
        .Method("AddChar", &CustomEventData::AddChar)
        .Method("AddByte", &CustomEventData::AddByte)
        .Method("AddSByte", &CustomEventData::AddSByte)
        .Method("AddInt16", &CustomEventData::AddInt16)
        .Method("AddUInt16", &CustomEventData::AddUInt16)
        .Method("AddInt32", &CustomEventData::AddInt32)
        .Method("AddUInt32", &CustomEventData::AddUInt32)
        .Method("AddInt64", &CustomEventData::AddInt64)
        .Method("AddUInt64", &CustomEventData::AddUInt64)
        .Method("AddDouble", &CustomEventData::AddDouble)
        .Method("AddFloat", &CustomEventData::AddFloat)
        .Method("AddDictionary", &CustomEventData::AddDictionary)
        .Finalizer();
    // Finalizer() is asked for on the two classes that own an engine object; without it their
    // Finalize would not be registered.
    trx::RegisterClass<NorvaAnalyticsHandler>(image, "NorvaEngine.Analytics", "NorvaAnalyticsHandler")
        .Flags(trx::kTypeSealed)
        .Field("m_Ptr", &NorvaAnalyticsHandler::m_Ptr, trx::kFieldPrivate)
        .Constructor(&NorvaAnalyticsHandler::Construct)
        .Method("Dispose", &NorvaAnalyticsHandler::Dispose)
        .Method("SendEventByName", &NorvaAnalyticsHandler::SendEventByName)
        .Method("SendEventData", &NorvaAnalyticsHandler::SendEventData)
        .Finalizer();
    // The handler field and GetHandler are registered as private, which leaves SendEvent as the
    // public entry.
    trx::RegisterClass<AnalyticsEvents>(image, "NorvaEngine.Analytics", "AnalyticsEvents")
        .Flags(trx::kTypeSealed)
        .StaticField("s_Handler", &AnalyticsEvents::s_Handler, trx::kFieldPrivate)
        .Method("GetHandler", &AnalyticsEvents::GetHandler, trx::kMethodPrivate)
        .Method("SendEvent", &AnalyticsEvents::SendEvent);
}
} // namespace NorvaEngine::Analytics
