#pragma once
// Interface of the 3D physics module, reached through GetIPhysics() (null when the
// module is absent). The module declares its operations here.

class IPhysics
{
public:
    virtual ~IPhysics() = default;
};
