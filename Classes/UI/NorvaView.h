#pragma once
// The game view, its root view controllers and the touch forwarders. The view
// tracks its size and content orientation, tells the engine the screen size,
// and rebuilds the main display's surface when size, sample count, colour
// space or depth setting change. It sits in one root controller: the
// autorotating one, or one of four that hold a fixed orientation.
#include <cstddef>
#include <cstdint>

#include "Classes/NotificationCenter.h"
#include "Classes/UI/OrientationSupport.h"
#include "Runtime/shell/TouchTable.h"

class NorvaView
{
public:
    // Bounds in points and the pixels per point.
    NorvaView(double width, double height, double scaleFactor);

    PlatformViewHandle handle() const { return reinterpret_cast<PlatformViewHandle>(this); }
    double boundsWidth() const { return m_Geometry.width; }
    double boundsHeight() const { return m_Geometry.height; }
    double contentScaleFactor() const { return m_ContentScaleFactor; }
    void setContentScaleFactor(double scale) { m_ContentScaleFactor = scale; }
    ShellViewGeometry& geometry() { return m_Geometry; }
    int32_t contentOrientation() const { return m_CurOrientation; }
    bool needsRecreate() const { return m_RecreateView; }
    double surfaceWidth() const { return m_SurfaceSize[0]; }
    double surfaceHeight() const { return m_SurfaceSize[1]; }
    bool multipleTouchEnabled() const { return m_MultipleTouchEnabled; }

    // The window system gave the view new bounds.
    void SetBoundsSize(double width, double height);
    void OnUpdateSurfaceSize(double width, double height);
    void LayoutSubviews();
    void WillRotateToOrientation(int32_t to, int32_t from);
    void DidRotate();
    void RecreateGLESSurfaceIfNeeded();
    void RecreateGLESSurface();

    // The touch forwarders: all four hand the event to the touch table.
    void TouchesBegan(const PlatformTouch* changed, size_t count, const PlatformTouchHandle* all, size_t allCount);
    void TouchesMoved(const PlatformTouch* changed, size_t count, const PlatformTouchHandle* all, size_t allCount);
    void TouchesEnded(const PlatformTouch* changed, size_t count, const PlatformTouchHandle* all, size_t allCount);
    void TouchesCancelled(const PlatformTouch* changed, size_t count, const PlatformTouchHandle* all, size_t allCount);

private:
    ShellViewGeometry m_Geometry;
    double m_ContentScaleFactor = 1.0;
    double m_SurfaceSize[2] = {0.0, 0.0};
    int32_t m_CurOrientation = kOrientationUnknown;
    bool m_RecreateView = false;
    bool m_MultipleTouchEnabled = true;
};

// Kind 0 rotates with the device among the enabled orientations; kinds 1 to
// 4 hold that orientation.
class NorvaViewController
{
public:
    explicit NorvaViewController(int32_t kind) : m_Kind(kind) {}
    int32_t kind() const { return m_Kind; }
    bool isAutorotating() const { return m_Kind == 0; }
    // Orientation bits (1 << orientation) this controller shows.
    uint32_t supportedInterfaceOrientations() const;
    // The orientation the controller shows now; the autorotating one shows
    // the application's current orientation.
    int32_t interfaceOrientation() const;
    NorvaView* view() const { return m_View; }
    void setView(NorvaView* view) { m_View = view; }
    // Each posts its notification ("kNorvaViewWillAppear" and the others).
    void viewWillAppear();
    void viewDidAppear();
    void viewWillDisappear();
    void viewDidDisappear();
    void viewDidLayoutSubviews();
    bool shouldAutorotate() const { return true; }

private:
    int32_t m_Kind;
    NorvaView* m_View = nullptr;
};

// The controller's orientation, values above 4 read as portrait.
int32_t ViewControllerOrientation(const NorvaViewController& controller);

// Objects that want the view controllers' notifications; each answers the
// methods it says it implements.
enum ViewControllerListenerMethod : uint32_t
{
    kListenerViewDidLayoutSubviews = 1u << 0,
    kListenerViewDidDisappear = 1u << 1,
    kListenerViewWillDisappear = 1u << 2,
    kListenerViewDidAppear = 1u << 3,
    kListenerViewWillAppear = 1u << 4,
    kListenerInterfaceWillChangeOrientation = 1u << 5,
    kListenerInterfaceDidChangeOrientation = 1u << 6,
};

class NorvaViewControllerListener
{
public:
    virtual ~NorvaViewControllerListener();
    virtual uint32_t ImplementedMethods() const = 0;
    virtual void viewDidLayoutSubviews(const ShellNotification&) {}
    virtual void viewDidDisappear(const ShellNotification&) {}
    virtual void viewWillDisappear(const ShellNotification&) {}
    virtual void viewDidAppear(const ShellNotification&) {}
    virtual void viewWillAppear(const ShellNotification&) {}
    virtual void interfaceWillChangeOrientation(const ShellNotification&) {}
    virtual void interfaceDidChangeOrientation(const ShellNotification&) {}
};

// Observes the notification of each method the listener answers to.
void RegisterViewControllerListener(NorvaViewControllerListener* listener);
// From all seven names.
void UnregisterViewControllerListener(NorvaViewControllerListener* listener);
