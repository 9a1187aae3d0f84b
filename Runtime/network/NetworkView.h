#pragma once
// The component that gives a game object a network identity: its view ID,
// its synchronisation mode and the component it observes. This build keeps
// its stored form and its place in the manager's view list; state
// synchronisation and RPC invocation are not part of it.
#include <cstdint>

#include "Platform/NetworkKit/NetworkTypes.h"
#include "Runtime/core/object/Behaviour.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/network/NetworkViewID.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class NetworkView : public Behaviour
{
    NORVA_DECLARE_OBJECT(NetworkView, Behaviour)
    NORVA_DECLARE_TRANSFER(NetworkView)
public:
    NetworkView(MemoryLabel label, ObjectCreationMode mode);
    ~NetworkView() override;

    void AwakeAfterLoad(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& id) { m_ViewID = id; }
    int32_t GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int32_t mode) { m_StateSynchronization = mode; }
    PPtr<Norva::Component> GetObserved() const { return m_Observed; }
    void SetObserved(PPtr<Norva::Component> observed) { m_Observed = observed; }

    // The manager lets its views know when it goes, and when a disconnect
    // forgets who owned them.
    void ForgetManager() { m_InManager = false; }
    void ClearOwnerIPv4() { m_OwnerAddress.binaryAddress = 0; }

private:
    int32_t m_StateSynchronization = 1;
    PPtr<Norva::Component> m_Observed;
    NetworkViewID m_ViewID;
    RakNet::SystemAddress m_OwnerAddress;
    bool m_InManager = false;
};
