// The particle system script API: play and stop over the child systems,
// the explicit emission and the start speed, each waiting for the frame's
// particle jobs.
#include <gtest/gtest.h>

#include <vector>

#include "Libraries/NorvaEngine/ParticleSystem.h"
#include "Libraries/NorvaEngine/ParticleSystemCalls.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"

namespace
{
// Fixture that gives the particle code a fixed frame time and keeps the instance IDs of the
// objects it makes. SetUp and TearDown mirror each other: the base class comes up first and goes
// down last, since the objects are destroyed while it is still up.
class ParticleSystemApiTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        time.deltaTime = 0.02f;
        // Hands over the address of a fixture member, so TearDown has to reset it to nullptr
        // before the fixture goes away.
        SetParticleTimeValuesForTests(&time);
    }
    // Jobs are joined first because they may still be working on the particles of systems that the
    // loop then destroys.
    void TearDown() override
    {
        ::ParticleSystem::SyncJobs(true);
        // Looks objects up by ID because a child may have gone with its parent; such an ID finds
        // nothing and is skipped, where a stored pointer would dangle.
        for (InstanceID id : m_Natives)
            if (Object* object = FindObjectByInstanceID(id, true))
                DestroyObjectChecked(object);
        m_Natives.clear();
        SetParticleTimeValuesForTests(nullptr);
        EngineApiTest::TearDown();
    }

    // A stopped system (with a plain rate) under parent, or a bare object
    // when withSystem is false.
    GameObject* MakeObject(const char* name, GameObject* parent, bool withSystem)
    {
        // The class names form a variable argument list that nullptr must end.
        GameObject* gameObject = withSystem ? CreateGameObject(name, "Transform", "ParticleSystem", nullptr)
                                            : CreateGameObject(name, "Transform", nullptr);
        m_Natives.push_back(gameObject->GetInstanceID());
        if (parent != nullptr)
            gameObject->GetTransform()->SetParent(parent->GetTransform(), false);
        if (withSystem)
        {
            ::ParticleSystem& system = *gameObject->QueryComponent<::ParticleSystem>();
            // Stopping and leaving the manager means that an update finds only what a test starts
            // itself, as StartSpeedWaitsForTheRunningJobs does with Play.
            system.Stop(0);
            system.RemoveFromManager();
        }
        return gameObject;
    }
    static NorvaEngine::ParticleSystem* Managed(GameObject* gameObject)
    {
        return reinterpret_cast<NorvaEngine::ParticleSystem*>(GetManagedWrapper(gameObject->QueryComponent<::ParticleSystem>()));
    }
    // Needs an object that has a particle system; a bare one from MakeObject has no component to
    // read.
    static int32_t PlayState(GameObject* gameObject) { return gameObject->QueryComponent<::ParticleSystem>()->GetState().playState; }

    ParticleTimeValues time;
    std::vector<InstanceID> m_Natives;
};
} // namespace

TEST_F(ParticleSystemApiTest, EmitNeedsAPositiveCount)
{
    GameObject* gameObject = MakeObject("Sparks", nullptr, true);
    NorvaEngine::ParticleSystem* system = Managed(gameObject);
    // Zero and a negative count are both quiet no-ops: no exception, no particles and no change of
    // play state.
    for (int32_t count : {0, -3})
    {
        ASSERT_EQ("(nothing)", RaisedBy([&] { system->Emit(count); }).className);
        EXPECT_EQ(0u, gameObject->QueryComponent<::ParticleSystem>()->GetParticles().GetParticleCount()) << count;
        EXPECT_EQ(kParticleStopped, PlayState(gameObject));
    }
    system->Emit(8);
    // Exactly 8 particles exist with no update in between, so Emit works at once and on a stopped
    // system.
    EXPECT_EQ(8u, gameObject->QueryComponent<::ParticleSystem>()->GetParticles().GetParticleCount());
}

