// Feeds arbitrary bytes to the game's level file loader as the text of a
// level file, loading its first levels: damaged rows are reported and left
// out, bad JSON raises the library's errors; nothing may crash, hang or
// grow without bound.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/course/LevelTextLoader.h"
#include "Libraries/Game/session/GameServices.h"

namespace
{
class QuietLog final : public Game::GameLog
{
public:
    void Log(const std::string&) override {}
    void LogWarning(const std::string&) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietLog log;
    Game::GameServices services;
    services.log = &log;
    const Game::GameServices previous = Game::InstallGameServices(services);
    const std::string text(reinterpret_cast<const char*>(data), size);
    Game::LevelTextSource previousSource = Game::InstallLevelTextSource([&](const std::string&) { return std::optional<std::string>(text); });
    for (int32_t index = 0; index < 4; ++index)
    {
        try
        {
            if (!Game::LevelTextLoader::Load("Fuzz", index))
                break;
        }
        catch (const Game::GameError&)
        {
            break;
        }
    }
    Game::InstallLevelTextSource(previousSource);
    Game::InstallGameServices(previous);
    return 0;
}
