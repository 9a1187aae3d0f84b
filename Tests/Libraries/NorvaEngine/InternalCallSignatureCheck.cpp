// Compiled by the checked-table tests only (never linked): a row of a
// checked internal-call table and a body bound through it. Built with
// NORVA_BODY_MATCHES the body has the row's signature and the file compiles;
// without it the body takes a float where the row says int32_t, and the
// binding must not compile.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"
#include "Runtime/Managed/InternalCallRegistry.h"

#define NORVA_CHECK_CALLS(X) X(Probe, SetCount, "(System.Int32)", void, trx::Object*, int32_t)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_CHECK_CALLS)

#if defined(NORVA_BODY_MATCHES)
void Probe_CUSTOM_SetCount(trx::Object*, int32_t) {}
#else
void Probe_CUSTOM_SetCount(trx::Object*, float) {}
#endif

InternalCallBindingTable GetProbeBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_CHECK_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}

// The script side's call takes its signature from the same row.
void CallProbe(trx::Object* self)
{
    NORVA_CHECKED_CALL(Probe, SetCount)(self, int32_t(3));
}
