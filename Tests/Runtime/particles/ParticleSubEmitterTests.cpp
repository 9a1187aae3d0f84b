// Sub-emitters: the ordered list, the requests of deaths and collisions with
// their burst counts, the full queue, and a system that is its own child.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Runtime/particles/ParticleTestScene.h"

namespace
{
// Runs parent and child particle systems by hand and counts the child's particles to see what the
// sub-emitter module asked for. A test makes quiet systems with the base fixture, gives the child
// a burst or a rate, links it to the parent by an entry, then emits and calls UpdateImmediate. The
// link and the burst have to be in place before that call, because the deaths and births of the
// step are turned into child particles inside it. For deaths, the helper pushes the parent's
// particles to the very end of their life, so that a single step is enough.
class ParticleSubEmitters : public ParticleTestScene
{
protected:
    // Fills slot 0 of the burst arrays and sets the burst count to 1, so that slot is the one in
    // use. The bounds are written as given, which lets a case pass a low above its high.
    static void SetBurst(ParticleSystem& child, int32_t low, int32_t high)
    {
        EmissionModule& emission = child.GetEmissionModule();
        emission.m_BurstCount = 1;
        emission.cnt[0] = low;
        emission.cntmax[0] = high;
    }
    static void AddEntry(ParticleSystem& parent, ParticleSystem& child, int32_t type)
    {
        SubModule& module = parent.GetSubModule();
        module.enabled = true;
        SubEmitterData entry;
        entry.emitter = &child;
        entry.type = type;
        // A list holding a single entry without an emitter counts as empty here. Dropping that
        // entry makes the first real one index 0; later calls find a real emitter and append in
        // call order.
        if (module.subEmitters.size() == 1 && module.subEmitters[0].emitter.GetInstanceID() == kInstanceIDNone)
            module.subEmitters.clear();
        module.subEmitters.push_back(entry);
    }
    // A parent whose particles all die in the next update.
    static void KillAllSoon(ParticleSystem& parent, int32_t count)
    {
        parent.Play();
        parent.Emit(count);
        ParticleSystemParticles& p = parent.GetParticles();
        // With the scene's five-second life, 99.99 % leaves 0.0005 s, while a step of 0.02 s adds
        // 0.4 %, so the age passes 100 in the next update. The loop takes the count that was
        // really emitted, which a particle limit can hold below the request.
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
            p.agePercent[i] = 99.99f;
    }
};
} // namespace

TEST_F(ParticleSubEmitters, EntriesComeBirthCollisionDeathThenByID)
{
    ParticleSystem& parent = MakeSystem("Parent");
    ParticleSystem& a = MakeSystem("A");
    ParticleSystem& b = MakeSystem("B");
    // Which system got the smaller instance ID is not assumed; the two names are assigned by
    // comparison, so the expected order holds either way.
    ParticleSystem* low = a.GetInstanceID() < b.GetInstanceID() ? &a : &b;
    ParticleSystem* high = low == &a ? &b : &a;
    AddEntry(parent, *high, kSubEmitterDeath);
    AddEntry(parent, *high, kSubEmitterBirth);
    AddEntry(parent, *low, kSubEmitterBirth);
    AddEntry(parent, *low, kSubEmitterCollision);
    // Repeats the third entry, same emitter and same type. Five entries go in and four come out,
    // so a pair listed twice is collected once.
    AddEntry(parent, *low, kSubEmitterBirth);
    dynamic_array<SubEmitterData> out(kMemTempAlloc);
    int32_t counts[3];
    ASSERT_EQ(parent.GetSubModule().CollectSubEmitters(out, counts), 4u);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(counts[2], 1);
    EXPECT_EQ(out[0].emitter.GetInstanceID(), low->GetInstanceID());
    EXPECT_EQ(out[1].emitter.GetInstanceID(), high->GetInstanceID());
    EXPECT_EQ(out[2].type, kSubEmitterCollision);
    EXPECT_EQ(out[3].type, kSubEmitterDeath);
    // The entries stay in the list; the switch alone brings the result to 0.
    parent.GetSubModule().enabled = false;
    EXPECT_EQ(parent.GetSubModule().CollectSubEmitters(out, counts), 0u);
}

