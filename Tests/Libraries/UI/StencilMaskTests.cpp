// Stencil masks: the depth a graphic counts below nested masks (the mask's
// own graphic and disabled masks left out), and a base material without the
// stencil properties drawn unmasked instead of failing. The variants
// themselves are drawn by the ui-menu scene in the player, whose UI shader
// declares the properties.
#include <gtest/gtest.h>

#include "Libraries/UI/Image.h"
#include "Libraries/UI/MaskableGraphic.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/GameObjectUtility.h"
#include "Runtime/shaders/SerializedShader.h"
#include "Runtime/shaders/Shader.h"
#include "Tests/Libraries/UI/UITestSupport.h"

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

    // An image with a mask on its object, under parent (or at the root).
    Mask* MaskedImage(const char* name, NorvaEngine::GameObject* parent)
    {
        NorvaEngine::GameObject* gameObject = parent != nullptr ? Child(name, parent) : NewGameObject(name);
        Add<UIImage>(gameObject);
        return Add<Mask>(gameObject);
    }

    ::Shader* m_Shader = nullptr;
    NorvaEngine::Material* m_Base = nullptr;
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
