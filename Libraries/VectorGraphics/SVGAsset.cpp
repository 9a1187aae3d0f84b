/*
 * Turns a stored vector asset into what the renderer and UI images draw, and registers the asset's
 * classes with the script runtime. Most mesh and material getters pass through Prepare, which
 * checks the stored data, registers the asset's gradients with the shared SVGGradientAtlas and
 * keeps the result in runtimeMesh. UI vertices and mesh channels are then derived from that mesh
 * and cached on the asset, while bounds and the UI vertex count come straight from sharedMesh.
 * Materials and gradient pages belong to the atlas, so callers wanting their own material take a
 * clone. Stored data that fails the checks is logged and yields no mesh, whereas a gradient that
 * cannot be resolved raises a runtime exception.
 */
#include "Libraries/VectorGraphics/SVGAsset.h"

#include <cmath>
#include <string>

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/VectorGraphics/SVGGradientAtlas.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Libraries/VectorGraphics/SVGShaderSet.h"
#include "Libraries/VectorGraphics/VectorGraphicsImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace VectorGraphics
{
using NorvaEngine::Color32;
using NorvaEngine::Material;
using NorvaEngine::Mesh;
using NorvaEngine::Object;
using NorvaEngine::Texture2D;
using NorvaEngine::UIVertex;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

// Stays null until get_defaultsName is first called.
trx::String* SVGImportDefaults::s_DefaultsName = nullptr;

namespace
{
// Uses the engine's own equality because an engine object can be destroyed while the script
// pointer to it is still set; a plain pointer test would then pass a dead mesh or material.
bool IsNull(Object* object)
{
    return Object::op_Equality(object, nullptr);
}

// Logs and returns rather than raising, so the caller decides what to hand back. The name is read
// only when the asset has a native object, and "(unnamed)" stays for an asset without one or with
// a null name.
void Refuse(SVGAsset* asset, const std::string& reason)
{
    std::string name = "(unnamed)";
    if (asset->HasNativeObject())
        if (trx::String* own = asset->get_name())
            name = own->ToUtf8();
    NorvaEngine::Debug::LogError(trx::String::FromUtf8("Vector asset '" + name + "' is not drawn: " + reason));
}

// The gradient id a vertex names: a whole number the asset's own table
// holds, or the map lookup's missing-key error.
int32_t GradientIdOf(float value)
{
    // Converting a float outside the int32_t range is undefined in C++, so NaN, infinities and
    // out-of-range values are stopped before the cast. The lower bound -2147483648 fits and is let
    // through; 2147483648 is one past the largest int32_t, hence >= on that side.
    if (!std::isfinite(value) || value < -2147483648.0f || value >= 2147483648.0f)
        trx::RaiseException("System.Collections.Generic", "KeyNotFoundException", "The vertex names no gradient of the asset.");
    // The cast drops any fraction: 3.0 and 3.7 both give id 3.
    return int32_t(value);
}
} // namespace

// Runs before anything is registered with the atlas, so a refused asset leaves no gradients behind
// there. Null arrays count as empty, and the cheap length checks come before the walks over the
// mesh. The first failure is the one logged.
bool SVGAsset::StoredDataIsSound()
{
    if (sharedGradients != nullptr && sharedGradients->Length() > kMaxGradients)
    {
        Refuse(this, std::to_string(sharedGradients->Length()) + " gradients, more than " + std::to_string(kMaxGradients));
        return false;
    }
    if (sharedShaders != nullptr && sharedShaders->Length() > kMaxShaders)
    {
        Refuse(this, std::to_string(sharedShaders->Length()) + " shader names, more than " + std::to_string(kMaxShaders));
        return false;
    }
    // Summed in 64 bits because the limit applies to all outlines together: many long paths could
    // pass the int32_t range before the comparison. Null paths and paths without points add
    // nothing.
    int64_t points = 0;
    for (int32_t i = 0; colliderShape != nullptr && i < colliderShape->Length(); ++i)
        if (SVGPath* path = colliderShape->Data()[i]; path != nullptr && path->points != nullptr)
            points += path->points->Length();
    if (points > kMaxOutlinePoints)
    {
        Refuse(this, std::to_string(points) + " collider points, more than " + std::to_string(kMaxOutlinePoints));
        return false;
    }
    // An asset without a mesh counts as sound: there are no vertices or indices left to check.
    if (IsNull(sharedMesh))
        return true;
    trx::Array<Vector3>* positions = sharedMesh->GetAllocArrayFromChannel<Vector3>(Mesh::kVertex);
    for (int32_t i = 0; i < positions->Length(); ++i)
    {
        const Vector3 p = positions->Data()[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        {
            Refuse(this, "vertex " + std::to_string(i) + " of its mesh is not a finite position");
            return false;
        }
    }
    // Each index must name an existing vertex, since ToUIVertices looks positions up by it. With 4
    // positions, indices 0 to 3 pass and 4 or -1 refuses the asset.
    trx::Array<int32_t>* triangles = sharedMesh->get_triangles();
    for (int32_t i = 0; i < triangles->Length(); ++i)
    {
        const int32_t index = triangles->Data()[i];
        if (index < 0 || index >= positions->Length())
        {
            Refuse(this, "index " + std::to_string(i) + " of its mesh names vertex " + std::to_string(index) + " of " + std::to_string(positions->Length()));
            return false;
        }
    }
    return true;
}

// Does its work once and afterwards returns the kept mesh, so callers may call it freely. A
// refused asset keeps no mesh, so the next call checks it and logs the reason again. Registering
// gradients changes the atlas shared by all vector assets, and an unresolvable gradient raises
// instead of returning null.
Mesh* SVGAsset::Prepare()
{
    // A run-time mesh the engine has since destroyed (the unused-asset sweep
    // after a scene change does not see it through this field) is made again.
    if (runtimeMesh != nullptr && !IsNull(runtimeMesh))
        return runtimeMesh;
    runtimeMesh = nullptr;
    if (!StoredDataIsSound())
        return nullptr;
    // Without gradients there are no ids to translate, so the stored mesh itself serves and no
    // copy is made. runtimeMesh then equals sharedMesh, which OnDestroy relies on to leave the
    // stored mesh alone, and runtimeMaterials is not filled on this path.
    if (sharedGradients == nullptr || sharedGradients->Length() == 0)
    {
        runtimeMesh = sharedMesh;
        return runtimeMesh;
    }
    SVGGradientAtlas* atlas = SVGGradientAtlas::get_instance();
    // Maps the asset's own gradient ids to the strip indices the atlas hands out. The two differ
    // because the atlas numbers gradients across every asset registered with it.
    auto* indexOfId = trx::Dictionary<int32_t, int32_t>::New();
    for (int32_t i = 0; i < sharedGradients->Length(); ++i)
    {
        SVGGradient* entry = sharedGradients->Data()[i];
        if (entry == nullptr)
            continue;
        // The atlas is given a clone, so the stored entry still carries the asset's own id when it
        // becomes the map key below.
        SVGGradient* copy = entry->Clone();
        // The stored key text is not trusted: it is rebuilt from the keys.
        if (copy != nullptr)
            copy->Prepare();
        SVGGradient* registered = atlas->AddGradient(copy, true);
        if (registered == nullptr)
            trx::RaiseArgumentException("A gradient of the vector asset has no colour or alpha keys.");
        // If the asset's id 5 is registered as strip 12, the map holds 5 -> 12 and each vertex
        // carrying 5 is rewritten to 12.
        indexOfId->set_Item(entry->atlasIndex, registered->atlasIndex);
    }
    // The ids are rewritten in a copy: sharedMesh must keep the asset's own ids, because the strip
    // indices hold only for the present atlas and a later Prepare has to start from the ids again.
    runtimeMesh = SVGMeshTools::CopyMesh(sharedMesh);
    if (runtimeMesh == nullptr)
        return nullptr;
    trx::Array<Vector2>* uv2 = runtimeMesh->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0 + 1);
    if (uv2->Length() > 0)
    {
        for (int32_t i = 0; i < uv2->Length(); ++i)
        {
            int32_t index = 0;
            // Solid-coloured vertices name a gradient too, id 0 as the importer writes them, so
            // the table needs that entry even for shapes without a visible gradient.
            if (!indexOfId->TryGetValue(GradientIdOf(uv2->Data()[i].x), index))
                trx::RaiseException("System.Collections.Generic", "KeyNotFoundException", "The vertex names no gradient of the asset.");
            uv2->Data()[i].x = float(index);
        }
        // The channel was read into a separate array, so the new indices reach the mesh only
        // through this write.
        runtimeMesh->SetArrayForChannel(Mesh::kTexCoord0 + 1, uv2);
    }
    // Has to come before the atlas's material fields are read into the table below, since this
    // call is what makes them.
    if (atlas->pages != nullptr && atlas->pages->Count() > 0)
        atlas->MakeMaterials();
    if (sharedShaders != nullptr && sharedShaders->Length() > 0)
    {
        // Runs parallel to sharedShaders, one slot per sub-mesh. A null name, or one matching none
        // of the four shaders, gets no material written to its slot.
        runtimeMaterials = trx::Array<Material*>::New(sharedShaders->Length());
        NorvaEngine::Shader* shaders[] = {SVGShaderSet::get_solidOpaqueShader(), SVGShaderSet::get_solidTransparentShader(),
                                          SVGShaderSet::get_gradientOpaqueShader(), SVGShaderSet::get_gradientTransparentShader()};
        // Must stay in the same order as shaders above, because k indexes both: a name equal to
        // that of shaders[2], the gradient opaque one, selects gradientOpaqueMaterial.
        Material* materials[] = {atlas->solidOpaqueMaterial, atlas->solidTransparentMaterial, atlas->gradientOpaqueMaterial,
                                 atlas->gradientTransparentMaterial};
        for (int32_t i = 0; i < sharedShaders->Length(); ++i)
        {
            trx::String* name = sharedShaders->Data()[i];
            if (name == nullptr)
                continue;
            for (int32_t k = 0; k < 4; ++k)
            {
                // Checked only when the search gets this far: a name that matches an earlier
                // shader breaks out before a later null one is looked at.
                if (IsNull(shaders[k]))
                    trx::RaiseNullReferenceException();
                if (name->Equals(shaders[k]->get_name()))
                {
                    runtimeMaterials->Data()[i] = materials[k];
                    break;
                }
            }
        }
    }
    return runtimeMesh;
}

trx::String* SVGImportDefaults::get_defaultsName()
{
    // The string is made on the first call, and later calls return that same object.
    if (s_DefaultsName == nullptr)
        s_DefaultsName = trx::String::FromUtf8("SVG Import Defaults");
    return s_DefaultsName;
}

// A run-time copy belongs to the asset alone: nothing else frees it once
// the asset is gone.
void SVGAsset::OnDestroy()
{
    // The comparison protects the stored mesh: for an asset without gradients runtimeMesh is
    // sharedMesh itself, which is not a copy to free.
    if (runtimeMesh != sharedMesh && !IsNull(runtimeMesh))
        Object::DestroyImmediate(runtimeMesh);
    runtimeMesh = nullptr;
}

// More than a plain getter: the first call may register gradients, copy the mesh and raise, and
// the result is null for a refused asset.
Mesh* SVGAsset::get_runtimeMesh()
{
    return Prepare();
}

// The asset keeps no pointer to this copy and OnDestroy does not free it, so its lifetime is the
// caller's concern. The instance id keeps names apart: a source named "star" whose copy has id -42
// gives "star copy -42".
Mesh* SVGAsset::CreateMeshCopy()
{
    Mesh* source = Prepare();
    if (IsNull(source))
        return nullptr;
    Mesh* copy = SVGMeshTools::CopyMesh(source);
    if (copy != nullptr)
    {
        trx::String* name = source->get_name();
        copy->set_name(trx::String::FromUtf8((name != nullptr ? name->ToUtf8() : std::string()) + " copy " + std::to_string(copy->GetInstanceID())));
    }
    return copy;
}

// Built on the first call, after which every caller gets the same array, so writing to it changes
// what the others see. It is empty rather than null when there is no mesh.
trx::Array<UIVertex>* SVGAsset::get_uiVertices()
{
    if (uiVertexCache == nullptr)
        uiVertexCache = ToUIVertices(get_runtimeMesh());
    return uiVertexCache;
}

SVGMeshChannels* SVGAsset::get_meshChannels()
{
    Mesh* mesh = get_runtimeMesh();
    if (IsNull(mesh))
        return nullptr;
    // The cached channels are valid only for the mesh they were read from. When Prepare has had to
    // make a new mesh, the pointers differ and the channels are read afresh.
    if (meshChannels != nullptr && meshChannels->mesh == mesh)
        return meshChannels;
    auto* channels = trx::New<SVGMeshChannels>();
    channels->mesh = mesh;
    channels->positions = mesh->GetAllocArrayFromChannel<Vector3>(Mesh::kVertex);
    channels->triangles = mesh->get_triangles();
    channels->uv0 = mesh->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0);
    channels->uv1 = mesh->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0 + 1);
    channels->colors = SVGMeshTools::GetColors32(mesh);
    channels->normals = mesh->GetAllocArrayFromChannel<Vector3>(Mesh::kNormal);
    channels->tangents = mesh->GetAllocArrayFromChannel<NorvaEngine::Vector4>(Mesh::kTangent);
    // Stored only once every channel has been read, so an exception on the way leaves the previous
    // cache in place.
    meshChannels = channels;
    return channels;
}

