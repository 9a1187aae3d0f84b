// The renderer's mesh modifiers (strokes along the asset's outlines, UVs
// projected through a placement) and the diagnostic helpers (byte sizes,
// combined meshes, marker objects).
#include <gtest/gtest.h>

#include "Libraries/NorvaEngine/SupportClasses.h"
#include "Libraries/VectorGraphics/SVGCollider2D.h"
#include "Libraries/VectorGraphics/SVGDiagnostics.h"
#include "Libraries/VectorGraphics/SVGFrameComponents.h"
#include "Libraries/VectorGraphics/SVGImage.h"
#include "Libraries/VectorGraphics/SVGMeshModifiers.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Libraries/VectorGraphics/SVGRenderer.h"
#include "Platform/Trevix/Attributes.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"
#include "Tests/common/LogCapture.h"

using namespace VectorGraphics;
using NorvaEngine::Mesh;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

namespace
{
// Keeps track of what the tests create, so that TearDown can destroy it even when an assertion
// ends a test early. Anything created here has to be entered in one of the two lists.
class SVGModifierTest : public VectorGraphicsTest
{
protected:
    void TearDown() override
    {
        // Delayed calls come first, while the objects they may refer to still exist.
        EngineApiTest::RunDelayedCalls();
        {
            // Messages logged during the destruction are captured here; the inner scope ends the
            // capture before the base class tears down.
            LogCapture quiet;
            // Game objects go before the assets and meshes their components use. The engine's
            // equality is asked because a stored pointer does not turn null when its object is
            // destroyed, and a test may have destroyed one already.
            for (NorvaEngine::GameObject* object : m_Objects)
                if (!NorvaEngine::Object::op_Equality(object, nullptr))
                    NorvaEngine::Object::DestroyImmediate(object);
            for (NorvaEngine::Object* object : m_Made)
                if (!NorvaEngine::Object::op_Equality(object, nullptr))
                    NorvaEngine::Object::DestroyImmediate(object);
        }
        m_Objects.clear();
        m_Made.clear();
        VectorGraphicsTest::TearDown();
    }

    // Adds the component by its runtime class; the cast relies on AddComponent returning an
    // instance of exactly the class asked for.
    template<class T>
    T* Add(NorvaEngine::GameObject* object)
    {
        return static_cast<T*>(object->AddComponent(trx::GetTypeObject(trx::ClassOf<T>())));
    }

