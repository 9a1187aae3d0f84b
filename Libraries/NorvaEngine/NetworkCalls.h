/*
 * Lists the engine calls behind players, view identifiers, view lookup, message info and the state
 * stream, and passes the list to the declaring macro. The wrappers in Network.cpp name these rows
 * by class and method through NORVA_CHECKED_CALL. Data goes out as plain integers or references
 * and comes back as a return value or through a reference, as GetOwner does with its
 * NetworkPlayer. BitStream rows pass the stream object first, while the player and identifier rows
 * have no receiver.
 */
#pragma once
// The internal calls of the legacy networking script API: the one list both
// the script side (Network.cpp) and the engine's bodies
// (Runtime/Managed/NetworkBindings.cpp) are checked against.
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/Network.h"

// An ampersand in the signature text pairs with a C++ reference, and both must change together.
// The receiver is left out of the text for plain instance rows: Serializef lists two entries but
// has three C++ parameters, the first being the stream. The INTERNAL_CALL rows for the stream name
// BitStream in the text, so Serializeq lists three and takes three. Serializeb and Serializei have
// the same types and differ only by name, because a bool crosses as an int32_t. Every line but the
// last must end in its backslash, and a line comment inside would swallow the rows after it.
#define NORVA_NETWORK_CALLS(X)                                                                                                              \
    X(NetworkPlayer, Internal_GetIPAddress, "(System.Int32)", trx::String*, int32_t)                                                        \
    X(NetworkPlayer, Internal_GetPort, "(System.Int32)", int32_t, int32_t)                                                                  \
    X(NetworkPlayer, Internal_GetExternalIP, "()", trx::String*)                                                                           \
    X(NetworkPlayer, Internal_GetExternalPort, "()", int32_t)                                                                               \
    X(NetworkPlayer, Internal_GetLocalIP, "()", trx::String*)                                                                              \
    X(NetworkPlayer, Internal_GetLocalPort, "()", int32_t)                                                                                  \
    X(NetworkPlayer, Internal_GetPlayerIndex, "()", int32_t)                                                                                \
    X(NetworkPlayer, Internal_GetGUID, "(System.Int32)", trx::String*, int32_t)                                                             \
    X(NetworkPlayer, Internal_GetLocalGUID, "()", trx::String*)                                                                            \
    X(NetworkViewID, INTERNAL_get_unassigned, "(NorvaEngine.NetworkViewID&)", void, NorvaEngine::NetworkViewID&)                            \
    X(NetworkViewID, INTERNAL_CALL_Internal_IsMine, "(NorvaEngine.NetworkViewID&)", bool, NorvaEngine::NetworkViewID&)                      \
    X(NetworkViewID, INTERNAL_CALL_Internal_GetOwner, "(NorvaEngine.NetworkViewID&,NorvaEngine.NetworkPlayer&)", void,                      \
      NorvaEngine::NetworkViewID&, NorvaEngine::NetworkPlayer&)                                                                             \
    X(NetworkViewID, INTERNAL_CALL_Internal_GetString, "(NorvaEngine.NetworkViewID&)", trx::String*, NorvaEngine::NetworkViewID&)          \
    X(NetworkViewID, INTERNAL_CALL_Internal_Compare, "(NorvaEngine.NetworkViewID&,NorvaEngine.NetworkViewID&)", bool,                       \
      NorvaEngine::NetworkViewID&, NorvaEngine::NetworkViewID&)                                                                             \
    X(NetworkView, INTERNAL_CALL_Find, "(NorvaEngine.NetworkViewID&)", trx::Object*, NorvaEngine::NetworkViewID&)                          \
    X(NetworkMessageInfo, NullNetworkView, "()", trx::Object*)                                                                             \
    X(BitStream, Serializeb, "(System.Int32&)", void, trx::Object*, int32_t&)                                                               \
    X(BitStream, Serializec, "(System.Char&)", void, trx::Object*, char16_t&)                                                               \
    X(BitStream, Serializes, "(System.Int16&)", void, trx::Object*, int16_t&)                                                               \
    X(BitStream, Serializei, "(System.Int32&)", void, trx::Object*, int32_t&)                                                               \
    X(BitStream, Serializef, "(System.Single&,System.Single)", void, trx::Object*, float&, float)                                          \
    X(BitStream, INTERNAL_CALL_Serializeq, "(NorvaEngine.BitStream,NorvaEngine.Quaternion&,System.Single)", void, trx::Object*,            \
      NorvaEngine::Quaternion&, float)                                                                                                      \
    X(BitStream, INTERNAL_CALL_Serializev, "(NorvaEngine.BitStream,NorvaEngine.Vector3&,System.Single)", void, trx::Object*,               \
      NorvaEngine::Vector3&, float)                                                                                                         \
    X(BitStream, INTERNAL_CALL_Serializen, "(NorvaEngine.BitStream,NorvaEngine.NetworkViewID&)", void, trx::Object*,                      \
      NorvaEngine::NetworkViewID&)                                                                                                          \
    X(BitStream, get_isReading, "()", bool, trx::Object*)                                                                                  \
    X(BitStream, get_isWriting, "()", bool, trx::Object*)                                                                                  \
    X(BitStream, Serialize, "(System.String&)", void, trx::Object*, trx::String*&)

// Network.h must be included before this point, since the rows refer to its NetworkPlayer and
// NetworkViewID. Quaternion and Vector3 are also named here, and always by reference, so the
// engine can write its result into the caller's variable.
NORVA_DECLARE_INTERNAL_CALLS(NORVA_NETWORK_CALLS)
