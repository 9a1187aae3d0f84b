// Stencil masks: the depth a graphic counts below nested masks (the mask's
// own graphic and disabled masks left out), the stencil states of the
// variants masks and masked graphics draw with, shared and counted, and a
// base material without the stencil properties drawn unmasked instead of
// failing. The ui-menu scene draws the variants in the player.
#include <gtest/gtest.h>

#include <vector>

#include "Libraries/UI/Image.h"
#include "Libraries/UI/MaskableGraphic.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/shaders/SerializedShader.h"
#include "Runtime/shaders/Shader.h"
#include "Tests/Libraries/UI/UITestSupport.h"
#include "Tests/Runtime/shaders/UsableShaderTestSupport.h"

using NorvaUI::Mask;
using NorvaUI::MaskUtilities;
using NorvaUI::StencilMaterial;
using NorvaUI::UIImage;

namespace
{
class StencilMaskTest : public UITest
{
protected:
    void TearDown() override
    {
        StencilMaterial::ClearAll();
        if (NorvaEngine::Object::op_Implicit(m_Base))
            NorvaEngine::Object::DestroyImmediate(m_Base);
        if (m_Shader != nullptr)
            DestroyObjectChecked(m_Shader);
        UITest::TearDown();
    }

    // A material whose shader declares no stencil properties.
    NorvaEngine::Material* PlainMaterial()
    {
        m_Shader = static_cast<::Shader*>(Object::Produce(TypeOf<::Shader>(), 0, kMemBaseObject, kCreateOnMainThread));
        m_Shader->GetParsedForm()->m_Name = "Test/Plain";
        m_Shader->AwakeAfterLoad(0);
        m_Base = trx::New<NorvaEngine::Material>();
        m_Base->Construct(static_cast<NorvaEngine::Shader*>(GetManagedWrapper(m_Shader)));
        return m_Base;
    }

    // A material whose shader, drawable on this device, declares the
    // stencil properties.
    NorvaEngine::Material* StencilMaterialBase()
    {
        m_Caps->glslProgramKindCount = 1;
        m_Caps->glslProgramKinds[0] = 4;
        m_Shader = static_cast<::Shader*>(Object::Produce(TypeOf<::Shader>(), 0, kMemBaseObject, kCreateOnMainThread));
        FillUsableParsedForm(*m_Shader->GetParsedForm(), "Test/Stencil");
        for (const char* name : {"_Stencil", "_StencilOp", "_StencilComp", "_StencilReadMask", "_StencilWriteMask", "_ColorMask"})
        {
            SerializedProperty property;
            property.m_Name = name;
            property.m_Type = kSerializedPropertyFloat;
            m_Shader->GetParsedForm()->m_PropInfo.m_Props.push_back(property);
        }
        m_Shader->AwakeAfterLoad(0);
        m_Base = trx::New<NorvaEngine::Material>();
        m_Base->Construct(static_cast<NorvaEngine::Shader*>(GetManagedWrapper(m_Shader)));
        return m_Base;
    }

    // The variant's record: reference, operation, comparison, read and write
    // masks, colour mask and users.
    static std::vector<int32_t> StateOf(NorvaEngine::Material* variant)
    {
        trx::List<NorvaUI::StencilMatEntry*>* entries = StencilMaterial::Entries();
        for (int32_t i = 0; i < entries->get_Count(); ++i)
        {
            NorvaUI::StencilMatEntry* e = entries->get_Item(i);
            if (e->customMat == variant)
                return {e->stencilId, e->operation, e->compareFunction, e->readMask, e->writeMask, e->colorMask, e->count};
        }
        return {};
    }

    // An image with a mask on its object, under parent (or at the root).
    Mask* MaskedImage(const char* name, NorvaEngine::GameObject* parent)
    {
        NorvaEngine::GameObject* gameObject = parent != nullptr ? Child(name, parent) : NewGameObject(name);
        Add<UIImage>(gameObject);
        return Add<Mask>(gameObject);
    }

