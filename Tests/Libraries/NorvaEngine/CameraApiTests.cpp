// NorvaEngine.Camera's callback slots, fired by the engine's render of a
// camera: pre-cull, pre-render and post-render with the camera's own
// wrapper, combined handlers in the order they were added, and a handler's
// exception logged while the render goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/Runtime/camera/renderloop/RecordingDeviceScope.h"
#include "Tests/common/LogCapture.h"

using ManagedCamera = NorvaEngine::Camera;
using NorvaEngine::CameraCallback;

namespace
{
// Handlers made by Recorder append here, so the order of the entries is the order in which the
// slots fired. It sits at namespace scope so that the closures reach it without capturing it.
std::vector<std::string> s_Seen;

// Builds a delegate that appends the label and the camera's name, for example "pre-cull Eye". A
// null camera is written as "null" instead of being dereferenced, so a missing wrapper shows as a
// mismatch rather than a crash. The closure keeps the label's pointer, not its text, so the label
// must outlive the delegate; the string literals used below do.
CameraCallback* Recorder(const char* label)
{
    return trx::MakeClosureDelegate<CameraCallback>([label](ManagedCamera* camera) {
        s_Seen.push_back(std::string(label) + " " + (camera != nullptr ? camera->get_name()->ToUtf8() : std::string("null")));
    });
}

// The callback slots, the two lists of seen calls and the camera registry are shared by all tests
// in the process. This fixture resets them after each test, so that a handler or camera left over
// from one cannot add entries to the next.
class CameraApiTest : public EngineApiTest
{
protected:
    void TearDown() override
    {
        // The slots are static, so a handler left in place would also run in a later test's
        // renders.
        ManagedCamera::onPreCull = nullptr;
        ManagedCamera::onPreRender = nullptr;
        ManagedCamera::onPostRender = nullptr;
        s_Seen.clear();
        TestScripts::RenderObjectWatcher::s_Seen.clear();
        GetCameraRegistry().Clear();
        EngineApiTest::TearDown();
    }

    // A game object with a camera added as a script adds it.
    ManagedCamera* NewCamera(const char* name)
    {
        NorvaEngine::GameObject* gameObject = NewGameObject(name);
        auto* camera = static_cast<ManagedCamera*>(gameObject->AddComponent(TypeOfClass("Camera")));
        // Wrapper and native camera share one instance ID, which is how the tests cross from the
        // script object to the engine's own. The fixed 32 by 32 target gives the space conversions
        // known numbers: screen x 8 is 8 / 32 = 0.25 of the width. A failed add skips this and
        // returns null.
        if (camera != nullptr)
            static_cast<::Camera*>(FindObjectByInstanceID(camera->GetInstanceID()))->SetTargetSizeOverride(32, 32);
        return camera;
    }
};
} // namespace

TEST_F(CameraApiTest, TheEngineFiresTheSlotsAroundACameraRenderWithItsWrapper)
{
    // Declared first and therefore destroyed last, so the scope covers every render in the test.
    RecordingDeviceScope device;
    ManagedCamera* camera = NewCamera("Eye");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetClass()->FullName(), std::string("NorvaEngine.Camera"));
    // Nothing set: the render runs without a word.
    LogCapture log;
    // With all three slots null, the render has to take an empty slot as nothing to call and must
    // not log about it.
    GetCameraRegistry().RenderDisplay(0);
    EXPECT_TRUE(log.Messages().empty());

    ManagedCamera::onPreCull = Recorder("pre-cull");
    // Both recorders share one slot. DelegateCombine puts the second after the first, and its
    // result has to be cast back to the slot's own delegate type.
    ManagedCamera::onPreRender =
        static_cast<CameraCallback*>(trx::DelegateCombine(Recorder("pre-render first"), Recorder("pre-render second")));
    ManagedCamera::onPostRender = Recorder("post-render");
    GetCameraRegistry().RenderDisplay(0);
    // One render gives four entries: one for each single handler and two from the combined slot,
    // in the order cull, pre-render, post-render.
    EXPECT_EQ(s_Seen, (std::vector<std::string>{"pre-cull Eye", "pre-render first Eye", "pre-render second Eye", "post-render Eye"}));
    EXPECT_TRUE(log.Messages().empty());

    // Without the script callbacks flag only the cull's slot runs.
    s_Seen.clear();
    ::Camera& native = *static_cast<::Camera*>(FindObjectByInstanceID(camera->GetInstanceID()));
    CameraCullingData culling;
    // Cull fills the culling data that RenderCamera then reads, so it has to come first. It is
    // also what fires the pre-cull slot, and it is not given the flag, which is why that entry
    // still appears below.
    native.Cull(culling);
    RenderCamera(native, culling, kCameraRenderSkipScriptCallbacks);
    EXPECT_EQ(s_Seen, (std::vector<std::string>{"pre-cull Eye"}));
}

