/*
 * Drives the craft through its round with two components that lean on each other. PlayerBody holds
 * the state (0 free, 1 stunned, 2 recovering) that decides whether input, hits and the score tick
 * take effect; PlayerAnimator reads that state before it switches a thrust on, and keeps the speed
 * factor that scales PlayerBody's force and torque. A knock goes from Hit to Stun to StunRoutine,
 * which waits until the taps arriving through AddCharge fill the charge. If the time runs out
 * first, TimeUp starts a delayed sequence that marks the round finished and then ends it.
 */
#include "Libraries/Game/player/PlayerBody.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/audio/Music.h"
#include "Libraries/Game/course/CourseBehaviours.h"
#include "Libraries/Game/course/SeededRandom.h"
#include "Libraries/Game/fx/ParticleEffects.h"
#include "Libraries/Game/fx/ScoreEffects.h"
#include "Libraries/Game/lessons/UtilityButtons.h"
#include "Libraries/Game/play/CameraBehaviours.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/play/PromptKeys.h"
#include "Libraries/Game/play/TapInput.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/round/RoundBehaviours.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/Animation.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Audio.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Input.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/NorvaEngine/TouchScreenKeyboard.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Exists;
using Play::Required;
using Play::Seconds;
namespace L = GameLiterals;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

bool PlayerBody::stunHintShown = false;

std::function<void(bool)>& PlayerBody::switchVisibility()
{
    static std::function<void(bool)> show;
    return show;
}

namespace
{
const char* InputName(int32_t input)
{
    // The order must match the values of ThrustInput, which index this table: 4 gives
    // SpinCounterClockwise.
    static const char* const names[] = {"Down", "Up", "Left", "Right", "SpinCounterClockwise", "SpinClockwise"};
    return input >= 0 && input < 6 ? names[input] : "unknown";
}
} // namespace

// ---- body ------------------------------------------------------------------------

void PlayerBody::Start()
{
    auto* companion = trx::New<NorvaEngine::GameObject>();
    companion->ConstructWithName(trx::String::FromUtf8("CraftCompanion"));
    auxComponent = NorvaEngine::AddComponent<UtilityMarker>(companion);
    // Both flags are static and outlive the craft. Left set from an earlier round, the first would
    // make CanControl refuse all input and the second would keep the stun hint from showing.
    OptionFlags::roundFinished = false;
    stunHintShown = false;
    body = NorvaEngine::GetComponent<NorvaEngine::Rigidbody2D>(this);
    state = 0;
    const std::shared_ptr<PlayerType> type = RunModel([] { return PlayerType::Current(); });
    if (type == nullptr)
        trx::RaiseNullReferenceException();
    playerType = type->id;
    pushFactor = type->pushFactor;
    turnFactor = type->turnFactor;
    // Levels 2 and 0 are read once here, so a change in the store has no effect on steering until
    // the next Start.
    pushLevel = UpgradeStore::GetLevel(2);
    turnLevel = UpgradeStore::GetLevel(0);
    animatorBridge = NorvaEngine::GetComponent<PlayerAnimator>(this);
    // The bridge's own default is 0, which would multiply every push and turn down to nothing.
    Required(animatorBridge)->speedFactor = 1.0f;
    StartCoroutine(ScoreTick().Get());
}

// Gives a vector along one axis in the craft's own frame; the two spins, like any unknown input,
// give zero.
Vector2 PlayerBody::InputDirection(int32_t input, float magnitude)
{
    switch (input)
    {
    case kThrustDown:
        return Vector2{0.0f, -magnitude};
    case kThrustUp:
        return Vector2{0.0f, magnitude};
    case kThrustLeft:
        return Vector2{-magnitude, 0.0f};
    case kThrustRight:
        return Vector2{magnitude, 0.0f};
    default:
        return Vector2{0.0f, 0.0f};
    }
}

