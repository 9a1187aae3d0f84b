// Legacy animation per frame: 100 Animation components, each with 1, 4, 32
// or 33 enabled states whose clips drive the local positions of the same 20
// child transforms (20 bound curves), updated and sampled as the player loop
// does. The peer in the same run is a plain loop over the same curves that
// blends them with the same weights and writes the same Transform setters;
// the counter vs_plain is the component's time over the loop's (goal: the
// masked pass, up to 32 states, within 1.5 times the loop). 33 states take
// the general pass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/legacy/Animation.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Runtime/player/objects/GameObjectUtility.h"

namespace
{
// These two sizes fix the work per frame: 100 components times 20 curves is 2000 transform writes,
// and the number of curve evaluations is that times the number of states.
constexpr int kComponents = 100;
constexpr int kCurves = 20;
constexpr float kFrame = 1.0f / 60.0f;

// Holds raw pointers and has no destructor, so every scene from MakeScene has to go through
// DestroyScene. The outer index of children is the component and the inner one the curve, which is
// also the number in the node's name.
struct Scene
{
    std::vector<AnimationClip*> clips;
    std::vector<GameObject*> roots;
    std::vector<Animation*> animations;
    std::vector<std::vector<Transform*>> children;
};

// Nine keys, 0.25 s apart, span 0 to 2 s, the range the plain loop wraps over; changing the
// spacing or the count means changing that range too. The offset moves x only: with offset 3, the
// key at 1 s (k = 4) is (7, 1, 2).
AnimationCurveTpl<Vector3f> Ramp(float offset)
{
    AnimationCurveTpl<Vector3f> curve;
    for (int k = 0; k <= 8; ++k)
        curve.AddKey(KeyframeTpl<Vector3f>(float(k) * 0.25f, Vector3f(offset + float(k), float(k % 3), 0.5f * float(k))));
    curve.SetLinear();
    return curve;
}

Scene MakeScene(int states)
{
    Scene scene;
    for (int s = 0; s < states; ++s)
    {
        auto* clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateOnMainThread));
        clip->SetName(("Clip" + std::to_string(s)).c_str());
        clip->m_Legacy = true;
        clip->m_WrapMode = kWrapLoop;
        for (int c = 0; c < kCurves; ++c)
        {
            AnimationClip::Vector3Curve position;
            // The path has to match the name given to the child below, since that is how a curve
            // names its target.
            position.path = "Node" + std::to_string(c);
            position.curve = Ramp(float(s + c));
            clip->m_PositionCurves.push_back(position);
        }
        scene.clips.push_back(clip);
    }
    for (int i = 0; i < kComponents; ++i)
    {
        GameObject* root = CreateGameObject("Root", "Transform", nullptr);
        std::vector<Transform*> nodes;
        for (int c = 0; c < kCurves; ++c)
        {
            GameObject* child = CreateGameObject(("Node" + std::to_string(c)).c_str(), "Transform", nullptr);
            child->GetTransform()->SetParent(root->GetTransform(), false);
            nodes.push_back(child->GetTransform());
        }
        auto* animation = static_cast<Animation*>(AddComponent(*root, "Animation", nullptr));
        // The states are enabled by hand further down, so that exactly the requested number plays
        // from the first update.
        animation->m_PlayAutomatically = false;
        for (AnimationClip* clip : scene.clips)
            animation->m_Animations.push_back(PPtr<AnimationClip>(clip));
        animation->BuildStates();
        for (AnimationState* state : animation->GetStates())
        {
            // Every state gets the same weight, which is why the plain loop can use 1 / states.
            // The last time of 0 matches the benchmark's clock, which also starts at 0.
            state->SetEnabled(true);
            state->weight = 1.0f;
            state->lastGlobalTime = 0.0;
        }
        scene.roots.push_back(root);
        scene.animations.push_back(animation);
        scene.children.push_back(nodes);
    }
    return scene;
}

