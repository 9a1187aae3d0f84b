#pragma once
// Interface of the particle module, reached through GetIParticleSystem() (null when the
// module is absent). The module declares its operations here.

class IParticleSystem
{
public:
    virtual ~IParticleSystem() = default;
};
