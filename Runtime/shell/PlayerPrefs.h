#pragma once
// The game's persistent key-value store. Keys map "@" to "_", so keys that
// differ only there name one entry. Values keep their kind (integer, float,
// string); a getter answers its default for a missing entry or one of
// another kind. The store is one property-list file in the application's data
// folder ($XDG_DATA_HOME/norva/<bundle identifier>/, see ApplicationFolders),
// read on first use and written by Sync; every write replaces the file
// atomically, so a crash mid-write leaves the previous content.
//
// A file that is not a flat dictionary of values (damaged, truncated, nested)
// is moved aside under a name of its own and the store starts empty. A file
// that exists but cannot be read (no permission, a read error) is left alone
// and the store does not write over it for the rest of the run.
#include <cstdint>
#include <string>

namespace PlayerPrefs
{
bool SetInt(const std::string& key, int32_t value);
bool SetFloat(const std::string& key, float value);
bool SetString(const std::string& key, const std::string& value);
int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
float GetFloat(const std::string& key, float defaultValue = 0.0f);
std::string GetString(const std::string& key, const std::string& defaultValue = std::string());
bool HasKey(const std::string& key);
void DeleteKey(const std::string& key);
// Deletes every entry whose key begins with the prefix (mapped as keys
// are); answers how many went. An empty prefix deletes everything.
int32_t DeleteKeysWithPrefix(const std::string& prefix);
void DeleteAll();
// Makes the content durable; false (with an error logged) when the file
// could not be written, in which case the previous file is untouched.
bool Sync();

// Whether this run found the store damaged and started it empty (the
// damaged file moved aside), so the game can tell the player.
bool WasDamagedStoreMovedAside();

// The stored form of a key.
std::string MapKey(const std::string& key);

// The store file in use: the one read, or the one the next access reads.
std::string GetStorePath();
// Drops the in-memory content unsynced, so the next access reads the file of
// the current application folder again.
void ReloadFromDisk();

// Replaces the final rename of Sync (tests simulate a failure with it); null
// restores rename(2).
typedef int (*RenameFunction)(const char* from, const char* to);
void SetRenameFunction(RenameFunction function);
} // namespace PlayerPrefs

// Yes/no preferences over the same store: the text "yes" or "no" under the
// key. Any other text, another kind or no entry reads as the default.
bool GetBoolPreference(const std::string& key, bool defaultValue);
void SetBoolPreference(const std::string& key, bool value);
