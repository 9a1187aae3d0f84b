/*
 * Forwards the two connection tests to the engine through checked internal calls and registers
 * Network for scripts. The header's public methods end in these two, and the forms without an
 * argument pass forceTest as false.
 */
#include "Libraries/NorvaEngine/ConnectionTest.h"

#include "Libraries/NorvaEngine/ConnectionTestCalls.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"

namespace NorvaEngine
{
int32_t Network::Internal_TestConnection(bool forceTest) { return NORVA_CHECKED_CALL(Network, Internal_TestConnection)(forceTest); }
int32_t Network::Internal_TestConnectionNAT(bool forceTest) { return NORVA_CHECKED_CALL(Network, Internal_TestConnectionNAT)(forceTest); }

void RegisterConnectionTestApi()
{
    // Both forms of a test share one script name and differ only in the bool parameter.
    trx::RegisterClass<Network>(kNorvaEngineImageName, "NorvaEngine", "Network")
        .Method("TestConnection", &Network::TestConnection)
        .Method("TestConnection", &Network::TestConnectionForced)
        .Method("TestConnectionNAT", &Network::TestConnectionNAT)
        .Method("TestConnectionNAT", &Network::TestConnectionNATForced);
}
} // namespace NorvaEngine
