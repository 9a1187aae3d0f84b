#include "Runtime/serialize/persistent/PersistentManager.h"

#include "Runtime/core/object/Object.h"

namespace
{
PersistentManager* s_PersistentManager = nullptr;
}

PersistentManager::PersistentManager() = default;
PersistentManager::~PersistentManager() = default;

// Until files can be loaded nothing is persistent: every answer is "none".
Object* PersistentManager::LoadObject(InstanceID)
{
    return nullptr;
}

Object* PersistentManager::PreallocateObject(InstanceID)
{
    return nullptr;
}

Object* PersistentManager::GetCompletedQueuedObject(InstanceID)
{
    return nullptr;
}

bool PersistentManager::IsObjectAvailable(InstanceID)
{
    return false;
}

void PersistentManager::MakeObjectUnpersistent(InstanceID, int)
{
}

InstanceID PersistentManager::FileReferenceToInstanceID(const SerializedObjectReference&)
{
    return kInstanceIDNone;
}

void PersistentManager::InstanceIDToFileReference(InstanceID, SerializedObjectReference& out)
{
    out.fileID = 0;
    out.pathID = 0;
}

PersistentManager* GetPersistentManagerPtr()
{
    return s_PersistentManager;
}

void SetPersistentManager(PersistentManager* manager)
{
    s_PersistentManager = manager;
}
