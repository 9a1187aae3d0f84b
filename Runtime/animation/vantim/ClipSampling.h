#pragma once
// Sampling a muscle clip: the clip time of a normalized time, the streamed,
// dense and constant samplers that fill a sample buffer, and the copy of the
// samples through a clip's bindings into a value array. Every read stays
// inside the clip's own data, whatever the data holds.
#include <cstdint>

#include "Runtime/animation/vantim/ControllerConstant.h"
#include "Runtime/animation/vantim/EvaluationRecords.h"
#include "Runtime/animation/vantim/ValueArrayOperations.h"

namespace vantim
{
struct ClipSampleRequest
{
    float normalizedTime = 0.0f;
    float previousNormalizedTime = 0.0f;
    float speed = 1.0f;
    uint8_t mirror = 0;
    float extraCycleOffset = 0.0f;
    uint8_t absoluteMotion = 0;
    uint8_t startRelative = 1;
};

// Per value of each group of the output values, the first curve of the
// value in the sample buffer, -1 when the clip does not animate it.
struct ClipBindings
{
    const int16_t* positionCurves = nullptr;
    const int16_t* quaternionCurves = nullptr;
    const int16_t* eulerCurves = nullptr;
    const uint8_t* rotationOrders = nullptr;
    const int16_t* scaleCurves = nullptr;
    const int16_t* floatCurves = nullptr;
    const int16_t* intCurves = nullptr;
    // Words read by integer curves at byte offset sample x stride.
    const uint8_t* intTable = nullptr;
    uint32_t intTableSize = 0;
};

// The clip time in seconds; position is the cycle position (0 to 1) and
// wholeCycles the completed loops (0 for a clip that does not loop).
float ComputeClipTime(bool loop, float& position, float& wholeCycles, bool timeIsNegative, float normalizedTime, float startTime, float stopTime,
                      float cycleOffset, float speed);

void SampleStreamedClip(const StreamedClip& clip, StreamedClipCursor& cursor, float* out, float time);
void SampleDenseClip(const DenseClip& clip, float* out, float time);
void SampleMuscleClip(const ClipMuscleConstant& constant, float clipTime, StreamedClipCursor& cursor, ClipSampleBuffer& buffer);

// Unanimated values come from the defaults with their flag set to
// defaultWrittenFlag; animated ones are flagged written.
void WriteClipValues(const ValueArray& defaults, const ClipSampleBuffer& buffer, const ClipBindings& bindings, uint32_t integerStride, ValueArray& values,
                     ValueArrayMask& written, bool defaultWrittenFlag);
// The start, stop and reference values of every written, animated value.
void WriteClipDeltaValues(const ClipMuscleConstant& constant, const ClipBindings& bindings, const ValueArrayMask& written, ValueArray& startValues,
                          ValueArray& stopValues, ValueArray& referenceValues);
// Adds c x (start - stop) to every flagged value.
void ApplyLoopBlend(const ValueArray& start, const ValueArray& stop, ValueArray& values, const ValueArrayMask& flags, float c);
} // namespace vantim
