// Feeds arbitrary bytes as the files of an archived event block ("e", with
// pieces of it as "s" and "g") to the block loader, read through buffers of
// changing sizes, then builds both request bodies from what loaded and saves
// the block back. Whatever the files hold, the load costs time in proportion
// to them and every line keeps to the rules: flags only from a "(digits)"
// prefix that fits 32 bits, no address taken from disk. The same bytes are
// the connect client's outside texts as well: a remote configuration (its
// "connect", "analytics" and "prefs" readers), the kept values record and a
// legacy analytics file. Deep nesting is refused, a wrong type reads as 0 or
// empty, an events address is one events may go to, a legacy id is a short
// hexadecimal one or none.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Runtime/services/CloudServiceEvent.h"
#include "Runtime/services/ConnectConfig.h"
#include "Runtime/services/ConnectValues.h"
#include "Runtime/services/EventBlock.h"
#include "fuzz/FuzzEngine.h"

namespace
{
std::string s_ArchiveFolder;

void WriteFile(const std::string& path, const char* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(false);
    s_ArchiveFolder = fuzz::MakeScratchFolder("cloud_archive_fuzz");
    return 0;
}

namespace
{
void FuzzConnectTexts(const std::string& text)
{
    using namespace NorvaEngine::Connect;
    ConfigDocument document;
    if (ParseConfigDocument(text, document))
    {
        ConfigValue config;
        ReadConnectSection(document, config);
        for (const std::string* url : {&config.eventsEndPoint, &config.eventsNewEndPoint})
            if (!url->empty() && !NorvaEngine::CloudWebService::IsAllowedServiceUrl(*url))
                __builtin_trap();
        if (config.session.dispatchRetryInSec.empty() || config.session.dispatchRetryInSec.size() > SessionConfig::kMaxRetryDelays)
            __builtin_trap();
        RemoteSettingsStore prefs;
        prefs.ReadPrefs(document);
    }
    PersistentValues values;
    values.Read(text);
    PersistentValues again;
    if (!again.Read(values.Write()) || again.Write() != values.Write())
        __builtin_trap();
    const std::string id = ExtractLegacyUserId(text);
    if (!id.empty() && !IsUsableLegacyUserId(id))
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzConnectTexts(std::string(reinterpret_cast<const char*>(data), size));
    using namespace NorvaEngine::CloudWebService;
    if (s_ArchiveFolder.empty())
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::string name = "1700000000000001.0a0b0c0d";
    const std::string folder = s_ArchiveFolder + "/" + name;
    if (::mkdir(folder.c_str(), 0755) != 0)
        return 0;
    WriteFile(folder + "/e", bytes, size);
    WriteFile(folder + "/s", bytes, size < 64 ? size : 64);
    WriteFile(folder + "/g", bytes + (size > 8 ? size - 8 : 0), size < 8 ? size : 8);

    std::vector<char> buffer(1 + (size > 0 ? data[0] % 97 : 0));
    EventBlock block;
    block.baseFolder = s_ArchiveFolder;
    if (block.Load(name, buffer.data(), buffer.size()))
    {
        if (!block.descriptor.empty() && block.descriptor != "2")
            __builtin_trap();
        std::string body;
        block.WriteJsonBody(body, block.entries.size(), "header", "events");
        block.WriteLineBody(body, block.entries.size(), "common");
        block.Save();
    }
    block.DeleteFolder(name);
    return 0;
}
