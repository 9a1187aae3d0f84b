// The cache of text meshes and the 3D text component.
#include <gtest/gtest.h>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"
#include "Runtime/text/TextMesh.h"
#include "Runtime/text/TextMeshGenerator.h"
#include "Tests/Runtime/text/TextTestUtility.h"
#include "Tests/common/LogCapture.h"

using namespace TextRendering;
using TextRenderingPrivate::TextMesh;

namespace
{
// Tests the cache that shares laid-out text between equal requests, then the TextMesh component
// built on it. Age in the cache is counted in frames, so CacheTest replaces the frame source with
// TestFrame and time moves only when a test changes s_Frame. Get asks for a generator with nearly
// everything fixed, and the tests compare the returned pointers and the cached count to see what
// was shared or dropped. Generators belong to the cache: GarbageCollect and Flush end the life of
// the pointers they drop.
int32_t s_Frame = 0;
int32_t TestFrame()
{
    return s_Frame;
}

bool SquareGlyph(uint32_t c, int size, int, float, RenderedGlyph& out)
{
    // Static, because out keeps a pointer to it after the call returns. The 4096 bytes cover a
    // square of 64 x 64, so sizes up to 129.
    static std::vector<uint8_t> pixels(4096, 255);
    out.advance = c == ' ' ? float(size) / 2 : float(size);
    if (c != ' ')
    {
        out.width = out.rows = out.pitch = size / 2;
        out.pixels = pixels.data();
        out.vert = Rectf(0, float(size / 2), float(size / 2), -float(size / 2));
    }
    return true;
}

struct CacheTest : testing::Test
{
    ScopedGlyphSource source{&SquareGlyph};
    TestFont test{10, true};
    CacheTest()
    {
        // The frame source is set before the flush, and the flush clears generators that earlier
        // tests left behind, so the cached counts start from zero.
        SetTextFrameSourceForTests(&TestFrame);
        s_Frame = 100;
        TextMeshGenerator::Flush();
    }
    ~CacheTest() override
    {
        // This body runs before the members are destroyed, so the cache lets go of its generators
        // while the fixture's font and glyph source still exist.
        TextMeshGenerator::Flush();
        SetTextFrameSourceForTests(nullptr);
    }
    // Text, colour and anchor are the only things that vary, so two different pointers must come
    // from one of these.
    TextMeshGenerator* Get(const char* text, ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255), int anchor = 0)
    {
        return TextMeshGenerator::Get(UTF16String(text), test.font.get(), anchor, 0, true, false, color, 0, 0, 4, 1, 1, 0);
    }
};
} // namespace

TEST_F(CacheTest, EqualRequestsShareAGeneratorAndColoursDoNot)
{
    TextMeshGenerator* first = Get("Norva");
    EXPECT_EQ(first, Get("Norva"));
    EXPECT_NE(first, Get("Norva", ColorRGBA32(255, 255, 255, 254)));
    // Anchor 9 is out of range and shares the generator made for 0, so it must be brought into
    // range before the lookup. A difference of one in alpha, on the other hand, is enough for a
    // second generator.
    EXPECT_EQ(first, Get("Norva", ColorRGBA32(255, 255, 255, 255), 9));
    EXPECT_EQ(2u, TextMeshGenerator::GetCachedCount());
    ASSERT_NE(nullptr, first->GetMesh());
    // Five letters and the end position make 6 * 4 = 24 vertices; the end draws nothing, so the
    // indices are 5 * 6 = 30.
    EXPECT_EQ(24u, first->GetMesh()->GetVertexCount());
    EXPECT_EQ(30u, first->GetMesh()->GetTotalIndexCount());
}

TEST_F(CacheTest, GeneratorsUnusedForMoreThanFiveFramesAreDropped)
{
    Get("old");
    // Frame 105 is exactly five after the last use at 100, which is still kept; at 106 the age is
    // six and the generator goes.
    s_Frame += 5;
    TextMeshGenerator::GarbageCollect();
    EXPECT_EQ(1u, TextMeshGenerator::GetCachedCount());
    s_Frame += 1;
    TextMeshGenerator::GarbageCollect();
    EXPECT_EQ(0u, TextMeshGenerator::GetCachedCount());
}

// A font destroyed during a frame: what was laid out over its glyphs stays
// readable for whoever holds it this frame, is never handed out again, and
// goes at the next collection.
TEST_F(CacheTest, LayoutsOfADestroyedFontStayReadableUntilTheNextCollection)
{
    TextMeshGenerator* held = Get("Norva");
    const size_t positions = held->GetCursorPositions().size();
    DestroyObjectChecked(test.font.get());
    EXPECT_EQ(1u, TextMeshGenerator::GetCachedCount());
    EXPECT_EQ(positions, held->GetCursorPositions().size());
    const int32_t index = held->GetCursorIndexAtPosition(Rectf(0, 0, 100, 20), Vector2f(-50, 5));
    EXPECT_TRUE(index >= 0 && size_t(index) < positions) << index;
    // The frame has not moved, so age cannot be the reason for the drop: losing the font is enough
    // by itself.
    TextMeshGenerator::GarbageCollect();
    EXPECT_EQ(0u, TextMeshGenerator::GetCachedCount());
}

