/*
 * Sets up the 2D physics module for a test and puts the shared state back afterwards. SetUp starts
 * the module and supplies a time manager if none exists; tests then make objects and bodies
 * through the helpers, which note instance IDs, and may install settings. TearDown destroys what
 * those IDs still find, empties the manager slots it filled, and restores the global tuning record
 * and the world's gravity. A last check on the body count catches a body left behind before it can
 * disturb the next test. The free function finds a field's place in stored bytes.
 */
#pragma once
// Engine-side 2D physics in a test process: the module's manager, a time
// manager for the fixed step, game objects with rigid bodies, and a clean
// world and tuning record after each test.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/physics2d/Physics2DManager.h"
#include "Runtime/physics2d/Physics2DSettings.h"
#include "Runtime/physics2d/Rigidbody2D.h"
#include "Runtime/physics2d/solver/b2Settings.h"
#include "Runtime/physics2d/solver/b2World.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/typetree/TypeTree.h"
#include "Runtime/serialize/transfer/TransferFlags.h"

inline // Where a top-level field's value starts in the stream (the fields before it
// must have fixed sizes, as they do here).
size_t StreamOffsetOf(const TypeTree& tree, const char* name)
{
    size_t position = 0;
    for (TypeTreeIterator child = tree.Root().Children(); child; child = child.Next())
    {
        if (std::strcmp(child.Name(), name) == 0)
            return position;
        // Alignment follows the field, not precedes it: a one-byte field at 8 that is flagged ends
        // at 9, and the next one starts at 12.
        position += size_t(tree.GetMinimumStoredSize(child.GetNodeIndex()));
        if ((child.GetNode().metaFlags & kMetaAlignAfter) != 0)
            position = (position + 3) & ~size_t(3);
    }
    // An unknown name gives the largest size_t, which a caller has to compare with the stream's
    // size before using it as an index.
    return size_t(-1);
}

class Physics2DEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test process starts classes without the engine's modules.
        Physics2DModuleInitialize();
        ASSERT_NE(nullptr, GetPhysics2DManager());
        ASSERT_NE(nullptr, GetPhysics2DSolverWorld());
        // A time manager that already exists is left alone. The ID is kept only for one made here,
        // so TearDown never removes somebody else's.
        if (GetTimeManager() == nullptr)
        {
            Object* time = Object::Produce(TypeOf<TimeManager>(), 0, kMemManager, kCreateOnMainThread);
            time->Reset();
            time->AwakeAfterLoad(3);
            SetGameManager(kTimeManagerIndex, time);
            m_TimeID = time->GetInstanceID();
        }
    }

    void TearDown() override
    {
        // IDs are kept instead of pointers because a test may destroy its objects itself; the
        // lookup then finds nothing and the entry is skipped.
        for (InstanceID id : m_Objects)
        {
            if (Object* object = FindObjectByInstanceID(id, true))
                DestroyObjectChecked(object);
        }
        m_Objects.clear();
        if (m_SettingsID != kInstanceIDNone)
        {
            // The slot is emptied before the object goes, so the table never points at a destroyed
            // manager.
            SetGameManager(kPhysics2DSettingsIndex, nullptr);
            if (Object* settings = FindObjectByInstanceID(m_SettingsID, true))
                DestroyObjectChecked(settings);
        }
        if (m_TimeID != kInstanceIDNone)
        {
            SetGameManager(kTimeManagerIndex, nullptr);
            if (Object* time = FindObjectByInstanceID(m_TimeID, true))
                DestroyObjectChecked(time);
        }
        // The tuning and the world outlive a single test, so values changed by one would otherwise
        // leak into the next.
        GetBox2DTuning() = Box2DTuning();
        if (b2World* world = GetPhysics2DSolverWorld())
            world->SetGravity(b2Vec2(0.0f, -9.81f));
        EXPECT_EQ(1, GetPhysics2DSolverWorld()->GetBodyCount()) << "only the ground body outlives a test";
    }

    // A game object with a Transform at the position, under the parent.
    GameObject* MakeObject(const char* name, const Vector3f& position, GameObject* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        if (parent != nullptr)
            gameObject->GetTransform()->SetParent(parent->GetTransform());
        // Set after the parent, so the position is the one in the world: a child placed at x = 12
        // under a parent at 10 ends up 2 away from it.
        gameObject->GetTransform()->SetPosition(position);
        return gameObject;
    }

    Rigidbody2D* AddBody(GameObject& gameObject)
    {
        return static_cast<Rigidbody2D*>(AddComponent(gameObject, "Rigidbody2D", nullptr));
    }

    Rigidbody2D* MakeBody(const char* name, const Vector3f& position, GameObject* parent = nullptr)
    {
        return AddBody(*MakeObject(name, position, parent));
    }

    // Makes reset settings the ones the engine uses. Only one ID is remembered for TearDown, so
    // call it at most once in a test.
    Physics2DSettings& InstallSettings()
    {
        Object* object = Object::Produce(TypeOf<Physics2DSettings>(), 0, kMemManager, kCreateOnMainThread);
        object->Reset();
        SetGameManager(kPhysics2DSettingsIndex, object);
        m_SettingsID = object->GetInstanceID();
        return *static_cast<Physics2DSettings*>(object);
    }

    static Physics2DManager& Manager() { return *GetPhysics2DManager(); }

    static void Step(int count)
    {
        for (int i = 0; i < count; ++i)
            Manager().Simulate();
    }

    std::vector<InstanceID> m_Objects;
    InstanceID m_TimeID = kInstanceIDNone;
    InstanceID m_SettingsID = kInstanceIDNone;
};
