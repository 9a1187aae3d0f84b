#pragma once
// A rectangle of the given size around the collider's offset, mapped into its
// body's space: rotation, scale and skew between the collider and the body
// make it any parallelogram.
#include "Runtime/physics2d/Collider2D.h"

class BoxCollider2D : public Collider2D
{
    NORVA_DECLARE_OBJECT(BoxCollider2D, Collider2D)
    NORVA_DECLARE_TRANSFER(BoxCollider2D)
public:
    BoxCollider2D(MemoryLabel label, ObjectCreationMode mode);
    ~BoxCollider2D() override;

    void Reset() override;
    void CheckConsistency() override;
    void CreateShapes(Rigidbody2D* excluded) override;
    // Fits the shape to the game object's renderer (or sprite) when added.
    void ResetForNewObject() override;
    void OnSetPolygon(const Polygon2D& polygon) override;

    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size);

private:
    Vector2f m_Size;
};
