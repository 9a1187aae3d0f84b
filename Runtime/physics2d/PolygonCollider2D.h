#pragma once
// Any number of closed paths, possibly concave and with holes (combined by
// the odd rule), split into convex solver polygons that all live on the
// collider's body.
#include <string>

#include "Runtime/core/math/Polygon2D.h"
#include "Runtime/physics2d/Collider2D.h"

class b2PolygonShape;

class PolygonCollider2D : public Collider2D
{
    NORVA_DECLARE_OBJECT(PolygonCollider2D, Collider2D)
    NORVA_DECLARE_TRANSFER(PolygonCollider2D)
public:
    PolygonCollider2D(MemoryLabel label, ObjectCreationMode mode);
    ~PolygonCollider2D() override;

    // Registers the old name of the paths field.
    static void InitializeClass();
    // Drops the field renames the initialise step registered.
    static void CleanupClass();

    void Reset() override;
    void CheckConsistency() override;
    void CreateShapes(Rigidbody2D* excluded) override;
    // Fits the shape to the game object's renderer (or sprite) when added.
    void ResetForNewObject() override;
    void OnSetPolygon(const Polygon2D& polygon) override;

    const Polygon2D& GetPolygon() const { return m_Points; }
    // The paths changed: repaired and rebuilt.
    Polygon2D& GetPolygonForEdit() { return m_Points; }
    void RefreshPaths();

    // The convex pieces of the paths in the space the matrix maps them into.
    bool DecomposePaths(const Matrix4x4f& matrix, dynamic_array<b2PolygonShape>& shapes) const;

private:
    void ReportRefusal(const std::string& reason) const;

    Polygon2D m_Points;
    mutable bool m_ReportedRefusal = false;
};
