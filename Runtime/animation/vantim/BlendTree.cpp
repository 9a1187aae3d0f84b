/*
 * Turns parameter values into the weighted clips of a blend tree. EvaluateBlendTree walks the node
 * array once from the root, which has weight 1, and hands each inner node's weight down to its
 * children. Nodes with a clip and a positive weight become leaves. Direct nodes read one parameter
 * per child, and other nodes pass one or two parameters to ComputeBlendNodeWeights, which picks
 * the rule for the node's type. The caller's scratch holds node weights, child weights and work
 * points; child weights are overwritten at each inner node, so they are used up before the walk
 * moves on.
 */
#include "Runtime/animation/vantim/BlendTree.h"

#include <cmath>

#include "Runtime/animation/vantim/ValueArrayOperations.h"
#include "Runtime/animation/vantim/VantimMath.h"

namespace vantim
{
namespace
{
constexpr float kPi = 3.14159265f;

// The arc cosine through the core's own arc tangent, so that directional
// weights come out alike on every machine.
float PinnedAcos(float c)
{
    // Rounding can push a cosine just past 1, which would put a negative number under the root.
    c = std::fmin(std::fmax(c, -1.0f), 1.0f);
    // At -1 the divisor below would be 0. Elsewhere the half-angle form holds: c = 0 gives 2 *
    // atan(1), a quarter turn.
    if (c <= -1.0f)
        return kPi;
    return 2.0f * PolyAtan(std::sqrt((1.0f - c) / (1.0f + c)));
}

// On failure value keeps what the caller put there, so callers set their default first.
bool FindParameter(const BlendParameterSource& source, uint32_t id, float& value)
{
    const int32_t index = FindValueIndex(source.constant, id);
    if (index < 0 || source.values == nullptr)
        return false;
    // The index found is a place in the constant's table; the float itself sits in the slot which
    // that entry names, so both are checked.
    const uint32_t slot = source.constant->m_ValueArray[uint32_t(index)].m_Index;
    if (slot >= source.values->m_FloatValues.size())
        return false;
    value = source.values->m_FloatValues[slot];
    return true;
}

// Length in the clip's own time, or 0 when the ID has no clip, so such a leaf adds nothing to the
// duration.
float ClipLength(const ClipMuscleConstant* const* clips, uint32_t clipCount, uint32_t clipID)
{
    if (clips == nullptr || clipID >= clipCount || clips[clipID] == nullptr)
        return 0.0f;
    return clips[clipID]->m_StopTime - clips[clipID]->m_StartTime;
}

bool AtOrigin(const Vector2f& p)
{
    return p.x == 0.0f && p.y == 0.0f;
}

// How far child i keeps its weight against neighbour j: 1 when the input sits on i (e and g are
// 0), falling to 0 where e * f reaches d and g reaches c. Points hold the signed angle in x and
// the difference in magnitude in y.
float PairWeight(const Blend2dDataConstant& data, const Vector2f* points, uint32_t count, uint32_t i, uint32_t j, float x, float y)
{
    const uint32_t pair = j * count + i;
    float c = data.m_ChildPairVectorArray[pair].x;
    const float d = data.m_ChildPairVectorArray[pair].y;
    const float f = data.m_ChildPairAvgMagInvArray[pair];
    float g = points[i].x;
    const float e = points[i].y;
    // A child at the origin has no direction, so the stored angle between the pair is replaced by
    // the input's angle to the other child. With no angle between the two, or the input at the
    // origin, g is set to c so that the angle term is c * c.
    if (AtOrigin(data.m_ChildPositionArray[i]))
        c = points[j].x;
    else if (AtOrigin(data.m_ChildPositionArray[j]))
        c = g;
    else if (c == 0.0f || (x == 0.0f && y == 0.0f))
        g = c;
    return 1.0f - (d * e * f + c * g) / (d * d + c * c);
}

bool Has2dData(const Blend2dDataConstant* data, uint32_t count, bool pairs)
{
    if (data == nullptr || data->m_ChildPositionArray.size() < count)
        return false;
    if (!pairs)
        return true;
    // Widened first: 65536 children squared would wrap to 0 in 32 bits and pass the size tests.
    const uint64_t pairCount = uint64_t(count) * count;
    return data->m_ChildMagnitudeArray.size() >= count && data->m_ChildPairVectorArray.size() >= pairCount &&
           data->m_ChildPairAvgMagInvArray.size() >= pairCount && data->m_ChildNeighborListArray.size() >= count;
}
} // namespace

// A tent that is 1 at the child's own threshold and falls to 0 at the next one on either side. It
// needs ascending thresholds and index < count. With thresholds 0, 1, 3 and x = 1.5, child 1 gets
// (1.5 - 3) / (1 - 3) = 0.75 and child 2 gets (1.5 - 1) / (3 - 1) = 0.25.
float ThresholdWeight1D(const float* thresholds, uint32_t count, uint32_t index, float x)
{
    const float v = thresholds[index];
    float b;
    if (x >= v)
    {
        if (index + 1 == count)
            return 1.0f;
        b = thresholds[index + 1];
        if (x > b)
            return 0.0f;
    }
    else
    {
        if (index == 0)
            return 1.0f;
        b = thresholds[index - 1];
        if (x < b)
            return 0.0f;
    }
    // Equal neighbouring thresholds would divide by 0.
    return v == b ? 1.0f : (x - b) / (v - b);
}

void Weights1D(const Blend1dDataConstant& data, float* weights, uint32_t count, float x)
{
    if (count == 0 || data.m_ChildThresholdArray.size() < count)
    {
        for (uint32_t i = 0; i < count; ++i)
            weights[i] = 0.0f;
        return;
    }
    const float* thresholds = data.m_ChildThresholdArray.begin();
    // Input beyond either end counts as the end threshold, so the end child plays at full weight.
    // Input that is not a number becomes the first threshold, because fmax drops it.
    x = std::fmin(std::fmax(x, thresholds[0]), thresholds[count - 1]);
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = ThresholdWeight1D(thresholds, count, i, x);
}

// Blends the two children whose directions enclose the input, and gives what they leave over to
// the child at the origin or to all children. Without positions the weights are left untouched, so
// the caller clears them beforehand.
void WeightsSimpleDirectional(const Blend2dDataConstant& data, float* weights, uint32_t count, float x, float y)
{
    if (count == 0 || data.m_ChildPositionArray.size() < count)
        return;
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = 0.0f;
    if (count == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    const Vector2f* p = data.m_ChildPositionArray.begin();
    // Input at the origin has no direction to compare: a child there takes everything, otherwise
    // all share equally.
    if (x == 0.0f && y == 0.0f)
    {
        for (uint32_t i = 0; i < count; ++i)
            if (AtOrigin(p[i]))
            {
                weights[i] = 1.0f;
                return;
            }
        for (uint32_t i = 0; i < count; ++i)
            weights[i] = 1.0f / float(count);
        return;
    }
    int32_t centre = -1;
    int32_t a = -1;
    int32_t b = -1;
    float scoreA = -100000.0f;
    float scoreB = -100000.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (AtOrigin(p[i]))
        {
            // A second child at the origin makes the centre ambiguous; every weight is still 0 at
            // this point.
            if (centre >= 0)
                return;
            centre = int32_t(i);
            continue;
        }
        const float length = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y);
        const float dx = p[i].x / length;
        const float dy = p[i].y / length;
        const float score = dx * x + dy * y;
        // The sign of the cross product tells on which side of the child the input lies, and the
        // score grows as the directions come closer. Thus a and b become the nearest child on each
        // side; a child exactly in line counts for b.
        const float side = dx * y - dy * x;
        if (side > 0.0f)
        {
            if (score > scoreA)
            {
                scoreA = score;
                a = int32_t(i);
            }
        }
        else if (score > scoreB)
        {
            scoreB = score;
            b = int32_t(i);
        }
    }
    float h = 1.0f;
    if (a >= 0 && b >= 0)
    {
        const Vector2f& pa = p[a];
        const Vector2f& pb = p[b];
        // Solves input = wa * pa + wb * pb. With pa = (1, 0), pb = (0, 1) and input (0.25, 0.5)
        // this gives wa = 0.25, wb = 0.5 and h = 0.25 left over.
        const float determinant = pa.x * pb.y - pa.y * pb.x;
        float wa = determinant != 0.0f ? (x * pb.y - y * pb.x) / determinant : 0.0f;
        float wb = determinant != 0.0f ? (pa.x * y - pa.y * x) / determinant : 0.0f;
        h = 1.0f - wa - wb;
        // The input lies beyond the line through both children, so they share all the weight.
        // Input (1, 1) in the example gives 1 and 1, scaled to 0.5 each. The sum is above 1 here,
        // so the division is defined.
        if (h < 0.0f)
        {
            h = 0.0f;
            const float sum = wa + wb;
            wa /= sum;
            wb /= sum;
        }
        else if (h > 1.0f)
        {
            h = 1.0f;
            wa = 0.0f;
            wb = 0.0f;
        }
        weights[a] = wa;
        weights[b] = wb;
    }
    // If one side had no child, h is still 1 and all the weight goes this way. Without a centre
    // the rest is added on top of what a and b already hold.
    if (centre >= 0)
        weights[centre] = h;
    else
        for (uint32_t i = 0; i < count; ++i)
            weights[i] += h / float(count);
}

