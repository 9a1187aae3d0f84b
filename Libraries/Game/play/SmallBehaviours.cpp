/*
 * These behaviours act on engine callbacks such as Start, Update and OnTriggerEnter2D, on UI
 * listeners or on animator states, and many are a few lines over the session, round and input
 * code. The involved part is keyboard focus: while SelectOnShow or a listening KeyRouter is up, it
 * holds the engine's composition mode on and hands it back on disable. SelectOnShow also reports
 * its opening to HeldKeysInput, which from then on filters what the event system reads.
 * HeldKeysInput keeps the held directions and prompt key times between frames, and its Update
 * releases them. Objects a behaviour can't work without go through Required, which raises instead
 * of continuing.
 */
#include "Libraries/Game/play/SmallBehaviours.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/menu/MenuButtons.h"
#include "Libraries/Game/menu/MenuScreens.h"
#include "Libraries/Game/menu/PanelVariants.h"
#include "Libraries/Game/GameError.h"
#include "Libraries/Game/play/Pickups.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/round/RoundBehaviours.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/Animation.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Input.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/UI/EventSystem.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Exists;
using Play::Required;
using Play::Seconds;
namespace L = GameLiterals;

// ---- debug keys ---------------------------------------------------------------------------

namespace
{
constexpr const char* kPointsDebugKey = "f9";
constexpr const char* kEndRoundDebugKey = "f10";
} // namespace

void DebugKeys::Update()
{
    if (NorvaEngine::Input::GetKeyDown(TRX_LITERAL(kPointsDebugKey)))
    {
        // The craft is looked up before anything is written, so a scene without one raises here
        // and leaves both the score and the stats as they were.
        PlayerBody* player = Required(NorvaEngine::FindObjectOfType<PlayerBody>());
        const NorvaEngine::Vector3 at = player->get_transform()->get_position();
        ScoreKeeper::AddScore(500, at.x, at.y, at.z);
        PlayStatsStore* stats = PlayStatsStore::Instance();
        stats->SetPointValue(3, 500);
        stats->AddCount(3, 1);
    }
    if (NorvaEngine::Input::GetKeyDown(TRX_LITERAL(kEndRoundDebugKey)))
        RoundController::Instance()->EndRound();
}

void DebugKeys::LogLevelState()
{
    const std::string line = RunModel([] {
        // The record is checked for null before its fields are read; with no current level this
        // raises and no line is logged.
        const std::shared_ptr<LevelRecord> level = GameSession::CurrentLevel();
        if (level == nullptr)
            Raise(GameErrorKind::NullReference, "Object reference not set to an instance of an object");
        return LevelRecord::WorldName(level->world) + " level " + std::to_string(level->levelNumber) + ", best score " +
               std::to_string(level->GetBestScore());
    });
    Log().Log(line);
}

void MusicOnlyObject::Start()
{
    if (!RunModel([] { return OptionFlags::Get(GameOption::Music); }))
        NorvaEngine::Object::Destroy(get_gameObject());
}

void DesktopOnlyObject::Start()
{
    if (!NorvaEngine::Input::get_mousePresent())
        NorvaEngine::Object::Destroy(get_gameObject());
}

// The answer is static and shared by every cap: the first caller in a frame polls the input, later
// callers in that frame get the stored result. It changes only on a press, so with no press the
// last device used stays the answer.
bool InputHint::ControllerInUse()
{
    // The controller's buttons as the engine names them (the pad's and
    // shoulders' among them), and the keys that hold switches.
    static const char* const kKeys[] = {"a", "s", "k", "l", "up", "down", "left", "right"};
    // No real frame is numbered -1, so the first call always polls.
    static int32_t lookedAt = -1;
    static bool controller = false;
    static bool shown = false;
    const int32_t frame = NorvaEngine::Time::get_frameCount();
    if (frame == lookedAt)
        return controller;
    lookedAt = frame;
    // The scan runs only while the keys are the current answer and stops at the first button found
    // down, so a controller already in use costs no button polling.
    for (int32_t button = 4; button < 16 && !controller; ++button)
        controller = NorvaEngine::Input::GetKeyDown(trx::String::FromUtf8("joystick button " + std::to_string(button)));
    // The keys are looked at after the buttons, so when both go down in one frame the keys win and
    // the answer is false.
    for (const char* key : kKeys)
        if (controller && NorvaEngine::Input::GetKeyDown(trx::String::FromUtf8(key)))
            controller = false;
    // The last logged answer is kept apart from the current one, so the log gets a line only when
    // the device changes, not one each frame.
    if (controller != shown)
        Log().Log(controller ? "The switches show the controller's buttons" : "The switches show the keys");
    shown = controller;
    return controller;
}

