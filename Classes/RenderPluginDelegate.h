#pragma once
// How a native rendering plug-in follows the main display's surface and the
// application's lifecycle: by being the application controller's render
// delegate. A delegate answers only the methods it says it implements; the
// shell sends nothing else.
#include <cstdint>
#include <memory>
#include <vector>

#include "Classes/NotificationCenter.h"

struct NorvaDisplaySurfaceBase;
struct RenderingSurfaceParams;

enum RenderPluginMethod : uint32_t
{
    kRenderPluginMainDisplayInited = 1u << 0,
    kRenderPluginBeforeSurfaceRecreate = 1u << 1,
    kRenderPluginAfterSurfaceRecreate = 1u << 2,
    kRenderPluginFrameResolved = 1u << 3,
    kLifeCycleDidFinishLaunching = 1u << 4,
    kLifeCycleDidBecomeActive = 1u << 5,
    kLifeCycleWillResignActive = 1u << 6,
    kLifeCycleDidEnterBackground = 1u << 7,
    kLifeCycleWillEnterForeground = 1u << 8,
    kLifeCycleWillTerminate = 1u << 9,
};

// The application lifecycle notifications the shell posts.
extern const char* const kApplicationDidFinishLaunchingNotification;
extern const char* const kApplicationDidBecomeActiveNotification;
extern const char* const kApplicationWillResignActiveNotification;
extern const char* const kApplicationDidEnterBackgroundNotification;
extern const char* const kApplicationWillEnterForegroundNotification;
extern const char* const kApplicationWillTerminateNotification;

class LifeCycleListener
{
public:
    virtual ~LifeCycleListener();
    // Which of the lifecycle methods (and, for a delegate, the rendering
    // methods) this object answers to.
    virtual uint32_t ImplementedMethods() const = 0;
    virtual void didFinishLaunching(const ShellNotification&) {}
    virtual void didBecomeActive(const ShellNotification&) {}
    virtual void willResignActive(const ShellNotification&) {}
    virtual void didEnterBackground(const ShellNotification&) {}
    virtual void willEnterForeground(const ShellNotification&) {}
    virtual void willTerminate(const ShellNotification&) {}
};

// Observes the notification of every lifecycle method the listener answers to.
void RegisterLifeCycleListener(LifeCycleListener* listener);
void UnregisterLifeCycleListener(LifeCycleListener* listener);

class RenderPluginDelegate : public LifeCycleListener
{
public:
    uint32_t ImplementedMethods() const override { return kRenderPluginMainDisplayInited; }
    // Keeps the surface and starts listening to the lifecycle.
    virtual void mainDisplayInited(NorvaDisplaySurfaceBase* surface);
    virtual void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) {}
    virtual void onAfterMainDisplaySurfaceRecreate() {}
    virtual void onFrameResolved() {}

    NorvaDisplaySurfaceBase* mainDisplaySurface = nullptr;  // not owned
};

// Forwards everything to each delegate of the array that answers to it, in
// array order.
class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    uint32_t ImplementedMethods() const override;
    void mainDisplayInited(NorvaDisplaySurfaceBase* surface) override;
    void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void onAfterMainDisplaySurfaceRecreate() override;
    void onFrameResolved() override;
    void didBecomeActive(const ShellNotification& notification) override;
    void willResignActive(const ShellNotification& notification) override;
    void didEnterBackground(const ShellNotification& notification) override;
    void willEnterForeground(const ShellNotification& notification) override;
    void willTerminate(const ShellNotification& notification) override;

    std::vector<std::shared_ptr<RenderPluginDelegate>> delegateArray;
};

// The application controller's delegate gets onFrameResolved, when it answers to it.
void SendFrameResolvedToRenderDelegate();
