/*
 * Creates, updates and destroys the contacts of a physics world. AddPair takes two fixture proxies
 * and, if nothing forbids it, links a new contact into the world's list, both bodies' lists, both
 * fixtures' lists, the key set and the active set; Destroy takes it out of all of them, so the two
 * must change together. Collide walks the active contacts newest first, dropping those filtered
 * out or no longer overlapping and updating the rest that have a non-static body awake. BeginStep
 * renews the pair budget handed to FindNewContacts, so it comes before a step's first search.
 */
#include "Runtime/physics2d/solver/b2ContactManager.h"

#include <algorithm>
#include <functional>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/physics2d/solver/b2Contact.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/physics2d/solver/b2WorldCallbacks.h"

namespace
{
b2ContactFilter s_defaultFilter;
b2ContactListener s_defaultListener;
} // namespace

// A shared non-zero group overrides the masks: 3 and 3 collide, -3 and -3 do not. Otherwise each
// side's mask must accept the other's category: with A in category 1 masking 2 and B in category 2
// masking 4, the first test passes (2 & 2) but the second fails (1 & 4), so the pair is refused.
bool b2ContactFilter::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    const b2Filter& filterA = fixtureA->GetFilterData();
    const b2Filter& filterB = fixtureB->GetFilterData();
    if (filterA.groupIndex == filterB.groupIndex && filterA.groupIndex != 0)
        return filterA.groupIndex > 0;
    return (filterA.maskBits & filterB.categoryBits) != 0 && (filterA.categoryBits & filterB.maskBits) != 0;
}

// Sorts the two ends so that (A, B) and (B, A) give equal keys. std::less orders pointers to
// unrelated objects, which a plain < does not promise. Within one fixture the child decides:
// children 5 and 2 are stored as 2, 5.
b2ContactKey b2ContactKey::Make(const b2Fixture* fixtureA, int32_t childA, const b2Fixture* fixtureB, int32_t childB)
{
    const std::less<const b2Fixture*> before;
    if (before(fixtureB, fixtureA) || (fixtureA == fixtureB && childB < childA))
        return b2ContactKey{fixtureB, fixtureA, childB, childA};
    return b2ContactKey{fixtureA, fixtureB, childA, childB};
}

size_t b2ContactKeyHash::operator()(const b2ContactKey& key) const
{
    // Only membership is asked, never an order, so pointer values cannot
    // make a step depend on where the fixtures were allocated.
    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(key.fixtureA)) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(reinterpret_cast<uintptr_t>(key.fixtureB)) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
    // Each child passes through uint32_t before widening, so a negative index fills only its own
    // 32 bits instead of spreading its sign over the other child's half.
    h ^= (uint64_t(uint32_t(key.childA)) << 32 | uint32_t(key.childB)) * 0xC2B2AE3D27D4EB4Full;
    // Folds high bits down, since the hash set picks its bucket from the low ones.
    return size_t(h ^ (h >> 29));
}

namespace
{
void LinkAtHead(b2Contact* contact, b2ContactEdge& edge, b2Body* other, b2ContactEdge*& head)
{
    edge.contact = contact;
    edge.other = other;
    edge.prev = nullptr;
    edge.next = head;
    if (head != nullptr)
        head->prev = &edge;
    head = &edge;
}

// The edge's own pointers are left as they were, so it must be relinked or destroyed afterwards.
void Unlink(b2ContactEdge& edge, b2ContactEdge*& head)
{
    if (edge.prev != nullptr)
        edge.prev->next = edge.next;
    if (edge.next != nullptr)
        edge.next->prev = edge.prev;
    if (&edge == head)
        head = edge.next;
}
} // namespace

