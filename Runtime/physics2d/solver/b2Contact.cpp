/*
 * Creates, updates and destroys the contact between two fixtures. A table indexed by the two shape
 * types selects the concrete class and puts the fixtures in the order its collide routine expects.
 * Update then evaluates the manifold, or only tests overlap for sensors, carries the solver's
 * impulses over from the previous manifold, refreshes the touching flag and informs the listener.
 * Contacts are built in block-allocator memory, so they must be released through Destroy, never
 * with delete. The table is filled by the first Create and shared by all contacts.
 */
#include "Runtime/physics2d/solver/b2Contact.h"

#include <new>

#include "Runtime/physics2d/solver/b2BlockAllocator.h"
#include "Runtime/physics2d/solver/b2CapsuleShape.h"
#include "Runtime/physics2d/solver/b2ChainShape.h"
#include "Runtime/physics2d/solver/b2CircleShape.h"
#include "Runtime/physics2d/solver/b2EdgeShape.h"
#include "Runtime/physics2d/solver/b2PolygonShape.h"
#include "Runtime/physics2d/solver/b2World.h"
#include "Runtime/physics2d/solver/b2WorldCallbacks.h"

namespace
{
// Each class only names the routine its pair collides with; the contact's
// fixture A always holds the shape named first.
template<typename ShapeA, typename ShapeB, void (*Collide)(b2Manifold*, const ShapeA*, const b2Transform&, const ShapeB*, const b2Transform&)>
class b2PairContact final : public b2Contact
{
public:
    // The child indices are dropped and the base stores 0 for both, since the routines used here
    // take no child index.
    b2PairContact(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB)
        : b2Contact(fixtureA, 0, fixtureB, 0)
    {
        (void)indexA;
        (void)indexB;
    }

    void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) override
    {
        // The casts are unchecked; they hold because Create puts the fixtures in the order the
        // class was registered with.
        Collide(manifold, static_cast<const ShapeA*>(m_fixtureA->GetShape()), xfA, static_cast<const ShapeB*>(m_fixtureB->GetShape()), xfB);
    }
};

// The chain classes collide the child edge named by indexA.
template<typename ShapeB,
         void (*Collide)(b2Manifold*, const b2ChainShape*, int32_t, const b2Transform&, const ShapeB*, const b2Transform&)>
class b2ChainPairContact final : public b2Contact
{
public:
    b2ChainPairContact(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB)
        : b2Contact(fixtureA, indexA, fixtureB, indexB)
    {
    }

    void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) override
    {
        Collide(manifold, static_cast<const b2ChainShape*>(m_fixtureA->GetShape()), m_indexA, xfA,
                static_cast<const ShapeB*>(m_fixtureB->GetShape()), xfB);
    }
};

using b2CircleContact = b2PairContact<b2CircleShape, b2CircleShape, b2CollideCircles>;
using b2PolygonAndCircleContact = b2PairContact<b2PolygonShape, b2CircleShape, b2CollidePolygonAndCircle>;
using b2PolygonContact = b2PairContact<b2PolygonShape, b2PolygonShape, b2CollidePolygons>;
using b2EdgeAndCircleContact = b2PairContact<b2EdgeShape, b2CircleShape, b2CollideEdgeAndCircle>;
using b2EdgeAndPolygonContact = b2PairContact<b2EdgeShape, b2PolygonShape, b2CollideEdgeAndPolygon>;
using b2ChainAndCircleContact = b2ChainPairContact<b2CircleShape, b2CollideChainAndCircle>;
using b2ChainAndPolygonContact = b2ChainPairContact<b2PolygonShape, b2CollideChainAndPolygon>;
using b2CapsuleAndCircleContact = b2PairContact<b2CapsuleShape, b2CircleShape, b2CollideCapsuleAndCircle>;
using b2PolygonAndCapsuleContact = b2PairContact<b2PolygonShape, b2CapsuleShape, b2CollidePolygonAndCapsule>;
using b2EdgeAndCapsuleContact = b2PairContact<b2EdgeShape, b2CapsuleShape, b2CollideEdgeAndCapsule>;
using b2ChainAndCapsuleContact = b2ChainPairContact<b2CapsuleShape, b2CollideChainAndCapsule>;
using b2CapsuleContact = b2PairContact<b2CapsuleShape, b2CapsuleShape, b2CollideCapsules>;

using b2ContactCreateFcn = b2Contact* (*)(b2Fixture*, int32_t, b2Fixture*, int32_t, b2BlockAllocator*);
using b2ContactDestroyFcn = void (*)(b2Contact*, b2BlockAllocator*);

