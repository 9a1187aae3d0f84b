#pragma once
// Fonts made the way loading makes them: a dynamic font over DejaVu Sans's
// bytes, or one whose glyphs come from a synthetic source of known sizes,
// each with its own Alpha8 texture. Destroyed when the holder goes.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/core/object/Object.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/FontFallback.h"
#include "Runtime/textures/Texture2D.h"

constexpr const char* kDejaVuSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

template<class T>
class TextScopedObject
{
public:
    TextScopedObject()
    {
        m_Object = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateOnMainThread));
        m_Object->Reset();
        m_ID = m_Object->GetInstanceID();
    }
    ~TextScopedObject()
    {
        if (Object* object = FindObjectByInstanceID(m_ID, true))
            DestroyObjectChecked(object);
    }
    TextScopedObject(const TextScopedObject&) = delete;
    TextScopedObject& operator=(const TextScopedObject&) = delete;
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    T* get() const { return m_Object; }

private:
    T* m_Object;
    InstanceID m_ID;
};

inline std::vector<char> ReadDejaVuSans()
{
    std::ifstream in(kDejaVuSansPath, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A dynamic font with its texture; awakened as loading would.
struct TestFont
{
    TextScopedObject<Texture2D> texture;
    TextScopedObject<TextRendering::Font> font;

    // With DejaVu's bytes, or (synthetic) with fixed metrics for a glyph source.
    explicit TestFont(int fontSize, bool synthetic, float ascent = 10, float descent = -2, float lineSpacing = 14)
    {
        TextRendering::FontImpl& impl = font->GetImpl();
        font->SetName("TestFont");
        font->SetFontSize(fontSize);
        font->SetTexture(PPtr<Texture>(texture.get()));
        impl.m_ConvertCase = TextRendering::kDynamicFont;
        impl.m_FontNames = {"DejaVu Sans"};
        if (synthetic)
        {
            impl.m_FontNames = {"Synthetic"};
            impl.m_Ascent = ascent;
            impl.m_Descent = descent;
            font->SetLineSpacing(lineSpacing);
        }
        else
        {
            const std::vector<char> bytes = ReadDejaVuSans();
            impl.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
        }
        font->AwakeAfterLoad(0);
    }
    TextRendering::FontImpl& impl() { return font->GetImpl(); }
};

// No installed font answers: lookups stay inside the test's own faces.
inline TextRendering::SystemFontInfo NoSystemFonts(const std::string&, bool, bool)
{
    return TextRendering::SystemFontInfo();
}

class ScopedGlyphSource
{
public:
    explicit ScopedGlyphSource(TextRendering::GlyphSource source)
    {
        TextRendering::SetGlyphSourceForTests(source);
        TextRendering::SetSystemFontFinder(&NoSystemFonts);
    }
    ~ScopedGlyphSource()
    {
        TextRendering::SetGlyphSourceForTests(nullptr);
        TextRendering::SetSystemFontFinder(nullptr);
    }
    ScopedGlyphSource(const ScopedGlyphSource&) = delete;
    ScopedGlyphSource& operator=(const ScopedGlyphSource&) = delete;
};
