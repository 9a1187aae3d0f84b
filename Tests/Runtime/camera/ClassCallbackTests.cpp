// What the registry's per-class start-up and shutdown steps of the rendering
// classes own: the halo manager and camera lists, the default material's
// creation, and the built-in textures.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/effects/HaloManager.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/camera/settings/RenderSettings.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/textures/TextureBuiltins.h"

namespace
{
// Scans the whole start-up list instead of stopping at the first match, so a second registration
// shows up as 2 and a missing one as 0.
int DefaultMaterialRegistrations()
{
    const CallbackArray& list = GetGlobalCallbacks().initializedEngineGraphics;
    int count = 0;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        count += list.GetEntry(i).plain == &CreateDefaultMaterial ? 1 : 0;
    return count;
}
}

TEST(ClassCallbacks, TheGraphicsSettingsClassOwnsTheHaloManager)
{
    // The start-up of the test's engine ran every class's initialise step.
    ASSERT_NE(GetHaloManager(), nullptr);
    // The camera class is cleaned up first, while the manager still exists; after the graphics
    // settings' own cleanup the pointer would be null either way and prove nothing.
    Camera::CleanupClass();
    EXPECT_NE(GetHaloManager(), nullptr) << "the camera class leaves it to the graphics settings";
    GraphicsSettings::CleanupClass();
    EXPECT_EQ(GetHaloManager(), nullptr);
    // Puts the manager back, because it is global and later tests in the same process expect to
    // find it.
    GraphicsSettings::InitializeClass();
    EXPECT_NE(GetHaloManager(), nullptr);
}

TEST(ClassCallbacks, TheMaterialClassRegistersTheDefaultMaterialOnce)
{
    EXPECT_EQ(DefaultMaterialRegistrations(), 1);
    // A repeated initialise must find the existing entry: the count stays 1 and does not become 2.
    Material::InitializeClass();
    EXPECT_EQ(DefaultMaterialRegistrations(), 1);
    Material::CleanupClass();
    EXPECT_EQ(DefaultMaterialRegistrations(), 0);
    EXPECT_EQ(Material::GetDefaultMaterial(), nullptr);
    // Restores the registration that the cleanup above removed.
    Material::InitializeClass();
    EXPECT_EQ(DefaultMaterialRegistrations(), 1);
}

TEST(ClassCallbacks, TheRenderSettingsPostStepMakesTheBuiltinTexturesOnTheDevice)
{
    // Another test may already have made the textures, so the check without a device and the
    // destruction at the end run only when this test starts without them.
    const bool existed = FindBuiltinTexture("NorvaWhite") != nullptr;
    if (!existed)
    {
        RenderSettings::PostInitializeClass();
        EXPECT_EQ(FindBuiltinTexture("NorvaWhite"), nullptr) << "no device, nothing made";
    }
    SetSelectedGraphicsAPIProvider([] { return 0; });
    SetGfxDeviceFactory(kGfxRendererNull, &CreateNullGfxDevice);
    ASSERT_NE(InitializeGfxDevice(0), nullptr);
    RenderSettings::PostInitializeClass();
    EXPECT_NE(FindBuiltinTexture("NorvaWhite"), nullptr);
    EXPECT_NE(FindBuiltinTexture("NorvaBlack"), nullptr);
    // The textures were made on this device, so they go before it does.
    if (!existed)
        DestroyBuiltinTexturesForTests();
    DestroyGfxDevice();
    SetGfxDeviceFactory(kGfxRendererNull, nullptr);
    SetSelectedGraphicsAPIProvider(nullptr);
}
