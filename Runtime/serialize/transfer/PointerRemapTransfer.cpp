/*
 * Walks strongly referenced objects by running TransferRemap on them with the collector as
 * functor. References found on the way re-enter the collector, which queues them. It answers with
 * the ID it was given, so no reference changes.
 */
#include "Runtime/serialize/transfer/PointerRemapTransfer.h"

GenerateIDFunctor::~GenerateIDFunctor() = default;

PointerRemapTransfer::PointerRemapTransfer(uint32_t options, bool writeBack)
    : TransferBase(options), m_Functor(nullptr), m_MetaFlags(kMemTempAlloc), m_CurrentMetaFlags(0), m_WriteBack(writeBack)
{
    m_MetaFlags.reserve(4);
    m_MetaFlags.push_back(0);
}

void PointerRemapTransfer::PushMetaFlag(uint32_t flags)
{
    // Nested fields inherit outer flags: 0x40, then 0x1 gives 0x41, and popping restores 0x40.
    m_CurrentMetaFlags |= flags;
    m_MetaFlags.push_back(m_CurrentMetaFlags);
}

void PointerRemapTransfer::PopMetaFlag()
{
    if (m_MetaFlags.size() > 1)
        m_MetaFlags.pop_back();
    m_CurrentMetaFlags = m_MetaFlags.back();
}

InstanceID IDCollectorFunctor::GenerateInstanceID(InstanceID id, uint32_t metaFlags)
{
    // IDs already in the caller's set count as visited, so their references are not followed.
    if ((metaFlags & kMetaStrongReference) == 0 || id == kInstanceIDNone || m_IDs.count(id) != 0)
        return id;
    if (ResolvePPtrInstanceID(id) == nullptr)
        return id;
    m_IDs.insert(id);
    m_Pending.push_back(id);
    // A call made from inside TransferRemap below stops here; the outermost call drains the queue.
    if (m_Draining)
        return id;
    m_Draining = true;
    while (!m_Pending.empty())
    {
        const InstanceID next = m_Pending.back();
        m_Pending.pop_back();
        Object* object = ResolvePPtrInstanceID(next);
        if (object == nullptr)
            continue;
        PointerRemapTransfer transfer(0, false);
        transfer.SetGenerateIDFunctor(this);
        object->TransferRemap(transfer);
    }
    m_Draining = false;
    return id;
}

void CollectReferencedObjects(Object& root, std::set<InstanceID>& ids)
{
    IDCollectorFunctor collector(ids);
    collector.GenerateInstanceID(root.GetInstanceID(), kMetaStrongReference);
}
