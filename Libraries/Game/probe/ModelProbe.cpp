// "Game.ModelProbe" and "Game.PlaySceneProbe": test scripts of the game
// image, built only with the tests. On a store without its mark ModelProbe
// checks a fresh install's defaults, writes a profile through the game's
// model (with two values of the wrong type for the next run) and starts a
// level through the scene loader, whose reload brings up the play scene,
// where PlaySceneProbe says what the session holds. On a store with the
// mark it reads the profile back and feeds the JSON library a level text,
// its binary form and damaged input, so two runs of the player show that
// the model's values outlive the process and bad input stays an error.
#include <string>
#include <vector>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/course/SeededRandom.h"
#include "Libraries/Game/json/JsonTree.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/Game/util/InvariantNumber.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace Game
{
namespace
{
constexpr const char* kMark = "probe.written";

std::string Number(int32_t value)
{
    return std::to_string(value);
}

void WriteProfile()
{
    std::string defaults = "Game model fresh install: world " + Number(SceneLoader::GetSavedWorld()) + " options";
    for (int32_t i = 0; i < int32_t(GameOption::Count); ++i)
        defaults += " " + Number(OptionFlags::Get(GameOption(i)) ? 1 : 0);
    defaults += " type " + Number(PlayerType::Current()->id) + " level " + Number(ExperienceStore::GetLevel());
    Log().Log(defaults);
    SceneLoader::SaveWorld(10);
    BestScoreStore::SetBestIfHigher(1234);
    ExperienceStore::AddExperience(8001);
    UpgradeStore::SetLevel(3, 12.0f);
    OptionFlags::Set(GameOption::ClassicCamera, true);
    WorldCatalog::ByNumber(4)->GetLevel(1)->SetLocalBestTimeIfLower(12.5f);
    // Values of the wrong type, as a damaged or foreign store holds them.
    Prefs().SetString(GameLiterals::kMusicKey, "loud");
    Prefs().SetString(WorldCatalog::ByNumber(5)->GetLevel(1)->LevelKey() + GameLiterals::kBestTimeSuffix, "0");
    Prefs().SetInt(kMark, 1);
    Log().Log("Game model wrote its profile");
}

void ReadProfile()
{
    const std::optional<float> best = WorldCatalog::ByNumber(4)->GetLevel(1)->GetLocalBestTime();
    Log().Log("Game model read back: world " + Number(SceneLoader::GetSavedWorld()) + " best " + Number(BestScoreStore::GetBest()) + " level " +
              Number(ExperienceStore::GetLevel()) + " experience " + Number(ExperienceStore::GetExperience()) + " upgrade " +
              Number(int32_t(UpgradeStore::GetLevel(3))) + " framing " + Number(OptionFlags::Get(GameOption::CameraFraming) ? 1 : 0) + " time " +
              (best ? Number(int32_t(*best * 10)) : "none"));
    const bool damagedBest = WorldCatalog::ByNumber(5)->GetLevel(1)->GetLocalBestTime().has_value();
    Log().Log("Game model read the damaged values as: music " + Number(OptionFlags::Get(GameOption::Music) ? 1 : 0) + ", best time " +
              (damagedBest ? "a number" : "none"));
}

void ProbeJson()
{
    const char* kLevels = R"({"levels":[{"id":1,"factor":1.1,"turn":"left","rows":[{"y":2,"cells":",,,coin,,gem"},{"y":9,"cells":"spike"}]}]})";
    JsonNodePtr root = JsonTreeParser::Parse(kLevels);
    JsonNodePtr level = root->GetByKey("levels")->GetAt(0);
    Log().Log("Game model JSON: factor " + FormatInvariantDouble(level->GetByKey("factor")->AsDouble()) + ", rows " +
              Number(level->GetByKey("rows")->Count()) + ", row 2 cells " + level->GetByKey("rows")->GetAt(0)->GetByKey("cells")->GetValue());
    const std::string base64 = root->SaveToBase64();
    const bool same = JsonTreeNode::LoadFromBase64(base64)->ToCompactText() == root->ToCompactText();
    Log().Log(std::string("Game model JSON binary form: ") + (same ? "the same tree" : "a different tree") + " after " +
              Number(int32_t(base64.size())) + " Base64 characters");
    for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{9}, std::vector<uint8_t>{1, 0xff, 0xff, 0xff, 0x7f}})
    {
        try
        {
            JsonTreeNode::LoadFromBytes(bytes);
            Log().Log("Game model JSON binary form: damaged bytes loaded");
        }
        catch (const GameError& refused)
        {
            Log().Log(std::string("Game model JSON binary form refused: ") + refused.what());
        }
    }
    for (const char* damaged : {"{\"a\":1}}", "{\"a\":\"open"})
    {
        try
        {
            JsonTreeParser::Parse(damaged);
            Log().Log("Game model JSON: damaged text parsed");
        }
        catch (const GameError& refused)
        {
            Log().Log(std::string("Game model JSON refused: ") + refused.what());
        }
    }
    // Through a script's call the model's error is the managed exception
    // of its kind.
    try
    {
        RunModel([] { return JsonTreeParser::Parse("{\"a\":null}"); });
        Log().Log("Game model JSON: an unquoted null parsed");
    }
    catch (const trx::ManagedThrow& thrown)
    {
        const bool notImplemented = trx::IsSubclassOf(thrown.Get()->GetClass(), trx::ClassOf<trx::NotImplementedException>());
        Log().Log(std::string("Game model JSON: an unquoted null reached the script as ") + (notImplemented ? "not implemented" : "another kind") +
                  ", carrying " + trx::GetExceptionMessageUtf8(thrown.Get()));
    }
}
} // namespace

class ModelProbe : public NorvaEngine::ManagedBehaviour
{
public:
    void Awake() { InstallEngineServices(); }

    void Start()
    {
        if (Prefs().HasKey(kMark))
        {
            ReadProfile();
            ProbeJson();
            return;
        }
        WriteProfile();
        SceneLoader::StartLevel(WorldCatalog::ByNumber(5)->GetLevel(4), kModeChoose);
        SeededRandom::SeededChance(0.5f);
        SeededRandom::SeededChance(0.5f);
        SceneLoader::ReloadPlayScene();
    }

    TRX_DECLARE_CLASS(ModelProbe, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Awake, Start)
};

class PlaySceneProbe : public NorvaEngine::ManagedBehaviour
{
public:
    void Start()
    {
        const std::shared_ptr<LevelRecord> level = GameSession::CurrentLevel();
        const GameSession& session = GameSession::Instance();
        Log().Log("Game model play scene: level " + Number(level->levelNumber) + " of world " + Number(level->world) + ", session world " +
                  Number(session.world) + ", mode " + Number(session.mode) + ", seed " + Number(SeededRandom::seed) + ", state " +
                  Number(SeededRandom::state) + ", time scale " + FormatInvariantFloat(NorvaEngine::Time::get_timeScale()));
    }

    TRX_DECLARE_CLASS(PlaySceneProbe, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};
} // namespace Game

TRX_DEFINE_CLASS(Game::ModelProbe)
TRX_DEFINE_CLASS(Game::PlaySceneProbe)
