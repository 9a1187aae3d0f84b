// The values the shell and the engine hand each other: display records,
// orientation answers, rendering resolution, the back buffer, the display
// list, and the two player-loop steps that wait for a shell (pointer inside
// the screen, screen-size change at frame end).
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/shell/DisplaySurfaces.h"
#include "Runtime/shell/EngineShellServices.h"
#include "Runtime/player/input/InputManager.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Tests/common/LogCapture.h"

namespace
{
// The hook and callback functions capture nothing, so tests control them and read their results
// through these variables. SetUp resets the first two, and the one test that counts culls resets
// its own counter.
int32_t s_Screens = 0;
std::vector<const void*> s_Published;
int s_Culls = 0;
// Runs once per culled camera while it is registered, so the count shows whether rendering got as
// far as culling.
void CountCull(CameraCullingData&)
{
    ++s_Culls;
}

class EngineShellServicesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The screen manager must exist before Screen() is called. Tests start from a 1024 by 768
        // screen in orientation 3, and several expected values depend on that.
        InitScreenManager();
        Screen().SetScreenSize(1024, 768, 3);
        s_Screens = 0;
        s_Published.clear();
        ShellEngineHooks hooks = {};
        hooks.screenCount = [] { return s_Screens; };
        // The width carries the index, 100 for display 0 and 107 for display 7, so a record shows
        // which display it was filled for.
        hooks.displayRenderingExtents = [](int32_t index, int32_t* width, int32_t* height) {
            *width = 100 + index;
            *height = 50;
            return true;
        };
        SetShellEngineHooks(&hooks);
    }
    // The hooks go first, so nothing can call back into a test that is over. The input manager
    // leaves the manager table before it is destroyed, since the table would otherwise point at a
    // dead object.
    void TearDown() override
    {
        SetShellEngineHooks(nullptr);
        SetDisplayListRebuildFunction(nullptr);
        if (m_Input != nullptr)
        {
            SetGameManager(kInputManagerIndex, nullptr);
            DestroyObject(m_Input);
        }
        ReleaseScreenManager();
    }
    // The cast is not checked at run time; it relies on InitScreenManager having created this
    // type.
    static ScreenManagerIPhone& Screen() { return static_cast<ScreenManagerIPhone&>(GetScreenManager()); }
    // Creates the input manager on first use, so only tests that need a pointer position have one.
    // The member doubles as the sign for TearDown that there is something to remove.
    InputManager& Input()
    {
        if (m_Input == nullptr)
        {
            m_Input = static_cast<InputManager*>(Object::Produce(TypeOf<InputManager>(), 0, kMemManager, kCreateOnMainThread));
            m_Input->Reset();
            SetGameManager(kInputManagerIndex, m_Input);
        }
        return *m_Input;
    }
    InputManager* m_Input = nullptr;
};

TEST_F(EngineShellServicesTest, DisplayRecordsExistOnlyForTheFirstEightConnectedScreens)
{
    s_Screens = 1;
    NorvaDisplayRecord* first = NorvaDisplayRenderingSize(0);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(100, first->width);
    EXPECT_EQ(50, first->height);
    EXPECT_EQ(nullptr, NorvaDisplayRenderingSize(1)) << "one screen";
    // Nine screens are reported, yet index 8 has no record: the limit of eight applies on top of
    // the number of connected screens. Index 7 is therefore the last one that can answer.
    s_Screens = 9;
    EXPECT_EQ(nullptr, NorvaDisplayRenderingSize(8));
    EXPECT_EQ(nullptr, NorvaDisplayRenderingSize(-1));
    NorvaDisplayRecord* seventh = NorvaDisplayRenderingSize(7);
    ASSERT_NE(nullptr, seventh);
    EXPECT_EQ(107, seventh->width);
    // The pointer handed out earlier must stay valid while the number of screens changes, because
    // the shell may hold on to it.
    EXPECT_EQ(first, NorvaDisplayRenderingSize(0)) << "the record lives for the process";
    EXPECT_TRUE(NorvaIsDisplayRendered(0));
    EXPECT_FALSE(NorvaIsDisplayRendered(1));
}

