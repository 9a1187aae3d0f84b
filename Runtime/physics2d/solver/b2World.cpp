/*
 * Runs the 2D physics world: it owns bodies and joints in linked lists, steps them, and answers
 * box and ray queries. Step finds and updates contacts, then Solve groups touching or jointed
 * bodies into islands and moves them, then SolveTOI handles bullet impacts inside the step, and
 * sensor contacts are updated last. These phases walk the set of awake bodies and the contact
 * manager's active contacts, and they share the island, impact and sweep marks kept on bodies and
 * contacts. Creating and destroying bodies or joints is refused while a step holds the lock, since
 * the phases keep raw pointers to them.
 */
#include "Runtime/physics2d/solver/b2World.h"

#include <new>

#include "Runtime/physics2d/solver/b2Contact.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/physics2d/solver/b2Island.h"
#include "Runtime/physics2d/solver/b2Joint.h"
#include "Runtime/physics2d/solver/b2TimeOfImpact.h"
#include "Runtime/physics2d/solver/b2Timer.h"
#include "Runtime/physics2d/solver/b2WorldCallbacks.h"

namespace
{
// The impact island's room; further bodies and contacts wait for the next event.
constexpr int32_t kMaxTOIBodies = 64;
constexpr int32_t kMaxTOIContacts = 32;
// A contact yields at most this many impact events a step, plus one.
constexpr int32_t kMaxSubSteps = 8;
// Used for impact sub-steps in place of the caller's position iterations; velocity iterations
// still come from the caller.
constexpr int32_t kTOIPositionIterations = 20;

// Turns a broad phase hit into a fixture report. It works per proxy, so a fixture with several
// proxies in the box can be reported several times; no shape test is made here.
struct b2WorldQueryWrapper
{
    bool QueryCallback(int32_t proxyId)
    {
        b2FixtureProxy* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        return callback->ReportFixture(proxy->fixture);
    }

    const b2BroadPhase* broadPhase;
    b2QueryCallback* callback;
};

// Same path as the fixture query, but hands over the proxy itself, so the callback can tell which
// child of the fixture was hit.
struct b2WorldQueryProxyWrapper
{
    bool QueryCallback(int32_t proxyId)
    {
        b2FixtureProxy* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        return callback->ReportProxy(proxy);
    }

    const b2BroadPhase* broadPhase;
    b2QueryProxyCallback* callback;
};

// Narrows a broad phase ray hit to the fixture's real shape before the callback hears of it. The
// returned value steers the rest of the cast.
struct b2WorldRayCastWrapper
{
    float RayCastCallback(const b2RayCastInput& input, int32_t proxyId)
    {
        b2FixtureProxy* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        b2Fixture* fixture = proxy->fixture;
        b2RayCastOutput output;
        if (fixture->RayCast(&output, input, proxy->childIndex))
        {
            const float fraction = output.fraction;
            // Interpolates along the segment: from (0, 0) to (10, 0) with fraction 0.25 the point
            // is (2.5, 0).
            const b2Vec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
            return callback->ReportFixture(fixture, point, output.normal, fraction);
        }
        // A miss returns the current limit, so the ray is neither clipped nor ended.
        return input.maxFraction;
    }

    const b2BroadPhase* broadPhase;
    b2RayCastCallback* callback;
};
} // namespace

// The contact manager keeps a pointer to the block allocator, which is declared before it in the
// class and so is built first and destroyed last.
b2World::b2World(const b2Vec2& gravity) : m_contactManager(&m_blockAllocator), m_gravity(gravity)
{
}

b2World::~b2World()
{
    // The allocators release every block at once; only the fixtures' shapes
    // and proxy arrays need their destructors.
    b2Body* b = m_bodyList;
    while (b != nullptr)
    {
        b2Body* nextBody = b->m_next;
        b2Fixture* f = b->m_fixtureList;
        while (f != nullptr)
        {
            b2Fixture* nextFixture = f->m_next;
            // The proxies are not taken out of the broad phase one by one, because the whole tree
            // goes with the world; the count is zeroed so that the fixture is torn down as one
            // without proxies.
            f->m_proxyCount = 0;
            f->Destroy(&m_blockAllocator);
            f = nextFixture;
        }
        b = nextBody;
    }
}

// A body's queue index is negative while it is not queued, so null and repeated requests do
// nothing. The index is also the body's place in the queue, which lets it blank its own entry when
// it leaves.
void b2World::QueueMassReset(b2Body* body)
{
    if (body == nullptr || body->m_massQueueIndex >= 0)
        return;
    body->m_massQueueIndex = static_cast<int32_t>(m_massResetQueue.size());
    m_massResetQueue.push_back(body);
}

