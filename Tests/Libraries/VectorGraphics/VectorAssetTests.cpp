// Vector assets at run time: the shared mesh drawn as it is without
// gradients, gradients registered with the atlas and the mesh's gradient
// ids turned into strip indices, materials by shader name, UI vertices,
// the source text, stored data that no import yields refused with a log
// line, and the mesh tools the asset and the importer build on.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/VectorGraphics/SVGAsset.h"
#include "Libraries/VectorGraphics/SVGGradientAtlas.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Libraries/VectorGraphics/SVGShaderSet.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"
#include "Tests/common/LogCapture.h"

using NorvaEngine::Color32;
using NorvaEngine::Mesh;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;
using VectorGraphics::SVGAsset;
using VectorGraphics::SVGGradient;
using VectorGraphics::SVGGradientAtlas;
using VectorGraphics::SVGMeshTools;

namespace
{
// Fixture that owns whatever engine object a test passes to Keep. A test may end early on a failed
// ASSERT, so cleaning up belongs to TearDown and not to the end of a test body.
class VectorAssetTest : public VectorGraphicsTest
{
protected:
    void TearDown() override
    {
        // The order matters: this test's objects go first, while the atlas they use still stands,
        // and the base TearDown then takes down the atlas and the shaders. An object a test has
        // already destroyed, such as the first asset in GradientIdsBecomeSharedStripIndices,
        // compares equal to null and is passed over, as is a null that was kept.
        m_Assets.clear();
        for (NorvaEngine::Object* object : m_Objects)
            if (!NorvaEngine::Object::op_Equality(object, nullptr))
                NorvaEngine::Object::DestroyImmediate(object);
        m_Objects.clear();
        VectorGraphicsTest::TearDown();
    }

    // Returns its argument so that a creating call can be wrapped where it stands. Null may be
    // kept too, which lets a test keep a result first and assert on it afterwards.
    template<class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }

    SVGAsset* NewAsset()
    {
        // CreateInstanceFromType works from the script type object and returns the base type,
        // hence the cast. The asset starts without mesh, gradients, shader names or text, and each
        // test fills in just the fields it is about.
        auto* asset = static_cast<SVGAsset*>(NorvaEngine::ScriptableObject::CreateInstanceFromType(trx::GetTypeObject(trx::ClassOf<SVGAsset>())));
        m_Assets.push_back(asset);
        return Keep(asset);
    }

    // A quad whose vertices name gradient id in uv2.x.
    Mesh* QuadNaming(float id)
    {
        // The two numbers are half sizes: a width argument of 1 comes back as bounds extents.x of
        // 1, that is a quad two units wide.
        Mesh* mesh = Keep(SVGMeshTools::CreateQuad({1.0f, 0.5f}));
        // One value goes to all four vertices. The tests read it back through the channel
        // kTexCoord0 + 1.
        SVGMeshTools::SetUV2(mesh, {id, 0.0f});
        return mesh;
    }

    // The asset's own gradient, stored under id.
    static SVGGradient* StoredRamp(int32_t id, uint8_t red)
    {
        // A ramp from the given red to blue without alpha keys. Two ramps made with the same red
        // have equal keys whatever their ids, which is how the tests get two assets to share a
        // strip.
        SVGGradient* gradient = MakeGradient({{{red, 0, 0, 255}, 0.0f}, {{0, 0, 255, 255}, 1.0f}}, {});
        gradient->atlasIndex = id;
        return gradient;
    }

    // Null entries are passed through as they are, and an empty list gives an array of length 0,
    // which is a different input to the asset than no array at all.
    static trx::Array<SVGGradient*>* Gradients(std::initializer_list<SVGGradient*> list)
    {
        auto* array = trx::Array<SVGGradient*>::New(int32_t(list.size()));
        int32_t i = 0;
        for (SVGGradient* gradient : list)
            array->Data()[i++] = gradient;
        return array;
    }

    std::vector<NorvaEngine::Object*> m_Objects;
    std::vector<SVGAsset*> m_Assets;
};
} // namespace

