/*
 * Writes an object reference as a file ID and a path ID; without kSerializeGameRelease they hold
 * the raw InstanceID and a zero.
 */
#include "Runtime/serialize/transfer/BinaryWriteTransfer.h"

SerializedReferenceMapper::~SerializedReferenceMapper() = default;

void BinaryWriteTransfer::WriteReference(InstanceID id)
{
    SerializedObjectReference reference = {id, 0};
    if (HasOption(kSerializeGameRelease))
    {
        if (m_Mapper != nullptr)
            m_Mapper->InstanceIDToReference(id, reference);
        else
            InstanceIDToSerializedReference(id, reference);
    }
    m_Cache.WriteValue(reference.fileID);
    m_Cache.WriteValue(reference.pathID);
}
