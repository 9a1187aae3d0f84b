#pragma once
// The tap prompt of the stunned craft: while it exists the recovery time
// runs down, the craft's charge drains, and a press near the craft (any
// finger's) or of the prompt key (PromptKeys.h) adds a tap of charge.
#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Coroutine.h"

namespace Game
{
class TapInput : public NorvaEngine::ManagedBehaviour
{
public:
    // The new prompt under the craft's anchor; null (logged) while one exists.
    static TapInput* Create();
    void Dismiss();
    static void TapPlayer();
    void Start();
    void Update();
    static trx::Ref<trx::IEnumerator> RunCountdown();

private:
    static bool NearCraft(NorvaEngine::Vector3 screenPoint);
    // At most one tap a frame.
    static bool TappedThisFrame();

    TRX_DECLARE_CLASS(TapInput, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, Update, Dismiss)
};
} // namespace Game
