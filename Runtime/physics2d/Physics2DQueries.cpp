// The 2D queries of the Physics2DManager. Each runs a short-lived query
// object that the world calls back with fixtures or proxies.
#include "Runtime/physics2d/Physics2DQueries.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/physics2d/Collider2D.h"
#include "Runtime/physics2d/Physics2DManager.h"
#include "Runtime/physics2d/Physics2DSettings.h"
#include "Runtime/physics2d/Rigidbody2D.h"
#include "Runtime/physics2d/solver/b2BlockAllocator.h"
#include "Runtime/physics2d/solver/b2Body.h"
#include "Runtime/physics2d/solver/b2CircleShape.h"
#include "Runtime/physics2d/solver/b2Collision.h"
#include "Runtime/physics2d/solver/b2Contact.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/physics2d/solver/b2TimeOfImpact.h"
#include "Runtime/physics2d/solver/b2World.h"

namespace
{
// A cast of infinite distance runs over this finite length. CopyHits then multiplies the fractions
// by it, so they read as distances: fraction 0.25 becomes 25000.
constexpr float kInfiniteCastLength = 100000.0f;
// A ray whose squared length is not above this counts as a point. It has no direction to cast
// along, so just the colliders containing its start can answer.
constexpr float kTinySquared = 1.4210855e-14f;
constexpr float kParallel = 0.000001f;
constexpr float kMinimumCastRadius = 0.0001f;
// A fraction of the sweep, not a length: a touch at or below it counts as contact at the start of
// the cast.
constexpr float kTouchAtStart = 1.1920929e-6f;
// Two contact points whose separations differ by no more than this count as equally deep, and the
// hit point is then their middle.
constexpr float kSameSeparation = 0.000025f;

// Without a settings object the switch counts as on, as does the one for starting inside
// colliders.
bool QueriesHitTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings == nullptr || settings->GetQueriesHitTriggers();
}

bool QueriesStartInColliders()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings == nullptr || settings->GetQueriesStartInColliders();
}

// Puts the range in rising order with finite ends. GetRayIntersectionAll relies on the swap: it
// passes the ray's start and end depth as they come, so a ray from z 10 to z -5 is filtered by -5
// to 10.
void NormaliseDepthRange(float& minDepth, float& maxDepth)
{
    if (minDepth == -INFINITY)
        minDepth = -FLT_MAX;
    if (maxDepth == INFINITY)
        maxDepth = FLT_MAX;
    if (!(minDepth < maxDepth))
        std::swap(minDepth, maxDepth);
}

// Follows the GameObject and its Transform without a null check. Judge calls it after its own
// check of the GameObject, and the depth sorts run on colliders that have passed Judge.
float DepthOf(const Collider2D& collider)
{
    return collider.GetGameObject().GetTransform()->GetPosition().z;
}

// The ray query answers the world differently for kSkip and kIgnored, though neither gives a hit
// nor shortens the ray. The overlap and circle queries just test for kPass.
enum class Verdict
{
    kPass,
    kSkip,
    kIgnored,
};

struct QueryFilter
{
    int32_t layerMask;
    float minDepth;
    float maxDepth;
    const Collider2D* ignored;
    bool hitTriggers;

    // Decides whether a fixture may be reported. The tests on the fixture and its collider come
    // first, and the depth, which needs the Transform's position, is read last.
    Verdict Judge(const b2Fixture* fixture) const
    {
        if (fixture->IsSensor() && !hitTriggers)
            return Verdict::kSkip;
        const Collider2D* collider = static_cast<const Collider2D*>(fixture->GetUserData());
        // Results name colliders, so a fixture that carries none has nothing to report.
        if (collider == nullptr)
            return Verdict::kSkip;
        if (collider == ignored)
            return Verdict::kIgnored;
        const GameObject* gameObject = collider->GetGameObjectPtr();
        // The layer is cut to 0..31 to keep the shift in range, and the mask is unsigned so that
        // bit 31 works like the others. A mask of 0 passes nothing.
        if (gameObject == nullptr || (uint32_t(layerMask) & (1u << (gameObject->GetLayer() & 31u))) == 0)
            return Verdict::kSkip;
        const float depth = DepthOf(*collider);
        // Both ends of the range are included. A depth or bound that is not a number fails the
        // comparison, and the fixture is skipped.
        return depth >= minDepth && depth <= maxDepth ? Verdict::kPass : Verdict::kSkip;
    }
};

// The depths are taken by value, so the swap does not reach the caller. The trigger switch is read
// once here and stays the same for the whole query.
QueryFilter MakeFilter(int32_t layerMask, float minDepth, float maxDepth, const Collider2D* ignored)
{
    NormaliseDepthRange(minDepth, maxDepth);
    return QueryFilter{layerMask, minDepth, maxDepth, ignored, QueriesHitTriggers()};
}

