// Renderers in the scene: joining and leaving the renderer registry,
// visibility events, sorting keys, transform information and the stored
// mode bytes.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/camera/RendererRegistry.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/tags/TagManager.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/LabelledString.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/player/loading/BatchDelete.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Runtime/meshes/MeshTestUtility.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"
#include "Tests/common/LogCapture.h"

// Counts the visibility messages its game object receives.
class VisibilityListener : public Norva::Component
{
    NORVA_DECLARE_OBJECT(VisibilityListener, Norva::Component)
public:
    VisibilityListener(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}
    static void InitializeClass()
    {
        RegisterMessageHandler<VisibilityListener, &OnVisible>(Messages::kOnBecameVisible, nullptr);
        RegisterMessageHandler<VisibilityListener, &OnInvisible>(Messages::kOnBecameInvisible, nullptr);
    }
    static void OnVisible(VisibilityListener&, MessageData&) { s_Log.push_back("visible message"); }
    static void OnInvisible(VisibilityListener&, MessageData&) { s_Log.push_back("invisible message"); }
    // Static, since the handlers are; in one test the same vector also takes RecordEvent's lines,
    // so the order of events and messages shows in it.
    static std::vector<std::string> s_Log;
};
NORVA_IMPLEMENT_OBJECT(VisibilityListener)
NORVA_IMPLEMENT_OBJECT_FACTORY(VisibilityListener)
std::vector<std::string> VisibilityListener::s_Log;

namespace
{
NativeClassRegistrar s_VisibilityListenerRegistrar([] {
    // Gives the type its ID and the name AddComponent finds it by; InitializeClass, passed along
    // here, connects the two message handlers.
    TypeRegistry::RegisterType(MakeTypeDescriptor<VisibilityListener>(2310, "VisibilityListener", "", &VisibilityListener::InitializeClass));
});

// Renderer event callback: log is the pointer given to AddEvent. Kind 0 arrives when the renderer
// becomes visible, kind 1 when it stops being visible and also when it leaves the scene.
void RecordEvent(void* log, Object*, int kind)
{
    static_cast<std::vector<std::string>*>(log)->push_back("event " + std::to_string(kind));
}

class RendererSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Nothing left waiting from elsewhere.
        ProcessPendingRendererRegistrations(true);
        m_GameObject = CreateGameObject("Drawn", "Transform", "MeshRenderer", nullptr);
        // Kept beside the pointer because a test may destroy the object itself; TearDown then
        // looks it up by ID and finds nothing.
        m_ID = m_GameObject->GetInstanceID();
        m_Renderer = m_GameObject->QueryComponent<MeshRenderer>();
        VisibilityListener::s_Log.clear();
    }
    void TearDown() override
    {
        if (Object* object = FindObjectByInstanceID(m_ID, true))
            DestroyObjectChecked(object);
        ShutdownBatchDeleteThread();
        // Empties the pending list, which is shared by the whole process, so no entry from this
        // test reaches the next.
        ProcessPendingRendererRegistrations(true);
    }
    GameObject* m_GameObject = nullptr;
    InstanceID m_ID = kInstanceIDNone;
    MeshRenderer* m_Renderer = nullptr;
};
}

TEST_F(RendererSceneTest, JoiningWaitsForThePendingListAndHappensOnce)
{
    RendererRegistry& registry = GetRendererRegistry();
    // -1 means not in the scene. Creating the object only put the renderer on the pending list; a
    // handle comes when that list is processed.
    EXPECT_EQ(-1, m_Renderer->GetSceneHandle());
    EXPECT_TRUE(m_Renderer->IsPendingRegistration());
    const uint32_t before = registry.GetNodeCount();
    // Each disable takes the pending entry off and each enable puts one on, so the two rounds end
    // with a single entry, not three.
    m_Renderer->SetEnabled(false);
    m_Renderer->SetEnabled(true);
    m_Renderer->SetEnabled(false);
    m_Renderer->SetEnabled(true);
    EXPECT_EQ(1u, GetPendingRendererRegistrationCount());
    ProcessPendingRendererRegistrations(false);
    EXPECT_EQ(before + 1, registry.GetNodeCount());
    ASSERT_NE(-1, m_Renderer->GetSceneHandle());
    EXPECT_EQ(m_Renderer, static_cast<MeshRenderer*>(registry.GetNode(m_Renderer->GetSceneHandle()).renderer));
    EXPECT_FALSE(m_Renderer->IsPendingRegistration());

    // Leaving is immediate.
    m_Renderer->SetEnabled(false);
    EXPECT_EQ(-1, m_Renderer->GetSceneHandle());
    EXPECT_EQ(before, registry.GetNodeCount());
}

