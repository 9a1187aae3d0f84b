// Effectors push the dynamic bodies their areas touch, once per body and
// step; the collider mask decides which colliders their areas touch.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/core/math/Polygon2D.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/physics2d/AreaEffector2D.h"
#include "Runtime/physics2d/BoxCollider2D.h"
#include "Runtime/physics2d/CircleCollider2D.h"
#include "Runtime/physics2d/PointEffector2D.h"
#include "Runtime/physics2d/PolygonCollider2D.h"
#include "Runtime/physics2d/solver/b2Body.h"
#include "Tests/Runtime/physics2d/Physics2DTestSupport.h"
#include "Tests/Runtime/shaders/StoredFormTestSupport.h"

namespace
{
class Effectors2DTest : public Physics2DEngineTest
{
protected:
    // An effector's trigger box area of the given size.
    template<class Effector>
    Effector* MakeEffector(const char* className, const Vector3f& position, const Vector2f& size, BoxCollider2D** areaOut = nullptr)
    {
        GameObject* gameObject = MakeObject("Area", position);
        BoxCollider2D* area = static_cast<BoxCollider2D*>(AddComponent(*gameObject, "BoxCollider2D", nullptr));
        area->SetSize(size);
        area->SetIsTrigger(true);
        // The collider is marked for effector use before the effector is added. The effector then
        // has to find a collider that is already there.
        area->SetUsedByEffector(true);
        Effector* effector = static_cast<Effector*>(AddComponent(*gameObject, className, nullptr));
        if (areaOut != nullptr)
            *areaOut = area;
        return effector;
    }
    Rigidbody2D* MakeBall(const Vector3f& position, float radius = 0.25f)
    {
        Rigidbody2D* body = MakeBody("Ball", position);
        // Without gravity a ball stays where it is put, and the forces read after a step can be
        // compared with the effector's alone.
        body->SetGravityScale(0.0f);
        CircleCollider2D* circle = static_cast<CircleCollider2D*>(AddComponent(body->GetGameObject(), "CircleCollider2D", nullptr));
        circle->SetRadius(radius);
        return body;
    }
};

TEST(EffectorRandom2D, DrawsTheSequenceOfSeedZero)
{
    // A new generator starts from seed zero. Two draws and the state word between them are pinned,
    // because force variation drawn from another sequence would change simulation results.
    EffectorRandom2D random;
    EXPECT_FLOAT_EQ(0.58413965f, random.Next());
    EXPECT_EQ(0x714AC516u, random.w);
    EXPECT_FLOAT_EQ(0.58408242f, random.Next());
}

TEST_F(Effectors2DTest, AnAreaEffectorsAngleTurnsWithItsTransformUnlessGlobal)
{
    AreaEffector2D* effector = MakeEffector<AreaEffector2D>("AreaEffector2D", Vector3f(0, 0, 0), Vector2f(4, 4));
    EXPECT_EQ(effector, static_cast<Collider2D*>(effector->GetGameObject().QueryComponent<BoxCollider2D>())->GetEffector());
    effector->SetForceAngle(90.0f);
    // The quaternion holds the sine and cosine of half the angle, here 45 degrees, so the area is
    // turned by 90 degrees about z.
    effector->GetGameObject().GetTransform()->SetRotation(Quaternionf(0.0f, 0.0f, std::sin(0.25f * float(M_PI)), std::cos(0.25f * float(M_PI))));
    Rigidbody2D* body = MakeBall(Vector3f(0, 0, 0));
    Step(1);
    const b2Vec2 local = body->GetBody()->GetForce();
    // The area's 90 degrees and the transform's 90 add up to 180, so the default magnitude of 10
    // points along negative x.
    EXPECT_NEAR(-10.0f, local.x, 1e-4f);
    EXPECT_NEAR(0.0f, local.y, 1e-4f);

    effector->SetUseGlobalAngle(true);
    Step(1);
    const b2Vec2 global = body->GetBody()->GetForce();
    // Taken as a global angle, the same 90 degrees point straight up. The x of 0 also shows that
    // the force of the previous step was not carried over.
    EXPECT_NEAR(0.0f, global.x, 1e-4f);
    EXPECT_NEAR(10.0f, global.y, 1e-4f);

    // A disabled effector stops pushing but keeps following its contacts.
    effector->SetEnabled(false);
    Step(1);
    EXPECT_EQ(0.0f, body->GetBody()->GetForce().y);
    // The contact is still listed, so enabling the effector again makes it push in the very next
    // step without the ball having to enter anew.
    EXPECT_EQ(1u, effector->GetContacts().size());
    effector->SetEnabled(true);
    Step(1);
    EXPECT_NEAR(10.0f, body->GetBody()->GetForce().y, 1e-4f);
}

TEST_F(Effectors2DTest, APointEffectorWithInverseSquaresGivesTheFullMagnitudeWithinOneUnitAndNothingAtItsSource)
{
    PointEffector2D* effector = MakeEffector<PointEffector2D>("PointEffector2D", Vector3f(0, 0, 0), Vector2f(10, 10));
    effector->SetForceMode(2);
    effector->SetForceMagnitude(8.0f);
    Rigidbody2D* near = MakeBall(Vector3f(0.5f, 0, 0));
    Rigidbody2D* far = MakeBall(Vector3f(0, 4, 0));
    Rigidbody2D* centred = MakeBall(Vector3f(0, 0, 0));
    Step(1);
    // The distance is 0.5, where a plain inverse square would give 8 / 0.25 = 32. Below one unit
    // the magnitude is not raised, so it stays 8.
    EXPECT_NEAR(8.0f, near->GetBody()->GetForce().x, 1e-4f);
    // At distance 4 the force is 8 / 16 = 0.5, pointing away from the source.
    EXPECT_NEAR(0.5f, far->GetBody()->GetForce().y, 1e-4f);
    // A body exactly at the source has no direction to be pushed in, so it gets no force rather
    // than a division by zero.
    EXPECT_EQ(0.0f, centred->GetBody()->GetForce().x);
    EXPECT_EQ(0.0f, centred->GetBody()->GetForce().y);
}

TEST_F(Effectors2DTest, TheColliderMaskAdmitsOnlyDynamicBodiesOnItsLayers)
{
    BoxCollider2D* area = nullptr;
    AreaEffector2D* effector = MakeEffector<AreaEffector2D>("AreaEffector2D", Vector3f(0, 0, 0), Vector2f(6, 6), &area);
    // Sets every bit except that of layer 8, so the ball put on that layer is the one the mask
    // leaves out.
    effector->SetColliderMask(~(1u << 8));
    Rigidbody2D* excluded = MakeBall(Vector3f(-1, 0, 0));
    excluded->GetGameObject().SetLayer(8);
    Rigidbody2D* admitted = MakeBall(Vector3f(1, 0, 0));
    Rigidbody2D* kinematic = MakeBall(Vector3f(0, 1, 0));
    kinematic->SetBodyType(kRigidbodyKinematic, false);
    Step(1);
    // Three balls lie in the area but a single contact is listed: layer 8 fails the mask, and the
    // kinematic body is not admitted because it is not dynamic.
    ASSERT_EQ(1u, effector->GetContacts().size());
    EXPECT_EQ(admitted->GetBody(), effector->GetContacts()[0].otherBody);
    EXPECT_EQ(0.0f, excluded->GetBody()->GetForce().x);
    EXPECT_NE(0.0f, admitted->GetBody()->GetForce().x);

    // Without the mask the layer matrix and the body rules decide: the
    // kinematic body touches the trigger but gets no force.
    effector->SetUseColliderMask(false);
    // Makes the area collider take up the changed rule, so that the next step can find contacts
    // the mask had kept out.
    area->OnLayersChanged();
    Step(1);
    // All three balls touch now, the one on layer 8 included.
    EXPECT_EQ(3u, effector->GetContacts().size());
    EXPECT_EQ(0.0f, kinematic->GetBody()->GetForce().x);
}

TEST_F(Effectors2DTest, RemovingTheEffectorLeavesItsColliderWithoutOne)
{
    AreaEffector2D* effector = MakeEffector<AreaEffector2D>("AreaEffector2D", Vector3f(0, 0, 0), Vector2f(2, 2));
    Collider2D* area = effector->GetGameObject().QueryComponent<BoxCollider2D>();
    ASSERT_EQ(effector, area->GetEffector());
    // Destroys the component alone. The collider stays alive and must not keep a pointer to the
    // effector that is gone.
    DestroyObjectChecked(effector);
    EXPECT_EQ(nullptr, area->GetEffector());
}

TEST_F(Effectors2DTest, AHandedPolygonResizesABoxAndReplacesAPolygonsFirstPath)
{
    GameObject* gameObject = MakeObject("Shape", Vector3f(0, 0, 0));
    BoxCollider2D* box = static_cast<BoxCollider2D*>(AddComponent(*gameObject, "BoxCollider2D", nullptr));
    // Added to an object without a renderer, a polygon collider is a pentagon of radius 1.
    PolygonCollider2D* polygon = static_cast<PolygonCollider2D*>(AddComponent(*MakeObject("Poly", Vector3f(5, 0, 0)), "PolygonCollider2D", nullptr));
    ASSERT_EQ(1u, polygon->GetPolygon().GetPathCount());
    ASSERT_EQ(5u, polygon->GetPolygon().GetPath(0).size());
    EXPECT_NEAR(1.0f, polygon->GetPolygon().GetPath(0)[0].y, 1e-6f);

    Polygon2D handed;
    const Vector2f points[] = {Vector2f(1, 1), Vector2f(3, 1), Vector2f(3, 2)};
    handed.SetPoints(points, 3);
    MessageData data;
    // Sets the parameter type with no object. The payload is written afterwards, since it would
    // otherwise be at the mercy of this call.
    data.SetObject(nullptr, Messages::kOnSetPolygon2D.parameterType);
    // The message carries the bare address of the local polygon, so the polygon has to live until
    // both dispatches are done.
    data.payload.raw = uint64_t(reinterpret_cast<uintptr_t>(&handed));
    gameObject->DispatchMessage(Messages::kOnSetPolygon2D, data);
    // The box takes the bounds of the points: x from 1 to 3 and y from 1 to 2 give the centre (2,
    // 1.5) and the size (2, 1).
    EXPECT_EQ(Vector2f(2.0f, 1.5f), box->GetOffset());
    EXPECT_EQ(Vector2f(2.0f, 1.0f), box->GetSize());

    polygon->GetGameObject().DispatchMessage(Messages::kOnSetPolygon2D, data);
    // The five default points give way to the three handed ones, and a triangle is convex, so one
    // fixture is enough for it.
    ASSERT_EQ(3u, polygon->GetPolygon().GetPath(0).size());
    EXPECT_EQ(1u, polygon->GetFixtures().size());
}

TEST_F(Effectors2DTest, StoredFieldsClampedValuesAndOldAreaAngles)
{
    struct Case
    {
        const char* className;
        // The names stand in stored order, and the comparison below is sensitive to it: a field
        // that is moved fails just like one that is missing.
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"AreaEffector2D",
         {"m_GameObject", "m_Enabled", "m_UseColliderMask", "m_ColliderMask", "m_UseGlobalAngle", "m_ForceAngle", "m_ForceMagnitude", "m_ForceVariation",
          "m_ForceTarget", "m_Drag", "m_AngularDrag"}},
        {"PointEffector2D",
         {"m_GameObject", "m_Enabled", "m_UseColliderMask", "m_ColliderMask", "m_ForceMagnitude", "m_ForceVariation", "m_DistanceScale", "m_ForceSource",
          "m_ForceTarget", "m_ForceMode", "m_Drag", "m_AngularDrag"}},
    };
    for (const Case& c : cases)
    {
        const TypeRecord* type = TypeRegistry::FindByName(c.className);
        ASSERT_NE(nullptr, type);
        // The effector is produced without a game object, so nothing else destroys it and the loop
        // has to do so itself.
        Object* effector = Object::Produce(type, 0, kMemBaseObject, kCreateOnMainThread);
        effector->Reset();
        const TypeTree tree = ObjectTypeTree(*effector, type->size);
        std::vector<std::string> names;
        for (TypeTreeIterator child = tree.Root().Children(); child; child = child.Next())
            names.emplace_back(child.Name());
        EXPECT_EQ(c.fields, names) << c.className;
        DestroyObjectChecked(effector);
    }

