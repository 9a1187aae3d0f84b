#pragma once
// The player's craft: the body that turns the control pad's held switches
// into force and torque, earns a point a second while free, can be stunned
// and runs the time-up sequence that ends the round; beside it the bridge
// that holds its animation state and speed factor, and the markers of its
// visual and anchor children.
#include <cstdint>
#include <functional>
#include <memory>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/Animation.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Coroutine.h"

namespace NorvaEngine
{
class Rigidbody2D;
class Collider2D;
class Collision2D;
} // namespace NorvaEngine

namespace Game
{
class PlayerType;
class PlayerAnimator;

// The body's input actions.
enum ThrustInput : int32_t
{
    kThrustDown = 0,
    kThrustUp = 1,
    kThrustLeft = 2,
    kThrustRight = 3,
    kSpinCounterClockwise = 4,
    kSpinClockwise = 5,
};

class PlayerBody : public NorvaEngine::ManagedBehaviour
{
public:
    float moveForce = 20.0f;
    bool frozen = false;
    int32_t state = 0;
    float charge = 0.0f;
    float chargeMax = 100.0f;

    // Shows or hides the control pad's switch graphics; the pad's library
    // installs it while the program starts (the switches are UI behaviours
    // the craft does not link), so it is built on first use rather than
    // being a static object whose construction could follow that install.
    static std::function<void(bool)>& switchVisibility();

    void Start();
    void Press(int32_t input);
    void Release();
    void Push(int32_t input);
    void Turn(int32_t input);
    bool CanControl();
    float GetSpeed();
    void Hit();
    // A scoring zone's hit: its points at the craft when award is set (the
    // world's factor ten times over), then the hit.
    void HitAndScore(bool award);
    void OnCollisionEnter2D(NorvaEngine::Collision2D* collision) { (void)collision, Hit(); }
    // A hazard's trigger hits the craft.
    void OnTriggerEnter2D(NorvaEngine::Collider2D* other);
    void Stun();
    void AddCharge(bool showFull);
    void DrainCharge();
    float ChargeFraction() { return charge / chargeMax; }
    void ShowCharge(float fraction);
    void TimeUp();
    void Boost();
    void SpawnFollowTargetLater();
    static void SpawnFollowTarget();
    // The round's first stun says how to recover; later ones trust the player.
    static bool stunHintShown;
    static void SetSwitchesVisible(bool on);
    float get_speedFactor();
    void set_speedFactor(float value);
    int32_t get_state() { return state; }
    void set_state(int32_t value) { state = value; }

    static NorvaEngine::Vector2 InputDirection(int32_t input, float magnitude);
    static float LevelFactor(float level, float low, float high) { return (level - 1.0f) / (high - low) + low; }

    trx::Ref<trx::IEnumerator> ScoreTick();
    // Puts a craft that is off the course back on it (checked every second).
    void KeepOnCourse();
    trx::Ref<trx::IEnumerator> StunRoutine();
    // The stun's wait for a full charge, as steps that say whether it is
    // over: the first step never is; each enumeration starts afresh.
    trx::Ref<trx::IEnumerator> ChargeWait();
    trx::Ref<trx::IEnumerator> TimeUpRoutine();
    static trx::Ref<trx::IEnumerator> EndRoundLater();
    trx::Ref<trx::IEnumerator> BoostRoutine(float value, float duration);
    trx::Ref<trx::IEnumerator> SpawnLater(float delay);

    TRX_DECLARE_CLASS(PlayerBody, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(moveForce, frozen, state, charge, chargeMax)
    TRX_METHODS(Start, Press, Release, Hit, HitAndScore, OnCollisionEnter2D, OnTriggerEnter2D, Stun, TimeUp, Boost, SpawnFollowTargetLater, AddCharge, DrainCharge)
    TRX_PRIVATE_FIELDS(body, animatorBridge, auxComponent, chargeWait)

private:
    NorvaEngine::Rigidbody2D* body = nullptr;
    // The selected player type (its id) and its factors, taken at start,
    // and so are the push and turn upgrade levels, which the steering uses
    // every frame (the store reads them from the preferences by key); the
    // other levels are read from their store when used.
    int32_t playerType = 0;
    float pushFactor = 1.0f;
    float turnFactor = 1.0f;
    float pushLevel = 1.0f;
    float turnLevel = 1.0f;
    PlayerAnimator* animatorBridge = nullptr;
    // The marker on the craft's companion object, an empty object made at
    // start that nothing else uses.
    NorvaEngine::Component* auxComponent = nullptr;
    // The running stun's charge wait.
    trx::Object* chargeWait = nullptr;
};

// Mirrors the craft's state into two animators through bool parameters:
// the craft's own (thrusts, stun, time up) and its visual child's (stun,
// time up), which may come after start-up. The thrust setters keep their
// rules (switching on only while the craft may animate).
class PlayerAnimator : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::Animator* visualAnimator = nullptr;
    NorvaEngine::Animator* ownAnimator = nullptr;
    bool thrustA = false;
    bool thrustB = false;
    float speedFactor = 0.0f;
    PlayerBody* player = nullptr;

    void Start();
    bool get_thrustA() { return thrustA; }
    void set_thrustA(bool value);
    bool get_thrustB() { return thrustB; }
    void set_thrustB(bool value);
    bool CanAnimate();
    void SetThrustA(bool value);
    void SetThrustB(bool value);
    void ThrustsOn();
    void ThrustsOff();
    void ShowStunned();
    void ClearStunned();
    void ShowTimeUp();
    // Waits frame by frame for the craft's visual child, then takes its animator.
    trx::Ref<trx::IEnumerator> FindVisualAnimator();

    TRX_DECLARE_CLASS(PlayerAnimator, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(visualAnimator, ownAnimator, thrustA, thrustB, speedFactor, player)
    TRX_METHODS(Start, ThrustsOn, ThrustsOff)

private:
    // Sets a bool parameter on both animators, the own one first.
    void SetOnBoth(const char* parameter, bool value);
};

// Marks the craft's visual child.
class CraftVisual : public NorvaEngine::ManagedBehaviour
{
    TRX_DECLARE_CLASS(CraftVisual, NorvaEngine::ManagedBehaviour)
};

// Marks the craft's anchor child: the tap prompt hangs under it.
class PlayerAnchor : public NorvaEngine::ManagedBehaviour
{
    TRX_DECLARE_CLASS(PlayerAnchor, NorvaEngine::ManagedBehaviour)
};

// Marks a course element that hits the craft it touches.
class HazardMarker : public NorvaEngine::ManagedBehaviour
{
    TRX_DECLARE_CLASS(HazardMarker, NorvaEngine::ManagedBehaviour)
};

// Marks a hazard whose hit bursts the scene's particles for its duration.
class BurstTimeMarker : public NorvaEngine::ManagedBehaviour
{
public:
    float duration = 2.0f;

    TRX_DECLARE_CLASS(BurstTimeMarker, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(duration)
};

// Marks the follow target the camera takes after a respawn.
class FollowTargetMarker : public NorvaEngine::ManagedBehaviour
{
    TRX_DECLARE_CLASS(FollowTargetMarker, NorvaEngine::ManagedBehaviour)
};
} // namespace Game
