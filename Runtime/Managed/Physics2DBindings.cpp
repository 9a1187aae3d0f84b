#include "Runtime/Managed/Physics2DClassCache.h"

#include "Runtime/physics2d/CollisionListener2D.h"

void* MakeManagedCollision2D(const ContactPair2D&)
{
    return nullptr;
}
