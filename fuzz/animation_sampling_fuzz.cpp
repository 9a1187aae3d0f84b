// Samples a muscle clip whose parts come straight from the bytes, as a
// constant that skipped its checks would hold them: a stream of frames with
// any times, key counts and curve indices, a dense part whose samples may
// fall short of frames x curves, constants, and bindings whose curve indices
// may point past the sample buffer. The samplers and the copy into values
// must stay inside the data, forwards, backwards and at any time.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/animation/vantim/Allocator.h"
#include "Runtime/animation/vantim/ClipSampling.h"
#include "Runtime/animation/vantim/EvaluationRecords.h"
#include "Runtime/animation/vantim/OffsetPtr.h"
#include "Runtime/animation/vantim/ValueArrayOperations.h"
#include "fuzz/FuzzEngine.h"

namespace
{
// Hands out fixed-size values from the input in order and never fails: once the bytes run out,
// every further value is zero, so short inputs still build a complete clip.
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    template<class T>
    T Take()
    {
        T value{};
        // A value that does not fit whole stays zero, yet the position still advances. With 6
        // bytes and a 4-byte read at 4, 8 exceeds 6, so the result is 0 and the position becomes
        // 8, past the end; the step loop below stops on that. The copy also allows unaligned
        // positions.
        if (at + sizeof(T) <= size)
            std::memcpy(&value, data + at, sizeof(T));
        at += sizeof(T);
        return value;
    }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vantim;
    Reader in{data, size};
    // The remainders bound every allocation: at most 15 curves per part, 1023 dense samples and
    // 2047 stream words. The frame count is left as read, so it can be negative or far larger than
    // the samples cover.
    const uint32_t streamed = in.Take<uint8_t>() % 16;
    const uint32_t dense = in.Take<uint8_t>() % 16;
    const int32_t frames = int32_t(in.Take<int16_t>());
    const uint32_t denseSamples = in.Take<uint16_t>() % 1024;
    const uint32_t constants = in.Take<uint8_t>() % 16;
    const uint32_t streamWords = in.Take<uint16_t>() % 2048;
    const float sampleRate = in.Take<float>();
    const float beginTime = in.Take<float>();

    // The clip and its arrays come from the blob allocator and are not destroyed one by one; what
    // comes from the heap allocator needs its matching destroy call at the end. The returns up to
    // the layout check happen before any heap record exists.
    memory::ChainedAllocator blob;
    memory::VantimAllocator heap(kMemAnimation);
    ClipMuscleConstant* constant = NewBlobRecord<ClipMuscleConstant>(blob);
    Clip* clip = NewBlobRecord<Clip>(blob);
    if (constant == nullptr || clip == nullptr)
        return 0;
    constant->m_Clip = clip;
    clip->m_StreamedClip.curveCount = streamed;
    if (!clip->m_StreamedClip.data.Allocate(blob, streamWords))
        return 0;
    for (uint32_t i = 0; i < streamWords; ++i)
        clip->m_StreamedClip.data[i] = in.Take<uint32_t>();
    DenseClip& denseClip = clip->m_DenseClip;
    denseClip.m_CurveCount = dense;
    // Independent of the sample count: 100 frames of 15 curves would need 1500 samples, more than
    // the 1023 that can be allocated.
    denseClip.m_FrameCount = frames;
    denseClip.m_SampleRate = sampleRate;
    denseClip.m_BeginTime = beginTime;
    if (!denseClip.m_SampleArray.Allocate(blob, denseSamples) || !clip->m_ConstantClip.data.Allocate(blob, constants))
        return 0;
    for (uint32_t i = 0; i < denseSamples; ++i)
        denseClip.m_SampleArray[i] = in.Take<float>();
    for (uint32_t i = 0; i < constants; ++i)
        clip->m_ConstantClip.data[i] = in.Take<float>();

    // Two values of each kind, bound to curves the bytes name.
    ValueArrayConstant* layout = CreateValueArrayConstant(kFloatType, 10, heap);
    if (layout == nullptr)
        return 0;
    const uint32_t types[] = {6, 6, 7, 7, 8, 8, 1, 1, 3, 3};
    for (uint32_t i = 0; i < 10; ++i)
    {
        // Types and indices are filled in before the value arrays and the mask are created from
        // this layout. Each pair of entries shares a type and takes indices 0 and 1, matching the
        // two curves per binding below.
        layout->m_ValueArray[i].m_Type = types[i];
        layout->m_ValueArray[i].m_Index = i % 2;
    }
    ValueArray* defaults = CreateValueArray(*layout, heap);
    ValueArray* values = CreateValueArray(*layout, heap);
    ValueArrayMask* written = CreateValueArrayMask(*layout, heap);
    int16_t curves[7][2];
    uint8_t orders[2];
    for (auto& pair : curves)
        for (int16_t& curve : pair)
            curve = in.Take<int16_t>();
    for (uint8_t& order : orders)
        order = in.Take<uint8_t>();
    uint32_t table[4] = {1, 2, 3, 4};
    ClipBindings bindings;
    bindings.positionCurves = curves[0];
    bindings.quaternionCurves = curves[1];
    bindings.eulerCurves = curves[2];
    bindings.rotationOrders = orders;
    bindings.scaleCurves = curves[3];
    bindings.floatCurves = curves[4];
    bindings.intCurves = curves[5];
    bindings.intTable = reinterpret_cast<const uint8_t*>(table);
    bindings.intTableSize = sizeof(table);

    const uint32_t total = streamed + dense + constants;
    StreamedClipCursor* cursor = CreateStreamedClipCursor(*clip, total, heap);
    ClipSampleBuffer* buffer = CreateClipSampleBuffer(*constant, heap);
    if (cursor != nullptr && buffer != nullptr && defaults != nullptr && values != nullptr && written != nullptr)
        for (int step = 0; step < 6 && in.at < in.size; ++step)
        {
            // Times are unordered and may be NaN or infinite, and one cursor serves all steps, so
            // a step can jump back from where the last one left it.
            const float time = in.Take<float>();
            float position = 0.0f, cycles = 0.0f;
            // The two alternations meet in all four combinations within six steps; the negative
            // argument falls on steps 0 and 3.
            const float clipTime = ComputeClipTime(step % 2 == 0, position, cycles, time < 0.0f, time, 0.0f, 1.0f, 0.25f, step % 3 == 0 ? -1.0f : 1.0f);
            // A non-finite result is replaced by the raw time, which may itself be non-finite.
            SampleMuscleClip(*constant, std::isfinite(clipTime) ? clipTime : time, *cursor, *buffer);
            WriteClipValues(*defaults, *buffer, bindings, 4, *values, *written, step % 2 == 1);
        }
    DestroyClipSampleBuffer(buffer, heap);
    DestroyStreamedClipCursor(cursor, heap);
    DestroyValueArrayMask(written, heap);
    DestroyValueArray(values, heap);
    DestroyValueArray(defaults, heap);
    DestroyValueArrayConstant(layout, heap);
    return 0;
}
