// The coroutine runtime's managed entry points and the yield instructions it
// recognises by class.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace NorvaEngine
{
namespace
{
// Invoke a method, public and non-public, instance members.
constexpr int32_t kInvokeMemberFlags = 308;

// Static entry points that keep no state: one steps an enumerator, the other calls a method by
// name and hands back what it returned.
class SetupCoroutine : public trx::Object
{
public:
    // Steps the enumerator and writes its answer (1 or 0) at the address.
    static void InvokeMoveNext(trx::IEnumerator* enumerator, trx::IntPtr returnValueAddress)
    {
        // Both checks come before MoveNext, so a bad call raises without advancing the script. The
        // answer is written as a single byte, so the caller must not expect a wider value there.
        if (returnValueAddress.m_value == 0)
            trx::RaiseArgumentException("InvokeMoveNext needs the address of its result (returnValueAddress).");
        if (enumerator == nullptr)
            trx::RaiseNullReferenceException();
        *reinterpret_cast<uint8_t*>(returnValueAddress.m_value) = enumerator->MoveNext() ? 1 : 0;
    }

    // The lookup starts from the runtime class of behaviour, not from a class fixed here, and the
    // method's return value passes back unchanged.
    static trx::Object* InvokeMember(trx::Object* behaviour, trx::String* name, trx::Object* argument)
    {
        if (behaviour == nullptr)
            trx::RaiseNullReferenceException();
        // A null argument means no argument: the array stays null. A caller therefore can't pass
        // null on as a value; any other argument travels in an array of one element.
        trx::Array<trx::Object*>* arguments = nullptr;
        if (argument != nullptr)
        {
            arguments = trx::Array<trx::Object*>::New(1);
            (*arguments)[0] = argument;
        }
        return trx::GetObjectType(behaviour)->InvokeMember(name, kInvokeMemberFlags, nullptr, behaviour, arguments);
    }
};
} // namespace

void RegisterCoroutineSupport()
{
    const char* image = kNorvaEngineImageName;
    trx::RegisterClass<YieldInstruction>(image, "NorvaEngine", "YieldInstruction");
    trx::RegisterClass<Coroutine>(image, "NorvaEngine", "Coroutine").Parent<YieldInstruction>().Field("m_Ptr", &Coroutine::m_Ptr, trx::kFieldPrivate)
        .Method("ReleaseCoroutine", &Coroutine::ReleaseCoroutine)
        .Finalizer();
    trx::RegisterClass<WaitForSeconds>(image, "NorvaEngine", "WaitForSeconds")
        .Parent<YieldInstruction>()
        .Field("m_Seconds", &WaitForSeconds::m_Seconds, trx::kFieldPrivate)
        .Constructor(&WaitForSeconds::Construct);
    // These two register no fields: the class alone says what to wait for, whereas WaitForSeconds
    // also carries its duration.
    trx::RegisterClass<WaitForFixedUpdate>(image, "NorvaEngine", "WaitForFixedUpdate").Parent<YieldInstruction>();
    trx::RegisterClass<WaitForEndOfFrame>(image, "NorvaEngine", "WaitForEndOfFrame").Parent<YieldInstruction>();
    // Sealed and abstract together mark a static class in .NET metadata.
    trx::RegisterClass<SetupCoroutine>(image, "NorvaEngine", "SetupCoroutine")
        .Flags(trx::kTypeSealed | trx::kTypeAbstract)
        .Method("InvokeMoveNext", &SetupCoroutine::InvokeMoveNext)
        .Method("InvokeMember", &SetupCoroutine::InvokeMember);
}
} // namespace NorvaEngine
