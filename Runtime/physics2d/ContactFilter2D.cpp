/*
 * Tells the solver whether two fixtures may form a contact, judging by their colliders, bodies and
 * effectors. Disabled colliders and pairs without a dynamic body are sorted out first, then an
 * effector's collider mask or the layer matrix decides, and last come the ignored pairs kept by
 * Physics2DManager. Nothing is stored here, so a changed rule reaches existing contacts only when
 * their fixtures are refiltered.
 */
#include "Runtime/physics2d/ContactFilter2D.h"

#include "Runtime/core/object/GameObject.h"
#include "Runtime/physics2d/Collider2D.h"
#include "Runtime/physics2d/Effector2D.h"
#include "Runtime/physics2d/Physics2DManager.h"
#include "Runtime/physics2d/Physics2DSettings.h"
#include "Runtime/physics2d/Rigidbody2D.h"
#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/physics2d/solver/b2Fixture.h"

namespace
{
bool AsksForFullKinematicContacts(const b2Body* body)
{
    if (body->GetType() != b2_kinematicBody)
        return false;
    const Rigidbody2D* owner = static_cast<const Rigidbody2D*>(body->GetUserData());
    return owner != nullptr && owner->GetUseFullKinematicContacts();
}

// An effector's area that uses its collider mask decides its own contacts.
bool UsesColliderMask(const Collider2D& collider)
{
    const Effector2D* effector = collider.GetEffector();
    return collider.GetUsedByEffector() && effector != nullptr && effector->GetUseColliderMask();
}

int LayerOf(const Collider2D& collider)
{
    const GameObject* gameObject = collider.GetGameObjectPtr();
    return gameObject != nullptr ? int(gameObject->GetLayer()) : 0;
}
}

bool ContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    Collider2D* colliderA = static_cast<Collider2D*>(fixtureA->GetUserData());
    Collider2D* colliderB = static_cast<Collider2D*>(fixtureB->GetUserData());
    // Fixtures that no collider owns keep the solver's own category rule.
    if (colliderA == nullptr || colliderB == nullptr)
        return b2ContactFilter::ShouldCollide(fixtureA, fixtureB);
    if (!colliderA->GetEnabled() || !colliderB->GetEnabled())
        return false;

    const b2Body* bodyA = fixtureA->GetBody();
    const b2Body* bodyB = fixtureB->GetBody();
    if (bodyA->GetType() != b2_dynamicBody && bodyB->GetType() != b2_dynamicBody)
    {
        // Between two bodies that are not dynamic, one sensor or one body asking for full contacts
        // is enough; a plain kinematic platform on a static floor is refused here.
        if (!AsksForFullKinematicContacts(bodyA) && !AsksForFullKinematicContacts(bodyB) && !fixtureA->IsSensor() && !fixtureB->IsSensor())
            return false;
    }

    // The mask replaces the layer matrix instead of adding to it: a pair that the matrix ignores
    // can still touch when the mask admits it.
    if (UsesColliderMask(*colliderA) || UsesColliderMask(*colliderB))
    {
        if (!Effector2D::CollidersMayTouch(*colliderA, *colliderB))
            return false;
    }
    else if (const Physics2DSettings* settings = GetPhysics2DSettings())
    {
        if (settings->GetIgnoreLayerCollision(LayerOf(*colliderA), LayerOf(*colliderB)))
            return false;
    }
    // Runs after both branches, so an ignored pair is refused whichever rule let it through.
    const Physics2DManager* manager = GetPhysics2DManager();
    return manager == nullptr || !manager->GetIgnoreCollision(colliderA, colliderB);
}
