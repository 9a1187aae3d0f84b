#pragma once
// The root motion of one evaluation node: how far the motion moved in this
// update, where the body root sits relative to it, where it started and
// stopped, how the feet moved; its combining operations for mixers and
// layers; and the root motion a muscle clip yields between two samples.
#include <cstdint>

#include "Runtime/animation/vantim/ClipSampling.h"
#include "Runtime/animation/vantim/ControllerConstant.h"

namespace vantim
{
struct alignas(16) RootMotionRecord
{
    float deltaTime = 0.0f;
    float4 linearVelocity;
    float4 angularVelocity;
    xform bodyRoot;
    xform motion;
    xform motionStart;
    xform motionStop;
    xform leftFoot;
    xform rightFoot;
    float leftFootTranslationSpeed = 0.0f;
    float leftFootRotationSpeed = 0.0f;
    float rightFootTranslationSpeed = 0.0f;
    float rightFootRotationSpeed = 0.0f;
    float gravityWeight = 0.0f;
    float horizontalWeight = 0.0f;
    xform target;
};

void ResetRootMotionRecord(RootMotionRecord& record);
void ClearRootMotionRecordForBlend(RootMotionRecord& record);
void CopyRootMotionRecord(RootMotionRecord& destination, const RootMotionRecord& source, bool rootMotion, bool human, const HumanPoseMask& bodyMask);
void AccumulateRootMotionRecord(RootMotionRecord& destination, const RootMotionRecord& source, bool rootMotion, bool human, const HumanPoseMask& bodyMask,
                                float weight);
void NormalizeRootMotionRecord(RootMotionRecord& record, bool rootMotion, bool human, const HumanPoseMask& bodyMask, float weightSum);
void LerpRootMotionRecord(RootMotionRecord& destination, const RootMotionRecord& source, bool rootMotion, bool human, const HumanPoseMask& bodyMask,
                          float t);

// x composed with itself n times, scale ignored; identity for n < 1.
xform XformPower(const xform& x, int32_t n);
xform ApplyLoopCycles(const xform& x, const xform& start, const xform& stop, float cycles, float speed);
bool HasMotionCurves(const ClipMuscleConstant& clip);
bool HasRootCurves(const ClipMuscleConstant& clip);
void SetAngularVelocityFromDelta(RootMotionRecord& record, const float4& deltaRotation);

// The motion between two samples of a clip; a humanoid one also brings its
// feet (heights, loop blend, mirroring, their movement and speeds).
void ComputeClipRootMotion(const ClipMuscleConstant& clip, const ClipSampleRequest& request, const ClipSampleBuffer& previousSamples,
                           const ClipSampleBuffer& currentSamples, RootMotionRecord& record, bool humanoid);
} // namespace vantim
