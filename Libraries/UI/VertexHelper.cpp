/*
 * Stores UI vertices in parallel pooled lists and runs the mesh effects that rewrite them. A
 * helper borrows its lists when built, is filled vertex by vertex or from a stream, is written out
 * by FillMesh, and gives the lists back in Dispose, after which its other operations raise. Shadow
 * and Outline flatten the store into a stream with one vertex per index, grow that stream, then
 * clear the store and load it again. Setters and enable or disable messages only mark the
 * graphic's vertices dirty; the mesh work happens later, in ModifyMesh.
 */
#include "Libraries/UI/VertexHelper.h"

#include <algorithm>
#include <string>

#include "Libraries/NorvaEngine/Canvas.h"
#include "Libraries/NorvaEngine/ComponentMenu.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/UI/Graphic.h"
#include "Platform/Trevix/Exception.h"

namespace NorvaUI
{
using NorvaEngine::Color32;
using NorvaEngine::UIVertex;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;
using NorvaEngine::Vector4;

namespace
{
// A null array adds nothing, so a mesh lacking some attribute leaves that list empty.
template<class T>
void AppendArray(trx::List<T>* list, trx::Array<T>* values)
{
    if (values == nullptr)
        return;
    for (int64_t i = 0; i < values->Length(); ++i)
        list->Add((*values)[i]);
}
} // namespace

VertexHelper* VertexHelper::New()
{
    VertexHelper* helper = trx::New<VertexHelper>();
    helper->Construct();
    return helper;
}

// The lists start null and are all borrowed here, so a helper made without this step counts as
// disposed.
void VertexHelper::Construct()
{
    m_Positions = ListPool<Vector3>::Get();
    m_Colors = ListPool<Color32>::Get();
    m_Uv0S = ListPool<Vector2>::Get();
    m_Uv1S = ListPool<Vector2>::Get();
    m_Normals = ListPool<Vector3>::Get();
    m_Tangents = ListPool<Vector4>::Get();
    m_Indices = ListPool<int32_t>::Get();
}

VertexHelper* VertexHelper::FromMesh(NorvaEngine::Mesh* mesh)
{
    VertexHelper* helper = New();
    AppendArray(helper->m_Positions, mesh->get_vertices());
    AppendArray(helper->m_Colors, mesh->get_colors32());
    AppendArray(helper->m_Uv0S, mesh->get_uv());
    AppendArray(helper->m_Uv1S, mesh->get_uv2());
    AppendArray(helper->m_Normals, mesh->get_normals());
    AppendArray(helper->m_Tangents, mesh->get_tangents());
    // Just the indices of submesh 0 are read, the same submesh FillMesh writes.
    AppendArray(helper->m_Indices, mesh->GetIndices(0));
    return helper;
}

// Testing one list is enough, because Construct sets all seven together and Dispose nulls all
// seven together.
VertexHelper* VertexHelper::Lists()
{
    if (m_Positions == nullptr)
        trx::RaiseNullReferenceException();
    return this;
}

void VertexHelper::Clear()
{
    Lists();
    m_Positions->Clear();
    m_Colors->Clear();
    m_Uv0S->Clear();
    m_Uv1S->Clear();
    m_Normals->Clear();
    m_Tangents->Clear();
    m_Indices->Clear();
}

// Index i must exist in each of the six attribute lists, since one vertex is spread over them at
// the same position.
void VertexHelper::PopulateUIVertex(UIVertex& vertex, int32_t i)
{
    Lists();
    vertex.position = m_Positions->get_Item(i);
    vertex.color = m_Colors->get_Item(i);
    vertex.uv0 = m_Uv0S->get_Item(i);
    vertex.uv1 = m_Uv1S->get_Item(i);
    vertex.normal = m_Normals->get_Item(i);
    vertex.tangent = m_Tangents->get_Item(i);
}

void VertexHelper::SetUIVertex(UIVertex vertex, int32_t i)
{
    Lists();
    m_Positions->set_Item(i, vertex.position);
    m_Colors->set_Item(i, vertex.color);
    m_Uv0S->set_Item(i, vertex.uv0);
    m_Uv1S->set_Item(i, vertex.uv1);
    m_Normals->set_Item(i, vertex.normal);
    m_Tangents->set_Item(i, vertex.tangent);
}

void VertexHelper::FillMesh(NorvaEngine::Mesh* mesh)
{
    Lists();
    mesh->Clear();
    // The limit is exclusive: 64999 vertices pass and 65000 raise. CopiesFit uses the same bound,
    // so an effect backs out before this point is reached through its own copies.
    if (m_Positions->get_Count() >= kMaxVertices)
        trx::RaiseArgumentException("Mesh can not have more than 65000 vertices");
    mesh->SetVertices(m_Positions);
    mesh->SetColors(m_Colors);
    mesh->SetUVs(0, m_Uv0S);
    mesh->SetUVs(1, m_Uv1S);
    mesh->SetNormals(m_Normals);
    mesh->SetTangents(m_Tangents);
    mesh->SetTrianglesList(m_Indices, 0);
    mesh->RecalculateBounds();
}

// A second call finds m_Positions null and returns, so no list goes back to the pool twice.
// Nulling the pointers keeps this helper away from lists another user may since have borrowed.
void VertexHelper::Dispose()
{
    if (m_Positions == nullptr)
        return;
    ListPool<Vector3>::Release(m_Positions);
    ListPool<Color32>::Release(m_Colors);
    ListPool<Vector2>::Release(m_Uv0S);
    ListPool<Vector2>::Release(m_Uv1S);
    ListPool<Vector3>::Release(m_Normals);
    ListPool<Vector4>::Release(m_Tangents);
    ListPool<int32_t>::Release(m_Indices);
    m_Positions = nullptr;
    m_Colors = nullptr;
    m_Uv0S = nullptr;
    m_Uv1S = nullptr;
    m_Normals = nullptr;
    m_Tangents = nullptr;
    m_Indices = nullptr;
}

void VertexHelper::AddVertFull(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent)
{
    Lists();
    m_Positions->Add(position);
    m_Colors->Add(color);
    m_Uv0S->Add(uv0);
    m_Uv1S->Add(uv1);
    m_Normals->Add(normal);
    m_Tangents->Add(tangent);
}

// The second texture coordinate, normal and tangent still get default values, because the six
// attribute lists must grow by one entry together.
void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0)
{
    AddVertFull(position, color, uv0, Vector2::zero(), kDefaultNormal, kDefaultTangent);
}

