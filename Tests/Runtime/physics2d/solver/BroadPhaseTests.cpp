#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/physics2d/solver/b2BroadPhase.h"
#include "Tests/Runtime/physics2d/solver/SolverTestSupport.h"

namespace
{
b2AABB Box(float x0, float y0, float x1, float y1)
{
    b2AABB aabb;
    aabb.lowerBound.Set(x0, y0);
    aabb.upperBound.Set(x1, y1);
    return aabb;
}

void* Tag(intptr_t value)
{
    return reinterpret_cast<void*>(value);
}

// A repeatable stream of fractions in [0, 1).
struct Fractions
{
    float operator()()
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f;
    }
    uint32_t seed;
};

struct QueryCollector
{
    bool QueryCallback(int32_t proxyId)
    {
        ids.push_back(proxyId);
        return static_cast<int32_t>(ids.size()) < stopAfter;
    }

    std::vector<int32_t> ids;
    int32_t stopAfter = 1 << 30;
};

TEST(DynamicTree, The17thNodeDoublesThePoolKeepingEveryNode)
{
    RecordingPhysicsLabel label;
    {
        b2DynamicTree tree;
        EXPECT_EQ(tree.GetNodeCapacity(), 16);
        std::vector<int32_t> ids;
        // n leaves take 2n − 1 nodes: 8 leaves fill 15 of the 16.
        for (int32_t i = 0; i < 8; ++i)
            ids.push_back(tree.CreateProxy(Box(3.0f * i, 0, 3.0f * i + 1, 1), Tag(i + 1)));
        EXPECT_EQ(tree.GetNodeCount(), 15);
        EXPECT_EQ(tree.GetNodeCapacity(), 16);

        ids.push_back(tree.CreateProxy(Box(30, 0, 31, 1), Tag(9)));
        EXPECT_EQ(tree.GetNodeCount(), 17);
        EXPECT_EQ(tree.GetNodeCapacity(), 32);
        EXPECT_TRUE(tree.Validate());
        for (int32_t i = 0; i < 9; ++i)
        {
            EXPECT_EQ(tree.GetUserData(ids[i]), Tag(i + 1));
            EXPECT_FLOAT_EQ(tree.GetFatAABB(ids[i]).lowerBound.x, i < 8 ? 3.0f * i - 0.1f : 29.9f);
        }
    }
    EXPECT_EQ(label.LiveCount(), 0u);
}

TEST(DynamicTree, FatBoxesHaveTheMarginAndStretchAheadOfTheMotion)
{
    b2DynamicTree tree;
    const int32_t id = tree.CreateProxy(Box(0, 0, 1, 1), nullptr);
    const b2AABB fat = tree.GetFatAABB(id);
    EXPECT_FLOAT_EQ(fat.lowerBound.x, -0.1f);
    EXPECT_FLOAT_EQ(fat.lowerBound.y, -0.1f);
    EXPECT_FLOAT_EQ(fat.upperBound.x, 1.1f);
    EXPECT_FLOAT_EQ(fat.upperBound.y, 1.1f);

    // Still inside the fat box: nothing moves.
    EXPECT_FALSE(tree.MoveProxy(id, Box(0.05f, -0.05f, 1.05f, 0.95f), b2Vec2(0.05f, -0.05f)));
    EXPECT_EQ(tree.GetFatAABB(id).upperBound, fat.upperBound);

    EXPECT_TRUE(tree.MoveProxy(id, Box(3, 0, 4, 1), b2Vec2(3, 0)));
    b2AABB moved = tree.GetFatAABB(id);
    EXPECT_FLOAT_EQ(moved.lowerBound.x, 3.0f - 0.1f);
    EXPECT_FLOAT_EQ(moved.upperBound.x, 4.0f + 0.1f + 6.0f);
    EXPECT_FLOAT_EQ(moved.lowerBound.y, -0.1f);
    EXPECT_FLOAT_EQ(moved.upperBound.y, 1.1f);

    EXPECT_TRUE(tree.MoveProxy(id, Box(3, -20, 4, -19), b2Vec2(0, -20)));
    moved = tree.GetFatAABB(id);
    EXPECT_FLOAT_EQ(moved.lowerBound.y, -20.0f - 0.1f - 40.0f);
    EXPECT_FLOAT_EQ(moved.upperBound.y, -19.0f + 0.1f);
    EXPECT_TRUE(tree.Validate());
}

