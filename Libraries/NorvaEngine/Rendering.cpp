#include "Libraries/NorvaEngine/Rendering.h"

#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/RenderingCalls.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"

namespace NorvaEngine
{
Shader* Shader::Find(trx::String* name)
{
    return static_cast<Shader*>(NORVA_CHECKED_CALL(Shader, Find)(name));
}

void Material::Construct(Shader* shader)
{
    NORVA_CHECKED_CALL(Material, Internal_CreateWithShader)(this, shader);
}

Shader* Material::get_shader()
{
    return static_cast<Shader*>(NORVA_CHECKED_CALL(Material, get_shader)(this));
}

bool Material::HasProperty(trx::String* name)
{
    return NORVA_CHECKED_CALL(Material, HasProperty)(this, name);
}

void Material::SetTexture(trx::String* name, Texture* texture)
{
    NORVA_CHECKED_CALL(Material, SetTexture)(this, name, texture);
}

Texture* Material::GetTexture(trx::String* name)
{
    return static_cast<Texture*>(NORVA_CHECKED_CALL(Material, GetTexture)(this, name));
}

void Material::SetColor(trx::String* name, Color value)
{
    NORVA_CHECKED_CALL(Material, INTERNAL_CALL_SetColor)(this, name, value);
}

Color Material::GetColor(trx::String* name)
{
    Color value;
    NORVA_CHECKED_CALL(Material, INTERNAL_CALL_GetColor)(this, name, value);
    return value;
}

Vector4 Material::GetVector(trx::String* name)
{
    const Color value = GetColor(name);
    return {value.r, value.g, value.b, value.a};
}

void Material::CopyPropertiesFromMaterial(Material* source)
{
    NORVA_CHECKED_CALL(Material, CopyPropertiesFromMaterial)(this, source);
}

void Texture::set_filterMode(int32_t mode)
{
    NORVA_CHECKED_CALL(Texture, set_filterMode)(this, mode);
}

void Texture::set_wrapMode(int32_t mode)
{
    NORVA_CHECKED_CALL(Texture, set_wrapMode)(this, mode);
}

void Texture::set_anisoLevel(int32_t level)
{
    NORVA_CHECKED_CALL(Texture, set_anisoLevel)(this, level);
}

int32_t Texture::get_width()
{
    return NORVA_CHECKED_CALL(Texture, get_width)(this);
}

int32_t Texture::get_height()
{
    return NORVA_CHECKED_CALL(Texture, get_height)(this);
}

void Texture2D::Construct(int32_t width, int32_t height, int32_t format, bool mipmaps)
{
    NORVA_CHECKED_CALL(Texture2D, Internal_Create)(this, width, height, format, mipmaps);
}

void Texture2D::SetPixel(int32_t x, int32_t y, Color color)
{
    NORVA_CHECKED_CALL(Texture2D, INTERNAL_CALL_SetPixel)(this, x, y, color);
}

void Texture2D::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, trx::Array<Color>* colors)
{
    NORVA_CHECKED_CALL(Texture2D, SetPixels)(this, x, y, blockWidth, blockHeight, colors, 0);
}

void Texture2D::SetPixels32(trx::Array<Color32>* colors)
{
    NORVA_CHECKED_CALL(Texture2D, SetPixels32)(this, colors, 0);
}

void Texture2D::ApplyImpl(bool updateMipmaps, bool makeNoLongerReadable)
{
    NORVA_CHECKED_CALL(Texture2D, Apply)(this, updateMipmaps, makeNoLongerReadable);
}

void Mesh::Construct()
{
    NORVA_CHECKED_CALL(Mesh, Internal_Create)(this);
}

void Mesh::Clear(bool keepVertexLayout)
{
    NORVA_CHECKED_CALL(Mesh, Clear)(this, keepVertexLayout);
}

int32_t Mesh::get_vertexCount()
{
    return NORVA_CHECKED_CALL(Mesh, get_vertexCount)(this);
}

int32_t Mesh::get_subMeshCount()
{
    return NORVA_CHECKED_CALL(Mesh, get_subMeshCount)(this);
}

void Mesh::set_subMeshCount(int32_t count)
{
    NORVA_CHECKED_CALL(Mesh, set_subMeshCount)(this, count);
}

trx::Array<int32_t>* Mesh::get_triangles()
{
    return static_cast<trx::Array<int32_t>*>(NORVA_CHECKED_CALL(Mesh, get_triangles)(this));
}

