#pragma once
// The application's own folders. On this platform the bundle is the player's
// bundle folder; Documents and Library live under
// $XDG_DATA_HOME/norva/<bundle id>/ and Caches under
// $XDG_CACHE_HOME/norva/<bundle id>/. Each text is made once and kept until
// the bundle changes.

#include <cstdint>

// Set by the shell before anything asks for a folder. A null or empty path
// means the folder of the running executable; a null or empty identifier
// means the bundle folder's name. The identifier names a folder, so one that
// is not a plain file name (a "/", "." or "..") is refused with an error and
// the bundle folder's name is used instead.
void SetApplicationBundle(const char* bundlePath, const char* bundleIdentifier);

const char* BundlePath();
const char* BundleIdentifier();
// $XDG_DATA_HOME/norva/<bundle id>: the application's own data, which holds
// Documents, Library and the player preferences. Empty when no home or data
// folder can be found.
const char* ApplicationDataPath();
// Empty when no home or data folder can be found.
const char* DocumentsPath();
const char* LibraryPath();
const char* CachesPath();

// Marks the path as excluded from backups (a user extended attribute holding
// one byte 1), or removes the mark. The result is the success of that call.
bool SetExcludedFromBackup(const char* path, bool exclude);
bool IsExcludedFromBackup(const char* path);

// The extended attribute that carries the backup exclusion.
extern const char* const kExcludedFromBackupAttribute;
