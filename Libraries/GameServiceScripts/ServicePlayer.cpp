// "GameServiceScripts.dll": a behaviour that signs in to the game service
// and asks for its achievements, logging what it hears and when. A test
// script for the social platform on a machine without a game service.
#include <string>

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/GameCenter.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace GameServices
{
TRX_MANAGED_IMAGE("GameServiceScripts.dll", "GameServices");

using namespace NorvaEngine::SocialPlatforms;

class ServicePlayer : public NorvaEngine::ManagedBehaviour
{
public:
    void Start()
    {
        auto* platform = trx::New<GameCenterPlatform>();
        platform->Authenticate(trx::MakeClosureDelegate<AuthenticateCallback>([](bool success, trx::String* error) {
            Say(std::string("ServicePlayer heard: ") + (success ? "signed in" : "not signed in") + ", '" +
                (error != nullptr ? error->ToUtf8() : std::string("no error")) + "'");
        }));
        Say("ServicePlayer's sign-in returned");
        platform->LoadAchievements(trx::MakeClosureDelegate<AchievementsCallback>([](trx::Array<SocialAchievement*>* achievements) {
            Say("ServicePlayer loaded " + std::to_string(achievements->Length()) + " achievements");
        }));
    }

private:
    static void Say(const std::string& text) { NorvaEngine::Debug::Log(trx::String::FromUtf8(text)); }

    TRX_DECLARE_CLASS(ServicePlayer, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};
} // namespace GameServices

TRX_DEFINE_CLASS(GameServices::ServicePlayer)