TEST_F(ParticleSystemApiTest, StartSpeedWaitsForTheRunningJobs)
{
    // The job system must exist before the update starts, or there would be nothing in flight to
    // wait for, and it goes only after EndUpdateAll.
    CreateJobSystem();
    GameObject* gameObject = MakeObject("Sparks", nullptr, true);
    NorvaEngine::ParticleSystem* system = Managed(gameObject);
    system->set_startSpeed(3.5f);
    gameObject->QueryComponent<::ParticleSystem>()->Play();
    ::ParticleSystem::BeginUpdateAll();
    // Without this the later EXPECT_FALSE could pass although the getter had never waited.
    ASSERT_TRUE(GetParticleSystemManager()->jobsInFlight);
    EXPECT_EQ(3.5f, system->get_startSpeed());
    EXPECT_FALSE(GetParticleSystemManager()->jobsInFlight) << "the read joined the jobs first";
    ::ParticleSystem::EndUpdateAll();
    DestroyJobSystem();
}

TEST_F(ParticleSystemApiTest, PlayAndStopWalkTheChildSystems)
{
    // Builds Root with the children Child and Bare, and Hidden below Bare. Bare has no system, so
    // it is the gap that the walk does not cross.
    GameObject* root = MakeObject("Root", nullptr, true);
    GameObject* child = MakeObject("Child", root, true);
    GameObject* bare = MakeObject("Bare", root, false);
    GameObject* hidden = MakeObject("Hidden", bare, true);
    Managed(root)->Play();
    EXPECT_EQ(kParticlePlaying, PlayState(root));
    EXPECT_EQ(kParticlePlaying, PlayState(child));
    EXPECT_EQ(kParticleStopped, PlayState(hidden)) << "a grandchild behind a child without a system is not visited";
    Managed(root)->StopWithChildren(true, NorvaEngine::kParticleStopEmittingAndClear);
    EXPECT_EQ(kParticleStopped, PlayState(root));
    EXPECT_EQ(kParticleStopped, PlayState(child));
    // Child was stopped by the call before, so with false it has to stay stopped while Root plays
    // again.
    Managed(root)->PlayWithChildren(false);
    EXPECT_EQ(kParticlePlaying, PlayState(root));
    EXPECT_EQ(kParticleStopped, PlayState(child));
}

TEST_F(ParticleSystemApiTest, ATrueAnswerEndsTheWalk)
{
    GameObject* root = MakeObject("Root", nullptr, true);
    GameObject* first = MakeObject("First", root, true);
    MakeObject("Below", first, true);
    MakeObject("Second", root, true);
    std::vector<std::string> visited;
    std::string stopAt;
    std::vector<std::string>* seen = &visited;
    const std::string* answer = &stopAt;
    // The closure holds pointers to the two local variables, so one delegate serves both walks
    // while stopAt and visited change in between. Both variables must outlive it.
    auto* visitor = trx::MakeClosureDelegate<NorvaEngine::ParticleSystemVisitor>([seen, answer](NorvaEngine::ParticleSystem* system) {
        seen->push_back(GetNativeObject(reinterpret_cast<ScriptingObjectPtr>(system))->GetName());
        return seen->back() == *answer;
    });
    stopAt = "First";
    // First answers true, so neither Below nor Second is visited, and the walk passes the true on.
    // Root itself is not visited, only what lies below it.
    EXPECT_TRUE(NorvaEngine::ParticleSystem::VisitChildSystems(Managed(root)->get_transform(), visitor));
    EXPECT_EQ((std::vector<std::string>{"First"}), visited) << "a true answer ends the walk";
    visited.clear();
    stopAt = "Below";
    // First answers false, then Below answers true, which ends the descent into First only. Second
    // is still visited and answers false, so the result is false.
    EXPECT_FALSE(NorvaEngine::ParticleSystem::VisitChildSystems(Managed(root)->get_transform(), visitor));
    EXPECT_EQ((std::vector<std::string>{"First", "Below", "Second"}), visited) << "a grandchild's true answer ends only its descent";
}
