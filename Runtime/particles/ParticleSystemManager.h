#pragma once
// The list of playing particle systems and the frame's update jobs: the
// systems with collision or trigger modules run first and are waited for at
// once, the others overlap the scripts' late update until the first
// ParticleSystem::SyncJobs. Also the generator of automatic random seeds and
// the device fence of the render jobs that still read particle data.
#include <cstdint>

#include "Runtime/core/math/Rand.h"
#include "Runtime/core/threads/JobFence.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/utility/DynamicArray.h"

class ParticleSystem;

// What the particles read of the time manager; a test may put its own in.
struct ParticleTimeValues
{
    float deltaTime = 0.0f;
    double currentTime = 0.0;
    float fixedStep = 0.02f;
    float maximumParticleStep = 0.03f;
};

class ParticleSystemManager
{
public:
    ParticleSystemManager();
    ~ParticleSystemManager();
    ParticleSystemManager(const ParticleSystemManager&) = delete;
    ParticleSystemManager& operator=(const ParticleSystemManager&) = delete;

    // Shares the quality level's world-collision query budget among the
    // listed systems and paces the low-quality ones.
    void DistributeRaycastBudget();
    static void DistributeRaycastBudget(ParticleSystem* const* systems, size_t count, int32_t budget);
    // The frame's two batches of update jobs in schedule order: systems with
    // collision or trigger first, each batch of at most 64 sorted by
    // descending particle count.
    void BuildUpdateBatches(dynamic_array<JobDescription>& collisionJobs, dynamic_array<JobDescription>& otherJobs) const;
    // Splits updateJobs into runs of consecutive systems with about equal
    // particle counts, as many as the workers can share, so that many small
    // systems cost a few job hand-offs and not one each; the run ends land in
    // updateGroupEnds. Returns the number of runs.
    unsigned GroupUpdateJobs(uint32_t workerCount);

    dynamic_array<ParticleSystem*> systems;
    JobFence collisionFence;
    JobFence updateFence;
    // The frame's update jobs of systems without collision or trigger, read
    // by the workers until the jobs are synchronised.
    dynamic_array<JobDescription> updateJobs;
    dynamic_array<uint32_t> updateGroupEnds;
    uint32_t deviceFence = 0;
    bool jobsInFlight = false;
    Rand random;
};

// Null before the particle start-up and after its shutdown.
ParticleSystemManager* GetParticleSystemManager();

// Start-up and shutdown of the particles, run through the class
// registration of ParticleSystem.
void InitializeParticleSystemClass();
void CleanupParticleSystemClass();

// The time values the particle code works with.
ParticleTimeValues GetParticleTimeValues();
// Null gives the time manager's values back.
void SetParticleTimeValuesForTests(const ParticleTimeValues* values);
// The automatic seeds come from the clock; tests seed them.
void SeedParticleSystemRandomForTests(uint32_t seed);
