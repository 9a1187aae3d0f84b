/*
 * Builds and destroys joints of the kinds named in b2JointType, with their memory coming from a
 * block allocator. Create picks the concrete class from the definition's type, and Make allocates
 * the block and constructs the joint in it. Destroy works the other way, finding the block's size
 * again from the type stored in the joint. A new kind therefore needs a case in both switches, and
 * the two must name the same class.
 */
#include "Runtime/physics2d/solver/b2Joint.h"

#include <new>

#include "Runtime/physics2d/solver/b2BlockAllocator.h"
#include "Runtime/physics2d/solver/b2JointKinds.h"
#include "Runtime/physics2d/solver/b2WheelJoint.h"

namespace
{
// Def must be the real type of the definition, as the static_cast is unchecked; def->type is what
// vouches for it.
template<typename Joint, typename Def>
b2Joint* Make(const b2JointDef* def, b2BlockAllocator* allocator)
{
    void* memory = allocator->Allocate(sizeof(Joint));
    return new (memory) Joint(static_cast<const Def*>(def));
}

// The size that Make asked for, found from the type alone. Zero marks a type that Create does not
// build.
int32_t JointSize(b2JointType type)
{
    switch (type)
    {
    case e_revoluteJoint:
        return sizeof(b2RevoluteJoint);
    case e_prismaticJoint:
        return sizeof(b2PrismaticJoint);
    case e_distanceJoint:
        return sizeof(b2DistanceJoint);
    case e_pulleyJoint:
        return sizeof(b2PulleyJoint);
    case e_mouseJoint:
        return sizeof(b2MouseJoint);
    case e_gearJoint:
        return sizeof(b2GearJoint);
    case e_wheelJoint:
        return sizeof(b2WheelJoint);
    case e_weldJoint:
        return sizeof(b2WeldJoint);
    case e_frictionJoint:
        return sizeof(b2FrictionJoint);
    case e_ropeJoint:
        return sizeof(b2RopeJoint);
    case e_motorJoint:
        return sizeof(b2MotorJoint);
    default:
        return 0;
    }
}
} // namespace

b2Joint::b2Joint(const b2JointDef* def)
    : m_type(def->type),
      m_bodyA(def->bodyA),
      m_bodyB(def->bodyB),
      m_collideConnected(def->collideConnected),
      m_userData(def->userData)
{
}

b2Joint* b2Joint::Create(const b2JointDef* def, b2BlockAllocator* allocator)
{
    switch (def->type)
    {
    case e_revoluteJoint:
        return Make<b2RevoluteJoint, b2RevoluteJointDef>(def, allocator);
    case e_prismaticJoint:
        return Make<b2PrismaticJoint, b2PrismaticJointDef>(def, allocator);
    case e_distanceJoint:
        return Make<b2DistanceJoint, b2DistanceJointDef>(def, allocator);
    case e_pulleyJoint:
        return Make<b2PulleyJoint, b2PulleyJointDef>(def, allocator);
    case e_mouseJoint:
        return Make<b2MouseJoint, b2MouseJointDef>(def, allocator);
    case e_gearJoint:
        // Tested before construction because the gear's constructor dereferences both joints and
        // casts them by type.
        if (!b2GearJoint::IsUsableDef(static_cast<const b2GearJointDef*>(def)))
            return nullptr;
        return Make<b2GearJoint, b2GearJointDef>(def, allocator);
    case e_wheelJoint:
        return Make<b2WheelJoint, b2WheelJointDef>(def, allocator);
    case e_weldJoint:
        return Make<b2WeldJoint, b2WeldJointDef>(def, allocator);
    case e_frictionJoint:
        return Make<b2FrictionJoint, b2FrictionJointDef>(def, allocator);
    case e_ropeJoint:
        return Make<b2RopeJoint, b2RopeJointDef>(def, allocator);
    case e_motorJoint:
        return Make<b2MotorJoint, b2MotorJointDef>(def, allocator);
    default:
        return nullptr;
    }
}

void b2Joint::Destroy(b2Joint* joint, b2BlockAllocator* allocator)
{
    // Read before the destructor runs, since m_type is gone afterwards.
    const int32_t size = JointSize(joint->m_type);
    b2Assert(size > 0);
    // The virtual destructor ends the concrete joint; the memory is returned separately.
    joint->~b2Joint();
    allocator->Free(joint, size);
}
