// "Game.ModelProbe": a test script of the game image. On a store without
// its mark it checks a fresh install's defaults and writes a profile
// through the game's model; on a store with the mark it reads the profile
// back and says what it found, so two runs of the player show that the
// model's values outlive the process.
#include <string>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace Game
{
class ModelProbe : public NorvaEngine::ManagedBehaviour
{
public:
    void Awake() { InstallEngineServices(); }

    void Start()
    {
        const char* kMark = "probe.written";
        if (!Prefs().HasKey(kMark))
        {
            std::string defaults = "Game model fresh install: world " + std::to_string(SceneLoader::GetSavedWorld()) + " options";
            for (int32_t i = 0; i < int32_t(GameOption::Count); ++i)
                defaults += " " + std::to_string(OptionFlags::Get(GameOption(i)) ? 1 : 0);
            defaults += " type " + std::to_string(PlayerType::Current()->id) + " level " + std::to_string(ExperienceStore::GetLevel());
            Log().Log(defaults);
            SceneLoader::SaveWorld(10);
            BestScoreStore::SetBestIfHigher(1234);
            ExperienceStore::AddExperience(8001);
            UpgradeStore::SetLevel(3, 12.0f);
            OptionFlags::Set(GameOption::ClassicCamera, true);
            WorldCatalog::ByNumber(4)->GetLevel(1)->SetLocalBestTimeIfLower(12.5f);
            Prefs().SetInt(kMark, 1);
            Log().Log("Game model wrote its profile");
            return;
        }
        const std::optional<float> best = WorldCatalog::ByNumber(4)->GetLevel(1)->GetLocalBestTime();
        Log().Log("Game model read back: world " + std::to_string(SceneLoader::GetSavedWorld()) + " best " + std::to_string(BestScoreStore::GetBest()) +
                  " level " + std::to_string(ExperienceStore::GetLevel()) + " experience " + std::to_string(ExperienceStore::GetExperience()) +
                  " upgrade " + std::to_string(int32_t(UpgradeStore::GetLevel(3))) + " framing " +
                  std::to_string(OptionFlags::Get(GameOption::CameraFraming) ? 1 : 0) + " time " + (best ? std::to_string(int32_t(*best * 10)) : "none"));
    }

    TRX_DECLARE_CLASS(ModelProbe, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Awake, Start)
};
} // namespace Game
