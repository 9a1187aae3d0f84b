/*
 * Isolates single parts of the contact solver by choosing how many velocity and position passes a
 * step runs and how long it lasts. Tuning values are set before the scene is built and stepped,
 * and the result is read from the body's velocity or position, or from the impulses a
 * RecordingListener collected during the step.
 */
#include <cmath>

#include "Tests/Runtime/physics2d/solver/WorldTestSupport.h"

namespace
{
// A unit circle that overlaps the top of a static ground box by `overlap`.
struct CircleOnGround
{
    // Gravity is zero, so contact with the ground is the one thing that can change the circle's
    // motion.
    explicit CircleOnGround(float overlap, float restitution = 0.0f) : world(b2Vec2(0.0f, 0.0f))
    {
        AddGround(world);
        BodySpec spec;
        spec.restitution = restitution;
        const float skin = GetBox2DTuning().polygonRadius;
        // The ground's top is at 0 and its skin adds to it, so the unit circle just touches at 1 +
        // skin; subtracting the overlap sinks it by exactly that much.
        spec.position.Set(0.0f, 1.0f + skin - overlap);
        circle = AddBody(world, shape, spec);
    }

    b2CircleShape shape = MakeCircle(1.0f);
    b2World world;
    b2Body* circle = nullptr;
};
} // namespace

TEST(ContactSolver, RestitutionAppliesOnlyAboveTheVelocityThreshold)
{
    TuningScope tuning;
    GetBox2DTuning().velocityThreshold = 1.0f;
    struct Case
    {
        float approach;
        float expectedBounce;
    };
    // An approach at 0.9 is below the threshold of 1 and ends at rest; 1.1 is above it and bounces
    // at 0.5 * 1.1 = 0.55.
    for (const Case c : {Case{0.9f, 0.0f}, Case{1.1f, 0.55f}})
    {
        SCOPED_TRACE(c.approach);
        CircleOnGround scene(0.001f, 0.5f);
        scene.circle->SetLinearVelocity(b2Vec2(0.0f, -c.approach));
        // The short step hardly moves the circle, and without position passes the speed comes from
        // the velocity passes alone.
        scene.world.Step(1.0e-4f, 8, 0);
        EXPECT_NEAR(scene.circle->GetLinearVelocity().y, c.expectedBounce, 1e-4f);
    }
}

TEST(ContactSolver, OnePositionPassMovesByTheBoundedBaumgarteCorrection)
{
    TuningScope tuning;
    GetBox2DTuning().baumgarte = 0.2f;
    GetBox2DTuning().maxLinearCorrection = 0.2f;
    struct Case
    {
        float overlap;
        float correction;
    };
    // The correction is 0.2 * (overlap - 0.005), held to at most 0.2. Overlap 1 gives 0.2 * 0.995
    // = 0.199; overlap 2 would give 0.399 and is cut to 0.2; an overlap of 0.005 is tolerated and
    // not corrected.
    for (const Case c : {Case{1.0f, 0.199f}, Case{2.0f, 0.2f}, Case{0.005f, 0.0f}})
    {
        SCOPED_TRACE(c.overlap);
        CircleOnGround scene(c.overlap);
        const float before = scene.circle->GetPosition().y;
        // No velocity pass and no time to move: only the position pass acts.
        scene.world.Step(1.0e-6f, 0, 1);
        EXPECT_NEAR(scene.circle->GetPosition().y - before, c.correction, 1e-5f);
    }
}

TEST(ContactSolver, FrictionNeverExceedsFrictionTimesTheNormalImpulse)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    RecordingListener listener;
    world.SetContactListener(&listener);
    BodySpec groundSpec;
    groundSpec.type = b2_staticBody;
    groundSpec.position.Set(0.0f, -1.0f);
    groundSpec.friction = 0.5f;
    AddBody(world, MakeBox(50.0f, 1.0f), groundSpec);

    const b2PolygonShape box = MakeBox(0.5f, 0.5f);
    BodySpec spec;
    spec.position.Set(0.0f, 0.5f);
    spec.friction = 0.5f;
    b2Body* body = AddBody(world, box, spec);
    body->SetLinearVelocity(b2Vec2(8.0f, 0.0f));

    StepN(world, 40);
    // Without this check an empty recording would pass the loop below unnoticed.
    ASSERT_FALSE(listener.impulses.empty());
    for (size_t i = 0; i < listener.impulses.size(); ++i)
    {
        // Entry i of impulses and entry i of frictions belong to the same report. The bound holds
        // for each point on its own, and the small factor leaves room for float rounding.
        const b2ContactImpulse& impulse = listener.impulses[i];
        for (int32_t j = 0; j < impulse.count; ++j)
            EXPECT_LE(std::fabs(impulse.tangentImpulses[j]), listener.frictions[i] * impulse.normalImpulses[j] * (1.0f + 1e-6f));
    }
    // Friction slowed the box down.
    EXPECT_LT(body->GetLinearVelocity().x, 8.0f);
}

TEST(ContactSolver, NearlyCoincidentPointsAreSolvedAsOne)
{
    struct Case
    {
        float halfWidth;
        int32_t solvedPoints;
    };
    // The wide post's two bottom corners are 1.0 apart and both are solved. The narrow one's are
    // 0.006 apart, so the second point adds almost nothing to the first, and one is dropped.
    for (const Case c : {Case{0.5f, 2}, Case{0.003f, 1}})
    {
        SCOPED_TRACE(c.halfWidth);
        b2World world(b2Vec2(0.0f, -10.0f));
        RecordingListener listener;
        world.SetContactListener(&listener);
        AddGround(world);
        const b2PolygonShape post = MakeBox(c.halfWidth, 0.5f);
        BodySpec spec;
        spec.position.Set(0.0f, 0.5f);
        AddBody(world, post, spec);
        world.Step(0.02f, 8, 3);
        // One touching pair and one step must give one report, so index 0 below is that contact.
        ASSERT_EQ(listener.impulses.size(), 1u);
        EXPECT_EQ(listener.impulses[0].count, c.solvedPoints);
    }
}

