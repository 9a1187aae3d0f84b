/*
 * Supplies the object and transfer code of AssetBundle: each instance gets the same hide flags
 * when constructed, and Transfer passes on only the base class's data.
 */
#include "Runtime/files/AssetBundle.h"

#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(AssetBundle)
NORVA_IMPLEMENT_OBJECT_FACTORY(AssetBundle)

AssetBundle::AssetBundle(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode)
{
    SetHideFlags(kHideFlags);
}

AssetBundle::~AssetBundle() = default;

template<class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

NORVA_IMPLEMENT_TRANSFER(AssetBundle)
