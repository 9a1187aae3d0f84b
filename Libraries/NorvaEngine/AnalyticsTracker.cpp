/*
 * Turns the tracked fields of a component into event parameters and sends them under its event
 * name. A send that refreshes first hashes the field list, clears the dictionary if that hash
 * differs from the stored one, then has each usable field walk its member path through reflection
 * and stores the result as text. The dictionary and hash live on the tracker between sends, so
 * sending without a refresh reuses the values read last. Null links on the way raise the script's
 * null reference exception.
 */
#include "Libraries/NorvaEngine/AnalyticsTracker.h"

#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Analytics.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Reflection.h"
#include "Platform/Trevix/corlib/SystemString.h"

namespace NorvaEngine::Analytics::Extension
{
namespace
{
// One member of the object's run-time type: its property (public or not)
// when it has one, else its field.
trx::Object* ReadMember(trx::Object* current, const std::string& name)
{
    // Also catches a null met halfway along a path, since each step's result is the next step's
    // object.
    if (current == nullptr)
        trx::RaiseNullReferenceException();
    const trx::Class* klass = current->GetClass();
    const std::vector<const trx::Class*> none;
    bool ambiguous = false;
    // For the name "speed" this looks for "get_speed" first, so a property hides a field of the
    // same name.
    if (const trx::Method* getter =
            trx::FindMethodByBinding(klass, "get_" + name, trx::kBindingInstance | trx::kBindingPublic | trx::kBindingNonPublic, &none, &ambiguous))
    {
        trx::Exception* raised = nullptr;
        trx::Object* value = trx::Invoke(getter, current, nullptr, &raised);
        // An exception thrown inside the getter is handed back through raised and has to be raised
        // again here to reach the caller.
        if (raised != nullptr)
            trx::Raise(raised);
        return value;
    }
    const trx::Field* field = trx::FindField(klass, name);
    // A static field counts as missing, because the read needs an instance.
    if (field == nullptr || (field->flags & trx::kFieldStatic) != 0)
        trx::RaiseNullReferenceException();
    return trx::GetFieldInfo(field)->GetValue(current);
}
} // namespace

trx::Object* TrackedField::ReadValue()
{
    if (useStaticValue)
        return staticValue;
    trx::Object* current = target;
    const std::string path = memberPath != nullptr ? memberPath->ToUtf8() : std::string();
    // For "a.bc" the first dot is at 1, so "a" is read, start becomes 2, no further dot is found
    // and "bc" is read from that result and returned. The loop runs at least once, even for a null
    // path.
    for (size_t start = 0;;)
    {
        const size_t dot = path.find('.', start);
        current = ReadMember(current, path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            return current;
        start = dot + 1;
    }
}

int32_t TrackedProperty::GetFieldsHash()
{
    const trx::Method* hashCode = trx::FindMethod(trx::ClassOf<trx::Object>(), "GetHashCode", 0);
    // Unsigned, so that overflow wraps as defined. Own hashes 1 and 2 give 17*23+1 = 392, then
    // 392*23+2 = 9018; in the other order they give 9040, so order counts too. A null list and an
    // empty one both give 17.
    uint32_t hash = 17;
    if (fields == nullptr)
        return int32_t(hash);
    for (int32_t i = 0; i < fields->_size; ++i)
    {
        TrackedField* field = fields->_items->Data()[i];
        int32_t own = 0;
        if (field != nullptr)
        {
            trx::Exception* raised = nullptr;
            trx::InvokeInto(hashCode, field, nullptr, &own, &raised);
            if (raised != nullptr)
                trx::Raise(raised);
        }
        // A null entry still takes part, with 0, so adding one changes the steps of the hash.
        hash = hash * 23u + uint32_t(own);
    }
    return int32_t(hash);
}

void AnalyticsTracker::Construct()
{
    parameters = trx::Dictionary<trx::String*, trx::Object*>::New();
    trackedProperty = trx::New<TrackedProperty>();
}

int32_t AnalyticsTracker::SendTrackedEvent()
{
    RefreshParameters();
    return SendCurrentEvent();
}

int32_t AnalyticsTracker::SendCurrentEvent()
{
    return AnalyticsEvents::SendEvent(eventName, parameters);
}

void AnalyticsTracker::RefreshParameters()
{
    if (trackedProperty == nullptr)
        trx::RaiseNullReferenceException();
    if (parameters == nullptr)
        parameters = trx::Dictionary<trx::String*, trx::Object*>::New();
    const int32_t hash = trackedProperty->GetFieldsHash();
    // With an unchanged hash the old entries stay and are overwritten below; a changed list could
    // leave names behind that no field has any more.
    if (hash != parametersHash)
        parameters->Clear();
    parametersHash = hash;
    trx::List<TrackedField*>* fields = trackedProperty->fields;
    // The hash accepts a null list, but the refresh does not.
    if (fields == nullptr)
        trx::RaiseNullReferenceException();
    for (int32_t i = 0; i < fields->_size; ++i)
    {
        TrackedField* field = fields->_items->Data()[i];
        if (field == nullptr)
            trx::RaiseNullReferenceException();
        // A static value needs no target. A skipped field writes nothing, so an entry it made
        // earlier stays while the hash is unchanged.
        if (!NorvaEngine::Object::op_Implicit(field->target) && !field->useStaticValue)
            continue;
        trx::Object* value = field->ReadValue();
        if (value == nullptr)
            trx::RaiseNullReferenceException();
        // Stored as display text, so a number is sent as a string. Setting rather than adding lets
        // a repeated refresh replace the entry under the same name.
        parameters->set_Item(field->parameterName, trx::ObjectToDisplayString(value));
    }
}
} // namespace NorvaEngine::Analytics::Extension

// These definitions stand outside the namespace, so the classes are named in full.
TRX_DEFINE_CLASS(NorvaEngine::Analytics::Extension::TrackedField)
TRX_DEFINE_CLASS(NorvaEngine::Analytics::Extension::TrackedProperty)
TRX_DEFINE_CLASS(NorvaEngine::Analytics::Extension::AnalyticsTracker)
