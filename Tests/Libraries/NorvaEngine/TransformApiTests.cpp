// NorvaEngine.Transform over the engine's transforms: parenting in both
// modes, children by index and enumerator, relative moves and turns, and the
// errors of bad indexes and missing Transforms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"

using NorvaEngine::Quaternion;
using NorvaEngine::Transform;
using NorvaEngine::Vector3;

namespace
{
// Compares component by component with an absolute tolerance, so one wrong axis is reported by
// itself and the test carries on. The default suits positions and directions; angles read back in
// degrees need a wider one.
void ExpectVector(Vector3 actual, Vector3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class TransformApiTest : public EngineApiTest
{
protected:
    // Every game object owns a transform, so a test gets one by making the object and asking for
    // its transform; the name serves only to tell the objects apart.
    Transform* NewTransform(const char* name) { return NewGameObject(name)->get_transform(); }
};

TEST_F(TransformApiTest, SetParentKeepsEitherTheWorldPoseOrTheLocalValues)
{
    Transform* parent = NewTransform("Parent");
    Transform* child = NewTransform("Child");
    // The one-argument SetParent keeps the world pose. The child stays at the origin while its
    // parent stands at x = 10, so its local x has to become 0 - 10 = -10.
    parent->set_position({10, 0, 0});
    child->SetParent(parent);
    ExpectVector(child->get_position(), {0, 0, 0});
    ExpectVector(child->get_localPosition(), {-10, 0, 0});
    EXPECT_EQ(child->get_parent(), parent);

    // Under the parent at x = 10 these local values mean a world position of (11, 2, 3). Detaching
    // with false keeps the local values instead, so the world position drops to (1, 2, 3).
    child->set_localPosition({1, 2, 3});
    child->SetParentKeeping(nullptr, false);
    EXPECT_EQ(child->get_parent(), nullptr);
    ExpectVector(child->get_localPosition(), {1, 2, 3});
    ExpectVector(child->get_position(), {1, 2, 3});

    // Parenting with false again reads (1, 2, 3) as local values, giving 10 + 1 = 11 on x. The
    // property setter then detaches like the one-argument SetParent: the world position stays at
    // 11.
    child->SetParentKeeping(parent, false);
    ExpectVector(child->get_position(), {11, 2, 3});
    child->set_parent(nullptr);
    ExpectVector(child->get_position(), {11, 2, 3});
}

TEST_F(TransformApiTest, ChildrenByIndexEnumeratorAndSiblingOrder)
{
    Transform* root = NewTransform("Root");
    Transform* first = NewTransform("First");
    Transform* second = NewTransform("Second");
    first->SetParent(root);
    second->SetParent(root);
    EXPECT_EQ(root->get_childCount(), 2);
    EXPECT_EQ(root->GetChild(1), second);
    // The two indexes lie just outside the valid range 0 to 1 on either side, so both the lower
    // and the upper bound are checked.
    for (int32_t index : {-1, 2})
    {
        const Raised raised = RaisedBy([&] { root->GetChild(index); });
        EXPECT_EQ(raised.className, "NorvaEngine.NorvaException") << index;
        EXPECT_EQ(raised.message, "Transform child out of bounds") << index;
    }

    // With two children, moving the second to the front and back again swaps the pair twice. The
    // enumeration further down relies on the order being first, second again.
    second->SetAsFirstSibling();
    EXPECT_EQ(root->GetChild(0), second);
    second->SetAsLastSibling();
    EXPECT_EQ(root->GetChild(1), second);
    // A transform without a parent accepts the reordering call and stays without a parent.
    root->SetAsFirstSibling();
    EXPECT_EQ(root->get_parent(), nullptr);

    // A transform counts as a child of itself, and the relation runs from descendant to ancestor,
    // not the other way. A null argument raises instead of answering false.
    EXPECT_TRUE(first->IsChildOf(first));
    EXPECT_TRUE(first->IsChildOf(root));
    EXPECT_FALSE(root->IsChildOf(first));
    EXPECT_EQ(RaisedBy([&] { first->IsChildOf(nullptr); }).className, "System.NullReferenceException");

    // The enumerator's Current before the first step is out of bounds.
    trx::Object* enumerator = root->GetEnumerator();
    // The enumerator is driven the way the runtime would drive it: its methods are looked up by
    // name on its managed class and invoked through the scripting interface.
    std::vector<const trx::Method*> methods;
    GetManagedClassMethods(enumerator->GetClass(), methods);
    const trx::Method* moveNext = nullptr;
    const trx::Method* current = nullptr;
    for (const trx::Method* method : methods)
    {
        const std::string name = GetManagedMethodName(method);
        if (name == "MoveNext")
            moveNext = method;
        else if (name == "get_Current")
            current = method;
    }
    // Both lookups must have succeeded before anything is invoked, hence the fatal assertions.
    ASSERT_NE(moveNext, nullptr);
    ASSERT_NE(current, nullptr);
    trx::Exception* exception = nullptr;
    // No MoveNext has run yet, so reading Current has to report an exception through the out
    // parameter. The same variable is passed on to the loop, where the first successful call must
    // set it back to null.
    InvokeManagedMethod(current, enumerator, nullptr, 0, &exception, false);
    ASSERT_NE(exception, nullptr);
    std::vector<trx::Object*> seen;
    for (;;)
    {
        // MoveNext returns a boxed bool. The exception is checked before unboxing, because the
        // result has no meaning when the call raised.
        trx::Object* more = InvokeManagedMethod(moveNext, enumerator, nullptr, 0, &exception, false);
        ASSERT_EQ(exception, nullptr);
        if (!*static_cast<bool*>(UnboxManagedValue(more)))
            break;
        seen.push_back(InvokeManagedMethod(current, enumerator, nullptr, 0, &exception, false));
    }
    // Objects are compared by identity: enumeration hands out the very child transforms, in
    // sibling order.
    EXPECT_EQ(seen, (std::vector<trx::Object*>{first, second}));
}

TEST_F(TransformApiTest, TranslateAndRotateInBothSpaces)
{
    Transform* mover = NewTransform("Mover");
    // A quarter turn about Y carries +X to -Z and +Z to +X. The scale of 5 is there to show which
    // operations apply it and which leave it out.
    mover->set_rotation(Quaternion::Euler(0, 90, 0));
    mover->set_localScale({5, 5, 5});
    mover->Translate({1, 0, 0}, Transform::kSpaceSelf);
    // Rotated (1, 0, 0), not scaled by 5.
    ExpectVector(mover->get_position(), {0, 0, -1});
    // Space 0 means world axes, so the step is added unrotated: (0, 0, -1) + (1, 0, 0) = (1, 0,
    // -1).
    mover->Translate({1, 0, 0}, 0);
    ExpectVector(mover->get_position(), {1, 0, -1});
    ExpectVector(mover->get_forward(), {1, 0, 0});
    ExpectVector(mover->get_right(), {0, 0, -1});

    // The turn about the mover's own Y axis adds to the first one, 90 + 90 = 180. The angles are
    // recovered from a quaternion, so they are compared with a tolerance of 1e-3.
    mover->Rotate({0, 90, 0}, Transform::kSpaceSelf);
    ExpectVector(mover->get_eulerDegrees(), {0, 180, 0}, 1e-3f);
    // Facing backwards, the mover's own X axis points along world -X, so this case tells the two
    // spaces apart. About world X the up vector goes to +Z; about its own X it would go to -Z.
    mover->Rotate({90, 0, 0}, 0);
    ExpectVector(mover->get_up(), {0, 0, 1});

    // With the rotation cleared, position (1, 0, -1) and scale 5 remain. The point maps to x = 1 *
    // 5 + 1 = 6 and z = -1, and the inverse gives (6 - 1) / 5 = 1. Unlike Translate, point
    // conversion does apply the scale.
    mover->set_eulerDegrees({0, 0, 0});
    ExpectVector(mover->TransformPoint({1, 0, 0}), {6, 0, -1});
    ExpectVector(mover->InverseTransformPoint({6, 0, -1}), {1, 0, 0});
    // The two matrices must agree with the direct point conversions above.
    ExpectVector(mover->get_localToWorldMatrix().TransformPoint({1, 0, 0}), {6, 0, -1});
    ExpectVector(mover->get_worldToLocalMatrix().TransformPoint({6, 0, -1}), {1, 0, 0});
}

TEST_F(TransformApiTest, InstantiatePlacesTheCloneAtAWorldPose)
{
    using NorvaEngine::GameObject;
    using EngineObject = NorvaEngine::Object;
    GameObject* enemy = NewGameObject("Enemy");
    // This rotation turns forward from +Z to +X, which the checks on the clone read back.
    const Quaternion turned = Quaternion::Euler(0, 90, 0);
    auto* clone = static_cast<GameObject*>(EngineObject::InstantiateAt(enemy, {1, 2, 3}, turned));
    ASSERT_NE(clone, nullptr);
    ExpectVector(clone->get_transform()->get_position(), {1, 2, 3});
    ExpectVector(clone->get_transform()->get_forward(), {1, 0, 0});

    Transform* parent = NewTransform("Parent");
    // The given position is a world position even with a parent, so under a parent at x = 10 the
    // local x becomes 1 - 10 = -9.
    parent->set_position({10, 0, 0});
    auto* child = static_cast<GameObject*>(EngineObject::InstantiateAtUnder(enemy, {1, 2, 3}, turned, parent));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->get_transform()->get_parent(), parent);
    ExpectVector(child->get_transform()->get_position(), {1, 2, 3});
    ExpectVector(child->get_transform()->get_localPosition(), {-9, 2, 3});

    // InstantiateAt rejects a null source and a source that has no place in a scene, such as a
    // ScriptableObject, with the same exception class.
    EXPECT_EQ(RaisedBy([&] { EngineObject::InstantiateAt(nullptr, {}, turned); }).className, "System.ArgumentException");
    EXPECT_EQ(RaisedBy([&] { EngineObject::InstantiateAt(trx::New<NorvaEngine::ScriptableObject>(), {}, turned); }).className,
              "System.ArgumentException");
    // Without a parent the null source reaches the engine, which refuses it.
    EXPECT_EQ(RaisedBy([&] { EngineObject::InstantiateAtUnder(nullptr, {}, turned, nullptr); }).className, "System.NullReferenceException");
    EngineObject::DestroyImmediate(child);
    EngineObject::DestroyImmediate(clone);
}

TEST_F(TransformApiTest, AMissingTransformRaisesNullReference)
{
    // A managed Transform created directly has no engine transform behind it, so its members must
    // raise a managed exception and not touch a missing object.
    auto* orphan = trx::New<Transform>();
    EXPECT_EQ(RaisedBy([&] { orphan->get_position(); }).className, "System.NullReferenceException");
    EXPECT_EQ(RaisedBy([&] { orphan->GetChild(0); }).className, "System.NullReferenceException");
}
} // namespace

