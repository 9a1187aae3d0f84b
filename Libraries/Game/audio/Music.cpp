#include "Libraries/Game/audio/Music.h"

#include <string>

#include "Libraries/Game/GameLinks.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/round/RoundBehaviours.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Exists;
using Play::Required;
namespace L = GameLiterals;

int32_t SoundController::musicSet = 0;

// The music option's setter turns the playlist on and off.
void GameLinks::LinkMusicOption()
{
    OptionFlags::musicOptionChanged() = [](bool on) { SoundController::ApplyMusicOption(on); };
}

namespace
{
NorvaEngine::AudioClip* LoadClip(const std::string& path)
{
    NorvaEngine::Object* loaded = NorvaEngine::Resources::Load(trx::String::FromUtf8(path));
    if (!Exists(loaded))
        trx::Raise(trx::CreateEngineException(("There is no music clip " + path + " in the resources").c_str()));
    return NorvaEngine::CastTo<NorvaEngine::AudioClip>(loaded);
}

trx::List<NorvaEngine::AudioClip*>* LoadClips(const char* prefix, int32_t count)
{
    auto* clips = trx::New<trx::List<NorvaEngine::AudioClip*>>();
    for (int32_t i = 0; i < count; ++i)
        clips->Add(LoadClip(prefix + std::to_string(i)));
    return clips;
}

NorvaEngine::GameObject* NewHolder(const char* name)
{
    auto* holder = trx::New<NorvaEngine::GameObject>();
    holder->ConstructWithName(trx::String::FromUtf8(name));
    return holder;
}
} // namespace

bool EffectsOn()
{
    return RunModel([] { return OptionFlags::Get(GameOption::Sound); });
}

void PlayEffect(NorvaEngine::AudioSource* source)
{
    // A button that closes its own panel is switched off before its click
    // plays: that click goes unheard rather than asking a disabled source.
    if (Exists(source) && source->get_isActiveAndEnabled() && EffectsOn())
        source->Play();
}

float MusicSeconds(float deltaTime, float timeScale)
{
    return timeScale > 0.0f ? deltaTime / timeScale : 0.0f;
}

namespace
{
// An audio player that declines as it wakes goes at the frame's end, not at
// once: it wakes inside AddComponent, and the round's music player is made
// at a craft's hit, inside a physics contact, where the engine refuses to
// destroy anything at once. Switched off first, it plays nothing meanwhile.
void Decline(NorvaEngine::Behaviour* player)
{
    player->set_enabled(false);
    NorvaEngine::Object::Destroy(player);
}
} // namespace

// ---- background music ---------------------------------------------------------------

SoundController* SoundController::Instance()
{
    // Asked for every frame (the spectrum listens to the music): the one
    // found is kept until it retires or is gone, as a search walks every
    // object there is.
    static SoundController* kept = nullptr;
    if (Exists(kept) && !kept->retiring && kept->get_gameObject()->get_activeInHierarchy())
        return kept;
    kept = nullptr;
    trx::Array<SoundController*>* all = NorvaEngine::FindObjectsOfType<SoundController>();
    for (int32_t i = 0; all != nullptr && i < all->Length(); ++i)
        if (!(*all)[i]->retiring)
            return kept = (*all)[i];
    return nullptr;
}

void SoundController::PauseMusic()
{
    SoundController* current = Instance();
    if (!Exists(current) || !Exists(current->source))
        return;
    current->source->set_pitch(0.0f);
    Log().Log("The music is paused: pitch 0");
}

void SoundController::ResumeMusic()
{
    SoundController* current = Instance();
    if (!Exists(current) || !Exists(current->source))
        return;
    current->source->set_pitch(1.0f);
    Log().Log("The music plays on: pitch 1");
}

SoundController* SoundController::Create()
{
    NorvaEngine::GameObject* holder = NewHolder(L::kSoundControllerName);
    SoundController* made = NorvaEngine::AddComponent<SoundController>(holder);
    // The holder was made for it alone: it goes with a controller that declined.
    if (!Exists(made) || made->retiring)
        NorvaEngine::Object::Destroy(holder);
    return made;
}

void SoundController::SwitchMusicSet(int32_t set)
{
    SoundController* current = Instance();
    if (!Exists(current))
        current = Create();
    if (set == musicSet)
        return;
    if (Exists(current))
        current->retiring = true;
    musicSet = set;
    SoundController* next = Create();
    if (Exists(next))
        next->delayedStart = true;
    Log().Log("The music switches to set " + std::to_string(set));
}

