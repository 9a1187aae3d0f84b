// The particle system at run time: play state, the manager's batches and
// budgets, the step loop, integration and the kill scan, emission, prewarm,
// bounds, the initial, emission and shape modules, and the frame's jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemManager.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/common/FailingLabel.h"
#include "Tests/common/LogCapture.h"

// Deactivates a chosen game object when its own system's trigger message
// arrives, as a script's handler may.
class TriggerDeactivator : public Norva::Component
{
    NORVA_DECLARE_OBJECT(TriggerDeactivator, Norva::Component)
public:
    // Both arguments go straight to the base component. The class keeps no state per instance,
    // because what its handler acts on is the static pointer below.
    TriggerDeactivator(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}
    // Shared between the test that sets it and the handler that uses it. It stays null outside the
    // end-step test, so a trigger message arriving at any other time changes nothing.
    static GameObject* s_Target;
};

NORVA_IMPLEMENT_OBJECT(TriggerDeactivator)
NORVA_IMPLEMENT_OBJECT_FACTORY(TriggerDeactivator)

GameObject* TriggerDeactivator::s_Target = nullptr;

namespace
{
// Ignores the receiving component and the message data. The object to switch off comes from the
// static target, so the component that gets the message and the object that is deactivated can
// differ.
void Deactivate(TriggerDeactivator&, MessageData&)
{
    if (TriggerDeactivator::s_Target != nullptr)
        TriggerDeactivator::s_Target->SetActive(false);
    // Cleared after the first message, so later trigger messages in the same frame or in later
    // tests find null and deactivate nothing.
    TriggerDeactivator::s_Target = nullptr;
}

void InitializeTriggerDeactivator()
{
    // Binds the handler for this component type to the particle trigger message, with the
    // message's own parameter type. Without this binding the component would sit on the object and
    // the message would pass it by.
    RegisterMessageHandler<TriggerDeactivator, &Deactivate>(Messages::kOnParticleTrigger, Messages::kOnParticleTrigger.parameterType);
}

void RegisterTriggerDeactivator()
{
    // 2980 is the type id by which the end-step test adds the component, so the two numbers must
    // stay equal. The initialiser is passed along here because the message handler is registered
    // through it.
    TypeRegistry::RegisterType(MakeTypeDescriptor<TriggerDeactivator>(2980, "TriggerDeactivator", "", &InitializeTriggerDeactivator));
}

// An object at namespace scope, so the registration function is handed over during static
// initialisation, before any test body runs.
NativeClassRegistrar s_TriggerDeactivatorRegistrar(&RegisterTriggerDeactivator);
} // namespace

namespace
{
// One game object with a system (and its renderer), destroyed at the end;
// the particle time is the test's own while it lives.
class ParticleSimulation : public ::testing::Test
{
protected:
    // Installs the fixture's own time values by address and fixes the seed generator, so steps and
    // drawn seeds repeat from run to run. Tests may change fields of the time object afterwards
    // and the particle code sees the change.
    void SetUp() override
    {
        time.deltaTime = 0.02f;
        SetParticleTimeValuesForTests(&time);
        SeedParticleSystemRandomForTests(1234);
    }
    // Order matters here: the objects go first, then outstanding jobs are waited for, and last the
    // pointer to the time values is withdrawn, because that member dies with the fixture.
    void TearDown() override
    {
        // Destroys whatever is still in the list. A test that destroys its objects itself must
        // clear the list, as the one with workers does, or they would be destroyed twice.
        for (GameObject* gameObject : objects)
            DestroyObjectChecked(gameObject);
        ParticleSystem::SyncJobs(true);
        SetParticleTimeValuesForTests(nullptr);
    }

    // A quiet system: not playing, no emission unless a test asks.
    ParticleSystem& MakeSystem(const char* name = "Particles")
    {
        // The null ends the variable list of component names. No renderer is named, yet the bounds
        // test finds one on the object, so it comes with the system.
        GameObject* gameObject = CreateGameObject(name, "Transform", "ParticleSystem", nullptr);
        objects.push_back(gameObject);
        ParticleSystem& system = *gameObject->QueryComponent<ParticleSystem>();
        // Whatever creation did, the system is left without particles, stopped and outside the
        // manager's list. Tests rely on this when they check for index -1 or list systems in an
        // order of their own.
        system.Stop(0);
        system.RemoveFromManager();
        // With the automatic seed off, the system uses 42, the same for all systems made here, so
        // their draws can be repeated.
        system.GetSettings().autoRandomSeed = false;
        system.GetSettings().randomSeed = 42;
        system.GetSettings().prewarm = false;
        system.GetSettings().startDelay = MakeConstantCurve(0.0f);
        system.GetEmissionModule().rateOverTime = MakeConstantCurve(0.0f);
        // Without a shape and with a start speed of 0, particles are neither scattered nor set
        // moving, so positions and velocities that a test writes by hand stay readable.
        system.GetShapeModule().enabled = false;
        system.GetInitialModule().startSpeed = MakeConstantCurve(0.0f);
        return system;
    }

    // Copies one column into a plain vector, so that the test framework can compare whole columns
    // and print them when they differ.
    static std::vector<float> Column(const ParticleSystemParticles::FloatArray& array)
    {
        return std::vector<float>(array.begin(), array.end());
    }

    // The particle code holds a pointer to this object from SetUp to TearDown. Tests change it
    // midway, for instance the current time to imitate seconds spent culled.
    ParticleTimeValues time;
    // The objects this fixture has to destroy. Tests that create further objects, such as the wall
    // in the message test, add them here.
    std::vector<GameObject*> objects;
};

// Builds a float from its exact bits by copying the bytes, which is defined behaviour where a
// pointer cast would not be. The message test needs it for 0x42C80001, the first float above 100.
float FloatFromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
} // namespace

// Covers two rules of Play: an inactive object neither starts nor gets listed, and a second call
// on a playing system leaves its particles and clock alone.
TEST_F(ParticleSimulation, PlayNeedsAnActiveObjectAndRestartsOnlyOnce)
{
    ParticleSystem& system = MakeSystem();
    system.GetGameObject().SetActive(false);
    system.Play();
    EXPECT_EQ(kParticleStopped, system.GetState().playState) << "an inactive object does not play";
    EXPECT_EQ(-1, system.GetManagerIndex());
    system.GetGameObject().SetActive(true);
    // Whatever reactivation did, the second half starts from a stopped and unlisted system, so the
    // state checked after Play comes from that call.
    system.Stop(0);
    system.RemoveFromManager();

    system.GetEmissionModule().rateOverTime = MakeConstantCurve(100.0f);
    system.Play();
    EXPECT_EQ(kParticlePlaying, system.GetState().playState);
    EXPECT_GE(system.GetManagerIndex(), 0);
    // 100 particles a second over 0.1 s makes about 10, enough to notice if the second Play
    // cleared them.
    system.UpdateImmediate(0, 0, 0.1f);
    const size_t count = system.GetParticles().GetParticleCount();
    // Compared exactly later on. A restart would put the clock back to its start, and even a tiny
    // extra step would change the value.
    const float t = system.GetState().time;
    ASSERT_GT(count, 0u);
    system.Play();
    EXPECT_EQ(count, system.GetParticles().GetParticleCount()) << "a second play keeps the particles";
    EXPECT_EQ(t, system.GetState().time) << "and the time";
}

// Stop takes a mode: 1 ends emission and lets the living particles run out, 0 clears them at once.
// The first part needs full frames, because the change to stopped is made by the frame driver and
// not by Stop.
TEST_F(ParticleSimulation, StopKeepsPlayingUntilTheLastParticleDiesOrClearsAtOnce)
{
    ParticleSystem& system = MakeSystem();
    // At 0.02 s a frame, a life of 0.5 s lasts 25 frames. The loop below allows 40, so it normally
    // ends through the particle count, and the cap keeps it finite if particles failed to die.
    system.GetInitialModule().startLifetime = MakeConstantCurve(0.5f);
    system.GetEmissionModule().rateOverTime = MakeConstantCurve(100.0f);
    system.Play();
    system.UpdateImmediate(0, 0, 0.1f);
    ASSERT_GT(system.GetParticles().GetParticleCount(), 0u);
    system.Stop(1);
    EXPECT_EQ(kParticlePlaying, system.GetState().playState);
    EXPECT_GT(system.GetParticles().GetParticleCount(), 0u);
    // The frame driver ends it once the particles are gone.
    for (int frame = 0; frame < 40 && system.GetParticles().GetParticleCount() != 0; ++frame)
    {
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
        // Checked only while particles remain, since the frame that kills the last one may already
        // have stopped the system.
        if (system.GetParticles().GetParticleCount() != 0)
            EXPECT_EQ(kParticlePlaying, system.GetState().playState) << frame;
    }
    EXPECT_EQ(0u, system.GetParticles().GetParticleCount());
    EXPECT_EQ(kParticleStopped, system.GetState().playState);
    EXPECT_EQ(-1, system.GetManagerIndex()) << "unlisted at the end of the frame";

    system.Play();
    system.UpdateImmediate(0, 0, 0.1f);
    ASSERT_GT(system.GetParticles().GetParticleCount(), 0u);
    // Mode 0 needs no frame in between: both the count and the play state must have changed by the
    // time the call returns.
    system.Stop(0);
    EXPECT_EQ(0u, system.GetParticles().GetParticleCount());
    EXPECT_EQ(kParticleStopped, system.GetState().playState);
}

