/*
 * Turns a size and an offset into a four-cornered polygon fixture. CreateShapes maps the corners
 * with the matrix from CalculateBodyTransform, checks the result and hands it to CreateFixtures,
 * both of the base class. Changing the size of an existing box goes through Recreate, which
 * destroys the old fixtures and comes back to CreateShapes. Loading and fitting to a renderer
 * write the fields directly.
 */
#include "Runtime/physics2d/BoxCollider2D.h"

#include <cmath>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Polygon2D.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/meshes/renderers/Renderer.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/physics2d/solver/b2PolygonShape.h"
#include "Runtime/physics2d/solver/b2Settings.h"
#include "Runtime/serialize/transfer/MathSerializeTraits.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/physics2d/StoredValueRepair2D.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(BoxCollider2D)
NORVA_IMPLEMENT_OBJECT_FACTORY(BoxCollider2D)

namespace
{
constexpr float kMinimumSide = 0.0001f;
// Compared with a squared distance: size changes of about 0.00001 or less count as none.
constexpr float kSameSizeSquared = 9.9999994e-11f;

// Applies the x and y rows of the matrix to a point at z = 0, which flattens any tilt out of the
// plane.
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
    Vector2f size(1.0f, 1.0f);
    // One component that is not finite discards both and gives 1 by 1. Finite sizes are raised per
    // axis, so (-2, 3) becomes (0.0001, 3).
    if (std::isfinite(m_Size.x) && std::isfinite(m_Size.y))
        size = Vector2f(std::fmax(m_Size.x, kMinimumSide), std::fmax(m_Size.y, kMinimumSide));
    // Written as a negated equality because NaN differs from itself, so a NaN size is reported
    // too.
    if (!(size.x == m_Size.x && size.y == m_Size.y))
        ReportStoredRepair2D(*this, "size",
                             Format("of (%g, %g) is out of range; (%g, %g) is used instead", double(m_Size.x), double(m_Size.y), double(size.x), double(size.y)).c_str());
    m_Size = size;
}

void BoxCollider2D::ResetForNewObject()
{
    Super::ResetForNewObject();
    AABB bounds;
    if (GameObject* gameObject = GetGameObjectPtr(); gameObject != nullptr && GetRendererLocalAABB(*gameObject, bounds))
    {
        // Extents are half sizes, hence the doubling. The fields are set directly, without
        // rebuilding fixtures here.
        m_Size = Vector2f(2.0f * bounds.m_Extent.x, 2.0f * bounds.m_Extent.y);
        m_Offset = Vector2f(bounds.m_Center.x, bounds.m_Center.y);
    }
}

void BoxCollider2D::OnSetPolygon(const Polygon2D& polygon)
{
    // A polygon without points leaves the box as it is.
    bool any = false;
    // Collects the bounds of the points of all paths; the first point seeds both corners so that
    // the zeros never take part.
    Vector2f low(0.0f, 0.0f);
    Vector2f high(0.0f, 0.0f);
    for (size_t p = 0; p < polygon.GetPathCount(); ++p)
    {
        for (const Vector2f& point : polygon.GetPath(p))
        {
            if (!any)
                low = high = point;
            low = Vector2f(std::fmin(low.x, point.x), std::fmin(low.y, point.y));
            high = Vector2f(std::fmax(high.x, point.x), std::fmax(high.y, point.y));
            any = true;
        }
    }
    if (!any)
        return;
    // Points spanning (0, 0) to (4, 2) give offset (2, 1) and size (4, 2). Each setter rebuilds
    // the fixtures if its value really changed.
    SetOffset(Vector2f((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f));
    SetSize(Vector2f(high.x - low.x, high.y - low.y));
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    const float dx = size.x - m_Size.x;
    const float dy = size.y - m_Size.y;
    // The negated comparison also returns for a NaN component, so such a size never reaches
    // m_Size.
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
    // Anticlockwise from the lower left before mapping. A mirroring scale reverses the order,
    // which the check below tolerates since it finds the hull itself.
    const b2Vec2 corners[4] = {
        ToBody(matrix, m_Offset.x - halfWidth, m_Offset.y - halfHeight),
        ToBody(matrix, m_Offset.x + halfWidth, m_Offset.y - halfHeight),
        ToBody(matrix, m_Offset.x + halfWidth, m_Offset.y + halfHeight),
        ToBody(matrix, m_Offset.x - halfWidth, m_Offset.y + halfHeight),
    };
    // A box flattened by a zero scale gets no fixture. The same goes for a side under 0.0025 in
    // body space, whose corners are merged by the check.
    if (!IsValidPolygonShape(corners, 4))
        return;
    b2PolygonShape shape;
    shape.m_radius = GetBox2DTuning().polygonRadius;
    shape.Set(corners, 4);
    b2FixtureDef definition;
    InitFixtureDefinition(definition);
    // The definition only points at the local shape, so the fixtures must be made before this
    // function returns.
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
