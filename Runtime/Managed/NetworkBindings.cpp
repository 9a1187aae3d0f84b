// Native bodies of the legacy networking script API: players, view IDs,
// NetworkView.Find and the BitStream a script's state method is handed.

#include <cstring>
#include <string>

#include "Libraries/NorvaEngine/NetworkCalls.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedValueTypes.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/network/NetworkManager.h"
#include "Runtime/network/NetworkView.h"
#include "Runtime/network/StateSyncPacker.h"

namespace NorvaEngine::InternalCalls
{
// Tells the binding code that the script-side NetworkViewID is handled as the engine's own type,
// which is why the bodies below take ::NetworkViewID by reference without converting it. The
// specialization has to be seen before the binding table at the end of the file makes use of it.
template<>
struct NativeOf<NorvaEngine::NetworkViewID>
{
    using type = ::NetworkViewID;
};
} // namespace NorvaEngine::InternalCalls

namespace
{
// The text is passed as a C string, so it ends at the first zero byte even if the std::string goes
// on.
ScriptingStringPtr Text(const std::string& text)
{
    return NewManagedString(text.c_str());
}

// The managed stream keeps its packer pointer in the first field after the object header, and that
// layout must not change without this code. A null stream and a stream whose pointer is null raise
// the same exception, so the bodies below can use the result unchecked.
StateSyncPacker& PackerOrThrow(ScriptingObjectPtr self)
{
    StateSyncPacker* packer = nullptr;
    if (self != nullptr)
        std::memcpy(&packer, reinterpret_cast<const char*>(self) + trx::kHeaderSize, sizeof(packer));
    if (packer == nullptr)
        RaiseNullReferenceException("CHECK_PTR");
    return *packer;
}

} // namespace

// Without a network manager, the player getters answer with a fixed default and do not raise. Here
// that is an empty string; the port getters give 0.
ScriptingStringPtr NetworkPlayer_CUSTOM_Internal_GetIPAddress(int32_t index)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return Text(manager != nullptr ? manager->GetIPAddress(index) : std::string());
}
int32_t NetworkPlayer_CUSTOM_Internal_GetPort(int32_t index)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPort(index) : 0;
}
ScriptingStringPtr NetworkPlayer_CUSTOM_Internal_GetExternalIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return Text(manager != nullptr ? manager->GetExternalIP() : std::string());
}
int32_t NetworkPlayer_CUSTOM_Internal_GetExternalPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetExternalPort() : 0;
}
ScriptingStringPtr NetworkPlayer_CUSTOM_Internal_GetLocalIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return Text(manager != nullptr ? manager->GetLocalIP() : std::string("0.0.0.0"));
}
int32_t NetworkPlayer_CUSTOM_Internal_GetLocalPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetLocalPort() : 0;
}
// -1 stands for "no player" when there is no manager.
int32_t NetworkPlayer_CUSTOM_Internal_GetPlayerIndex()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPlayerID() : -1;
}
// Both GUID getters fall back to the text "0", not to an empty string.
ScriptingStringPtr NetworkPlayer_CUSTOM_Internal_GetGUID(int32_t index)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return Text(manager != nullptr ? manager->GetGUID(index) : std::string("0"));
}
ScriptingStringPtr NetworkPlayer_CUSTOM_Internal_GetLocalGUID()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return Text(manager != nullptr ? manager->GetLocalGUID() : std::string("0"));
}

