#include "Runtime/network/NetworkView.h"

#include "Runtime/network/NetworkManager.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(NetworkView)
NORVA_IMPLEMENT_OBJECT_FACTORY(NetworkView)

namespace
{
constexpr TransferMetaFlags kViewIDMetaFlags = TransferMetaFlags(16);
}

NetworkView::NetworkView(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

NetworkView::~NetworkView() = default;

void NetworkView::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // A scene view takes the level prefix current when it awakes.
    if (NetworkManager* manager = GetNetworkManagerPtr(); manager != nullptr && m_ViewID.m_Type == NetworkViewID::kSceneID)
        m_ViewID.m_LevelPrefix = manager->GetLevelPrefix();
}

void NetworkView::AddToManager()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        manager->AddView(this);
        m_InManager = true;
    }
}

void NetworkView::RemoveFromManager()
{
    if (!m_InManager)
        return;
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RemoveView(this);
    m_InManager = false;
}

template<class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID", kViewIDMetaFlags);
}

NORVA_IMPLEMENT_TRANSFER(NetworkView)
