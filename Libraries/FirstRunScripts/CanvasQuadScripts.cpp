/*
 * Builds a four-vertex mesh for a UI panel and hands it to the panel's canvas renderer. Start only
 * subscribes a closure to the event raised before canvases render; the work is done in
 * BuildIfNeeded when that event calls it. The renderer's material count serves as the "already
 * built" mark, so no flag is kept on the behaviour.
 */
#include "Libraries/FirstRunScripts/CanvasQuadScripts.h"

#include "Libraries/NorvaEngine/Canvas.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace FirstRun
{
void CanvasQuadPainter::Start()
{
    CanvasQuadPainter* painter = this;
    NorvaEngine::Canvas::add_willRenderCanvases(
        trx::MakeClosureDelegate<NorvaEngine::WillRenderCanvases>([painter]() { painter->BuildIfNeeded(); }));
}

void CanvasQuadPainter::BuildIfNeeded()
{
    using namespace NorvaEngine;
    // The closure holds a plain pointer and stays subscribed, so it can be called after the object
    // is destroyed. This test has to come before any component is looked up.
    if (!Object::op_Implicit(this))
        return;
    auto* renderer = static_cast<CanvasRenderer*>(GetComponent(trx::GetTypeObject(trx::ClassOf<CanvasRenderer>())));
    Transform* transform = get_transform();
    // The class is checked here because the cast to RectTransform below is unchecked.
    if (renderer == nullptr || transform == nullptr || !trx::IsSubclassOf(transform->GetClass(), trx::ClassOf<RectTransform>()))
    {
        Debug::LogError(trx::String::FromUtf8("CanvasQuadPainter needs a canvas renderer on a rectangle transform"));
        return;
    }
    if (renderer->get_materialCount() != 0)
        return;
    auto* rect = static_cast<RectTransform*>(transform);
    // The panel's rectangle in its own space: its size, offset by the pivot.
    const Vector2 size = rect->get_sizeDelta();
    const Vector2 pivot = rect->get_pivot();
    // A 200 by 100 panel with its pivot at (0.5, 0.5) runs from -100 to 100 across and from -50 to
    // 50 upwards; with the pivot at (0, 0) it starts at the origin.
    const float left = -pivot.x * size.x, bottom = -pivot.y * size.y;
    const float right = left + size.x, top = bottom + size.y;

    // Corner order is bottom left, bottom right, top left, top right. The uvs and the triangle
    // indices rely on it, so all three must change together.
    auto* positions = trx::Array<Vector3>::New(4);
    (*positions)[0] = {left, bottom, 0};
    (*positions)[1] = {right, bottom, 0};
    (*positions)[2] = {left, top, 0};
    (*positions)[3] = {right, top, 0};
    auto* colors = trx::Array<Color32>::New(4);
    for (int32_t i = 0; i < 4; ++i)
        (*colors)[i] = Color32{40, 200, 90, 255};
    auto* uvs = trx::Array<Vector2>::New(4);
    (*uvs)[0] = {0, 0};
    (*uvs)[1] = {1, 0};
    (*uvs)[2] = {0, 1};
    (*uvs)[3] = {1, 1};
    auto* triangles = trx::Array<int32_t>::New(6);
    // Two triangles that share the edge between corners 1 and 2. Both run clockwise with x to the
    // right and y up, so they face the same way.
    const int32_t order[] = {0, 2, 1, 1, 2, 3};
    for (int32_t i = 0; i < 6; ++i)
        (*triangles)[i] = order[i];

    auto* mesh = trx::New<Mesh>();
    mesh->Construct();
    mesh->SetArrayForChannel(Mesh::kVertex, positions);
    mesh->SetArrayForChannel(Mesh::kColor, Mesh::kFormatColor32, 4, colors);
    mesh->SetArrayForChannel(Mesh::kTexCoord0, uvs);
    // Set after the positions, because the indices refer to them.
    mesh->set_triangles(triangles);

    // No texture of its own: the UI shader's white default leaves the vertex
    // colours as they are.
    renderer->SetMaterialWithTexture(Canvas::GetDefaultCanvasMaterial(), nullptr);
    renderer->SetColor(Color::white());
    renderer->SetMesh(mesh);
    Debug::Log(trx::String::FromUtf8("CanvasQuadPainter handed its panel a quad mesh before the canvases rendered"));
}
} // namespace FirstRun

TRX_DEFINE_CLASS(FirstRun::CanvasQuadPainter)
