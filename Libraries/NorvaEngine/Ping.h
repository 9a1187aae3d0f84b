#pragma once
// One ICMP echo to an address, measured by the engine on its ping thread: a
// script makes it and polls it until it is done.
#include <cstdint>

#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
class Ping : public trx::Object
{
public:
    trx::IntPtr m_Ptr;

    void Construct(trx::String* address);
    // For engine-side C++ scripts: new Ping(address).
    static Ping* New(trx::String* address);
    void DestroyPing();
    bool get_isDone();
    // Milliseconds; -1 until done or when no answer came.
    int32_t get_time();
    trx::String* get_ip();
    void Finalize() override;
};

void RegisterPingApi();
} // namespace NorvaEngine
