// The gradient atlas and the shader set: the default white strip, strips
// placed four to a row, equal ramps sharing one strip, the columns of a
// drawn strip, the parameter texture, materials made once on the package's
// shaders, teardown and a fresh atlas, and shaders looked up by name.
#include <gtest/gtest.h>

#include "Libraries/VectorGraphics/SVGFill.h"
#include "Libraries/VectorGraphics/SVGGradientAtlas.h"
#include "Libraries/VectorGraphics/SVGShaderSet.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/Texture2D.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"
#include "Tests/common/LogCapture.h"

using VectorGraphics::SVGGradient;
using VectorGraphics::SVGGradientAtlas;
using VectorGraphics::SVGShaderSet;

namespace
{
// The fixture adds nothing to its base. The tests share the single atlas that get_instance hands
// out and expect it to hold just the white strip when they begin, so the first ramp a test adds
// gets index 1.
class GradientAtlasTest : public VectorGraphicsTest
{
};

// Builds a ramp that varies in red alone, so the red byte of a page pixel tells which ramp was
// drawn there. The empty alpha list makes it opaque at both ends.
SVGGradient* Ramp(uint8_t from, uint8_t to)
{
    return MakeGradient({{{from, 0, 0, 255}, 0.0f}, {{to, 0, 0, 255}, 1.0f}}, {});
}
} // namespace

// A strip is 128 columns by 4 rows on a page 512 wide, so index i starts at column (i % 4) * 128
// and row (i / 4) * 4. Other tests read pixels by this rule.
TEST_F(GradientAtlasTest, StartsWithTheWhiteDefaultAndPlacesStripsFourToARow)
{
    SVGGradientAtlas* atlas = SVGGradientAtlas::get_instance();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(SVGGradientAtlas::get_instance(), atlas);
    ASSERT_EQ(atlas->gradients->Count(), 1);
    SVGGradient* white = atlas->GetGradient(0);
    EXPECT_EQ(white->atlasIndex, 0);
    EXPECT_EQ(white->atlasPage, 0);
    ASSERT_EQ(atlas->pages->Count(), 1);
    Texture2D* page = NativeTexture(atlas->pages->get_Item(0));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetDataWidth(), 512);
    // Columns 0 and 127 with rows 0 and 3 are opposite corners of the first strip, so white has to
    // cover the strip from end to end.
    EXPECT_EQ(int(PixelAt(*page, 0, 0).g), 255);
    EXPECT_EQ(int(PixelAt(*page, 127, 3).b), 255);

    // White holds index 0, so these ramps take 1 to 4: three fill up the first row and the fourth
    // opens the second. Each ramp's starting red equals its index.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(atlas->AddGradient(Ramp(uint8_t(i), 200), true)->atlasIndex, i);
    int32_t x = -1, y = -1;
    // Index 4: 4 % 4 = 0 gives column 0, and 4 / 4 = 1 gives row 1 * 4 = 4.
    SVGGradientAtlas::ComputePosition(4, 128, 4, 512, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 4);
    // Index 3 is the last in its row: 3 * 128 = 384, still row 0.
    SVGGradientAtlas::ComputePosition(3, 128, 4, 512, x, y);
    EXPECT_EQ(x, 384);
    EXPECT_EQ(y, 0);
    // The fifth strip's first column holds its ramp's start.
    EXPECT_EQ(int(PixelAt(*page, 0, 4).r), 4);
    EXPECT_EQ(atlas->get_gradientsPerRow(), 4);
}

