/*
 * Lists each internal call of MasterServer once, as a macro that takes another macro X. Each row
 * pairs the signature the script side sees with the C++ return and parameter types.
 */
#pragma once
// The internal calls of the master-server script API, checked on both sides
// (MasterServer.cpp and Runtime/Managed/MasterServerBindings.cpp).
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/MasterServer.h"

// Row layout: class, method, script signature, return type, parameter types. RegisterHost takes
// three strings here, the argument list of the C++ RegisterHostWithComment; the two-argument C++
// RegisterHost passes null as the comment.
#define NORVA_MASTER_SERVER_CALLS(X)                                                                                               \
    X(MasterServer, get_ipAddress, "()", trx::String*)                                                                             \
    X(MasterServer, set_ipAddress, "(System.String)", void, trx::String*)                                                          \
    X(MasterServer, get_port, "()", int32_t)                                                                                       \
    X(MasterServer, set_port, "(System.Int32)", void, int32_t)                                                                     \
    X(MasterServer, RegisterHost, "(System.String,System.String,System.String)", void, trx::String*, trx::String*, trx::String*) \
    X(MasterServer, UnregisterHost, "()", void)                                                                                    \
    X(MasterServer, RequestHostList, "(System.String)", void, trx::String*)                                                        \
    X(MasterServer, PollHostList, "()", trx::ArrayBase*)                                                                           \
    X(MasterServer, ClearHostList, "()", void)

// The rows take effect here, so the class and the trx types must be declared above.
NORVA_DECLARE_INTERNAL_CALLS(NORVA_MASTER_SERVER_CALLS)
