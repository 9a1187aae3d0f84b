// The camera registry: depth order, changes made during a pass, the current
// camera, and the render's refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/camera/RendererRegistry.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/player/application/FramePresentation.h"
#include "Runtime/player/application/PlayerEntryPhases.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Tests/Runtime/camera/renderloop/RecordingDeviceScope.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"
#include "Tests/common/LogCapture.h"

// A component on the camera's game object that records the render messages
// it receives and, when asked, breaks or destroys the camera in its
// "OnPreRender".
class PreRenderMeddler : public Norva::Component
{
    NORVA_DECLARE_OBJECT(PreRenderMeddler, Norva::Component)
public:
    // kEmptyViewport gives the camera a viewport of zero width, and kDestroyCamera tries to
    // destroy it from inside its own callback. With kNothing the component just listens.
    enum Action
    {
        kNothing,
        kEmptyViewport,
        kDestroyCamera,
    };
    PreRenderMeddler(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}
    static void InitializeClass()
    {
        RegisterMessageHandler<PreRenderMeddler, &OnPreRender>(Messages::kOnPreRender, nullptr);
        RegisterMessageHandler<PreRenderMeddler, &OnPostRender>(Messages::kOnPostRender, nullptr);
    }
    // The log entry and both snapshots are taken before the action runs, so they show the state
    // the render set up, not what the handler did to it. The camera is used without a null check,
    // so this component must sit on a game object that has a Camera.
    static void OnPreRender(PreRenderMeddler& self, MessageData&)
    {
        s_Log.push_back("OnPreRender");
        Camera* camera = self.GetGameObject().QueryComponent<Camera>();
        s_HideFlagsSeen = camera->GetHideFlags();
        s_RegistryRenderingSeen = GetRendererRegistry().IsRendering();
        if (s_Action == kEmptyViewport)
            camera->SetNormalizedViewportRect(Rectf(0, 0, 0, 1));
        else if (s_Action == kDestroyCamera)
            DestroyObjectChecked(camera);
    }
    static void OnPostRender(PreRenderMeddler&, MessageData&) { s_Log.push_back("OnPostRender"); }
    // Static, so a test can read them without holding the component, and so that they outlive it.
    // All instances share them. The fixture's TearDown puts them back, and a test with several
    // renders clears them in between.
    static std::vector<std::string> s_Log;
    static Action s_Action;
    static uint32_t s_HideFlagsSeen;
    static bool s_RegistryRenderingSeen;
};
NORVA_IMPLEMENT_OBJECT(PreRenderMeddler)
NORVA_IMPLEMENT_OBJECT_FACTORY(PreRenderMeddler)
std::vector<std::string> PreRenderMeddler::s_Log;
PreRenderMeddler::Action PreRenderMeddler::s_Action = PreRenderMeddler::kNothing;
uint32_t PreRenderMeddler::s_HideFlagsSeen = 0;
bool PreRenderMeddler::s_RegistryRenderingSeen = false;

// A component beside a renderer that, when told the renderer will be drawn
// or became visible or invisible, destroys its game object or disables the
// renderer, as a script may.
class RendererMeddler : public Norva::Component
{
    NORVA_DECLARE_OBJECT(RendererMeddler, Norva::Component)
public:
    // Both actions hit the renderer while the engine is still sending it a message: one takes the
    // whole game object away, the other leaves it alive with the renderer switched off.
    enum Action
    {
        kDestroyGameObject,
        kDisableRenderer,
    };
    RendererMeddler(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}
    static void InitializeClass()
    {
        RegisterMessageHandler<RendererMeddler, &OnWillRender>(Messages::kOnWillRenderObject, nullptr);
        RegisterMessageHandler<RendererMeddler, &OnVisible>(Messages::kOnBecameVisible, nullptr);
        RegisterMessageHandler<RendererMeddler, &OnInvisible>(Messages::kOnBecameInvisible, nullptr);
    }
    // The renderer's node asks for "OnWillRenderObject" only for such components.
    uint32_t GetSupportedMessageMask() const override { return 16; }
    // Each handler passes on the very record it was registered for, because Meddle compares
    // records by address and not by name.
    static void OnWillRender(RendererMeddler& self, MessageData&) { self.Meddle(Messages::kOnWillRenderObject); }
    static void OnVisible(RendererMeddler& self, MessageData&) { self.Meddle(Messages::kOnBecameVisible); }
    static void OnInvisible(RendererMeddler& self, MessageData&) { self.Meddle(Messages::kOnBecameInvisible); }
    // Each message is noted, but the action runs at most once, and only for the record that s_On
    // points to. With s_On null no message matches and the component merely listens.
    void Meddle(const MessageRecord& message)
    {
        s_Heard.push_back(message.name);
        if (&message != s_On || s_Done)
            return;
        // Set before the action, not after it: if destroying or disabling sends another matching
        // message, Meddle is entered again and must return at the check above instead of acting
        // twice.
        s_Done = true;
        if (s_Action == kDestroyGameObject)
            DestroyObjectChecked(&GetGameObject());
        else
            GetGameObject().QueryComponent<MeshRenderer>()->SetEnabled(false);
    }
    // The fixture does not reset these four. A test that uses the component has to set them itself
    // before each case, s_Done above all, or the action will not run a second time.
    static const MessageRecord* s_On;
    static Action s_Action;
    static bool s_Done;
    static std::vector<std::string> s_Heard;
};
NORVA_IMPLEMENT_OBJECT(RendererMeddler)
NORVA_IMPLEMENT_OBJECT_FACTORY(RendererMeddler)
const MessageRecord* RendererMeddler::s_On = nullptr;
RendererMeddler::Action RendererMeddler::s_Action = RendererMeddler::kDestroyGameObject;
bool RendererMeddler::s_Done = false;
std::vector<std::string> RendererMeddler::s_Heard;

