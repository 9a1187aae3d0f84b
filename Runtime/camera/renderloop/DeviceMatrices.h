#pragma once
// The device-matrix helpers of every full-screen pass: scopes that put the
// device's matrices back (and the clip planes shaders derive from them),
// the 0..1 orthographic load, an orthographic projection of a rectangle and
// a viewport from a rectangle.
#include "Runtime/core/math/Matrix4x4.h"

class GfxDevice;
struct Rectf;

// Saves world, view and projection; puts back projection, view, then world,
// and the camera clip planes of the restored projection x view.
class DeviceMatricesScope
{
public:
    explicit DeviceMatricesScope(GfxDevice& device);
    ~DeviceMatricesScope();
    DeviceMatricesScope(const DeviceMatricesScope&) = delete;
    DeviceMatricesScope& operator=(const DeviceMatricesScope&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection;
};

// The same for view and projection only.
class DeviceViewProjectionScope
{
public:
    explicit DeviceViewProjectionScope(GfxDevice& device);
    ~DeviceViewProjectionScope();
    DeviceViewProjectionScope(const DeviceViewProjectionScope&) = delete;
    DeviceViewProjectionScope& operator=(const DeviceViewProjectionScope&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View, m_Projection;
};

// Projection: x and y 0..1 with the given planes; view: identity.
void LoadOrthoProjection(GfxDevice& device, float zNear, float zFar);
// Left x, right x + width, bottom y, top y + height, near -1, far 100.
Matrix4x4f OrthoFromRect(const Rectf& rect);
// The rectangle rounded to whole pixels (its far edges rounded, not its
// size) as the device viewport.
void SetViewportFromRect(GfxDevice& device, const Rectf& rect);
