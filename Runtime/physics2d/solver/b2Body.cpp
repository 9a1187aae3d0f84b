/*
 * Keeps a rigid body's pose, motion, mass and fixtures consistent with each other and with the
 * world's contacts and broad phase. The sweep holds the centre of mass and angle at the start (c0,
 * a0) and end (c, a) of a motion, while m_xf places the body's origin; SynchronizeTransform
 * derives the second from the first. Changes to fixtures, type or rotation lock can lead to
 * ResetMassData, which consults the owning component and then has it update its constraints.
 * SetType, CreateFixture, DestroyFixture and SetTransform do nothing while the world is locked.
 */
#include "Runtime/physics2d/solver/b2Body.h"

#include <new>

#include "Runtime/physics2d/solver/b2BlockAllocator.h"
#include "Runtime/physics2d/solver/b2Contact.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/physics2d/solver/b2Joint.h"
#include "Runtime/physics2d/solver/b2World.h"

// The low bit of a pointer to a body is free for the pair group's static flag.
static_assert(alignof(b2Body) >= 2, "a body's address has a free low bit");

namespace
{
// The automatic mass of a body is its fixtures' mass within these bounds.
constexpr float kMinAutoMass = 0.0001f;
constexpr float kMaxAutoMass = 1000000.0f;
} // namespace

b2Body::b2Body(const b2BodyDef* def, b2World* world) : m_type(def->type), m_world(world)
{
    if (def->bullet)
        m_flags |= e_bulletFlag;
    if (def->fixedRotation)
        m_flags |= e_fixedRotationFlag;
    if (def->allowSleep)
        m_flags |= e_autoSleepFlag;
    if (def->awake)
        m_flags |= e_awakeFlag;
    if (def->active)
        m_flags |= e_activeFlag;

    m_xf.p = def->position;
    m_xf.q.Set(def->angle);

    // Until ResetMassData finds the real centre, the centre of mass coincides with the body's
    // origin.
    m_sweep.localCenter.SetZero();
    m_sweep.c0 = m_xf.p;
    m_sweep.c = m_xf.p;
    m_sweep.a0 = def->angle;
    m_sweep.a = def->angle;
    m_sweep.alpha0 = 0.0f;

    m_linearVelocity = def->linearVelocity;
    m_angularVelocity = def->angularVelocity;
    m_linearDamping = def->linearDamping;
    m_angularDamping = def->angularDamping;
    m_gravityScale = def->gravityScale;

    m_force.SetZero();
    m_torque = 0.0f;
    m_sleepTime = 0.0f;

    // A dynamic body starts with a placeholder mass of 1; for the other types an inverse mass of 0
    // means that impulses cannot move them.
    if (m_type == b2_dynamicBody)
    {
        m_mass = 1.0f;
        m_invMass = 1.0f;
    }
    else
    {
        m_mass = 0.0f;
        m_invMass = 0.0f;
    }
    m_I = 0.0f;
    m_invI = 0.0f;
    m_userData = def->userData;
}

void b2Body::DestroyContacts()
{
    b2ContactEdge* edge = m_contactList;
    while (edge != nullptr)
    {
        b2ContactEdge* doomed = edge;
        // The walk steps on before Destroy, because the current edge must not be read once its
        // contact is gone.
        edge = edge->next;
        m_world->m_contactManager.Destroy(doomed->contact);
    }
    m_contactList = nullptr;
}

void b2Body::SetType(b2BodyType type)
{
    if (m_world->IsLocked() || m_type == type)
        return;

    // Runs before m_type is overwritten, as it needs both types: dynamic to static adds 1, static
    // to dynamic subtracts 1, dynamic to kinematic changes nothing.
    m_world->m_staticBodyCount += (type == b2_staticBody ? 1 : 0) - (m_type == b2_staticBody ? 1 : 0);
    m_type = type;
    ResetMassData();

    if (m_type == b2_staticBody)
    {
        m_linearVelocity.SetZero();
        m_angularVelocity = 0.0f;
        // Start and end of the sweep are made equal so that the proxies enclose only the resting
        // pose, with no leftover motion.
        m_sweep.a0 = m_sweep.a;
        m_sweep.c0 = m_sweep.c;
        SynchronizeFixtures();
    }

    // For a body that has just become static this call takes SetAwake's other branch: it clears
    // the awake flag and the motion instead of waking.
    SetAwake(true);

    m_force.SetZero();
    m_torque = 0.0f;

    DestroyContacts();

    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    // The pair group depends on the body's type, so each proxy gets the new one; touching it has
    // the broad phase look for pairs again although nothing moved, which replaces the contacts
    // destroyed above.
    const uintptr_t pairGroup = GetPairGroup();
    for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
    {
        for (int32_t i = 0; i < f->m_proxyCount; ++i)
        {
            broadPhase->SetPairGroup(f->m_proxies[i].proxyId, pairGroup);
            broadPhase->TouchProxy(f->m_proxies[i].proxyId);
        }
    }
}

