/*
 * Keeps for each effector a record of the solver contacts of its colliders, and decides which
 * colliders may enter its area. The static handlers find the effector through the own collider:
 * begin appends a record, end removes it, and pre-solve only passes a temporary one on.
 * Physics2DManager lists the effectors that track contacts and calls ApplyForces after the world
 * step on those that hold records. Removal changes the order of the records, so SortContacts
 * groups them by body again.
 */
#include "Runtime/physics2d/Effector2D.h"

#include <algorithm>
#include <functional>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/physics2d/Collider2D.h"
#include "Runtime/physics2d/Physics2DManager.h"
#include "Runtime/physics2d/Rigidbody2D.h"
#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/physics2d/solver/b2Contact.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(Effector2D)

float EffectorRandom2D::Next()
{
    // x starts at 0, so the first t is 0 and the first w becomes 0x714ACB3F ^ 0xE29 = 0x714AC516;
    // its low 23 bits, 4900118, give about 0.584.
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    // The scale is a float just above 2^-23, so the largest 23-bit value, 8388607, rounds to
    // exactly 1 and the upper end is included.
    return float(w & 0x7FFFFFu) * 1.1920930e-7f;
}

Effector2D::Effector2D(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_UseColliderMask(true), m_ColliderMask(0xFFFFFFFFu), m_Contacts(kMemPhysics2D)
{
    m_ListNode.owner = this;
}

Effector2D::~Effector2D()
{
    // Does nothing when CleanupBeforeDestroy has already unlinked the node; a node still filed
    // would leave the list pointing into freed memory.
    Physics2DList<Effector2D>::Unlink(m_ListNode);
}

void Effector2D::CleanupBeforeDestroy()
{
    // Colliders hold their effector by ID: nothing of the game object is
    // touched here, whose other components may be gone before this one.
    Physics2DList<Effector2D>::Unlink(m_ListNode);
    Super::CleanupBeforeDestroy();
}

void Effector2D::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    if (mode == 0 || (mode & (0x4 | 0x10)) != 0)
        RefreshColliders();
}

void Effector2D::Reset()
{
    Super::Reset();
    m_UseColliderMask = true;
    m_ColliderMask.m_Bits = 0xFFFFFFFFu;
}

void Effector2D::AddToManager()
{
    if (!TracksContacts())
        return;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddEffector(*this);
}

void Effector2D::RemoveFromManager()
{
    if (TracksContacts())
        Physics2DList<Effector2D>::Unlink(m_ListNode);
}

// Tells only the enabled colliders that are marked for the effector and already have fixtures,
// then wakes the touched bodies once, after the last collider.
void Effector2D::RefreshColliders()
{
    if (!GetEnabled())
        return;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    bool any = false;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Norva::Component& component = gameObject->GetComponentAtIndex(i);
        if (!component.Is<Collider2D>())
            continue;
        Collider2D& collider = static_cast<Collider2D&>(component);
        if (!collider.GetUsedByEffector() || !collider.GetEnabled() || collider.GetFixtures().empty())
            continue;
        collider.OnLayersChanged();
        any = true;
    }
    if (any)
        WakeContactBodies();
}

void Effector2D::WakeContactBodies()
{
    // The solver skips sleeping bodies, so without this a changed effector would not move them
    // until something else woke them. otherBody is set in each record, because HandleBeginContact
    // falls back to the contact's own fixture.
    for (const EffectorContact2D& record : m_Contacts)
        record.otherBody->SetAwake(true);
}

// Tests one direction: a collider not marked for an effector accepts everything, and one marked
// but without an effector accepts nothing. Otherwise the other collider needs its layer's bit in
// the mask and a dynamic body. Layer 8 tests bit 0x100, so a mask of 0xFF refuses it.
bool Effector2D::AcceptsCollider(const Collider2D& own, const Collider2D& other)
{
    if (!own.GetUsedByEffector())
        return true;
    const Effector2D* effector = own.GetEffector();
    if (effector == nullptr)
        return false;
    const GameObject* gameObject = other.GetGameObjectPtr();
    const uint32_t layer = gameObject != nullptr ? gameObject->GetLayer() : 0u;
    if ((effector->m_ColliderMask.m_Bits & (1u << (layer & 31u))) == 0)
        return false;
    return !other.GetFixtures().empty() && other.GetFixtures()[0]->GetBody()->GetType() == b2_dynamicBody;
}

bool Effector2D::CollidersMayTouch(const Collider2D& a, const Collider2D& b)
{
    return a.GetEnabled() && b.GetEnabled() && AcceptsCollider(a, b) && AcceptsCollider(b, a);
}

