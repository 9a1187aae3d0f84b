#pragma once
// VertexHelper: the vertex store every UI graphic builds its mesh in, as
// seven parallel pooled lists (six vertex attributes and the indices), and
// the mesh effects that rewrite a graphic's mesh after it is populated:
// Shadow draws a shifted, recoloured copy behind it, Outline four copies,
// PositionAsUV1 copies each position into the second texture coordinate.
#include <cstdint>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/UI/Containers.h"
#include "Libraries/UI/UIBehaviour.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace NorvaUI
{
class Graphic;

class VertexHelper : public trx::Object
{
public:
    trx::List<NorvaEngine::Vector3>* m_Positions = nullptr;
    trx::List<NorvaEngine::Color32>* m_Colors = nullptr;
    trx::List<NorvaEngine::Vector2>* m_Uv0S = nullptr;
    trx::List<NorvaEngine::Vector2>* m_Uv1S = nullptr;
    trx::List<NorvaEngine::Vector3>* m_Normals = nullptr;
    trx::List<NorvaEngine::Vector4>* m_Tangents = nullptr;
    trx::List<int32_t>* m_Indices = nullptr;

    static constexpr NorvaEngine::Vector3 kDefaultNormal{0.0f, 0.0f, -1.0f};
    static constexpr NorvaEngine::Vector4 kDefaultTangent{1.0f, 0.0f, 0.0f, -1.0f};
    // The most vertices one mesh takes.
    static constexpr int32_t kMaxVertices = 65000;

    static VertexHelper* New();
    static VertexHelper* FromMesh(NorvaEngine::Mesh* mesh);
    void Construct();
    void Clear();
    int32_t get_currentVertCount() { return Lists()->m_Positions->get_Count(); }
    int32_t get_currentIndexCount() { return Lists()->m_Indices->get_Count(); }
    void PopulateUIVertex(NorvaEngine::UIVertex& vertex, int32_t i);
    void SetUIVertex(NorvaEngine::UIVertex vertex, int32_t i);
    // 65000 vertices or more raise the argument exception, leaving the mesh
    // cleared.
    void FillMesh(NorvaEngine::Mesh* mesh);
    void Dispose();
    void AddVertFull(NorvaEngine::Vector3 position, NorvaEngine::Color32 color, NorvaEngine::Vector2 uv0, NorvaEngine::Vector2 uv1,
                     NorvaEngine::Vector3 normal, NorvaEngine::Vector4 tangent);
    void AddVert(NorvaEngine::Vector3 position, NorvaEngine::Color32 color, NorvaEngine::Vector2 uv0);
    void AddVertRecord(NorvaEngine::UIVertex v);
    void AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2);
    void AddUIVertexQuad(trx::Array<NorvaEngine::UIVertex>* verts);
    void AddUIVertexStream(trx::List<NorvaEngine::UIVertex>* verts, trx::List<int32_t>* indices);
    void AddUIVertexTriangleStream(trx::List<NorvaEngine::UIVertex>* verts);
    void GetUIVertexStream(trx::List<NorvaEngine::UIVertex>* stream);

private:
    // A disposed store raises the null-reference error.
    VertexHelper* Lists();

public:
    TRX_DECLARE_CLASS(VertexHelper, trx::Object)
    TRX_PRIVATE_FIELDS(m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents, m_Indices)
    TRX_METHODS(Clear, get_currentVertCount, get_currentIndexCount, PopulateUIVertex, SetUIVertex, FillMesh, Dispose, AddVertFull, AddVert,
                AddVertRecord, AddTriangle, AddUIVertexQuad, AddUIVertexStream, AddUIVertexTriangleStream, GetUIVertexStream)
};

class IMeshModifier : public trx::InterfaceBase
{
public:
    virtual void ModifyMeshObject(NorvaEngine::Mesh* mesh) = 0;
    virtual void ModifyMesh(VertexHelper* verts) = 0;

    TRX_DECLARE_CLASS_WITH(IMeshModifier, void)
    TRX_METHODS(ModifyMeshObject, ModifyMesh)
    static void TrxMore(trx::ClassBuilder<IMeshModifier> builder)
    {
        static constexpr char kMeshForm[] = "use IMeshModifier.ModifyMesh (VertexHelper verts) instead";
        MarkMembers(builder.GetClass(), "ModifyMeshObject", Obsolete<kMeshForm>());
    }
};

// The vertex-list effects of older scripts, replaced by the mesh effects:
// kept so such scripts still name a class, refused as errors, never called.
class BaseVertexEffect : public trx::Object
{
public:
    void Construct() {}
    virtual void ModifyVertices(trx::List<NorvaEngine::UIVertex>* verts) = 0;

