// Merging the bindings of a controller's clips into one sorted set: constant
// transforms behind the varying ones with their values, shared rotation
// slots, curve-driven parameters, per-clip curve tables and the layer masks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/animation/AnimationSetBindings.h"
#include "Tests/Runtime/animation/ControllerTestSupport.h"

using namespace vantim;

namespace
{
// One binding of a test clip: sampled (dense) curves, or constants.
struct TestCurve
{
    AnimationClip::GenericBinding binding;
    // Empty means the binding is sampled; otherwise it holds one float per component, such as
    // three for a position. MakeClip decides from this alone where the binding goes.
    std::vector<float> constants;
};

AnimationClip::GenericBinding TransformKey(uint32_t path, uint32_t kind, uint8_t customType = 0)
{
    AnimationClip::GenericBinding binding;
    binding.path = path;
    binding.attribute = kind;
    binding.classID = 4;
    binding.customType = customType;
    return binding;
}

AnimationClip::GenericBinding AnimatorFloat(const char* name)
{
    AnimationClip::GenericBinding binding;
    binding.attribute = TestNameHash(name);
    binding.classID = 95;
    return binding;
}

class SetBindings : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (AnimationClip* clip : m_Clips)
            DestroyObjectChecked(clip);
    }
    // Sampled curves first, then the constants, as a clip lays them out.
    AnimationClip* MakeClip(std::vector<TestCurve> curves)
    {
        // The partition must be stable: the tests count curve indices by hand, so bindings of one
        // group have to stay in the order they were given. {Q constant, P sampled, R sampled}
        // becomes P, R, Q, with P at curve 0, R at 3 and Q at 6.
        std::stable_partition(curves.begin(), curves.end(), [](const TestCurve& c) { return c.constants.empty(); });
        AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateOnMainThread));
        m_Clips.push_back(clip);
        clip->m_MuscleClipSize = 4096;
        ClipMuscleConstant* constant = clip->CreateMuscleClipConstant();
        memory::ChainedAllocator& allocator = clip->GetBlobAllocator();
        Clip* record = NewBlobRecord<Clip>(allocator);
        constant->m_Clip = record;
        std::vector<float> constants;
        for (const TestCurve& curve : curves)
        {
            // A position counts three curves and a quaternion four, while a binding of another
            // class counts one. Sampled bindings add to the dense count and constants go to their
            // own array in the same order, so constant curve indices start where the dense ones
            // end.
            const int n = curve.binding.classID == 4 ? TransformBindingComponentCount(int32_t(curve.binding.attribute)) : 1;
            if (curve.constants.empty())
                record->m_DenseClip.m_CurveCount += uint32_t(n);
            constants.insert(constants.end(), curve.constants.begin(), curve.constants.end());
            clip->m_ClipBindingConstant.genericBindings.push_back(curve.binding);
        }
        record->m_ConstantClip.data.Allocate(allocator, uint32_t(constants.size()));
        for (size_t i = 0; i < constants.size(); ++i)
            record->m_ConstantClip.data[i] = constants[i];
        return clip;
    }

    std::vector<AnimationClip*> m_Clips;
    // A set built from this allocator has to be handed back with the same one, as the tests do
    // before they end.
    memory::ChainedAllocator m_Allocator;
};
} // namespace

