#pragma once
// NorvaEngine.Display: one of the shell's displays by its native handle,
// with its system and rendering sizes.
#include <cstdint>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace NorvaEngine
{
class Display : public trx::Object
{
public:
    trx::IntPtr nativeDisplay;

    // Until the engine first lists its displays there is one, the main
    // display, with no native handle.
    static trx::Array<Display*>* displays;
    static Display* _mainDisplay;
    static trx::Delegate* onDisplaysUpdated;

    static trx::Array<Display*>* get_displays();
    static Display* get_main();
    int32_t get_renderingWidth();
    int32_t get_renderingHeight();
    int32_t get_systemWidth();
    int32_t get_systemHeight();
    // Called by the engine with one native handle per display.
    static void RecreateDisplayList(trx::Array<trx::IntPtr>* handles);
    static void FireDisplaysUpdated();

    void Construct() { nativeDisplay.m_value = 0; }
    void ConstructWithHandle(trx::IntPtr handle) { nativeDisplay = handle; }

    static void GetSystemExtImpl(trx::IntPtr handle, int32_t& width, int32_t& height);
    static void GetRenderingExtImpl(trx::IntPtr handle, int32_t& width, int32_t& height);
    // The position on its display of a pointer position, as (x, y, display
    // index).
    static Vector3 RelativeMouseAt(Vector3 inputMouseCoordinates);
    // The display under a pointer position and the position on it.
    static int32_t RelativeMouseAtImpl(int32_t x, int32_t y, int32_t& rx, int32_t& ry);

    TRX_DECLARE_CLASS(Display, trx::Object)
    TRX_PRIVATE_FIELDS(nativeDisplay)
    TRX_CONSTRUCTORS(Construct, ConstructWithHandle)
    TRX_PRIVATE_METHODS(GetSystemExtImpl, GetRenderingExtImpl, RelativeMouseAtImpl, RecreateDisplayList, FireDisplaysUpdated)

    static void TrxMore(trx::ClassBuilder<Display> builder)
    {
        builder.StaticField("displays", &Display::displays)
            .StaticField("_mainDisplay", &Display::_mainDisplay)
            .StaticField("onDisplaysUpdated", &Display::onDisplaysUpdated, trx::kFieldPrivate);
    }
};
} // namespace NorvaEngine
