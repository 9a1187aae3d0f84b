/*
 * Clones game objects and checks what the copies keep, what they rename and which references they
 * redirect. A probe component, registered under its own class ID, carries a number and an object
 * reference through the hierarchy test, while the other tests compare poses and layouts. Objects
 * made by the tests go through the fixture's Track, which notes their instance IDs so that
 * TearDown can destroy them even when an assertion ends a test early. Expected poses follow from
 * the parent's position, rotation and scale.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/transform/RectTransform.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/objects/ObjectCloning.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

// A component with data and one reference, to see both copied and remapped.
class CloneProbe : public Norva::Component
{
    NORVA_DECLARE_OBJECT(CloneProbe, Norva::Component)
    NORVA_DECLARE_TRANSFER(CloneProbe)
public:
    CloneProbe(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}

    int32_t m_Value = 0;
    PPtr<Object> m_Other;
};

NORVA_IMPLEMENT_OBJECT(CloneProbe)
NORVA_IMPLEMENT_OBJECT_FACTORY(CloneProbe)

template<class TransferFunction>
void CloneProbe::Transfer(TransferFunction& transfer)
{
    // The base class transfers its fields first, so the two fields below follow them in the stored
    // order.
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Other, "m_Other");
}
NORVA_IMPLEMENT_TRANSFER(CloneProbe)

namespace
{
constexpr int32_t kCloneProbeClassID = 2103;

void RegisterCloneProbe()
{
    TypeRegistry::RegisterType(MakeTypeDescriptor<CloneProbe>(kCloneProbeClassID, "CloneProbe", ""));
}
// A static object hands the registration function over during static initialization, so the tests
// can add the probe by class ID without registering it themselves.
NativeClassRegistrar s_CloneProbeRegistrar(&RegisterCloneProbe);

class ObjectCloningTest : public ::testing::Test
{
protected:
    // Objects go in the reverse order of tracking, so a child tracked after its parent is
    // destroyed before it. The list holds instance IDs and not pointers, because destroying one
    // object may take others with it; an ID that no longer resolves is skipped.
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            if (Object* object = FindObjectByInstanceID(*it, true))
                DestroyObjectChecked(object);
        }
    }
    // The object must be non-null and really a GameObject: its ID is read at once and the cast is
    // unchecked.
    GameObject* Track(Object* object)
    {
        m_Objects.push_back(object->GetInstanceID());
        return static_cast<GameObject*>(object);
    }
    GameObject* NewGameObject(const char* name, Transform* parent = nullptr)
    {
        GameObject* gameObject = Track(CreateGameObject(name, "Transform", nullptr));
        if (parent != nullptr)
            gameObject->GetTransform()->SetParent(parent);
        return gameObject;
    }
    std::vector<InstanceID> m_Objects;
};

// Compares axis by axis with an absolute tolerance of 1e-4, so it suits values of modest size. A
// NaN on either side makes the comparison false.
bool Near(const Vector3f& a, const Vector3f& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}
}

TEST_F(ObjectCloningTest, HierarchyCloneRemapsInternalReferencesOnly)
{
    GameObject* outside = NewGameObject("Outside");
    GameObject* ship = NewGameObject("Ship");
    GameObject* turret = NewGameObject("Turret", ship->GetTransform());
    auto* inner = static_cast<CloneProbe*>(AddComponent(*ship, kCloneProbeClassID, nullptr));
    auto* outer = static_cast<CloneProbe*>(AddComponent(*turret, kCloneProbeClassID, nullptr));
    ASSERT_NE(nullptr, inner);
    ASSERT_NE(nullptr, outer);
    inner->m_Value = 7;
    // The two references cover both cases: this one points at the turret, which is inside the
    // hierarchy to be cloned, and the next at an object outside it.
    inner->m_Other = turret->GetTransform();
    outer->m_Other = outside;

    GameObject* copy = Track(CloneObject(*ship));
    ASSERT_NE(nullptr, copy);
    ASSERT_NE(ship, copy);
    EXPECT_STREQ("Ship(Clone)", copy->GetName());
    ASSERT_EQ(1u, copy->GetTransform()->GetChildrenInternal().size());
    Transform* copiedTurret = copy->GetTransform()->GetChildrenInternal()[0];
    // A different transform shows that the child was cloned too, and not shared or moved from the
    // source.
    ASSERT_NE(turret->GetTransform(), copiedTurret);
    // Only the root of the copy gains the "(Clone)" suffix; the child keeps its plain name.
    EXPECT_STREQ("Turret", copiedTurret->GetName());

    auto* copiedInner = copy->QueryComponent<CloneProbe>();
    auto* copiedOuter = copiedTurret->GetGameObject().QueryComponent<CloneProbe>();
    ASSERT_NE(nullptr, copiedInner);
    ASSERT_NE(nullptr, copiedOuter);
    EXPECT_EQ(7, copiedInner->m_Value);
    // The inner reference now names the turret of the copy, while the outer one still names the
    // original outside object.
    EXPECT_EQ(copiedTurret->GetInstanceID(), copiedInner->m_Other.GetInstanceID());
    EXPECT_EQ(outside->GetInstanceID(), copiedOuter->m_Other.GetInstanceID());
    // The source is untouched.
    EXPECT_EQ(turret->GetTransform()->GetInstanceID(), inner->m_Other.GetInstanceID());

    // The suffix is appended without looking for an earlier one, so cloning a clone stacks it.
    GameObject* second = Track(CloneObject(*copy));
    EXPECT_STREQ("Ship(Clone)(Clone)", second->GetName());
}

TEST_F(ObjectCloningTest, KeepWorldPoseUnderAScaledParent)
{
    GameObject* source = NewGameObject("Source");
    source->GetTransform()->SetPosition(Vector3f(1, 2, 3));
    GameObject* parent = NewGameObject("Parent");
    parent->GetTransform()->SetPosition(Vector3f(10, 0, 0));
    parent->GetTransform()->SetLocalScale(Vector3f(2, 2, 2));

    // Keeping the world pose means undoing the parent: the local position becomes ((1 - 10) / 2, 2
    // / 2, 3 / 2) = (-4.5, 1, 1.5) and the local scale 0.5, which brings the world scale back to
    // 1.
    GameObject* kept = Track(CloneObjectWithParent(*source, parent->GetTransform(), true));
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(parent->GetTransform(), kept->GetTransform()->GetParent());
    EXPECT_TRUE(Near(Vector3f(1, 2, 3), kept->GetTransform()->GetPosition()));
    EXPECT_TRUE(Near(Vector3f(1, 1, 1), kept->GetTransform()->GetWorldScaleLossy()));

    // Without keeping the world pose, (1, 2, 3) is taken as the local position: doubled and
    // shifted by 10 in x it gives (12, 4, 6).
    GameObject* local = Track(CloneObjectWithParent(*source, parent->GetTransform(), false));
    EXPECT_TRUE(Near(Vector3f(12, 4, 6), local->GetTransform()->GetPosition()));
}

TEST_F(ObjectCloningTest, ClonedRectTransformsKeepTheirLayout)
{
    struct Layout
    {
        Vector2f anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot;
    };
    // Within each layout the five vectors all differ, so a field copied into the wrong place would
    // fail the comparison.
    const Layout layouts[2] = {
        {Vector2f(0.1f, 0.2f), Vector2f(0.9f, 0.8f), Vector2f(5.0f, -6.0f), Vector2f(33.0f, 44.0f), Vector2f(0.0f, 1.0f)},
        {Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.5f), Vector2f(-1.5f, 2.5f), Vector2f(-10.0f, 7.0f), Vector2f(1.0f, 0.25f)},
    };
    GameObject* panel = Track(CreateGameObject("Panel", "RectTransform", nullptr));
    GameObject* label = Track(CreateGameObject("Label", "RectTransform", nullptr));
    label->GetTransform()->SetParent(panel->GetTransform());
    UI::RectTransform* sources[2] = {static_cast<UI::RectTransform*>(panel->GetTransform()),
                                     static_cast<UI::RectTransform*>(label->GetTransform())};
    // The values are set after the label has been parented, so whatever parenting does to the
    // child's layout is overwritten here.
    for (int i = 0; i < 2; ++i)
    {
        sources[i]->SetAnchorMin(layouts[i].anchorMin);
        sources[i]->SetAnchorMax(layouts[i].anchorMax);
        sources[i]->SetAnchoredPosition(layouts[i].anchoredPosition);
        sources[i]->SetSizeDelta(layouts[i].sizeDelta);
        sources[i]->SetPivot(layouts[i].pivot);
    }

    GameObject* copy = Track(InstantiateObject(*panel, Vector3f(0, 0, 0), Quaternionf::Identity()));
    ASSERT_NE(nullptr, copy);
    ASSERT_EQ(1u, copy->GetTransform()->GetChildrenCount());
    UI::RectTransform* copies[2] = {static_cast<UI::RectTransform*>(copy->GetTransform()),
                                    static_cast<UI::RectTransform*>(&copy->GetTransform()->GetChild(0))};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        // The casts above are unchecked, so the type is confirmed before any RectTransform getter
        // is called.
        ASSERT_TRUE(copies[i]->Is<UI::RectTransform>());
        EXPECT_EQ(copies[i]->GetAnchorMin(), layouts[i].anchorMin);
        EXPECT_EQ(copies[i]->GetAnchorMax(), layouts[i].anchorMax);
        EXPECT_EQ(copies[i]->GetSizeDelta(), layouts[i].sizeDelta);
        EXPECT_EQ(copies[i]->GetPivot(), layouts[i].pivot);
        // The rectangle is derived from the layout and the parent, so it is compared with the
        // source's own result and not with the table.
        EXPECT_EQ(copies[i]->GetRect(), sources[i]->GetRect());
    }
    // The root was placed at the origin; the child keeps its anchored position.
    EXPECT_EQ(copies[1]->GetAnchoredPosition(), layouts[1].anchoredPosition);
    EXPECT_EQ(copies[1]->GetLocalPosition(), sources[1]->GetLocalPosition());
}

TEST_F(ObjectCloningTest, KeepWorldPoseUnderRotatedUnevenlyScaledParents)
{
    GameObject* source = NewGameObject("Source");
    source->GetTransform()->SetPosition(Vector3f(1, 2, 3));
    source->GetTransform()->SetRotation(Quaternionf::Identity());
    source->GetTransform()->SetLocalScale(Vector3f(1, 3, 0.5f));

    GameObject* grandparent = NewGameObject("Grandparent");
    grandparent->GetTransform()->SetPosition(Vector3f(-4, 0, 2));
    grandparent->GetTransform()->SetLocalScale(Vector3f(1, 1, 4));
    GameObject* parent = NewGameObject("Parent", grandparent->GetTransform());
    // A quaternion holds the sine and cosine of half the angle; for a quarter turn that is 45
    // degrees, where both equal the square root of one half.
    const float halfSqrt2 = std::sqrt(0.5f);
    parent->GetTransform()->SetLocalRotation(Quaternionf(0, 0, halfSqrt2, halfSqrt2));  // a quarter turn about z
    parent->GetTransform()->SetLocalScale(Vector3f(2, 1, 1));

    // The grandparent stretches along z, the axis the parent turns about, so the chain has no
    // shear and a local position, rotation and scale can reproduce the source's world matrix
    // exactly.
    GameObject* copy = Track(CloneObjectWithParent(*source, parent->GetTransform(), true));
    ASSERT_NE(nullptr, copy);
    const Matrix4x4f expected = source->GetTransform()->GetLocalToWorldMatrix();
    const Matrix4x4f actual = copy->GetTransform()->GetLocalToWorldMatrix();
    // Comparing all sixteen elements checks position, rotation and scale together.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-5f) << "element " << i;
    // The quarter turn swaps which parent axis each axis of the copy lies along. The parent's x
    // scale of 2 acts on the copy's y, giving 3 / 2 = 1.5; x meets a scale of 1 and stays 1; z is
    // divided by the grandparent's 4, giving 0.5 / 4 = 0.125.
    EXPECT_TRUE(Near(Vector3f(1, 1.5f, 0.125f), copy->GetTransform()->GetLocalScale()));
}
