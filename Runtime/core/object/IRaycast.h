#pragma once
// Interface of the 3D physics raycast module, reached through GetIRaycast() (null when the
// module is absent). The module declares its operations here.

class IRaycast
{
public:
    virtual ~IRaycast() = default;
};
