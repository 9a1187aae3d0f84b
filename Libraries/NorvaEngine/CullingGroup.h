#pragma once
// NorvaEngine.CullingGroup: a script's set of bounding spheres whose
// visibility and distance band the engine works out during camera culls.
// The engine group lives behind nativeHandle; the engine reports changed
// spheres through "SendEvents", which hands each record to onStateChanged.
#include <cstdint>

#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace NorvaEngine
{
// One sphere's change, as the engine fills it: bit 7 of a state is
// visibility, bits 0-6 the distance band.
struct CullingGroupEvent
{
    int32_t m_Index = 0;
    uint8_t m_PrevState = 0;
    uint8_t m_ThisState = 0;

    int32_t get_index() const { return m_Index; }
    bool get_isVisible() const { return (m_ThisState & 0x80) != 0; }
    bool get_wasVisible() const { return (m_PrevState & 0x80) != 0; }
    bool get_hasBecomeVisible() const { return get_isVisible() && !get_wasVisible(); }
    bool get_hasBecomeInvisible() const { return !get_isVisible() && get_wasVisible(); }
    int32_t get_currentDistance() const { return m_ThisState & 0x7F; }
    int32_t get_previousDistance() const { return m_PrevState & 0x7F; }

    TRX_DECLARE_VALUE(CullingGroupEvent)
    TRX_PRIVATE_FIELDS(m_Index, m_PrevState, m_ThisState)
    TRX_METHODS(get_index, get_isVisible, get_wasVisible, get_hasBecomeVisible, get_hasBecomeInvisible, get_currentDistance, get_previousDistance)
};
static_assert(sizeof(CullingGroupEvent) == 8, "the engine hands 8-byte records");

class CullingGroup : public trx::Object
{
public:
    class StateChanged : public trx::TypedDelegate<void(CullingGroupEvent)>
    {
    };

    trx::IntPtr nativeHandle;
    trx::Delegate* onStateChanged = nullptr;

    // Destroys the engine group; the handle becomes 0.
    void Dispose();
    // An undisposed group is destroyed from the finalizer thread, with an error.
    void Finalize() override;
    void FinalizerFailure();
    // Called by the engine: each of count records to the delegate, in order.
    static void SendEvents(CullingGroup* group, trx::IntPtr records, int32_t count);
};

void RegisterCullingGroupApi();
} // namespace NorvaEngine
