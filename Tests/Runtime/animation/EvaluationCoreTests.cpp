// The evaluation core: clip time, the samplers (also on data that skipped
// validation), Euler rotations, blend tree weights and the root motion
// record's blending.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/animation/vantim/BlendTree.h"
#include "Runtime/animation/vantim/ClipSampling.h"
#include "Runtime/animation/vantim/OffsetPtr.h"
#include "Runtime/animation/vantim/RootMotion.h"
#include "Runtime/animation/vantim/VantimMath.h"

using namespace vantim;

namespace
{
uint32_t Bits(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

struct Key
{
    uint32_t curve;
    float a, b, c, d;
};

// A stream of frames {time, keys}.
void FillStream(StreamedClip& clip, memory::Allocator& allocator, const std::vector<std::pair<float, std::vector<Key>>>& frames, uint32_t curveCount)
{
    std::vector<uint32_t> words;
    for (const auto& [time, keys] : frames)
    {
        words.push_back(Bits(time));
        words.push_back(uint32_t(keys.size()));
        for (const Key& key : keys)
            for (uint32_t word : {key.curve, Bits(key.a), Bits(key.b), Bits(key.c), Bits(key.d)})
                words.push_back(word);
    }
    ASSERT_TRUE(clip.data.Allocate(allocator, uint32_t(words.size())));
    std::memcpy(clip.data.begin(), words.data(), words.size() * sizeof(uint32_t));
    clip.curveCount = curveCount;
}

class EvaluationCore : public ::testing::Test
{
protected:
    memory::ChainedAllocator m_Blob;
    memory::VantimAllocator m_Heap{kMemAnimation};
};
} // namespace

TEST(ClipTime, LoopOffsetNegativeTimeAndSpeedFollowTheCyclePosition)
{
    struct Case
    {
        bool loop;
        float t, offset, speed;
        float expected;
        float cycles;
    };
    const Case cases[] = {
        {false, 1.3f, 0.25f, 1.0f, 3.0f, 0.0f}, {false, -0.2f, 0.0f, 1.0f, 1.0f, 0.0f}, {true, 0.9f, 0.25f, 1.0f, 1.3f, 1.0f},
        {true, -0.25f, 0.0f, 1.0f, 2.5f, 0.0f}, {false, 0.2f, 0.0f, -1.0f, 2.6f, 0.0f},
    };
    for (const Case& c : cases)
    {
        float position = 0.0f, cycles = 0.0f;
        // A clip from 1 s to 3 s.
        const float time = ComputeClipTime(c.loop, position, cycles, c.t < 0.0f, c.t, 1.0f, 3.0f, c.offset, c.speed);
        EXPECT_NEAR(c.expected, time, 1e-5f) << c.t;
        EXPECT_EQ(c.cycles, cycles) << c.t;
    }
}

TEST(EulerRotation, NinetyDegreesAboutYInEveryOrder)
{
    for (int order = 0; order < 6; ++order)
    {
        const float4 q = EulerToQuaternionOrdered({0.0f, 90.0f, 0.0f, 0.0f}, order);
        EXPECT_NEAR(0.0f, q.x, 1e-5f) << order;
        EXPECT_NEAR(0.70710678f, q.y, 1e-5f) << order;
        EXPECT_NEAR(0.0f, q.z, 1e-5f) << order;
        EXPECT_NEAR(0.70710678f, q.w, 1e-5f) << order;
    }
    // The orders differ once two axes turn.
    const float4 zyx = EulerToQuaternionOrdered({90.0f, 90.0f, 0.0f, 0.0f}, 0);
    const float4 xyz = EulerToQuaternionOrdered({90.0f, 90.0f, 0.0f, 0.0f}, 5);
    EXPECT_GT(std::fabs(zyx.z - xyz.z), 0.5f);
}

TEST_F(EvaluationCore, StreamedSamplingBackwardsReplaysLikeAFreshCursor)
{
    Clip* clip = NewBlobRecord<Clip>(m_Blob);
    // Curve 0 is linear in every segment, curve 1 cubic.
    FillStream(clip->m_StreamedClip, m_Blob,
               {{0.0f, {{0, 0, 0, 1, 0}, {1, 1, 0, 0, 5}}}, {0.5f, {{0, 0, 0, 2, 0.5f}}}, {1.0f, {{0, 0, 0, 0, 1.5f}, {1, 0, 0, 0, 9}}}, {2.0f, {{0, 0, 0, 0, 1.5f}}}},
               2);
    StreamedClipCursor* used = CreateStreamedClipCursor(*clip, 2, m_Heap);
    StreamedClipCursor* fresh = CreateStreamedClipCursor(*clip, 2, m_Heap);
    float a[2], b[2];
    SampleStreamedClip(clip->m_StreamedClip, *used, a, 1.0f);
    EXPECT_FLOAT_EQ(1.5f, a[0]);
    EXPECT_FLOAT_EQ(9.0f, a[1]);
    for (float t : {0.5f, 0.6f})
    {
        SampleStreamedClip(clip->m_StreamedClip, *used, a, t);
        SampleStreamedClip(clip->m_StreamedClip, *fresh, b, t);
        EXPECT_EQ(a[0], b[0]) << t;
        EXPECT_EQ(a[1], b[1]) << t;
    }
    EXPECT_FLOAT_EQ(0.7f, a[0]);
    EXPECT_FLOAT_EQ(0.216f + 5.0f, a[1]);
    DestroyStreamedClipCursor(used, m_Heap);
    DestroyStreamedClipCursor(fresh, m_Heap);
}

TEST_F(EvaluationCore, SamplingStaysInsideDataThatSkippedValidation)
{
    Clip* clip = NewBlobRecord<Clip>(m_Blob);
    // A key for curve 7 of a two-curve stream, then a frame claiming a
    // million keys and no end frame: the walk keeps to the data.
    FillStream(clip->m_StreamedClip, m_Blob, {{0.0f, {{7, 0, 0, 0, 3}, {1, 0, 0, 0, 4}}}, {0.25f, {}}}, 2);
    clip->m_StreamedClip.data[2 + 10 + 1] = 1000000;
    StreamedClipCursor* cursor = CreateStreamedClipCursor(*clip, 2, m_Heap);
    float out[2] = {-1.0f, -1.0f};
    SampleStreamedClip(clip->m_StreamedClip, *cursor, out, 5.0f);
    EXPECT_EQ(0.0f, out[0]);
    EXPECT_EQ(4.0f, out[1]);
    EXPECT_EQ(clip->m_StreamedClip.data.size(), cursor->nextFrameOffset);
    DestroyStreamedClipCursor(cursor, m_Heap);

    // A dense part whose samples fall short of frames x curves reads nothing.
    DenseClip& dense = clip->m_DenseClip;
    dense.m_CurveCount = 2;
    dense.m_FrameCount = 100;
    dense.m_SampleRate = 10.0f;
    ASSERT_TRUE(dense.m_SampleArray.Allocate(m_Blob, 4));
    float samples[2] = {7.0f, 7.0f};
    SampleDenseClip(dense, samples, 50.0f);
    EXPECT_EQ(0.0f, samples[0]);
    dense.m_FrameCount = 2;
    for (uint32_t i = 0; i < 4; ++i)
        dense.m_SampleArray[i] = float(i);
    SampleDenseClip(dense, samples, 50.0f);
    EXPECT_EQ(2.0f, samples[0]);
    SampleDenseClip(dense, samples, -1.0f);
    EXPECT_EQ(0.0f, samples[0]);
    SampleDenseClip(dense, samples, 0.05f);
    EXPECT_FLOAT_EQ(1.0f, samples[0]);
}

namespace
{
// A one-node tree of two or three leaves over float parameters 0 and 1.
struct TreeFixture
{
    memory::ChainedAllocator blob;
    memory::VantimAllocator heap{kMemAnimation};
    BlendTreeConstant* tree = nullptr;
    ValueArrayConstant* parameters = nullptr;
    ValueArray* values = nullptr;
    BlendLeafList* leaves = nullptr;
    BlendWeightScratch* scratch = nullptr;

