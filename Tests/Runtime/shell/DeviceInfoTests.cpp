// Device tables, language codes, fallback fonts and the cached answers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>

#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/shell/DeviceInfo.h"

namespace
{
TEST(DeviceInfoTest, ModelsGiveTheirGenerationAndDensity)
{
    struct Case
    {
        const char* model;
        uint32_t generation;
        float dpi;
    };
    // The number after the comma matters as well as the family: "iPad4,2" and "iPad4,5" differ in
    // generation and density. Models outside the table, including an empty text, give generation
    // 0, which in turn has density 0.
    const Case cases[] = {
        {"iPhone5,1", 13, 326}, {"iPhone5,3", 17, 326},  {"iPad2,5", 15, 163},    {"iPad4,2", 19, 264},  {"iPad4,5", 20, 326},
        {"iPad5,4", 24, 264},   {"iPad6,8", 27, 264},    {"iPad6,11", 10002, 264}, {"iPhone9,2", 32, 401}, {"iPod7,1", 33, 326},
        {"iPhone2,1", 3, 163},  {"iPhone7,1", 22, 401},  {"x86_64", 0, 0},        {"", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(DeviceGenerationForModel(c.model), c.generation);
        EXPECT_EQ(ScreenDPIForGeneration(DeviceGenerationForModel(c.model)), c.dpi);
    }
}

TEST(DeviceInfoTest, LanguagesMapToTheEngineNumbers)
{
    struct Case
    {
        const char* language;
        int32_t number;
    };
    // For Chinese the script or region decides: Hant and HK give 41, Hans gives 40 and a bare "zh"
    // gives 6. Codes are matched in lower case only, so "EN" ends at 42 like an unknown or
    // one-letter code.
    const Case cases[] = {{"zh-Hant-TW", 41}, {"zh-Hans-CN", 40}, {"zh", 6},  {"zh-HK", 41}, {"pt-BR", 28}, {"nb-NO", 26},
                          {"hr", 31},         {"sr", 31},         {"iw", 17}, {"xx", 42},    {"EN", 42},    {"e", 42}};
    for (const Case& c : cases)
        EXPECT_EQ(MapLanguageCode(c.language), c.number) << c.language;
    EXPECT_EQ(MapLanguageCode(nullptr), 42);
    // Encoding and modifier suffixes are cut off and the underscore becomes a hyphen. The C and
    // POSIX locales name no language, so they give an empty text.
    EXPECT_EQ(LanguageTagFromLocale("pt_BR.UTF-8"), "pt-BR");
    EXPECT_EQ(LanguageTagFromLocale("de_DE@euro"), "de-DE");
    EXPECT_EQ(LanguageTagFromLocale("C.UTF-8"), "");
    EXPECT_EQ(LanguageTagFromLocale("POSIX"), "");
}

// The answers are cached for the process, so the cache is dropped on both sides of each test.
// Otherwise one test would see the model or language set by another.
class DeviceEnvironmentTest : public testing::Test
{
protected:
    void SetUp() override { ResetDeviceInfoForTesting(); }
    void TearDown() override
    {
        unsetenv("NORVA_DEVICE_MODEL");
        ResetDeviceInfoForTesting();
    }
};

TEST_F(DeviceEnvironmentTest, TheModelOverrideDrivesTheCachedAnswers)
{
    // The variable must be set before the first query, because that query fixes the answer.
    setenv("NORVA_DEVICE_MODEL", "iPad6,7", 1);
    EXPECT_STREQ(QueryDeviceModel(), "iPad6,7");
    EXPECT_EQ(GetDeviceGeneration(), 27u);
    EXPECT_EQ(QueryScreenDPI(), 264.0f);
    EXPECT_TRUE(QueryStylusDevice());
    EXPECT_FALSE(IsIPhoneDevice());
    // Kept for the process: a later change of the variable is not seen.
    setenv("NORVA_DEVICE_MODEL", "iPhone9,1", 1);
    EXPECT_STREQ(GetDeviceModel(), "iPad6,7");
}

TEST_F(DeviceEnvironmentTest, TheLanguageComesFromTheLocaleVariables)
{
    const char* saved[4];
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // The text returned by getenv may not outlive later changes to the environment, so it is
    // copied before anything is unset.
    std::string copies[4];
    for (int i = 0; i < 4; ++i)
    {
        const char* value = std::getenv(names[i]);
        copies[i] = value != nullptr ? value : "";
        // Null marks a variable that did not exist, which keeps it apart from one that was set to
        // an empty text.
        saved[i] = value != nullptr ? copies[i].c_str() : nullptr;
        unsetenv(names[i]);
    }
    EXPECT_EQ(QueryPreferredLanguage(), nullptr);
    EXPECT_EQ(GetSystemLanguage(), 42);
    // The cache is dropped before each change of LANG; without this the earlier answer would be
    // returned again.
    ResetDeviceInfoForTesting();
    setenv("LANG", "pt_BR.UTF-8", 1);
    EXPECT_STREQ(QueryPreferredLanguage(), "pt-BR");
    EXPECT_EQ(GetSystemLanguage(), 28);
    EXPECT_STREQ(QueryFontFallbackNames().front(), "Hiragino Kaku Gothic ProN");
    ResetDeviceInfoForTesting();
    setenv("LANG", "ko_KR.UTF-8", 1);
    EXPECT_STREQ(QueryFontFallbackNames().front(), "Apple SD Gothic Neo");
    // The checks above are of the EXPECT kind and carry on after a failure, so the environment is
    // restored in either case.
    for (int i = 0; i < 4; ++i)
    {
        if (saved[i] != nullptr)
            setenv(names[i], saved[i], 1);
        else
            unsetenv(names[i]);
    }
}

// The application's data folder in a fresh temporary folder while it lives, so
// the vendor file a test writes never lands in the user's own data folder,
// where parallel test processes would share it.
class ScopedDataHome
{
public:
    ScopedDataHome()
    {
        // mkdtemp writes the final name over the X's in place, so the member must stay a writable
        // array ending in six of them. An empty first character records that no folder was made.
        if (mkdtemp(m_Folder) == nullptr)
            m_Folder[0] = '\0';
        const char* previous = std::getenv("XDG_DATA_HOME");
        m_HadPrevious = previous != nullptr;
        // The old value is copied before setenv replaces it, for the same reason as in the
        // language test.
        m_Previous = m_HadPrevious ? previous : "";
        setenv("XDG_DATA_HOME", m_Folder, 1);
        SetApplicationBundle("/tmp/VendorTest.app", "com.norva.vendortest");
        ResetDeviceInfoForTesting();
    }
    // The environment and bundle are put back and the cache dropped before the folder is deleted,
    // so no cached answer goes on naming a path inside it.
    ~ScopedDataHome()
    {
        if (m_HadPrevious)
            setenv("XDG_DATA_HOME", m_Previous.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        SetApplicationBundle(nullptr, nullptr);
        ResetDeviceInfoForTesting();
        if (m_Folder[0] != '\0')
            std::filesystem::remove_all(m_Folder);
    }
    // A constructor cannot stop a test, so each test asserts this first and ends before writing
    // anything when there is no folder.
    bool Made() const { return m_Folder[0] != '\0'; }

private:
    char m_Folder[32] = "/tmp/norva-vendor-XXXXXX";
    bool m_HadPrevious = false;
    std::string m_Previous;
};

TEST_F(DeviceEnvironmentTest, TheVendorIdentifierIsKeptInTheLibraryFolder)
{
    ScopedDataHome home;
    ASSERT_TRUE(home.Made());
    const std::string first = QueryVendorID();
    // With the cache gone, an equal second answer has to come from the stored identifier and not
    // from memory.
    ResetDeviceInfoForTesting();
    EXPECT_EQ(QueryVendorID(), first);
    const std::string path = std::string(LibraryPath()) + "/NorvaVendorIdentifier";
    EXPECT_EQ(access(path.c_str(), R_OK), 0) << path;
}

TEST_F(DeviceEnvironmentTest, IdentifiersAndTextsAreWellFormed)
{
    ScopedDataHome home;
    ASSERT_TRUE(home.Made());
    const std::string vendor = QueryVendorID();
    // A UUID in text form has 32 hex digits and 4 hyphens, 36 characters. Index 14 follows groups
    // of 8 and 4 digits with their hyphens and holds the version, where 4 means randomly
    // generated.
    ASSERT_EQ(vendor.size(), 36u);
    EXPECT_EQ(vendor[14], '4');
    EXPECT_STREQ(QueryDeviceUniqueID(), vendor.c_str());
    EXPECT_EQ(QueryAdvertisingID(), nullptr);
    EXPECT_FALSE(QueryAdvertisingTrackingEnabled());
    EXPECT_EQ(QueryInstallMode(), 0);
    EXPECT_STREQ(InstallStoreForMode(1), "Apple Store");
    EXPECT_STREQ(InstallStoreForMode(0), "");
    // C3 A9 is a complete two-byte sequence and passes unchanged. C3 followed by a parenthesis
    // lacks its continuation byte, and E0 80 80 is an overlong encoding. Either one empties the
    // whole text; nothing is repaired.
    EXPECT_EQ(ValidUtf8OrEmpty("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(ValidUtf8OrEmpty("bad \xC3("), "");
    EXPECT_EQ(ValidUtf8OrEmpty("\xE0\x80\x80"), "");
    EXPECT_EQ(ValidUtf8OrEmpty(nullptr), "");
    EXPECT_GT(QueryProcessorCount(), 0);
}
} // namespace
