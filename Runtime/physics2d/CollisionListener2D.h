#pragma once
// Turns the solver's per-contact callbacks into per-collider-pair script
// messages. Two colliders may touch through several solver contacts (several
// fixtures, the pieces of a decomposed polygon); the listener folds them into
// one record per collider pair, advances the record's state inside the world
// step and, after the step, delivers the messages of the whole step in one
// pass, so every state change is made before any script runs.
#include <cstddef>
#include <cstdint>

#include <unordered_map>
#include <unordered_set>

#include <sparsehash/dense_hash_map>

#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/physics2d/solver/b2WorldCallbacks.h"

class Collider2D;
class Rigidbody2D;
struct MessageData;

enum ContactPairState : int32_t
{
    kContactPairNone = 0,
    kContactPairEnter = 1,
    kContactPairExit = 2,
    kContactPairEnterExit = 3,
    kContactPairStay = 4,
    kContactPairRebuilt = 5,
};

struct ContactPair2D
{
    Rigidbody2D* rigidbodyA = nullptr;
    Rigidbody2D* rigidbodyB = nullptr;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    int32_t pointCount = 0;
    int32_t touchingCount = 0;
    // From A towards B, as the solver contact that started the record orders them.
    Vector2f normal = Vector2f(0.0f, 0.0f);
    Vector2f points[2] = {Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f)};
    float separations[2] = {0.0f, 0.0f};
    // Velocity of B minus velocity of A at the first contact point.
    Vector2f relativeVelocity = Vector2f(0.0f, 0.0f);
    int32_t state = kContactPairNone;
    // 1 while the record is delivered to side A's recipients.
    uint8_t perspective = 0;
    uint8_t trigger = 0;
    uint8_t entered = 0;
    uint8_t enabled = 0;
};

// The pair table's key: the two colliders, the one of lower instance ID
// first. The IDs travel with the key so hashing never reaches into a
// collider.
struct ColliderPairKey
{
    Collider2D* first = nullptr;
    Collider2D* second = nullptr;
    int32_t firstID = 0;
    int32_t secondID = 0;

    bool operator==(const ColliderPairKey& other) const { return first == other.first && second == other.second; }
};

ColliderPairKey MakeColliderPairKey(Collider2D* a, Collider2D* b);
// The 32-bit hash of a pair given the instance IDs, lower first.
uint32_t HashColliderPair(int32_t firstID, int32_t secondID);

struct ColliderPairKeyHash
{
    size_t operator()(const ColliderPairKey& key) const { return HashColliderPair(key.firstID, key.secondID); }
};

// What a receiver sees of a record: the other side's rigidbody and collider,
// its own collider, and the normal and relative velocity turned to face it.
struct Collision2DView
{
    Rigidbody2D* rigidbody;
    Collider2D* collider;
    Collider2D* otherCollider;
    Vector2f normal;
    Vector2f relativeVelocity;
};
Collision2DView GetCollision2DView(const ContactPair2D& pair);
// The record a collision message carries, or null for another message.
const ContactPair2D* GetMessageContactPair(const MessageData& data);

class CollisionListener2D : public b2ContactListener
{
public:
    CollisionListener2D();
    ~CollisionListener2D() override;
    CollisionListener2D(const CollisionListener2D&) = delete;
    CollisionListener2D& operator=(const CollisionListener2D&) = delete;

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    // Delivers the messages of the step; run after the world step.
    void SendMessages();

    void SetColliderPairsState(const Collider2D& collider, int32_t state);
    void ForgetCollider(const Collider2D& collider);
    void ForgetRigidbody(const Rigidbody2D& rigidbody);
    // The world went away: every record is dropped without a message.
    void Clear();

    size_t GetPairCount() const { return m_Pairs.size(); }
    const ContactPair2D* FindPair(Collider2D* a, Collider2D* b) const;
    size_t GetBucketCount() const { return m_Pairs.bucket_count(); }

private:
    typedef google::dense_hash_map<ColliderPairKey, ContactPair2D, ColliderPairKeyHash> PairTable;
    typedef std::unordered_set<ColliderPairKey, ColliderPairKeyHash> PairKeySet;

    void Deliver(ContactPair2D& record);
    // (Re)starts a record, keeping the body index in step when the record's
    // bodies change.
    void Restart(const ColliderPairKey& key, ContactPair2D& record, b2Contact* contact, Collider2D* colliderA, Collider2D* colliderB, int32_t state);
    void IndexPair(const void* owner, const ColliderPairKey& key);
    void UnindexPair(const void* owner, const ColliderPairKey& key);
    void ErasePair(PairTable::iterator it);
    // The keys of the pairs that name an owner, copied: erasing them changes the index.
    dynamic_array<ColliderPairKey> PairsOf(const void* owner) const;
    // Marks the queued messages that name an owner as dropped.
    void DropQueued(const void* owner);

    PairTable m_Pairs;
    // The pairs of each collider (on either side) and each body (on either
    // side), so that a collider or body going away costs what its own pairs
    // cost, not a walk of the whole table.
    std::unordered_map<const void*, PairKeySet> m_PairsByOwner;
    dynamic_array<ContactPair2D> m_Queue;
    // The queued messages by the colliders and bodies they name; built the
    // first time one of them goes away while the messages are delivered.
    std::unordered_map<const void*, dynamic_array<uint32_t>> m_QueueByOwner;
    bool m_QueueIndexed;
    bool m_Sending;
};

// The listener of the one world, or null without a world.
CollisionListener2D* GetCollisionListener2D();