TEST_F(GradientAtlasTest, EqualRampsShareTheFirstRegisteredStrip)
{
    SVGGradientAtlas* atlas = SVGGradientAtlas::get_instance();
    SVGGradient* first = atlas->AddGradient(Ramp(0, 255), true);
    // Read before the second add, so that an index used up by an equal ramp would show.
    const int32_t next = atlas->nextIndex;
    SVGGradient* again = atlas->AddGradient(Ramp(0, 255), true);
    EXPECT_EQ(again, first);
    EXPECT_EQ(atlas->nextIndex, next);
    EXPECT_EQ(atlas->gradients->Count(), 2);

    // Each Ramp call builds a new object, so a match here rests on equal keys and not on the same
    // pointer.
    EXPECT_EQ(atlas->GetRegisteredGradient(Ramp(0, 255)), first);
    // Two adds and a lookup have returned this strip by now, yet the count is 1: it does not
    // follow the number of calls that hand the strip out.
    EXPECT_EQ(first->useCount, 1);
    EXPECT_EQ(atlas->GetRegisteredGradient(Ramp(1, 255)), nullptr);
    // Invalid ramps are neither registered nor drawn.
    SVGGradient* broken = Ramp(0, 1);
    // The bytes 0 and 1 differ from the registered ramp's, so the null below comes from the
    // missing colour keys and not from a failed match.
    broken->colorKeys = trx::Array<VectorGraphics::SVGColorKey>::New(0);
    EXPECT_EQ(atlas->AddGradient(broken, true), nullptr);
    EXPECT_EQ(atlas->AddGradient(nullptr, true), nullptr);
    EXPECT_EQ(atlas->gradients->Count(), 2);
    // An index past the end gives the last entry instead of raising: with two entries, 99 yields
    // the one at index 1.
    EXPECT_EQ(atlas->GetGradient(99), first);
}

// Strip 1 starts at column 128. Its two outermost columns on either side hold the pure end
// colours. Were the ramp spread over all 128 columns, column 126 would hold 250 * 126 / 127, about
// 248, and not 250.
TEST_F(GradientAtlasTest, AStripRepeatsItsEndColoursInItsOuterColumns)
{
    SVGGradientAtlas* atlas = SVGGradientAtlas::get_instance();
    SVGGradient* ramp = atlas->AddGradient(MakeGradient({{{0, 0, 0, 255}, 0.0f}, {{0, 250, 0, 255}, 1.0f}}, {}), true);
    ASSERT_EQ(ramp->atlasIndex, 1);
    Texture2D* page = NativeTexture(atlas->pages->get_Item(0));
    for (int row = 0; row < 4; ++row)
    {
        EXPECT_EQ(int(PixelAt(*page, 128 + 0, row).g), 0);
        EXPECT_EQ(int(PixelAt(*page, 128 + 1, row).g), 0);
        EXPECT_EQ(int(PixelAt(*page, 128 + 126, row).g), 250);
        EXPECT_EQ(int(PixelAt(*page, 128 + 127, row).g), 250);
    }
    // Halfway along, green should be near 125; the bounds leave room for the exact sample position
    // and for truncation.
    EXPECT_GT(int(PixelAt(*page, 128 + 64, 0).g), 100);
    EXPECT_LT(int(PixelAt(*page, 128 + 64, 0).g), 150);
}

// Red grows from left to right, green grows with the distance from the centre, and blue holds the
// angle. The middle of the left edge therefore reads red 0, green 255 and blue 128, half a turn.
TEST_F(GradientAtlasTest, TheParameterTextureHoldsLinearRadialAndAngleCoordinates)
{
    Texture2D* parameters = NativeTexture(SVGGradientAtlas::get_parameterTexture());
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->GetDataWidth(), 512);
    EXPECT_EQ(int(PixelAt(*parameters, 256, 256).g), 0);
    const NorvaEngine::Color32 left = PixelAt(*parameters, 0, 256);
    EXPECT_EQ(int(left.r), 0);
    EXPECT_EQ(int(left.b), 128);
    EXPECT_EQ(int(left.g), 255);
    EXPECT_EQ(int(PixelAt(*parameters, 511, 0).r), 255);
    // Comparing the pointers of two calls shows that the texture is kept and not made anew for
    // each caller.
    EXPECT_EQ(SVGGradientAtlas::get_parameterTexture(), SVGGradientAtlas::get_parameterTexture());

    // The texture already exists at 512 here, so the new size must also make the next getter call
    // build another one; otherwise the old width would come back.
    SVGGradientAtlas::set_parameterTextureSize(64);
    EXPECT_EQ(NativeTexture(SVGGradientAtlas::get_parameterTexture())->GetDataWidth(), 64);
    Texture2D* white = NativeTexture(SVGGradientAtlas::get_whiteTexture());
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(int(PixelAt(*white, 0, 0).r), 255);
}

