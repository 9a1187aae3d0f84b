/*
 * Keeps a set of closed paths and turns them into convex solver polygons for the collider's body.
 * Paths arrive from stored data, from a sprite or renderer when the component is added, or through
 * OnSetPolygon. CreateShapes obtains the body and matrix, DecomposePaths moves the points into
 * that space, drops unusable paths and has the rest split into convex pieces, and the surviving
 * pieces become fixtures. Refusals on the way are logged through ReportRefusal, whose flag
 * RefreshPaths clears before it rebuilds.
 */
#include "Runtime/physics2d/PolygonCollider2D.h"

#include <cmath>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/AABB.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/meshes/renderers/Renderer.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/sprites/SpriteRenderer.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/physics2d/PolygonDecomposition2D.h"
#include "Runtime/physics2d/StoredValueRepair2D.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/physics2d/solver/b2PolygonShape.h"
#include "Runtime/physics2d/solver/b2Settings.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"
#include "Runtime/serialize/transfer/MathSerializeTraits.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(PolygonCollider2D)
NORVA_IMPLEMENT_OBJECT_FACTORY(PolygonCollider2D)

namespace
{
// The stored form of the paths: "m_Paths", a vector of point vectors.
struct StoredPaths
{
    // A plain copy of the paths that exists just during a transfer. The wrapper adds a level to
    // the stored layout: the field m_Points holds a Polygon2D, which holds m_Paths.
    dynamic_array<dynamic_array<Vector2f>> paths{kMemDynamicArray};
};
}

template<>
struct SerializeTraits<StoredPaths>
{
    static constexpr TransferShape kShape = TransferShape::kComposite;
    static const char* GetTypeString() { return "Polygon2D"; }
    template<class TransferFunction>
    static void Transfer(StoredPaths& value, TransferFunction& transfer)
    {
        transfer.Transfer(value.paths, "m_Paths");
    }
};

PolygonCollider2D::PolygonCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode)
{
}

PolygonCollider2D::~PolygonCollider2D() = default;

void PolygonCollider2D::InitializeClass()
{
    // Data that still names the field m_Poly is read into m_Points.
    RegisterFieldRename("PolygonCollider2D", "m_Poly", "m_Points");
}

void PolygonCollider2D::CleanupClass()
{
    UnregisterFieldRenames("PolygonCollider2D");
}

void PolygonCollider2D::Reset()
{
    Super::Reset();
    m_Points.Clear();
}

void PolygonCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Sanitize returns how many points it replaced, so nothing is reported when the count is zero.
    if (const size_t replaced = m_Points.Sanitize())
        ReportStoredRepair2D(*this, "paths", Format("held %zu points that are not finite; they become (0, 0)", replaced).c_str());
}

// The reason continues a sentence that starts with the collider's name, so it is worded like
// "paths hold 5 points". The method is const, with a mutable flag, because the const
// DecomposePaths calls it.
void PolygonCollider2D::ReportRefusal(const std::string& reason) const
{
    // Each rebuild meets the same paths again: one line per collider until
    // its paths change.
    if (m_ReportedRefusal)
        return;
    m_ReportedRefusal = true;
    WarningStringObject(Format("PolygonCollider2D '%s' %s.", GetName(), reason.c_str()), GetInstanceID());
}

