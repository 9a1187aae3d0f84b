#pragma once
// Rich-text markup: tags in angle brackets (b, i, color, size, material and
// the self-closing quad) turned into format changes the layout applies.
#include <cstdint>
#include <vector>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/object/SparseHashAllocator.h"

namespace TextRendering
{
// The lists of one layout, on the thread's scratch memory: texts that change
// are laid out again every frame.
template<class T>
using TextScratchVector = std::vector<T, SparseHashAllocator<T, kMemTempAlloc>>;

enum RichTextFlag : int32_t
{
    kRichBold = 1,
    kRichItalic = 2,
    kRichColor = 4,
    kRichSize = 8,
    kRichMaterial = 16,
    kRichQuad = 32,
    kRichClosing = 0x8000,
};

struct FormatChange
{
    int32_t start = 0;
    int32_t length = 0;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int32_t size = 0;
    int32_t material = 0;
    float quadX = 0, quadY = 0, quadWidth = 1, quadHeight = 1;
    int32_t flags = 0;
};

struct FormatEntry
{
    int32_t style;
    ColorRGBA32 color;
    int32_t size;
    int32_t material;
};

// The tag at position (which moves past its name), its index 0 to 9, or -1.
int ScanRichTextTag(const uint16_t* text, int length, int& position, bool& closing);
int ScanRichTextAttribute(const uint16_t* text, int length, int& position);
// Empty when the markup is not well nested.
void ParseRichText(const uint16_t* text, int length, std::vector<FormatChange>& changes);
void ApplyFormatChange(TextScratchVector<FormatEntry>& stack, const FormatChange& change);
// "#" with 3, 4, 6 or 8 hexadecimal digits, or a colour name.
bool ParseHTMLColor(const char* text, size_t length, ColorRGBA32& out);
} // namespace TextRendering