TEST(DynamicTree, QueryReportsTouchingBoxesAndStopsWhenAsked)
{
    b2DynamicTree tree;
    const int32_t a = tree.CreateProxy(Box(0, 0, 1, 1), nullptr);
    const int32_t b = tree.CreateProxy(Box(5, 0, 6, 1), nullptr);
    tree.CreateProxy(Box(50, 50, 51, 51), nullptr);

    QueryCollector touching;
    // Touches a's fat box (upper x 1.1) and b's (lower x 4.9) without entering either.
    tree.Query(&touching, Box(1.1f, 0, 4.9f, 1));
    std::sort(touching.ids.begin(), touching.ids.end());
    EXPECT_EQ(touching.ids, (std::vector<int32_t>{a, b}));

    QueryCollector first;
    first.stopAfter = 1;
    tree.Query(&first, Box(-10, -10, 10, 10));
    EXPECT_EQ(first.ids.size(), 1u);
}

// Boxes of 1 × 1 along the x axis at x = 2, 4 and 6, crossed by a ray from
// the origin to x = 10.
struct RayRecorder
{
    float RayCastCallback(const b2RayCastInput& input, int32_t proxyId)
    {
        calls.push_back({proxyId, input.maxFraction});
        if (answer == Answer::Entry)
            return (tree->GetFatAABB(proxyId).lowerBound.x - 0.0f) / 10.0f;
        return answer == Answer::Stop ? 0.0f : -1.0f;
    }

    enum class Answer
    {
        Stop,
        Ignore,
        Entry
    };
    const b2DynamicTree* tree = nullptr;
    Answer answer = Answer::Ignore;
    std::vector<std::pair<int32_t, float>> calls;
};

TEST(DynamicTree, RayCastCallbackStopsClipsOrLeavesTheRay)
{
    b2DynamicTree tree;
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < 3; ++i)
        ids.push_back(tree.CreateProxy(Box(2.0f + 2.0f * i, -0.5f, 3.0f + 2.0f * i, 0.5f), nullptr));
    tree.CreateProxy(Box(4, 5, 5, 6), nullptr);

    b2RayCastInput input;
    input.p1.Set(0, 0);
    input.p2.Set(10, 0);
    input.maxFraction = 1.0f;

    RayRecorder stop;
    stop.answer = RayRecorder::Answer::Stop;
    tree.RayCast(&stop, input);
    EXPECT_EQ(stop.calls.size(), 1u);

    RayRecorder ignore;
    ignore.answer = RayRecorder::Answer::Ignore;
    tree.RayCast(&ignore, input);
    ASSERT_EQ(ignore.calls.size(), 3u);
    for (const auto& call : ignore.calls)
        EXPECT_EQ(call.second, 1.0f);

    RayRecorder clip;
    clip.answer = RayRecorder::Answer::Entry;
    clip.tree = &tree;
    tree.RayCast(&clip, input);
    float maxFraction = 1.0f;
    bool nearestSeen = false;
    for (const auto& call : clip.calls)
    {
        // Each call sees the ray as the answers before it left it, and only
        // boxes that start within it are offered.
        EXPECT_EQ(call.second, maxFraction);
        const float entry = tree.GetFatAABB(call.first).lowerBound.x / 10.0f;
        EXPECT_LE(entry, maxFraction);
        maxFraction = std::min(maxFraction, entry);
        nearestSeen = nearestSeen || call.first == ids[0];
    }
    EXPECT_TRUE(nearestSeen);
}

TEST(DynamicTree, StaysConsistentThroughManyInsertionsMovesAndRemovals)
{
    b2DynamicTree tree;
    std::vector<int32_t> live;
    Fractions next{12345};
    for (int32_t step = 0; step < 400; ++step)
    {
        const float x = 40.0f * next();
        const float y = 40.0f * next();
        const float choice = next();
        if (live.empty() || choice < 0.45f)
        {
            live.push_back(tree.CreateProxy(Box(x, y, x + 1, y + 1), nullptr));
        }
        else if (choice < 0.8f)
        {
            const int32_t id = live[static_cast<size_t>(next() * live.size()) % live.size()];
            tree.MoveProxy(id, Box(x, y, x + 1, y + 1), b2Vec2(next() - 0.5f, next() - 0.5f));
        }
        else
        {
            const size_t index = static_cast<size_t>(next() * live.size()) % live.size();
            tree.DestroyProxy(live[index]);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(index));
        }
        ASSERT_TRUE(tree.Validate()) << "step " << step;
    }

    QueryCollector all;
    tree.Query(&all, Box(-100, -100, 100, 100));
    std::sort(all.ids.begin(), all.ids.end());
    std::sort(live.begin(), live.end());
    EXPECT_EQ(all.ids, live);
}

