// NorvaEngine.CullingGroup: camera culls report sphere changes to a script's
// handler through "SendEvents"; Dispose and the finalizer path end the group.
#include <gtest/gtest.h>

#include <vector>

#include "Libraries/NorvaEngine/CullingGroup.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/culling/CullingGroup.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/common/LogCapture.h"

using ManagedCullingGroup = NorvaEngine::CullingGroup;
using TestScripts::CullingWatcher;

namespace
{
class CullingGroupApiTest : public EngineApiTest
{
protected:
    // The base fixture runs first, since the camera object is made in the scripting host it
    // starts.
    void SetUp() override
    {
        EngineApiTest::SetUp();
        m_CameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        m_Camera = m_CameraObject->QueryComponent<Camera>();
        // A square target of fixed size keeps the camera's view the same for each cull, whatever
        // display the tests run on.
        m_Camera->SetTargetSizeOverride(100, 100);
    }
    void TearDown() override
    {
        DestroyObjectChecked(m_CameraObject);
        EngineApiTest::TearDown();
    }

    // A script's group as the engine pairs them: the engine group behind
    // nativeHandle, holding the script object by a collector handle.
    ManagedCullingGroup* NewGroup(CullingWatcher* watcher)
    {
        // The two halves point at each other: nativeHandle holds the engine group's address, and
        // the engine group holds the script object by its collector handle. Dispose or Finalize on
        // the script object ends the engine half, so each test that calls this finishes with one
        // of them.
        auto* managed = trx::New<ManagedCullingGroup>();
        CullingGroup* native = NORVA_NEW(CullingGroup, kMemCulling)();
        native->SetManagedHandle(NewManagedGCHandle(managed));
        managed->nativeHandle.m_value = reinterpret_cast<intptr_t>(native);
        // A null watcher leaves onStateChanged unset, which gives a group that has no handler.
        if (watcher != nullptr)
            managed->onStateChanged = trx::CreateDelegateFor<ManagedCullingGroup::StateChanged>(watcher, &CullingWatcher::OnStateChanged);
        return managed;
    }
    // Good only until Dispose or Finalize: both set the handle to 0, and this then returns a null
    // pointer.
    static CullingGroup* Native(ManagedCullingGroup* managed) { return reinterpret_cast<CullingGroup*>(managed->nativeHandle.m_value); }

    void Cull()
    {
        // The culling data is new for each call and dropped at its end, so what a sphere's state
        // was at the last cull has to be remembered by the group itself.
        CameraCullingData data;
        m_Camera->Cull(data);
    }

    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
};
} // namespace

TEST_F(CullingGroupApiTest, CullsReportChangedSpheresToTheScriptVisibleOnesFirst)
{
    auto* watcher = trx::New<CullingWatcher>();
    ManagedCullingGroup* managed = NewGroup(watcher);
    // This reference is dead once Dispose has run, so the checks after it go through the script
    // object and the static group count.
    CullingGroup& group = *Native(managed);
    // The camera looks along +z from the origin.
    std::vector<Vector4f> spheres = {Vector4f(0, 0, 10, 1), Vector4f(0, 0, -10, 1)};
    // The group goes on reading this array at each cull: the swap below changes the vector in
    // place and is seen with no second call. The vector must therefore outlive the culls and must
    // not reallocate.
    group.SetBoundingSpheres(spheres.data(), int32_t(spheres.size()));
    group.SetTargetCamera(m_Camera->GetInstanceID());
    group.SetEnabled(true);

    Cull();
    // Two spheres but one call: sphere 1 lies behind the camera and starts out as not visible, so
    // nothing changed for it.
    ASSERT_EQ(watcher->calls, 1);
    EXPECT_EQ(watcher->indices[0], 0);
    EXPECT_TRUE(watcher->becameVisible[0]);

    // Nothing changed: nothing is reported.
    Cull();
    EXPECT_EQ(watcher->calls, 1);

    // One sphere comes into view as the other leaves: the visible one first.
    std::swap(spheres[0], spheres[1]);
    // After the swap, index 0 is the sphere behind the camera and index 1 the one in front.
    // Reports in index order would give 0 and then 1; the expected order is 1 and then 0.
    Cull();
    ASSERT_EQ(watcher->calls, 3);
    EXPECT_EQ(watcher->indices[1], 1);
    EXPECT_TRUE(watcher->visible[1]);
    EXPECT_EQ(watcher->indices[2], 0);
    EXPECT_FALSE(watcher->visible[2]);

    // Distance bands travel in the low bits: both spheres move to band 1.
    const float thresholds[] = {4.0f};
    // Both centres lie 10 units from the origin, beyond the single threshold of 4, so both go from
    // band 0 to band 1. Neither changes its visibility, which shows that a change of band is
    // enough for a report.
    group.SetBandThresholds(thresholds, 1);
    Cull();
    ASSERT_EQ(watcher->calls, 5);
    EXPECT_EQ(watcher->indices[3], 1);
    EXPECT_EQ(watcher->distance[3], 1);
    EXPECT_TRUE(watcher->visible[3]);
    EXPECT_EQ(watcher->indices[4], 0);
    EXPECT_EQ(watcher->distance[4], 1);
    EXPECT_FALSE(watcher->visible[4]);

    managed->Dispose();
    EXPECT_EQ(managed->nativeHandle.m_value, 0);
    // The group was still enabled when it was disposed, so a count of 0 shows that Dispose also
    // took it off the list of enabled groups.
    EXPECT_EQ(CullingGroup::GetEnabledGroupCount(), 0u);
    managed->Dispose(); // a second Dispose finds nothing to do
}

