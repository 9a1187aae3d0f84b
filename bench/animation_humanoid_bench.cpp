// Humanoid Animators as the player runs them: 100 Animators on the
// synthetic 24-bone humanoid of the animation tests, its avatar reached
// through the avatar source the Animator asks, each playing a 1D blend of
// two walk clips whose root, four goals and body and finger muscles move
// every frame, with root motion applied. A frame is the player's: the
// records advanced, the Director's phase 3 (the state machines, the clip
// evaluations with their root motion and feet, the mixer's two weighted
// human poses, then the avatar steps: retargeting, feet stabilisation, IK
// towards the goals and the limb twist, on the job system) and phase 4 (the
// write pass onto the bones). Cases: the state's IK on feet off and on, the
// state mirrored or not. The peer in the same run is a plain loop over 100
// more humanoid hierarchies doing the same bone math on the calling thread:
// both clips sampled at the same time, their human poses (mirrored when the
// state is) blended with the blend tree's weights, then retargeting, the
// goals and the write of the skeleton pose onto the bones, each through the
// evaluation core's own step functions; it has no state machine, graph,
// bindings, jobs or root motion. vs_plain is the Animators' frame over the
// loop's (goal: at most 1.5). The engine allocations are counted over the
// timed frames (zero in a steady state); pose_crc is a checksum of the
// Animators' bones after the last frame, which a change of the path must
// leave as it is.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "bench/AnimatorBenchSupport.h"
#include "bench/CountingAllocator.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/director/DirectorManager.h"
#include "Runtime/animation/vantim/AvatarRecords.h"
#include "Runtime/animation/vantim/AvatarSteps.h"
#include "Runtime/animation/vantim/ClipSampling.h"
#include "Runtime/animation/vantim/EvaluationRecords.h"
#include "Runtime/animation/vantim/HumanPose.h"
#include "Runtime/animation/vantim/MuscleClipAttributes.h"
#include "Runtime/animation/vantim/RootMotion.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/Checksum.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Tests/Runtime/animation/AvatarTestSupport.h"
#include "Tools/content/ContentAnimationClip.h"
#include "Tools/content/ContentAnimatorController.h"

namespace
{
constexpr int kAvatars = 100;
constexpr float kFrame = 1.0f / 60.0f;
constexpr InstanceID kAvatarID = 0x7F000021;
// The curve slots: root position and rotation, then the four goals'
// positions and rotations, then the body and finger muscles.
constexpr int kRootSlot = 7;
constexpr int kGoalSlot = 14;
constexpr int kMuscleSlot = 42;
constexpr int kMuscleSlotEnd = kMuscleSlot + vantim::kHumanDoFCount + 2 * vantim::kHandDoFCount;

template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateOnMainThread));
}

// A looping curve of 9 keys over one second: offset + amplitude * sin.
AnimationCurve Wave(float offset, float amplitude, float phase)
{
    AnimationCurve curve;
    for (int k = 0; k <= 8; ++k)
    {
        const float t = float(k) / 8.0f;
        curve.AddKey(KeyframeTpl<float>(t, offset + amplitude * std::sin(6.2831853f * t + phase)));
    }
    curve.SetLinear();
    return curve;
}

void AddCurve(AnimationClip& clip, int slot, const AnimationCurve& curve)
{
    AnimationClip::FloatCurve c;
    c.attribute = vantim::GetMuscleClipAttributeName(slot);
    c.classID = 95;
    c.curve = curve;
    clip.m_FloatCurves.push_back(c);
}