TEST_F(CameraApiTest, AHandlersExceptionIsLoggedAndTheRenderGoesOn)
{
    RecordingDeviceScope device;
    ASSERT_NE(NewCamera("Eye"), nullptr);
    // The exception leaves the handler in the middle of a camera's render, after the cull and
    // before the post-render slot, so a render that let it through would never reach the recorder
    // set below.
    ManagedCamera::onPreRender = trx::MakeClosureDelegate<CameraCallback>([](ManagedCamera*) { trx::RaiseInvalidOperationException("not now"); });
    ManagedCamera::onPostRender = Recorder("post-render");
    LogCapture log;
    GetCameraRegistry().RenderDisplay(0);
    // The log line holds the exception's short class name and its message, and it is written once,
    // not again for the slots that follow.
    EXPECT_EQ(log.Count("InvalidOperationException: not now"), 1u);
    EXPECT_EQ(s_Seen, (std::vector<std::string>{"post-render Eye"}));
}

// Script components with "OnRenderObject" are called after every camera's
// render in the order they were enabled; one that disables itself during
// its call leaves the list without upsetting the others.
TEST_F(CameraApiTest, RenderObjectListenersAreCalledAfterEachCameraRender)
{
    RecordingDeviceScope device;
    ASSERT_NE(NewCamera("Eye"), nullptr);
    using TestScripts::RenderObjectWatcher;
    // Kept in creation order, which is also the order of enabling, so index 1 is "Leaver"
    // throughout the test.
    std::vector<RenderObjectWatcher*> watchers;
    for (const char* name : {"First", "Leaver", "Last"})
    {
        NorvaEngine::GameObject* gameObject = NewGameObject(name);
        watchers.push_back(static_cast<RenderObjectWatcher*>(
            gameObject->AddComponent(trx::GetTypeObject(trx::ClassOf<RenderObjectWatcher>()))));
        ASSERT_NE(watchers.back(), nullptr);
    }
    watchers[1]->leaveOnCall = true;
    GetCameraRegistry().RenderDisplay(0);
    // "Leaver" is still in this first list because it removes itself only while being called.
    // "Last" must follow it: removing an entry during the walk may not make the walk skip the next
    // one.
    EXPECT_EQ(RenderObjectWatcher::s_Seen, (std::vector<std::string>{"First", "Leaver", "Last"}));
    RenderObjectWatcher::s_Seen.clear();
    GetCameraRegistry().RenderDisplay(0);
    EXPECT_EQ(RenderObjectWatcher::s_Seen, (std::vector<std::string>{"First", "Last"}));
    // Back on: at the end of the list.
    RenderObjectWatcher::s_Seen.clear();
    // Cleared before enabling; otherwise the next call would take the watcher off the list again.
    watchers[1]->leaveOnCall = false;
    watchers[1]->set_enabled(true);
    GetCameraRegistry().RenderDisplay(0);
    EXPECT_EQ(RenderObjectWatcher::s_Seen, (std::vector<std::string>{"First", "Last", "Leaver"}));
}

