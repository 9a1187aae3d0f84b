/*
 * Translates between file references and instance IDs through a resolver when one is set,
 * otherwise through the base class.
 */
#include "Tools/content/ContentPersistentManager.h"

#include "Runtime/core/object/Object.h"

InstanceID ContentPersistentManager::FileReferenceToInstanceID(const SerializedObjectReference& reference)
{
    if (m_ReadResolver)
        return m_ReadResolver(reference);
    return PathNamePersistentManager::FileReferenceToInstanceID(reference);
}

void ContentPersistentManager::InstanceIDToFileReference(InstanceID id, SerializedObjectReference& out)
{
    if (m_WriteResolver)
    {
        // Cleared first, so a resolver that leaves out untouched yields {0, 0}, not the caller's
        // old value.
        out = SerializedObjectReference{0, 0};
        m_WriteResolver(id, out);
        return;
    }
    PathNamePersistentManager::InstanceIDToFileReference(id, out);
}
