#pragma once
// The record of one pair of fixture children whose fat boxes overlap: its
// manifold, touching state, mixed material and warm-start impulses. The
// concrete class is chosen by the two shape types.
#include <cstdint>

#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/physics2d/solver/b2Collision.h"
#include "Runtime/physics2d/solver/b2Fixture.h"

class b2BlockAllocator;
class b2ContactListener;

// sqrt(A · B): either fixture without friction makes the pair slide.
inline float b2MixFriction(float friction1, float friction2)
{
    return std::sqrt(friction1 * friction2);
}

inline float b2MixRestitution(float restitution1, float restitution2)
{
    return restitution1 > restitution2 ? restitution1 : restitution2;
}

class b2Contact
{
public:
    enum Flags : uint32_t
    {
        e_islandFlag = 0x0001,
        e_touchingFlag = 0x0002,
        e_enabledFlag = 0x0004,
        e_filterFlag = 0x0008,
        e_bulletHitFlag = 0x0010,
        e_toiFlag = 0x0020
    };

    virtual void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) = 0;
    virtual ~b2Contact() = default;
    b2Contact(const b2Contact&) = delete;
    b2Contact& operator=(const b2Contact&) = delete;

    // Null when the two shape types never collide (edges and chains among
    // themselves). The fixtures may come back swapped so that each class sees
    // its shapes in the order of its name.
    static b2Contact* Create(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB, b2BlockAllocator* allocator);
    // Wakes both bodies first when the contact had points and no sensor.
    static void Destroy(b2Contact* contact, b2BlockAllocator* allocator);

    // Re-evaluates the manifold at the bodies' transforms, carries impulses
    // over to points with the same feature key and tells the listener.
    void Update(b2ContactListener* listener);

    b2Manifold* GetManifold() { return &m_manifold; }
    const b2Manifold* GetManifold() const { return &m_manifold; }
    void GetWorldManifold(b2WorldManifold* worldManifold) const;
    bool IsTouching() const { return (m_flags & e_touchingFlag) != 0; }
    void SetEnabled(bool flag)
    {
        if (flag)
            m_flags |= e_enabledFlag;
        else
            m_flags &= ~e_enabledFlag;
    }
    bool IsEnabled() const { return (m_flags & e_enabledFlag) != 0; }
    // Has the pair filtered again at the next collide.
    // The next collide filters the pair again, its bodies asleep or not.
    void FlagForFiltering();
    uint32_t GetFlags() const { return m_flags; }

    b2Contact* GetNext() { return m_next; }
    const b2Contact* GetNext() const { return m_next; }
    b2Fixture* GetFixtureA() { return m_fixtureA; }
    const b2Fixture* GetFixtureA() const { return m_fixtureA; }
    int32_t GetChildIndexA() const { return m_indexA; }
    b2Fixture* GetFixtureB() { return m_fixtureB; }
    const b2Fixture* GetFixtureB() const { return m_fixtureB; }
    int32_t GetChildIndexB() const { return m_indexB; }

    float GetFriction() const { return m_friction; }
    void SetFriction(float friction) { m_friction = friction; }
    void ResetFriction() { m_friction = b2MixFriction(m_fixtureA->m_friction, m_fixtureB->m_friction); }
    float GetRestitution() const { return m_restitution; }
    void SetRestitution(float restitution) { m_restitution = restitution; }
    void ResetRestitution() { m_restitution = b2MixRestitution(m_fixtureA->m_restitution, m_fixtureB->m_restitution); }
    float GetTangentSpeed() const { return m_tangentSpeed; }
    void SetTangentSpeed(float speed) { m_tangentSpeed = speed; }
    int32_t GetToiCount() const { return m_toiCount; }

protected:
    friend class b2ContactManager;
    friend class b2World;
    friend class b2ContactSolver;
    friend class b2Body;
    friend class b2Fixture;
    template <typename>
    friend class b2ActiveSet;

    b2Contact(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB);

    uint32_t m_flags;
    b2Contact* m_prev = nullptr;
    b2Contact* m_next = nullptr;
    b2ContactEdge m_nodeA;
    b2ContactEdge m_nodeB;
    // The contact's places in its two fixtures' own lists, so that a fixture
    // going away finds its contacts without walking its body's.
    b2ContactEdge m_fixtureNodeA;
    b2ContactEdge m_fixtureNodeB;
    b2Fixture* m_fixtureA;
    b2Fixture* m_fixtureB;
    int32_t m_indexA;
    int32_t m_indexB;
    b2Manifold m_manifold;
    int32_t m_toiCount = 0;
    float m_toi = 0.0f;
    float m_friction;
    float m_restitution;
    float m_tangentSpeed = 0.0f;
    // The contact's place in the world's list and in its set of contacts
    // with a body awake.
    uint64_t m_seq = 0;
    int32_t m_activeIndex = -1;
};