// A walk: the body root one unit up, swaying and moving forward by stride a
// second; the feet stepping near the ground and the hands swinging (their
// rotations held at rest), every muscle moving.
AnimationClip* WalkClip(const char* name, float stride, float phase)
{
    auto* clip = Produce<AnimationClip>();
    clip->SetName(name);
    clip->m_Legacy = false;
    clip->m_SampleRate = 30.0f;
    AddCurve(*clip, kRootSlot, Wave(0.0f, 0.1f, phase));
    AddCurve(*clip, kRootSlot + 1, Wave(1.0f, 0.05f, phase));
    AnimationCurve forward;
    forward.AddKey(KeyframeTpl<float>(0.0f, 0.0f));
    forward.AddKey(KeyframeTpl<float>(1.0f, stride));
    forward.SetLinear();
    AddCurve(*clip, kRootSlot + 2, forward);
    AddCurve(*clip, kRootSlot + 6, Wave(1.0f, 0.0f, 0.0f));
    for (int goal = 0; goal < vantim::kHumanGoalCount; ++goal)
    {
        const int slot = kGoalSlot + 7 * goal;
        const float side = goal % 2 == 0 ? -0.15f : 0.15f;
        AddCurve(*clip, slot, Wave(side, 0.02f, phase + float(goal)));
        AddCurve(*clip, slot + 1, Wave(goal < 2 ? 0.1f : 1.0f, 0.05f, phase + float(goal)));
        AddCurve(*clip, slot + 2, Wave(0.0f, 0.3f, phase + float(goal % 2) * 3.14159f));
        AddCurve(*clip, slot + 6, Wave(1.0f, 0.0f, 0.0f));
    }
    for (int slot = kMuscleSlot; slot < kMuscleSlotEnd; ++slot)
        AddCurve(*clip, slot, Wave(0.0f, 0.4f, phase + 0.21f * float(slot)));
    std::string field, error;
    if (!AuthorAnimationClip(*clip, field, error))
        std::abort();
    return clip;
}

AnimatorController* Controller(const std::vector<AnimationClip*>& clips, bool ikOnFeet, bool mirror)
{
    const char* description = R"({"parameters": [{"name": "Speed", "type": "float", "default": 0.4}], "layers": [
        {"name": "Base Layer", "states": [{"name": "Walk", "loop": true,
            "blendTree": {"parameter": "Speed", "children": [{"clip": "Walk", "threshold": 0}, {"clip": "Stride", "threshold": 1}]}}]}]})";
    rapidjson::Document document;
    document.Parse(description);
    auto find = [&clips](const std::string& name) -> Object* {
        for (AnimationClip* clip : clips)
            if (name == clip->GetName())
                return clip;
        return nullptr;
    };
    auto* controller = Produce<AnimatorController>();
    controller->SetName("Humanoid");
    std::string field, error;
    if (document.HasParseError() || !AuthorAnimatorController(*controller, document, find, field, error))
        std::abort();
    vantim::StateConstant& walk = *controller->CreateControllerConstant()->m_StateMachineArray[0]->m_StateConstantArray[0];
    walk.m_IKOnFeet = ikOnFeet;
    walk.m_Mirror = mirror;
    controller->AwakeAfterLoad(0);
    return controller;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The peer's avatar: its bones, the avatar records the steps read and write,
// and per clip a cursor, a sample buffer and the clip's human pose.
struct PlainAvatar
{
    PlainAvatar(const vantim::AvatarConstant& avatar, const std::vector<const vantim::ClipMuscleConstant*>& clips)
        : frame(vantim::CreateAvatarFrameState(avatar, allocator)),
          input(vantim::CreateAvatarStepInput(avatar, allocator)),
          scratch(vantim::CreateHumanRetargetScratch(avatar, allocator)),
          buffers(vantim::CreateAvatarEvaluationBuffers(avatar, false, allocator))
    {
        void* record = allocator.Allocate(sizeof(vantim::RootMotionRecord), alignof(vantim::RootMotionRecord));
        buffers->rootMotion = new (record) vantim::RootMotionRecord();
        vantim::ResetRootMotionRecord(*buffers->rootMotion);
        input->deltaTime = kFrame;
        buffers->rootMotion->deltaTime = kFrame;
        for (const vantim::ClipMuscleConstant* clip : clips)
        {
            cursors.push_back(vantim::CreateStreamedClipCursor(*clip->m_Clip, uint32_t(vantim::GetClipCurveCount(*clip)), allocator));
            samples.push_back(vantim::CreateClipSampleBuffer(*clip, allocator));
        }
        poses.resize(clips.size());
    }
    ~PlainAvatar()
    {
        for (size_t i = 0; i < cursors.size(); ++i)
        {
            vantim::DestroyClipSampleBuffer(samples[i], allocator);
            vantim::DestroyStreamedClipCursor(cursors[i], allocator);
        }
        vantim::DestroyAvatarEvaluationBuffers(buffers, allocator);
        vantim::DestroyHumanRetargetScratch(scratch, allocator);
        vantim::DestroyAvatarStepInput(input, allocator);
        vantim::DestroyAvatarFrameState(frame, allocator);
    }
    PlainAvatar(const PlainAvatar&) = delete;
    PlainAvatar& operator=(const PlainAvatar&) = delete;