b2Vec2 ToB2(const Vector2f& v)
{
    return b2Vec2(v.x, v.y);
}

Vector2f ToVector(const b2Vec2& v)
{
    return Vector2f(v.x, v.y);
}

// A point that is not a number is inside every shape by the solver's
// tests: such a query has no answer.
bool IsFinitePoint(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// A zero vector, or one whose length is not a number, gives (0, 0) instead of a division by zero.
// A cast along it stays at its origin. (3, 4) gives (0.6, 0.8).
Vector2f Normalised(const Vector2f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? Vector2f(v.x / length, v.y / length) : Vector2f(0.0f, 0.0f);
}

// A stable sort (ties keep their order) merging through the frame's scratch
// memory: the library's stable sort takes its buffer from the heap at every
// query, and the queries run every frame.
template<class T, class Less>
void StableSort(dynamic_array<T>& items, Less less)
{
    const size_t n = items.size();
    if (n < 2)
        return;
    // Without room for the merge the items stay in the order they came.
    dynamic_array<T> scratch(kMemTempAlloc);
    if (!scratch.resize_uninitialized(n))
        return;
    T* from = items.data();
    T* to = scratch.data();
    // Sorted runs double in width with each pass and the two buffers change roles. Five items take
    // widths 1, 2 and 4: three passes, so the result ends in the scratch buffer.
    for (size_t width = 1; width < n; width *= 2)
    {
        for (size_t low = 0; low < n; low += 2 * width)
        {
            // Both bounds are cut to n, so a last run without a partner is merged with an empty
            // one, which copies it. With n 5 and width 2, the run at 4 has middle and high 5. On
            // ties std::merge takes from the left run, which keeps the sort stable.
            const size_t middle = std::min(low + width, n), high = std::min(low + 2 * width, n);
            std::merge(from + low, from + middle, from + middle, from + high, to + low, less);
        }
        std::swap(from, to);
    }
    // After an odd number of passes the sorted items lie in the scratch buffer and must go back
    // before it is released.
    if (from != items.data())
        std::copy(from, from + n, items.data());
}

// Ties keep their order, so the colliders containing the ray's start, which are added first at
// fraction 0, stay ahead of a ray hit that is also at 0.
void SortByFraction(dynamic_array<RaycastHit2D>& hits)
{
    StableSort(hits, [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
}

// A linear search, which keeps one hit for each collider. The pointer leads into the array, so it
// must not be used after a push_back.
RaycastHit2D* FindHitOf(dynamic_array<RaycastHit2D>& hits, const Collider2D* collider)
{
    for (RaycastHit2D& hit : hits)
    {
        if (hit.collider == collider)
            return &hit;
    }
    return nullptr;
}

// Gathers the colliders that contain the point. The world offers fixtures by their bounding boxes,
// so each needs the exact shape test before it counts.
class OverlapPointQuery2D : public b2QueryCallback
{
public:
    OverlapPointQuery2D(const b2Vec2& point, const QueryFilter& filter, dynamic_array<Collider2D*>& results)
        : m_Point(point), m_Filter(filter), m_Results(results)
    {
    }

    bool ReportFixture(b2Fixture* fixture) override
    {
        // True asks the world to go on with the next fixture; false would end the query early.
        if (m_Filter.Judge(fixture) != Verdict::kPass)
            return true;
        Collider2D* collider = static_cast<Collider2D*>(fixture->GetUserData());
        // A collider may have several fixtures over the same point. Once listed, it is neither
        // tested nor added again.
        if (std::find(m_Results.begin(), m_Results.end(), collider) != m_Results.end())
            return true;
        if (fixture->TestPoint(m_Point))
            m_Results.push_back(collider);
        return true;
    }

private:
    b2Vec2 m_Point;
    QueryFilter m_Filter;
    dynamic_array<Collider2D*>& m_Results;
};

int RunOverlapPoint(const Vector2f& point, const QueryFilter& filter, dynamic_array<Collider2D*>& results)
{
    // Cleared before the early returns, so a query without a world or with a bad point leaves no
    // old entries behind.
    results.clear();
    const b2World* world = GetPhysics2DSolverWorld();
    if (world == nullptr || !IsFinitePoint(point))
        return 0;
    OverlapPointQuery2D query(ToB2(point), filter, results);
    // A box without extent: the world offers what lies around the point, and ReportFixture does
    // the exact test.
    b2AABB box;
    box.lowerBound = ToB2(point);
    box.upperBound = ToB2(point);
    world->QueryAABB(&query, box);
    StableSort(results, [](const Collider2D* a, const Collider2D* b) { return DepthOf(*a) < DepthOf(*b); });
    return int(results.size());
}

// Casts the segment from m_A to m_B and leaves one hit for each collider in the caller's array,
// sorted by fraction. The array is held by reference and must outlive the query.
class Raycast2DQuery : public b2RayCastCallback
{
public:
    Raycast2DQuery(const Vector2f& a, const Vector2f& b, const QueryFilter& filter, dynamic_array<RaycastHit2D>& results)
        : m_A(a), m_B(b), m_Filter(filter), m_Results(results)
    {
    }

    // Called by the world in no promised order of distance. No return value shortens the ray, so
    // farther colliders are still offered, and RunQuery sorts the hits afterwards.
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        const Verdict verdict = m_Filter.Judge(fixture);
        if (verdict == Verdict::kSkip)
            return -1.0f;
        if (verdict == Verdict::kIgnored)
            return 1.0f;
        RaycastHit2D hit;
        // A ray has no width, so the centre of the cast and the contact point are the same.
        hit.centroid = ToVector(point);
        hit.point = hit.centroid;
        hit.normal = ToVector(normal);
        hit.fraction = fraction;
        hit.distance = fraction > 0.0f ? Magnitude(hit.point - m_A) : 0.0f;
        hit.collider = static_cast<Collider2D*>(fixture->GetUserData());
        // A collider of several fixtures answers with its nearest.
        if (RaycastHit2D* earlier = FindHitOf(m_Results, hit.collider))
        {
            // A collider entered for containing the start holds fraction 0, which no ray hit can
            // undercut, so its entry stays.
            if (fraction < earlier->fraction)
                *earlier = hit;
        }
        else
            m_Results.push_back(hit);
        return 1.0f;
    }

    // Adds the colliders around the start, casts the ray, then sorts. The overlap must come first
    // so that ReportFixture finds those entries and does not add the same collider twice. With
    // force set, start colliders are reported whatever the settings say.
    int RunQuery(bool force)
    {
        m_Results.clear();
        const b2World* world = GetPhysics2DSolverWorld();
        if (world == nullptr || !IsFinitePoint(m_A) || !IsFinitePoint(m_B))
            return 0;
        const Vector2f along = m_B - m_A;
        const float lengthSquared = SqrMagnitude(along);
        if (force || QueriesStartInColliders())
        {
            dynamic_array<Collider2D*> inside(kMemTempAlloc);
            RunOverlapPoint(m_A, m_Filter, inside);
            // A start inside a collider has no surface normal, so the hit points back along the
            // ray: (-1, 0) for a ray towards +x, and zero for a ray without length.
            const Vector2f back = lengthSquared > kTinySquared ? Normalised(m_A - m_B) : Vector2f(0.0f, 0.0f);
            for (Collider2D* collider : inside)
                m_Results.push_back(RaycastHit2D{m_A, m_A, back, 0.0f, 0.0f, collider});
        }
        // The solver's ray cast needs a direction, so a segment without length is left with the
        // overlap results alone.
        if (lengthSquared > kTinySquared)
            world->RayCast(this, ToB2(m_A), ToB2(m_B));
        SortByFraction(m_Results);
        return int(m_Results.size());
    }

private:
    Vector2f m_A;
    Vector2f m_B;
    QueryFilter m_Filter;
    dynamic_array<RaycastHit2D>& m_Results;
};

// One child shape found by the box query. ReportProxy fills in the fixture, child and body pose;
// fraction, distance and centre hold blank values until the time of impact accepts the candidate.
struct CastCandidate
{
    b2Fixture* fixture;
    int32_t childIndex;
    float fraction;
    float distance;
    b2Vec2 centre;
    b2Transform bodyTransform;
};

// A circle moved from the start to the end; the candidates are the proxies
// of its swept box, each tested by time of impact.
class CircleCast2DQuery : public b2QueryProxyCallback
{
public:
    CircleCast2DQuery(const b2Vec2& start, const b2Vec2& end, float radius, const QueryFilter& filter, const b2Body* ignoredBody)
        : m_Start(start), m_End(end), m_Filter(filter), m_IgnoredBody(ignoredBody), m_Candidates(kMemTempAlloc)
    {
        // The circle sits at its local origin, so poses and sweeps alone place it. m_Fixture wraps
        // it because contacts are made between fixtures, not shapes.
        m_Shape.m_p = b2Vec2(0.0f, 0.0f);
        m_Shape.m_radius = radius;
        m_Fixture.SetQueryShape(&m_Shape);
    }

    // Just collects; the exact test waits until the box query is done. A shape of several
    // children, such as a chain, can enter once for each child.
    bool ReportProxy(b2FixtureProxy* proxy) override
    {
        b2Fixture* fixture = proxy->fixture;
        if (m_Filter.Judge(fixture) != Verdict::kPass)
            return true;
        // The filter rejects the ignored collider alone. This rejects the other colliders on the
        // same body as well.
        if (m_IgnoredBody != nullptr && fixture->GetBody() == m_IgnoredBody)
            return true;
        m_Candidates.push_back(CastCandidate{fixture, proxy->childIndex, FLT_MAX, 0.0f, b2Vec2(0.0f, 0.0f), fixture->GetBody()->GetTransform()});
        return true;
    }

    // Works in stages: collect proxies in the swept box, keep those the circle touches, sort them
    // by fraction, then build one hit for each collider. The results therefore come out nearest
    // first.
    int RunQuery(bool force, dynamic_array<RaycastHit2D>& results)
    {
        results.clear();
        m_Candidates.clear();
        const b2World* world = GetPhysics2DSolverWorld();
        if (world == nullptr)
            return 0;
        b2Transform startPose;
        startPose.Set(m_Start, 0.0f);
        b2Transform endPose;
        endPose.Set(m_End, 0.0f);
        b2AABB startBox;
        b2AABB endBox;
        // The circle moves in a straight line, so the box around its two end positions covers the
        // whole path. From (0, 0) to (10, 0) with radius 1 it spans (-1, -1) to (11, 1).
        m_Shape.ComputeAABB(&startBox, startPose, 0);
        m_Shape.ComputeAABB(&endBox, endPose, 0);
        b2AABB swept;
        swept.Combine(startBox, endBox);
        world->QueryAABBProxies(this, swept);

        const bool startInColliders = force || QueriesStartInColliders();
        // The circle sweeps from start to end while the other body stands still, its c0 and c
        // being equal. The time of impact is then directly the fraction of the cast. The local
        // centres are zero so that the sweeps can use body origins.
        b2TOIInput input;
        input.proxyA.Set(&m_Shape, 0);
        input.sweepA.localCenter = b2Vec2(0.0f, 0.0f);
        input.sweepA.c0 = m_Start;
        input.sweepA.c = m_End;
        input.sweepA.a0 = 0.0f;
        input.sweepA.a = 0.0f;
        input.sweepA.alpha0 = 0.0f;
        input.tMax = 1.0f;
        // Accepted candidates are packed to the front of the same array. kept never passes the
        // index being read, so nothing unread is overwritten.
        size_t kept = 0;
        for (CastCandidate& candidate : m_Candidates)
        {
            const b2Shape* shape = candidate.fixture->GetShape();
            input.proxyB.Set(shape, candidate.childIndex);
            input.sweepB.localCenter = b2Vec2(0.0f, 0.0f);
            input.sweepB.c0 = candidate.bodyTransform.p;
            input.sweepB.c = candidate.bodyTransform.p;
            input.sweepB.a0 = candidate.bodyTransform.q.GetAngle();
            input.sweepB.a = input.sweepB.a0;
            input.sweepB.alpha0 = 0.0f;
            b2TOIOutput output;
            b2TimeOfImpact(&output, &input);
            bool keep = false;
            // A touch is dropped only if it comes at the very start, start colliders are unwanted
            // and the shapes really overlap there. An overlap found by the solver follows the
            // start switch alone. Other outcomes mean no hit.
            if (output.state == b2TOIOutput::e_touching)
                keep = !(output.t <= kTouchAtStart && !startInColliders &&
                         b2TestOverlap(&m_Shape, 0, shape, candidate.childIndex, startPose, candidate.bodyTransform));
            else if (output.state == b2TOIOutput::e_overlapped)
                keep = startInColliders;
            if (!keep)
                continue;
            candidate.fraction = output.t;
            // The circle's centre at the moment of impact: from (0, 0) to (10, 0) with t 0.3 it is
            // (3, 0), at distance 3.
            candidate.centre = m_Start + output.t * (m_End - m_Start);
            candidate.distance = (candidate.centre - m_Start).Length();
            m_Candidates[kept++] = candidate;
        }
        m_Candidates.resize_uninitialized(kept);
        StableSort(m_Candidates, [](const CastCandidate& a, const CastCandidate& b) { return a.fraction < b.fraction; });

        for (const CastCandidate& candidate : m_Candidates)
        {
            const Collider2D* collider = static_cast<const Collider2D*>(candidate.fixture->GetUserData());
            RaycastHit2D* earlier = FindHitOf(results, collider);
            // Candidates come in rising fraction, so the first child that yields a hit stands for
            // its collider and later ones are passed over before a contact is built.
            if (earlier != nullptr && !(candidate.fraction < earlier->fraction))
                continue;
            RaycastHit2D hit;
            // A candidate without contact points adds nothing, which leaves the collider open to a
            // later child.
            if (!BuildHit(candidate, hit))
                continue;
            if (earlier != nullptr)
                *earlier = hit;
            else
                results.push_back(hit);
        }
        return int(results.size());
    }

private:
    // Finds point and normal by making a short-lived contact between the circle, placed at its
    // centre of impact, and the candidate's child. Returns false, with hit unwritten, if no
    // contact can be made or its manifold is empty.
    bool BuildHit(const CastCandidate& candidate, RaycastHit2D& hit)
    {
        b2Contact* contact = b2Contact::Create(&m_Fixture, 0, candidate.fixture, candidate.childIndex, &m_Allocator);
        if (contact == nullptr)
            return false;
        b2Transform castPose;
        castPose.Set(candidate.centre, 0.0f);
        // Creating a contact may swap the two fixtures to suit their shape types. Poses and radii
        // must follow the actual order, and the normal, which runs from A to B, is turned round
        // when the circle is A.
        const bool castIsA = contact->GetFixtureA() == &m_Fixture;
        const b2Transform& xfA = castIsA ? castPose : candidate.bodyTransform;
        const b2Transform& xfB = castIsA ? candidate.bodyTransform : castPose;
        b2Manifold* manifold = contact->GetManifold();
        contact->Evaluate(manifold, xfA, xfB);
        bool built = false;
        if (manifold->pointCount > 0)
        {
            b2WorldManifold world;
            world.Initialize(manifold, xfA, contact->GetFixtureA()->GetShape()->m_radius, xfB, contact->GetFixtureB()->GetShape()->m_radius);
            // From the hit collider towards the cast shape.
            const b2Vec2 normal = castIsA ? -world.normal : world.normal;
            b2Vec2 point = world.points[0];
            if (manifold->pointCount > 1)
            {
                // Equally deep points give their middle: (1, 0) and (3, 0) give (2, 0). Otherwise
                // the point with the smaller separation, the deeper one, is taken.
                if (std::fabs(world.separations[0] - world.separations[1]) <= kSameSeparation)
                    point = 0.5f * (world.points[0] + world.points[1]);
                else if (world.separations[1] < world.separations[0])
                    point = world.points[1];
            }
            hit.centroid = ToVector(candidate.centre);
            hit.point = ToVector(point);
            hit.normal = ToVector(normal);
            hit.distance = candidate.distance;
            hit.fraction = candidate.fraction;
            hit.collider = static_cast<Collider2D*>(candidate.fixture->GetUserData());
            built = true;
        }
        // The blank fixture has no body to wake.
        manifold->pointCount = 0;
        // The contact's memory came from m_Allocator and must go back to the same allocator.
        b2Contact::Destroy(contact, &m_Allocator);
        return built;
    }

    b2Vec2 m_Start;
    b2Vec2 m_End;
    QueryFilter m_Filter;
    // Null when no body is to be passed over as a whole.
    const b2Body* m_IgnoredBody;
    b2CircleShape m_Shape;
    b2Fixture m_Fixture;
    b2BlockAllocator m_Allocator;
    dynamic_array<CastCandidate> m_Candidates;
};

// The hits arrive sorted, so cutting them to count keeps the nearest. Only the fraction is scaled
// for an infinite cast, as the distance is already in world units. Both callers have turned away a
// count below 1.
int CopyHits(const dynamic_array<RaycastHit2D>& hits, RaycastHit2D* results, int count, bool infinite)
{
    const int copied = std::min(count, int(hits.size()));
    for (int i = 0; i < copied; ++i)
    {
        results[i] = hits[i];
        if (infinite)
            results[i].fraction *= kInfiniteCastLength;
    }
    return copied;
}
}

int Physics2DManager::Raycast(const Vector2f& origin, const Vector2f& direction, int32_t layerMask, const Collider2D* ignored,
                              bool forceStartInColliders, RaycastHit2D* results, int count, float distance, float minDepth, float maxDepth) const
{
    if (count <= 0 || results == nullptr)
        return 0;
    const Vector2f unit = Normalised(direction);
    const bool infinite = distance == INFINITY;
    if (infinite)
        distance = kInfiniteCastLength;
    Vector2f end = origin + unit * distance;
    // A finite distance can be so large that the ray's length overflows. The ray is then cut to
    // 100000 units, but infinite stays false, so fractions remain relative to the shortened ray.
    if (!std::isfinite(Magnitude(end - origin)))
        end = origin + unit * kInfiniteCastLength;
    // All hits are gathered before copying: the world does not offer them by distance, so stopping
    // at count could lose the nearest.
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    Raycast2DQuery query(origin, end, MakeFilter(layerMask, minDepth, maxDepth, ignored), hits);
    query.RunQuery(forceStartInColliders);
    return CopyHits(hits, results, count, infinite);
}

int Physics2DManager::Linecast(const Vector2f& a, const Vector2f& b, int32_t layerMask, const Collider2D* ignored, bool forceStartInColliders,
                               dynamic_array<RaycastHit2D>& results, float minDepth, float maxDepth) const
{
    // The query writes straight into the caller's array, which RunQuery clears first. Fractions
    // run from 0 at a to 1 at b.
    Raycast2DQuery query(a, b, MakeFilter(layerMask, minDepth, maxDepth, ignored), results);
    return query.RunQuery(forceStartInColliders);
}

// Casts the ray's flat projection to find candidates, then checks each at the depth where the ray
// crosses its plane. From (0, 0, -10) along +z with distance 20, a collider at z 0 is met at t 10.
// Its distance and fraction are both reported as 0.5, or as 10 for an infinite ray.
int Physics2DManager::GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, int32_t layerMask, const Collider2D* ignored,
                                            dynamic_array<RaycastHit2D>& results, float distance) const
{
    results.clear();
    const float length3 = Magnitude(direction);
    const Vector3f d = length3 > 0.0f ? direction / length3 : Vector3f(0.0f, 0.0f, 0.0f);
    const bool infinite = distance == INFINITY;
    const float length = infinite ? kInfiniteCastLength : distance;
    const float zEnd = origin.z + d.z * length;
    // A ray that stays at one depth crosses no collider's plane, so it has no answer.
    if (!(std::fabs(origin.z - zEnd) > kParallel))
        return 0;
    dynamic_array<RaycastHit2D> candidates(kMemTempAlloc);
    // Start colliders are forced because a ray straight along z has a projection without length,
    // which only the overlap at its start can answer. The two depths limit candidates to those the
    // ray passes.
    if (Linecast(Vector2f(origin.x, origin.y), Vector2f(origin.x + d.x * length, origin.y + d.y * length), layerMask, ignored, true, candidates, origin.z,
                 zEnd) == 0)
        return 0;
    const bool forward = zEnd > origin.z;
    // Sorts in the direction of travel. Colliders at the same depth keep the order of the flat
    // cast.
    StableSort(candidates, [forward](const RaycastHit2D& a, const RaycastHit2D& b) {
        return forward ? DepthOf(*a.collider) < DepthOf(*b.collider) : DepthOf(*b.collider) < DepthOf(*a.collider);
    });
    // The sign makes along equal to |d.z|, so t is positive ahead of the origin either way. From z
    // 10 with d.z -1, a collider at z 4 gives -1 * (4 - 10) / 1 = 6.
    const float side = origin.z < zEnd ? 1.0f : -1.0f;
    for (const RaycastHit2D& candidate : candidates)
    {
        const float along = side * d.z;
        // A long ray can pass the earlier depth test with a slope too small to divide by: d.z of
        // 1e-9 over 100000 units still changes the depth by 1e-4.
        if (!(std::fabs(along) > kParallel))
            continue;
        const float t = side * (DepthOf(*candidate.collider) - origin.z) / along;
        // A collider at the origin's own depth gives t 0 and is not met.
        if (!(t > 0.0f))
            continue;
        const Vector2f p(origin.x + d.x * t, origin.y + d.y * t);
        // The flat cast shows just that the projection meets the collider somewhere; the ray must
        // be inside it at this depth.
        if (!candidate.collider->OverlapPoint(p))
            continue;
        // Normal and centroid stay those of the flat cast; point, distance and fraction are
        // replaced.
        RaycastHit2D hit = candidate;
        hit.point = p;
        hit.distance = infinite ? t : t / distance;
        hit.fraction = hit.distance;
        results.push_back(hit);
    }
    return int(results.size());
}

