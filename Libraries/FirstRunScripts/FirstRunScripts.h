#pragma once
// "FirstRunScripts.dll": the script classes of the first-run game, linked
// into the player as a game's own image is.
#include <cstdint>

#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/Audio.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Graphics.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/Coroutine.h"

namespace NorvaEngine
{
class CameraCallback;
class Collider2D;
class Collision2D;
}

namespace FirstRun
{
// A point the drifter names when it starts (a serializable struct, stored
// inline in the drifter's fields).
struct Waypoint
{
    float x = 0.0f;
    float y = 0.0f;

    TRX_DECLARE_STRUCT(Waypoint)
    TRX_FIELDS(x, y)
};

// Moves its object along +x by its serialized speed every frame and says
// where it is, so a run can be checked against the rule: after n updates
// the position is the start plus n times the speed its scene stored. It also reports each touch of the
// frame (its id, phase and position) with the frame's count and time,
// names the cameras that draw the frame of its first update (and is called
// after that camera's render), and when it starts names the waypoints its
// scene stored.
class Drifter : public NorvaEngine::ManagedBehaviour
{
public:
    static constexpr float kStep = 0.125f;

    int32_t updates = 0;
    float speed = kStep;
    trx::Array<Waypoint>* waypoints = nullptr;
    // A transform the scene may name for the drifter to report at its start.
    NorvaEngine::Transform* anchor = nullptr;

    void Awake();
    void Start();
    void Update();
    // Sent to itself by name from Start: runs on as a coroutine, resuming
    // once a frame later.
    trx::Ref<trx::IEnumerator> Announce();
    // Scene events the script subscribed to in Awake.
    static void OnSceneLoaded(NorvaEngine::Scene scene, int32_t mode);
    static void OnActiveSceneChanged(NorvaEngine::Scene previous, NorvaEngine::Scene next);
    void OnDestroy();
    void OnRenderObject();
    // Sent by its sprite's renderer before each frame draws it.
    void OnWillRenderObject();

private:
    NorvaEngine::CameraCallback* m_SeenByCamera = nullptr;
    int32_t m_RenderObjectCalls = 0;
    int32_t m_WillRenderCalls = 0;

    TRX_DECLARE_CLASS(Drifter, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(updates, speed, waypoints, anchor)
    TRX_PRIVATE_FIELDS(m_SeenByCamera)
    TRX_METHODS(Awake, Start, Update, OnDestroy, OnRenderObject, OnWillRenderObject, Announce)
    TRX_PRIVATE_METHODS(OnSceneLoaded, OnActiveSceneChanged)
};
// An image filter on its camera: copies the camera's picture to where the
// picture goes, and says so the first time.
class ImageCopier : public NorvaEngine::ManagedBehaviour
{
public:
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

private:
    int32_t m_Copies = 0;

    TRX_DECLARE_CLASS(ImageCopier, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(OnRenderImage)
};
// The same copy marked to run after the opaque objects: it writes the
// texture the camera's transparent objects are then drawn into.
class OpaqueImageCopier : public NorvaEngine::ManagedBehaviour
{
public:
    void OnRenderImage(NorvaEngine::RenderTexture* source, NorvaEngine::RenderTexture* destination);

private:
    int32_t m_Copies = 0;

    TRX_DECLARE_CLASS(OpaqueImageCopier, NorvaEngine::ManagedBehaviour)
    // The attribute needs the long form.
    static void TrxMore(trx::ClassBuilder<OpaqueImageCopier> builder)
    {
        builder.Method("OnRenderImage", &OpaqueImageCopier::OnRenderImage, trx::kMethodPublic, {trx::ClassOf<NorvaEngine::ImageEffectOpaque>()});
    }
};
// Destroys its game object, renderer and all, when told its renderer became
// visible, and says so.
class Vanisher : public NorvaEngine::ManagedBehaviour
{
public:
    void OnBecameVisible();

    TRX_DECLARE_CLASS(Vanisher, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(OnBecameVisible)
};
// Asks for one screenshot in its second update, "super.png" at super size
// 40 (taken at 16 times the screen's size), and says so.
class Photographer : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t updates = 0;
    void Update();

    TRX_DECLARE_CLASS(Photographer, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(updates)
    TRX_METHODS(Update)
};
// Rides on a falling 2D body and says where its Transform is before the
// first fixed step and after the fiftieth (its FixedUpdate runs before the
// step's physics, so fixed update n sees n - 1 steps).
class Faller : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t fixedUpdates = 0;
    void FixedUpdate();

    TRX_DECLARE_CLASS(Faller, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(fixedUpdates)
    TRX_METHODS(FixedUpdate)
};
// Says which collider entered or left its trigger, and which hit it with
// how many contact points and which normal, in which frame, and then what a
// ray down from the origin meets first.
class ContactLogger : public NorvaEngine::ManagedBehaviour
{
public:
    void OnTriggerEnter2D(NorvaEngine::Collider2D* other);
    void OnTriggerExit2D(NorvaEngine::Collider2D* other);
    void OnCollisionEnter2D(NorvaEngine::Collision2D* collision);

    TRX_DECLARE_CLASS(ContactLogger, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(OnTriggerEnter2D, OnTriggerExit2D, OnCollisionEnter2D)
};

// Reads the spectrum of its scene's audio source every frame and says, the
// first time the source is heard, which frequency bin is the loudest.
class SpectrumProbe : public NorvaEngine::ManagedBehaviour
{
public:
    static constexpr int32_t kBins = 1024;

    NorvaEngine::AudioSource* source = nullptr;
    bool reported = false;
    void Update();

    TRX_DECLARE_CLASS(SpectrumProbe, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(source)
    TRX_METHODS(Update)
};

// A script audio filter that halves what passes it. The mixer thread notes
// the layout of the blocks it was handed; the main thread says it once.
class AudioHalver : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t blocks = 0;
    int32_t samples = 0;
    int32_t channels = 0;
    bool offMainThread = false;
    bool reported = false;
    void Awake();
    void Update();
    void OnAudioFilterRead(trx::Array<float>* data, int32_t channelCount);

    TRX_DECLARE_CLASS(AudioHalver, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Awake, Update, OnAudioFilterRead)
};
} // namespace FirstRun
