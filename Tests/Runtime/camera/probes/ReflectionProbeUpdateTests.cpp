// Realtime reflection-probe updates: how requests queue their steps, how
// the steps run a frame at a time, and the resolution limits.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/BuiltinTextures.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/lighting/ReflectionProbes.h"
#include "Runtime/camera/probes/ReflectionProbeUpdates.h"
#include "Runtime/camera/renderloop/NodeDrawKey.h"
#include "Runtime/camera/settings/RenderSettings.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/IEnlighten.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Tests/Runtime/camera/renderloop/RecordingDeviceScope.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Serves purely as a key: no object is created with this ID, since the updates work from the
// record and not from a component.
const InstanceID kProbe = 90001;

// Notes how many captures were under way at each clear.
class CaptureCountingDevice : public DrawingTestDevice
{
public:
    static GfxDevice* Make() { return new CaptureCountingDevice(); }
    // The count is read before the clear is passed on, while the capture that asked for it is
    // still under way. The length of the list also tells how many clears a capture made.
    void Clear(uint32_t flags, const ColorRGBAf& color, float depth, int stencil) override
    {
        captureCounts.push_back(GetReflectionProbeCaptureCount());
        DrawingTestDevice::Clear(flags, color, depth, stencil);
    }
    std::vector<int32_t> captureCounts;
};

struct ProbeUpdateFixture : public ::testing::Test
{
    void SetUp() override
    {
        if (GetTemporaryRenderTexturePool() == nullptr)
        {
            CreateTemporaryRenderTexturePool();
            ownsPool = true;
        }
        // The quality settings are replaced by a private object, so that a test can switch
        // realtime probes and change the shadow distance without touching the settings of other
        // tests.
        savedQuality = GetGameManager(kQualitySettingsIndex);
        quality = static_cast<QualitySettings*>(Object::Produce(TypeOf<QualitySettings>(), 0, kMemManager, kCreateOnMainThread));
        quality->Reset();
        // Comes after Reset because the helper indexes the list of quality levels by the current
        // index, and before the first request because no step runs while the setting is off.
        SetRealtimeProbes(true);
        SetGameManager(kQualitySettingsIndex, quality);
        // The fields left alone matter too: by default a record is a realtime cube probe that
        // refreshes on awake, as the tests below rely on.
        ReflectionProbeUpdateRecord record;
        record.probe = kProbe;
        record.name = "Probe";
        record.resolution = 16;
        updates.AddProbe(record);
    }
    void TearDown() override
    {
        // The saved manager is put back before the private one is destroyed, so the table does not
        // hold a dead pointer.
        SetGameManager(kQualitySettingsIndex, savedQuality);
        DestroyObject(quality);
    }
    ~ProbeUpdateFixture() override
    {
        if (ownsPool)
            DestroyTemporaryRenderTexturePool();
    }
    // Changes the current quality level only.
    void SetRealtimeProbes(bool on) { quality->GetLevels()[size_t(quality->GetCurrentIndex())].realtimeReflectionProbes = on; }

    // The cast holds because the scope below makes its device with CaptureCountingDevice::Make.
    CaptureCountingDevice& Device() { return static_cast<CaptureCountingDevice&>(device.Device()); }

    RecordingDeviceScope device{&CaptureCountingDevice::Make};
    bool ownsPool = false;
    Object* savedQuality = nullptr;
    QualitySettings* quality = nullptr;
    // Destroyed before the device and the pool.
    ReflectionProbeUpdates updates;
};
} // namespace

TEST(ReflectionProbeResolution, OutOfRangeSizesAreClampedWithTheirWarnings)
{
    // The limits are inclusive: 16 and 2048 pass unchanged and without a word, while 8 becomes 16
    // and 4096 becomes 2048, each with a warning that names the probe.
    const struct
    {
        int32_t asked, used;
        const char* warning;
    } cases[] = {
        {8, 16, "The minimum cubemap resolution is 16. The reflection probe 'Hall' will use this resolution instead when baking the cubemap."},
        {4096, 2048, "The maximum cubemap resolution is 2048. The reflection probe 'Hall' will use this resolution instead when baking the cubemap."},
        {16, 16, nullptr},
        {2048, 2048, nullptr},
    };
    for (const auto& c : cases)
    {
        // The capture is new for each case, so a null warning can demand that nothing at all was
        // logged.
        LogCapture log;
        EXPECT_EQ(c.used, ClampReflectionProbeResolution(c.asked, "Hall", kProbe)) << c.asked;
        if (c.warning != nullptr)
            EXPECT_TRUE(log.Contains(c.warning)) << c.asked;
        else
            EXPECT_TRUE(log.Messages().empty()) << c.asked;
    }
}