trx::Array<UIVertex>* SVGAsset::RefreshUIVertices()
{
    Prepare();
    return get_uiVertices();
}

// Counts from the stored mesh without preparing the asset. ToUIVertices emits four vertices per
// triangle, so 6 indices (two triangles) give 6 + 2 = 8; the two formulas must change together.
int32_t SVGAsset::get_uiVertexCount()
{
    if (IsNull(sharedMesh))
        return 0;
    const int32_t n = sharedMesh->get_triangles()->Length();
    return n + n / 3;
}

namespace
{
// Preparing an asset without gradients never has the atlas make its
// materials, yet its UI image draws with the general one: asked for, they
// are made (only the missing ones) once the atlas has its page.
SVGGradientAtlas* AtlasWithMaterials()
{
    SVGGradientAtlas* atlas = SVGGradientAtlas::get_instance();
    if (atlas->pages != nullptr && atlas->pages->Count() > 0)
        atlas->MakeMaterials();
    return atlas;
}
} // namespace

// Prepare comes first so that the asset's gradients are in the atlas before its materials are
// asked for. Its result is ignored: a refused asset still gets the atlas's general material. That
// material is shared, so changes for one user belong on opaqueMaterialCopy.
Material* SVGAsset::get_opaqueMaterial()
{
    Prepare();
    return AtlasWithMaterials()->generalOpaqueMaterial;
}