// Checks the estimate apart from the capacity reserved when a system is listed. The estimate is
// rate times lifetime plus overlapping bursts; the capacity is then bounded by the particle limit
// and by a ceiling below the estimate.
TEST_F(ParticleSimulation, ReservationFollowsTheEstimateAndTheLimit)
{
    struct Case
    {
        int32_t maxParticles;
        size_t capacity;
    };
    // With a limit of 1000 the capacity is 1024, the limit rounded up. With a limit of 100000
    // neither the limit nor the estimate of 60000 is reached: 50016 shows that the reservation has
    // a ceiling of its own.
    for (const Case c : {Case{1000, 1024}, Case{100000, 50016}})
    {
        ParticleSystem& system = MakeSystem();
        system.GetInitialModule().startLifetime = MakeConstantCurve(1.0f);
        system.GetEmissionModule().rateOverTime = MakeConstantCurve(60000.0f);
        system.GetInitialModule().maxNumParticles = c.maxParticles;
        // 60000 a second for a life of 1 s gives 60000. The answer is the same for both limits, so
        // the limit is not part of the estimate.
        EXPECT_EQ(60000u, system.EstimateMaxParticleCount());
        system.AddToManager();
        EXPECT_EQ(c.capacity, system.GetParticles().GetCapacity()) << c.maxParticles;
        system.RemoveFromManager();
    }
    ParticleSystem& bursts = MakeSystem();
    EmissionModule& emission = bursts.GetEmissionModule();
    // The burst columns are arrays with a separate count. The count says how many entries are
    // read, so it has to match the three filled in below.
    emission.m_BurstCount = 3;
    const float times[3] = {0, 1, 6};
    const int32_t counts[3] = {30, 20, 50};
    for (int i = 0; i < 3; ++i)
    {
        emission.time[i] = times[i];
        // Equal low and high counts make each burst a fixed size, so the estimate can be checked
        // as one exact number.
        emission.cnt[i] = emission.cntmax[i] = counts[i];
    }
    bursts.GetInitialModule().startLifetime = MakeConstantCurve(2.0f);
    // With a life of 2 s the bursts at 0 s and 1 s overlap, 30 + 20 = 50. The one at 6 s meets
    // neither and is 50 by itself. The estimate is the highest overlap, 50, and not the sum of
    // 100.
    EXPECT_EQ(50u, bursts.EstimateMaxParticleCount());
}

// Removal fills the gap with the last entry instead of shifting the rest. That entry's stored
// index must be updated with it, or its own later removal would take out the wrong system.
TEST_F(ParticleSimulation, RemovingTheFirstOfThreeMovesTheThirdIntoItsPlace)
{
    ParticleSystem& a = MakeSystem("A");
    ParticleSystem& b = MakeSystem("B");
    ParticleSystem& c = MakeSystem("C");
    ParticleSystemManager& manager = *GetParticleSystemManager();
    // Counted first because the manager belongs to the whole process and may already hold systems.
    // The checks are therefore relative: three added, one removed, two more than before.
    const size_t before = manager.systems.size();
    a.AddToManager();
    b.AddToManager();
    c.AddToManager();
    // The three sit in consecutive slots from here. When a leaves slot first, c comes from first +
    // 2 into it, and b keeps its place.
    const int32_t first = a.GetManagerIndex();
    a.RemoveFromManager();
    EXPECT_EQ(first, c.GetManagerIndex());
    EXPECT_EQ(&c, manager.systems[size_t(first)]);
    EXPECT_EQ(before + 2, manager.systems.size());
}

// A trigger handler that deactivates an earlier system unlists it; the last
// system, moved into its slot, still gets its end step: its death burst.
TEST_F(ParticleSimulation, TheEndStepsReachEverySystemWhenAHandlerUnlistsOne)
{
    ParticleSystemManager& manager = *GetParticleSystemManager();
    ParticleSystem& first = MakeSystem("First");
    ParticleSystem& handler = MakeSystem("Handler");
    ParticleSystem& last = MakeSystem("Last");
    ParticleSystem& child = MakeSystem("Child");
    std::string error;
    // Adds the handler component by the id it was registered under. Without it nothing would be
    // deactivated and the case would not arise, hence the hard stop on failure.
    ASSERT_NE(nullptr, AddComponent(handler.GetGameObject(), 2980, &error)) << error;
    // With the trigger module on, this system's end step sends the message that the added
    // component answers.
    handler.GetTriggerModule().enabled = true;
    last.GetSubModule().enabled = true;
    // The child is started by deaths in the last system, so its particle count later tells whether
    // that system's end step ran.
    last.GetSubModule().subEmitters[0].emitter = &child;
    last.GetSubModule().subEmitters[0].type = kSubEmitterDeath;
    EmissionModule& burst = child.GetEmissionModule();
    burst.m_BurstCount = 1;
    // Five particles for each death. The last system holds two particles, so a complete end step
    // leaves 2 * 5 = 10 in the child.
    burst.cnt[0] = burst.cntmax[0] = 5;
    // The order of the Play calls is the order of listing, which this case depends on: the target
    // of the deactivation first, the handler next, the witness last.
    for (ParticleSystem* system : {&first, &handler, &last})
    {
        system->Play();
        system->Emit(2);
    }
    ParticleSystemParticles& dying = last.GetParticles();
    // At 99.99 percent of their life, the coming step takes both particles past 100, so they die
    // in the one frame that is run.
    for (size_t i = 0; i < dying.GetParticleCount(); ++i)
        dying.agePercent[i] = 99.99f;
    // Only these three listed, in this order.
    const std::vector<ParticleSystem*> listed(manager.systems.begin(), manager.systems.end());
    // Walks the copy, because each removal moves the last entry of the live list into the gap, and
    // a loop over the live list would skip that entry.
    for (ParticleSystem* system : listed)
        if (system != &first && system != &handler && system != &last)
            system->RemoveFromManager();
    // These three checks guard the setup. Removal reorders the list, and unless first is in slot 0
    // and last in slot 2, the move into an already visited slot is not exercised.
    ASSERT_EQ(3u, manager.systems.size());
    ASSERT_EQ(&first, manager.systems[0]);
    ASSERT_EQ(&last, manager.systems[2]);
    // Set just before the frame, so that a trigger message sent during the setup could not use it
    // up.
    TriggerDeactivator::s_Target = &first.GetGameObject();
    ParticleSystem::BeginUpdateAll();
    // Waits for the jobs and their end steps. The particle arrays and the list may be read only
    // after this.
    ParticleSystem::SyncJobs(true);
    EXPECT_FALSE(first.GetGameObject().IsSelfActive());
    EXPECT_EQ(-1, first.GetManagerIndex()) << "deactivating unlists the system";
    // dying refers to the live particle arrays and is no copy, so it shows the state after the
    // kill.
    EXPECT_EQ(0u, dying.GetParticleCount());
    EXPECT_EQ(10u, child.GetParticles().GetParticleCount()) << "the last system's end step ran its deaths' bursts";
}

// Many small systems share a few update jobs; a big one gets its own.
TEST_F(ParticleSimulation, UpdateJobsGroupInRunsOfAboutEqualCounts)
{
    // The manager's job list is filled by hand and only divided into runs; none of the jobs is
    // executed. That is why the same small system can stand in it 99 times.
    ParticleSystemManager& manager = *GetParticleSystemManager();
    ParticleSystem& big = MakeSystem("Big");
    ParticleSystem& small = MakeSystem("Small");
    // The particle counts are the weights for grouping. The big system's 20000 outweigh the 99 *
    // 100 = 9900 of all the small entries together.
    big.GetParticles().Resize(20000);
    small.GetParticles().Resize(100);
    // The list belongs to the shared manager, so it is kept here and put back at the end.
    dynamic_array<JobDescription> saved(manager.updateJobs);
    manager.updateJobs.clear();
    // No jobs must give no runs, not one empty run.
    EXPECT_EQ(0u, manager.GroupUpdateJobs(7));
    manager.updateJobs.push_back(JobDescription{&ParticleSystem::UpdateJob, &big});
    for (int i = 0; i < 99; ++i)
        manager.updateJobs.push_back(JobDescription{&ParticleSystem::UpdateJob, &small});
    const unsigned groups = manager.GroupUpdateJobs(7);
    // Each entry is the index just past the end of its run, so the number of entries equals the
    // number of runs returned.
    ASSERT_EQ(groups, manager.updateGroupEnds.size());
    EXPECT_LE(groups, 16u);
    EXPECT_GE(groups, 2u);
    // The first run ends after one job, which means the big system has it to itself.
    EXPECT_EQ(1u, manager.updateGroupEnds[0]);
    // The last end must equal the number of jobs, 1 + 99 = 100; a smaller value would leave jobs
    // that no run covers.
    EXPECT_EQ(100u, manager.updateGroupEnds[groups - 1]);
    // Strictly rising ends mean that no run is empty and no job falls into two runs.
    for (unsigned g = 1; g < groups; ++g)
        EXPECT_LT(manager.updateGroupEnds[g - 1], manager.updateGroupEnds[g]) << g;
    // Without workers everything is one run.
    EXPECT_EQ(1u, manager.GroupUpdateJobs(0));
    EXPECT_EQ(100u, manager.updateGroupEnds[0]);
    manager.updateJobs = saved;
    // Resize gave these particles no meaningful contents, so the arrays are emptied before the
    // systems are destroyed.
    big.GetParticles().Resize(0);
    small.GetParticles().Resize(0);
}