TEST_F(SetBindings, ConstantTransformsSortBehindTheVaryingOnesAndRotationsShareASlot)
{
    // Q has the lowest path, so sorting by path alone would put it first. It ends up at index 2
    // because both clips hold it at the same constant value, which ranks it behind the varying
    // bindings.
    const uint32_t P = 10, Q = 5, R = 20;
    AnimationClip* a = MakeClip({{TransformKey(Q, kTransformPosition), {1, 2, 3}}, {TransformKey(P, kTransformPosition), {}},
                                 {TransformKey(R, kTransformEulerRotation, 12), {}}});
    // R is a quaternion here and an Euler rotation in the first clip, yet both fill one transform
    // binding; the table of a clip tells which kind its curves are.
    AnimationClip* b = MakeClip({{TransformKey(Q, kTransformPosition), {1, 2, 3}}, {TransformKey(R, kTransformRotation), {}}, {AnimatorFloat("Speed"), {}}});
    ValueArrayConstant* parameters = CreateValueArrayConstant(kFloatType, 2, m_Allocator);
    parameters->m_ValueArray[0].m_ID = TestNameHash("Thrust");
    parameters->m_ValueArray[1].m_ID = TestNameHash("Speed");
    // The null entry keeps its place, so b is looked up as clips[2] below and not as clips[1].
    AnimationClip* clips[] = {a, nullptr, b};
    AnimationSetBindings* set = BuildAnimationSetBindings(clips, 3, 1, parameters, m_Allocator);
    ASSERT_NE(nullptr, set);

    ASSERT_EQ(3u, set->transformBindingCount);
    EXPECT_EQ(2u, set->nonConstantTransformCount);
    EXPECT_EQ(P, set->transformBindings[0].path);
    EXPECT_EQ(R, set->transformBindings[1].path) << "the position before the rotation";
    EXPECT_EQ(Q, set->transformBindings[2].path);
    ASSERT_EQ(3u, set->constantValueCount);
    EXPECT_EQ(3.0f, set->constantValues[2]);
    ASSERT_EQ(1u, set->genericBindingCount);

    const ControllerClipSet& clipSet = *set->clipBindingSet;
    EXPECT_EQ(nullptr, clipSet.clips[1].positions) << "a missing clip keeps only its entry";
    // a: Q constant (curves 6-8 after the sampled 0-5), P at 0, R Euler at 3 with order 2.
    EXPECT_EQ(0, clipSet.clips[0].positions[0]);
    // Position slots follow the sorted bindings, so slot 1 is Q. Its curves start at 6, after
    // three for P and three for R.
    EXPECT_EQ(6, clipSet.clips[0].positions[1]);
    EXPECT_EQ(3, clipSet.clips[0].eulers[0]);
    EXPECT_EQ(-1, clipSet.clips[0].quaternions[0]);
    EXPECT_EQ(2, clipSet.clips[0].rotationOrders[0]);
    EXPECT_EQ(6u, clipSet.clips[0].neededCurveCount) << "the trailing constant is not sampled";
    // b: R quaternion at 0, the float at 4.
    EXPECT_EQ(0, clipSet.clips[2].quaternions[0]);
    EXPECT_EQ(-1, clipSet.clips[2].eulers[0]);
    // R's quaternion takes curves 0 to 3 and Q's constants come after the sampled curves, so Speed
    // sits at 4.
    EXPECT_EQ(4, clipSet.clips[2].floats[0]);
    EXPECT_EQ(-1, clipSet.parameterBindings[0]);
    EXPECT_EQ(0, clipSet.parameterBindings[1]) << "the curve drives the parameter";
    EXPECT_EQ(-1, clipSet.gravityWeightIndex);
    // Floats, then the transforms by path with their kinds and indices.
    ASSERT_EQ(4u, clipSet.values->m_ValueArray.count);
    EXPECT_EQ(uint32_t(kFloatType), clipSet.values->m_ValueArray[0].m_Type);
    EXPECT_EQ(uint32_t(kQuaternionType), clipSet.values->m_ValueArray[2].m_Type);
    // The values run Speed, P, R, Q, and an index counts within one type: Q is the second
    // position, hence 1.
    EXPECT_EQ(1u, clipSet.values->m_ValueArray[3].m_Index);
    DestroyAnimationSetBindings(set, m_Allocator);
}

TEST_F(SetBindings, DifferentConstantsVaryAndNoClipsGiveAnEmptySet)
{
    // The two constants differ in z alone (3 against 4), which is enough to make the binding vary;
    // its value is then left out of the shared constants.
    AnimationClip* a = MakeClip({{TransformKey(5, kTransformPosition), {1, 2, 3}}, {AnimatorFloat("GravityWeight"), {}}});
    AnimationClip* c = MakeClip({{TransformKey(5, kTransformPosition), {1, 2, 4}}});
    AnimationClip* clips[] = {a, c};
    AnimationSetBindings* set = BuildAnimationSetBindings(clips, 2, 1, nullptr, m_Allocator);
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(1u, set->nonConstantTransformCount);
    EXPECT_EQ(0u, set->constantValueCount);
    EXPECT_EQ(0, set->clipBindingSet->gravityWeightIndex);
    EXPECT_EQ(4, set->clipBindingSet->secondIndex);
    DestroyAnimationSetBindings(set, m_Allocator);

    // A null list with a count of 0 still gives a set with a value array of its own, so it has to
    // be destroyed like the others.
    AnimationSetBindings* empty = BuildAnimationSetBindings(nullptr, 0, 1, nullptr, m_Allocator);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0u, empty->genericBindingCount + empty->transformBindingCount + empty->pptrBindingCount);
    EXPECT_EQ(0u, empty->clipBindingSet->values->m_ValueArray.count);
    EXPECT_EQ(-1, empty->clipBindingSet->gravityWeightIndex);
    DestroyAnimationSetBindings(empty, m_Allocator);
}

TEST_F(SetBindings, ALayerMaskKeepsTheTransformsItWeighsAndEveryFloat)
{
    AnimationClip* a = MakeClip({{TransformKey(5, kTransformPosition), {}}, {TransformKey(6, kTransformScale), {}}, {AnimatorFloat("Speed"), {}}});
    TestController controller;
    controller.Build();
    SkeletonMask* mask = controller.New<SkeletonMask>();
    mask->m_Data.Allocate(controller.allocator, 2);
    // An element pairs a transform's path hash with its weight in the layer. Speed has no element,
    // yet its float stays in the mask.
    mask->m_Data[0] = SkeletonMaskElement{5, 1.0f};
    mask->m_Data[1] = SkeletonMaskElement{6, 0.0f};
    controller.constant->m_LayerArray[0]->m_SkeletonMask = mask;
    dynamic_array<PPtr<AnimationClip>> clips;
    clips.push_back(PPtr<AnimationClip>(a));
    AnimationSetBindings* set = BuildControllerAnimationSetBindings(*controller.constant, clips, m_Allocator);
    ASSERT_NE(nullptr, set);
    const ValueArrayMask& layer = *set->clipBindingSet->layerMasks[0];
    ASSERT_EQ(1u, layer.m_PositionValues.count);
    EXPECT_TRUE(layer.m_PositionValues[0]);
    EXPECT_FALSE(layer.m_ScaleValues[0]) << "a weight of 0 leaves the transform out";
    EXPECT_TRUE(layer.m_FloatValues[0]);
    DestroyAnimationSetBindings(set, m_Allocator);
}
