/*
 * Plays particle systems for short timed spells and sets one system's start speed from the current
 * world's spawn table. The burst and the toggle share a pattern: Start silences the systems, then
 * a call or a trigger touch starts a coroutine that plays, waits and stops. The speed scaler acts
 * once, in its Start, and needs the session's spawn table to be there by then.
 */
#include "Libraries/Game/fx/ParticleEffects.h"

#include <memory>

#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/WorldData.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Platform/Trevix/Array.h"

namespace Game
{
using Play::Exists;
using Play::Required;
using Play::Seconds;

// ---- the scene's burst ------------------------------------------------------------------

void ParticleBurst::Start()
{
    // The system must be on this same object, and a burst has to come after Start, which fills the
    // member.
    particles = NorvaEngine::GetComponent<NorvaEngine::ParticleSystem>(this);
    Required(particles)->Stop();
}

void ParticleBurst::BurstFor(float duration)
{
    // This batch comes out at once, apart from what Play emits over the duration.
    Required(particles)->Emit(kBurstParticles);
    StartCoroutine(PlayFor(duration).Get());
}

trx::Ref<trx::IEnumerator> ParticleBurst::PlayFor(float duration)
{
    Required(particles)->Play();
    co_yield Seconds(duration);
    Required(particles)->Stop();
}

void ParticleBurst::BurstInScene(float duration)
{
    // A scene without a burst is allowed: the call then does nothing.
    if (ParticleBurst* burst = NorvaEngine::FindObjectOfType<ParticleBurst>(); Exists(burst))
        burst->BurstFor(duration);
}

// ---- start speed at the world's speed -------------------------------------------------------

void ParticleSpeedScaler::Start()
{
    NorvaEngine::ParticleSystem* particles = NorvaEngine::GetComponent<NorvaEngine::ParticleSystem>(this);
    const std::shared_ptr<WorldSpawnTables> table = GameSession::Instance().spawnTable;
    if (table == nullptr)
        trx::RaiseNullReferenceException();
    // Multiplies the speed the system already has, so it must run once: a speed of 4 at a factor
    // of 1.5 becomes 6, and a second run would make it 9.
    Required(particles)->set_startSpeed(table->speedFactor * particles->get_startSpeed());
}

// ---- flashed particles ----------------------------------------------------------------------

void ParticleToggle::StopAll()
{
    // Gathered anew on each call, so systems added below the object later are reached too; a null
    // array counts as none.
    trx::Array<NorvaEngine::ParticleSystem*>* systems = NorvaEngine::GetComponentsInChildren<NorvaEngine::ParticleSystem>(this);
    for (int32_t i = 0; systems != nullptr && i < systems->Length(); ++i)
        Required((*systems)[i])->Stop();
}

void ParticleToggle::PlayAll()
{
    trx::Array<NorvaEngine::ParticleSystem*>* systems = NorvaEngine::GetComponentsInChildren<NorvaEngine::ParticleSystem>(this);
    for (int32_t i = 0; systems != nullptr && i < systems->Length(); ++i)
        Required((*systems)[i])->Play();
}

void ParticleToggle::OnTriggerEnter2D(NorvaEngine::Collider2D* other)
{
    // The PlayerBody is looked for on the collider's own object; other colliders cause no flash.
    if (Exists(NorvaEngine::GetComponent<PlayerBody>(Required(other))))
        StartCoroutine(FlashRoutine().Get());
}

trx::Ref<trx::IEnumerator> ParticleToggle::FlashRoutine()
{
    PlayAll();
    co_yield Seconds(0.6f);
    StopAll();
}
} // namespace Game

TRX_DEFINE_CLASS(Game::ParticleBurst)
TRX_DEFINE_CLASS(Game::ParticleSpeedScaler)
TRX_DEFINE_CLASS(Game::ParticleToggle)