TEST_F(VectorAssetTest, WithoutGradientsTheSharedMeshIsDrawnItself)
{
    SVGAsset* asset = NewAsset();
    // The two states without gradients are tried in turn: first the table is null, then it is an
    // array of length 0. Both must hand out the stored mesh itself and not a copy.
    asset->sharedMesh = QuadNaming(0.0f);
    EXPECT_EQ(asset->get_runtimeMesh(), asset->sharedMesh);
    EXPECT_EQ(asset->get_runtimeMaterials(), nullptr);
    asset->sharedGradients = Gradients({});
    EXPECT_EQ(asset->get_runtimeMesh(), asset->sharedMesh);
}

TEST_F(VectorAssetTest, GradientIdsBecomeSharedStripIndices)
{
    SVGAsset* first = NewAsset();
    // Both meshes name a ramp with red 200, under id 7 in the first asset and id 3 in the second.
    // Index 0 of the atlas is already taken, so the first asset registers that ramp at 1. The
    // second then adds its red 10 ramp at 2 and finds red 200 again at 1, which makes three
    // gradients in all.
    first->sharedMesh = QuadNaming(7.0f);
    // The null entry beside the ramp must be skipped and must not stop the preparation.
    first->sharedGradients = Gradients({StoredRamp(7, 200), nullptr});
    SVGAsset* second = NewAsset();
    second->sharedMesh = QuadNaming(3.0f);
    second->sharedGradients = Gradients({StoredRamp(2, 10), StoredRamp(3, 200)});

    Mesh* firstMesh = first->get_runtimeMesh();
    ASSERT_NE(firstMesh, nullptr);
    EXPECT_NE(firstMesh, first->sharedMesh);
    // The prepared mesh is made once and handed out again, so asking every frame neither copies
    // the mesh nor registers gradients a second time.
    EXPECT_EQ(first->get_runtimeMesh(), firstMesh);
    Mesh* secondMesh = second->get_runtimeMesh();
    // Vertex 0 is read from one mesh and vertex 3 from the other, so the rewriting of ids has to
    // reach past the first vertex.
    const float firstIndex = firstMesh->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0 + 1)->Data()[0].x;
    const float secondIndex = secondMesh->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0 + 1)->Data()[3].x;
    EXPECT_EQ(firstIndex, 1.0f);
    EXPECT_EQ(secondIndex, firstIndex);
    // The stored mesh and gradients keep the asset's own ids.
    EXPECT_EQ(first->sharedMesh->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0 + 1)->Data()[0].x, 7.0f);
    // The atlas index must not be written back into the stored gradient: atlasIndex is the id the
    // stored mesh refers to, and changing 7 to 1 here would break the pairing for the next
    // preparation.
    EXPECT_EQ(first->sharedGradients->Data()[0]->atlasIndex, 7);
    EXPECT_EQ(SVGGradientAtlas::get_instance()->gradients->Count(), 3);
    // The copy keeps the shared mesh's geometry.
    EXPECT_EQ(firstMesh->get_vertexCount(), 4);
    EXPECT_EQ(firstMesh->get_triangles()->Length(), 6);
    EXPECT_EQ(firstMesh->get_bounds().extents.x, 1.0f);
    // The copy goes with its asset; the stored mesh stays.
    NorvaEngine::Object::DestroyImmediate(first);
    EXPECT_FALSE(NorvaEngine::Object::op_Implicit(firstMesh));
    EXPECT_TRUE(NorvaEngine::Object::op_Implicit(first->sharedMesh));
}

TEST_F(VectorAssetTest, StoredGradientsAreKnownByTheirKeysNotByTheirStoredKeyText)
{
    // Stored without key texts (as hand-written assets are): two different
    // ramps still get two strips.
    SVGAsset* asset = NewAsset();
    // The mesh names id 2, the green gradient. With index 0 taken, red gets strip 1 and green
    // strip 2, so the expected strip happens to equal the stored id.
    asset->sharedMesh = QuadNaming(2.0f);
    SVGGradient* red = StoredRamp(1, 255);
    // A single key gives the same colour at every time.
    SVGGradient* green = MakeGradient({{{0, 255, 0, 255}, 0.0f}}, {});
    green->atlasIndex = 2;
    red->key = trx::String::FromUtf8("");
    green->key = trx::String::FromUtf8("");
    asset->sharedGradients = Gradients({red, green});
    Mesh* mesh = asset->get_runtimeMesh();
    ASSERT_NE(mesh, nullptr);
    const float strip = mesh->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0 + 1)->Data()[0].x;
    VectorGraphics::SVGGradientAtlas* atlas = SVGGradientAtlas::get_instance();
    EXPECT_EQ(atlas->gradients->Count(), 3);
    EXPECT_EQ(strip, 2.0f);
    // Green 255 halfway along tells the two apart: the red ramp runs from red to blue and has no
    // green anywhere.
    EXPECT_EQ(int(atlas->GetGradient(int32_t(strip))->Evaluate(0.5f).g), 255);
}