void InputHint::Update()
{
    // m_Shown starts at -1, which equals neither 0 nor 1, so the first Update always writes the
    // text; after that it is written only when the device changes.
    const int32_t pad = ControllerInUse() ? 1 : 0;
    if (pad == m_Shown)
        return;
    m_Shown = pad;
    if (NorvaUI::Text* text = NorvaEngine::GetComponent<NorvaUI::Text>(this); Exists(text))
        text->set_text(pad ? padText : keyText);
}

// ---- screenshots ------------------------------------------------------------------------

void ScreenshotTaker::Awake()
{
    // The search counts this object too, so a length below two means it is alone and may outlive
    // scene loads. A copy that wakes while another exists finds two and removes itself, not the
    // older one.
    trx::Array<ScreenshotTaker*>* all = NorvaEngine::FindObjectsOfType<ScreenshotTaker>();
    if (all == nullptr || all->Length() < 2)
        NorvaEngine::Object::DontDestroyOnLoad(get_gameObject());
    else
        NorvaEngine::Object::Destroy(get_gameObject());
}

void ScreenshotTaker::Update()
{
    if (NorvaEngine::Input::GetKeyDown(TRX_LITERAL(L::kScreenshotKey)))
        TakeShot();
}

int32_t ScreenshotTaker::GetShotNumber()
{
    // The first call also stores the starting number, so from then on the stored value is what
    // counts.
    return RunModel([] {
        if (!Prefs().HasKey(L::kScreenshotNumberKey))
            Prefs().SetInt(L::kScreenshotNumberKey, 5);
        return Prefs().GetInt(L::kScreenshotNumberKey, 5);
    });
}

void ScreenshotTaker::SetShotNumber(int32_t n)
{
    RunModel([n] { Prefs().SetInt(L::kScreenshotNumberKey, n); });
}

void ScreenshotTaker::TakeShot()
{
    // The number is read once, and the file name is built before it is advanced: with 5 stored,
    // the shot is named with 5 and 6 is stored for the next.
    const int32_t n = GetShotNumber();
    const std::string name = L::kScreenshotPrefix + std::to_string(n) + L::kScreenshotSuffix;
    NorvaEngine::Application::CaptureScreenshotScaled(trx::String::FromUtf8(name), 6);
    // A stored number at the top of the range starts again rather than
    // overflowing into negative names.
    SetShotNumber(n < INT32_MAX ? n + 1 : 0);
    RunModel([&name] { Log().Log("Screenshot taken: " + name); });
}

// ---- pause after slides -----------------------------------------------------------------

float PauseAfterAnimations::LongestSlide()
{
    // A slide ends at its delay plus its duration, and the latest end wins, not the longest
    // duration: 0.5 + 1.0 = 1.5 beats 1.2 + 0.2 = 1.4. Without slides the result is 0.
    float longest = 0.0f;
    trx::Array<SlideInAfterDelay*>* slides = NorvaEngine::GetComponentsInChildren<SlideInAfterDelay>(this);
    for (int32_t i = 0; slides != nullptr && i < slides->Length(); ++i)
        if (Exists((*slides)[i]))
            longest = std::max(longest, (*slides)[i]->delay + (*slides)[i]->duration);
    return longest;
}

void PauseAfterAnimations::Start()
{
    StartCoroutine(PauseLater().Get());
}

trx::Ref<trx::IEnumerator> PauseAfterAnimations::PauseLater()
{
    // The length is measured once, when the coroutine reaches this line, so slides added or
    // changed later don't move the pause. The wait runs in scaled seconds and so stretches when
    // game time is slowed.
    co_yield Seconds(LongestSlide());
    GameClock::Pause();
}

// ---- respawn state ----------------------------------------------------------------------

void FollowTargetRespawnState::OnStateEnter(NorvaEngine::Animator*, NorvaEngine::AnimatorStateInfo, int32_t)
{
    Required(NorvaEngine::FindObjectOfType<PlayerBody>())->SpawnFollowTargetLater();
}

