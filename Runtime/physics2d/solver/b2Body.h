#pragma once
// A rigid body of the 2D world. The engine makes one static ground body per
// world and one body per Rigidbody2D; the Rigidbody2D owns the mass a mass
// reset settles on, through the owner interface below.
#include <cstdint>

#include "Runtime/physics2d/solver/b2Math.h"

class b2Body;
class b2Contact;
class b2Fixture;
class b2Joint;
class b2World;
struct b2FixtureDef;

enum b2BodyType : int32_t
{
    b2_staticBody = 0,
    b2_kinematicBody = 1,
    b2_dynamicBody = 2
};

// What a mass reset asks of the component that owns a dynamic body.
class b2BodyOwner
{
public:
    virtual float GetMass() const = 0;
    virtual bool GetUseAutoMass() const = 0;
    // The automatic mass, clamped, handed back to the component.
    virtual void SetMassFromSolver(float mass) = 0;
    // The centre of mass moved: constraints anchored at it are rebuilt. May
    // call SetFixedRotation.
    virtual void UpdateConstraints() = 0;

protected:
    ~b2BodyOwner() = default;
};

struct b2BodyDef
{
    b2BodyType type = b2_staticBody;
    b2Vec2 position;
    float angle = 0.0f;
    b2Vec2 linearVelocity;
    float angularVelocity = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool allowSleep = true;
    bool awake = true;
    bool fixedRotation = false;
    bool bullet = false;
    bool active = true;
    b2BodyOwner* userData = nullptr;
    float gravityScale = 1.0f;
};

// Each contact and joint links itself into both bodies' lists through one
// edge per body.
struct b2ContactEdge
{
    b2Body* other = nullptr;
    b2Contact* contact = nullptr;
    b2ContactEdge* prev = nullptr;
    b2ContactEdge* next = nullptr;
};

struct b2JointEdge
{
    b2Body* other = nullptr;
    b2Joint* joint = nullptr;
    b2JointEdge* prev = nullptr;
    b2JointEdge* next = nullptr;
};

class b2Body
{
public:
    enum Flags : uint16_t
    {
        e_islandFlag = 0x0001,
        e_awakeFlag = 0x0002,
        e_autoSleepFlag = 0x0004,
        e_bulletFlag = 0x0008,
        e_fixedRotationFlag = 0x0010,
        e_activeFlag = 0x0020
    };

    b2Body(const b2BodyDef* def, b2World* world);
    b2Body(const b2Body&) = delete;
    b2Body& operator=(const b2Body&) = delete;

    // None while the world steps. The mass is reset only when resetMass is
    // set and the fixture has density, so a caller adding many fixtures can
    // reset once at the end.
    b2Fixture* CreateFixture(const b2FixtureDef* def, bool resetMass);
    // Nothing while the world steps.
    void DestroyFixture(b2Fixture* fixture, bool resetMass);

    // Nothing while the world steps.
    void SetTransform(const b2Vec2& position, float angle);
    const b2Transform& GetTransform() const { return m_xf; }
    const b2Vec2& GetPosition() const { return m_xf.p; }
    float GetAngle() const { return m_sweep.a; }
    const b2Vec2& GetWorldCenter() const { return m_sweep.c; }
    const b2Vec2& GetLocalCenter() const { return m_sweep.localCenter; }
    const b2Sweep& GetSweep() const { return m_sweep; }

    // Static bodies keep no velocity.
    void SetLinearVelocity(const b2Vec2& v);
    const b2Vec2& GetLinearVelocity() const { return m_linearVelocity; }
    void SetAngularVelocity(float w);
    float GetAngularVelocity() const { return m_angularVelocity; }

    // Forces and impulses act on dynamic bodies only; wake wakes the body first.
    void ApplyForce(const b2Vec2& force, const b2Vec2& point, bool wake);
    void ApplyForceToCenter(const b2Vec2& force, bool wake);
    void ApplyTorque(float torque, bool wake);
    void ApplyLinearImpulse(const b2Vec2& impulse, const b2Vec2& point, bool wake);
    void ApplyAngularImpulse(float impulse, bool wake);
    const b2Vec2& GetForce() const { return m_force; }
    float GetTorque() const { return m_torque; }

    float GetMass() const { return m_mass; }
    float GetInertia() const { return m_I + m_mass * b2Dot(m_sweep.localCenter, m_sweep.localCenter); }
    float GetInvMass() const { return m_invMass; }
    float GetInvInertia() const { return m_invI; }
    // The centroidal inertia the solver uses.
    float GetCentroidalInertia() const { return m_I; }
    void ResetMassData();

