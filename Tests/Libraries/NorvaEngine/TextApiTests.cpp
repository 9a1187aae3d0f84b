// NorvaEngine.TextGenerator, TextGenerationSettings, Font and TextMesh over
// the text module: the generator's cache of its last request, the settings
// a font that is not dynamic cannot take, its lists filled lazily, and the
// font's rebuilt notification.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Text.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextMesh.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/text/TextTestUtility.h"
#include "Tests/common/LogCapture.h"

using NorvaEngine::TextGenerationSettings;
using NorvaEngine::TextGenerator;

namespace
{
// Tests share one font of size 16 and one generator. A test that disposes m_Generator constructs
// it again before it ends, because TearDown disposes it too.
class TextApiTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        m_Font = std::make_unique<TestFont>(16, false);
        m_ScriptFont = static_cast<NorvaEngine::Font*>(GetManagedWrapper(m_Font->font.get()));
        m_Generator = trx::New<TextGenerator>();
        m_Generator->Construct();
    }
    void TearDown() override
    {
        m_Generator->Dispose();
        m_Font.reset();
        // The handlers are static and outlive the fixture: one left over could be called in a
        // later test with references to locals that are gone.
        NorvaEngine::Font::textureRebuilt = nullptr;
        EngineApiTest::TearDown();
    }

    // A complete request with the font size left at its default, in a box of 200 by 50 whose width
    // the text may overrun. Tests change single fields of it to see which of them make a request
    // count as new.
    TextGenerationSettings Settings() const
    {
        TextGenerationSettings settings;
        settings.font = m_ScriptFont;
        settings.color = {1, 1, 1, 1};
        settings.lineSpacing = 1;
        settings.scaleFactor = 1;
        settings.extents = {200, 50};
        settings.pivot = {0.5f, 0.5f};
        settings.horizontalOverflow = 1;
        return settings;
    }
    static trx::String* Text(const char* text) { return trx::String::FromUtf8(text); }

    std::unique_ptr<TestFont> m_Font;
    NorvaEngine::Font* m_ScriptFont = nullptr;
    TextGenerator* m_Generator = nullptr;
};
} // namespace

TEST_F(TextApiTest, ARequestEqualToTheLastIsAnsweredFromTheCache)
{
    // Before the first request there are no characters, and the visible count is then -1 and not
    // 0.
    EXPECT_EQ(m_Generator->get_characterCountVisible(), -1);
    EXPECT_EQ(m_Generator->get_characterCount(), 0);
    ASSERT_TRUE(m_Generator->Populate(Text("Norva"), Settings()));
    EXPECT_EQ(m_Generator->get_characterCount(), 6);
    EXPECT_EQ(m_Generator->get_verts()->get_Count(), 24); // one quad a character and one for the end
    EXPECT_EQ(m_Generator->get_lineCount(), 1);
    EXPECT_EQ(m_Generator->get_lines()->get_Count(), 1);
    EXPECT_EQ(m_Generator->get_characters()->get_Count(), 6);

    // A generation would overwrite what the last one left: the cache answers.
    m_Generator->m_LastValid = 77;
    // m_LastValid holds the result of the last generation, and 77 is a marker that the generations
    // here do not give. A request that returns 77 was answered from the cache; one that returns 0
    // was generated anew.
    TextGenerationSettings same = Settings();
    // generateOutOfBounds takes no part in the comparison, and scaleFactor is compared with a
    // tolerance: 1 + 1e-7 gives the next float above 1 and still counts as equal.
    same.generateOutOfBounds = true;
    same.scaleFactor += 1e-7f;
    EXPECT_EQ(m_Generator->PopulateWithError(Text("Norva"), same), 77);
    EXPECT_TRUE(m_Generator->m_CachedVerts);

    TextGenerationSettings bigger = Settings();
    bigger.fontSize = 17;
    EXPECT_EQ(m_Generator->PopulateWithError(Text("Norva"), bigger), 0);
    // A new generation marks the vertex list as stale, and the next get_verts fills it again.
    EXPECT_FALSE(m_Generator->m_CachedVerts);
    m_Generator->m_LastValid = 77;
    EXPECT_EQ(m_Generator->PopulateWithError(Text("Norv"), bigger), 0);
    m_Generator->m_LastValid = 77;
    // Text and settings are the same as in the request before, so only Invalidate can cause the
    // new generation.
    m_Generator->Invalidate();
    EXPECT_EQ(m_Generator->PopulateWithError(Text("Norv"), bigger), 0);

    // The lists are the generator's own, refilled in place.
    trx::List<NorvaEngine::UIVertex>* verts = m_Generator->get_verts();
    EXPECT_EQ(verts->get_Count(), 20);
    m_Generator->Populate(Text("N"), Settings());
    // Populate alone does not refill the list held in verts; this call to get_verts does, with 2 *
    // 4 = 8 vertices for one letter and the end.
    EXPECT_EQ(m_Generator->get_verts(), verts);
    EXPECT_EQ(verts->get_Count(), 8);
}