TEST_F(EngineShellServicesTest, OrientationAnswersComeFromTheScreenManager)
{
    // The mask has one bit per orientation, counted from 1: orientation 3 is 1 << 2 = 4, and
    // orientation 4 would need 8.
    GetScreenManager().SetAllowedAutorotation(4, true);
    EXPECT_TRUE(NorvaIsOrientationEnabled(3)) << "orientation 3 is bit 2";
    EXPECT_FALSE(NorvaIsOrientationEnabled(4));
    EXPECT_FALSE(NorvaIsOrientationEnabled(5));
    // Code 5 asks for automatic rotation. It is a mode and not an orientation, which is why the
    // requested orientation is then answered with the current one, 3.
    GetScreenManager().RequestOrientation(5);
    EXPECT_TRUE(NorvaShouldAutorotate());
    EXPECT_EQ(3, NorvaRequestedOrientation()) << "while rotating automatically, the current orientation";
    GetScreenManager().RequestOrientation(1);
    EXPECT_FALSE(NorvaShouldAutorotate());
    EXPECT_EQ(1, NorvaRequestedOrientation());
    // The return value is the orientation that was really taken, which can differ from the code
    // passed in.
    EXPECT_EQ(4, NorvaSetScreenSize(1024, 768, 2)) << "a portrait code with a landscape size turns landscape";
}

TEST_F(EngineShellServicesTest, TheRenderingResolutionIsTheRequestOrElseTheScreen)
{
    int32_t width = 0, height = 0;
    NorvaGetRenderingResolution(&width, &height);
    EXPECT_EQ(1024, width);
    EXPECT_EQ(768, height);
    // The longer side of the request is matched to the longer side of the screen, so 400 by 600
    // becomes 600 by 400. The sides are swapped, not scaled.
    GetScreenManager().RequestResolution(400, 600, -1, -1);
    NorvaGetRenderingResolution(&width, &height);
    EXPECT_EQ(600, width) << "the request is turned to the landscape screen";
    EXPECT_EQ(400, height);
}

TEST_F(EngineShellServicesTest, AScreenSizeChangeIsReportedOnceAtTheFrameEnd)
{
    PlayerLoopServices services = {};
    // Fills in the function pointers that the player loop calls. They start out null, so the
    // assertion guards the calls made through them below.
    InstallShellPlayerLoopServices(services);
    ASSERT_NE(nullptr, services.consumeScreenSizeChange);
    EXPECT_FALSE(services.consumeScreenSizeChange());
    // One side alone is enough for a request: the width is left at -1 and only the height is
    // given.
    GetScreenManager().RequestResolution(-1, 600, -1, -1);
    EXPECT_TRUE(services.consumeScreenSizeChange());
    EXPECT_FALSE(services.consumeScreenSizeChange()) << "a request is applied once";
    EXPECT_FALSE(GetScreenManager().IsResolutionRequestPending());
}

TEST_F(EngineShellServicesTest, ThePointerIsInsideWhileItLiesOnTheScreen)
{
    PlayerLoopServices services = {};
    InstallShellPlayerLoopServices(services);
    struct Case
    {
        float x, y;
        bool inside;
    };
    // The edges belong to the screen: both 0,0 and 1024,768 are inside, while half a unit beyond
    // the height is outside.
    for (const Case& c : {Case{0, 0, true}, Case{1024, 768, true}, Case{512, 300, true}, Case{-1, 10, false}, Case{10, 768.5f, false}})
    {
        // The position goes in through the input manager and the answer comes out of the screen
        // manager; the service call in between links the two.
        Input().SetMousePosition(Vector2f(c.x, c.y));
        services.updateCursorInsideWindow();
        EXPECT_EQ(c.inside, GetScreenManager().IsCursorInsideWindow()) << c.x << "," << c.y;
    }
}

