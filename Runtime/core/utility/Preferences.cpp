/*
 * Reads and writes yes/no settings through a replaceable pair of functions, g_Store, which starts
 * out backed by a map in memory. SetPreferenceStore swaps the pair but moves no values across.
 */
#include "Runtime/core/utility/Preferences.h"

#include <map>

namespace
{
std::map<std::string, std::string>& SessionValues()
{
    // Built on first use, so it is ready even for calls made during static initialisation.
    static std::map<std::string, std::string> values;
    return values;
}

bool SessionGet(const std::string& key, std::string& out)
{
    const auto found = SessionValues().find(key);
    if (found == SessionValues().end())
        return false;
    out = found->second;
    return true;
}

void SessionSet(const std::string& key, const std::string& value)
{
    SessionValues()[key] = value;
}

const PreferenceStore kSessionStore = {SessionGet, SessionSet};
const PreferenceStore* g_Store = &kSessionStore;
} // namespace

void SetPreferenceStore(const PreferenceStore* store)
{
    // Just the pointer is kept, so the store must outlive its use here.
    g_Store = store != nullptr ? store : &kSessionStore;
}

bool GetBoolPreference(const std::string& key, bool defaultValue)
{
    std::string text;
    if (!g_Store->getString(key, text))
        return defaultValue;
    if (text == "yes")
        return true;
    if (text == "no")
        return false;
    // Other text, such as "Yes" or "1", counts as not set.
    return defaultValue;
}

void SetBoolPreference(const std::string& key, bool value)
{
    g_Store->setString(key, value ? "yes" : "no");
}
