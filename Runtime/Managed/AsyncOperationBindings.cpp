// Native bodies of NorvaEngine.AsyncOperation and of the resource load that
// answers with a ResourceRequest: a handle's first field holds one reference
// of the engine's operation, which these read through.
#include <cstring>
#include <string>

#include "Libraries/NorvaEngine/AsyncOperationCalls.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/player/loading/PreloadManager.h"
#include "Runtime/player/settings/ResourceManager.h"

namespace
{
AsyncOperation& OperationOrThrow(ScriptingObjectPtr self)
{
    AsyncOperation* operation = nullptr;
    if (self != nullptr)
        std::memcpy(&operation, reinterpret_cast<const char*>(self) + trx::kHeaderSize, sizeof(operation));
    if (operation == nullptr)
        RaiseNullReferenceException("GetRef");
    return *operation;
}

// Resource paths are filed with "/" separators and in lower case.
std::string ResourceKey(const std::string& path)
{
    std::string key = path;
    for (char& c : key)
    {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

// A resource load through the loading queue: once the loads queued before
// it are done, the main thread reads the objects filed under the path with
// their dependencies, so the request's asset is then found without reading.
class ResourceLoadOperation : public PreloadManagerOperation
{
public:
    explicit ResourceLoadOperation(std::string key) : m_Key(std::move(key)) {}

    void Perform() override {}
    void IntegrateMainThread() override
    {
        if (ResourceManager* resources = GetResourceManager())
        {
            const ResourceManager::Range range = resources->GetPathRange(m_Key);
            for (auto it = range.first; it != range.second; ++it)
            {
                Object* object = it->second;
                if (object != nullptr)
                    resources->PreloadDependencies(object->GetInstanceID());
            }
        }
        SetProgress(1.0f);
    }
    const char* GetDebugName() const override { return m_Key.c_str(); }

protected:
    ~ResourceLoadOperation() override = default;

private:
    std::string m_Key;
};
} // namespace

bool AsyncOperation_CUSTOM_get_isDone(ScriptingObjectPtr self)
{
    return OperationOrThrow(self).IsDone();
}

float AsyncOperation_CUSTOM_get_progress(ScriptingObjectPtr self)
{
    return OperationOrThrow(self).GetProgress();
}

int32_t AsyncOperation_CUSTOM_get_priority(ScriptingObjectPtr self)
{
    return OperationOrThrow(self).GetPriority();
}

void AsyncOperation_CUSTOM_set_priority(ScriptingObjectPtr self, int32_t priority)
{
    if (priority < 0)
    {
        ErrorString("Priority can't be set to negative value");
        priority = 0;
    }
    OperationOrThrow(self).SetPriority(priority);
}

bool AsyncOperation_CUSTOM_get_allowSceneActivation(ScriptingObjectPtr self)
{
    return OperationOrThrow(self).GetAllowSceneActivation();
}

void AsyncOperation_CUSTOM_set_allowSceneActivation(ScriptingObjectPtr self, bool allow)
{
    OperationOrThrow(self).SetAllowSceneActivation(allow);
}

ScriptingObjectPtr Resources_CUSTOM_LoadAsyncInternal(ScriptingStringPtr path, ScriptingObjectPtr type)
{
    if (type == nullptr || GetClassFromSystemType(type) == nullptr)
        RaiseNullReferenceException("(null)");
    ScriptingClassPtr klass = GetManagedClassByName(kEngineAssembly, "NorvaEngine", "ResourceRequest");
    ScriptingObjectPtr handle = klass != nullptr ? NewManagedObject(klass) : nullptr;
    if (handle == nullptr)
        return nullptr;
    AsyncOperation* operation = NORVA_NEW(ResourceLoadOperation, kAsyncOperationLabel)(ResourceKey(ManagedStringArg(path).ToUtf8()));
    GetPreloadManager().AddToQueue(static_cast<PreloadManagerOperation*>(operation));
    // The creator's reference now belongs to the handle.
    std::memcpy(reinterpret_cast<char*>(handle) + trx::kHeaderSize, &operation, sizeof(operation));
    return handle;
}

InternalCallBindingTable GetAsyncOperationBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_ASYNC_OPERATION_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
