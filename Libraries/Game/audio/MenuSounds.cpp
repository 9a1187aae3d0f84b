#include "Libraries/Game/audio/MenuSounds.h"

#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/GenericMethods.h"

namespace Game
{
void UiSound::Start()
{
    if (playOnStart)
        Play();
}

void UiSound::Play()
{
    if (!RunModel([] { return OptionFlags::Get(GameOption::Sound); }))
        return;
    Required(NorvaEngine::GetComponent<NorvaEngine::AudioSource>(this))->Play();
}
} // namespace Game

TRX_DEFINE_CLASS(Game::UiSound)