void b2World::ResetQueuedMasses()
{
    // By index: a reset may queue another body (a rigid body rebuilding its
    // constraints), which is reset in the same pass.
    for (size_t i = 0; i < m_massResetQueue.size(); ++i)
    {
        // Null entries belong to bodies that left the queue before their turn.
        if (b2Body* body = m_massResetQueue[i])
            body->ResetMassData();
    }
    // Cleared after the loop, not during it, because queued bodies hold indices into this vector.
    m_massResetQueue.clear();
}

b2Body* b2World::CreateBody(const b2BodyDef* def)
{
    if (IsLocked() || def == nullptr)
        return nullptr;

    // The block allocator gives raw memory, so the body is built in place. DestroyBody mirrors
    // this with an explicit destructor call and a Free of the same size.
    void* memory = m_blockAllocator.Allocate(sizeof(b2Body));
    b2Body* b = new (memory) b2Body(def, this);

    // New bodies go to the front, so the list runs from newest to oldest.
    b->m_prev = nullptr;
    b->m_next = m_bodyList;
    if (m_bodyList != nullptr)
        m_bodyList->m_prev = b;
    m_bodyList = b;
    ++m_bodyCount;
    // Incremented before use: the first body gets 1, and numbers are not handed out again after a
    // body is destroyed.
    b->m_seq = ++m_nextBodySeq;
    // Static bodies are counted, since Solve sizes its island by them, and stay out of the awake
    // set. A body created asleep joins neither.
    if (b->m_type == b2_staticBody)
        ++m_staticBodyCount;
    else if (b->IsAwake())
        AddAwake(b);
    return b;
}

// Order matters here: joints and contacts go first because they point at the body, then the
// fixtures, then the body's own links, and its memory last.
void b2World::DestroyBody(b2Body* b)
{
    if (IsLocked() || b == nullptr)
        return;

    b2JointEdge* je = b->m_jointList;
    while (je != nullptr)
    {
        b2JointEdge* doomed = je;
        // The edge lives inside the joint that DestroyJoint frees, so the next edge is read
        // beforehand.
        je = je->next;
        DestroyJoint(doomed->joint);
        b->m_jointList = je;
    }
    b->m_jointList = nullptr;

    b2ContactEdge* ce = b->m_contactList;
    while (ce != nullptr)
    {
        b2ContactEdge* doomed = ce;
        ce = ce->next;
        m_contactManager.Destroy(doomed->contact);
    }
    b->m_contactList = nullptr;

    b2Fixture* f = b->m_fixtureList;
    while (f != nullptr)
    {
        b2Fixture* doomed = f;
        f = f->m_next;
        // A fixture may have no proxies, in which case there is nothing to take out of the broad
        // phase.
        if (doomed->m_proxyCount > 0)
            doomed->DestroyProxies(&m_contactManager.m_broadPhase);
        doomed->Destroy(&m_blockAllocator);
        doomed->~b2Fixture();
        m_blockAllocator.Free(doomed, sizeof(b2Fixture));
        // Head and count are updated on each round, so the body does not point at a freed fixture
        // while the next one is torn down.
        b->m_fixtureList = f;
        b->m_fixtureCount -= 1;
    }
    b->m_fixtureList = nullptr;
    b->m_fixtureCount = 0;

    if (b->m_prev != nullptr)
        b->m_prev->m_next = b->m_next;
    if (b->m_next != nullptr)
        b->m_next->m_prev = b->m_prev;
    if (b == m_bodyList)
        m_bodyList = b->m_next;

    --m_bodyCount;
    if (b->m_type == b2_staticBody)
        --m_staticBodyCount;
    // Has to come after the joints are destroyed, since DestroyJoint wakes both of its bodies and
    // could put this one back in the set. A pointer left in the set or in the mass queue would
    // outlive the body.
    m_awakeBodies.Remove(b);
    b->LeaveMassQueue();
    b->~b2Body();
    m_blockAllocator.Free(b, sizeof(b2Body));
}

namespace
{
// The pair's contacts are filtered again at the next collide, so a joint
// that stops or starts its bodies colliding takes effect.
void FlagContactsBetween(b2Body* bodyA, b2Body* bodyB)
{
    // A contact has an edge in the lists of both its bodies, so walking one list finds all
    // contacts of the pair.
    for (b2ContactEdge* edge = bodyB->GetContactList(); edge != nullptr; edge = edge->next)
    {
        if (edge->other == bodyA)
            edge->contact->FlagForFiltering();
    }
}
} // namespace

