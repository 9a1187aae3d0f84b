#pragma once
// Turns broad-phase overlaps into contacts, keeps them up to date once per
// step, and destroys them when their boxes part or their pair is filtered out.
#include <cstddef>
#include <cstdint>

#include <sparsehash/dense_hash_set>

#include "Runtime/core/object/SparseHashAllocator.h"
#include "Runtime/physics2d/solver/b2ActiveSet.h"
#include "Runtime/physics2d/solver/b2BroadPhase.h"

class b2BlockAllocator;
class b2Contact;
class b2ContactFilter;
class b2ContactListener;
class b2Fixture;

// One contact's two fixture children, the lower (fixture, child) first, so a
// pair finds its contact whichever way round the broad phase hands it over.
struct b2ContactKey
{
    const b2Fixture* fixtureA;
    const b2Fixture* fixtureB;
    int32_t childA;
    int32_t childB;

    static b2ContactKey Make(const b2Fixture* fixtureA, int32_t childA, const b2Fixture* fixtureB, int32_t childB);
    bool operator==(const b2ContactKey& other) const
    {
        return fixtureA == other.fixtureA && fixtureB == other.fixtureB && childA == other.childA && childB == other.childB;
    }
};

struct b2ContactKeyHash
{
    size_t operator()(const b2ContactKey& key) const;
};

class b2ContactManager
{
public:
    explicit b2ContactManager(b2BlockAllocator* allocator);
    b2ContactManager(const b2ContactManager&) = delete;
    b2ContactManager& operator=(const b2ContactManager&) = delete;

    // The broad phase's pair callbacks. Once the contacts are full and a
    // bound was said, no new pair can make a contact or a line, so none is
    // collected.
    void AddPair(void* proxyUserDataA, void* proxyUserDataB);
    bool HasRoomForContacts() const { return m_contactCount < b2_maxContacts || !m_boundSaid; }
    // A step's pair discoveries share one budget of pairs examined
    // (b2_pairBudget); BeginStep gives it afresh.
    void BeginStep();
    void FindNewContacts();
    // The pairs this step's discoveries examined so far: within the budget
    // but for what the last queries started met.
    size_t GetPairsExaminedThisStep() const { return m_pairsExaminedThisStep; }
    // Empties the move buffer without making contacts for the moves.
    void FlushProxyMoves();
    void Collide();
    void Destroy(b2Contact* contact);
    // The contact is walked by the step from now on.
    void Activate(b2Contact* contact);
    // Lets go of the contacts with no body awake, so the step walks no
    // contact of a sleeping island.
    void PruneActive();

    b2BroadPhase m_broadPhase;
    b2Contact* m_contactList = nullptr;
    int32_t m_contactCount = 0;
    b2ContactFilter* m_contactFilter;
    b2ContactListener* m_contactListener;
    b2BlockAllocator* m_allocator;
    // Set once a bound (the contacts kept or the pairs a step examines) was
    // met and said: a pile says one line whichever bound it meets first.
    bool m_boundSaid = false;
    size_t m_pairBudgetLeft = b2_pairBudget;
    size_t m_pairsExaminedThisStep = 0;
    b2ActiveSet<b2Contact> m_activeContacts;
    uint64_t m_nextContactSeq = 0;

private:
    // Contacts woken during a collide that come later in the list than the
    // one being updated, oldest first.
    std::vector<b2Contact*, SparseHashAllocator<b2Contact*, kMemPhysics2D>> m_lateContacts;
    // The existing contacts by their fixture children: a new pair is checked
    // at constant cost, where walking a body's contact list costs as many
    // steps as the body has contacts (a pile of bodies at one point has each
    // touching all the others).
    google::dense_hash_set<b2ContactKey, b2ContactKeyHash, std::equal_to<b2ContactKey>, SparseHashAllocator<b2ContactKey, kMemPhysics2D>> m_contactKeys;
};
