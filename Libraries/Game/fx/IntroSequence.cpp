// The menu's intro: its two actors, and the sequence that plays them.
#include <string>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/fx/Backdrop.h"
#include "Libraries/Game/fx/VisualEffects.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/Animation.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Platform/Trevix/String.h"

namespace Game
{
namespace L = GameLiterals;
using Play::Required;
using Play::Seconds;

namespace
{
// Shared by both actors: the Animator has to sit on the same object as the component passed in,
// since only that object is searched.
void SetIntroTrigger(NorvaEngine::Component* on)
{
    Required(NorvaEngine::GetComponent<NorvaEngine::Animator>(Required(on)))->SetTrigger(trx::String::FromUtf8(L::kIntroTrigger));
}
} // namespace

void IntroActorA::Trigger(NorvaEngine::Component* on)
{
    SetIntroTrigger(on);
}

void IntroActorB::Trigger(NorvaEngine::Component* on)
{
    Log().Detail(L::kIntroActorBLog);
    SetIntroTrigger(on);
}

void IntroSequence::Start()
{
    StartCoroutine(Play().Get());
}

// Counted in Seconds from the start: at 1 actor A is triggered, at 2 actor B, along with the
// three-second fade and the flasher, at 3 the flasher's interval and the image change, and at 5
// the routine ends, just as the fade's time is up (2 + 3).
trx::Ref<trx::IEnumerator> IntroSequence::Play()
{
    co_yield Seconds(1.0f);
    // Looked up when its turn comes, so the actor must be in the scene at this moment.
    IntroActorA::Trigger(Required(NorvaEngine::FindObjectOfType<IntroActorA>()));
    co_yield Seconds(1.0f);
    IntroActorB::Trigger(Required(NorvaEngine::FindObjectOfType<IntroActorB>()));
    const Color tint = OptionFlags::DarkTint();
    // One colour serves both the fade and the flasher, so the two agree.
    const NorvaEngine::Color dark{tint.r, tint.g, tint.b, tint.a};
    BackgroundColorCycler::Instance()->FadeTo(dark, 3.0f);
    auto* holder = trx::New<NorvaEngine::GameObject>();
    holder->ConstructWithName(trx::String::FromUtf8(L::kIntroFlasherName));
    flasher = NorvaEngine::AddComponent<BackgroundFlasher>(holder);
    flasher->SetColor(dark.r, dark.g, dark.b, dark.a);
    co_yield Seconds(1.0f);
    flasher->interval = 10.0f;
    IntroImageSwap::Apply(Required(NorvaEngine::FindObjectOfType<IntroImageSwap>()));
    co_yield Seconds(2.0f);
}
} // namespace Game

TRX_DEFINE_CLASS(Game::IntroActorA)
TRX_DEFINE_CLASS(Game::IntroActorB)
TRX_DEFINE_CLASS(Game::IntroSequence)
