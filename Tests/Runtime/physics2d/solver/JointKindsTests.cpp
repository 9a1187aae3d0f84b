/*
 * Runs a small world per joint kind and measures how far the joint lets its bodies stray from its
 * constraint. A table of cases drives the main test: a case's build function fills a fresh
 * JointScene and hands back an error function, and the loop steps the world and compares the worst
 * late error with the case's tolerance. The error functions hold raw pointers into the scene, so
 * they may be called only while that scene lives. A second test covers the joints that a gear
 * refuses.
 */
#include <cmath>
#include <functional>
#include <string>

#include "Runtime/physics2d/solver/b2JointKinds.h"
#include "Tests/Runtime/physics2d/solver/WorldTestSupport.h"

namespace
{
// The ground body has no fixture, so it serves purely as the fixed end of a joint and nothing can
// collide with it.
struct JointScene
{
    JointScene() : world(b2Vec2(0.0f, -10.0f))
    {
        b2BodyDef def;
        ground = world.CreateBody(&def);
    }

    // The half extent defaults to 0.25, a box 0.5 wide. AddBody is handed a reference into the
    // shapes vector, and a later AddBox may grow the vector and move its elements, so don't keep
    // that reference.
    b2Body* AddBox(float x, float y, float halfExtent = 0.25f)
    {
        BodySpec spec;
        spec.position.Set(x, y);
        return AddBody(world, shapes.emplace_back(MakeBox(halfExtent, halfExtent)), spec);
    }

    b2World world;
    b2Body* ground = nullptr;
    std::vector<b2PolygonShape> shapes = std::vector<b2PolygonShape>();
};

// A scene with one joint of a kind, and the error of the joint's constraint
// after it has run for a while (0 when the constraint holds exactly).
struct JointCase
{
    // Also read by the loop: a name that starts with "gear" is expected to leave three joints in
    // the world instead of one.
    std::string name;
    // Sets up the scene and returns the function that measures the error. That result captures
    // body and joint pointers by value, which stay good only as long as the scene.
    std::function<std::function<float()>(JointScene&)> build;
    // Bounds the whole sum the error function returns, which in several cases adds a distance in
    // length units to an angle in radians.
    float tolerance;
};
} // namespace