namespace
{
// The string is the name tests pass to AddComponent to get this component, so it must stay the
// same in both places. InitializeClass travels with the descriptor and connects the message
// handlers.
NativeClassRegistrar s_RendererMeddlerRegistrar([] {
    TypeRegistry::RegisterType(MakeTypeDescriptor<RendererMeddler>(2340, "RendererMeddler", "", &RendererMeddler::InitializeClass));
});

NativeClassRegistrar s_PreRenderMeddlerRegistrar([] {
    TypeRegistry::RegisterType(MakeTypeDescriptor<PreRenderMeddler>(2320, "PreRenderMeddler", "", &PreRenderMeddler::InitializeClass));
});

// Owns a game object with a Transform and a Camera for the length of a scope. The camera pointer
// is borrowed from the game object and is valid only as long as that lives.
struct CameraObject
{
    explicit CameraObject(float depth)
    {
        go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = go->QueryComponent<Camera>();
        // Fixes the pixel size at 64 by 64 whatever the device's back buffer is. A test that wants
        // the size to come from a texture or from target buffers must lift this with an override
        // of 0, 0.
        camera->SetTargetSizeOverride(64, 64);
        // The camera is enabled and has joined the registry by now, so setting the depth moves it
        // to its place in the list.
        camera->SetDepth(depth);
    }
    // The camera leaves the registry before its memory goes, so no pointer to it stays listed.
    // This also runs for cameras a test has already removed or disabled. The camera must still
    // exist here, so one that may be destroyed during a test should not be held by this struct.
    ~CameraObject()
    {
        GetCameraRegistry().RemoveCamera(*camera);
        DestroyObjectChecked(go);
    }
    GameObject* go;
    Camera* camera;
};

// The registry and the recorded values are global to the process, so each test starts from an
// empty registry and must leave nothing behind for the next one.
struct RegistryFixture : public ::testing::Test
{
    void SetUp() override { GetCameraRegistry().Clear(); }
    // Runs after the test body has returned, so the test's CameraObjects are already destroyed.
    // The callback is unregistered whether or not the test registered it.
    void TearDown() override
    {
        UnregisterPostCullCallback(RecordCull);
        GetCameraRegistry().Clear();
        s_Culled.clear();
        s_AddDuringRender = nullptr;
        PreRenderMeddler::s_Log.clear();
        PreRenderMeddler::s_Action = PreRenderMeddler::kNothing;
        PreRenderMeddler::s_HideFlagsSeen = 0;
        PreRenderMeddler::s_RegistryRenderingSeen = false;
    }
    // Records the registry's current camera, not anything from the culling data. A match in a test
    // therefore shows two things: which cameras were culled and in what order, and that each was
    // made current before its post-cull callbacks ran.
    static void RecordCull(CameraCullingData&)
    {
        s_Culled.push_back(GetCameraRegistry().GetCurrentCamera());
        if (s_AddDuringRender != nullptr)
        {
            GetCameraRegistry().AddCamera(*s_AddDuringRender);
            // Cleared after one use, so the cameras that follow in the same pass do not add it
            // again.
            s_AddDuringRender = nullptr;
        }
    }
    static std::vector<Camera*> s_Culled;
    // Borrowed: the test that sets this keeps the camera alive until the pass is over.
    static Camera* s_AddDuringRender;
};
std::vector<Camera*> RegistryFixture::s_Culled;
Camera* RegistryFixture::s_AddDuringRender = nullptr;
} // namespace

// The depths are 0, -1 and 0, so b comes first. After the loop the order is b, a, c; adding a once
// more does not duplicate it but moves it behind c, its equal in depth, which gives b, c, a.
TEST_F(RegistryFixture, CamerasRenderInDepthOrderAndEqualDepthsInOrderOfAddition)
{
    CameraObject a(0), b(-1), c(0);
    for (CameraObject* o : {&a, &b, &c})
        GetCameraRegistry().AddCamera(*o->camera);
    // Added twice: still listed once.
    GetCameraRegistry().AddCamera(*a.camera);
    dynamic_array<Camera*> cameras;
    GetCameraRegistry().GetCameras(cameras);
    ASSERT_EQ(3u, cameras.size());
    EXPECT_EQ(b.camera, cameras[0]);
    EXPECT_EQ(c.camera, cameras[1]);
    EXPECT_EQ(a.camera, cameras[2]);

    // The list order alone does not prove the render order, so the same sequence is checked again
    // through the cameras that are really culled.
    RegisterPostCullCallback(RecordCull);
    GetCameraRegistry().RenderDisplay(0);
    EXPECT_EQ((std::vector<Camera*>{b.camera, c.camera, a.camera}), s_Culled);
    // A camera that targets another display is not rendered on display 0.
    s_Culled.clear();
    c.camera->SetTargetDisplay(1);
    GetCameraRegistry().RenderDisplay(0);
    EXPECT_EQ((std::vector<Camera*>{b.camera, a.camera}), s_Culled);
}

// The late camera has depth 1 and would follow the first one, at depth 0, in the very pass that
// adds it if the pass walked the live list. Seeing only the first camera shows that the set is
// fixed when the pass begins.
TEST_F(RegistryFixture, ACameraAddedDuringAPassRendersFromTheNextPass)
{
    CameraObject first(0), late(1);
    // Enabled cameras join the registry themselves; this one leaves it so the
    // pass can add it.
    GetCameraRegistry().RemoveCamera(*late.camera);
    RegisterPostCullCallback(RecordCull);
    s_AddDuringRender = late.camera;
    GetCameraRegistry().RenderDisplay(0);
    EXPECT_EQ((std::vector<Camera*>{first.camera}), s_Culled);
    s_Culled.clear();
    GetCameraRegistry().RenderDisplay(0);
    EXPECT_EQ((std::vector<Camera*>{first.camera, late.camera}), s_Culled);
}

// With b gone, a is the one screen camera left and so the first. The current camera must not go on
// pointing at a camera that has left the registry.
TEST_F(RegistryFixture, RemovingTheCurrentCameraMakesTheFirstScreenCameraCurrent)
{
    CameraObject a(0), b(1);
    GetCameraRegistry().AddCamera(*a.camera);
    GetCameraRegistry().AddCamera(*b.camera);
    GetCameraRegistry().SetCurrentCamera(b.camera);
    GetCameraRegistry().RemoveCamera(*b.camera);
    EXPECT_EQ(a.camera, GetCameraRegistry().GetCurrentCamera());
}

TEST_F(RegistryFixture, ARenderFromACameraThatIsRenderingIsRefused)
{
    RecordingDeviceScope device;
    CameraObject a(0);
    CameraCullingData culling;
    // RenderCamera does not cull by itself here: it takes a finished culling result, which has to
    // be valid before the refusal can be tested. The same result serves both renders below.
    a.camera->Cull(culling);
    ASSERT_TRUE(culling.valid);
    // Set by hand to stand for a render already under way, as when a script callback asks for its
    // own camera to be rendered again.
    a.camera->SetIsRendering(true);
    LogCapture log;
    RenderCamera(*a.camera, culling, kCameraRenderSetTarget);
    // The refused render leaves this flag to whoever set it. Without this line the second render
    // below would be refused as well.
    a.camera->SetIsRendering(false);
    EXPECT_TRUE(log.Contains("Attempting to render from a camera that is currently rendering. Create a copy of the camera (Camera.CopyFrom) if "
                             "you wish to do this."));
    // Not rendering any more: the render runs and clears with the camera's colour.
    log.Clear();
    RenderCamera(*a.camera, culling, kCameraRenderSetTarget);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_FALSE(a.camera->IsRendering());
    EXPECT_EQ(a.camera, GetCameraRegistry().GetCurrentCamera());
}

