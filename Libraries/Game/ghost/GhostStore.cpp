/*
 * Keeps one best run per course in the preferences: the run's text under the course key and its
 * time under that key plus a suffix, beside a list of keys each ended by ';' and a format version.
 * A save compares the time with the stored best, writes both entries and then lists the key,
 * because the purge finds ghosts only through that list. The course key comes from the session;
 * without one nothing is loaded or saved. The functions hold no state of their own.
 */
#include "Libraries/Game/ghost/GhostStore.h"

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"

namespace Game
{
namespace L = GameLiterals;

std::string GhostStore::KeyList()
{
    return Prefs().GetString(L::kGhostKeyListKey, std::string());
}

void GhostStore::SetKeyList(const std::string& list)
{
    Prefs().SetString(L::kGhostKeyListKey, list);
}

int32_t GhostStore::FormatVersion()
{
    return GetIntCreated(L::kGhostVersionKey, L::kDataVersion);
}

void GhostStore::SetFormatVersion(int32_t version)
{
    Prefs().SetInt(L::kGhostVersionKey, version);
}

void GhostStore::RegisterKey(const std::string& key)
{
    PurgeOldFormat();
    SetFormatVersion(L::kDataVersion);
    if (!KeyListContains(key))
        SetKeyList(KeyList() + key + ";");
}

void GhostStore::PurgeOldFormat()
{
    if (FormatVersion() == L::kDataVersion)
        return;
    const std::string list = KeyList();
    // For "a;b;" the walk deletes a, moves start to 2, deletes b and ends with start at 4, the
    // list's size. A last key without ';' is taken too.
    for (size_t start = 0; start < list.size();)
    {
        const size_t end = list.find(';', start);
        const std::string key = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (key.empty())
            break;
        DeleteGhost(key);
        start = end == std::string::npos ? list.size() : end + 1;
    }
}

bool GhostStore::KeyListContains(const std::string& key)
{
    if (!Prefs().HasKey(L::kGhostKeyListKey))
        return false;
    const std::string list = ";" + KeyList();
    return list.find(";" + key + ";") != std::string::npos;
}

// The key stays in the list, so a later save finds it there and appends no second entry.
void GhostStore::DeleteGhost(const std::string& key)
{
    Prefs().DeleteKey(key);
    const std::string best = key + L::kGhostBestTimeSuffix;
    if (Prefs().HasKey(best))
        Prefs().DeleteKey(best);
}

std::optional<std::string> GhostStore::CurrentCourseKey()
{
    return GameSession::Instance().CourseKey();
}

std::string GhostStore::LoadGhostText()
{
    const std::optional<std::string> key = CurrentCourseKey();
    return key ? Prefs().GetString(*key, std::string()) : std::string();
}

float GhostStore::BestTime(const std::string& key)
{
    // A damaged best (negative, huge, not a number) is none: any run beats
    // it, rather than none ever being saved again.
    return StoredTime(key + L::kGhostBestTimeSuffix).value_or(kNoBestTime);
}

// The purge comes before the lookup, so a listed ghost of another format version counts as absent.
bool GhostStore::HasGhost()
{
    PurgeOldFormat();
    const std::optional<std::string> key = CurrentCourseKey();
    return key && Prefs().HasKey(*key);
}

void GhostStore::SaveIfBetter(const std::string& text, float time)
{
    const std::optional<std::string> key = CurrentCourseKey();
    // No course, or a time that is no time: nothing worth keeping.
    if (!key || !IsSaneTime(time))
        return;
    // A tie goes on to be saved: against a best of 42.5, a run of 42.5 replaces it and one of 42.6
    // returns here.
    if (BestTime(*key) < time)
        return;
    Prefs().SetString(*key, text);
    Prefs().SetFloat(*key + L::kGhostBestTimeSuffix, time);
    RegisterKey(*key);
}
} // namespace Game