// A camera aimed at another display takes that display's size while the
// display exists and the screen's otherwise; it is never rendered, since
// only display 0 renders here.
TEST_F(EngineShellServicesTest, CamerasOfAnotherDisplayTakeItsSizeButAreNotRendered)
{
    // The component names form a variable argument list, and the null at its end is what stops the
    // reading.
    GameObject* go = CreateGameObject("Second", "Transform", "Camera", nullptr);
    Camera* camera = go->QueryComponent<Camera>();
    camera->SetTargetDisplay(1);
    s_Screens = 2;
    // 101 by 50 is what the fixture's hook reports for display 1.
    EXPECT_EQ(Rectf(0, 0, 101, 50), camera->GetPixelRect());
    s_Screens = 1;
    EXPECT_EQ(Rectf(0, 0, 1024, 768), camera->GetPixelRect());
    // The second display is connected again before rendering, so a count of zero cannot be
    // explained by a display that is missing.
    s_Screens = 2;
    s_Culls = 0;
    RegisterPostCullCallback(&CountCull);
    GetCameraRegistry().RenderDisplay(1);
    UnregisterPostCullCallback(&CountCull);
    EXPECT_EQ(0, s_Culls);
    DestroyObjectChecked(go);
}

TEST_F(EngineShellServicesTest, TheRenderingSizeIsTheScreensSizeAndTheCamerasAspect)
{
    GameObject* gameObject = CreateGameObject("Follows", "Transform", "Camera", nullptr);
    Camera* camera = gameObject->QueryComponent<Camera>();
    SetRenderingSize(300, 100);
    EXPECT_EQ(300, GetScreenManager().GetWidth());
    EXPECT_EQ(100, GetScreenManager().GetHeight());
    // The aspect is width over height, 300 / 100 = 3 and later 100 / 400 = 0.25. The camera was
    // created before either change, so it has to follow the screen.
    EXPECT_FLOAT_EQ(3.0f, camera->GetAspect());
    SetRenderingSize(100, 400);
    EXPECT_FLOAT_EQ(0.25f, camera->GetAspect());
    DestroyObjectChecked(gameObject);
}