b2Fixture* b2Body::CreateFixture(const b2FixtureDef* def, bool resetMass)
{
    if (m_world->IsLocked() || def == nullptr || def->shape == nullptr)
        return nullptr;

    b2BlockAllocator* allocator = &m_world->m_blockAllocator;
    void* memory = allocator->Allocate(sizeof(b2Fixture));
    b2Fixture* fixture = new (memory) b2Fixture();
    fixture->Create(allocator, this, def);

    // An inactive body's fixture gets no proxies yet; SetActive creates them later.
    if ((m_flags & e_activeFlag) != 0)
        fixture->CreateProxies(&m_world->m_contactManager.m_broadPhase, m_xf);

    fixture->m_prev = nullptr;
    fixture->m_next = m_fixtureList;
    if (m_fixtureList != nullptr)
        m_fixtureList->m_prev = fixture;
    m_fixtureList = fixture;
    ++m_fixtureCount;
    fixture->m_body = this;

    // With resetMass false the old mass data stays in use, so a caller adding several fixtures can
    // reset once at the end.
    if (resetMass && fixture->m_density > 0.0f)
        ResetMassData();

    // The next step looks for the new fixture's contacts before it collides.
    m_world->m_flags |= b2World::e_newFixture;
    return fixture;
}

void b2Body::DestroyFixture(b2Fixture* fixture, bool resetMass)
{
    if (fixture == nullptr || m_world->IsLocked() || fixture->m_body != this)
        return;

    // Both lists are the fixture's own: leaving costs what the fixture has,
    // not what its body has (a collider of many pieces leaves piece by piece).
    if (fixture->m_prev != nullptr)
        fixture->m_prev->m_next = fixture->m_next;
    else
        m_fixtureList = fixture->m_next;
    if (fixture->m_next != nullptr)
        fixture->m_next->m_prev = fixture->m_prev;

    // Each Destroy must unlink the contact from this list, or the loop would not end; the contacts
    // go first because they refer to the fixture freed below.
    while (fixture->m_contactList != nullptr)
        m_world->m_contactManager.Destroy(fixture->m_contactList->contact);

    b2BlockAllocator* allocator = &m_world->m_blockAllocator;
    if ((m_flags & e_activeFlag) != 0)
        fixture->DestroyProxies(&m_world->m_contactManager.m_broadPhase);

    fixture->Destroy(allocator);
    fixture->m_body = nullptr;
    fixture->m_prev = nullptr;
    fixture->m_next = nullptr;
    // The fixture was built by placement new in allocator memory, so its destructor is called by
    // hand and the block returned with the same size.
    fixture->~b2Fixture();
    allocator->Free(fixture, sizeof(b2Fixture));

    --m_fixtureCount;
    if (resetMass)
        ResetMassData();
}

void b2Body::LeaveMassQueue()
{
    if (m_massQueueIndex < 0)
        return;
    // The slot is emptied rather than erased, so the indices that other queued bodies hold stay
    // correct.
    m_world->m_massResetQueue[size_t(m_massQueueIndex)] = nullptr;
    m_massQueueIndex = -1;
}