TEST_F(ProbeUpdateFixture, AnOnAwakeProbeWaitsForRealtimeGIOutputAndOthersDoNot)
{
    // Stands in for realtime GI that has no output until the test sets the flag. The emission
    // function is pure filler for the interface.
    struct WaitingGI : IEnlighten
    {
        bool UpdateDynamicEmission(Renderer&, const ColorRGBAf&) override { return false; }
        bool AreSystemsReady() const override { return ready; }
        bool ready = false;
    } gi;
    // The stub is a local object, so the previous interface has to be put back before the test
    // returns.
    IEnlighten* saved = GetIEnlighten();
    SetIEnlighten(&gi);
    const InstanceID byRequest = kProbe + 1;
    ReflectionProbeUpdateRecord record;
    record.probe = byRequest;
    record.name = "Asked";
    record.resolution = 16;
    // The refresh mode is what sets this probe apart from the fixture's, so the different outcome
    // below follows from it.
    record.refreshMode = kProbeRefreshViaScripting;
    updates.AddProbe(record);
    updates.RequestUpdate(kProbe, kProbeSliceNoTimeSlicing, nullptr, false);
    updates.RequestUpdate(byRequest, kProbeSliceNoTimeSlicing, nullptr, false);
    // Three frames, so that waiting for GI is told apart from a delay of one frame. The scripted
    // probe finishes meanwhile, which means a waiting probe does not block the others.
    for (int frame = 0; frame < 3; ++frame)
        updates.TimeSlicedUpdate();
    EXPECT_FALSE(updates.FindProbe(kProbe)->textureValid) << "it waits for GI";
    EXPECT_TRUE(updates.FindProbe(byRequest)->textureValid);
    gi.ready = true;
    // The waiting request was kept and not dropped: one more update finishes it without a new
    // request.
    updates.TimeSlicedUpdate();
    EXPECT_TRUE(updates.FindProbe(kProbe)->textureValid);
    updates.RemoveProbe(byRequest);
    SetIEnlighten(saved);
}