void PolygonCollider2D::ResetForNewObject()
{
    Super::ResetForNewObject();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    if (const SpriteRenderer* renderer = gameObject->QueryComponent<SpriteRenderer>())
    {
        // The sprite's outline comes first. If there is no sprite, or it yields no path, control
        // falls through to the renderer's bounds.
        if (Sprite* sprite = renderer->GetSprite())
        {
            GeneratePolygonFromSprite(m_Points, sprite, 200, 1, Vector2f(0.0f, 0.0f), 0.25f);
            if (m_Points.GetPathCount() > 0)
                return;
        }
    }
    AABB bounds;
    if (GetRendererLocalAABB(*gameObject, bounds))
    {
        // The larger half-extent becomes the radius in both directions: extents of 2 and 0.5 give
        // a radius of 2. Empty bounds would collapse the pentagon to a point, so they use 1.
        const float extent = std::fmax(bounds.m_Extent.x, bounds.m_Extent.y);
        const float radius = extent > 0.0f ? extent : 1.0f;
        m_Points.MakeRegular(5, Vector2f(radius, radius), Vector2f(bounds.m_Center.x, bounds.m_Center.y));
    }
    else
        m_Points.MakeRegular(5, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

void PolygonCollider2D::OnSetPolygon(const Polygon2D& polygon)
{
    // An empty polygon changes nothing. Otherwise its first path replaces this collider's first
    // path, and further paths of the argument are not read.
    if (polygon.GetPathCount() == 0)
        return;
    m_Points.SetPath(0, polygon.GetPath(0));
    RefreshPaths();
}

void PolygonCollider2D::RefreshPaths()
{
    // Cleared before the rebuild, so a refusal of the new paths is logged even if the previous
    // ones were already reported.
    m_ReportedRefusal = false;
    m_Points.Sanitize();
    Recreate(true, nullptr);
}

bool PolygonCollider2D::DecomposePaths(const Matrix4x4f& matrix, dynamic_array<b2PolygonShape>& shapes) const
{
    dynamic_array<b2Vec2> points(kMemTempAlloc);
    dynamic_array<size_t> counts(kMemTempAlloc);
    size_t total = 0;
    for (size_t p = 0; p < m_Points.GetPathCount(); ++p)
        total += m_Points.GetPath(p).size();
    // The tessellator's work grows with the points: beyond the limit the
    // paths are refused before anything is copied.
    if (total > kMaxColliderPoints)
    {
        ReportRefusal(Format("paths hold %zu points; at most %zu are taken", total, kMaxColliderPoints));
        return false;
    }
    for (size_t p = 0; p < m_Points.GetPathCount(); ++p)
    {
        const Polygon2D::Path& path = m_Points.GetPath(p);
        if (path.size() < 3)
            continue;
        // Remembers where this path begins in the shared point list, so a path that turns out
        // unusable can be cut off again without disturbing the earlier ones.
        const size_t start = points.size();
        bool valid = true;
        for (const Vector2f& point : path)
        {
            // The offset is applied in the collider's own space, before the matrix, so it is
            // rotated and scaled along with the points.
            const float x = point.x + m_Offset.x;
            const float y = point.y + m_Offset.y;
            const float qx = matrix(0, 0) * x + matrix(0, 1) * y + matrix(0, 3);
            const float qy = matrix(1, 0) * x + matrix(1, 1) * y + matrix(1, 3);
            const float qz = matrix(2, 0) * x + matrix(2, 1) * y + matrix(2, 3);
            // One point that is not finite or lies too far out discards its whole path. The depth
            // takes part in this test but is dropped afterwards, as the solver is flat.
            if (!std::isfinite(qx) || !std::isfinite(qy) || !std::isfinite(qz) || !(qx * qx + qy * qy + qz * qz <= kFarthestSquared))
            {
                valid = false;
                break;
            }
            const b2Vec2 q(qx, qy);
            // Compares with the last kept point of the same path. The size test stops the first
            // point of a path from being welded to the end of the one before.
            if (points.size() > start && b2DistanceSquared(q, points.back()) <= kPolygonWeldSquared)
                continue;
            points.push_back(q);
        }
        // Welding can shrink a path below three points, so the length is tested again here
        // although short paths were skipped above.
        if (!valid || points.size() - start < 3)
        {
            points.resize_uninitialized(start);
            continue;
        }
        counts.push_back(points.size() - start);
    }
    if (counts.empty())
        return false;

    ConvexPieces2D pieces;
    std::string refusal;
    // A group of outlines beyond the decomposition's limits is left out and
    // said once; the others are kept.
    const bool decomposed = DecomposeContours(points.data(), counts.data(), counts.size(), pieces, refusal);
    // Checked apart from the result: a refusal can be set while pieces of other groups are still
    // returned.
    if (!refusal.empty())
        ReportRefusal(refusal);
    if (!decomposed)
        return false;
    for (size_t piece = 0; piece < pieces.GetPieceCount(); ++piece)
    {
        b2Vec2 gathered[8];
        int count = 0;
        for (int k = 0; k < 8; ++k)
        {
            // A piece takes eight slots, with -1 in the unused ones, so the array of eight cannot
            // overflow.
            const int index = pieces.pieces[piece * 8 + size_t(k)];
            if (index < 0)
                continue;
            const b2Vec2& v = pieces.vertices[size_t(index)];
            // Welded a second time, since the decomposition can add vertices where edges cross,
            // and these may fall very close to existing ones.
            if (count > 0 && b2DistanceSquared(v, gathered[count - 1]) <= kPolygonWeldSquared)
                continue;
            gathered[count++] = v;
        }
        // Slivers the solver could not take are left out one by one. The result is false when no
        // shape remains.
        if (count < 3 || !IsValidPolygonShape(gathered, count))
            continue;
        b2PolygonShape shape;
        shape.m_radius = GetBox2DTuning().polygonRadius;
        shape.Set(gathered, count);
        shapes.push_back(shape);
    }
    return !shapes.empty();
}

void PolygonCollider2D::CreateShapes(Rigidbody2D* excluded)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    if (m_Points.GetPathCount() == 0 || m_Points.GetPath(0).size() < 3)
        return;
    Matrix4x4f matrix;
    b2Body* body = CalculateBodyTransform(excluded, matrix);
    dynamic_array<b2PolygonShape> shapes(kMemTempAlloc);
    if (!DecomposePaths(matrix, shapes))
        return;
    // The pointers are taken once the shape list is complete. Collected while it was still
    // growing, they could dangle after a reallocation.
    dynamic_array<const b2Shape*> list(kMemTempAlloc);
    for (const b2PolygonShape& shape : shapes)
        list.push_back(&shape);
    b2FixtureDef definition;
    InitFixtureDefinition(definition);
    CreateFixtures(definition, matrix, body, list.data(), list.size());
}

template<class TransferFunction>
void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    if constexpr (!TransferFunction::kIsRemap)
    {
        StoredPaths stored;
        // Reading sets the path count first and then fills path by path, so paths held before the
        // read do not linger. Writing copies the paths into the stored form instead.
        if constexpr (TransferFunction::kIsReading)
        {
            transfer.Transfer(stored, "m_Points");
            m_Points.SetPathCount(int(stored.paths.size()));
            for (size_t p = 0; p < stored.paths.size(); ++p)
                m_Points.SetPath(int(p), stored.paths[p]);
        }
        else
        {
            for (size_t p = 0; p < m_Points.GetPathCount(); ++p)
                stored.paths.push_back(m_Points.GetPath(p));
            transfer.Transfer(stored, "m_Points");
        }
    }
}

NORVA_IMPLEMENT_TRANSFER(PolygonCollider2D)