void b2Body::ResetMassData()
{
    // A queued reset is done by this one.
    LeaveMassQueue();
    m_mass = 0.0f;
    m_invMass = 0.0f;
    m_I = 0.0f;
    m_invI = 0.0f;
    m_sweep.localCenter.SetZero();

    // Static and kinematic bodies keep zero inverse mass and inertia and have their centre at the
    // origin; they return before the owner is consulted.
    if (m_type == b2_staticBody || m_type == b2_kinematicBody)
    {
        m_sweep.c0 = m_xf.p;
        m_sweep.c = m_xf.p;
        m_sweep.a0 = m_sweep.a;
        return;
    }

    float workingMass = 0.0f;
    float inertiaSum = 0.0f;
    b2Vec2 localCenter;
    for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
    {
        if (f->m_density == 0.0f || f->m_isSensor)
            continue;
        b2MassData massData;
        f->m_shape->ComputeMass(&massData, f->m_density);
        f->m_massData = massData;
        workingMass += massData.mass;
        // Sums centres weighted by mass, divided by the total below: masses 1 and 3 at x = 0 and x
        // = 4 give 12 / 4 = 3.
        localCenter += massData.mass * massData.center;
        inertiaSum += massData.I;
    }

    if (workingMass > 0.0f)
        localCenter *= 1.0f / workingMass;
    else
        workingMass = 1.0f;

    // A body without an owning component keeps the mass its fixtures give.
    float ownerMass = workingMass;
    if (m_userData != nullptr)
    {
        // With automatic mass the clamped sum is stored in the owner first, so the GetMass below
        // reads it back; otherwise GetMass gives the mass the owner was set to.
        if (m_userData->GetUseAutoMass())
        {
            workingMass = b2Clamp(workingMass, kMinAutoMass, kMaxAutoMass);
            m_userData->SetMassFromSolver(workingMass);
        }
        ownerMass = m_userData->GetMass();
    }
    m_mass = workingMass;

    if ((m_flags & e_fixedRotationFlag) != 0)
    {
        m_mass = ownerMass;
        m_invMass = 1.0f / m_mass;
        m_I = 0.0f;
        m_invI = 0.0f;
    }
    else
    {
        if (inertiaSum > 0.0f)
        {
            // Moves the inertia from the body's origin to the centre of mass, then scales it to
            // the owner's mass. With inertia 20, mass 2 and the centre 3 away, 20 - 2 * 9 = 2; an
            // owner mass of 4 doubles that to 4.
            const float centroidal = inertiaSum - workingMass * b2Dot(localCenter, localCenter);
            m_I = centroidal * (ownerMass / workingMass);
        }
        else
        {
            m_I = 1.0f;
        }
        m_mass = ownerMass;
        m_invI = 1.0f / m_I;
        m_invMass = 1.0f / m_mass;
    }

    const b2Vec2 oldCenter = m_sweep.c;
    m_sweep.localCenter = localCenter;
    m_sweep.c0 = m_sweep.c = b2Mul(m_xf, m_sweep.localCenter);
    // The linear velocity belongs to the centre of mass, so when the centre shifts on a spinning
    // body it is adjusted to keep the body's motion the same: spin 2 and a shift of (1, 0) add (0,
    // 2).
    m_linearVelocity += b2Cross(m_angularVelocity, m_sweep.c - oldCenter);

    // Comes last so that the owner sees the finished mass and centre.
    if (m_userData != nullptr)
        m_userData->UpdateConstraints();
}

// Teleports the body: position is that of the origin, not the centre of mass, and both ends of the
// sweep get the new pose, so no motion between the old and new place is swept. Velocities and the
// sleep state are left alone.
void b2Body::SetTransform(const b2Vec2& position, float angle)
{
    if (m_world->IsLocked())
        return;

    m_xf.q.Set(angle);
    m_xf.p = position;

    m_sweep.c = b2Mul(m_xf, m_sweep.localCenter);
    m_sweep.a = angle;
    m_sweep.c0 = m_sweep.c;
    m_sweep.a0 = angle;

    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
        f->Synchronize(broadPhase, m_xf, m_xf);
}

void b2Body::SetLinearVelocity(const b2Vec2& v)
{
    if (m_type == b2_staticBody)
        return;
    // A zero velocity does not wake a sleeping body.
    if (b2Dot(v, v) > 0.0f)
        SetAwake(true);
    m_linearVelocity = v;
}

void b2Body::SetAngularVelocity(float w)
{
    if (m_type == b2_staticBody)
        return;
    if (w * w > 0.0f)
        SetAwake(true);
    m_angularVelocity = w;
}

void b2Body::ApplyForce(const b2Vec2& force, const b2Vec2& point, bool wake)
{
    if (m_type != b2_dynamicBody)
        return;
    if (wake && !IsAwake())
        SetAwake(true);
    // With wake false, a push on a sleeping body is dropped, not saved for later; the other Apply
    // methods follow the same rule.
    if (IsAwake())
    {
        m_force += force;
        // The lever arm starts at the centre of mass: a force of (0, 10) applied 2 to its right
        // adds a torque of 20.
        m_torque += b2Cross(point - m_sweep.c, force);
    }
}

void b2Body::ApplyForceToCenter(const b2Vec2& force, bool wake)
{
    if (m_type != b2_dynamicBody)
        return;
    if (wake && !IsAwake())
        SetAwake(true);
    if (IsAwake())
        m_force += force;
}

void b2Body::ApplyTorque(float torque, bool wake)
{
    if (m_type != b2_dynamicBody)
        return;
    if (wake && !IsAwake())
        SetAwake(true);
    if (IsAwake())
        m_torque += torque;
}