    BlendTreeNodeConstant* Build(uint32_t type, uint32_t children)
    {
        tree = NewBlobRecord<BlendTreeConstant>(blob);
        tree->m_NodeArray.Allocate(blob, children + 1);
        BlendTreeNodeConstant* root = NewBlobRecord<BlendTreeNodeConstant>(blob);
        tree->m_NodeArray[0] = root;
        root->m_BlendType = type;
        root->m_BlendEventID = 100;
        root->m_BlendEventYID = 101;
        root->m_ChildIndices.Allocate(blob, children);
        for (uint32_t c = 0; c < children; ++c)
        {
            BlendTreeNodeConstant* leaf = NewBlobRecord<BlendTreeNodeConstant>(blob);
            leaf->m_ClipID = c;
            leaf->m_Duration = 1.0f;
            tree->m_NodeArray[c + 1] = leaf;
            root->m_ChildIndices[c] = c + 1;
        }
        parameters = CreateValueArrayConstant(1, 3, heap);
        parameters->m_ValueArray[0].m_ID = 100;
        parameters->m_ValueArray[1].m_ID = 101;
        parameters->m_ValueArray[2].m_ID = 102;
        values = CreateValueArray(*parameters, heap);
        leaves = CreateBlendLeafList(children + 1, heap);
        scratch = CreateBlendWeightScratch(children + 1, heap);
        return root;
    }
    const ClipMuscleConstant* const* clips = nullptr;
    uint32_t clipCount = 0;
    std::vector<float> Evaluate(float x, float y, float z = 0.0f)
    {
        values->m_FloatValues[0] = x;
        values->m_FloatValues[1] = y;
        values->m_FloatValues[2] = z;
        BlendParameterSource source{parameters, values};
        EvaluateBlendTree(*tree, source, *leaves, *scratch, clips, clipCount);
        std::vector<float> weights(tree->m_NodeArray.size() - 1, 0.0f);
        for (uint32_t k = 0; k < leaves->capacity; ++k)
            if (leaves->leaves[k].clipIndex != kNoClip)
                weights[leaves->leaves[k].clipIndex] = leaves->leaves[k].weight;
        return weights;
    }
    ~TreeFixture()
    {
        DestroyBlendLeafList(leaves, heap);
        DestroyBlendWeightScratch(scratch, heap);
        DestroyValueArray(values, heap);
        DestroyValueArrayConstant(parameters, heap);
    }
};

void ExpectWeights(const std::vector<float>& expected, const std::vector<float>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-5f) << "child " << i;
}
} // namespace

