#pragma once
// Object classes the loading tests write into files and load back. Each
// records its AwakeAfterLoad calls so tests can check the order of waking.
#include <cstdint>
#include <vector>

#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/object/NamedObject.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

namespace LoadingTestClassID
{
enum : int32_t
{
    LoadTestValue = 2100,
    LoadTestManager = 2101,
};
}

class LoadTestValue : public NamedObject
{
    NORVA_DECLARE_OBJECT(LoadTestValue, NamedObject)
    NORVA_DECLARE_TRANSFER(LoadTestValue)
public:
    LoadTestValue(MemoryLabel label, ObjectCreationMode mode);
    void AwakeAfterLoad(int mode) override;
    // While s_ResolveOtherOnCleanup is set, resolves m_Other (and by
    // FindObjectByInstanceID with the lock) into s_ResolvedOnCleanup.
    void CleanupBeforeDestroy() override;

    int32_t m_Value = 0;
    PPtr<Object> m_Other;
    // Destroyed by this object's AwakeAfterLoad.
    InstanceID m_DestroyOnAwake = 0;

    // While set, reading dereferences m_Other from inside the transfer.
    static bool s_DereferenceWhileReading;
    static bool s_ResolveOtherOnCleanup;
    static std::vector<Object*> s_ResolvedOnCleanup;
    static std::vector<InstanceID> s_AwakeLog;
};

class LoadTestManager : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(LoadTestManager, GlobalGameManager)
    NORVA_DECLARE_TRANSFER(LoadTestManager)
public:
    LoadTestManager(MemoryLabel label, ObjectCreationMode mode);
    void AwakeAfterLoad(int mode) override;

    int32_t m_Setting = 0;
};
