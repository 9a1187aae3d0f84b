#pragma once
// The game's music: the background playlist that lives across scenes (two
// sets, a switch fading the old set out while the new one waits), its pause
// with the game, and the one piece of round music a stun starts.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/Audio.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/Coroutine.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace Game
{
class SoundController : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::AudioSource* source = nullptr;
    trx::List<NorvaEngine::AudioClip*>* clips = nullptr;
    bool delayedStart = false;
    bool retiring = false;
    bool shuffleStart = false;

    static int32_t musicSet;

    // The controller that is not being replaced; null when there is none.
    static SoundController* Instance();
    static void PauseMusic();
    static void ResumeMusic();
    static void SwitchMusicSet(int32_t set);
    static void ApplyMusicOption(bool on);

    void Awake();
    void SetPlaying(bool on);
    void LoadSet0();
    void LoadSet1();
    void LoadSingle();
    trx::Ref<trx::IEnumerator> MusicPlaylist();

    TRX_DECLARE_CLASS(SoundController, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(source, clips, delayedStart, retiring, shuffleStart)
    TRX_METHODS(Awake, SetPlaying, LoadSet0, LoadSet1, LoadSingle, MusicPlaylist)

private:
    static SoundController* Create();
    void LoadClips(const char* prefix, int32_t count, const char* suffix, bool shuffle);
};

// Switches the background music to its set when its scene starts.
class MusicSetSwitch : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t musicSet = 0;

    void Start() { Apply(); }
    void Apply() { SoundController::SwitchMusicSet(musicSet); }

    TRX_DECLARE_CLASS(MusicSetSwitch, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(musicSet)
    TRX_METHODS(Start, Apply)
};

// One piece of round music, played once.
class MusicPlayer : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::AudioSource* source = nullptr;
    trx::List<NorvaEngine::AudioClip*>* clips = nullptr;

    static void Create();
    void Awake();
    trx::Ref<trx::IEnumerator> Playlist();

    TRX_DECLARE_CLASS(MusicPlayer, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(source, clips)
    TRX_METHODS(Awake, Playlist)

private:
    // Declined as it woke (the music off, or another playing): it goes at
    // the frame's end and counts for nothing meanwhile.
    bool m_Declined = false;
};

// The menu's four-track playlist, when the music option is on and no
// background controller plays.
class MenuMusicPlayer : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::AudioSource* source = nullptr;
    trx::List<NorvaEngine::AudioClip*>* clips = nullptr;
    float level = 1.0f;

    void Start();
    trx::Ref<trx::IEnumerator> MenuPlaylist();

    TRX_DECLARE_CLASS(MenuMusicPlayer, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(source, clips, level)
    TRX_METHODS(Start, MenuPlaylist)
};

// Plays its object's audio source once, a while after it starts.
class DelayedSound : public NorvaEngine::ManagedBehaviour
{
public:
    float delay = 0.5f;

    void Start();
    trx::Ref<trx::IEnumerator> PlayLater();

    TRX_DECLARE_CLASS(DelayedSound, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(delay)
    TRX_METHODS(Start)
};

// The sound option, as every short effect reads it (the music answers to
// the music option alone).
bool EffectsOn();
// Plays an effect's source when the sound option is on.
void PlayEffect(NorvaEngine::AudioSource* source);

// Seconds of the clip's own time that passed this frame: none while the
// game is paused (time scale 0), where the frame time over the scale has
// no value.
float MusicSeconds(float deltaTime, float timeScale);
} // namespace Game
