/*
 * Passes a script's culling group calls to the engine and the engine's change records back to the
 * script's delegate. A group is released either by Dispose or, when its handle is still set at
 * finalisation, by FinalizerFailure.
 */
#include "Libraries/NorvaEngine/CullingGroup.h"

#include "Libraries/NorvaEngine/CullingGroupCalls.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/Exception.h"

namespace NorvaEngine
{
void CullingGroup::Dispose()
{
    NORVA_CHECKED_CALL(CullingGroup, Dispose)(this);
}

void CullingGroup::Finalize()
{
    // Dispose leaves the handle at 0, so a disposed group is not released a second time here.
    if (nativeHandle.m_value != 0)
        FinalizerFailure();
}

void CullingGroup::FinalizerFailure()
{
    NORVA_CHECKED_CALL(CullingGroup, FinalizerFailure)(this);
}

void CullingGroup::SendEvents(CullingGroup* group, trx::IntPtr records, int32_t count)
{
    if (group == nullptr)
        trx::RaiseNullReferenceException();
    // The records lie back to back, 8 bytes each, so the third one starts at byte 16.
    const CullingGroupEvent* events = reinterpret_cast<const CullingGroupEvent*>(records.m_value);
    if (events == nullptr)
        return;
    // The handler may remove itself: the delegate is read again before each record.
    for (int32_t i = 0; i < count; ++i)
    {
        trx::Delegate* handler = group->onStateChanged;
        if (handler == nullptr)
            return;
        // The field is typed as a plain Delegate, so the cast relies on it holding a StateChanged.
        // Each record is passed by value.
        static_cast<StateChanged*>(handler)->Invoke(events[i]);
    }
}

void RegisterCullingGroupApi()
{
    const char* image = kNorvaEngineImageName;
    trx::RegisterClass<CullingGroup>(image, "NorvaEngine", "CullingGroup")
        .Field("nativeHandle", &CullingGroup::nativeHandle, trx::kFieldPrivate)
        .Field("onStateChanged", &CullingGroup::onStateChanged, trx::kFieldPrivate)
        .Method("Dispose", &CullingGroup::Dispose)
        .Method("FinalizerFailure", &CullingGroup::FinalizerFailure, trx::kMethodPrivate)
        .Method("SendEvents", &CullingGroup::SendEvents, trx::kMethodPrivate)
        .Finalizer();
    // A nested type has no namespace of its own, hence the empty string.
    trx::RegisterClass<CullingGroup::StateChanged>(image, "", "StateChanged")
        .NestedIn<CullingGroup>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &CullingGroup::StateChanged::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
}
} // namespace NorvaEngine

TRX_DEFINE_CLASS(NorvaEngine::CullingGroupEvent)
