// The pointer's hit test in the 2D world: the collider a camera ray meets
// first at its own depth, within the ray's reach and the layer mask.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Runtime/Managed/PointerHitTest2D.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GameObjectUtility.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/physics2d/Physics2DManager.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"

namespace
{
constexpr uint32_t kEveryLayer = 0xFFFFFFFFu;

class PointerHitTest2DTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        // The test process starts classes without the engine's modules.
        Physics2DModuleInitialize();
        ASSERT_NE(GetPhysics2DSolverWorld(), nullptr);
    }
    void TearDown() override
    {
        for (InstanceID id : m_Objects)
        {
            if (Object* object = FindObjectByInstanceID(id, true))
                DestroyObjectChecked(object);
        }
        EngineApiTest::TearDown();
    }

    // A unit box collider on the ground body at the position.
    GameObject* Box(const char* name, const Vector3f& position, uint32_t layer = 0)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->SetLayer(layer);
        gameObject->GetTransform()->SetPosition(position);
        EXPECT_NE(AddComponent(*gameObject, "BoxCollider2D", nullptr), nullptr);
        return gameObject;
    }

    static Ray Along(const Vector3f& origin, const Vector3f& direction)
    {
        Ray ray;
        ray.origin = origin;
        ray.direction = direction;
        return ray;
    }

    std::vector<InstanceID> m_Objects;
};

TEST_F(PointerHitTest2DTest, TheNearestColliderAlongTheRayWithinItsReachAndMaskIsHit)
{
    GameObject* far = Box("Far", Vector3f(0, 0, 8));
    GameObject* near = Box("Near", Vector3f(0, 0, 4), 3);
    const Ray forward = Along(Vector3f(0.2f, 0.2f, 0), Vector3f(0, 0, 1));
    EXPECT_EQ(FindPointerHit2D(forward, 20.0f, kEveryLayer), near);
    EXPECT_EQ(FindPointerHit2D(forward, 20.0f, ~(1u << 3)), far);
    EXPECT_EQ(FindPointerHit2D(forward, 5.0f, ~(1u << 3)), nullptr);
    EXPECT_EQ(FindPointerHit2D(Along(Vector3f(0.2f, 0.2f, 6), Vector3f(0, 0, 1)), 20.0f, kEveryLayer), far);
    EXPECT_EQ(FindPointerHit2D(Along(Vector3f(3, 0, 0), Vector3f(0, 0, 1)), 20.0f, kEveryLayer), nullptr);
    // A slanted ray meets each collider where it crosses that one's depth.
    EXPECT_EQ(FindPointerHit2D(Along(Vector3f(-1.5f, 0, 0), Vector3f(0.15625f, 0, 1)), 20.0f, kEveryLayer), far);
}

TEST_F(PointerHitTest2DTest, ARayAlongThePlaneIsTestedAtItsOriginAndEqualHitsGoToTheLowerInstanceID)
{
    GameObject* first = Box("First", Vector3f(0, 0, 4));
    GameObject* second = Box("Second", Vector3f(0, 0, 8));
    GameObject* lower = first->GetInstanceID() < second->GetInstanceID() ? first : second;
    EXPECT_EQ(FindPointerHit2D(Along(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), std::numeric_limits<float>::infinity(), kEveryLayer), lower);
    EXPECT_EQ(FindPointerHit2D(Along(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), std::numeric_limits<float>::quiet_NaN(), kEveryLayer), nullptr);
}
} // namespace
