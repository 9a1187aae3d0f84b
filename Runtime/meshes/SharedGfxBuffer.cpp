/*
 * Deletes the held buffer through the device, provided both still exist.
 */
#include "Runtime/meshes/SharedGfxBuffer.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

SharedGfxBuffer::~SharedGfxBuffer()
{
    if (m_Buffer != nullptr && IsGfxDeviceCreated())
        GetGfxDevice().DeleteBuffer(m_Buffer);
}
