#include "Runtime/player/settings/RuntimeInitializeOnLoadManager.h"

#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/scripting/ScriptingSeam.h"
#include "Runtime/player/loading/RuntimeSceneManager.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(RuntimeInitializeOnLoadManager)
NORVA_IMPLEMENT_OBJECT_FACTORY(RuntimeInitializeOnLoadManager)

namespace
{
template<class T>
const T* EntryAt(const std::vector<T>& list, int32_t index)
{
    return index >= 0 && size_t(index) < list.size() ? &list[size_t(index)] : nullptr;
}
}

template<class TransferFunction>
void RuntimeInitializeClassInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
    transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
    transfer.Align();
    transfer.Transfer(m_ClassName, "m_ClassName");
    transfer.Align();
    transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
    transfer.Transfer(m_MethodIndex, "m_MethodIndex");
    transfer.Align();
    transfer.Transfer(m_IsNorvaClass, "m_IsNorvaClass");
    transfer.Align();
}

template<class TransferFunction>
void RuntimeInitializeClassMethodInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ClassIndex, "m_ClassIndex");
    transfer.Transfer(m_MethodName, "m_MethodName");
    transfer.Align();
    transfer.Transfer(m_OrderNumber, "m_OrderNumber");
}

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}

template<class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
    transfer.Align();
    transfer.Transfer(m_ClassInfos, "m_ClassInfos");
    transfer.Align();
    transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Align();
    transfer.Transfer(m_BeforeNorvaMethodExecutionOrders, "m_BeforeNorvaMethodExecutionOrders");
    transfer.Transfer(m_AfterNorvaMethodExecutionOrders, "m_AfterNorvaMethodExecutionOrders");
    transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
    transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
    transfer.Align();
    transfer.Align();
}

NORVA_IMPLEMENT_TRANSFER(RuntimeInitializeOnLoadManager)

void RuntimeInitializeOnLoadManager::RegisterSceneLoadHandlers()
{
    GetGlobalCallbacks().sceneAboutToAwake.Register(&OnSceneLoadedBeforeAwake);
    GetGlobalCallbacks().sceneLoaded.Register(&OnSceneLoadedAfterAwake);
}

void RuntimeInitializeOnLoadManager::UnregisterSceneLoadHandlers()
{
    GetGlobalCallbacks().sceneAboutToAwake.Unregister(&OnSceneLoadedBeforeAwake);
    GetGlobalCallbacks().sceneLoaded.Unregister(&OnSceneLoadedAfterAwake);
}

namespace
{
void ExecuteForFirstScene(int32_t loadMode, RuntimeInitializeOnLoadManager::Phase phase)
{
    if (loadMode != kSceneLoadFirstScene)
        return;
    Object* object = GetGameManagerPtr(kRuntimeInitializeOnLoadManagerIndex);
    if (object != nullptr && object->Is<RuntimeInitializeOnLoadManager>())
        static_cast<RuntimeInitializeOnLoadManager*>(object)->ExecuteInitializeOnLoad(phase);
}
}

void RuntimeInitializeOnLoadManager::OnSceneLoadedBeforeAwake(int32_t, AwakeAfterLoadQueue&, int32_t loadMode)
{
    ExecuteForFirstScene(loadMode, kBeforeSceneAwake);
}

void RuntimeInitializeOnLoadManager::OnSceneLoadedAfterAwake(int32_t, AwakeAfterLoadQueue&, int32_t loadMode)
{
    ExecuteForFirstScene(loadMode, kAfterSceneAwake);
}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(Phase phase)
{
    // Copies: a method may change the lists while they run.
    const std::vector<int32_t> engine = phase == kBeforeSceneAwake ? m_BeforeNorvaMethodExecutionOrders : m_AfterNorvaMethodExecutionOrders;
    const std::vector<int32_t> game = phase == kBeforeSceneAwake ? m_BeforeMethodExecutionOrders : m_AfterMethodExecutionOrders;
    ExecuteMethods(engine);
    ExecuteMethods(game);
}

void RuntimeInitializeOnLoadManager::ExecuteMethods(const std::vector<int32_t>& order)
{
    for (int32_t index : order)
    {
        const RuntimeInitializeClassMethodInfo* method = EntryAt(m_ClassMethodInfos, index);
        if (method == nullptr)
            continue;
        const RuntimeInitializeClassInfo* classInfo = EntryAt(m_ClassInfos, method->m_ClassIndex);
        if (classInfo == nullptr)
            continue;
        const std::string* assembly = EntryAt(m_AssemblyNames, classInfo->m_AssemblyNameIndex);
        const std::string* nameSpace = EntryAt(m_NamespaceNames, classInfo->m_NamespaceIndex);
        if (assembly == nullptr || nameSpace == nullptr)
            continue;
        // Copied: the invoked method may change this manager's lists.
        const std::string methodName = method->m_MethodName;
        ScriptingClassPtr managedClass = GetManagedClassByName(assembly->c_str(), nameSpace->c_str(), classInfo->m_ClassName.c_str());
        ScriptingMethodPtr managedMethod = FindManagedMethod(managedClass, methodName.c_str(), -1);
        if (managedMethod == nullptr)
            continue;
        // Static, no arguments; an exception is logged by the invocation and
        // the walk goes on.
        ManagedInvocation(managedMethod).Invoke();
    }
}