b2Joint* b2World::CreateJoint(const b2JointDef* def)
{
    if (IsLocked() || def == nullptr || def->bodyA == nullptr || def->bodyB == nullptr)
        return nullptr;

    b2Joint* j = b2Joint::Create(def, &m_blockAllocator);
    // Checked before any list or count is touched, so a refused joint leaves the world unchanged.
    if (j == nullptr)
        return nullptr;

    j->m_prev = nullptr;
    j->m_next = m_jointList;
    if (m_jointList != nullptr)
        m_jointList->m_prev = j;
    m_jointList = j;
    ++m_jointCount;

    // The joint carries two edges, one linked at the front of each body's joint list. Each edge
    // names the body at the far end, which is how Solve walks from body to body.
    j->m_edgeA.joint = j;
    j->m_edgeA.other = j->m_bodyB;
    j->m_edgeA.prev = nullptr;
    j->m_edgeA.next = j->m_bodyA->m_jointList;
    if (j->m_bodyA->m_jointList != nullptr)
        j->m_bodyA->m_jointList->prev = &j->m_edgeA;
    j->m_bodyA->m_jointList = &j->m_edgeA;

    j->m_edgeB.joint = j;
    j->m_edgeB.other = j->m_bodyA;
    j->m_edgeB.prev = nullptr;
    j->m_edgeB.next = j->m_bodyB->m_jointList;
    if (j->m_bodyB->m_jointList != nullptr)
        j->m_bodyB->m_jointList->prev = &j->m_edgeB;
    j->m_bodyB->m_jointList = &j->m_edgeB;

    // A contact may already exist between the two bodies. It is only flagged here; the filter
    // decides its fate at the next collide, when the joint is already linked.
    if (!def->collideConnected)
        FlagContactsBetween(def->bodyA, def->bodyB);
    return j;
}

void b2World::DestroyJoint(b2Joint* j)
{
    if (IsLocked() || j == nullptr)
        return;

    // This flag and the two bodies are copied out because they are still needed after the joint is
    // freed.
    const bool collideConnected = j->m_collideConnected;

    if (j->m_prev != nullptr)
        j->m_prev->m_next = j->m_next;
    if (j->m_next != nullptr)
        j->m_next->m_prev = j->m_prev;
    if (j == m_jointList)
        m_jointList = j->m_next;

    b2Body* bodyA = j->m_bodyA;
    b2Body* bodyB = j->m_bodyB;
    // A sleeping body may have been held in place by this joint and has to move once it is gone.
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);

    if (j->m_edgeA.prev != nullptr)
        j->m_edgeA.prev->next = j->m_edgeA.next;
    if (j->m_edgeA.next != nullptr)
        j->m_edgeA.next->prev = j->m_edgeA.prev;
    if (&j->m_edgeA == bodyA->m_jointList)
        bodyA->m_jointList = j->m_edgeA.next;
    j->m_edgeA = b2JointEdge();

    if (j->m_edgeB.prev != nullptr)
        j->m_edgeB.prev->next = j->m_edgeB.next;
    if (j->m_edgeB.next != nullptr)
        j->m_edgeB.next->prev = j->m_edgeB.prev;
    if (&j->m_edgeB == bodyB->m_jointList)
        bodyB->m_jointList = j->m_edgeB.next;
    j->m_edgeB = b2JointEdge();

    b2Joint::Destroy(j, &m_blockAllocator);
    --m_jointCount;

    // The joint was keeping the pair from colliding, so contacts between them are filtered again
    // without it.
    if (!collideConnected)
        FlagContactsBetween(bodyA, bodyB);
}

void b2World::AddAwake(b2Body* body)
{
    // A failed insert means that the body is already in the set, so its contacts were activated
    // when it joined.
    if (!m_awakeBodies.Insert(body))
        return;
    for (b2ContactEdge* ce = body->m_contactList; ce != nullptr; ce = ce->next)
        m_contactManager.Activate(ce->contact);
}

