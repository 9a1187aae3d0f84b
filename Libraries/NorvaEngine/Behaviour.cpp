// The script side of Behaviour, ManagedBehaviour and Coroutine: enabled
// state, invokes by name and coroutines, each reaching the engine through
// its internal call.
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/BehaviourCalls.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace NorvaEngine
{
// Asks the engine each time; no copy of the state is kept on this side that could go stale.
bool Behaviour::get_enabled()
{
    return NORVA_CHECKED_CALL(Behaviour, get_enabled)(this);
}

void Behaviour::set_enabled(bool value)
{
    NORVA_CHECKED_CALL(Behaviour, set_enabled)(this, value);
}

// A separate question to the engine, not worked out here from get_enabled.
bool Behaviour::get_isActiveAndEnabled()
{
    return NORVA_CHECKED_CALL(Behaviour, get_isActiveAndEnabled)(this);
}

// The method is given by name only, and neither the name nor the time is checked before both go to
// the engine.
void ManagedBehaviour::Invoke(trx::String* methodName, float time)
{
    NORVA_CHECKED_CALL(ManagedBehaviour, Invoke)(this, methodName, time);
}

void ManagedBehaviour::InvokeRepeating(trx::String* methodName, float time, float repeatRate)
{
    NORVA_CHECKED_CALL(ManagedBehaviour, InvokeRepeating)(
        this, methodName, time, repeatRate);
}

// Registered to scripts as the CancelInvoke overload that takes a name; the C++ name differs so
// that its address can be taken without ambiguity.
void ManagedBehaviour::CancelInvokeNamed(trx::String* methodName)
{
    NORVA_CHECKED_CALL(ManagedBehaviour, CancelInvoke)(this, methodName);
}

// Cancelling everything has an internal call of its own, so no special name value is needed to
// mean all of them.
void ManagedBehaviour::Internal_CancelInvokeAll()
{
    NORVA_CHECKED_CALL(ManagedBehaviour, Internal_CancelInvokeAll)(this);
}

// Asks about one method name; Internal_IsInvokingAll is the form without a name.
bool ManagedBehaviour::IsInvokingNamed(trx::String* methodName)
{
    return NORVA_CHECKED_CALL(ManagedBehaviour, IsInvoking)(this, methodName);
}

bool ManagedBehaviour::get_useGUILayout()
{
    return NORVA_CHECKED_CALL(ManagedBehaviour, get_useGUILayout)(this);
}

void ManagedBehaviour::set_useGUILayout(bool value)
{
    NORVA_CHECKED_CALL(ManagedBehaviour, set_useGUILayout)(this, value);
}

bool ManagedBehaviour::Internal_IsInvokingAll()
{
    return NORVA_CHECKED_CALL(ManagedBehaviour, Internal_IsInvokingAll)(this);
}

// Starts a coroutine from an enumerator object, as opposed to the forms that start one by method
// name.
Coroutine* ManagedBehaviour::StartCoroutine_Auto_Internal(trx::IEnumerator* routine)
{
    // IEnumerator is an interface and its pointer need not be the address of the object behind it,
    // so dynamic_cast finds the trx::Object part. A null routine, or one that is no trx::Object,
    // goes to the engine as null.
    trx::Object* enumerator = routine != nullptr ? dynamic_cast<trx::Object*>(routine) : nullptr;
    // The call answers a plain object and the cast is unchecked, so this relies on the engine
    // returning a Coroutine or null.
    return static_cast<Coroutine*>(NORVA_CHECKED_CALL(ManagedBehaviour, StartCoroutine_Auto_Internal)(this, enumerator));
}

// The value travels to the engine next to the method name as a plain object reference. The result
// is cast unchecked, as for an enumerator start.
Coroutine* ManagedBehaviour::StartCoroutineNamedWithValue(trx::String* methodName, trx::Object* value)
{
    return static_cast<Coroutine*>(NORVA_CHECKED_CALL(ManagedBehaviour, StartCoroutine)(this, methodName, value));
}

void ManagedBehaviour::StopCoroutineNamed(trx::String* methodName)
{
    NORVA_CHECKED_CALL(ManagedBehaviour, StopCoroutine)(this, methodName);
}

// Stops the coroutine that runs this very enumerator.
void ManagedBehaviour::StopCoroutineViaEnumerator_Auto(trx::IEnumerator* routine)
{
    // The same conversion as at the start, so one routine yields the same object pointer both
    // times and the engine can match them by identity.
    trx::Object* enumerator = routine != nullptr ? dynamic_cast<trx::Object*>(routine) : nullptr;
    NORVA_CHECKED_CALL(ManagedBehaviour, StopCoroutineViaEnumerator_Auto)(
        this, enumerator);
}

// A Coroutine handle converts to trx::Object by itself, so unlike an enumerator it needs no cast.
void ManagedBehaviour::StopCoroutine_Auto(Coroutine* routine)
{
    NORVA_CHECKED_CALL(ManagedBehaviour, StopCoroutine_Auto)(this, routine);
}

// Only this behaviour is passed, with nothing to select single coroutines.
void ManagedBehaviour::StopAllCoroutines()
{
    NORVA_CHECKED_CALL(ManagedBehaviour, StopAllCoroutines)(this);
}

// The message goes to Debug::Log alone; the behaviour is not passed along as context.
void ManagedBehaviour::print(trx::Object* message)
{
    Debug::Log(message);
}

// Hands the handle itself to the engine and clears no field here, so every call reaches the
// engine.
void Coroutine::ReleaseCoroutine()
{
    NORVA_CHECKED_CALL(Coroutine, ReleaseCoroutine)(this);
}

// Makes the two behaviour classes visible to scripts. Several C++ methods share one script name
// and are told apart by their parameters: StartCoroutine and StopCoroutine have three forms each,
// CancelInvoke and IsInvoking two. When adding a form, give the C++ method a name of its own and
// repeat the script name here.
void RegisterBehaviourApi()
{
    using trx::RegisterClass;
    const char* image = kNorvaEngineImageName;
    RegisterClass<Behaviour>(image, "NorvaEngine", "Behaviour")
        .Parent<Component>()
        .Method("get_enabled", &Behaviour::get_enabled)
        .Method("set_enabled", &Behaviour::set_enabled)
        .Method("get_isActiveAndEnabled", &Behaviour::get_isActiveAndEnabled);
    RegisterClass<ManagedBehaviour>(image, "NorvaEngine", "ManagedBehaviour")
        .Parent<Behaviour>()
        .Method("Invoke", &ManagedBehaviour::Invoke)
        .Method("InvokeRepeating", &ManagedBehaviour::InvokeRepeating)
        .Method("CancelInvoke", &ManagedBehaviour::CancelInvoke)
        .Method("CancelInvoke", &ManagedBehaviour::CancelInvokeNamed)
        .Method("IsInvoking", &ManagedBehaviour::IsInvoking)
        .Method("IsInvoking", &ManagedBehaviour::IsInvokingNamed)
        .Method("StartCoroutine", &ManagedBehaviour::StartCoroutine)
        .Method("StartCoroutine", &ManagedBehaviour::StartCoroutineNamed)
        .Method("StartCoroutine", &ManagedBehaviour::StartCoroutineNamedWithValue)
        .Method("StopCoroutine", &ManagedBehaviour::StopCoroutine)
        .Method("StopCoroutine", &ManagedBehaviour::StopCoroutineNamed)
        .Method("StopCoroutine", &ManagedBehaviour::StopCoroutineHandle)
        .Method("StopAllCoroutines", &ManagedBehaviour::StopAllCoroutines)
        .Method("print", &ManagedBehaviour::print)
        .Method("get_useGUILayout", &ManagedBehaviour::get_useGUILayout)
        .Method("set_useGUILayout", &ManagedBehaviour::set_useGUILayout);
}
} // namespace NorvaEngine