    // A renderer drawing a unit quad (corners at +-0.5) whose asset has
    // one square outline of side 2.
    SVGRenderer* NewRenderer()
    {
        auto* object = trx::New<NorvaEngine::GameObject>();
        object->ConstructWithName(trx::String::FromUtf8("Shape"));
        m_Objects.push_back(object);
        auto* asset = static_cast<SVGAsset*>(NorvaEngine::ScriptableObject::CreateInstanceFromType(trx::GetTypeObject(trx::ClassOf<SVGAsset>())));
        m_Made.push_back(asset);
        asset->sharedMesh = SVGMeshTools::CreateQuad(0.5f);
        m_Made.push_back(asset->sharedMesh);
        auto* outline = trx::New<SVGPath>();
        // Five points for four corners: the last repeats the first and closes the outline.
        outline->points = trx::Array<Vector2>::New(5);
        const Vector2 corners[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
        std::copy(std::begin(corners), std::end(corners), outline->points->Data());
        asset->colliderShape = trx::Array<SVGPath*>::New(1);
        asset->colliderShape->Data()[0] = outline;
        SVGRenderer* renderer = Add<SVGRenderer>(object);
        // Assigned last, so that the mesh and the outline are in place when the renderer first
        // sees the asset.
        renderer->set_vectorGraphics(asset);
        return renderer;
    }

    // Asks the mesh filter afresh on each call. A rebuild may put another mesh there, so a pointer
    // from before a change should not be reused.
    static Mesh* Drawn(SVGRenderer* renderer) { return renderer->get_meshFilter()->get_sharedMesh(); }

    // Game objects, destroyed first.
    std::vector<NorvaEngine::GameObject*> m_Objects;
    // Assets and meshes, destroyed after the game objects that use them.
    std::vector<NorvaEngine::Object*> m_Made;
};

TEST_F(SVGModifierTest, TheStrokeRendererDrawsTheOutlinesAndGivesThePlainMeshBackWhenDisabled)
{
    SVGRenderer* renderer = NewRenderer();
    // Taken before the stroke component exists, as the count to compare with during and after
    // stroking.
    const int32_t plain = Drawn(renderer)->get_vertexCount();
    auto* strokes = Add<SVGStrokeRenderer>(renderer->get_gameObject());
    strokes->width = 0.2f;
    // The tests call OnEnable, Update and OnDisable themselves, so the order of these calls is
    // part of each test.
    strokes->OnEnable();
    // Clears the frame number an earlier build may have left, so that Update meets a renderer not
    // yet changed in this frame.
    renderer->lastFrameChanged = -1;
    strokes->Update();
    Mesh* stroked = Drawn(renderer);
    ASSERT_NE(stroked, nullptr);
    EXPECT_EQ(stroked->get_subMeshCount(), 1);
    // A band around the square: its vertices reach past the outline.
    const NorvaEngine::Bounds bounds = stroked->get_bounds();
    // The outline lies at 1 and half of the width 0.2 falls outside it, giving 1.1. The quad
    // itself ends at 0.5, so this reach can come from the stroke alone.
    EXPECT_NEAR(bounds.get_max().x, 1.1f, 1e-3f);
    EXPECT_NE(stroked->get_vertexCount(), plain);

    // Disabling both takes the modifier off the renderer and brings the plain mesh back, with no
    // further Update call.
    strokes->OnDisable();
    EXPECT_EQ(renderer->get_modifiers()->Count(), 0);
    EXPECT_EQ(Drawn(renderer)->get_vertexCount(), plain);
    EXPECT_NEAR(Drawn(renderer)->get_bounds().get_max().x, 0.5f, 1e-5f);
}

TEST_F(SVGModifierTest, TheUVModifierProjectsPositionsThroughItsPlacement)
{
    // The expected UV is 0.5 minus the vertex after the placement is undone: subtract the
    // position, turn back by the rotation, divide by the scale. In the last row (0, 0) becomes
    // (-1, 0), turning back by 90 degrees gives (0, 1), and the UV is (0.5, -0.5). In the middle
    // row y is 0.5 - 0.25 / 2 = 0.375.
    struct Case
    {
        Vector2 position;
        float rotation;
        Vector2 scale;
        Vector3 vertex;
        Vector2 uv;
    } cases[] = {
        {{0, 0}, 0.0f, {1, 1}, {-0.5f, 0.25f, 0}, {1.0f, 0.25f}},
        {{0, 0}, 0.0f, {0, 2}, {-0.5f, 0.25f, 0}, {0.5f, 0.375f}}, // a zero scale maps to the middle
        {{1, 0}, 90.0f, {1, 1}, {0.0f, 0.0f, 0}, {0.5f, -0.5f}},
    };
    for (const Case& c : cases)
    {
        auto* object = trx::New<NorvaEngine::GameObject>();
        object->ConstructWithName(trx::String::FromUtf8("Mapped"));
        m_Objects.push_back(object);
        auto* modifier = Add<SVGUVModifier>(object);
        modifier->uvTransform = trx::New<SVGUVPlacement>();
        modifier->uvTransform->position = c.position;
        modifier->uvTransform->rotation = c.rotation;
        modifier->uvTransform->scale = c.scale;
        Mesh* mesh = SVGMeshTools::CreateQuad(0.5f);
        m_Made.push_back(mesh);
        // Just the first vertex is replaced, and just its UV is read below. The array is set again
        // so that the mesh takes the new position.
        trx::Array<Vector3>* vertices = mesh->get_vertices();
        vertices->Data()[0] = c.vertex;
        mesh->set_vertices(vertices);
        // Called directly on a mesh, with no renderer on the object.
        modifier->ModifyMesh(mesh, false);
        const Vector2 uv = mesh->get_uv()->Data()[0];
        EXPECT_NEAR(uv.x, c.uv.x, 1e-5f) << c.rotation;
        EXPECT_NEAR(uv.y, c.uv.y, 1e-5f) << c.rotation;
        // The modifier remembers the matrix it last applied.
        EXPECT_TRUE(modifier->lastMatrix == modifier->uvTransform->get_matrix());
    }
}

TEST_F(SVGModifierTest, AChangedPlacementRebuildsTheRendererWithTheNewUVs)
{
    SVGRenderer* renderer = NewRenderer();
    auto* modifier = Add<SVGUVModifier>(renderer->get_gameObject());
    modifier->OnEnable();
    modifier->uvTransform = trx::New<SVGUVPlacement>();
    modifier->uvTransform->position = {0.5f, 0.5f};
    renderer->lastFrameChanged = -1;
    modifier->Update();
    Mesh* drawn = Drawn(renderer);
    ASSERT_NE(drawn, nullptr);
    trx::Array<Vector3>* vertices = drawn->get_vertices();
    trx::Array<Vector2>* uv = drawn->get_uv();
    // With the placement at 0.5 the expected u is 1 - x: the vertex at -0.5 gets 1.5 and the one
    // at 0.5 gets 0.5.
    for (int32_t i = 0; i < vertices->Length(); ++i)
        EXPECT_NEAR(uv->Data()[i].x, 0.5f - vertices->Data()[i].x + 0.5f, 1e-5f);
    // Only a changed placement rebuilds: moving the object does not, even
    // with the placement read in world space.
    modifier->worldSpace = true;
    // Set to -1 as a marker: a rebuild overwrites it, so finding -1 afterwards proves that none
    // took place.
    renderer->lastFrameChanged = -1;
    renderer->get_transform()->set_position({3.0f, 1.0f, 0.0f});
    modifier->Update();
    EXPECT_EQ(renderer->lastFrameChanged, -1);
    // The marker is still -1 here, so the change seen after this Update comes from the new
    // position.
    modifier->uvTransform->position = {0.25f, 0.5f};
    modifier->Update();
    EXPECT_NE(renderer->lastFrameChanged, -1);
    modifier->OnDisable();
    EXPECT_EQ(renderer->get_modifiers()->Count(), 0);
    // Without modifiers the renderer draws the asset's own mesh again.
    renderer->UpdateRenderer(true);
    // Compares pointers: the asset's mesh object itself is drawn, not a copy with equal contents.
    EXPECT_EQ(Drawn(renderer), renderer->get_vectorGraphics()->get_runtimeMesh());
}

TEST_F(SVGModifierTest, ThePackagesComponentsCarryTheirAddComponentMenuEntries)
{
    // The entries are read from the class attributes, so no component has to be created. Menu
    // paths and order numbers are compared exactly.
    const struct
    {
        const trx::Class* klass;
        const char* entry;
        int32_t order;
    } cases[] = {
        {trx::ClassOf<SVGRenderer>(), "Rendering/SVG Renderer", 20},
        {trx::ClassOf<SVGImage>(), "UI/SVG Image", 21},
        {trx::ClassOf<SVGFrameAnimator>(), "Miscellaneous/SVG Frame Animator", 20},
        {trx::ClassOf<SVGSorter>(), "Rendering/SVG Sorter", 20},
        {trx::ClassOf<SVGCollider2D>(), "Physics 2D/SVG Collider 2D", 20},
        {trx::ClassOf<SVGStrokeRenderer>(), "Rendering/SVG Stroke Renderer", 21},
        {trx::ClassOf<SVGUVModifier>(), "Rendering/SVG UV Modifier", 22},
    };
    for (const auto& c : cases)
    {
        auto* menu = trx::FirstAttributeOfType<NorvaEngine::ComponentMenuAttribute>(c.klass);
        ASSERT_NE(menu, nullptr) << c.entry;
        EXPECT_EQ(menu->m_AddComponentMenu->ToUtf8(), c.entry);
        EXPECT_EQ(menu->m_Ordering, c.order) << c.entry;
    }
}

TEST(SVGDiagnosticsTest, ByteCountsAreWrittenInPowersOf1024)
{
    // "fs" divides by 1024 while it can and writes two decimals, or as many as the digit after it
    // says: 1536 / 1024 is 1.50 KiB, while 1023 stays in bytes. "N2" and "fsx" are not size
    // formats and give the plain number.
    const struct
    {
        const char* format;
        double bytes;
        const char* text;
    } cases[] = {
        {"fs", 1536.0, "1.50 KiB"},    {"fs0", 1048576.0, "1 MiB"}, {"fs1", 3.0 * 1073741824.0, "3.0 GiB"},
        {"fs", 12.0, "12.00 B"},       {"N2", 1536.0, "1536"},      {"fsx", 5.0, "5"},
        {"fs3", 1023.0, "1023.000 B"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ByteSizeFormatProvider::Format(c.format, c.bytes), c.text) << c.format << " " << c.bytes;
    // A value that is not a number passes through unchanged.
    EXPECT_EQ(ByteSizeFormatProvider::Format("fs", std::string_view("big")), "big");
}

TEST_F(SVGModifierTest, MarkersStandAtThePointsWithYFlipped)
{
    // Two paths of two and one points: the root gets one child for each path, and each of those
    // one child for each point.
    NorvaEngine::GameObject* root = SVGDebugObjects::CreatePathMarkers({{{1, 2}, {3, 4}}, {{5, 6}}});
    m_Objects.push_back(root);
    NorvaEngine::Transform* top = root->get_transform();
    ASSERT_EQ(top->get_childCount(), 2);
    NorvaEngine::Transform* first = top->GetChild(0);
    EXPECT_NE(first->get_gameObject()->GetComponent(trx::GetTypeObject(trx::ClassOf<SVGDebugMarker>())), nullptr);
    ASSERT_EQ(first->get_childCount(), 2);
    // The second point of the first path, (3, 4), stands at (3, -4).
    const Vector3 p = first->GetChild(1)->get_localPosition();
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    EXPECT_FLOAT_EQ(p.y, -4.0f);

    // A segment is laid out like a path of two points, so child 1 is its end (2, 3), at y = -3.
    NorvaEngine::GameObject* segments = SVGDebugObjects::CreateSegmentMarkers({SVGLineSegment({0, 1}, {2, 3})});
    m_Objects.push_back(segments);
    ASSERT_EQ(segments->get_transform()->get_childCount(), 1);
    EXPECT_FLOAT_EQ(segments->get_transform()->GetChild(0)->GetChild(1)->get_localPosition().y, -3.0f);

    Mesh* a = SVGMeshTools::CreateQuad(1.0f);
    Mesh* b = SVGMeshTools::CreateQuad(2.0f);
    // The two quads of four vertices are joined into eight, yet each keeps a submesh of its own.
    Mesh* combined = SVGDebugObjects::CombineMeshList({a, b});
    m_Made.insert(m_Made.end(), {a, b, combined});
    EXPECT_EQ(combined->get_subMeshCount(), 2);
    EXPECT_EQ(combined->get_vertexCount(), 8);
    // A null object is answered with false.
    EXPECT_FALSE(SVGDebugObjects::ImplementsInterface(nullptr, trx::ClassOf<SVGRenderer>()));
}
} // namespace