Material* SVGAsset::get_transparentMaterial()
{
    Prepare();
    return AtlasWithMaterials()->generalTransparentMaterial;
}

// Does not prepare the asset: it returns null until Prepare has built the material table. Slots
// without a material stay null in the copy, and the clones are the caller's.
trx::Array<Material*>* SVGAsset::CopyRuntimeMaterials()
{
    if (runtimeMaterials == nullptr)
        return nullptr;
    auto* copies = trx::Array<Material*>::New(runtimeMaterials->Length());
    for (int32_t i = 0; i < runtimeMaterials->Length(); ++i)
        copies->Data()[i] = CloneMaterial(runtimeMaterials->Data()[i]);
    return copies;
}

// Makes a new array on each call, since the atlas may have gained pages in between. The textures
// in it are the atlas's own, and an atlas without pages gives an empty array.
trx::Array<Texture2D*>* SVGAsset::get_atlasTextures()
{
    trx::List<Texture2D*>* pages = SVGGradientAtlas::get_instance()->pages;
    const int32_t count = pages != nullptr ? pages->Count() : 0;
    atlasTextures = trx::Array<Texture2D*>::New(count);
    for (int32_t i = 0; i < count; ++i)
        atlasTextures->Data()[i] = pages->get_Item(i);
    return atlasTextures;
}

