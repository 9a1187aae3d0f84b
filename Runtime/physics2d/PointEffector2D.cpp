/*
 * Turns the contacts an effector has gathered into forces on the dynamic bodies it touches. Each
 * step, ApplyForces draws one magnitude, sorts the contacts so that those of one body lie side by
 * side, averages force and target point over each such run, and hands the body a single force
 * followed by drag. The stored settings come in through Transfer, are brought into range by
 * CheckConsistency and are then read unchanged by ApplyForces.
 */
#include "Runtime/physics2d/PointEffector2D.h"

#include <cmath>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/physics2d/Collider2D.h"
#include "Runtime/physics2d/EffectorForces2D.h"
#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/physics2d/StoredValueRepair2D.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(PointEffector2D)
NORVA_IMPLEMENT_OBJECT_FACTORY(PointEffector2D)

namespace
{
// The lower bound for a stored distance scale. It keeps the scale above zero, so distance still
// has an effect in the falloff modes.
constexpr float kMinimumDistanceScale = 0.0001f;
constexpr float kEpsilon = 1.1920929e-7f;
}

PointEffector2D::PointEffector2D(MemoryLabel label, ObjectCreationMode mode)
    : Effector2D(label, mode)
    , m_ForceMagnitude(-10.0f)
    , m_ForceVariation(0.0f)
    , m_DistanceScale(1.0f)
    , m_ForceSource(0)
    , m_ForceTarget(0)
    , m_ForceMode(0)
    , m_Drag(0.0f)
    , m_AngularDrag(0.0f)
{
}

PointEffector2D::~PointEffector2D() = default;

void PointEffector2D::Reset()
{
    // These values repeat the constructor's, and CheckConsistency passes the same defaults for its
    // float repairs, so a changed default has to be changed in all three places.
    Super::Reset();
    m_ForceMagnitude = -10.0f;
    m_ForceVariation = 0.0f;
    m_DistanceScale = 1.0f;
    m_ForceSource = 0;
    m_ForceTarget = 0;
    m_ForceMode = 0;
    m_Drag = 0.0f;
    m_AngularDrag = 0.0f;
}

void PointEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_ForceMagnitude = RepairStoredFloat2D(*this, "force magnitude", m_ForceMagnitude, -kLargestValue2D, kLargestValue2D, -10.0f);
    m_ForceVariation = RepairStoredFloat2D(*this, "force variation", m_ForceVariation, -kLargestValue2D, kLargestValue2D, 0.0f);
    m_DistanceScale = RepairStoredFloat2D(*this, "distance scale", m_DistanceScale, kMinimumDistanceScale, kLargestValue2D, 1.0f);
    m_ForceSource = RepairStoredEnum2D(*this, "force source", m_ForceSource, 2, 0);
    m_ForceTarget = RepairStoredEnum2D(*this, "force target", m_ForceTarget, 2, 0);
    m_ForceMode = RepairStoredInt2D(*this, "force mode", m_ForceMode, 0, 2);
    m_Drag = RepairStoredFloat2D(*this, "drag", m_Drag, 0.0f, kLargestValue2D, 0.0f);
    m_AngularDrag = RepairStoredFloat2D(*this, "angular drag", m_AngularDrag, 0.0f, kLargestValue2D, 0.0f);
}

void PointEffector2D::SetForceMagnitude(float magnitude)
{
    // Held to the same range CheckConsistency uses, so a magnitude set at run time would also pass
    // the check on stored values.
    m_ForceMagnitude = ClampEffectorValue(magnitude, -kLargestValue2D, kLargestValue2D);
}