// AddCamera is not called here: constructing the objects is enough. Depths 2 and -1 list b before
// a; raising b to 3 puts a first; disabling a leaves b alone.
TEST_F(RegistryFixture, EnabledCamerasJoinAndLeaveTheRegistryInDepthOrder)
{
    CameraObject a(2), b(-1);
    dynamic_array<Camera*> cameras(kMemTempAlloc);
    GetCameraRegistry().GetCameras(cameras);
    ASSERT_EQ(2u, cameras.size());
    EXPECT_EQ(b.camera, cameras[0]);
    EXPECT_EQ(a.camera, cameras[1]);
    // A new depth moves a registered camera.
    b.camera->SetDepth(3);
    // GetCameras replaces what the array held: the same array is passed again and still has two
    // entries, not four.
    GetCameraRegistry().GetCameras(cameras);
    ASSERT_EQ(2u, cameras.size());
    EXPECT_EQ(a.camera, cameras[0]);
    a.camera->SetEnabled(false);
    GetCameraRegistry().GetCameras(cameras);
    ASSERT_EQ(1u, cameras.size());
    EXPECT_EQ(b.camera, cameras[0]);
}

// "OnPreRender" handlers run before the render and may leave the camera
// unable to render: the render stops with a warning (no post-render
// message); a handler may not destroy the camera it is called for.
TEST_F(RegistryFixture, ACameraItsPreRenderHandlerInvalidatesIsNotRendered)
{
    // Declared before the camera and so destroyed after it, which keeps the device in place while
    // the camera goes away.
    RecordingDeviceScope device;
    CameraObject a(0);
    ASSERT_NE(AddComponent(*a.go, "PreRenderMeddler", nullptr), nullptr);
    CameraCullingData culling;
    a.camera->Cull(culling);
    ASSERT_TRUE(culling.valid);
    LogCapture log;
    // The plain case first: the handler changes nothing, so both messages arrive and nothing is
    // logged. The later counts rest on this, as the log is not cleared before the next render.
    RenderCamera(*a.camera, culling, kCameraRenderSetTarget);
    EXPECT_EQ((std::vector<std::string>{"OnPreRender", "OnPostRender"}), PreRenderMeddler::s_Log);
    EXPECT_TRUE(log.Messages().empty());

    PreRenderMeddler::s_Log.clear();
    PreRenderMeddler::s_Action = PreRenderMeddler::kEmptyViewport;
    // Taken as a baseline because the render above has already used this device. An equal count
    // afterwards means the stopped render did not even clear.
    const int clearsBefore = device.Device().clears;
    // The culling result was made while the viewport was still good, so nothing passed in betrays
    // the problem. It is found only because the camera is checked again after "OnPreRender".
    RenderCamera(*a.camera, culling, kCameraRenderSetTarget);
    EXPECT_EQ((std::vector<std::string>{"OnPreRender"}), PreRenderMeddler::s_Log);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0].message, "After executing OnPreRender callback Camera is no longer valid to render.");
    EXPECT_EQ(device.Device().clears, clearsBefore);
    EXPECT_FALSE(a.camera->IsRendering());

    // Its handler may not destroy it: the camera is hidden while the
    // callbacks run, the destruction is refused and the render goes on.
    GameObject* doomed = CreateGameObject("Doomed", "Transform", "Camera", "PreRenderMeddler", nullptr);
    // A second camera is needed because the first one still has the empty viewport its handler
    // gave it.
    Camera* camera = doomed->QueryComponent<Camera>();
    camera->SetTargetSizeOverride(64, 64);
    CameraCullingData doomedCulling;
    camera->Cull(doomedCulling);
    PreRenderMeddler::s_Log.clear();
    PreRenderMeddler::s_Action = PreRenderMeddler::kDestroyCamera;
    log.Clear();
    // Kept from before the render, so that the object can be looked up afterwards without relying
    // on a pointer that a successful destruction would leave dangling.
    const InstanceID id = camera->GetInstanceID();
    RenderCamera(*camera, doomedCulling, kCameraRenderSetTarget);
    EXPECT_EQ((std::vector<std::string>{"OnPreRender", "OnPostRender"}), PreRenderMeddler::s_Log);
    EXPECT_EQ(FindObjectByInstanceID(id), camera);
    // The handler asks for the camera component to be destroyed, but the refusal names the game
    // object it belongs to.
    EXPECT_TRUE(log.Contains("Destroying object \"Doomed\" is not allowed at this time."));
    EXPECT_FALSE(camera->IsRendering());
    // Outside the callbacks the same object can be destroyed, as the lookup by ID then shows. The
    // refusal lasts only while they run.
    PreRenderMeddler::s_Action = PreRenderMeddler::kNothing;
    DestroyObjectChecked(doomed);
    EXPECT_EQ(FindObjectByInstanceID(id), nullptr);
}

// While "OnPreRender" runs the camera carries hide flag 0x40 and the
// renderer registry counts as rendering; both go back afterwards, and a
// render that skips the script callbacks touches neither.
TEST_F(RegistryFixture, PreRenderHandlersSeeTheCameraHiddenAndTheRegistryRendering)
{
    RecordingDeviceScope device;
    CameraObject a(0);
    ASSERT_NE(AddComponent(*a.go, "PreRenderMeddler", nullptr), nullptr);
    CameraCullingData culling;
    a.camera->Cull(culling);
    ASSERT_TRUE(culling.valid);
    // The three values cover a clear flag, another flag beside it, and the flag already set. From
    // 0x01 the handler sees 0x41 and the camera goes back to 0x01; from 0x41 it sees 0x41 and must
    // keep it. The render therefore has to put the saved flags back, since merely clearing 0x40
    // would turn 0x41 into 0x01.
    for (uint32_t before : {0x00u, 0x01u, 0x41u})
    {
        a.camera->SetHideFlags(before);
        // Reset on each round, so that a value left by the round before cannot satisfy the checks
        // if the handler is not called.
        PreRenderMeddler::s_HideFlagsSeen = 0;
        PreRenderMeddler::s_RegistryRenderingSeen = false;
        RenderCamera(*a.camera, culling, kCameraRenderSetTarget);
        EXPECT_EQ(PreRenderMeddler::s_HideFlagsSeen, before | 0x40u) << before;
        EXPECT_TRUE(PreRenderMeddler::s_RegistryRenderingSeen);
        EXPECT_EQ(a.camera->GetHideFlags(), before);
        EXPECT_FALSE(GetRendererRegistry().IsRendering());
    }
    a.camera->SetHideFlags(0);
    PreRenderMeddler::s_Log.clear();
    RenderCamera(*a.camera, culling, kCameraRenderSetTarget | kCameraRenderSkipScriptCallbacks);
    EXPECT_TRUE(PreRenderMeddler::s_Log.empty());
    EXPECT_EQ(a.camera->GetHideFlags(), 0u);
}