TEST_F(VectorAssetTest, SubMeshShaderNamesPickTheAtlasMaterials)
{
    // The shaders have to exist before the atlas makes its materials, since the shader set looks
    // them up by name.
    MakePackageShaders();
    SVGAsset* asset = NewAsset();
    asset->sharedMesh = QuadNaming(5.0f);
    asset->sharedGradients = Gradients({StoredRamp(5, 99)});
    // The material array follows this table entry by entry: two names of the package around one
    // that is not.
    auto* names = trx::Array<trx::String*>::New(3);
    names->Data()[0] = trx::String::FromUtf8("Vector Graphics/Gradient Opaque");
    names->Data()[1] = trx::String::FromUtf8("Some Other Shader");
    names->Data()[2] = trx::String::FromUtf8("Vector Graphics/Solid Transparent");
    asset->sharedShaders = names;
    ASSERT_NE(asset->get_runtimeMesh(), nullptr);
    SVGGradientAtlas* atlas = SVGGradientAtlas::get_instance();
    trx::Array<NorvaEngine::Material*>* materials = asset->get_runtimeMaterials();
    ASSERT_NE(materials, nullptr);
    ASSERT_EQ(materials->Length(), 3);
    EXPECT_EQ(materials->Data()[0], atlas->gradientOpaqueMaterial);
    // An unknown name leaves a null in its place. Dropping it instead would shift the later
    // materials to the wrong sub-meshes.
    EXPECT_EQ(materials->Data()[1], nullptr);
    EXPECT_EQ(materials->Data()[2], atlas->solidTransparentMaterial);
    EXPECT_EQ(asset->get_transparentMaterial(), atlas->generalTransparentMaterial);
    // The copy is a new object that the caller owns, so it is kept for TearDown, while the atlas's
    // own material must stay out of m_Objects. It has the same shader but is a different material,
    // so changing it leaves the shared one alone.
    NorvaEngine::Material* copy = Keep(asset->transparentMaterialCopy());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, atlas->generalTransparentMaterial);
    EXPECT_EQ(copy->get_shader(), atlas->generalTransparentMaterial->get_shader());
}

TEST_F(VectorAssetTest, UIVerticesRepeatTheThirdCornerOfEachTriangle)
{
    SVGAsset* asset = NewAsset();
    // Without a mesh the count is 0 and nothing is raised.
    EXPECT_EQ(asset->get_uiVertexCount(), 0);
    // Two cells of two triangles each give 12 indices. Each triangle becomes four UI vertices, so
    // the count is 12 / 3 * 4 = 16.
    Mesh* grid = Keep(SVGMeshTools::CreateGrid(2, 1, {10, 20, 30, 255}, 2.0f, 1.0f, {0, 0, 0}));
    asset->sharedMesh = grid;
    ASSERT_EQ(grid->get_triangles()->Length(), 12);
    EXPECT_EQ(asset->get_uiVertexCount(), 16);
    trx::Array<NorvaEngine::UIVertex>* vertices = asset->get_uiVertices();
    ASSERT_EQ(vertices->Length(), 16);
    trx::Array<Vector3>* positions = grid->GetAllocArrayFromChannel<Vector3>(Mesh::kVertex);
    trx::Array<int32_t>* triangles = grid->get_triangles();
    // Triangle t reads indices 3t to 3t + 2 and fills vertices 4t to 4t + 3. For t = 3 the third
    // corner is index 11 and must appear in vertices 14 and 15. A quad whose last two corners
    // coincide covers just the triangle.
    for (int32_t t = 0; t < 4; ++t)
    {
        const Vector3 third = positions->Data()[triangles->Data()[t * 3 + 2]];
        EXPECT_EQ(vertices->Data()[t * 4 + 2].position.x, third.x);
        EXPECT_EQ(vertices->Data()[t * 4 + 3].position.x, third.x);
        EXPECT_EQ(vertices->Data()[t * 4 + 3].position.y, third.y);
    }
    EXPECT_EQ(int(vertices->Data()[0].color.g), 20);
    // The second call returns the same array, so callers share it and a change made through one
    // reference shows in the others.
    EXPECT_EQ(asset->get_uiVertices(), vertices);
    // No mesh converts to an empty array, not to null, so a caller can read its length without a
    // check.
    EXPECT_EQ(SVGAsset::ToUIVertices(nullptr)->Length(), 0);
}

