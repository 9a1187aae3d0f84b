/*
 * Saves and restores device matrices around full-screen passes and builds the projections and
 * viewports these use. The scopes read the matrices when constructed and write them back when
 * destroyed, so they must not outlive the device they refer to.
 */
#include "Runtime/camera/renderloop/DeviceMatrices.h"

#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/camera/camera/CameraShaderParameters.h"
#include "Runtime/core/math/Rect.h"

namespace
{
Matrix4x4f ViewProjection(const Matrix4x4f& projection, const Matrix4x4f& view)
{
    Matrix4x4f product = projection;
    product *= view;
    return product;
}
} // namespace

DeviceMatricesScope::DeviceMatricesScope(GfxDevice& device)
    : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

DeviceMatricesScope::~DeviceMatricesScope()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    // The clip planes are derived from projection times view, so they are computed again from the
    // restored pair; otherwise shaders would keep those of the pass just ended.
    SetCameraClipPlaneParameters(m_Device, ViewProjection(m_Projection, m_View));
}

DeviceViewProjectionScope::DeviceViewProjectionScope(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

DeviceViewProjectionScope::~DeviceViewProjectionScope()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    SetCameraClipPlaneParameters(m_Device, ViewProjection(m_Projection, m_View));
}

// Overwrites both matrices without saving them; a caller that needs the old ones opens a scope
// first.
void LoadOrthoProjection(GfxDevice& device, float zNear, float zFar)
{
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, zNear, zFar);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
}

Matrix4x4f OrthoFromRect(const Rectf& rect)
{
    Matrix4x4f projection;
    projection.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    return projection;
}

void SetViewportFromRect(GfxDevice& device, const Rectf& rect)
{
    const int x = int(std::lround(rect.x));
    const int y = int(std::lround(rect.y));
    // Rounding edges lets neighbouring rectangles meet without gap or overlap. With x 10.4 and
    // width 20.4 the edges become 10 and 31, a width of 21, where rounding the size would give 20.
    const int right = int(std::lround(rect.x + rect.width));
    const int top = int(std::lround(rect.y + rect.height));
    device.SetViewport(RectInt(x, y, right - x, top - y));
}