namespace
{
// Records the colour target and viewport of every activation.
class TargetRecordingDevice : public DrawingTestDevice
{
public:
    // A factory in the form RecordingDeviceScope takes. A test that passes it may cast the scope's
    // device to this class; with the scope's default device that cast would be wrong.
    static GfxDevice* Make() { return new TargetRecordingDevice(); }
    // Recorded and then forwarded, so the base device still keeps its own state and GetViewport
    // goes on answering correctly.
    void SetViewport(const RectInt& rect) override
    {
        viewports.push_back(rect);
        DrawingTestDevice::SetViewport(rect);
    }
    std::vector<RectInt> viewports;

protected:
    // Only the first colour surface is noted, so a change that touches just the depth surface
    // shows up as the same colour target again.
    void SetRenderTargetsImpl(const RenderSurfaceSetup& setup) override
    {
        targets.push_back(setup.color[0]);
        DrawingTestDevice::SetRenderTargetsImpl(setup);
    }

public:
    std::vector<RenderSurfaceHandle> targets;
};

// Gives a texture whose size is set but whose surfaces do not exist yet: they come with Create or
// with the first activation. The caller owns it and has to destroy it.
RenderTexture* MakeRenderTexture(int width, int height)
{
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    texture->Reset();
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->AwakeAfterLoad(4);
    return texture;
}

// Cameras hear of released and destroyed render textures as in the player.
struct CameraHooksScope
{
    // The old hooks are copied in the initialiser list, which runs before the body installs the
    // new ones. The destructor puts that copy back, so the hooks do not stay on for other tests.
    CameraHooksScope() : saved(GetCameraTargetHooks())
    {
        FramePresentationServices unused = {};
        InstallCameraRenderingServices(unused);
    }
    ~CameraHooksScope() { SetCameraTargetHooks(saved); }
    CameraTargetHooks saved;
};
} // namespace

// A camera with a target texture is listed after the screen's cameras
// whatever its depth, is sized by its texture, renders (into the texture,
// at its pixel rect) only in the off-screen pass, and leaves the back
// buffer current behind it.
TEST_F(RegistryFixture, ACameraWithATargetTextureRendersIntoItBeforeTheScreen)
{
    RecordingDeviceScope scope(&TargetRecordingDevice::Make);
    TargetRecordingDevice& device = static_cast<TargetRecordingDevice&>(scope.Device());
    CameraHooksScope hooks;
    // The off-screen camera has the lower depth on purpose: by depth alone it would be listed
    // first, so its place at the end comes from its target texture.
    CameraObject screen(0), offscreen(-1);
    RenderTexture* texture = MakeRenderTexture(128, 64);
    offscreen.camera->SetTargetSizeOverride(0, 0);
    // The rectangle starts halfway and is a full width wide, so it runs past the right edge and is
    // clipped. On the 128 by 64 texture it starts at 64 and keeps 64 of 128 pixels, giving 64, 0,
    // 64, 64 and an aspect of 1.
    offscreen.camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 1.0f, 1.0f));
    offscreen.camera->SetTargetTexture(texture);
    EXPECT_EQ(offscreen.camera->GetTargetTexture(), texture);
    dynamic_array<Camera*> cameras(kMemTempAlloc);
    GetCameraRegistry().GetCameras(cameras);
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0], screen.camera);
    EXPECT_EQ(cameras[1], offscreen.camera);
    const Rectf rect = offscreen.camera->GetPixelRect();
    EXPECT_EQ(rect, Rectf(64, 0, 64, 64));
    EXPECT_EQ(offscreen.camera->GetAspect(), 1.0f);

    RegisterPostCullCallback(RecordCull);
    GetCameraRegistry().RenderDisplay(0);
    EXPECT_EQ((std::vector<Camera*>{screen.camera}), s_Culled);
    EXPECT_FALSE(texture->IsCreated());
    s_Culled.clear();
    // The display pass above also changed targets and viewports. Clearing them makes index 0 below
    // mean the first change made by the off-screen pass.
    device.targets.clear();
    device.viewports.clear();
    GetCameraRegistry().RenderOffscreenCameras();
    EXPECT_EQ((std::vector<Camera*>{offscreen.camera}), s_Culled);
    ASSERT_TRUE(texture->IsCreated()) << "made on its first activation";
    // Exactly two changes: into the texture, and back to the back buffer once the camera is done.
    ASSERT_EQ(device.targets.size(), 2u);
    EXPECT_EQ(device.targets[0], texture->GetColorSurface());
    EXPECT_EQ(device.targets[1], device.GetBackBufferColorSurface());
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    ASSERT_FALSE(device.viewports.empty());
    EXPECT_EQ(device.viewports[0], RectInt(64, 0, 64, 64));

    // The temporaries the camera asks for by its size follow its texture.
    GetCameraRegistry().SetCurrentCamera(offscreen.camera);
    // The pool is global and may already exist. It is created only when there is none, and
    // destroyed at the end only if it was created here.
    const bool ownsPool = GetTemporaryRenderTexturePool() == nullptr;
    if (ownsPool)
        CreateTemporaryRenderTexturePool();
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    // The camera's pixel rect is 64 by 64. A width of -2 asks for half of it, 32, and a height of
    // 0 for all of it, 64. Were the whole texture the measure, the width would be 64.
    RenderTexture* temporary = pool.GetTemporary(-2, 0, 0, 0, TemporaryRenderTexturePool::kOptionDeferSurfaces, 0, 0, 1);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(temporary->GetDataWidth(), 32);
    EXPECT_EQ(temporary->GetDataHeight(), 64);
    pool.ReleaseTemporary(temporary);
    pool.ExpireTemporaries(0);
    if (ownsPool)
        DestroyTemporaryRenderTexturePool();

    // Released (the device lost it, say), the texture stays the camera's
    // target and is made again on the next pass.
    LogCapture log;
    // Releasing frees the surfaces but not the object, so the camera keeps its target and no
    // warning is logged, unlike the case of bare target buffers in the next test.
    texture->Release();
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(offscreen.camera->GetTargetTexture(), texture);
    GetCameraRegistry().RenderOffscreenCameras();
    EXPECT_TRUE(texture->IsCreated());

    // Destroyed, it stops being the target: the camera moves to the screen.
    DestroyObject(texture);
    EXPECT_TRUE(log.Contains("Releasing render texture that is set as Camera.targetTexture!"));
    EXPECT_EQ(offscreen.camera->GetTargetTexture(), nullptr);
    // Without a target the camera is sorted by depth among the screen cameras again, and its -1
    // now puts it ahead of the other one's 0.
    GetCameraRegistry().GetCameras(cameras);
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0], offscreen.camera);
    EXPECT_EQ(cameras[1], screen.camera);
}

