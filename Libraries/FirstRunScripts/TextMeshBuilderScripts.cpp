/*
 * Builds a mesh from a laid-out word in a single run of Start. The generator's vertices are copied
 * into separate arrays, indexed as quads and handed to the mesh filter, and the renderer gets the
 * font's material. A missing font or component, or a failed layout, logs an error and returns
 * before the filter or renderer is changed.
 */
#include "Libraries/FirstRunScripts/TextMeshBuilderScripts.h"

#include <string>

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Libraries/NorvaEngine/Text.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/String.h"

namespace FirstRun
{
void TextMeshBuilder::Start()
{
    using namespace NorvaEngine;
    auto* font = static_cast<Font*>(Resources::GetBuiltinResource(trx::GetTypeObject(trx::ClassOf<Font>()), trx::String::FromUtf8("Arial.ttf")));
    auto* filter = static_cast<MeshFilter*>(GetComponent(trx::GetTypeObject(trx::ClassOf<MeshFilter>())));
    auto* renderer = static_cast<MeshRenderer*>(GetComponent(trx::GetTypeObject(trx::ClassOf<MeshRenderer>())));
    if (!Object::op_Implicit(font) || filter == nullptr || renderer == nullptr)
    {
        Debug::LogError(trx::String::FromUtf8("TextMeshBuilder needs the built-in font, a mesh filter and a mesh renderer"));
        return;
    }

    TextGenerationSettings settings;
    settings.font = font;
    settings.color = Color::white();
    settings.fontSize = 32;
    settings.lineSpacing = 1;
    settings.scaleFactor = 1;
    settings.textAnchor = 4; // middle centre
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    // At 32 pixels a unit this box is 8 by 2 units. With the pivot at its centre it reaches from
    // -4 to 4 across and from -1 to 1 in height.
    settings.extents = {256, 64};
    settings.pivot = {0.5f, 0.5f};
    auto* generator = trx::New<TextGenerator>();
    generator->Construct();
    trx::String* text = trx::String::FromUtf8("Norva");
    if (!generator->Populate(text, settings))
    {
        Debug::LogError(trx::String::FromUtf8("TextMeshBuilder could not lay its text out"));
        return;
    }
    // Asked again with the same request, the generator answers from its cache.
    generator->Populate(text, settings);

    // Four vertices a character, in pixels about the pivot: a unit of the
    // scene is 32 of them.
    trx::List<UIVertex>* verts = generator->get_verts();
    const int32_t count = verts->get_Count();
    // Integer division: 20 vertices give 5 quads and so 30 indices. Vertices beyond the last whole
    // quad would be copied but not drawn.
    const int32_t quads = count / 4;
    auto* positions = trx::Array<Vector3>::New(count);
    auto* colors = trx::Array<Color32>::New(count);
    auto* uvs = trx::Array<Vector2>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        // Reads the list's backing array directly. That array may be longer than the list, so the
        // loop must stop at count and not at the array's length.
        const UIVertex& v = verts->_items->Data()[i];
        (*positions)[i] = {v.position.x / 32.0f, v.position.y / 32.0f, 0.0f};
        (*colors)[i] = v.color;
        (*uvs)[i] = v.uv0;
    }
    auto* triangles = trx::Array<int32_t>::New(quads * 6);
    // Two triangles share the diagonal from corner 0 to corner 2. Quad 1 starts at vertex 4 and
    // becomes 4, 5, 6 and 6, 7, 4.
    const int32_t corners[] = {0, 1, 2, 2, 3, 0};
    for (int32_t q = 0; q < quads; ++q)
        for (int32_t k = 0; k < 6; ++k)
            (*triangles)[q * 6 + k] = q * 4 + corners[k];

    auto* mesh = trx::New<Mesh>();
    mesh->Construct();
    // Vertices go in first, since the colours and texture coordinates match them one to one and
    // the triangles index them.
    mesh->set_vertices(positions);
    mesh->set_colors32(colors);
    mesh->set_uv(uvs);
    mesh->set_triangles(triangles);
    filter->set_sharedMesh(mesh);
    // The texture coordinates come from the font's layout, so they only fit the glyph texture of
    // that font's material.
    renderer->set_sharedMaterial(font->get_material());
    // The quad count is read back from the mesh, six indices each, so the line reports what the
    // mesh holds and not the local count.
    const std::string line = "TextMeshBuilder laid out " + std::to_string(generator->get_characterCountVisible()) + " characters and drew " +
                             std::to_string(mesh->get_triangles()->Length() / 6) + " quads";
    Debug::Log(trx::String::FromUtf8(line));
}
} // namespace FirstRun

TRX_DEFINE_CLASS(FirstRun::TextMeshBuilder)