TEST_F(VectorAssetTest, TheAssetsOwnTextComesBeforeTheDocuments)
{
    SVGAsset* asset = NewAsset();
    // With neither a text of its own nor a document the answer is null.
    EXPECT_EQ(asset->get_svgText(), nullptr);
    auto* document = static_cast<VectorGraphics::SVGDocumentAsset*>(
        NorvaEngine::ScriptableObject::CreateInstanceFromType(trx::GetTypeObject(trx::ClassOf<VectorGraphics::SVGDocumentAsset>())));
    Keep(document);
    document->svgFile = trx::String::FromUtf8("<svg/>");
    asset->documentAsset = document;
    asset->embeddedSvgText = trx::String::FromUtf8("");
    EXPECT_EQ(asset->get_svgText()->ToUtf8(), "<svg/>");
    // From here on both sources hold a text, and the one stored in the asset must win over the
    // document's.
    asset->embeddedSvgText = trx::String::FromUtf8("<svg id='own'/>");
    EXPECT_EQ(asset->get_svgText()->ToUtf8(), "<svg id='own'/>");
    EXPECT_EQ(VectorGraphics::SVGImportDefaults::get_defaultsName(), VectorGraphics::SVGImportDefaults::get_defaultsName());
}

TEST_F(VectorAssetTest, StoredDataNoImportYieldsIsRefusedWithALogLine)
{
    struct Case
    {
        // The text in what names the case in a failure message. The lambdas in damage capture
        // nothing, which is what lets them be stored as plain function pointers, and logged is a
        // part of the line expected for that damage.
        const char* what;
        void (*damage)(SVGAsset*, Mesh*);
        const char* logged;
    };
    // The gradient row builds kMaxGradients + 1 entries and expects 4097 in the log, so 4096 is
    // the largest table accepted. The entries of both huge tables are left unset, because the
    // length alone must cause the refusal.
    const Case cases[] = {
        {"a position that is not a number",
         [](SVGAsset*, Mesh* mesh) {
             // The array read from the mesh is changed and then set on the channel again, so that
             // it is the mesh that holds the damaged position.
             trx::Array<Vector3>* positions = mesh->GetAllocArrayFromChannel<Vector3>(Mesh::kVertex);
             positions->Data()[2].y = std::nanf("");
             mesh->SetArrayForChannel(Mesh::kVertex, positions);
         },
         "vertex 2 of its mesh is not a finite position"},
        {"an infinite position",
         [](SVGAsset*, Mesh* mesh) {
             trx::Array<Vector3>* positions = mesh->GetAllocArrayFromChannel<Vector3>(Mesh::kVertex);
             positions->Data()[0].x = INFINITY;
             mesh->SetArrayForChannel(Mesh::kVertex, positions);
         },
         "vertex 0 of its mesh is not a finite position"},
        {"a huge gradient table", [](SVGAsset* asset, Mesh*) { asset->sharedGradients = trx::Array<SVGGradient*>::New(SVGAsset::kMaxGradients + 1); },
         "4097 gradients"},
        {"a huge shader table", [](SVGAsset* asset, Mesh*) { asset->sharedShaders = trx::Array<trx::String*>::New(100000); }, "100000 shader names"},
    };
    // Each round starts from an asset that would be drawn, with a mesh naming id 4 and a gradient
    // stored under 4, so the refusal can come from the damage alone.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SVGAsset* asset = NewAsset();
        asset->set_name(trx::String::FromUtf8("Broken"));
        asset->sharedMesh = QuadNaming(4.0f);
        asset->sharedGradients = Gradients({StoredRamp(4, 1)});
        c.damage(asset, asset->sharedMesh);
        // The capture opens after the asset is built and damaged, so the counts cover what
        // get_runtimeMesh logs: one line that names the asset and also gives the reason.
        LogCapture log;
        EXPECT_EQ(asset->get_runtimeMesh(), nullptr);
        EXPECT_EQ(log.Count("Vector asset 'Broken' is not drawn"), 1u);
        EXPECT_EQ(log.Count(c.logged), 1u);
        // The UI path refuses the same data with an empty array, so nothing of the broken mesh
        // reaches a canvas.
        EXPECT_EQ(asset->get_uiVertices()->Length(), 0);
    }
}

