/*
 * Drives the colour, alpha and size of UI graphics. The highlight and the flash find their graphic
 * in Start and remember its colour there, then switch between that colour and their own; a
 * coroutine switches them back after a time. The overlay's level goes from the saved name through
 * ReadLevel to an alpha on each graphic, and Cycle moves it on and saves it again. The font size
 * is set once, at Start, from the kind.
 */
#include "Libraries/Game/fx/UiEffects.h"

#include <string>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/Application.h"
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

// ---- highlight --------------------------------------------------------------------------

void HighlightFlash::Start()
{
    // A text on the object itself comes first; only without one is a graphic of another sort
    // taken.
    NorvaUI::Graphic* own = NorvaEngine::GetComponent<NorvaUI::Text>(this);
    graphic = Exists(own) ? own : NorvaEngine::GetComponentInChildren<NorvaUI::Graphic>(this);
    if (!Exists(graphic))
        trx::Raise(trx::CreateEngineException("A highlight needs a UI text on its object or a UI graphic below it"));
    // The colour must be taken before any highlight is shown, or the highlight's colour would be
    // remembered as the normal one.
    normalColor = graphic->get_color();
}

namespace
{
// A look whose graphic has gone marks its object by name, then raises.
void RequireGraphic(NorvaEngine::Component* self, NorvaEngine::Object* graphic, const char* message)
{
    if (Exists(graphic))
        return;
    NorvaEngine::GameObject* owner = self->get_gameObject();
    owner->set_name(trx::String::FromUtf8(std::string(L::kHighlightMissingPrefix) + trx::ToUtf8(owner->get_name())));
    trx::Raise(trx::CreateEngineException(message));
}
} // namespace

// The flag is set before the graphic is checked, so IsHighlighted gives the last value asked for
// even if showing it raised an error.
void HighlightFlash::SetHighlighted(bool value)
{
    highlighted = value;
    RequireGraphic(this, graphic, "A highlight without a UI graphic cannot be shown");
    graphic->set_color(value ? highlightColor : normalColor);
}

// Works as the highlight's Start does, but accepts only images.
void FlashTint::Start()
{
    NorvaUI::UIImage* own = NorvaEngine::GetComponent<NorvaUI::UIImage>(this);
    graphic = Exists(own) ? own : NorvaEngine::GetComponentInChildren<NorvaUI::UIImage>(this);
    if (!Exists(graphic))
        trx::Raise(trx::CreateEngineException("A flash needs a UI image on its object or below it"));
    restColor = graphic->get_color();
}

void FlashTint::SetState(bool on)
{
    isOn = on;
    RequireGraphic(this, graphic, "A flash without a UI image cannot be shown");
    graphic->set_color(on ? flashColor : restColor);
}

void FlashTint::StartFlashEnd()
{
    StartCoroutine(FlashEnd().Get());
}

trx::Ref<trx::IEnumerator> FlashTint::FlashEnd()
{
    // Seconds counts scaled time, so multiplying by the scale makes the hold last holdTime in real
    // time: at a scale of 0.5 the wait is 0.3 scaled seconds, which take 0.6 real ones. The scale
    // is read once, so a change during the wait does alter the length.
    co_yield Seconds(holdTime * NorvaEngine::Time::get_timeScale());
    SetState(false);
}

void HighlightFlash::Flash()
{
    StartCoroutine(FlashRoutine().Get());
}

trx::Ref<trx::IEnumerator> HighlightFlash::FlashRoutine()
{
    // The same conversion to real time as in FlashEnd.
    co_yield Seconds(flashTime * NorvaEngine::Time::get_timeScale());
    SetHighlighted(false);
}

// ---- overlay opacity ----------------------------------------------------------------------

int32_t OverlayOpacity::ReadLevel()
{
    const std::string stored = RunModel([] { return BestScoreStore::GetSavedText(); });
    if (stored == L::kOverlayOpacityNames[0])
        return 0;
    if (stored == L::kOverlayOpacityNames[1])
        return 1;
    return 2;
}

// Goes 0, 1, 2 and back to 0; a level outside these returns to 2.
int32_t OverlayOpacity::NextLevel(int32_t current)
{
    switch (current)
    {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 0;
    default:
        return 2;
    }
}

// The three levels come out as about 0.04, 0.12 and 0.35 once Apply divides them by 255; another
// value gets 60, about 0.24.
int32_t OverlayOpacity::AlphaOf(int32_t value)
{
    switch (value)
    {
    case 0:
        return 10;
    case 1:
        return 30;
    case 2:
        return 90;
    default:
        return 60;
    }
}

void OverlayOpacity::Start()
{
    level = ReadLevel();
    Apply(level);
}

void OverlayOpacity::Apply(int32_t value)
{
    // The conversion to float has to come before the division, since whole numbers would give 0
    // for every level.
    const float alpha = float(AlphaOf(value)) / 255.0f;
    trx::Array<NorvaUI::Graphic*>* graphics = NorvaEngine::GetComponentsInChildren<NorvaUI::Graphic>(this);
    if (graphics == nullptr)
        return;
    for (int32_t i = 0; i < graphics->Length(); ++i)
    {
        NorvaUI::Graphic* graphic = (*graphics)[i];
        if (!Exists(graphic))
            continue;
        // Only the alpha is replaced, so each graphic keeps its hue, but differences in alpha
        // between the graphics are lost.
        NorvaEngine::Color colour = graphic->get_color();
        colour.a = alpha;
        graphic->set_color(colour);
    }
}

// Steps on from the member, so Start must have read the saved level first; otherwise the cycle
// would run from the default.
void OverlayOpacity::Cycle()
{
    level = NextLevel(level);
    Apply(level);
    Save();
}

void OverlayOpacity::Save()
{
    // Levels outside the three have no name: they are stored as the last.
    const int32_t named = level >= 0 && level < 3 ? level : 2;
    RunModel([named] { BestScoreStore::SetSavedText(L::kOverlayOpacityNames[named]); });
}

// ---- font size ----------------------------------------------------------------------------

int32_t FontSizeByKind::SizeOf(int32_t value)
{
    switch (value)
    {
    case 0:
        return 50;
    case 1:
        return 80;
    case 2:
        return 30;
    default:
        return 10;
    }
}

// The text on the object itself is preferred to one below it.
void FontSizeByKind::Start()
{
    NorvaUI::Text* text = NorvaEngine::GetComponent<NorvaUI::Text>(this);
    if (!Exists(text))
        text = NorvaEngine::GetComponentInChildren<NorvaUI::Text>(this);
    if (!Exists(text))
        trx::Raise(trx::CreateEngineException("A font size by kind needs a UI text on its object or below it"));
    const int32_t size = Size();
    // The same number goes to the resizing limit and the plain size, so the limit never differs
    // from the size set here.
    text->set_resizeTextMaxSize(size);
    text->set_fontSize(size);
}
} // namespace Game

TRX_DEFINE_CLASS(Game::HighlightFlash)
TRX_DEFINE_CLASS(Game::FlashTint)
TRX_DEFINE_CLASS(Game::OverlayOpacity)
TRX_DEFINE_CLASS(Game::FontSizeByKind)
