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
    TRX_FIELDS(shaking, zoomed, restZ, zoomedZ)
    TRX_METHODS(Start, ShakeNow, SetZoomed, Zoom)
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