void VertexHelper::AddVertRecord(UIVertex v)
{
    AddVertFull(v.position, v.color, v.uv0, v.uv1, v.normal, v.tangent);
}

// Indices are absolute positions in the store and are not checked against the vertex count.
void VertexHelper::AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2)
{
    Lists();
    m_Indices->Add(idx0);
    m_Indices->Add(idx1);
    m_Indices->Add(idx2);
}

// Both checks come before the first append, so a null or short array leaves the store unchanged.
// Entries past the fourth are ignored.
void VertexHelper::AddUIVertexQuad(trx::Array<UIVertex>* verts)
{
    if (verts == nullptr)
        trx::RaiseNullReferenceException();
    if (verts->Length() < 4)
        trx::RaiseIndexOutOfRangeException();
    // Taken before the vertices are added, so it is the index of the quad's first corner. With 4
    // vertices already stored, the triangles become 4, 5, 6 and 6, 7, 4, sharing the edge between
    // corners 4 and 6.
    const int32_t start = get_currentVertCount();
    for (int32_t i = 0; i < 4; ++i)
        AddVertRecord((*verts)[i]);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

// Either list may be null and is then skipped. The indices are appended as given, with no offset
// for vertices already stored, so the caller must number them for the whole store.
void VertexHelper::AddUIVertexStream(trx::List<UIVertex>* verts, trx::List<int32_t>* indices)
{
    Lists();
    if (verts != nullptr)
        NorvaEngine::CanvasRenderer::SplitUIVertexStreams(verts, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents);
    if (indices != nullptr)
        m_Indices->AddRange(indices);
}

void VertexHelper::AddUIVertexTriangleStream(trx::List<UIVertex>* verts)
{
    Lists();
    if (verts == nullptr)
        return;
    NorvaEngine::CanvasRenderer::SplitUIVertexStreams(verts, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents);
    // The stream holds three vertices per triangle in order, so the indices are simply 0, 1, 2 and
    // so on. They match only if the stream begins at vertex 0 of the store, which is why the
    // effects call Clear first.
    m_Indices->Clear();
    for (int32_t i = 0; i < verts->get_Count(); ++i)
        m_Indices->Add(i);
}

void VertexHelper::GetUIVertexStream(trx::List<UIVertex>* stream)
{
    Lists();
    if (stream == nullptr)
        return;
    NorvaEngine::CanvasRenderer::CreateUIVertexStream(stream, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents, m_Indices);
}

// ---- effects ---------------------------------------------------------------

Graphic* BaseMeshEffect::get_graphic()
{
    // The cached pointer can outlive its engine object, so it is tested with Alive and looked up
    // again when gone. The result is null when the object carries no Graphic.
    if (!Alive(m_Graphic))
        m_Graphic = GetComponentOf<Graphic>(this);
    return m_Graphic;
}

void BaseMeshEffect::DirtyGraphic()
{
    if (Graphic* graphic = get_graphic(); Alive(graphic))
        graphic->SetVerticesDirty();
}

void BaseMeshEffect::OnEnable()
{
    DirtyGraphic();
}

// Shadow and Outline add nothing while inactive, so the mesh has to be rebuilt once more to lose
// their copies.
void BaseMeshEffect::OnDisable()
{
    DirtyGraphic();
}

// Animation writes the fields without passing through the setters, so the dirty mark they would
// have made is made here.
void BaseMeshEffect::OnDidApplyAnimationProperties()
{
    DirtyGraphic();
}

void BaseMeshEffect::ModifyMeshObject(NorvaEngine::Mesh* mesh)
{
    VertexHelper* helper = VertexHelper::FromMesh(mesh);
    // ModifyMesh or FillMesh may raise, for instance at 65000 vertices. The exception is held
    // until Dispose has returned the pooled lists, then raised again for the caller.
    trx::Exception* exception = trx::CatchAsManaged([&]() {
        ModifyMesh(helper);
        helper->FillMesh(mesh);
    });
    helper->Dispose();
    if (exception != nullptr)
        trx::Raise(exception);
}

void Shadow::TrxMore(trx::ClassBuilder<Shadow> builder)
{
    static constexpr char kMenuEntry[] = "UI/Effects/Shadow";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry, 14>);
    // The fields are public in C++ but registered as private and stored; scripts reach them
    // through the registered getters and setters.
    builder.Field("m_EffectColor", &Shadow::m_EffectColor, trx::kFieldPrivate, {Stored()})
        .Field("m_EffectDistance", &Shadow::m_EffectDistance, trx::kFieldPrivate, {Stored()})
        .Field("m_UseGraphicAlpha", &Shadow::m_UseGraphicAlpha, trx::kFieldPrivate, {Stored()});
}