// The components go first, as their animation lists refer to the clips.
void DestroyScene(Scene& scene)
{
    for (GameObject* root : scene.roots)
        DestroyObjectChecked(root);
    for (AnimationClip* clip : scene.clips)
        DestroyObjectChecked(clip);
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LegacySampling(benchmark::State& state)
{
    const int states = int(state.range(0));
    Scene scene = MakeScene(states);
    // Flattened clip by clip, so state s and node c sit at s * kCurves + c: state 2, node 5 is
    // entry 45. The pointers reach into the clips' own curve arrays, which must not change until
    // the loop is over.
    std::vector<const AnimationCurveTpl<Vector3f>*> curves;
    for (AnimationClip* clip : scene.clips)
        for (const AnimationClip::Vector3Curve& c : clip->m_PositionCurves)
            curves.push_back(&c.curve);
    double time = 0.0;
    float plainTime = 0.0f;
    // One frame to bind every component before the timing starts.
    for (Animation* animation : scene.animations)
        animation->UpdateAnimation(time);
    double engineSeconds = 0.0, plainSeconds = 0.0;
    float sink = 0.0f;
    for (auto _ : state)
    {
        time += kFrame;
        const auto engineStart = std::chrono::steady_clock::now();
        for (Animation* animation : scene.animations)
            animation->UpdateAnimation(time);
        const double engine = Seconds(engineStart);
        engineSeconds += engine;

        // The same curves, weights and setters without the component.
        const auto plainStart = std::chrono::steady_clock::now();
        plainTime += kFrame;
        // Both clocks start at 0 and advance once per iteration, before sampling. The range is
        // that of Ramp's keys, so 2.5 s becomes 0.5 s.
        const float t = WrapTime(0.0f, 2.0f, kWrapLoop, plainTime);
        const float weight = 1.0f / float(states);
        for (int i = 0; i < kComponents; ++i)
        {
            for (int c = 0; c < kCurves; ++c)
            {
                Vector3f value(0, 0, 0);
                // With 4 states each curve counts for 0.25; at time 0, node 0 gets x = (0 + 1 + 2
                // + 3) * 0.25 = 1.5.
                for (int s = 0; s < states; ++s)
                    value = value + curves[size_t(s * kCurves + c)]->Evaluate(t) * weight;
                scene.children[size_t(i)][size_t(c)]->SetLocalPositionWithoutNotification(value);
            }
            // The setter above does not notify, so the change is marked in a second pass, once all
            // of the root's children have their positions.
            for (int c = 0; c < kCurves; ++c)
                scene.children[size_t(i)][size_t(c)]->MarkHierarchyChanged(1);
        }
        plainSeconds += Seconds(plainStart);
        sink += scene.children[0][0]->GetLocalPosition().x;
        // Only the component's time is reported as the iteration's; the peer's shows up in the
        // counters alone.
        state.SetIterationTime(engine);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["ms_per_frame"] = engineSeconds * 1000.0 / double(state.iterations());
    state.counters["plain_ms_per_frame"] = plainSeconds * 1000.0 / double(state.iterations());
    state.counters["vs_plain"] = plainSeconds > 0.0 ? engineSeconds / plainSeconds : 0.0;
    // The components are set up alike, so the first one tells which pass was taken.
    state.counters["masked"] = scene.animations[0]->LastSampleWasMasked() ? 1.0 : 0.0;
    DestroyScene(scene);
}
// 32 and 33 sit either side of the masked pass's limit. Manual time is required for the loop's
// SetIterationTime to take effect.
BENCHMARK(BM_LegacySampling)->Arg(1)->Arg(4)->Arg(32)->Arg(33)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // The start-up comes before any benchmark runs, since MakeScene produces engine objects on
    // this thread; the clean-up after the runs goes in reverse order.
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    // The classes' start-up too: components and their message handlers.
    InitializeEngineTypesForTests();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CleanupEngineTypesForTests();
    RunCleanupEntries();
    return 0;
}