float AnimatorSpeedState::EntrySpeed()
{
    // The factor is read at the moment the state is entered; a later change reaches the animator
    // only on the next entry.
    return Required(NorvaEngine::FindObjectOfType<PlayerAnimator>())->speedFactor;
}

float AnimatorSpeedFromOptions::EntrySpeed()
{
    return UpgradeStore::SpeedFactor();
}

void AnimatorSpeedState::OnStateEnter(NorvaEngine::Animator* animator, NorvaEngine::AnimatorStateInfo, int32_t)
{
    Required(animator)->set_speed(EntrySpeed());
}

void AnimatorSpeedFromOptions::OnStateEnter(NorvaEngine::Animator* animator, NorvaEngine::AnimatorStateInfo, int32_t)
{
    // The upgrade store is static and always there.
    Required(animator)->set_speed(EntrySpeed());
}

// This must run before SetOffset, which needs both the rect and the start height stored here;
// until then SetOffset raises on the missing rect. The factor is set to 0 whatever value the field
// was loaded with.
void AnchoredOffset::Start()
{
    rect = NorvaEngine::GetComponent<NorvaEngine::RectTransform>(this);
    NorvaEngine::Transform* parent = Required(rect)->get_parent();
    const NorvaEngine::Vector3 own = rect->get_position();
    // A rect without a parent is allowed: the log then shows its panel at zero.
    const NorvaEngine::Vector3 panel = Exists(parent) ? parent->get_position() : NorvaEngine::Vector3::zero();
    Log().Log("Anchored offset at (" + std::to_string(own.x) + ", " + std::to_string(own.y) + "), its panel at (" + std::to_string(panel.x) + ", " +
              std::to_string(panel.y) + ")");
    startY = rect->get_anchoredPosition().y;
    factor = 0.0f;
}

void AnchoredOffset::SetOffset(float x)
{
    Log().Log("Anchored offset: start " + std::to_string(startY) + ", factor " + std::to_string(factor) + ", offset " + std::to_string(x) + ", height " +
              std::to_string(startY - factor * x));
    Required(rect)->set_anchoredPosition(NorvaEngine::Vector2{0.0f, startY});
}

void AnimationPlayer::Play()
{
    // Logged before the lookup, so the log names the object even when it has no Animation and the
    // next line raises.
    Log().Detail("Animation player: playing the animation of " + trx::ToUtf8(get_gameObject()->get_name()));
    Required(NorvaEngine::GetComponent<NorvaEngine::Animation>(this))->Play();
}

void ScoreZone::OnTriggerEnter2D(NorvaEngine::Collider2D* other)
{
    // Only a collider whose own object carries the PlayerBody counts; other colliders are ignored,
    // while a null one raises.
    if (PlayerBody* player = NorvaEngine::GetComponent<PlayerBody>(Required(other)); Exists(player))
        player->HitAndScore(true);
}

// ---- buttons ----------------------------------------------------------------------------

void BackButton::Back()
{
    // An open panel uses up the call: it is destroyed and the scene stays, so leaving the scene
    // takes another call once no panel is found.
    MenuPanel* open = NorvaEngine::FindObjectOfType<MenuPanel>();
    if (Exists(open))
    {
        NorvaEngine::Object::Destroy(open->get_gameObject());
        return;
    }
    SceneNavigator::Instance().Go(destination);
}

void BackButton::Quit()
{
    NorvaEngine::Application::Quit();
}

namespace
{
// The input composition modes: automatic, and on (the game takes text).
constexpr int32_t kAutoMode = 0;
// KeyRouter and SelectOnShow share this one engine-wide setting. Each sets it again every frame it
// is active, so if one switches it off on disable while the other is still up, the other's next
// Update restores it.
constexpr int32_t kTypingMode = 1;
} // namespace

bool BackKeyPressed()
{
    return NorvaEngine::Input::GetKeyDown(TRX_LITERAL(L::kBackKey));
}

