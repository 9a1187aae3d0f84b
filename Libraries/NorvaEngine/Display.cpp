#include "Libraries/NorvaEngine/Display.h"

#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/KeyboardCalls.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"

namespace NorvaEngine
{
void Display::GetSystemExtImpl(trx::IntPtr handle, int32_t& width, int32_t& height)
{
    NORVA_CHECKED_CALL(Display, GetSystemExtImpl)(
        handle, width, height);
}

void Display::GetRenderingExtImpl(trx::IntPtr handle, int32_t& width, int32_t& height)
{
    NORVA_CHECKED_CALL(Display, GetRenderingExtImpl)(
        handle, width, height);
}

int32_t Display::RelativeMouseAtImpl(int32_t x, int32_t y, int32_t& rx, int32_t& ry)
{
    return NORVA_CHECKED_CALL(Display, RelativeMouseAtImpl)(x, y, rx, ry);
}
} // namespace NorvaEngine
