#pragma once
// Interface of the animation module, reached through GetIAnimation() (null when the
// module is absent). The module declares its operations here.

class IAnimation
{
public:
    virtual ~IAnimation() = default;
};
