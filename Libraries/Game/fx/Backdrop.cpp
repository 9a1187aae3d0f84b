/*
 * Animates the main camera's background colour with coroutines and gives scene objects small
 * behaviours: rotation, tilt parallax, sorting order, timed removal and scaled effector forces.
 * BackgroundFlasher only times its flashes; the colour changes run as fades on the shared
 * BackgroundColorCycler, which it must fetch before its loop starts. Starting a fade does not stop
 * one already running, so callers space their fades by waiting.
 */
#include "Libraries/Game/fx/Backdrop.h"

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/fx/ScoreEffects.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/WorldData.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Input.h"
#include "Libraries/NorvaEngine/Sprite.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Exists;
using Play::Required;
using Play::Seconds;
namespace L = GameLiterals;

namespace
{
using Color = NorvaEngine::Color;

NorvaEngine::Camera* MainCamera()
{
    return Required(NorvaEngine::Camera::get_main());
}

// Pale red, green and blue: one channel at 230, the other two at 200. FlashRoutine shows them in
// this order.
const Color kFlashTints[3] = {{230 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1.0f},
                              {200 / 255.0f, 230 / 255.0f, 200 / 255.0f, 1.0f},
                              {200 / 255.0f, 200 / 255.0f, 230 / 255.0f, 1.0f}};
} // namespace

// ---- background colour ----------------------------------------------------------------

BackgroundColorCycler* BackgroundColorCycler::Instance()
{
    return Play::FindOrCreate<BackgroundColorCycler>(L::kColorCyclerName);
}

void BackgroundColorCycler::FadeTo(NorvaEngine::Color target, float duration)
{
    StartCoroutine(Fade(target, duration).Get());
}

void BackgroundColorCycler::Flash(float flashDuration)
{
    StartCoroutine(FlashRoutine(flashDuration).Get());
}

trx::Ref<trx::IEnumerator> BackgroundColorCycler::Fade(NorvaEngine::Color target, float duration)
{
    // A fade of no length has no fraction to take (0/0): it shows the
    // target at once.
    if (!(duration > 0.0f))
    {
        MainCamera()->set_backgroundColor(target);
        co_return;
    }
    float elapsed = 0.0f;
    // Taken once, so each step blends from the same starting colour; reading it again inside the
    // loop would bend the even fade into a slowing one.
    const NorvaEngine::Color from = MainCamera()->get_backgroundColor();
    while (elapsed <= duration)
    {
        MainCamera()->set_backgroundColor(NorvaEngine::Color::Lerp(from, target, elapsed / duration));
        co_yield nullptr;
        // Added after the yield, so it counts the frame that has just begun and the first pass
        // shows the starting colour.
        elapsed += NorvaEngine::Time::get_deltaTime();
    }
}

trx::Ref<trx::IEnumerator> BackgroundColorCycler::FlashRoutine(float flashDuration)
{
    const float step = 0.1f;
    // Must be read before the first tint, since it is the colour the flash returns to at the end.
    const NorvaEngine::Color original = MainCamera()->get_backgroundColor();
    // Time is checked once per round of three tints, which is 0.3 s, so a flash ends on a whole
    // round: a duration of 0.5 runs rounds at 0 and 0.3 and takes about 0.6 s. A duration of 0
    // still shows one round.
    for (float elapsed = 0.0f; !(elapsed > flashDuration); elapsed += 3.0f * step)
        for (const NorvaEngine::Color& tint : kFlashTints)
        {
            FadeTo(tint, step);
            co_yield Seconds(step);
        }
    FadeTo(original, step);
}

void BackgroundFlasher::Start()
{
    colorCycler = BackgroundColorCycler::Instance();
    StartCoroutine(Loop().Get());
}

void BackgroundFlasher::Flash()
{
    StartCoroutine(FlashRoutine().Get());
}

trx::Ref<trx::IEnumerator> BackgroundFlasher::Loop()
{
    for (;;)
    {
        // The wait comes first, so the first flash appears one interval after Start. Flash runs as
        // its own coroutine, so its length is not added to the interval.
        co_yield Seconds(interval);
        Flash();
    }
}

trx::Ref<trx::IEnumerator> BackgroundFlasher::FlashRoutine()
{
    // Two white pulses, each falling back to color, with one extra wait between them. The five
    // waits take about 0.4 s and the closing fade 2 s more, so an interval under about 2.4 s
    // starts the next flash while that fade is still running.
    const float d = 0.08f;
    BackgroundColorCycler* cycler = Required(colorCycler);
    cycler->FadeTo(NorvaEngine::Color::white(), d);
    co_yield Seconds(d);
    cycler->FadeTo(color, d);
    co_yield Seconds(d);
    co_yield Seconds(d);
    cycler->FadeTo(NorvaEngine::Color::white(), d);
    co_yield Seconds(d);
    cycler->FadeTo(color, d);
    co_yield Seconds(d);
    cycler->FadeTo(color, 2.0f);
}

// ---- orientation, detached debris and curves -------------------------------------------

void OrientationApplier::Start()
{
    Apply();
    // keepApplying is read only here; setting it later does not start the loop.
    if (keepApplying)
        StartCoroutine(KeepApplying().Get());
}

void OrientationApplier::Apply()
{
    const Euler angles = LevelOrientation::levelRotation;
    // Sets the rotation outright instead of adding to it, so applying it each frame does not build
    // up.
    get_transform()->set_localEulerDegrees(NorvaEngine::Vector3{angles.x, angles.y, angles.z});
}

trx::Ref<trx::IEnumerator> OrientationApplier::KeepApplying()
{
    for (;;)
    {
        co_yield nullptr;
        Apply();
    }
}