TEST_F(GradientAtlasTest, SizesAreWrittenInMegabytesOrKilobytes)
{
    // The argument counts bits: 8388608 / 8 = 1048576 bytes, one megabyte. Kilobytes are cut to
    // whole numbers, so 8191 bits, one short of 1024 bytes, reads 0 KB.
    EXPECT_EQ(SVGGradientAtlas::FormatBits(8388608)->ToUtf8(), "1.00 MB");
    EXPECT_EQ(SVGGradientAtlas::FormatBits(8192)->ToUtf8(), "1 KB");
    EXPECT_EQ(SVGGradientAtlas::FormatBits(8191)->ToUtf8(), "0 KB");
}

TEST_F(GradientAtlasTest, MaterialsAreMadeOnceOnThePackageShadersWithTheAtlasSetUp)
{
    // The shaders must exist before MakeMaterials, which puts its materials on shaders found by
    // name.
    MakePackageShaders();
    SVGGradientAtlas* atlas = SVGGradientAtlas::get_instance();
    atlas->MakeMaterials();
    ASSERT_NE(atlas->gradientOpaqueMaterial, nullptr);
    NorvaEngine::Material* opaque = atlas->gradientOpaqueMaterial;
    atlas->MakeMaterials();
    EXPECT_EQ(atlas->gradientOpaqueMaterial, opaque);
    auto* material = static_cast<Material*>(GetNativeObject(atlas->generalTransparentMaterial));
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetShader()->GetName(), "Vector Graphics/General Transparent");
    // The layout vector carries the page width in x, the page height in y, and the strip's width
    // and height in z and w.
    const NorvaEngine::Vector4 layout = atlas->generalTransparentMaterial->GetVector(trx::String::FromUtf8(SVGGradientAtlas::kLayoutProperty));
    EXPECT_EQ(layout.x, 512.0f);
    EXPECT_EQ(layout.z, 128.0f);
    EXPECT_EQ(layout.w, 4.0f);

    // Solid materials are kept per second argument: asking twice with 1 gives one object, asking
    // with 9 gives another.
    NorvaEngine::Material* solid = atlas->GetMaterial(0, 1, nullptr);
    EXPECT_EQ(atlas->GetMaterial(0, 1, nullptr), solid);
    EXPECT_NE(atlas->GetMaterial(0, 9, nullptr), solid);
    SVGGradient* ramp = atlas->AddGradient(Ramp(0, 255), true);
    // (Whether a gradient material is found again by its page texture needs
    // a shader that declares the page property: the player case shows it.)
    NorvaEngine::Material* gradient = atlas->GetMaterial(1, 0, ramp);
    ASSERT_NE(gradient, nullptr);
    // Page 3 is past the end of the page list, which surfaces as a range exception and not as a
    // null material.
    ramp->atlasPage = 3;
    EXPECT_EQ(RaisedBy([&] { atlas->GetMaterial(1, 0, ramp); }).className, "System.ArgumentOutOfRangeException");
    // The ramp still names page 3, so a null without an exception shows that type 2 is turned away
    // before the page is looked up.
    EXPECT_EQ(atlas->GetMaterial(2, 0, ramp), nullptr);
    EXPECT_TRUE(atlas->IsAtlasMaterial(gradient));
    EXPECT_TRUE(atlas->IsAtlasMaterial(opaque));
    // The atlas does not own this material, so the test destroys it itself.
    auto* foreign = trx::New<NorvaEngine::Material>();
    foreign->Construct(nullptr);
    EXPECT_FALSE(atlas->IsAtlasMaterial(foreign));
    NorvaEngine::Object::DestroyImmediate(foreign);
}

