// Animators per frame: 1, 10, 100 and 1000 Animators with 1 or 3 layers,
// each layer a state machine of 4 states (one a 1D blend tree of 3 clips),
// every clip 30 position curves of 9 keys on 30 child transforms. A frame
// is what the player runs for them: the records advanced, the Director's
// phase 3 (the graph walks that step the state machines, then the
// state-machine pass, whose evaluations run on the job system) and phase 4
// (the write pass). Beside it in the same run, as many legacy Animation
// components play one clip of the same 30 curves on their own hierarchies;
// vs_legacy is the Animators' time per animated value over the legacy
// component's (goal: at most 1.0). The workers counter is the job system's:
// run under taskset with 2, 3 and 5 processors for 1, 2 and 4 workers
// (goal: 4 workers at least 2.5 times 1 worker at 1000 Animators; 100
// three-layer Animators within 4 ms on one core). Each case prints a
// pose_crc line: the CRC-32 of every animated child's local position after
// the first 60 frames, the same whatever the worker count and however the
// frame is split into jobs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "bench/AnimatorBenchSupport.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/director/DirectorManager.h"
#include "Runtime/animation/legacy/Animation.h"
#include "Runtime/animation/playables/AnimatorControllerPlayable.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/Checksum.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tools/content/ContentAnimationClip.h"
#include "Tools/content/ContentAnimatorController.h"

namespace
{
constexpr int kCurves = 30;
constexpr float kFrame = 1.0f / 60.0f;

AnimationClip* MakeClip(const char* name, float offset, bool legacy)
{
    auto* clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateOnMainThread));
    clip->SetName(name);
    clip->m_Legacy = legacy;
    clip->m_SampleRate = 30.0f;
    clip->m_WrapMode = kWrapLoop;
    for (int c = 0; c < kCurves; ++c)
    {
        AnimationClip::Vector3Curve position;
        position.path = "Node" + std::to_string(c);
        for (int k = 0; k <= 8; ++k)
            position.curve.AddKey(KeyframeTpl<Vector3f>(float(k) * 0.25f, Vector3f(offset + float(k + c), float(k % 3), 0.5f * float(k))));
        position.curve.SetLinear();
        clip->m_PositionCurves.push_back(position);
    }
    if (!legacy)
    {
        std::string field, error;
        if (!AuthorAnimationClip(*clip, field, error))
            std::abort();
    }
    return clip;
}

std::string LayerDescription(int layer)
{
    const std::string name = layer == 0 ? "Base Layer" : "Layer " + std::to_string(layer);
    return R"({"name": ")" + name + R"(", "states": [
        {"name": "Idle", "clip": "A", "loop": true, "transitions": [{"to": "Move", "duration": 0.2, "conditions": [{"parameter": "Go", "mode": 1}]}]},
        {"name": "Move", "loop": true, "blendTree": {"parameter": "Speed", "children": [{"clip": "A", "threshold": 0}, {"clip": "B", "threshold": 0.5},
            {"clip": "C", "threshold": 1}]}},
        {"name": "Rest", "clip": "B", "loop": true},
        {"name": "Turn", "clip": "C", "loop": true}]})";
}

AnimatorController* MakeController(int layers, const std::vector<AnimationClip*>& clips)
{
    std::string description = R"({"parameters": [{"name": "Go", "type": "bool", "default": true}, {"name": "Speed", "type": "float", "default": 0.3}], "layers": [)";
    for (int l = 0; l < layers; ++l)
        description += (l > 0 ? "," : "") + LayerDescription(l);
    description += "]}";
    rapidjson::Document document;
    document.Parse(description.c_str());
    auto find = [&clips](const std::string& name) -> Object* {
        for (AnimationClip* clip : clips)
            if (name == clip->GetName())
                return clip;
        return nullptr;
    };
    auto* controller = static_cast<AnimatorController*>(Object::Produce(TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateOnMainThread));
    controller->SetName("Bench");
    std::string field, error;
    if (document.HasParseError() || !AuthorAnimatorController(*controller, document, find, field, error))
        std::abort();
    controller->AwakeAfterLoad(0);
    return controller;
}

GameObject* MakeHierarchy()
{
    GameObject* root = CreateGameObject("Root", "Transform", nullptr);
    for (int c = 0; c < kCurves; ++c)
    {
        GameObject* child = CreateGameObject(("Node" + std::to_string(c)).c_str(), "Transform", nullptr);
        child->GetTransform()->SetParent(root->GetTransform(), false);
    }
    return root;
}