struct b2ContactRegister
{
    b2ContactCreateFcn createFcn = nullptr;
    b2ContactDestroyFcn destroyFcn = nullptr;
    bool primary = false;
};

template<typename T>
b2Contact* CreateContact(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB, b2BlockAllocator* allocator)
{
    void* memory = allocator->Allocate(sizeof(T));
    return new (memory) T(fixtureA, indexA, fixtureB, indexB);
}

template<typename T>
void DestroyContact(b2Contact* contact, b2BlockAllocator* allocator)
{
    contact->~b2Contact();
    // The block allocator needs the size given at allocation, which only the concrete type T
    // knows; this is why a destroy function is stored next to the create function.
    allocator->Free(contact, sizeof(T));
}

// An unregistered pair, such as two edges or an edge and a chain, keeps its null createFcn, and
// Create answers null for it.
b2ContactRegister s_registers[b2Shape::e_typeCount][b2Shape::e_typeCount];
bool s_initialized = false;

template<typename T>
void AddType(b2Shape::Type typeA, b2Shape::Type typeB)
{
    s_registers[typeA][typeB] = {CreateContact<T>, DestroyContact<T>, true};
    // The mirrored entry uses the same functions but is not primary, which tells Create to swap
    // the fixtures. A pair of equal types has one entry and must stay primary.
    if (typeA != typeB)
        s_registers[typeB][typeA] = {CreateContact<T>, DestroyContact<T>, false};
}

void InitializeRegisters()
{
    AddType<b2CircleContact>(b2Shape::e_circle, b2Shape::e_circle);
    AddType<b2PolygonAndCircleContact>(b2Shape::e_polygon, b2Shape::e_circle);
    AddType<b2PolygonContact>(b2Shape::e_polygon, b2Shape::e_polygon);
    AddType<b2EdgeAndCircleContact>(b2Shape::e_edge, b2Shape::e_circle);
    AddType<b2EdgeAndPolygonContact>(b2Shape::e_edge, b2Shape::e_polygon);
    AddType<b2ChainAndCircleContact>(b2Shape::e_chain, b2Shape::e_circle);
    AddType<b2ChainAndPolygonContact>(b2Shape::e_chain, b2Shape::e_polygon);
    AddType<b2CapsuleAndCircleContact>(b2Shape::e_capsule, b2Shape::e_circle);
    AddType<b2PolygonAndCapsuleContact>(b2Shape::e_polygon, b2Shape::e_capsule);
    AddType<b2EdgeAndCapsuleContact>(b2Shape::e_edge, b2Shape::e_capsule);
    AddType<b2ChainAndCapsuleContact>(b2Shape::e_chain, b2Shape::e_capsule);
    AddType<b2CapsuleContact>(b2Shape::e_capsule, b2Shape::e_capsule);
}

bool IsKnownType(b2Shape::Type type)
{
    return type >= 0 && type < b2Shape::e_typeCount;
}
} // namespace

b2Contact::b2Contact(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB)
    : m_flags(e_enabledFlag),
      m_fixtureA(fixtureA),
      m_fixtureB(fixtureB),
      m_indexA(indexA),
      m_indexB(indexB),
      m_friction(b2MixFriction(fixtureA->m_friction, fixtureB->m_friction)),
      m_restitution(b2MixRestitution(fixtureA->m_restitution, fixtureB->m_restitution))
{
    m_manifold.pointCount = 0;
    m_manifold.radiusA = fixtureA->GetShape()->m_radius;
    m_manifold.radiusB = fixtureB->GetShape()->m_radius;
}

b2Contact* b2Contact::Create(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB, b2BlockAllocator* allocator)
{
    if (!s_initialized)
    {
        InitializeRegisters();
        s_initialized = true;
    }

    const b2Shape::Type typeA = fixtureA->GetType();
    const b2Shape::Type typeB = fixtureB->GetType();
    if (!IsKnownType(typeA) || !IsKnownType(typeB))
        return nullptr;

    const b2ContactRegister& reg = s_registers[typeA][typeB];
    if (reg.createFcn == nullptr)
        return nullptr;
    if (reg.primary)
        return reg.createFcn(fixtureA, indexA, fixtureB, indexB, allocator);
    // A circle as A and a polygon as B reach this line: their entry is not primary, so the contact
    // holds the polygon as fixture A. Callers must not assume their own order was kept.
    return reg.createFcn(fixtureB, indexB, fixtureA, indexA, allocator);
}

