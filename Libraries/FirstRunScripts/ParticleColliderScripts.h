#pragma once
// A test build's 3D collider for particle scenes: the runtime has no
// concrete 3D collider, so this script gives its game object a static box
// in the 3D physics world (a collider component of the test build's own
// kind, with its kit shape), sized by halfX, halfY and halfZ, when it
// wakes. The box goes with the script.
#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace FirstRun
{
class TestParticleBox : public NorvaEngine::ManagedBehaviour
{
public:
    float halfX = 0.5f;
    float halfY = 0.5f;
    float halfZ = 0.5f;

    void Awake();
    void OnDestroy();

    TRX_DECLARE_CLASS(TestParticleBox, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(halfX, halfY, halfZ)
    TRX_METHODS(Awake, OnDestroy)

private:
    void* m_Actor = nullptr;
};
} // namespace FirstRun
