#pragma once
// What the camera settings need of shaders and materials, reached through
// functions the shader subsystem installs once its classes exist. Until then
// nothing is installed and every built-in pass that needs a material is
// skipped, as it would be with a missing shader.
#include <cstdint>

class Object;
class Material;

struct ShaderMaterialServices
{
    // Passes of the shader's active sub-shader; 0 without a sub-shader.
    int32_t (*getActivePassCount)(Object* shader) = nullptr;
    Material* (*createMaterial)(Object* shader, uint32_t hideFlags) = nullptr;
    Object* (*getMaterialShader)(Material* material) = nullptr;
    void (*setMaterialShader)(Material* material, Object* shader) = nullptr;
    // Warms the shader variant collection up (at most once per collection).
    void (*warmupVariantCollection)(Object* collection) = nullptr;
};

// Null services uninstall; the table is copied.
void SetShaderMaterialServices(const ShaderMaterialServices* services);
const ShaderMaterialServices& GetShaderMaterialServices();