void b2Contact::Destroy(b2Contact* contact, b2BlockAllocator* allocator)
{
    b2Fixture* fixtureA = contact->m_fixtureA;
    b2Fixture* fixtureB = contact->m_fixtureB;
    // Losing a real contact can remove a body's support, so both bodies are woken; a pair without
    // points or with a sensor leaves them as they are.
    if (contact->m_manifold.pointCount > 0 && !fixtureA->IsSensor() && !fixtureB->IsSensor())
    {
        fixtureA->GetBody()->SetAwake(true);
        fixtureB->GetBody()->SetAwake(true);
    }

    const b2ContactRegister& reg = s_registers[fixtureA->GetType()][fixtureB->GetType()];
    reg.destroyFcn(contact, allocator);
}

// No filtering happens here; the request is only recorded as a flag, and the contact manager is
// asked to activate this contact.
void b2Contact::FlagForFiltering()
{
    m_flags |= e_filterFlag;
    m_fixtureA->GetBody()->m_world->m_contactManager.Activate(this);
}

void b2Contact::GetWorldManifold(b2WorldManifold* worldManifold) const
{
    const b2Body* bodyA = m_fixtureA->GetBody();
    const b2Body* bodyB = m_fixtureB->GetBody();
    worldManifold->Initialize(&m_manifold, bodyA->GetTransform(), m_manifold.radiusA, bodyB->GetTransform(), m_manifold.radiusB);
}

void b2Contact::Update(b2ContactListener* listener)
{
    // Copied before Evaluate overwrites the points; the impulse matching and PreSolve both need
    // the previous state.
    const b2Manifold oldManifold = m_manifold;

    // Enabling again on each update limits a disabled state to the time until the next update.
    m_flags |= e_enabledFlag;

    bool touching = false;
    const bool wasTouching = (m_flags & e_touchingFlag) != 0;
    const bool sensor = m_fixtureA->IsSensor() || m_fixtureB->IsSensor();

    b2Body* bodyA = m_fixtureA->GetBody();
    b2Body* bodyB = m_fixtureB->GetBody();
    const b2Transform& xfA = bodyA->GetTransform();
    const b2Transform& xfB = bodyB->GetTransform();

    if (sensor)
    {
        touching = b2TestOverlap(m_fixtureA->GetShape(), m_indexA, m_fixtureB->GetShape(), m_indexB, xfA, xfB);
        // Clearing the points also discards those left from a time when neither fixture was a
        // sensor.
        m_manifold.pointCount = 0;
    }
    else
    {
        // Evaluate may replace the radii, so they are restored from the shapes first; otherwise a
        // replacement from an earlier update would persist.
        m_manifold.radiusA = m_fixtureA->GetShape()->m_radius;
        m_manifold.radiusB = m_fixtureB->GetShape()->m_radius;
        Evaluate(&m_manifold, xfA, xfB);
        touching = m_manifold.pointCount > 0;

        for (int32_t i = 0; i < m_manifold.pointCount; ++i)
        {
            b2ManifoldPoint* point = m_manifold.points + i;
            // Impulses start at zero and are taken over only when the same features met in the
            // last manifold. For indexA 2, indexB 1, typeA face and typeB vertex the key is 2 +
            // 256 + 65536 = 65794.
            point->normalImpulse = 0.0f;
            point->tangentImpulse = 0.0f;
            const uint32_t key = point->id.Key();
            for (int32_t j = 0; j < oldManifold.pointCount; ++j)
            {
                const b2ManifoldPoint* oldPoint = oldManifold.points + j;
                if (oldPoint->id.Key() == key)
                {
                    point->normalImpulse = oldPoint->normalImpulse;
                    point->tangentImpulse = oldPoint->tangentImpulse;
                    break;
                }
            }
        }

        // Only a change wakes the bodies, so a resting contact lets them sleep; sensors never wake
        // them here.
        if (touching != wasTouching)
        {
            bodyA->SetAwake(true);
            bodyB->SetAwake(true);
        }
    }

    // The flag is settled before the callbacks, so a listener that asks sees the new state.
    if (touching)
        m_flags |= e_touchingFlag;
    else
        m_flags &= ~e_touchingFlag;

    if (listener == nullptr)
        return;
    if (!wasTouching && touching)
        listener->BeginContact(this);
    if (wasTouching && !touching)
        listener->EndContact(this);
    // PreSolve runs on every update of a touching pair, after BeginContact on the first, and
    // sensors are left out.
    if (!sensor && touching)
        listener->PreSolve(this, &oldManifold);
}
