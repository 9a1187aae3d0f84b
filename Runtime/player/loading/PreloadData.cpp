/*
 * Registers the type and transfers the base data, then the asset references, then the dependency
 * names; the remapping pass stops after the references.
 */
#include "Runtime/player/loading/PreloadData.h"

#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(PreloadData)
NORVA_IMPLEMENT_OBJECT_FACTORY(PreloadData)

PreloadData::PreloadData(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode), m_Assets(kMemDynamicArray) {}

PreloadData::~PreloadData() = default;

template<class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the fields in the stream.
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
    // Bundle names hold no object references, so the remapping walk skips them.
    if constexpr (!TransferFunction::kIsRemap)
        transfer.Transfer(m_Dependencies, "m_Dependencies");
}

NORVA_IMPLEMENT_TRANSFER(PreloadData)