// The order inside a batch decides which job is handed out first. Up to 64 systems the ones with
// most particles come first, so that a long job is not left until the end.
TEST_F(ParticleSimulation, BatchesPutCollisionFirstAndSortByCount)
{
    ParticleSystemManager& manager = *GetParticleSystemManager();
    ParticleSystem& first = MakeSystem("First");
    ParticleSystem& second = MakeSystem("Second");
    ParticleSystem& third = MakeSystem("Third");
    // Counts of 10, 500 and 2000 are listed in rising order, the reverse of what sorting must
    // give, so an unsorted batch would be noticed.
    first.GetParticles().Resize(10);
    second.GetParticles().Resize(500);
    // Puts this system into the collision batch, whatever its particle count.
    second.GetCollisionModule().enabled = true;
    third.GetParticles().Resize(2000);
    // The list is replaced by hand without touching the index each system stores. The original
    // must therefore come back before anything adds or removes systems.
    dynamic_array<ParticleSystem*> saved(manager.systems);
    manager.systems.clear();
    manager.systems.push_back(&first);
    manager.systems.push_back(&second);
    manager.systems.push_back(&third);
    dynamic_array<JobDescription> collision(kMemTempAlloc), other(kMemTempAlloc);
    // The same two arrays are passed again below, where 70 entries are expected and not 72, so
    // each call has to start by emptying them.
    manager.BuildUpdateBatches(collision, other);
    ASSERT_EQ(1u, collision.size());
    EXPECT_EQ(&second, collision[0].userData);
    ASSERT_EQ(2u, other.size());
    // 2000 particles come before 10, although the system with 10 stands first in the list.
    EXPECT_EQ(&third, other[0].userData);
    EXPECT_EQ(&first, other[1].userData);

    // Past 64 systems a batch keeps list order.
    manager.systems.clear();
    for (int i = 0; i < 70; ++i)
        manager.systems.push_back(i % 2 == 0 ? &first : &third);
    manager.BuildUpdateBatches(collision, other);
    ASSERT_EQ(70u, other.size());
    // The list alternates between 10 and 2000 particles. Any sort by count would gather the equal
    // systems together, so the alternation proves that list order was kept.
    for (int i = 0; i < 70; ++i)
        EXPECT_EQ(i % 2 == 0 ? &first : &third, other[i].userData) << i;
    manager.systems = saved;
    second.GetCollisionModule().enabled = false;
    first.GetParticles().Resize(0);
    second.GetParticles().Resize(0);
    third.GetParticles().Resize(0);
}

// The first pass offers each system that shares the budget an equal part, and the second hands on
// what small systems left over. Quality 0 stands outside the sharing.
TEST_F(ParticleSimulation, RaycastBudgetIsSharedInTwoPasses)
{
    ParticleSystem* systems[4] = {&MakeSystem("A"), &MakeSystem("B"), &MakeSystem("C"), &MakeSystem("Q0")};
    const size_t counts[4] = {100, 10, 100, 30};
    for (int i = 0; i < 4; ++i)
    {
        CollisionModule& collision = systems[i]->GetCollisionModule();
        collision.enabled = true;
        collision.type = 1;
        // The first three share the budget. The fourth, with quality 0, must get its full 30 and
        // take nothing from the 150.
        collision.quality = i < 3 ? 1 : 0;
        systems[i]->GetParticles().Resize(counts[i]);
    }
    ParticleSystemManager::DistributeRaycastBudget(systems, 4, 150);
    // 150 / 3 = 50 each: A takes 50, B needs only 10, C takes 50, and 40 remain. A still wants 50
    // more and gets those 40, which makes 90, so nothing is left for C. In total 90 + 10 + 50 =
    // 150.
    EXPECT_EQ(90, systems[0]->GetRaycastBudget());
    EXPECT_EQ(10, systems[1]->GetRaycastBudget());
    EXPECT_EQ(50, systems[2]->GetRaycastBudget());
    EXPECT_EQ(30, systems[3]->GetRaycastBudget()) << "quality 0 queries every particle, outside the budget";
    for (ParticleSystem* system : systems)
        system->GetParticles().Resize(0);
}

TEST_F(ParticleSimulation, SubStepsSplitLongFramesAndTinyOnesDoNothing)
{
    // A long frame is cut into equal steps, 0.1 / 4 = 0.025, with no short remainder. A frame of
    // 0.02 s stays whole, and with the flag set the step is 0.02 s even for a frame of 0.5 s.
    EXPECT_FLOAT_EQ(0.025f, ParticleSystem::CalculateSubStep(false, 0.1f));
    EXPECT_FLOAT_EQ(0.02f, ParticleSystem::CalculateSubStep(false, 0.02f));
    EXPECT_FLOAT_EQ(0.02f, ParticleSystem::CalculateSubStep(true, 0.5f));

    ParticleSystem& system = MakeSystem();
    system.GetEmissionModule().rateOverTime = MakeConstantCurve(100.0f);
    system.Play();
    // Scales the step to 0.0005 * 0.01 = 0.000005 s, too short to simulate. Such a step is dropped
    // and not saved up, as the accumulated time of 0 shows.
    system.GetSettings().simulationSpeed = 0.0005f;
    // A marker no real update would produce for this system. If it survives, the bounds were not
    // recomputed.
    system.GetState().boundsMin = Vector3f(7, 7, 7);
    system.UpdateImmediate(0, 0, 0.01f);
    EXPECT_EQ(0.0f, system.GetState().accumulatedDt);
    EXPECT_EQ(7.0f, system.GetState().boundsMin.x) << "not even the bounds";
    system.GetSettings().simulationSpeed = -3.0f;
    // Unclamped, this would be -3 * 0.1 = -0.3 s and would run the clock backwards. It must count
    // as no time at all.
    system.UpdateImmediate(0, 0, 0.1f);
    EXPECT_EQ(0.0f, system.GetState().time) << "a negative speed acts as 0";
}

TEST_F(ParticleSimulation, CatchUpTakesLongStepsFirst)
{
    ParticleSystem& system = MakeSystem();
    // The loop length decides what the clock reads after a catch-up, because the time wraps at 5 s
    // while the loop count rises.
    system.GetSettings().lengthInSec = 5.0f;
    system.Play();
    ParticleSystemState& state = system.GetState();
    // 12 s: 1 s steps while above 10, then above 5 the 1 s step goes on.
    state.accumulatedDt = 12.0f;
    std::vector<float> times;
    state.time = 0.0f;
    // Works through the accumulated time set above. What is left must be shorter than one 0.02 s
    // step, since that part waits for the next update.
    system.UpdateSteps(kParticleUpdateFixedStep, 0.02f);
    EXPECT_LT(state.accumulatedDt, 0.02f);
    // 7 s goes in 0.2 s steps until 5 s remain: 10 of them, then normal ones.
    state.accumulatedDt = 7.0f;
    state.time = 0.0f;
    // Clock and loop count start again from 0, so the second part can be checked by itself: 7 s in
    // a 5 s loop is one wrap and 2 s.
    state.loopCount = 0;
    system.UpdateSteps(kParticleUpdateFixedStep, 0.02f);
    EXPECT_LT(state.accumulatedDt, 0.02f);
    // The tolerance covers the remainder of up to one step that stays in the accumulator, along
    // with the rounding of many small additions.
    EXPECT_NEAR(fmodf(7.0f, 5.0f), state.time, 0.03f);
    EXPECT_EQ(1u, state.loopCount);
}

TEST_F(ParticleSimulation, StartDelayIsConsumedBeforeTimeAdvances)
{
    ParticleSystem& system = MakeSystem();
    system.GetEmissionModule().rateOverTime = MakeConstantCurve(10.0f);
    system.GetSettings().startDelay = MakeConstantCurve(0.5f);
    // Raised above the 0.2 s used below, so that each update is a single step and the delay falls
    // by exactly that much.
    time.maximumParticleStep = 0.3f;
    system.Play();
    // What is left of 0.5 s after each update of 0.2 s: 0.3, then 0.1, then 0 and not a negative
    // value. Through all three the clock stays at 0 and nothing is emitted.
    const float expected[3] = {0.3f, 0.1f, 0.0f};
    for (float delay : expected)
    {
        system.UpdateImmediate(0, 0, 0.2f);
        EXPECT_NEAR(delay, system.GetState().delayRemaining, 1e-6f);
        EXPECT_EQ(0.0f, system.GetState().time);
        EXPECT_EQ(0u, system.GetParticles().GetParticleCount());
    }
    system.UpdateImmediate(0, 0, 0.2f);
    // The clock first moves in the update after the delay has run out. Ten particles a second for
    // 0.2 s then gives the two expected below.
    EXPECT_FLOAT_EQ(0.2f, system.GetState().time);
    EXPECT_EQ(2u, system.GetParticles().GetParticleCount());

    // Both arguments are changed in place. 0.5 s against a delay of 0.3 s uses up the delay and
    // leaves 0.2 s to simulate; in the second call 0.3 s is swallowed whole and 0.2 s of delay
    // remains.
    float delay = 0.3f, dt = 0.5f;
    ParticleSystem::ConsumeStartDelay(delay, dt);
    EXPECT_FLOAT_EQ(0.0f, delay);
    EXPECT_FLOAT_EQ(0.2f, dt);
    delay = 0.5f, dt = 0.3f;
    ParticleSystem::ConsumeStartDelay(delay, dt);
    EXPECT_FLOAT_EQ(0.2f, delay);
    EXPECT_FLOAT_EQ(0.0f, dt);
}