// A renderer enabled since the last frame joins the scene when a camera culls,
// before the scene is walked; the frame's renderer preparation joins the rest.
TEST_F(RendererSceneTest, CullingAndTheFramesPreparationJoinWaitingRenderers)
{
    ASSERT_TRUE(m_Renderer->IsPendingRegistration());
    ScopedManager<Camera> camera;
    camera->SetTargetSizeOverride(64, 64);
    CameraCullingData data;
    camera->Cull(data, kCullFlagForceEvenIfDisabled);
    ASSERT_TRUE(data.valid);
    EXPECT_FALSE(m_Renderer->IsPendingRegistration());
    const int32_t handle = m_Renderer->GetSceneHandle();
    ASSERT_NE(-1, handle);
    EXPECT_EQ(m_Renderer, static_cast<MeshRenderer*>(GetRendererRegistry().GetNode(handle).renderer));

    // Leaving gives up the handle, so the renderer has to wait on the pending list again; this
    // time the frame's preparation, not a camera, takes it in.
    m_Renderer->SetEnabled(false);
    m_Renderer->SetEnabled(true);
    ASSERT_TRUE(m_Renderer->IsPendingRegistration());
    PrepareRenderersForRendering();
    EXPECT_FALSE(m_Renderer->IsPendingRegistration());
    EXPECT_NE(-1, m_Renderer->GetSceneHandle());
}

TEST_F(RendererSceneTest, InactiveGameObjectsDoNotJoin)
{
    m_GameObject->SetActive(false);
    EXPECT_FALSE(m_Renderer->IsPendingRegistration());
    // Neither call links the renderer while its object is inactive, though its own enabled flag is
    // on; otherwise it would be drawn with its object switched off.
    m_Renderer->SetEnabled(true);
    m_Renderer->AwakeAfterLoad(8);
    EXPECT_FALSE(m_Renderer->IsPendingRegistration());
    ProcessPendingRendererRegistrations(true);
    EXPECT_EQ(-1, m_Renderer->GetSceneHandle());
    m_GameObject->SetActive(true);
    ProcessPendingRendererRegistrations(true);
    EXPECT_NE(-1, m_Renderer->GetSceneHandle());
}

TEST_F(RendererSceneTest, DisablingAVisibleRendererTellsListenersAndScripts)
{
    ASSERT_NE(nullptr, AddComponent(*m_GameObject, "VisibilityListener", nullptr));
    ProcessPendingRendererRegistrations(true);
    std::vector<std::string>& log = VisibilityListener::s_Log;
    m_Renderer->AddEvent(&RecordEvent, &log);
    RendererRegistry& registry = GetRendererRegistry();
    const int32_t handle = m_Renderer->GetSceneHandle();
    ASSERT_NE(-1, handle);
    registry.MarkVisible(&handle, 1, nullptr, 0);
    EXPECT_TRUE(m_Renderer->IsVisibleInScene());
    // Seen again the next frame: no second notification.
    registry.AdvanceVisibilityFrame();
    registry.MarkVisible(&handle, 1, nullptr, 0);
    // The native event comes before the message to the game object's components.
    EXPECT_EQ((std::vector<std::string>{"event 0", "visible message"}), log);

    log.clear();
    m_Renderer->SetEnabled(false);
    // On the way out the order turns: the message first, then kind 1 twice, once for the lost
    // visibility and once for leaving the scene. The invisible case below gets just the second.
    EXPECT_EQ((std::vector<std::string>{"invisible message", "event 1", "event 1"}), log);
    EXPECT_FALSE(m_Renderer->IsVisibleInScene());

    // An invisible registered renderer: one event, no message.
    m_Renderer->SetEnabled(true);
    ProcessPendingRendererRegistrations(true);
    log.clear();
    m_Renderer->SetEnabled(false);
    EXPECT_EQ((std::vector<std::string>{"event 1"}), log);
    m_Renderer->RemoveEvent(&RecordEvent, &log);
}

TEST_F(RendererSceneTest, RenderersAreNotAddedWhileACameraRenders)
{
    RendererRegistry& registry = GetRendererRegistry();
    // Between BeginRender and EndRender the registry takes no new nodes: the pending renderer is
    // reported and taken off the list, so processing again after EndRender does not bring it in.
    registry.BeginRender();
    LogCapture log;
    ProcessPendingRendererRegistrations(true);
    registry.EndRender();
    EXPECT_EQ(1u, log.Count("Enabling or adding a Renderer during rendering; this is not allowed. Renderer 'Drawn' will not be added."));
    EXPECT_EQ(-1, m_Renderer->GetSceneHandle());
    // Only linking it again lets it join.
    ProcessPendingRendererRegistrations(true);
    EXPECT_EQ(-1, m_Renderer->GetSceneHandle());
    m_Renderer->SetEnabled(false);
    m_Renderer->SetEnabled(true);
    ProcessPendingRendererRegistrations(true);
    EXPECT_NE(-1, m_Renderer->GetSceneHandle());
}