TEST(BlendTree, OneDimensionalThresholds)
{
    TreeFixture f;
    BlendTreeNodeConstant* root = f.Build(kBlend1d, 3);
    Blend1dDataConstant* data = NewBlobRecord<Blend1dDataConstant>(f.blob);
    data->m_ChildThresholdArray.Allocate(f.blob, 3);
    for (uint32_t i = 0; i < 3; ++i)
        data->m_ChildThresholdArray[i] = float(i);
    root->m_Blend1dData = data;
    ExpectWeights({0, 0.5f, 0.5f}, f.Evaluate(1.5f, 0));
    ExpectWeights({0, 0, 1}, f.Evaluate(5.0f, 0));
    // Leaves with weight 0 still count in the ordinal.
    EXPECT_EQ(2, f.leaves->leaves[0].ordinal);
    ExpectWeights({1, 0, 0}, f.Evaluate(-1.0f, 0));
    // A missing parameter gives every child weight 0, not the scratch's leftovers.
    root->m_BlendEventID = 999;
    ExpectWeights({0, 0, 0}, f.Evaluate(1.5f, 0));
    EXPECT_EQ(1.0f, f.leaves->duration);
}

TEST(BlendTree, SimpleDirectionalAroundACentreChild)
{
    TreeFixture f;
    BlendTreeNodeConstant* root = f.Build(kBlend2dSimpleDirectional, 3);
    Blend2dDataConstant* data = NewBlobRecord<Blend2dDataConstant>(f.blob);
    data->m_ChildPositionArray.Allocate(f.blob, 3);
    data->m_ChildPositionArray[0] = Vector2f(0, 0);
    data->m_ChildPositionArray[1] = Vector2f(1, 0);
    data->m_ChildPositionArray[2] = Vector2f(0, 1);
    root->m_Blend2dData = data;
    ExpectWeights({0, 0.5f, 0.5f}, f.Evaluate(0.5f, 0.5f));
    ExpectWeights({0.6f, 0.2f, 0.2f}, f.Evaluate(0.2f, 0.2f));
    data->m_ChildPositionArray[1] = Vector2f(0, 0);
    ExpectWeights({0, 0, 0}, f.Evaluate(0.5f, 0.5f));
}