// Buffers set without a texture: releasing their texture takes them away
// from the camera, which says so.
TEST_F(RegistryFixture, ReleasingTargetBuffersSetWithoutTheirTextureIsReported)
{
    RecordingDeviceScope scope(&TargetRecordingDevice::Make);
    CameraHooksScope hooks;
    CameraObject a(0);
    RenderTexture* texture = MakeRenderTexture(32, 32);
    // Created explicitly, because the surfaces handed to the camera below must exist already. No
    // activation has made them yet.
    ASSERT_TRUE(texture->Create());
    RenderSurfaceHandle color = texture->GetColorSurface();
    a.camera->SetTargetSizeOverride(0, 0);
    a.camera->SetTargetBuffers(nullptr, 1, &color, texture->GetDepthSurface(), &texture);
    EXPECT_EQ(a.camera->GetTargetColorBuffer(0), color);
    // With the size override lifted, the pixel rect follows the 32 by 32 buffers even though the
    // camera has no target texture.
    EXPECT_EQ(a.camera->GetPixelRect(), Rectf(0, 0, 32, 32));
    LogCapture log;
    texture->Release();
    // One warning, although both the colour and the depth buffer come from this texture. Both are
    // then dropped, so the camera is not left holding surfaces that were freed.
    EXPECT_EQ(log.Count("Releasing render texture whose render buffer is set as Camera's target buffer with Camera.SetTargetBuffers!"), 1u);
    EXPECT_EQ(a.camera->GetTargetColorBuffer(0), nullptr);
    EXPECT_EQ(a.camera->GetTargetDepthBuffer(), nullptr);
    DestroyObject(texture);
}

// A camera whose depth texture mode asks for depth first draws it into a
// point-filtered temporary depth texture of its pixel size, publishes it as
// "_CameraDepthTexture" and "_LastCameraDepthTexture", goes back to its own
// target, and returns the texture to the pool when its render ends. Soft
// particles are on only for a perspective camera on a quality level that
// has them; without the mode no depth texture is made.
TEST_F(RegistryFixture, ADepthTextureModeDrawsTheDepthTextureBeforeTheCamera)
{
    RecordingDeviceScope scope(&TargetRecordingDevice::Make);
    TargetRecordingDevice& device = static_cast<TargetRecordingDevice&>(scope.Device());
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedCaps = caps.supportsDepthTextures;
    // Forced on so that the test does not hinge on what the test device reports. The caps are
    // global, so the saved value goes back at the end.
    caps.supportsDepthTextures = true;
    const bool ownsPool = GetTemporaryRenderTexturePool() == nullptr;
    if (ownsPool)
        CreateTemporaryRenderTexturePool();
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    const bool ownsGlobal = GetGlobalShaderState() == nullptr;
    if (ownsGlobal)
        GlobalShaderState::Create();
    GlobalShaderState& global = *GetGlobalShaderState();
    // The pool may have served other tests, so the counts below are compared with this starting
    // value and not with fixed numbers.
    const int createdBefore = pool.GetCreatedCount();

    CameraObject a(0);
    a.camera->SetTargetSizeOverride(48, 32);
    CameraCullingData culling;
    a.camera->Cull(culling);
    RenderCamera(*a.camera, culling, kCameraRenderSetTarget);
    EXPECT_EQ(pool.GetCreatedCount(), createdBefore) << "no mode, no depth texture";
    EXPECT_EQ(global.GetProperties().FindTextureProperty(MakeFastPropertyName("_CameraDepthTexture")), -1);

    QualitySettings* quality = GetQualitySettings();
    // There may be no quality settings at all. Then nothing is changed or restored, and the soft
    // particles keyword is expected to stay off.
    const bool savedSoft = quality != nullptr && quality->GetCurrent().softParticles;
    if (quality != nullptr)
        const_cast<QualitySetting&>(quality->GetCurrent()).softParticles = true;
    a.camera->SetDepthTextureMode(kDepthTextureDepth);
    device.targets.clear();
    CameraCullingData second;
    a.camera->Cull(second);
    // Every name the render sets was made at start-up.
    const int32_t namesBefore = FastPropertyNameRegistry::GetRegisteredNameCount();
    RenderCamera(*a.camera, second, kCameraRenderSetTarget);
    EXPECT_EQ(FastPropertyNameRegistry::GetRegisteredNameCount(), namesBefore);
    // One texture was created and none is in use: the render took it from the pool and had given
    // it back by the time it returned.
    EXPECT_EQ(pool.GetCreatedCount(), createdBefore + 1);
    EXPECT_EQ(pool.GetInUseCount(), 0u) << "returned when the render ended";
    // The render does not hand out its depth texture, so it is looked up by name among the live
    // render textures. The pool keeps it alive after its return, which is why it can still be
    // found here.
    dynamic_array<Object*> textures(kMemTempAlloc);
    FindObjectsOfType(TypeOf<RenderTexture>(), textures);
    RenderTexture* depth = nullptr;
    for (Object* object : textures)
        if (std::string(static_cast<RenderTexture*>(object)->GetName()) == "Camera DepthTexture")
            depth = static_cast<RenderTexture*>(object);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->GetColorFormat(), 1);
    EXPECT_EQ(depth->GetDataWidth(), 48);
    EXPECT_EQ(depth->GetDataHeight(), 32);
    EXPECT_EQ(depth->GetSettings().m_FilterMode, 0);
    // Only the first and the last target matter, so the number of changes in between is left open.
    // Depth must come first and the camera's own target last.
    ASSERT_GE(device.targets.size(), 2u);
    EXPECT_EQ(device.targets.front(), depth->GetColorSurface());
    EXPECT_EQ(device.targets.back(), device.GetBackBufferColorSurface());
    for (const char* name : {"_CameraDepthTexture", "_LastCameraDepthTexture"})
    {
        // Both global names still refer to the texture after it went back to the pool, so they are
        // compared by texture ID with the one found above.
        const int32_t index = global.GetProperties().FindPropertyIndex(MakeFastPropertyName(name), kShaderPropTexture);
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(global.GetProperties().GetTextureValue(index)->textureID, depth->GetTextureID()) << name;
    }
    EXPECT_EQ(global.GetKeywords().IsEnabled(20), quality != nullptr) << "SOFTPARTICLES_ON in perspective";
    // Depth mode and the quality level stay as they were and only the projection changes, so the
    // keyword going off can be put down to that alone.
    a.camera->SetOrthographic(true);
    CameraCullingData third;
    a.camera->Cull(third);
    RenderCamera(*a.camera, third, kCameraRenderSetTarget);
    EXPECT_FALSE(global.GetKeywords().IsEnabled(20)) << "never for an orthographic camera";
    EXPECT_EQ(pool.GetCreatedCount(), createdBefore + 1) << "the pool's texture is used again";

    if (quality != nullptr)
        const_cast<QualitySetting&>(quality->GetCurrent()).softParticles = savedSoft;
    caps.supportsDepthTextures = savedCaps;
    if (ownsGlobal)
        GlobalShaderState::Destroy();
    pool.ExpireTemporaries(0);
    if (ownsPool)
        DestroyTemporaryRenderTexturePool();
}

