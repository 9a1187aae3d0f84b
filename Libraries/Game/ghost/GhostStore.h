#pragma once
// The stored ghosts: per course (its key from the session) the text of the
// best run and that run's time, the list of course keys that hold one,
// and a format version whose change clears every listed ghost.
#include <cstdint>
#include <optional>
#include <string>

namespace Game
{
struct GhostStore
{
    static constexpr float kNoBestTime = 1.0e10f;

    static std::string KeyList();
    static void SetKeyList(const std::string& list);
    // Stores the present version first when none is stored.
    static int32_t FormatVersion();
    static void SetFormatVersion(int32_t version);
    static void RegisterKey(const std::string& key);
    // Deletes every listed ghost while the stored version is another; the
    // list and the version stay until the next save.
    static void PurgeOldFormat();
    // Whether the key is one of the list's entries (not merely part of one).
    static bool KeyListContains(const std::string& key);
    static void DeleteGhost(const std::string& key);
    // The current course's, "" when it has none (or no course was started).
    static std::string LoadGhostText();
    static float BestTime(const std::string& key);
    static bool HasGhost();
    // Stores the run when it is at least as fast as the stored best.
    static void SaveIfBetter(const std::string& text, float time);
    static std::optional<std::string> CurrentCourseKey();
};
} // namespace Game
