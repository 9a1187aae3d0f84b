#pragma once
// A fixture puts one shape on a body, with its material, sensor flag and
// collision filter, and owns the broad-phase proxies of the shape's children.
#include <cstdint>

#include "Runtime/physics2d/solver/b2Shape.h"

class b2BlockAllocator;
class b2Body;
class b2BroadPhase;
class b2Fixture;
struct b2ContactEdge;

struct b2Filter
{
    uint16_t categoryBits = 0x0001;
    uint16_t maskBits = 0xFFFF;
    int16_t groupIndex = 0;
};

struct b2FixtureDef
{
    // Cloned into the world: the caller keeps its prototype.
    const b2Shape* shape = nullptr;
    void* userData = nullptr;
    float friction = 0.2f;
    float restitution = 0.0f;
    float density = 0.0f;
    bool isSensor = false;
    b2Filter filter;
};

// One shape child in the broad phase; the tree leaf's user data points here.
struct b2FixtureProxy
{
    b2AABB aabb;
    b2Fixture* fixture = nullptr;
    int32_t childIndex = 0;
    int32_t proxyId = -1;
};

class b2Fixture
{
public:
    // Every pointer and number zero with the default filter: also the blank
    // fixture the shape-cast queries hand to their callbacks.
    b2Fixture() = default;
    b2Fixture(const b2Fixture&) = delete;
    b2Fixture& operator=(const b2Fixture&) = delete;

    b2Shape::Type GetType() const { return m_shape->GetType(); }
    b2Shape* GetShape() { return m_shape; }
    const b2Shape* GetShape() const { return m_shape; }
    bool IsSensor() const { return m_isSensor; }
    const b2Filter& GetFilterData() const { return m_filter; }
    // Stores the filter and has the fixture's pairs filtered again.
    void SetFilterData(const b2Filter& filter);
    // Marks every contact of this fixture for filtering and re-buffers its proxies.
    void Refilter();
    b2Body* GetBody() { return m_body; }
    const b2Body* GetBody() const { return m_body; }
    b2Fixture* GetNext() { return m_next; }
    const b2Fixture* GetNext() const { return m_next; }
    // The fixture's own contacts (each also in its body's list).
    b2ContactEdge* GetContactList() { return m_contactList; }
    void* GetUserData() const { return m_userData; }
    float GetDensity() const { return m_density; }
    void SetDensity(float density) { m_density = density; }
    float GetFriction() const { return m_friction; }
    void SetFriction(float friction) { m_friction = friction; }
    float GetRestitution() const { return m_restitution; }
    void SetRestitution(float restitution) { m_restitution = restitution; }
    // The share the last mass reset of the body took from this fixture.
    const b2MassData& GetMassData() const { return m_massData; }
    int32_t GetProxyCount() const { return m_proxyCount; }
    const b2FixtureProxy& GetProxy(int32_t index) const { return m_proxies[index]; }
    bool TestPoint(const b2Vec2& p) const;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, int32_t childIndex) const;
    // The blank fixture of a shape cast carries the cast shape; it belongs
    // to no body and is never put into a world.
    void SetQueryShape(b2Shape* shape) { m_shape = shape; }
    // The fat box the broad phase keeps for a child.
    const b2AABB& GetAABB(int32_t childIndex) const { return m_proxies[childIndex].aabb; }

private:
    friend class b2Body;
    friend class b2World;
    friend class b2ContactManager;
    friend class b2Contact;

    void Create(b2BlockAllocator* allocator, b2Body* body, const b2FixtureDef* def);
    void Destroy(b2BlockAllocator* allocator);
    void CreateProxies(b2BroadPhase* broadPhase, const b2Transform& xf);
    void DestroyProxies(b2BroadPhase* broadPhase);
    // Each proxy's box becomes the union of the child at xf1 and at xf2.
    void Synchronize(b2BroadPhase* broadPhase, const b2Transform& xf1, const b2Transform& xf2);

    b2MassData m_massData;
    float m_density = 0.0f;
    // The body's list runs both ways, so a fixture leaves it at once however
    // many the body has.
    b2Fixture* m_prev = nullptr;
    b2Fixture* m_next = nullptr;
    b2Body* m_body = nullptr;
    b2Shape* m_shape = nullptr;
    float m_friction = 0.0f;
    float m_restitution = 0.0f;
    b2FixtureProxy* m_proxies = nullptr;
    int32_t m_proxyCount = 0;
    b2Filter m_filter;
    bool m_isSensor = false;
    void* m_userData = nullptr;
    b2ContactEdge* m_contactList = nullptr;
};
