// Stored forms of Transform and UI::RectTransform.
#include "Runtime/core/transform/RectTransform.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

// The staging fields are what is stored; the hierarchy, when the transform
// has one, holds the current pose and is copied into them before a write.
// A clone gets its own place in a tree, so cloning leaves out the links.
template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsWriting)
        SyncStagingFromNode();
    transfer.Transfer(m_LocalRotation, "m_LocalRotation");
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_LocalScale, "m_LocalScale");
    if (!transfer.HasOption(kCloningObject))
    {
        transfer.Transfer(m_Children, "m_Children", kMetaReferenceMember | kMetaStrongReference);
        transfer.Transfer(m_Father, "m_Father", kMetaReferenceMember);
    }
}

NORVA_IMPLEMENT_TRANSFER(Transform)

template<class TransferFunction>
void UI::RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
    if constexpr (TransferFunction::kIsReading)
        m_RectDirty = 1;
}

NORVA_IMPLEMENT_TRANSFER(UI::RectTransform)
