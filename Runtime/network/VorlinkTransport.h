#pragma once
// The engine's Vorlink transport keeps only its shutdown here: this runtime
// never creates a transport instance, so the cleanup routine registered at
// start-up finds none and changes nothing (its player-loop slot included).
class VorlinkTransport;

namespace Vorlink
{
// The player-loop slot an instance would drive.
constexpr int kTransportSlot = 59;
// The instance, null when there is none (always, in this runtime).
VorlinkTransport* GetTransport();
// Tears the instance down; nothing without one.
void Shutdown(void* owner);
} // namespace Vorlink