TEST_F(ParticleSimulation, KillScanMovesTheLastParticlesIntoTheGaps)
{
    ParticleSystem& system = MakeSystem();
    ParticleSystemParticles& p = system.GetParticles();
    // Resize sets only the count, so the loop fills in each column that the integration reads, or
    // the outcome would depend on old memory.
    p.Resize(6);
    for (size_t i = 0; i < 6; ++i)
    {
        p.position[0][i] = float(i);
        p.position[1][i] = p.position[2][i] = 0.0f;
        for (int a = 0; a < 3; ++a)
            p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
        // The third and fourth of six, C and D, are dead. Two neighbours in one group of four make
        // the order of the moves visible.
        p.agePercent[i] = (i == 2 || i == 3) ? 101.0f : 50.0f;
        p.invStartLifetime[i] = 1.0f;
    }
    // The last particle sits exactly on the limit. It moves into a gap and must survive there,
    // because the test for death is greater than 100.
    p.agePercent[5] = 100.0f;
    // With a step of 0 the ages do not change and only the scan acts. It goes backwards: slot 3 is
    // dead and takes F from slot 5, then slot 2 takes E from slot 4, which gives A, B, E, F.
    system.IntegrateParticles(0, 0.0f, nullptr);
    EXPECT_EQ((std::vector<float>{0, 1, 4, 5}), Column(p.position[0])) << "[A, B, E, F]";
    EXPECT_EQ(100.0f, p.agePercent[3]) << "exactly 100 is alive";
    for (size_t i = 0; i < 4; ++i)
    {
        // A whole second adds only 0.01 percent at this rate, so the three particles at 50 stay
        // clear of the limit in the next call.
        p.invStartLifetime[i] = 0.0001f;
        p.agePercent[i] = 50.0f;
    }
    p.agePercent[0] = 99.0f;
    // A life of a thousandth of a second: one second would add 100000 percent to the 99. The age
    // is capped just above 100, which must still count as dead.
    p.invStartLifetime[0] = 1000.0f;
    system.IntegrateParticles(0, 1.0f, nullptr);
    EXPECT_EQ(3u, p.GetParticleCount()) << "an age past 100 (capped) kills";
}

namespace
{
// The kill scan lane by lane, as the rule reads: the particles left, by
// their first position, and their ages.
void ReferenceKillScan(std::vector<float>& ids, std::vector<float>& ages, size_t from)
{
    size_t count = ids.size();
    // The header has no increment on purpose. A group is left only after a pass without a kill,
    // because a particle moved in from the end has not been tested yet.
    for (size_t group = from; group < count;)
    {
        bool killed = false;
        // Runs from the last lane of the group to the first. The minimum keeps a final group of
        // fewer than four inside the array, and decrementing in the condition lets an unsigned
        // index stop at the group's start.
        for (size_t i = std::min(group + 4, count); i-- > group;)
        {
            // The count falls while the group is walked, so a lane may already lie past the end.
            // Writing the age test as a negated greater-than also keeps a NaN age alive, since
            // each comparison with NaN is false.
            if (i >= count || !(ages[i] > 100.0f))
                continue;
            // The last living slot replaces the dead one. If the dead one is itself the last, it
            // is copied onto itself and the smaller count drops it.
            --count;
            ids[i] = ids[count];
            ages[i] = ages[count];
            killed = true;
        }
        // After a kill the same group is scanned again. With a dead tail, a gap can be refilled by
        // another dead particle, and this repetition removes it.
        if (!killed)
            group += 4;
    }
    // Cut only at the end; during the scan the vectors keep their length and count alone marks the
    // living part.
    ids.resize(count);
    ages.resize(count);
}
} // namespace

TEST_F(ParticleSimulation, KillScanOfWholeGroupsMatchesTheLaneByLaneRule)
{
    ParticleSystem& system = MakeSystem();
    ParticleSystemParticles& p = system.GetParticles();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Start value of a small xorshift generator. It must not be 0, since zero would reproduce
    // itself for ever; a fixed value makes a failing pattern repeatable.
    uint32_t random = 12345;
    // Counts around the four-lane groups, scans from the start and from
    // inside a group, runs of dead particles at the end that refill a gap.
    for (size_t n : {0u, 1u, 3u, 4u, 5u, 8u, 11u, 16u, 19u, 37u})
        for (size_t from : {0u, 1u, 3u})
            for (int pattern = 0; pattern < 6; ++pattern)
            {
                // A scan cannot start past the last particle. Starting exactly at the end stays in
                // as the empty scan.
                if (from > n)
                    continue;
                p.Resize(n);
                std::vector<float> ids(n), ages(n);
                for (size_t i = 0; i < n; ++i)
                {
                    random ^= random << 13, random ^= random >> 17, random ^= random << 5;
                    // Pattern 0 kills none, 1 kills all, 2 the last three, and 3 to 5 about one in
                    // that many at random. i + 3 >= n is written as a sum because n - 3 would wrap
                    // round for small counts.
                    const bool dead = pattern == 0 ? false : pattern == 1 ? true : pattern == 2 ? i + 3 >= n : (random % uint32_t(pattern)) == 0;
                    ids[i] = float(i);
                    // 100.00001f is stored as the nearest float just above 100, so the dead are
                    // barely dead. Living ages are whole numbers from 0 to 99, and pattern 5 makes
                    // each seventh living particle NaN.
                    ages[i] = dead ? 100.00001f : (pattern == 5 && i % 7 == 0 ? nan : float(random % 100));
                    // The position serves as the particle's name. With no velocity and a step of 0
                    // it stays unchanged, so afterwards it tells which particle ended up in which
                    // slot.
                    p.position[0][i] = ids[i];
                    p.position[1][i] = p.position[2][i] = 0.0f;
                    for (int a = 0; a < 3; ++a)
                        p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
                    p.agePercent[i] = ages[i];
                    p.invStartLifetime[i] = 1.0f;
                }
                // Particles before the start index are left alone by both scans, even dead ones.
                // With all dead and a start of 3, the first three remain.
                ReferenceKillScan(ids, ages, from);
                system.IntegrateParticles(from, 0.0f, nullptr);
                ASSERT_EQ(ids, Column(p.position[0])) << n << " particles from " << from << ", pattern " << pattern;
                // Compared by kind because NaN is not equal to itself. The column comparison above
                // has already settled the length and the order.
                for (size_t i = 0; i < ids.size(); ++i)
                    EXPECT_EQ(std::isnan(ages[i]), std::isnan(p.agePercent[i])) << "a NaN age is alive";
            }
}

TEST_F(ParticleSimulation, BurstsCountWithAndWithoutDraws)
{
    ParticleSystem& system = MakeSystem();
    EmissionModule& emission = system.GetEmissionModule();
    emission.m_BurstCount = 1;
    EmissionState state;
    state.Seed(9);
    struct Case
    {
        int32_t low, high;
        uint32_t least, most;
        // Whether the case takes a number from the generator. One draw more or less shifts each
        // later random value of the system, so it is checked as strictly as the count.
        bool draws;
    };
    // The span high - low + 1 is 1, 0 and -2 in these cases. Equal bounds still draw although the
    // result is fixed, the empty span gives the low count without a draw, and the reversed one
    // draws and yields 4 or 5.
    for (const Case c : {Case{10, 10, 10, 10, true}, Case{5, 4, 5, 5, false}, Case{5, 2, 4, 5, true}})
    {
        emission.cnt[0] = c.low;
        emission.cntmax[0] = c.high;
        for (int trial = 0; trial < 20; ++trial)
        {
            // A copy of the generator before the call. Comparing its bytes afterwards shows a draw
            // even where the count could not.
            const Rand before = state.random;
            const uint32_t n = emission.CountBursts(state, 0.0f, 1.0f);
            EXPECT_LE(c.least, n);
            EXPECT_GE(c.most, n);
            EXPECT_EQ(c.draws, std::memcmp(&before, &state.random, sizeof(Rand)) != 0) << c.low << ".." << c.high;
        }
    }
    // A step that wraps the loop fires a burst at the duration once.
    emission.cnt[0] = emission.cntmax[0] = 3;
    emission.time[0] = 1.0f;
    emission.rateOverTime = MakeConstantCurve(10.0f);
    // Receives the part of the result that comes from the rate alone. The return value adds the
    // bursts to it.
    uint64_t rate = 0;
    state.Seed(1);
    // The step runs from 0.9 over the end of the loop to 0.1, which is 0.2 s. At 10 a second that
    // is 2, and the burst at 1.0 adds its 3 once, although both sides of the wrap touch that
    // moment.
    EXPECT_EQ(2u + 3u, emission.EmitOverTime(state, rate, 0.9f, 0.1f, 1.0f));
    EXPECT_EQ(2u, rate);
    EXPECT_EQ(1u, emission.EmitOverTime(state, rate, 0.1f, 0.2f, 1.0f));
    // Not a number, infinite and huge rates stay defined counts.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3.0e38f})
    {
        emission.rateOverTime = MakeConstantCurve(bad);
        emission.m_BurstCount = 0;
        const uint64_t n = emission.EmitOverTime(state, rate, 0.0f, 0.5f, 1.0f);
        EXPECT_LE(n, 1000000000u) << bad;
        // The fraction carried to the next step must stay in its range. A NaN or infinity stored
        // here would spoil all later emission, even after the rate had become normal again.
        EXPECT_TRUE(state.toEmitAccumulator >= 0.0f && state.toEmitAccumulator < 1.0f);
    }
}