TEST_F(ProbeUpdateFixture, IndividualFacesTakeEightFramesAndTheProbeEndsWithItsTexture)
{
    // The returned frame identifies the update. A repeated request that is not forced answers with
    // the same number while the first one is running.
    const int32_t frame = updates.RequestUpdate(kProbe, kProbeSliceIndividualFaces, nullptr, false);
    EXPECT_EQ(8u, updates.GetTimeSlicedStepCount());
    // A second request while it updates queues nothing and answers the first frame.
    EXPECT_EQ(frame, updates.RequestUpdate(kProbe, kProbeSliceIndividualFaces, nullptr, false));
    EXPECT_EQ(8u, updates.GetTimeSlicedStepCount());
    // One step runs per call. Steps 0 to 6 return false and leave the probe updating; true is
    // returned only by the call that completes it.
    for (int step = 0; step < 7; ++step)
        EXPECT_FALSE(updates.TimeSlicedUpdate()) << step;
    EXPECT_TRUE(updates.FindProbe(kProbe)->updating);
    EXPECT_TRUE(updates.TimeSlicedUpdate()) << "the eighth step finishes";
    const ReflectionProbeUpdateRecord* record = updates.FindProbe(kProbe);
    EXPECT_FALSE(record->updating);
    EXPECT_FALSE(record->updatePending);
    EXPECT_TRUE(record->textureValid);
    RenderTexture* texture = updates.GetProbeTexture(kProbe);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(kTexDimCube, texture->GetDimension());
    EXPECT_EQ(16, texture->GetDataWidth());
    // The texture that was rendered into stays in the pool after use, while the probe has its own
    // texture to show. The -1 in the record means that it holds no pool entry any more.
    EXPECT_EQ(1u, updates.GetPoolSize());
    EXPECT_EQ(-1, record->pooledTextures) << "given back";
    Camera* capture = updates.GetCaptureCamera();
    ASSERT_NE(nullptr, capture);
    EXPECT_STREQ("Reflection Probes Camera", capture->GetGameObject().GetName());
    EXPECT_FALSE(capture->GetEnabled());
    // Free once finished: a scene change takes it away, the probe's own stays.
    updates.ReleaseUnusedTextures();
    EXPECT_EQ(0u, updates.GetPoolSize());
    EXPECT_EQ(texture, updates.GetProbeTexture(kProbe));

    // With a target the faces go there and the own texture goes.
    RenderTexture* target = static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    target->Reset();
    target->SetWidth(32);
    target->SetHeight(32);
    target->SetDimension(kTexDimCube);
    target->AwakeAfterLoad(4);
    // The ID is taken now because the update destroys this texture and leaves the pointer
    // dangling; looking the ID up afterwards is the valid way to see that it is gone.
    const InstanceID ownID = texture->GetInstanceID();
    updates.RequestUpdate(kProbe, kProbeSliceNoTimeSlicing, target, false);
    updates.TimeSlicedUpdate();
    EXPECT_EQ(target, updates.GetProbeTexture(kProbe));
    EXPECT_EQ(nullptr, FindObjectByInstanceID(ownID));
    // The probe is removed before the target is destroyed, so no record refers to a dead texture.
    // The target belongs to the caller, not to the updates.
    updates.RemoveProbe(kProbe);
    DestroyObject(target);
}

TEST_F(ProbeUpdateFixture, RequestsQueueByTheirSlicingAndWaitWhileRealtimeProbesAreOff)
{
    // Rendering all faces at once takes three steps, against eight for individual faces.
    updates.RequestUpdate(kProbe, kProbeSliceAllFacesAtOnce, nullptr, false);
    EXPECT_EQ(3u, updates.GetTimeSlicedStepCount());
    // Forced: queued again.
    updates.RequestUpdate(kProbe, kProbeSliceAllFacesAtOnce, nullptr, true);
    // A forced request appends its three steps to the ones already waiting, 3 + 3 = 6. The
    // immediate queue differs: two forced requests there leave a single step.
    EXPECT_EQ(6u, updates.GetTimeSlicedStepCount());
    updates.RequestUpdate(kProbe, kProbeSliceNoTimeSlicing, nullptr, true);
    updates.RequestUpdate(kProbe, kProbeSliceNoTimeSlicing, nullptr, true);
    EXPECT_EQ(1u, updates.GetImmediateStepCount()) << "queued once";

    SetRealtimeProbes(false);
    // While realtime probes are off, an update returns false and both queues keep their contents,
    // so the work is postponed and not lost.
    EXPECT_FALSE(updates.TimeSlicedUpdate());
    EXPECT_EQ(1u, updates.GetImmediateStepCount());
    EXPECT_EQ(6u, updates.GetTimeSlicedStepCount());
    SetRealtimeProbes(true);
    // One call works on both queues: the immediate one goes from 1 to 0, and one of the six sliced
    // steps is taken, leaving 5.
    updates.TimeSlicedUpdate();
    EXPECT_EQ(0u, updates.GetImmediateStepCount());
    EXPECT_EQ(5u, updates.GetTimeSlicedStepCount());
    EXPECT_TRUE(updates.FindProbe(kProbe)->textureValid) << "the immediate step did it all";

    // A probe that is not enabled is not updated.
    LogCapture log;
    // This ID was never added to the updates, which is what counts as disabled here. The answer is
    // -1 in place of a frame number, with a message in the log.
    EXPECT_EQ(-1, updates.RequestUpdate(kProbe + 1, kProbeSliceAllFacesAtOnce, nullptr, false));
    EXPECT_TRUE(log.Contains("Attempting to update a disabled Reflection Probe. Action will be ignored."));
    // A probe that leaves takes its steps along.
    updates.RemoveProbe(kProbe);
    // The five steps still waiting are removed along with the probe, so no later update runs a
    // step for a record that is gone.
    EXPECT_EQ(0u, updates.GetTimeSlicedStepCount());
}