    vantim::memory::VantimAllocator allocator{kMemAnimation};
    vantim::AvatarFrameState* frame;
    vantim::AvatarStepInput* input;
    vantim::HumanRetargetScratch* scratch;
    vantim::AvatarEvaluationBuffers* buffers;
    std::vector<vantim::StreamedClipCursor*> cursors;
    std::vector<vantim::ClipSampleBuffer*> samples;
    std::vector<vantim::HumanPose> poses;
    std::vector<Transform*> bones;
};

// One frame of the peer's bone math for one avatar at clip time t.
void PlainAvatarFrame(const vantim::AvatarConstant& avatar, const std::vector<const vantim::ClipMuscleConstant*>& clips, const float* weights,
                      bool ikOnFeet, bool mirror, float t, PlainAvatar& plain)
{
    vantim::HumanPose& blend = *plain.buffers->humanPose;
    vantim::ZeroHumanPose(blend);
    for (size_t i = 0; i < clips.size(); ++i)
    {
        vantim::SampleMuscleClip(*clips[i], t, *plain.cursors[i], *plain.samples[i]);
        vantim::HumanPose& pose = plain.poses[i];
        vantim::InitHumanPose(pose);
        vantim::HumanPoseFromValues(*clips[i], plain.samples[i]->values, plain.samples[i]->count, pose);
        if (mirror)
            vantim::MirrorHumanPose(pose);
        vantim::AccumulateHumanPose(blend, pose, weights[i]);
    }
    vantim::FinishHumanPoseBlend(blend, 1.0f);
    plain.input->feetIK = ikOnFeet ? 1 : 0;
    vantim::SolveHumanPoseToRig(avatar, *plain.input, *plain.buffers, *plain.frame, *plain.scratch, true);
    vantim::ApplyHumanGoals(avatar, *plain.input, *plain.buffers, *plain.frame, *plain.scratch, true);
    vantim::WriteHumanRigToAvatarPose(avatar, *plain.input, *plain.buffers, *plain.frame, *plain.scratch);
    // Node 0 is the avatar itself, as the Animator's write leaves it.
    const vantim::SkeletonPose& skeleton = *plain.buffers->skeletonPose;
    for (size_t node = 1; node < plain.bones.size() && node < skeleton.m_X.count; ++node)
    {
        const vantim::xform& x = skeleton.m_X[node];
        plain.bones[node]->SetLocalPositionWithoutNotification(Vector3f(x.t.x, x.t.y, x.t.z));
        plain.bones[node]->SetLocalRotationWithoutNotification(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w));
    }
}