TEST_F(TextApiTest, AFontThatIsNotDynamicTakesNoSizeStyleOrBestFitAndNoFontIsErrorFour)
{
    // The test font is dynamic until this value is set to 0.
    m_Font->impl().m_ConvertCase = 0;
    TextGenerationSettings settings = Settings();
    settings.fontSize = 12;
    settings.bestFit = true;
    LogCapture log;
    EXPECT_EQ(m_Generator->PopulateWithError(Text("Hi"), settings), 0);
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts; font 'TestFont' is not dynamic."), 1u);
    EXPECT_EQ(log.Count("Best fit is only supported for dynamic fonts; font 'TestFont' is not dynamic."), 1u);
    // The settings are kept as they were asked for, with size 12 and not a corrected one. The same
    // request then equals the last one, is answered from the cache and logs nothing more, so the
    // count stays at 2.
    EXPECT_EQ(m_Generator->m_LastSettings.fontSize, 12);
    EXPECT_EQ(m_Generator->PopulateWithError(Text("Hi"), settings), 0);
    EXPECT_EQ(log.Messages().size(), 2u);

    EXPECT_EQ(m_Generator->get_characterCount(), 3);
    EXPECT_EQ(m_Generator->get_lineCount(), 1);
    settings.font = nullptr;
    // Without a font no layout is made, and the counts of the earlier one, 3 characters and 1
    // line, must drop to 0.
    EXPECT_EQ(m_Generator->PopulateWithError(Text("Hi"), settings), TextGenerator::kErrorNoFont);
    // The last layout no longer counts.
    EXPECT_EQ(m_Generator->get_characterCount(), 0);
    EXPECT_EQ(m_Generator->get_lineCount(), 0);
    EXPECT_FALSE(m_Generator->PopulateWithErrors(Text("Hi!"), settings, nullptr));
    EXPECT_EQ(log.Messages().size(), 2u);
}

TEST_F(TextApiTest, ColoursAndPositionsOfTheLastRequestCompareExactly)
{
    ASSERT_TRUE(m_Generator->Populate(Text("Norva"), Settings()));
    // Small as they are, both steps change the float they are added to, 1 for the colour and 0.5
    // for the pivot. The step up in scaleFactor counts as equal elsewhere, so one tolerance shared
    // by all fields would break this test.
    const float nudges[] = {1e-7f, -1e-7f};
    for (float nudge : nudges)
    {
        TextGenerationSettings tinted = Settings();
        tinted.color.g += nudge;
        // A generation writes its own result over the marker, so it is set again before each
        // request.
        m_Generator->m_LastValid = 77;
        EXPECT_EQ(m_Generator->PopulateWithError(Text("Norva"), tinted), 0) << nudge;
        TextGenerationSettings moved = Settings();
        moved.pivot.x += nudge;
        m_Generator->m_LastValid = 77;
        EXPECT_EQ(m_Generator->PopulateWithError(Text("Norva"), moved), 0) << nudge;
        TextGenerationSettings wider = Settings();
        // Floats near 200 lie about 1.5e-5 apart, so 1e-5 rounds up to the next one, while a step
        // of 1e-7 would vanish.
        wider.extents.x += 1e-5f;
        m_Generator->m_LastValid = 77;
        EXPECT_EQ(m_Generator->PopulateWithError(Text("Norva"), wider), 0) << nudge;
    }
}

TEST_F(TextApiTest, AGeneratorForALongTextReservesOnlyWhatALayoutCanPlace)
{
    auto* generator = trx::New<TextGenerator>();
    generator->ConstructWithCapacity(1000000);
    // The capacity is capped: of the million characters asked for, room is reserved for at most
    // 16384, with 4 * 16384 = 65536 vertices.
    EXPECT_LE(generator->m_Verts->_items->Length(), 4 * 16384);
    EXPECT_LE(generator->m_Characters->_items->Length(), 16384);
    generator->Dispose();
    auto* none = trx::New<TextGenerator>();
    none->ConstructWithCapacity(-5);
    // A negative capacity does not raise; room for four vertices, one quad, is still reserved.
    EXPECT_EQ(none->m_Verts->_items->Length(), 4);
    none->Dispose();
}

