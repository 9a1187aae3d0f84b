// NorvaEngine.Font and TextMesh over their internal calls, with the font's
// rebuild notice.
#include "Libraries/NorvaEngine/Text.h"

#include "Libraries/NorvaEngine/TextCalls.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"

namespace NorvaEngine
{
trx::Delegate* Font::textureRebuilt = nullptr;

void Font::add_textureRebuilt(FontTextureRebuiltHandler* handler)
{
    trx::EventAdd(&textureRebuilt, handler);
}

void Font::remove_textureRebuilt(FontTextureRebuiltHandler* handler)
{
    trx::EventRemove(&textureRebuilt, handler);
}

void Font::InvokeTextureRebuilt_Internal(Font* font)
{
    // One read: a handler that subscribes or leaves meanwhile hears the next rebuild.
    if (trx::Delegate* handlers = __atomic_load_n(&textureRebuilt, __ATOMIC_ACQUIRE))
        static_cast<FontTextureRebuiltHandler*>(handlers)->Invoke(font);
    if (font == nullptr)
        trx::RaiseNullReferenceException();
    if (FontTextureRebuildCallback* callback = font->m_FontTextureRebuildCallback)
        callback->Invoke();
}

Material* Font::get_material()
{
    return static_cast<Material*>(NORVA_CHECKED_CALL(Font, get_material)(this));
}

bool Font::HasCharacter(char16_t character)
{
    return NORVA_CHECKED_CALL(Font, HasCharacter)(this, character);
}

bool Font::get_dynamic()
{
    return NORVA_CHECKED_CALL(Font, get_dynamic)(this);
}

int32_t Font::get_fontSize()
{
    return NORVA_CHECKED_CALL(Font, get_fontSize)(this);
}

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

void TextMesh::set_color(const Color& color)
{
    NORVA_CHECKED_CALL(TextMesh, INTERNAL_set_color)(this, color);
}

void RegisterTextApi()
{
    using trx::RegisterClass;
    constexpr const char* kImage = kNorvaEngineImageName;
    RegisterClass<Font>(kImage, "NorvaEngine", "Font")
        .Parent<Object>()
        .Flags(trx::kTypeSealed)
        .StaticField("textureRebuilt", &Font::textureRebuilt, trx::kFieldPrivate)
        .Field("m_FontTextureRebuildCallback", &Font::m_FontTextureRebuildCallback, trx::kFieldPrivate)
        .Method("add_textureRebuilt", &Font::add_textureRebuilt, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("remove_textureRebuilt", &Font::remove_textureRebuilt, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("InvokeTextureRebuilt_Internal", &Font::InvokeTextureRebuilt_Internal, trx::kMethodPrivate)
        .Method("get_textureRebuildCallback", &Font::get_textureRebuildCallback)
        .Method("set_textureRebuildCallback", &Font::set_textureRebuildCallback)
        .Method("get_material", &Font::get_material)
        .Method("HasCharacter", &Font::HasCharacter)
        .Method("get_dynamic", &Font::get_dynamic)
        .Method("get_fontSize", &Font::get_fontSize);
    RegisterClass<FontTextureRebuildCallback>(kImage, "", "FontTextureRebuildCallback")
        .NestedIn<Font>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &FontTextureRebuildCallback::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    RegisterClass<TextMesh>(kImage, "NorvaEngine", "TextMesh")
        .Parent<Component>()
        .Flags(trx::kTypeSealed)
        .Method("set_text", &TextMesh::set_text)
        .Method("get_color", &TextMesh::get_color)
        .Method("set_color", &TextMesh::set_color);
    RegisterClass<FontTextureRebuiltHandler>(kImage, "NorvaEngine", "FontTextureRebuiltHandler")
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &FontTextureRebuiltHandler::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
}
} // namespace NorvaEngine