int Physics2DManager::GetRayIntersection(const Vector3f& origin, const Vector3f& direction, int32_t layerMask, const Collider2D* ignored,
                                         RaycastHit2D* results, int count, float distance) const
{
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    GetRayIntersectionAll(origin, direction, layerMask, ignored, hits, distance);
    const int copied = std::min(count, int(hits.size()));
    for (int i = 0; i < copied; ++i)
        results[i] = hits[i];
    // A negative count copies nothing and is returned as 0.
    return copied < 0 ? 0 : copied;
}

int Physics2DManager::CircleCast(const Vector2f& origin, const Vector2f& direction, int32_t layerMask, const Collider2D* ignored, int flags,
                                 RaycastHit2D* results, int count, float radius, float distance, float minDepth, float maxDepth) const
{
    // Written so that a radius that is not a number is refused along with the tiny ones.
    if (!(radius > kMinimumCastRadius) || count <= 0 || results == nullptr)
        return 0;
    const Vector2f unit = Normalised(direction);
    const bool infinite = distance == INFINITY;
    if (infinite)
        distance = kInfiniteCastLength;
    const Vector2f end = origin + unit * distance;
    if (!std::isfinite(end.x) || !std::isfinite(end.y) || !std::isfinite(origin.x) || !std::isfinite(origin.y))
        return 0;
    const b2Body* ignoredBody = nullptr;
    // A collider without fixtures has no body to read, so the ground body is passed over instead.
    if ((flags & 0x1) != 0 && ignored != nullptr)
        ignoredBody = ignored->GetFixtures().empty() ? GetPhysics2DGroundBody() : ignored->GetFixtures()[0]->GetBody();
    CircleCast2DQuery query(ToB2(origin), ToB2(end), radius, MakeFilter(layerMask, minDepth, maxDepth, ignored), ignoredBody);
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // Nothing is forced here: whether a collider around the start counts is left to the settings.
    query.RunQuery(false, hits);
    return CopyHits(hits, results, count, infinite);
}

