/*
 * Keeps one observed component the same on all peers and runs remote calls on the scripts beside
 * it. SendStateUpdate sorts players into those that already hold a full state and those that need
 * one, PackState builds each message, and UnpackState reads one on the other side. Both end in
 * PackComponent, where the packer's direction decides whether values are written or read. In
 * synchronization mode 1 each end keeps the last state as the base of the next, so a full state
 * must come before updates. ReceiveRPC finds the view a call names, passes the call on through the
 * manager and lets InvokeRPC run it.
 */
#include "Runtime/network/NetworkView.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Platform/NetworkKit/StringCompressor.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/animation/legacy/Animation.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/IAnimationStateNetworkProvider.h"
#include "Runtime/core/object/IPhysics.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/scripting/ScriptingSeam.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/network/NetworkManager.h"
#include "Runtime/network/StateSyncPacker.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(NetworkView)
NORVA_IMPLEMENT_OBJECT_FACTORY(NetworkView)

namespace
{
constexpr TransferMetaFlags kViewIDMetaFlags = TransferMetaFlags(16);

// The managed layout of a call's or a state's message info: seconds,
// player, view.
struct ManagedMessageInfo
{
    // A script gets this struct as raw bytes, so order and sizes are fixed: the time takes bytes 0
    // to 7, the player 8 to 11 and the 12-byte view ID 12 to 23, with no padding. Moving or adding
    // a field shifts what the script reads.
    double timestamp;
    int32_t sender;
    NetworkViewID viewID;
};
static_assert(sizeof(NetworkViewID) == 12, "the managed view ID is three 32-bit words");
// Animation states a state message may carry: a state count read from the
// observed component beyond this is a broken component, not a state.
constexpr int32_t kMaxNetworkAnimationStates = 4096;

// NaN and both infinities fail, and one bad component refuses the whole vector.
bool IsFiniteVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFiniteRotation(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// One lookup shared by all views, null until SetRigidbodyLookup is called. SerializeRigidbodyState
// treats a null lookup like a body that cannot be found.
NetworkView::RigidbodyLookup s_NetworkRigidbodyLookup = nullptr;

// The persistent class ID of the rigid-body component, which this runtime
// does not register.
constexpr int32_t kRigidbodyClassID = 54;

// False while no rigid-body class is registered, which is this runtime's
// usual case.
bool IsRigidbodyComponent(const Object& object)
{
    return object.IsDerivedFrom(FindTypeByClassID(kRigidbodyClassID));
}
} // namespace

void NetworkView::SetRigidbodyLookup(RigidbodyLookup lookup)
{
    s_NetworkRigidbodyLookup = lookup;
}

NetworkView::NetworkView(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    // Owned by nobody yet: a client takes a non-zero address part as its own.
    m_OwnerAddress.binaryAddress = 0;
}

NetworkView::~NetworkView()
{
    // A view deleted without being unregistered is still listed.
    if (NetworkManager* manager = m_Linked ? GetNetworkManagerPtr() : nullptr)
        manager->UnlinkView(this);
}

// Takes the view off the manager before the base class cleans up. The destructor repeats the
// m_Linked test for a view that never came through here.
void NetworkView::CleanupBeforeDestroy()
{
    if (NetworkManager* manager = m_Linked ? GetNetworkManagerPtr() : nullptr)
        manager->UnlinkView(this);
    // From here on RemoveFromManager returns at once, so the manager is not asked to remove a view
    // it has already unlinked.
    m_InManager = false;
    Super::CleanupBeforeDestroy();
}

// Linking is separate from AddToManager: m_InManager is not touched here. Without a manager the
// view keeps the ID it was loaded with, unchecked for duplicates.
void NetworkView::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    manager->LinkView(this);
    // A view loaded with a scene takes the level prefix current when it
    // awakes, and an ID no other view holds: a scene ID 0, or a second
    // view of one ID, would leave every peer finding the first.
    if ((mode & 1) != 0 && m_ViewID.m_Type == NetworkViewID::kSceneID)
    {
        // The prefix goes in first, so that the ID handed to the duplicate check is the complete
        // one the view would use.
        m_ViewID.m_LevelPrefix = manager->GetLevelPrefix();
        m_ViewID = manager->ValidateSceneViewID(this, m_ViewID);
    }
}

// A view that observes nothing falls back to the Transform of its own game object, which
// PackComponent can pack. A component already chosen is kept, and a view without a game object
// stays empty.
void NetworkView::Reset()
{
    Super::Reset();
    if (static_cast<Norva::Component*>(m_Observed) == nullptr && GetGameObjectPtr() != nullptr)
        m_Observed = PPtr<Norva::Component>(GetGameObject().GetTransform());
}

// m_InManager remembers that AddView was called; RemoveFromManager and SetStateSynchronization
// rely on it. Without a manager the flag is left alone, so there is nothing to undo later.
void NetworkView::AddToManager()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        manager->AddView(this);
        m_InManager = true;
    }
}

// A second call does nothing, because the first clears the flag. The flag is cleared even when the
// manager is already gone.
void NetworkView::RemoveFromManager()
{
    if (!m_InManager)
        return;
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RemoveView(this);
    m_InManager = false;
}

// A listed view is taken out under its old mode and added again under the new one, so the mode
// never changes while the manager lists the view. An unlisted view only stores the value.
void NetworkView::SetStateSynchronization(int32_t mode)
{
    if (mode == m_StateSynchronization)
        return;
    const bool listed = m_InManager;
    if (listed)
        RemoveFromManager();
    m_StateSynchronization = mode;
    if (listed)
        AddToManager();
}

