/*
 * Makes a UI graphic alternate between two colours. Each kind's Start looks for its own sort of
 * graphic and hands it to StartWith, which records it and its colour and starts a routine by name.
 * The routine flips the state through the virtual SetState, so the timing is shared and the kinds
 * differ only in how they find and colour their graphic.
 */
#include "Libraries/Game/fx/BlinkTint.h"

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/UI/Graphic.h"
#include "Libraries/UI/Image.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Exists;
using Play::Seconds;
namespace L = GameLiterals;

namespace
{
// The object's own component wins; the children are searched only when it has none that exists.
template<class T>
T* OwnOrChild(NorvaEngine::Component* self)
{
    T* own = NorvaEngine::GetComponent<T>(self);
    return Exists(own) ? own : NorvaEngine::GetComponentInChildren<T>(self);
}

void Tint(NorvaUI::Graphic* graphic, bool on, NorvaEngine::Color onColor, NorvaEngine::Color offColor)
{
    if (!Exists(graphic))
        trx::RaiseNullReferenceException();
    graphic->set_color(on ? onColor : offColor);
}
} // namespace

void BlinkTint::StartWith(NorvaUI::Graphic* found)
{
    if (!Exists(found))
        trx::Raise(trx::CreateEngineException("A blink tint needs a graphic of its kind on its object or below it"));
    graphic = found;
    // Read before the blink starts: later the graphic may be showing offColor, which would then be
    // taken for the on colour.
    onColor = found->get_color();
    StartBlink();
}

void BlinkTint::StartBlink()
{
    // Started by name so that StopBlink can end it by the same name without keeping a handle.
    StartCoroutineNamed(trx::String::FromUtf8(L::kBlinkRoutine));
}

void BlinkTint::StopBlink()
{
    StopCoroutineNamed(trx::String::FromUtf8(L::kBlinkRoutine));
    SetState(false);
}

trx::Ref<trx::IEnumerator> BlinkTint::Blink()
{
    // The graphic already shows its on colour, so the first step only waits. With the default
    // times a full cycle is 0.8 + 0.3 = 1.1 seconds, and at a time scale of 2 the 0.8 becomes a
    // wait of 1.6.
    co_yield Seconds(onTime * NorvaEngine::Time::get_timeScale());
    for (;;)
    {
        SetState(false);
        co_yield Seconds(offTime * NorvaEngine::Time::get_timeScale());
        SetState(true);
        co_yield Seconds(onTime * NorvaEngine::Time::get_timeScale());
    }
}

void ImageBlinkTint::Start()
{
    StartWith(OwnOrChild<NorvaUI::UIImage>(this));
}

void ImageBlinkTint::SetState(bool on)
{
    Tint(graphic, on, onColor, offColor);
}

void GraphicBlinkTint::Start()
{
    StartWith(OwnOrChild<NorvaUI::Graphic>(this));
}

void GraphicBlinkTint::SetState(bool on)
{
    // Unlike the other kinds, a missing graphic is logged here instead of raising.
    if (!Exists(graphic))
    {
        NorvaEngine::Debug::Log(trx::String::FromUtf8("The blink tint's graphic is gone"));
        return;
    }
    Tint(graphic, on, onColor, offColor);
}

void TextBlinkTint::Start()
{
    StartWith(OwnOrChild<NorvaUI::Text>(this));
}

void TextBlinkTint::SetState(bool on)
{
    Tint(graphic, on, onColor, offColor);
}
} // namespace Game

TRX_DEFINE_CLASS(Game::BlinkTint)
TRX_DEFINE_CLASS(Game::ImageBlinkTint)
TRX_DEFINE_CLASS(Game::GraphicBlinkTint)
TRX_DEFINE_CLASS(Game::TextBlinkTint)