int Physics2DManager::OverlapPoint(const Vector2f& point, int32_t layerMask, const Collider2D* ignored, dynamic_array<Collider2D*>& results,
                                   float minDepth, float maxDepth) const
{
    return RunOverlapPoint(point, MakeFilter(layerMask, minDepth, maxDepth, ignored), results);
}

// --- the module's operations for the cameras, the scripting host and particles ---

bool Physics2DManager::GetRayIntersection(const Ray& ray, int32_t layerMask, RaycastHit2D& hit, float distance)
{
    // With room for one hit the count is 0 or 1. On 0, hit is left as the caller had it.
    return GetRayIntersection(ray.origin, ray.direction, layerMask, nullptr, &hit, 1, distance) == 1;
}

// A collider attached to a rigid body answers with the body's GameObject, and with its own when it
// has no body.
GameObject* Physics2DManager::GetHitGameObject(const RaycastHit2D& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    if (Rigidbody2D* body = hit.collider->GetAttachedRigidbody(false))
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

// Casts each particle's move as a circle and appends a record for its nearest hit. The array is
// not cleared, so records can build up over several calls.
void Physics2DManager::ParticleCollisionCast(const ParticleCastBlock2D* blocks, int32_t blockCount, int32_t particleCount,
                                             dynamic_array<ParticleCollision2D>& collisions, int32_t layerMask)
{
    for (int32_t b = 0; b < blockCount; ++b)
    {
        const ParticleCastBlock2D& block = blocks[b];
        for (int lane = 0; lane < 4; ++lane)
        {
            // Blocks have four lanes; one whose index is not below particleCount holds no particle
            // to test.
            if (!(block.index[lane] < particleCount))
                continue;
            const Vector2f first(block.firstX[lane], block.firstY[lane]);
            const Vector2f d(block.secondX[lane] - first.x, block.secondY[lane] - first.y);
            const float length = Magnitude(d);
            // A move shorter than about 0.003 has no usable direction. The circle then stays at
            // its first position, and just a contact there can be reported.
            const Vector2f direction = SqrMagnitude(d) > 0.00001f ? d / length : Vector2f(0.0f, 0.0f);
            RaycastHit2D hit;
            if (CircleCast(first, direction, layerMask, nullptr, 0, &hit, 1, block.radius[lane], length, -INFINITY, INFINITY) != 1)
                continue;
            ParticleCollision2D record;
            record.particleIndex = block.index[lane];
            record.position = Vector3f(first.x, first.y, block.firstZ[lane]);
            record.direction = Vector3f(direction.x, direction.y, 0.0f);
            record.normal = Vector3f(hit.normal.x, hit.normal.y, 0.0f);
            // The circle's centre at impact, moved slightly along the normal away from the
            // surface. The cast is flat, so z stays that of the first position.
            record.hitPosition = Vector3f(hit.centroid.x + hit.normal.x * 0.000001f, hit.centroid.y + hit.normal.y * 0.000001f, block.firstZ[lane]);
            record.colliderInstanceID = hit.collider->GetInstanceID();
            const Rigidbody2D* body = hit.collider->GetAttachedRigidbody(false);
            // Without a rigid body the collider's ID is used for both fields.
            record.bodyInstanceID = body != nullptr ? body->GetInstanceID() : record.colliderInstanceID;
            collisions.push_back(record);
        }
    }
}

// Accepts IDs of GameObjects or components and appends at most one collider for each. IDs that
// lead to none are skipped, so positions in the output need not match the input. Repeated IDs
// append repeatedly.
int32_t Physics2DManager::GetColliders(const int32_t* instanceIDs, int32_t count, dynamic_array<Collider2D*>& colliders)
{
    int32_t appended = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Object* object = FindObjectByInstanceID(instanceIDs[i]);
        GameObject* gameObject = nullptr;
        if (object != nullptr && object->Is<GameObject>())
            gameObject = static_cast<GameObject*>(object);
        else if (object != nullptr && object->Is<Norva::Component>())
            gameObject = static_cast<Norva::Component*>(object)->GetGameObjectPtr();
        Collider2D* collider = gameObject != nullptr ? gameObject->QueryComponent<Collider2D>() : nullptr;
        if (collider == nullptr)
            continue;
        colliders.push_back(collider);
        ++appended;
    }
    return appended;
}