TEST_F(TextApiTest, PreferredSizesLayOutWithoutLimitsAndNullListsAreRefused)
{
    TextGenerationSettings settings = Settings();
    // These settings would wrap the text in a box of 10 by 10. The preferred width is found
    // without that limit: the request is laid out with overflow 1, which m_LastSettings shows.
    settings.horizontalOverflow = 0;
    settings.extents = {10, 10};
    const float width = m_Generator->GetPreferredWidth(Text("A long line of text"), settings);
    EXPECT_GT(width, 50.0f);
    EXPECT_EQ(m_Generator->m_LastSettings.horizontalOverflow, 1);
    EXPECT_GT(m_Generator->GetPreferredHeight(Text("A long line of text"), settings), 10.0f);

    const Raised raised = RaisedBy([&] { m_Generator->GetVertices(nullptr); });
    EXPECT_EQ(raised.className, "System.ArgumentException");
    EXPECT_EQ(raised.message, "The results list cannot be null");

    m_Generator->Dispose();
    EXPECT_EQ(RaisedBy([&] { m_Generator->get_lineCount(); }).message, "GetRef");
    m_Generator->Construct();
}

TEST_F(TextApiTest, TheFontsRebuiltNotificationCallsTheStaticHandlersFirst)
{
    std::string calls;
    auto* own = trx::MakeClosureDelegate<NorvaEngine::FontRebuildCallback>([&calls]() { calls += "own;"; });
    m_ScriptFont->rebuildCallback = own;
    auto* everyFont = trx::MakeClosureDelegate<NorvaEngine::FontTextureRebuiltHandler>([&calls](NorvaEngine::Font*) { calls += "static;"; });
    NorvaEngine::Font::add_textureRebuilt(everyFont);
    NorvaEngine::Font::InvokeTextureRebuilt_Internal(m_ScriptFont);
    EXPECT_EQ(calls, "static;own;");
    // A null font raises only after the static handlers have been called, which the next line
    // shows by the added entry.
    EXPECT_EQ(RaisedBy([] { NorvaEngine::Font::InvokeTextureRebuilt_Internal(nullptr); }).className, "System.NullReferenceException");
    EXPECT_EQ(calls, "static;own;static;");
    // The text module tells scripts of a rebuilt texture by name.
    m_Font->impl().InvokeTextureRebuilt();
    EXPECT_EQ(calls, "static;own;static;static;own;");
    NorvaEngine::Font::remove_textureRebuilt(everyFont);
    EXPECT_EQ(NorvaEngine::Font::textureRebuilt, nullptr);

    EXPECT_TRUE(m_ScriptFont->get_dynamic());
    EXPECT_EQ(m_ScriptFont->get_fontSize(), 16);
    EXPECT_TRUE(m_ScriptFont->HasCharacter(u'N'));
}

// With scripting started the text module has looked its records up by name
// (the script API has no CharacterInfo record: that entry stays empty).
TEST_F(TextApiTest, TheClassCacheHoldsTheRecordsTheCallsFill)
{
    // The records are compared with the classes the script API itself uses, so a lookup by name
    // that failed or found another class would show.
    const TextRendering::TextClassCache& cache = TextRendering::GetTextClassCache();
    EXPECT_EQ(cache.characterInfo, nullptr);
    EXPECT_EQ(cache.textGenerator, trx::ClassOf<NorvaEngine::TextGenerator>());
    EXPECT_EQ(cache.uiCharInfo, trx::ClassOf<NorvaEngine::UICharInfo>());
    EXPECT_EQ(cache.uiLineInfo, trx::ClassOf<NorvaEngine::UILineInfo>());
    EXPECT_EQ(cache.uiVertex, trx::ClassOf<NorvaEngine::UIVertex>());
    EXPECT_NE(cache.invokeTextureRebuilt, nullptr);
}

TEST_F(TextApiTest, ARebuiltNoticeRaisedDuringALayoutWaitsForItsEnd)
{
    std::string calls;
    m_ScriptFont->rebuildCallback = trx::MakeClosureDelegate<NorvaEngine::FontRebuildCallback>([&calls]() { calls += "own;"; });
    {
        // Scopes nest, and only the end of the outermost one lets the notice out. Both raises
        // happen in the inner scope, and after it closes the callback has still not run.
        TextRendering::TextLayoutScope outer;
        {
            TextRendering::TextLayoutScope inner;
            m_Font->impl().InvokeTextureRebuilt();
            m_Font->impl().InvokeTextureRebuilt();
        }
        EXPECT_EQ(calls, "");
    }
    // Once, however often it was raised meanwhile.
    EXPECT_EQ(calls, "own;");
}

