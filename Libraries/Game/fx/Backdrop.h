/*
 * Declares small scene behaviours that dress the view, together with a holder of plain 2D curve
 * helpers. The colour work is split in two: one behaviour offers fades and flashes through a
 * static accessor, and another keeps a colour, an interval and a pointer to the first. Work that
 * spreads over time comes as routines returning an enumerator, next to plain void calls. The
 * remaining behaviours are independent of each other and begin from their own Start.
 */
#pragma once
// The camera's background and the world's pace: fades and flashes of the
// clear colour, and the effectors of a piece made as strong as the world
// is fast.
#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Coroutine.h"

namespace Game
{
class BackgroundColorCycler : public NorvaEngine::ManagedBehaviour
{
public:
    // Static, so a caller needs no scene reference to reach a cycler.
    static BackgroundColorCycler* Instance();
    void FadeTo(NorvaEngine::Color target, float duration);
    void Flash(float flashDuration);
    // Takes the same arguments as FadeTo but returns an enumerator to be stepped, where FadeTo
    // gives its caller nothing to wait on.
    trx::Ref<trx::IEnumerator> Fade(NorvaEngine::Color target, float duration);
    trx::Ref<trx::IEnumerator> FlashRoutine(float flashDuration);

    TRX_DECLARE_CLASS(BackgroundColorCycler, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Flash)
};

class BackgroundFlasher : public NorvaEngine::ManagedBehaviour
{
public:
    float interval = 2.0f;
    // Alpha starts at zero along with the other channels, so until a colour is set this is fully
    // transparent black.
    NorvaEngine::Color color{0.0f, 0.0f, 0.0f, 0.0f};
    BackgroundColorCycler* colorCycler = nullptr;

    // Replaces the whole colour, alpha included, and starts no flash. Channels are stored
    // unclamped: a red of 2 stays 2.
    void SetColor(float r, float g, float b, float a) { color = NorvaEngine::Color{r, g, b, a}; }
    void Start();
    void Flash();
    trx::Ref<trx::IEnumerator> Loop();
    trx::Ref<trx::IEnumerator> FlashRoutine();

    TRX_DECLARE_CLASS(BackgroundFlasher, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(interval, color, colorCycler)
    TRX_METHODS(Start, Flash, SetColor)
};

// Keeps its object turned to the current level's orientation.
class OrientationApplier : public NorvaEngine::ManagedBehaviour
{
public:
    bool keepApplying = false;

    void Start();
    void Apply();
    trx::Ref<trx::IEnumerator> KeepApplying();

    TRX_DECLARE_CLASS(OrientationApplier, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(keepApplying)
    TRX_METHODS(Start, Apply)
};

// Leaves its parent where it stands, with a random tilt, for `lifetime` seconds.
class DetachAndSpin : public NorvaEngine::ManagedBehaviour
{
public:
    // Whole seconds only, since it is an integer; 300 is five minutes.
    int32_t lifetime = 300;

    void Start();

    TRX_DECLARE_CLASS(DetachAndSpin, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(lifetime)
    TRX_METHODS(Start)
};

// The main camera drifts with the device's tilt, sideways twelve times as far.
class TiltParallax : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::Vector3 basePosition{0.0f, 0.0f, 0.0f};

    void Start();
    void Update();

    TRX_DECLARE_CLASS(TiltParallax, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(basePosition)
    TRX_METHODS(Start, Update)
};

class RandomStepRotation : public NorvaEngine::ManagedBehaviour
{
public:
    // Whole degrees; a step of 90 divides the full turn into 360 / 90 = 4 orientations.
    int32_t stepDegrees = 90;

    void Start();

    TRX_DECLARE_CLASS(RandomStepRotation, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(stepDegrees)
    TRX_METHODS(Start)
};

class RandomSortingOrder : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(RandomSortingOrder, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};

class TimedSelfDestroy : public NorvaEngine::ManagedBehaviour
{
public:
    float startTime = 0.0f;

    void Start();
    void DestroyIfOlder(float seconds);
    void DestroySelf();

    TRX_DECLARE_CLASS(TimedSelfDestroy, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(startTime)
    TRX_METHODS(Start, DestroyIfOlder, DestroySelf)
};

// Holds no state: every member is static, so there is nothing to construct.
struct CurveMath
{
    // In the standard cubic form t runs from 0 to 1 and the four weights add up to 1; at t = 0.5
    // they are 0.125, 0.375, 0.375 and 0.125.
    static NorvaEngine::Vector2 CubicBezier(NorvaEngine::Vector2 p0, NorvaEngine::Vector2 p1, NorvaEngine::Vector2 p2, NorvaEngine::Vector2 p3, float t);
    static NorvaEngine::Vector2 Scale(NorvaEngine::Vector2 v, float s) { return NorvaEngine::Vector2{v.x * s, v.y * s}; }
    // The pointer carries no length, so count must not exceed the number of points behind it.
    static NorvaEngine::Vector2 Sum(const NorvaEngine::Vector2* points, int32_t count);
};

class WorldSpeedScaler : public NorvaEngine::ManagedBehaviour
{
public:
    // Runs Apply once at the start; the class declares no Update, so a repeat needs another call
    // to Apply.
    void Start() { Apply(); }
    void Apply();

    TRX_DECLARE_CLASS(WorldSpeedScaler, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, Apply)
};
} // namespace Game
