#pragma once
// NorvaEngine.Display: one of the shell's displays by its native handle,
// with its system and rendering sizes.
#include <cstdint>

#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Object.h"

namespace NorvaEngine
{
class Display : public trx::Object
{
public:
    trx::IntPtr nativeDisplay;

    void Construct() { nativeDisplay.m_value = 0; }
    void ConstructWithHandle(trx::IntPtr handle) { nativeDisplay = handle; }

    static void GetSystemExtImpl(trx::IntPtr handle, int32_t& width, int32_t& height);
    static void GetRenderingExtImpl(trx::IntPtr handle, int32_t& width, int32_t& height);
    // The display under a pointer position and the position on it.
    static int32_t RelativeMouseAtImpl(int32_t x, int32_t y, int32_t& rx, int32_t& ry);

    TRX_DECLARE_CLASS(Display, trx::Object)
    TRX_PRIVATE_FIELDS(nativeDisplay)
    TRX_CONSTRUCTORS(Construct, ConstructWithHandle)
    TRX_PRIVATE_METHODS(GetSystemExtImpl, GetRenderingExtImpl, RelativeMouseAtImpl)
};
} // namespace NorvaEngine
