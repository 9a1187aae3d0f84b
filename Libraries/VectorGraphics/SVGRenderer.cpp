/*
 * Shows an SVG asset through a mesh filter and mesh renderer on the same game object. LateUpdate
 * runs UpdateRenderer, which compares the current asset, colour and materials with the last ones
 * applied and redoes only what changed; Refresh, Awake and a new asset force the whole pass. A
 * white renderer without modifiers shows the asset's runtime mesh directly, while a tint or a
 * modifier calls for a private copy that this renderer creates and destroys. LateUpdate, Refresh
 * and the asset setter leave a statically batched renderer alone.
 */
#include "Libraries/VectorGraphics/SVGRenderer.h"

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/VectorGraphics/SVGGradientAtlas.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Libraries/VectorGraphics/VectorGraphicsImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace VectorGraphics
{
using NorvaEngine::Color;
using NorvaEngine::Color32;
using NorvaEngine::Material;
using NorvaEngine::Mesh;
using NorvaEngine::Object;

namespace
{
// Asks the engine's own equality operator instead of comparing pointers, so the engine decides
// what counts as null. Differ does the same for inequality.
bool RendererIsNull(Object* object)
{
    return Object::op_Equality(object, nullptr);
}

bool Differ(Object* a, Object* b)
{
    return Object::op_Inequality(a, b);
}

void DestroyIfPresent(Object* object)
{
    if (!RendererIsNull(object))
        Object::Destroy(object);
}

trx::Array<Material*>* MaterialsOf(std::initializer_list<Material*> list)
{
    auto* array = trx::Array<Material*>::New(int32_t(list.size()));
    int32_t i = 0;
    for (Material* material : list)
        array->Data()[i++] = material;
    return array;
}

int32_t CountOf(trx::Array<Material*>* materials)
{
    return materials != nullptr ? materials->Length() : 0;
}

// Returns the cached component, or else looks for one on the same game object and adds one only if
// none is found. cached is a reference to the caller's field, so a later call skips the lookup
// until the engine reports the field as null.
template<class T>
T* SiblingOrNew(NorvaEngine::Component* self, T*& cached)
{
    if (!RendererIsNull(cached))
        return cached;
    trx::SystemType* type = trx::GetTypeObject(trx::ClassOf<T>());
    auto* found = static_cast<T*>(self->GetComponent(type));
    if (RendererIsNull(found))
        found = static_cast<T*>(self->get_gameObject()->AddComponent(type));
    cached = found;
    return cached;
}
} // namespace

void SVGRenderer::set_vectorGraphics(SVGAsset* asset)
{
    if (!Differ(vectorGraphics, asset))
        return;
    vectorGraphics = asset;
    if (!IsStaticBatched())
        UpdateRenderer(true);
}

// Only the material slots are set here. lastOpaqueMaterial stays as it was, so the next
// UpdateRenderer with an asset still sees a change and sets the slots again, this time with the
// colour's alpha taken into account. The transparent setter works the same way.
void SVGRenderer::set_opaqueMaterial(Material* material)
{
    if (!Differ(opaqueMaterial, material))
        return;
    opaqueMaterial = material;
    UpdateMaterials();
}

void SVGRenderer::set_transparentMaterial(Material* material)
{
    if (!Differ(transparentMaterial, material))
        return;
    transparentMaterial = material;
    UpdateMaterials();
}

NorvaEngine::MeshFilter* SVGRenderer::get_meshFilter()
{
    return SiblingOrNew(this, meshFilter);
}

NorvaEngine::MeshRenderer* SVGRenderer::get_meshRenderer()
{
    return SiblingOrNew(this, meshRenderer);
}

// Creates the list on first use. AddModifier and RemoveModifier go through this getter first,
// which is why AddModifier can then use the field directly.
trx::List<NorvaEngine::Component*>* SVGRenderer::get_modifiers()
{
    if (modifiers == nullptr)
        modifiers = trx::List<NorvaEngine::Component*>::New();
    return modifiers;
}

bool SVGRenderer::get_isVisible()
{
    return get_meshRenderer()->get_isVisible();
}

bool SVGRenderer::IsStaticBatched()
{
    return get_meshRenderer()->get_isPartOfStaticBatch();
}

// A modifier already in the list isn't added twice, so a single RemoveModifier is enough to undo
// repeated adds.
void SVGRenderer::AddModifier(NorvaEngine::Component* modifier)
{
    if (!get_modifiers()->Contains(modifier))
        modifiers->Add(modifier);
}

void SVGRenderer::RemoveModifier(NorvaEngine::Component* modifier)
{
    get_modifiers()->Remove(modifier);
}

trx::Array<SVGPath*>* SVGRenderer::get_colliderShape()
{
    return RendererIsNull(vectorGraphics) ? nullptr : vectorGraphics->colliderShape;
}

// Applies in turn the sorting, the mesh, the tint and the materials, then stores what was applied
// for the next comparison. With forced set, each step runs even if nothing differs.
void SVGRenderer::UpdateRenderer(bool forced)
{
    NorvaEngine::MeshRenderer* renderer = get_meshRenderer();
    if (forced || sortingLayerID != renderer->get_sortingLayerID())
        renderer->set_sortingLayerID(sortingLayerID);
    if (forced || sortingOrder != renderer->get_sortingOrder())
        renderer->set_sortingOrder(sortingOrder);
    if (RendererIsNull(vectorGraphics))
    {
        lastVectorGraphics = nullptr;
        Clear();
        return;
    }
    // Needed before the colour-only branch below, which doesn't call UpdateMesh. When white turns
    // to red on an unchanged asset, the copy made here is the one ApplyColor tints and shows.
    PrepareMeshCopy();
    const bool colourChanged = forced || color != lastColor;
    const bool materialsChanged = forced || Differ(opaqueMaterial, lastOpaqueMaterial) || Differ(transparentMaterial, lastTransparentMaterial);
    const bool meshChanged = RendererIsNull(sharedRuntimeMesh) || Differ(vectorGraphics, lastVectorGraphics) || forced;
    bool rebuilt = false;
    if (colourChanged || meshChanged)
    {
        // White takes the full rebuild even if only the colour changed, because ApplyColor does
        // nothing for white: Clear has to drop the tinted copy and UpdateMesh has to choose the
        // mesh again.
        if (meshChanged || color == Color::white())
        {
            Clear();
            UpdateMesh();
            if (onVectorGraphicsChanged != nullptr)
                onVectorGraphicsChanged->Invoke(vectorGraphics);
            // Comes after UpdateMesh, which sets the shared mesh the original colours are read
            // from and makes the copy they are written to.
            ApplyColor();
        }
        else
        {
            ApplyColor();
        }
        rebuilt = true;
    }
    if (rebuilt || materialsChanged)
    {
        // UpdateMaterials reads this field, so it is refreshed first. Any alpha other than 1 asks
        // for the translucent slots.
        assetMaterials = RendererIsNull(vectorGraphics) ? nullptr : vectorGraphics->get_runtimeMaterials();
        UpdateMaterials(color.a != 1.0f);
    }
    if (rebuilt)
    {
        lastFrameChanged = NorvaEngine::Time::get_frameCount();
        // Runs after the mesh, tint and materials are in place, so listeners get the mesh that is
        // now shown. A change of materials alone doesn't invoke it.
        if (onPrepareForRendering != nullptr)
            onPrepareForRendering->Invoke(get_meshFilter()->get_sharedMesh(), forced);
    }
    lastOpaqueMaterial = opaqueMaterial;
    lastTransparentMaterial = transparentMaterial;
    lastVectorGraphics = vectorGraphics;
    lastColor = color;
}

// Makes the private copy only if a tint or modifier needs one and none exists, so repeated calls
// in one pass are harmless.
void SVGRenderer::PrepareMeshCopy()
{
    const bool needsCopy = color != Color::white() || get_modifiers()->Count() > 0;
    if (needsCopy && RendererIsNull(meshCopy) && !RendererIsNull(vectorGraphics))
        meshCopy = vectorGraphics->CreateMeshCopy();
}

void SVGRenderer::ShowMesh(Mesh* mesh)
{
    NorvaEngine::MeshFilter* filter = get_meshFilter();
    if (Differ(filter->get_sharedMesh(), mesh))
        filter->set_sharedMesh(mesh);
}

void SVGRenderer::UpdateMesh()
{
    if (RendererIsNull(vectorGraphics))
    {
        DestroyIfPresent(meshCopy);
        Clear();
        lastVectorGraphics = nullptr;
        return;
    }
    Mesh* runtime = vectorGraphics->get_runtimeMesh();
    if (Differ(sharedRuntimeMesh, runtime))
        sharedRuntimeMesh = runtime;
    // No tint and no modifier means that nothing will write to the mesh, so the asset's own mesh
    // can be shown without a copy.
    if (color == Color::white() && get_modifiers()->Count() == 0)
    {
        ShowMesh(sharedRuntimeMesh);
        return;
    }
    PrepareMeshCopy();
    ShowMesh(meshCopy);
}

// Multiplies the asset's vertex colours by the tint and writes them to the private copy, never to
// the shared mesh. Each pass starts from originalColors, so successive tints replace one another
// instead of building up.
void SVGRenderer::ApplyColor()
{
    if (RendererIsNull(sharedRuntimeMesh) || color == Color::white())
        return;
    if (originalColors == nullptr)
    {
        trx::Array<Color32>* colors = SVGMeshTools::GetColors32(sharedRuntimeMesh);
        // originalColors stays null for a mesh without vertex colours, so a later call reads the
        // mesh again.
        if (colors->Length() == 0)
            return;
        tintedColors = trx::Array<Color32>::New(colors->Length());
        originalColors = colors;
    }
    if (tintedColors == nullptr || tintedColors->Length() != originalColors->Length())
        tintedColors = trx::Array<Color32>::New(originalColors->Length());
    const Color32 tint = Color32::FromColor(color);
    for (int32_t i = 0; i < originalColors->Length(); ++i)
    {
        const Color32 c = originalColors->Data()[i];
        // Integer product scaled back to 0..255 and rounded down: a channel of 200 under a tint of
        // 128 gives 25600 / 255 = 100, and a tint of 255 leaves the channel unchanged.
        tintedColors->Data()[i] = {uint8_t(c.r * tint.r / 255), uint8_t(c.g * tint.g / 255), uint8_t(c.b * tint.b / 255), uint8_t(c.a * tint.a / 255)};
    }
    if (RendererIsNull(meshCopy))
        return;
    SVGMeshTools::SetColors32(meshCopy, tintedColors);
    ShowMesh(meshCopy);
}

// Picks the material for each sub-mesh slot from the asset's materials (R) and the renderer's
// overrides (O and T). An override replaces its own slot and the asset's material fills the other.
void SVGRenderer::UpdateMaterials(bool translucent)
{
    trx::Array<Material*>* R = assetMaterials;
    // An override the engine reports as null becomes a plain nullptr, so the pointer tests below
    // are enough.
    Material* O = RendererIsNull(opaqueMaterial) ? nullptr : opaqueMaterial;
    Material* T = RendererIsNull(transparentMaterial) ? nullptr : transparentMaterial;
    const int32_t count = CountOf(R);
    // Overrides take the gradient textures and layout of the asset's first material, since they
    // would otherwise draw with whatever their own properties hold. This writes to the override
    // material itself, so other users of that material see it too.
    if (count >= 1)
    {
        if (T != nullptr)
            CopyGradientProperties(R->Data()[0], T);
        if (O != nullptr)
            CopyGradientProperties(R->Data()[0], O);
    }
    if (RendererIsNull(vectorGraphics))
        return;
    NorvaEngine::MeshRenderer* renderer = get_meshRenderer();
    // With a non-zero format only the transparent override counts; without it, the asset's
    // materials are used as they are, or none at all.
    if (vectorGraphics->format != 0)
    {
        if (T != nullptr)
            renderer->set_sharedMaterial(T);
        else
            renderer->set_sharedMaterials(R != nullptr ? R : trx::Array<Material*>::New(0));
        return;
    }
    // An opaque sub-mesh, then a transparent one. Without asset materials
    // the slots that would take them keep what the renderer has.
    if (translucent)
    {
        // Both slots get the same material, because with a translucent colour even the opaque
        // sub-mesh has to blend. O is ignored here; without T, the asset's second material is
        // preferred, then its only one.
        if (T != nullptr)
            renderer->set_sharedMaterials(MaterialsOf({T, T}));
        else if (count >= 2)
            renderer->set_sharedMaterials(MaterialsOf({R->Data()[1], R->Data()[1]}));
        else if (count == 1)
            renderer->set_sharedMaterials(MaterialsOf({R->Data()[0], R->Data()[0]}));
        return;
    }
    if (O == nullptr && T == nullptr)
    {
        if (R != nullptr)
            renderer->set_sharedMaterials(R);
    }
    else if (O != nullptr && T != nullptr)
        renderer->set_sharedMaterials(MaterialsOf({O, T}));
    else if (T != nullptr)
    {
        if (count >= 1)
            renderer->set_sharedMaterials(MaterialsOf({R->Data()[0], T}));
    }
    else if (count >= 2)
        renderer->set_sharedMaterials(MaterialsOf({O, R->Data()[1]}));
    else
        renderer->set_sharedMaterials(MaterialsOf({O}));
}

// Drops the private copy and the colours read for it, so the next tint reads them afresh. A static
// batched renderer also loses its mesh and materials. tintedColors is kept, because ApplyColor
// reuses the array when its length still fits.
void SVGRenderer::Clear()
{
    if (IsStaticBatched())
    {
        get_meshFilter()->set_sharedMesh(nullptr);
        get_meshRenderer()->set_sharedMaterials(trx::Array<Material*>::New(0));
        DestroyIfPresent(meshCopy);
        assetMaterials = nullptr;
    }
    DestroyIfPresent(meshCopy);
    meshCopy = nullptr;
    originalColors = nullptr;
}

// The loop condition also covers a null array, and materials without the property are skipped.
void SVGRenderer::SetParameterTexture(trx::Array<Material*>* materials)
{
    const int32_t id = SVGGradientAtlas::ParameterPropertyId();
    for (int32_t i = 0; materials != nullptr && i < materials->Length(); ++i)
    {
        Material* material = materials->Data()[i];
        if (!RendererIsNull(material) && material->HasProperty(id))
            material->SetTexture(id, SVGGradientAtlas::get_parameterTexture());
    }
}

// Copies a property only if both materials have it, so a target whose shader lacks one keeps the
// rest of its settings. A null on either side makes this a no-op.
void SVGRenderer::CopyGradientProperties(Material* source, Material* target)
{
    if (RendererIsNull(source) || RendererIsNull(target))
        return;
    for (const int32_t id : {SVGGradientAtlas::ParameterPropertyId(), SVGGradientAtlas::AtlasPropertyId()})
    {
        if (source->HasProperty(id) && target->HasProperty(id))
            target->SetTexture(id, source->GetTexture(id));
    }
    // Vectors are stored as colours.
    const int32_t layout = SVGGradientAtlas::LayoutPropertyId();
    if (source->HasProperty(layout) && target->HasProperty(layout))
        target->SetColor(layout, source->GetColor(layout));
}

bool SVGRenderer::IsAtlasMaterial(Material* material)
{
    return SVGGradientAtlas::get_instance()->IsAtlasMaterial(material);
}

void SVGRenderer::Awake()
{
    BaseUIBehaviour::Awake();
    Clear();
    UpdateRenderer(true);
}

// The mesh renderer is switched on and off along with this component, except in a static batch,
// where its enabled state is left alone. OnDisable mirrors this.
void SVGRenderer::OnEnable()
{
    BaseUIBehaviour::OnEnable();
    NorvaEngine::MeshRenderer* renderer = get_meshRenderer();
    if (!renderer->get_isPartOfStaticBatch())
        renderer->set_enabled(true);
}

void SVGRenderer::OnDisable()
{
    NorvaEngine::MeshRenderer* renderer = get_meshRenderer();
    if (!renderer->get_isPartOfStaticBatch())
        renderer->set_enabled(false);
    BaseUIBehaviour::OnDisable();
}

void SVGRenderer::OnDestroy()
{
    // The private copy belongs to this renderer alone; nothing else would
    // ever free it once the renderer is gone.
    if (!RendererIsNull(meshCopy))
        Object::DestroyImmediate(meshCopy);
    meshCopy = nullptr;
    originalColors = nullptr;
    tintedColors = nullptr;
    BaseUIBehaviour::OnDestroy();
}

void SVGRenderer::LateUpdate()
{
    if (!IsStaticBatched())
        UpdateRenderer(false);
}

void SVGRenderer::Refresh()
{
    if (!IsStaticBatched())
        UpdateRenderer(true);
}

// Registers the two delegate types and the renderer with the managed runtime. The strings are the
// names the runtime knows the members by and needn't match the C++ ones: overrideSorter is
// registered as "override sorter". Renaming a C++ member therefore leaves its registered name
// unchanged.
void RegisterRendererClasses()
{
    using trx::RegisterClass;
    const char* image = kVectorGraphicsImageName;
    RegisterClass<SVGAssetChanged>(image, "VectorGraphics", "SVGAssetChanged")
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &SVGAssetChanged::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    RegisterClass<SVGPrepareForRendering>(image, "VectorGraphics", "SVGPrepareForRendering")
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &SVGPrepareForRendering::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    static constexpr char kMenuEntry[] = "Rendering/SVG Renderer";
    RegisterClass<SVGRenderer>(image, "VectorGraphics", "SVGRenderer")
        .Parent<NorvaUI::BaseUIBehaviour>()
        .Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &ComponentMenu<kMenuEntry, 20>)
        .Field("onVectorGraphicsChanged", &SVGRenderer::onVectorGraphicsChanged, trx::kFieldPrivate)
        .Field("onPrepareForRendering", &SVGRenderer::onPrepareForRendering, trx::kFieldPrivate)
        .Field("lastTimeModified", &SVGRenderer::lastTimeModified)
        .Field("lastFrameChanged", &SVGRenderer::lastFrameChanged, trx::kFieldPrivate)
        .Field("vectorGraphics", &SVGRenderer::vectorGraphics)
        .Field("lastVectorGraphics", &SVGRenderer::lastVectorGraphics, trx::kFieldPrivate)
        .Field("color", &SVGRenderer::color)
        .Field("lastColor", &SVGRenderer::lastColor, trx::kFieldPrivate)
        .Field("originalColors", &SVGRenderer::originalColors, trx::kFieldPrivate)
        .Field("opaqueMaterial", &SVGRenderer::opaqueMaterial)
        .Field("lastOpaqueMaterial", &SVGRenderer::lastOpaqueMaterial, trx::kFieldPrivate)
        .Field("transparentMaterial", &SVGRenderer::transparentMaterial)
        .Field("lastTransparentMaterial", &SVGRenderer::lastTransparentMaterial, trx::kFieldPrivate)
        .Field("meshFilter", &SVGRenderer::meshFilter, trx::kFieldPrivate)
        .Field("meshRenderer", &SVGRenderer::meshRenderer, trx::kFieldPrivate)
        .Field("sharedRuntimeMesh", &SVGRenderer::sharedRuntimeMesh, trx::kFieldPrivate)
        .Field("meshCopy", &SVGRenderer::meshCopy, trx::kFieldPrivate)
        .Field("assetMaterials", &SVGRenderer::assetMaterials, trx::kFieldPrivate)
        .Field("sortingLayerID", &SVGRenderer::sortingLayerID)
        .Field("sortingLayerName", &SVGRenderer::sortingLayerName)
        .Field("sortingOrder", &SVGRenderer::sortingOrder)
        .Field("override sorter", &SVGRenderer::overrideSorter)
        .Field("tintedColors", &SVGRenderer::tintedColors, trx::kFieldPrivate)
        .Field("modifiers", &SVGRenderer::modifiers, trx::kFieldPrivate)
        .Method("get_isVisible", &SVGRenderer::get_isVisible)
        .Method("Awake", &SVGRenderer::Awake)
        .Method("OnEnable", &SVGRenderer::OnEnable)
        .Method("OnDisable", &SVGRenderer::OnDisable)
        .Method("OnDestroy", &SVGRenderer::OnDestroy)
        .Method("LateUpdate", &SVGRenderer::LateUpdate)
        .Method("Refresh", &SVGRenderer::Refresh);
}
} // namespace VectorGraphics
