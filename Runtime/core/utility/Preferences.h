#pragma once
// Yes/no preferences kept as the text "yes" or "no" in the platform's
// preference store. Main thread only.
#include <string>

bool GetBoolPreference(const std::string& key, bool defaultValue);
void SetBoolPreference(const std::string& key, bool value);

// The store behind the preferences. The platform layer installs its own;
// until then an in-process store keeps the values for the session.
struct PreferenceStore
{
    // True and the stored text in out when the key exists.
    bool (*getString)(const std::string& key, std::string& out);
    void (*setString)(const std::string& key, const std::string& value);
};
// Null restores the in-process store.
void SetPreferenceStore(const PreferenceStore* store);
