#pragma once
// A test build's 3D body driver: the runtime has no concrete rigid-body,
// collider or joint component, so this script gives its game object a body
// in the 3D physics world when it wakes, of one kind: 0 a dynamic box, 1 a
// static floor of the triangles of its MeshFilter's mesh (the floor asks
// for contact reports), 2 a static trigger box, 3 a dynamic box hanging on a
// fixed joint to the world that breaks above breakForce (a floor may hold a
// trigger of its own beside its triangles). The collider and
// joint components it adds (the test build's own kinds) say every contact,
// trigger and joint message their game object hears; a dynamic box says
// once that it sleeps. The body goes with the script.
#include <cstdint>

#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace FirstRun
{
class TestPhysicsBody : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t kind = 0;
    // Half extents of the boxes.
    float halfX = 0.5f;
    float halfY = 0.5f;
    float halfZ = 0.5f;
    float mass = 1.0f;
    float breakForce = 5.0f;
    // A dynamic box's frozen axes (the rigid body's constraint bits).
    int32_t freeze = 0;
    // A floor with wellHalf above 0 holds, as its actor's first shape, a
    // trigger box of that half size at wellX, wellY, wellZ from its origin.
    float wellHalf = 0.0f;
    float wellX = 0.0f;
    float wellY = 0.0f;
    float wellZ = 0.0f;

    void Start();
    void Update();
    void OnDestroy();

    TRX_DECLARE_CLASS(TestPhysicsBody, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(kind, halfX, halfY, halfZ, mass, breakForce, freeze, wellHalf, wellX, wellY, wellZ)
    TRX_METHODS(Start, Update, OnDestroy)

private:
    void* m_Actor = nullptr;
    void* m_Body = nullptr;
    bool m_SaidAsleep = false;
};
} // namespace FirstRun
