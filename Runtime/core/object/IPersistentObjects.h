#pragma once
// What the object registry needs of the persistent manager, reached through
// GetIPersistentObjects(): null until the manager exists, and every registry
// call through a null slot is skipped and answers null, false or 0. The
// persistent manager implements it and fills the slot while it is installed.
#include "Runtime/core/object/InstanceID.h"

class Object;
struct SerializedObjectReference;

class IPersistentObjects
{
public:
    virtual ~IPersistentObjects() = default;

    // The object already produced for the ID, or read from its file; null
    // when it cannot be loaded (or while the manager is itself reading).
    virtual Object* LoadObject(InstanceID id) = 0;
    // Finds or produces the object without reading it (deferred references).
    virtual Object* PreallocateObject(InstanceID id) = 0;
    // A produced and completely read object that is not registered yet.
    virtual Object* GetCompletedQueuedObject(InstanceID id) = 0;
    // A loaded file holds the object and its class is concrete.
    virtual bool IsObjectAvailable(InstanceID id) = 0;
    // Mode 1 also adds the object's local ID to its file's removed list.
    virtual void MakeObjectUnpersistent(InstanceID id, int mode) = 0;
    virtual InstanceID FileReferenceToInstanceID(const SerializedObjectReference& reference) = 0;
    virtual void InstanceIDToFileReference(InstanceID id, SerializedObjectReference& out) = 0;
};
