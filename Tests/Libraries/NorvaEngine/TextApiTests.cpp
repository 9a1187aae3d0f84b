// NorvaEngine.Font and TextMesh over the font asset and the 3D text: the
// font's values through the internal calls, the engine's rebuild notice
// reaching the class-wide handlers first, then the font's own callback, and
// a 3D text's text and colour.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Text.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Platform/Trevix/String.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GameObjectUtility.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextMesh.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"

namespace
{
std::string s_Heard;

class FontApiTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        m_Font = static_cast<TextRendering::Font*>(Object::Produce(TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateOnMainThread));
        m_Font->Reset();
        m_Font->SetName("Rebuilt");
        m_Font->SetFontSize(18);
        m_Font->GetImpl().m_ConvertCase = TextRendering::kDynamicFont;
        m_ID = m_Font->GetInstanceID();
        s_Heard.clear();
    }
    void TearDown() override
    {
        if (Object* object = FindObjectByInstanceID(m_ID))
            DestroyObjectChecked(object);
        NorvaEngine::Font::textureRebuilt = nullptr;
        s_Heard.clear();
        EngineApiTest::TearDown();
    }
    NorvaEngine::Font* Wrapper() { return static_cast<NorvaEngine::Font*>(GetManagedWrapper(m_Font)); }

    TextRendering::Font* m_Font = nullptr;
    InstanceID m_ID = kInstanceIDNone;
};
} // namespace

TEST_F(FontApiTest, ScriptsReadTheFontsSizeKindMaterialAndCharacters)
{
    NorvaEngine::Font* font = Wrapper();
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->get_dynamic());
    EXPECT_EQ(font->get_fontSize(), 18);
    EXPECT_EQ(font->get_material(), nullptr);
    // A dynamic font has every character from the space up.
    EXPECT_TRUE(font->HasCharacter(u'A'));
    EXPECT_FALSE(font->HasCharacter(u'\n'));
    m_Font->GetImpl().m_ConvertCase = 0;
    EXPECT_FALSE(font->get_dynamic());
}

TEST_F(FontApiTest, ARebuiltTextureReachesTheClassWideHandlersThenTheFontsOwnCallback)
{
    NorvaEngine::Font* font = Wrapper();
    ASSERT_NE(font, nullptr);
    auto* handler = trx::MakeClosureDelegate<NorvaEngine::FontTextureRebuiltHandler>([](NorvaEngine::Font* rebuilt) {
        s_Heard += rebuilt != nullptr ? "class-wide;" : "class-wide without a font;";
    });
    NorvaEngine::Font::add_textureRebuilt(handler);
    font->set_textureRebuildCallback(trx::MakeClosureDelegate<NorvaEngine::FontTextureRebuildCallback>([]() { s_Heard += "own;"; }));
    m_Font->GetImpl().InvokeTextureRebuilt();
    EXPECT_EQ(s_Heard, "class-wide;own;");

    // A null font raises after the class-wide handlers ran.
    s_Heard.clear();
    const Raised raised = RaisedBy([] { NorvaEngine::Font::InvokeTextureRebuilt_Internal(nullptr); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(s_Heard, "class-wide without a font;");

    NorvaEngine::Font::remove_textureRebuilt(handler);
    EXPECT_EQ(NorvaEngine::Font::textureRebuilt, nullptr);
}

TEST_F(FontApiTest, ANoticeRaisedDuringALayoutWaitsForItsEnd)
{
    NorvaEngine::Font* font = Wrapper();
    ASSERT_NE(font, nullptr);
    font->set_textureRebuildCallback(trx::MakeClosureDelegate<NorvaEngine::FontTextureRebuildCallback>([]() { s_Heard += "own;"; }));
    {
        TextRendering::TextLayoutScope outer;
        {
            TextRendering::TextLayoutScope inner;
            m_Font->GetImpl().InvokeTextureRebuilt();
            m_Font->GetImpl().InvokeTextureRebuilt();
        }
        EXPECT_EQ(s_Heard, "");
    }
    // Once, however often it was raised meanwhile.
    EXPECT_EQ(s_Heard, "own;");
}

TEST_F(FontApiTest, ATextMeshTakesItsTextAndItsColourAsBytes)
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
    EXPECT_EQ((std::vector<int>{128, 255, 0, 0}), (std::vector<int>{stored.r, stored.g, stored.b, stored.a}));
    const NorvaEngine::Color back = text->get_color();
    EXPECT_FLOAT_EQ(back.r, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(back.g, 1.0f);
    DestroyObjectChecked(FindObjectByInstanceID(id));
    const Raised raised = RaisedBy([&] { text->set_text(trx::String::FromUtf8("gone")); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
}
