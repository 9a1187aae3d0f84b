// NorvaEngine.Font, TextGenerationSettings, TextGenerator and TextMesh over
// their internal calls, with the generator's cache and settings checks.
#include "Libraries/NorvaEngine/Text.h"

#include <algorithm>

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/TextCalls.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"

namespace NorvaEngine
{
// ---- Font ----
trx::Delegate* Font::textureRebuilt = nullptr;

void Font::add_textureRebuilt(FontTextureRebuiltHandler* handler)
{
    // Passes the address of the static field, since the helper has to replace the delegate stored
    // there and not a local copy of it.
    trx::EventAdd(&textureRebuilt, handler);
}

void Font::remove_textureRebuilt(FontTextureRebuiltHandler* handler)
{
    trx::EventRemove(&textureRebuilt, handler);
}

void Font::InvokeTextureRebuilt_Internal(Font* font)
{
    // One load into a local serves both the null test and the call. Were the field read twice,
    // another thread could remove the last handler in between and leave a null to invoke. A
    // handler removed after this load is still called this time.
    if (trx::Delegate* handlers = __atomic_load_n(&textureRebuilt, __ATOMIC_ACQUIRE))
        static_cast<FontTextureRebuiltHandler*>(handlers)->Invoke(font);
    // Checked only after the static handlers have run, so they are invoked even with a null font.
    // The check has to stay ahead of the read of the font's own callback below.
    if (font == nullptr)
        trx::RaiseNullReferenceException();
    if (font->rebuildCallback != nullptr)
        static_cast<FontRebuildCallback*>(font->rebuildCallback)->Invoke();
}

Material* Font::get_material()
{
    // The call table declares a plain object result, so the type is restored here by an unchecked
    // cast.
    return static_cast<Material*>(NORVA_CHECKED_CALL(Font, get_material)(this));
}

bool Font::HasCharacter(char16_t c)
{
    return NORVA_CHECKED_CALL(Font, HasCharacter)(this, c);
}

bool Font::get_dynamic()
{
    return NORVA_CHECKED_CALL(Font, get_dynamic)(this);
}

int32_t Font::get_fontSize()
{
    return NORVA_CHECKED_CALL(Font, get_fontSize)(this);
}

void Font::TrxMore(trx::ClassBuilder<Font> builder)
{
    builder.StaticField("textureRebuilt", &Font::textureRebuilt, trx::kFieldPrivate);
    // Nested types are registered with an empty namespace and tied to Font by NestedIn. The second
    // one's managed name, TextureRebuiltHandler, differs from its C++ name, so a lookup by name
    // must use the string.
    trx::RegisterClass<FontRebuildCallback>(kNorvaEngineImageName, "", "FontRebuildCallback")
        .NestedIn<Font>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &FontRebuildCallback::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    trx::RegisterClass<FontTextureRebuiltHandler>(kNorvaEngineImageName, "", "TextureRebuiltHandler")
        .NestedIn<Font>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &FontTextureRebuiltHandler::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
}

// ---- TextGenerationSettings ----
// Colours and positions compare exactly: a colour or a rectangle that moved
// by a hair is another result.
bool TextGenerationSettings::CompareColors(Color left, Color right)
{
    // A NaN component is unequal even to itself, so a request holding one never matches the last
    // and is generated again each time.
    return left.r == right.r && left.g == right.g && left.b == right.b && left.a == right.a;
}

bool TextGenerationSettings::CompareVector2(Vector2 left, Vector2 right)
{
    return left.x == right.x && left.y == right.y;
}

bool TextGenerationSettings::Equals(TextGenerationSettings other)
{
    // Decides whether TextGenerator may reuse its last result. The chain stops at the first
    // difference, and the engine-object comparison of the fonts comes last, reached only when the
    // rest agrees.
    return CompareColors(color, other.color) && fontSize == other.fontSize && Mathf::Approximately(scaleFactor, other.scaleFactor) &&
           bestFitMinSize == other.bestFitMinSize && bestFitMaxSize == other.bestFitMaxSize &&
           Mathf::Approximately(lineSpacing, other.lineSpacing) && fontStyle == other.fontStyle && richText == other.richText &&
           textAnchor == other.textAnchor && alignByGeometry == other.alignByGeometry && bestFit == other.bestFit &&
           updateBounds == other.updateBounds && horizontalOverflow == other.horizontalOverflow &&
           verticalOverflow == other.verticalOverflow && CompareVector2(extents, other.extents) && CompareVector2(pivot, other.pivot) &&
           Object::op_Equality(font, other.font);
}

// ---- TextGenerator ----
void TextGenerator::ConstructWithCapacity(int32_t initialCapacity)
{
    // No layout places more characters than the engine's limit (and one for
    // the closing line break): a longer text reserves no more than that.
    initialCapacity = std::clamp(initialCapacity, 0, kMostCharacters);
    // Four vertices for each character, plus room for one more character. The default capacity of
    // 50 reserves 204 vertices and 51 characters; a negative one becomes 0 and reserves 4 and 1.
    // The clamp above also keeps this product far from overflowing.
    m_Verts = trx::List<UIVertex>::New((initialCapacity + 1) * 4);
    m_Characters = trx::List<UICharInfo>::New(initialCapacity + 1);
    m_Lines = trx::List<UILineInfo>::New(20);
    NORVA_CHECKED_CALL(TextGenerator, Init)(this);
}

void TextGenerator::Dispose()
{
    NORVA_CHECKED_CALL(TextGenerator, Dispose_cpp)(this);
}

void TextGenerator::Finalize()
{
    // The base finalizer has to run whether or not Dispose raises: the handler runs it and then
    // passes the exception on, and the normal path runs it below.
    try
    {
        Dispose();
    }
    catch (...)
    {
        trx::Object::Finalize();
        throw;
    }
    trx::Object::Finalize();
}

namespace
{
void WarnAboutFont(Font* font, const char* text)
{
    // The array supplies the '{0}' of the message. The font must be non-null, as its name is read
    // here; ValidatedSettings calls this only under hasFont.
    auto* args = trx::Array<trx::Object*>::New(1);
    (*args)[0] = font->get_name();
    Debug::LogWarningWithFormat(font, trx::String::FromUtf8(text), args);
}
} // namespace

TextGenerationSettings TextGenerator::ValidatedSettings(TextGenerationSettings settings)
{
    const bool hasFont = NorvaEngine::Object::op_Inequality(settings.font, nullptr);
    // The test of hasFont comes first so that get_dynamic is never called on a missing font. Past
    // this point the font is either missing or not dynamic, and a missing one has its overrides
    // cleared without a warning.
    if (hasFont && settings.font->get_dynamic())
        return settings;
    // Size and style share one warning: size 24 with style 1 on a font that is not dynamic logs
    // once, and both become 0. Best fit is warned about separately below.
    if (settings.fontSize != 0 || settings.fontStyle != 0)
    {
        if (hasFont)
            WarnAboutFont(settings.font, "Font size and style overrides are only supported for dynamic fonts; font '{0}' is not dynamic.");
        settings.fontSize = 0;
        settings.fontStyle = 0;
    }
    if (settings.bestFit)
    {
        if (hasFont)
            WarnAboutFont(settings.font, "Best fit is only supported for dynamic fonts; font '{0}' is not dynamic.");
        settings.bestFit = false;
    }
    return settings;
}

int32_t TextGenerator::PopulateWithError(trx::String* text, TextGenerationSettings settings)
{
    // The pointer test settles the same string and two nulls without comparing characters. A null
    // against a real string counts as different text.
    const bool sameText = text == m_LastString || (text != nullptr && m_LastString != nullptr && text->Equals(m_LastString));
    // The flag is false until the first generation and again after Invalidate, which forces a new
    // one. A reused result returns its error flags again, so a failed request stays failed without
    // asking the engine.
    if (m_HasGenerated && sameText && settings.Equals(m_LastSettings))
        return m_LastValid;
    m_LastValid = PopulateAlways(text, settings);
    return m_LastValid;
}

int32_t TextGenerator::PopulateAlways(trx::String* text, TextGenerationSettings settings)
{
    m_LastString = text;
    m_HasGenerated = true;
    // The lists keep their old contents for now; clearing the flags makes each getter refill its
    // list when next asked.
    m_CachedVerts = false;
    m_CachedCharacters = false;
    m_CachedLines = false;
    // Stores the settings as the caller gave them, before validation. If the corrected copy were
    // kept, size 24 on a font that is not dynamic would be compared with a stored 0, so each
    // repeat would generate and warn again.
    m_LastSettings = settings;
    const TextGenerationSettings v = ValidatedSettings(settings);
    // Filled by the engine through the last argument of the call. This value, and not the call's
    // own bool, becomes the result; 0 means success.
    uint32_t error = 0;
    // Without a font the engine still hears of the request: it reports the
    // last result as no longer valid.
    Font* font = NorvaEngine::Object::op_Equality(v.font, nullptr) ? nullptr : v.font;
    (void)NORVA_CHECKED_CALL(TextGenerator, INTERNAL_CALL_Populate_Internal_cpp)(
        this, text, font, v.color, v.fontSize, v.scaleFactor, v.lineSpacing, v.fontStyle, v.richText, v.bestFit, v.bestFitMinSize,
        v.bestFitMaxSize, v.verticalOverflow, v.horizontalOverflow, v.updateBounds, v.textAnchor, v.extents.x, v.extents.y, v.pivot.x, v.pivot.y,
        v.generateOutOfBounds, v.alignByGeometry, error);
    m_LastValid = int32_t(error);
    return m_LastValid;
}

bool TextGenerator::PopulateWithErrors(trx::String* text, TextGenerationSettings settings, GameObject* context)
{
    // The error may come from a reused result, so repeating a failing request logs its errors each
    // time, unlike the warnings of ValidatedSettings, which need a new generation.
    const int32_t error = PopulateWithError(text, settings);
    if (error == 0)
        return true;
    auto logAboutFont = [&](const char* message) {
        auto* args = trx::Array<trx::Object*>::New(1);
        (*args)[0] = settings.font;
        Debug::LogErrorWithFormat(context, trx::String::FromUtf8(message), args);
    };
    // The flags are tested independently: an error of 3 logs both messages. An error with neither
    // bit still returns false, but logs nothing.
    if ((error & kErrorFontSize) != 0)
        logAboutFont("Font '{0}' is not dynamic, so its size can't be changed.");
    if ((error & kErrorFontStyle) != 0)
        logAboutFont("Font '{0}' is not dynamic, so its style can't be changed.");
    return false;
}

float TextGenerator::GetPreferredWidth(trx::String* text, TextGenerationSettings settings)
{
    // Changes only this call's copy of the settings. The measurement still becomes the generator's
    // last request, so vertices, characters and lines read afterwards belong to it and not to an
    // earlier layout.
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    PopulateWithError(text, settings);
    return get_rectExtents().width;
}

float TextGenerator::GetPreferredHeight(trx::String* text, TextGenerationSettings settings)
{
    // The horizontal mode stays as the caller set it, unlike in GetPreferredWidth. If it is
    // already 1, measuring the height right after the width of the same text reuses that layout;
    // otherwise a second one is generated.
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    PopulateWithError(text, settings);
    return get_rectExtents().height;
}

Rect TextGenerator::get_rectExtents()
{
    // Asked of the engine on every call, with no cached copy, so it describes the latest
    // generation.
    Rect extents{};
    NORVA_CHECKED_CALL(TextGenerator, INTERNAL_get_rectExtents)(this, extents);
    return extents;
}

trx::List<UIVertex>* TextGenerator::get_verts()
{
    if (!m_CachedVerts)
    {
        GetVertices(m_Verts);
        // Set only after the fill returns, so a fill that raises is tried again on the next read.
        // The other two getters keep the same order.
        m_CachedVerts = true;
    }
    return m_Verts;
}

trx::List<UICharInfo>* TextGenerator::get_characters()
{
    if (!m_CachedCharacters)
    {
        GetCharacters(m_Characters);
        m_CachedCharacters = true;
    }
    return m_Characters;
}

trx::List<UILineInfo>* TextGenerator::get_lines()
{
    if (!m_CachedLines)
    {
        GetLines(m_Lines);
        m_CachedLines = true;
    }
    return m_Lines;
}

void TextGenerator::GetVertices(trx::List<UIVertex>* vertices)
{
    // Fills the list it is given and leaves the cached flag alone, so a caller passing its own
    // list does not affect what get_verts returns.
    NORVA_CHECKED_CALL(TextGenerator, GetVerticesInternal)(this, vertices);
}

void TextGenerator::GetCharacters(trx::List<UICharInfo>* characters)
{
    NORVA_CHECKED_CALL(TextGenerator, GetCharactersInternal)(this, characters);
}

void TextGenerator::GetLines(trx::List<UILineInfo>* lines)
{
    NORVA_CHECKED_CALL(TextGenerator, GetLinesInternal)(this, lines);
}

int32_t TextGenerator::get_characterCount()
{
    return NORVA_CHECKED_CALL(TextGenerator, get_characterCount)(this);
}

int32_t TextGenerator::get_lineCount()
{
    return NORVA_CHECKED_CALL(TextGenerator, get_lineCount)(this);
}

// ---- TextMesh ----
void TextMesh::set_text(trx::String* text)
{
    NORVA_CHECKED_CALL(TextMesh, set_text)(this, text);
}

Color TextMesh::get_color()
{
    Color color;
    NORVA_CHECKED_CALL(TextMesh, INTERNAL_get_color)(this, color);
    return color;
}

void TextMesh::set_color(Color color)
{
    NORVA_CHECKED_CALL(TextMesh, INTERNAL_set_color)(this, color);
}
} // namespace NorvaEngine

// These stand outside the namespace and so use qualified names. The two delegate types are absent
// because Font::TrxMore registers them.
TRX_DEFINE_CLASS(NorvaEngine::Font)
TRX_DEFINE_CLASS(NorvaEngine::TextGenerationSettings)
TRX_DEFINE_CLASS(NorvaEngine::TextGenerator)
TRX_DEFINE_CLASS(NorvaEngine::TextMesh)