TEST_F(ParticleSubEmitters, DeathsQueueTheChildsFirstBurst)
{
    struct Case
    {
        int32_t low, high;
        size_t expected;
    };
    // 5 over 4 is 5 without a draw; no burst is no request.
    const Case cases[] = {{30, 30, 30}, {5, 4, 5}, {0, 0, 0}};
    for (const Case& c : cases)
    {
        ParticleSystem& parent = MakeSystem("Parent");
        ParticleSystem& child = MakeSystem("Child");
        SetBurst(child, c.low, c.high);
        AddEntry(parent, child, kSubEmitterDeath);
        KillAllSoon(parent, 1);
        parent.UpdateImmediate(0, 0, 0.02f);
        EXPECT_EQ(parent.GetParticles().GetParticleCount(), 0u);
        EXPECT_EQ(child.GetParticles().GetParticleCount(), c.expected) << c.low << " " << c.high;
    }
    ParticleSystem& parent = MakeSystem("Parent");
    ParticleSystem& child = MakeSystem("Child");
    // This child has no burst set, so even four deaths leave it empty.
    AddEntry(parent, child, kSubEmitterDeath);
    KillAllSoon(parent, 4);
    parent.UpdateImmediate(0, 0, 0.02f);
    EXPECT_EQ(child.GetParticles().GetParticleCount(), 0u);
}

TEST_F(ParticleSubEmitters, AFullQueueDropsSilently)
{
    ParticleSystem& parent = MakeSystem("Parent");
    ParticleSystem& child = MakeSystem("Child");
    // Both particle limits are raised out of the way, so that the queue is the bound being
    // measured: 3000 deaths ask for one particle each, 1024 get through and 1976 are lost.
    child.GetInitialModule().maxNumParticles = 100000;
    SetBurst(child, 1, 1);
    AddEntry(parent, child, kSubEmitterDeath);
    parent.GetInitialModule().maxNumParticles = 3000;
    KillAllSoon(parent, 3000);
    parent.UpdateImmediate(0, 0, 0.02f);
    EXPECT_EQ(child.GetParticles().GetParticleCount(), 1024u);
}

TEST_F(ParticleSubEmitters, ASystemThatIsItsOwnChildEnds)
{
    ParticleSystem& system = MakeSystem("Self");
    SetBurst(system, 2, 2);
    // With its own emission off, growth has to come from deaths. If every death gave two
    // particles, eight generations would make 256, more than the limit of 200, so the limit is
    // what has to stop it.
    system.GetEmissionModule().enabled = false;
    system.GetInitialModule().startLifetime = MakeConstantCurve(0.05f);
    system.GetInitialModule().maxNumParticles = 200;
    AddEntry(system, system, kSubEmitterDeath);
    system.Play();
    system.Emit(1);
    for (int frame = 0; frame < 200; ++frame)
        system.UpdateImmediate(0, 0, 0.02f);
    EXPECT_LE(system.GetParticles().GetParticleCount(), 200u);
}

TEST_F(ParticleSubEmitters, NewParticlesEmitIntoBirthChildrenOverTheTimeTheyLivedAlready)
{
    ParticleSystem& parent = MakeSystem("Parent");
    ParticleSystem& child = MakeSystem("Child");
    child.GetEmissionModule().rateOverTime = MakeConstantCurve(1000.0f);
    child.GetInitialModule().maxNumParticles = 10000;
    AddEntry(parent, child, kSubEmitterBirth);
    // Ten parent particles spread over one step of 0.02 s have lived
    // 0, 0.002, ... 0.018 s by its end: 2k child particles for the k-th, 90
    // in all, some one fewer for the rounding of the lived times.
    parent.GetEmissionModule().rateOverTime = MakeConstantCurve(500.0f);
    parent.Play();
    parent.UpdateImmediate(0, 0, 0.02f);
    ASSERT_EQ(parent.GetParticles().GetParticleCount(), 10u);
    // The full sum is 2 * (0 + 1 + ... + 9) = 90; the lower bound lets all ten parents come out
    // one child short.
    EXPECT_GE(child.GetParticles().GetParticleCount(), 80u);
    EXPECT_LE(child.GetParticles().GetParticleCount(), 90u);
    // Script emission at one instant has lived no time: nothing yet.
    ParticleSystem& scripted = MakeSystem("Scripted");
    ParticleSystem& quiet = MakeSystem("Quiet");
    quiet.GetEmissionModule().rateOverTime = MakeConstantCurve(1000.0f);
    AddEntry(scripted, quiet, kSubEmitterBirth);
    scripted.GetEmissionModule().enabled = false;
    scripted.Play();
    scripted.UpdateImmediate(0, 0, 0.02f);
    scripted.Emit(5);
    EXPECT_EQ(quiet.GetParticles().GetParticleCount(), 0u);
    scripted.UpdateImmediate(0, 0, 0.02f);
    // By now the five particles have lived one whole step: 0.02 s at 1000 per second is 20
    // children each, with one each allowed for rounding, so at least 95.
    EXPECT_GE(quiet.GetParticles().GetParticleCount(), 5u * 19u);
}