// Shutdown destroys every object, the generators' meshes among them, before
// the text module flushes its cache.
TEST_F(CacheTest, AGeneratorWhoseMeshWasDestroyedElsewhereIsFlushedSoundly)
{
    TextMeshGenerator* generator = Get("Norva");
    Mesh* mesh = generator->GetMesh();
    ASSERT_NE(nullptr, mesh);
    DestroyObjectChecked(mesh);
    // The generator must notice that the object is gone and return null, so that the flush does
    // not destroy the mesh a second time.
    EXPECT_EQ(nullptr, generator->GetMesh());
    TextMeshGenerator::Flush();
    EXPECT_EQ(0u, TextMeshGenerator::GetCachedCount());
}

TEST_F(CacheTest, CursorLookupsClampAndSearchByLine)
{
    TextMeshGenerator* g = Get("ab\ncd");
    const Rectf rect(0, 0, 100, 100);
    const Vector2f first = g->GetCursorPosition(rect, 0);
    EXPECT_EQ(first, g->GetCursorPosition(rect, -3));
    EXPECT_EQ(g->GetCursorPositions().back(), g->GetCursorPosition(rect, 99));
    // Left of the second line: its first character; below every line: the last.
    EXPECT_EQ(3, g->GetCursorIndexAtPosition(rect, Vector2f(-50, 20)));
    EXPECT_EQ(5, g->GetCursorIndexAtPosition(rect, Vector2f(500, 500)));
    EXPECT_EQ(0, g->GetCursorIndexAtPosition(rect, Vector2f(-50, 1)));
}

TEST_F(CacheTest, OverridesOfABitmapFontAreWarnedOnEveryMiss)
{
    TextScopedObject<Font> bitmap;
    bitmap->SetFontSize(12);
    bitmap->AwakeAfterLoad(1);
    LogCapture log;
    TextMeshGenerator::Get(UTF16String("x"), bitmap.get(), 0, 0, false, false, ColorRGBA32(255, 255, 255, 255), 20, 0, 4, 1, 1, 0);
    TextMeshGenerator::Get(UTF16String("x"), bitmap.get(), 0, 0, false, false, ColorRGBA32(255, 255, 255, 255), 20, 0, 4, 1, 1, 0);
    // The second request equals the first and is answered from the cache, so the warning is logged
    // once for the two calls.
    EXPECT_EQ(1u, log.Count("Font size and style overrides are only supported for dynamic fonts."));
}

TEST_F(CacheTest, TextMeshBuildsItsMeshAndHandsItToTheRenderer)
{
    GameObject* object = CreateGameObject("Text", "Transform", "MeshRenderer", "TextMesh", nullptr);
    ASSERT_NE(nullptr, object);
    TextMesh* text = object->QueryComponent<TextMesh>();
    MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
    text->SetFont(PPtr<Font>(test.font.get()));
    text->SetAnchor(4);
    text->SetText("Norva");
    ASSERT_NE(nullptr, text->GetMesh());
    EXPECT_EQ(text->GetMesh()->GetInstanceID(), renderer->GetSharedMeshID().GetInstanceID());
    const AABB bounds = text->GetMesh()->GetBounds();
    // Middle centre: the block is centred on the origin; 0.1 units per point.
    EXPECT_NEAR(0, bounds.m_Center.x, 1e-4);
    EXPECT_NEAR(0, bounds.m_Center.y, 1e-4);
    // Five advances of 10 points make 50, at 0.1 units each 5 wide, and the extent is half of
    // that.
    EXPECT_NEAR(2.5f, bounds.m_Extent.x, 1e-4);

    const int rebuilds = text->GetRebuildCount();
    text->SetText("Norva");
    // Setting the same text again must not rebuild, while a colour that differs by one in blue
    // rebuilds exactly once.
    EXPECT_EQ(rebuilds, text->GetRebuildCount());
    text->SetColor(ColorRGBA32(255, 255, 254, 255));
    EXPECT_EQ(rebuilds + 1, text->GetRebuildCount());

    text->SetCharacterSize(0.5f);
    text->ApplyToMesh();
    // Half the character size halves the extent, from 2.5 to 1.25.
    EXPECT_NEAR(1.25f, text->GetMesh()->GetBounds().m_Extent.x, 1e-4);
    DestroyObjectChecked(object);
}

TEST(TextMeshTransfer, StoredFieldsInOrderWithTheColourAsOneWord)
{
    GameObject* object = CreateGameObject("Text", "Transform", "MeshRenderer", "TextMesh", nullptr);
    TextMesh& text = *object->QueryComponent<TextMesh>();
    TypeTree tree;
    GenerateTypeTree(text, tree, 0);
    std::vector<std::string> names;
    // The names are gathered in the order of the tree, so the comparison fails for a moved field
    // as well as for a missing or added one. Nested fields are not listed.
    for (TypeTreeIterator field = tree.Root().Children(); field; field = field.Next())
        names.push_back(field.Name());
    const std::vector<std::string> expected = {"m_GameObject", "m_Text", "m_OffsetZ", "m_CharacterSize", "m_LineSpacing", "m_Anchor", "m_Alignment",
                                               "m_TabSize", "m_FontSize", "m_FontStyle", "m_RichText", "m_Font", "m_Color"};
    EXPECT_EQ(expected, names);
    DestroyObjectChecked(object);
}