// Sets the ID together with what depends on it: the owner's address and the size of the scope
// table. Without a manager only the ID changes, and the old address stays.
void NetworkView::SetViewID(const NetworkViewID& id)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
    {
        manager->LogFull(Format("Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(), id.ToString().c_str()));
        const int32_t owner = manager->GetViewIDOwner(id);
        // Three cases decide the address. If this player owns the ID and a peer exists, it is the
        // peer's own internal ID; on a server it is the address in the owner's player record, or a
        // default address if there is none; otherwise the address part is zero, meaning no known
        // owner.
        if (owner == manager->GetPlayerID() && manager->GetPeer() != nullptr)
            m_OwnerAddress = manager->GetPeer()->GetInternalID();
        else if (manager->GetPeerType() == NetworkManager::kServer)
        {
            const NetworkPlayerRecord* record = manager->FindPlayerByID(owner);
            m_OwnerAddress = record != nullptr ? record->address : RakNet::SystemAddress();
        }
        else
            m_OwnerAddress.binaryAddress = 0;
        // Slots added here start in scope and existing entries keep their value: going from 2
        // entries to 4 used slots makes entries 2 and 3 true. A table longer than the slot count
        // is cut to it.
        m_Scope.resize(manager->GetUsedSlotCount(), true);
    }
    m_ViewID = id;
}

// A slot past the end of the table counts as in scope, and asking about it grows the table: a
// first query for slot 3 of an empty table leaves four true entries. A negative slot, which stands
// for no player, is out of scope.
bool NetworkView::IsInScope(int32_t slot)
{
    if (slot < 0)
        return false;
    if (size_t(slot) < m_Scope.size())
        return m_Scope[size_t(slot)];
    m_Scope.resize(size_t(slot) + 1, true);
    return true;
}

void NetworkView::SetScope(int32_t slot, bool inScope)
{
    if (slot < 0)
    {
        // A negative slot forgets the whole table, after which IsInScope answers true for any slot
        // from 0 up until one is set again.
        m_Scope.clear();
        return;
    }
    NetworkManager* manager = GetNetworkManagerPtr();
    // Taken before the table grows, because the log line below tells a new slot from a known one.
    const bool inside = size_t(slot) < m_Scope.size();
    if (!inside)
        m_Scope.resize(size_t(slot) + 1, false);
    m_Scope[size_t(slot)] = inScope;
    if (manager != nullptr)
        manager->LogInfo(Format(inside ? "Scope index %d is now %s scope for %s" : "New scope index %d is now %s scope for %s", slot,
                                inScope ? "in" : "out of", m_ViewID.ToString().c_str()));
}

// Records whether a slot has been sent a full state, which is how SendStateUpdate picks between an
// update and an initial message. The player address only directs the log line to that connection.
void NetworkView::SetInitialStateSent(int32_t slot, bool sent, const RakNet::SystemAddress* player)
{
    if (slot < 0)
        return;
    if (size_t(slot) < m_InitialStateSent.size())
    {
        m_InitialStateSent[size_t(slot)] = sent;
        if (NetworkManager* manager = GetNetworkManagerPtr(); manager != nullptr && player != nullptr)
            manager->WriteConnectionLine(*player, NetworkManager::kLineInfo, Format("Initial state being sent to index %d", slot));
        else if (manager != nullptr)
            manager->LogInfo(Format("Initial state being sent to index %d", slot));
        return;
    }
    // Only setting a flag grows the table. Setting slot 4 of an empty table gives four false
    // entries and then a true one; clearing a slot past the end needs no entry.
    if (sent)
    {
        m_InitialStateSent.resize(size_t(slot) + 1, false);
        m_InitialStateSent[size_t(slot)] = true;
    }
}

void NetworkView::LogViewLine(const std::string& text, bool error) const
{
    // Through the manager, which throttles what a peer's message caused.
    if (const NetworkManager* manager = GetNetworkManagerPtr())
        manager->WriteLine(error ? NetworkManager::kLineErrorAlways : NetworkManager::kLineAlways, text, GetInstanceID());
    else
        NORVA_LOG_WITH_MODE(text, error ? kLogModeError : kLogModeLog, GetInstanceID());
}

void NetworkView::LogScriptException(ScriptingExceptionPtr exception, const ManagedBehaviour& script, ScriptingMethodPtr method) const
{
    if (exception == nullptr)
        return;
    // The manager's throttle judges a short line naming the method and class, not the exception's
    // own text. With no manager to ask, each exception is logged.
    const NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr ||
        manager->AdmitLine(Format("Exception in '%s' of '%s'", GetManagedMethodName(method), GetManagedClassName(script.GetClass()))))
        LogManagedException(exception, script.GetInstanceID());
}

