/*
 * Cuts the property list out of a profile's bytes, turns it into a tree of PlatformValue and
 * derives an install mode from that tree. ParseProvisioningProfile finds the XML by its tags, has
 * the nesting measured before libplist parses it, and converts the nodes through ToPlatformValue
 * and ContainerValue, which call each other once per level. ReadEmbeddedProvisioningProfile does
 * this for the bundle's file and keeps the outcome, found or not, behind a mutex until it is
 * reset. InstallModeForProfile works on the value it is given and touches no shared state.
 */
#include "Runtime/shell/ProvisioningProfile.h"

#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <mutex>

#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/shell/PropertyListShape.h"

namespace
{
// A profile is some kilobytes; a larger file is not one.
constexpr std::streamsize kProfileReadLimit = 1 << 20;
// Its dictionary holds arrays and dictionaries a few levels deep.
constexpr int kProfileDepth = 8;

PlatformValue ToPlatformValue(plist_t node, int depth);

// Expects a dictionary or an array: whatever is not a dictionary is read as an array. Children are
// converted one level deeper, which is the count ToPlatformValue holds against kProfileDepth.
PlatformValue ContainerValue(plist_t node, int depth)
{
    if (plist_get_node_type(node) == PLIST_DICT)
    {
        PlatformValue dictionary = PlatformValue::Dictionary();
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;)
        {
            // The iterator tells its end by leaving the key null. Each key is a copy the caller
            // must free; the value still belongs to the tree and is left alone.
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (key == nullptr)
                break;
            dictionary.Set(key, ToPlatformValue(value, depth + 1));
            std::free(key);
        }
        std::free(it);
        return dictionary;
    }
    std::vector<PlatformValue> elements;
    const uint32_t count = plist_array_get_size(node);
    for (uint32_t i = 0; i < count; ++i)
        elements.push_back(ToPlatformValue(plist_array_get_item(node, i), depth + 1));
    return PlatformValue::Array(std::move(elements));
}

// The shape check bounds the depth; the count keeps the walk finite anyway.
PlatformValue ToPlatformValue(plist_t node, int depth)
{
    switch (plist_get_node_type(node))
    {
        case PLIST_DICT:
        case PLIST_ARRAY:
            return depth < kProfileDepth ? ContainerValue(node, depth) : PlatformValue::Dictionary();
        case PLIST_BOOLEAN:
        {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return PlatformValue::Bool(value != 0);
        }
        case PLIST_UINT:
        {
            // The library keeps integers as their 64 bits; negative ones come back as such.
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            // A stored 2^64 - 1 comes out as -1.
            return PlatformValue::Integer(static_cast<int64_t>(value));
        }
        case PLIST_REAL:
        {
            double value = 0.0;
            plist_get_real_val(node, &value);
            return PlatformValue::Real(value);
        }
        case PLIST_STRING:
        {
            const char* text = plist_get_string_ptr(node, nullptr);
            return PlatformValue::String(text != nullptr ? text : "");
        }
        case PLIST_DATA:
        {
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            return PlatformValue::Data(bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>());
        }
        case PLIST_DATE:
        {
            int32_t seconds = 0, microseconds = 0;
            plist_get_date_val(node, &seconds, &microseconds);
            return PlatformValue::Date(seconds + microseconds * 1e-6);
        }
        default:
            return PlatformValue::String("");
    }
}

std::mutex s_ProfileMutex;
// Set before the file is tried, so a missing or unreadable profile is looked for once and
// s_Profile simply stays empty.
bool s_ProfileRead = false;
std::optional<PlatformValue> s_Profile;
} // namespace

std::optional<PlatformValue> ParseProvisioningProfile(const std::string& bytes)
{
    // The bytes are read as Latin-1 text and turned back into bytes the
    // same way, which leaves them as they are.
    const size_t start = bytes.find("<plist");
    if (start == std::string::npos || start == 0)
        return std::nullopt;
    // The closing tag is cut off here and put back below, so a text that stops before its tag gets
    // one as well and takes the same path.
    const size_t end = bytes.find("</plist>", start);
    std::string text = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
    text += "</plist>";
    if (!IsPropertyListWithinDepth(text.data(), text.size(), kProfileDepth))
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_xml(text.data(), static_cast<uint32_t>(text.size()), &root);
    if (root == nullptr)
        return std::nullopt;
    std::optional<PlatformValue> profile;
    if (plist_get_node_type(root) == PLIST_DICT)
        profile = ToPlatformValue(root, 0);
    // Freed only after the conversion, which reads strings and data through pointers into this
    // tree.
    plist_free(root);
    return profile;
}

// The reference is used after the lock is gone, so a test must not reset the profile while a
// caller still reads it.
const std::optional<PlatformValue>& ReadEmbeddedProvisioningProfile()
{
    std::lock_guard<std::mutex> lock(s_ProfileMutex);
    if (!s_ProfileRead)
    {
        s_ProfileRead = true;
        const char* bundle = BundlePath();
        if (bundle != nullptr && bundle[0] != '\0')
        {
            std::ifstream file(std::string(bundle) + "/embedded.mobileprovision", std::ios::binary);
            if (file)
            {
                // A file beyond the limit is cut at 1048576 bytes rather than refused. The resize
                // to gcount drops the unused zeros after a shorter one.
                std::string bytes(static_cast<size_t>(kProfileReadLimit), '\0');
                file.read(bytes.data(), kProfileReadLimit);
                bytes.resize(static_cast<size_t>(file.gcount()));
                s_Profile = ParseProvisioningProfile(bytes);
            }
        }
    }
    return s_Profile;
}

// The first rule that fits wins. All devices (4) comes before the device list, and a list that is
// empty or no array counts as none (1). With a filled list, debugging must be stated to give 2:
// missing entitlements give 3.
int32_t InstallModeForProfile(const std::optional<PlatformValue>& profile)
{
    if (!profile.has_value())
        return 0;
    const PlatformValue* all = profile->Find("ProvisionsAllDevices");
    if (all != nullptr && all->BoolValue())
        return 4;
    const PlatformValue* devices = profile->Find("ProvisionedDevices");
    if (devices != nullptr && devices->kind == PlatformValue::kArray && !devices->values.empty())
    {
        const PlatformValue* entitlements = profile->Find("Entitlements");
        const PlatformValue* debug = entitlements != nullptr ? entitlements->Find("get-task-allow") : nullptr;
        return debug != nullptr && debug->BoolValue() ? 2 : 3;
    }
    return 1;
}

void ResetEmbeddedProvisioningProfileForTesting()
{
    std::lock_guard<std::mutex> lock(s_ProfileMutex);
    s_ProfileRead = false;
    s_Profile.reset();
}