b2ContactManager::b2ContactManager(b2BlockAllocator* allocator)
    : m_contactFilter(&s_defaultFilter), m_contactListener(&s_defaultListener), m_allocator(allocator)
{
    // dense_hash_set needs an empty key before its first insert and a deleted key before its first
    // erase. A contact joins two real fixtures, so null pointers can mark both, and the child
    // indices tell the two marks apart.
    m_contactKeys.set_empty_key(b2ContactKey{nullptr, nullptr, 0, 0});
    m_contactKeys.set_deleted_key(b2ContactKey{nullptr, nullptr, -1, -1});
}

void b2ContactManager::Destroy(b2Contact* c)
{
    b2Fixture* fixtureA = c->GetFixtureA();
    b2Fixture* fixtureB = c->GetFixtureB();
    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();

    // The listener hears of the end before anything is unlinked, and only if the contact was
    // touching.
    if (m_contactListener != nullptr && c->IsTouching())
        m_contactListener->EndContact(c);

    if (c->m_prev != nullptr)
        c->m_prev->m_next = c->m_next;
    if (c->m_next != nullptr)
        c->m_next->m_prev = c->m_prev;
    if (c == m_contactList)
        m_contactList = c->m_next;

    if (c->m_nodeA.prev != nullptr)
        c->m_nodeA.prev->next = c->m_nodeA.next;
    if (c->m_nodeA.next != nullptr)
        c->m_nodeA.next->prev = c->m_nodeA.prev;
    if (&c->m_nodeA == bodyA->m_contactList)
        bodyA->m_contactList = c->m_nodeA.next;

    if (c->m_nodeB.prev != nullptr)
        c->m_nodeB.prev->next = c->m_nodeB.next;
    if (c->m_nodeB.next != nullptr)
        c->m_nodeB.next->prev = c->m_nodeB.prev;
    if (&c->m_nodeB == bodyB->m_contactList)
        bodyB->m_contactList = c->m_nodeB.next;

    Unlink(c->m_fixtureNodeA, fixtureA->m_contactList);
    Unlink(c->m_fixtureNodeB, fixtureB->m_contactList);

    // Make sorts the ends again, so the key matches the inserted one whichever way round the
    // contact holds its fixtures. The child indices are read from the contact, so this precedes
    // its destruction.
    m_contactKeys.erase(b2ContactKey::Make(fixtureA, c->GetChildIndexA(), fixtureB, c->GetChildIndexB()));
    m_activeContacts.Remove(c);
    b2Contact::Destroy(c, m_allocator);
    --m_contactCount;
}

namespace
{
// A static body's awake flag does not count: a contact needs a movable body awake to be worth
// updating.
bool IsAwakeNonStatic(const b2Body* body)
{
    return body->IsAwake() && body->GetType() != b2_staticBody;
}
} // namespace

void b2ContactManager::Activate(b2Contact* contact)
{
    m_activeContacts.Insert(contact);
}

void b2ContactManager::PruneActive()
{
    m_activeContacts.Prune(
        [](const b2Contact* c) {
            // A contact flagged for filtering stays even with both bodies asleep; otherwise
            // Collide would not meet it and the new filter would go unapplied.
            return (c->m_flags & b2Contact::e_filterFlag) != 0 || IsAwakeNonStatic(c->m_fixtureA->GetBody()) || IsAwakeNonStatic(c->m_fixtureB->GetBody());
        },
        [](b2Contact* c) {
            // What an island or an impact left on the contact goes with it.
            c->m_flags &= ~(b2Contact::e_islandFlag | b2Contact::e_toiFlag);
            c->m_toiCount = 0;
            c->m_toi = 1.0f;
        });
}