// The local positions of the animated children, in creation order.
uint32_t PoseCrc(const std::vector<Animator*>& animators)
{
    uint32_t crc = CrcInit();
    for (Animator* animator : animators)
    {
        Transform* root = animator->GetGameObject().GetTransform();
        for (size_t c = 0; c < root->GetChildrenCount(); ++c)
        {
            const Vector3f p = root->GetChild(c).GetLocalPosition();
            crc = CrcUpdate(crc, &p, sizeof(p));
        }
    }
    return CrcFinalize(crc);
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Animators(benchmark::State& state)
{
    const int count = int(state.range(0));
    const int layers = int(state.range(1));
    std::vector<AnimationClip*> clips = {MakeClip("A", 0.0f, false), MakeClip("B", 3.0f, false), MakeClip("C", 6.0f, false)};
    AnimatorController* controller = MakeController(layers, clips);
    AnimationClip* legacyClip = MakeClip("Legacy", 0.0f, true);

    std::vector<GameObject*> roots;
    std::vector<Animator*> animators;
    std::vector<Animation*> legacy;
    for (int i = 0; i < count; ++i)
    {
        GameObject* root = MakeHierarchy();
        roots.push_back(root);
        auto* animator = static_cast<Animator*>(AddComponent(*root, "Animator", nullptr));
        animator->m_Controller = controller;
        animator->AwakeAfterLoad(0);
        if (!animator->IsBound() || animator->GetCurrentRecord() == nullptr)
            std::abort();
        animators.push_back(animator);

        GameObject* legacyRoot = MakeHierarchy();
        roots.push_back(legacyRoot);
        auto* animation = static_cast<Animation*>(AddComponent(*legacyRoot, "Animation", nullptr));
        animation->m_PlayAutomatically = false;
        animation->m_Animations.push_back(PPtr<AnimationClip>(legacyClip));
        animation->BuildStates();
        for (AnimationState* s : animation->GetStates())
        {
            s->SetEnabled(true);
            s->weight = 1.0f;
            s->lastGlobalTime = 0.0;
        }
        legacy.push_back(animation);
    }
    // The first phase takes the records in; the walks then run where the
    // player runs them (on workers for graphs that allow it).
    DirectorManager& director = GetDirectorManager();
    director.ProcessPhase(3);
    director.ProcessPhase(4);
    constexpr int kCheckedFrames = 60;
    for (int frame = 0; frame < kCheckedFrames; ++frame)
        RunAnimatorFrame(director, kFrame);
    const uint32_t crc = PoseCrc(animators);
    // Told once for each case: the library runs a case more than once.
    static std::set<std::pair<int, int>> told;
    if (told.insert({count, layers}).second)
        std::printf("pose_crc %d Animators of %d layers: %08x\n", count, layers, crc);
    double time = 0.0;
    double animatorSeconds = 0.0, legacySeconds = 0.0;
    for (auto _ : state)
    {
        time += kFrame;
        const auto start = std::chrono::steady_clock::now();
        RunAnimatorFrame(director, kFrame);
        const double frame = Seconds(start);
        animatorSeconds += frame;

        const auto legacyStart = std::chrono::steady_clock::now();
        for (Animation* animation : legacy)
            animation->UpdateAnimation(time);
        legacySeconds += Seconds(legacyStart);
        state.SetIterationTime(frame);
    }
    const double frames = double(state.iterations());
    state.counters["ms_per_frame"] = animatorSeconds * 1000.0 / frames;
    state.counters["legacy_ms_per_frame"] = legacySeconds * 1000.0 / frames;
    // Per animated value: every layer of an Animator writes the same 30 values.
    state.counters["vs_legacy"] = legacySeconds > 0.0 ? animatorSeconds / legacySeconds : 0.0;
    state.counters["workers"] = double(GetJobWorkerCount());
    state.counters["walks_in_jobs"] = double(director.GetJobEntries(3).size());
    for (GameObject* root : roots)
        DestroyObjectChecked(root);
    GetDirectorManager().ProcessPhase(3);
    DestroyObjectChecked(controller);
    for (AnimationClip* clip : clips)
        DestroyObjectChecked(clip);
    DestroyObjectChecked(legacyClip);
}
BENCHMARK(BM_Animators)
    ->ArgsProduct({{1, 10, 100, 1000}, {1, 3}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    InitializeEngineTypesForTests();
    if (GetDirectorManagerPtr() == nullptr)
        CreateDirectorManager();
    CreateJobSystem();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyJobSystem();
    CleanupEngineTypesForTests();
    RunCleanupEntries();
    return 0;
}