void Shadow::set_effectColor(NorvaEngine::Color value)
{
    m_EffectColor = value;
    DirtyGraphic();
}

void Shadow::set_effectDistance(Vector2 value)
{
    // Clamping comes before the comparison, so asking for (700, 0) when the distance is already
    // (600, 0) changes nothing and causes no rebuild.
    value.x = std::clamp(value.x, -kMaxEffectDistance, kMaxEffectDistance);
    value.y = std::clamp(value.y, -kMaxEffectDistance, kMaxEffectDistance);
    if (m_EffectDistance == value)
        return;
    m_EffectDistance = value;
    DirtyGraphic();
}

void Shadow::set_useGraphicAlpha(bool value)
{
    m_UseGraphicAlpha = value;
    DirtyGraphic();
}

// For the appended originals to follow the copies directly, end must equal the list's count on
// entry. With 6 vertices and the range [0, 6), entries 0 to 5 become the shadow and 6 to 11 the
// originals, which are drawn later and so on top.
void Shadow::ApplyShadowZeroAlloc(trx::List<UIVertex>* verts, Color32 color, int32_t start, int32_t end, float x, float y)
{
    for (int32_t i = start; i < end; ++i)
    {
        UIVertex v = verts->get_Item(i);
        verts->Add(v);
        const uint8_t sourceAlpha = v.color.a;
        v.position.x += x;
        v.position.y += y;
        Color32 shadowColor = color;
        // Scales the effect's alpha by the vertex's own, so a faded graphic casts a fainter
        // shadow: 128 and 128 give 16384 / 255, cut down to 64.
        if (m_UseGraphicAlpha)
            shadowColor.a = uint8_t((int32_t(color.a) * int32_t(sourceAlpha)) / 255);
        v.color = shadowColor;
        verts->set_Item(i, v);
    }
}