// Lets the script write or read its own state through OnSerializeNetworkView, the packer's
// direction telling it which. An inactive object, an unloaded script or a missing method is passed
// over quietly, and nothing is written or read.
void NetworkView::SerializeScriptState(ManagedBehaviour& script, StateSyncPacker& packer, const NetworkMessageInfo& info)
{
    const ScriptingClassPtr streamClass = GetCoreScriptingClasses().bitStream;
    if (!script.GetGameObject().IsActiveInHierarchy() || script.GetInstance() == nullptr || script.GetClass() == nullptr || streamClass == nullptr)
        return;
    // The method is looked up by name here; its parameter count, read further down, decides
    // whether it also gets the message info.
    const ScriptingMethodPtr method = FindManagedMethod(script.GetClass(), "OnSerializeNetworkView", -1);
    if (method == nullptr)
        return;
    // The script's stream points at the packer only for the call.
    ScriptingObjectPtr stream = NewManagedObject(streamClass);
    if (stream == nullptr)
        return;
    StateSyncPacker* pointer = &packer;
    // The native packer's address goes into the managed stream right behind the object header, so
    // the managed class must keep its pointer field first.
    std::memcpy(reinterpret_cast<char*>(stream) + trx::kHeaderSize, &pointer, sizeof(pointer));
    ManagedInvocation invocation(script.GetInstance(), method);
    invocation.contextInstanceID = script.GetInstanceID();
    invocation.AddObject(stream);
    const ManagedMessageInfo managedInfo{info.timestamp, info.sender, info.viewID};
    if (GetManagedMethodParamCount(method) == 2)
        invocation.AddStruct(&managedInfo);
    // A peer's state can make the script throw: its report is throttled.
    invocation.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    LogScriptException(exception, script, method);
    // A script can hold on to the stream object after the call, while the packer lives in the
    // caller's frame. Writing null leaves it no stale address. This runs after a throwing script
    // too, since Invoke hands the exception back through its argument.
    pointer = nullptr;
    std::memcpy(reinterpret_cast<char*>(stream) + trx::kHeaderSize, &pointer, sizeof(pointer));
}

// Writes or reads a body's position, rotation and both velocities. Without a physics module or a
// body it touches neither packer nor body and reports that once per view, as it would otherwise
// log on each state.
void NetworkView::SerializeRigidbodyState(Object& component, StateSyncPacker& packer)
{
    IPhysics* physics = GetIPhysics();
    Rigidbody* body = s_NetworkRigidbodyLookup != nullptr ? s_NetworkRigidbodyLookup(component) : nullptr;
    if (physics == nullptr || body == nullptr)
    {
        if (!m_RigidbodyErrorLogged)
            LogViewLine(Format("Network view %s observes a rigid body but %s, so its state is not synchronized",
                                m_ViewID.ToString().c_str(), physics == nullptr ? "no 3D physics module is installed" : "the body cannot be found"));
        m_RigidbodyErrorLogged = true;
        return;
    }
    BodyState state;
    // Only a writer needs the body's current values; a reader's are filled by the calls below. The
    // order of those four calls is the message layout, so both peers must share it.
    if (packer.IsWriting())
        physics->GetBodyState(body, state);
    packer.Serialize(state.position, 0.00001f);
    packer.Serialize(state.rotation, 0.0001f);
    packer.Serialize(state.velocity, 0.00001f);
    packer.Serialize(state.angularVelocity, 0.00001f);
    // A writer is finished here. A reader whose message ran short also stops, leaving the body as
    // it was.
    if (!packer.IsReading() || !packer.IsOk())
        return;
    // A peer's numbers never reach the simulation unless they are numbers.
    if (!IsFiniteVector(state.position) || !IsFiniteRotation(state.rotation) || !IsFiniteVector(state.velocity) ||
        !IsFiniteVector(state.angularVelocity))
    {
        LogViewLine(Format("Refused a state for view %s holding a value that is not a finite number", m_ViewID.ToString().c_str()));
        return;
    }
    physics->SetBodyState(body, state);
}

// Serves both directions, so one piece of code fixes the order of values for sender and receiver.
// False means that nothing is observed or its class is not supported; true means only that the
// class was handled, even if the state was refused or empty.
bool NetworkView::PackComponent(StateSyncPacker& packer, const NetworkMessageInfo& info)
{
    Object* observed = static_cast<Norva::Component*>(m_Observed);
    if (observed == nullptr)
        return false;
    if (IsRigidbodyComponent(*observed))
    {
        SerializeRigidbodyState(*observed, packer);
        return true;
    }
    if (observed->Is<Transform>())
    {
        auto* transform = static_cast<Transform*>(observed);
        // The local values are what is sent. When reading, they are only starting contents for the
        // variables that Serialize fills.
        Vector3f position = transform->GetLocalPosition();
        Quaternionf rotation = transform->GetLocalRotation();
        Vector3f scale = transform->GetLocalScale();
        packer.Serialize(position, 0.00001f);
        packer.Serialize(rotation, 0.0001f);
        packer.Serialize(scale, 0.00001f);
        // Applied in one call after the whole state has been read, so a short or refused message
        // cannot leave a new position with an old rotation.
        if (packer.IsReading() && packer.IsOk())
        {
            // A peer's numbers never reach the hierarchy unless they are numbers.
            if (!IsFiniteVector(position) || !IsFiniteRotation(rotation) || !IsFiniteVector(scale))
            {
                // The refusal still returns true, so UnpackState treats the message as read and
                // takes over its buffer as the next base; only the hierarchy is left alone.
                LogViewLine(Format("Refused a state for view %s holding a value that is not a finite number", m_ViewID.ToString().c_str()));
                return true;
            }
            transform->SetLocalTRS(position, rotation, scale);
        }
        return true;
    }
    if (observed->Is<ManagedBehaviour>())
    {
        SerializeScriptState(*static_cast<ManagedBehaviour*>(observed), packer, info);
        return true;
    }
    if (observed->Is<Animation>())
    {
        IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
        if (provider == nullptr)
            return true;
        auto& animation = *static_cast<Animation*>(observed);
        // The count is not in the message: each peer takes it from its own component, so both need
        // the same number of states in the same order. If the receiver has 3 states and the sender
        // wrote 2, the third read finds no values of its own.
        const int32_t count = provider->GetNetworkStateCount(animation);
        if (count <= 0 || count > kMaxNetworkAnimationStates)
            return true;
        std::vector<AnimationStateNetworkRecord> states(static_cast<size_t>(count));
        provider->GetNetworkStates(animation, states.data(), count);
        for (AnimationStateNetworkRecord& state : states)
        {
            // The record holds this flag as a number, while the message carries a bool; any
            // non-zero value comes back as 1.
            bool enabled = state.enabled != 0;
            packer.Serialize(enabled);
            packer.Serialize(state.weight, 0.01f);
            packer.Serialize(state.time, 0.01f);
            state.enabled = enabled ? 1 : 0;
            // Tested before anything reaches the component, so one bad weight or time drops the
            // states of the whole message.
            if (packer.IsReading() && (!std::isfinite(state.weight) || !std::isfinite(state.time)))
            {
                LogViewLine(Format("Refused a state for view %s holding a value that is not a finite number", m_ViewID.ToString().c_str()));
                return true;
            }
        }
        if (packer.IsReading() && packer.IsOk())
            provider->SetNetworkStates(animation, states.data(), count);
        return true;
    }
    return false;
}

