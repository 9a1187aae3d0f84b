// Native bodies of NorvaEngine.Font, TextGenerator and TextMesh over the text
// module: a generator's native record holds its last layout, which the
// script reads through lists it hands in.
#include <cstring>
#include <type_traits>

#include "Libraries/NorvaEngine/TextCalls.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/MainThreadReleases.h"
#include "Runtime/Managed/ManagedValueTypes.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextGenerator.h"
#include "Runtime/text/TextMesh.h"

namespace
{
using TextRendering::Font;

// Lives on the native heap, with its address in the script object's nativeHandle field: Init
// creates it, Populate writes the result, the getters read it and Dispose gives it up.
struct NativeTextGenerator
{
    TextRendering::PopulateResult result;
};

// FillList copies records as raw bytes, so each pair of types must agree in layout. These lines
// compare sizes only; a reordering of fields on one side has to be repeated on the other by hand.
static_assert(sizeof(NorvaEngine::UIVertex) == sizeof(TextRendering::UIVertex), "vertices cross as the generator's own");
static_assert(sizeof(NorvaEngine::UICharInfo) == sizeof(TextRendering::TextCharInfo), "characters cross as the generator's own");
static_assert(sizeof(NorvaEngine::UILineInfo) == sizeof(TextRendering::TextLineInfo), "lines cross as the generator's own");
static_assert(NorvaEngine::kTextCharacterLimit == TextRendering::kMaxTextCharacters, "scripts cut texts where the layout does");

// The generator's nativeHandle field; null when self is none or no generator.
intptr_t* HandleOf(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return nullptr;
    // The field is found by name on the object's own class, so renaming it in the script class
    // breaks each generator call here.
    const trx::Field* field = FindManagedField(self->GetClass(), "nativeHandle");
    if (field == nullptr)
        return nullptr;
    // The offset is added to the object's address itself, so it has to count from the start of the
    // object and not from the end of its header.
    return reinterpret_cast<intptr_t*>(reinterpret_cast<char*>(self) + GetManagedFieldOffset(field));
}

NativeTextGenerator& GeneratorOrThrow(ScriptingObjectPtr self)
{
    intptr_t* handle = HandleOf(self);
    // A zero handle means that Init has not run or that Dispose already has; both raise the same
    // exception as a missing object.
    if (handle == nullptr || *handle == 0)
        RaiseNullReferenceException("GetRef");
    return *reinterpret_cast<NativeTextGenerator*>(*handle);
}

// Replaces the list's contents with the records: the array is kept when it
// holds them all, else replaced by one of exactly their count.
template<class Script, class Native>
void FillList(ScriptingObjectPtr list, const std::vector<Native>& records)
{
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    // The classes must be identical, so a class derived from the right list raises too. The cast
    // and the byte copy below depend on this check, as neither looks at the element type again.
    if (list->GetClass() != trx::ClassOf<trx::List<Script>>())
        RaiseArgumentException("The results list holds another element type.");
    auto& target = *static_cast<trx::List<Script>*>(list);
    const int32_t count = int32_t(records.size());
    // With 4 records, an array of 10 slots is kept and its last 6 slots keep their old values
    // beyond _size. With 10 records, an array of 4 is replaced by one of exactly 10.
    if (target._items == nullptr || target._items->Length() < count)
        target._items = trx::Array<Script>::New(count);
    static_assert(sizeof(Script) == sizeof(Native) && std::is_trivially_copyable_v<Script> && std::is_trivially_copyable_v<Native>);
    // An empty vector may answer a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count != 0)
        std::memcpy(static_cast<void*>(target._items->Data()), records.data(), sizeof(Native) * size_t(count));
    target._size = count;
    // The list's enumerators compare this number, so a script that is looping over the list while
    // it is refilled gets an exception rather than mixed contents.
    ++target._version;
}
} // namespace

