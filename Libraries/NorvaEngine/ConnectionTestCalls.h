#pragma once
// The internal calls of the connection test, checked on both sides
// (ConnectionTest.cpp and Runtime/Managed/PingBindings.cpp).
#include "Libraries/NorvaEngine/ConnectionTest.h"
#include "Libraries/NorvaEngine/InternalCall.h"

#define NORVA_CONNECTION_TEST_CALLS(X)                                           \
    X(Network, Internal_TestConnection, "(System.Boolean)", int32_t, bool)       \
    X(Network, Internal_TestConnectionNAT, "(System.Boolean)", int32_t, bool)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_CONNECTION_TEST_CALLS)
