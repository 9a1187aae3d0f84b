/*
 * Ties a cloned shape to a body and mirrors each of the shape's children as a box in the broad
 * phase. Create prepares the proxy records, CreateProxies enters them, Synchronize moves them
 * along with the body, and DestroyProxies must run before Destroy. The proxy count doubles as the
 * state: zero means that the fixture is not in the broad phase, though its record array exists.
 */
#include "Runtime/physics2d/solver/b2Fixture.h"

#include <new>

#include "Runtime/physics2d/solver/b2BlockAllocator.h"
#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/physics2d/solver/b2BroadPhase.h"
#include "Runtime/physics2d/solver/b2Contact.h"
#include "Runtime/physics2d/solver/b2World.h"

void b2Fixture::Create(b2BlockAllocator* allocator, b2Body* body, const b2FixtureDef* def)
{
    m_userData = def->userData;
    m_friction = def->friction;
    m_restitution = def->restitution;
    m_body = body;
    m_prev = nullptr;
    m_next = nullptr;
    m_contactList = nullptr;
    m_filter = def->filter;
    m_isSensor = def->isSensor;
    m_shape = def->shape->Clone(allocator);

    const int32_t childCount = m_shape->GetChildCount();
    // Sized by the child count of the clone; Destroy works out the same size again to free it.
    m_proxies = static_cast<b2FixtureProxy*>(allocator->Allocate(b2ArrayBytes(static_cast<size_t>(childCount), sizeof(b2FixtureProxy))));
    for (int32_t i = 0; i < childCount; ++i)
    {
        new (m_proxies + i) b2FixtureProxy();
        m_proxies[i].fixture = nullptr;
        m_proxies[i].proxyId = b2BroadPhase::e_nullProxy;
    }
    m_proxyCount = 0;
    m_density = def->density;
    m_massData = b2MassData();
}

void b2Fixture::Destroy(b2BlockAllocator* allocator)
{
    // The broad phase holds pointers to these records, so the proxies must be gone before the
    // array is freed.
    b2Assert(m_proxyCount == 0);
    // Read while the shape still exists, since the size of the array depends on it.
    const int32_t childCount = m_shape->GetChildCount();
    allocator->Free(m_proxies, b2ArrayBytes(static_cast<size_t>(childCount), sizeof(b2FixtureProxy)));
    m_proxies = nullptr;
    b2DestroyShape(m_shape, allocator);
    m_shape = nullptr;
}

void b2Fixture::CreateProxies(b2BroadPhase* broadPhase, const b2Transform& xf)
{
    b2Assert(m_proxyCount == 0);
    m_proxyCount = m_shape->GetChildCount();
    for (int32_t i = 0; i < m_proxyCount; ++i)
    {
        b2FixtureProxy* proxy = m_proxies + i;
        m_shape->ComputeAABB(&proxy->aabb, xf, i);
        // The record's own address goes in as user data, so the array must stay where it is until
        // DestroyProxies.
        proxy->proxyId = broadPhase->CreateProxy(proxy->aabb, proxy, m_body->GetPairGroup());
        proxy->fixture = this;
        proxy->childIndex = i;
    }
}

void b2Fixture::DestroyProxies(b2BroadPhase* broadPhase)
{
    for (int32_t i = 0; i < m_proxyCount; ++i)
    {
        b2FixtureProxy* proxy = m_proxies + i;
        broadPhase->DestroyProxy(proxy->proxyId);
        proxy->proxyId = b2BroadPhase::e_nullProxy;
    }
    m_proxyCount = 0;
}

// Boxing both poses covers the ends of the step's motion: a child spanning x 0 to 1 at xf1 and 3
// to 4 at xf2 gets a box from 0 to 4.
void b2Fixture::Synchronize(b2BroadPhase* broadPhase, const b2Transform& xf1, const b2Transform& xf2)
{
    if (m_proxyCount == 0)
        return;
    for (int32_t i = 0; i < m_proxyCount; ++i)
    {
        b2FixtureProxy* proxy = m_proxies + i;
        b2AABB aabb1;
        b2AABB aabb2;
        m_shape->ComputeAABB(&aabb1, xf1, proxy->childIndex);
        m_shape->ComputeAABB(&aabb2, xf2, proxy->childIndex);
        proxy->aabb.Combine(aabb1, aabb2);
        const b2Vec2 displacement = xf2.p - xf1.p;
        broadPhase->MoveProxy(proxy->proxyId, proxy->aabb, displacement);
    }
}

void b2Fixture::SetFilterData(const b2Filter& filter)
{
    m_filter = filter;
    Refilter();
}

void b2Fixture::Refilter()
{
    if (m_body == nullptr)
        return;

    // Existing contacts are flagged to be filtered again; touching the proxies further down serves
    // pairs that have no contact yet because the old filter refused them.
    for (b2ContactEdge* edge = m_contactList; edge != nullptr; edge = edge->next)
        edge->contact->FlagForFiltering();

    b2World* world = m_body->GetWorld();
    if (world == nullptr)
        return;
    b2BroadPhase* broadPhase = &world->m_contactManager.m_broadPhase;
    for (int32_t i = 0; i < m_proxyCount; ++i)
        broadPhase->TouchProxy(m_proxies[i].proxyId);
}

bool b2Fixture::TestPoint(const b2Vec2& p) const
{
    return m_shape->TestPoint(m_body->GetTransform(), p);
}

bool b2Fixture::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, int32_t childIndex) const
{
    return m_shape->RayCast(output, input, m_body->GetTransform(), childIndex);
}