TEST_F(CameraApiTest, AllCamerasFillAnArrayLongEnoughAndRefuseAShortOne)
{
    std::vector<ManagedCamera*> made;
    for (const char* name : {"One", "Two", "Three"})
        made.push_back(NewCamera(name));
    ASSERT_EQ(ManagedCamera::get_allCamerasCount(), 3);
    // Five slots for three cameras. The last slot is filled beforehand with a live wrapper, so
    // finding it null afterwards shows that the call clears the unused tail and does not just
    // leave it alone.
    auto* roomy = trx::Array<ManagedCamera*>::New(5);
    (*roomy)[4] = made[0];
    // The result is the number of cameras written, 3, and not the length of the array, 5.
    EXPECT_EQ(ManagedCamera::GetAllCameras(roomy), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NE((*roomy)[i], nullptr) << i;
    EXPECT_EQ((*roomy)[3], nullptr);
    EXPECT_EQ((*roomy)[4], nullptr);
    // The property makes its own array, exactly as long as the number of cameras.
    EXPECT_EQ(ManagedCamera::get_allCameras()->Length(), 3);

    auto* shortArray = trx::Array<ManagedCamera*>::New(2);
    const Raised raised = RaisedBy([&] { ManagedCamera::GetAllCameras(shortArray); });
    EXPECT_EQ(raised.className, "System.ArgumentException");
    EXPECT_EQ(raised.message,
              "Passed in array to fill with cameras is to small to hold the number of cameras. Use Camera.allCamerasCount to get the needed size.");
    // The length is checked before anything is written, so a refused array keeps its first slot
    // empty instead of holding the first two cameras.
    EXPECT_EQ((*shortArray)[0], nullptr);
    const Raised null = RaisedBy([] { ManagedCamera::GetAllCameras(nullptr); });
    EXPECT_EQ(null.className, "System.NullReferenceException");
    // A null array raises with the literal text "(null)", while a call on a destroyed camera
    // raises the same class with an empty message.
    EXPECT_EQ(null.message, "(null)");
}

TEST_F(CameraApiTest, PointerRaycastsWithoutReachOrDirectionFindNothing)
{
    ManagedCamera* camera = NewCamera("Eye");
    ASSERT_NE(camera, nullptr);
    const NorvaEngine::Ray forward{{0, 0, -10}, {0, 0, 1}};
    // A ray is its origin followed by its direction; this one has no direction at all, so it
    // cannot be normalised.
    const NorvaEngine::Ray still{{0, 0, -10}, {0, 0, 0}};
    // A mask of -1 has every layer bit set, so the layers exclude nothing and the zero reach is
    // the edge case under test.
    EXPECT_EQ(camera->RaycastTry(forward, 0.0f, -1), nullptr);
    EXPECT_EQ(camera->RaycastTry2D(forward, 0.0f, -1), nullptr);
    EXPECT_EQ(camera->RaycastTry2D(still, 100.0f, -1), nullptr);
}

TEST_F(CameraApiTest, CameraSettingsReadBackAndPointsConvertBetweenSpaces)
{
    ManagedCamera* camera = NewCamera("Eye");
    ASSERT_NE(camera, nullptr);
    camera->set_fieldOfView(45.0f);
    EXPECT_EQ(camera->get_fieldOfView(), 45.0f);
    camera->set_orthographicSize(3.0f);
    EXPECT_EQ(camera->get_orthographicSize(), 3.0f);
    camera->set_cullingMask(0x0F);
    EXPECT_EQ(camera->get_cullingMask(), 0x0F);
    camera->set_clearFlags(2);
    EXPECT_EQ(camera->get_clearFlags(), 2);
    camera->set_backgroundColor(NorvaEngine::Color{0.25f, 0.5f, 0.75f, 1.0f});
    EXPECT_EQ(camera->get_backgroundColor().b, 0.75f);
    camera->set_depthTextureMode(1);
    EXPECT_EQ(camera->get_depthTextureMode(), 1);
    EXPECT_EQ(camera->get_targetTexture(), nullptr);
    EXPECT_LT(camera->get_nearClipPlane(), camera->get_farClipPlane());

    // A screen point there and back lands where it started.
    const NorvaEngine::Vector3 screen{8.0f, 24.0f, 5.0f};
    const NorvaEngine::Vector3 world = camera->ScreenToWorldPoint(screen);
    const NorvaEngine::Vector3 back = camera->WorldToScreenPoint(world);
    // The point goes through a projection and its inverse in float arithmetic, so it comes back
    // close to its start rather than bit for bit equal.
    EXPECT_NEAR(back.x, 8.0f, 1e-3f);
    EXPECT_NEAR(back.y, 24.0f, 1e-3f);
    const NorvaEngine::Vector3 viewport = camera->ScreenToViewportPoint(screen);
    // On the 32 by 32 target, 8 / 32 = 0.25 and 24 / 32 = 0.75.
    EXPECT_NEAR(viewport.x, 0.25f, 1e-5f);
    EXPECT_NEAR(viewport.y, 0.75f, 1e-5f);
    EXPECT_NEAR(camera->WorldToViewportPoint(world).x, 0.25f, 1e-3f);
    const Matrix4x4f& stored = static_cast<::Camera*>(FindObjectByInstanceID(camera->GetInstanceID()))->GetWorldToCameraMatrix();
    // The native matrix is stored column by column, so row 2 of column 3 is element 3 * 4 + 2 =
    // 14. Reading a single off-diagonal element is enough to catch a transposed copy.
    EXPECT_EQ(camera->get_worldToCameraMatrix().m23, stored.m_Data[14]);
}

TEST_F(CameraApiTest, TheMainCameraIsTheTaggedOneAndCopyingFromNullIsLogged)
{
    ManagedCamera* other = NewCamera("Other");
    // An untagged camera is not used as a fallback: one exists here, and the result is still null.
    EXPECT_EQ(ManagedCamera::get_main(), nullptr);
    ManagedCamera* main = NewCamera("Main");
    main->get_gameObject()->set_tag(trx::String::FromUtf8("MainCamera"));
    EXPECT_EQ(ManagedCamera::get_main(), main);

    LogCapture log;
    // A null source is logged and not raised, so the script carries on after the call.
    main->CopyFrom(nullptr);
    EXPECT_EQ(log.Count("Camera to copy from must not be null"), 1u);
    other->set_fieldOfView(30.0f);
    main->CopyFrom(other);
    EXPECT_EQ(main->get_fieldOfView(), 30.0f);

    // Only the native object goes away. The wrapper can still be called, and the call raises
    // because its instance ID no longer leads to a camera.
    DestroyObjectChecked(FindObjectByInstanceID(other->GetInstanceID()));
    const Raised raised = RaisedBy([&] { other->get_fieldOfView(); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(raised.message, "");
}

TEST_F(CameraApiTest, RenderingWithAReplacementShaderRunsTheCameraAtOnce)
{
    RecordingDeviceScope device;
    ManagedCamera* camera = NewCamera("Eye");
    ManagedCamera::onPreRender = Recorder("pre-render");
    // The render happens inside this call, without RenderDisplay, so the entry is there as soon as
    // it returns. A null shader and a null tag are accepted.
    camera->RenderWithShader(nullptr, nullptr);
    EXPECT_EQ(s_Seen, (std::vector<std::string>{"pre-render Eye"}));
    camera->set_transparencySortMode(1);
    EXPECT_EQ(static_cast<::Camera*>(FindObjectByInstanceID(camera->GetInstanceID()))->GetTransparencySortMode(), 1);
}

TEST_F(CameraApiTest, HdrIsWhatTheCameraAsksWhenTheDeviceAndItsPathAllowIt)
{
    RecordingDeviceScope device;
    ManagedCamera* camera = NewCamera("Bright");
    ASSERT_NE(camera, nullptr);
    auto& native = *static_cast<::Camera*>(FindObjectByInstanceID(camera->GetInstanceID()));
    // This is a reference to the process-wide capabilities, so a change here reaches the engine's
    // own checks. The old value is saved for the end of the test.
    GraphicsCaps& caps = GetGraphicsCaps();
    const uint8_t supported = caps.supportsRenderTextureFormat[2];
    caps.supportsRenderTextureFormat[2] = 1;
    native.SetHDR(false);
    EXPECT_FALSE(camera->get_hdr());
    native.SetHDR(true);
    EXPECT_TRUE(camera->get_hdr());
    caps.supportsRenderTextureFormat[2] = 0;
    // The request is still on, yet the answer turns false: support is looked up at each read and
    // not stored by the setter.
    EXPECT_FALSE(camera->get_hdr());
    // Put back for the tests that follow. The checks above are EXPECT, which do not leave the test
    // early, so a failing one still gets here.
    caps.supportsRenderTextureFormat[2] = supported;
}