ScriptingObjectPtr Font_CUSTOM_get_material(ScriptingObjectPtr self)
{
    Material* material = NativeObjectOrThrow<Font>(self).GetMaterial();
    return material != nullptr ? GetManagedWrapper(material) : nullptr;
}

bool Font_CUSTOM_HasCharacter(ScriptingObjectPtr self, char16_t c)
{
    return NativeObjectOrThrow<Font>(self).GetImpl().HasCharacter(c);
}

bool Font_CUSTOM_get_dynamic(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Font>(self).IsDynamic();
}

int32_t Font_CUSTOM_get_fontSize(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Font>(self).GetFontSize();
}

void TextGenerator_CUSTOM_Init(ScriptingObjectPtr self)
{
    intptr_t* handle = HandleOf(self);
    if (handle == nullptr)
        RaiseNullReferenceException("GetRef");
    // A second Init keeps the existing record and its last result; replacing the handle would leak
    // the record.
    if (*handle != 0)
        return;
    *handle = reinterpret_cast<intptr_t>(NORVA_NEW(NativeTextGenerator, kMemFont)());
}

void TextGenerator_CUSTOM_Dispose_cpp(ScriptingObjectPtr self)
{
    intptr_t* handle = HandleOf(self);
    // Disposing twice, or before Init, is quietly accepted, unlike the other generator calls,
    // which raise through GeneratorOrThrow.
    if (handle == nullptr || *handle == 0)
        return;
    // The address is taken out and the field zeroed before the release is requested, so a later
    // Dispose finds 0 and cannot release the same record again.
    void* record = reinterpret_cast<void*>(*handle);
    *handle = 0;
    // The finaliser disposes too, off the main thread that reads the record.
    ReleaseOnMainThread([](void* owned) { NORVA_DELETE(static_cast<NativeTextGenerator*>(owned), kMemFont); }, record);
}

// Gathers the script's arguments into one settings record and lays the text out into the
// generator's stored result, replacing the last one. The script gets only the error code and the
// valid flag back; it fetches vertices, characters and lines afterwards through the list getters.
bool TextGenerator_CUSTOM_INTERNAL_CALL_Populate_Internal_cpp(ScriptingObjectPtr self, ScriptingStringPtr text, ScriptingObjectPtr font,
                                                              const NorvaEngine::Color& color, int32_t fontSize, float scaleFactor,
                                                              float lineSpacing, int32_t fontStyle, bool richText, bool bestFit,
                                                              int32_t bestFitMinSize, int32_t bestFitMaxSize, int32_t verticalOverflow,
                                                              int32_t horizontalOverflow, bool updateBounds, int32_t textAnchor,
                                                              float extentsX, float extentsY, float pivotX, float pivotY,
                                                              bool generateOutOfBounds, bool alignByGeometry, uint32_t& error)
{
    NativeTextGenerator& generator = GeneratorOrThrow(self);
    TextRendering::PopulateSettings settings;
    // No font (or one destroyed): the populate reports error 4 and the last
    // result stops counting as valid.
    settings.font = font != nullptr && GetNativeObject(font) != nullptr ? &NativeObjectOrThrow<Font>(font) : nullptr;
    settings.color = ColorRGBA32::FromColorRGBAf(ColorRGBAf(color.r, color.g, color.b, color.a));
    settings.fontSize = fontSize;
    settings.scaleFactor = scaleFactor;
    settings.lineSpacing = lineSpacing;
    settings.fontStyle = fontStyle;
    settings.richText = richText;
    settings.bestFit = bestFit;
    settings.bestFitMinSize = bestFitMinSize;
    settings.bestFitMaxSize = bestFitMaxSize;
    settings.verticalOverflow = verticalOverflow;
    settings.horizontalOverflow = horizontalOverflow;
    settings.updateBounds = updateBounds;
    settings.anchor = textAnchor;
    settings.extents = Vector2f(extentsX, extentsY);
    settings.pivot = Vector2f(pivotX, pivotY);
    settings.keepOverflowingLines = generateOutOfBounds;
    settings.alignByGlyphBounds = alignByGeometry;
    // The layout receives a bare pointer and a length, so this string has to stay alive until
    // PopulateText returns.
    const std::string utf8 = ManagedStringArg(text).ToUtf8();
    // Declared outside the block so that it survives the end of the notice scope.
    bool valid = false;
    {
        // A rebuilt notice's handler may dispose this generator (or destroy
        // the Text owning it): the notices wait until its result is read.
        TextRendering::TextLayoutScope notices;
        TextRendering::PopulateText(generator.result, utf8.data(), utf8.size(), settings);
        error = generator.result.error;
        valid = generator.result.valid;
    }
    // The handlers may have run when the scope closed, and the generator may be gone, so nothing
    // after the block may touch it; the answer comes from the local copy.
    return valid;
}