void KeyRouter::Update()
{
    // Both callbacks must be set before typed keys are taken; until then the composition mode is
    // left alone as well. Press is looser and checks only the callback it is about to use.
    if (onChar == nullptr || onSpecial == nullptr)
        return;
    NorvaEngine::Input::set_imeCompositionMode(kTypingMode);
    char name[2] = {0, 0};
    // Keys are polled by their lower-case names but reported as capital codes, Shift or not: 'c'
    // gives 'c' - 'a' + 'A' = 67, which is 'C'. Several letters going down in one frame are all
    // sent, in alphabetical order.
    for (char letter = 'a'; letter <= 'z'; ++letter)
    {
        name[0] = letter;
        if (NorvaEngine::Input::GetKeyDown(trx::String::FromUtf8(name)))
            onChar->Invoke(int32_t(letter - 'a' + 'A'));
    }
    if (NorvaEngine::Input::GetKeyDown(TRX_LITERAL(L::kEraseKey)))
        onSpecial->Invoke();
}

void KeyRouter::OnDisable()
{
    // A router without a character listener never switched the mode on, so it doesn't switch it
    // off; a mode that is no longer the typing one is left too.
    if (onChar != nullptr && NorvaEngine::Input::get_imeCompositionMode() == kTypingMode)
        NorvaEngine::Input::set_imeCompositionMode(kAutoMode);
}

void KeyRouter::Init(NorvaEngine::ScriptActionOf<int32_t>* character, NorvaEngine::ScriptAction* special)
{
    onChar = character;
    onSpecial = special;
}

void KeyRouter::Press(trx::String* key)
{
    if (key == nullptr)
        trx::RaiseNullReferenceException();
    // The whole text is compared first, so the special key is never relayed as its first
    // character.
    if (trx::ToUtf8(key) == L::kKeyRouterSpecialKey)
    {
        if (onSpecial == nullptr)
            trx::RaiseNullReferenceException();
        onSpecial->Invoke();
        return;
    }
    // An empty text has no first character and raises here, before the listener is even looked at.
    // Otherwise just the first character goes out, in the case it was given, unlike the typed
    // letters in Update.
    if (key->Length() == 0)
        trx::RaiseIndexOutOfRangeException();
    if (onChar == nullptr)
        trx::RaiseNullReferenceException();
    onChar->Invoke(int32_t(key->At(0)));
}

void SelectOnShow::OnEnable()
{
    // Keys move the selection here: they hold no switch touches, whose
    // presses would take the selection away again.
    NorvaEngine::Input::set_imeCompositionMode(kTypingMode);
    NorvaUI::EventSystem* system = NorvaUI::EventSystem::get_current();
    // A selection change must not start inside another one; if one is under way, Update takes the
    // selection later, should nothing live hold it.
    if (Exists(system) && !system->get_alreadySelecting())
        system->SetSelectedGameObject(get_gameObject(), nullptr);
    HeldKeysInput::PanelOpened(get_gameObject());
}

void SelectOnShow::Update()
{
    NorvaEngine::Input::set_imeCompositionMode(kTypingMode);
    NorvaUI::EventSystem* system = NorvaUI::EventSystem::get_current();
    if (!Exists(system) || system->get_alreadySelecting())
        return;
    NorvaEngine::GameObject* selected = system->get_currentSelectedGameObject();
    // A destroyed or inactive selection counts as none. A live one is left alone wherever it is,
    // so the user can move off this button without being pulled back.
    if (!Exists(selected) || !selected->get_activeInHierarchy())
        system->SetSelectedGameObject(get_gameObject(), nullptr);
}

void SelectOnShow::OnDisable()
{
    if (NorvaEngine::Input::get_imeCompositionMode() == kTypingMode)
        NorvaEngine::Input::set_imeCompositionMode(kAutoMode);
}

// ---- the keys held when a panel opened --------------------------------------------------

namespace
{
// The input manager's names (Content/game/globalgamemanagers.json): the two
// axes the event system navigates by and the prompt key's button.
constexpr const char* kAxes[2] = {"Horizontal", "Vertical"};
constexpr const char* kSubmitButton = "Submit";
constexpr float kHeld = 0.5f;

// Gives the index into kAxes and m_Held, or -1 for a null or other name; Masked relies on that -1
// to let other axes and buttons through.
int32_t AxisIndex(trx::String* name)
{
    const std::string text = name != nullptr ? trx::ToUtf8(name) : std::string();
    for (int32_t i = 0; i < 2; ++i)
        if (text == kAxes[i])
            return i;
    return -1;
}

float RawAxis(int32_t axis)
{
    return NorvaEngine::Input::GetAxisRaw(trx::String::FromUtf8(kAxes[axis]));
}

// Reduces an axis reading to a direction: 0.7 gives 1, -0.7 gives -1, and anything from -0.5 to
// 0.5, both included, gives 0, so slight stick drift doesn't count as held.
int32_t HeldWay(float value)
{
    return value > kHeld ? 1 : value < -kHeld ? -1 : 0;
}
} // namespace