// A render asked for by script renders a disabled camera with its script
// callbacks and puts back what it changed of the device: viewport,
// scissor, active texture, matrices and the current camera. With a
// replacement shader the script callbacks are skipped; a render that is
// told not to restore leaves the camera's own state behind.
TEST_F(RegistryFixture, AStandaloneRenderRestoresTheDeviceAndSkipsCallbacksWithAReplacementShader)
{
    RecordingDeviceScope scope(&TargetRecordingDevice::Make);
    GfxDevice& device = scope.Device();
    CameraObject main(0), scripted(1);
    ASSERT_NE(AddComponent(*scripted.go, "PreRenderMeddler", nullptr), nullptr);
    scripted.camera->SetEnabled(false);
    RenderTexture* texture = MakeRenderTexture(32, 32);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    // The state set up here differs from anything the 64 by 64 scripted camera would set itself,
    // so finding it again after the render proves that it was restored. The translation 1, 2, 3
    // sits in the last column: row 0 reads back as 1 and row 2 as 3.
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1, 2, 3));
    device.SetViewMatrix(view);
    device.SetViewport(RectInt(1, 2, 3, 4));
    device.SetScissorRect(RectInt(5, 6, 7, 8));
    // The scripted camera is disabled and so not in the registry. A different camera is made
    // current to show that the render gives that place back.
    GetCameraRegistry().SetCurrentCamera(main.camera);

    ASSERT_TRUE(StandaloneRender(*scripted.camera, kCameraRenderSetTarget, nullptr, ""));
    EXPECT_EQ((std::vector<std::string>{"OnPreRender", "OnPostRender"}), PreRenderMeddler::s_Log) << "rendered though disabled";
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    EXPECT_EQ(device.GetViewport(), RectInt(1, 2, 3, 4));
    EXPECT_TRUE(device.IsScissorEnabled());
    EXPECT_EQ(device.GetScissorRect(), RectInt(5, 6, 7, 8));
    EXPECT_EQ(device.GetViewMatrix().Get(0, 3), 1.0f);
    EXPECT_EQ(device.GetViewMatrix().Get(2, 3), 3.0f);
    EXPECT_EQ(GetCameraRegistry().GetCurrentCamera(), main.camera);
    EXPECT_FALSE(scripted.camera->IsRendering());

    PreRenderMeddler::s_Log.clear();
    Shader* replacement = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    ASSERT_TRUE(StandaloneRender(*scripted.camera, kCameraRenderSetTarget, replacement, "RenderType"));
    EXPECT_TRUE(PreRenderMeddler::s_Log.empty()) << "no script callbacks with a replacement shader";
    EXPECT_EQ(RenderTexture::GetActive(), texture);

    // No replacement shader this time, and nothing restored: the scripted camera stays current,
    // with its full 64 by 64 viewport and the back buffer as target. That also means the texture
    // is no longer active when it is destroyed below.
    ASSERT_TRUE(StandaloneRender(*scripted.camera, kCameraRenderSetTarget | kCameraRenderStandaloneNoRestore, nullptr, nullptr));
    EXPECT_EQ(GetCameraRegistry().GetCurrentCamera(), scripted.camera) << "left as the render made it";
    EXPECT_EQ(device.GetViewport(), RectInt(0, 0, 64, 64)) << "the camera's own viewport";
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    DestroyObjectChecked(replacement);
    DestroyObject(texture);
}

// A renderer that its own visibility messages destroy or disable, seen by a
// screen camera or only by a render-texture camera (no removal pass runs
// then): nothing reads the renderer after it is gone, its node waits without
// it, and the next removal pass takes the node away.
TEST_F(RegistryFixture, ARendererRemovedByItsOwnVisibilityMessagesLeavesNoDanglingNode)
{
    RecordingDeviceScope device;
    CameraHooksScope hooks;
    // Each case names the message to act on, the action to take and whether the camera draws to
    // the screen or only into a texture.
    const struct
    {
        const MessageRecord* on;
        RendererMeddler::Action action;
        bool screen;
    } cases[] = {
        {&Messages::kOnWillRenderObject, RendererMeddler::kDestroyGameObject, true},
        {&Messages::kOnWillRenderObject, RendererMeddler::kDestroyGameObject, false},
        {&Messages::kOnWillRenderObject, RendererMeddler::kDisableRenderer, true},
        {&Messages::kOnBecameVisible, RendererMeddler::kDestroyGameObject, true},
        {&Messages::kOnBecameVisible, RendererMeddler::kDestroyGameObject, false},
        {&Messages::kOnBecameVisible, RendererMeddler::kDisableRenderer, false},
    };
    RendererRegistry& registry = GetRendererRegistry();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.on->name) + (c.action == RendererMeddler::kDestroyGameObject ? " destroys" : " disables") +
                     (c.screen ? " on screen" : " off screen"));
        // Set afresh for each case. With s_Done left over from the case before, the component
        // would do nothing and the case would test nothing.
        RendererMeddler::s_On = c.on;
        RendererMeddler::s_Action = c.action;
        RendererMeddler::s_Done = false;
        RendererMeddler::s_Heard.clear();
        CameraObject camera(0);
        RenderTexture* texture = c.screen ? nullptr : MakeRenderTexture(64, 64);
        if (texture != nullptr)
        {
            camera.camera->SetTargetSizeOverride(0, 0);
            camera.camera->SetTargetTexture(texture);
        }
        GameObject* go = CreateGameObject("Meddled", "Transform", "MeshRenderer", nullptr);
        ASSERT_NE(nullptr, AddComponent(*go, "RendererMeddler", nullptr));
        // Placed where the camera sees it. A renderer that is not visible gets none of these
        // messages, and the s_Done check below would fail.
        go->GetTransform()->SetPosition(Vector3f(0, 0, 5));
        // The game object may be gone after the frames, so it is looked up by ID then and its
        // pointer is not touched again.
        const InstanceID goID = go->GetInstanceID();
        // New renderers wait in a queue. This brings the node into the registry before the first
        // frame, so the count of one below holds.
        ProcessPendingRendererRegistrations(true);
        ASSERT_EQ(1u, registry.GetNodeCount());
        // More than one frame, so that passes also run after the renderer has gone. Those later
        // passes would be the ones to read a stale pointer from its node.
        for (int frame = 0; frame < 3; ++frame)
        {
            registry.AdvanceVisibilityFrame();
            GetCameraRegistry().RenderOffscreenCameras();
            GetCameraRegistry().RenderDisplay(0);
        }
        EXPECT_TRUE(RendererMeddler::s_Done);
        if (c.screen)
            EXPECT_EQ(0u, registry.GetNodeCount());
        else
        {
            // No screen camera: the node waits, without its renderer.
            ASSERT_EQ(1u, registry.GetNodeCount());
            EXPECT_EQ(nullptr, registry.GetNode(0).renderer);
            registry.ProcessPendingRemovals();
            EXPECT_EQ(0u, registry.GetNodeCount());
        }
        // The disabling cases leave the game object alive, while the destroying ones have already
        // removed it. The lookup tells them apart and avoids a second destruction.
        if (Object* left = FindObjectByInstanceID(goID))
            DestroyObjectChecked(left);
        if (texture != nullptr)
        {
            // Detached first, because the hooks are installed and destroying a texture that is
            // still a camera's target is reported and changes the camera.
            camera.camera->SetTargetTexture(nullptr);
            DestroyObjectChecked(texture);
        }
    }
}