struct ProxyQueryCollector
{
    void QueryPairCallback(int32_t queryId, int32_t proxyId) { found[queryId].push_back(proxyId); }
    bool StartsQuery() const { return true; }
    std::map<int32_t, std::vector<int32_t>> found;
};

TEST(DynamicTree, QueriesSideBySideReportWhatEachQueryAloneReports)
{
    b2DynamicTree tree;
    std::vector<int32_t> ids;
    Fractions next{777};
    for (int32_t i = 0; i < 300; ++i)
    {
        const float x = 30.0f * next(), y = 30.0f * next(), size = 0.2f + 3.0f * next();
        ids.push_back(tree.CreateProxy(Box(x, y, x + size, y + size), nullptr));
    }
    // Far from every other: its query meets only itself.
    ids.push_back(tree.CreateProxy(Box(500, 500, 501, 501), nullptr));

    // Every fifth id and an odd count, with removed entries between them.
    std::vector<int32_t> queried;
    for (size_t i = 0; i + 1 < ids.size(); i += 5)
    {
        queried.push_back(ids[i]);
        if (i % 15 == 0)
            queried.push_back(b2_nullNode);
    }
    queried.push_back(ids.back());

    ProxyQueryCollector together;
    tree.QueryProxies(&together, queried.data(), static_cast<int32_t>(queried.size()));
    size_t queries = 0;
    for (const int32_t id : queried)
    {
        if (id == b2_nullNode)
            continue;
        ++queries;
        QueryCollector alone;
        tree.Query(&alone, tree.GetFatAABB(id));
        EXPECT_EQ(together.found[id], alone.ids) << "proxy " << id;
    }
    EXPECT_EQ(together.found.size(), queries);
    EXPECT_EQ(together.found[ids.back()], std::vector<int32_t>{ids.back()});
}

TEST(DynamicTree, ANonFiniteBoxNeverStopsTheOthersBeingFound)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    b2DynamicTree tree;
    const int32_t a = tree.CreateProxy(Box(0, 0, 1, 1), nullptr);
    tree.CreateProxy(Box(nan, 0, 1, nan), nullptr);
    const int32_t b = tree.CreateProxy(Box(3, 0, 4, 1), nullptr);
    const int32_t bad = tree.CreateProxy(Box(-inf, -inf, inf, inf), nullptr);
    EXPECT_TRUE(tree.MoveProxy(bad, Box(nan, nan, nan, nan), b2Vec2(nan, inf)));

    QueryCollector found;
    tree.Query(&found, Box(-1, -1, 5, 2));
    EXPECT_NE(std::find(found.ids.begin(), found.ids.end(), a), found.ids.end());
    EXPECT_NE(std::find(found.ids.begin(), found.ids.end(), b), found.ids.end());

    RayRecorder ray;
    b2RayCastInput input;
    input.p1.Set(-1, 0.5f);
    input.p2.Set(nan, 0.5f);
    tree.RayCast(&ray, input);
    input.p2 = input.p1;
    tree.RayCast(&ray, input);
    EXPECT_LE(ray.calls.size(), 8u);
}

struct PairCollector
{
    void AddPair(void* a, void* b)
    {
        pairs.emplace_back(reinterpret_cast<intptr_t>(a), reinterpret_cast<intptr_t>(b));
    }
    bool HasRoomForContacts() const { return true; }
    std::vector<std::pair<intptr_t, intptr_t>> pairs;
};

// One pair discovery with a step's whole budget.
template<typename T>
bool UpdatePairs(b2BroadPhase& broadPhase, T* callback)
{
    size_t budget = b2_pairBudget;
    return broadPhase.UpdatePairs(callback, budget);
}