void Mesh::set_triangles(trx::Array<int32_t>* triangles)
{
    NORVA_CHECKED_CALL(Mesh, set_triangles)(this, triangles);
}

trx::Array<int32_t>* Mesh::GetTriangles(int32_t subMesh)
{
    return static_cast<trx::Array<int32_t>*>(NORVA_CHECKED_CALL(Mesh, GetTriangles)(this, subMesh));
}

void Mesh::SetTriangles(trx::Array<int32_t>* triangles, int32_t subMesh)
{
    NORVA_CHECKED_CALL(Mesh, SetTriangles)(this, triangles, subMesh);
}

Bounds Mesh::get_bounds()
{
    Bounds bounds;
    NORVA_CHECKED_CALL(Mesh, INTERNAL_get_bounds)(this, bounds);
    return bounds;
}

void Mesh::set_bounds(Bounds bounds)
{
    NORVA_CHECKED_CALL(Mesh, INTERNAL_set_bounds)(this, bounds);
}

void Mesh::RecalculateBounds()
{
    NORVA_CHECKED_CALL(Mesh, RecalculateBounds)(this);
}

Mesh* MeshFilter::get_sharedMesh()
{
    return static_cast<Mesh*>(NORVA_CHECKED_CALL(MeshFilter, get_sharedMesh)(this));
}

void MeshFilter::set_sharedMesh(Mesh* mesh)
{
    NORVA_CHECKED_CALL(MeshFilter, set_sharedMesh)(this, mesh);
}

bool Renderer::get_enabled()
{
    return NORVA_CHECKED_CALL(Renderer, get_enabled)(this);
}

void Renderer::set_enabled(bool enabled)
{
    NORVA_CHECKED_CALL(Renderer, set_enabled)(this, enabled);
}

bool Renderer::get_isPartOfStaticBatch()
{
    return NORVA_CHECKED_CALL(Renderer, get_isPartOfStaticBatch)(this);
}

trx::Array<Material*>* Renderer::get_sharedMaterials()
{
    // Described first, so the engine makes the array as the Array it is read as.
    (void)trx::ClassOf<trx::Array<Material*>>();
    return static_cast<trx::Array<Material*>*>(NORVA_CHECKED_CALL(Renderer, get_sharedMaterials)(this));
}

void Renderer::set_sharedMaterials(trx::Array<Material*>* materials)
{
    NORVA_CHECKED_CALL(Renderer, set_sharedMaterials)(this, materials);
}

void Renderer::set_sharedMaterial(Material* material)
{
    NORVA_CHECKED_CALL(Renderer, set_sharedMaterial)(this, material);
}

int32_t Renderer::get_sortingLayerID()
{
    return NORVA_CHECKED_CALL(Renderer, get_sortingLayerID)(this);
}

void Renderer::set_sortingLayerID(int32_t id)
{
    NORVA_CHECKED_CALL(Renderer, set_sortingLayerID)(this, id);
}

int32_t Renderer::get_sortingOrder()
{
    return NORVA_CHECKED_CALL(Renderer, get_sortingOrder)(this);
}

void Renderer::set_sortingOrder(int32_t order)
{
    NORVA_CHECKED_CALL(Renderer, set_sortingOrder)(this, order);
}

void RegisterRenderingApi()
{
    using trx::RegisterClass;
    RegisterClass<Shader>(kNorvaEngineImageName, "NorvaEngine", "Shader").Parent<Object>().Flags(trx::kTypeSealed).Method("Find", &Shader::Find);
    RegisterClass<Material>(kNorvaEngineImageName, "NorvaEngine", "Material").Parent<Object>().Constructor(&Material::Construct);
    RegisterClass<Texture2D>(kNorvaEngineImageName, "NorvaEngine", "Texture2D")
        .Parent<Texture>()
        .Flags(trx::kTypeSealed)
        .Constructor(&Texture2D::Construct);
    RegisterClass<MeshFilter>(kNorvaEngineImageName, "NorvaEngine", "MeshFilter").Parent<Component>().Flags(trx::kTypeSealed);
    RegisterClass<Renderer>(kNorvaEngineImageName, "NorvaEngine", "Renderer").Parent<Component>();
    RegisterClass<MeshRenderer>(kNorvaEngineImageName, "NorvaEngine", "MeshRenderer").Parent<Renderer>();
}
} // namespace NorvaEngine