TEST_F(ParticleSimulation, TheLimitCutsEmissionAndTheGapCloses)
{
    ParticleSystem& system = MakeSystem();
    // Ten particles are there and five more are asked for, so only two fit under the limit of 12.
    // The room set aside for the other three must be given back.
    system.GetInitialModule().maxNumParticles = 12;
    system.Play();
    system.Emit(10);
    ASSERT_EQ(10u, system.GetParticles().GetParticleCount());
    // Marks the last old particle. If the new ones were started one slot too early, this age would
    // be back at 0.
    system.GetParticles().agePercent[9] = 50.0f;
    system.EmitParticles(5, 5, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(12u, system.GetParticles().GetParticleCount());
    EXPECT_EQ(50.0f, system.GetParticles().agePercent[9]) << "the old particles stay";
    EXPECT_EQ(0.0f, system.GetParticles().agePercent[10]);
    // The two new particles must have seeds of their own, or they would behave alike in each
    // module that draws from the seed.
    EXPECT_NE(system.GetParticles().randomSeed[10], system.GetParticles().randomSeed[11]);
    // Huge counts never pass the limit either.
    system.EmitParticles(0, 4000000000u, 0.0f, 0.0f, 0.0f);
    // Four billion fits an unsigned 32-bit count but would be negative as a signed one, so the
    // limit has to be applied before any narrowing.
    EXPECT_EQ(12u, system.GetParticles().GetParticleCount());
}

// A limit far beyond what memory gives: the emission that cannot grow the
// arrays emits nothing, says so once, and the system goes on with what it
// holds, on either path that grows them (direct and deferred emission); once
// memory is there again, it emits again.
TEST_F(ParticleSimulation, EmissionThatCannotGrowIsDroppedAndTheSystemEmitsAgainWhenThereIsRoom)
{
    for (const bool deferred : {false, true})
    {
        ParticleSystem& system = MakeSystem(deferred ? "Deferred" : "Direct");
        // The largest signed 32-bit limit, so the stored limit is not what stops the emission; the
        // memory request is.
        system.GetInitialModule().maxNumParticles = 0x7FFFFFFF;
        system.Play();
        system.Emit(10);
        ASSERT_EQ(10u, system.GetParticles().GetParticleCount());
        system.GetParticles().agePercent[9] = 50.0f;
        LogCapture log;
        {
            // Nothing of 16 MB or more: a billion particles cannot have their room.
            FailingLabel memory(kMemDynamicArray, 0, size_t(16) << 20);
            // Three refused frames in a row, so a message written once a frame would be counted
            // three times.
            for (int frame = 0; frame < 3; ++frame)
            {
                if (deferred)
                {
                    system.GetState().pendingEmissions.push_back(PendingEmission{0.0f, 0.0f, 0.0f, 0.0f, 1000000000, 0});
                    system.FlushPendingEmissions();
                    // The queue is emptied even when its emission failed. Otherwise the same
                    // impossible request would return each frame and the queue would grow.
                    EXPECT_TRUE(system.GetState().pendingEmissions.empty());
                }
                else
                {
                    system.EmitParticles(1000000000u, 1000000000u, 0.0f, 0.02f, 0.0f);
                }
                const ParticleSystemParticles& p = system.GetParticles();
                ASSERT_EQ(10u, p.GetParticleCount()) << frame;
                EXPECT_EQ(50.0f, p.agePercent[9]);
                // Growth touches many columns. If it fails halfway, none may stay longer than the
                // others, so two of them are compared with the particle count.
                EXPECT_EQ(10u, p.agePercent.size());
                EXPECT_EQ(10u, p.color.size());
            }
        }
        // The refusal held for those requests only: with room, it grows again.
        system.EmitParticles(5, 5, 0.0f, 0.0f, 0.0f);
        // 10 + 5: the earlier refusal must leave no state behind that blocks emissions of a size
        // that can be met.
        EXPECT_EQ(15u, system.GetParticles().GetParticleCount());
        EXPECT_EQ(50.0f, system.GetParticles().agePercent[9]);
        EXPECT_EQ(1u, log.Count("room for ")) << (log.Messages().empty() ? "" : log.Messages()[0].message);
        EXPECT_EQ(1u, log.Count("such emissions are dropped until there is room"));
    }
}

namespace
{
struct ScopedParticleShare
{
    // Holds the override for one scope. The destructor passes 0 on each way out, including the
    // early return of a failed ASSERT, so other tests do not run with the small share.
    explicit ScopedParticleShare(uint64_t bytes) { ParticleSystem::SetParticleMemoryShareForTests(bytes); }
    ~ScopedParticleShare() { ParticleSystem::SetParticleMemoryShareForTests(0); }
};
} // namespace

// A flood stops at the system's share of memory, whatever its stored limit,
// with one line of its own, on either emission path; a limit below the share
// is the limit, without a line.
TEST_F(ParticleSimulation, AFloodStopsAtTheSystemsShareOfMemoryWithALineOfItsOwn)
{
    ScopedParticleShare share(uint64_t(1) << 20);
    for (const bool deferred : {false, true})
    {
        ParticleSystem& system = MakeSystem(deferred ? "Deferred" : "Direct");
        system.GetInitialModule().maxNumParticles = 0x7FFFFFFF;
        system.Play();
        // Computed from the system's own size per particle, so the expected number follows when
        // columns are added or removed.
        const uint64_t fit = (uint64_t(1) << 20) / system.GetParticles().GetBytesPerParticle();
        // Makes sure that the numbers below mean something: the tolerance of 4 is then small, and
        // the limit of 100 used further down lies well below the share.
        ASSERT_GT(fit, 1000u);
        LogCapture log;
        for (int frame = 0; frame < 3; ++frame)
        {
            if (deferred)
            {
                // This path goes through the queue call, where the test before it pushes a record
                // by hand, so the share must hold for records queued in the usual way too.
                system.QueuePendingEmission(0, 1000000000u, 0.0f, 0.02f);
                system.FlushPendingEmissions();
            }
            else
            {
                system.EmitParticles(1000000000u, 1000000000u, 0.0f, 0.02f, 0.0f);
            }
            EXPECT_LE(system.GetParticles().GetParticleCount(), fit) << frame;
            // Together with the check above this pins the count to the four below the computed
            // fit, or the fit itself: the flood is cut near the share and not refused whole.
            EXPECT_GE(system.GetParticles().GetParticleCount() + 4, fit) << frame;
        }
        // Three frames over the share, one line in total. The line must also name the number that
        // fits, so that it tells how many particles the system can hold.
        ASSERT_EQ(1u, log.Messages().size());
        EXPECT_NE(log.Messages()[0].message.find("particles would take more than the 1 MB one system may have; it holds at most " + std::to_string(fit)),
                  std::string::npos)
            << log.Messages()[0].message;
        ParticleSystem& small = MakeSystem("Small");
        // 100 is below the share, so the ordinary limit applies. It is reached silently, and the
        // log still holds just the one line of the other system.
        small.GetInitialModule().maxNumParticles = 100;
        small.Play();
        small.EmitParticles(1000000000u, 1000000000u, 0.0f, 0.02f, 0.0f);
        EXPECT_EQ(100u, small.GetParticles().GetParticleCount());
        EXPECT_EQ(1u, log.Messages().size());
    }
}

TEST_F(ParticleSimulation, RateParticlesSpreadOverTheStep)
{
    ParticleSystem& system = MakeSystem();
    // With a life of 1 s, an age in seconds times 100 is the percentage, which lets the results
    // below be read directly.
    system.GetInitialModule().startLifetime = MakeConstantCurve(1.0f);
    system.Play();
    EmissionState emission;
    // Four particles in a step lie a quarter of the step apart. The half left in the accumulator
    // shifts all of them by half a spacing.
    emission.particleSpacing = 0.25f;
    emission.toEmitAccumulator = 0.5f;
    uint64_t count = 4;
    size_t old = 0;
    // Takes the count by reference and may lower it to what fits, returning the first new slot. It
    // must run before StartParticles, which fills the slots it made.
    const size_t first = system.AllocateEmittedParticles(count, old);
    system.StartParticles(emission, false, Vector3f(0, 0, 0), Matrix4x4f::identity, 0.1f, 0.0f, 0.0f, first, 4, count, true);
    const ParticleSystemParticles& p = system.GetParticles();
    // Age is (0.5 + k) * 0.25 of the 0.1 s step: k = 0 gives 0.0125 s, or 1.25 percent, and k = 3
    // gives 0.0875 s, or 8.75 percent. Without the spread all four would be born at the same
    // moment.
    EXPECT_NEAR(1.25f, p.agePercent[0], 1e-4f) << "k = 0 lived 0.0125 s";
    EXPECT_NEAR(8.75f, p.agePercent[3], 1e-4f) << "k = 3 lived 0.0875 s";
}

TEST_F(ParticleSimulation, EmitOnlyForPositiveCounts)
{
    ParticleSystem& system = MakeSystem();
    // Zero and negative counts must do nothing at all: no particles, and no change to playing
    // either.
    system.Emit(0);
    system.Emit(-3);
    EXPECT_EQ(0u, system.GetParticles().GetParticleCount());
    EXPECT_EQ(kParticleStopped, system.GetState().playState);
    system.Emit(8);
    EXPECT_EQ(8u, system.GetParticles().GetParticleCount());
    EXPECT_EQ(kParticlePlaying, system.GetState().playState);
    EXPECT_TRUE(system.GetState().stopEmitting) << "it simulates what it is given without emitting by itself";
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(0.0f, system.GetParticles().agePercent[i]) << "all born at once";
}

TEST_F(ParticleSimulation, PrewarmPlacesTheStretchAndRefusesPrecisionLoss)
{
    ParticleSystem& system = MakeSystem();
    ParticleSystemSettings& settings = system.GetSettings();
    // A looping system is prewarmed so that it looks as if it had run for ever. Only the last
    // lifetime before the start matters, since anything older is dead.
    settings.looping = true;
    settings.prewarm = true;
    settings.lengthInSec = 5.0f;
    system.GetInitialModule().startLifetime = MakeConstantCurve(3.0f);
    float seconds = 0.0f;
    ASSERT_TRUE(system.ComputePrewarm(seconds, 0.0f));
    // The life of 3 s is the stretch to simulate, and it starts at 5 - 3 = 2 s, so it ends exactly
    // at the loop's wrap, where normal playing begins.
    EXPECT_FLOAT_EQ(3.0f, seconds);
    EXPECT_FLOAT_EQ(2.0f, system.GetState().time);
    const float acc = system.GetState().emissionState.toEmitAccumulator;
    EXPECT_TRUE(acc > 0.0f && acc <= 1.0001f);

    settings.looping = false;
    settings.prewarm = false;
    // Without looping, emission ends at 2 s and the last particle dies at 2 + 1 = 3 s. At 10 s
    // nothing is left, so there is nothing to simulate.
    settings.lengthInSec = 2.0f;
    system.GetInitialModule().startLifetime = MakeConstantCurve(1.0f);
    EXPECT_FALSE(system.ComputePrewarm(seconds, 10.0f)) << "everything would be dead";
    system.GetInitialModule().startLifetime = MakeConstantCurve(3.0f);
    ASSERT_TRUE(system.ComputePrewarm(seconds, 1.5f));
    // The life is 3 s but only 1.5 s have passed, so the smaller value is simulated, from time 0.
    EXPECT_FLOAT_EQ(1.5f, seconds);
    EXPECT_FLOAT_EQ(0.0f, system.GetState().time);

    settings.looping = true;
    settings.prewarm = true;
    // Near 1.0e8 neighbouring floats are 8 apart, so adding a step of 0.02 s would leave the clock
    // where it was. The prewarm has to be refused with a message.
    settings.lengthInSec = 1.0e8f;
    LogCapture log;
    EXPECT_FALSE(system.ComputePrewarm(seconds, 0.0f));
    EXPECT_EQ(1u, log.Count("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value."));
}

TEST_F(ParticleSimulation, PrewarmedSystemStartsFull)
{
    ParticleSystem& system = MakeSystem();
    ParticleSystemSettings& settings = system.GetSettings();
    settings.looping = true;
    settings.prewarm = true;
    system.GetEmissionModule().rateOverTime = MakeConstantCurve(20.0f);
    system.GetInitialModule().startLifetime = MakeConstantCurve(2.0f);
    system.Play();
    // 20 a second times a life of 2 s is 40. No update is called: Play itself does the whole
    // prewarm, and the clock then stands at the start of the loop.
    EXPECT_NEAR(40.0, double(system.GetParticles().GetParticleCount()), 4.0) << "a lifetime's worth at once";
    EXPECT_EQ(0.0f, system.GetState().time);
    EXPECT_EQ(kParticlePlaying, system.GetState().playState);
}

// Deferred records at 1 s (lived past their lifetime), 2, 3 and 4 s: each
// record's particles start at the speed of their own time.
TEST_F(ParticleSimulation, ADeferredFlushGivesEachRecordItsOwnTime)
{
    ParticleSystem& system = MakeSystem();
    system.GetSettings().lengthInSec = 5.0f;
    system.GetInitialModule().startLifetime = MakeConstantCurve(1.0f);
    // Gravity would add to the velocity of particles that have already lived a while, and the
    // speeds could no longer be read as start speeds.
    system.GetInitialModule().gravityModifier = MakeConstantCurve(0.0f);
    MinMaxCurve& speed = system.GetInitialModule().startSpeed;
    // The 10 is the scalar on a curve that rises in a straight line from 0 to 1 over the 5 s loop,
    // so the start speed at time t is 10 * t / 5 = 2t.
    speed = MakeConstantCurve(10.0f);
    speed.minMaxState = kMinMaxCurveCurve;
    speed.maxCurve.GetKeys().clear();
    speed.maxCurve.GetKeys().push_back(Keyframe(0.0f, 0.0f));
    speed.maxCurve.GetKeys().push_back(Keyframe(1.0f, 1.0f));
    for (Keyframe& key : speed.maxCurve.GetKeys())
        key.inSlope = key.outSlope = 1.0f;
    // The keys were edited in place, so the fitted segments have to be built again or they would
    // still describe the old constant.
    speed.BuildTwoSegmentPolynomials();
    system.Play();
    ParticleSystemState& state = system.GetState();
    for (const float t : {1.0f, 2.0f, 3.0f, 4.0f})
        state.pendingEmissions.push_back(PendingEmission{t, t == 1.0f ? 2.0f : 0.0f, 0.0f, 0.0f, 4, 0});
    system.FlushPendingEmissions();
    const ParticleSystemParticles& p = system.GetParticles();
    // Four records of 4 would be 16, but the first has lived 2 s with a life of 1 s, so its
    // particles are dead on arrival and 12 remain.
    ASSERT_EQ(12u, p.GetParticleCount());
    std::vector<float> speeds;
    // The speed is the length of the velocity. Rounding removes small errors from the curve fit
    // and the square root.
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
        speeds.push_back(std::round(std::sqrt(p.velocity[0][i] * p.velocity[0][i] + p.velocity[1][i] * p.velocity[1][i] + p.velocity[2][i] * p.velocity[2][i])));
    // 2t for 2, 3 and 4 s gives 4, 6 and 8, four of each in the order of the records. One shared
    // time for the flush would make all twelve equal.
    EXPECT_EQ(std::vector<float>({4, 4, 4, 4, 6, 6, 6, 6, 8, 8, 8, 8}), speeds);
}

// Two constants whose curves fall from 10 to 0 after their first keys read
// 10 in every module, whatever the time.
TEST_F(ParticleSimulation, TwoConstantsAreTheFirstKeysInEveryModule)
{
    // Both curves start at 10 and are 0 from half way on. In two-constants mode only the first key
    // counts, so code that evaluates the curve by mistake reads 0 late in the loop.
    const auto falling = []() {
        MinMaxCurve curve = MakeConstantCurve(1.0f);
        curve.minMaxState = kMinMaxCurveTwoConstants;
        for (AnimationCurve* c : {&curve.maxCurve, &curve.minCurve})
        {
            c->GetKeys().clear();
            c->GetKeys().push_back(Keyframe(0.0f, 10.0f));
            c->GetKeys().push_back(Keyframe(0.5f, 0.0f));
            c->GetKeys().push_back(Keyframe(0.75f, 0.0f));
            c->GetKeys().push_back(Keyframe(1.0f, 0.0f));
        }
        curve.BuildTwoSegmentPolynomials();
        return curve;
    };
    // Modules that act over a particle's life write to the animated velocity, while the start
    // speed goes into the plain one, so the caller chooses which to measure.
    const auto speedOf = [](const ParticleSystemParticles& p, size_t i, bool animated) {
        float s = 0.0f;
        for (int a = 0; a < 3; ++a)
        {
            const float v = animated ? p.animatedVelocity[a][i] : p.velocity[a][i];
            s += v * v;
        }
        return std::sqrt(s);
    };
    const struct
    {
        const char* module;
        void (*use)(ParticleSystem&, const MinMaxCurve&);
        float expected;
    } cases[] = {
        {"EmissionModule.rateOverTime", [](ParticleSystem& s, const MinMaxCurve& c) { s.GetEmissionModule().rateOverTime = c; }, 10.0f},
        {"InitialModule.startSpeed", [](ParticleSystem& s, const MinMaxCurve& c) { s.GetInitialModule().startSpeed = c; }, 10.0f},
        {"InitialModule.startSize", [](ParticleSystem& s, const MinMaxCurve& c) { s.GetInitialModule().startSize = c; }, 10.0f},
        {"VelocityModule.x", [](ParticleSystem& s, const MinMaxCurve& c) {
             VelocityModule& velocity = s.GetVelocityModule();
             velocity.enabled = true;
             velocity.x = c;
         }, 10.0f},
    };
    for (const auto& c : cases)
    {
        ParticleSystem& system = MakeSystem();
        system.GetSettings().lengthInSec = 2.0f;
        // Longer than the 1.02 s simulated below, so no particle dies and the particle count
        // equals the number emitted.
        system.GetInitialModule().startLifetime = MakeConstantCurve(4.0f);
        const MinMaxCurve curve = falling();
        c.use(system, curve);
        system.Play();
        // Just over a second of the loop: from its middle on, the curves
        // read 0.
        for (int frame = 0; frame < 51; ++frame)
            system.UpdateImmediate(0, 0, 0.02f);
        const ParticleSystemParticles& p = system.GetParticles();
        float measured = 0.0f;
        // The rate is measured by counting: 10 a second over 51 * 0.02 = 1.02 s gives 10 whole
        // particles. A curve that fell to 0 would have emitted fewer.
        if (std::strcmp(c.module, "EmissionModule.rateOverTime") == 0)
            measured = float(p.GetParticleCount());
        else
        {
            // Born now, past the middle of the loop, so its start speed or size is read at a time
            // where the falling curves give 0.
            system.Emit(1);
            const size_t last = p.GetParticleCount() - 1;
            if (std::strcmp(c.module, "InitialModule.startSpeed") == 0)
                measured = speedOf(p, last, false);
            else if (std::strcmp(c.module, "InitialModule.startSize") == 0)
                measured = p.size[0][last];
            else
            {
                // Past the middle of its life, where the curves read 0.
                system.GetParticles().agePercent[last] = 60.0f;
                // One step lets the velocity module work out its contribution at the new age;
                // setting the age alone changes no velocity.
                system.UpdateImmediate(0, 0, 0.02f);
                measured = speedOf(p, last, true);
            }
        }
        EXPECT_NEAR(c.expected, measured, 0.01f) << c.module;
    }
}

// A reset disables the colour modules and puts them back in gradient mode but
// keeps their edited gradients and colours, and draws the system a new seed.
TEST_F(ParticleSimulation, ResetKeepsTheColourGradientsAndDrawsASeed)
{
    ParticleSystem& system = MakeSystem();
    ColorModule& colour = system.GetColorModule();
    colour.enabled = true;
    colour.gradient.minMaxState = kMinMaxGradientColor;
    // Edits one key and one colour away from the usual values, so the checks after the reset can
    // tell kept data from restored data.
    colour.gradient.maxGradient.GetKey(0) = ColorRGBA32(255, 0, 0, 255);
    colour.gradient.maxColor = ColorRGBA32(1, 2, 3, 4);
    ColorBySpeedModule& bySpeed = system.GetColorBySpeedModule();
    bySpeed.range = Vector2f(3, 9);
    bySpeed.gradient.minGradient.GetKey(1) = ColorRGBA32(0, 255, 0, 255);
    system.Reset();
    EXPECT_FALSE(colour.enabled);
    EXPECT_EQ(kMinMaxGradientGradient, colour.gradient.minMaxState);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), colour.gradient.maxGradient.GetKey(0));
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), colour.gradient.maxColor);
    // The range does return to its default although the gradient beside it keeps its edit, so the
    // reset treats the fields of one module differently.
    EXPECT_EQ(Vector2f(0, 1), bySpeed.range);
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 255), bySpeed.gradient.minGradient.GetKey(1));
    // Taken after the first reset, so the comparison is between two drawn seeds and not with the
    // 42 set by the fixture.
    const uint32_t first = system.GetSettings().randomSeed;
    system.Reset();
    EXPECT_NE(first, system.GetSettings().randomSeed) << "each reset draws its own seed";
}