    AreaEffector2D* area = static_cast<AreaEffector2D*>(Object::Produce(TypeOf<AreaEffector2D>(), 0, kMemBaseObject, kCreateOnMainThread));
    area->Reset();
    area->SetForceMagnitude(5e6f);
    // 5,000,000 is beyond the range, and the setter cuts it to the limit of 1,000,000 instead of
    // refusing it.
    EXPECT_EQ(1000000.0f, area->GetForceMagnitude());
    TypeTree tree = ObjectTypeTree(*area, sizeof(AreaEffector2D));
    // The bytes are written in the current form, with the global angle switched off.
    const Bytes bytes = WriteObjectBytes(*area);
    // Only the root's version in the tree is changed, the bytes stay as they are. The reader then
    // takes them for data of version 1.
    tree.GetNode(0).version = 1;
    AreaEffector2D* old = static_cast<AreaEffector2D*>(Object::Produce(TypeOf<AreaEffector2D>(), 0, kMemBaseObject, kCreateOnMainThread));
    old->Reset();
    ConvertObjectBytes(bytes, tree, *old);
    // Data of version 1 is read with the angle as a global one, although the stored flag says
    // otherwise. The next check shows that the source object has it off.
    EXPECT_TRUE(old->GetUseGlobalAngle());
    EXPECT_FALSE(area->GetUseGlobalAngle());
    DestroyObjectChecked(old);
    DestroyObjectChecked(area);
}
}