// Builds a complete message in the stream: optional proxy byte, timestamp, message ID, view ID,
// then the component's values. Returns true only if the packer succeeded and saw a change from the
// previous state. A caller that must send regardless, as for an initial state, looks at the
// stream's size instead.
bool NetworkView::PackState(RakNet::BitStream& stream, const std::vector<uint8_t>* previous, std::vector<uint8_t>* newState, uint8_t messageID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    Object* observed = static_cast<Norva::Component*>(m_Observed);
    // This list must match the classes PackComponent handles. A class added there alone would be
    // turned away here and never sent. The return below leaves the stream as the caller passed it.
    if (observed == nullptr ||
        !(IsRigidbodyComponent(*observed) || observed->Is<Transform>() || observed->Is<Animation>() || observed->Is<ManagedBehaviour>()))
    {
        if (observed != nullptr)
            LogViewLine(Format("Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                                observed->GetTypeRecord()->name));
        return false;
    }
    stream.Reset();
    // A client behind the proxy puts this byte ahead of the timestamp header, so it is the first
    // thing the proxy reads.
    if (manager != nullptr && manager->GetUseProxy() && manager->GetPeerType() == NetworkManager::kClient)
        stream.Write(uint8_t(kProxyStateMessage));
    // RakNet expects the timestamp marker, then the time, then the real message ID; with that
    // order the receiving peer can convert the time to its own clock.
    stream.Write(uint8_t(RakNet::ID_TIMESTAMP));
    stream.Write(uint64_t(RakNet::GetTime()));
    stream.Write(messageID);
    if (!m_ViewID.Write(stream))
    {
        // A state without its view ID names nothing at the receiver: say so
        // here, once, and send nothing.
        if (!m_ViewIDErrorLogged)
            LogViewLine(Format("Network view %s is not synchronized: its view ID cannot be encoded "
                                "(scene IDs go up to 16383, level prefixes to 32767)",
                                m_ViewID.ToString().c_str()));
        m_ViewIDErrorLogged = true;
        stream.Reset();
        return false;
    }
    // A missing or empty previous state gives the packer no base, so the values go out in full.
    // The new state is collected only if the caller passed a buffer for it.
    StateSyncPacker packer(&stream, false, previous != nullptr && !previous->empty() ? previous->data() : nullptr,
                           previous != nullptr ? int32_t(previous->size()) : 0, newState);
    // On the sending side only the view is filled in; time and sender keep their defaults.
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    PackComponent(packer, info);
    return packer.IsOk() && packer.HasChanged();
}

// Sends the observed state to one player or to many. With broadcast on, target is the one player
// left out; with it off, target is the only one addressed. Each chosen player lands in exactly one
// list, updates or initials, and each list shares one packed message.
void NetworkView::SendStateUpdate(const RakNet::SystemAddress& target, bool broadcast)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || manager->GetPeer() == nullptr)
        return;
    RakNet::RakPeerInterface& peer = *manager->GetPeer();
    const bool client = manager->GetPeerType() == NetworkManager::kClient;
    // Nothing below changes the player table, so its records are read in place.
    std::vector<const NetworkPlayerRecord*> updates;
    std::vector<const NetworkPlayerRecord*> initials;
    const std::vector<NetworkPlayerRecord>& players = manager->GetPlayers();
    updates.reserve(players.size());
    for (const NetworkPlayerRecord& player : players)
    {
        const bool addressed = broadcast ? player.address != target : player.address == target;
        if (!addressed || player.disconnected)
            continue;
        // Only a server filters by group. Each group is one bit of a 32-bit mask and the number
        // wraps, so group 33 tests the same bit as group 1.
        if (!client && (player.sendGroupMask & (1u << (m_Group % 32u))) == 0)
            continue;
        if (!IsInScope(player.slotIndex))
            continue;
        if (GetInitialStateSent(player.slotIndex))
            updates.push_back(&player);
        else
        {
            // Marked as sent before the message is even packed; the branches further down take the
            // mark back if packing or sending fails, so the player is tried again next time.
            initials.push_back(&player);
            SetInitialStateSent(player.slotIndex, true, &player.address);
        }
    }

    // Sends one message to one player, directly or through the proxy.
    auto sendTo = [&](const RakNet::BitStream& message, const NetworkPlayerRecord& player, int reliability, const char* relayFailure,
                      const char* relayNote, const char* failure) {
        bool sent;
        if (player.relayed)
        {
            // A relayed player is reached through the proxy: the message is wrapped behind a relay
            // byte, the player's address and port, and sent to the proxy instead. The proxy needs
            // those fields to know where the rest goes.
            RakNet::BitStream relay;
            relay.Write(uint8_t(kRelayToOneMessage));
            relay.Write(RakNet::EnvelopeIPv4(player.address));
            relay.Write(player.address.port);
            relay.WriteBytes(message.GetData(), message.GetNumberOfBytesUsed());
            sent = peer.Send(&relay, RakNet::HIGH_PRIORITY, reliability, 0, manager->GetProxyAddress(), false);
            if (!sent)
                manager->LogError(relayFailure);
            manager->LogFull(Format(relayNote, player.address.ToString().c_str()));
        }
        else
        {
            sent = peer.Send(&message, RakNet::HIGH_PRIORITY, reliability, 0, player.address, false);
            if (!sent)
                manager->LogError(failure);
        }
        return sent;
    };

    RakNet::BitStream message;
    if (!updates.empty())
    {
        // Mode 1 sends differences from m_LastSentState; other modes pass no base and send full
        // values each time.
        const bool delta = m_StateSynchronization == 1;
        // The packer only reads the base; the new state goes to its own buffer.
        std::vector<uint8_t> packed;
        packed.reserve(m_LastSentState.size());
        if (PackState(message, delta ? &m_LastSentState : nullptr, delta ? &packed : nullptr, kStateUpdateMessage))
        {
            // Each delta builds on the one before, so none may be lost or overtaken. Full states
            // stand alone: a lost one is replaced by the next, and a late one can be dropped.
            const int reliability = delta ? RakNet::RELIABLE_ORDERED : RakNet::UNRELIABLE_SEQUENCED;
            for (const NetworkPlayerRecord* player : updates)
            {
                // A player that missed a delta has no base for the next one:
                // it gets a full state again.
                if (!sendTo(message, *player, reliability, "Failed to send relayed state update",
                            "Sending state update relay message through proxy, destination is %s", "Failed to send state update") &&
                    delta)
                    SetInitialStateSent(player->slotIndex, false, &player->address);
            }
            manager->LogFull(Format("Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off", m_ViewID.ToString().c_str()));
            // What was just sent becomes the base of the next delta. If PackState finds no change,
            // nothing is sent and the old base stays. Without deltas the buffer is empty, and so
            // is the base afterwards.
            m_LastSentState.swap(packed);
        }
    }
    if (!initials.empty())
    {
        const bool delta = m_StateSynchronization == 1;
        std::vector<uint8_t> packed;
        // Packed without a base, so a player that has nothing yet can read it. The result is
        // ignored because a full state must go out even if nothing changed.
        PackState(message, nullptr, delta ? &packed : nullptr, kInitialStateMessage);
        // An empty message means PackState gave up, on an unsupported class or an ID it could not
        // encode. The other branch then clears the marks set above, so these players still count
        // as waiting for a full state.
        if (message.GetNumberOfBitsUsed() > 0 && static_cast<Norva::Component*>(m_Observed) != nullptr)
        {
            for (const NetworkPlayerRecord* player : initials)
            {
                // A player that missed its full state must get it again,
                // not updates it has no base for.
                if (!sendTo(message, *player, RakNet::RELIABLE_ORDERED, "Failed to send relayed initial update",
                            "Sending initial state relay message through proxy, destination is %s", "Failed to send initial update"))
                    SetInitialStateSent(player->slotIndex, false, &player->address);
            }
            manager->LogFull(
                Format("Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off", m_ViewID.ToString().c_str()));
            // The full state just sent is the base the new players will hold, so the next delta
            // has to start from it.
            m_LastSentState.swap(packed);
        }
        else
            for (const NetworkPlayerRecord* player : initials)
                SetInitialStateSent(player->slotIndex, false, &player->address);
    }
}