namespace
{
// Freeform children: positions, and the pair data a builder precomputes for
// them, every child a neighbour of every other. Cartesian pairs hold p_j - p_i
// with 1 / |p_j - p_i|^2; directional pairs hold the signed angle from p_i to
// p_j with m_j - m_i and 1 / ((m_i + m_j) / 2).
void SetFreeform(TreeFixture& f, BlendTreeNodeConstant& root, const std::vector<Vector2f>& points, bool directional)
{
    const uint32_t n = uint32_t(points.size());
    Blend2dDataConstant* data = NewBlobRecord<Blend2dDataConstant>(f.blob);
    data->m_ChildPositionArray.Allocate(f.blob, n);
    data->m_ChildMagnitudeArray.Allocate(f.blob, n);
    data->m_ChildPairVectorArray.Allocate(f.blob, n * n);
    data->m_ChildPairAvgMagInvArray.Allocate(f.blob, n * n);
    data->m_ChildNeighborListArray.Allocate(f.blob, n);
    for (uint32_t i = 0; i < n; ++i)
    {
        data->m_ChildPositionArray[i] = points[i];
        data->m_ChildMagnitudeArray[i] = std::sqrt(points[i].x * points[i].x + points[i].y * points[i].y);
        data->m_ChildNeighborListArray[i].m_NeighborArray.Allocate(f.blob, n - 1);
        for (uint32_t j = 0, k = 0; j < n; ++j)
            if (j != i)
                data->m_ChildNeighborListArray[i].m_NeighborArray[k++] = j;
    }
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j)
        {
            const Vector2f a = points[i], b = points[j];
            const float mi = data->m_ChildMagnitudeArray[i], mj = data->m_ChildMagnitudeArray[j];
            if (directional)
            {
                const float angle = std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
                data->m_ChildPairVectorArray[j * n + i] = Vector2f(angle, mj - mi);
                data->m_ChildPairAvgMagInvArray[j * n + i] = mi + mj > 0.0f ? 2.0f / (mi + mj) : 0.0f;
            }
            else
            {
                const Vector2f d(b.x - a.x, b.y - a.y);
                const float squared = d.x * d.x + d.y * d.y;
                data->m_ChildPairVectorArray[j * n + i] = d;
                data->m_ChildPairAvgMagInvArray[j * n + i] = squared > 0.0f ? 1.0f / squared : 0.0f;
            }
        }
    root.m_Blend2dData = data;
}
} // namespace

