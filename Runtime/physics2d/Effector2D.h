#pragma once
// An effector turns the colliders of its own game object that are marked
// "used by effector" into an area pushing the dynamic bodies inside it. The
// contact listener records every contact of such a collider in the effector;
// after each fixed step the effector applies its force and drag once per
// touched body.
#include <cstdint>

#include "Runtime/core/object/Behaviour.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/physics2d/Physics2DLists.h"
#include "Runtime/serialize/transfer/BitField.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class b2Body;
class b2Contact;
class b2Fixture;
class Collider2D;

struct EffectorContact2D
{
    b2Body* ownBody;
    Collider2D* ownCollider;
    b2Fixture* ownFixture;
    int32_t ownChild;
    b2Body* otherBody;
    Collider2D* otherCollider;
    b2Fixture* otherFixture;
    int32_t otherChild;
    b2Contact* contact;
};

// The xorshift128 generator the effectors vary their force with; every
// effector starts from seed 0.
struct EffectorRandom2D
{
    uint32_t x = 0;
    uint32_t y = 1;
    uint32_t z = 0x6C078966u;
    uint32_t w = 0x714ACB3Fu;

    // A number in [0, 1].
    float Next();
};

class Effector2D : public Behaviour
{
    NORVA_DECLARE_ABSTRACT_OBJECT(Effector2D, Behaviour)
    NORVA_DECLARE_TRANSFER(Effector2D)
public:
    Effector2D(MemoryLabel label, ObjectCreationMode mode);
    ~Effector2D() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    virtual void OnContactBegin(const EffectorContact2D&) {}
    virtual void OnContactPreSolve(const EffectorContact2D&) {}
    virtual void ApplyForces(float timeStep) = 0;
    virtual bool TracksContacts() const { return true; }
    void RefreshColliders();
    void WakeContactBodies();

    // Whether the filter lets two colliders touch when one of them is an
    // effector's area that uses the collider mask.
    static bool CollidersMayTouch(const Collider2D& a, const Collider2D& b);
    static bool AcceptsCollider(const Collider2D& own, const Collider2D& other);

    // Called by the contact listener; flipped when own is the contact's fixture B.
    static void HandleBeginContact(Collider2D& own, Collider2D& other, b2Contact* contact, bool flipped);
    static void HandlePreSolve(Collider2D& own, Collider2D& other, b2Contact* contact, bool flipped);
    static void HandleEndContact(Collider2D& own, b2Contact* contact);

    bool GetUseColliderMask() const { return m_UseColliderMask; }
    void SetUseColliderMask(bool use) { m_UseColliderMask = use; }
    uint32_t GetColliderMask() const { return m_ColliderMask.m_Bits; }
    void SetColliderMask(uint32_t mask) { m_ColliderMask.m_Bits = mask; }
    const dynamic_array<EffectorContact2D>& GetContacts() const { return m_Contacts; }
    Physics2DListNode<Effector2D>& GetListNode() { return m_ListNode; }
    EffectorRandom2D& GetRandom() { return m_Random; }

protected:
    // The records sorted by other body, then other fixture, so each body is
    // pushed once per step.
    void SortContacts();

    bool m_UseColliderMask;
    BitField m_ColliderMask;
    dynamic_array<EffectorContact2D> m_Contacts;
    Physics2DListNode<Effector2D> m_ListNode;
    EffectorRandom2D m_Random;
};
