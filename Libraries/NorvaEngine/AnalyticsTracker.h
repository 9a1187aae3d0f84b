#pragma once
// "NorvaEngine.Analytics.dll", the analytics extension: AnalyticsTracker, a
// component that reads values from other objects' fields and properties
// (its TrackedProperty's TrackedFields) and sends them, under its event
// name, at the moment its trigger names.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace trx
{
class String;
}

namespace NorvaEngine::Analytics::Extension
{
TRX_MANAGED_IMAGE("NorvaEngine.Analytics.dll", "NorvaEngine.Analytics");

class TrackedField : public trx::Object
{
public:
    trx::String* parameterName = nullptr;
    NorvaEngine::Object* target = nullptr;
    // Member names separated by ".", read from the target one after another.
    trx::String* memberPath = nullptr;
    trx::String* typeName = nullptr;
    bool useStaticValue = false;
    trx::String* staticValue = nullptr;

    // The static value's text, or the last member's value (values boxed).
    trx::Object* ReadValue();

    TRX_DECLARE_CLASS(TrackedField, trx::Object)
    TRX_FIELDS(parameterName, target, memberPath, typeName, useStaticValue, staticValue)
    TRX_METHODS(ReadValue)
    static void TrxMore(trx::ClassBuilder<TrackedField> builder) { builder.Flags(trx::kTypeSerializable); }
};

class TrackedProperty : public trx::Object
{
public:
    trx::List<TrackedField*>* fields = nullptr;

    // 17, then x 23 + each field's own hash, wrapping: a list that changes
    // (fields replaced, added or removed) hashes differently.
    int32_t GetFieldsHash();

    TRX_DECLARE_CLASS(TrackedProperty, trx::Object)
    TRX_FIELDS(fields)
    TRX_METHODS(GetFieldsHash)
    static void TrxMore(trx::ClassBuilder<TrackedProperty> builder) { builder.Flags(trx::kTypeSerializable); }
};

class AnalyticsTracker : public NorvaEngine::ManagedBehaviour
{
public:
    enum Trigger : int32_t
    {
        kTriggerNever = 0,
        kTriggerAwake = 1,
        kTriggerStart = 2,
        kTriggerOnEnable = 3,
        kTriggerOnDisable = 4,
        kTriggerOnApplicationQuit = 5,
        kTriggerOnDestroy = 6,
    };

    trx::String* eventName = nullptr;
    trx::Dictionary<trx::String*, trx::Object*>* parameters = nullptr;
    int32_t parametersHash = 0;
    TrackedProperty* trackedProperty = nullptr;
    int32_t trigger = kTriggerNever;

    void Construct();
    trx::String* get_eventName() { return eventName; }
    void set_eventName(trx::String* name) { eventName = name; }
    TrackedProperty* get_trackedProperty() { return trackedProperty; }
    void set_trackedProperty(TrackedProperty* property) { trackedProperty = property; }

    // Handler n sends the tracked event when trigger is n.
    void HandleTrigger1() { HandleTrigger(1); }
    void HandleTrigger2() { HandleTrigger(2); }
    void HandleTrigger3() { HandleTrigger(3); }
    void HandleTrigger4() { HandleTrigger(4); }
    void HandleTrigger5() { HandleTrigger(5); }
    void HandleTrigger6() { HandleTrigger(6); }
    // The messages the six triggers stand for.
    void Awake() { HandleTrigger1(); }
    void Start() { HandleTrigger2(); }
    void OnEnable() { HandleTrigger3(); }
    void OnDisable() { HandleTrigger4(); }
    void OnApplicationQuit() { HandleTrigger5(); }
    void OnDestroy() { HandleTrigger6(); }

    // RefreshParameters, then the event sent.
    int32_t SendTrackedEvent();
    // The parameters as they are.
    int32_t SendCurrentEvent();
    // The tracked values read again into parameters (emptied first when the
    // tracked fields changed since the last refresh).
    void RefreshParameters();

private:
    void HandleTrigger(int32_t number)
    {
        if (trigger == number)
            SendTrackedEvent();
    }

    TRX_DECLARE_CLASS(AnalyticsTracker, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(eventName, parameters, parametersHash, trackedProperty, trigger)
    TRX_CONSTRUCTORS(Construct)
    TRX_METHODS(get_eventName, set_eventName, get_trackedProperty, set_trackedProperty, HandleTrigger1, HandleTrigger2, HandleTrigger3,
                HandleTrigger4, HandleTrigger5, HandleTrigger6, Awake, Start, OnEnable, OnDisable, OnApplicationQuit, OnDestroy,
                SendTrackedEvent, SendCurrentEvent, RefreshParameters)
};
} // namespace NorvaEngine::Analytics::Extension