void TextGenerator_CUSTOM_INTERNAL_get_rectExtents(ScriptingObjectPtr self, NorvaEngine::Rect& extents)
{
    const Vector2f& size = GeneratorOrThrow(self).result.rectExtents;
    // The result stores only a size, so the rectangle starts at the origin: a size of (120, 40)
    // becomes (0, 0, 120, 40).
    extents = {0.0f, 0.0f, size.x, size.y};
}

void TextGenerator_CUSTOM_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr vertices)
{
    FillList<NorvaEngine::UIVertex>(vertices, GeneratorOrThrow(self).result.vertices);
}

int32_t TextGenerator_CUSTOM_get_characterCount(ScriptingObjectPtr self)
{
    const TextRendering::PopulateResult& result = GeneratorOrThrow(self).result;
    // An invalid result counts as 0 characters even if records are still stored.
    // GetCharactersInternal makes no such check and copies what the vector holds.
    return result.valid ? int32_t(result.characters.size()) : 0;
}

void TextGenerator_CUSTOM_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr characters)
{
    FillList<NorvaEngine::UICharInfo>(characters, GeneratorOrThrow(self).result.characters);
}

int32_t TextGenerator_CUSTOM_get_lineCount(ScriptingObjectPtr self)
{
    const TextRendering::PopulateResult& result = GeneratorOrThrow(self).result;
    // Follows the same rule as the character count: lines are counted only while the result is
    // valid.
    return result.valid ? int32_t(result.lines.size()) : 0;
}

void TextGenerator_CUSTOM_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr lines)
{
    FillList<NorvaEngine::UILineInfo>(lines, GeneratorOrThrow(self).result.lines);
}

void TextMesh_CUSTOM_set_text(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    NativeObjectOrThrow<TextRenderingPrivate::TextMesh>(self).SetText(ManagedStringArg(text).ToUtf8());
}

void TextMesh_CUSTOM_INTERNAL_get_color(ScriptingObjectPtr self, NorvaEngine::Color& color)
{
    const ColorRGBA32 stored = NativeObjectOrThrow<TextRenderingPrivate::TextMesh>(self).GetColor();
    // The mesh keeps 8 bits per channel, so 255 reads as 1.0 and 128 as about 0.502. A colour that
    // a script sets can therefore read back slightly changed.
    color = {stored.r / 255.0f, stored.g / 255.0f, stored.b / 255.0f, stored.a / 255.0f};
}

void TextMesh_CUSTOM_INTERNAL_set_color(ScriptingObjectPtr self, const NorvaEngine::Color& color)
{
    NativeObjectOrThrow<TextRenderingPrivate::TextMesh>(self).SetColor(ColorRGBA32::FromColorRGBAf(ColorRGBAf(color.r, color.g, color.b, color.a)));
}

InternalCallBindingTable GetTextBindings()
{
    // Built once, on the first call, and kept for the life of the program, because the returned
    // table holds a pointer to it.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_TEXT_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