TEST(BlendTree, FreeformWeightsFollowTheirPairRules)
{
    constexpr float kPi = 3.14159265f;
    struct Row
    {
        const char* name;
        uint32_t type;
        std::vector<Vector2f> points;
        float x, y;
        std::vector<float> expected;
    };
    // Directional, children at (1, 0) and (0, 2), input 1.5 at 22.5 degrees:
    // work points (pi/8, 0.5) and (-3pi/8, -0.5); pair terms
    // h01 = 1 - (1 * 0.5 * 2/3 + pi/2 * pi/8) / (1 + pi^2/4),
    // h10 = 1 - (-1 * -0.5 * 2/3 + -pi/2 * -3pi/8) / (1 + pi^2/4);
    // w0 = min(7/8, h01), w1 = min(5/8, h10), then normalised.
    const float denominator = 1.0f + kPi * kPi / 4.0f;
    const float w0 = std::min(0.875f, 1.0f - (1.0f / 3.0f + kPi * kPi / 16.0f) / denominator);
    const float w1 = std::min(0.625f, 1.0f - (1.0f / 3.0f + 3.0f * kPi * kPi / 16.0f) / denominator);
    const float r = 1.5f, a = kPi / 8.0f;
    const Row rows[] = {
        // Cartesian, (0, 0) and (1, 0): 1 - x and x, clamped at 0 and 1.
        {"cartesian between two", kBlend2dFreeformCartesian, {{0, 0}, {1, 0}}, 0.25f, 0.0f, {0.75f, 0.25f}},
        {"cartesian past the last", kBlend2dFreeformCartesian, {{0, 0}, {1, 0}}, 1.5f, 0.0f, {0.0f, 1.0f}},
        // Three corners at (0.25, 0.5): min terms 0.5, 0.25 and 0.5, over their sum 1.25.
        {"cartesian in a triangle", kBlend2dFreeformCartesian, {{0, 0}, {1, 0}, {0, 1}}, 0.25f, 0.5f, {0.4f, 0.2f, 0.4f}},
        // Same magnitudes at 22.5 degrees: min(7/8, 3/4) and min(5/8, 1/4).
        {"directional, one ring", kBlend2dFreeformDirectional, {{1, 0}, {0, 1}}, std::cos(a), std::sin(a), {0.75f, 0.25f}},
        {"directional, two rings", kBlend2dFreeformDirectional, {{1, 0}, {0, 2}}, r * std::cos(a), r * std::sin(a), {w0 / (w0 + w1), w1 / (w0 + w1)}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        TreeFixture f;
        BlendTreeNodeConstant* root = f.Build(row.type, uint32_t(row.points.size()));
        SetFreeform(f, *root, row.points, row.type == kBlend2dFreeformDirectional);
        ExpectWeights(row.expected, f.Evaluate(row.x, row.y));
    }
}

namespace
{
// A direct node over two clips, weighed by parameters 100 and 101.
void DirectTree(TreeFixture& f, bool normalised)
{
    BlendTreeNodeConstant* root = f.Build(kBlendDirect, 2);
    BlendDirectDataConstant* data = NewBlobRecord<BlendDirectDataConstant>(f.blob);
    data->m_ChildBlendEventIDArray.Allocate(f.blob, 2);
    data->m_ChildBlendEventIDArray[0] = 100;
    data->m_ChildBlendEventIDArray[1] = 101;
    data->m_NormalizedBlendValues = normalised;
    root->m_BlendDirectData = data;
}
} // namespace

TEST(BlendTree, DirectWeightsNormaliseOnlyAboveOne)
{
    TreeFixture f;
    DirectTree(f, true);
    ExpectWeights({2, 0}, f.Evaluate(2.0f, -1.0f));
    // The leaf weights sum to 2: the duration is the plain weighted sum.
    ExpectWeights({2.0f / 3.0f, 1.0f / 3.0f}, f.Evaluate(2.0f, 1.0f));
}

TEST(BlendTree, DurationIsTheWeightedLengthOverAWeightSumBelowOne)
{
    // Clips of 2 and 4 seconds under a direct node that does not normalise.
    TreeFixture f;
    DirectTree(f, false);
    ClipMuscleConstant two, four;
    two.m_StopTime = 2.0f;
    four.m_StopTime = 4.0f;
    const ClipMuscleConstant* clips[2] = {&two, &four};
    f.clips = clips;
    f.clipCount = 2;
    struct Row
    {
        float a, b, duration;
    };
    // W < 1 divides the sum by W; W >= 1 keeps it; W = 0 gives 1.
    for (const Row& row : {Row{0.5f, 0.25f, (2.0f * 0.5f + 4.0f * 0.25f) / 0.75f}, Row{2.0f, 1.0f, 2.0f * 2.0f + 4.0f * 1.0f}, Row{0.0f, 0.0f, 1.0f},
                           Row{1.0f, 0.0f, 2.0f}})
    {
        f.Evaluate(row.a, row.b);
        EXPECT_NEAR(row.duration, f.leaves->duration, 1e-5f) << row.a << ", " << row.b;
    }
}

namespace
{
xform Moved(float x, float angleY)
{
    xform m;
    m.t = {x, 0, 0, 0};
    float s, c;
    PolySinCos(angleY * 0.5f, s, c);
    m.q = {0, s, 0, c};
    return m;
}
} // namespace

TEST(RootMotionRecord, WeightedAccumulationAndNormalisation)
{
    const HumanPoseMask none{};
    RootMotionRecord source;
    source.motion = Moved(2.0f, 1.0f);
    source.gravityWeight = 0.5f;
    RootMotionRecord sum;
    ClearRootMotionRecordForBlend(sum);
    AccumulateRootMotionRecord(sum, source, true, false, none, 0.25f);
    NormalizeRootMotionRecord(sum, true, false, none, 0.25f);
    EXPECT_NEAR(0.5f, sum.motion.t.x, 1e-6f);
    EXPECT_NEAR(0.5f, sum.gravityWeight, 1e-6f);
    // A quarter of the way from identity: normalise(0.25 q + (0, 0, 0, 0.75)).
    const float4 expected = NormalizeQuaternion({0, 0.25f * source.motion.q.y, 0, 0.25f * source.motion.q.w + 0.75f});
    EXPECT_NEAR(expected.y, sum.motion.q.y, 1e-6f);
    EXPECT_NEAR(1.0f, sum.motion.s.x, 0.0f);

    // q and -q point the same way and add up.
    RootMotionRecord twice;
    ClearRootMotionRecordForBlend(twice);
    RootMotionRecord negated = source;
    negated.motion.q = {-source.motion.q.x, -source.motion.q.y, -source.motion.q.z, -source.motion.q.w};
    AccumulateRootMotionRecord(twice, source, true, false, none, 1.0f);
    AccumulateRootMotionRecord(twice, negated, true, false, none, 1.0f);
    EXPECT_NEAR(2.0f * source.motion.q.y, twice.motion.q.y, 1e-6f);
    EXPECT_NEAR(2.0f * source.motion.q.w, twice.motion.q.w, 1e-6f);

    RootMotionRecord copy;
    LerpRootMotionRecord(copy, source, true, false, none, 1.5f);
    EXPECT_EQ(source.motion.t.x, copy.motion.t.x);
}

TEST(RootMotionRecord, ALoopCrossingAddsOneStartToStopDisplacement)
{
    xform start;
    xform stop = Moved(3.0f, 0.0f);
    const xform current = Moved(0.5f, 0.0f);
    EXPECT_NEAR(3.5f, ApplyLoopCycles(current, start, stop, 1.0f, 1.0f).t.x, 1e-6f);
    EXPECT_NEAR(-2.5f, ApplyLoopCycles(current, start, stop, 1.0f, -1.0f).t.x, 1e-6f);
    EXPECT_NEAR(0.5f, ApplyLoopCycles(current, start, stop, 0.0f, 1.0f).t.x, 1e-6f);
    EXPECT_NEAR(6.5f, ApplyLoopCycles(current, start, stop, 2.0f, 1.0f).t.x, 1e-6f);
}

namespace
{
// A clip whose xform groups from slot 7 on (the root, then the feet) read
// the samples' curves from 0, each group's rotation the identity.
template<uint32_t kGroups>
struct GroupClip
{
    static constexpr uint32_t kCurves = 7 * kGroups;
    memory::ChainedAllocator blob;
    ClipMuscleConstant* clip = nullptr;
    float previous[kCurves] = {};
    float current[kCurves] = {};
    ClipSampleBuffer previousSamples{previous, kCurves};
    ClipSampleBuffer currentSamples{current, kCurves};

    GroupClip()
    {
        clip = NewBlobRecord<ClipMuscleConstant>(blob);
        clip->m_ValueArrayDelta.Allocate(blob, kCurves);
        for (uint32_t i = 0; i < kCurves; ++i)
            clip->m_IndexArray[7 + i] = int32_t(i);
        for (uint32_t w = 6; w < kCurves; w += 7)
        {
            clip->m_ValueArrayDelta[w] = ValueDelta{1.0f, 1.0f};
            previous[w] = current[w] = 1.0f;
        }
        clip->m_KeepOriginalPositionY = false;
    }
};

// The root's slots 7 to 13 only.
struct RootClip : GroupClip<1>
{
    RootMotionRecord Compute(float previousTime, float currentTime, float speed = 1.0f)
    {
        ClipSampleRequest request;
        request.previousNormalizedTime = previousTime;
        request.normalizedTime = currentTime;
        request.speed = speed;
        RootMotionRecord record;
        ComputeClipRootMotion(*clip, request, previousSamples, currentSamples, record, false);
        return record;
    }
};
} // namespace

TEST(ClipRootMotion, MovingRootReportsItsVelocityAndTheFlagsKeepMotionInThePose)
{
    RootClip root;
    root.current[0] = 1.0f;
    root.current[1] = 0.5f;
    // Equal times on a clip that does not loop: no time, no motion.
    RootMotionRecord still = root.Compute(0.5f, 0.5f);
    EXPECT_EQ(0.0f, still.deltaTime);
    EXPECT_EQ(0.0f, still.linearVelocity.x);
    // Half the clip's one second moves the root by (1, 0.5, 0).
    RootMotionRecord moved = root.Compute(0.0f, 0.5f);
    EXPECT_FLOAT_EQ(0.5f, moved.deltaTime);
    EXPECT_NEAR(2.0f, moved.linearVelocity.x, 1e-5f);
    EXPECT_NEAR(1.0f, moved.linearVelocity.y, 1e-5f);
    EXPECT_EQ(1.0f, moved.horizontalWeight);
    // A speed of 0 has no time.
    EXPECT_EQ(0.0f, root.Compute(0.0f, 0.5f, 0.0f).deltaTime);
    root.clip->m_LoopBlendPositionY = true;
    root.clip->m_LoopBlendPositionXZ = true;
    RootMotionRecord kept = root.Compute(0.0f, 0.5f);
    EXPECT_EQ(0.0f, kept.linearVelocity.x);
    EXPECT_EQ(0.0f, kept.linearVelocity.y);
    EXPECT_EQ(0.0f, kept.horizontalWeight);
    // The root's vertical offset stays in the body root.
    EXPECT_NEAR(0.5f, kept.bodyRoot.t.y, 1e-5f);
}

namespace
{
// A humanoid clip: the root's slots 7 to 13, the left foot's 14 to 20 and
// the right foot's 21 to 27.
struct HumanoidRootClip : GroupClip<3>
{
    // Root and feet positions (the feet relative to the body root) at both times.
    void Place(float* samples, const float3& root, const float3& left, const float3& right)
    {
        for (const auto& [first, p] : {std::pair<int, float3>{0, root}, {7, left}, {14, right}})
        {
            samples[first] = p.x;
            samples[first + 1] = p.y;
            samples[first + 2] = p.z;
        }
    }
    RootMotionRecord Compute(bool mirror)
    {
        ClipSampleRequest request;
        request.previousNormalizedTime = 0.0f;
        request.normalizedTime = 0.5f;
        request.mirror = mirror ? 1 : 0;
        RootMotionRecord record;
        ComputeClipRootMotion(*clip, request, previousSamples, currentSamples, record, true);
        return record;
    }
};

float Distance(const float3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

TEST(ClipRootMotion, HumanoidFeetMoveWithTheMotionAndSwapWhenMirrored)
{
    // In half a second the root moves 1 along x; the left foot goal from
    // 0.1 to 0.6 beside it, the right one stays at -0.1.
    HumanoidRootClip human;
    human.Place(human.previous, {0, 0, 0, 0}, {0.1f, 0, 0, 0}, {-0.1f, 0, 0, 0});
    human.Place(human.current, {1, 0, 0, 0}, {0.6f, 0, 0, 0}, {-0.1f, 0, 0, 0});
    struct Row
    {
        bool mirror;
        float velocityX, leftMoved, leftSpeed, rightMoved, rightSpeed;
    };
    // Unmirrored the left foot moves 1.5 (speed 3) and the right 1 (speed 2);
    // mirrored the motion runs along -x and the feet trade their movements.
    for (const Row& row : {Row{false, 2.0f, 1.5f, 3.0f, 1.0f, 2.0f}, Row{true, -2.0f, 1.0f, 2.0f, 1.5f, 3.0f}})
    {
        SCOPED_TRACE(row.mirror ? "mirrored" : "as made");
        const RootMotionRecord record = human.Compute(row.mirror);
        EXPECT_FLOAT_EQ(0.5f, record.deltaTime);
        EXPECT_NEAR(row.velocityX, record.linearVelocity.x, 1e-4f);
        EXPECT_NEAR(row.leftMoved, Distance(record.leftFoot.t), 1e-4f);
        EXPECT_NEAR(row.leftSpeed, record.leftFootTranslationSpeed, 1e-3f);
        EXPECT_NEAR(row.rightMoved, Distance(record.rightFoot.t), 1e-4f);
        EXPECT_NEAR(row.rightSpeed, record.rightFootTranslationSpeed, 1e-3f);
        EXPECT_NEAR(0.0f, record.leftFootRotationSpeed, 1e-3f) << "a foot turned a half turn both times does not turn";
    }
    // A clip made mirrored and played mirrored moves as made.
    human.clip->m_Mirror = true;
    EXPECT_NEAR(2.0f, human.Compute(true).linearVelocity.x, 1e-4f);

    // With the height from the feet the motion stays at the lower foot: the
    // root at y 1 over feet 0.9 and 0.8 below it moves the motion at 0.1.
    human.clip->m_Mirror = false;
    human.Place(human.previous, {0, 1, 0, 0}, {0, -0.9f, 0, 0}, {0, -0.8f, 0, 0});
    human.Place(human.current, {0, 1, 0, 0}, {0, -0.9f, 0, 0}, {0, -0.8f, 0, 0});
    EXPECT_NEAR(1.0f, human.Compute(false).motion.t.y, 1e-5f);
    human.clip->m_HeightFromFeet = true;
    const RootMotionRecord grounded = human.Compute(false);
    EXPECT_NEAR(0.1f, grounded.motion.t.y, 1e-5f);
    EXPECT_NEAR(0.9f, grounded.bodyRoot.t.y, 1e-5f) << "the body root sits above the motion by what the feet lift it";
}
