// The camera's pointer ray against 2D colliders, as the mouse events cast
// it: through the 2D module's query, under the camera's own masks (layer 2
// never), the settings' trigger switch, and answering the game object that
// the hit collider acts for.
#include <gtest/gtest.h>

#include <vector>

#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/physics2d/BoxCollider2D.h"
#include "Runtime/physics2d/Physics2DManager.h"
#include "Runtime/physics2d/Physics2DSettings.h"
#include "Runtime/physics2d/Rigidbody2D.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"

using ManagedCamera = NorvaEngine::Camera;

namespace
{
// Sets up what a 2D query needs: the physics module, a registered settings object and a camera.
// Tests place boxes along z and call Pick, which returns native game objects so that results can
// be compared by pointer.
class CameraRaycast2DTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        // The test process starts classes without the engine's modules.
        Physics2DModuleInitialize();
        ASSERT_NE(GetPhysics2DSolverWorld(), nullptr);
        // Produced by hand, since no settings asset is loaded: Reset gives it its default values,
        // and the table entry is what makes GetPhysics2DSettings find it.
        Object* settings = Object::Produce(TypeOf<Physics2DSettings>(), 0, kMemManager, kCreateOnMainThread);
        settings->Reset();
        SetGameManager(kPhysics2DSettingsIndex, settings);
        m_Objects.push_back(settings->GetInstanceID());
        NorvaEngine::GameObject* eye = NewGameObject("Eye");
        m_Camera = static_cast<ManagedCamera*>(eye->AddComponent(TypeOfClass("Camera")));
        ASSERT_NE(m_Camera, nullptr);
        m_NativeCamera = static_cast<::Camera*>(FindObjectByInstanceID(m_Camera->GetInstanceID()));
    }
    void TearDown() override
    {
        // The table entry is cleared before the settings object is destroyed, so that it never
        // points at a dead object.
        SetGameManager(kPhysics2DSettingsIndex, nullptr);
        for (InstanceID id : m_Objects)
        {
            // Looking up by ID, not by a kept pointer, passes over objects that are already gone.
            if (Object* object = FindObjectByInstanceID(id, true))
                DestroyObjectChecked(object);
        }
        EngineApiTest::TearDown();
    }

    // Only root objects are recorded for TearDown, because a child is destroyed with its parent.
    // The position is set after parenting, so attaching to the parent cannot shift it.
    GameObject* Object2D(const char* name, const Vector3f& position, int layer = 0, Transform* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        if (parent == nullptr)
            m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->SetLayer(layer);
        if (parent != nullptr)
            gameObject->GetTransform()->SetParent(parent);
        gameObject->GetTransform()->SetPosition(position);
        return gameObject;
    }
    // A unit box collider at the position.
    GameObject* Box(const char* name, const Vector3f& position, int layer = 0, Transform* parent = nullptr)
    {
        GameObject* gameObject = Object2D(name, position, layer, parent);
        EXPECT_NE(AddComponent(*gameObject, "BoxCollider2D", nullptr), nullptr);
        return gameObject;
    }
    // The pointer's pick along +z from (x, y, z); the script's own mask is
    // passed as 0, which takes no part.
    GameObject* Pick(float x, float y, float z, float distance = 20.0f)
    {
        // The direction has length 2 on purpose. The reach counts in world units and not in
        // multiples of the direction: a reach of 3 must miss the box at z = 4, although 3 * 2 = 6
        // would get there.
        NorvaEngine::GameObject* hit = m_Camera->RaycastTry2D(NorvaEngine::Ray{{x, y, z}, {0, 0, 2}}, distance, 0);
        return hit != nullptr ? static_cast<GameObject*>(FindObjectByInstanceID(hit->GetInstanceID())) : nullptr;
    }

    ManagedCamera* m_Camera = nullptr;
    ::Camera* m_NativeCamera = nullptr;
    std::vector<InstanceID> m_Objects;
};

TEST_F(CameraRaycast2DTest, TheFirstColliderAlongTheRayUnderTheCamerasMasksIsPicked)
{
    GameObject* far = Box("Far", Vector3f(0, 0, 8));
    GameObject* near = Box("Near", Vector3f(0, 0, 4), 3);
    // Layer 2 never takes the pointer, whatever the camera's masks say.
    Box("Ignored", Vector3f(0, 0, 2), 2);
    // The box at z = 2 is nearest but lies on layer 2, so the one at z = 4 wins over the one at z
    // = 8.
    EXPECT_EQ(Pick(0.2f, 0.2f, 0), near);
    EXPECT_EQ(Pick(0.2f, 0.2f, 6), far) << "only what lies ahead of the ray's start";
    EXPECT_EQ(Pick(0.2f, 0.2f, 0, 3.0f), nullptr) << "nothing within the reach";
    // A unit box around x = 0 ends at 0.5, so a ray at x = 3 passes all of them.
    EXPECT_EQ(Pick(3, 0, 0), nullptr);
    // Clears the bit of layer 3 only, which removes "Near" and leaves "Far" on layer 0.
    m_NativeCamera->SetCullingMask(~(1u << 3));
    EXPECT_EQ(Pick(0.2f, 0.2f, 0), far);
    // Opened fully again so that the event mask alone does the filtering in the next pick.
    m_NativeCamera->SetCullingMask(0xFFFFFFFFu);
    m_NativeCamera->SetEventMask(~(1u << 3));
    EXPECT_EQ(Pick(0.2f, 0.2f, 0), far);
}

TEST_F(CameraRaycast2DTest, TriggersFollowTheSettingsAndAChildColliderAnswersForItsBody)
{
    GameObject* zone = Box("Zone", Vector3f(0, 0, 2));
    zone->QueryComponent<BoxCollider2D>()->SetIsTrigger(true);
    GameObject* parent = Object2D("Parent", Vector3f(0, 0, 5));
    ASSERT_NE(AddComponent(*parent, "Rigidbody2D", nullptr), nullptr);
    // A static body is not moved by the simulation, so the colliders stay where the test puts
    // them.
    parent->QueryComponent<Rigidbody2D>()->SetBodyType(kRigidbodyStatic, false);
    Box("Child", Vector3f(0, 0, 5), 0, parent->GetTransform());
    // The zone at z = 2 lies before the child at z = 5, and triggers are hit under the default
    // settings.
    EXPECT_EQ(Pick(0, 0, 0), zone);
    GetPhysics2DSettings()->SetQueriesHitTriggers(false);
    EXPECT_EQ(Pick(0, 0, 0), parent) << "the child's hit goes to its Rigidbody2D's game object";
}
} // namespace
