/*
 * Applies one directed force, followed by drag, to the dynamic bodies found in the contact list it
 * inherits from Effector2D. ApplyForces works out the force once per call, sorts the contacts so
 * that those of one body are adjacent, and then handles each body once however many fixtures it
 * has in the area. The remaining code sets defaults, repairs loaded values and stores the fields,
 * with a rename and a version step for older data.
 */
#include "Runtime/physics2d/AreaEffector2D.h"

#include <cmath>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/physics2d/EffectorForces2D.h"
#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"
#include "Runtime/physics2d/StoredValueRepair2D.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(AreaEffector2D)
NORVA_IMPLEMENT_OBJECT_FACTORY(AreaEffector2D)

namespace
{
// Just under a full turn, used as the limit in both directions.
constexpr float kMaximumAngle = 359.9999f;
}

AreaEffector2D::AreaEffector2D(MemoryLabel label, ObjectCreationMode mode)
    : Effector2D(label, mode)
    , m_UseGlobalAngle(false)
    , m_ForceAngle(0.0f)
    , m_ForceMagnitude(10.0f)
    , m_ForceVariation(0.0f)
    , m_ForceTarget(0)
    , m_Drag(0.0f)
    , m_AngularDrag(0.0f)
{
}

AreaEffector2D::~AreaEffector2D() = default;

void AreaEffector2D::InitializeClass()
{
    // Lets data stored under m_ForceDirection load into m_ForceAngle.
    RegisterFieldRename("AreaEffector2D", "m_ForceDirection", "m_ForceAngle");
}

void AreaEffector2D::CleanupClass()
{
    UnregisterFieldRenames("AreaEffector2D");
}

void AreaEffector2D::Reset()
{
    Super::Reset();
    m_UseGlobalAngle = false;
    m_ForceAngle = 0.0f;
    m_ForceMagnitude = 10.0f;
    m_ForceVariation = 0.0f;
    m_ForceTarget = 0;
    m_Drag = 0.0f;
    m_AngularDrag = 0.0f;
}

void AreaEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_ForceAngle = RepairStoredFloat2D(*this, "force angle", m_ForceAngle, -kMaximumAngle, kMaximumAngle, 0.0f);
    m_ForceMagnitude = RepairStoredFloat2D(*this, "force magnitude", m_ForceMagnitude, -kLargestValue2D, kLargestValue2D, 10.0f);
    m_ForceVariation = RepairStoredFloat2D(*this, "force variation", m_ForceVariation, -kLargestValue2D, kLargestValue2D, 0.0f);
    m_ForceTarget = RepairStoredEnum2D(*this, "force target", m_ForceTarget, 2, 0);
    m_Drag = RepairStoredFloat2D(*this, "drag", m_Drag, 0.0f, kLargestValue2D, 0.0f);
    m_AngularDrag = RepairStoredFloat2D(*this, "angular drag", m_AngularDrag, 0.0f, kLargestValue2D, 0.0f);
}

void AreaEffector2D::SetForceMagnitude(float magnitude)
{
    m_ForceMagnitude = ClampEffectorValue(magnitude, -kLargestValue2D, kLargestValue2D);
}

void AreaEffector2D::ApplyForces(float timeStep)
{
    // One random draw serves the whole call, so every body gets the same force. With magnitude 10
    // and variation 4, a draw of 0.5 gives 12; a variation of 0 gives exactly 10.
    const float magnitude = m_ForceMagnitude + m_ForceVariation * m_Random.Next();
    // Degrees to radians. A global angle of 90 with magnitude 10 gives a force of about (0, 10); a
    // local angle has the object's turn about z added first.
    float angle = m_ForceAngle * 0.017453292f;
    if (!m_UseGlobalAngle)
        angle += EffectorAngleAboutZ(GetGameObject().GetTransform()->GetRotation());
    const b2Vec2 force(magnitude * std::cos(angle), magnitude * std::sin(angle));

    // The grouping below only compares neighbours. Unsorted contacts would split a body into
    // several groups and push it once for each.
    SortContacts();
    size_t begin = 0;
    while (begin < m_Contacts.size())
    {
        b2Body* body = m_Contacts[begin].otherBody;
        size_t end = begin + 1;
        while (end < m_Contacts.size() && m_Contacts[end].otherBody == body)
            ++end;
        if (body->GetType() == b2_dynamicBody)
        {
            // Force at the centre of mass causes no spin. Target 1 uses the centre of the box
            // around all of the body's touching shapes instead, which can lie off the centre of
            // mass and so turn the body.
            b2Vec2 point = body->GetWorldCenter();
            if (m_ForceTarget == 1)
            {
                b2AABB box = ChildWorldBox(*m_Contacts[begin].otherFixture, m_Contacts[begin].otherChild);
                for (size_t i = begin + 1; i < end; ++i)
                    box.Combine(ChildWorldBox(*m_Contacts[i].otherFixture, m_Contacts[i].otherChild));
                point = box.GetCenter();
            }
            // ApplyForce is told not to wake the body, and the solver ignores forces on a sleeping
            // one, so it has to be awake before the call.
            if (!body->IsAwake())
                body->SetAwake(true);
            body->ApplyForce(force, point, false);
            ApplyEffectorDrag(*body, m_Drag, m_AngularDrag, timeStep);
        }
        begin = end;
    }
}

template<class TransferFunction>
void AreaEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // None of these fields refers to another object, so a remap pass has nothing to visit.
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_UseGlobalAngle, "m_UseGlobalAngle");
        // Pads after the single bool so the floats start aligned; it is part of the stored layout.
        transfer.Align();
        transfer.Transfer(m_ForceAngle, "m_ForceAngle");
        transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
        transfer.Transfer(m_ForceVariation, "m_ForceVariation");
        transfer.Transfer(m_ForceTarget, "m_ForceTarget");
        transfer.Transfer(m_Drag, "m_Drag");
        transfer.Transfer(m_AngularDrag, "m_AngularDrag");
        // Angles of version-1 data were always global.
        if constexpr (TransferFunction::kIsConverting)
        {
            if (transfer.IsVersionSmallerOrEqual(1))
                m_UseGlobalAngle = true;
        }
    }
}

NORVA_IMPLEMENT_TRANSFER(AreaEffector2D)