namespace
{
// Whether a circle swept from first to second touches one child of a
// fixture's shape: at its start, or anywhere along the way. Everything it
// uses lives on its own stack, so the particle jobs may run it side by side.
bool SweptCircleTouches(const b2Fixture& fixture, int32_t child, const b2Vec2& first, const b2Vec2& second, float radius)
{
    b2CircleShape circle;
    circle.m_p = b2Vec2(0.0f, 0.0f);
    circle.m_radius = radius;
    const b2Transform& pose = fixture.GetBody()->GetTransform();
    b2Transform start;
    start.Set(first, 0.0f);
    // An overlap at the start settles the answer before the costlier time of impact.
    if (b2TestOverlap(&circle, 0, fixture.GetShape(), child, start, pose))
        return true;
    b2TOIInput input;
    input.proxyA.Set(&circle, 0);
    input.sweepA.localCenter = b2Vec2(0.0f, 0.0f);
    input.sweepA.c0 = first;
    input.sweepA.c = second;
    input.sweepA.a0 = input.sweepA.a = 0.0f;
    input.sweepA.alpha0 = 0.0f;
    input.proxyB.Set(fixture.GetShape(), child);
    input.sweepB.localCenter = b2Vec2(0.0f, 0.0f);
    input.sweepB.c0 = input.sweepB.c = pose.p;
    input.sweepB.a0 = input.sweepB.a = pose.q.GetAngle();
    input.sweepB.alpha0 = 0.0f;
    input.tMax = 1.0f;
    b2TOIOutput output;
    b2TimeOfImpact(&output, &input);
    // Overlap counts as a touch here whatever the settings say; separation or a failed search does
    // not.
    return output.state == b2TOIOutput::e_touching || output.state == b2TOIOutput::e_overlapped;
}
} // namespace