// One instance per event system is found again or added, so held directions and press times carry
// over from panel to panel. The override is set on every module at each call, which also covers
// modules added since the last one. The system must not be null; PanelOpened checks that.
HeldKeysInput* HeldKeysInput::For(NorvaUI::EventSystem* system)
{
    NorvaEngine::GameObject* owner = system->get_gameObject();
    HeldKeysInput* input = NorvaEngine::GetComponent<HeldKeysInput>(owner);
    if (!Exists(input))
        input = NorvaEngine::AddComponent<HeldKeysInput>(owner);
    trx::Array<NorvaUI::BaseInputModule*>* modules = NorvaEngine::GetComponents<NorvaUI::BaseInputModule>(owner);
    for (int32_t i = 0; modules != nullptr && i < modules->Length(); ++i)
        if (Exists((*modules)[i]))
            (*modules)[i]->set_inputOverride(input);
    return input;
}

void HeldKeysInput::PanelOpened(NorvaEngine::GameObject* selection)
{
    NorvaUI::EventSystem* system = NorvaUI::EventSystem::get_current();
    if (!Exists(system))
        return;
    HeldKeysInput* input = Required(For(system));
    // Each panel that opens starts the settle time anew, in unscaled time so that it also runs
    // while the game is paused.
    input->m_OpenedAt = NorvaEngine::Time::get_unscaledTime();
    bool held = false;
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        // A direction still recorded from an earlier panel is kept; only a free axis takes its
        // present reading.
        if (input->m_Held[axis] == 0)
            input->m_Held[axis] = HeldWay(RawAxis(axis));
        held = held || input->m_Held[axis] != 0;
    }
    // Logged only when waiting begins, not again for a further panel opened while the same keys
    // are held.
    if (held && !input->m_Waiting)
        Log().Log("The keys wait to be let go: " + trx::ToUtf8(Required(selection)->get_name()) + " keeps the selection");
    input->m_Waiting = input->m_Waiting || held;
}

bool HeldKeysInput::Masked(int32_t axis, float value) const
{
    return axis >= 0 && m_Held[axis] != 0 && HeldWay(value) == m_Held[axis];
}

float HeldKeysInput::GetAxisRaw(trx::String* axisName)
{
    const float value = NorvaEngine::Input::GetAxisRaw(axisName);
    return Masked(AxisIndex(axisName), value) ? 0.0f : value;
}

bool HeldKeysInput::GetButtonDown(trx::String* buttonName)
{
    // The axes can be asked for as buttons too, so a held direction has to be hidden here as well,
    // judged by the axis's present reading.
    if (const int32_t axis = AxisIndex(buttonName); axis >= 0 && Masked(axis, RawAxis(axis)))
        return false;
    if (buttonName != nullptr && trx::ToUtf8(buttonName) == kSubmitButton)
        return SubmitCounts();
    return NorvaEngine::Input::GetButtonDown(buttonName);
}

bool HeldKeysInput::SubmitCounts()
{
    // Decided once a frame, however often the module asks.
    const int32_t frame = NorvaEngine::Time::get_frameCount();
    if (frame == m_SubmitFrame)
        return m_SubmitCounts;
    // The frame and a false answer are stored first, so the early return below also leaves a valid
    // answer for later callers this frame.
    m_SubmitFrame = frame;
    m_SubmitCounts = false;
    if (!NorvaEngine::Input::GetButtonDown(trx::String::FromUtf8(kSubmitButton)))
        return false;
    const float now = NorvaEngine::Time::get_unscaledTime();
    // Both gaps must reach 0.3 seconds. With a panel opened at 10.0 and presses at 10.1, 10.35 and
    // 10.7, the first is too soon after opening, the second only 0.25 after the first, and the
    // third, 0.35 after the second, counts.
    m_SubmitCounts = now - m_OpenedAt >= kSettleSeconds && now - m_LastSubmitAt >= kSettleSeconds;
    // Set after the comparison, or the gap would always be 0, and set for rejected presses too, so
    // steady mashing keeps pushing back the moment a press counts.
    m_LastSubmitAt = now;
    return m_SubmitCounts;
}

