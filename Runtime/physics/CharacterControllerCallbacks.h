#pragma once
// The two callback objects a character controller hands to the kit: the hit
// report collecting the hits of a move for "OnControllerColliderHit", and
// the filter deciding with the layer rules whether two controllers block
// each other. A controller's user data is its character-controller
// component; that component (moving, delivering the hits, clearing them) is
// not part of this runtime.
#include <vector>

#include "Platform/PhysicsKit/PxPhysicsKit.h"
#include "Runtime/core/math/Vector3.h"

namespace Norva
{
class Component;
}

struct ControllerHitRecord
{
    // The collider hit, or the other controller's component.
    Norva::Component* hit;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength;
};

class ControllerHitReport final : public physx::PxUserControllerHitReport
{
public:
    void onShapeHit(const physx::PxControllerShapeHit& hit) override;
    void onControllerHit(const physx::PxControllersHit& hit) override;
    void onObstacleHit(const physx::PxControllerObstacleHit& hit) override;
    ~ControllerHitReport() override = default;

    std::vector<ControllerHitRecord>& GetHits() { return m_Hits; }

private:
    void Record(const physx::PxControllerHit& hit, Norva::Component* hitComponent);
    std::vector<ControllerHitRecord> m_Hits;
};

class ControllerFilterCallback final : public physx::PxControllerFilterCallback
{
public:
    bool filter(const physx::PxController& a, const physx::PxController& b) override;
};

// The process-wide pair every controller uses.
ControllerHitReport& GetControllerHitReport();
ControllerFilterCallback& GetControllerFilterCallback();
