#pragma once
// NorvaEngine.SendMouseEvents: turns the pointer (on this platform the
// touch-emulated mouse) into script messages. Once a frame the engine calls
// DoSendMouseEvents, which finds for each hit kind (the GUI layer, 3D
// physics, 2D physics) the game object under the pointer and the camera
// that saw it, and sends the entered, over, exited, down, drag, up and
// up-as-button messages by name to those game objects.
#include <cstdint>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Object.h"

namespace trx
{
class String;
}

namespace NorvaEngine
{
class Camera;
class GameObject;

// A hit: the game object and the camera that saw it. Set only while both
// are live engine objects.
struct HitInfo
{
    GameObject* target = nullptr;
    Camera* camera = nullptr;

    bool IsSet() const;
    static bool SameHit(const HitInfo& a, const HitInfo& b);
    // SendMessage without a required receiver.
    void Send(trx::String* message) const;
};

class SendMouseEvents : public trx::Object
{
public:
    enum HitKind : int32_t
    {
        kHitGUILayer = 0,
        kHit3D = 1,
        kHit2D = 2,
        kHitKindCount = 3,
    };

    static bool mouseUsed;
    static trx::Array<HitInfo>* lastHits;
    static trx::Array<HitInfo>* downHits;
    static trx::Array<HitInfo>* currentHits;
    static trx::Array<Camera*>* cameras;

    static void DoSendMouseEvents(int32_t skipRenderTextureCameras);
    static void SetMouseMoved() { mouseUsed = true; }
    static void DispatchHitMessages(int32_t kind, HitInfo hit);

    // Forgets every hit and the camera buffer (tests start from scratch).
    static void Reset();
};

void RegisterSendMouseEventsApi();
} // namespace NorvaEngine
