#pragma once
// The component that gives a game object a network identity: its view ID,
// its synchronisation mode and the component it observes, whose state it
// packs for the other peers (a full state to a player that has none yet,
// change-only updates after) and takes from the view's owner.
#include <cstdint>
#include <vector>

#include "Platform/NetworkKit/NetworkTypes.h"
#include "Runtime/core/object/Behaviour.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/scripting/ScriptingTypes.h"
#include "Runtime/network/NetworkViewID.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

namespace RakNet
{
class BitStream;
struct RPCParameters;
}
class StateSyncPacker;
class ManagedBehaviour;
class Rigidbody;

// What a script hears with a state or a call: when it was sent (seconds,
// -1 when unknown), the sender's player ID (-1 for none) and the view.
struct NetworkMessageInfo
{
    double timestamp = -1.0;
    int32_t sender = -1;
    NetworkViewID viewID;
};

class NetworkView : public Behaviour
{
    NORVA_DECLARE_OBJECT(NetworkView, Behaviour)
    NORVA_DECLARE_TRANSFER(NetworkView)
public:
    NetworkView(MemoryLabel label, ObjectCreationMode mode);
    ~NetworkView() override;

    void AwakeAfterLoad(int mode) override;
    // Leaves the manager while the view is unregistered on the main thread:
    // its destructor may run on the batch-delete thread, while the main
    // thread walks the manager's lists.
    void CleanupBeforeDestroy() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    // Gives the view its ID and, from the ID's owner, its owner address and
    // scope bits.
    void SetViewID(const NetworkViewID& id);
    int32_t GetStateSynchronization() const { return m_StateSynchronization; }
    // Moves the view between the manager's synchronised and unsynchronised
    // lists while it is enabled.
    void SetStateSynchronization(int32_t mode);
    PPtr<Norva::Component> GetObserved() const { return m_Observed; }
    void SetObserved(PPtr<Norva::Component> observed) { m_Observed = observed; }
    uint32_t GetGroup() const { return m_Group; }
    void SetGroup(uint32_t group) { m_Group = group % 32u; }
    const RakNet::SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }

    // The manager lets its views know when it goes, and when a disconnect
    // forgets who owned them.
    void ForgetManager()
    {
        m_InManager = false;
        m_Linked = false;
    }
    // Whether the manager's list of every view holds this one.
    void SetLinked(bool linked) { m_Linked = linked; }
    void ClearOwnerIPv4() { m_OwnerAddress.binaryAddress = 0; }
    void ClearInitialStateBits() { m_InitialStateSent.clear(); }

    // Per player slot: in scope (new slots start in scope) and whether the
    // full state went to that slot's player.
    bool IsInScope(int32_t slot);
    void SetScope(int32_t slot, bool inScope);
    // The player's address, when known, is the line's cause.
    void SetInitialStateSent(int32_t slot, bool sent, const RakNet::SystemAddress* player = nullptr);
    bool GetInitialStateSent(int32_t slot) const
    {
        return slot >= 0 && size_t(slot) < m_InitialStateSent.size() && m_InitialStateSent[size_t(slot)];
    }
    bool HasReceivedInitialState() const { return m_InitialStateReceived; }
    const std::vector<uint8_t>& GetLastSentState() const { return m_LastSentState; }

    // The whole state message (timestamp prefix, id, view ID, payload):
    // false when nothing changed against previous or the observed kind
    // cannot be packed, so nothing is to be sent.
    bool PackState(RakNet::BitStream& stream, const std::vector<uint8_t>* previous, std::vector<uint8_t>* newState, uint8_t messageID);
    // Sends this view's state to the players it goes to: with broadcast to
    // everybody but the target, without only to the target.
    void SendStateUpdate(const RakNet::SystemAddress& target, bool broadcast);
    // Reads a state (after its view ID) into the observed component.
    void UnpackState(RakNet::BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID);

    // Every script RPC arrives here: the call names its view and mode; a
    // server passes it on and buffers it by the mode before it runs here.
    static void ReceiveRPC(RakNet::RPCParameters* parameters);
    // Runs the call on the game object's scripts; false when none took it.
    bool InvokeRPC(const char* name, RakNet::BitStream& stream, const NetworkMessageInfo& info);
    // Decodes the call's parameters by the method's declaration and calls it
    // on the script's instance; false on a mismatch or an exception.
    bool UnpackAndInvokeRPC(ManagedBehaviour& script, ScriptingMethodPtr method, RakNet::BitStream& stream, const NetworkMessageInfo& info);

    // The rigid-body component (class 54) is not part of this runtime:
    // whatever provides it installs how to find a component's body record,
    // which the physics module reads and writes. Null uninstalls.
    using RigidbodyLookup = Rigidbody* (*)(Object& component);
    static void SetRigidbodyLookup(RigidbodyLookup lookup);

private:
    // Packs or unpacks the observed component's values; false for a kind
    // that has no packed form.
    bool PackComponent(StateSyncPacker& packer, const NetworkMessageInfo& info);
    // A script observed: its "OnSerializeNetworkView" reads or writes the
    // state through a stream it is handed for the call.
    void SerializeScriptState(ManagedBehaviour& script, StateSyncPacker& packer, const NetworkMessageInfo& info);
    // A rigid body observed: its pose and velocities, read from the physics
    // module before writing and set on it after reading.
    void SerializeRigidbodyState(Object& component, StateSyncPacker& packer);
    // Every line about the view goes through the manager's WriteLine.
    void LogViewLine(const std::string& text, bool error = true) const;
    void LogScriptException(ScriptingExceptionPtr exception, const ManagedBehaviour& script, ScriptingMethodPtr method) const;

    int32_t m_StateSynchronization = 1;
    PPtr<Norva::Component> m_Observed;
    NetworkViewID m_ViewID;
    RakNet::SystemAddress m_OwnerAddress;
    uint32_t m_Group = 0;
    std::vector<uint8_t> m_LastSentState;
    std::vector<uint8_t> m_LastReceivedState;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_Scope;
    bool m_InitialStateReceived = false;
    bool m_InManager = false;
    bool m_Linked = false;
    // A rigid body that cannot be reached is said once per view.
    bool m_RigidbodyErrorLogged = false;
    bool m_ViewIDErrorLogged = false;
};