// Builds islands by flood fill from each awake body, solves them in batches, then moves the
// proxies of the solved bodies and looks for new pairs. An island can be solved apart from the
// others because no contact or joint taken into it leads to a dynamic body outside it.
void b2World::Solve(const b2TimeStep& step)
{
    // Only bodies awake and the contacts of them are walked: a sleeping body
    // left its island mark behind as it left the set of bodies awake.
    m_awakeBodies.Order();
    for (size_t i = 0; i < m_awakeBodies.Size(); ++i)
    {
        if (b2Body* b = m_awakeBodies[i])
            b->m_flags &= ~b2Body::e_islandFlag;
    }
    // Every body but a static one joins one group; a static body may join
    // each group solved together.
    b2Island island(m_bodyCount + m_staticBodyCount * (b2Island::kMaxIslands - 1), m_contactManager.m_contactCount, m_jointCount, &m_stackAllocator,
                    m_contactManager.m_contactListener);
    b2ActiveSet<b2Contact>& contacts = m_contactManager.m_activeContacts;
    contacts.Order();
    for (size_t i = 0; i < contacts.Size(); ++i)
    {
        if (b2Contact* c = contacts[i])
            c->m_flags &= ~b2Contact::e_islandFlag;
    }
    for (b2Joint* j = m_jointList; j != nullptr; j = j->m_next)
        j->m_islandFlag = false;

    // One slot per body is enough: a body is marked as it is pushed, not as it is popped, so it
    // enters the stack at most once per island.
    const int32_t stackSize = m_bodyCount;
    b2Body** stack = static_cast<b2Body**>(m_stackAllocator.Allocate(b2ArrayBytes(static_cast<size_t>(stackSize), sizeof(b2Body*))));

    // Bodies woken by an island join the set behind the others, marked as in
    // an island already.
    for (size_t seedIndex = 0; seedIndex < m_awakeBodies.Size(); ++seedIndex)
    {
        b2Body* seed = m_awakeBodies[seedIndex];
        if (seed == nullptr)
            continue;
        if ((seed->m_flags & b2Body::e_islandFlag) != 0)
            continue;
        if (!seed->IsAwake() || !seed->IsActive())
            continue;
        if (seed->GetType() == b2_staticBody)
            continue;

        // Several islands are packed one after another into the same object; this is where the
        // current one begins.
        const int32_t islandStart = island.GetOpenIslandStart();
        int32_t stackCount = 0;
        stack[stackCount++] = seed;
        seed->m_flags |= b2Body::e_islandFlag;

        // Depth-first walk over contacts and joints. If A touches B and C, and B touches C, then A
        // pushes and marks both; popping C adds the B-C contact but does not push B again.
        while (stackCount > 0)
        {
            b2Body* b = stack[--stackCount];
            island.Add(b);
            // A sleeping body reached from an awake one has to wake, or it would not respond to
            // the push.
            b->SetAwake(true);

            // Islands do not grow across static bodies.
            if (b->GetType() == b2_staticBody)
                continue;

            for (b2ContactEdge* ce = b->m_contactList; ce != nullptr; ce = ce->next)
            {
                b2Contact* contact = ce->contact;
                if ((contact->m_flags & b2Contact::e_islandFlag) != 0)
                    continue;
                if (!contact->IsEnabled() || !contact->IsTouching())
                    continue;
                if (contact->m_fixtureA->m_isSensor || contact->m_fixtureB->m_isSensor)
                    continue;
                // Kinematic and static bodies among themselves touch but are
                // never pushed apart.
                if (contact->m_fixtureA->m_body->m_type != b2_dynamicBody && contact->m_fixtureB->m_body->m_type != b2_dynamicBody)
                    continue;

                // The contact is added before the other body's mark is looked at: a contact that
                // closes a loop between two bodies already in the island still needs solving.
                island.Add(contact);
                contact->m_flags |= b2Contact::e_islandFlag;

                b2Body* other = ce->other;
                if ((other->m_flags & b2Body::e_islandFlag) != 0)
                    continue;
                b2Assert(stackCount < stackSize);
                stack[stackCount++] = other;
                other->m_flags |= b2Body::e_islandFlag;
            }

            for (b2JointEdge* je = b->m_jointList; je != nullptr; je = je->next)
            {
                if (je->joint->m_islandFlag)
                    continue;
                b2Body* other = je->other;
                // A joint to an inactive body is left out, as that body is not simulated.
                if (!other->IsActive())
                    continue;

                island.Add(je->joint);
                je->joint->m_islandFlag = true;

                if ((other->m_flags & b2Body::e_islandFlag) != 0)
                    continue;
                b2Assert(stackCount < stackSize);
                stack[stackCount++] = other;
                other->m_flags |= b2Body::e_islandFlag;
            }
        }

        // A static body may join the islands of every body resting on it.
        for (int32_t i = islandStart; i < island.m_bodyCount; ++i)
        {
            b2Body* b = island.m_bodies[i];
            if (b->GetType() == b2_staticBody)
                b->m_flags &= ~b2Body::e_islandFlag;
        }

        island.EndIsland();
        // Solved as soon as the batch is full, because the body capacity counts each static body
        // at most kMaxIslands times. With 10 bodies, 2 of them static, and a limit of 4 islands,
        // the room would be 10 + 2 * 3 = 16.
        if (island.GetIslandCount() == b2Island::kMaxIslands)
        {
            island.Solve(step, m_gravity, m_allowSleep);
            island.Clear();
        }
    }
    // Solves the islands left over from the last, partly filled batch.
    island.Solve(step, m_gravity, m_allowSleep);

    // The stack allocator frees in reverse order of allocation: this array came after the island's
    // arrays, so it goes before the island is destroyed.
    m_stackAllocator.Free(stack);

    // Every body solved is in the set, those that fell asleep just now too.
    m_awakeBodies.Order();
    for (size_t i = 0; i < m_awakeBodies.Size(); ++i)
    {
        b2Body* b = m_awakeBodies[i];
        // A body without the mark was not in an island and has not moved.
        if (b == nullptr || (b->m_flags & b2Body::e_islandFlag) == 0)
            continue;
        if (b->GetType() == b2_staticBody)
            continue;
        b->SynchronizeFixtures();
    }

    // Runs after all proxies have moved, so that pairs are searched against final positions.
    m_contactManager.FindNewContacts();
}

