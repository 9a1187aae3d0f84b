#pragma once
// The table of static managed methods marked to run when the game starts,
// before the first scene's objects wake up or after. Loaded from the global
// managers file; its two scene-load handlers run the lists at the start-up
// load of the first scene only. The engine's own methods run before the
// game's in each group.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/core/object/GameManager.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class AwakeAfterLoadQueue;

struct RuntimeInitializeClassInfo
{
    int32_t m_AssemblyNameIndex = 0;
    int32_t m_NamespaceIndex = 0;
    std::string m_ClassName;
    int32_t m_NumOfMethods = 0;
    int32_t m_MethodIndex = 0;
    bool m_IsNorvaClass = false;

    static const char* GetTypeString() { return "ClassInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct RuntimeInitializeClassMethodInfo
{
    int32_t m_ClassIndex = 0;
    std::string m_MethodName;
    int32_t m_OrderNumber = 0;

    static const char* GetTypeString() { return "ClassMethodInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(RuntimeInitializeOnLoadManager, GlobalGameManager)
    NORVA_DECLARE_TRANSFER(RuntimeInitializeOnLoadManager)
public:
    enum Phase
    {
        kBeforeSceneAwake = 0,
        kAfterSceneAwake = 1,
    };

    RuntimeInitializeOnLoadManager(MemoryLabel label, ObjectCreationMode mode);
    void AwakeAfterLoad(int /*mode*/) override {}

    static void RegisterSceneLoadHandlers();
    static void UnregisterSceneLoadHandlers();
    static void OnSceneLoadedBeforeAwake(int32_t sceneHandle, AwakeAfterLoadQueue& queue, int32_t loadMode);
    static void OnSceneLoadedAfterAwake(int32_t sceneHandle, AwakeAfterLoadQueue& queue, int32_t loadMode);

    void ExecuteInitializeOnLoad(Phase phase);
    void ExecuteMethods(const std::vector<int32_t>& order);

    std::vector<std::string> m_AssemblyNames;
    std::vector<std::string> m_NamespaceNames;
    std::vector<RuntimeInitializeClassInfo> m_ClassInfos;
    std::vector<RuntimeInitializeClassMethodInfo> m_ClassMethodInfos;
    std::vector<int32_t> m_BeforeNorvaMethodExecutionOrders;
    std::vector<int32_t> m_AfterNorvaMethodExecutionOrders;
    std::vector<int32_t> m_BeforeMethodExecutionOrders;
    std::vector<int32_t> m_AfterMethodExecutionOrders;
};
