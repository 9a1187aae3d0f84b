#pragma once
// The remote best-time client's rules apart from the engine: the request
// texts (download address, upload body), the shared state of requests in
// flight and the back-off after a failure, and what an answer writes into
// a level's record. The answer and the player's name are outside input:
// the name is escaped into the body, and only sane times and names from
// the service reach the preferences.
#include <cstdint>
#include <optional>
#include <string>

namespace Game
{
struct RemoteTexts
{
    // "/board1", "/board2", and "/board0" for any other kind.
    static std::string BoardPath(int32_t kind);
    // baseUrl + board path + "/" + WORLD + "/" + level + "/".
    static std::string DownloadAddress(const std::string& baseUrl, int32_t kind, int32_t world, int32_t level);
    // The JSON object {"world","level","version","name","time","nonce"}; the
    // name is cleaned (CleanName) and escaped, every number written with a
    // full stop. Empty when the time is not sane (IsSaneTime: nothing worth
    // sending).
    static std::string UploadBody(int32_t world, int32_t level, int32_t version, const std::string& name, float time, const std::string& nonce);
    // A float nonce in whole digits ("123456789000").
    static std::string NonceText(float nonce);
    static std::string UpperWorldName(int32_t world);
};

// The client's process-wide state, shared by every request.
struct RemoteState
{
    static bool offline;
    static float offlineSince;
    static std::optional<std::string> lastError;
    static int32_t runningRequests;
    // The error text every failed request leaves in lastError.
    static constexpr const char* kRequestFailedText = "The best-time service could not be reached";
    static constexpr int32_t kMaxRunning = 9;
    static constexpr float kOfflineSeconds = 5.0f;
    static constexpr int32_t kMaxWaits = 60;

    // now: seconds of game time. Clears offline once 5 s have passed.
    static bool CanSend(float now);
    static void MarkOffline(float now);
    static void ResetForTests();
};

struct BoardAnswer
{
    // Writes one board's entry of the answer into the level's record: the
    // first element's time and name, or no entry for "[]" or a null first
    // element. Raises GameError for an answer that does not parse, a kind
    // other than 1 or 2, or an entry whose time or name is not sane (a
    // time by IsSaneTime; names cleaned by CleanName); the record is then
    // left unchanged.
    static void Apply(int32_t world, int32_t level, int32_t kind, const std::string& text);
};
} // namespace Game