// The stored mesh is enough here, as Prepare changes only the second texture channel and no
// positions. Without a mesh the result is a default Bounds.
NorvaEngine::Bounds SVGAsset::get_bounds()
{
    return IsNull(sharedMesh) ? NorvaEngine::Bounds{} : sharedMesh->get_bounds();
}

// Embedded text wins over the document asset's text, and an empty embedded string counts as none.
// The result may be null.
trx::String* SVGAsset::get_svgText()
{
    if (embeddedSvgText != nullptr && embeddedSvgText->Length() > 0)
        return embeddedSvgText;
    if (!IsNull(documentAsset))
        return documentAsset->svgFile;
    return nullptr;
}

// Writes each triangle as a quad by repeating its last corner: indices 0, 1, 2 become vertices 0,
// 1, 2, 2. The quad's second half has no area, so the drawn shape is unchanged.
trx::Array<UIVertex>* SVGAsset::ToUIVertices(Mesh* mesh)
{
    if (IsNull(mesh))
        return trx::Array<UIVertex>::New(0);
    trx::Array<Vector3>* positions = mesh->GetAllocArrayFromChannel<Vector3>(Mesh::kVertex);
    trx::Array<Color32>* colors = SVGMeshTools::GetColors32(mesh);
    trx::Array<Vector2>* uv = mesh->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0);
    trx::Array<Vector2>* uv2 = mesh->GetAllocArrayFromChannel<Vector2>(Mesh::kTexCoord0 + 1);
    trx::Array<int32_t>* triangles = mesh->get_triangles();
    const int32_t n = triangles->Length();
    auto* vertices = trx::Array<UIVertex>::New(n + n / 3);
    int32_t out = 0;
    auto vertexOf = [&](int32_t index) {
        UIVertex v{};
        v.position = (*positions)[index];
        // Colour and texture channels may be empty, so each is tested before it is indexed:
        // vertices without colours become opaque white, and coordinates that are absent stay zero
        // from the initialiser.
        v.color = colors->Length() > 0 ? (*colors)[index] : Color32{255, 255, 255, 255};
        if (uv->Length() > 0)
            v.uv0 = (*uv)[index];
        if (uv2->Length() > 0)
            v.uv1 = (*uv2)[index];
        return v;
    };
    for (int32_t t = 0; t + 2 < n; t += 3)
    {
        const int32_t corners[] = {triangles->Data()[t], triangles->Data()[t + 1], triangles->Data()[t + 2], triangles->Data()[t + 2]};
        for (int32_t corner : corners)
            vertices->Data()[out++] = vertexOf(corner);
    }
    return vertices;
}

