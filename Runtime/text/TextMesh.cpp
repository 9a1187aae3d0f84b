/*
 * Keeps a component's text as a mesh of its own and hands that mesh to the MeshRenderer beside it.
 * SetText, SetColor and loading on an active object end in ApplyToMesh, which asks the generator
 * cache for a layout and copies it through a matrix that applies the anchor, the size and the y
 * flip. SetupRenderer links mesh and renderer and fills an empty material slot; it runs on load
 * and again when a component is added. The other setters only store values.
 */
#include "Runtime/text/TextMesh.h"

#include <cmath>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/utility/UTF16String.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextMeshGenerator.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

namespace TextRenderingPrivate
{
NORVA_IMPLEMENT_OBJECT(TextMesh)
NORVA_IMPLEMENT_OBJECT_FACTORY(TextMesh)

namespace
{
constexpr uint32_t kTextMeshHideFlags = 61;

// Covers a MeshRenderer that arrives after the text; otherwise it would have no mesh until the
// next ApplyToMesh.
void HandleComponentAdded(TextMesh& text, MessageData&)
{
    text.SetupRenderer();
}
} // namespace

TextMesh::TextMesh(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}

TextMesh::~TextMesh() = default;

void TextMesh::InitializeClass()
{
    RegisterMessageHandler<TextMesh, &HandleComponentAdded>(Messages::kOnDidAddComponent, Messages::kOnDidAddComponent.parameterType);
}

void TextMesh::Reset()
{
    Super::Reset();
    m_OffsetZ = 0;
    m_CharacterSize = 1;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1;
    m_TabSize = 4;
}

void TextMesh::CleanupBeforeDestroy()
{
    // The component owns this mesh through a raw pointer, so it destroys it here and clears the
    // pointer.
    if (m_Mesh != nullptr)
        DestroyObject(m_Mesh);
    m_Mesh = nullptr;
    Super::CleanupBeforeDestroy();
}

void TextMesh::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy())
    {
        SetupRenderer();
        ApplyToMesh();
    }
}

TextRendering::Font* TextMesh::GetFont() const
{
    if (TextRendering::Font* font = m_Font)
        return font;
    // Reached when no font is set or the reference no longer resolves; m_Font itself stays as it
    // is.
    return TextRendering::GetBuiltinFont();
}

void TextMesh::SetText(const std::string& text)
{
    // This return also skips settings stored since the last rebuild, so an equal text does not
    // apply them.
    if (text == m_Text)
        return;
    m_Text = text;
    ApplyToMesh();
}

void TextMesh::SetColor(const ColorRGBA32& color)
{
    if (color.r == m_Color.r && color.g == m_Color.g && color.b == m_Color.b && color.a == m_Color.a)
        return;
    m_Color = color;
    // The colour is written into the vertices and is part of the cache key, so a new one needs the
    // whole rebuild.
    ApplyToMesh();
}

Mesh* TextMesh::GetMesh()
{
    if (m_Mesh == nullptr)
    {
        Object* object = Object::Produce(TypeOf<Mesh>(), kInstanceIDNone, kMemFont, kCreateOnMainThread);
        if (object == nullptr)
            return nullptr;
        m_Mesh = static_cast<Mesh*>(object);
        m_Mesh->Reset();
        m_Mesh->AwakeAfterLoad(4);
        m_Mesh->SetHideFlags(kTextMeshHideFlags);
    }
    return m_Mesh;
}

void TextMesh::SetupRenderer()
{
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActiveInHierarchy())
        return;
    MeshRenderer* renderer = GetGameObject().QueryComponent<MeshRenderer>();
    if (renderer == nullptr)
        return;
    renderer->SetSharedMesh(PPtr<Mesh>(GetMesh()));
    // Only an empty first slot is filled, so a material that was assigned there stays.
    if (renderer->GetMaterialCount() > 0 && renderer->GetMaterial(0).IsNull())
        if (TextRendering::Font* font = GetFont())
            renderer->SetMaterial(font->GetMaterial(), 0);
}

void TextMesh::ApplyToMesh()
{
    TextRendering::TextLayoutScope layout;
    Mesh* mesh = GetMesh();
    TextRendering::Font* font = GetFont();
    if (mesh == nullptr || font == nullptr)
        return;
    const UTF16String text(m_Text.c_str(), kMemTempAlloc);
    TextRendering::TextMeshGenerator* generator = TextRendering::TextMeshGenerator::Get(
        text, font, m_Anchor, m_Alignment, m_RichText, false, m_Color, m_FontSize, 0, m_TabSize, m_LineSpacing, 1.0f, m_FontStyle);
    if (generator == nullptr || generator->GetMesh() == nullptr)
        return;
    ++m_RebuildCount;
    const Rectf& bounds = generator->GetBounds();
    const float w = bounds.width, h = bounds.height;
    // The negative width and doubled height turn GetTextOffset into an anchor shift around the
    // origin. With w = 10 and h = 4, anchor 4 gives x = -5 and y = (8 - 4) / 2 = 2, and anchor 8
    // gives -10 and 4. Alignment 1 or 2 then adds back half or all of the width.
    Vector2f offset = generator->GetTextOffset(Rectf(0, 0, -w, 2 * h));
    if (m_Alignment == 1)
        offset.x += w / 2;
    else if (m_Alignment == 2)
        offset.x += w;
    const float c = font->GetImpl().m_PixelScale * m_CharacterSize;
    Matrix4x4f translate, scale;
    translate.SetTranslate(Vector3f(offset.x * c, offset.y * c, m_OffsetZ));
    // Layout y runs down and local y runs up, hence -c. Scaling comes before translation, so the
    // offset was multiplied by c above: with h = 4 and offset y = 2, the top edge 0 lands at 2c
    // and the bottom edge 4 at -2c.
    scale.SetScale(Vector3f(c, -c, c));
    Matrix4x4f matrix = translate;
    matrix *= scale;
    // The generator is shared and expires when unused, so its mesh is copied, not handed to the
    // renderer.
    mesh->CopyTransformedFrom(*generator->GetMesh(), matrix);
    AABB transformed;
    TransformAABB(generator->GetMesh()->GetBounds(), matrix, transformed);
    mesh->SetBounds(transformed);
    if (GetGameObjectPtr() != nullptr)
        if (MeshRenderer* renderer = GetGameObject().QueryComponent<MeshRenderer>())
            renderer->SetSharedMesh(PPtr<Mesh>(mesh));
}

template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Align();
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    // The two 16-bit values fill four bytes together, so no Align is needed before the next field.
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color");
}

NORVA_IMPLEMENT_TRANSFER(TextMesh)
} // namespace TextRenderingPrivate