TEST(BroadPhase, PairsComeOnceSortedAndNeverWithThemselves)
{
    b2BroadPhase broadPhase;
    const int32_t a = broadPhase.CreateProxy(Box(0, 0, 1, 1), Tag(1));
    const int32_t b = broadPhase.CreateProxy(Box(0.5f, 0.5f, 1.5f, 1.5f), Tag(2));
    broadPhase.CreateProxy(Box(10, 10, 11, 11), Tag(3));
    EXPECT_EQ(broadPhase.GetProxyCount(), 3);

    // a and b both moved (created): their pair is found twice and reported once.
    PairCollector first;
    UpdatePairs(broadPhase, &first);
    ASSERT_EQ(first.pairs.size(), 1u);
    EXPECT_EQ(first.pairs[0], std::make_pair(intptr_t(1), intptr_t(2)));
    EXPECT_EQ(broadPhase.GetMoveCount(), 0u);

    PairCollector none;
    UpdatePairs(broadPhase, &none);
    EXPECT_TRUE(none.pairs.empty());

    // A move inside the fat box is not buffered.
    broadPhase.MoveProxy(a, Box(0.05f, 0, 1.05f, 1), b2Vec2(0.05f, 0));
    EXPECT_EQ(broadPhase.GetMoveCount(), 0u);

    broadPhase.TouchProxy(b);
    PairCollector touched;
    UpdatePairs(broadPhase, &touched);
    EXPECT_EQ(touched.pairs.size(), 1u);

    // A destroyed proxy still in the move buffer is skipped.
    broadPhase.MoveProxy(a, Box(20, 20, 21, 21), b2Vec2(20, 20));
    EXPECT_EQ(broadPhase.GetMoveCount(), 1u);
    broadPhase.DestroyProxy(a);
    PairCollector destroyed;
    UpdatePairs(broadPhase, &destroyed);
    EXPECT_TRUE(destroyed.pairs.empty());
    EXPECT_EQ(broadPhase.GetProxyCount(), 2);
}

TEST(BroadPhase, ManyOverlappingProxiesGrowTheBuffersAndStayUnique)
{
    b2BroadPhase broadPhase;
    const int32_t count = 40;
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < count; ++i)
        ids.push_back(broadPhase.CreateProxy(Box(0.01f * i, 0, 1 + 0.01f * i, 1), Tag(i)));

    PairCollector collector;
    UpdatePairs(broadPhase, &collector);
    EXPECT_EQ(collector.pairs.size(), static_cast<size_t>(count * (count - 1) / 2));
    std::set<std::pair<intptr_t, intptr_t>> unique(collector.pairs.begin(), collector.pairs.end());
    EXPECT_EQ(unique.size(), collector.pairs.size());
    EXPECT_TRUE(std::is_sorted(collector.pairs.begin(), collector.pairs.end()));
    for (const auto& pair : collector.pairs)
        EXPECT_LT(pair.first, pair.second);
    EXPECT_TRUE(broadPhase.TestOverlap(ids[0], ids[count - 1]));
}
}

namespace
{
// Every overlapping pair of the given proxies that involves a moved one, as
// (lower id, higher id), sorted: what the broad phase must report, found the
// slow way.
std::vector<std::pair<int32_t, int32_t>> OverlapsTheSlowWay(const b2BroadPhase& broadPhase, const std::vector<int32_t>& ids,
                                                            const std::set<int32_t>& moved)
{
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        for (size_t j = i + 1; j < ids.size(); ++j)
        {
            if ((moved.count(ids[i]) != 0 || moved.count(ids[j]) != 0) && broadPhase.TestOverlap(ids[i], ids[j]))
                expected.emplace_back(std::min(ids[i], ids[j]), std::max(ids[i], ids[j]));
        }
    }
    std::sort(expected.begin(), expected.end());
    return expected;
}
} // namespace

// Hundreds of proxies: ids past one byte and more pairs than a small sort
// handles, first all new, then with every third one moved.
TEST(BroadPhase, ManyPairsMatchEveryOverlapInIdOrder)
{
    b2BroadPhase broadPhase;
    const int32_t side = 20;
    std::vector<int32_t> ids;
    for (int32_t y = 0; y < side; ++y)
    {
        for (int32_t x = 0; x < side; ++x)
        {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            ids.push_back(broadPhase.CreateProxy(Box(fx, fy, fx + 0.95f, fy + 0.95f), Tag(static_cast<intptr_t>(ids.size()))));
        }
    }
    const auto reported = [&](const PairCollector& collector) {
        std::vector<std::pair<int32_t, int32_t>> pairs;
        for (const auto& pair : collector.pairs)
            pairs.emplace_back(ids[static_cast<size_t>(pair.first)], ids[static_cast<size_t>(pair.second)]);
        return pairs;
    };

    PairCollector first;
    UpdatePairs(broadPhase, &first);
    const std::vector<std::pair<int32_t, int32_t>> all = OverlapsTheSlowWay(broadPhase, ids, std::set<int32_t>(ids.begin(), ids.end()));
    ASSERT_GT(all.size(), 1000u);
    EXPECT_GT(all.back().second, 255);
    EXPECT_EQ(reported(first), all);

    std::set<int32_t> moved;
    for (size_t i = 0; i < ids.size(); i += 3)
    {
        const float fx = static_cast<float>(i % side) + 0.3f, fy = static_cast<float>(i / side) + 0.3f;
        broadPhase.MoveProxy(ids[i], Box(fx, fy, fx + 0.95f, fy + 0.95f), b2Vec2(0.3f, 0.3f));
        moved.insert(ids[i]);
    }
    EXPECT_EQ(broadPhase.GetMoveCount(), moved.size());
    PairCollector second;
    UpdatePairs(broadPhase, &second);
    EXPECT_EQ(reported(second), OverlapsTheSlowWay(broadPhase, ids, moved));
}

