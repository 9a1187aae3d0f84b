// The humanoid passes per avatar on the synthetic 24-bone humanoid of the
// animation tests, 100 avatars a frame with poses that change every frame:
// retargeting (muscles to rotations, body placement), IK towards four goals
// followed by the limb twist, and the pose operations a mixer and a layer
// run (zero, two weighted inputs, finish, mirror, override, additive). No
// peer exists: the figures are microseconds per avatar, with the engine
// allocations counted over the timed frames (zero in a steady state).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/CountingAllocator.h"
#include "Runtime/animation/vantim/HumanPose.h"
#include "Runtime/animation/vantim/HumanSolvers.h"
#include "Runtime/animation/vantim/ValueArrayOperations.h"
#include "Runtime/animation/vantim/VantimMath.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Tests/Runtime/animation/HumanoidTestSupport.h"

namespace
{
using namespace vantim;

constexpr int kAvatars = 100;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Avatar
{
    TestHumanoid humanoid;
    HumanPose pose;
    HumanPose work;
    HumanPose other;
    SkeletonPose& local;
    SkeletonPose& global;
    SkeletonPose& scratch;

    Avatar() : local(humanoid.NewPose()), global(humanoid.NewPose()), scratch(humanoid.NewPose())
    {
        InitHumanPose(pose);
        InitHumanPose(work);
        InitHumanPose(other);
    }
};

// A walking-like pose at time t, different for every avatar.
void FillPose(HumanPose& pose, float t, int avatar)
{
    const float phase = t * 6.0f + float(avatar) * 0.37f;
    for (int32_t i = 0; i < kHumanDoFCount; ++i)
        pose.m_DoFArray[i] = 0.4f * std::sin(phase + 0.21f * float(i));
    for (int32_t i = 0; i < kHandDoFCount; ++i)
        pose.m_LeftHandPose.m_DoFArray[i] = pose.m_RightHandPose.m_DoFArray[i] = 0.3f * std::cos(phase + 0.1f * float(i));
    pose.m_RootX.t = {0.1f * std::sin(phase), 1.0f, t, 0.0f};
    pose.m_RootX.q = NormalizeQuaternion({0.0f, 0.1f * std::sin(phase), 0.0f, 1.0f});
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
    {
        pose.m_GoalArray[g].m_X.t = {g % 2 == 0 ? -0.15f : 0.15f, g < 2 ? 0.1f + 0.05f * std::sin(phase + g) : 1.0f, t + 0.1f * std::cos(phase), 0.0f};
        pose.m_GoalArray[g].m_X.q = NormalizeQuaternion({0.1f * std::sin(phase + g), 0.2f, 0.0f, 1.0f});
    }
}

enum Pass
{
    kRetarget,
    kIKAndTwist,
    kPoseOperations,
};

void BM_Humanoid(benchmark::State& state)
{
    const Pass pass = Pass(state.range(0));
    std::vector<std::unique_ptr<Avatar>> avatars;
    for (int i = 0; i < kAvatars; ++i)
        avatars.push_back(std::make_unique<Avatar>());
    const HumanPoseMask full = FullHumanPoseMask();
    HumanPoseMask upper = full;
    upper.word0 &= ~0x3FFu;
    float t = 0.0f;
    auto frame = [&](bool timed, double& seconds) {
        t += 1.0f / 60.0f;
        for (int i = 0; i < kAvatars; ++i)
        {
            Avatar& a = *avatars[size_t(i)];
            FillPose(a.pose, t, i);
            FillPose(a.other, t + 0.5f, i);
            if (pass == kIKAndTwist)
            {
                HumanoidEvaluationSteps::Retarget(a.humanoid.Human(), a.pose, nullptr, IdentityXform(), a.work, a.local, a.global);
                for (int32_t g = 0; g < kHumanGoalCount; ++g)
                {
                    a.work.m_GoalArray[g].m_WeightT = 1.0f;
                    a.work.m_GoalArray[g].m_WeightR = 0.8f;
                    a.work.m_GoalArray[g].m_HintWeightT = 0.5f;
                    const float4 hint = GetGoalHintPosition(a.humanoid.Human(), a.global, g);
                    a.work.m_GoalArray[g].m_HintT = {hint.x, hint.y, hint.z, 0.0f};
                }
            }
            const auto start = std::chrono::steady_clock::now();
            switch (pass)
            {
            case kRetarget:
                RetargetHumanPoseToSkeleton(a.humanoid.Human(), a.pose, nullptr, IdentityXform(), a.work, a.local, a.global);
                break;
            case kIKAndTwist:
            {
                xform left, right;
                HumanoidEvaluationSteps::SolveIK(a.humanoid.Human(), IdentityXform(), a.work, a.local, a.global, a.scratch, left, right);
                HumanoidEvaluationSteps::Twist(a.humanoid.Human(), a.local, a.scratch);
                break;
            }
            case kPoseOperations:
                ZeroHumanPose(a.work);
                AccumulateHumanPose(a.work, a.pose, 0.3f);
                AccumulateHumanPose(a.work, a.other, 0.7f);
                FinishHumanPoseBlend(a.work, 1.0f);
                MirrorHumanPose(a.other);
                MaskHumanPose(a.pose, full);
                OverrideHumanPose(a.pose, a.work, upper, 0.5f);
                AddHumanPoseMasked(a.pose, a.other, full, 0.25f);
                break;
            }
            if (timed)
                seconds += Seconds(start);
        }
        benchmark::DoNotOptimize(avatars[0]->local.m_X[5].q.x);
        benchmark::DoNotOptimize(avatars[0]->pose.m_DoFArray[3]);
    };
    double unused = 0.0;
    for (int warm = 0; warm < 3; ++warm)
        frame(false, unused);
    double seconds = 0.0;
    const long allocationsBefore = CountingAllocator::s_Allocations.load();
    BeginCounting();
    for (auto _ : state)
    {
        double frameSeconds = 0.0;
        frame(true, frameSeconds);
        seconds += frameSeconds;
        state.SetIterationTime(frameSeconds);
    }
    EndCounting();
    const double frames = double(state.iterations());
    state.counters["us_per_avatar"] = seconds * 1e6 / (frames * kAvatars);
    state.counters["allocations_per_frame"] = double(CountingAllocator::s_Allocations.load() - allocationsBefore) / frames;
}
BENCHMARK(BM_Humanoid)->Arg(kRetarget)->Arg(kIKAndTwist)->Arg(kPoseOperations)->ArgNames({"pass"})->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RunCleanupEntries();
    return 0;
}
