// Render-plugin delegates: only the methods a delegate answers to reach it,
// the array delegate fans out in order, and lifecycle notifications reach
// delegates once the main display is set up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Norva/DisplayManager.h"
#include "Classes/NotificationCenter.h"
#include "Classes/RenderPluginDelegate.h"

namespace
{
// Shared log of what the delegates were told, in call order, as "name:event". Being global, it
// outlives each test, so the fixture empties it in SetUp. Comparing the whole vector checks order
// and the absence of unwanted calls at once.
std::vector<std::string> s_Calls;

// Reports the method mask it was built with, but its overrides record whatever arrives, even a
// method outside the mask. A call that should have been filtered therefore shows up in the log
// instead of being swallowed here.
class RecordingDelegate : public RenderPluginDelegate
{
public:
    RecordingDelegate(std::string name, uint32_t methods) : m_Name(std::move(name)), m_Methods(methods) {}
    uint32_t ImplementedMethods() const override { return m_Methods; }
    void mainDisplayInited(NorvaDisplaySurfaceBase* surface) override
    {
        // The base call must stay: storing the surface and registering for notifications both
        // happen there, and the tests below check both on the members.
        RenderPluginDelegate::mainDisplayInited(surface);
        s_Calls.push_back(m_Name + ":inited");
    }
    void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) override { s_Calls.push_back(m_Name + ":before"); }
    void onAfterMainDisplaySurfaceRecreate() override { s_Calls.push_back(m_Name + ":after"); }
    void onFrameResolved() override { s_Calls.push_back(m_Name + ":resolved"); }
    void didFinishLaunching(const ShellNotification&) override { s_Calls.push_back(m_Name + ":launched"); }
    void didBecomeActive(const ShellNotification&) override { s_Calls.push_back(m_Name + ":active"); }

private:
    std::string m_Name;
    uint32_t m_Methods;
};

class RenderPluginDelegateTest : public testing::Test
{
protected:
    void SetUp() override { s_Calls.clear(); }
};

TEST_F(RenderPluginDelegateTest, ADelegateAnsweringOnlyFrameResolvedReceivesNothingElse)
{
    RenderPluginArrayDelegate array;
    auto onlyResolved = std::make_shared<RecordingDelegate>("r", kRenderPluginFrameResolved);
    auto everything = std::make_shared<RecordingDelegate>("e", ~0u);
    // "r" stands before "e", so the fan-out order can be read from the last two log entries.
    array.delegateArray = {onlyResolved, everything};
    NorvaDisplaySurfaceBase surface = {};
    RenderingSurfaceParams params = {};
    array.mainDisplayInited(&surface);
    array.onBeforeMainDisplaySurfaceRecreate(&params);
    array.onAfterMainDisplaySurfaceRecreate();
    array.onFrameResolved();
    // The mask of "r" holds just the frame-resolved bit, so the first three calls log "e" alone
    // and the fourth logs both, in array order.
    EXPECT_EQ((std::vector<std::string>{"e:inited", "e:before", "e:after", "r:resolved", "e:resolved"}), s_Calls);
    EXPECT_EQ(&surface, array.mainDisplaySurface);
    EXPECT_EQ(&surface, everything->mainDisplaySurface);
    // Still null because the array skipped "r" altogether; had the call reached it, the base
    // method would have stored the surface.
    EXPECT_EQ(nullptr, onlyResolved->mainDisplaySurface);
}

TEST_F(RenderPluginDelegateTest, DelegatesAddedAfterTheMainDisplayWasInitedAreNotToldOfIt)
{
    RenderPluginArrayDelegate array;
    NorvaDisplaySurfaceBase surface = {};
    array.mainDisplayInited(&surface);
    auto late = std::make_shared<RecordingDelegate>("late", ~0u);
    // The array does not replay the earlier call, so a delegate that needs the surface must be in
    // the array before mainDisplayInited runs.
    array.delegateArray = {late};
    array.onFrameResolved();
    EXPECT_EQ((std::vector<std::string>{"late:resolved"}), s_Calls);
}

TEST_F(RenderPluginDelegateTest, LifecycleNotificationsReachTheArrayButLaunchingIsNeverForwarded)
{
    {
        // The inner scope destroys the array and its member before the observer count is taken
        // below.
        RenderPluginArrayDelegate array;
        auto member = std::make_shared<RecordingDelegate>("m", ~0u);
        array.delegateArray = {member};
        NotificationCenter::Default().Post(kApplicationDidBecomeActiveNotification, nullptr);
        EXPECT_TRUE(s_Calls.empty()) << "nothing listens before the main display is set up";
        NorvaDisplaySurfaceBase surface = {};
        array.mainDisplayInited(&surface);
        // Drops the "m:inited" entry that the set-up call has just logged.
        s_Calls.clear();
        // Launching reaches "m" once, through its own registration; becoming active reaches it
        // twice, once directly and once passed on by the array.
        NotificationCenter::Default().Post(kApplicationDidFinishLaunchingNotification, nullptr);
        NotificationCenter::Default().Post(kApplicationDidBecomeActiveNotification, nullptr);
        // The member registered itself too when it was told of the display.
        EXPECT_EQ((std::vector<std::string>{"m:launched", "m:active", "m:active"}), s_Calls);
    }
    EXPECT_EQ(0u, NotificationCenter::Default().CountObservers(kApplicationDidBecomeActiveNotification))
        << "a listener leaves the notification centre with its destruction";
}

TEST(NotificationCenter, ObserversRemovedDuringAPostAreNotCalled)
{
    NotificationCenter center;
    std::vector<int> calls;
    int first = 0, second = 0;
    // The address serves as the observer's identity, so one key can hold registrations under
    // several names, as second does below.
    center.AddObserver(&first, "n", [&](const ShellNotification&) {
        calls.push_back(1);
        // Runs while "n" is still being posted and second is already registered for it. A post
        // that walked a plain copy of the list would still append 2.
        center.RemoveObserver(&second);
    });
    center.AddObserver(&second, "n", [&](const ShellNotification&) { calls.push_back(2); });
    center.AddObserver(&second, "other", [&](const ShellNotification&) { calls.push_back(3); });
    center.Post("n", nullptr);
    EXPECT_EQ(std::vector<int>{1}, calls);
    // Removal by observer drops its registrations under every name, not just the one being posted.
    EXPECT_EQ(0u, center.CountObservers("other"));
}
} // namespace