// Reads one state message, with the message and view IDs already taken off the stream, and applies
// it through PackComponent. The stored base is replaced only at the very end, after the state has
// been read whole; any earlier return keeps the one in place.
void NetworkView::UnpackState(RakNet::BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // A full state starts the chain afresh: the old base is dropped so the values are read without
    // one. In mode 1 an update that arrives before any full state is refused, as its differences
    // have nothing to build on. Other modes need no initial state.
    if (messageID == kInitialStateMessage)
    {
        m_InitialStateReceived = true;
        m_LastReceivedState.clear();
    }
    else if (m_StateSynchronization == 1 && !m_InitialStateReceived)
    {
        if (manager != nullptr)
            manager->LogError(Format("Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
                                     m_ViewID.ToString().c_str()));
        return;
    }
    const bool delta = m_StateSynchronization == 1;
    std::vector<uint8_t> received;
    // An empty base is passed as null, as on the sending side, so both ends read the first state
    // after an initial message the same way.
    StateSyncPacker packer(&stream, true, delta && !m_LastReceivedState.empty() ? m_LastReceivedState.data() : nullptr,
                           delta ? int32_t(m_LastReceivedState.size()) : 0, delta ? &received : nullptr);
    Object* observed = static_cast<Norva::Component*>(m_Observed);
    if (observed == nullptr)
    {
        LogViewLine("Receiving state for an object whose network view exists but the observed object no longer exists", false);
        return;
    }
    if (!PackComponent(packer, info))
    {
        LogViewLine("Network View synchronization error. Received packet but the observed class is not supported as a synchronization type");
        return;
    }
    // PackComponent applies nothing of a message that ran short for a Transform, a rigid body or
    // an Animation; here its buffer is thrown away as well.
    if (!packer.IsOk())
    {
        if (manager != nullptr)
            manager->LogError(Format("Dropped a state for view %s: it is shorter than its values", m_ViewID.ToString().c_str()));
        return;
    }
    if (manager != nullptr)
        manager->LogFull(Format("Received state update for view ID %s\n", m_ViewID.ToString().c_str()));
    // The buffer the packer filled becomes the base for the next delta. Outside mode 1 it was
    // never passed to the packer, so this leaves the base empty.
    m_LastReceivedState.swap(received);
}

