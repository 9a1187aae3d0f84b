#pragma once
// Rigidbody2D puts its game object under the control of the 2D solver: it
// owns one solver body while the game object is active, keeps the body's
// settings in step with its stored fields, and pushes it with forces, torque,
// impulses and one-step moves. The manager writes the body's pose into the
// Transform after each fixed step and smooths it per frame.
#include <cstdint>

#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/physics2d/Physics2DLists.h"
#include "Runtime/physics2d/PhysicsMaterial2DReference.h"
#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class b2Joint;
class Collider2D;
class GameObject;
class Transform;

enum RigidbodyType2D : int32_t
{
    kRigidbodyDynamic = 0,
    kRigidbodyKinematic = 1,
    kRigidbodyStatic = 2
};

enum RigidbodyInterpolation2D : int32_t
{
    kInterpolateNone = 0,
    kInterpolateInterpolate = 1,
    kInterpolateExtrapolate = 2
};

enum RigidbodySleepMode2D : int32_t
{
    kSleepNeverSleep = 0,
    kSleepStartAwake = 1,
    kSleepStartAsleep = 2
};

enum RigidbodyConstraints2D : int32_t
{
    kFreezePositionX = 0x1,
    kFreezePositionY = 0x2,
    kFreezeRotation = 0x4
};

// 0 adds a force for the next step; any other value is an impulse.
enum ForceMode2D : int32_t
{
    kForceModeForce = 0,
    kForceModeImpulse = 1
};

struct RigidbodyPose2D
{
    Vector3f position;
    Quaternionf rotation;
};

class Rigidbody2D : public Norva::Component, public b2BodyOwner
{
    NORVA_DECLARE_OBJECT(Rigidbody2D, Norva::Component)
    NORVA_DECLARE_TRANSFER(Rigidbody2D)
public:
    Rigidbody2D(MemoryLabel label, ObjectCreationMode mode);
    ~Rigidbody2D() override;

    // Registers the handlers of "OnTransformChanged" and "OnLayersChanged".
    static void InitializeClass();

    void AwakeAfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int mode) override;

    // --- b2BodyOwner: the solver asks while it recomputes the mass ---
    float GetMass() const override { return m_Mass; }
    bool GetUseAutoMass() const override { return m_UseAutoMass; }
    void SetMassFromSolver(float mass) override { m_Mass = mass; }
    void UpdateConstraints() override { UpdateConstraints(false); }

    // --- body lifetime ---
    void CreateBody();
    void DestroyBody();
    // The world was destroyed under the body: forget it without touching it.
    void DetachFromWorld();
    b2Body* GetBody() const { return m_Body; }

    // --- settings ---
    int32_t GetBodyType() const { return m_BodyType; }
    void SetBodyType(int32_t type, bool force);
    bool GetSimulated() const { return m_Simulated; }
    bool GetUseFullKinematicContacts() const { return m_UseFullKinematicContacts; }
    void SetUseAutoMass(bool useAutoMass) { m_UseAutoMass = useAutoMass; }
    void SetMass(float mass);
    float GetLinearDrag() const { return m_LinearDrag; }
    float GetAngularDrag() const { return m_AngularDrag; }
    float GetGravityScale() const { return m_GravityScale; }
    void SetGravityScale(float scale);
    int32_t GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int32_t interpolation);
    int32_t GetSleepMode() const { return m_SleepingMode; }
    void SetSleepMode(int32_t mode);
    void SetSleeping(bool asleep);
    bool IsSleeping() const;
    int32_t GetCollisionDetection() const { return m_CollisionDetection; }
    int32_t GetConstraints() const { return m_Constraints; }
    void SetConstraints(int32_t constraints);
    void UpdateConstraints(bool onlyRemove);
    b2Joint* GetFreezeJointX() const { return m_FreezeJointX; }
    b2Joint* GetFreezeJointY() const { return m_FreezeJointY; }
    PPtr<PhysicsMaterial2D> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<PhysicsMaterial2D> material);
    // Each collider with fixtures on the body, once; answers how many were appended.
    size_t GetAttachedColliders(dynamic_array<Collider2D*>& colliders) const;
    // Refilters and wakes the attached colliders after a change of the body.
    void RefreshAttachedColliders();
    // Rebuilds every enabled collider of the game object.
    void RecreateColliders();
    // The body that governs a game object: its own or the nearest ancestor's,
    // active in the hierarchy and not the excluded one.
    static Rigidbody2D* FindRigidbody(GameObject& gameObject, const Rigidbody2D* excluded);

    // --- pushing the body ---
    Vector2f GetVelocity() const;
    void AddForce(const Vector2f& force, int mode);
    void AddRelativeForce(const Vector2f& force, int mode);
    void AddTorque(float torque, int mode);
    // An Animator's root motion: a simulated body that is not static moves
    // by it and answers true; any other leaves it to the Animator.
    bool TakeAnimatorMotion(const Vector3f& deltaPosition, const Quaternionf& rotation);
    void MovePosition(const Vector2f& target);
    void MoveRotation(float degrees);
    void FinishMove();
    bool IsMovePending() const { return m_MovePending; }

    // The body back at the origin, at rest (a non-finite pose).
    void ResetInvalidPose();

    // --- pose bookkeeping of the manager ---
    void OnTransformChanged(int mask);
    // Writes the solver pose into the Transform (after a fixed step).
    void WriteBackPose();
    void ResetPoses();
    void MarkPreviousPoseForStep();
    void WriteInterpolatedPose(float t, float elapsed);
    bool IsPreviousPoseValid() const { return m_PreviousPoseValid; }
    const RigidbodyPose2D& GetCurrentPose() const { return m_CurrentPose; }
    const RigidbodyPose2D& GetPreviousPose() const { return m_PreviousPose; }

    Physics2DListNode<Rigidbody2D>& GetDepthNode() { return m_DepthNode; }
    Physics2DListNode<Rigidbody2D>& GetInterpolationNode() { return m_InterpolationNode; }

private:
    Transform* GetTransformPtr() const;
    void FinishLinearMove();
    void FinishAngularMove();

    // Stored fields, in stored order.
    int32_t m_BodyType;
    bool m_Simulated;
    bool m_UseFullKinematicContacts;
    bool m_UseAutoMass;
    float m_Mass;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_GravityScale;
    PPtr<PhysicsMaterial2D> m_Material;
    int32_t m_Interpolate;
    int32_t m_SleepingMode;
    int32_t m_CollisionDetection;
    int32_t m_Constraints;

    b2Body* m_Body;
    b2Joint* m_FreezeJointX;
    b2Joint* m_FreezeJointY;
    Physics2DListNode<Rigidbody2D> m_DepthNode;
    Physics2DListNode<Rigidbody2D> m_InterpolationNode;
    RigidbodyPose2D m_PreviousPose;
    RigidbodyPose2D m_LastWrittenPose;
    RigidbodyPose2D m_CurrentPose;
    bool m_PreviousPoseValid;
    bool m_WritingTransform;
    bool m_MovePending;
    bool m_RotationMovePending;
    // A pose that went non-finite is reported once per body.
    bool m_ReportedInvalidPose = false;
    Vector2f m_SavedLinearVelocity;
    float m_SavedAngularVelocity;
};
