/*
 * Finds what lies under the mouse pointer in one pass over the cameras and sends scripts the
 * resulting press, drag, release, enter, over and exit messages. DoSendMouseEvents fills one hit
 * per kind (GUI layer, 3D, 2D), then DispatchHitMessages compares each with the hit of the
 * previous pass and with the one the button went down on. Those hits live in static arrays, so a
 * pass depends on what earlier passes stored and Reset makes the next one start afresh. Camera
 * data comes through the small wrapper functions, which are also registered as methods of the
 * camera class.
 */
#include "Libraries/NorvaEngine/SendMouseEvents.h"

#include <cmath>
#include <limits>

#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/CameraCalls.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Input.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/MouseEventCalls.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace NorvaEngine
{
// While true, a pass skips the camera search and works with empty hits. The pass itself clears it
// at its end, so one setting affects one pass.
bool SendMouseEvents::mouseUsed = false;
trx::Array<HitInfo>* SendMouseEvents::lastHits = nullptr;
// Per kind, the hit the button went down on. It is kept until release, even when the pointer has
// moved elsewhere.
trx::Array<HitInfo>* SendMouseEvents::downHits = nullptr;
trx::Array<HitInfo>* SendMouseEvents::currentHits = nullptr;
// Reused from pass to pass and replaced only when the camera count changes.
trx::Array<Camera*>* SendMouseEvents::cameras = nullptr;

namespace
{
// The message names scripts implement.
constexpr const char* kMouseDownMessage = "OnMouseDown";
constexpr const char* kMouseUpMessage = "OnMouseUp";
constexpr const char* kMouseUpAsButtonMessage = "OnMouseUpAsButton";
constexpr const char* kMouseDragMessage = "OnMouseDrag";
constexpr const char* kMouseEnterMessage = "OnMouseEnter";
constexpr const char* kMouseOverMessage = "OnMouseOver";
constexpr const char* kMouseExitMessage = "OnMouseExit";

// The names as managed strings, made once; kept reachable by this global.
struct MessageNames
{
    trx::String* down;
    trx::String* up;
    trx::String* upAsButton;
    trx::String* drag;
    trx::String* enter;
    trx::String* over;
    trx::String* exit;
};
MessageNames s_Names = {};

const MessageNames& Names()
{
    // One field stands for the whole set, because all seven strings are assigned together.
    if (s_Names.down == nullptr)
        s_Names = {trx::String::FromUtf8(kMouseDownMessage),  trx::String::FromUtf8(kMouseUpMessage),    trx::String::FromUtf8(kMouseUpAsButtonMessage),
                   trx::String::FromUtf8(kMouseDragMessage),  trx::String::FromUtf8(kMouseEnterMessage), trx::String::FromUtf8(kMouseOverMessage),
                   trx::String::FromUtf8(kMouseExitMessage)};
    return s_Names;
}

bool Alive(NorvaEngine::Object* object)
{
    return NorvaEngine::Object::op_Implicit(object);
}

// Takes the static pointer by reference, so an array made here is stored in it. This covers both
// the first use and the first use after Reset.
trx::Array<HitInfo>* HitArray(trx::Array<HitInfo>*& array)
{
    if (array == nullptr)
        array = trx::Array<HitInfo>::New(SendMouseEvents::kHitKindCount);
    return array;
}

// ---- the camera members the pass reads ----

int32_t CameraCount()
{
    return NORVA_CHECKED_CALL(Camera, get_allCamerasCount)();
}
int32_t CopyCameras(trx::Array<Camera*>* into)
{
    return NORVA_CHECKED_CALL(Camera, GetAllCameras)(into);
}
Rect PixelRect(Camera* camera)
{
    Rect rect;
    NORVA_CHECKED_CALL(Camera, INTERNAL_get_pixelRect)(camera, rect);
    return rect;
}
trx::Object* TargetTexture(Camera* camera)
{
    return NORVA_CHECKED_CALL(Camera, get_targetTexture)(camera);
}
int32_t EventMask(Camera* camera)
{
    return NORVA_CHECKED_CALL(Camera, get_eventMask)(camera);
}
int32_t CullingMask(Camera* camera)
{
    return NORVA_CHECKED_CALL(Camera, get_cullingMask)(camera);
}
int32_t ClearFlags(Camera* camera)
{
    return NORVA_CHECKED_CALL(Camera, get_clearFlags)(camera);
}
float NearClipPlane(Camera* camera)
{
    return NORVA_CHECKED_CALL(Camera, get_nearClipPlane)(camera);
}
float FarClipPlane(Camera* camera)
{
    return NORVA_CHECKED_CALL(Camera, get_farClipPlane)(camera);
}
Ray ScreenPointToRay(Camera* camera, Vector3 position)
{
    Ray ray;
    NORVA_CHECKED_CALL(Camera, INTERNAL_CALL_ScreenPointToRay)(camera, position, ray);
    return ray;
}
GameObject* RaycastTry(Camera* camera, Ray ray, float distance, int32_t mask)
{
    return static_cast<GameObject*>(NORVA_CHECKED_CALL(Camera, INTERNAL_CALL_RaycastTry)(camera, ray, distance, mask));
}
GameObject* RaycastTry2D(Camera* camera, Ray ray, float distance, int32_t mask)
{
    return static_cast<GameObject*>(NORVA_CHECKED_CALL(Camera, INTERNAL_CALL_RaycastTry2D)(camera, ray, distance, mask));
}

GUILayer* GUILayerOf(Camera* camera)
{
    return static_cast<GUILayer*>(camera->GetComponent(trx::GetTypeObject(trx::ClassOf<GUILayer>())));
}

// The clear flags with which a camera that finds nothing hides what the
// cameras before it found (sky box and solid colour).
bool HidesEarlierHits(int32_t clearFlags)
{
    return clearFlags == 1 || clearFlags == 2;
}

// A later camera's find replaces an earlier one. Say camera 0 found A and camera 1 finds nothing:
// with clear flags 2 the slot is emptied, with 3 A stays.
void TakeHit(HitInfo& slot, GameObject* found, Camera* camera, int32_t clearFlags)
{
    if (found != nullptr)
        slot = HitInfo{found, camera};
    else if (HidesEarlierHits(clearFlags))
        slot = HitInfo{};
}
} // namespace

// Both objects must be alive, so a hit whose camera is gone counts as empty although its target
// still exists.
bool HitInfo::IsSet() const
{
    return Alive(static_cast<NorvaEngine::Object*>(target)) && Alive(static_cast<NorvaEngine::Object*>(camera));
}

// The camera is part of the identity: the same object seen through another camera is a different
// hit and gets exit and enter again.
bool HitInfo::SameHit(const HitInfo& a, const HitInfo& b)
{
    return NorvaEngine::Object::CompareObjects(static_cast<NorvaEngine::Object*>(a.target), static_cast<NorvaEngine::Object*>(b.target)) &&
           NorvaEngine::Object::CompareObjects(static_cast<NorvaEngine::Object*>(a.camera), static_cast<NorvaEngine::Object*>(b.camera));
}

// Uses target without a check, so callers test IsSet first.
void HitInfo::Send(trx::String* message) const
{
    constexpr int32_t kDontRequireReceiver = 1;
    target->SendMessage(message, nullptr, kDontRequireReceiver);
}

// Also forgets a press in progress: its object gets no further drag or release message.
void SendMouseEvents::Reset()
{
    mouseUsed = false;
    lastHits = nullptr;
    downHits = nullptr;
    currentHits = nullptr;
    cameras = nullptr;
}

void SendMouseEvents::DoSendMouseEvents(int32_t skipRenderTextureCameras)
{
    const Vector3 pointer = Input::get_mousePosition();
    const int32_t count = CameraCount();
    if (cameras == nullptr || cameras->Length() != count)
        cameras = trx::Array<Camera*>::New(count);
    CopyCameras(cameras);
    // The array is reused, so old hits are cleared first; otherwise an object would stay hit after
    // the pointer left every camera's area.
    trx::Array<HitInfo>* hits = HitArray(currentHits);
    for (int32_t kind = 0; kind < kHitKindCount; ++kind)
        (*hits)[kind] = HitInfo{};

    if (!mouseUsed)
    {
        for (int32_t i = 0; i < cameras->Length(); ++i)
        {
            Camera* camera = (*cameras)[i];
            if (!Alive(static_cast<NorvaEngine::Object*>(camera)))
                continue;
            if (skipRenderTextureCameras != 0 && TargetTexture(camera) != nullptr)
                continue;
            const Rect rect = PixelRect(camera);
            // The right and top edges are excluded: with x 0 and width 100, pointer 0 is inside
            // and 100 is not, so cameras side by side don't both claim the border.
            if (!(rect.x <= pointer.x && pointer.x < rect.x + rect.width && rect.y <= pointer.y && pointer.y < rect.y + rect.height))
                continue;
            if (GUILayer* layer = GUILayerOf(camera))
            {
                // Unlike the raycast slots, this one is emptied by a layer that finds nothing,
                // whatever the clear flags. It runs before the event mask test, so a mask of 0
                // does not stop it.
                GUIElement* element = layer->HitTest(pointer);
                (*hits)[kHitGUILayer] = element != nullptr ? HitInfo{element->get_gameObject(), camera} : HitInfo{};
            }
            const int32_t eventMask = EventMask(camera);
            if (eventMask == 0)
                continue;
            const Ray ray = ScreenPointToRay(camera, pointer);
            // The ray length over which z changes by the distance between the clip planes. With
            // planes 0.3 and 1000 and direction z 0.5 it is 999.7 / 0.5 = 1999.4. The absolute
            // value covers rays towards negative z, and a z near zero gives infinity instead of a
            // division.
            const float distance = Mathf::Approximately(ray.direction.z, 0.0f)
                                       ? std::numeric_limits<float>::infinity()
                                       : std::fabs((FarClipPlane(camera) - NearClipPlane(camera)) / ray.direction.z);
            // A layer must be in both masks: 0110 and 0011 leave 0010.
            const int32_t mask = CullingMask(camera) & eventMask;
            const int32_t clearFlags = ClearFlags(camera);
            TakeHit((*hits)[kHit3D], RaycastTry(camera, ray, distance, mask), camera, clearFlags);
            TakeHit((*hits)[kHit2D], RaycastTry2D(camera, ray, distance, mask), camera, clearFlags);
        }
    }
    // Runs even when the search was skipped: the empty hits then send exit to the objects hit
    // last, and a held press still gets drag.
    for (int32_t kind = 0; kind < kHitKindCount; ++kind)
        DispatchHitMessages(kind, (*hits)[kind]);
    mouseUsed = false;
}

// Button messages go out before exit, enter and over. Press on A, move to B and release there: A
// gets down, enter, over; then A gets drag and exit, B enter and over; finally A gets up without
// the as-button message, and B over.
void SendMouseEvents::DispatchHitMessages(int32_t kind, HitInfo hit)
{
    const MessageNames& names = Names();
    // References into the static arrays, so assigning to down or last carries over to the next
    // pass.
    HitInfo& down = (*HitArray(downHits))[kind];
    HitInfo& last = (*HitArray(lastHits))[kind];
    const bool pressed = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    // Tested before held, so the pass of the press sends down and no drag.
    if (pressed)
    {
        if (hit.IsSet())
        {
            down = hit;
            down.Send(names.down);
        }
    }
    else if (held)
    {
        if (down.IsSet())
            down.Send(names.drag);
    }
    else if (down.IsSet())
    {
        // Compared before down is emptied below; emptying it keeps later passes with the button up
        // from sending the release again.
        if (HitInfo::SameHit(hit, down))
            down.Send(names.upAsButton);
        down.Send(names.up);
        down = HitInfo{};
    }

    if (!HitInfo::SameHit(hit, last))
    {
        if (last.IsSet())
            last.Send(names.exit);
        if (hit.IsSet())
        {
            hit.Send(names.enter);
            hit.Send(names.over);
        }
    }
    else if (hit.IsSet())
        hit.Send(names.over);
    // Stored even when empty, so exit is sent once and a return to the object counts as a new
    // enter.
    last = hit;
}

// Binds the camera wrappers above under their managed names, so a change to one also reaches
// managed callers. The ray and raycast wrappers are not bound here.
void RegisterSendMouseEventsApi()
{
    const char* image = kNorvaEngineImageName;
    trx::RegisterClass<HitInfo>(image, "", "HitInfo")
        .NestedIn<SendMouseEvents>()
        .Field("target", &HitInfo::target)
        .Field("camera", &HitInfo::camera);
    trx::RegisterClass<SendMouseEvents>(image, "NorvaEngine", "SendMouseEvents")
        .Flags(trx::kTypeSealed)
        .StaticField("mouseUsed", &SendMouseEvents::mouseUsed, trx::kFieldPrivate)
        .StaticField("lastHits", &SendMouseEvents::lastHits, trx::kFieldPrivate)
        .StaticField("downHits", &SendMouseEvents::downHits, trx::kFieldPrivate)
        .StaticField("currentHits", &SendMouseEvents::currentHits, trx::kFieldPrivate)
        .StaticField("cameras", &SendMouseEvents::cameras, trx::kFieldPrivate)
        .Method("DoSendMouseEvents", &SendMouseEvents::DoSendMouseEvents, trx::kMethodPrivate)
        .Method("SetMouseMoved", &SendMouseEvents::SetMouseMoved, trx::kMethodPrivate);
    // The camera members the pass reads, on the camera class.
    trx::ClassBuilder<Camera>(trx::ClassOf<Camera>())
        .Method("get_allCamerasCount", &CameraCount)
        .Method("GetAllCameras", &CopyCameras)
        .InstanceFunction("get_pixelRect", &PixelRect)
        .InstanceFunction("get_targetTexture", &TargetTexture)
        .InstanceFunction("get_eventMask", &EventMask)
        .InstanceFunction("get_cullingMask", &CullingMask)
        .InstanceFunction("get_clearFlags", &ClearFlags)
        .InstanceFunction("get_nearClipPlane", &NearClipPlane)
        .InstanceFunction("get_farClipPlane", &FarClipPlane);
}
} // namespace NorvaEngine
