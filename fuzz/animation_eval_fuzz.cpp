// Feeds arbitrary bytes to an Animator's whole evaluation: the first four
// bytes give the length of a clip's stored form, the rest is a controller's.
// Both are read and checked; when the controller's constant passes its
// checks, every clip it names becomes the read clip, and an Animator on a
// small hierarchy (a root, "Body" and "Body/Arm") binds it and runs its
// state-machine and write passes for ten frames.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/director/DirectorManager.h"
#include "Runtime/animation/playables/AnimatorControllerPlayable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "fuzz/FuzzEngine.h"
#include "fuzz/StoredObjectReads.h"

namespace
{
// More clips than this are not worth binding: the reads cap nothing else.
constexpr size_t kMaxClipReferences = 64;

template<class T>
T* Make()
{
    Object* object = Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateOnMainThread);
    return object != nullptr ? static_cast<T*>(object) : nullptr;
}

GameObject* Child(const char* name, GameObject& parent)
{
    GameObject* child = CreateGameObject(name, "Transform", nullptr);
    if (child != nullptr)
        child->GetTransform()->SetParent(parent.GetTransform());
    return child;
}

void Play(AnimatorController& controller)
{
    GameObject* root = CreateGameObject("Root", "Transform", nullptr);
    if (root == nullptr)
        return;
    GameObject* body = Child("Body", *root);
    if (body != nullptr)
        Child("Arm", *body);
    auto* animator = static_cast<Animator*>(AddComponent(*root, "Animator", nullptr));
    if (animator != nullptr)
    {
        animator->m_Controller = &controller;
        animator->AwakeAfterLoad(0);
        for (int frame = 0; frame < 10 && animator->IsBound(); ++frame)
        {
            PlayRecord* record = animator->GetCurrentRecord();
            AnimatorControllerPlayable* playable = animator->GetControllerPlayable();
            if (record == nullptr || playable == nullptr)
                break;
            record->frame.previousTime = record->frame.time;
            record->frame.time += 0.25;
            dynamic_array<PhaseEntry> batch(kMemTempAlloc);
            batch.push_back(PhaseEntry{record, animator, 0, playable, 0});
            Animator::RunPasses(batch, true, true, true);
        }
    }
    DestroyObjectChecked(root);
    // The Director lets go of the released play record at its next phase.
    GetDirectorManager().ProcessPhase(3);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(true);
    if (GetDirectorManagerPtr() == nullptr)
        CreateDirectorManager();
    if (GetJobSystem() == nullptr)
        CreateJobSystem();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t clipSize = 0;
    if (size < sizeof(clipSize))
        return 0;
    std::memcpy(&clipSize, data, sizeof(clipSize));
    data += sizeof(clipSize);
    size -= sizeof(clipSize);
    if (clipSize > size)
        clipSize = uint32_t(size);
    std::vector<uint8_t> clipBytes(data, data + clipSize);
    std::vector<uint8_t> controllerBytes(data + clipSize, data + size);
    if (clipBytes.empty() || controllerBytes.empty())
        return 0;

    AnimationClip* clip = Make<AnimationClip>();
    AnimatorController* controller = Make<AnimatorController>();
    if (clip != nullptr && controller != nullptr)
    {
        fuzz::ReadStoredObject<BinaryReadTransfer>(*clip, clipBytes);
        clip->AwakeAfterLoad(3);
        fuzz::ReadStoredObject<BinaryReadTransfer>(*controller, controllerBytes);
        if (controller->m_AnimationClips.size() <= kMaxClipReferences)
        {
            for (PPtr<AnimationClip>& reference : controller->m_AnimationClips)
                reference = clip;
            controller->AwakeAfterLoad(3);
            if (controller->GetControllerConstant(1) != nullptr)
                Play(*controller);
        }
    }
    DestroyObject(controller);
    DestroyObject(clip);
    return 0;
}
