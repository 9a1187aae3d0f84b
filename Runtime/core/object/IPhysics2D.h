#pragma once
// Interface of the 2D physics module, reached through GetIPhysics2D() (null when the
// module is absent). The module declares its operations here.

class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
};
