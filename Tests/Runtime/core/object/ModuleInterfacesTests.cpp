/*
 * Checks the slots through which modules publish their interfaces: a getter returns null until a
 * setter fills the slot.
 */
#include <gtest/gtest.h>

#include "Runtime/core/object/IAudio.h"
#include "Runtime/core/object/ModuleInterfaces.h"

namespace
{
class FakeAudio : public IAudio
{
};

TEST(ModuleInterfaces, SlotIsEmptyUntilTheModuleInstallsItself)
{
    EXPECT_EQ(GetIAudio(), nullptr);
    EXPECT_EQ(GetIPhysics2D(), nullptr);
    EXPECT_EQ(GetITextRendering(), nullptr);

    FakeAudio audio;
    SetIAudio(&audio);
    EXPECT_EQ(GetIAudio(), &audio);
    // The fake lives on the stack, so the slot must be emptied before the test returns or it would
    // keep a dangling pointer.
    SetIAudio(nullptr);
    EXPECT_EQ(GetIAudio(), nullptr);
}

TEST(ModuleInterfaces, InterfacesOfModulesOutsideThisRuntimeStayEmpty)
{
    EXPECT_EQ(GetMeshPhysicsInterface(), nullptr);
    EXPECT_EQ(GetTerrainInterface(), nullptr);
    EXPECT_EQ(GetVRDeviceInterface(), nullptr);
    EXPECT_EQ(GetOcclusionCullingInterface(), nullptr);
    EXPECT_EQ(GetFrameStartHookInterface(), nullptr);
    EXPECT_EQ(GetGIAndFocusHookInterface(), nullptr);
    EXPECT_EQ(GetPhysicsSimulationHookInterface(), nullptr);
    // IsPlaying answers true even with these slots empty.
    EXPECT_TRUE(IsPlaying());
}
}