// Weights children by both direction and distance from the origin. The points of all children are
// filled before any weight is worked out, because PairWeight also reads the neighbour's point.
void WeightsFreeformDirectional(const Blend2dDataConstant& data, float* weights, Vector2f* points, uint32_t count, float x, float y)
{
    if (count == 0 || !Has2dData(&data, count, true))
        return;
    const Vector2f* p = data.m_ChildPositionArray.begin();
    const float magnitude = std::sqrt(x * x + y * y);
    const bool inputAtOrigin = x == 0.0f && y == 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float difference = magnitude - data.m_ChildMagnitudeArray[i];
        // Without a direction on either side the angle is taken as 0; this also keeps zero lengths
        // out of the division below.
        if (inputAtOrigin || AtOrigin(p[i]))
        {
            points[i] = Vector2f(0.0f, difference);
            continue;
        }
        const float childLength = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y);
        const float cosine = (p[i].x * x + p[i].y * y) / (childLength * magnitude);
        float angle = PinnedAcos(cosine);
        if (p[i].x * y - p[i].y * x < 0.0f)
            angle = -angle;
        points[i] = Vector2f(angle, difference);
    }
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Facing the input starts at 1 and facing directly away at 0; the neighbours can only
        // lower it.
        float w = 1.0f - std::fabs(points[i].x) / kPi;
        const MotionNeighborList& neighbours = data.m_ChildNeighborListArray[i];
        for (uint32_t n = 0; n < neighbours.m_NeighborArray.size(); ++n)
        {
            const uint32_t j = neighbours.m_NeighborArray[n];
            if (j >= count)
                continue;
            // The strictest neighbour decides, and one that gives 0 or less ends the search.
            const float h = PairWeight(data, points, count, i, j, x, y);
            if (h <= 0.0f)
            {
                w = 0.0f;
                break;
            }
            w = std::fmin(w, h);
        }
        weights[i] = w;
        sum += w;
    }
    // Scaled to a sum of 1. If every child was ruled out, equal shares avoid a division by 0.
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = sum > 0.0f ? weights[i] / sum : 1.0f / float(count);
}