// Handles an arriving call in a fixed order: charge the sender, read the view and mode, pass on a
// call meant for another player, check the view and group, relay, and run it here last. It works
// from the message alone and uses no state of the view it is called on.
void NetworkView::ReceiveRPC(RakNet::RPCParameters* parameters)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (parameters == nullptr || manager == nullptr)
        return;
    const char* name = parameters->functionName != nullptr ? parameters->functionName : "";
    // A script's call is charged before anything is done for it: past the
    // sender's budget it is neither run nor passed on.
    if (!manager->ChargeSender(parameters->sender, PeerLedger::kScriptCall, 1.0, "RPC", name))
        return;
    // The call's own bits, exactly: a relay passes on no padding.
    RakNet::BitStream stream;
    if (parameters->numberOfBitsOfData > 0)
        stream.WriteBits(parameters->input, parameters->numberOfBitsOfData, false);
    NetworkViewID viewID;
    uint8_t modeBits = 0;
    if (!viewID.Read(stream) || !stream.ReadBits(&modeBits, 3, true))
    {
        manager->LogError(Format("Dropped RPC '%s' from %s: it names no view", name, parameters->sender.ToString().c_str()));
        return;
    }
    // Only the low two bits pick the mode tested here; the third travels along to RelayRPC. Mode
    // 6, for example, is logged as 2.
    const int mode = modeBits & 7;
    manager->LogFull(Format("Received RPC '%s'- mode %d - sender %s", name, mode & 3, parameters->sender.ToString().c_str()));
    // A mode of 3 is a call to one named player, and one more bit follows. Set, it asks the server
    // to pass the call on and a player ID comes next; clear, the call has reached its destination.
    if ((mode & 3) == 3)
    {
        bool relay = false;
        if (!stream.ReadBit(relay))
        {
            manager->LogError(Format("Dropped RPC '%s' from %s: it names no target", name, parameters->sender.ToString().c_str()));
            return;
        }
        if (relay)
        {
            int32_t target = -1;
            // Only a server passes calls on to one named player.
            if (manager->GetPeerType() != NetworkManager::kServer || !stream.Read(target))
            {
                manager->LogError(Format("Dropped RPC '%s' from %s: only a server passes a call on to one player", name,
                                         parameters->sender.ToString().c_str()));
                return;
            }
            manager->LogFull(Format("Relay RPC to specifc target - player ID %s", std::to_string(target).c_str()));
            RakNet::BitStream relayed;
            // Rebuilds the call for its destination: the same view ID and mode bits, the rest of
            // the stream behind them, but without the target's ID, which has been read off
            // already.
            viewID.Write(relayed);
            relayed.WriteBits(&modeBits, 3, true);
            // A clear bit in place of the set one tells the receiver to run the call itself rather
            // than look for another target.
            relayed.Write0();
            relayed.Write(stream);
            manager->RelayRPCToPlayer(name, relayed, target);
            return;
        }
    }
    NetworkView* view = manager->FindView(viewID);
    if (view == nullptr)
    {
        manager->LogError(Format("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", name, viewID.ToString().c_str()));
        return;
    }
    const NetworkPlayerRecord* record = manager->FindPlayer(parameters->sender);
    // The sender must have a player record and its receive mask must have the view's group bit,
    // wrapped at 32 as when sending. The test comes before the relay, so a call from a muted group
    // is neither run nor passed on.
    if (record == nullptr || (record->receiveGroupMask & (1u << (view->GetGroup() % 32u))) == 0)
    {
        manager->LogInfo(Format("RPC %s is ignored since the group of the network view is disabled.", name));
        return;
    }
    const RakNet::RakNetTime* timestamp = parameters->hasTimestamp ? &parameters->remoteTimestamp : nullptr;
    // The whole call goes on; its view and mode are read again by each receiver.
    RakNet::BitStream whole;
    // Copied again from the raw input, because the first stream's read position has already moved
    // past the view and mode.
    if (parameters->numberOfBitsOfData > 0)
        whole.WriteBits(parameters->input, parameters->numberOfBitsOfData, false);
    // Relaying comes before running, so other peers get the call even if no script here can take
    // it.
    manager->RelayRPC(name, mode, viewID, view->GetGroup(), timestamp, parameters->sender, whole);
    NetworkMessageInfo info;
    // Milliseconds become the seconds scripts expect: 2500 gives 2.5. A call without a timestamp
    // is marked by -1.
    info.timestamp = parameters->hasTimestamp ? double(parameters->remoteTimestamp) / 1000.0 : -1.0;
    info.sender = record->playerID;
    info.viewID = viewID;
    view->InvokeRPC(name, stream, info);
}

