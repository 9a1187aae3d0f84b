// Feeds arbitrary bytes to fonts: the first byte chooses the Font stored
// form (native or swapped byte order) or a font file handed to FreeType as a
// dynamic font's data. The font is then used as text uses it: woken (faces
// opened, metrics measured, its texture reset), asked for glyphs that are
// rendered and packed, and a text with markup, tabs and a line break is laid
// out through the generator and the cache of text meshes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/core/object/Object.h"
#include "Runtime/core/utility/UTF16String.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/CacheReader.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/FontFallback.h"
#include "Runtime/text/TextGenerator.h"
#include "Runtime/text/TextMeshGenerator.h"
#include "Runtime/textures/Texture2D.h"
#include "fuzz/FuzzEngine.h"

namespace
{
// The machine's own fonts stay out of it: only the input's faces answer.
TextRendering::SystemFontInfo NoSystemFonts(const std::string&, bool, bool)
{
    return TextRendering::SystemFontInfo();
}

void UseFont(TextRendering::Font& font, Texture2D& texture)
{
    font.SetTexture(PPtr<Texture>(&texture));
    font.SetMaterial(PPtr<Material>());
    font.GetImpl().m_FallbackFonts.clear();
    font.AwakeAfterLoad(0);
    TextRendering::FontImpl& impl = font.GetImpl();
    static const char16_t kText[] = u"Norva <b>bold</b> <i>it</i>\t<size=40>big</size>\n<color=#ff0000>x</color><quad size=20 width=2 height=1>\x00E9\x4E00";
    const uint16_t* units = reinterpret_cast<const uint16_t*>(kText);
    const int length = int(sizeof(kText) / sizeof(kText[0])) - 1;
    impl.CacheFontForText(units, length, 0, 0, nullptr, 1.0f);
    impl.GetCharacterIndexAtWidth(units, 5, 0, 0, 40);
    std::vector<TextRendering::UIVertex> vertices(4 * size_t(length) + 4);
    TextRendering::TextLayoutSettings settings;
    settings.text = units;
    settings.length = length;
    settings.font = &font;
    settings.richText = true;
    settings.maxWidth = 60;
    settings.alignment = 1;
    TextRendering::TextLayout layout(settings, vertices.data(), vertices.size());
    layout.PrepareLayout();
    layout.GenerateLayout();
    layout.ComputeTextBounds();
    TextRendering::TextMeshGenerator::Get(UTF16String("Norva\tis\nhere"), &font, 4, 3, true, false, ColorRGBA32(255, 255, 255, 255), 24, 0, 4, 1, 1, 1);
    TextRendering::TextMeshGenerator::Flush();
}

template<class Transfer>
void ReadStoredFont(std::vector<uint8_t>& bytes, Texture2D& texture)
{
    Object* object = Object::Produce(TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateOnMainThread);
    if (object == nullptr)
        return;
    TextRendering::Font& font = *static_cast<TextRendering::Font*>(object);
    font.Reset();
    uint8_t* blocks[1] = {bytes.data()};
    MemoryCacherReadBlocks source(blocks, bytes.size(), bytes.size());
    Transfer transfer(kSerializeGameRelease, kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    font.Transfer(transfer);
    transfer.GetCachedReader().End();
    UseFont(font, texture);
    DestroyObject(&font);
}

void ReadFontFile(const uint8_t* data, size_t size, Texture2D& texture)
{
    Object* object = Object::Produce(TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateOnMainThread);
    if (object == nullptr)
        return;
    TextRendering::Font& font = *static_cast<TextRendering::Font*>(object);
    font.Reset();
    font.SetName("Fuzzed");
    font.SetFontSize(16);
    TextRendering::FontImpl& impl = font.GetImpl();
    impl.m_ConvertCase = TextRendering::kDynamicFont;
    impl.m_FontNames = {"Fuzzed"};
    impl.m_FontData.assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    UseFont(font, texture);
    DestroyObject(&font);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(true);
    TextRendering::SetSystemFontFinder(&NoSystemFonts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    Texture2D* texture = NewTexture2D(0);
    if (texture == nullptr)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    switch (data[0] % 3)
    {
    case 0: ReadStoredFont<BinaryReadTransfer>(bytes, *texture); break;
    case 1: ReadStoredFont<SwappedBinaryReadTransfer>(bytes, *texture); break;
    default: ReadFontFile(data + 1, size - 1, *texture); break;
    }
    DestroyObject(texture);
    return 0;
}
