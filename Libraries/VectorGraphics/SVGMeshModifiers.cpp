/*
 * Lets two components rework a renderer's mesh each time it is rebuilt. Enabling one finds the
 * SVGRenderer on the same object, joins its modifier list and subscribes ModifyMesh to its prepare
 * event; disabling undoes both. From then on control comes from the renderer, which hands
 * ModifyMesh the mesh to change in place. The Update methods only ask the renderer for a rebuild,
 * and skip it when the renderer has already changed in the current frame. The last function
 * registers the classes with the runtime by name.
 */
#include "Libraries/VectorGraphics/SVGMeshModifiers.h"

#include <cmath>
#include <vector>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/VectorGraphics/SVGMeshUtility.h"
#include "Libraries/VectorGraphics/VectorGraphicsImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace VectorGraphics
{
using NorvaEngine::Mesh;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

namespace
{
bool ModifiersIsNull(NorvaEngine::Object* object)
{
    return NorvaEngine::Object::op_Equality(object, nullptr);
}

SVGRenderer* RendererOf(NorvaEngine::Component* self)
{
    return static_cast<SVGRenderer*>(self->GetComponent(trx::GetTypeObject(trx::ClassOf<SVGRenderer>())));
}

// Adding and removing handlers needs the address of the event field as a plain delegate pointer,
// hence the cast.
trx::Delegate** PrepareEvent(SVGRenderer* renderer)
{
    return reinterpret_cast<trx::Delegate**>(&renderer->onPrepareForRendering);
}

// Finds the renderer, joins its modifiers and its prepare event.
template<class M>
void Attach(M* modifier)
{
    modifier->shapeSource = RendererOf(modifier);
    modifier->renderer = modifier->shapeSource;
    // Without a renderer the modifier stays idle: Detach and both Update methods test this field
    // before using it.
    if (ModifiersIsNull(modifier->renderer))
        return;
    modifier->renderer->AddModifier(modifier);
    trx::EventAdd(PrepareEvent(modifier->renderer), trx::CreateDelegateFor<SVGPrepareForRendering>(modifier, &M::ModifyMesh));
}

template<class M>
void Detach(M* modifier)
{
    if (!ModifiersIsNull(modifier->renderer))
    {
        // This is a new delegate, not the one Attach added, so target and method must be the same
        // as there for the removal to find its match.
        trx::EventRemove(PrepareEvent(modifier->renderer), trx::CreateDelegateFor<SVGPrepareForRendering>(modifier, &M::ModifyMesh));
        modifier->renderer->RemoveModifier(modifier);
    }
    modifier->renderer = nullptr;
    modifier->shapeSource = nullptr;
}

// Both Update methods use this to avoid a second rebuild in a frame that has already had one.
bool ChangedThisFrame(SVGRenderer* renderer)
{
    return renderer->get_lastFrameChanged() == NorvaEngine::Time::get_frameCount();
}
} // namespace

void SVGStrokeRenderer::ModifyMesh(Mesh* mesh, bool)
{
    if (ModifiersIsNull(mesh) || ModifiersIsNull(shapeSource))
        return;
    trx::Array<SVGPath*>* outlines = shapeSource->get_colliderShape();
    // With no outlines at all the mesh is left as the renderer made it. That differs from outlines
    // that yield no stroke, where the mesh is cleared further down.
    if (outlines == nullptr || outlines->Length() == 0)
        return;
    std::vector<float> dashes;
    if (dashArray != nullptr)
        dashes.assign(dashArray->Data(), dashArray->Data() + dashArray->Length());
    std::vector<Mesh*> strokes;
    for (int32_t i = 0; i < outlines->Length(); ++i)
    {
        SVGPath* outline = outlines->Data()[i];
        // An outline of fewer than two points has no segment to stroke.
        if (outline == nullptr || outline->points == nullptr || outline->points->Length() < 2)
            continue;
        SVGSegments segments;
        // Joins neighbouring points, so 4 points give 3 segments. The last point is not joined to
        // the first here; closeMode is handed to the stroke builder instead.
        for (int32_t k = 0; k + 1 < outline->points->Length(); ++k)
            segments.emplace_back(outline->points->Data()[k], outline->points->Data()[k + 1]);
        // BuildStrokeMesh takes a pointer it could write through, so each outline gets a fresh
        // copy of the dashes. A null dashArray is passed on as null, while an empty one becomes an
        // empty pattern.
        std::vector<float> pattern = dashes;
        if (Mesh* stroke = SVGMeshUtility::BuildStrokeMesh(segments, color, lineJoin, lineCap, dashArray != nullptr ? &pattern : nullptr, closeMode,
                                                          width, miterLimit, dashOffset, roundDensity))
            strokes.push_back(stroke);
    }
    // One entry per stroke: an empty slot would be reported on every
    // rebuild, and the stroke renderer rebuilds every frame.
    auto* combine = trx::Array<NorvaEngine::CombineInstance>::New(int32_t(strokes.size()));
    for (size_t i = 0; i < strokes.size(); ++i)
        combine->Data()[i].set_mesh(strokes[i]);
    if (strokes.empty())
        mesh->Clear(false);
    else
        mesh->CombineMeshes(combine, false, false);
    // The strokes are temporary engine objects, needed only until they are combined. Left alone,
    // they would pile up with every rebuild.
    for (Mesh* stroke : strokes)
        NorvaEngine::Object::DestroyImmediate(stroke);
}

void SVGStrokeRenderer::OnEnable()
{
    Attach(this);
}

void SVGStrokeRenderer::OnDisable()
{
    // Kept in a local because Detach clears the field. Detaching comes first so that the rebuild
    // below no longer calls this modifier.
    SVGRenderer* previous = renderer;
    Detach(this);
    // The plain asset mesh comes back at once, not only at the next change;
    // a renderer going away with its object is left alone.
    if (!ModifiersIsNull(previous) && previous->get_isActiveAndEnabled())
        previous->UpdateRenderer(true);
}

// No field is compared with an earlier value, so a changed width, colour or dash shows up without
// any notice to the renderer.
void SVGStrokeRenderer::Update()
{
    if (!ModifiersIsNull(renderer) && !ChangedThisFrame(renderer))
        renderer->UpdateRenderer(true);
}

void SVGUVModifier::ModifyMesh(Mesh* mesh, bool)
{
    if (ModifiersIsNull(mesh) || uvTransform == nullptr)
        return;
    // The placement is worked on in a separate object so that the values set in uvTransform stay
    // untouched.
    if (workingTransform == nullptr)
        workingTransform = trx::New<SVGUVPlacement>();
    workingTransform->position = uvTransform->position;
    workingTransform->rotation = uvTransform->rotation;
    workingTransform->scale = uvTransform->scale;
    if (worldSpace)
    {
        // The placement is given in world space while the vertices are local, so it is brought
        // into local space and split again into position, rotation and scale.
        const SVGUVTransform placed = SVGUVTransform::FromMatrix(get_transform()->get_worldToLocalMatrix() * uvTransform->get_matrix());
        workingTransform = trx::New<SVGUVPlacement>();
        workingTransform->position = placed.position;
        workingTransform->rotation = placed.rotation;
        workingTransform->scale = placed.scale;
    }
    // Negative because the vertices are turned back into the placement's own axes.
    const float angle = -workingTransform->rotation * 0.017453292f;
    const float c = std::cos(angle), s = std::sin(angle);
    // A zero scale gives a factor of 0 instead of a division by zero, so that texture axis is 0.5
    // at every vertex.
    const Vector2 inverseScale{workingTransform->scale.x != 0.0f ? 1.0f / workingTransform->scale.x : 0.0f,
                               workingTransform->scale.y != 0.0f ? 1.0f / workingTransform->scale.y : 0.0f};
    trx::Array<Vector3>* vertices = mesh->get_vertices();
    trx::Array<Vector2>* uv = mesh->get_uv();
    // Checked before the loop, so a mesh with too few texture coordinates raises the exception
    // with nothing written.
    if (uv->Length() < vertices->Length())
        trx::RaiseIndexOutOfRangeException();
    const Vector2 position = workingTransform->position;
    for (int32_t i = 0; i < vertices->Length(); ++i)
    {
        // The difference runs from the vertex to the position, so without rotation u falls as x
        // grows. With position (0,0), rotation 0 and scale (2,2), vertex (1,0) gives d.x = -1 and
        // u = -0.5 + 0.5 = 0, while vertex (-1,0) gives u = 1. A vertex at the position itself
        // gets (0.5, 0.5).
        const Vector2 d{position.x - vertices->Data()[i].x, position.y - vertices->Data()[i].y};
        const Vector2 r{d.x * c - d.y * s, d.x * s + d.y * c};
        uv->Data()[i] = {r.x * inverseScale.x + 0.5f, r.y * inverseScale.y + 0.5f};
    }
    mesh->set_uv(uv);
    // Stores the matrix of uvTransform, not of the working copy, because Update compares against
    // uvTransform. With worldSpace on the two differ, and storing the working one could ask for a
    // rebuild again and again.
    lastMatrix = uvTransform->get_matrix();
}

void SVGUVModifier::OnEnable()
{
    Attach(this);
}

void SVGUVModifier::OnDisable()
{
    Detach(this);
}

void SVGUVModifier::Update()
{
    if (ModifiersIsNull(renderer) || ChangedThisFrame(renderer) || uvTransform == nullptr)
        return;
    if (!(uvTransform->get_matrix() == lastMatrix))
        renderer->UpdateRenderer(true);
}

void RegisterModifierClasses()
{
    using trx::RegisterClass;
    const char* image = kVectorGraphicsImageName;
    // The registered name differs from the C++ one, as SVGUVTransform is already the value type
    // that does the matrix work here. Stored scenes depend on the registered class and field
    // names, so renaming the C++ side must leave these strings alone.
    RegisterClass<SVGUVPlacement>(image, "VectorGraphics", "SVGUVTransform")
        .Flags(trx::kTypeSerializable)
        .Field("position", &SVGUVPlacement::position)
        .Field("rotation", &SVGUVPlacement::rotation)
        .Field("scale", &SVGUVPlacement::scale);
    // Static because a character array used as a template argument needs static storage.
    static constexpr char kStrokeMenuEntry[] = "Rendering/SVG Stroke Renderer";
    static constexpr char kUVMenuEntry[] = "Rendering/SVG UV Modifier";
    // shapeSource and renderer are public in C++ but registered as private, since Attach and
    // Detach manage them. The same holds for the working fields of the class below.
    RegisterClass<SVGStrokeRenderer>(image, "VectorGraphics", "SVGStrokeRenderer")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &ComponentMenu<kStrokeMenuEntry, 21>)
        .Field("lineJoin", &SVGStrokeRenderer::lineJoin)
        .Field("lineCap", &SVGStrokeRenderer::lineCap)
        .Field("color", &SVGStrokeRenderer::color)
        .Field("width", &SVGStrokeRenderer::width)
        .Field("miterLimit", &SVGStrokeRenderer::miterLimit)
        .Field("roundDensity", &SVGStrokeRenderer::roundDensity)
        .Field("dashArray", &SVGStrokeRenderer::dashArray)
        .Field("dashOffset", &SVGStrokeRenderer::dashOffset)
        .Field("closeMode", &SVGStrokeRenderer::closeMode)
        .Field("shapeSource", &SVGStrokeRenderer::shapeSource, trx::kFieldPrivate)
        .Field("renderer", &SVGStrokeRenderer::renderer, trx::kFieldPrivate)
        .Method("OnEnable", &SVGStrokeRenderer::OnEnable)
        .Method("OnDisable", &SVGStrokeRenderer::OnDisable)
        .Method("Update", &SVGStrokeRenderer::Update)
        .Method("ModifyMesh", &SVGStrokeRenderer::ModifyMesh, trx::kMethodPublic | trx::kMethodVirtual);
    RegisterClass<SVGUVModifier>(image, "VectorGraphics", "SVGUVModifier")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &ComponentMenu<kUVMenuEntry, 22>)
        .Field("uvTransform", &SVGUVModifier::uvTransform)
        .Field("worldSpace", &SVGUVModifier::worldSpace)
        .Field("shapeSource", &SVGUVModifier::shapeSource, trx::kFieldPrivate)
        .Field("renderer", &SVGUVModifier::renderer, trx::kFieldPrivate)
        .Field("workingTransform", &SVGUVModifier::workingTransform, trx::kFieldPrivate)
        .Field("lastMatrix", &SVGUVModifier::lastMatrix, trx::kFieldPrivate)
        .Method("OnEnable", &SVGUVModifier::OnEnable)
        .Method("OnDisable", &SVGUVModifier::OnDisable)
        .Method("Update", &SVGUVModifier::Update)
        .Method("ModifyMesh", &SVGUVModifier::ModifyMesh, trx::kMethodPublic | trx::kMethodVirtual);
}
} // namespace VectorGraphics
