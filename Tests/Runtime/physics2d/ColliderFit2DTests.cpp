// A collider that AddComponent creates fits itself to the bounds of its
// game object's renderer.
#include <gtest/gtest.h>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/meshes/renderers/Renderer.h"
#include "Runtime/physics2d/BoxCollider2D.h"
#include "Runtime/physics2d/CircleCollider2D.h"
#include "Runtime/physics2d/PolygonCollider2D.h"
#include "Tests/Runtime/physics2d/Physics2DTestSupport.h"

// A renderer whose bounds are the box it is given.
class FixedBoundsRenderer2D : public Renderer
{
    NORVA_DECLARE_OBJECT(FixedBoundsRenderer2D, Renderer)
public:
    FixedBoundsRenderer2D(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode) {}
    // The box is read from the shared static when the bounds are computed, not when the renderer
    // is built, so s_Bounds has to hold the wanted box by then.
    void UpdateLocalAABB() override { SetLocalAABB(s_Bounds); }
    // One value for all instances: setting it for a new object also changes what earlier renderers
    // report at their next update.
    static AABB s_Bounds;
};
NORVA_IMPLEMENT_OBJECT(FixedBoundsRenderer2D)
NORVA_IMPLEMENT_OBJECT_FACTORY(FixedBoundsRenderer2D)
AABB FixedBoundsRenderer2D::s_Bounds = AABB::zero;

namespace
{
NativeClassRegistrar s_Registrar([] { TypeRegistry::RegisterType(MakeTypeDescriptor<FixedBoundsRenderer2D>(2401, "FixedBoundsRenderer2D", "")); });

class ColliderFit2DTest : public Physics2DEngineTest
{
protected:
    GameObject* MakeDrawn(const AABB& bounds)
    {
        // The bounds go in before the renderer is added, and the caller adds the collider last,
        // because the collider fits itself while it is being added.
        FixedBoundsRenderer2D::s_Bounds = bounds;
        GameObject* gameObject = MakeObject("Drawn", Vector3f(0, 0, 0));
        AddComponent(*gameObject, "FixedBoundsRenderer2D", nullptr);
        return gameObject;
    }
};

TEST_F(ColliderFit2DTest, BoxesCirclesAndPolygonsTakeTheRenderersBounds)
{
    const AABB bounds(Vector3f(1.0f, 2.0f, 0.0f), Vector3f(1.5f, 0.5f, 0.0f));
    BoxCollider2D* box = static_cast<BoxCollider2D*>(AddComponent(*MakeDrawn(bounds), "BoxCollider2D", nullptr));
    // The AABB is given as centre and extents, so the size is twice the extent: 2 * 1.5 = 3 wide
    // and 2 * 0.5 = 1 high.
    EXPECT_EQ(Vector2f(3.0f, 1.0f), box->GetSize());
    EXPECT_EQ(Vector2f(1.0f, 2.0f), box->GetOffset());

    CircleCollider2D* circle = static_cast<CircleCollider2D*>(AddComponent(*MakeDrawn(bounds), "CircleCollider2D", nullptr));
    // The radius is the larger of the two extents, 1.5 rather than 0.5.
    EXPECT_FLOAT_EQ(1.5f, circle->GetRadius());
    EXPECT_EQ(Vector2f(1.0f, 2.0f), circle->GetOffset());

    // Without a sprite: a pentagon of the larger extent around the centre.
    PolygonCollider2D* polygon = static_cast<PolygonCollider2D*>(AddComponent(*MakeDrawn(bounds), "PolygonCollider2D", nullptr));
    ASSERT_EQ(1u, polygon->GetPolygon().GetPathCount());
    ASSERT_EQ(5u, polygon->GetPolygon().GetPath(0).size());
    // The first vertex lies straight above the centre: x stays 1 and y is 2 + 1.5 = 3.5.
    EXPECT_NEAR(1.0f, polygon->GetPolygon().GetPath(0)[0].x, 1e-6f);
    EXPECT_NEAR(3.5f, polygon->GetPolygon().GetPath(0)[0].y, 1e-6f);

    // A renderer with empty bounds leaves the defaults.
    BoxCollider2D* plain = static_cast<BoxCollider2D*>(AddComponent(*MakeDrawn(AABB::zero), "BoxCollider2D", nullptr));
    // A zero box would give a collider without area, so the size stays at the default of 1 by 1.
    EXPECT_EQ(Vector2f(1.0f, 1.0f), plain->GetSize());
    FixedBoundsRenderer2D::s_Bounds = AABB::zero;
}
}
