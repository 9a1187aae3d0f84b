#pragma once
// The abstract collider component: the kit shape a concrete collider
// builds, the rigid body it is attached to, its enabled flag, the colliders
// it ignores, and what the physics module asks of every collider kind, with
// the size rules of the box and capsule kinds. The concrete box, sphere,
// capsule and mesh colliders are not part of this runtime.
#include <cstdint>
#include <vector>

#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/physics/PhysicsBody.h"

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

    // The class start-up: the handlers of "OnLayersChanged",
    // "ForceRecreateCollider" and "OnTransformChanged".
    static void InitializeClass();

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
    // Whether the collider's own game object hears trigger messages meant
    // for its body's game object when the two differ.
    virtual bool WantsTriggerMessages() const { return true; }
    // A capsule's new height; other kinds ignore it.
    virtual void SetCapsuleHeight(float height) { (void)height; }

    // The ignore set: colliders this one does not collide with, kept sorted.
    void IgnoreCollider(const Collider& other, bool ignore);
    bool IsIgnoring(const Collider& other) const;

    // The layer of the game object into both filter datas of the shape.
    void UpdateLayer();
    // Builds the kit shape again when the collider is active and enabled.
    void ForceRecreate();

    // Half extents of a box of the given size under the game object's lossy
    // world scale times f; a negative scale queues the warning that the box
    // is made positive. Each component is at least 2^-23.
    Vector3f GetBoxGlobalExtents(const Vector3f& size, const Vector3f& f);
    // A box's or capsule's centre (in the game object's space) in world
    // space; the centre itself without a Transform.
    Vector3f GetGlobalCenter(const Vector3f& centre);

    DeferredWarning& GetDeferredWarning() { return m_DeferredWarning; }

protected:
    friend struct ColliderMessageAccess;
    // A capsule kind's height change on its kit shape: the half height of
    // the new cylinder length, the radius kept, then the attached body's
    // mass distribution.
    void ApplyCapsuleShapeHeight(float radius, float height, int32_t direction);
    // The concrete kind builds its kit shape (and, given a body, attaches it).
    virtual void Create(Rigidbody* ignoreBody) { (void)ignoreBody; }
    // The game object's Transform changed by the mask.
    virtual void TransformChanged(int32_t changeMask) { (void)changeMask; }

private:
    physx::PxShape* m_Shape;
    Rigidbody* m_AttachedRigidbody;
    bool m_Enabled;
    std::vector<uint64_t> m_IgnoredColliders;
    DeferredWarning m_DeferredWarning;
};

// A capsule's world radius and cylinder length under the lossy scale times
// f, along direction (0 x, 1 y, 2 z); both at least 0.00001.
struct CapsuleExtents
{
    float radius;
    float length;
};
CapsuleExtents GetCapsuleGlobalExtents(float radius, float height, int32_t direction, const Vector3f& lossyScale, const Vector3f& f);
// A sphere's world diameter: twice its radius under the largest lossy scale
// component, so that it stays round under any scale.
float GetSphereGlobalSize(float radius, const Vector3f& lossyScale);
