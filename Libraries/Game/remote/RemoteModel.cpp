/*
 * Turns levels, names and times into the texts the best-time service is sent, and its answers back
 * into level records. RemoteTexts builds strings from its arguments alone, while RemoteState holds
 * process-wide values that every request shares. A failed request marks the state offline, and
 * CanSend is asked before the next one. BoardAnswer::Apply works in two halves: it first checks
 * the whole answer, then writes to the record, so a raised error leaves the record as it was.
 */
#include "Libraries/Game/remote/RemoteModel.h"

#include <cmath>
#include <memory>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/json/JsonTree.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/util/InvariantNumber.h"

namespace Game
{
bool RemoteState::offline = false;
float RemoteState::offlineSince = 0.0f;
std::optional<std::string> RemoteState::lastError;
int32_t RemoteState::runningRequests = 0;

std::string RemoteTexts::BoardPath(int32_t kind)
{
    if (kind == 1)
        return "/board1";
    if (kind == 2)
        return "/board2";
    return "/board0";
}

// Only the ASCII letters a to z change, whatever the device's language; all other bytes stay as
// WorldName gave them.
std::string RemoteTexts::UpperWorldName(int32_t world)
{
    std::string name = LevelRecord::WorldName(world);
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return name;
}

std::string RemoteTexts::DownloadAddress(const std::string& baseUrl, int32_t kind, int32_t world, int32_t level)
{
    constexpr const char* kSeparator = "/";
    // BoardPath brings its own leading slash, so baseUrl is joined without one. Kind 1 and level 4
    // give baseUrl, "/board1/", the upper-case world name and "/4/".
    return baseUrl + BoardPath(kind) + kSeparator + UpperWorldName(world) + kSeparator + std::to_string(level) + kSeparator;
}

std::string RemoteTexts::NonceText(float nonce)
{
    // Rounding NaN or infinity to an integer has no defined result, so such a nonce becomes "0".
    if (!std::isfinite(nonce))
        nonce = 0.0f;
    return FormatInvariantInt(int64_t(std::llround(double(nonce))));
}

std::string RemoteTexts::UploadBody(int32_t world, int32_t level, int32_t version, const std::string& name, float time, const std::string& nonce)
{
    // A time that is no time is never sent as a record; whatever the name
    // came from, the service gets it as the name entry makes it.
    if (!IsSaneTime(time))
        return std::string();
    // Seven fixed pieces around the six values.
    return "{\"world\":\"" + JsonTreeNode::Escape(UpperWorldName(world)) + "\",\"level\":" + std::to_string(level) +
           ",\"version\":" + std::to_string(version) + ",\"name\":\"" + JsonTreeNode::Escape(CleanName(name)) + "\",\"time\":" + FormatInvariantFloat(time) +
           ",\"nonce\":\"" + JsonTreeNode::Escape(nonce) + "\"}";
}

bool RemoteState::CanSend(float now)
{
    if (!offline)
        return true;
    // The limit itself still blocks: after a failure at 12.0 s, a call at 17.0 s returns false and
    // the first later one clears the flag for all requests.
    if (now - offlineSince > kOfflineSeconds)
    {
        offline = false;
        return true;
    }
    return false;
}

void RemoteState::MarkOffline(float now)
{
    offline = true;
    offlineSince = now;
}

void RemoteState::ResetForTests()
{
    offline = false;
    offlineSince = 0.0f;
    lastError.reset();
    runningRequests = 0;
}

void BoardAnswer::Apply(int32_t world, int32_t level, int32_t kind, const std::string& text)
{
    if (kind != 1 && kind != 2)
        Raise(GameErrorKind::General, "A best-time download asked for board " + std::to_string(kind) + ", which does not exist");
    JsonNodePtr root = JsonTreeNode::Parse(text, kBoardAnswerLimits);
    if (!root || root->AsArray() == nullptr)
        Raise(GameErrorKind::Format, "The best-time answer is not a list");
    std::shared_ptr<LevelRecord> record = WorldCatalog::ByNumber(world)->GetLevel(level);
    JsonNodePtr entry = root->GetAt(0);
    std::optional<float> time;
    std::optional<std::string> name;
    // An absent entry skips the checks and leaves time and name empty, and the setters below then
    // write that emptiness over what the record held.
    if (!JsonTreeNode::Equal(entry, nullptr))
    {
        JsonNodePtr timeNode = entry->GetByKey("time");
        JsonNodePtr nameNode = entry->GetByKey("name");
        const std::optional<std::string> timeText = JsonTreeNode::ToStringValue(timeNode);
        const std::optional<double> seconds = timeText ? ParseInvariantDouble(*timeText) : std::nullopt;
        // The check runs on the double, before the value is narrowed to the float that the record
        // stores.
        if (!seconds || !IsSaneTime(*seconds))
            Raise(GameErrorKind::Format, "The best-time answer holds no sane time");
        time = float(*seconds);
        const std::optional<std::string> nameText = JsonTreeNode::ToStringValue(nameNode);
        if (!nameText)
            Raise(GameErrorKind::Format, "The best-time answer holds no name");
        name = CleanName(*nameText);
    }
    if (kind == 1)
    {
        record->SetBoard1Time(time);
        record->SetBoard1Name(name);
    }
    else
    {
        record->SetBoard2Time(time);
        record->SetBoard2Name(name);
    }
}
} // namespace Game