// Sets the inside flag of each lane whose particle is in, or passes through, one of the given
// colliders. No layer, depth or trigger filter applies: the caller's list alone decides. Flags are
// set but never cleared here.
void Physics2DManager::ParticleTriggerTest(ParticleTriggerBlock2D* blocks, int32_t blockCount, Collider2D* const* colliders, int32_t colliderCount)
{
    for (int32_t b = 0; b < blockCount; ++b)
    {
        ParticleTriggerBlock2D& block = blocks[b];
        for (int lane = 0; lane < 4; ++lane)
        {
            const b2Vec2 first(block.firstX[lane], block.firstY[lane]);
            b2RayCastInput segment;
            segment.p1 = first;
            segment.p2 = b2Vec2(block.secondX[lane], block.secondY[lane]);
            segment.maxFraction = 1.0f;
            // A point that is not a number would pass the shapes' point tests.
            if (!std::isfinite(first.x) || !std::isfinite(first.y))
                continue;
            const float radius = block.radius[lane];
            // A particle with a usable radius is swept as a circle. With a tiny or non-finite
            // radius it falls back to a point test and a ray.
            const bool swept = radius > kMinimumCastRadius && std::isfinite(radius) && std::isfinite(segment.p2.x) && std::isfinite(segment.p2.y);
            // A lane already marked on entry is not tested, and one match ends the search for its
            // lane.
            for (int32_t c = 0; c < colliderCount && block.inside[lane] == 0; ++c)
            {
                if (colliders[c] == nullptr)
                    continue;
                for (const b2Fixture* fixture : colliders[c]->GetFixtures())
                {
                    // The point test is needed beside the ray, since a solver ray that starts
                    // inside a solid shape reports no hit.
                    bool inside = !swept && fixture->TestPoint(first);
                    for (int32_t child = 0; !inside && child < fixture->GetShape()->GetChildCount(); ++child)
                    {
                        if (swept)
                        {
                            inside = SweptCircleTouches(*fixture, child, first, segment.p2, radius);
                            continue;
                        }
                        b2RayCastOutput output;
                        inside = fixture->RayCast(&output, segment, child);
                    }
                    if (inside)
                    {
                        block.inside[lane] = 1;
                        // Leaves the fixture loop; the flag just set then ends the collider loop
                        // through its condition.
                        break;
                    }
                }
            }
        }
    }
}
