#pragma once
// The abstract collider component: the kit shape a concrete collider
// builds, the rigid body it is attached to, its enabled flag, and what the
// physics module asks of every collider kind. The concrete box, sphere,
// capsule and mesh colliders are not part of this runtime.
#include <cstdint>

#include "Runtime/core/object/Component.h"

struct ColliderShapeDescription;
class Rigidbody;

namespace physx
{
class PxShape;
}

class Collider : public Norva::Component
{
    NORVA_DECLARE_ABSTRACT_OBJECT(Collider, Norva::Component)
public:
    Collider(MemoryLabel label, ObjectCreationMode mode);
    ~Collider() override;

    bool HasEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override { m_Enabled = enabled; }

    // Null while the collider has no shape in the kit.
    physx::PxShape* GetShape() const { return m_Shape; }
    void SetShape(physx::PxShape* shape) { m_Shape = shape; }
    Rigidbody* GetAttachedRigidbody() const { return m_AttachedRigidbody; }
    void SetAttachedRigidbody(Rigidbody* body) { m_AttachedRigidbody = body; }

    // The collider's shape in world space; false when the kind has none the
    // module knows (or a mesh collider has no mesh).
    virtual bool GetWorldShape(ColliderShapeDescription& out);
    // The instance ID of a mesh collider's mesh; 0 for other kinds.
    virtual int32_t GetMeshInstanceID() const { return 0; }
    // Whether this collider was told to ignore the other one.
    virtual bool IgnoresCollider(const Collider& other) const;

private:
    physx::PxShape* m_Shape;
    Rigidbody* m_AttachedRigidbody;
    bool m_Enabled;
};
