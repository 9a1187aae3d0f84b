#include "Runtime/physics2d/BoxCollider2D.h"

#include <cmath>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/physics2d/solver/b2PolygonShape.h"
#include "Runtime/physics2d/solver/b2Settings.h"
#include "Runtime/serialize/transfer/MathSerializeTraits.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(BoxCollider2D)
NORVA_IMPLEMENT_OBJECT_FACTORY(BoxCollider2D)

namespace
{
constexpr float kMinimumSide = 0.0001f;
constexpr float kSameSizeSquared = 9.9999994e-11f;

b2Vec2 ToBody(const Matrix4x4f& m, float x, float y)
{
    return b2Vec2(m(0, 0) * x + m(0, 1) * y + m(0, 3), m(1, 0) * x + m(1, 1) * y + m(1, 3));
}
}

BoxCollider2D::BoxCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode), m_Size(1.0f, 1.0f)
{
}

BoxCollider2D::~BoxCollider2D() = default;

void BoxCollider2D::Reset()
{
    Super::Reset();
    m_Size = Vector2f(1.0f, 1.0f);
}

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    if (std::isfinite(m_Size.x) && std::isfinite(m_Size.y))
        m_Size = Vector2f(std::fmax(m_Size.x, kMinimumSide), std::fmax(m_Size.y, kMinimumSide));
    else
        m_Size = Vector2f(1.0f, 1.0f);
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    const float dx = size.x - m_Size.x;
    const float dy = size.y - m_Size.y;
    if (!(dx * dx + dy * dy > kSameSizeSquared))
        return;
    m_Size = Vector2f(std::fmax(size.x, kMinimumSide), std::fmax(size.y, kMinimumSide));
    Recreate(true, nullptr);
}

void BoxCollider2D::CreateShapes(Rigidbody2D* excluded)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    Matrix4x4f matrix;
    b2Body* body = CalculateBodyTransform(excluded, matrix);
    const float halfWidth = m_Size.x * 0.5f;
    const float halfHeight = m_Size.y * 0.5f;
    const b2Vec2 corners[4] = {
        ToBody(matrix, m_Offset.x - halfWidth, m_Offset.y - halfHeight),
        ToBody(matrix, m_Offset.x + halfWidth, m_Offset.y - halfHeight),
        ToBody(matrix, m_Offset.x + halfWidth, m_Offset.y + halfHeight),
        ToBody(matrix, m_Offset.x - halfWidth, m_Offset.y + halfHeight),
    };
    if (!IsValidPolygonShape(corners, 4))
        return;
    b2PolygonShape shape;
    shape.m_radius = GetBox2DTuning().polygonRadius;
    shape.Set(corners, 4);
    b2FixtureDef definition;
    InitFixtureDefinition(definition);
    definition.shape = &shape;
    CreateFixtures(definition, matrix, body);
}

template<class TransferFunction>
void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_Size, "m_Size");
        TransferOldCenter(transfer);
    }
}

NORVA_IMPLEMENT_TRANSFER(BoxCollider2D)
