#pragma once
// A synthetic humanoid built in code, for the tests of the humanoid passes
// and of the Animator's avatar paths: a root node and the 24 human bones
// (Y up, facing +Z, the right side at +X, hips one unit above the root),
// every bone with a limit frame whose x axis runs along the bone, chosen
// limits, masses, twist and stretch shares. Optional bones can be left out
// of the human (their skeleton nodes stay, as plain nodes).
#include <cstdint>

#include "Runtime/animation/vantim/Allocator.h"
#include "Runtime/animation/vantim/HumanPose.h"
#include "Runtime/animation/vantim/Skeleton.h"

struct TestHumanoidOptions
{
    // Axes type of every bone (0 to 3).
    int32_t axesType = 1;
    bool neck = true;
    bool chest = true;
    bool shoulders = true;
    bool eyes = true;
    bool translationDoFs = false;
    float scale = 1.0f;
    float armTwist = 0.5f;
    float foreArmTwist = 0.5f;
    float upperLegTwist = 0.5f;
    float legTwist = 0.5f;
    float armStretch = 0.05f;
    float legStretch = 0.05f;
};

class TestHumanoid
{
public:
    static constexpr uint32_t kNodeCount = 25;

    explicit TestHumanoid(const TestHumanoidOptions& options = {});
    TestHumanoid(const TestHumanoid&) = delete;
    TestHumanoid& operator=(const TestHumanoid&) = delete;

    vantim::HumanConstant& Human() { return *m_Human; }
    const vantim::Skeleton& GetSkeleton() const { return *m_Human->m_Skeleton; }
    const vantim::SkeletonPose& DefaultPose() const { return *m_Human->m_SkeletonPose; }
    // Skeleton node of a human bone (its node even when left out of the human).
    static int32_t NodeOf(int32_t bone);
    // Node names; identifiers are their CRC-32 values.
    static const char* NodeName(uint32_t node);
    // A pose of the skeleton from the humanoid's own allocator, identity filled.
    vantim::SkeletonPose& NewPose();
    vantim::memory::ChainedAllocator& Allocator() { return m_Allocator; }

private:
    vantim::memory::ChainedAllocator m_Allocator;
    vantim::HumanConstant* m_Human = nullptr;
};