// Repeatedly picks the earliest impact in the step, moves the bodies to that moment, solves a
// small island around it for the time left, and searches again. Times run from 0 at the start of
// the step to 1 at its end.
void b2World::SolveTOI(const b2TimeStep& step)
{
    // Room for joints is zero: impact sub-steps solve contacts alone.
    b2Island island(kMaxTOIBodies, kMaxTOIContacts, 0, &m_stackAllocator, m_contactManager.m_contactListener);

    // Bodies and contacts outside the sets were cleared as they left them.
    m_awakeBodies.Order();
    for (size_t i = 0; i < m_awakeBodies.Size(); ++i)
    {
        b2Body* b = m_awakeBodies[i];
        b->m_flags &= ~b2Body::e_islandFlag;
        b->m_sweep.alpha0 = 0.0f;
    }
    b2ActiveSet<b2Contact>& contacts = m_contactManager.m_activeContacts;
    contacts.Order();
    for (size_t i = 0; i < contacts.Size(); ++i)
    {
        b2Contact* c = contacts[i];
        c->m_flags &= ~(b2Contact::e_toiFlag | b2Contact::e_islandFlag);
        c->m_toiCount = 0;
        // 1 means no impact before the end of the step. With e_toiFlag cleared above, the time is
        // computed when first needed.
        c->m_toi = 1.0f;
    }
    m_toiOutsiders.clear();
    // A body outside the set of bodies awake (a static one) keeps its sweep's
    // start for this pass only.
    const auto advance = [this](b2Body* body, float alpha) {
        // A negative index means that the body is not in the awake set. The same body may be
        // listed more than once; zeroing its start twice changes nothing.
        if (body->m_activeIndex < 0)
            m_toiOutsiders.push_back(body);
        body->Advance(alpha);
    };

    for (;;)
    {
        b2Contact* minContact = nullptr;
        float minAlpha = 1.0f;

        contacts.Order();
        for (size_t contactIndex = 0; contactIndex < contacts.Size(); ++contactIndex)
        {
            b2Contact* c = contacts[contactIndex];
            if (!c->IsEnabled())
                continue;
            // Counts 0 to 8 pass, so a contact takes part as the earliest one up to nine times,
            // which bounds the loop for a pair that keeps hitting.
            if (c->m_toiCount > kMaxSubSteps)
                continue;

            float alpha = 1.0f;
            if ((c->m_flags & b2Contact::e_toiFlag) != 0)
            {
                // The time found in an earlier round still holds, as neither body has been moved
                // by an impact since.
                alpha = c->m_toi;
            }
            else
            {
                b2Fixture* fA = c->GetFixtureA();
                b2Fixture* fB = c->GetFixtureB();
                if (fA->IsSensor() || fB->IsSensor())
                    continue;

                b2Body* bA = fA->GetBody();
                b2Body* bB = fB->GetBody();
                const b2BodyType typeA = bA->m_type;
                const b2BodyType typeB = bB->m_type;

                // At least one body has to be awake and able to move, or the pair cannot run into
                // each other.
                const bool activeA = bA->IsAwake() && typeA != b2_staticBody;
                const bool activeB = bB->IsAwake() && typeB != b2_staticBody;
                if (!activeA && !activeB)
                    continue;

                // Only bullets are kept from tunnelling.
                if (!bA->IsBullet() && !bB->IsBullet())
                    continue;

                // Earlier impacts may have left the two sweeps starting at different moments. The
                // one behind is brought up to the later start, so that both cover the same stretch
                // of time.
                float alpha0 = bA->m_sweep.alpha0;
                if (bA->m_sweep.alpha0 < bB->m_sweep.alpha0)
                {
                    alpha0 = bB->m_sweep.alpha0;
                    bA->m_sweep.Advance(alpha0);
                }
                else if (bB->m_sweep.alpha0 < bA->m_sweep.alpha0)
                {
                    alpha0 = bA->m_sweep.alpha0;
                    bB->m_sweep.Advance(alpha0);
                }

                b2TOIInput input;
                input.proxyA.Set(fA->GetShape(), c->GetChildIndexA());
                input.proxyB.Set(fB->GetShape(), c->GetChildIndexB());
                // The manifold's radii: a capsule contact may collide with other radii than its shapes'.
                input.proxyA.m_radius = c->m_manifold.radiusA;
                input.proxyB.m_radius = c->m_manifold.radiusB;
                input.sweepA = bA->m_sweep;
                input.sweepB = bB->m_sweep;
                // Covers the whole rest of the sweeps; 1 here is the end of the step, and 0 is
                // alpha0, not the start of the step.
                input.tMax = 1.0f;

                // Most bullet pairs resting or flying side by side stay apart:
                // they need no search.
                b2TOIOutput output;
                if (b2SweepsStayApart(&input, bA->m_xf, bB->m_xf))
                    output.state = b2TOIOutput::e_separated;
                else
                    b2TimeOfImpact(&output, &input);

                const float beta = output.t;
                // Converts the time from the remaining stretch to the whole step: with alpha0 0.5
                // and beta 0.5 the impact is at 0.5 + 0.5 * 0.5 = 0.75. Any outcome but touching
                // counts as no impact.
                if (output.state == b2TOIOutput::e_touching)
                    alpha = b2Min(alpha0 + (1.0f - alpha0) * beta, 1.0f);
                else
                    alpha = 1.0f;

                c->m_toi = alpha;
                c->m_flags |= b2Contact::e_toiFlag;
            }

            // Strictly less, so of two impacts at the same time the one earlier in the set's order
            // wins.
            if (alpha < minAlpha)
            {
                minContact = c;
                minAlpha = alpha;
            }
        }

        // An impact this close to the end leaves almost no time to solve, and the sub-step below
        // divides by that time.
        if (minContact == nullptr || 1.0f - 10.0f * b2_epsilon < minAlpha)
            break;

        b2Fixture* fA = minContact->GetFixtureA();
        b2Fixture* fB = minContact->GetFixtureB();
        b2Body* bA = fA->GetBody();
        b2Body* bB = fB->GetBody();

        // Kept because the advance overwrites the sweeps, and the impact may turn out to be none.
        const b2Sweep backup1 = bA->m_sweep;
        const b2Sweep backup2 = bB->m_sweep;

        advance(bA, minAlpha);
        advance(bB, minAlpha);

        minContact->Update(m_contactManager.m_contactListener);
        minContact->m_flags &= ~b2Contact::e_toiFlag;
        ++minContact->m_toiCount;

        if (!minContact->IsEnabled() || !minContact->IsTouching())
        {
            // The contact does not touch at the computed time, or the listener turned it down.
            // Left enabled, it would be picked again at the same moment until its count ran out,
            // so it sits out and both bodies go back to where they were.
            minContact->SetEnabled(false);
            bA->m_sweep = backup1;
            bB->m_sweep = backup2;
            bA->SynchronizeTransform();
            bB->SynchronizeTransform();
            continue;
        }

        bA->SetAwake(true);
        bB->SetAwake(true);

        // The island object is reused for each impact. The two bodies go in first, so the pair is
        // there however many neighbours follow.
        island.Clear();
        island.Add(bA);
        island.Add(bB);
        island.Add(minContact);

        bA->m_flags |= b2Body::e_islandFlag;
        bB->m_flags |= b2Body::e_islandFlag;
        minContact->m_flags |= b2Contact::e_islandFlag;

        b2Body* bodies[2] = {bA, bB};
        for (b2Body* body : bodies)
        {
            // Neighbours are gathered through dynamic bodies alone: a static or kinematic body
            // does not carry a push from one contact to the next.
            if (body->m_type != b2_dynamicBody)
                continue;

            for (b2ContactEdge* ce = body->m_contactList; ce != nullptr; ce = ce->next)
            {
                // Checked before each neighbour because the island's room is fixed. Contacts left
                // out keep their own times and can be picked in a later round.
                if (!island.HasRoomForBody() || !island.HasRoomForContact())
                    break;

                b2Contact* contact = ce->contact;
                if ((contact->m_flags & b2Contact::e_islandFlag) != 0)
                    continue;

                b2Body* other = ce->other;
                // Two dynamic bodies are joined only if one of them is a bullet; static and
                // kinematic neighbours are taken regardless, since they can block the motion.
                if (other->m_type == b2_dynamicBody && !body->IsBullet() && !other->IsBullet())
                    continue;

                if (contact->m_fixtureA->m_isSensor || contact->m_fixtureB->m_isSensor)
                    continue;

                const b2Sweep backup = other->m_sweep;
                // A body already in the island stands at the impact time, so it is not advanced
                // again.
                if ((other->m_flags & b2Body::e_islandFlag) == 0)
                    advance(other, minAlpha);

                contact->Update(m_contactManager.m_contactListener);

                if (!contact->IsEnabled() || !contact->IsTouching())
                {
                    // The neighbour does not touch at this moment, so its advance is undone and it
                    // keeps its full motion.
                    other->m_sweep = backup;
                    other->SynchronizeTransform();
                    continue;
                }

                contact->m_flags |= b2Contact::e_islandFlag;
                island.Add(contact);

                // The contact is in the island by now; the body is added just once.
                if ((other->m_flags & b2Body::e_islandFlag) != 0)
                    continue;

                other->m_flags |= b2Body::e_islandFlag;
                if (other->m_type != b2_staticBody)
                    other->SetAwake(true);
                island.Add(other);
            }
        }

        b2TimeStep subStep;
        // The time left after the impact: at minAlpha 0.75 with a 0.02 s step it is 0.005 s, so
        // inv_dt is 200. It stays above zero because of the check that ends the loop.
        subStep.dt = (1.0f - minAlpha) * step.dt;
        subStep.inv_dt = 1.0f / subStep.dt;
        subStep.dtRatio = 1.0f;
        subStep.positionIterations = kTOIPositionIterations;
        subStep.velocityIterations = step.velocityIterations;
        subStep.warmStarting = false;
        // Passes the island places of the two bodies that met, so the solver can tell them from
        // the neighbours.
        island.SolveTOI(subStep, bA->m_islandIndex, bB->m_islandIndex);

        for (int32_t i = 0; i < island.m_bodyCount; ++i)
        {
            b2Body* body = island.m_bodies[i];
            body->m_flags &= ~b2Body::e_islandFlag;
            if (body->m_type != b2_dynamicBody)
                continue;

            body->SynchronizeFixtures();
            // The body has moved and may have a new velocity, so the cached impact times of its
            // contacts are stale; contacts used here may also join a later island.
            for (b2ContactEdge* ce = body->m_contactList; ce != nullptr; ce = ce->next)
                ce->contact->m_flags &= ~(b2Contact::e_toiFlag | b2Contact::e_islandFlag);
        }

        // Bodies that moved may have new contacts worth a time of impact.
        m_contactManager.FindNewContacts();
    }

    for (b2Body* body : m_toiOutsiders)
        body->m_sweep.alpha0 = 0.0f;
}

