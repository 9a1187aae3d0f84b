/*
 * Keeps the script's list of displays and asks the engine for sizes and pointer positions. The
 * list starts with one placeholder whose handle is 0, made when a list getter or an engine
 * callback first runs; RecreateDisplayList then replaces it with one object per native handle.
 * Sizes are fetched on each call and not stored.
 */
#include "Libraries/NorvaEngine/Display.h"

#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/KeyboardCalls.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"

namespace NorvaEngine
{
trx::Array<Display*>* Display::displays = nullptr;
Display* Display::_mainDisplay = nullptr;
trx::Delegate* Display::onDisplaysUpdated = nullptr;

namespace
{
// What the class's static constructor sets, on first use.
void EnsureDisplayList()
{
    // The list doubles as the initialised flag, so a list set by the engine is not overwritten by
    // the placeholder.
    if (Display::displays != nullptr)
        return;
    auto* list = trx::Array<Display*>::New(1);
    auto* only = trx::New<Display>();
    only->Construct();
    (*list)[0] = only;
    Display::displays = list;
    Display::_mainDisplay = only;
    Display::onDisplaysUpdated = nullptr;
}
} // namespace

trx::Array<Display*>* Display::get_displays()
{
    EnsureDisplayList();
    return displays;
}

Display* Display::get_main()
{
    EnsureDisplayList();
    return _mainDisplay;
}

int32_t Display::get_renderingWidth()
{
    int32_t width = 0, height = 0;
    // One call fills both sizes and the getter keeps one, so reading width and height makes two
    // calls.
    GetRenderingExtImpl(nativeDisplay, width, height);
    return width;
}

int32_t Display::get_renderingHeight()
{
    int32_t width = 0, height = 0;
    GetRenderingExtImpl(nativeDisplay, width, height);
    return height;
}

int32_t Display::get_systemWidth()
{
    int32_t width = 0, height = 0;
    GetSystemExtImpl(nativeDisplay, width, height);
    return width;
}

int32_t Display::get_systemHeight()
{
    int32_t width = 0, height = 0;
    GetSystemExtImpl(nativeDisplay, width, height);
    return height;
}

void Display::RecreateDisplayList(trx::Array<trx::IntPtr>* handles)
{
    // The placeholder is made before the argument is checked, so a null array raises but leaves a
    // list in place.
    EnsureDisplayList();
    if (handles == nullptr)
        trx::RaiseNullReferenceException();
    auto* list = trx::Array<Display*>::New(handles->Length());
    for (int32_t i = 0; i < handles->Length(); ++i)
    {
        auto* display = trx::New<Display>();
        display->ConstructWithHandle((*handles)[i]);
        (*list)[i] = display;
    }
    // Stored once all entries are filled. Display objects a script took earlier keep their old
    // handles.
    displays = list;
    if (list->Length() == 0)
        trx::RaiseIndexOutOfRangeException();
    // The first handle decides the main display. For an empty array the raise above comes first,
    // and the previous main display stays.
    _mainDisplay = (*list)[0];
}

void Display::FireDisplaysUpdated()
{
    EnsureDisplayList();
    // Nothing can subscribe, so this finds no handler; a set one would be a
    // parameterless delegate.
    if (onDisplaysUpdated != nullptr)
        static_cast<trx::TypedDelegate<void()>*>(onDisplaysUpdated)->Invoke();
}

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

Vector3 Display::RelativeMouseAt(Vector3 inputMouseCoordinates)
{
    int32_t rx = 0, ry = 0;
    // The casts drop the fraction, so 10.9 becomes 10, and the input's z is not used.
    const int32_t index = RelativeMouseAtImpl(int32_t(inputMouseCoordinates.x), int32_t(inputMouseCoordinates.y), rx, ry);
    // Position (100, 40) on display 1 comes back as (100, 40, 1).
    return {float(rx), float(ry), float(index)};
}

int32_t Display::RelativeMouseAtImpl(int32_t x, int32_t y, int32_t& rx, int32_t& ry)
{
    return NORVA_CHECKED_CALL(Display, RelativeMouseAtImpl)(x, y, rx, ry);
}
} // namespace NorvaEngine

TRX_DEFINE_CLASS(NorvaEngine::Display)
