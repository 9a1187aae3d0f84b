/*
 * Writes one log line for each particle collision message: the receiving game object's name, the
 * other object's name and the frame number.
 */
#include "Libraries/FirstRunScripts/ParticleCollisionScripts.h"

#include <string>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/String.h"

namespace FirstRun
{
void ParticleCollisionLogger::OnParticleCollision(NorvaEngine::GameObject* other)
{
    std::string text = trx::ToUtf8(get_gameObject()->get_name());
    text += " got OnParticleCollision with ";
    // A null other object is logged as "nothing", so its name is not asked for.
    text += other != nullptr ? trx::ToUtf8(other->get_name()) : std::string("nothing");
    text += " in frame " + std::to_string(NorvaEngine::Time::get_frameCount());
    NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
}
} // namespace FirstRun

TRX_DEFINE_CLASS(FirstRun::ParticleCollisionLogger)