TEST_F(VectorAssetTest, AVertexNamingNoGradientOfTheAssetRaises)
{
    // 9 is a plain id that the asset lacks. NaN and 1e30 have no int32 value at all, and
    // converting them unchecked would be undefined in C++, so they must end in the same exception
    // as an ordinary miss.
    for (float id : {9.0f, std::nanf(""), 1e30f})
    {
        SVGAsset* asset = NewAsset();
        asset->sharedMesh = QuadNaming(id);
        asset->sharedGradients = Gradients({StoredRamp(4, 1)});
        EXPECT_EQ(RaisedBy([&] { asset->get_runtimeMesh(); }).className, "System.Collections.Generic.KeyNotFoundException");
    }
    // A gradient without keys stops the preparation before the mesh is copied.
    SVGAsset* asset = NewAsset();
    // The id is a valid one here, so the lookup that raised above cannot be the cause. The empty
    // colour key array is the one thing wrong.
    asset->sharedMesh = QuadNaming(4.0f);
    SVGGradient* empty = StoredRamp(4, 1);
    empty->colorKeys = trx::Array<VectorGraphics::SVGColorKey>::New(0);
    asset->sharedGradients = Gradients({empty});
    EXPECT_EQ(RaisedBy([&] { asset->get_runtimeMesh(); }).className, "System.ArgumentException");
    // The field itself is read, not the getter, since the getter would start the preparation again
    // and raise.
    EXPECT_EQ(asset->runtimeMesh, nullptr);
}

TEST_F(VectorAssetTest, MeshToolsBuildGridsSetChannelsWeldAndCopy)
{
    // Cell counts below one are raised to one, so 0 by -3 still builds one cell with 4 vertices
    // and 2 triangles.
    Mesh* grid = Keep(SVGMeshTools::CreateGrid(0, -3, {255, 255, 255, 255}, 1.0f, 1.0f, {0, 0, 0}));
    EXPECT_EQ(grid->get_vertexCount(), 4);
    EXPECT_EQ(grid->get_triangles()->Length(), 6);

    // Channel 3 is alpha. 0.5 * 255 is 127.5, which is rounded to 128 and not cut to 127.
    SVGMeshTools::SetColorChannel(grid, 3, 0.5f);
    EXPECT_EQ(int(SVGMeshTools::GetColors32(grid)->Data()[1].a), 128);
    // A value above 1 ends at 255 and does not wrap round in the byte.
    SVGMeshTools::SetColorChannel(grid, 0, 1.5f);
    EXPECT_EQ(int(SVGMeshTools::GetColors32(grid)->Data()[1].r), 255);

    // A quad of two triangles that share no vertices: six positions, four distinct.
    Mesh* loose = Keep(trx::New<Mesh>());
    // trx::New only makes the object; Construct has to follow before the mesh is used.
    loose->Construct();
    auto* positions = trx::Array<Vector3>::New(6);
    const Vector3 corners[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::copy(corners, corners + 6, positions->Data());
    loose->SetArrayForChannel(Mesh::kVertex, positions);
    auto* triangles = trx::Array<int32_t>::New(6);
    for (int32_t i = 0; i < 6; ++i)
        triangles->Data()[i] = i;
    loose->set_triangles(triangles);
    // A colour has channels 0 to 3, so 5 names none of them. The mesh still answers with six
    // colours afterwards, and the 9 does not turn up in red.
    SVGMeshTools::SetColorChannel(loose, 5, uint8_t(9));
    EXPECT_EQ(SVGMeshTools::GetColors32(loose)->Length(), 6);
    EXPECT_EQ(int(SVGMeshTools::GetColors32(loose)->Data()[5].r), 0);
    // A channel the mesh does not have reads as an empty array, and the copy below must leave it
    // absent too.
    EXPECT_EQ(loose->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0 + 1)->Length(), 0);

    Mesh* copy = Keep(SVGMeshTools::CopyMesh(loose));
    EXPECT_EQ(copy->get_vertexCount(), 6);
    EXPECT_EQ(copy->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0 + 1)->Length(), 0);
    EXPECT_EQ(SVGMeshTools::CopyMesh(nullptr), nullptr);

    // Distance 0 joins equal positions only: 3 joins 1 and 5 joins 2. Vertices 0, 1, 2 and 4 stay
    // in their order, so old vertex 4, the corner at (1, 1), becomes 3 and the indices 0 1 2 3 4 5
    // turn into 0 1 2 1 3 2.
    SVGMeshTools::WeldVertices(loose, 0.0f);
    trx::Array<Vector3>* welded = loose->GetAllocArrayFromChannel<Vector3>(Mesh::kVertex);
    ASSERT_EQ(welded->Length(), 4);
    EXPECT_EQ(welded->Data()[3].x, 1.0f);
    EXPECT_EQ(welded->Data()[3].y, 1.0f);
    trx::Array<int32_t>* remapped = loose->get_triangles();
    const int32_t expected[] = {0, 1, 2, 1, 3, 2};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(remapped->Data()[i], expected[i]);
}