TEST(JointKinds, EachKindHoldsItsConstraintWhileItsBodiesMove)
{
    std::vector<JointCase> cases;
    cases.push_back({"revolute pendulum keeps its anchors together", [](JointScene& s) {
                         b2Body* bob = s.AddBox(2.0f, 0.0f);
                         b2RevoluteJointDef def;
                         // The anchor is a world point turned into local anchors from the poses at
                         // this moment, so the bob has to be in place first. Here the bob's own
                         // anchor becomes (-2, 0).
                         def.Initialize(s.ground, bob, b2Vec2(0.0f, 0.0f));
                         b2Joint* joint = s.world.CreateJoint(&def);
                         return std::function<float()>([joint] { return (joint->GetAnchorA() - joint->GetAnchorB()).Length(); });
                     },
                     0.01f});
    cases.push_back({"revolute limit keeps the angle inside it", [](JointScene& s) {
                         b2Body* bob = s.AddBox(2.0f, 0.0f);
                         b2RevoluteJointDef def;
                         def.Initialize(s.ground, bob, b2Vec2(0.0f, 0.0f));
                         // The bob swings down from angle 0 towards -pi/2, so it meets the lower
                         // limit of -pi/4 on the way. It starts at rest and falls away from the
                         // upper limit.
                         def.enableLimit = true;
                         def.lowerAngle = -0.25f * b2_pi;
                         def.upperAngle = 0.25f * b2_pi;
                         auto* joint = static_cast<b2RevoluteJoint*>(s.world.CreateJoint(&def));
                         return std::function<float()>([joint] {
                             // Only an overshoot counts: an angle of -0.80 gives -0.785 + 0.80,
                             // about 0.015, while an angle inside the limit gives 0. The anchor
                             // gap is added so that the limit can't be kept by breaking the pivot.
                             return b2Max(0.0f, -0.25f * b2_pi - joint->GetJointAngle()) + (joint->GetAnchorA() - joint->GetAnchorB()).Length();
                         });
                     },
                     0.05f});
    cases.push_back({"prismatic keeps the body on its axis and angle", [](JointScene& s) {
                         b2Body* slider = s.AddBox(0.0f, 0.0f);
                         // Gravity acts through the centre and gives no spin, so without this
                         // start value the angle term would hold even if the joint ignored
                         // rotation.
                         slider->SetAngularVelocity(2.0f);
                         b2PrismaticJointDef def;
                         def.Initialize(s.ground, slider, b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, -1.0f));
                         s.world.CreateJoint(&def);
                         return std::function<float()>([slider] {
                             const b2Vec2 p = slider->GetPosition();
                             // The axis (1, -1) through the origin is the line x + y = 0. A body
                             // at (3, -2.995) has slid 3 along x and is off by 0.005.
                             return b2Abs(p.x + p.y) + b2Abs(slider->GetAngle());
                         });
                     },
                     0.01f});
    cases.push_back({"prismatic limit stops the slide", [](JointScene& s) {
                         b2Body* slider = s.AddBox(0.0f, 0.0f);
                         b2PrismaticJointDef def;
                         def.Initialize(s.ground, slider, b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 1.0f));
                         def.enableLimit = true;
                         // With the axis pointing up, the translation equals the body's y. Gravity
                         // carries the slider from 0 to the lower limit, so it should rest at y =
                         // -1, reached well before measuring starts.
                         def.lowerTranslation = -1.0f;
                         def.upperTranslation = 1.0f;
                         s.world.CreateJoint(&def);
                         return std::function<float()>([slider] { return b2Abs(slider->GetPosition().y + 1.0f) + b2Abs(slider->GetPosition().x); });
                     },
                     0.02f});
    cases.push_back({"distance keeps its length", [](JointScene& s) {
                         b2Body* bob = s.AddBox(3.0f, 0.0f);
                         b2DistanceJointDef def;
                         // The length is taken from the distance between the two anchors, 3 here.
                         // The error below counts a shorter distance as well as a longer one,
                         // unlike the rope case.
                         def.Initialize(s.ground, bob, b2Vec2(0.0f, 0.0f), b2Vec2(3.0f, 0.0f));
                         b2Joint* joint = s.world.CreateJoint(&def);
                         return std::function<float()>(
                             [joint] { return b2Abs((joint->GetAnchorB() - joint->GetAnchorA()).Length() - 3.0f); });
                     },
                     0.01f});
    cases.push_back({"pulley keeps its total rope length", [](JointScene& s) {
                         // The boxes share one spec but have areas of 0.36 and 0.16, so their
                         // weights differ and the rope really runs instead of hanging balanced.
                         b2Body* left = s.AddBox(-2.0f, 0.0f, 0.3f);
                         b2Body* right = s.AddBox(2.0f, 0.0f, 0.2f);
                         b2PulleyJointDef def;
                         def.Initialize(left, right, b2Vec2(-2.0f, 5.0f), b2Vec2(2.0f, 5.0f), b2Vec2(-2.0f, 0.0f), b2Vec2(2.0f, 0.0f), 1.5f);
                         b2Joint* joint = s.world.CreateJoint(&def);
                         return std::function<float()>([joint] {
                             // The joint's anchors are the points on the two bodies, so the fixed
                             // overhead points are subtracted by hand to get each rope length.
                             const float a = (joint->GetAnchorA() - b2Vec2(-2.0f, 5.0f)).Length();
                             const float b = (joint->GetAnchorB() - b2Vec2(2.0f, 5.0f)).Length();
                             // The kept sum is a + 1.5b = 5 + 7.5 = 12.5. If the left box sinks by
                             // 0.6, the right one must rise by 0.4: 5.6 + 1.5 * 4.6 = 12.5.
                             return b2Abs(a + 1.5f * b - (5.0f + 1.5f * 5.0f));
                         });
                     },
                     0.02f});
    cases.push_back({"mouse pulls the body to its target", [](JointScene& s) {
                         // The mouse joint pulls like a damped spring, so a constant weight would
                         // hold the body a little below its target.
                         s.world.SetGravity(b2Vec2(0.0f, 0.0f));
                         b2Body* body = s.AddBox(0.0f, 0.0f);
                         b2MouseJointDef def;
                         def.bodyA = s.ground;
                         def.bodyB = body;
                         // The target at creation picks the point of the body that is held, here
                         // its centre. Creating the joint with the final target would grab a point
                         // far off the body and leave nothing to pull.
                         def.target.Set(0.0f, 0.0f);
                         def.maxForce = 100.0f;
                         auto* joint = static_cast<b2MouseJoint*>(s.world.CreateJoint(&def));
                         joint->SetTarget(b2Vec2(3.0f, 1.0f));
                         return std::function<float()>([body] { return (body->GetPosition() - b2Vec2(3.0f, 1.0f)).Length(); });
                     },
                     0.05f});
    cases.push_back({"gear turns its second wheel by the ratio", [](JointScene& s) {
                         s.world.SetGravity(b2Vec2(0.0f, 0.0f));
                         b2Body* wheel1 = s.AddBox(-2.0f, 0.0f, 0.5f);
                         b2Body* wheel2 = s.AddBox(2.0f, 0.0f, 0.5f);
                         b2RevoluteJointDef axle;
                         axle.Initialize(s.ground, wheel1, wheel1->GetPosition());
                         b2Joint* axle1 = s.world.CreateJoint(&axle);
                         // The same def is filled again for the second wheel; the first joint has
                         // already taken its values.
                         axle.Initialize(s.ground, wheel2, wheel2->GetPosition());
                         b2Joint* axle2 = s.world.CreateJoint(&axle);
                         b2GearJointDef gear;
                         // The gear links the moving body of each axle, the wheel, and not the
                         // ground they share.
                         gear.bodyA = wheel1;
                         gear.bodyB = wheel2;
                         gear.joint1 = axle1;
                         gear.joint2 = axle2;
                         gear.ratio = 2.0f;
                         // An ASSERT would not compile here, since it returns without a value and
                         // this lambda returns a function.
                         EXPECT_NE(s.world.CreateJoint(&gear), nullptr);
                         // Only the first wheel is spun, so the second can turn only through the
                         // gear. For equal wheels an ideal solve shares the 3 rad/s as 2.4 and
                         // -1.2, and 2.4 + 2 * -1.2 = 0.
                         wheel1->SetAngularVelocity(3.0f);
                         return std::function<float()>([wheel1, wheel2] { return b2Abs(wheel1->GetAngle() + 2.0f * wheel2->GetAngle()); });
                     },
                     0.01f});
    cases.push_back({"weld keeps the relative pose of two falling bodies", [](JointScene& s) {
                         b2Body* a = s.AddBox(0.0f, 0.0f);
                         b2Body* b = s.AddBox(1.0f, 0.0f);
                         // Spinning one body alone forces the weld to share the rotation. The
                         // check is relative because the pair falls and turns freely as a whole.
                         a->SetAngularVelocity(1.0f);
                         b2WeldJointDef def;
                         def.Initialize(a, b, b2Vec2(0.5f, 0.0f));
                         b2Joint* joint = s.world.CreateJoint(&def);
                         return std::function<float()>([joint, a, b] {
                             return (joint->GetAnchorA() - joint->GetAnchorB()).Length() + b2Abs(b->GetAngle() - a->GetAngle());
                         });
                     },
                     0.01f});
    cases.push_back({"friction brings a sliding body to rest", [](JointScene& s) {
                         s.world.SetGravity(b2Vec2(0.0f, 0.0f));
                         b2Body* body = s.AddBox(0.0f, 0.0f);
                         body->SetLinearVelocity(b2Vec2(2.0f, 0.0f));
                         body->SetAngularVelocity(2.0f);
                         b2FrictionJointDef def;
                         def.Initialize(s.ground, body, body->GetPosition());
                         def.maxForce = 2.0f;
                         def.maxTorque = 2.0f;
                         s.world.CreateJoint(&def);
                         // A friction joint has no position to return to, so the error is the
                         // remaining speed and not a distance.
                         return std::function<float()>(
                             [body] { return body->GetLinearVelocity().Length() + b2Abs(body->GetAngularVelocity()); });
                     },
                     1e-4f});
    cases.push_back({"rope never stretches past its length", [](JointScene& s) {
                         b2Body* bob = s.AddBox(2.0f, 0.0f);
                         b2RopeJointDef def;
                         def.bodyA = s.ground;
                         def.bodyB = bob;
                         def.localAnchorA.SetZero();
                         def.localAnchorB.SetZero();
                         // The bob starts 2 away, so the rope is slack. It drops freely by 1.5
                         // until it goes taut, since 2 * 2 + 1.5 * 1.5 = 2.5 * 2.5. Being closer
                         // than 2.5 is no error.
                         def.maxLength = 2.5f;
                         b2Joint* joint = s.world.CreateJoint(&def);
                         return std::function<float()>(
                             [joint] { return b2Max(0.0f, (joint->GetAnchorB() - joint->GetAnchorA()).Length() - 2.5f); });
                     },
                     0.02f});
    cases.push_back({"motor drives the body to its offset", [](JointScene& s) {
                         s.world.SetGravity(b2Vec2(0.0f, 0.0f));
                         b2Body* body = s.AddBox(0.0f, 0.0f);
                         b2MotorJointDef def;
                         // Initialize fills both offsets from the present poses, so the wanted
                         // offsets must be set after it or they would be overwritten.
                         def.Initialize(s.ground, body);
                         def.linearOffset.Set(2.0f, 1.0f);
                         def.angularOffset = 0.5f;
                         def.maxForce = 50.0f;
                         def.maxTorque = 50.0f;
                         s.world.CreateJoint(&def);
                         return std::function<float()>([body] {
                             return (body->GetPosition() - b2Vec2(2.0f, 1.0f)).Length() + b2Abs(body->GetAngle() - 0.5f);
                         });
                     },
                     0.02f});

    for (const JointCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new scene for each case keeps gravity changes and bodies from reaching the next one.
        // It is declared before the error function, which is therefore destroyed first.
        JointScene scene;
        const std::function<float()> error = c.build(scene);
        float worst = 0.0f;
        // Four seconds at 60 steps a second. The first 180 steps let the motion settle, and the
        // worst of the last 60 is kept so that a swing through zero error can't hide a drift.
        for (int i = 0; i < 240; ++i)
        {
            scene.world.Step(1.0f / 60.0f, 8, 3);
            if (i >= 180)
                worst = b2Max(worst, error());
        }
        EXPECT_LE(worst, c.tolerance);
        // rfind with position 0 tests for a prefix. The gear scene holds two axles and the gear
        // itself.
        EXPECT_EQ(scene.world.GetJointCount(), c.name.rfind("gear", 0) == 0 ? 3 : 1);
    }
}

// Both refusals must return null and leave the world's joint count as it was.
TEST(JointKinds, AGearNeedsTwoRevoluteOrPrismaticJoints)
{
    JointScene scene;
    b2Body* body = scene.AddBox(0.0f, 0.0f);
    b2DistanceJointDef distance;
    distance.Initialize(scene.ground, body, b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 0.0f));
    // Despite the variable's name this is a distance joint, a kind that has no single angle or
    // translation for a gear to couple.
    b2Joint* rope = scene.world.CreateJoint(&distance);
    b2GearJointDef gear;
    gear.bodyA = scene.ground;
    gear.bodyB = body;
    gear.joint1 = rope;
    gear.joint2 = rope;
    EXPECT_EQ(scene.world.CreateJoint(&gear), nullptr);
    // The second joint is still the distance joint, so a null first joint is tried together with
    // an unsuitable second one.
    gear.joint1 = nullptr;
    EXPECT_EQ(scene.world.CreateJoint(&gear), nullptr);
    EXPECT_EQ(scene.world.GetJointCount(), 1);
}