namespace
{
// The order of calls from several independent callbacks is gathered in one list, since separate
// lists could not show how they interleave.
std::vector<std::string> s_Steps;
void BeforeCameraRender()
{
    s_Steps.push_back("before render");
}
// Writes through the pointer given at registration, which also checks that the user data arrives
// unchanged. The test passes the address of s_Steps, so the entry lands in the same list.
void PostRender(Camera&, void* steps)
{
    static_cast<std::vector<std::string>*>(steps)->push_back("post-render callback");
}
void CanvasHookFirst()
{
    s_Steps.push_back("hook 99");
}
void CanvasHookSecond()
{
    s_Steps.push_back("hook 100");
}
void BeforeStandaloneRender(Camera&)
{
    s_Steps.push_back("before standalone render");
}
// Compares exactly, with no tolerance, so an expected matrix has to be built by the same
// operations in the same order as the one it is checked against.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (a.Get(r, c) != b.Get(r, c))
                return false;
    return true;
}
} // namespace

// Around one render: the engine's before-render list first, the camera's
// own post-render callbacks before its "OnPostRender"; a standalone render
// first runs the canvas hooks and the before-standalone-render list, unless
// the camera is of type 4.
TEST_F(RegistryFixture, RenderCallbacksAndHooksRunInTheirOrder)
{
    RecordingDeviceScope device;
    PlayerLoopCallbacks& slots = GetPlayerLoopCallbacks();
    // Copied before the slots are overwritten. The slots are global, and the copies go back at the
    // end of the test.
    const PlayerLoopFunction saved[2] = {slots.slots[99], slots.slots[100]};
    SetPlayerLoopSlot(99, &CanvasHookFirst);
    SetPlayerLoopSlot(100, &CanvasHookSecond);
    GetGlobalCallbacks().cameraEvent.Register(&BeforeCameraRender);
    GetGlobalCallbacks().cameraRenderingSetup.Register(&BeforeStandaloneRender);
    CameraObject a(0);
    ASSERT_NE(AddComponent(*a.go, "PreRenderMeddler", nullptr), nullptr);
    a.camera->AddPostRenderCallback(&PostRender, &s_Steps);
    s_Steps.clear();
    // A render from the display pass does not run the two canvas hooks or the before-standalone
    // list; those belong to StandaloneRender, checked next.
    GetCameraRegistry().RenderDisplay(0);
    EXPECT_EQ((std::vector<std::string>{"before render", "post-render callback"}), s_Steps);
    EXPECT_EQ((std::vector<std::string>{"OnPreRender", "OnPostRender"}), PreRenderMeddler::s_Log);

    s_Steps.clear();
    ASSERT_TRUE(StandaloneRender(*a.camera, kCameraRenderSetTarget, nullptr, nullptr));
    EXPECT_EQ((std::vector<std::string>{"hook 99", "hook 100", "before standalone render", "before render", "post-render callback"}), s_Steps);
    s_Steps.clear();
    // Only the steps specific to a standalone render drop out. The engine's before-render list and
    // the camera's post-render callback still run.
    a.camera->SetCameraType(4);
    ASSERT_TRUE(StandaloneRender(*a.camera, kCameraRenderSetTarget, nullptr, nullptr));
    EXPECT_EQ((std::vector<std::string>{"before render", "post-render callback"}), s_Steps);

    // These lists outlive the test. Functions left in them would be called by renders in other
    // tests and go on filling s_Steps.
    GetGlobalCallbacks().cameraEvent.Unregister(&BeforeCameraRender);
    GetGlobalCallbacks().cameraRenderingSetup.Unregister(&BeforeStandaloneRender);
    SetPlayerLoopSlot(99, saved[0]);
    SetPlayerLoopSlot(100, saved[1]);
    s_Steps.clear();
}

// Realtime GI hears of each render of an enabled camera once, and of none
// while it is not running.
TEST_F(RegistryFixture, RealtimeGIHearsOfEachRenderOfAnEnabledCamera)
{
    RecordingDeviceScope device;
    ScopedManager<LightmapSettings> settings;
    LightmapSettings* saved = GetLightmapSettings();
    SetGameManager(kLightmapSettingsIndex, settings.Get());
    settings->GetGISettings().m_EnableRealtimeLightmaps = true;
    CameraObject a(0);
    // The setting is on but the module has not been started, so this render is not counted. Both
    // are needed: the setting is switched off again below while the module runs, and the count
    // stays at 2.
    GetCameraRegistry().RenderDisplay(0);
    EXPECT_EQ(0u, GetRealtimeGICameraRenderCount());

    EnlightenModuleStartup();
    GetCameraRegistry().RenderDisplay(0);
    EXPECT_EQ(1u, GetRealtimeGICameraRenderCount());
    ASSERT_TRUE(StandaloneRender(*a.camera, kCameraRenderSetTarget, nullptr, nullptr));
    EXPECT_EQ(2u, GetRealtimeGICameraRenderCount());
    settings->GetGISettings().m_EnableRealtimeLightmaps = false;
    ASSERT_TRUE(StandaloneRender(*a.camera, kCameraRenderSetTarget, nullptr, nullptr));
    EXPECT_EQ(2u, GetRealtimeGICameraRenderCount());
    EnlightenModuleShutdown();
    // The saved settings go back while the test's own are still alive, so the manager table never
    // points at settings that have been destroyed.
    SetGameManager(kLightmapSettingsIndex, saved);
}

