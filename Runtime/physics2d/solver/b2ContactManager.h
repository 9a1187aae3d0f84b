#pragma once
// Turns broad-phase overlaps into contacts, keeps them up to date once per
// step, and destroys them when their boxes part or their pair is filtered out.
#include <cstdint>

#include "Runtime/physics2d/solver/b2BroadPhase.h"

class b2BlockAllocator;
class b2Contact;
class b2ContactFilter;
class b2ContactListener;

class b2ContactManager
{
public:
    explicit b2ContactManager(b2BlockAllocator* allocator);
    b2ContactManager(const b2ContactManager&) = delete;
    b2ContactManager& operator=(const b2ContactManager&) = delete;

    // The broad phase's pair callback.
    void AddPair(void* proxyUserDataA, void* proxyUserDataB);
    void FindNewContacts();
    // Empties the move buffer without making contacts for the moves.
    void FlushProxyMoves();
    void Collide();
    void Destroy(b2Contact* contact);

    b2BroadPhase m_broadPhase;
    b2Contact* m_contactList = nullptr;
    int32_t m_contactCount = 0;
    b2ContactFilter* m_contactFilter;
    b2ContactListener* m_contactListener;
    b2BlockAllocator* m_allocator;
    bool m_suppressPairs = false;
};
