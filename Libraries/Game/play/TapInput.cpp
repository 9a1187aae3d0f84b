#include "Libraries/Game/play/TapInput.h"

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/course/CourseBehaviours.h"
#include "Libraries/Game/play/PlayHelpers.h"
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
    while (Required(timer)->Tick(NorvaEngine::Time::get_deltaTime()))
        co_yield nullptr;
    Required(NorvaEngine::FindObjectOfType<PlayerBody>())->TimeUp();
}

void TapInput::Update()
{
    Required(Play::SceneOne<PlayerBody>())->DrainCharge();
    if (OptionFlags::roundFinished)
        NorvaEngine::Object::Destroy(get_gameObject());
    if (!NorvaEngine::Input::GetMouseButtonDown(0))
        return;
    NorvaEngine::GameObject* holder = Required(NorvaEngine::GameObject::Find(trx::String::FromUtf8(L::kCameraObjectName)));
    NorvaEngine::Camera* camera = Required(NorvaEngine::GetComponent<NorvaEngine::Camera>(holder));
    const Vector3 point = camera->ScreenToWorldPoint(NorvaEngine::Input::get_mousePosition());
    PlayerAnchor* anchor = Required(NorvaEngine::FindObjectOfType<PlayerAnchor>());
    if (Vector3::Distance(point, anchor->get_transform()->get_position()) < 20.0f)
        TapPlayer();
    const Euler o = LevelOrientation::levelRotation;
    get_transform()->set_eulerDegrees(Vector3{o.x, o.y, o.z - 90.0f});
}
} // namespace Game

TRX_DEFINE_CLASS(Game::TapInput)
