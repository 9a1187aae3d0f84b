#include "Libraries/NorvaEngine/Display.h"

#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"

namespace NorvaEngine
{
void Display::GetSystemExtImpl(trx::IntPtr handle, int32_t& width, int32_t& height)
{
    NORVA_INTERNAL_CALL(void(trx::IntPtr, int32_t&, int32_t&), "NorvaEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)")(
        handle, width, height);
}

void Display::GetRenderingExtImpl(trx::IntPtr handle, int32_t& width, int32_t& height)
{
    NORVA_INTERNAL_CALL(void(trx::IntPtr, int32_t&, int32_t&), "NorvaEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)")(
        handle, width, height);
}

int32_t Display::RelativeMouseAtImpl(int32_t x, int32_t y, int32_t& rx, int32_t& ry)
{
    return NORVA_INTERNAL_CALL(int32_t(int32_t, int32_t, int32_t&, int32_t&),
                               "NorvaEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)")(x, y, rx, ry);
}
} // namespace NorvaEngine