// Weights children by plain position, without regard to direction. Each point is the offset from
// the child to the input.
void WeightsFreeformCartesian(const Blend2dDataConstant& data, float* weights, Vector2f* points, uint32_t count, float x, float y)
{
    if (count == 0 || !Has2dData(&data, count, true))
        return;
    const Vector2f* p = data.m_ChildPositionArray.begin();
    for (uint32_t i = 0; i < count; ++i)
        points[i] = Vector2f(x - p[i].x, y - p[i].y);
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        float w = 1.0f;
        const MotionNeighborList& neighbours = data.m_ChildNeighborListArray[i];
        for (uint32_t n = 0; n < neighbours.m_NeighborArray.size(); ++n)
        {
            const uint32_t j = neighbours.m_NeighborArray[n];
            // A child cannot compete with itself.
            if (j == i || j >= count)
                continue;
            const uint32_t pair = j * count + i;
            const Vector2f& v = data.m_ChildPairVectorArray[pair];
            // Projects the offset onto the pair's vector. An offset of (0.5, 0), a vector of (2,
            // 0) and a factor of 0.25 give 1 - 1 * 0.25 = 0.75.
            const float h = 1.0f - (points[i].x * v.x + points[i].y * v.y) * data.m_ChildPairAvgMagInvArray[pair];
            if (h < 0.0f)
            {
                w = 0.0f;
                break;
            }
            w = std::fmin(w, h);
        }
        weights[i] = w;
        sum += w;
    }
    // All weights 0 falls back to equal shares, as the directional rule does.
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = sum > 0.0f ? weights[i] / sum : 1.0f / float(count);
}

