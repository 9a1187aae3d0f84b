// The type-parameterised members: the fast-path GetComponent, the cast and
// test conversions, and array conversion.
#include <gtest/gtest.h>

#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Platform/Trevix/String.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/common/LogCapture.h"

using namespace NorvaEngine;

namespace
{
// Adds nothing to the shared fixture; deriving from it gives these tests a suite name of their
// own.
class GenericApiTest : public EngineApiTest
{
};
} // namespace

TEST_F(GenericApiTest, GetComponentTakesTheFastPathFromObjectsAndComponents)
{
    GameObject* ship = NewGameObject("Ship");
    Transform* transform = ship->get_transform();
    EXPECT_EQ(NorvaEngine::GetComponent<Transform>(ship), transform);
    EXPECT_EQ(NorvaEngine::GetComponent<Transform>(static_cast<Component*>(transform)), transform);
    // The object has only its transform so far, so a search for this base class finds nothing and
    // returns null.
    EXPECT_EQ(NorvaEngine::GetComponent<Behaviour>(ship), nullptr);

    TestScripts::Mover* mover = NorvaEngine::AddComponent<TestScripts::Mover>(ship);
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(NorvaEngine::GetComponent<TestScripts::Mover>(ship), mover);
    // The search begins at the transform and asks for a base class, so it has to go through the
    // game object and accept the derived Mover.
    EXPECT_EQ(NorvaEngine::GetComponent<ManagedBehaviour>(static_cast<Component*>(transform)), mover);
    EXPECT_EQ(NorvaEngine::GetComponent<TestScripts::Wheel>(ship), nullptr);

    // The slot the engine writes is the word before the address it is given.
    trx::Object* slot[2] = {transform, nullptr};
    EXPECT_EQ(GameObjectGetComponentFastPath(ship, NorvaEngine::TypeOf<TestScripts::Mover>(), &slot[1]), mover);
    EXPECT_EQ(slot[0], mover);

    NorvaEngine::Object::DestroyImmediate(ship);
    // The slot is filled again so that the null expected below must come from the failing call: it
    // clears the slot even though it raises.
    slot[0] = transform;
    const Raised raised = RaisedBy([&] { GameObjectGetComponentFastPath(ship, NorvaEngine::TypeOf<Transform>(), &slot[1]); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(slot[0], nullptr);
}

// CastTo and CheckEventDataType both refuse a wrong class, but with different exceptions, and they
// disagree on null: CastTo passes it through, while the event check raises.
TEST_F(GenericApiTest, CastsRaiseForAnotherClassWhereAddComponentTests)
{
    GameObject* ship = NewGameObject("Ship");
    EXPECT_EQ(CastTo<Component>(nullptr), nullptr);
    EXPECT_EQ(CastTo<Transform>(ship->get_transform()), ship->get_transform());
    const Raised raised = RaisedBy([&] { CastTo<Transform>(ship); });
    EXPECT_EQ(raised.className, "System.InvalidCastException");
    EXPECT_EQ(raised.message, "Cannot cast from source type NorvaEngine.GameObject to destination type NorvaEngine.Transform.");

    auto* components = trx::Array<Component*>::New(1);
    (*components)[0] = ship->get_transform();
    // The elements are cast one array into another, so an array typed as Component yields one
    // typed as Transform with the same object in it.
    trx::Array<Transform*>* transforms = CastObjectArray<Transform>(components);
    ASSERT_EQ(transforms->Length(), 1);
    EXPECT_EQ((*transforms)[0], ship->get_transform());
    EXPECT_EQ(CastObjectArray<Transform>(static_cast<trx::Array<Component*>*>(nullptr)), nullptr);
    // A missing list counts as an empty one, so callers need no null check of their own.
    EXPECT_EQ(ListLengthOrZero<int32_t>(nullptr), 0);

    EXPECT_EQ(CheckEventDataType<Transform>(ship->get_transform()), ship->get_transform());
    EXPECT_EQ(RaisedBy([] { CheckEventDataType<Transform>(nullptr); }).className, "System.NullReferenceException");
    const Raised wrongData = RaisedBy([&] { CheckEventDataType<Transform>(ship); });
    EXPECT_EQ(wrongData.className, "System.ArgumentException");
    EXPECT_EQ(wrongData.message, "Invalid type: NorvaEngine.GameObject passed to event expecting NorvaEngine.Transform.");

    trx::Array<Transform*>* found = NorvaEngine::GetComponents<Transform>(ship);
    ASSERT_EQ(found->Length(), 1);
    EXPECT_EQ((*found)[0], ship->get_transform());
}

// The parent stands at x = 10 and the source at x = 1. The generic form keeps the world position,
// so the copy stays at 1. The plain form takes the source's position as local to the parent, so
// its copy lands at 10 + 1 = 11.
TEST_F(GenericApiTest, GenericInstantiateUnderAParentKeepsTheWorldPose)
{
    GameObject* parent = NewGameObject("Parent");
    parent->get_transform()->set_position(Vector3{10.0f, 0.0f, 0.0f});
    GameObject* source = NewGameObject("Source");
    source->get_transform()->set_position(Vector3{1.0f, 2.0f, 3.0f});

    GameObject* generic = NorvaEngine::Instantiate(source, parent->get_transform());
    GameObject* plain = static_cast<GameObject*>(NorvaEngine::Object::InstantiateUnder(source, parent->get_transform()));
    const Vector3 kept = generic->get_transform()->get_position();
    EXPECT_FLOAT_EQ(kept.x, 1.0f);
    EXPECT_FLOAT_EQ(kept.z, 3.0f);
    EXPECT_FLOAT_EQ(plain->get_transform()->get_position().x, 11.0f);
    // The copies were not made by NewGameObject, so the test destroys them itself.
    NorvaEngine::Object::DestroyImmediate(generic);
    NorvaEngine::Object::DestroyImmediate(plain);
}