void SoundController::ApplyMusicOption(bool on)
{
    SoundController* found = NorvaEngine::FindObjectOfType<SoundController>();
    if (Exists(found))
        found->SetPlaying(on);
}

void SoundController::SetPlaying(bool on)
{
    // One playlist per controller: turning the music on again starts it
    // afresh rather than a second one beside it (the option's first read
    // turns it on while the controller itself starts it).
    StopCoroutineNamed(trx::String::FromUtf8(L::kMusicPlaylistRoutine));
    if (on)
    {
        StartCoroutineNamed(trx::String::FromUtf8(L::kMusicPlaylistRoutine));
        return;
    }
    Required(source)->Stop();
    Log().Detail("The music stops");
}

void SoundController::Awake()
{
    int32_t live = 0;
    trx::Array<SoundController*>* all = NorvaEngine::FindObjectsOfType<SoundController>();
    for (int32_t i = 0; all != nullptr && i < all->Length(); ++i)
        live += (*all)[i]->retiring ? 0 : 1;
    if (live > 1)
    {
        retiring = true;
        Decline(this);
        return;
    }
    NorvaEngine::GameObject* owner = get_gameObject();
    NorvaEngine::Object::DontDestroyOnLoad(owner);
    owner->set_name(trx::String::FromUtf8(L::kSoundControllerName));
    source = NorvaEngine::AddComponent<NorvaEngine::AudioSource>(owner);
    clips = trx::New<trx::List<NorvaEngine::AudioClip*>>();
    if (musicSet == 1)
        LoadSet1();
    else
        LoadSet0();
    // Every set answers to the music option: a player who turned the music
    // off hears none, whichever set the scene asks for.
    if (RunModel([] { return OptionFlags::Get(GameOption::Music); }))
        SetPlaying(true);
}

void SoundController::LoadClips(const char* prefix, int32_t count, const char* suffix, bool shuffle)
{
    for (int32_t i = clips->Count() - 1; i >= 0; --i)
        if (Exists(clips->get_Item(i)))
            clips->RemoveAt(i);
    for (int32_t i = 0; i < count; ++i)
        clips->Add(LoadClip(prefix + std::to_string(i)));
    NorvaEngine::GameObject* owner = get_gameObject();
    owner->set_name(trx::String::FromUtf8(trx::ToUtf8(owner->get_name()) + suffix));
    shuffleStart = shuffle;
}

void SoundController::LoadSet0()
{
    LoadClips(L::kMusicSet0Prefix, 4, L::kMusicSet0Suffix, true);
}

void SoundController::LoadSet1()
{
    LoadClips(L::kMusicSet1Prefix, 1, L::kMusicSet1Suffix, false);
}

void SoundController::LoadSingle()
{
    LoadClips(L::kMusicSet0Prefix, 1, L::kMusicSet0Suffix, false);
}

trx::Ref<trx::IEnumerator> SoundController::MusicPlaylist()
{
    const int32_t count = clips != nullptr ? clips->Count() : 0;
    if (count == 0)
    {
        NorvaEngine::Debug::LogError(trx::String::FromUtf8("The music has no clips to play"));
        co_return;
    }
    int32_t playCount = shuffleStart ? NorvaEngine::Random::Range(int32_t(0), count - 1) : 0;
    for (;;)
    {
        NorvaEngine::AudioClip* clip = clips->get_Item(playCount % count);
        source->set_clip(clip);
        if (delayedStart)
            source->set_volume(0.0f);
        source->Play();
        Log().Detail("The music plays clip " + std::to_string(playCount % count));
        float elapsed = 0.0f;
        while (elapsed <= Required(clip)->get_length())
        {
            co_yield nullptr;
            const float dt = NorvaEngine::Time::get_deltaTime();
            elapsed += MusicSeconds(dt, NorvaEngine::Time::get_timeScale());
            if (retiring)
            {
                const float volume = source->get_volume() - 0.5f * dt;
                source->set_volume(volume);
                if (volume <= 0.0f)
                {
                    Log().Log("The replaced music has faded out");
                    NorvaEngine::Object::Destroy(get_gameObject());
                    co_return;
                }
            }
            else if (delayedStart)
            {
                source->Pause();
                float delayTimer = 3.0f - dt;
                while (delayTimer > 0.0f)
                {
                    co_yield nullptr;
                    delayTimer -= NorvaEngine::Time::get_deltaTime();
                }
                delayedStart = false;
                source->set_volume(1.0f);
                source->UnPause();
                Log().Log("The new music plays after its pause");
            }
        }
        ++playCount;
    }
}

// ---- menu music and one-shot sounds ------------------------------------------------------

