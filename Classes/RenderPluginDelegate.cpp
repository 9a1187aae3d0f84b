/*
 * Connects render delegates to the notification centre and to the rendering events. A listener's
 * ImplementedMethods mask selects the lifecycle notifications it is registered for, and is read
 * for that at registration, so a later change of mask adds no entries.
 * RenderPluginDelegate::mainDisplayInited stores the surface and does this registration. The array
 * delegate is a delegate itself: it registers in the same way and hands what it receives to its
 * members through one filtering helper.
 */
#include "Classes/RenderPluginDelegate.h"

#include "Classes/NorvaAppController.h"

const char* const kApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
const char* const kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
const char* const kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
const char* const kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

namespace
{
// Calls each non-null delegate whose mask has the method's bit. The snapshot holds shared
// pointers, so a delegate dropped from the array during the loop stays alive and is still called,
// while one added then is first told of the next event.
template<class Method>
void ForEachAnswering(const std::vector<std::shared_ptr<RenderPluginDelegate>>& delegates, uint32_t method, Method call)
{
    // A copy: a delegate may change the array while it is told.
    const std::vector<std::shared_ptr<RenderPluginDelegate>> snapshot = delegates;
    for (const std::shared_ptr<RenderPluginDelegate>& delegate : snapshot)
        if (delegate != nullptr && (delegate->ImplementedMethods() & method) != 0)
            call(*delegate);
}
} // namespace

LifeCycleListener::~LifeCycleListener()
{
    // The registered callbacks hold a raw pointer to the listener, so its entries must go before
    // the object does. Derived parts are already destroyed here, which is fine because removal
    // only compares the address.
    UnregisterLifeCycleListener(this);
}

void RegisterLifeCycleListener(LifeCycleListener* listener)
{
    if (listener == nullptr)
        return;
    static const NotificationBinding<LifeCycleListener> kBindings[] = {
        {kLifeCycleDidFinishLaunching, kApplicationDidFinishLaunchingNotification, &LifeCycleListener::didFinishLaunching},
        {kLifeCycleDidBecomeActive, kApplicationDidBecomeActiveNotification, &LifeCycleListener::didBecomeActive},
        {kLifeCycleWillResignActive, kApplicationWillResignActiveNotification, &LifeCycleListener::willResignActive},
        {kLifeCycleDidEnterBackground, kApplicationDidEnterBackgroundNotification, &LifeCycleListener::didEnterBackground},
        {kLifeCycleWillEnterForeground, kApplicationWillEnterForegroundNotification, &LifeCycleListener::willEnterForeground},
        {kLifeCycleWillTerminate, kApplicationWillTerminateNotification, &LifeCycleListener::willTerminate},
    };
    // One entry is added per matching bit: a mask with bits 4 and 5 set (0x30) gets two, for
    // launching and becoming active. Rendering bits match no row and are ignored. Earlier
    // registrations are not checked for, so registering twice without unregistering makes every
    // notification arrive twice.
    ObserveAnsweredNotifications(listener, listener->ImplementedMethods(), kBindings);
}

void UnregisterLifeCycleListener(LifeCycleListener* listener)
{
    // Drops every entry kept under this address, whatever its name; a listener that was never
    // registered is simply not found.
    NotificationCenter::Default().RemoveObserver(listener);
}

void RenderPluginDelegate::mainDisplayInited(NorvaDisplaySurfaceBase* surface)
{
    mainDisplaySurface = surface;
    // With the default mask, which holds just the main-display bit, this adds no entries; a
    // subclass must override ImplementedMethods to hear lifecycle notifications.
    RegisterLifeCycleListener(this);
}

// The mask is fixed and does not depend on the array's contents, so members added after
// registration are still reached. Whether a member answers is decided at each event.
uint32_t RenderPluginArrayDelegate::ImplementedMethods() const
{
    // No didFinishLaunching: that one is never forwarded.
    return kRenderPluginMainDisplayInited | kRenderPluginBeforeSurfaceRecreate | kRenderPluginAfterSurfaceRecreate |
           kRenderPluginFrameResolved | kLifeCycleDidBecomeActive | kLifeCycleWillResignActive | kLifeCycleDidEnterBackground |
           kLifeCycleWillEnterForeground | kLifeCycleWillTerminate;
}

void RenderPluginArrayDelegate::mainDisplayInited(NorvaDisplaySurfaceBase* surface)
{
    // Stores the array delegate's own surface and registers it; without this no notification would
    // reach the lifecycle forwards below.
    RenderPluginDelegate::mainDisplayInited(surface);
    ForEachAnswering(delegateArray, kRenderPluginMainDisplayInited, [&](RenderPluginDelegate& d) { d.mainDisplayInited(surface); });
}

void RenderPluginArrayDelegate::onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    // Every member gets the same params pointer, so a later one sees what an earlier one changed.
    ForEachAnswering(delegateArray, kRenderPluginBeforeSurfaceRecreate, [&](RenderPluginDelegate& d) { d.onBeforeMainDisplaySurfaceRecreate(params); });
}

void RenderPluginArrayDelegate::onAfterMainDisplaySurfaceRecreate()
{
    ForEachAnswering(delegateArray, kRenderPluginAfterSurfaceRecreate, [](RenderPluginDelegate& d) { d.onAfterMainDisplaySurfaceRecreate(); });
}

void RenderPluginArrayDelegate::onFrameResolved()
{
    ForEachAnswering(delegateArray, kRenderPluginFrameResolved, [](RenderPluginDelegate& d) { d.onFrameResolved(); });
}

void RenderPluginArrayDelegate::didBecomeActive(const ShellNotification& n)
{
    ForEachAnswering(delegateArray, kLifeCycleDidBecomeActive, [&](RenderPluginDelegate& d) { d.didBecomeActive(n); });
}

void RenderPluginArrayDelegate::willResignActive(const ShellNotification& n)
{
    ForEachAnswering(delegateArray, kLifeCycleWillResignActive, [&](RenderPluginDelegate& d) { d.willResignActive(n); });
}

void RenderPluginArrayDelegate::didEnterBackground(const ShellNotification& n)
{
    ForEachAnswering(delegateArray, kLifeCycleDidEnterBackground, [&](RenderPluginDelegate& d) { d.didEnterBackground(n); });
}

void RenderPluginArrayDelegate::willEnterForeground(const ShellNotification& n)
{
    ForEachAnswering(delegateArray, kLifeCycleWillEnterForeground, [&](RenderPluginDelegate& d) { d.willEnterForeground(n); });
}

void RenderPluginArrayDelegate::willTerminate(const ShellNotification& n)
{
    ForEachAnswering(delegateArray, kLifeCycleWillTerminate, [&](RenderPluginDelegate& d) { d.willTerminate(n); });
}

void SendFrameResolvedToRenderDelegate()
{
    NorvaAppController* controller = NorvaAppController::Get();
    // Null when there is no controller or it has no delegate; either way nothing is sent.
    RenderPluginDelegate* delegate = controller != nullptr ? controller->renderDelegate.get() : nullptr;
    if (delegate != nullptr && (delegate->ImplementedMethods() & kRenderPluginFrameResolved) != 0)
        delegate->onFrameResolved();
}
