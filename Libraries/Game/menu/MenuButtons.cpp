/*
 * Connects menu toggles and buttons to stored options, world 8 progress and the rating prompt. An
 * option toggle copies its option to the screen at start and back to the store on a change, with
 * the subclass choosing the option through Option(). The world 8 objects decide at their start
 * whether to stay in the scene. The three rating answers all end in RatePrompt::Dismiss, which
 * resumes the game clock and removes the prompt.
 */
#include "Libraries/Game/menu/MenuButtons.h"

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/ghost/GhostStore.h"
#include "Libraries/Game/menu/MenuScreens.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Libraries/UI/Toggle.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
namespace
{
// Looks only on the owner's own object, unlike ToggleValue, which also accepts a toggle below it.
NorvaUI::Toggle* ToggleOf(NorvaEngine::Component* owner)
{
    NorvaUI::Toggle* toggle = NorvaEngine::GetComponent<NorvaUI::Toggle>(owner);
    if (!NorvaEngine::Object::op_Implicit(toggle))
        trx::RaiseNullReferenceException();
    return toggle;
}

// Destroys the whole game object of every component found, so anything else on those objects goes
// too.
template<class T>
void DestroyAllOfType()
{
    trx::Array<T*>* found = NorvaEngine::FindObjectsOfType<T>();
    for (int32_t i = 0; i < found->Length(); ++i)
        NorvaEngine::Object::Destroy((*found)[i]->get_gameObject());
}
} // namespace

bool WorldEightPassed()
{
    // Stops at the first level not passed. A world with an empty level list would count as passed.
    return RunModel([] {
        // Held while its levels are walked: the catalogue is made anew for each ask.
        const std::shared_ptr<WorldCatalog> world = WorldCatalog::ByNumber(8);
        for (const std::shared_ptr<LevelRecord>& level : world->levels)
            if (!level->IsPassed())
                return false;
        return true;
    });
}

void OptionToggle::Refresh()
{
    // Option() is virtual, so this one method serves each toggle subclass.
    SetToggle(RunModel([this] { return OptionFlags::Get(Option()); }));
}

void OptionToggle::OnToggleChanged()
{
    const bool on = ToggleValue();
    RunModel([&] { OptionFlags::Set(Option(), on); });
}

bool OptionToggle::ToggleValue()
{
    NorvaUI::Toggle* toggle = NorvaEngine::GetComponentInChildren<NorvaUI::Toggle>(this);
    if (!NorvaEngine::Object::op_Implicit(toggle))
        trx::RaiseNullReferenceException();
    return toggle->get_isOn();
}

void OptionToggle::SetToggle(bool value)
{
    ToggleOf(this)->set_isOn(value);
}

void GhostToggle::Start()
{
    // The refresh below runs in both cases, as asking for the destruction does not leave the
    // method.
    if (!RunModel([] { return GhostStore::HasGhost(); }))
    {
        Log().Detail("This course has no ghost yet: its ghost option is not offered");
        NorvaEngine::Object::Destroy(get_gameObject());
    }
    Refresh();
}

void Scene5Button::Click()
{
    SceneNavigator::Instance().LoadScene5();
}

void WorldEightGate::Start()
{
    if (!WorldEightPassed())
        NorvaEngine::Object::Destroy(get_gameObject());
}

void WorldEightEnding::Start()
{
    // Both the session and its current level are checked: only level 9 of world 8, already passed,
    // counts. A replay of level 5 there gives false even when the whole world is passed.
    const bool lastLevelDone = RunModel([] {
        if (GameSession::Instance().world != 8)
            return false;
        std::shared_ptr<LevelRecord> level = GameSession::CurrentLevel();
        return level->levelNumber == 9 && level->IsPassed();
    });
    // The walk over all of world 8 is made only when the last level is done. In that case the
    // gates go and this object stays; otherwise this object goes and the gates are left to their
    // own Start.
    if (lastLevelDone && WorldEightPassed())
        DestroyAllOfType<WorldEightGate>();
    else
        NorvaEngine::Object::Destroy(get_gameObject());
}

void LinkButton::OpenLink(trx::String* address)
{
    NorvaEngine::Application::OpenURL(address);
}

bool RatePrompt::IsDone()
{
    // Only a stored 1 counts as answered; a missing key reads as 0 and the prompt is shown.
    return RunModel([] { return GetIntCreated(GameLiterals::kRatingAnsweredKey, 0) == 1; });
}

void RatePrompt::SetDone(int32_t value)
{
    RunModel([value] { Prefs().SetInt(GameLiterals::kRatingAnsweredKey, value); });
}

bool RatePrompt::ShowIfNeeded()
{
    if (IsDone())
        return true;
    NorvaEngine::Object* source = NorvaEngine::Resources::Load(trx::String::FromUtf8(GameLiterals::kRatePromptResource));
    // False means the clone could not be made, so a caller can tell that no prompt is on screen.
    return NorvaEngine::Object::op_Implicit(NorvaEngine::CastTo<NorvaEngine::GameObject>(NorvaEngine::Object::Instantiate(source)));
}

void RatePrompt::Dismiss()
{
    // The clock resumes before the prompt is looked for, so time runs on even when the search
    // raises.
    GameClock::Resume();
    RatePrompt* prompt = NorvaEngine::FindObjectOfType<RatePrompt>();
    if (!NorvaEngine::Object::op_Implicit(prompt))
        trx::RaiseNullReferenceException();
    NorvaEngine::Object::Destroy(prompt->get_gameObject());
}

void RateButton::Rate()
{
    // Nothing is stored here or in LaterButton, so the prompt can come back after either answer.
    NorvaEngine::Application::OpenURL(trx::String::FromUtf8(GameLiterals::kStorePageAddress));
    RatePrompt::Dismiss();
}

void LaterButton::Later()
{
    RatePrompt::Dismiss();
}

void NeverButton::Never()
{
    // Stored before the dismissal, which raises when no prompt is found; the answer is then kept
    // all the same.
    RatePrompt::SetDone(1);
    RatePrompt::Dismiss();
}
} // namespace Game

// These definitions pair with the TRX_DECLARE_CLASS lines in the header. They stand outside the
// namespace, hence the qualified names.
TRX_DEFINE_CLASS(Game::OptionToggle)
TRX_DEFINE_CLASS(Game::GhostToggle)
TRX_DEFINE_CLASS(Game::SoundToggle)
TRX_DEFINE_CLASS(Game::ClassicCameraToggle)
TRX_DEFINE_CLASS(Game::MusicToggle)
TRX_DEFINE_CLASS(Game::VibrationToggle)
TRX_DEFINE_CLASS(Game::Scene5Button)
TRX_DEFINE_CLASS(Game::WorldEightGate)
TRX_DEFINE_CLASS(Game::WorldEightEnding)
TRX_DEFINE_CLASS(Game::LinkButton)
TRX_DEFINE_CLASS(Game::RatePrompt)
TRX_DEFINE_CLASS(Game::RateButton)
TRX_DEFINE_CLASS(Game::LaterButton)
TRX_DEFINE_CLASS(Game::NeverButton)
