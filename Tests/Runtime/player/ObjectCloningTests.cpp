/*
 * Checks how cloning treats a hierarchy's references, names and world pose. CloneProbe carries a
 * plain value and an object reference through its Transfer method, so a test can set both on the
 * source and read them back from the copy. The fixture tracks the sources and the cloned roots by
 * instance ID and destroys those still alive after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GameObjectUtility.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/ObjectCloning.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

// A component with data and one reference, to see both copied and remapped.
class CloneProbe : public Norva::Component
{
    NORVA_DECLARE_OBJECT(CloneProbe, Norva::Component)
    NORVA_DECLARE_TRANSFER(CloneProbe)
public:
    CloneProbe(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}

    int32_t m_Value = 0;
    // References are compared by instance ID in the tests, which shows exactly which object the
    // copy points to.
    PPtr<Object> m_Other;
};

NORVA_IMPLEMENT_OBJECT(CloneProbe)
NORVA_IMPLEMENT_OBJECT_FACTORY(CloneProbe)

template<class TransferFunction>
void CloneProbe::Transfer(TransferFunction& transfer)
{
    // The base class's data is transferred before the probe's own. A field not listed here would
    // be invisible to anything that works through Transfer.
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Other, "m_Other");
}
NORVA_IMPLEMENT_TRANSFER(CloneProbe)

namespace
{
// The same ID registers the type and is passed to AddComponent, so the two cannot drift apart.
constexpr int32_t kCloneProbeClassID = 2103;

void RegisterCloneProbe()
{
    TypeRegistry::RegisterType(MakeTypeDescriptor<CloneProbe>(kCloneProbeClassID, "CloneProbe", ""));
}
NativeClassRegistrar s_CloneProbeRegistrar(&RegisterCloneProbe);

class ObjectCloningTest : public ::testing::Test
{
protected:
    // Destroys in reverse order of creation, so a child such as "Turret" goes before its parent
    // "Ship". Going by ID lets the loop skip an object that has already disappeared.
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            if (Object* object = FindObjectByInstanceID(*it, true))
                DestroyObjectChecked(object);
        }
    }
    // Registers an object for tear-down and returns it as a game object. The cast is unchecked, so
    // pass nothing but a live game object; every object a test creates or clones at the root
    // should go through here.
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

// Compares each axis on its own with a tolerance of 1e-4, as positions and scales that pass
// through parent transforms pick up float rounding.
bool Near(const Vector3f& a, const Vector3f& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}
}

// The source holds one reference of each kind: "Ship" points at the turret's transform inside the
// hierarchy, and "Turret" points at "Outside", which is not cloned.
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
    inner->m_Other = turret->GetTransform();
    outer->m_Other = outside;

    GameObject* copy = Track(CloneObject(*ship));
    ASSERT_NE(nullptr, copy);
    ASSERT_NE(ship, copy);
    EXPECT_STREQ("Ship(Clone)", copy->GetName());
    ASSERT_EQ(1u, copy->GetTransform()->GetChildrenInternal().size());
    Transform* copiedTurret = copy->GetTransform()->GetChildrenInternal()[0];
    // The child must be a new object. Sharing the source's turret would make the reference checks
    // below meaningless.
    ASSERT_NE(turret->GetTransform(), copiedTurret);
    EXPECT_STREQ("Turret", copiedTurret->GetName());

    auto* copiedInner = copy->QueryComponent<CloneProbe>();
    auto* copiedOuter = copiedTurret->GetGameObject().QueryComponent<CloneProbe>();
    ASSERT_NE(nullptr, copiedInner);
    ASSERT_NE(nullptr, copiedOuter);
    EXPECT_EQ(7, copiedInner->m_Value);
    // The internal reference now leads to the copied turret, while the one below still names the
    // original outside object.
    EXPECT_EQ(copiedTurret->GetInstanceID(), copiedInner->m_Other.GetInstanceID());
    EXPECT_EQ(outside->GetInstanceID(), copiedOuter->m_Other.GetInstanceID());
    // The source is untouched.
    EXPECT_EQ(turret->GetTransform()->GetInstanceID(), inner->m_Other.GetInstanceID());

    // The suffix is appended to whatever name the source has, even if it already ends in one.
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

    // Keeping the world pose under a parent at x = 10 with scale 2 takes a local position of ((1 -
    // 10) / 2, 2 / 2, 3 / 2) = (-4.5, 1, 1.5) and a local scale of 0.5.
    GameObject* kept = Track(CloneObjectWithParent(*source, parent->GetTransform(), true));
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(parent->GetTransform(), kept->GetTransform()->GetParent());
    EXPECT_TRUE(Near(Vector3f(1, 2, 3), kept->GetTransform()->GetPosition()));
    EXPECT_TRUE(Near(Vector3f(1, 1, 1), kept->GetTransform()->GetWorldScaleLossy()));

    GameObject* local = Track(CloneObjectWithParent(*source, parent->GetTransform(), false));
    // Here (1, 2, 3) is kept as the local position, so the parent's scale and offset apply: (10 +
    // 2 * 1, 2 * 2, 2 * 3) = (12, 4, 6).
    EXPECT_TRUE(Near(Vector3f(12, 4, 6), local->GetTransform()->GetPosition()));
}