namespace
{
// Element type codes of the parameters an RPC can take.
enum RPCParameterKind : int
{
    // These are the element type codes of CLI metadata, compared directly with what
    // GetManagedTypeKind returns, so they cannot be renumbered.
    kRPCBool = 0x02,
    kRPCInt = 0x08,
    kRPCFloat = 0x0c,
    kRPCString = 0x0e,
    kRPCValueType = 0x11,
    kRPCArray = 0x1d,
};

// Bytes per element of an array parameter, 0 for an element type a call
// cannot carry.
int32_t RPCArrayElementSize(ScriptingClassPtr element)
{
    // Array elements are copied as raw bytes, so each size has to equal the managed element's own.
    // An unlisted class gives 0, which makes the whole call count as a mismatch.
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    const ManagedManager* manager = GetScriptingManager();
    if (element == nullptr)
        return 0;
    if (manager != nullptr)
    {
        const CommonScriptingClasses& common = manager->GetCommonClasses();
        if (element == common.boolean || element == common.byte)
            return 1;
        if (element == common.int32 || element == common.single)
            return 4;
    }
    if (element == core.networkPlayer)
        return 4;
    if (element == core.networkViewID || element == core.vector3)
        return 12;
    if (element == core.quaternion)
        return 16;
    return 0;
}

// Values of one call's arguments, each at a 4-byte boundary at least, in
// blocks that never move while the call is being built.
class RPCArgumentArena
{
public:
    // Copies a value and returns an address that stays good until the arena goes: growing the list
    // moves the owning pointers, not the blocks. T must fit in one block and be copyable byte by
    // byte, as its destructor is never run.
    template<class T>
    T* Make(const T& value)
    {
        // Rounds up to a multiple of 8 so the next value starts aligned too: 12 bytes take (12 +
        // 7) & ~7 = 16, which puts 64 view IDs in a block.
        const size_t size = (sizeof(T) + 7) & ~size_t(7);
        if (m_Blocks.empty() || m_Used + size > kBlockSize)
        {
            m_Blocks.emplace_back(new uint64_t[kBlockSize / sizeof(uint64_t)]);
            m_Used = 0;
        }
        auto* at = reinterpret_cast<uint8_t*>(m_Blocks.back().get()) + m_Used;
        m_Used += size;
        std::memcpy(at, &value, sizeof(T));
        return reinterpret_cast<T*>(at);
    }

private:
    static constexpr size_t kBlockSize = 1024;
    std::vector<std::unique_ptr<uint64_t[]>> m_Blocks;
    size_t m_Used = 0;
};
} // namespace

// Offers the call to each script on the game object in component order and stops at the first that
// runs it. A script that has the method but fails to take the arguments, or throws, does not end
// the search.
bool NetworkView::InvokeRPC(const char* name, RakNet::BitStream& stream, const NetworkMessageInfo& info)
{
    // Remembered because each try reads from the stream; the next script has to begin at the first
    // argument again.
    const uint32_t start = stream.GetReadOffset();
    const ScriptingClassPtr rpcAttribute = GetCoreScriptingClasses().rpc;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    bool existed = false;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Norva::Component& component = gameObject->GetComponentAtIndex(i);
        if (!component.Is<ManagedBehaviour>())
            continue;
        auto& script = static_cast<ManagedBehaviour&>(component);
        const ScriptingClassPtr klass = script.GetClass();
        const ScriptingMethodPtr method = klass != nullptr ? FindManagedMethod(klass, name, -1) : nullptr;
        if (method == nullptr)
        {
            // A loaded script without the method is simply passed over. One with no instance may
            // be the script the call was meant for, so the search ends with an error instead.
            if (script.GetInstance() != nullptr)
                continue;
            LogViewLine(Format("RPC call failed because the script couldn't be loaded. The function was '%s'.", name));
            return false;
        }
        // Only methods marked as RPCs can be called by a peer. A matching name without the
        // attribute ends the search, even if a later script has a marked method of that name.
        if (rpcAttribute == nullptr || !ManagedMethodHasAttribute(method, rpcAttribute))
        {
            LogViewLine(Format("RPC call failed because the function '%s' in '%s' does not have the RPC attribute. You need to add the RPC "
                               "attribute in front of the function declaration",
                               name, GetManagedClassName(klass)));
            return false;
        }
        // Separates a method that was found but failed, which has already logged its own reason,
        // from a name that no script has.
        existed = true;
        stream.SetReadOffset(start);
        if (UnpackAndInvokeRPC(script, method, stream, info))
            return true;
    }
    if (!existed)
        LogViewLine(Format("RPC call failed because the function '%s' does not exist in any script attached to'%s'", name, gameObject->GetName()));
    return false;
}