TEST_F(CullingGroupApiTest, SendEventsStopsWhenTheHandlerIsGoneAndRefusesANullGroup)
{
    // Each record is an index, the previous state and the current state. Bit 0x80 means visible
    // and the low bits carry the band: 0x81 is visible in band 1. The first sphere goes from
    // hidden to visible, the second from visible to hidden.
    const NorvaEngine::CullingGroupEvent events[2] = {{3, 0, 0x81}, {4, 0x80, 0}};
    // The address of a local array is passed as a plain number, so the array has to stay in scope
    // for the calls that read it.
    trx::IntPtr records{reinterpret_cast<intptr_t>(events)};
    ManagedCullingGroup* managed = NewGroup(nullptr);
    EXPECT_EQ(RaisedBy([&] { ManagedCullingGroup::SendEvents(managed, records, 2); }).className, "(nothing)");

    auto* watcher = trx::New<CullingWatcher>();
    managed->onStateChanged = trx::CreateDelegateFor<ManagedCullingGroup::StateChanged>(watcher, &CullingWatcher::OnStateChanged);
    // The count decides how many records are read: with 0 the handler stays silent although the
    // pointer is valid.
    ManagedCullingGroup::SendEvents(managed, records, 0);
    EXPECT_EQ(watcher->calls, 0);
    ManagedCullingGroup::SendEvents(managed, records, 2);
    ASSERT_EQ(watcher->calls, 2);
    EXPECT_EQ(watcher->indices[0], 3);
    EXPECT_TRUE(watcher->becameVisible[0]);
    EXPECT_EQ(watcher->distance[0], 1);
    EXPECT_EQ(watcher->indices[1], 4);
    EXPECT_FALSE(watcher->visible[1]);

    EXPECT_EQ(RaisedBy([&] { ManagedCullingGroup::SendEvents(nullptr, records, 2); }).className, "System.NullReferenceException");
    managed->Dispose();
}

TEST_F(CullingGroupApiTest, AnUndisposedGroupIsDestroyedWithAnError)
{
    // No handler is needed here, as no cull runs. The group is enabled so that the count below can
    // show that the finalizer path removes it too.
    ManagedCullingGroup* managed = NewGroup(nullptr);
    Native(managed)->SetEnabled(true);
    LogCapture log;
    // Finalize is called directly, so the message is logged on this thread while the capture is
    // open, without waiting for a collection.
    managed->Finalize();
    EXPECT_TRUE(log.Contains("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely result in a crash."));
    EXPECT_EQ(managed->nativeHandle.m_value, 0);
    EXPECT_EQ(CullingGroup::GetEnabledGroupCount(), 0u);
    // Finalized after Dispose: nothing more to say.
    log.Clear();
    // The capture was cleared first, or the message from the first Finalize would still be found.
    // The handle is 0 by now, and that tells the finalizer there is no group left to end.
    managed->Finalize();
    EXPECT_FALSE(log.Contains("Culling group"));
}