TEST_F(VectorAssetTest, WeldingKeepsEveryChannelAndSubMeshWithTheKeptVertices)
{
    // Two sub-meshes over six positions: vertex 3 repeats 1 exactly, vertex
    // 4 lies 0.05 from 2 and vertex 5 (not a number) is never joined.
    const float nan = std::nanf("");
    const Vector3 corners[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0.05f, 1, 0}, {nan, 0, 0}};
    // kept lists the old indices of the vertices that remain, in their new order; first and second
    // are the two sub-meshes' indices after welding. At -0.1 the sign is ignored, so vertex 4
    // joins 2 and the lone vertex 5 becomes 3, which turns the second triangle from 3 4 5 into 1 2
    // 3.
    const struct
    {
        float distance;
        std::vector<int32_t> kept;
        std::vector<int32_t> first, second;
    } cases[] = {
        {0.0f, {0, 1, 2, 4, 5}, {0, 1, 2}, {1, 3, 4}},
        {-0.1f, {0, 1, 2, 5}, {0, 1, 2}, {1, 2, 3}},
        {0.01f, {0, 1, 2, 4, 5}, {0, 1, 2}, {1, 3, 4}},
    };
    for (const auto& c : cases)
    {
        // Welding changes the mesh in place, so every distance needs a mesh of its own.
        Mesh* mesh = Keep(trx::New<Mesh>());
        mesh->Construct();
        auto* positions = trx::Array<Vector3>::New(6);
        std::copy(corners, corners + 6, positions->Data());
        mesh->set_vertices(positions);
        auto* colors = trx::Array<Color32>::New(6);
        auto* uv = trx::Array<Vector2>::New(6);
        for (int32_t i = 0; i < 6; ++i)
        {
            // Each vertex carries its old index in two channels, as red 10 * i and as uv.x i, so a
            // welded vertex tells which one it came from.
            colors->Data()[i] = {uint8_t(10 * i), 0, 0, 255};
            uv->Data()[i] = {float(i), 0};
        }
        SVGMeshTools::SetColors32(mesh, colors);
        mesh->set_uv(uv);
        // The count is set before the triangles, as sub-mesh 1 has to exist to be filled.
        mesh->set_subMeshCount(2);
        auto* first = trx::Array<int32_t>::New(3);
        auto* second = trx::Array<int32_t>::New(3);
        const int32_t a[] = {0, 1, 2}, b[] = {3, 4, 5};
        std::copy(a, a + 3, first->Data());
        std::copy(b, b + 3, second->Data());
        mesh->SetTriangles(first, 0);
        mesh->SetTriangles(second, 1);

        SVGMeshTools::WeldVertices(mesh, c.distance);
        const int32_t count = int32_t(c.kept.size());
        ASSERT_EQ(mesh->get_vertexCount(), count) << c.distance;
        trx::Array<Color32>* weldedColors = SVGMeshTools::GetColors32(mesh);
        trx::Array<Vector2>* weldedUV = mesh->get_uv();
        ASSERT_EQ(weldedColors->Length(), count);
        ASSERT_EQ(weldedUV->Length(), count);
        for (int32_t k = 0; k < count; ++k)
        {
            // A kept vertex must bring its own colour and uv, neither averaged with nor replaced
            // by those of the vertices joined to it.
            EXPECT_EQ(int(weldedColors->Data()[k].r), 10 * c.kept[size_t(k)]) << c.distance;
            EXPECT_EQ(weldedUV->Data()[k].x, float(c.kept[size_t(k)])) << c.distance;
        }
        ASSERT_EQ(mesh->get_subMeshCount(), 2);
        trx::Array<int32_t>* one = mesh->GetTriangles(0);
        trx::Array<int32_t>* two = mesh->GetTriangles(1);
        EXPECT_EQ(std::vector<int32_t>(one->Data(), one->Data() + one->Length()), c.first) << c.distance;
        EXPECT_EQ(std::vector<int32_t>(two->Data(), two->Data() + two->Length()), c.second) << c.distance;
    }
}