// Reads the arguments by the method's own signature, since no types are read from the message:
// both peers must declare the same parameters in the same order. The method runs only if each
// parameter has a supported type and the stream held enough data.
bool NetworkView::UnpackAndInvokeRPC(ManagedBehaviour& script, ScriptingMethodPtr method, RakNet::BitStream& stream, const NetworkMessageInfo& info)
{
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    StateSyncPacker packer(&stream, true);
    ManagedInvocation invocation(script.GetInstance(), method);
    invocation.contextInstanceID = script.GetInstanceID();
    RPCArgumentArena arena;
    const int count = GetManagedMethodParamCount(method);
    // A method with more parameters than an invocation can hold reads nothing and falls through to
    // the mismatch error below.
    bool matched = count <= ManagedInvocation::kMaxArguments;
    for (int i = 0; matched && i < count; ++i)
    {
        const trx::Type* type = GetManagedMethodParamType(method, i);
        const int kind = type != nullptr ? GetManagedTypeKind(type) : 0;
        const ScriptingClassPtr klass = type != nullptr ? GetManagedTypeClassOrElementClass(type) : nullptr;
        if (kind == kRPCBool)
        {
            bool value = false;
            packer.Serialize(value);
            invocation.AddBool(value);
        }
        else if (kind == kRPCInt)
        {
            int32_t value = 0;
            packer.Serialize(value);
            invocation.AddInt(value);
        }
        else if (kind == kRPCFloat)
        {
            float value = 0.0f;
            packer.Serialize(value, 0.0f);
            invocation.AddFloat(value);
        }
        else if (kind == kRPCString)
        {
            // A text that does not decode arrives as null.
            std::vector<char> text(size_t(RakNet::kStringCompressorLimit), '\0');
            // Decoding reads the stream directly, not through the packer, so a bad text does not
            // set the packer's error and the call can still go ahead. The buffer's size bounds the
            // decoded length.
            const bool decoded = RakNet::StringCompressor::Instance()->DecodeString(text.data(), int(text.size()), &stream);
            invocation.AddString(decoded ? text.data() : nullptr);
        }
        else if (kind == kRPCValueType && klass != nullptr && klass == classes.networkPlayer)
        {
            int32_t value = -1;
            packer.Serialize(value);
            // AddStruct is given an address and the method runs only after the loop, so the value
            // has to outlive this branch; the arena keeps it until the function returns.
            invocation.AddStruct(arena.Make(value));
        }
        else if (kind == kRPCValueType && klass != nullptr && klass == classes.networkViewID)
        {
            NetworkViewID value;
            packer.Serialize(value);
            invocation.AddStruct(arena.Make(value));
        }
        else if (kind == kRPCValueType && klass != nullptr && klass == classes.vector3)
        {
            Vector3f value;
            packer.Serialize(value, 0.0f);
            invocation.AddStruct(arena.Make(value));
        }
        else if (kind == kRPCValueType && klass != nullptr && klass == classes.quaternion)
        {
            Quaternionf value;
            packer.Serialize(value, 0.0f);
            invocation.AddStruct(arena.Make(value));
        }
        else if (kind == kRPCArray && RPCArrayElementSize(klass) > 0)
        {
            const int32_t size = RPCArrayElementSize(klass);
            int32_t length = 0;
            // Only the length is read before the check, so no array is allocated for elements that
            // are not there. With 100 bytes left and 12-byte elements, 8 need 96 and pass while 9
            // need 108 and are refused. The product is taken in 64 bits because a large length
            // would overflow 32.
            packer.Serialize(length);
            // The count is the sender's word: it must fit what the call holds.
            if (!packer.IsOk() || length < 0 || int64_t(length) * size > int64_t(stream.GetNumberOfUnreadBits() / 8))
            {
                LogViewLine(Format("Dropped RPC '%s': its array parameter %d names %d elements but holds at most %u", GetManagedMethodName(method), i,
                                   length, size > 0 ? stream.GetNumberOfUnreadBits() / 8 / uint32_t(size) : 0u));
                return false;
            }
            ScriptingArrayPtr array = NewManagedArray(klass, length);
            if (array == nullptr)
                return false;
            // An empty array has no first element to point at, so the copy is skipped. The product
            // fits an int here, as the check above held it to the bytes left in the stream.
            if (length > 0)
                packer.Serialize(static_cast<uint8_t*>(GetManagedArrayElementPtr(array, 0, size)), length * size);
            invocation.AddArray(array);
        }
        else if (kind == kRPCValueType && klass != nullptr && klass == classes.networkMessageInfo)
            invocation.AddStruct(arena.Make(ManagedMessageInfo{info.timestamp, info.sender, info.viewID}));
        else
            matched = false;
    }
    // Covers an unsupported parameter type, too many parameters and a message that ran out of
    // data. The message info parameter is never a cause: it is filled from this peer's own record
    // of the call and reads nothing.
    if (!matched || !packer.IsOk())
    {
        LogViewLine(Format("Failed to invoke arriving RPC method because the parameters didn't match the function declaration. '%s' of '%s'.",
                           GetManagedMethodName(method), GetManagedClassName(script.GetClass())));
        return false;
    }
    // A peer's arguments can make the script throw: its report is throttled.
    invocation.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    // Returning false lets InvokeRPC go on to the next script with the method, although this one
    // may have run partway before it threw.
    if (exception != nullptr)
    {
        LogScriptException(exception, script, method);
        return false;
    }
    // A method that hands back an enumerator runs on as a coroutine.
    if (result != nullptr)
        script.StartCoroutineFromResult(method, result);
    return true;
}

template<class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    // Besides the base class's data, only the mode, the observed component and the ID are stored.
    // Scope, sent flags, owner address and the last states belong to a running session and are
    // built up anew. The strings name the stored fields, so renaming one loses touch with data
    // already saved.
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID", kViewIDMetaFlags);
}

NORVA_IMPLEMENT_TRANSFER(NetworkView)