// Each call adds one frame's worth of force or torque, so a held input has to be passed in again
// every frame. Left and right have a direction in InputDirection but are refused here with an
// exception. The control check comes first, so during a stun even a bad input returns quietly.
void PlayerBody::Press(int32_t input)
{
    if (!CanControl())
        return;
    PlayerAnimator* bridge = Required(animatorBridge);
    switch (input)
    {
    case kThrustDown:
    case kThrustUp:
        Push(input);
        bridge->SetThrustA(true);
        bridge->SetThrustB(true);
        return;
    case kSpinCounterClockwise:
        Turn(input);
        bridge->SetThrustA(true);
        return;
    case kSpinClockwise:
        Turn(input);
        bridge->SetThrustB(true);
        return;
    default:
        trx::Raise(trx::CreateEngineException((std::string("The craft takes no input ") + InputName(input)).c_str()));
    }
}

// Makes no control check, unlike Press: thrusts must be able to go off during a stun or after the
// round has ended.
void PlayerBody::Release()
{
    PlayerAnimator* bridge = Required(animatorBridge);
    bridge->set_thrustA(false);
    bridge->set_thrustB(false);
}

void PlayerBody::Push(int32_t input)
{
    if (!CanControl())
        return;
    const float magnitude = moveForce * get_speedFactor();
    // Frame time keeps the push even across frame rates. At 0.02 s, level 1 and a push factor of 1
    // this is 0.02 * 250 * 4 = 20; with moveForce 20 and speed factor 1 the force is 400.
    // LevelFactor gives 4 at level 1 and 5 at level 4.
    const float factor = NorvaEngine::Time::get_deltaTime() * 250.0f * LevelFactor(pushLevel, 4.0f, 7.0f) * pushFactor;
    const Vector2 direction = InputDirection(input, magnitude);
    // Relative force acts along the craft's own axes, so "up" follows its nose however it is
    // turned.
    Required(body)->AddRelativeForce(Vector2{direction.x * factor, direction.y * factor});
}

void PlayerBody::Turn(int32_t input)
{
    // Built like the push but without moveForce. The control check is left to Press, so a new
    // caller has to make its own.
    const float torque = LevelFactor(turnLevel, 4.0f, 7.0f) * turnFactor * NorvaEngine::Time::get_deltaTime() *
                         250.0f * get_speedFactor();
    if (input == kSpinCounterClockwise)
        Required(body)->AddTorque(torque);
    else if (input == kSpinClockwise)
        Required(body)->AddTorque(-torque);
}

bool PlayerBody::CanControl()
{
    // frozen is separate from state because a stun can end, and put state back to 0, after the
    // time has run out.
    return state == 0 && !frozen && !OptionFlags::roundFinished;
}

float PlayerBody::GetSpeed()
{
    return Required(body)->get_velocity().get_magnitude();
}

// Shake, sound and vibration answer every hit; the stun is only a possible last step. A craft
// still moving faster than 2 is never stunned by it, while one at 2 or slower is stunned by a
// chance taken from the upgrade store.
void PlayerBody::Hit()
{
    CameraRig::Shake();
    // The knock is heard where the craft carries a sound for it.
    PlayEffect(NorvaEngine::GetComponent<NorvaEngine::AudioSource>(this));
    if (RunModel([] { return OptionFlags::Get(GameOption::Vibration); }))
        NorvaEngine::Handheld::Vibrate();
    if (GetSpeed() > 2.0f)
        return;
    if (RunModel([] { return SeededRandom::Chance(false, UpgradeStore::HitFactor()); }))
        Stun();
}

void PlayerBody::HitAndScore(bool award)
{
    if (award)
    {
        // A world factor of 3 gives 30 points.
        const int32_t points = RunModel([] { return 10 * OptionFlags::WorldPoints(); });
        const NorvaEngine::Vector3 at = get_transform()->get_position();
        ScoreKeeper::AddScore(points, at.x, at.y, at.z);
    }
    ParticleBurst::BurstInScene(0.67f);
    Hit();
}

