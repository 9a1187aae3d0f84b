// The script side of Behaviour, ManagedBehaviour and Coroutine: enabled
// state, invokes by name and coroutines, each reaching the engine through
// its internal call.
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace NorvaEngine
{
bool Behaviour::get_enabled()
{
    return NORVA_INTERNAL_CALL(bool(trx::Object*), "NorvaEngine.Behaviour::get_enabled()")(this);
}

void Behaviour::set_enabled(bool value)
{
    NORVA_INTERNAL_CALL(void(trx::Object*, bool), "NorvaEngine.Behaviour::set_enabled(System.Boolean)")(this, value);
}

bool Behaviour::get_isActiveAndEnabled()
{
    return NORVA_INTERNAL_CALL(bool(trx::Object*), "NorvaEngine.Behaviour::get_isActiveAndEnabled()")(this);
}

void ManagedBehaviour::Invoke(trx::String* methodName, float time)
{
    NORVA_INTERNAL_CALL(void(trx::Object*, trx::String*, float), "NorvaEngine.ManagedBehaviour::Invoke(System.String,System.Single)")(this, methodName, time);
}

void ManagedBehaviour::InvokeRepeating(trx::String* methodName, float time, float repeatRate)
{
    NORVA_INTERNAL_CALL(void(trx::Object*, trx::String*, float, float), "NorvaEngine.ManagedBehaviour::InvokeRepeating(System.String,System.Single,System.Single)")(
        this, methodName, time, repeatRate);
}

void ManagedBehaviour::CancelInvokeNamed(trx::String* methodName)
{
    NORVA_INTERNAL_CALL(void(trx::Object*, trx::String*), "NorvaEngine.ManagedBehaviour::CancelInvoke(System.String)")(this, methodName);
}

void ManagedBehaviour::Internal_CancelInvokeAll()
{
    NORVA_INTERNAL_CALL(void(trx::Object*), "NorvaEngine.ManagedBehaviour::Internal_CancelInvokeAll()")(this);
}

bool ManagedBehaviour::IsInvokingNamed(trx::String* methodName)
{
    return NORVA_INTERNAL_CALL(bool(trx::Object*, trx::String*), "NorvaEngine.ManagedBehaviour::IsInvoking(System.String)")(this, methodName);
}

bool ManagedBehaviour::get_useGUILayout()
{
    return NORVA_INTERNAL_CALL(bool(trx::Object*), "NorvaEngine.ManagedBehaviour::get_useGUILayout()")(this);
}

void ManagedBehaviour::set_useGUILayout(bool value)
{
    NORVA_INTERNAL_CALL(void(trx::Object*, bool), "NorvaEngine.ManagedBehaviour::set_useGUILayout(System.Boolean)")(this, value);
}

bool ManagedBehaviour::Internal_IsInvokingAll()
{
    return NORVA_INTERNAL_CALL(bool(trx::Object*), "NorvaEngine.ManagedBehaviour::Internal_IsInvokingAll()")(this);
}

Coroutine* ManagedBehaviour::StartCoroutine_Auto_Internal(trx::IEnumerator* routine)
{
    trx::Object* enumerator = routine != nullptr ? dynamic_cast<trx::Object*>(routine) : nullptr;
    return static_cast<Coroutine*>(NORVA_INTERNAL_CALL(trx::Object*(trx::Object*, trx::Object*),
                                                       "NorvaEngine.ManagedBehaviour::StartCoroutine_Auto_Internal(System.Collections.IEnumerator)")(this, enumerator));
}

Coroutine* ManagedBehaviour::StartCoroutineNamedWithValue(trx::String* methodName, trx::Object* value)
{
    return static_cast<Coroutine*>(NORVA_INTERNAL_CALL(trx::Object*(trx::Object*, trx::String*, trx::Object*),
                                                       "NorvaEngine.ManagedBehaviour::StartCoroutine(System.String,System.Object)")(this, methodName, value));
}

void ManagedBehaviour::StopCoroutineNamed(trx::String* methodName)
{
    NORVA_INTERNAL_CALL(void(trx::Object*, trx::String*), "NorvaEngine.ManagedBehaviour::StopCoroutine(System.String)")(this, methodName);
}

void ManagedBehaviour::StopCoroutineViaEnumerator_Auto(trx::IEnumerator* routine)
{
    trx::Object* enumerator = routine != nullptr ? dynamic_cast<trx::Object*>(routine) : nullptr;
    NORVA_INTERNAL_CALL(void(trx::Object*, trx::Object*), "NorvaEngine.ManagedBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)")(
        this, enumerator);
}

void ManagedBehaviour::StopCoroutine_Auto(Coroutine* routine)
{
    NORVA_INTERNAL_CALL(void(trx::Object*, trx::Object*), "NorvaEngine.ManagedBehaviour::StopCoroutine_Auto(NorvaEngine.Coroutine)")(this, routine);
}

void ManagedBehaviour::StopAllCoroutines()
{
    NORVA_INTERNAL_CALL(void(trx::Object*), "NorvaEngine.ManagedBehaviour::StopAllCoroutines()")(this);
}

void ManagedBehaviour::print(trx::Object* message)
{
    Debug::Log(message);
}

void Coroutine::ReleaseCoroutine()
{
    NORVA_INTERNAL_CALL(void(trx::Object*), "NorvaEngine.Coroutine::ReleaseCoroutine()")(this);
}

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