void b2ContactManager::Collide()
{
    // The contacts are updated in the list's order, each one if a body of it
    // is awake when its turn comes: a contact woken by an earlier one's touch
    // is updated in its turn, as in the list, and one woken that came before
    // waits for the next step.
    m_activeContacts.Order();
    // Entries past this count joined while the loop was running. They are outside the sorted part,
    // so they are routed through m_lateContacts.
    const size_t orderedCount = m_activeContacts.Size();
    size_t seen = orderedCount;
    size_t next = 0;
    m_lateContacts.clear();
    uint64_t turn = UINT64_MAX;
    for (;;)
    {
        for (; seen < m_activeContacts.Size(); ++seen)
        {
            b2Contact* woken = m_activeContacts[seen];
            // Sequence numbers fall along the walk, so one at or above the current turn has
            // already been passed. If updating contact 7 wakes 9 and 4, 9 is left for the next
            // step and 4 is queued.
            if (woken == nullptr || woken->m_seq >= turn)
                continue;
            // Keeps the queue ascending, so the contact due next sits at the back and comes off
            // without shifting the others.
            const auto at = std::upper_bound(m_lateContacts.begin(), m_lateContacts.end(), woken,
                                             [](const b2Contact* a, const b2Contact* b) { return a->m_seq < b->m_seq; });
            m_lateContacts.insert(at, woken);
        }
        while (next < orderedCount && m_activeContacts[next] == nullptr)
            ++next;
        b2Contact* c;
        // Merges the two sources by the higher sequence number: with 6 next in the sorted part and
        // 8 at the back of the queue, 8 goes first.
        if (next < orderedCount && (m_lateContacts.empty() || m_activeContacts[next]->m_seq > m_lateContacts.back()->m_seq))
            c = m_activeContacts[next++];
        else if (!m_lateContacts.empty())
        {
            c = m_lateContacts.back();
            m_lateContacts.pop_back();
        }
        else
            break;
        turn = c->m_seq;

        b2Fixture* fixtureA = c->GetFixtureA();
        b2Fixture* fixtureB = c->GetFixtureB();
        const int32_t indexA = c->GetChildIndexA();
        const int32_t indexB = c->GetChildIndexB();
        b2Body* bodyA = fixtureA->GetBody();
        b2Body* bodyB = fixtureB->GetBody();

        // Filtering precedes the awake test so that a sleeping pair is judged too. The flag is
        // cleared only if the contact survives.
        if ((c->m_flags & b2Contact::e_filterFlag) != 0)
        {
            if (!bodyB->ShouldCollide(bodyA) || (m_contactFilter != nullptr && !m_contactFilter->ShouldCollide(fixtureA, fixtureB)))
            {
                Destroy(c);
                continue;
            }
            c->m_flags &= ~b2Contact::e_filterFlag;
        }

        const bool activeA = bodyA->IsAwake() && bodyA->m_type != b2_staticBody;
        const bool activeB = bodyB->IsAwake() && bodyB->m_type != b2_staticBody;
        if (!activeA && !activeB)
            continue;

        const int32_t proxyIdA = fixtureA->m_proxies[indexA].proxyId;
        const int32_t proxyIdB = fixtureB->m_proxies[indexB].proxyId;
        // Once the fat boxes part the contact goes. Destroy ends the life of c, hence the
        // continue.
        if (!m_broadPhase.TestOverlap(proxyIdA, proxyIdB))
        {
            Destroy(c);
            continue;
        }

        c->Update(m_contactListener);
    }
}

void b2ContactManager::BeginStep()
{
    m_pairBudgetLeft = b2_pairBudget;
    m_pairsExaminedThisStep = 0;
}

void b2ContactManager::FindNewContacts()
{
    const bool left = m_broadPhase.UpdatePairs(this, m_pairBudgetLeft);
    m_pairsExaminedThisStep += m_broadPhase.GetPairsExamined();
    if (left && !m_boundSaid)
    {
        m_boundSaid = true;
        WarningString(Format("2D physics: the colliders that overlap make more than %zu pairs in one step, the most a step examines; the colliders that moved are paired over the next steps.",
                             b2_pairBudget));
    }
}

void b2ContactManager::FlushProxyMoves()
{
    m_broadPhase.DropMoves();
}

