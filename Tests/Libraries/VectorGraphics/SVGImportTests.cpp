// Vector assets made from SVG text: meshes cut along lines and at the
// nine-slice borders, the import's upright mesh, collider outlines,
// gradients and shader names, documents that give no asset, and the 2-D
// collider that copies the outlines into a polygon collider.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/VectorGraphics/SVGAssetImport.h"
#include "Libraries/VectorGraphics/SVGCollider2D.h"
#include "Libraries/VectorGraphics/SVGConversion.h"
#include "Libraries/VectorGraphics/SVGGradientAtlas.h"
#include "Libraries/VectorGraphics/SVGMeshAssembler.h"
#include "Libraries/VectorGraphics/SVGMeshSlicer.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Libraries/VectorGraphics/SVGShaderSet.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/physics2d/PolygonCollider2D.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/physics2d/solver/b2PolygonShape.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"
#include "Tests/common/LogCapture.h"

using namespace VectorGraphics;
using NorvaEngine::Color32;
using NorvaEngine::Mesh;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

namespace
{
// The unit square's two triangles, scaled to 2 x 2, with a colour and
// texture coordinates that grow with x.
SVGSliceMesh Square()
{
    SVGSliceMesh mesh;
    mesh.vertices = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    mesh.colors = {{0, 0, 0, 0}, {200, 100, 50, 250}, {200, 100, 50, 250}, {0, 0, 0, 0}};
    mesh.uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh.uv2 = {{0, 0}, {4, 0}, {4, 0}, {0, 0}};
    mesh.triangles = {0, 1, 2, 0, 2, 3};
    return mesh;
}

float SignedArea(const SVGSliceMesh& mesh, size_t triangle)
{
    const Vector3 a = mesh.vertices[size_t(mesh.triangles[triangle])], b = mesh.vertices[size_t(mesh.triangles[triangle + 1])],
                  c = mesh.vertices[size_t(mesh.triangles[triangle + 2])];
    return ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
}

TEST(SVGMeshSlicerTest, ASquareCutThroughItsMiddleBecomesSixTrianglesOfTheSameWinding)
{
    SVGSliceMesh mesh = Square();
    ASSERT_TRUE(SVGMeshSlicer::Slice(mesh, {1, 0}, {0, 1}));
    ASSERT_EQ(mesh.triangles.size(), 18u);
    // Four corners and three cut points: the diagonal's cut is shared.
    EXPECT_EQ(mesh.vertices.size(), 4u + 3u + 3u);
    float area = 0.0f;
    for (size_t t = 0; t < mesh.triangles.size(); t += 3)
    {
        EXPECT_GT(SignedArea(mesh, t), 0.0f) << "triangle " << t / 3;
        area += SignedArea(mesh, t);
        // No triangle crosses the line any more.
        float low = 10.0f, high = -10.0f;
        for (size_t k = 0; k < 3; ++k)
        {
            low = std::min(low, mesh.vertices[size_t(mesh.triangles[t + k])].x);
            high = std::max(high, mesh.vertices[size_t(mesh.triangles[t + k])].x);
        }
        EXPECT_TRUE(high <= 1.0f || low >= 1.0f);
    }
    EXPECT_NEAR(area, 4.0f, 1e-5f);
}

TEST(SVGMeshSlicerTest, CutPointsInterpolateEveryAttributeByTheSameFactor)
{
    SVGSliceMesh mesh = Square();
    ASSERT_TRUE(SVGMeshSlicer::Slice(mesh, {0.5f, 0}, {0, 1}));
    bool found = false;
    for (size_t v = 0; v < mesh.vertices.size(); ++v)
        if (mesh.vertices[v].x == 0.5f && mesh.vertices[v].y == 0.0f)
        {
            found = true;
            EXPECT_EQ(mesh.colors[v].r, 50);
            EXPECT_EQ(mesh.colors[v].a, 62); // 250 / 4, truncated
            EXPECT_FLOAT_EQ(mesh.uv[v].x, 0.25f);
            EXPECT_FLOAT_EQ(mesh.uv2[v].x, 1.0f);
        }
    EXPECT_TRUE(found);
}

TEST(SVGMeshSlicerTest, MeshesOnOneSideOrWithASideOnTheLineStayAsTheyAre)
{
    struct Case
    {
        Vector2 point, direction;
    } cases[] = {
        {{5, 0}, {0, 1}},  // the whole square on the left of the line
        {{-1, 0}, {0, 1}}, // the whole square on its right
        {{0, 0}, {0, 1}},  // the left edge lies on the line: right side only
    };
    for (const Case& c : cases)
    {
        SVGSliceMesh mesh = Square();
        EXPECT_FALSE(SVGMeshSlicer::Slice(mesh, c.point, c.direction));
        EXPECT_EQ(mesh.triangles, Square().triangles);
        EXPECT_EQ(mesh.vertices.size(), 4u);
    }
}

TEST(SVGMeshSlicerTest, WeldingJoinsOnlyVerticesAtTheSamePosition)
{
    SVGSliceMesh mesh = Square();
    mesh.vertices.push_back({2, 2, 0});
    mesh.colors.push_back({1, 2, 3, 4});
    mesh.uv.push_back({});
    mesh.uv2.push_back({});
    mesh.triangles = {0, 1, 4, 0, 2, 3};
    SVGMeshSlicer::WeldExact(mesh);
    EXPECT_EQ(mesh.vertices.size(), 4u);
    EXPECT_EQ(mesh.triangles, (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh.colors.size(), 4u);
    EXPECT_EQ(mesh.colors[2].r, 200);
}

class SVGImportTest : public VectorGraphicsTest
{
protected:
    void SetUp() override
    {
        VectorGraphicsTest::SetUp();
        MakePackageShaders();
    }
    void TearDown() override
    {
        LogCapture quiet;
        for (NorvaEngine::Object* object : m_Made)
            if (!NorvaEngine::Object::op_Equality(object, nullptr))
                NorvaEngine::Object::DestroyImmediate(object);
        m_Made.clear();
        SVGMeshAssembler::s_BuildSlice = false;
        SVGMeshAssembler::s_BuildBorder = {};
        VectorGraphicsTest::TearDown();
    }

    SVGAsset* NewAsset()
    {
        auto* asset = static_cast<SVGAsset*>(NorvaEngine::ScriptableObject::CreateInstanceFromType(trx::GetTypeObject(trx::ClassOf<SVGAsset>())));
        m_Made.push_back(asset);
        return asset;
    }

    Mesh* Keep(Mesh* mesh)
    {
        if (mesh != nullptr)
            m_Made.push_back(mesh);
        return mesh;
    }

    static float Area(Mesh* mesh)
    {
        trx::Array<Vector3>* v = mesh->get_vertices();
        trx::Array<int32_t>* t = mesh->get_triangles();
        float total = 0.0f;
        for (int32_t i = 0; i + 2 < t->Length(); i += 3)
        {
            const Vector3 a = v->Data()[t->Data()[i]], b = v->Data()[t->Data()[i + 1]], c = v->Data()[t->Data()[i + 2]];
            total += ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
        }
        return total;
    }

    std::vector<NorvaEngine::Object*> m_Made;
};

constexpr const char16_t* kCourse =
    u"<svg width='200' height='100'>"
    u"<linearGradient id='g' x1='0%' y1='0%' x2='100%' y2='0%'><stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/></linearGradient>"
    u"<rect x='0' y='70' width='200' height='30' fill='#00a000'/>"
    u"<circle cx='40' cy='40' r='20' fill='url(#g)'/>"
    u"<path d='M 140 20 L 180 20 L 160 55 Z' fill='yellow' stroke='black' stroke-width='2'/></svg>";

TEST_F(SVGImportTest, ADocumentBecomesAnUprightMeshAroundThePivotWithOutlinesGradientsAndShaders)
{
    SVGAsset* asset = NewAsset();
    asset->generateCollider = true;
    asset->vpm = 10000.0f;
    std::string error;
    Mesh* mesh = Keep(SVGAssetImporter::Import(kCourse, asset, error));
    ASSERT_NE(mesh, nullptr) << error;
    // 200 x 81 document units (the stroke reaches 1 above the flag) at the
    // default scale of 0.01, centred on the default pivot.
    const NorvaEngine::Bounds bounds = mesh->get_bounds();
    EXPECT_NEAR(bounds.get_min().x, -1.0f, 1e-4f);
    EXPECT_NEAR(bounds.get_max().x, 1.0f, 1e-4f);
    EXPECT_NEAR(bounds.get_max().y - bounds.get_min().y, 0.81f, 2e-3f);
    EXPECT_NEAR(bounds.get_min().y + bounds.get_max().y, 0.0f, 1e-4f);
    // The ground, at the bottom of the document, is at the bottom of the mesh.
    trx::Array<Vector3>* vertices = mesh->get_vertices();
    trx::Array<Color32>* colors = SVGMeshTools::GetColors32(mesh);
    for (int32_t i = 0; i < vertices->Length(); ++i)
        if (colors->Data()[i].g == 0xa0 && colors->Data()[i].r == 0)
            EXPECT_LT(vertices->Data()[i].y, -0.1f);
    // Every triangle runs counter-clockwise with y up.
    EXPECT_GT(Area(mesh), 0.0f);
    // The ground, the ball and the flag; not the flag's stroke.
    ASSERT_NE(asset->colliderShape, nullptr);
    ASSERT_EQ(asset->colliderShape->Length(), 3);
    trx::Array<Vector2>* ground = asset->colliderShape->Data()[0]->points;
    float top = -10.0f;
    for (int32_t i = 0; i < ground->Length(); ++i)
        top = std::max(top, ground->Data()[i].y);
    EXPECT_NEAR(top, bounds.get_min().y + 0.30f, 1e-4f);
    // The white ramp of the solid colours and the ball's gradient.
    ASSERT_NE(asset->sharedGradients, nullptr);
    ASSERT_EQ(asset->sharedGradients->Length(), 2);
    EXPECT_EQ(asset->sharedGradients->Data()[0]->atlasIndex, 0);
    EXPECT_EQ(asset->sharedGradients->Data()[1]->Evaluate(0.0f).r, 255);
    ASSERT_EQ(asset->sharedShaders->Length(), 1);
    EXPECT_EQ(asset->sharedShaders->Data()[0]->ToUtf8(), SVGShaderSet::kNames[SVGShaderSet::kGradientTransparent]);
    // At run time the asset's vertices name the atlas strips.
    asset->sharedMesh = mesh;
    EXPECT_NE(asset->get_runtimeMesh(), nullptr);
    Keep(asset->runtimeMesh);
}

TEST_F(SVGImportTest, TheTwoSubMeshLayoutNamesAShaderForEach)
{
    SVGAsset* asset = NewAsset();
    asset->format = 0;
    std::string error;
    Mesh* mesh = Keep(SVGAssetImporter::Import(u"<svg><rect width='10' height='10' fill='red'/>"
                                               u"<rect x='5' width='10' height='10' fill='blue' fill-opacity='0.5'/></svg>",
                                               asset, error));
    ASSERT_NE(mesh, nullptr) << error;
    EXPECT_EQ(mesh->get_subMeshCount(), 2);
    ASSERT_EQ(asset->sharedShaders->Length(), 2);
    EXPECT_EQ(asset->sharedShaders->Data()[0]->ToUtf8(), SVGShaderSet::kNames[SVGShaderSet::kGradientOpaque]);
    EXPECT_EQ(asset->sharedShaders->Data()[1]->ToUtf8(), SVGShaderSet::kNames[SVGShaderSet::kGradientTransparent]);
    EXPECT_EQ(asset->colliderShape, nullptr); // not asked for

    // The text is kept in the document asset the asset names.
    auto* document =
        static_cast<SVGDocumentAsset*>(NorvaEngine::ScriptableObject::CreateInstanceFromType(trx::GetTypeObject(trx::ClassOf<SVGDocumentAsset>())));
    m_Made.push_back(document);
    asset->documentAsset = document;
    Keep(SVGAssetImporter::Import(kCourse, asset, error));
    ASSERT_NE(document->svgFile, nullptr);
    EXPECT_EQ(document->svgFile->ToUtf8().substr(0, 4), "<svg");
    EXPECT_EQ(asset->get_svgText(), document->svgFile);
}

TEST_F(SVGImportTest, TheAssetsBorderCutsTheUprightMeshFromItsOwnEdges)
{
    // Bottom a quarter up, top a tenth down, left a fifth in.
    SVGAsset* asset = NewAsset();
    asset->sliceMesh = true;
    asset->border = {0.2f, 0.25f, 0.0f, 0.1f};
    asset->scale = 1.0f;
    asset->pivotPoint = {0.0f, 0.0f};
    std::string error;
    Mesh* mesh = Keep(SVGAssetImporter::Import(u"<svg><rect width='100' height='40' fill='red'/></svg>", asset, error));
    ASSERT_NE(mesh, nullptr) << error;
    auto onLine = [mesh](float value, bool x) {
        int count = 0;
        trx::Array<Vector3>* vertices = mesh->get_vertices();
        for (int32_t i = 0; i < vertices->Length(); ++i)
            count += std::fabs((x ? vertices->Data()[i].x : vertices->Data()[i].y) - value) < 1e-3f ? 1 : 0;
        return count;
    };
    EXPECT_GE(onLine(20.0f, true), 2);
    EXPECT_GE(onLine(10.0f, false), 2);
    EXPECT_GE(onLine(36.0f, false), 2);
    EXPECT_EQ(onLine(30.0f, false), 0);
    EXPECT_EQ(onLine(4.0f, false), 0);
    EXPECT_NEAR(Area(mesh), 4000.0f, 0.1f);
}

TEST_F(SVGImportTest, TextsThatGiveNoAssetLeaveItAsItWas)
{
    const char16_t* texts[] = {u"", u"<svg><rect", u"<svg><rect width='0' height='5'/></svg>", u"<html/>",
                               u"<svg><rect width='1' height='1' transform='rotate(1 2)'/></svg>"};
    for (const char16_t* text : texts)
    {
        LogCapture log;
        SVGAsset* asset = NewAsset();
        asset->generateCollider = true;
        std::string error;
        EXPECT_EQ(Keep(SVGAssetImporter::Import(text, asset, error)), nullptr);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(asset->colliderShape, nullptr);
        EXPECT_EQ(asset->sharedGradients, nullptr);
        EXPECT_EQ(asset->sharedShaders, nullptr);
    }
    SVGAsset* asset = NewAsset();
    asset->scale = std::nanf("");
    std::string error;
    EXPECT_EQ(SVGAssetImporter::Import(kCourse, asset, error), nullptr);
    EXPECT_NE(error.find("finite"), std::string::npos);
    asset->scale = 0.01f;
    asset->format = 3;
    EXPECT_EQ(SVGAssetImporter::Import(kCourse, asset, error), nullptr);
    EXPECT_NE(error.find("format 3"), std::string::npos);
}

TEST_F(SVGImportTest, BorderCutsSplitTheDocumentAtTheirFractions)
{
    trx::Array<NorvaEngine::Material*>* materials = nullptr;
    SVGMeshAssembler::s_BuildSlice = true;
    SVGMeshAssembler::s_BuildBorder = {0.25f, 0.0f, 0.0f, 0.0f};
    Mesh* mesh = Keep(SVGConversion::Convert(u"<svg><rect width='100' height='50' fill='red'/></svg>", 1000.0f, materials));
    ASSERT_NE(mesh, nullptr);
    EXPECT_NEAR(Area(mesh), 5000.0f, 1e-2f);
    int onCut = 0;
    trx::Array<Vector3>* vertices = mesh->get_vertices();
    for (int32_t i = 0; i < vertices->Length(); ++i)
        onCut += std::fabs(vertices->Data()[i].x - 25.0f) < 1e-4f ? 1 : 0;
    // The top and bottom edges and the diagonal, whose cut both halves share.
    EXPECT_EQ(onCut, 3);
    EXPECT_EQ(mesh->get_triangles()->Length(), 6 * 3);

    SVGMeshAssembler::s_BuildBorder = {};
    Mesh* whole = Keep(SVGConversion::Convert(u"<svg><rect width='100' height='50' fill='red'/></svg>", 1000.0f, materials));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->get_triangles()->Length(), 2 * 3);
}

class SVGColliderTest : public SVGImportTest
{
protected:
    struct Rig
    {
        SVGRenderer* renderer;
        SVGCollider2D* collider;
        PolygonCollider2D* polygon;
    };

