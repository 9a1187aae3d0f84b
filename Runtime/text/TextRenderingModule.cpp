// The text rendering module and the font class's start-up: FreeType over the
// engine's allocator, the former field name of character records, the
// fallback family list and the system font cache.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include "Runtime/text/TextRenderingModule.h"

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Rect.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/ITextRendering.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDeviceEvents.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/FontFallback.h"
#include "Runtime/text/FreeTypeLibrary.h"
#include "Runtime/text/TextMeshGenerator.h"

namespace TextRendering
{
namespace
{
FT_Library s_Library = nullptr;
FT_Memory s_LibraryMemory = nullptr;
// Records that a start was attempted, even a failed one, so InitializeClass does not try again
// until CleanupClass has run.
bool s_LibraryStarted = false;

// Returns null when memory runs out, which FreeType turns into an error code for its caller.
void* FontMemoryAlloc(FT_Memory, long size)
{
    return AllocateMemory(size_t(size), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

// Uses the same label as the two allocating hooks; the three have to stay in step.
void FontMemoryFree(FT_Memory, void* pointer)
{
    FreeMemory(pointer, kMemFont);
}

// FreeType also passes the old size, which goes unused because ReallocateMemory takes just the
// block and its new size.
void* FontMemoryRealloc(FT_Memory, long, long newSize, void* pointer)
{
    return ReallocateMemory(pointer, size_t(newSize), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

// Stateless adapter that lets callers reach the generators through ITextRendering. What
// GetGenerator returns belongs to the cache, so callers must not delete it.
class TextRenderingModule : public ITextRendering
{
public:
    TextMeshGenerator* GetGenerator(const UTF16String& text, Font* font, int anchor, int alignment, bool richText, bool pixelSnapping, const ColorRGBA32& color,
                                    int fontSize, float wrapWidth, float tabSize, float lineSpacing, float pixelsPerPoint, int fontStyle) override
    {
        return TextMeshGenerator::Get(text, font, anchor, alignment, richText, pixelSnapping, color, fontSize, wrapWidth, tabSize, lineSpacing, pixelsPerPoint,
                                      fontStyle);
    }
    Vector2f GetCursorPosition(TextMeshGenerator& generator, const Rectf& rect, int characterIndex) override
    {
        return generator.GetCursorPosition(rect, characterIndex);
    }
    int32_t GetCursorIndexAtPosition(TextMeshGenerator& generator, const Rectf& rect, const Vector2f& point) override
    {
        return generator.GetCursorIndexAtPosition(rect, point);
    }
    void Flush() override { TextMeshGenerator::Flush(); }
    // Asks the font directly and needs no generator, unlike the two cursor queries.
    int32_t GetCharacterIndexAtWidth(Font& font, const uint16_t* text, int length, int size, int style, float width) override
    {
        return font.GetImpl().GetCharacterIndexAtWidth(text, length, size, style, width);
    }
};

TextRenderingModule* s_Module = nullptr;

// Callbacks are removed by function address, so registering and unregistering must both name this
// same function.
void FlushGenerators()
{
    TextMeshGenerator::Flush();
}
} // namespace

// Null before Font::InitializeClass, after a failed start and after CleanupClass, so callers have
// to check it.
FT_Library GetFreeTypeLibrary()
{
    return s_Library;
}

// Returns 0 on success and a nonzero code otherwise. FT_New_Library is used instead of
// FT_Init_FreeType so that FreeType allocates through the engine's hooks.
int InitFreeType(FT_Library* library)
{
    FT_Memory memory = static_cast<FT_Memory>(AllocateMemory(sizeof(FT_MemoryRec_), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (memory == nullptr)
    {
        ErrorString("FT_Init_FreeType: cannot allocate memory manager");
        return 7;
    }
    memory->user = nullptr;
    memory->alloc = &FontMemoryAlloc;
    memory->free = &FontMemoryFree;
    memory->realloc = &FontMemoryRealloc;
    const FT_Error error = FT_New_Library(memory, library);
    if (error != 0)
    {
        // No library exists to use the record, so it is released here and s_LibraryMemory stays
        // unset.
        FreeMemory(memory, kMemFont);
        return error;
    }
    // FT_New_Library starts without modules; without this call no font format could be opened and
    // no glyph rendered.
    FT_Add_Default_Modules(*library);
    // Kept because the library uses this record until it is closed, and CleanupClass has to free
    // it afterwards.
    s_LibraryMemory = memory;
    return 0;
}

// A second call does nothing, so no callback is registered twice.
void CreateTextRenderingModule()
{
    if (s_Module != nullptr)
        return;
    s_Module = NORVA_NEW(TextRenderingModule, kMemFont)();
    SetITextRendering(s_Module);
    // Expiry of unused generators depends on this slot, as Get itself removes nothing.
    SetPlayerLoopSlot(107, &TextMeshGenerator::GarbageCollect);
    GetGlobalCallbacks().sceneLoadFinished.Register(&FlushGenerators);
    // The two device events differ: the first drops the generators, the second resets the dynamic
    // fonts. Either list may be null.
    if (CallbackArray* first = GetGfxDeviceEventCallbacks(0))
        first->Register(&FlushGenerators);
    if (CallbackArray* second = GetGfxDeviceEventCallbacks(1))
        second->Register(&ResetAllDynamicFonts);
}

void DestroyTextRenderingModule()
{
    if (s_Module == nullptr)
        return;
    // Undoes each registration of CreateTextRenderingModule; a callback added there needs its
    // counterpart here.
    GetGlobalCallbacks().sceneLoadFinished.Unregister(&FlushGenerators);
    if (CallbackArray* first = GetGfxDeviceEventCallbacks(0))
        first->Unregister(&FlushGenerators);
    if (CallbackArray* second = GetGfxDeviceEventCallbacks(1))
        second->Unregister(&ResetAllDynamicFonts);
    NORVA_DELETE(s_Module, kMemFont);
    s_Module = nullptr;
    SetITextRendering(nullptr);
    // The cache is not part of the module object, so deleting the module leaves the generators
    // alive and they are destroyed here.
    TextMeshGenerator::Flush();
}

void Font::InitializeClass()
{
    InitializeSystemFonts();
    if (!s_LibraryStarted)
    {
        if (InitFreeType(&s_Library) != 0)
        {
            // A failed start is logged but does not stop the remaining registrations; the library
            // pointer just stays null.
            s_Library = nullptr;
            ErrorString("Could not initialize FreeType");
        }
        s_LibraryStarted = true;
    }
    RegisterFieldRename("CharacterInfo", "width", "advance");
    RegisterTextClassCache();
}

// Releases what depends on fonts first, then FreeType, and the system font cache last. Clearing
// s_LibraryStarted lets InitializeClass start the library again.
void Font::CleanupClass()
{
    TextMeshGenerator::Flush();
    DropPendingTextureRebuilt();
    ReleaseConversionBitmap();
    if (s_LibraryStarted)
    {
        // After a failed start both pointers are null and InitFreeType has already freed its
        // record.
        if (s_Library != nullptr)
        {
            // Closing the library frees its blocks through the hooks in s_LibraryMemory, so the
            // record must go second. FT_Done_Library does not free the record itself.
            FT_Done_Library(s_Library);
            FreeMemory(s_LibraryMemory, kMemFont);
        }
        s_Library = nullptr;
        s_LibraryMemory = nullptr;
        s_LibraryStarted = false;
    }
    CleanupSystemFonts();
}
} // namespace TextRendering
