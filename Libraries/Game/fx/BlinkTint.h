#pragma once
// A UI graphic that blinks between its own colour and a second one; the
// control pad adds one to the switches a lesson wants pressed. Waits scale
// by the time scale when they start, so a blink keeps its real duration at
// any speed of the game.
#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Coroutine.h"

namespace NorvaUI
{
class Graphic;
}

namespace Game
{
class BlinkTint : public NorvaEngine::ManagedBehaviour
{
public:
    float onTime = 0.8f;
    float offTime = 0.3f;
    NorvaEngine::Color onColor{1.0f, 1.0f, 1.0f, 1.0f};
    NorvaEngine::Color offColor{0.0f, 0.0f, 1.0f, 1.0f};
    NorvaUI::Graphic* graphic = nullptr;

    virtual void SetState(bool on) { (void)on; }
    void StartBlink();
    void StopBlink();
    trx::Ref<trx::IEnumerator> Blink();

    TRX_DECLARE_CLASS(BlinkTint, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(onTime, offTime, onColor, offColor, graphic)
    TRX_METHODS(StartBlink, StopBlink, Blink)

protected:
    // Takes the graphic (own object first, then children) and its colour as
    // the on colour, then blinks; raises when there is none.
    void StartWith(NorvaUI::Graphic* found);
};

class ImageBlinkTint : public BlinkTint
{
public:
    void Start();
    void SetState(bool on) override;

    TRX_DECLARE_CLASS(ImageBlinkTint, BlinkTint)
    TRX_METHODS(Start)
};

// The switches' tint: any UI graphic.
class GraphicBlinkTint : public BlinkTint
{
public:
    void Start();
    void SetState(bool on) override;

    TRX_DECLARE_CLASS(GraphicBlinkTint, BlinkTint)
    TRX_METHODS(Start)
};

class TextBlinkTint : public BlinkTint
{
public:
    void Start();
    void SetState(bool on) override;

    TRX_DECLARE_CLASS(TextBlinkTint, BlinkTint)
    TRX_METHODS(Start)
};
} // namespace Game