bool Shadow::CopiesFit(VertexHelper* verts, int32_t copies)
{
    // Counts indices rather than vertices, because the stream repeats a vertex for each index that
    // uses it. A quad has 4 vertices but 6 indices, so Shadow makes 12 vertices and Outline 30.
    // The 64-bit product cannot overflow.
    const int64_t vertices = int64_t(verts->get_currentIndexCount()) * copies;
    if (vertices < VertexHelper::kMaxVertices)
    {
        // Fitting again rearms the warning, so a later overflow is reported once more.
        m_SaidTooMany = false;
        return true;
    }
    if (!m_SaidTooMany)
        NorvaEngine::Debug::LogWarningWithContext(
            trx::String::FromUtf8((std::string(copies == 5 ? "Outline" : "Shadow") + " on '" + trx::ToUtf8(get_gameObject()->get_name()) + "' would make " +
                                   std::to_string(vertices) + " vertices, more than a mesh holds; it is left out.")
                                      .c_str()),
            get_gameObject());
    m_SaidTooMany = true;
    return false;
}

// The count of 2 covers the shadow and the original. IsActive is tested first, so an inactive
// effect never logs the size warning.
void Shadow::ModifyMesh(VertexHelper* verts)
{
    if (!IsActive() || !CopiesFit(verts, 2))
        return;
    PooledList<UIVertex> output;
    verts->GetUIVertexStream(output.Get());
    ApplyShadow(output.Get(), Color32::FromColor(m_EffectColor), 0, output->get_Count(), m_EffectDistance.x, m_EffectDistance.y);
    verts->Clear();
    verts->AddUIVertexTriangleStream(output.Get());
}

// Five sets of vertices result: four shifted copies, one per diagonal direction, and the original.
void Outline::ModifyMesh(VertexHelper* verts)
{
    if (!IsActive() || !CopiesFit(verts, 5))
        return;
    PooledList<UIVertex> output;
    verts->GetUIVertexStream(output.Get());
    const int32_t count = output->get_Count();
    const Color32 color = Color32::FromColor(m_EffectColor);
    const float x = m_EffectDistance.x, y = m_EffectDistance.y;
    // Each pass turns the originals left by the previous one into a copy and appends them anew, so
    // the next range starts where this one ends. With a count of 6 the ranges are [0, 6), [6, 12),
    // [12, 18) and [18, 24), and the untouched originals end up at 24 to 29.
    ApplyShadowZeroAlloc(output.Get(), color, 0, count, x, y);
    ApplyShadowZeroAlloc(output.Get(), color, count, count * 2, x, -y);
    ApplyShadowZeroAlloc(output.Get(), color, count * 2, count * 3, -x, y);
    ApplyShadowZeroAlloc(output.Get(), color, count * 3, count * 4, -x, -y);
    verts->Clear();
    verts->AddUIVertexTriangleStream(output.Get());
}

// Works in place on the store, so vertex count and triangles stay the same. A position of (3, 4,
// 5) gives the second coordinate (3, 4); z is dropped.
void PositionAsUV1::ModifyMesh(VertexHelper* verts)
{
    UIVertex vertex;
    for (int32_t i = 0; i < verts->get_currentVertCount(); ++i)
    {
        verts->PopulateUIVertex(vertex, i);
        vertex.uv1 = {vertex.position.x, vertex.position.y};
        verts->SetUIVertex(vertex, i);
    }
}
// The header only forward-declares Graphic, so the members that name it are registered here, where
// Graphic.h is included.
UI_PRIVATE_FIELDS_OF(BaseMeshEffect, m_Graphic)

UI_METHODS_OF(BaseMeshEffect, get_graphic)

void Outline::TrxMore(trx::ClassBuilder<Outline> builder)
{
    static constexpr char kMenuEntry[] = "UI/Effects/Outline";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry, 15>);
}

void PositionAsUV1::TrxMore(trx::ClassBuilder<PositionAsUV1> builder)
{
    static constexpr char kMenuEntry[] = "UI/Effects/Position As UV1";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry, 16>);
}
} // namespace NorvaUI

// BaseVertexEffect and IVertexModifier need nothing else in this file, as their registration steps
// are written inline in the header.
TRX_DEFINE_CLASS(NorvaUI::VertexHelper)
TRX_DEFINE_CLASS(NorvaUI::IMeshModifier)
TRX_DEFINE_CLASS(NorvaUI::BaseMeshEffect)
TRX_DEFINE_CLASS(NorvaUI::Shadow)
TRX_DEFINE_CLASS(NorvaUI::Outline)
TRX_DEFINE_CLASS(NorvaUI::PositionAsUV1)
TRX_DEFINE_CLASS(NorvaUI::BaseVertexEffect)
TRX_DEFINE_CLASS(NorvaUI::IVertexModifier)