// Awaking after load reseeds the system's own modules only: a sub-emitter
// child keeps its random states through its parent's awake.
TEST_F(ParticleSimulation, AChildKeepsItsRandomStatesThroughItsParentsAwake)
{
    ParticleSystem& parent = MakeSystem("Parent");
    ParticleSystem& child = MakeSystem("Child");
    parent.GetSubModule().enabled = true;
    parent.GetSubModule().subEmitters[0].emitter = &child;
    parent.GetSubModule().subEmitters[0].type = kSubEmitterDeath;
    // Advances the child's generator past its freshly seeded state, so that a reseed would be
    // visible.
    child.Emit(8);
    const RandX4 drawn = child.GetInitialModule().random;
    parent.AwakeAfterLoad(0);
    EXPECT_EQ(0, std::memcmp(&drawn, &child.GetInitialModule().random, sizeof(RandX4)));
    // The deliberate restart does go down into the sub-emitters, so the same comparison must now
    // find a difference.
    parent.ReseedModules();
    EXPECT_NE(0, std::memcmp(&drawn, &child.GetInitialModule().random, sizeof(RandX4))) << "a restart reseeds the child";
}

TEST_F(ParticleSimulation, SubEmitterChainsExtendTheLifetimeAndCyclesEnd)
{
    ParticleSystem& parent = MakeSystem("Parent");
    ParticleSystem& child = MakeSystem("Child");
    ParticleSystem& grandchild = MakeSystem("Grandchild");
    parent.GetInitialModule().startLifetime = MakeConstantCurve(2.0f);
    child.GetInitialModule().startLifetime = MakeConstantCurve(3.0f);
    grandchild.GetInitialModule().startLifetime = MakeConstantCurve(1.0f);
    parent.GetSubModule().subEmitters[0].emitter = &child;
    child.GetSubModule().subEmitters[0].emitter = &grandchild;
    // Each level lives on after the one above it has died: 2 + 3 + 1 = 6 s.
    EXPECT_FLOAT_EQ(6.0f, parent.GetSubEmitterChainLifetime(2.0f));
    // Closes the chain into a ring. Following the links alone would never end, so the walk must
    // stop by depth and still return a finite time.
    grandchild.GetSubModule().subEmitters[0].emitter = &parent;
    EXPECT_TRUE(std::isfinite(parent.GetSubEmitterChainLifetime(2.0f))) << "a cycle ends at the depth limit";
}

