#pragma once
// A test's particle systems on game objects: the particle time is the
// test's own, each system quiet (stopped, off the manager, fixed seed, no
// emission, no shape, no start speed, a five-second life) until the test
// sets it up; all go at the end.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"

class ParticleTestScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        time.deltaTime = 0.02f;
        SetParticleTimeValuesForTests(&time);
        SeedParticleSystemRandomForTests(99);
    }
    void TearDown() override
    {
        for (GameObject* gameObject : objects)
            DestroyObjectChecked(gameObject);
        ParticleSystem::SyncJobs(true);
        SetParticleTimeValuesForTests(nullptr);
    }
    ParticleSystem& MakeSystem(const char* name)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", "ParticleSystem", nullptr);
        objects.push_back(gameObject);
        ParticleSystem& system = *gameObject->QueryComponent<ParticleSystem>();
        system.Stop(0);
        system.RemoveFromManager();
        system.GetSettings().autoRandomSeed = false;
        system.GetSettings().prewarm = false;
        system.GetSettings().startDelay = MakeConstantCurve(0.0f);
        system.GetEmissionModule().rateOverTime = MakeConstantCurve(0.0f);
        system.GetShapeModule().enabled = false;
        system.GetInitialModule().startSpeed = MakeConstantCurve(0.0f);
        system.GetInitialModule().startLifetime = MakeConstantCurve(5.0f);
        return system;
    }

    ParticleTimeValues time;
    std::vector<GameObject*> objects;
};
