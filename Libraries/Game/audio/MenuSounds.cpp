/*
 * Lets a UI object sound its own audio source, once at start or on a listener's call, both leaving
 * the sound-option check to PlayEffect.
 */
#include "Libraries/Game/audio/MenuSounds.h"

#include "Libraries/Game/audio/Music.h"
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
    PlayEffect(Required(NorvaEngine::GetComponent<NorvaEngine::AudioSource>(this)));
}
} // namespace Game

TRX_DEFINE_CLASS(Game::UiSound)