    static size_t PointCount(const Rig& rig)
    {
        size_t points = 0;
        for (size_t i = 0; i < rig.polygon->GetPolygon().GetPathCount(); ++i)
            points += rig.polygon->GetPolygon().GetPath(i).size();
        return points;
    }

    Rig MakeRig(SVGAsset* asset, float quality)
    {
        auto* object = trx::New<NorvaEngine::GameObject>();
        object->ConstructWithName(trx::String::FromUtf8("Outline"));
        m_Made.push_back(object);
        auto add = [object](const trx::Class* klass) { return object->AddComponent(trx::GetTypeObject(klass)); };
        Rig rig{};
        rig.renderer = static_cast<SVGRenderer*>(add(trx::ClassOf<SVGRenderer>()));
        rig.renderer->vectorGraphics = asset;
        auto* polygon = add(trx::ClassOf<NorvaEngine::PolygonCollider2D>());
        rig.polygon = static_cast<PolygonCollider2D*>(GetNativeObject(polygon));
        auto* collider = static_cast<SVGCollider2D*>(add(trx::ClassOf<SVGCollider2D>()));
        collider->quality = quality;
        collider->UpdateCollider();
        rig.collider = collider;
        return rig;
    }

    // An asset whose mesh spans 10 x 4 units, with the given outlines.
    SVGAsset* OutlinedAsset(std::initializer_list<std::vector<Vector2>> outlines)
    {
        return OutlinedAsset(std::vector<std::vector<Vector2>>(outlines));
    }
    SVGAsset* OutlinedAsset(const std::vector<std::vector<Vector2>>& outlines)
    {
        SVGAsset* asset = NewAsset();
        asset->sharedMesh = Keep(SVGMeshTools::CreateQuad(Vector2{5.0f, 2.0f}));
        asset->colliderShape = trx::Array<SVGPath*>::New(int32_t(outlines.size()));
        int32_t i = 0;
        for (const std::vector<Vector2>& outline : outlines)
        {
            auto* path = trx::New<SVGPath>();
            path->points = trx::Array<Vector2>::New(int32_t(outline.size()));
            std::copy(outline.begin(), outline.end(), path->points->Data());
            asset->colliderShape->Data()[i++] = path;
        }
        return asset;
    }
};

TEST_F(SVGColliderTest, QualityOneCopiesTheOutlinesAndShortOnesAreDropped)
{
    const std::vector<Vector2> square{{0, 0}, {1, 0}, {1, 1}, {0.5f, 1.0f}, {0, 1}};
    Rig rig = MakeRig(OutlinedAsset({square, {{0, 0}, {1, 1}}}), 1.0f);
    ASSERT_NE(rig.polygon, nullptr);
    const Polygon2D& polygon = rig.polygon->GetPolygon();
    ASSERT_EQ(polygon.GetPathCount(), 1u);
    EXPECT_EQ(polygon.GetPath(0).size(), square.size());
}

TEST_F(SVGColliderTest, LowerQualitySimplifiesWithAToleranceFromTheMeshSize)
{
    // 10 x 4 at quality 0.5: 10 / 0.5 x 0.05 = 1, so points 0.05 off the
    // line (within a tenth of it) go.
    const std::vector<Vector2> bumpy{{0, 0}, {2, 0.05f}, {4, 0}, {4, 4}, {0, 4}};
    Rig rig = MakeRig(OutlinedAsset({bumpy}), 0.5f);
    EXPECT_FLOAT_EQ(rig.collider->tolerance, 1.0f);
    ASSERT_EQ(rig.polygon->GetPolygon().GetPathCount(), 1u);
    EXPECT_EQ(rig.polygon->GetPolygon().GetPath(0).size(), 4u);
}

TEST_F(SVGColliderTest, SwitchingAssetsRebuildsAndNoAssetClearsThePaths)
{
    const std::vector<Vector2> triangle{{0, 0}, {1, 0}, {0, 1}};
    Rig rig = MakeRig(OutlinedAsset({triangle}), 1.0f);
    rig.collider->OnEnable();
    rig.renderer->set_vectorGraphics(OutlinedAsset({triangle, triangle}));
    EXPECT_EQ(rig.polygon->GetPolygon().GetPathCount(), 2u);
    EXPECT_EQ(PointCount(rig), 6u);
    rig.renderer->vectorGraphics = nullptr;
    rig.collider->UpdateCollider();
    EXPECT_EQ(PointCount(rig), 0u);
    // Setting the quality it already has does not rebuild.
    rig.renderer->vectorGraphics = OutlinedAsset({triangle});
    rig.collider->set_quality(1.0f);
    EXPECT_EQ(PointCount(rig), 0u);
    rig.collider->set_quality(0.9f);
    EXPECT_EQ(rig.polygon->GetPolygon().GetPathCount(), 1u);
    EXPECT_EQ(PointCount(rig), 3u);
    rig.collider->OnDisable();
}

// Every path set on an enabled collider rebuilds it from all paths so far;
// the outlines of an asset are set with the collider switched off, so it is
// built once per update: past the decomposition limit that is one refusal,
// not one per outline beyond it.
// Count small triangles in rows of a hundred.
std::vector<std::vector<Vector2>> Triangles(int count)
{
    std::vector<std::vector<Vector2>> outlines;
    for (int i = 0; i < count; ++i)
    {
        const float x = float(i % 100) * 2.0f, y = float(i / 100) * 2.0f;
        outlines.push_back({{x, y}, {x + 1, y}, {x, y + 1}});
    }
    return outlines;
}

std::vector<Vector2> Circle(float x, float y, float r, int points)
{
    std::vector<Vector2> outline;
    for (int k = 0; k < points; ++k)
    {
        const float a = 6.2831853f * float(k) / float(points);
        outline.push_back({x + r * std::cos(a), y + r * std::sin(a)});
    }
    return outline;
}

// Outlines apart from each other are decomposed group by group, so an asset
// of thousands of them (far more points than one decomposition takes) gets
// every one as fixtures, without a line.
TEST_F(SVGColliderTest, ThousandsOfOutlinesAllBecomeFixtures)
{
    {
        LogCapture log;
        Rig rig = MakeRig(OutlinedAsset(Triangles(2000)), 1.0f);
        EXPECT_EQ(rig.polygon->GetPolygon().GetPathCount(), 2000u);
        EXPECT_TRUE(rig.polygon->GetEnabled());
        EXPECT_EQ(rig.polygon->GetFixtures().size(), 2000u);
        EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
    }
    std::vector<std::vector<Vector2>> circles;
    for (int i = 0; i < 5000; ++i)
        circles.push_back(Circle(float(i % 100) * 4.0f, float(i / 100) * 4.0f, 1.5f, 12));
    LogCapture log;
    Rig rig = MakeRig(OutlinedAsset(circles), 1.0f);
    EXPECT_EQ(rig.polygon->GetPolygon().GetPathCount(), 5000u);
    // A 12-gon takes two convex pieces of at most eight corners (the
    // solver's own polygon checks, under another test's tuning, may drop a
    // sliver or so).
    EXPECT_GT(rig.polygon->GetFixtures().size(), 9500u);
    EXPECT_LE(rig.polygon->GetFixtures().size(), 10000u);
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0].message;
}