// A camera asking for HDR renders with "NORVA_HDR_ON" on where the device has
// the half-float format and the quality level does not multisample; a
// multisampling level in the forward path turns it off.
TEST_F(RegistryFixture, TheHDRDecisionFollowsTheDeviceAndTheQualityLevel)
{
    RecordingDeviceScope device;
    const bool ownsGlobal = GetGlobalShaderState() == nullptr;
    if (ownsGlobal)
        GlobalShaderState::Create();
    ShaderKeywordSet& keywords = GetGlobalShaderState()->GetKeywords();
    GraphicsCaps& caps = GetGraphicsCaps();
    const uint8_t savedFormat = caps.supportsRenderTextureFormat[2];
    Object* savedQuality = GetGameManager(kQualitySettingsIndex);
    // The test works on its own settings object, so the anti-aliasing values written below do not
    // touch the ones that were installed before.
    QualitySettings* quality = static_cast<QualitySettings*>(Object::Produce(TypeOf<QualitySettings>(), 0, kMemManager, kCreateOnMainThread));
    quality->Reset();
    SetGameManager(kQualitySettingsIndex, quality);
    CameraObject a(0);
    a.camera->SetHDR(true);
    const struct
    {
        bool format;
        int antiAliasing;
        bool hdr;
    } cases[] = {{true, 0, true}, {false, 0, false}, {true, 2, false}};
    for (const auto& c : cases)
    {
        caps.supportsRenderTextureFormat[2] = c.format ? 1 : 0;
        quality->GetLevels()[size_t(quality->GetCurrentIndex())].antiAliasing = c.antiAliasing;
        // Switched off before each render, so that finding it on can only be the work of this
        // render and not of the case before.
        keywords.Disable(21);
        GetCameraRegistry().RenderDisplay(0);
        EXPECT_EQ(c.hdr, a.camera->IsUsingHDR()) << c.format << " " << c.antiAliasing;
        EXPECT_EQ(c.hdr, keywords.IsEnabled(21)) << c.format << " " << c.antiAliasing;
    }
    caps.supportsRenderTextureFormat[2] = savedFormat;
    // The table gets its old entry back before the object is destroyed, or it would point at freed
    // settings in between.
    SetGameManager(kQualitySettingsIndex, savedQuality);
    DestroyObject(quality);
    keywords.Disable(21);
    if (ownsGlobal)
        GlobalShaderState::Destroy();
}

// At frame begin, once some camera asks for motion vectors, renderers keep
// their world matrix and cameras their view-projection (as the device takes
// the projection) for the next frame; without one nothing is stored.
TEST_F(RegistryFixture, PreviousFrameMatricesAreKeptOnlyForMotionVectors)
{
    RecordingDeviceScope device;
    CameraObject a(0);
    GameObject* drawn = CreateGameObject("Moved", "Transform", "MeshRenderer", nullptr);
    ProcessPendingRendererRegistrations(true);
    MeshRenderer* renderer = drawn->QueryComponent<MeshRenderer>();
    // A copy, not a reference, so it still holds the old value after the camera's matrix is
    // updated.
    const Matrix4x4f before = a.camera->GetPreviousViewProjection();
    a.go->GetTransform()->SetPosition(Vector3f(0, 0, -2));
    drawn->GetTransform()->SetPosition(Vector3f(3, 0, 0));
    // Brings the renderer's world matrix up to date with the move. The update below stores that
    // matrix, so without this step it could keep the position from before.
    renderer->UpdateTransformInfoIfDirty();
    GetCameraRegistry().UpdatePreviousFrameMatrices();
    EXPECT_TRUE(SameMatrix(before, a.camera->GetPreviousViewProjection()));
    // The object already stands at x = 3, yet the stored matrix still has 0: no camera asked for
    // motion vectors, so nothing was copied.
    EXPECT_EQ(0.0f, renderer->GetRendererData().previousWorldMatrix.Get(0, 3));

    a.camera->SetDepthTextureMode(kDepthTextureDepth | kDepthTextureMotionVectors);
    GetCameraRegistry().UpdatePreviousFrameMatrices();
    EXPECT_EQ(3.0f, renderer->GetRendererData().previousWorldMatrix.Get(0, 3));
    Matrix4x4f projection = a.camera->GetProjectionMatrix();
    // Turns the camera's projection, in place, into the form the device uses. It has to happen
    // before the view matrix is multiplied in, as the stored product is built from the device's
    // form.
    GetGfxDevice().CalculateDeviceProjectionMatrix(projection, GetGraphicsCaps().usesOpenGLClipSpace, false);
    Matrix4x4f expected = projection;
    expected *= a.camera->GetWorldToCameraMatrix();
    EXPECT_TRUE(SameMatrix(expected, a.camera->GetPreviousViewProjection()));
    // Guards against a hollow pass: the stored matrix must have really changed, not just happen to
    // equal the expected one from the start.
    EXPECT_FALSE(SameMatrix(before, a.camera->GetPreviousViewProjection()));
    DestroyObjectChecked(drawn);
}

namespace
{
// Kept as the untyped pointer the callback receives. The test only compares its address with the
// camera's and does not use it as a camera.
void* s_CallbackCamera = nullptr;
void RecordCallbackCamera(BaseRenderer&, void* camera)
{
    s_CallbackCamera = camera;
}
} // namespace

// A renderer telling its type's culling callbacks that it is visible names
// the camera being rendered.
TEST_F(RegistryFixture, VisibleCallbacksNameTheCurrentCamera)
{
    CameraObject a(0);
    GameObject* drawn = CreateGameObject("Seen", "Transform", "MeshRenderer", nullptr);
    MeshRenderer* renderer = drawn->QueryComponent<MeshRenderer>();
    // Callbacks are registered per renderer type and not per renderer, so the type is asked of the
    // renderer under test.
    RegisterRendererCullingCallback(renderer->GetRendererType(), &RecordCallbackCamera);
    GetCameraRegistry().SetCurrentCamera(a.camera);
    s_CallbackCamera = nullptr;
    // Called directly, with no render around it, so the camera that reaches the callback can only
    // come from the registry's current camera.
    renderer->InvokeCullingCallbacks();
    EXPECT_EQ(s_CallbackCamera, a.camera);
    // Done while the renderer is still alive, since its type is needed to find the registration.
    UnregisterRendererCullingCallback(renderer->GetRendererType(), &RecordCallbackCamera);
    DestroyObjectChecked(drawn);
}