// Clears the weights first, so a node without its data, with too many children for the work
// points, or of a type not listed here ends with all children at 0.
void ComputeBlendNodeWeights(const BlendTreeNodeConstant& node, BlendWeightScratch& scratch, float* childWeights, float x, float y)
{
    const uint32_t count = node.m_ChildIndices.size();
    for (uint32_t i = 0; i < count; ++i)
        childWeights[i] = 0.0f;
    switch (node.m_BlendType)
    {
    case kBlend1d:
        if (node.m_Blend1dData.Get() != nullptr)
            Weights1D(*node.m_Blend1dData, childWeights, count, x);
        break;
    case kBlend2dSimpleDirectional:
        if (node.m_Blend2dData.Get() != nullptr)
            WeightsSimpleDirectional(*node.m_Blend2dData, childWeights, count, x, y);
        break;
    case kBlend2dFreeformDirectional:
        if (node.m_Blend2dData.Get() != nullptr && count <= scratch.count)
            WeightsFreeformDirectional(*node.m_Blend2dData, childWeights, scratch.workPoints, count, x, y);
        break;
    case kBlend2dFreeformCartesian:
        if (node.m_Blend2dData.Get() != nullptr && count <= scratch.count)
            WeightsFreeformCartesian(*node.m_Blend2dData, childWeights, scratch.workPoints, count, x, y);
        break;
    default:
        break;
    }
}

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendParameterSource& parameters, BlendLeafList& leaves, BlendWeightScratch& scratch,
                       const ClipMuscleConstant* const* clips, uint32_t clipCount)
{
    // The whole list is reset, so entries past the last leaf read as weight 0 and no clip.
    for (uint32_t k = 0; k < leaves.capacity; ++k)
        leaves.leaves[k] = BlendLeaf{0.0f, kNoClip, 1.0f, 0, 0.0f, 0};
    leaves.duration = 0.0f;
    const uint32_t nodeCount = tree.m_NodeArray.size();
    // The scratch must hold a weight for every node; otherwise no leaf is written and the duration
    // is 1, as for an empty tree.
    if (nodeCount == 0 || scratch.count < nodeCount)
    {
        leaves.duration = 1.0f;
        return;
    }
    for (uint32_t i = 0; i < nodeCount; ++i)
        scratch.nodeWeights[i] = 0.0f;
    scratch.nodeWeights[0] = 1.0f;
    int32_t ordinal = 0;
    float weightSum = 0.0f;
    uint32_t slot = 0;
    // One forward pass is enough because children stand after their parent, so a node's weight is
    // in place when the walk reaches it.
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const BlendTreeNodeConstant* node = tree.m_NodeArray[i].Get();
        if (node == nullptr)
            continue;
        const float w = scratch.nodeWeights[i];
        if (node->m_ClipID != kNoClip)
        {
            // A leaf that finds the list full is dropped from the duration and the weight sum as
            // well.
            if (w > 0.0f && slot < leaves.capacity)
            {
                BlendLeaf& leaf = leaves.leaves[slot++];
                leaf = BlendLeaf{w, node->m_ClipID, node->m_Duration != 0.0f ? 1.0f / node->m_Duration : 1.0f, node->m_Mirror ? 1u : 0u, node->m_CycleOffset,
                                 ordinal};
                // Clips of 2 and 1 seconds with weights 0.25 and 0.75 and a duration factor of 1
                // give 0.5 + 0.75 = 1.25.
                leaves.duration += std::fabs(ClipLength(clips, clipCount, node->m_ClipID) * node->m_Duration) * w;
                weightSum += w;
            }
            // Counts clip nodes of weight 0 too, so a leaf's ordinal stays the same while the
            // weights change.
            ++ordinal;
            continue;
        }
        const uint32_t children = node->m_ChildIndices.size();
        if (children == 0 || children > scratch.count)
            continue;
        float* childWeights = scratch.childWeights;
        for (uint32_t c = 0; c < children; ++c)
            childWeights[c] = 0.0f;
        if (node->m_BlendType == kBlendDirect)
        {
            const BlendDirectDataConstant* direct = node->m_BlendDirectData.Get();
            float total = 0.0f;
            for (uint32_t c = 0; c < children; ++c)
            {
                // Stays 0 when the child has no parameter or it cannot be found.
                float value = 0.0f;
                if (direct != nullptr && c < direct->m_ChildBlendEventIDArray.size() && direct->m_ChildBlendEventIDArray[c] != kNoParameter)
                    FindParameter(parameters, direct->m_ChildBlendEventIDArray[c], value);
                childWeights[c] = std::fmax(value, 0.0f);
                total += value;
            }
            // Only totals above 1 are scaled down: 1.5 and 0.5 become 0.75 and 0.25, while 0.3 and
            // 0.2 stay as they are.
            if (direct != nullptr && direct->m_NormalizedBlendValues && total > 1.0f)
                for (uint32_t c = 0; c < children; ++c)
                    childWeights[c] /= total;
        }
        else
        {
            float x = 0.0f;
            float y = 0.0f;
            const bool found = FindParameter(parameters, node->m_BlendEventID, x) && (node->m_BlendType == kBlend1d || FindParameter(parameters, node->m_BlendEventYID, y));
            // A missing parameter leaves every child of the node at weight 0
            // rather than at what an earlier node left in the scratch.
            if (found)
                ComputeBlendNodeWeights(*node, scratch, childWeights, x, y);
        }
        for (uint32_t c = 0; c < children; ++c)
        {
            const uint32_t child = node->m_ChildIndices[c];
            // Children follow their parent; anything else names no child.
            if (child > i && child < nodeCount)
                scratch.nodeWeights[child] = childWeights[c] * w;
        }
    }
    // Weights short of 1 would shorten the result: a single 2 second leaf at weight 0.5 adds 1,
    // and 1 / 0.5 restores 2. Sums above 1 are not scaled back.
    if (weightSum == 0.0f)
        leaves.duration = 1.0f;
    else if (weightSum < 1.0f)
        leaves.duration /= weightSum;
}
} // namespace vantim
