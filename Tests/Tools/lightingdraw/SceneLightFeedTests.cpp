// The test light feed hands its lights over only while it feeds: a
// directional light sits in the scene light list, point and spot lights
// behind one light-culling handler, and stopping or destroying the feed
// leaves neither a light in the list nor a handler behind.
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Tests/Tools/common/SceneLightFeed.h"

namespace
{
bool Listed(const SharedLightData* light)
{
    const dynamic_array<SharedLightData*>* list = GetLightList();
    return list != nullptr && std::find(list->begin(), list->end(), light) != list->end();
}

uint32_t Handlers()
{
    return GetGlobalCallbacks().setupLights.GetCount();
}
} // namespace

TEST(SceneLightFeed, FeedsItsLightsOnlyWhileStarted)
{
    const bool hadList = GetLightList() != nullptr;
    const uint32_t handlers = Handlers();
    auto feed = std::make_unique<SceneLightFeed>();
    SharedLightData* sun = feed->Add(kLightDirectional);
    SharedLightData* lamp = feed->Add(kLightPoint);
    EXPECT_FALSE(Listed(sun));
    EXPECT_EQ(Handlers(), handlers);

    ASSERT_TRUE(feed->Start());
    ASSERT_TRUE(feed->Start());
    EXPECT_TRUE(feed->IsFeeding());
    EXPECT_TRUE(Listed(sun));
    EXPECT_FALSE(Listed(lamp));
    EXPECT_EQ(std::count(GetLightList()->begin(), GetLightList()->end(), sun), 1);
    EXPECT_EQ(Handlers(), handlers + 1);

    feed->Stop();
    EXPECT_FALSE(feed->IsFeeding());
    EXPECT_FALSE(Listed(sun));
    EXPECT_EQ(Handlers(), handlers);
    EXPECT_EQ(GetLightList() != nullptr, hadList);

    // Started again and destroyed while feeding: all taken back.
    ASSERT_TRUE(feed->Start());
    EXPECT_TRUE(Listed(sun));
    feed.reset();
    EXPECT_EQ(Handlers(), handlers);
    EXPECT_EQ(GetLightList() != nullptr, hadList);
}

// A feed of directional lights alone needs no handler; one of local lights
// alone puts nothing in the list.
TEST(SceneLightFeed, RegistersAHandlerOnlyForLocalLights)
{
    const uint32_t handlers = Handlers();
    struct Case
    {
        int32_t type;
        uint32_t handlersWhileFeeding;
        bool listed;
    };
    for (const Case& c : {Case{kLightDirectional, 0, true}, Case{kLightSpot, 1, false}, Case{kLightPoint, 1, false}})
    {
        SceneLightFeed feed;
        SharedLightData* light = feed.Add(c.type);
        ASSERT_TRUE(feed.Start());
        EXPECT_EQ(Handlers(), handlers + c.handlersWhileFeeding) << c.type;
        EXPECT_EQ(Listed(light), c.listed) << c.type;
    }
    EXPECT_EQ(Handlers(), handlers);
}