TEST_F(ProbeUpdateFixture, TheCaptureCameraTakesTheProbesSettingsAndTheShadowDistanceComesBack)
{
    // The fixture's record is removed first, so that a fuller one can be added under the same ID.
    updates.RemoveProbe(kProbe);
    ReflectionProbeUpdateRecord record;
    record.probe = kProbe;
    record.name = "Probe";
    record.resolution = 16;
    record.position = Vector3f(1, 2, 3);
    // The colour goes through 8 bits per channel: 0.5 * 255 = 127.5 rounds to 128, hence the
    // expected 128 / 255. The alpha of 0 does not survive; the camera clears with an alpha of 1.
    record.backgroundColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.0f);
    record.nearClip = 0.5f;
    record.farClip = 50.0f;
    record.clearFlags = 2;
    record.cullingMask = 0x10;
    // Differs from the quality level's 33 below, so a probe distance left behind after the capture
    // would be noticed.
    record.shadowDistance = 7.0f;
    updates.AddProbe(record);
    quality->SetCurrentShadowDistance(33.0f);

    updates.RequestUpdate(kProbe, kProbeSliceNoTimeSlicing, nullptr, false);
    updates.TimeSlicedUpdate();
    // The capture has to be complete before the camera is examined, since a step that did not run
    // would leave the camera unset.
    EXPECT_TRUE(updates.FindProbe(kProbe)->textureValid);
    Camera* capture = updates.GetCaptureCamera();
    ASSERT_NE(nullptr, capture);
    const ColorRGBAf background = capture->GetBackgroundColor();
    for (float channel : {background.r, background.g, background.b})
        EXPECT_EQ(128.0f / 255.0f, channel);
    EXPECT_EQ(1.0f, background.a);
    EXPECT_EQ(0.5f, capture->GetNear());
    EXPECT_EQ(50.0f, capture->GetFar());
    EXPECT_EQ(2u, capture->GetClearFlags());
    EXPECT_EQ(0x10u, capture->GetCullingMask());
    EXPECT_EQ(Vector3f(1, 2, 3), capture->GetPosition());
    EXPECT_FALSE(capture->GetOrthographic());
    EXPECT_EQ(33.0f, quality->GetCurrentShadowDistance()) << "the quality level's own again";
}

TEST_F(ProbeUpdateFixture, AnActiveSceneChangeReleasesThePoolsFreeTextures)
{
    // Uses the global updates and not the fixture's own, because the scene callback reaches the
    // global object.
    ReflectionProbeUpdates& global = GetReflectionProbeUpdates();
    ReflectionProbeUpdateRecord record;
    record.probe = kProbe;
    record.name = "Probe";
    record.resolution = 16;
    global.AddProbe(record);
    global.RequestUpdate(kProbe, kProbeSliceNoTimeSlicing, nullptr, false);
    global.TimeSlicedUpdate();
    // The finished capture left its texture free in the pool, so there is something to release;
    // without this check the final zero would prove nothing.
    ASSERT_EQ(1u, global.GetPoolSize());
    GetGlobalCallbacks().activeSceneChanged.Invoke(nullptr, nullptr);
    EXPECT_EQ(0u, global.GetPoolSize());
    // Destroyed here, while the fixture's device and quality settings are still in place.
    DestroyReflectionProbeUpdates();
}

TEST_F(ProbeUpdateFixture, ACubeCaptureCountsItselfWhileItRenders)
{
    EXPECT_EQ(0, GetReflectionProbeCaptureCount());
    updates.RequestUpdate(kProbe, kProbeSliceNoTimeSlicing, nullptr, false);
    updates.TimeSlicedUpdate();
    // Without a clear the loop below would pass without checking anything.
    ASSERT_FALSE(Device().captureCounts.empty());
    for (int32_t count : Device().captureCounts)
        EXPECT_EQ(1, count);
    // Counted up for the capture and down again after it, so a finished update leaves no trace in
    // the counter.
    EXPECT_EQ(0, GetReflectionProbeCaptureCount());
}

