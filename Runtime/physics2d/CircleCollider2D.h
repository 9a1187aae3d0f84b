#pragma once
// A circle around the collider's offset; its radius grows with the larger of
// the collider's world scales in x and y.
#include "Runtime/physics2d/Collider2D.h"

class CircleCollider2D : public Collider2D
{
    NORVA_DECLARE_OBJECT(CircleCollider2D, Collider2D)
    NORVA_DECLARE_TRANSFER(CircleCollider2D)
public:
    CircleCollider2D(MemoryLabel label, ObjectCreationMode mode);
    ~CircleCollider2D() override;

    void Reset() override;
    void CheckConsistency() override;
    void CreateShapes(Rigidbody2D* excluded) override;
    // Fits the shape to the game object's renderer (or sprite) when added.
    void ResetForNewObject() override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);

private:
    float m_Radius;
};