TEST_F(ParticleSimulation, CulledLoopCatchesUpModuloItsLength)
{
    ParticleSystem& system = MakeSystem();
    system.GetSettings().looping = true;
    system.GetSettings().lengthInSec = 5.0f;
    system.Play();
    // Culling notes the moment it happens, and the time spent hidden is later measured from this
    // value.
    time.currentTime = 100.0;
    system.Cull();
    EXPECT_TRUE(system.GetState().culled);
    // A culled system leaves the manager's list, so no frame updates it until its renderer is
    // visible again.
    EXPECT_EQ(-1, system.GetManagerIndex());
    time.currentTime = 112.5;
    system.RendererBecameVisible();
    EXPECT_FALSE(system.GetState().culled);
    // 112.5 - 100 = 12.5 s hidden, and 12.5 modulo the 5 s loop is 2.5. The tolerance is just over
    // one 0.02 s step, for a remainder that was not simulated.
    EXPECT_NEAR(2.5f, system.GetState().time, 0.021f);
    EXPECT_GE(system.GetManagerIndex(), 0) << "playing again";
}

TEST_F(ParticleSimulation, BoundsOfEmptyProceduralAndDegenerateSystems)
{
    ParticleSystem& system = MakeSystem();
    ParticleSystemRenderer& renderer = *system.GetGameObject().QueryComponent<ParticleSystemRenderer>();
    ParticleSystemState& state = system.GetState();
    // Takes the path that measures living particles. There are none here, so the box must fall
    // back to a point instead of staying turned inside out.
    state.supportsProcedural = false;
    system.UpdateBounds();
    EXPECT_FLOAT_EQ(-0.71f, state.boundsMin.x) << "the point 0 widened by the size margin";
    EXPECT_FLOAT_EQ(0.71f, state.boundsMax.z);
    renderer.m_Pivot = Vector3f(0, -2, 0.5f);
    system.UpdateBounds();
    // The pivot moves what is drawn away from the particle, so the box follows it: -2 - 0.71 =
    // -2.71.
    EXPECT_FLOAT_EQ(-2.71f, state.boundsMin.y);
    renderer.m_Pivot = Vector3f(0, 0, 0);

    state.supportsProcedural = true;
    // Now the box comes from the start values alone, without looking at particles: how far the
    // fastest can fly within the longest life.
    state.invalidateProcedural = false;
    system.GetInitialModule().startLifetime = MakeConstantCurve(3.0f);
    MinMaxCurve speed = MakeConstantCurve(5.0f);
    speed.minMaxState = kMinMaxCurveTwoConstants;
    // The lower curve is a share of the scalar: 0.4 * 5 = 2, so speeds run from 2 to 5.
    SetCurveConstant(speed.minCurve, speed.fittedMin, 0.4f);
    speed.BuildTwoSegmentPolynomials();
    system.GetInitialModule().startSpeed = speed;
    system.UpdateBounds();
    // The farthest point is 5 * 3 s = 15 plus the margin. The near side stays at the emitter,
    // because a newborn particle has not moved yet.
    EXPECT_NEAR(15.0f + 0.71f, state.boundsMax.z, 1e-4f) << "speeds 2..5 for 3 s";
    EXPECT_NEAR(0.0f - 0.71f, state.boundsMin.z, 1e-4f);

    // A negative speed scalar flies the other way: the box must not shrink.
    system.GetInitialModule().startSpeed = MakeConstantCurve(-5.0f);
    renderer.m_RenderMode = kParticleRenderStretch;
    system.UpdateBounds();
    // -5 * 3 s = -15. Lower and upper speed change places under a negative scalar, so the box has
    // to sort them.
    EXPECT_LE(state.boundsMin.z, -15.0f);
    renderer.m_RenderMode = kParticleRenderBillboard;

    system.GetShapeModule().enabled = true;
    // Products such as 0 times infinity give NaN, and one such value in a box would spoil each
    // later comparison with it. Both ways of computing the bounds must end in finite numbers.
    for (float scale : {0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    {
        state.emitterScale = Vector3f(scale, scale, scale);
        state.systemScale = Vector3f(scale, scale, scale);
        for (bool procedural : {true, false})
        {
            state.supportsProcedural = procedural;
            system.UpdateBounds();
            for (int a = 0; a < 3; ++a)
                EXPECT_TRUE(std::isfinite(state.boundsMin[a]) && std::isfinite(state.boundsMax[a])) << scale << " " << procedural;
        }
    }
}

TEST_F(ParticleSimulation, InitialDrawOrderIsSeedLifetimeSizeRotationColour)
{
    ParticleSystem& system = MakeSystem();
    InitialModule& initial = system.GetInitialModule();
    // The high value is the scalar and the low one is stored as a share of it. For 1 to 3 the
    // lower curve holds 1/3, and a draw u then gives 1 + 2u.
    auto randomCurve = [](float low, float high) {
        MinMaxCurve curve = MakeConstantCurve(high);
        curve.minMaxState = kMinMaxCurveTwoConstants;
        SetCurveConstant(curve.minCurve, curve.fittedMin, low / high);
        curve.BuildTwoSegmentPolynomials();
        return curve;
    };
    initial.startLifetime = randomCurve(1.0f, 3.0f);
    initial.startSize = randomCurve(0.5f, 2.0f);
    initial.startRotation = randomCurve(0.1f, 0.7f);
    initial.ResetSeed(77);
    ParticleSystemParticles& p = system.GetParticles();
    // One group of four: each draw fills all four lanes at once, so the replay below needs just
    // one call for each property.
    p.Resize(4);
    initial.StartWithParams(system.GetSettings(), p, Matrix4x4f::identity, 0, 0.0f);

    // A second generator with the same seed as the module. It yields the same numbers only while
    // both are asked in the same order, and that order is what is under test.
    RandX4 replay(77);
    uint32_t seeds[4];
    RandomGet(replay).Store(seeds);
    float lifetime[4], size[4], rotation[4];
    RandomGetFloat(replay).Store(lifetime);
    RandomGetFloat(replay).Store(size);
    RandomGetFloat(replay).Store(rotation);
    RandomGetFloat(replay);  // colour
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(seeds[k], p.randomSeed[k]);
        // The column stores the inverse of the life. A draw of 0.5 gives a life of 1 + 0.5 * 2 = 2
        // s and therefore 0.5.
        EXPECT_FLOAT_EQ(1.0f / (1.0f + lifetime[k] * 2.0f), p.invStartLifetime[k]) << k;
        EXPECT_NEAR(0.5f + size[k] * 1.5f, p.size[0][k], 1e-5f) << k;
        // Only the size of the angle is compared, since its sign is not part of the draw checked
        // here.
        EXPECT_NEAR(0.1f + rotation[k] * 0.6f, std::fabs(p.rotation[2][k]), 1e-5f) << k;
    }
    // Equal generator states prove the number of draws as well. The colour draw above has to be
    // made although its result is unused, or the states would differ.
    EXPECT_EQ(0, std::memcmp(&replay, &initial.random, sizeof(RandX4))) << "five draws a group, no more";
}

TEST_F(ParticleSimulation, GravityWarnsOncePerProcess)
{
    ParticleSystem& system = MakeSystem();
    InitialModule& initial = system.GetInitialModule();
    // The warning's flag belongs to the process, so another test may have set it already. Clearing
    // it makes the count of one independent of the order in which tests run.
    ResetInitialModuleGravityWarningForTests();
    LogCapture log;
    EXPECT_EQ(0.0f, initial.GetGravity().y) << "a zero modifier asks nothing";
    EXPECT_TRUE(log.Messages().empty());
    initial.gravityModifier = MakeConstantCurve(1.0f);
    EXPECT_FLOAT_EQ(-9.81f, initial.GetGravity().y);
    // The value is asked for a second time on purpose: it must stay the same while the message
    // count stays at one.
    EXPECT_FLOAT_EQ(-9.81f, initial.GetGravity().y);
    EXPECT_EQ(1u, log.Count("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value  of 9.81m/sec/sec "
                            "for gravity. Disable stripping in Player Settings to fix this."));
    EXPECT_EQ(1u, log.Messages().size());
}

TEST_F(ParticleSimulation, DefaultConeSpawnsOnTheBaseDisc)
{
    ParticleSystem& system = MakeSystem();
    ShapeModule& shape = system.GetShapeModule();
    // Replaces the module with a newly built one, so that its default values are tested and not
    // what the fixture set.
    shape = ShapeModule();
    shape.ResetSeed(5);
    ParticleSystemParticles& p = system.GetParticles();
    p.Resize(1000);
    for (size_t i = 0; i < 1000; ++i)
        for (int a = 0; a < 3; ++a)
        {
            p.position[a][i] = 0.0f;
            // Each particle starts at the origin with unit speed along z. The shape then places it
            // and turns this velocity.
            p.velocity[a][i] = a == 2 ? 1.0f : 0.0f;
        }
    shape.InitializeParticles(system.GetState(), p, Matrix4x4f::identity, 0, true);
    float nearest = 10.0f, farthest = 0.0f, widest = 0.0f;
    for (size_t i = 0; i < 1000; ++i)
    {
        const float r = std::sqrt(p.position[0][i] * p.position[0][i] + p.position[1][i] * p.position[1][i]);
        nearest = std::min(nearest, r);
        farthest = std::max(farthest, r);
        EXPECT_EQ(0.0f, p.position[2][i]);
        const Vector3f v(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]);
        // The angle between the direction and the z axis. The minimum keeps rounding from pushing
        // the cosine above 1, where acos would return NaN.
        widest = std::max(widest, std::acos(std::min(1.0f, v.z / std::sqrt(Dot(v, v)))));
    }
    EXPECT_GE(nearest, 0.0707f);
    EXPECT_LE(farthest, 1.0f);
    // These two checks look from the other side: among 1000 particles some must lie near the inner
    // edge and some near the rim, so a narrow ring would fail although it respects the limits
    // above.
    EXPECT_LT(nearest, 0.2f);
    EXPECT_GT(farthest, 0.95f);
    EXPECT_LE(widest, 25.0f * 3.14159265f / 180.0f + 1e-4f) << "directions stay inside the cone";

    Vector3f lo, hi;
    ShapeModule sphere;
    sphere.type = kShapeSphere;
    float travel[2] = {0.0f, 5.0f};
    // The sphere reaches 1 from its centre and particles travel up to 5 further, so the box runs
    // from -6 to 6 on each axis.
    sphere.GetEmissionBounds(lo, hi, Vector3f(1, 1, 1), travel);
    EXPECT_EQ(Vector3f(-6, -6, -6).x, lo.x);
    EXPECT_FLOAT_EQ(6.0f, hi.z);
    p.Resize(0);
}