TEST_F(EngineShellServicesTest, TheBackBufferPairBecomesTheTargetAndTheScreensResolution)
{
    // The factory and the choice of graphics interface must be in place before
    // InitializeGfxDevice, which needs them to create the null device.
    SetGfxDeviceFactory(kGfxRendererNull, &CreateNullGfxDevice);
    SetSelectedGraphicsAPIProvider([] { return 0; });
    ASSERT_NE(nullptr, InitializeGfxDevice(0));
    const DisplaySurfaceDescription description = {640, 360, 1, 1, 1};
    RenderSurfaceBase* color = CreateDummyRenderSurface(nullptr, true, description);
    RenderSurfaceBase* depth = CreateDummyRenderSurface(nullptr, false, description);
    ASSERT_NE(nullptr, color);
    // This one call is expected to do three things: set the back buffer, make the pair the active
    // targets, and give the screen manager the new size.
    NorvaSetBackBufferSurfaces(color, depth);
    GfxDevice& device = GetGfxDevice();
    EXPECT_EQ(640, device.GetBackBufferColorSurface()->width);
    EXPECT_EQ(color, device.GetActiveRenderColorSurface(0));
    EXPECT_EQ(depth, device.GetActiveRenderDepthSurface());
    EXPECT_EQ(640, GetScreenManager().GetWidth());
    EXPECT_EQ(3, Screen().GetCurrentOrientation()) << "the orientation stays";
    DestroyRenderSurface(color);
    DestroyRenderSurface(depth);

    // A new pair of another shape (a rotation): the screen's cameras follow
    // it unless a script fixed their aspect.
    GameObject* follows = CreateGameObject("Follows", "Transform", "Camera", nullptr);
    GameObject* fixed = CreateGameObject("Fixed", "Transform", "Camera", nullptr);
    Camera* following = follows->QueryComponent<Camera>();
    // Setting an aspect by hand detaches this camera from the screen's shape, so it must still
    // read 2 after the rotation.
    fixed->QueryComponent<Camera>()->SetAspect(2.0f);
    EXPECT_FLOAT_EQ(640.0f / 360.0f, following->GetAspect());
    const DisplaySurfaceDescription portrait = {360, 640, 1, 1, 1};
    color = CreateDummyRenderSurface(nullptr, true, portrait);
    depth = CreateDummyRenderSurface(nullptr, false, portrait);
    NorvaSetBackBufferSurfaces(color, depth);
    // The shape turns from 640 / 360, about 1.78, to 360 / 640 = 0.5625 without any call on the
    // camera itself.
    EXPECT_FLOAT_EQ(360.0f / 640.0f, following->GetAspect());
    EXPECT_FLOAT_EQ(2.0f, fixed->QueryComponent<Camera>()->GetAspect());
    DestroyObjectChecked(follows);
    DestroyObjectChecked(fixed);
    DestroyRenderSurface(color);
    DestroyRenderSurface(depth);
    // The device goes after the cameras and surfaces made under it. The factory and provider are
    // then cleared so that later tests do not inherit the null device.
    DestroyGfxDevice();
    SetGfxDeviceFactory(kGfxRendererNull, nullptr);
    SetSelectedGraphicsAPIProvider(nullptr);
}

TEST_F(EngineShellServicesTest, TheDisplayListReachesTheScriptsOrSaysWhyNot)
{
    // The addresses only serve as two distinct non-null values; the test compares them and never
    // reads through them as screens.
    const void* screens[2] = {&s_Screens, &s_Published};
    // The message is logged once per process, so an earlier test could have used it up. Clearing
    // the set makes the count below reliable: two calls, one message.
    ClearLogOnceSet();
    {
        LogCapture log;
        NorvaUpdateDisplayList(screens, 2);
        NorvaUpdateDisplayList(screens, 2);
        EXPECT_EQ(log.Count("the script API's display list is not available"), 1u);
    }
    // The list is copied during the call, so the check does not depend on how long the engine
    // keeps the array. TearDown removes the function again.
    SetDisplayListRebuildFunction([](const void* const* list, int32_t count) { s_Published.assign(list, list + count); });
    NorvaUpdateDisplayList(screens, 2);
    EXPECT_EQ((std::vector<const void*>{&s_Screens, &s_Published}), s_Published);
}

TEST(EngineShellServices, TheOpenGLES2ExtensionRuleTakesTheFirstOccurrence)
{
    struct Case
    {
        const char* list;
        const char* name;
        bool found;
    };
    // Only the first place where the name occurs is examined. In "GL_AB GL_A" that is the start of
    // GL_AB, which is not a whole word, so the answer is false although GL_A follows. An empty
    // name and a null list are also false.
    for (const Case& c : {Case{"GL_A GL_B", "GL_A", true}, Case{"GL_A GL_B", "GL_B", true}, Case{"GL_AB GL_A", "GL_A", false},
                          Case{"GL_B", "GL_A", false}, Case{"GL_A", "", false}, Case{nullptr, "GL_A", false}})
        EXPECT_EQ(c.found, ExtensionStringHasName(c.list, c.name)) << (c.list != nullptr ? c.list : "null") << " / " << c.name;
    // Both outputs start at 5, so zeros afterwards show that the call wrote them even though it
    // returns 0.
    int32_t x = 5, y = 5;
    EXPECT_EQ(0, NorvaRelativeMouseAt(Vector2f(3, 4), &x, &y));
    EXPECT_EQ(0, x + y);
}
} // namespace
