#pragma once
// Collider2D gives a game object a shape in the 2D world. It owns the solver
// fixtures carrying that shape, puts them on the body of the nearest active
// Rigidbody2D at or above its game object (else on the world's static ground
// body), expresses the shape in that body's space and rebuilds the fixtures
// whenever anything they were built from changes. Friction, bounciness and
// filtering are the only values it edits in place. The concrete classes only
// build their shapes.
#include <cmath>
#include <cstdint>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/object/Behaviour.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/physics2d/solver/b2Math.h"
#include "Runtime/physics2d/PhysicsMaterial2DReference.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class b2Body;
class b2Fixture;
class b2Shape;
class Effector2D;
class Polygon2D;
class Rigidbody2D;
struct b2FixtureDef;

class Collider2D : public Behaviour
{
    NORVA_DECLARE_ABSTRACT_OBJECT(Collider2D, Behaviour)
    NORVA_DECLARE_TRANSFER(Collider2D)
public:
    Collider2D(MemoryLabel label, ObjectCreationMode mode);
    ~Collider2D() override;

    // Registers the handlers of the transform, layer, component and polygon messages.
    static void InitializeClass();

    void AwakeAfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Builds the solver shapes in body space and hands them to CreateFixtures.
    virtual void CreateShapes(Rigidbody2D* excluded) = 0;
    // A polygon was handed to the game object; the shapes that can follow it do.
    virtual void OnSetPolygon(const Polygon2D&) {}

    // Rebuilds the fixtures now; the excluded body is one going away.
    void Recreate(bool recreating, Rigidbody2D* excluded);
    void DestroyFixtures(bool recreating);
    // One fixture from the definition, or one per shape of the list.
    void CreateFixtures(const b2FixtureDef& definition, const Matrix4x4f& bodyMatrix, b2Body* body, const b2Shape* const* shapes = nullptr,
                        size_t shapeCount = 0);
    // The body the fixtures belong on and the matrix from collider space to it.
    b2Body* CalculateBodyTransform(Rigidbody2D* excluded, Matrix4x4f& matrix) const;
    Rigidbody2D* GetAttachedRigidbody(bool search) const;
    void GetMaterialProperties(float& friction, float& bounciness) const;
    void RefreshMaterial();
    void WakeTouchingBodies();
    bool OverlapPoint(const Vector2f& point) const;

    float GetDensity() const { return m_Density; }
    void SetDensity(float density) { m_Density = density; }
    PPtr<PhysicsMaterial2D> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<PhysicsMaterial2D> material) { m_Material = material; }
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool isTrigger);
    bool GetUsedByEffector() const { return m_UsedByEffector; }
    // Marks the collider as its effector's area; its pairs are filtered again.
    void SetUsedByEffector(bool used);
    const Vector2f& GetOffset() const { return m_Offset; }
    void SetOffset(const Vector2f& offset);

    const dynamic_array<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    const Matrix4x4f& GetBodyMatrix() const { return m_BodyMatrix; }
    // The world went away under the fixtures: forget them without touching them.
    void DetachFromWorld();

    // The effector on the same game object, or null (also once it is gone:
    // it is held by its ID, so its destruction needs no walk of its siblings).
    Effector2D* GetEffector() const;
    void SetEffector(Effector2D* effector);

    // --- message handlers ---
    void OnTransformChanged(int flags);
    void OnLayersChanged();
    void OnDidAddComponent(Norva::Component* component);
    void OnDidRemoveComponent(Norva::Component* component);

protected:
    // The fixture definition every shape starts from: the solver's stock
    // values, which CreateFixtures overwrites except for the filter.
    static void InitFixtureDefinition(b2FixtureDef& definition);

    // Data of version 1 or older stored the offset as "m_Center"; a value
    // that is not finite leaves the collider at its body's origin.
    template<class TransferFunction>
    void TransferOldCenter(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::kIsConverting)
        {
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                Vector2f center(0.0f, 0.0f);
                transfer.Transfer(center, "m_Center");
                if (transfer.LastFieldWasRead())
                    m_Offset = std::isfinite(center.x) && std::isfinite(center.y) ? center : Vector2f(0.0f, 0.0f);
            }
        }
    }

    float m_Density;
    PPtr<PhysicsMaterial2D> m_Material;
    bool m_IsTrigger;
    bool m_UsedByEffector;
    Vector2f m_Offset;

private:
    Vector3f CurrentBodyScale() const;

    dynamic_array<b2Fixture*> m_Fixtures;
    Matrix4x4f m_BodyMatrix;
    Vector3f m_BodyScale;
    InstanceID m_EffectorID;
};

// Tests of a shape's corners against what the solver's polygon can build:
// 3 to 8 points that keep at least 3 after welding, a hull within 8 steps,
// no edge of zero length and a finite area above epsilon.
bool IsValidPolygonShape(const b2Vec2* points, int count);
