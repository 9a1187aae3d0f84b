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

using NorvaEngine::PlayerPrefs;

namespace
{
trx::String* Text(const char* text)
{
    return trx::String::FromUtf8(text);
}

std::string Utf8(trx::String* text)
{
    return text != nullptr ? text->ToUtf8() : "(null)";
}

class PlayerPrefsApiTest : public EngineApiTest
{
protected:
    ScopedDataFolder m_Data;
};
} // namespace

TEST_F(PlayerPrefsApiTest, ValuesReadBackOnlyAsTheirOwnKind)
{
    PlayerPrefs::SetFloat(Text("volume"), 0.5f);
    PlayerPrefs::SetInt(Text("level"), 3);
    PlayerPrefs::SetString(Text("name"), Text("Ada"));

    EXPECT_EQ(PlayerPrefs::GetIntOr(Text("volume"), 7), 7);
    EXPECT_EQ(PlayerPrefs::GetFloat(Text("volume")), 0.5f);
    EXPECT_EQ(PlayerPrefs::GetFloatOr(Text("level"), 1.5f), 1.5f);
    EXPECT_EQ(Utf8(PlayerPrefs::GetStringOr(Text("level"), Text("none"))), "none");
    EXPECT_EQ(PlayerPrefs::GetInt(Text("level")), 3);
    EXPECT_EQ(Utf8(PlayerPrefs::GetString(Text("name"))), "Ada");
    EXPECT_EQ(Utf8(PlayerPrefs::GetString(Text("missing"))), "");
    EXPECT_EQ(PlayerPrefs::GetInt(Text("missing")), 0);
}

TEST_F(PlayerPrefsApiTest, AnAtInAKeyNamesTheEntryWithAnUnderscore)
{
    PlayerPrefs::SetInt(Text("best@level1"), 42);
    EXPECT_TRUE(PlayerPrefs::HasKey(Text("best_level1")));
    EXPECT_EQ(PlayerPrefs::GetInt(Text("best_level1")), 42);

    PlayerPrefs::SetInt(Text("other"), 1);
    PlayerPrefs::DeleteKey(Text("best_level1"));
    EXPECT_FALSE(PlayerPrefs::HasKey(Text("best@level1")));
    EXPECT_TRUE(PlayerPrefs::HasKey(Text("other")));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey(Text("other")));
}

TEST_F(PlayerPrefsApiTest, RenderTextureFormatsOutsideTheEnumerationRaise)
{
    for (int32_t format : {23, -1})
    {
        const Raised raised = RaisedBy([&] { NorvaEngine::SystemInfo::SupportsRenderTextureFormat(format); });
        EXPECT_EQ(raised.className, "System.ArgumentException") << format;
        EXPECT_EQ(raised.message, "Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat") << format;
    }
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
    EXPECT_EQ(NorvaEngine::LayerMask::NameToLayer(Text("Water")), 4);
    EXPECT_EQ(NorvaEngine::LayerMask::NameToLayer(Text("Lava")), -1);

    auto* asset = static_cast<TextAsset*>(Object::Produce(TypeOf<TextAsset>(), kInstanceIDNone, kMemDefault, kCreateOnMainThread));
    asset->SetText(std::string_view("before\0after", 12));
    auto* wrapper = static_cast<NorvaEngine::TextAsset*>(GetManagedWrapper(asset));
    EXPECT_EQ(Utf8(wrapper->get_text()), "before");
    EXPECT_EQ(Utf8(wrapper->ToString()), "before");
    DestroyObject(asset);
    const Raised raised = RaisedBy([&] { wrapper->get_text(); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
}
