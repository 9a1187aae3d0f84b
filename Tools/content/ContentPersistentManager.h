#pragma once
// The persistent manager of the content tools. While descriptions are read,
// references {file ID, path ID} resolve through the builder's own tables;
// while a file is dumped, references print as that file stores them.
#include <functional>

#include "Runtime/serialize/persistent/PersistentManager.h"

class ContentPersistentManager : public PathNamePersistentManager
{
public:
    typedef std::function<InstanceID(const SerializedObjectReference&)> ReadResolver;
    typedef std::function<void(InstanceID, SerializedObjectReference&)> WriteResolver;

    void SetReadResolver(ReadResolver resolver) { m_ReadResolver = std::move(resolver); }
    void SetWriteResolver(WriteResolver resolver) { m_WriteResolver = std::move(resolver); }

    InstanceID FileReferenceToInstanceID(const SerializedObjectReference& reference) override;
    void InstanceIDToFileReference(InstanceID id, SerializedObjectReference& out) override;

private:
    ReadResolver m_ReadResolver;
    WriteResolver m_WriteResolver;
};
