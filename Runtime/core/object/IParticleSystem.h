#pragma once
// Interface of the particle module, reached through GetIParticleSystem() (null when the
// module is absent). The module declares its operations here.

class IParticleSystem
{
public:
    virtual ~IParticleSystem() = default;
    // Waits for the particle update jobs of the frame (and the render jobs
    // still reading particle data) before anything else reads or draws them.
    virtual void SyncJobs() = 0;
};