void b2Body::ApplyLinearImpulse(const b2Vec2& impulse, const b2Vec2& point, bool wake)
{
    if (m_type != b2_dynamicBody)
        return;
    if (wake && !IsAwake())
        SetAwake(true);
    if (IsAwake())
    {
        // Impulses change the velocity at once instead of accumulating like forces: (6, 0) on a
        // mass of 2 adds (3, 0).
        m_linearVelocity += m_invMass * impulse;
        m_angularVelocity += m_invI * b2Cross(point - m_sweep.c, impulse);
    }
}

void b2Body::ApplyAngularImpulse(float impulse, bool wake)
{
    if (m_type != b2_dynamicBody)
        return;
    if (wake && !IsAwake())
        SetAwake(true);
    if (IsAwake())
        m_angularVelocity += m_invI * impulse;
}

void b2Body::SetBullet(bool flag)
{
    if (flag)
        m_flags |= e_bulletFlag;
    else
        m_flags &= ~e_bulletFlag;
}

void b2Body::SetSleepingAllowed(bool flag)
{
    if (flag)
    {
        m_flags |= e_autoSleepFlag;
    }
    else
    {
        m_flags &= ~e_autoSleepFlag;
        SetAwake(true);
    }
}

void b2Body::SetAwake(bool flag)
{
    if (flag && m_type != b2_staticBody)
    {
        if ((m_flags & e_awakeFlag) == 0)
        {
            m_flags |= e_awakeFlag;
            m_sleepTime = 0.0f;
        }
        // Checked even when the flag was already set, since the constructor sets the flag without
        // joining the world's awake set.
        if (m_activeIndex < 0)
            m_world->AddAwake(this);
        return;
    }

    // Falling asleep discards velocities and pending forces, so nothing resumes on waking. The
    // body is not taken out of the awake set here.
    m_flags &= ~e_awakeFlag;
    m_sleepTime = 0.0f;
    m_linearVelocity.SetZero();
    m_angularVelocity = 0.0f;
    m_force.SetZero();
    m_torque = 0.0f;
}

void b2Body::SetActive(bool flag)
{
    if (flag == IsActive())
        return;

    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    if (flag)
    {
        m_flags |= e_activeFlag;
        for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
            f->CreateProxies(broadPhase, m_xf);
    }
    else
    {
        // An inactive body keeps its fixtures but loses their proxies and its contacts, so the
        // broad phase no longer finds it.
        m_flags &= ~e_activeFlag;
        for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
            f->DestroyProxies(broadPhase);
        DestroyContacts();
    }
}

void b2Body::SetFixedRotation(bool flag)
{
    if (flag == IsFixedRotation())
        return;
    if (flag)
        m_flags |= e_fixedRotationFlag;
    else
        m_flags &= ~e_fixedRotationFlag;
    // Cleared before the reset, which would otherwise turn spin into linear velocity if the centre
    // of mass shifts.
    m_angularVelocity = 0.0f;
    ResetMassData();
}

bool b2Body::ShouldCollide(const b2Body* other) const
{
    if (m_type == b2_staticBody && other->m_type == b2_staticBody)
        return false;
    // A single joint that forbids collision between the two bodies is enough, even if another
    // joining them allows it.
    for (const b2JointEdge* edge = m_jointList; edge != nullptr; edge = edge->next)
    {
        if (edge->other == other && !edge->joint->m_collideConnected)
            return false;
    }
    return true;
}

void b2Body::SynchronizeFixtures()
{
    // Rebuilds the origin's transform at the start of the sweep so that each proxy covers the
    // whole motion. The end is taken from m_xf, which must already match the sweep.
    b2Transform xf1;
    xf1.q.Set(m_sweep.a0);
    xf1.p = m_sweep.c0 - b2Mul(xf1.q, m_sweep.localCenter);

    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
        f->Synchronize(broadPhase, xf1, m_xf);
}

void b2Body::SynchronizeTransform()
{
    m_xf.q.Set(m_sweep.a);
    // Subtracts the rotated local centre to get back to the origin: centre (5, 0), local centre
    // (1, 0) and a quarter turn give (5, -1).
    m_xf.p = m_sweep.c - b2Mul(m_xf.q, m_sweep.localCenter);
}

void b2Body::Advance(float alpha)
{
    // Moves the start of the sweep to alpha; the end is then pulled back to it, dropping the
    // remaining motion. Proxies are not updated here.
    m_sweep.Advance(alpha);
    m_sweep.c = m_sweep.c0;
    m_sweep.a = m_sweep.a0;
    SynchronizeTransform();
}