void MenuMusicPlayer::Start()
{
    trx::Array<SoundController*>* controllers = NorvaEngine::FindObjectsOfType<SoundController>();
    // Its start runs in a frame of its own, never inside a contact: it may
    // go at once.
    if (!RunModel([] { return OptionFlags::Get(GameOption::Music); }) || (controllers != nullptr && controllers->Length() > 1))
    {
        NorvaEngine::Object::DestroyImmediate(this);
        return;
    }
    source = NorvaEngine::AddComponent<NorvaEngine::AudioSource>(get_gameObject());
    Required(source)->set_volume(0.8f);
    clips = LoadClips(L::kMenuMusicPrefix, 4);
    StartCoroutineNamed(trx::String::FromUtf8(L::kMenuPlaylistRoutine));
}

trx::Ref<trx::IEnumerator> MenuMusicPlayer::MenuPlaylist()
{
    co_yield Play::Seconds(1.0f);
    const int32_t count = clips != nullptr ? clips->Count() : 0;
    if (count == 0)
    {
        NorvaEngine::Debug::LogError(trx::String::FromUtf8("The menu music has no clips to play"));
        co_return;
    }
    // The last clip is never the first.
    for (int32_t playCount = NorvaEngine::Random::Range(int32_t(0), count - 1);; ++playCount)
    {
        NorvaEngine::AudioClip* clip = Required(clips->get_Item(playCount % count));
        source->set_clip(clip);
        source->set_priority(210);
        source->Play();
        for (float elapsed = 0.0f; clip->get_length() >= elapsed;)
        {
            co_yield nullptr;
            elapsed += MusicSeconds(NorvaEngine::Time::get_deltaTime(), NorvaEngine::Time::get_timeScale());
        }
    }
}

void DelayedSound::Start()
{
    StartCoroutine(PlayLater().Get());
}

trx::Ref<trx::IEnumerator> DelayedSound::PlayLater()
{
    co_yield Play::Seconds(delay);
    Required(NorvaEngine::GetComponent<NorvaEngine::AudioSource>(this))->Play();
}

// ---- round music ----------------------------------------------------------------------

void MusicPlayer::Create()
{
    NorvaEngine::GameObject* holder = NewHolder(L::kRoundMusicName);
    MusicPlayer* made = NorvaEngine::AddComponent<MusicPlayer>(holder);
    // The holder was made for it alone: it goes with a player that declined.
    if (!Exists(made) || made->m_Declined)
        NorvaEngine::Object::Destroy(holder);
}

void MusicPlayer::Awake()
{
    int32_t live = 0;
    trx::Array<MusicPlayer*>* all = NorvaEngine::FindObjectsOfType<MusicPlayer>();
    for (int32_t i = 0; all != nullptr && i < all->Length(); ++i)
        live += (*all)[i]->m_Declined ? 0 : 1;
    if (!RunModel([] { return OptionFlags::Get(GameOption::Music); }) || live > 1)
    {
        m_Declined = true;
        Decline(this);
        return;
    }
    source = NorvaEngine::AddComponent<NorvaEngine::AudioSource>(get_gameObject());
    Required(source)->set_volume(0.7f);
    clips = LoadClips(L::kRoundMusicPrefix, 2);
    StartCoroutineNamed(trx::String::FromUtf8(L::kRoundPlaylistRoutine));
}

trx::Ref<trx::IEnumerator> MusicPlayer::Playlist()
{
    if (clips == nullptr)
        trx::RaiseNullReferenceException();
    const int32_t clipIndex = NorvaEngine::Random::Range(int32_t(0), clips->Count());
    NorvaEngine::AudioClip* clip = Required(clips->get_Item(clipIndex));
    source->set_clip(clip);
    source->set_priority(220);
    source->Play();
    Log().Detail("Round music plays clip " + std::to_string(clipIndex));
    float elapsed = 0.0f;
    RoundController::Instance();
    while (elapsed <= clip->get_length())
    {
        co_yield nullptr;
        elapsed += MusicSeconds(NorvaEngine::Time::get_deltaTime(), NorvaEngine::Time::get_timeScale());
    }
    Log().Log("Round music ends");
    NorvaEngine::Object::Destroy(get_gameObject());
}
} // namespace Game

TRX_DEFINE_CLASS(Game::SoundController)
TRX_DEFINE_CLASS(Game::MusicSetSwitch)
TRX_DEFINE_CLASS(Game::MusicPlayer)
TRX_DEFINE_CLASS(Game::MenuMusicPlayer)
TRX_DEFINE_CLASS(Game::DelayedSound)