TEST(RendererSortKey, LayerAndOrderBiasedBy0x8000)
{
    const struct
    {
        int32_t layer, order;
        // Both halves are offset by 0x8000 so that signed values sort correctly as one unsigned
        // number: layer 2 and order 5 give 0x8002 and 0x8005, while order -1 gives 0x7FFF, just
        // below the 0x8000 of order 0. The layer sits in the upper half and decides first. Orders
        // span -32768 to 32767.
        uint32_t key;
    } cases[] = {
        {0, 0, 0x80008000u}, {-1, 0, 0x7FFF8000u}, {0, -1, 0x80007FFFu}, {0, 32767, 0x8000FFFFu}, {0, -32768, 0x80000000u}, {2, 5, 0x80028005u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.key, ComputeSortKey(c.layer, c.order)) << c.layer << " " << c.order;
}

TEST_F(RendererSceneTest, SortingSettersKeepTheKeyCurrent)
{
    EXPECT_EQ(0x80008000u, m_Renderer->GetSortKey());
    m_Renderer->SetSortingOrder(-1);
    EXPECT_EQ(0x80007FFFu, m_Renderer->GetSortKey());
    LogCapture log;
    // An unknown layer is refused, by ID with an error and by name too; layer 0 and the key built
    // from order -1 stay.
    m_Renderer->SetSortingLayerID(123456);
    EXPECT_EQ(1u, log.Count("Invalid layer id. Please use the unique id of the layer (which is not the same as its index in the list)."));
    EXPECT_EQ(0, m_Renderer->GetSortingLayerID());
    m_Renderer->SetSortingLayerName(LabelledString("No Such Layer"));
    EXPECT_EQ(0, m_Renderer->GetSortingLayerID());
    EXPECT_EQ(0x80007FFFu, m_Renderer->GetSortKey());
}

TEST_F(RendererSceneTest, TransformInfoFollowsTheTransformItDrawsWith)
{
    Transform* transform = m_GameObject->GetTransform();
    GameObject* parent = CreateGameObject("Parent", "Transform", nullptr);
    transform->SetParent(parent->GetTransform());
    // The parent is non-uniform (2), the child uniform (1). Moved 3 along x under a parent at the
    // origin with x scale 1, the child ends up at world x 3.
    parent->GetTransform()->SetLocalScale(Vector3f(1, 2, 1));
    transform->SetLocalScale(Vector3f(2, 2, 2));
    transform->SetLocalPosition(Vector3f(3, 0, 0));
    m_Renderer->UpdateTransformInfoIfDirty();
    // Non-uniform wins over uniform.
    EXPECT_EQ(2u, m_Renderer->GetRendererData().transformType);
    EXPECT_FLOAT_EQ(3.0f, m_Renderer->GetWorldMatrix().Get(0, 3));

    // A static batch whose root is gone draws with the identity.
    m_Renderer->SetMaterialCount(2);
    m_Renderer->SetStaticBatchInfo(StaticBatchInfo{0, 1});
    // Marks the cached matrix stale; UpdateTransformInfoIfDirty would otherwise be free to keep
    // the x of 3.
    m_Renderer->TransformChanged();
    m_Renderer->UpdateTransformInfoIfDirty();
    EXPECT_FLOAT_EQ(0.0f, m_Renderer->GetWorldMatrix().Get(0, 3));
    DestroyObjectChecked(parent);
    // The drawn object hung below parent and went with it; the pointer must not be used again, and
    // TearDown works from the ID.
    m_GameObject = nullptr;
}

TEST_F(RendererSceneTest, StoredModesEnterOnlyTheirLowBits)
{
    Bytes bytes = WriteObject(*m_Renderer);
    // m_ReflectionProbeUsage (after the reference, m_Enabled and four modes).
    bytes[12 + 5] = 6;
    bytes[12 + 1] = 0;
    ReadValueWith<BinaryReadTransfer>(bytes, *m_Renderer);
    // 6 is binary 110: the low two bits, 2, are kept. The motion vectors and the renderer type
    // must come through unchanged, which shows that the extra bit did not reach them.
    EXPECT_EQ(2, m_Renderer->GetReflectionProbeUsage());
    EXPECT_EQ(0, m_Renderer->GetCastShadows());
    EXPECT_EQ(1, m_Renderer->GetMotionVectors());
    EXPECT_EQ(uint32_t(kRendererTypeMesh), m_Renderer->GetRendererType());
}