TEST_F(GradientAtlasTest, DestroyingTheAtlasLeavesAFreshOneForTheNextCaller)
{
    MakePackageShaders();
    SVGGradientAtlas* first = SVGGradientAtlas::get_instance();
    first->AddGradient(Ramp(3, 4), true);
    first->MakeMaterials();
    // The id is taken while the object lives; afterwards it can be looked up without touching the
    // destroyed object.
    const int32_t firstObject = first->get_gameObject()->GetInstanceID();
    NorvaEngine::Material* firstMaterial = first->generalOpaqueMaterial;
    SVGGradientAtlas::DestroyAtlas();
    // DestroyAtlas leaves work to the delayed calls, so they have to run before the checks.
    RunDelayedCalls();
    EXPECT_EQ(FindObjectByInstanceID(firstObject), nullptr);
    // The local pointer keeps its value when the material dies, so the engine's equality operator
    // is asked instead of comparing pointers.
    EXPECT_TRUE(NorvaEngine::Object::op_Equality(firstMaterial, nullptr));

    SVGGradientAtlas* second = SVGGradientAtlas::get_instance();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->get_gameObject()->GetInstanceID(), firstObject);
    EXPECT_EQ(second->gradients->Count(), 1);
    EXPECT_EQ(second->nextIndex, 1);
    second->MakeMaterials();
    EXPECT_FALSE(NorvaEngine::Object::op_Equality(second->generalOpaqueMaterial, nullptr));
    EXPECT_NE(second->generalOpaqueMaterial, firstMaterial);
}

// Here the game object is destroyed directly, without DestroyAtlas or delayed calls, so the
// atlas's own teardown has to release what it made, including the material GetMaterial created for
// the ramp.
TEST_F(GradientAtlasTest, AnAtlasDestroyedWithItsObjectTakesItsPagesAndMaterials)
{
    MakePackageShaders();
    SVGGradientAtlas* atlas = SVGGradientAtlas::get_instance();
    SVGGradient* ramp = atlas->AddGradient(Ramp(3, 4), true);
    atlas->MakeMaterials();
    ASSERT_GT(atlas->pages->Count(), 0);
    NorvaEngine::Texture2D* page = atlas->pages->get_Item(0);
    NorvaEngine::Material* general = atlas->generalOpaqueMaterial;
    NorvaEngine::Material* fill = atlas->GetMaterial(1, 0, ramp);
    ASSERT_FALSE(NorvaEngine::Object::op_Equality(fill, nullptr));
    NorvaEngine::Object::DestroyImmediate(atlas->get_gameObject());
    for (NorvaEngine::Object* owned : std::initializer_list<NorvaEngine::Object*>{page, general, fill})
        EXPECT_TRUE(NorvaEngine::Object::op_Equality(owned, nullptr));
    SVGGradientAtlas* fresh = SVGGradientAtlas::get_instance();
    ASSERT_NE(fresh, atlas);
    EXPECT_EQ(fresh->nextIndex, 1);
}

TEST_F(GradientAtlasTest, ShadersAreFoundOnceAndLookedUpAgainWhenGone)
{
    EXPECT_EQ(SVGShaderSet::get_solidOpaqueShader(), nullptr);
    // Asked twice while missing and found once made: a failed lookup is not remembered.
    EXPECT_EQ(SVGShaderSet::get_solidOpaqueShader(), nullptr);
    Shader* shader = MakeShader("Vector Graphics/Solid Opaque");
    NorvaEngine::Shader* found = SVGShaderSet::get_solidOpaqueShader();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(GetNativeObject(found), shader);
    EXPECT_EQ(SVGShaderSet::get_solidOpaqueShader(), found);
    EXPECT_EQ(SVGShaderSet::get_gradientOpaqueShader(), nullptr);

    // The found shader is remembered, so its destruction must be noticed: the getter returns null,
    // not the dead object, and then picks up a new shader of the same name.
    DestroyObject(shader);
    EXPECT_EQ(SVGShaderSet::get_solidOpaqueShader(), nullptr);
    Shader* replacement = MakeShader("Vector Graphics/Solid Opaque");
    EXPECT_EQ(GetNativeObject(SVGShaderSet::get_solidOpaqueShader()), replacement);
}