void PlayerBody::OnTriggerEnter2D(NorvaEngine::Collider2D* other)
{
    // The marker is looked for up the parents, so a hazard may keep its colliders on child
    // objects. Triggers without one are ignored.
    if (!Exists(NorvaEngine::GetComponentInParent<HazardMarker>(Required(other))))
        return;
    Hit();
    if (BurstTimeMarker* marker = NorvaEngine::GetComponentInParent<BurstTimeMarker>(other); Exists(marker))
        ParticleBurst::BurstInScene(marker->duration);
}

void PlayerBody::Stun()
{
    // Past the finish line the round is won: a knock there stuns nothing
    // (its prompt and toast would stand over the results).
    if (state != 0 || OptionFlags::roundFinished || RoundFinishFlag::Instance()->get_Finished())
        return;
    // Set before anything else starts, so a second knock during the stun stops at the check above
    // and cannot start a second routine.
    state = 1;
    MusicPlayer::Create();
    if (!stunHintShown)
    {
        stunHintShown = true;
        ToastSpawner::PlaceLow(ToastSpawner::Show(PromptKey::Named(L::kStunHintText)));
    }
    StartCoroutine(StunRoutine().Get());
}

// Steps through ChargeWait by hand, one step a frame, and undoes the stun once a step yields true.
// What it switches at the start (animation, camera zoom, switches) it switches back at the end, so
// an effect added to one half needs its counterpart in the other.
trx::Ref<trx::IEnumerator> PlayerBody::StunRoutine()
{
    Required(animatorBridge)->ShowStunned();
    TapInput::Create();
    if (CameraRig* rig = CameraRig::Instance(); Exists(rig))
        rig->SetZoomed(true);
    SetSwitchesVisible(false);
    // Cleared before the wait begins; otherwise the charge that ended the last stun would soon end
    // this one too.
    charge = 0.0f;
    chargeWait = dynamic_cast<trx::Object*>(ChargeWait().Get());
    for (;;)
    {
        auto* steps = dynamic_cast<trx::IEnumerator*>(chargeWait);
        // The wait ends when the steps run out or one yields true. With false, the routine sleeps
        // for a frame and asks again.
        if (!steps->MoveNext() || *static_cast<bool*>(trx::UnboxValue(steps->get_Current())))
            break;
        co_yield nullptr;
    }
    chargeWait = nullptr;
    // The prompt may already be gone, since it destroys itself once the round is finished.
    if (TapInput* prompt = NorvaEngine::GetComponentInChildren<TapInput>(this); Exists(prompt))
        prompt->Dismiss();
    // No yield lies between here and state 0, so only the calls made in between can see state 2.
    // Control and thrust animation stay refused until the switches, animation and camera are back.
    state = 2;
    SetSwitchesVisible(true);
    Required(animatorBridge)->ClearStunned();
    if (CameraRig* rig = CameraRig::Instance(); Exists(rig))
        rig->SetZoomed(false);
    state = 0;
}

trx::Ref<trx::IEnumerator> PlayerBody::ChargeWait()
{
    // The first look never ends the wait: a full charge counts from the next frame.
    co_yield false;
    for (;;)
    {
        // The charge is compared only at the moment of a step: one that reaches 100 and drains to
        // 99.8 before the next step does not end the wait.
        if (charge >= chargeMax)
        {
            co_yield true;
            co_return;
        }
        co_yield false;
    }
}

void PlayerBody::AddCharge(bool showFull)
{
    // A tap is worth 10 at level 1 and 20 at level 2; higher levels stay at 20.
    const float tap = std::min(UpgradeStore::GetLevel(3) * 10.0f, 20.0f);
    charge += std::ceil(tap);
    // showFull changes only what the bar shows, not the charge. The charge has no upper limit
    // here, so 95 plus a tap of 10 passes a fraction of 1.05.
    ShowCharge(showFull ? 1.0f : charge / chargeMax);
}