void HeldKeysInput::Update()
{
    // Every press of the prompt key is seen, asked for or not.
    SubmitCounts();
    // A direction is released once its axis reads anything else, centre or the opposite way;
    // pressing the same way again then moves the selection.
    for (int32_t axis = 0; axis < 2; ++axis)
        if (m_Held[axis] != 0 && HeldWay(RawAxis(axis)) != m_Held[axis])
            m_Held[axis] = 0;
    // m_Waiting serves the log alone; the masking itself goes by m_Held.
    if (m_Waiting && m_Held[0] == 0 && m_Held[1] == 0)
    {
        m_Waiting = false;
        Log().Log("The keys are let go: the selection takes keys");
    }
}

NamedEventAction* NamedEventAction::New()
{
    auto* event = trx::New<NamedEventAction>();
    event->Construct();
    return event;
}

NamedEvent* NamedEvent::New(trx::String* eventName)
{
    auto* entry = trx::New<NamedEvent>();
    entry->name = eventName;
    // The event is made along with the entry, so a new entry can be fired before anyone listens;
    // Fire raises only if onFire is null.
    entry->onFire = NamedEventAction::New();
    return entry;
}

void NamedEvent::Fire()
{
    if (onFire == nullptr)
        trx::RaiseNullReferenceException();
    onFire->Invoke();
}

// Fires each entry whose name matches exactly, case included, in table order and without stopping
// at the first, so duplicates all fire. Incomplete entries are skipped rather than raising, and a
// null name fires nothing.
void NamedEventTable::Fire(trx::String* eventName)
{
    if (entries == nullptr)
        return;
    const std::u16string_view wanted = eventName != nullptr ? eventName->View() : std::u16string_view();
    for (int32_t i = 0; i < entries->Length(); ++i)
    {
        NamedEvent* entry = (*entries)[i];
        if (entry == nullptr || entry->onFire == nullptr || entry->name == nullptr || eventName == nullptr)
            continue;
        if (entry->name->View() == wanted)
            entry->Fire();
    }
}

void PlayWorldNineButton::Play()
{
    RunModel([] { SceneLoader::PlayWorldNine(); });
}

bool WorldEightCheck::WorldEightPassed()
{
    // The namespace must be spelled out: the bare name would find this member itself and recurse
    // without end.
    return Game::WorldEightPassed();
}

void WorldEightCheck::ResetTimeScale()
{
    // Sets normal speed outright, whatever scale was in force before.
    NorvaEngine::Time::set_timeScale(1.0f);
}
} // namespace Game

// Each class the header declares with TRX_DECLARE_CLASS has its line here, outside the namespace
// and so with its full name; a new one needs both.
TRX_DEFINE_CLASS(Game::ScreenshotTaker)
TRX_DEFINE_CLASS(Game::DebugKeys)
TRX_DEFINE_CLASS(Game::MusicOnlyObject)
TRX_DEFINE_CLASS(Game::DesktopOnlyObject)
TRX_DEFINE_CLASS(Game::InputHint)
TRX_DEFINE_CLASS(Game::PauseAfterAnimations)
TRX_DEFINE_CLASS(Game::AnimationPlayer)
TRX_DEFINE_CLASS(Game::FollowTargetRespawnState)
TRX_DEFINE_CLASS(Game::AnimatorSpeedState)
TRX_DEFINE_CLASS(Game::AnimatorSpeedFromOptions)
TRX_DEFINE_CLASS(Game::AnchoredOffset)
TRX_DEFINE_CLASS(Game::ScoreZone)
TRX_DEFINE_CLASS(Game::BackButton)
TRX_DEFINE_CLASS(Game::KeyRouter)
TRX_DEFINE_CLASS(Game::SelectOnShow)
TRX_DEFINE_CLASS(Game::HeldKeysInput)
TRX_DEFINE_CLASS(Game::NamedEventAction)
TRX_DEFINE_CLASS(Game::NamedEvent)
TRX_DEFINE_CLASS(Game::NamedEventTable)
TRX_DEFINE_CLASS(Game::PlayWorldNineButton)
TRX_DEFINE_CLASS(Game::WorldEightCheck)
