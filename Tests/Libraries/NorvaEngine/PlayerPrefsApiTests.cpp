// NorvaEngine.PlayerPrefs, SystemInfo, LayerMask and TextAsset's text.
#include <gtest/gtest.h>

#include <string_view>

#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Platform/Trevix/String.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/TextAsset.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Checks the script-facing preference, system and text calls by writing values and reading them
// back. Preferences live in a data folder scoped to the fixture, so tests don't see each other's
// entries, and two small helpers turn C++ text into managed strings and back. Where a test changes
// shared graphics capabilities, it puts the old value back itself.
trx::String* PrefsText(const char* text)
{
    return trx::String::FromUtf8(text);
}

// A null string becomes "(null)", so that it can't pass for the empty string expected from a
// missing key.
std::string PrefsUtf8(trx::String* text)
{
    return text != nullptr ? text->ToUtf8() : "(null)";
}

class PlayerPrefsApiTest : public EngineApiTest
{
protected:
    // GoogleTest makes a new fixture object for each test, so this is built before SetUp and
    // destroyed after TearDown every time.
    ScopedDataFolder m_Data;
};
} // namespace

TEST_F(PlayerPrefsApiTest, ValuesReadBackOnlyAsTheirOwnKind)
{
    NorvaEngine::PlayerPrefs::SetFloat(PrefsText("volume"), 0.5f);
    NorvaEngine::PlayerPrefs::SetInt(PrefsText("level"), 3);
    NorvaEngine::PlayerPrefs::SetString(PrefsText("name"), PrefsText("Ada"));

    // The entry holds a float, so the int getter returns the fallback 7 and does not convert 0.5
    // to 0.
    EXPECT_EQ(NorvaEngine::PlayerPrefs::GetIntOr(PrefsText("volume"), 7), 7);
    EXPECT_EQ(NorvaEngine::PlayerPrefs::GetFloat(PrefsText("volume")), 0.5f);
    EXPECT_EQ(NorvaEngine::PlayerPrefs::GetFloatOr(PrefsText("level"), 1.5f), 1.5f);
    EXPECT_EQ(PrefsUtf8(NorvaEngine::PlayerPrefs::GetStringOr(PrefsText("level"), PrefsText("none"))), "none");
    EXPECT_EQ(NorvaEngine::PlayerPrefs::GetInt(PrefsText("level")), 3);
    EXPECT_EQ(PrefsUtf8(NorvaEngine::PlayerPrefs::GetString(PrefsText("name"))), "Ada");
    EXPECT_EQ(PrefsUtf8(NorvaEngine::PlayerPrefs::GetString(PrefsText("missing"))), "");
    // Without a fallback argument, a missing key reads as 0, or as empty text in the line above.
    EXPECT_EQ(NorvaEngine::PlayerPrefs::GetInt(PrefsText("missing")), 0);
}

TEST_F(PlayerPrefsApiTest, AnAtInAKeyNamesTheEntryWithAnUnderscore)
{
    NorvaEngine::PlayerPrefs::SetInt(PrefsText("best@level1"), 42);
    // The key is changed on lookup as well as on writing, so both spellings reach one entry.
    // Deleting it under the underscore name below also removes it for the "@" name.
    EXPECT_TRUE(NorvaEngine::PlayerPrefs::HasKey(PrefsText("best_level1")));
    EXPECT_EQ(NorvaEngine::PlayerPrefs::GetInt(PrefsText("best_level1")), 42);

    NorvaEngine::PlayerPrefs::SetInt(PrefsText("other"), 1);
    NorvaEngine::PlayerPrefs::DeleteKey(PrefsText("best_level1"));
    EXPECT_FALSE(NorvaEngine::PlayerPrefs::HasKey(PrefsText("best@level1")));
    EXPECT_TRUE(NorvaEngine::PlayerPrefs::HasKey(PrefsText("other")));
    NorvaEngine::PlayerPrefs::DeleteAll();
    EXPECT_FALSE(NorvaEngine::PlayerPrefs::HasKey(PrefsText("other")));
}

TEST_F(PlayerPrefsApiTest, RenderTextureFormatsOutsideTheEnumerationRaise)
{
    // 23 is one past the last valid format, 22, which is used below, and -1 lies under the first.
    for (int32_t format : {23, -1})
    {
        const Raised raised = RaisedBy([&] { NorvaEngine::SystemInfo::SupportsRenderTextureFormat(format); });
        EXPECT_EQ(raised.className, "System.ArgumentException") << format;
        EXPECT_EQ(raised.message, "Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat") << format;
    }
    // This is a reference to state shared beyond this test, so the entry is saved here and written
    // back after the loop.
    GraphicsCaps& caps = GetGraphicsCaps();
    const uint8_t previous = caps.supportsRenderTextureFormat[22];
    for (uint8_t flag : {0, 1})
    {
        caps.supportsRenderTextureFormat[22] = flag;
        EXPECT_EQ(NorvaEngine::SystemInfo::SupportsRenderTextureFormat(22), flag != 0);
    }
    caps.supportsRenderTextureFormat[22] = previous;
    EXPECT_EQ(NorvaEngine::SystemInfo::get_operatingSystemFamily(), 0);
    EXPECT_TRUE(NorvaEngine::SystemInfo::get_supportsRenderTextures());
}

TEST_F(PlayerPrefsApiTest, LayerNamesAndTextAssetText)
{
    EXPECT_EQ(NorvaEngine::LayerMask::NameToLayer(PrefsText("Water")), 4);
    // An unknown name gives -1, which can't be mistaken for a layer index.
    EXPECT_EQ(NorvaEngine::LayerMask::NameToLayer(PrefsText("Lava")), -1);

    auto* asset = static_cast<TextAsset*>(Object::Produce(TypeOf<TextAsset>(), kInstanceIDNone, kMemDefault, kCreateOnMainThread));
    // The length is given explicitly, 6 + 1 + 5 = 12, because a view made from the literal alone
    // would end at the zero byte. The script still sees only "before".
    asset->SetText(std::string_view("before\0after", 12));
    auto* wrapper = static_cast<NorvaEngine::TextAsset*>(GetManagedWrapper(asset));
    EXPECT_EQ(PrefsUtf8(wrapper->get_text()), "before");
    EXPECT_EQ(PrefsUtf8(wrapper->ToString()), "before");
    DestroyObject(asset);
    // The managed wrapper outlives its native asset, and using it afterwards has to raise the
    // exception a script would expect from a null reference.
    const Raised raised = RaisedBy([&] { wrapper->get_text(); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
}