TEST_F(GradientAtlasTest, AFullPageGrowsAndKeepsEveryStripAtItsIndex)
{
    SVGGradientAtlas* atlas = SVGGradientAtlas::get_instance();
    // Two rows: room for eight strips.
    atlas->atlasHeight = 8;
    // Setting the height does not resize the page already drawn; the rebuild makes it 8 rows high.
    atlas->RebuildAtlas();
    // Seven ramps and the white strip fill all eight places.
    for (int i = 1; i < 8; ++i)
        atlas->AddGradient(Ramp(uint8_t(i), 255), true);
    EXPECT_EQ(NativeTexture(atlas->pages->get_Item(0))->GetDataHeight(), 8);
    LogCapture log;
    // Index 8 belongs at row 8, just past an 8-row page, so the page has to grow before the strip
    // is drawn. It goes to 16 rows, and no second page is opened.
    SVGGradient* ninth = atlas->AddGradient(Ramp(9, 255), true);
    EXPECT_EQ(log.Count("out of bounds"), 0u);
    ASSERT_EQ(ninth->atlasIndex, 8);
    EXPECT_EQ(atlas->atlasHeight, 16);
    ASSERT_EQ(atlas->pages->Count(), 1);
    Texture2D* page = NativeTexture(atlas->pages->get_Item(0));
    EXPECT_EQ(page->GetDataHeight(), 16);
    EXPECT_EQ(int(PixelAt(*page, 0, 8).r), 9);
    // Index 5 sits at column 128 and row 4, and its ramp starts at red 5: growing the page moved
    // no strip and lost none.
    EXPECT_EQ(int(PixelAt(*page, 128 + 1, 4).r), 5);
    EXPECT_EQ(int(PixelAt(*page, 1, 0).r), 255);
    EXPECT_EQ(atlas->nextIndex, 9);
    EXPECT_EQ(atlas->get_layoutVector().y, 16.0f);
}

TEST_F(GradientAtlasTest, AConversionsFillFindsItsRegisteredGradientAndItsMaterial)
{
    using VectorGraphics::SVGFill;
    MakePackageShaders();
    SVGGradientAtlas* atlas = SVGGradientAtlas::get_instance();
    SVGGradient* registered = atlas->AddGradient(Ramp(10, 250), true);
    SVGFill* fill = SVGFill::New({255, 255, 255, 255}, true, SVGFill::kGradient, SVGFill::kRadial);
    // An equal ramp but a separate, unregistered object; ResolveFillGradient later swaps it for
    // the registered one by its key.
    fill->atlasGradient = Ramp(10, 250);
    fill->gradientTransform = VectorGraphics::SVGMatrix().Translate(3, 4);
    fill->elementMatrix = VectorGraphics::SVGMatrix().Scale(2);
    EXPECT_EQ(fill->AtlasKey()->ToUtf8(), registered->get_key()->ToUtf8());

    SVGFill* copy = fill->Clone();
    EXPECT_EQ(copy->gradientShape, SVGFill::kRadial);
    EXPECT_EQ(copy->gradientTransform.e, 3.0f);
    // The copy keeps the gradient's transform but not the element matrix: the scale of 2 reads 1
    // again. The ramp is copied too, so the two fills share no gradient object.
    EXPECT_EQ(copy->elementMatrix.a, 1.0f);
    ASSERT_NE(copy->atlasGradient, nullptr);
    EXPECT_NE(copy->atlasGradient, fill->atlasGradient);

    const int32_t uses = registered->useCount;
    atlas->ResolveFillGradient(fill);
    EXPECT_EQ(fill->atlasGradient, registered);
    EXPECT_EQ(registered->useCount, uses + 1);
    // The fill was made transparent, which selects the transparent gradient shader.
    NorvaEngine::Material* material = atlas->GetMaterial(fill);
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(static_cast<Material*>(GetNativeObject(material))->GetShader()->GetName(), "Vector Graphics/Gradient Transparent");
    EXPECT_EQ(atlas->GetMaterial(static_cast<SVGFill*>(nullptr)), nullptr);

    SVGFill* solid = SVGFill::New({255, 0, 0, 255});
    EXPECT_EQ(atlas->GetMaterial(solid), atlas->GetMaterial(0, 0, nullptr));
    // A solid fill has no ramp to take a key from, so AtlasKey raises, while ResolveFillGradient
    // leaves such a fill as it is.
    EXPECT_EQ(RaisedBy([&] { solid->AtlasKey(); }).className, "System.NullReferenceException");
    atlas->ResolveFillGradient(solid);
    EXPECT_EQ(solid->atlasGradient, nullptr);
}
