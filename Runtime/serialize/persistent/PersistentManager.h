#pragma once
// The persistent manager maps file objects to instance IDs and loads them on
// demand. This declaration holds only what the object registry calls; the
// operations are virtual so that tests can stand in a fake manager.
#include <cstdint>

#include "Runtime/core/object/InstanceID.h"

class Object;
struct SerializedObjectReference;

class PersistentManager
{
public:
    PersistentManager();
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // The object already produced for the ID, or read from its file; null
    // when it cannot be loaded (or while the manager is itself reading).
    virtual Object* LoadObject(InstanceID id);
    // Finds or produces the object without awakening it (deferred references).
    virtual Object* PreallocateObject(InstanceID id);
    // A produced and completely read object that is not registered yet.
    virtual Object* GetCompletedQueuedObject(InstanceID id);
    // A loaded file holds the object and its class is concrete.
    virtual bool IsObjectAvailable(InstanceID id);
    // Mode 1 also adds the object's local ID to its file's removed list.
    virtual void MakeObjectUnpersistent(InstanceID id, int mode);
    virtual InstanceID FileReferenceToInstanceID(const SerializedObjectReference& reference);
    virtual void InstanceIDToFileReference(InstanceID id, SerializedObjectReference& out);
};

// Null until the manager has been created; every registry call through a
// null manager is skipped and answers null, false or 0.
PersistentManager* GetPersistentManagerPtr();
// Installs the process-wide manager (null removes it).
void SetPersistentManager(PersistentManager* manager);