// Takes 10 a second and stops at 0, so a full charge of 100 would last ten seconds without taps.
// Meant to be called once a frame, as it uses the frame's time.
void PlayerBody::DrainCharge()
{
    charge = std::max(0.0f, charge - 10.0f * NorvaEngine::Time::get_deltaTime());
    ShowCharge(charge / chargeMax);
}

void PlayerBody::ShowCharge(float fraction)
{
    // A craft without a bar still charges; just the display is skipped.
    ChargeBar* bar = NorvaEngine::GetComponentInChildren<ChargeBar>(this);
    if (Exists(bar))
        bar->SetCharge(fraction);
}

void PlayerBody::TimeUp()
{
    if (OptionFlags::roundFinished || RoundController::Instance()->get_IsRoundOver())
        return;
    StartCoroutine(TimeUpRoutine().Get());
}

// Shows the time-up pose for three seconds, then marks the round finished and has it ended two
// seconds later, five seconds in all.
trx::Ref<trx::IEnumerator> PlayerBody::TimeUpRoutine()
{
    // Without this, a charge filled during the three seconds would let StunRoutine set state to 0
    // and hand control back.
    if (state != 0)
        frozen = true;
    Required(animatorBridge)->ShowTimeUp();
    Release();
    co_yield Seconds(3.0f);
    // Asked again because the round may have ended during the wait; a second ending and time bonus
    // must not follow.
    if (!RoundController::Instance()->get_IsRoundOver())
    {
        StartCoroutine(EndRoundLater().Get());
        // From here on control, new stuns and the course check are off, and a prompt still on
        // screen removes itself on its next update.
        OptionFlags::roundFinished = true;
        ScoreKeeper::Instance()->AddTimeBonus();
    }
}

trx::Ref<trx::IEnumerator> PlayerBody::EndRoundLater()
{
    co_yield Seconds(2.0f);
    RoundController::Instance()->EndRound();
}

// Waits before it pays, so the first point comes after a full second. The loop has no end of its
// own, and the course check runs every second even when no point is given, for example during a
// stun.
trx::Ref<trx::IEnumerator> PlayerBody::ScoreTick()
{
    for (;;)
    {
        co_yield Seconds(1.0f);
        // The point a second is for flying: none before the countdown
        // releases the craft, none while a text is read.
        if (state == 0 && GameClock::timerStarted && !GameClock::IsReading())
            ScoreKeeper::Instance()->AddPoints(1);
        KeepOnCourse();
    }
}

void PlayerBody::KeepOnCourse()
{
    // A craft that is somehow off the track (the walls hold it; a knock
    // through them all the same) would fly on over empty ground with no
    // way to the finish: it is put back on the middle of the nearest piece,
    // facing up the course.
    if (!GameClock::timerStarted || OptionFlags::roundFinished || frozen)
        return;
    NorvaEngine::Transform* transform = get_transform();
    if (CoursePieceFinder::OnCourse(transform->get_position()))
        return;
    CoursePiece* piece = CoursePieceFinder::FindPieceAt(transform);
    PieceLink* forward = piece->ForwardLink();
    PieceBackLink* back = piece->BackLink();
    // The middle needs both ends of the piece. If one is missing the craft stays where it is, and
    // the next second's check tries again.
    if (!Exists(forward) || !Exists(back))
        return;
    const NorvaEngine::Vector3 middle = NorvaEngine::Vector3::Lerp(back->get_transform()->get_position(), forward->get_transform()->get_position(), 0.5f);
    const float z = transform->get_position().z;
    // Only x and y move: links at (0, 10) and (0, 30) put the craft at (0, 20), with its own depth
    // kept so that its place in the scene's layering does not change.
    transform->set_position(NorvaEngine::Vector3{middle.x, middle.y, z});
    transform->set_eulerDegrees(piece->get_transform()->get_eulerDegrees());
    Log().Log("The craft left the course: it is put back on the track at " + trx::ToUtf8(piece->get_gameObject()->get_name()));
}

