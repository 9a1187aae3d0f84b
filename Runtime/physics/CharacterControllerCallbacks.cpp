/*
 * Answers the kit's two questions about character controllers: what a move has hit, and whether
 * two controllers may block each other. Shape and controller hits are both reduced to a component
 * pointer and pass through Record, which appends to a list that stays until the user of GetHits
 * empties it. The filter consults the layer matrix first, then the filter data of each
 * controller's first shape.
 */
#include "Runtime/physics/CharacterControllerCallbacks.h"

#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/physics/PhysicsConversions.h"
#include "Runtime/physics/PhysicsManager.h"

namespace
{
GameObject* GameObjectOfController(const physx::PxController& controller)
{
    // The cast is unchecked, so the user data must have been stored as a Norva::Component pointer;
    // null is allowed.
    const auto* component = static_cast<const Norva::Component*>(controller.getUserData());
    return component != nullptr ? component->GetGameObjectPtr() : nullptr;
}
} // namespace

ControllerHitReport& GetControllerHitReport()
{
    static ControllerHitReport s_Report;
    return s_Report;
}

ControllerFilterCallback& GetControllerFilterCallback()
{
    static ControllerFilterCallback s_Filter;
    return s_Filter;
}

void ControllerHitReport::Record(const physx::PxControllerHit& hit, Norva::Component* hitComponent)
{
    if (hit.controller == nullptr)
        return;
    GameObject* mover = GameObjectOfController(*hit.controller);
    // Hits are kept only when the moving object has a handler for the message, so the list doesn't
    // grow for controllers that don't listen.
    if (mover == nullptr || !mover->WillHandleMessage(Messages::kOnControllerColliderHit))
        return;
    const Vector3f point(float(hit.worldPos.x), float(hit.worldPos.y), float(hit.worldPos.z));
    m_Hits.push_back(ControllerHitRecord{hitComponent, point, FromKit(hit.worldNormal), FromKit(hit.dir), hit.length});
}

void ControllerHitReport::onShapeHit(const physx::PxControllerShapeHit& hit)
{
    Record(hit, hit.shape != nullptr ? static_cast<Norva::Component*>(hit.shape->userData) : nullptr);
}

void ControllerHitReport::onControllerHit(const physx::PxControllersHit& hit)
{
    Record(hit, hit.other != nullptr ? static_cast<Norva::Component*>(hit.other->getUserData()) : nullptr);
}

// Obstacles produce no record.
void ControllerHitReport::onObstacleHit(const physx::PxControllerObstacleHit&) {}

bool ControllerFilterCallback::filter(const physx::PxController& a, const physx::PxController& b)
{
    PhysicsManager* manager = GetPhysicsManager();
    const GameObject* objectA = GameObjectOfController(a);
    const GameObject* objectB = GameObjectOfController(b);
    if (manager != nullptr && objectA != nullptr && objectB != nullptr)
    {
        const uint32_t layerA = objectA->GetLayer();
        const uint32_t layerB = objectB->GetLayer();
        const auto& matrix = manager->GetLayerCollisionMatrix();
        // The size tests keep the row lookup and the shift in range. For layers 8 and 3, bit 3 of
        // row 8 must be set, or the pair passes through each other.
        if (layerA < matrix.size() && layerB < 32 && (matrix[layerA] & (1u << layerB)) == 0)
            return false;
    }
    const physx::PxShape* shapeA = a.getActor() != nullptr ? a.getActor()->getShape(0) : nullptr;
    const physx::PxShape* shapeB = b.getActor() != nullptr ? b.getActor()->getShape(0) : nullptr;
    // With nothing left to compare, the controllers block each other.
    if (manager == nullptr || shapeA == nullptr || shapeB == nullptr)
        return true;
    const physx::PxFilterData dataA = shapeA->getQueryFilterData();
    const physx::PxFilterData dataB = shapeB->getQueryFilterData();
    // The low byte of word0 is the layer, as Collider::UpdateLayer writes it.
    return !(manager->AreLayersIgnored(int(dataA.word0 & 0xFFu), int(dataB.word0 & 0xFFu)) || manager->AreCollidersIgnored(dataA, dataB));
}