    TRX_DECLARE_CLASS(BaseVertexEffect, trx::Object)
    TRX_METHODS(ModifyVertices)
    static void TrxMore(trx::ClassBuilder<BaseVertexEffect> builder)
    {
        static constexpr char kClass[] = "Use BaseMeshEffect instead";
        static constexpr char kModify[] = "Use BaseMeshEffect.ModifyMeshes instead";
        builder.Constructor(&BaseVertexEffect::Construct);
        MarkClass(builder.GetClass(), ObsoleteError<kClass>());
        MarkMembers(builder.GetClass(), "ModifyVertices", ObsoleteError<kModify>());
    }
};

class IVertexModifier : public trx::InterfaceBase
{
public:
    virtual void ModifyVertices(trx::List<NorvaEngine::UIVertex>* verts) = 0;

    TRX_DECLARE_CLASS_WITH(IVertexModifier, void)
    TRX_METHODS(ModifyVertices)
    static void TrxMore(trx::ClassBuilder<IVertexModifier> builder)
    {
        static constexpr char kInterface[] = "Use IMeshModifier instead";
        // Two spaces before the last word, as older scripts were told.
        static constexpr char kModify[] = "use IMeshModifier.ModifyMesh (VertexHelper verts)  instead";
        MarkClass(builder.GetClass(), ObsoleteError<kInterface>());
        MarkMembers(builder.GetClass(), "ModifyVertices", ObsoleteError<kModify>());
    }
};

class BaseMeshEffect : public BaseUIBehaviour, public IMeshModifier
{
public:
    Graphic* m_Graphic = nullptr;

    Graphic* get_graphic();
    void OnEnable() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override;
    // Through a store built from the mesh, written back into it.
    void ModifyMeshObject(NorvaEngine::Mesh* mesh) override;
    void ModifyMesh(VertexHelper* verts) override = 0;

protected:
    void DirtyGraphic();

public:
    TRX_DECLARE_CLASS(BaseMeshEffect, BaseUIBehaviour)
    UI_LATE_PRIVATE_FIELDS()
    UI_LATE_METHODS()
    static void TrxMore(trx::ClassBuilder<BaseMeshEffect> builder) { builder.Implements<IMeshModifier>(); }
};

class Shadow : public BaseMeshEffect
{
public:
    NorvaEngine::Color m_EffectColor{0.0f, 0.0f, 0.0f, 0.5f};
    NorvaEngine::Vector2 m_EffectDistance{1.0f, -1.0f};
    bool m_UseGraphicAlpha = true;

    static constexpr float kMaxEffectDistance = 600.0f;

    NorvaEngine::Color get_effectColor() { return m_EffectColor; }
    void set_effectColor(NorvaEngine::Color value);
    NorvaEngine::Vector2 get_effectDistance() { return m_EffectDistance; }
    // Each component kept in [-600, 600].
    void set_effectDistance(NorvaEngine::Vector2 value);
    bool get_useGraphicAlpha() { return m_UseGraphicAlpha; }
    void set_useGraphicAlpha(bool value);
    void ModifyMesh(VertexHelper* verts) override;

    // Turns the vertices of [start, end) into copies shifted by (x, y) in
    // colour color, and appends the unchanged ones at the end.
    void ApplyShadowZeroAlloc(trx::List<NorvaEngine::UIVertex>* verts, NorvaEngine::Color32 color, int32_t start, int32_t end, float x, float y);
    void ApplyShadow(trx::List<NorvaEngine::UIVertex>* verts, NorvaEngine::Color32 color, int32_t start, int32_t end, float x, float y)
    {
        ApplyShadowZeroAlloc(verts, color, start, end, x, y);
    }

protected:
    // False, with one warning until it fits again, when the copies of the
    // graphic's triangles would pass what a mesh holds: the effect is then
    // left out and the graphic drawn without it.
    bool CopiesFit(VertexHelper* verts, int32_t copies);

private:
    bool m_SaidTooMany = false;

public:

    TRX_DECLARE_CLASS(Shadow, BaseMeshEffect)
    TRX_METHODS(get_effectColor, set_effectColor, get_effectDistance, set_effectDistance, get_useGraphicAlpha, set_useGraphicAlpha, ModifyMesh)
    static void TrxMore(trx::ClassBuilder<Shadow> builder);
};

class Outline : public Shadow
{
public:
    void ModifyMesh(VertexHelper* verts) override;

    TRX_DECLARE_CLASS(Outline, Shadow)
    static void TrxMore(trx::ClassBuilder<Outline> builder);
    TRX_METHODS(ModifyMesh)
};

class PositionAsUV1 : public BaseMeshEffect
{
public:
    void ModifyMesh(VertexHelper* verts) override;

    TRX_DECLARE_CLASS(PositionAsUV1, BaseMeshEffect)
    static void TrxMore(trx::ClassBuilder<PositionAsUV1> builder);
    TRX_METHODS(ModifyMesh)
};
} // namespace NorvaUI
