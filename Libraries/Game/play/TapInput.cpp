/*
 * Runs the recovery side of a stun. Create hangs one prompt under the craft's anchor, and while
 * that prompt lives two things run side by side: the countdown that Start launches and the
 * per-frame Update. Both act on the PlayerBody found in the scene, the first by calling its TimeUp
 * when the timer runs out, the second by draining its charge and adding taps to it. The prompt
 * does not judge whether the charge is full: PlayerBody's stun routine watches the charge and
 * calls Dismiss.
 */
#include "Libraries/Game/play/TapInput.h"

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/course/CourseBehaviours.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/play/PromptKeys.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/Game/round/RoundBehaviours.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/Game/session/WorldData.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Input.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Required;
namespace L = GameLiterals;
using NorvaEngine::Vector3;

TapInput* TapInput::Create()
{
    // The scene itself is the record of whether a prompt is up, so there is no flag to reset when
    // one is destroyed.
    trx::Array<TapInput*>* existing = NorvaEngine::FindObjectsOfType<TapInput>();
    if (existing != nullptr && existing->Length() > 0)
    {
        NorvaEngine::Debug::Log(trx::String::FromUtf8("The tap prompt is already shown"));
        return nullptr;
    }
    NorvaEngine::GameObject* prompt = InstantiatePrefab(L::kTapPromptPrefab);
    PlayerAnchor* anchor = Required(NorvaEngine::FindObjectOfType<PlayerAnchor>());
    NorvaEngine::Transform* transform = prompt->get_transform();
    transform->SetParent(anchor->get_transform());
    // Local values are relative to the parent, so they are set after SetParent: zero offset and
    // unit scale put the prompt exactly on the anchor.
    transform->set_localPosition(Vector3{0.0f, 0.0f, 0.0f});
    transform->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
    return NorvaEngine::GetComponent<TapInput>(prompt);
}

void TapInput::Dismiss()
{
    NorvaEngine::Object::Destroy(get_gameObject());
}

void TapInput::TapPlayer()
{
    Required(NorvaEngine::FindObjectOfType<PlayerBody>())->AddCharge(false);
}

void TapInput::Start()
{
    StartCoroutine(RunCountdown().Get());
}

trx::Ref<trx::IEnumerator> TapInput::RunCountdown()
{
    RecoveryTimer* timer = NorvaEngine::FindObjectOfType<RecoveryTimer>();
    // One tick a frame, fed with that frame's time; the first false from Tick ends the loop and
    // reports the time as up.
    while (Required(timer)->Tick(NorvaEngine::Time::get_deltaTime()))
        co_yield nullptr;
    Required(NorvaEngine::FindObjectOfType<PlayerBody>())->TimeUp();
}

bool TapInput::NearCraft(NorvaEngine::Vector3 screenPoint)
{
    NorvaEngine::GameObject* holder = Required(NorvaEngine::GameObject::Find(trx::String::FromUtf8(L::kCameraObjectName)));
    NorvaEngine::Camera* camera = Required(NorvaEngine::GetComponent<NorvaEngine::Camera>(holder));
    const Vector3 point = camera->ScreenToWorldPoint(screenPoint);
    PlayerAnchor* anchor = Required(NorvaEngine::FindObjectOfType<PlayerAnchor>());
    // World units, not pixels: the screen point is converted first, so the reach does not depend
    // on the resolution. A distance of exactly 20 is already too far.
    return Vector3::Distance(point, anchor->get_transform()->get_position()) < 20.0f;
}

bool TapInput::TappedThisFrame()
{
    if (NorvaEngine::Input::GetMouseButtonDown(0) && NearCraft(NorvaEngine::Input::get_mousePosition()))
        return true;
    // The mouse follows the first finger only: a finger that comes down
    // while another holds a switch taps too.
    constexpr int32_t kBegan = 0;
    const int32_t touches = NorvaEngine::Input::get_touchCount();
    for (int32_t i = 0; i < touches; ++i)
    {
        const NorvaEngine::ScriptTouch touch = NorvaEngine::Input::GetTouch(i);
        if (touch.get_phase() == kBegan && NearCraft(Vector3{touch.position.x, touch.position.y, 0.0f}))
            return true;
    }
    // A desktop or a controller has no finger to tap with: the prompt key
    // is a tap, whatever else is held.
    return PromptKey::Pressed();
}

void TapInput::Update()
{
    // The drain comes before the tap, so a tap lands whole: from a charge of 0 the drain stays at
    // 0 and a tap of 10 leaves 10. The other way round, part of the tap would be gone in the same
    // frame.
    Required(Play::SceneOne<PlayerBody>())->DrainCharge();
    if (OptionFlags::roundFinished)
        NorvaEngine::Object::Destroy(get_gameObject());
    // One press a frame charges once, however many ways it arrived (a
    // switch key also holds a finger down on its switch).
    const bool tapped = TappedThisFrame();
    if (tapped)
        TapPlayer();
    // A mouse press too far from the craft to count as a tap still gets past this check and turns
    // the prompt below.
    if (!tapped && !NorvaEngine::Input::GetMouseButtonDown(0))
        return;
    const Euler o = LevelOrientation::levelRotation;
    // The prompt stands a quarter turn back from the level's rotation: a level z of 90 gives 0.
    get_transform()->set_eulerDegrees(Vector3{o.x, o.y, o.z - 90.0f});
}
} // namespace Game

TRX_DEFINE_CLASS(Game::TapInput)
