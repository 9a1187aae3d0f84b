#pragma once
// The play scene's camera: the holder follows the craft (smoothed, or framed
// along the course ahead), the rig under it clears to the world's colour,
// shakes on hits and zooms in while the craft is stunned.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Coroutine.h"

namespace Game
{
class CoursePiece;

// The object the zoom moves along its local z.
class CameraZoomTarget : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();
    float GetZ();
    void SetZ(float z);

    TRX_DECLARE_CLASS(CameraZoomTarget, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, GetZ, SetZ)
};

class CameraRig : public NorvaEngine::ManagedBehaviour
{
public:
    bool shaking = false;
    bool zoomed = false;
    float restZ = 0.0f;
    float zoomedZ = 0.25f;
    // How far a shake throws the camera each way, in world units: the
    // scene chooses one that reads at its lens.
    float shakeReach = 0.13f;

    void Start();
    // Shakes the main camera's rig, when it has one.
    static void Shake();
    void ShakeNow();
    static CameraRig* Instance();
    void SetZoomed(bool on);
    void Zoom(bool on);
    bool get_shaking() { return shaking; }
    void set_shaking(bool value) { shaking = value; }
    bool get_zoomed() { return zoomed; }

    trx::Ref<trx::IEnumerator> ShakeRoutine();
    trx::Ref<trx::IEnumerator> ZoomRoutine(bool on, float duration);

    TRX_DECLARE_CLASS(CameraRig, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(shaking, zoomed, restZ, zoomedZ, shakeReach)
    TRX_METHODS(Start, ShakeNow, SetZoomed, Zoom)
};

// The play camera's lens, each frame after the follow has moved: the
// orthographic size that shows shortSide units across the screen's short
// side, so a craft reads alike on a small landscape screen and a tall one;
// the zooms that move the camera along z (towards the course when the
// craft is stunned, back as it speeds) scale that size as they would a
// perspective view, zoomGain times over; and the view leads the craft's
// velocity by up to leadReach units, so it shows where the craft goes and
// keeps it clear of the screen's edges, and stands viewBias units above
// the craft (up the screen), so the craft rests in the part of the screen
// that the HUD leaves free. Last, whatever the follow and the lead did, the
// view moves just enough to keep the craft inside the keep box: above the
// switches (the control pad says where their tops stand) and below the top
// by keepAhead of the screen, where the wall ahead shows, and keepSide in
// from either side.
class CameraLens : public NorvaEngine::ManagedBehaviour
{
public:
    float shortSide = 14.0f;
    float zoomGain = 1.0f;
    float leadTime = 0.3f;
    float leadReach = 1.5f;
    float viewBias = 0.0f;
    float restDistance = 0.0f;
    float keepAhead = 0.3f;
    float keepSide = 0.12f;
    NorvaEngine::Vector2 lead;
    // The highest top of the control pad's switches, as a fraction of the
    // screen's height from its foot (0 with no pad), and the craft's room
    // above it.
    static float switchTop;
    static constexpr float kAboveSwitches = 0.05f;

    void Start();
    void LateUpdate();
    // The viewport move that brings a point at viewport into the keep box
    // (x within side..1 - side, y within low..high): zero inside it. A box
    // with no room keeps its middle.
    static NorvaEngine::Vector2 KeepShift(NorvaEngine::Vector2 viewport, float side, float low, float high);
    void KeepInView(NorvaEngine::Camera* camera);
    // The size for a screen of width by height pixels whose camera stands
    // distance from the course where it rests at restDistance.
    static float SizeFor(float shortSide, int32_t width, int32_t height, float distance, float restDistance, float zoomGain);
    // The lead for a velocity: leadTime of it, no longer than leadReach.
    static NorvaEngine::Vector2 LeadFor(NorvaEngine::Vector2 velocity, float leadTime, float leadReach);

    TRX_DECLARE_CLASS(CameraLens, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(shortSide, zoomGain, leadTime, leadReach, viewBias, restDistance, keepAhead, keepSide, lead)
    TRX_METHODS(Start, LateUpdate)
};

class CameraSortMode : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t sortMode = 0;
    NorvaEngine::Camera* cachedCamera = nullptr;

    void Start() { Apply(); }
    void OnEnable() { Apply(); }
    void Apply();

    TRX_DECLARE_CLASS(CameraSortMode, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(sortMode, cachedCamera)
    TRX_METHODS(Start, OnEnable)
};

class CameraFollow : public NorvaEngine::ManagedBehaviour
{
public:
    CoursePiece* currentPiece = nullptr;
    float followWeight = 0.0f;
    NorvaEngine::Transform* target = nullptr;
    CameraRig* rig = nullptr;
    NorvaEngine::Camera* cam = nullptr;

    void Start();
    void set_target(NorvaEngine::Transform* value) { target = value; }
    bool NearScreenEdge(NorvaEngine::Vector3 point);
    bool OutsideMargin(NorvaEngine::Vector3 point, float margin);
    bool TargetAtOrAhead();
    bool TargetLost();
    CoursePiece* NextOfCurrentPiece();
    static NorvaEngine::Vector2 LinkedPosition(int32_t count, NorvaEngine::Object* start);
    // How far along its window the camera is: travelled over the window's
    // span; a window of no length (or a damaged one) counts as passed.
    static float FramingProgress(float travelled, float span);
    // How far a recentring frame moves the camera towards the craft: the
    // recentre's blend, but never less than the plain follow's tenth.
    static float RecentreWeight(float blend);

    trx::Ref<trx::IEnumerator> SimpleFollowRoutine();
    trx::Ref<trx::IEnumerator> SpeedZoomRoutine();
    trx::Ref<trx::IEnumerator> FramingRoutine();

    TRX_DECLARE_CLASS(CameraFollow, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(currentPiece, followWeight, target, rig, cam)
    TRX_METHODS(Start, set_target, OutsideMargin, TargetLost, NextOfCurrentPiece)
};
} // namespace Game