void BM_HumanoidAnimators(benchmark::State& state)
{
    const bool ikOnFeet = state.range(0) != 0;
    const bool mirror = state.range(1) != 0;
    HumanoidRig rig;
    TestAvatarSource source;
    source.Add(kAvatarID, rig.constant, "Humanoid");
    std::vector<AnimationClip*> clips = {WalkClip("Walk", 1.2f, 0.0f), WalkClip("Stride", 2.0f, 0.5f)};
    AnimatorController* controller = Controller(clips, ikOnFeet, mirror);

    std::vector<GameObject*> walkers;
    std::vector<Transform*> nodes;
    for (int i = 0; i < kAvatars; ++i)
    {
        GameObject* walker = CreateGameObject("Walker", "Transform", nullptr);
        walkers.push_back(walker);
        AddHumanoidNodes(rig.humanoid, *walker->GetTransform(), nodes, [](GameObject* object) { return object; });
        auto* animator = static_cast<Animator*>(AddComponent(*walker, "Animator", nullptr));
        animator->m_Controller = controller;
        animator->m_Avatar.instanceID = kAvatarID;
        animator->m_ApplyRootMotion = true;
        animator->AwakeAfterLoad(0);
        if (!animator->IsBound() || !animator->IsHumanAvatar())
            std::abort();
    }
    // The peer's avatars, on hierarchies of their own.
    const std::vector<const vantim::ClipMuscleConstant*> clipConstants = {clips[0]->GetMuscleClipConstant(), clips[1]->GetMuscleClipConstant()};
    // The blend tree's weights at Speed 0.4 between thresholds 0 and 1.
    const float weights[2] = {0.6f, 0.4f};
    std::vector<GameObject*> plainWalkers;
    std::vector<std::unique_ptr<PlainAvatar>> plain;
    for (int i = 0; i < kAvatars; ++i)
    {
        GameObject* walker = CreateGameObject("PlainWalker", "Transform", nullptr);
        plainWalkers.push_back(walker);
        plain.push_back(std::make_unique<PlainAvatar>(*rig.constant, clipConstants));
        AddHumanoidNodes(rig.humanoid, *walker->GetTransform(), plain.back()->bones, [](GameObject* object) { return object; });
    }
    float plainTime = 0.0f;
    auto plainFrame = [&] {
        plainTime += kFrame;
        const float t = plainTime - std::floor(plainTime);
        for (std::unique_ptr<PlainAvatar>& avatar : plain)
            PlainAvatarFrame(*rig.constant, clipConstants, weights, ikOnFeet, mirror, t, *avatar);
    };
    DirectorManager& director = GetDirectorManager();
    // The first phase takes the records in; thirty frames settle the buffers
    // and give every worker its first jobs.
    director.ProcessPhase(3);
    director.ProcessPhase(4);
    for (int warm = 0; warm < 30; ++warm)
    {
        RunAnimatorFrame(director, kFrame);
        plainFrame();
    }
    double seconds = 0.0;
    double plainSeconds = 0.0;
    // Only the Animators' frames are counted; the peer's are left out.
    long allocations = 0;
    BeginCounting();
    for (auto _ : state)
    {
        const long allocationsBefore = CountingAllocator::s_Allocations.load();
        const auto start = std::chrono::steady_clock::now();
        RunAnimatorFrame(director, kFrame);
        const double frameSeconds = Seconds(start);
        allocations += CountingAllocator::s_Allocations.load() - allocationsBefore;
        seconds += frameSeconds;
        state.SetIterationTime(frameSeconds);
        const auto plainStart = std::chrono::steady_clock::now();
        plainFrame();
        plainSeconds += Seconds(plainStart);
    }
    EndCounting();
    const double frames = double(state.iterations());
    uint32_t crc = CrcInit();
    for (const Transform* node : nodes)
    {
        const Vector3f position = node->GetLocalPosition();
        const Quaternionf rotation = node->GetLocalRotation();
        crc = CrcUpdate(crc, &position, sizeof(position));
        crc = CrcUpdate(crc, &rotation, sizeof(rotation));
    }
    state.counters["pose_crc"] = double(CrcFinalize(crc));
    benchmark::DoNotOptimize(plain[0]->bones[size_t(TestHumanoid::NodeOf(vantim::kLeftLowerLeg))]->GetLocalRotation().x);
    state.counters["us_per_avatar"] = seconds * 1e6 / (frames * kAvatars);
    state.counters["plain_us_per_avatar"] = plainSeconds * 1e6 / (frames * kAvatars);
    state.counters["vs_plain"] = plainSeconds > 0.0 ? seconds / plainSeconds : 0.0;
    state.counters["allocations_per_frame"] = double(allocations) / frames;
    state.counters["workers"] = double(GetJobWorkerCount());
    for (GameObject* walker : walkers)
        DestroyObjectChecked(walker);
    plain.clear();
    for (GameObject* walker : plainWalkers)
        DestroyObjectChecked(walker);
    director.ProcessPhase(3);
    DestroyObjectChecked(controller);
    for (AnimationClip* clip : clips)
        DestroyObjectChecked(clip);
}
BENCHMARK(BM_HumanoidAnimators)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"ik_on_feet", "mirror"})->UseManualTime()->Unit(benchmark::kMicrosecond);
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