// A handler of the rebuilt notice may dispose the generator whose populate
// grew the font's texture: the populate has read its result by then.
TEST_F(TextApiTest, AGeneratorDisposedByTheRebuiltNoticeOfItsOwnPopulateIsNotReadAfterwards)
{
    int notices = 0;
    auto* disposeIt = trx::MakeClosureDelegate<NorvaEngine::FontTextureRebuiltHandler>([&](NorvaEngine::Font*) {
        ++notices;
        m_Generator->Dispose();
    });
    NorvaEngine::Font::add_textureRebuilt(disposeIt);
    TextGenerationSettings settings = Settings();
    // The 94 characters from '!' to '~' at size 120 need more room than the font's texture has at
    // first, which forces the rebuild that calls the handler.
    settings.fontSize = 120;
    std::string letters;
    for (char c = '!'; c <= '~'; ++c)
        letters.push_back(c);
    m_Generator->PopulateWithError(Text(letters.c_str()), settings);
    NorvaEngine::Font::remove_textureRebuilt(disposeIt);
    EXPECT_GE(notices, 1);
    EXPECT_EQ(RaisedBy([&] { m_Generator->get_lineCount(); }).message, "GetRef");
    m_Generator->Construct();
}

TEST_F(TextApiTest, ATextMeshTakesItsTextAndItsColourAsBytes)
{
    ::GameObject* go = CreateGameObject("Label", "Transform", "TextMesh", nullptr);
    const InstanceID id = go->GetInstanceID();
    auto* native = go->QueryComponent<TextRenderingPrivate::TextMesh>();
    auto* text = static_cast<NorvaEngine::TextMesh*>(GetManagedWrapper(native));
    ASSERT_NE(text, nullptr);
    text->set_text(trx::String::FromUtf8("Score 12"));
    EXPECT_EQ(native->GetText(), "Score 12");
    text->set_color({0.5f, 2.0f, -1.0f, std::nanf("")});
    const ColorRGBA32 stored = native->GetColor();
    // Channels are stored as bytes: 0.5 * 255 = 127.5 rounds up to 128, 2 is clamped to 255, and
    // both -1 and NaN become 0.
    EXPECT_EQ((std::vector<int>{128, 255, 0, 0}), (std::vector<int>{stored.r, stored.g, stored.b, stored.a}));
    const NorvaEngine::Color back = text->get_color();
    EXPECT_FLOAT_EQ(back.r, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(back.g, 1.0f);
    // The component goes with its game object, while the script wrapper in text remains and raises
    // on the next call.
    DestroyObjectChecked(FindObjectByInstanceID(id));
    EXPECT_EQ(RaisedBy([&] { text->set_text(trx::String::FromUtf8("gone")); }).className, "System.NullReferenceException");
}

// The test reads only the binding table, so it runs without the fixture. A binding added, removed
// or moved has to be matched in the list below.
TEST(TextApiBindings, TheSixteenCallsAreRegisteredInTheirOrder)
{
    const char* const expected[] = {"NorvaEngine.TextMesh::set_text",
                                    "NorvaEngine.TextMesh::INTERNAL_get_color",
                                    "NorvaEngine.TextMesh::INTERNAL_set_color",
                                    "NorvaEngine.Font::get_material",
                                    "NorvaEngine.Font::HasCharacter",
                                    "NorvaEngine.Font::get_dynamic",
                                    "NorvaEngine.Font::get_fontSize",
                                    "NorvaEngine.TextGenerator::Init",
                                    "NorvaEngine.TextGenerator::Dispose_cpp",
                                    "NorvaEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp",
                                    "NorvaEngine.TextGenerator::INTERNAL_get_rectExtents",
                                    "NorvaEngine.TextGenerator::GetVerticesInternal",
                                    "NorvaEngine.TextGenerator::get_characterCount",
                                    "NorvaEngine.TextGenerator::GetCharactersInternal",
                                    "NorvaEngine.TextGenerator::get_lineCount",
                                    "NorvaEngine.TextGenerator::GetLinesInternal"};
    const InternalCallBindingTable table = GetTextBindings();
    // The count is asserted first, because the loop indexes expected by the table's count.
    ASSERT_EQ(table.count, std::size(expected));
    // rfind with position 0 can match only at the start of the name, so each expected entry is a
    // prefix, and what follows it in the binding's name is left open.
    for (size_t i = 0; i < table.count; ++i)
        EXPECT_EQ(std::string(table.bindings[i].name).rfind(expected[i], 0), 0u) << i << ": " << table.bindings[i].name;
}
