/*
 * Turns a radius and an offset into a single circle fixture. CreateShapes maps the centre with the
 * matrix from CalculateBodyTransform but scales the radius separately, because a circle shape
 * cannot hold uneven scale or skew. ClampRadius bounds the radius both when it is set and again
 * after scaling, so the solver gets one between the minimum and kLargestValue2D.
 */
#include "Runtime/physics2d/CircleCollider2D.h"

#include <cmath>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/meshes/renderers/Renderer.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/physics2d/solver/b2CircleShape.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/serialize/transfer/MathSerializeTraits.h"
#include "Runtime/physics2d/StoredValueRepair2D.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(CircleCollider2D)
NORVA_IMPLEMENT_OBJECT_FACTORY(CircleCollider2D)

namespace
{
constexpr float kMinimumRadius = 0.0001f;
// Radius changes up to this size do not cause a rebuild.
constexpr float kSameRadius = 0.000001f;

// A radius that is not a number takes the minimum with the small ones.
float ClampRadius(float radius)
{
    if (!(radius >= kMinimumRadius))
        return kMinimumRadius;
    return radius > kLargestValue2D ? kLargestValue2D : radius;
}
}

CircleCollider2D::CircleCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode), m_Radius(0.5f)
{
}

CircleCollider2D::~CircleCollider2D() = default;

void CircleCollider2D::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
}

void CircleCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Radius = RepairStoredFloat2D(*this, "radius", m_Radius, kMinimumRadius, kLargestValue2D, 0.5f);
}

void CircleCollider2D::ResetForNewObject()
{
    Super::ResetForNewObject();
    AABB bounds;
    if (GameObject* gameObject = GetGameObjectPtr(); gameObject != nullptr && GetRendererLocalAABB(*gameObject, bounds))
    {
        // The larger half extent is used, so a renderer with extents 2 by 1 gets radius 2 and is
        // covered along its longer side.
        m_Radius = ClampRadius(std::fmax(bounds.m_Extent.x, bounds.m_Extent.y));
        m_Offset = Vector2f(bounds.m_Center.x, bounds.m_Center.y);
    }
}

void CircleCollider2D::SetRadius(float radius)
{
    // A NaN radius fails this comparison, goes on to ClampRadius and is stored as the minimum.
    if (std::fabs(radius - m_Radius) <= kSameRadius)
        return;
    m_Radius = ClampRadius(radius);
    // Without fixtures the value is only stored; the next CreateShapes picks it up.
    if (!GetFixtures().empty())
        Recreate(true, nullptr);
}

void CircleCollider2D::CreateShapes(Rigidbody2D* excluded)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    Matrix4x4f matrix;
    b2Body* body = CalculateBodyTransform(excluded, matrix);
    const Vector3f scale = gameObject->GetTransform()->GetWorldScaleLossy();
    b2CircleShape shape;
    // Only the centre goes through the matrix, with z taken as 0.
    shape.m_p = b2Vec2(matrix(0, 0) * m_Offset.x + matrix(0, 1) * m_Offset.y + matrix(0, 3),
                       matrix(1, 0) * m_Offset.x + matrix(1, 1) * m_Offset.y + matrix(1, 3));
    // A centre out of float range would poison the broad phase.
    if (!std::isfinite(shape.m_p.x) || !std::isfinite(shape.m_p.y))
        return;
    // Signs are dropped so that mirroring does not matter: radius 0.5 with scale (2, -3) gives
    // 1.5. A zero scale gives the minimum radius and not a missing fixture.
    shape.m_radius = ClampRadius(std::fmax(m_Radius * std::fmax(std::fabs(scale.x), std::fabs(scale.y)), kMinimumRadius));
    b2FixtureDef definition;
    InitFixtureDefinition(definition);
    definition.shape = &shape;
    CreateFixtures(definition, matrix, body);
}

template<class TransferFunction>
void CircleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_Radius, "m_Radius");
        TransferOldCenter(transfer);
    }
}

NORVA_IMPLEMENT_TRANSFER(CircleCollider2D)