// A default-constructed ID is what scripts see as the unassigned one.
void NetworkViewID_CUSTOM_INTERNAL_get_unassigned(::NetworkViewID& value)
{
    value = ::NetworkViewID();
}
// With no manager, no ID counts as the caller's own.
bool NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_IsMine(::NetworkViewID& value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr && manager->IsViewIDMine(value);
}
// The owner is returned through the player's index, which is -1 when there is no manager.
void NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetOwner(::NetworkViewID& value, NorvaEngine::NetworkPlayer& player)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    player.index = manager != nullptr ? manager->GetViewIDOwner(value) : -1;
}
ScriptingStringPtr NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetString(::NetworkViewID& value)
{
    return Text(value.ToString());
}
bool NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_Compare(::NetworkViewID& first, ::NetworkViewID& second)
{
    return first == second;
}
// Null covers both a missing manager and an ID for which no view is found.
ScriptingObjectPtr NetworkView_CUSTOM_INTERNAL_CALL_Find(::NetworkViewID& value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    NetworkView* view = manager != nullptr ? manager->FindView(value) : nullptr;
    return view != nullptr ? GetManagedWrapper(view) : nullptr;
}
ScriptingObjectPtr NetworkMessageInfo_CUSTOM_NullNetworkView()
{
    return nullptr;
}

// The Serialize bodies serve both directions: the packer takes the value when writing and replaces
// it when reading. The script's int goes through a bool and comes back as 0 or 1, so writing 7
// sends true and leaves 1 in the variable.
void BitStream_CUSTOM_Serializeb(ScriptingObjectPtr self, int32_t& value)
{
    StateSyncPacker& packer = PackerOrThrow(self);
    bool flag = value != 0;
    packer.Serialize(flag);
    value = flag ? 1 : 0;
}
void BitStream_CUSTOM_Serializec(ScriptingObjectPtr self, char16_t& value)
{
    StateSyncPacker& packer = PackerOrThrow(self);
    // Only the low byte of the character travels: 0x0141 is sent as 0x41 and is 0x41 afterwards.
    char byte = char(value & 0xFF);
    packer.Serialize(byte);
    // The step through uint8_t prevents sign extension where char is signed; without it, byte 0xE9
    // would come back as 0xFFE9 instead of 0x00E9.
    value = char16_t(uint8_t(byte));
}
// This body and the numeric ones after it hand the script's own variable to the packer, so a read
// lands in it directly with no copy back.
void BitStream_CUSTOM_Serializes(ScriptingObjectPtr self, int16_t& value)
{
    PackerOrThrow(self).Serialize(value);
}
void BitStream_CUSTOM_Serializei(ScriptingObjectPtr self, int32_t& value)
{
    PackerOrThrow(self).Serialize(value);
}
// maxDelta is passed on unchanged; what it means for the value is up to the packer.
void BitStream_CUSTOM_Serializef(ScriptingObjectPtr self, float& value, float maxDelta)
{
    PackerOrThrow(self).Serialize(value, maxDelta);
}
void BitStream_CUSTOM_INTERNAL_CALL_Serializeq(ScriptingObjectPtr self, Quaternionf& value, float maxDelta)
{
    PackerOrThrow(self).Serialize(value, maxDelta);
}
void BitStream_CUSTOM_INTERNAL_CALL_Serializev(ScriptingObjectPtr self, Vector3f& value, float maxDelta)
{
    PackerOrThrow(self).Serialize(value, maxDelta);
}
void BitStream_CUSTOM_INTERNAL_CALL_Serializen(ScriptingObjectPtr self, ::NetworkViewID& value)
{
    PackerOrThrow(self).Serialize(value);
}
bool BitStream_CUSTOM_get_isReading(ScriptingObjectPtr self)
{
    return PackerOrThrow(self).IsReading();
}
bool BitStream_CUSTOM_get_isWriting(ScriptingObjectPtr self)
{
    return PackerOrThrow(self).IsWriting();
}
void BitStream_CUSTOM_Serialize(ScriptingObjectPtr self, ScriptingStringPtr& value)
{
    StateSyncPacker& packer = PackerOrThrow(self);
    // The script's string is converted just when writing. On a read its old content is irrelevant,
    // so it is not touched and the packer starts from an empty text.
    std::string text = packer.IsWriting() ? ManagedStringArg(value).ToUtf8() : std::string();
    packer.Serialize(text);
    // Replacing the reference on reads alone lets a writing script keep the very string object it
    // passed in.
    if (packer.IsReading())
        value = Text(text);
}

InternalCallBindingTable GetNetworkBindings()
{
    // Static, since the returned table refers to the array beyond this call.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_NETWORK_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