// A step of zero length still updates contacts and sensors but skips both solves.
void b2World::Step(float dt, int32_t velocityIterations, int32_t positionIterations)
{
    b2Timer stepTimer;

    m_contactManager.BeginStep();
    if ((m_flags & e_newFixture) != 0)
    {
        // Done before colliding, so that new fixtures have their contacts in this step and not one
        // step late.
        m_contactManager.FindNewContacts();
        m_flags &= ~e_newFixture;
    }

    m_flags |= e_locked;

    // The bodies that fell asleep in the last step leave the walks, and so do
    // contacts with no body awake.
    m_awakeBodies.Prune([](const b2Body* b) { return b->IsAwake() && b->m_type != b2_staticBody; },
                        [](b2Body* b) {
                            // Solve and SolveTOI reset these only for bodies in the set. A
                            // sleeping body that kept its island mark would be passed over when an
                            // awake one reaches it, and a leftover sweep start would shift its
                            // impact times.
                            b->m_flags &= ~b2Body::e_islandFlag;
                            b->m_sweep.alpha0 = 0.0f;
                        });
    m_contactManager.PruneActive();

    b2TimeStep step;
    step.dt = dt;
    step.velocityIterations = velocityIterations;
    step.positionIterations = positionIterations;
    step.inv_dt = dt > 0.0f ? 1.0f / dt : 0.0f;
    // Scales the impulses carried over from the last step to the new length: after 0.02 s, a step
    // of 0.01 s gives 50 * 0.01 = 0.5. It is 0 on the first step, as there is no earlier one.
    step.dtRatio = m_inv_dt0 * dt;
    step.warmStarting = m_warmStarting;

    // One clock read marks the end of a phase and the start of the next: a
    // step of a world asleep costs little more than its clock reads. The
    // collide's share holds the step's setup before it.
    float phaseStart = 0.0f;
    const auto endPhase = [&stepTimer, &phaseStart](float* share) {
        const float now = stepTimer.GetMilliseconds();
        *share = now - phaseStart;
        phaseStart = now;
    };

    m_contactManager.Collide();
    endPhase(&m_profile.collide);

    if (step.dt > 0.0f)
    {
        Solve(step);
        endPhase(&m_profile.solve);
    }

    if (m_continuousPhysics && step.dt > 0.0f)
    {
        SolveTOI(step);
        endPhase(&m_profile.solveTOI);
    }

    // A zero-length step leaves this alone, so the next real step is still compared with the last
    // real one.
    if (step.dt > 0.0f)
        m_inv_dt0 = step.inv_dt;

    // A body asleep holds no force: it let go of it as it fell asleep, and
    // one pushed while asleep is woken or left alone.
    if ((m_flags & e_clearForces) != 0)
    {
        for (size_t i = 0; i < m_awakeBodies.Size(); ++i)
        {
            if (b2Body* body = m_awakeBodies[i])
            {
                body->m_force.SetZero();
                body->m_torque = 0.0f;
            }
        }
    }

    // Triggers report the poses at the end of the step, after both solves.
    b2ActiveSet<b2Contact>& contacts = m_contactManager.m_activeContacts;
    contacts.Order();
    for (size_t i = 0; i < contacts.Size(); ++i)
    {
        b2Contact* c = contacts[i];
        if (!c->IsEnabled())
            continue;
        // Contacts without a sensor were handled by the collide and the solves; only those with at
        // least one are updated again.
        if (!c->m_fixtureA->m_isSensor && !c->m_fixtureB->m_isSensor)
            continue;
        const b2Body* bA = c->m_fixtureA->m_body;
        const b2Body* bB = c->m_fixtureB->m_body;
        const bool activeA = bA->IsAwake() && bA->m_type != b2_staticBody;
        const bool activeB = bB->IsAwake() && bB->m_type != b2_staticBody;
        // With neither body awake and able to move, the overlap cannot have changed.
        if (!activeA && !activeB)
            continue;
        c->Update(m_contactManager.m_contactListener);
    }

    m_flags &= ~e_locked;
    m_profile.step = stepTimer.GetMilliseconds();
}

void b2World::QueryAABB(b2QueryCallback* callback, const b2AABB& aabb) const
{
    b2WorldQueryWrapper wrapper{&m_contactManager.m_broadPhase, callback};
    m_contactManager.m_broadPhase.Query(&wrapper, aabb);
}

void b2World::QueryAABBProxies(b2QueryProxyCallback* callback, const b2AABB& aabb) const
{
    b2WorldQueryProxyWrapper wrapper{&m_contactManager.m_broadPhase, callback};
    m_contactManager.m_broadPhase.Query(&wrapper, aabb);
}

void b2World::RayCast(b2RayCastCallback* callback, const b2Vec2& point1, const b2Vec2& point2) const
{
    b2WorldRayCastWrapper wrapper{&m_contactManager.m_broadPhase, callback};
    b2RayCastInput input;
    // The fraction is measured along point1 to point2, so 1 lets the cast reach point2 and no
    // further.
    input.maxFraction = 1.0f;
    input.p1 = point1;
    input.p2 = point2;
    m_contactManager.m_broadPhase.RayCast(&wrapper, input);
}
