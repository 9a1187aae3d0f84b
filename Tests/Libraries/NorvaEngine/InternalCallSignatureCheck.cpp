// Compiled by the checked-table tests only (never linked): rows of a checked
// internal-call table, the bodies bound through them and a script-side call.
// Built plain, everything matches its row and the file compiles; each
// NORVA_CHECK_* variant breaks one thing the compiler must refuse: a body
// taking a float where the row says int32_t, a body taking the engine struct
// of another script value type, a call passing a string for an int32_t.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedValueTypes.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/math/Vector3.h"

#define NORVA_CHECK_CALLS(X)                                                \
    X(Probe, SetCount, "(System.Int32)", void, trx::Object*, int32_t)       \
    X(Probe, INTERNAL_get_offset, "(NorvaEngine.Vector2&)", void, trx::Object*, Vector2&)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_CHECK_CALLS)

#if defined(NORVA_CHECK_BODY_MISMATCH)
void Probe_CUSTOM_SetCount(trx::Object*, float) {}
#else
void Probe_CUSTOM_SetCount(trx::Object*, int32_t) {}
#endif

#if defined(NORVA_CHECK_VALUE_MISMATCH)
void Probe_CUSTOM_INTERNAL_get_offset(trx::Object*, Vector3f&) {}
#else
void Probe_CUSTOM_INTERNAL_get_offset(trx::Object*, Vector2f&) {}
#endif

InternalCallBindingTable GetProbeBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_CHECK_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}

// The script side's calls take their signatures from the same rows.
void CallProbe(trx::Object* self, trx::String* text)
{
#if defined(NORVA_CHECK_CALL_MISMATCH)
    NORVA_CHECKED_CALL(Probe, SetCount)(self, text);
#else
    (void)text;
    NORVA_CHECKED_CALL(Probe, SetCount)(self, int32_t(3));
#endif
    NorvaEngine::Vector2 offset;
    NORVA_CHECKED_CALL(Probe, INTERNAL_get_offset)(self, offset);
}
