// The raycaster registry and the physics raycasters' camera, depth and mask.
#include <gtest/gtest.h>

#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/UI/Raycasters.h"
#include "Tests/Libraries/UI/UITestSupport.h"

namespace
{
// Checks that enabling, adding again and disabling keep a raycaster in the shared registry at most
// once, and that a physics raycaster works with or without a camera beside it.
class RaycasterTest : public UITest
{
};

TEST_F(RaycasterTest, EnabledRaycastersAreRegisteredOnce)
{
    auto* raycaster = Add<UITests::ScriptedRaycaster>(NewGameObject("Raycaster"));
    trx::List<NorvaUI::BaseRaycaster*>* registered = NorvaUI::RaycasterRegistry::GetRaycasters();
    // Enabling appended it, so it is the last entry.
    EXPECT_EQ(registered->IndexOf(raycaster), registered->get_Count() - 1);
    const int32_t count = registered->get_Count();
    NorvaUI::RaycasterRegistry::AddRaycaster(raycaster);
    EXPECT_EQ(registered->get_Count(), count);
    raycaster->set_enabled(false);
    EXPECT_FALSE(registered->Contains(raycaster));
}

TEST_F(RaycasterTest, APhysicsRaycasterUsesItsCamerasDepthAndCullingMask)
{
    NorvaEngine::GameObject* holder = NewGameObject("Eye");
    auto* raycaster = Add<NorvaUI::Physics2DRaycaster>(holder);
    // No camera here and no main camera.
    EXPECT_EQ(raycaster->get_eventCamera(), nullptr);
    EXPECT_EQ(raycaster->get_depth(), 0xFFFFFF);
    EXPECT_EQ(raycaster->get_finalEventMask(), -1);

    // The camera arrives after the null answer above and is still found, so that answer was not
    // kept.
    auto* camera = static_cast<NorvaEngine::Camera*>(holder->AddComponent(TypeOfClass("Camera")));
    camera->set_cullingMask(1 << 8);
    EXPECT_EQ(raycaster->get_eventCamera(), camera);
    EXPECT_EQ(raycaster->get_finalEventMask(), 1 << 8);
    raycaster->set_eventMask(1 << 3);
    // The final mask is the bits common to both: layer 8 and layer 3 share none, hence 0.
    EXPECT_EQ(raycaster->get_finalEventMask(), 0);
}
} // namespace