// An update of all faces at once renders the probe once per reflection
// bounce of the scene's render settings.
TEST_F(ProbeUpdateFixture, AnUpdateAllAtOnceRendersOncePerBounce)
{
    // The render settings are swapped in the manager table for the length of this test and put
    // back before the private object is destroyed.
    Object* savedSettings = GetGameManager(kRenderSettingsIndex);
    RenderSettings* settings = static_cast<RenderSettings*>(Object::Produce(TypeOf<RenderSettings>(), 0, kMemManager, kCreateOnMainThread));
    settings->Reset();
    SetGameManager(kRenderSettingsIndex, settings);
    size_t clears[2] = {};
    const int32_t bounces[2] = {1, 3};
    for (int i = 0; i < 2; ++i)
    {
        // Changed between two updates of the same probe, so the bounce count is read when an
        // update runs and not when the probe is added.
        settings->m_ReflectionBounces = bounces[i];
        Device().captureCounts.clear();
        updates.RequestUpdate(kProbe, kProbeSliceNoTimeSlicing, nullptr, true);
        updates.TimeSlicedUpdate();
        // How many clears one bounce makes is not fixed here; only the ratio counts, so three
        // bounces must make exactly three times the clears of one.
        clears[i] = Device().captureCounts.size();
        EXPECT_TRUE(updates.FindProbe(kProbe)->textureValid);
    }
    // Rules out zero clears, for which the comparison 0 * 3 == 0 would hold as well.
    EXPECT_GT(clears[0], 0u);
    EXPECT_EQ(clears[0] * 3, clears[1]);
    SetGameManager(kRenderSettingsIndex, savedSettings);
    DestroyObject(settings);
}

// A card probe renders its rectangle orthographically into a 2D texture from
// its plane, its thin side clamped.
TEST_F(ProbeUpdateFixture, ACardProbeRendersItsRectangleOrthographically)
{
    updates.RemoveProbe(kProbe);
    ReflectionProbeUpdateRecord record;
    record.probe = kProbe;
    record.name = "Card";
    record.type = kProbeTypeCard;
    record.resolution = 16;
    record.position = Vector3f(1, 2, 3);
    // The height of 0.001 is raised to 0.01. That gives the orthographic size of 0.01 and the
    // aspect 2 / 0.01 = 200 expected below; unclamped, the aspect would be 2000.
    record.scale = Vector3f(2.0f, 0.001f, 1.0f);
    record.nearClip = 0.5f;
    record.shadowDistance = 7.0f;
    updates.AddProbe(record);
    quality->SetCurrentShadowDistance(33.0f);

    updates.RequestUpdate(kProbe, kProbeSliceNoTimeSlicing, nullptr, false);
    updates.TimeSlicedUpdate();
    ASSERT_FALSE(Device().captureCounts.empty()) << "the card rendered";
    // The counter stays at 0 even during the render, so code that asks it whether a probe is being
    // captured does not see a card.
    for (int32_t count : Device().captureCounts)
        EXPECT_EQ(0, count) << "only cube and default captures count";
    RenderTexture* texture = updates.GetProbeTexture(kProbe);
    ASSERT_NE(nullptr, texture);
    // The texture's kind follows the probe's type: a card gets a 2D texture where the fixture's
    // default probe gets a cube.
    EXPECT_EQ(kTexDim2D, texture->GetDimension());
    Camera* capture = updates.GetCaptureCamera();
    ASSERT_NE(nullptr, capture);
    EXPECT_TRUE(capture->GetOrthographic());
    EXPECT_EQ(0.01f, capture->GetOrthographicSize());
    EXPECT_FLOAT_EQ(200.0f, capture->GetAspect());
    // Half a unit in front of the card along its Z, looking back down it.
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.5f), capture->GetPosition());
    // A camera looks down its own negative z axis, so (0, 0, -1) turned into world space is its
    // view direction; here that points back along the card's Z.
    const Vector3f forward = capture->GetCameraToWorldMatrix().MultiplyVector3(Vector3f(0, 0, -1));
    EXPECT_NEAR(-1.0f, forward.z, 1e-5f);
    EXPECT_EQ(nullptr, capture->GetTargetTexture()) << "the capture camera lets go of the card's texture";
    EXPECT_EQ(33.0f, quality->GetCurrentShadowDistance());
    EXPECT_EQ(0, GetReflectionProbeCaptureCount());
    updates.RemoveProbe(kProbe);
}