void PlayerBody::Boost()
{
    StartCoroutine(BoostRoutine(30.0f, 4.0f).Get());
}

// Afterwards the factor goes to 1, the value Start gives it, and not to whatever it was before the
// boost. Boost passes 30 for 4 seconds, which makes pushes and turns thirty times as strong for
// that time.
trx::Ref<trx::IEnumerator> PlayerBody::BoostRoutine(float value, float duration)
{
    set_speedFactor(value);
    co_yield Seconds(duration);
    set_speedFactor(1.0f);
}

void PlayerBody::SpawnFollowTargetLater()
{
    StartCoroutine(SpawnLater(0.5f).Get());
}

trx::Ref<trx::IEnumerator> PlayerBody::SpawnLater(float delay)
{
    co_yield Seconds(delay);
    SpawnFollowTarget();
}

void PlayerBody::SpawnFollowTarget()
{
    // Each recovery spawns one: the copy an earlier recovery left goes, so
    // a round of many stuns holds a single spawned target.
    trx::Array<FollowTargetMarker*>* markers = NorvaEngine::FindObjectsOfType<FollowTargetMarker>();
    for (int32_t i = 0; markers != nullptr && i < markers->Length(); ++i)
    {
        FollowTargetMarker* earlier = (*markers)[i];
        // The craft carries a marker as well, so an object with a PlayerBody is spared, and the
        // name must match before anything is destroyed.
        if (Exists(earlier) && !Exists(NorvaEngine::GetComponent<PlayerBody>(earlier)) &&
            trx::ToUtf8(earlier->get_gameObject()->get_name()) == L::kFollowTargetName)
            NorvaEngine::Object::Destroy(earlier->get_gameObject());
    }
    NorvaEngine::GameObject* target = InstantiatePrefab(L::kFollowTargetPrefab);
    // This name is what the loop above looks for on the next call; without it old targets would
    // pile up.
    target->set_name(trx::String::FromUtf8(L::kFollowTargetName));
    PlayerBody* player = Required(NorvaEngine::FindObjectOfType<PlayerBody>());
    const Vector3 at = player->get_transform()->get_position();
    const float dx = NorvaEngine::Random::Range(-0.01f, 0.01f);
    const float dy = NorvaEngine::Random::Range(-0.01f, 0.01f);
    target->get_transform()->set_position(Vector3{at.x + dx, at.y + dy, 0.0f});
    // The craft's own marker: the new target carries one too, and which of
    // the two a search finds first is not fixed.
    FollowTargetMarker* marker = NorvaEngine::GetComponent<FollowTargetMarker>(player);
    // A craft without its own marker takes whichever one the search returns, which may be the
    // target just spawned.
    if (!Exists(marker))
        marker = Required(NorvaEngine::FindObjectOfType<FollowTargetMarker>());
    Required(NorvaEngine::FindObjectOfType<CameraFollow>())->set_target(marker->get_transform());
}

void PlayerBody::SetSwitchesVisible(bool on)
{
    // Calling an empty std::function throws, so a missing pad is logged instead and the stun
    // carries on with the switches unchanged.
    if (!switchVisibility())
    {
        NorvaEngine::Debug::LogError(trx::String::FromUtf8("The control pad's switches are not linked into this game"));
        return;
    }
    switchVisibility()(on);
}

float PlayerBody::get_speedFactor()
{
    // The value lives on the bridge, so it can be read or set only after Start has fetched that
    // component.
    return Required(animatorBridge)->speedFactor;
}

void PlayerBody::set_speedFactor(float value)
{
    Required(animatorBridge)->speedFactor = value;
}

// ---- animator bridge ----------------------------------------------------------------