namespace
{
// Takes pairs until it holds limit of them, as a world whose contacts fill up.
struct BoundedPairCollector
{
    void AddPair(void* a, void* b)
    {
        pairs.emplace(reinterpret_cast<intptr_t>(a), reinterpret_cast<intptr_t>(b));
        ++calls;
    }
    bool HasRoomForContacts() const { return calls < limit; }
    size_t limit = SIZE_MAX;
    size_t calls = 0;
    std::set<std::pair<intptr_t, intptr_t>> pairs;
};
} // namespace

// A pile of proxies at one point pairs every two, more than one step's
// budget examines: each call examines about the budget, whatever becomes of
// the pairs (kept, of one group, of two static groups), and the moved
// proxies left are queried by the calls after, until every pair was
// reported. A callback that takes no more stops the collection where it is
// and keeps the proxies not yet queried for later.
TEST(BroadPhase, APilePastThePairBudgetIsPairedOverLaterCalls)
{
    const intptr_t count = 1100;
    static_assert(size_t(1100) * 1100 > 2 * b2_pairBudget, "the pile takes more than two calls' budgets");
    // Each row: the pile's pair groups (by proxy index), and the pairs it
    // reports (the half on one body pairs only with the static half).
    const size_t all = size_t(count * (count - 1) / 2);
    const struct
    {
        const char* name;
        uintptr_t (*group)(intptr_t);
        size_t pairs;
    } cases[] = {
        {"no groups", [](intptr_t) { return uintptr_t(0); }, all},
        {"bodies of their own", [](intptr_t i) { return uintptr_t(16 + 16 * i); }, all},
        {"one body", [](intptr_t) { return uintptr_t(16); }, 0},
        {"static bodies", [](intptr_t i) { return uintptr_t(16 + 16 * i) | 1u; }, 0},
        {"one body and static ones", [](intptr_t i) { return i % 2 == 0 ? uintptr_t(16) : (uintptr_t(32 + 16 * i) | 1u); }, size_t(count / 2) * size_t(count / 2)},
    };
    for (const auto& c : cases)
    {
        b2BroadPhase broadPhase;
        std::vector<int32_t> ids;
        for (intptr_t i = 0; i < count; ++i)
            ids.push_back(broadPhase.CreateProxy(Box(0, 0, 1, 1), Tag(i), c.group(i)));

        BoundedPairCollector collector;
        int calls = 0;
        for (bool left = true; left; ++calls)
        {
            ASSERT_LT(calls, 10) << c.name;
            size_t budget = b2_pairBudget;
            left = broadPhase.UpdatePairs(&collector, budget);
            // A call stops starting queries at the budget: what it examines
            // past it is what the queries under way meet, a few piles' worth.
            EXPECT_LE(broadPhase.GetPairsExamined(), b2_pairBudget + 4 * size_t(count)) << c.name;
            if (left)
            {
                EXPECT_EQ(0u, budget) << c.name;
                EXPECT_GT(broadPhase.GetMoveCount(), 0u) << c.name;
            }
        }
        EXPECT_GE(calls, 3) << c.name;
        EXPECT_EQ(0u, broadPhase.GetMoveCount()) << c.name;
        EXPECT_EQ(c.pairs, collector.pairs.size()) << c.name;
        for (const auto& pair : collector.pairs)
            EXPECT_LT(pair.first, pair.second);
    }

    // Contacts full: the queries stop, and the proxies not queried wait.
    b2BroadPhase broadPhase;
    for (intptr_t i = 0; i < count; ++i)
        broadPhase.CreateProxy(Box(0, 0, 1, 1), Tag(i));
    BoundedPairCollector full;
    full.limit = 5000;
    UpdatePairs(broadPhase, &full);
    EXPECT_EQ(5000u, full.pairs.size());
    const size_t waiting = broadPhase.GetMoveCount();
    EXPECT_GT(waiting, 0u);
    UpdatePairs(broadPhase, &full);
    EXPECT_EQ(waiting, broadPhase.GetMoveCount());
    EXPECT_EQ(0u, broadPhase.GetPairsExamined());
    broadPhase.DropMoves();
    EXPECT_EQ(0u, broadPhase.GetMoveCount());
}