    b2Vec2 GetWorldPoint(const b2Vec2& localPoint) const { return b2Mul(m_xf, localPoint); }
    b2Vec2 GetWorldVector(const b2Vec2& localVector) const { return b2Mul(m_xf.q, localVector); }
    b2Vec2 GetLocalPoint(const b2Vec2& worldPoint) const { return b2MulT(m_xf, worldPoint); }
    b2Vec2 GetLocalVector(const b2Vec2& worldVector) const { return b2MulT(m_xf.q, worldVector); }
    b2Vec2 GetLinearVelocityFromWorldPoint(const b2Vec2& worldPoint) const
    {
        return m_linearVelocity + b2Cross(m_angularVelocity, worldPoint - m_sweep.c);
    }

    float GetLinearDamping() const { return m_linearDamping; }
    void SetLinearDamping(float damping) { m_linearDamping = damping; }
    float GetAngularDamping() const { return m_angularDamping; }
    void SetAngularDamping(float damping) { m_angularDamping = damping; }
    float GetGravityScale() const { return m_gravityScale; }
    void SetGravityScale(float scale) { m_gravityScale = scale; }

    // Nothing while the world steps or when the type is unchanged.
    void SetType(b2BodyType type);
    b2BodyType GetType() const { return m_type; }

    void SetBullet(bool flag);
    bool IsBullet() const { return (m_flags & e_bulletFlag) != 0; }
    void SetSleepingAllowed(bool flag);
    bool IsSleepingAllowed() const { return (m_flags & e_autoSleepFlag) != 0; }
    // A static body is never awake: asking to wake it puts it to sleep.
    void SetAwake(bool flag);
    bool IsAwake() const { return (m_flags & e_awakeFlag) != 0; }
    // An inactive body has no proxies and no contacts.
    void SetActive(bool flag);
    bool IsActive() const { return (m_flags & e_activeFlag) != 0; }
    void SetFixedRotation(bool flag);
    bool IsFixedRotation() const { return (m_flags & e_fixedRotationFlag) != 0; }
    float GetSleepTime() const { return m_sleepTime; }

    b2Fixture* GetFixtureList() { return m_fixtureList; }
    const b2Fixture* GetFixtureList() const { return m_fixtureList; }
    int32_t GetFixtureCount() const { return m_fixtureCount; }
    b2JointEdge* GetJointList() { return m_jointList; }
    b2ContactEdge* GetContactList() { return m_contactList; }
    b2Body* GetNext() { return m_next; }
    const b2Body* GetNext() const { return m_next; }
    b2BodyOwner* GetUserData() const { return m_userData; }
    b2World* GetWorld() { return m_world; }
    const b2World* GetWorld() const { return m_world; }

    // False for two static bodies and for bodies a non-colliding joint connects.
    bool ShouldCollide(const b2Body* other) const;
    // The pair group of the body's proxies: the body, with the low bit set
    // for a static body (the broad phase pairs neither within a group nor
    // two static ones, the pairs ShouldCollide would refuse).
    uintptr_t GetPairGroup() const { return reinterpret_cast<uintptr_t>(this) | (m_type == b2_staticBody ? 1u : 0u); }

private:
    friend class b2World;
    friend class b2Island;
    friend class b2ContactManager;
    friend class b2ContactSolver;
    friend class b2Contact;
    friend class b2Fixture;
    friend class b2Joint;
    template <typename>
    friend class b2ActiveSet;

    ~b2Body() = default;

    // The broad phase follows the body from its sweep start to its transform.
    void SynchronizeFixtures();
    void SynchronizeTransform();
    // Moves the sweep's start to alpha and the body there; the broad phase is
    // not told.
    void Advance(float alpha);
    void DestroyContacts();
    // Takes the body out of the world's queue of mass resets.
    void LeaveMassQueue();

    b2BodyType m_type;
    uint16_t m_flags = 0;
    int32_t m_islandIndex = 0;
    b2Transform m_xf;
    b2Sweep m_sweep;
    b2Vec2 m_linearVelocity;
    float m_angularVelocity = 0.0f;
    b2Vec2 m_force;
    float m_torque = 0.0f;
    b2World* m_world;
    b2Body* m_prev = nullptr;
    b2Body* m_next = nullptr;
    b2Fixture* m_fixtureList = nullptr;
    int32_t m_fixtureCount = 0;
    b2JointEdge* m_jointList = nullptr;
    b2ContactEdge* m_contactList = nullptr;
    float m_mass = 0.0f;
    float m_invMass = 0.0f;
    float m_I = 0.0f;
    float m_invI = 0.0f;
    float m_linearDamping = 0.0f;
    float m_angularDamping = 0.0f;
    float m_gravityScale = 1.0f;
    float m_sleepTime = 0.0f;
    b2BodyOwner* m_userData = nullptr;
    // The body's place in the world's list and in its set of bodies awake.
    uint64_t m_seq = 0;
    int32_t m_activeIndex = -1;
    // The body's entry in the world's queue of mass resets, -1 for none.
    int32_t m_massQueueIndex = -1;
};
