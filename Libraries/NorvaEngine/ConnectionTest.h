#pragma once
// How a game asks whether others can reach it: Network.TestConnection runs
// a test against the connection tester and answers its status so far
// (-2 error, -1 not determined yet, 2 reachable from outside, 3 the tester
// answered, 5-8 the NAT types of a NAT test).
#include <cstdint>

#include "Platform/Trevix/Object.h"

namespace NorvaEngine
{
class Network : public trx::Object
{
public:
    static int32_t TestConnection() { return TestConnectionForced(false); }
    static int32_t TestConnectionForced(bool forceTest) { return Internal_TestConnection(forceTest); }
    static int32_t TestConnectionNAT() { return TestConnectionNATForced(false); }
    static int32_t TestConnectionNATForced(bool forceTest) { return Internal_TestConnectionNAT(forceTest); }
    static int32_t Internal_TestConnection(bool forceTest);
    static int32_t Internal_TestConnectionNAT(bool forceTest);
};

void RegisterConnectionTestApi();
} // namespace NorvaEngine
