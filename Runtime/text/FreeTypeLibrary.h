#pragma once
// The process's one FreeType library, started by the font class's start-up
// over the engine's allocator (label Font), and the faces' bookkeeping.
struct FT_LibraryRec_;

namespace TextRendering
{
class FontImpl;

// Null when FreeType could not be started (or before the class start-up).
FT_LibraryRec_* GetFreeTypeLibrary();
// FreeType error code: 0 on success, 7 when the memory record cannot be made.
int InitFreeType(FT_LibraryRec_** library);

// Every font's faces are released before the library goes, so no face
// outlives it; fonts register while they exist.
void RegisterFontImpl(FontImpl* impl);
void UnregisterFontImpl(FontImpl* impl);
void ReleaseFontFaces(FontImpl& impl);
// The conversion bitmap for glyphs that arrive in another pixel format.
void ReleaseConversionBitmap();
} // namespace TextRendering