// If fixture A is a crate and fixture B the area, flipped is true and the own side takes fixture B
// and child B.
void Effector2D::HandleBeginContact(Collider2D& own, Collider2D& other, b2Contact* contact, bool flipped)
{
    Effector2D* effector = own.GetEffector();
    if (!own.GetUsedByEffector() || effector == nullptr)
        return;
    EffectorContact2D record;
    record.ownBody = own.GetFixtures().empty() ? nullptr : own.GetFixtures()[0]->GetBody();
    record.ownCollider = &own;
    record.otherBody = other.GetFixtures().empty() ? nullptr : other.GetFixtures()[0]->GetBody();
    record.otherCollider = &other;
    record.ownFixture = flipped ? contact->GetFixtureB() : contact->GetFixtureA();
    record.ownChild = flipped ? contact->GetChildIndexB() : contact->GetChildIndexA();
    record.otherFixture = flipped ? contact->GetFixtureA() : contact->GetFixtureB();
    record.otherChild = flipped ? contact->GetChildIndexA() : contact->GetChildIndexB();
    record.contact = contact;
    if (record.ownBody == nullptr)
        record.ownBody = record.ownFixture->GetBody();
    if (record.otherBody == nullptr)
        record.otherBody = record.otherFixture->GetBody();
    // Recorded even while the effector is disabled, so that once enabled it knows the bodies
    // already inside; only the hook depends on the enabled state. Storing first lets the hook find
    // the record in m_Contacts.
    if (effector->TracksContacts())
        effector->m_Contacts.push_back(record);
    if (effector->GetEnabled())
        effector->OnContactBegin(record);
}

void Effector2D::HandlePreSolve(Collider2D& own, Collider2D& other, b2Contact* contact, bool flipped)
{
    Effector2D* effector = own.GetEffector();
    if (!own.GetUsedByEffector() || effector == nullptr || !effector->GetEnabled())
        return;
    EffectorContact2D record;
    record.ownBody = (flipped ? contact->GetFixtureB() : contact->GetFixtureA())->GetBody();
    record.ownCollider = &own;
    record.ownFixture = flipped ? contact->GetFixtureB() : contact->GetFixtureA();
    record.ownChild = flipped ? contact->GetChildIndexB() : contact->GetChildIndexA();
    record.otherBody = (flipped ? contact->GetFixtureA() : contact->GetFixtureB())->GetBody();
    record.otherCollider = &other;
    record.otherFixture = flipped ? contact->GetFixtureA() : contact->GetFixtureB();
    record.otherChild = flipped ? contact->GetChildIndexA() : contact->GetChildIndexB();
    record.contact = contact;
    effector->OnContactPreSolve(record);
}

// Tests neither the used-by-effector flag nor the enabled state, so a record made earlier is
// removed even if one of them was switched off since. A record left behind would name a contact
// that has ended.
void Effector2D::HandleEndContact(Collider2D& own, b2Contact* contact)
{
    Effector2D* effector = own.GetEffector();
    if (effector == nullptr)
        return;
    dynamic_array<EffectorContact2D>& contacts = effector->m_Contacts;
    for (size_t i = 0; i < contacts.size(); ++i)
    {
        if (contacts[i].contact == contact)
        {
            // Fills the gap with the last record: removing c1 from c1, c2, c3 leaves c3, c2.
            contacts[i] = contacts.back();
            contacts.pop_back();
            return;
        }
    }
}

namespace
{
// Bodies are ordered by the instance ID of their rigid body and fixtures by
// their collider's, not by addresses, so a run is reproducible.
InstanceID BodyKey(const b2Body* body)
{
    const Rigidbody2D* owner = static_cast<const Rigidbody2D*>(body->GetUserData());
    return owner != nullptr ? owner->GetInstanceID() : kInstanceIDNone;
}
}

void Effector2D::SortContacts()
{
    std::stable_sort(m_Contacts.begin(), m_Contacts.end(), [](const EffectorContact2D& a, const EffectorContact2D& b) {
        if (a.otherBody != b.otherBody)
        {
            const InstanceID keyA = BodyKey(a.otherBody);
            const InstanceID keyB = BodyKey(b.otherBody);
            if (keyA != keyB)
                return keyA < keyB;
            // Only bodies with equal keys, such as two without a Rigidbody2D, are ordered by
            // address, which keeps the records of each body adjacent. std::less gives unrelated
            // pointers a total order, which a bare < need not.
            return std::less<const b2Body*>()(a.otherBody, b.otherBody);
        }
        const InstanceID colliderA = a.otherCollider->GetInstanceID();
        const InstanceID colliderB = b.otherCollider->GetInstanceID();
        if (colliderA != colliderB)
            return colliderA < colliderB;
        return a.otherChild < b.otherChild;
    });
}

template<class TransferFunction>
void Effector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Both fields hold plain values and no object reference, so a remap pass has nothing to do
    // here.
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_UseColliderMask, "m_UseColliderMask");
        transfer.Align();
        transfer.Transfer(m_ColliderMask, "m_ColliderMask");
    }
}

NORVA_IMPLEMENT_TRANSFER(Effector2D)
