// The property list inside a provisioning profile's signed envelope, and
// the install mode its keys tell.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/shell/ProvisioningProfile.h"

namespace
{
// The length 16 counts the literal's fifteen bytes and its terminating zero, so the signature ends
// in a zero byte that a constructor without a length would drop.
const std::string kSignature = std::string("0\x80\x06\x09*\x86H\x86\xf7\r\x01\x07\x02\xa0\x80", 16);

// Puts body inside a dictionary between the signature and four bytes that are not XML, so the list
// has to be cut out of binary text on both sides.
std::string Profile(const std::string& body, bool closed = true)
{
    // The tail needs its explicit length because its first byte is zero: built from the bare
    // literal, the string would be empty.
    return kSignature + "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict>" + (closed ? "</plist>" : "") +
           std::string("\x00\xa0\x82\x0c", 4);
}
} // namespace

TEST(ProvisioningProfile, InstallModesFollowTheDeviceKeys)
{
    // An empty device list counts like no list at all (1). With a device listed, get-task-allow
    // decides: true gives 2, false or absent gives 3.
    const struct
    {
        const char* body;
        int32_t mode;
    } cases[] = {
        {"<key>Name</key><string>Store</string>", 1},
        {"<key>ProvisionedDevices</key><array/>", 1},
        {"<key>ProvisionedDevices</key><array><string>a1</string></array><key>Entitlements</key><dict><key>get-task-allow</key><true/></dict>", 2},
        {"<key>ProvisionedDevices</key><array><string>a1</string></array><key>Entitlements</key><dict><key>get-task-allow</key><false/></dict>", 3},
        {"<key>ProvisionedDevices</key><array><string>a1</string></array>", 3},
        {"<key>ProvisionsAllDevices</key><true/>", 4},
    };
    for (const auto& c : cases)
    {
        const std::optional<PlatformValue> profile = ParseProvisioningProfile(Profile(c.body));
        ASSERT_TRUE(profile.has_value()) << c.body;
        EXPECT_EQ(InstallModeForProfile(profile), c.mode) << c.body;
    }
    // No profile is mode 0, distinct from the 1 of a profile that parses but names no devices.
    EXPECT_EQ(InstallModeForProfile(std::nullopt), 0);
}

TEST(ProvisioningProfile, TheListMustFollowASignatureAndBeADictionary)
{
    // Without its closing tag the list runs to the end of the text.
    const std::optional<PlatformValue> open = ParseProvisioningProfile(kSignature + "<plist version=\"1.0\"><dict><key>ProvisionsAllDevices</key><true/></dict>");
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(InstallModeForProfile(open), 4);
    // The list itself is well formed here; only the signature before it is absent.
    EXPECT_FALSE(ParseProvisioningProfile("<plist version=\"1.0\"><dict/></plist>").has_value());
    EXPECT_FALSE(ParseProvisioningProfile("").has_value());
    EXPECT_FALSE(ParseProvisioningProfile(kSignature + "no list here").has_value());
    EXPECT_FALSE(ParseProvisioningProfile(kSignature + "<plist version=\"1.0\"><array/></plist>").has_value());
    EXPECT_FALSE(ParseProvisioningProfile(kSignature + "<plist version=\"1.0\"><dict><key>a</key></plist>").has_value());
    // Nesting far past a profile's is refused before the parser sees it.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<array>";
    EXPECT_FALSE(ParseProvisioningProfile(Profile("<key>x</key>" + deep)).has_value());
}
