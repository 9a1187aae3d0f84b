/*
 * Implements and registers two small object types whose waking, cleanup and reading can be
 * observed through static state. Both append their instance ID to the one s_AwakeLog, so the order
 * across the two types is visible. The static flags and lists outlive a single object, so a test
 * that sets a flag must also reset it.
 */
#include "Tests/Runtime/serialize/LoadingTestClasses.h"

#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(LoadTestValue)
NORVA_IMPLEMENT_OBJECT_FACTORY(LoadTestValue)
NORVA_IMPLEMENT_OBJECT(LoadTestManager)
NORVA_IMPLEMENT_OBJECT_FACTORY(LoadTestManager)

bool LoadTestValue::s_DereferenceWhileReading = false;
bool LoadTestValue::s_ResolveOtherOnCleanup = false;
std::vector<Object*> LoadTestValue::s_ResolvedOnCleanup;
std::vector<InstanceID> LoadTestValue::s_AwakeLog;

LoadTestValue::LoadTestValue(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

void LoadTestValue::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // Logged before the destroy below, so the entry is there even when m_DestroyOnAwake names this
    // very object.
    s_AwakeLog.push_back(GetInstanceID());
    if (m_DestroyOnAwake != 0)
        DestroyObject(FindObjectByInstanceID(m_DestroyOnAwake));
}

void LoadTestValue::CleanupBeforeDestroy()
{
    if (s_ResolveOtherOnCleanup)
    {
        // Each cleanup adds two entries: first what the reference resolves to, then what the
        // lookup by ID finds. This runs before the base cleanup.
        s_ResolvedOnCleanup.push_back(static_cast<Object*>(m_Other));
        s_ResolvedOnCleanup.push_back(FindObjectByInstanceID(m_Other.GetInstanceID(), true));
    }
    Super::CleanupBeforeDestroy();
}

template<class TransferFunction>
void LoadTestValue::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Other, "m_Other");
    if constexpr (TransferFunction::kIsReading)
    {
        // The cast resolves the reference in the middle of the read and drops the result, since
        // only the act of resolving matters.
        if (s_DereferenceWhileReading)
            (void)static_cast<Object*>(m_Other);
    }
}

NORVA_IMPLEMENT_TRANSFER(LoadTestValue)

LoadTestManager::LoadTestManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

void LoadTestManager::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    LoadTestValue::s_AwakeLog.push_back(GetInstanceID());
}

template<class TransferFunction>
void LoadTestManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Setting, "m_Setting");
}

NORVA_IMPLEMENT_TRANSFER(LoadTestManager)

namespace
{
void RegisterLoadingTestClasses()
{
    TypeRegistry::RegisterType(MakeTypeDescriptor<LoadTestValue>(LoadingTestClassID::LoadTestValue, "LoadTestValue", ""));
    TypeRegistry::RegisterType(MakeTypeDescriptor<LoadTestManager>(LoadingTestClassID::LoadTestManager, "LoadTestManager", ""));
}

NativeClassRegistrar s_LoadingRegistrar(&RegisterLoadingTestClasses);
}