// The probe manager's render data comes from the enabled probes the updates
// keep: a realtime probe's capture reaches it, and renderers blend it through
// their draw keys.
TEST_F(ProbeUpdateFixture, TheEnabledProbesFeedTheRenderDataThatRenderersBlend)
{
    CreateReflectionProbes();
    ReflectionProbes& probes = *GetReflectionProbes();
    // The manager takes its probes from this global list, so the records go here and not into the
    // fixture's own updates.
    ReflectionProbeUpdates& list = GetReflectionProbeUpdates();
    GameObject* carrier = CreateGameObject("Carrier", "Transform", nullptr);
    ReflectionProbeUpdateRecord cube;
    cube.probe = kProbe;
    cube.name = "Probe";
    cube.resolution = 16;
    // Ties the record to the carrier, which is how an anchor on that object finds this probe
    // further down.
    cube.gameObject = carrier->GetInstanceID();
    cube.position = Vector3f(1, 2, 3);
    cube.boxOffset = Vector3f(0, 1, 0);
    // The negative width is deliberate input: the extent is half the absolute size, (2, 1, 3). The
    // centre is position plus offset, (1,2,3) + (0,1,0) = (1,3,3).
    cube.boxSize = Vector3f(-4, 2, 6);
    cube.importance = 3;
    cube.boxProjection = true;
    list.AddProbe(cube);
    ReflectionProbeUpdateRecord card;
    card.probe = kProbe + 1;
    card.name = "Card";
    card.type = kProbeTypeCard;
    // Baked, but without a texture, so the card falls back to the builtin black 2D texture, where
    // a cube falls back to the black cube.
    card.mode = kProbeModeBaked;
    card.scale = Vector3f(2, 0.001f, 1);
    list.AddProbe(card);
    ReflectionProbeUpdateRecord odd;
    odd.probe = kProbe + 2;
    odd.name = "Odd";
    // A mode that does not exist is reported in the log, yet the probe keeps its place among the
    // cubes and shows the black cube.
    odd.mode = 7;
    list.AddProbe(odd);

    const int32_t blackCube = int32_t(GetBuiltinBlackCubeTextureID().m_ID);
    {
        LogCapture log;
        probes.RebuildProbeData();
        EXPECT_TRUE(log.Contains("Unknown probe mode: 7"));
    }
    // A reference, so the checks after the second rebuild read the new contents without fetching
    // the data again.
    const ReflectionProbeDataSet& data = probes.GetProbeData();
    ASSERT_EQ(data.cubeBounds.size(), 2u);
    ASSERT_EQ(data.cardBounds.size(), 1u);
    // Slots are counted separately for cubes and cards. The cube and the card both have slot 0 and
    // the odd probe has cube slot 1, so a slot means something only together with the probe's
    // type.
    EXPECT_EQ(list.FindProbe(kProbe)->slot, 0);
    EXPECT_EQ(list.FindProbe(kProbe + 1)->slot, 0);
    EXPECT_EQ(list.FindProbe(kProbe + 2)->slot, 1);
    EXPECT_EQ(data.cubeBounds[0].m_Center, Vector3f(1, 3, 3));
    EXPECT_EQ(data.cubeBounds[0].m_Extent, Vector3f(2, 1, 3));
    EXPECT_EQ(data.cubeData[0].textureID, blackCube) << "not captured yet";
    EXPECT_EQ(data.cubeData[0].importance, 3);
    EXPECT_EQ(data.cubeData[0].boxProjection, 1.0f);
    EXPECT_EQ(data.cubeData[1].textureID, blackCube);
    EXPECT_EQ(data.cardData[0].textureID, int32_t(GetBuiltinBlackTextureID().m_ID));
    EXPECT_EQ(data.cardBounds[0].forward, Vector3f(0, 0, 1));
    // The card's axes are stored divided by its size: 1 / 2 = 0.5 to the right, and 1 / 0.01 = 100
    // upwards once the thin height of 0.001 is clamped.
    EXPECT_EQ(data.cardData[0].right, Vector3f(0.5f, 0, 0));
    EXPECT_NEAR(data.cardData[0].up.y, 100.0f, 1e-3f);

    // The realtime capture is what the probe then shows.
    list.RequestUpdate(kProbe, kProbeSliceNoTimeSlicing, nullptr, false);
    list.TimeSlicedUpdate();
    {
        LogCapture log;
        // A finished capture reaches the render data only through a rebuild, which replaces the
        // black cube's ID with that of the captured texture.
        probes.RebuildProbeData();
    }
    Texture* shown = ReflectionProbes::GetProbeTexture(*list.FindProbe(kProbe));
    ASSERT_NE(shown, nullptr);
    const int32_t captured = int32_t(shown->GetTextureID().m_ID);
    EXPECT_NE(captured, blackCube);
    EXPECT_EQ(data.cubeData[0].textureID, captured);

    // Anchors: the carrier's probe alone; elsewhere the bounds move there.
    const AABB bounds(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    ReflectionProbeAnchor anchored = ComputeReflectionProbeAnchor(carrier->GetTransform(), bounds);
    EXPECT_EQ(anchored.slot, 0);
    EXPECT_EQ(anchored.importance, 3);
    EXPECT_EQ(anchored.bounds.m_Center, Vector3f(0, 0, 0));
    GameObject* other = CreateGameObject("Other", "Transform", nullptr);
    other->GetTransform()->SetPosition(Vector3f(7, 0, 0));
    // No probe belongs to this object, so the slot is -1. The bounds take the anchor's position as
    // their centre and keep their extent. A null anchor gives -1 as well.
    anchored = ComputeReflectionProbeAnchor(other->GetTransform(), bounds);
    EXPECT_EQ(anchored.slot, -1);
    EXPECT_EQ(anchored.bounds.m_Center, Vector3f(7, 0, 0));
    EXPECT_EQ(anchored.bounds.m_Extent, Vector3f(1, 1, 1));
    EXPECT_EQ(ComputeReflectionProbeAnchor(nullptr, bounds).slot, -1);

    // The blend's inputs are part of a node's draw key.
    const ReflectionProbeBlend& defaults = probes.GetDefaultBlend();
    RenderNode a, b;
    // Blending is switched on through the usage bits inside the renderer flags. Both nodes get it,
    // so their keys can differ only through the probe inputs.
    a.data.rendererFlags = b.data.rendererFlags = kReflectionProbesBlend << kRendererReflectionProbeUsageShift;
    a.reflectionProbeBounds = bounds;
    a.reflectionProbeIndices[0] = 0;
    a.reflectionProbeIndices[1] = 3;
    // This node keeps its default probe indices, so it gets the default blend's texture, while the
    // first node gets the captured one.
    b.reflectionProbeBounds = AABB(Vector3f(50, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(NodeDrawKey::Of(a) != NodeDrawKey::Of(b));
    EXPECT_EQ(ComputeNodeProbeBlend(data, NodeDrawKey::Of(a), defaults).entries[0].textureID, captured);
    EXPECT_EQ(ComputeNodeProbeBlend(data, NodeDrawKey::Of(b), defaults).entries[0].textureID, defaults.entries[0].textureID);
    // Now the indices agree as well and the bounds alone separate the two keys. Nodes that blend
    // probes with different bounds must not share a key, or one would be drawn with the other's
    // blend.
    b.reflectionProbeIndices[0] = 0;
    b.reflectionProbeIndices[1] = 3;
    EXPECT_TRUE(NodeDrawKey::Of(a) != NodeDrawKey::Of(b)) << "the bounds differ";
    // Clearing the usage in both nodes takes the probe inputs out of the key, so nodes that differ
    // only in their bounds get equal keys.
    a.data.rendererFlags = b.data.rendererFlags = 0;
    EXPECT_TRUE(NodeDrawKey::Of(a) == NodeDrawKey::Of(b)) << "without a blend the bounds do not count";

    DestroyObjectChecked(carrier);
    DestroyObjectChecked(other);
    DestroyReflectionProbes();
}