void DetachAndSpin::Start()
{
    NorvaEngine::Transform* own = get_transform();
    // Once detached, the object no longer goes away with its parent, so the TimedDestroy added
    // next is what ends it after lifetime.
    own->SetParent(nullptr);
    NorvaEngine::AddComponent<TimedDestroy>(get_gameObject())->delay = float(lifetime);
    const int32_t angle = NorvaEngine::Random::Range(int32_t(0), int32_t(170));
    own->set_localRotation(NorvaEngine::Quaternion::Euler(0.0f, 0.0f, float(angle)));
}

void TiltParallax::Start()
{
    basePosition = MainCamera()->get_transform()->get_position();
}

void TiltParallax::Update()
{
    const NorvaEngine::Vector3 tilt = NorvaEngine::Input::get_acceleration();
    // The target is measured from the position kept at Start, not from the current one, so a level
    // device brings the camera back and it cannot wander off. Sideways tilt counts twelvefold: a
    // tilt of (0.5, 0.2) aims 6 units across and 0.2 up.
    const NorvaEngine::Vector3 target{basePosition.x + 12.0f * tilt.x, basePosition.y + tilt.y, basePosition.z};
    NorvaEngine::Transform* camera = MainCamera()->get_transform();
    // Covers a share of the remaining distance each frame, about 1.6 percent at 60 frames a
    // second, which smooths out sensor jitter.
    camera->set_position(NorvaEngine::Vector3::Lerp(camera->get_position(), target, NorvaEngine::Time::get_deltaTime() * 0.96f));
}

void RandomStepRotation::Start()
{
    // A step below one degree has no whole number of steps in a turn (a
    // step of 0 would divide by zero): the object keeps its rotation.
    if (stepDegrees < 1)
        return;
    // Turns by a whole number of steps on top of the present rotation; with a step of 90, k = 3
    // turns it by 270 degrees.
    const int32_t k = NorvaEngine::Random::Range(int32_t(1), 360 / stepDegrees);
    get_transform()->Rotate(NorvaEngine::Vector3{0.0f, 0.0f, float(k * stepDegrees)}, NorvaEngine::Transform::kSpaceSelf);
}

void RandomSortingOrder::Start()
{
    Required(NorvaEngine::GetComponent<NorvaEngine::SpriteRenderer>(this))->set_sortingOrder(NorvaEngine::Random::Range(int32_t(1), int32_t(999)));
}

void TimedSelfDestroy::Start()
{
    startTime = NorvaEngine::Time::get_time();
}

void TimedSelfDestroy::DestroyIfOlder(float seconds)
{
    // Nothing here polls the age, so the object goes only when a caller asks. With a start at 10
    // and seconds 3, a call at exactly 13 still keeps it.
    if (NorvaEngine::Time::get_time() > startTime + seconds)
        DestroySelf();
}

void TimedSelfDestroy::DestroySelf()
{
    NorvaEngine::Object::Destroy(get_gameObject());
}

NorvaEngine::Vector2 CurveMath::CubicBezier(NorvaEngine::Vector2 p0, NorvaEngine::Vector2 p1, NorvaEngine::Vector2 p2, NorvaEngine::Vector2 p3, float t)
{
    const float u = 1.0f - t;
    // The four weights add up to 1 for any t; at 0.5 they are 0.125, 0.375, 0.375 and 0.125. t is
    // not clamped, and values outside 0..1 run past the end points.
    const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return NorvaEngine::Vector2{a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

NorvaEngine::Vector2 CurveMath::Sum(const NorvaEngine::Vector2* points, int32_t count)
{
    NorvaEngine::Vector2 sum{0.0f, 0.0f};
    // A null array or a count of 0 or less gives the zero vector.
    for (int32_t i = 0; points != nullptr && i < count; ++i)
        sum.x += points[i].x, sum.y += points[i].y;
    return sum;
}

// ---- world speed ------------------------------------------------------------------------

void WorldSpeedScaler::Apply()
{
    NorvaEngine::AreaEffector2D* area = NorvaEngine::GetComponent<NorvaEngine::AreaEffector2D>(this);
    NorvaEngine::PointEffector2D* point = NorvaEngine::GetComponent<NorvaEngine::PointEffector2D>(this);
    const std::shared_ptr<WorldSpawnTables> table = GameSession::Instance().spawnTable;
    if (table == nullptr)
        trx::RaiseNullReferenceException();
    // The factor multiplies the force as it stands, so calls compound: with 1.5, a force of 10
    // becomes 15 and then 22.5. Call it once per object and only after the session has its spawn
    // table.
    const float factor = table->speedFactor;
    if (Exists(area))
        area->set_forceMagnitude(factor * area->get_forceMagnitude());
    if (Exists(point))
        point->set_forceMagnitude(factor * point->get_forceMagnitude());
    if (!Exists(area) && !Exists(point))
        trx::Raise(trx::CreateEngineException("The world speed scaler's object has no effector to scale"));
}
} // namespace Game

TRX_DEFINE_CLASS(Game::BackgroundColorCycler)
TRX_DEFINE_CLASS(Game::BackgroundFlasher)
TRX_DEFINE_CLASS(Game::OrientationApplier)
TRX_DEFINE_CLASS(Game::DetachAndSpin)
TRX_DEFINE_CLASS(Game::TiltParallax)
TRX_DEFINE_CLASS(Game::RandomStepRotation)
TRX_DEFINE_CLASS(Game::RandomSortingOrder)
TRX_DEFINE_CLASS(Game::TimedSelfDestroy)
TRX_DEFINE_CLASS(Game::WorldSpeedScaler)