// Takes null or a destroyed material and gives null, which lets CopyRuntimeMaterials pass its
// slots on unchecked. The shader is set first, then the property values are copied over.
Material* SVGAsset::CloneMaterial(Material* material)
{
    if (IsNull(material))
        return nullptr;
    auto* copy = trx::New<Material>();
    copy->Construct(material->get_shader());
    copy->CopyPropertiesFromMaterial(material);
    return copy;
}

// Each property is set only where the material's shader has it, so one call serves solid and
// gradient materials alike.
void SVGAsset::ApplyAtlasTextures(Material* material, Texture2D* page, Texture2D* parameters, int32_t gradientWidth, int32_t gradientHeight)
{
    if (IsNull(material))
        return;
    trx::String* atlasName = trx::String::FromUtf8(SVGGradientAtlas::kAtlasProperty);
    trx::String* parameterName = trx::String::FromUtf8(SVGGradientAtlas::kParameterProperty);
    trx::String* layoutName = trx::String::FromUtf8(SVGGradientAtlas::kLayoutProperty);
    if (material->HasProperty(atlasName))
        material->SetTexture(atlasName, page);
    if (material->HasProperty(parameterName))
        material->SetTexture(parameterName, parameters);
    // Packs page size and strip size into one vector: a 512 by 256 page with 128 by 4 strips gives
    // (512, 256, 128, 4). The page supplies the first two numbers, so without one the layout is
    // left as it was.
    if (material->HasProperty(layoutName) && !IsNull(page))
        material->SetVector(layoutName, {float(page->get_width()), float(page->get_height()), float(gradientWidth), float(gradientHeight)});
}

