#include "Runtime/physics2d/solver/b2Joint.h"

#include <new>

#include "Runtime/physics2d/solver/b2BlockAllocator.h"
#include "Runtime/physics2d/solver/b2WheelJoint.h"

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
    case e_wheelJoint:
    {
        void* memory = allocator->Allocate(sizeof(b2WheelJoint));
        return new (memory) b2WheelJoint(static_cast<const b2WheelJointDef*>(def));
    }
    default:
        return nullptr;
    }
}

void b2Joint::Destroy(b2Joint* joint, b2BlockAllocator* allocator)
{
    const b2JointType type = joint->m_type;
    joint->~b2Joint();
    switch (type)
    {
    case e_wheelJoint:
        allocator->Free(joint, sizeof(b2WheelJoint));
        break;
    default:
        b2Assert(false);
    }
}