void b2ContactManager::AddPair(void* proxyUserDataA, void* proxyUserDataB)
{
    const b2FixtureProxy* proxyA = static_cast<const b2FixtureProxy*>(proxyUserDataA);
    const b2FixtureProxy* proxyB = static_cast<const b2FixtureProxy*>(proxyUserDataB);

    b2Fixture* fixtureA = proxyA->fixture;
    b2Fixture* fixtureB = proxyB->fixture;
    int32_t indexA = proxyA->childIndex;
    int32_t indexB = proxyB->childIndex;
    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();

    if (bodyA == bodyB)
        return;

    // The broad phase may report a pair that already has a contact; a second one would be solved
    // twice.
    if (m_contactKeys.count(b2ContactKey::Make(fixtureA, indexA, fixtureB, indexB)) != 0)
        return;

    if (!bodyB->ShouldCollide(bodyA))
        return;
    if (m_contactFilter != nullptr && !m_contactFilter->ShouldCollide(fixtureA, fixtureB))
        return;
    if (m_contactCount >= b2_maxContacts)
    {
        if (!m_boundSaid)
            WarningString(Format("2D physics: the world holds %d contacts, the most it keeps; colliders that overlap further get no contact until others part.", int(b2_maxContacts)));
        // With this set and the contacts full, HasRoomForContacts turns false.
        m_boundSaid = true;
        return;
    }

    b2Contact* c = b2Contact::Create(fixtureA, indexA, fixtureB, indexB, m_allocator);
    if (c == nullptr)
        return;
    // Numbers start at 1 and rise with each contact. As new contacts also go to the head of the
    // world's list, that list runs from high to low, the order Collide follows.
    c->m_seq = ++m_nextContactSeq;
    m_activeContacts.Insert(c);

    // Create may have swapped the fixtures, so fixtures and bodies are read back; with the old
    // ones, m_nodeA could end up in body B's list.
    fixtureA = c->GetFixtureA();
    fixtureB = c->GetFixtureB();
    bodyA = fixtureA->GetBody();
    bodyB = fixtureB->GetBody();

    m_contactKeys.insert(b2ContactKey::Make(fixtureA, c->GetChildIndexA(), fixtureB, c->GetChildIndexB()));
    c->m_prev = nullptr;
    c->m_next = m_contactList;
    if (m_contactList != nullptr)
        m_contactList->m_prev = c;
    m_contactList = c;

    c->m_nodeA.contact = c;
    // Each node names the opposite body, so a walk of one body's list reaches its neighbours
    // directly.
    c->m_nodeA.other = bodyB;
    c->m_nodeA.prev = nullptr;
    c->m_nodeA.next = bodyA->m_contactList;
    if (bodyA->m_contactList != nullptr)
        bodyA->m_contactList->prev = &c->m_nodeA;
    bodyA->m_contactList = &c->m_nodeA;

    c->m_nodeB.contact = c;
    c->m_nodeB.other = bodyA;
    c->m_nodeB.prev = nullptr;
    c->m_nodeB.next = bodyB->m_contactList;
    if (bodyB->m_contactList != nullptr)
        bodyB->m_contactList->prev = &c->m_nodeB;
    bodyB->m_contactList = &c->m_nodeB;

    LinkAtHead(c, c->m_fixtureNodeA, bodyB, fixtureA->m_contactList);
    LinkAtHead(c, c->m_fixtureNodeB, bodyA, fixtureB->m_contactList);

    // A trigger on a moving body does not wake what it passes through; one on
    // a static body wakes what enters it.
    const bool sensorA = fixtureA->IsSensor();
    const bool sensorB = fixtureB->IsSensor();
    const bool sensorOnStaticBody = (sensorA && bodyA->m_type == b2_staticBody) || (sensorB && bodyB->m_type == b2_staticBody);
    if ((!sensorA && !sensorB) || sensorOnStaticBody)
    {
        bodyA->SetAwake(true);
        bodyB->SetAwake(true);
    }

    ++m_contactCount;
}