// The quoted names are what the runtime knows the fields by, and some differ from the C++ members,
// such as "_runtimeMesh" for runtimeMesh. Renaming a member therefore needs no change to its
// string.
void RegisterAssetClasses()
{
    using trx::RegisterClass;
    const char* image = kVectorGraphicsImageName;
    // Flagged serializable because SVGAsset stores these outlines in colliderShape;
    // SVGMeshChannels below is only a cache and goes without the flag.
    RegisterClass<SVGPath>(image, "VectorGraphics", "SVGPath").Flags(trx::kTypeSerializable).Field("points", &SVGPath::points);
    RegisterClass<SVGMeshChannels>(image, "VectorGraphics", "SVGMeshChannels")
        .Field("mesh", &SVGMeshChannels::mesh)
        .Field("positions", &SVGMeshChannels::positions)
        .Field("triangles", &SVGMeshChannels::triangles)
        .Field("uv0", &SVGMeshChannels::uv0)
        .Field("uv1", &SVGMeshChannels::uv1)
        .Field("colors", &SVGMeshChannels::colors)
        .Field("normals", &SVGMeshChannels::normals)
        .Field("tangents", &SVGMeshChannels::tangents);
    RegisterClass<SVGDocumentAsset>(image, "VectorGraphics", "SVGDocumentAsset")
        .Parent<NorvaEngine::ScriptableObject>()
        .Field("errors", &SVGDocumentAsset::errors)
        .Field("svgFile", &SVGDocumentAsset::svgFile)
        .Field("title", &SVGDocumentAsset::title)
        .Field("description", &SVGDocumentAsset::description);
    RegisterClass<SVGImportDefaults>(image, "VectorGraphics", "SVGImportDefaults")
        .Parent<NorvaEngine::ScriptableObject>()
        .Field("format", &SVGImportDefaults::format)
        .Field("meshCompression", &SVGImportDefaults::meshCompression)
        .Field("vpm", &SVGImportDefaults::vpm)
        .Field("scale", &SVGImportDefaults::scale)
        .Field("depthOffset", &SVGImportDefaults::depthOffset)
        .Field("compressDepth", &SVGImportDefaults::compressDepth)
        .Field("customPivotPoint", &SVGImportDefaults::customPivotPoint)
        .Field("pivotPoint", &SVGImportDefaults::pivotPoint)
        .Field("generateCollider", &SVGImportDefaults::generateCollider)
        .Field("keepSVGFile", &SVGImportDefaults::keepSVGFile)
        .Field("optimizeMesh", &SVGImportDefaults::optimizeMesh)
        .Field("generateNormals", &SVGImportDefaults::generateNormals)
        .Field("antialiasing", &SVGImportDefaults::antialiasing)
        .Field("documentTemplate", &SVGImportDefaults::documentTemplate)
        .Field("sliceMesh", &SVGImportDefaults::sliceMesh)
        .StaticField("defaultsName", &SVGImportDefaults::s_DefaultsName, trx::kFieldPrivate);
    // The run-time mesh, materials and caches are marked not serialized, as they depend on the
    // atlas of the running session: a loaded asset starts without them and Prepare builds them
    // again. The embedded text is not serialized either, so after loading get_svgText falls back
    // to the document asset.
    RegisterClass<SVGAsset>(image, "VectorGraphics", "SVGAsset")
        .Parent<NorvaEngine::ScriptableObject>()
        .Field("lastTimeModified", &SVGAsset::lastTimeModified)
        .Field("documentAsset", &SVGAsset::documentAsset)
        .Field("sharedMesh", &SVGAsset::sharedMesh)
        .Method("OnDestroy", &SVGAsset::OnDestroy)
        .Field("_runtimeMesh", &SVGAsset::runtimeMesh, trx::kFieldPrivate | trx::kFieldNotSerialized)
        .Field("_uiVertexCache", &SVGAsset::uiVertexCache, trx::kFieldPrivate | trx::kFieldNotSerialized)
        .Field("_meshChannels", &SVGAsset::meshChannels, trx::kFieldPrivate | trx::kFieldNotSerialized)
        .Field("_runtimeMaterials", &SVGAsset::runtimeMaterials, trx::kFieldPrivate | trx::kFieldNotSerialized)
        .Field("_atlasTextures", &SVGAsset::atlasTextures, trx::kFieldPrivate | trx::kFieldNotSerialized)
        .Field("generateCollider", &SVGAsset::generateCollider)
        .Field("keepSVGFile", &SVGAsset::keepSVGFile)
        .Field("colliderShape", &SVGAsset::colliderShape)
        .Field("format", &SVGAsset::format)
        .Field("meshCompression", &SVGAsset::meshCompression)
        .Field("optimizeMesh", &SVGAsset::optimizeMesh)
        .Field("generateNormals", &SVGAsset::generateNormals)
        .Field("generateTangents", &SVGAsset::generateTangents)
        .Field("scale", &SVGAsset::scale)
        .Field("vpm", &SVGAsset::vpm)
        .Field("depthOffset", &SVGAsset::depthOffset)
        .Field("compressDepth", &SVGAsset::compressDepth)
        .Field("pivotPoint", &SVGAsset::pivotPoint)
        .Field("customPivotPoint", &SVGAsset::customPivotPoint)
        .Field("border", &SVGAsset::border)
        .Field("sliceMesh", &SVGAsset::sliceMesh)
        .Field("_embeddedSvgText", &SVGAsset::embeddedSvgText, trx::kFieldPrivate | trx::kFieldNotSerialized)
        .Field("sharedGradients", &SVGAsset::sharedGradients)
        .Field("sharedShaders", &SVGAsset::sharedShaders);
}
} // namespace VectorGraphics