void PlayerAnimator::Start()
{
    trx::Array<PlayerAnimator*>* all = NorvaEngine::FindObjectsOfType<PlayerAnimator>();
    // The search finds this animator too, so one is the normal count.
    if (all != nullptr && all->Length() > 1)
        trx::Raise(trx::CreateEngineException("The scene holds more than one craft animator"));
    ownAnimator = NorvaEngine::GetComponent<NorvaEngine::Animator>(this);
    player = NorvaEngine::GetComponent<PlayerBody>(this);
    // The visual child may not exist yet, so its animator is fetched by a coroutine. SetOnBoth
    // needs that animator as well as the craft's own.
    StartCoroutine(FindVisualAnimator().Get());
}

trx::Ref<trx::IEnumerator> PlayerAnimator::FindVisualAnimator()
{
    CraftVisual* visual = NorvaEngine::GetComponentInChildren<CraftVisual>(this);
    while (!Exists(visual))
    {
        co_yield nullptr;
        visual = NorvaEngine::GetComponentInChildren<CraftVisual>(this);
    }
    visualAnimator = NorvaEngine::GetComponent<NorvaEngine::Animator>(visual);
}

// Looser than CanControl: a frozen craft whose state is 0 may still animate.
bool PlayerAnimator::CanAnimate()
{
    if (OptionFlags::roundFinished)
        return false;
    return Required(player)->state == 0;
}

void PlayerAnimator::set_thrustA(bool value)
{
    // An unchanged value returns early, so a thrust held over many frames writes the animator
    // parameter once. Switching off skips the CanAnimate test, or a stun would leave the thrust
    // burning.
    if (value == thrustA || (value && !CanAnimate()))
        return;
    Required(ownAnimator)->SetBool(trx::String::FromUtf8(L::kThrustAParameter), value);
    thrustA = value;
}

void PlayerAnimator::set_thrustB(bool value)
{
    // Same rule as for the other thrust, with its own flag and parameter.
    if (value == thrustB || (value && !CanAnimate()))
        return;
    Required(ownAnimator)->SetBool(trx::String::FromUtf8(L::kThrustBParameter), value);
    thrustB = value;
}

void PlayerAnimator::SetThrustA(bool value)
{
    if (value && !CanAnimate())
        return;
    set_thrustA(value);
}

void PlayerAnimator::SetThrustB(bool value)
{
    if (value && !CanAnimate())
        return;
    set_thrustB(value);
}

void PlayerAnimator::ThrustsOn()
{
    SetThrustA(true);
    SetThrustB(true);
}

// Goes straight to the setters, which let false through in any state.
void PlayerAnimator::ThrustsOff()
{
    set_thrustA(false);
    set_thrustB(false);
}

void PlayerAnimator::SetOnBoth(const char* parameter, bool value)
{
    trx::String* name = trx::String::FromUtf8(parameter);
    Required(ownAnimator)->SetBool(name, value);
    Required(visualAnimator)->SetBool(name, value);
}

void PlayerAnimator::ShowStunned()
{
    // The state is already 1 when a stun gets here, which blocks switching on but not off.
    ThrustsOff();
    SetOnBoth(L::kStunnedParameter, true);
}

void PlayerAnimator::ClearStunned()
{
    SetOnBoth(L::kStunnedParameter, false);
}

// Sets the stunned parameter along with the time-up one. A stun that ends later clears only the
// first, so the time-up parameter stays set.
void PlayerAnimator::ShowTimeUp()
{
    ShowStunned();
    SetOnBoth(L::kTimeUpParameter, true);
}
} // namespace Game

TRX_DEFINE_CLASS(Game::PlayerBody)
TRX_DEFINE_CLASS(Game::PlayerAnimator)
TRX_DEFINE_CLASS(Game::CraftVisual)
TRX_DEFINE_CLASS(Game::PlayerAnchor)
TRX_DEFINE_CLASS(Game::HazardMarker)
TRX_DEFINE_CLASS(Game::BurstTimeMarker)
TRX_DEFINE_CLASS(Game::FollowTargetMarker)