TEST(SVGWeldMapTest, FarCoordinatesAndTinyDistancesJoinOnlyWhatIsWithinTheDistance)
{
    // Beyond 2^62 cells of 1e-18 a coordinate is its own key: the far
    // vertices join only what lies within 1e-18 on the other axes.
    const Vector3 points[] = {{1e20f, 0, 0}, {1e20f, 1e-17f, 0}, {-1e20f, 0, 0}, {1e20f, 0, 0}, {0, 0, 0}, {1e20f, 5e-19f, 0}};
    const VectorGraphics::SVGWeldMap map = VectorGraphics::MapWeld(points, 6, 1e-18f);
    // kept holds old indices and remap holds, for each old index, the new one. Point 4 is the
    // fourth vertex kept, so its entry in remap is 3.
    EXPECT_EQ(map.kept, (std::vector<int32_t>{0, 1, 2, 4}));
    EXPECT_EQ(map.remap, (std::vector<int32_t>{0, 1, 2, 0, 3, 0}));
}

TEST_F(VectorAssetTest, MeshToolsBuildDiscsAndQuadsAndMoveVertices)
{
    const NorvaEngine::Matrix4x4 identity = NorvaEngine::Matrix4x4::identity();
    // Fewer than four segments build the four-segment disc; its last triangle has no area.
    Mesh* disc = Keep(SVGMeshTools::CreateDisc(2, identity, identity));
    EXPECT_EQ(disc->get_vertexCount(), 6);
    trx::Array<int32_t>* triangles = disc->get_triangles();
    // One triangle more than there are segments: 5 * 3 = 15 indices.
    ASSERT_EQ(triangles->Length(), 15);
    EXPECT_EQ(triangles->Data()[12], 4);
    EXPECT_EQ(triangles->Data()[13], 5);
    EXPECT_EQ(triangles->Data()[14], 5);
    EXPECT_FLOAT_EQ(disc->GetAllocArrayFromChannel<Vector3>(Mesh::kVertex)->Data()[0].x, 0.5f);
    EXPECT_FLOAT_EQ(disc->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0)->Data()[5].x, 0.5f);

    Mesh* quad = Keep(SVGMeshTools::CreateUnitQuad(identity, identity));
    EXPECT_EQ(quad->get_vertexCount(), 4);
    EXPECT_EQ(quad->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0)->Data()[1].x, 1.0f);
    EXPECT_EQ(quad->GetAllocArrayFromChannel<Vector3>(Mesh::kVertex)->Data()[3].y, -0.5f);

    // A factor of one, in either overload, leaves the corner at 0.5.
    SVGMeshTools::ScaleVertices(quad, 1.0f);
    SVGMeshTools::ScaleVertices(quad, Vector3{1.0f, 1.0f, 1.000001f});
    EXPECT_EQ(quad->GetAllocArrayFromChannel<Vector3>(Mesh::kVertex)->Data()[1].x, 0.5f);
    // The corner goes from 0.5 to 2 by the scale and then to 3 by the move. The other order would
    // give 6.
    SVGMeshTools::ScaleVertices(quad, 4.0f);
    SVGMeshTools::TranslateVertices(quad, {1.0f, 0.0f, 0.0f});
    EXPECT_EQ(quad->GetAllocArrayFromChannel<Vector3>(Mesh::kVertex)->Data()[1].x, 3.0f);
    // No mesh is accepted and nothing happens.
    SVGMeshTools::ScaleVertices(nullptr, Vector3{2.0f, 2.0f, 2.0f});
    SVGMeshTools::SetUV(quad, {0.25f, 0.75f});
    EXPECT_EQ(quad->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0)->Data()[2].y, 0.75f);
    EXPECT_EQ(SVGMeshTools::CopyMaterial(nullptr), nullptr);
    // The UV scale is static and outlives the test, so the reset also keeps the 2 away from the
    // tests that follow.
    SVGMeshTools::s_UVScale = {2.0f, 2.0f};
    SVGMeshTools::ResetUVTransform();
    EXPECT_EQ(SVGMeshTools::s_UVScale.x, 1.0f);
}

