#pragma once
// What the connect client keeps from run to run (the configuration's ETag,
// the application information hash and the versions it was made for, the
// install mark, the hourly window of custom events), and the cloud user id
// that names the player in every request.
#include <cstdint>
#include <string>

namespace NorvaEngine
{
namespace Connect
{
class BasePersistentValues
{
public:
    virtual ~BasePersistentValues() = default;
    virtual void Reset();
    // Members absent from the text keep their values; a text that is not a
    // JSON object changes nothing (false).
    virtual bool Read(const std::string& text);
    // One compact JSON object, members in a fixed order.
    virtual std::string Write() const;

    std::string config_etag;
    std::string engine_ver;
    std::string app_ver;
    uint32_t app_info_hash = 0;
    bool app_installed = false;

protected:
    void WriteBase(std::string& out) const;
};

class PersistentValues : public BasePersistentValues
{
public:
    void Reset() override;
    bool Read(const std::string& text) override;
    std::string Write() const override;

    int64_t custom_event_time = 0;
    uint32_t custom_event_count = 0;
};

// The preference the record lives in when there is no data folder.
constexpr const char* kValuesPreference = "norva.analytics_values";
constexpr const char* kValuesFileName = "values";
constexpr const char* kCloudUserIdPreference = "norva.cloud_userid";

// The id of an earlier analytics installation: the text after "userid":"
// up to the next quotation mark in the first legacy "values" file that
// opens. Only 1 to 64 hexadecimal digits and hyphens count as an id; any
// other text gives none.
std::string ReadLegacyUserId(const std::string& persistentPath, const std::string& cloudProjectId);
std::string ExtractLegacyUserId(const std::string& text);
bool IsUsableLegacyUserId(const std::string& id);

// The cloud user id: the run-time copy, the stored one, a legacy one, or a
// new random one (stored and written out). Safe from any thread.
std::string GetCloudUserId();
// Forgets the run-time copy (the connect settings go away, or a test).
void ResetCloudUserIdCopy();
} // namespace Connect
} // namespace NorvaEngine
