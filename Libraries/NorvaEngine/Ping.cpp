/*
 * Connects a script's ping object to the engine: construction hands over the address, and each
 * query is a fresh internal call, with no result cached here.
 */
#include "Libraries/NorvaEngine/Ping.h"

#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/PingCalls.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Gc.h"

namespace NorvaEngine
{
void Ping::Construct(trx::String* address) { NORVA_CHECKED_CALL(Ping, Internal_Ping)(this, address); }

// Allocation and construction are separate steps, so Construct must run before the object is
// handed out.
Ping* Ping::New(trx::String* address)
{
    Ping* ping = trx::New<Ping>();
    ping->Construct(address);
    return ping;
}

void Ping::DestroyPing() { NORVA_CHECKED_CALL(Ping, DestroyPing)(this); }
bool Ping::get_isDone() { return NORVA_CHECKED_CALL(Ping, get_isDone)(this); }
int32_t Ping::get_time() { return NORVA_CHECKED_CALL(Ping, get_time)(this); }
trx::String* Ping::get_ip() { return NORVA_CHECKED_CALL(Ping, get_ip)(this); }

void Ping::Finalize()
{
    // The base finalizer has to run whether or not DestroyPing throws, so both paths call it, and
    // the exception then continues to the caller.
    try
    {
        DestroyPing();
    }
    catch (...)
    {
        trx::Object::Finalize();
        throw;
    }
    trx::Object::Finalize();
}

void RegisterPingApi()
{
    trx::RegisterClass<Ping>(kNorvaEngineImageName, "NorvaEngine", "Ping")
        .Field("m_Ptr", &Ping::m_Ptr, trx::kFieldPrivate)
        .Constructor(&Ping::Construct)
        .Method("DestroyPing", &Ping::DestroyPing)
        .Method("get_isDone", &Ping::get_isDone)
        .Method("get_time", &Ping::get_time)
        .Method("get_ip", &Ping::get_ip)
        .Finalizer();
}
} // namespace NorvaEngine