// The area the collider's convex pieces cover together.
float FixtureArea(const PolygonCollider2D& polygon)
{
    float area = 0.0f;
    for (const b2Fixture* fixture : polygon.GetFixtures())
    {
        const auto* shape = static_cast<const b2PolygonShape*>(fixture->GetShape());
        for (int k = 0; k < shape->m_count; ++k)
        {
            const b2Vec2& a = shape->m_vertices[k];
            const b2Vec2& b = shape->m_vertices[(k + 1) % shape->m_count];
            area += 0.5f * (a.x * b.y - b.x * a.y);
        }
    }
    return std::fabs(area);
}

// A group of outlines that lie together beyond what one decomposition takes
// (a terrain of 5,000 points; 1,000 discs of 24 points overlapping in a
// chain, whose crossings alone pass the limit) is joined where it overlaps
// and simplified until the decomposition takes it, said in one line; the
// triangles apart from it keep their own fixtures.
TEST_F(SVGColliderTest, AGroupBeyondTheDecompositionIsSimplifiedUntilItIsTaken)
{
    std::vector<Vector2> terrain{{500.0f, 0.0f}, {0.0f, 0.0f}};
    for (int k = 0; k < 4998; ++k)
    {
        const float x = float(k) * 0.1f;
        terrain.push_back({x, 50.0f + 2.0f * std::sin(x * 0.3f) + 0.5f * float((k * 7919) % 101) / 101.0f});
    }
    std::vector<std::vector<Vector2>> chain;
    for (int i = 0; i < 1000; ++i)
        chain.push_back(Circle(float(i), 0.0f, 1.0f, 24));
    // A chain of unit discs a unit apart: the first whole, each next one less
    // its lens with the one before (2 acos(1/2) - sqrt(3)/2).
    const float disc = 12.0f * std::sin(6.2831853f / 24.0f);
    const float lens = 2.0f * std::acos(0.5f) - 0.5f * std::sqrt(3.0f);
    struct Case
    {
        const char* name;
        std::vector<std::vector<Vector2>> group;
        float area;
        float within;
    };
    const Case cases[] = {
        {"terrain", {terrain}, 500.0f * 50.25f, 0.02f},
        // Simplified, the scallops between the discs are partly cut or filled.
        {"chain", chain, disc + 999.0f * (disc - lens * disc / 3.14159265f), 0.15f},
    };
    for (const Case& c : cases)
    {
        std::vector<std::vector<Vector2>> outlines = Triangles(3);
        for (const std::vector<Vector2>& outline : c.group)
        {
            outlines.push_back(outline);
            for (Vector2& p : outlines.back())
                p = p + Vector2{500.0f, 500.0f};
        }
        LogCapture log;
        // Made at the default quality and set to 1: one line for each.
        Rig rig = MakeRig(OutlinedAsset(outlines), 1.0f);
        ASSERT_FALSE(log.Messages().empty()) << c.name;
        for (const auto& message : log.Messages())
        {
            EXPECT_EQ(message.message.rfind("SVG collider: 1 group of outlines (", 0), 0u) << message.message;
            EXPECT_NE(message.message.find("; joined where they overlap and simplified to within "), std::string::npos) << message.message;
        }
        // Rebuilt from the same outlines, it is not said again.
        LogCapture again;
        rig.collider->UpdateCollider();
        EXPECT_TRUE(again.Messages().empty()) << c.name;
        EXPECT_TRUE(rig.polygon->GetEnabled());
        EXPECT_GT(rig.polygon->GetFixtures().size(), 3u) << c.name;
        EXPECT_NEAR(FixtureArea(*rig.polygon) - 1.5f, c.area, c.area * c.within) << c.name;
    }
}
} // namespace