// Every member is known to the runtime by name, so scripts' reflection and
// calls by name reach it.
TEST(TransformMembers, EveryMemberIsRegisteredByNameWithItsParameterCount)
{
    // SetParent is listed twice because its overloads share a name and differ by parameter count,
    // which is part of the lookup.
    const struct
    {
        const char* name;
        int parameters;
    } members[] = {
        {"get_position", 0}, {"set_localScale", 1}, {"get_eulerDegrees", 0}, {"set_eulerDegrees", 1}, {"set_localEulerDegrees", 1},
        {"get_right", 0}, {"get_up", 0}, {"get_forward", 0}, {"get_parent", 0}, {"set_parent", 1}, {"SetParent", 1}, {"SetParent", 2},
        {"get_worldToLocalMatrix", 0}, {"get_localToWorldMatrix", 0}, {"TransformDirection", 1}, {"TransformPoint", 1},
        {"InverseTransformPoint", 1}, {"Translate", 2}, {"Rotate", 2}, {"get_childCount", 0}, {"GetChild", 1}, {"SetAsFirstSibling", 0},
        {"SetAsLastSibling", 0}, {"IsChildOf", 1}, {"GetEnumerator", 0},
    };
    // Failures are not fatal and print name/count, so one run shows every entry that cannot be
    // found.
    for (const auto& m : members)
        EXPECT_NE(trx::FindMethod(trx::ClassOf<Transform>(), m.name, m.parameters), nullptr) << m.name << "/" << m.parameters;
}