void PointEffector2D::ApplyForces(float timeStep)
{
    // Drawn once per call, so the bodies pushed in one step share the same variation. The draw
    // comes before the empty check, so the random sequence advances even in a step without
    // contacts.
    const float magnitude = m_ForceMagnitude + m_ForceVariation * m_Random.Next();
    SortContacts();
    if (m_Contacts.empty())
        return;

    b2Vec2 commonSource(0.0f, 0.0f);
    if (m_ForceSource == 0)
    {
        // One source serves the whole call, taken from the first contact after sorting: the
        // position of its own body if that body carries user data, otherwise the x and y of the
        // collider's transform.
        const EffectorContact2D& first = m_Contacts[0];
        if (first.ownBody != nullptr && first.ownBody->GetUserData() != nullptr)
            commonSource = first.ownBody->GetPosition();
        else
        {
            const Vector3f position = first.ownCollider->GetGameObject().GetTransform()->GetPosition();
            commonSource = b2Vec2(position.x, position.y);
        }
    }

    size_t begin = 0;
    while (begin < m_Contacts.size())
    {
        // Gathers the run of contacts with the same other body. This relies on SortContacts having
        // run: an unsorted list would split a body into several runs and push it once for each.
        b2Body* body = m_Contacts[begin].otherBody;
        size_t end = begin + 1;
        while (end < m_Contacts.size() && m_Contacts[end].otherBody == body)
            ++end;
        if (body->GetType() == b2_dynamicBody)
        {
            b2Vec2 forceSum(0.0f, 0.0f);
            b2Vec2 targetSum(0.0f, 0.0f);
            for (size_t i = begin; i < end; ++i)
            {
                const EffectorContact2D& record = m_Contacts[i];
                const b2Vec2 source = m_ForceSource == 0 ? commonSource : ChildWorldBox(*record.ownFixture, record.ownChild).GetCenter();
                const b2Vec2 target = m_ForceTarget == 0 ? body->GetWorldCenter() : ChildWorldBox(*record.otherFixture, record.otherChild).GetCenter();
                // Points from source to target, so a positive magnitude pushes away and a negative
                // one pulls in.
                b2Vec2 direction = target - source;
                float distance = direction.Length();
                // Points that practically coincide have no usable direction. Skipping the division
                // leaves a near-zero vector, and so a near-zero force, instead of dividing by
                // zero.
                if (distance >= kEpsilon)
                    direction *= 1.0f / distance;
                else
                    distance = 0.0f;
                // Held to at least 1, so the falloff can weaken the force but never raise it above
                // the magnitude. With magnitude -10, scale 1 and distance 4, mode 1 gives -2.5 and
                // mode 2 gives -0.625; at distance 0.5 both give -10.
                float scaled = distance * m_DistanceScale;
                if (scaled <= 1.0f)
                    scaled = 1.0f;
                float strength = magnitude;
                if (m_ForceMode == 1)
                    strength = magnitude / scaled;
                else if (m_ForceMode == 2)
                    strength = magnitude / (scaled * scaled);
                forceSum += strength * direction;
                targetSum += target;
            }
            // The mean rather than the sum: a body touching through three shapes is not pushed
            // three times as hard as one touching through a single shape.
            const float count = float(end - begin);
            const b2Vec2 force = (1.0f / count) * forceSum;
            const b2Vec2 point = (1.0f / count) * targetSum;
            // Woken by hand first, because the force is applied with the wake flag off and the
            // solver ignores such a force on a sleeping body.
            if (!body->IsAwake())
                body->SetAwake(true);
            body->ApplyForce(force, point, false);
            ApplyEffectorDrag(*body, m_Drag, m_AngularDrag, timeStep);
        }
        begin = end;
    }
}

template<class TransferFunction>
void PointEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The fields below are plain numbers without object references, so a remap pass has nothing to
    // visit in them.
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
        transfer.Transfer(m_ForceVariation, "m_ForceVariation");
        transfer.Transfer(m_DistanceScale, "m_DistanceScale");
        transfer.Transfer(m_ForceSource, "m_ForceSource");
        transfer.Transfer(m_ForceTarget, "m_ForceTarget");
        transfer.Transfer(m_ForceMode, "m_ForceMode");
        transfer.Transfer(m_Drag, "m_Drag");
        transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    }
}

NORVA_IMPLEMENT_TRANSFER(PointEffector2D)
