/*
 * Finds the game object whose 2D collider a pointer ray meets first. The ray's stretch is
 * flattened to a box on the xy plane, and the solver reports the fixtures near that box to a
 * collector. The search then drops fixtures without a game object or on a masked layer, works out
 * where the ray reaches each remaining collider's depth, and tests the xy point there against the
 * shape. The box is a coarse filter; the point test decides. Nothing is kept between calls.
 */
#include "Runtime/Managed/PointerHitTest2D.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/physics2d/Collider2D.h"
#include "Runtime/physics2d/Physics2DManager.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/physics2d/solver/b2World.h"
#include "Runtime/physics2d/solver/b2WorldCallbacks.h"

namespace
{
// Beyond this the ray's reach is cut, so the query box stays finite.
constexpr float kMaxReach = 1.0e6f;
// A ray with less depth change than this a unit runs along the plane.
constexpr float kParallel = 1.0e-6f;

class FixtureCollector : public b2QueryCallback
{
public:
    bool ReportFixture(b2Fixture* fixture) override
    {
        m_Fixtures.push_back(fixture);
        // True asks the solver for the next fixture; false would end the query after the first.
        return true;
    }
    const std::vector<b2Fixture*>& Fixtures() const { return m_Fixtures; }

private:
    std::vector<b2Fixture*> m_Fixtures;
};
} // namespace

GameObject* FindPointerHit2D(const Ray& ray, float distance, uint32_t layerMask)
{
    b2World* world = GetPhysics2DSolverWorld();
    // A NaN or infinite origin would give a box without usable bounds, so it counts as no hit.
    if (world == nullptr || !std::isfinite(ray.origin.x) || !std::isfinite(ray.origin.y) || !std::isfinite(ray.origin.z))
        return nullptr;
    const bool parallel = std::fabs(ray.direction.z) < kParallel;
    // A NaN distance becomes 0 and an infinite one 1000000. A parallel ray gets reach 0, which
    // shrinks the box to its origin.
    const float reach = parallel ? 0.0f : std::min(std::isnan(distance) ? 0.0f : distance, kMaxReach);
    const Vector3f end = ray.origin + ray.direction * reach;
    b2AABB box;
    box.lowerBound = b2Vec2(std::min(ray.origin.x, end.x), std::min(ray.origin.y, end.y));
    box.upperBound = b2Vec2(std::max(ray.origin.x, end.x), std::max(ray.origin.y, end.y));
    FixtureCollector collector;
    world->QueryAABB(&collector, box);

    GameObject* best = nullptr;
    float bestAt = 0.0f;
    for (b2Fixture* fixture : collector.Fixtures())
    {
        auto* collider = static_cast<Collider2D*>(fixture->GetUserData());
        GameObject* gameObject = collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr || (gameObject->GetLayerMask() & layerMask) == 0)
            continue;
        Transform* transform = gameObject->GetTransform();
        float at = 0.0f;
        if (!parallel && transform != nullptr)
        {
            // Depth to cover divided by depth gained per unit: from z -10 with direction z 0.5, a
            // collider at z 0 is met at 10 / 0.5 = 20.
            at = (transform->GetPosition().z - ray.origin.z) / ray.direction.z;
            // Written as a negated range so that a NaN, which fails both comparisons, is skipped
            // as well.
            if (!(at >= 0.0f && at <= reach))
                continue;
        }
        const Vector3f point = ray.origin + ray.direction * at;
        if (!fixture->TestPoint(b2Vec2(point.x, point.y)))
            continue;
        // The nearest along the ray; between equals the lower instance ID,
        // so a run decides alike whatever order the tree reports them in.
        if (best == nullptr || at < bestAt || (at == bestAt && gameObject->GetInstanceID() < best->GetInstanceID()))
        {
            best = gameObject;
            bestAt = at;
        }
    }
    return best;
}