    ::Shader* m_Shader = nullptr;
    NorvaEngine::Material* m_Base = nullptr;
    lumicode_test::ScopedCaps m_Caps;
};

TEST_F(StencilMaskTest, AGraphicCountsTheEnabledMasksAboveIt)
{
    Mask* outer = MaskedImage("Outer", nullptr);
    Mask* inner = MaskedImage("Inner", outer->get_gameObject());
    auto* image = Add<UIImage>(Child("Image", inner->get_gameObject()));
    NorvaEngine::Transform* top = outer->get_transform();
    EXPECT_EQ(MaskUtilities::GetStencilDepth(image->get_transform(), top), 2);
    // A mask's own object does not count for itself.
    EXPECT_EQ(MaskUtilities::GetStencilDepth(inner->get_transform(), top), 1);
    EXPECT_EQ(MaskUtilities::GetStencilDepth(top, top), 0);

    // Switching a mask off tells the graphics below to count again.
    image->m_ShouldRecalculateStencil = false;
    inner->set_enabled(false);
    EXPECT_TRUE(image->m_ShouldRecalculateStencil);
    EXPECT_EQ(MaskUtilities::GetStencilDepth(image->get_transform(), top), 1);
}
TEST_F(StencilMaskTest, EachMaskLevelWritesItsBitAndGraphicsTestEveryBitAbove)
{
    using States = std::vector<int32_t>;
    constexpr int32_t kKeep = StencilMaterial::kKeep, kZero = StencilMaterial::kZero, kReplace = StencilMaterial::kReplace;
    constexpr int32_t kEqual = StencilMaterial::kEqual, kAlways = StencilMaterial::kAlways;
    NorvaEngine::Material* base = StencilMaterialBase();
    ASSERT_TRUE(base->HasProperty(trx::String::FromUtf8("_Stencil")));
    Mask* outer = MaskedImage("Outer", nullptr);
    outer->set_showMaskGraphic(false);
    Mask* inner = MaskedImage("Inner", outer->get_gameObject());
    auto* first = Add<UIImage>(Child("First", inner->get_gameObject()));
    auto* second = Add<UIImage>(Child("Second", inner->get_gameObject()));

    // The outermost mask writes bit 1 everywhere its hidden graphic covers
    // and clears it again afterwards.
    EXPECT_EQ(StateOf(outer->GetModifiedMaterial(base)), (States{1, kReplace, kAlways, 255, 255, 0, 1}));
    EXPECT_EQ(StateOf(outer->m_UnmaskMaterial), (States{1, kZero, kAlways, 255, 255, 0, 1}));
    // The next level adds bit 2 where bit 1 is set.
    EXPECT_EQ(StateOf(inner->GetModifiedMaterial(base)), (States{3, kReplace, kEqual, 1, 3, 15, 1}));
    // Graphics inside both test both bits and write nothing; two of them
    // share one variant.
    NorvaEngine::Material* variant = first->GetModifiedMaterial(base);
    EXPECT_EQ(second->GetModifiedMaterial(base), variant);
    EXPECT_EQ(StateOf(variant), (States{3, kKeep, kEqual, 3, 0, 15, 2}));
    first->set_enabled(false);
    EXPECT_EQ(StateOf(variant).back(), 1);
    second->set_enabled(false);
    EXPECT_TRUE(StateOf(variant).empty());
    // The older form makes no variant.
    EXPECT_EQ(StencilMaterial::AddWithoutStencilState(base, 1), nullptr);
}

TEST_F(StencilMaskTest, AMaterialWithoutStencilPropertiesIsUsedUnmasked)
{
    NorvaEngine::Material* base = PlainMaterial();
    Mask* mask = MaskedImage("Mask", nullptr);
    auto* image = Add<UIImage>(Child("Image", mask->get_gameObject()));
    EXPECT_EQ(mask->GetModifiedMaterial(base), base);
    EXPECT_EQ(image->GetModifiedMaterial(base), base);
    EXPECT_EQ(image->m_StencilValue, 1);
    EXPECT_EQ(StencilMaterial::Entries()->get_Count(), 0);

    // No stencil with every colour written, or no material, needs no variant.
    EXPECT_EQ(StencilMaterial::Add(base, 0, StencilMaterial::kKeep, StencilMaterial::kAlways, 15), base);
    EXPECT_EQ(StencilMaterial::Add(nullptr, 1, StencilMaterial::kReplace, StencilMaterial::kAlways, 15), nullptr);
    StencilMaterial::Remove(base); // not a variant: nothing happens
    StencilMaterial::Remove(nullptr);
}
} // namespace
