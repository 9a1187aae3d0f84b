/*
 * Reads an application's Info.plist into an ApplicationInfo, taking a value only if its node has a
 * fitting type and leaving the default otherwise. ReadApplicationInfo loads the whole file, has
 * the nesting depth checked on the raw bytes, parses them with libplist and copies the wanted
 * values out before the tree is freed. A missing file yields the defaults silently, while one that
 * cannot be read or parsed yields them with an error logged. The value helpers accept a null node,
 * so the lookup of an absent key can be passed to them directly.
 */
#include "Classes/Main/BundleInfo.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/shell/PropertyListShape.h"

namespace
{
// An application's property list is a few kilobytes.
constexpr off_t kMaximumInfoSize = 1024 * 1024;
// A dictionary of settings whose values hold lists and small dictionaries.
constexpr int kMaximumInfoDepth = 8;

// A false return with an empty problem means that the file does not exist, which the caller passes
// over without an error. An empty regular file succeeds with no bytes.
bool ReadSmallRegularFile(const std::string& path, std::vector<char>& out, std::string& problem)
{
    // Non-blocking, so a FIFO in the file's place is refused instead of waited on.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        problem = errno == ENOENT ? std::string() : std::strerror(errno);
        return false;
    }
    struct stat info;
    // Asked of the open descriptor, not of the path, so the checks hold for the very file that is
    // read. A size of exactly kMaximumInfoSize still passes.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaximumInfoSize)
    {
        close(fd);
        problem = "not a regular file of a plausible size";
        return false;
    }
    out.resize(size_t(info.st_size));
    size_t done = 0;
    while (done < out.size())
    {
        const ssize_t n = read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means that the file ended before the size fstat gave, a negative value that reading
        // failed; both leave done short and are refused below.
        if (n <= 0)
            break;
        done += size_t(n);
    }
    close(fd);
    if (done != out.size())
    {
        problem = "a short read";
        return false;
    }
    return true;
}

std::string StringValue(plist_t node)
{
    std::string text;
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING)
        return text;
    // Read in place: libplist's copying getter aborts the process on a text
    // holding a NUL. Its parsers do not reliably keep what follows one, so
    // the text ends there.
    uint64_t length = 0;
    const char* value = plist_get_string_ptr(node, &length);
    // A five-byte value of ab, NUL, cd gives "ab", and without a NUL the scan stops at the length
    // libplist reported.
    if (value != nullptr)
        text.assign(value, strnlen(value, size_t(length)));
    return text;
}

// A few points at most; more are a damaged list.
constexpr uint32_t kMaximumKeyTouches = 64;
constexpr uint32_t kMaximumNamesPerKeyTouch = 16;

// Whole numbers are accepted beside reals, since a fraction of 0 or 1 may be written as an
// integer. Other types and values that are not finite give 0; KeyTouches::Configure does the
// clamping to 0 to 1.
float RealValue(plist_t node)
{
    double value = 0.0;
    if (node != nullptr && plist_get_node_type(node) == PLIST_REAL)
        plist_get_real_val(node, &value);
    else if (node != nullptr && plist_get_node_type(node) == PLIST_UINT)
    {
        uint64_t whole = 0;
        plist_get_uint_val(node, &whole);
        value = double(whole);
    }
    return std::isfinite(value) ? float(value) : 0.0f;
}

std::vector<std::string> StringList(plist_t node)
{
    std::vector<std::string> list;
    if (node == nullptr || plist_get_node_type(node) != PLIST_ARRAY)
        return list;
    // The cap counts array entries, not kept names, so entries that are empty or no strings use up
    // places too.
    const uint32_t count = std::min(plist_array_get_size(node), kMaximumNamesPerKeyTouch);
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string text = StringValue(plist_array_get_item(node, i));
        if (!text.empty())
            list.push_back(std::move(text));
    }
    return list;
}

std::vector<KeyTouchBinding> KeyTouchList(plist_t node)
{
    std::vector<KeyTouchBinding> bindings;
    if (node == nullptr || plist_get_node_type(node) != PLIST_ARRAY)
        return bindings;
    const uint32_t count = plist_array_get_size(node);
    if (count > kMaximumKeyTouches)
        WarningString(Format("The application property list names %u key touches; the first %u are used.", count, kMaximumKeyTouches));
    for (uint32_t i = 0; i < std::min(count, kMaximumKeyTouches); ++i)
    {
        plist_t entry = plist_array_get_item(node, i);
        if (entry == nullptr || plist_get_node_type(entry) != PLIST_DICT)
            continue;
        KeyTouchBinding binding;
        binding.x = RealValue(plist_dict_get_item(entry, "x"));
        binding.y = RealValue(plist_dict_get_item(entry, "y"));
        binding.keys = StringList(plist_dict_get_item(entry, "keys"));
        binding.buttons = StringList(plist_dict_get_item(entry, "buttons"));
        bindings.push_back(std::move(binding));
    }
    return bindings;
}
}

ApplicationInfo ReadApplicationInfo(const std::string& bundlePath)
{
    ApplicationInfo info;
    const std::string path = AppendPathName(bundlePath, "Info.plist");
    std::vector<char> bytes;
    std::string problem;
    if (!ReadSmallRegularFile(path, bytes, problem))
    {
        if (!problem.empty())
            ErrorString(Format("Could not read the application property list '%s': %s.", path.c_str(), problem.c_str()));
        return info;
    }
    plist_t root = nullptr;
    // Empty or too deeply nested bytes never reach the parser; root then stays null and takes the
    // error path below. The cast loses nothing, as the size is at most 1 MiB.
    if (!bytes.empty() && IsPropertyListWithinDepth(bytes.data(), bytes.size(), kMaximumInfoDepth))
        plist_from_memory(bytes.data(), uint32_t(bytes.size()), &root);
    if (root == nullptr || plist_get_node_type(root) != PLIST_DICT)
    {
        if (root != nullptr)
            plist_free(root);
        ErrorString(Format("The application property list '%s' is not a property-list dictionary.", path.c_str()));
        return info;
    }
    info.bundleIdentifier = StringValue(plist_dict_get_item(root, "CFBundleIdentifier"));
    info.launchStoryboardName = StringValue(plist_dict_get_item(root, "UILaunchStoryboardName"));
    plist_t orientations = plist_dict_get_item(root, "UISupportedInterfaceOrientations");
    if (orientations != nullptr && plist_get_node_type(orientations) == PLIST_ARRAY)
    {
        const uint32_t count = plist_array_get_size(orientations);
        for (uint32_t i = 0; i < count; ++i)
        {
            const std::string orientation = StringValue(plist_array_get_item(orientations, i));
            if (!orientation.empty())
                info.supportedInterfaceOrientations.push_back(orientation);
        }
    }
    plist_t style = plist_dict_get_item(root, "Norva_LoadingActivityIndicatorStyle");
    // A style of another type, such as a string, leaves the default of -1.
    if (style != nullptr && plist_get_node_type(style) == PLIST_UINT)
    {
        uint64_t value = 0;
        plist_get_uint_val(style, &value);
        // Negative integers come back as their 64-bit two's complement.
        info.activityIndicatorStyle = value > 0x7fffffffu ? -1 : int32_t(value);
    }
    info.keyTouches = KeyTouchList(plist_dict_get_item(root, "Norva_KeyTouches"));
    // The nodes belong to root and must not be used past here; info holds its own copies of the
    // texts.
    plist_free(root);
    return info;
}

std::string ReadBundleIdentifier(const std::string& bundlePath)
{
    return ReadApplicationInfo(bundlePath).bundleIdentifier;
}
