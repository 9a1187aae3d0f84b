/*
 * Saves a device's wireframe setting on construction and puts it back on destruction.
 */
#include "Runtime/camera/DynamicPropertySheet.h"

#include "Runtime/GfxDevice/GfxDevice.h"

WireframeScope::WireframeScope(GfxDevice& device) : m_Device(device), m_Wireframe(device.GetWireframe())
{
}

WireframeScope::~WireframeScope()
{
    m_Device.SetWireframe(m_Wireframe);
}
