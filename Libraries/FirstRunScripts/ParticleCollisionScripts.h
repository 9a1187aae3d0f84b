#pragma once
// The script of the sparks scene (Content/particles/sparks2d): it logs each
// particle collision message its game object receives, with the other game
// object and the frame.
#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace FirstRun
{
class ParticleCollisionLogger : public NorvaEngine::ManagedBehaviour
{
public:
    void OnParticleCollision(NorvaEngine::GameObject* other);

    TRX_DECLARE_CLASS(ParticleCollisionLogger, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(OnParticleCollision)
};
} // namespace FirstRun