TEST_F(VectorAssetTest, CombiningChildrenMakesOneCentredMeshAndLeavesTheRootAlone)
{
    // Every object made here is kept on its own, children included. A child destroyed along with
    // its parent is then skipped by TearDown's null comparison.
    auto gameObject = [this](const char* name, NorvaEngine::Transform* parent) {
        auto* object = Keep(trx::New<NorvaEngine::GameObject>());
        object->ConstructWithName(trx::String::FromUtf8(name));
        if (parent != nullptr)
            object->get_transform()->set_parent(parent);
        return object;
    };
    // Left passes no material and Right does, so the combined renderer has to look past a child
    // without one.
    auto withQuad = [this](NorvaEngine::GameObject* object, Vector3 position, NorvaEngine::Material* material) {
        object->get_transform()->set_position(position);
        static_cast<NorvaEngine::MeshFilter*>(object->AddComponent(NorvaEngine::TypeOf<NorvaEngine::MeshFilter>()))
            ->set_sharedMesh(Keep(SVGMeshTools::CreateQuad(0.5f)));
        auto* renderer = static_cast<NorvaEngine::MeshRenderer*>(object->AddComponent(NorvaEngine::TypeOf<NorvaEngine::MeshRenderer>()));
        if (material != nullptr)
            renderer->set_sharedMaterial(material);
    };
    auto* material = Keep(trx::New<NorvaEngine::Material>());
    material->Construct(nullptr);
    NorvaEngine::GameObject* holder = gameObject("Holder", nullptr);
    NorvaEngine::GameObject* root = gameObject("Art", holder->get_transform());
    withQuad(gameObject("Left", root->get_transform()), {10.0f, 0.0f, 0.0f}, nullptr);
    withQuad(gameObject("Right", root->get_transform()), {14.0f, 2.0f, 0.0f}, material);

    // The quads reach from 9.5 to 14.5 on x, so the combined object stands at 12 and its mesh
    // extends 2.5 to either side. On y the centre lies halfway between 0 and 2, at 1.
    NorvaEngine::GameObject* combined = Keep(SVGMeshTools::CombineChildren(root));
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(combined->get_name()->ToUtf8(), "Art");
    // The result becomes a sibling of the root, not a child of it.
    EXPECT_EQ(combined->get_transform()->get_parent(), holder->get_transform());
    EXPECT_EQ(root->get_transform()->get_parent(), holder->get_transform());
    const Vector3 at = combined->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, 12.0f);
    EXPECT_FLOAT_EQ(at.y, 1.0f);
    Mesh* mesh = NorvaEngine::GetComponent<NorvaEngine::MeshFilter>(combined)->get_sharedMesh();
    ASSERT_NE(mesh, nullptr);
    // Two quads of four vertices are merged into one sub-mesh, so a single material draws them
    // all.
    EXPECT_EQ(mesh->get_vertexCount(), 8);
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    const NorvaEngine::Bounds bounds = mesh->get_bounds();
    // The offset sits in the transform, and the vertices are centred on the mesh's own origin.
    EXPECT_NEAR(bounds.center.x, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(bounds.extents.x, 2.5f);
    EXPECT_EQ(NorvaEngine::GetComponent<NorvaEngine::MeshRenderer>(combined)->get_sharedMaterial(), material);
    // The copy's children go at the end of the frame; the root keeps its own.
    EngineApiTest::RunDelayedCalls();
    EXPECT_EQ(combined->get_transform()->get_childCount(), 0);
    EXPECT_EQ(root->get_transform()->get_childCount(), 2);
    // Destroying a game object does not destroy the mesh its filter refers to, so the mesh is kept
    // separately.
    Keep(mesh);
}