TEST_F(ParticleSimulation, CollisionAndTriggerMessagesGoOutOncePerHitObject)
{
    ParticleSystem& system = MakeSystem();
    GameObject* wall = CreateGameObject("Wall", "Transform", nullptr);
    objects.push_back(wall);
    system.GetCollisionModule().enabled = true;
    system.GetCollisionModule().collisionMessages = true;
    ParticleCollisionEvent event{};
    // Events name the object that was hit by instance id, not by pointer, so the sender has to
    // look it up before it can send.
    event.componentInstanceID = wall->GetTransform()->GetInstanceID();
    system.GetParticles().collisionEvents.push_back(event);
    // The same event twice, so both hits have to be gathered under the one wall.
    system.GetParticles().collisionEvents.push_back(event);
    ParticleCollisionEvent unknown{};
    // An id that belongs to nothing in this test. The lookup finds no object, and the event has to
    // be passed over.
    unknown.componentInstanceID = 987654321;
    system.GetParticles().collisionEvents.push_back(unknown);
    system.GetTriggerModule().enabled = true;
    system.GetParticles().triggerEvents[0].push_back(3);
    system.GetParticles().Resize(2);
    // Far above the limit, so the cap has something to do. The expected result is the first float
    // above 100: still dead for the kill scan, but no longer an arbitrary number.
    system.GetParticles().agePercent[0] = 500.0f;
    system.SendCollisionAndTriggerEvents();
    // The events are used up by sending. Left in place, they would be sent again with the next
    // frame.
    EXPECT_TRUE(system.GetParticles().triggerEvents[0].empty());
    EXPECT_EQ(FloatFromBits(0x42C80001u), system.GetParticles().agePercent[0]) << "ages capped just past 100";
    system.GetParticles().Resize(0);
    system.GetCollisionModule().enabled = false;
    system.GetTriggerModule().enabled = false;
}

TEST_F(ParticleSimulation, FramesOfManySystemsWithWorkersAndScripts)
{
    // The job system exists for this test alone, so the updates can run on worker threads while
    // the main thread stops and starts systems.
    CreateJobSystem();
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 50; ++i)
    {
        ParticleSystem& system = MakeSystem();
        // Rates from 50 to 99 a second give the systems different counts, so the jobs differ in
        // length.
        system.GetEmissionModule().rateOverTime = MakeConstantCurve(50.0f + float(i));
        system.GetInitialModule().startLifetime = MakeConstantCurve(0.5f);
        system.GetShapeModule().enabled = true;
        system.GetInitialModule().startSpeed = MakeConstantCurve(2.0f);
        system.Play();
        systems.push_back(&system);
    }
    // 200 frames of 0.02 s are 4 s, eight lifetimes, and each of the 50 systems is stopped or
    // played four times on the way.
    for (int frame = 0; frame < 200; ++frame)
    {
        ParticleSystem::BeginUpdateAll();
        // The scripts' late update runs beside the jobs; its natives wait.
        ParticleSystem& touched = *systems[size_t(frame % 50)];
        // Stop and Play change arrays that the update jobs write to, so the jobs have to be
        // finished before either is called.
        ParticleSystem::SyncJobs(true);
        // Every third frame stops a system, by turns clearing it and letting it run out, since the
        // frame's parity is the mode. In the other frames Play is called, often on a system
        // already playing.
        if (frame % 3 == 0)
            touched.Stop(frame % 2);
        else
            touched.Play();
        ParticleSystem::EndUpdateAll();
    }
    size_t alive = 0;
    for (ParticleSystem* system : systems)
        alive += system->GetParticles().GetParticleCount();
    EXPECT_GT(alive, 0u);
    for (GameObject* gameObject : objects)
        DestroyObjectChecked(gameObject);
    // The objects were destroyed here, while the job system still exists. Emptying the list keeps
    // TearDown from destroying them a second time.
    objects.clear();
    DestroyJobSystem();
}
