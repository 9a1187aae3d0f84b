#include "Runtime/network/VorlinkTransport.h"

#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"

namespace Vorlink
{
namespace
{
VorlinkTransport* s_Transport = nullptr;
const InitCleanupRegistration s_ShutdownEntry(nullptr, &Shutdown, 0);
} // namespace

VorlinkTransport* GetTransport()
{
    return s_Transport;
}

void Shutdown(void*)
{
    // Nothing creates an instance; were one made, its slot would be cleared
    // first, then everything it owns torn down before the global is reset.
    if (s_Transport == nullptr)
        return;
    SetPlayerLoopSlot(kTransportSlot, nullptr);
    s_Transport = nullptr;
}
} // namespace Vorlink
