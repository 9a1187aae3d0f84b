/*
 * Gives rendering command buffers their access to materials, shaders, keywords and property sheets
 * through a table of functions that take untyped pointers. A material is acquired first, which
 * yields its shader and a shared data record; both then serve to apply passes, the record also
 * gives keywords and properties, and it is released through the same table. Property writes go to
 * the sheet passed in, or to the global shader state's sheet when there is none.
 */
#include "Runtime/shaders/CommandBufferShaderServices.h"

#include <cstring>

#include "Runtime/GfxDevice/RenderingCommandBuffer.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/lumicode/LumicodeProgram.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/textures/Texture.h"

namespace
{
// Checked downcast. The pointer must be null or address an Object, because the type test already
// reads it; an object of another type gives null.
template<class T>
T* As(void* object)
{
    Object* o = static_cast<Object*>(object);
    return o != nullptr && o->IsDerivedFrom(TypeOf<T>()) ? static_cast<T*>(o) : nullptr;
}

// The pass of the shader's active sub-shader, or null.
Lumicode::Pass* ActivePass(Shader* shader, int pass)
{
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const Lumicode::SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    // With two passes, 0 and 1 are accepted, while -1 and 2 give null.
    return subShader != nullptr && pass >= 0 && pass < subShader->GetPassCount() ? subShader->GetPass(pass) : nullptr;
}

// On success the caller holds the data record and must hand it back through releaseMaterialData.
// On failure neither output is written.
bool AcquireMaterial(void* object, void** shader, void** data)
{
    Material* material = As<Material>(object);
    if (material == nullptr)
        return false;
    Shader* s = material->GetShader();
    // Acquired last, so no failing path has a record to give back.
    SharedMaterialData* record = s != nullptr ? material->AcquireSharedMaterialData() : nullptr;
    if (record == nullptr)
        return false;
    *shader = s;
    *data = record;
    return true;
}

// The shader must not be null here; one without a runtime shader or active sub-shader counts as
// having no passes.
int PassCount(void* shader)
{
    const Lumicode::Shader* runtime = static_cast<Shader*>(shader)->GetRuntimeShader();
    const Lumicode::SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    return subShader != nullptr ? subShader->GetPassCount() : 0;
}

// The context is the global shader state the command buffer runs with.
bool ApplyPass(void* shader, void* materialData, int pass, void* context, uint32_t* channels, const GpuProgramParameters** stageParams)
{
    GlobalShaderState* state = static_cast<GlobalShaderState*>(context);
    Shader* s = static_cast<Shader*>(shader);
    Lumicode::Pass* p = ActivePass(s, pass);
    if (state == nullptr || materialData == nullptr || p == nullptr)
        return false;
    // Starts all null, so a stage for which no program is filled in reports null parameters below.
    Lumicode::SubProgram* programs[Lumicode::kProgramStageCount] = {};
    const uint32_t* used = SharedMaterialData::ApplyPass(*static_cast<SharedMaterialData*>(materialData), *state, s, p, pass, nullptr, programs);
    // Null means the pass was not applied; the outputs then stay unwritten.
    if (used == nullptr)
        return false;
    *channels = *used;
    // The caller's array needs kProgramStageCount entries. They point into the sub-programs and
    // are not copies.
    if (stageParams != nullptr)
        for (int i = 0; i < Lumicode::kProgramStageCount; ++i)
            stageParams[i] = programs[i] != nullptr ? &programs[i]->GetParameters() : nullptr;
    return true;
}

// The kind may carry an array flag on top of the property kind, and it decides how values is read:
// as floats, as an object or as a 32-bit number. The count matters only for arrays.
void SetProperty(ShaderPropertySheet* sheet, int kind, int32_t nameID, const void* values, int32_t count)
{
    if (sheet == nullptr)
    {
        GlobalShaderState* global = GetGlobalShaderState();
        if (global == nullptr)
            return;
        sheet = &global->GetProperties();
    }
    const FastPropertyName name(nameID);
    const float* f = static_cast<const float*>(values);
    if ((kind & kCommandBufferArrayKind) != 0)
    {
        kind &= ~kCommandBufferArrayKind;
        // Kinds above matrix have no array form here. They must leave now, since the size choice
        // below would treat them as matrices.
        if (kind > kShaderPropMatrix || count <= 0)
            return;
        // Bytes per element: one float is 4, a vector of four is 16, a matrix of sixteen is 64.
        // Three vectors thus span 48 bytes of values.
        const uint32_t size = kind == kShaderPropFloat ? 4 : kind == kShaderPropVector ? 16 : 64;
        sheet->SetArray(name, ShaderPropertyKind(kind), values, size, uint32_t(count));
        return;
    }
    switch (kind)
    {
        case kShaderPropFloat: sheet->SetFloat(name, f[0]); break;
        case kShaderPropVector: sheet->SetVector(name, Vector4f(f[0], f[1], f[2], f[3])); break;
        case kShaderPropMatrix:
        {
            Matrix4x4f m;
            // Copies the sixteen floats in m_Data order, without transposing.
            std::memcpy(m.m_Data, f, sizeof(m.m_Data));
            sheet->SetMatrix(name, m);
            break;
        }
        // Here values is the texture object itself, not a pointer to data. Null or an object of
        // another type sets a null texture.
        case kShaderPropTexture: sheet->SetTexture(name, As<Texture>(const_cast<void*>(values))); break;
        // The 32-bit number is read through the pointer, so values must not be null for this kind.
        case kShaderPropBuffer: sheet->SetBuffer(name, *static_cast<const uint32_t*>(values)); break;
        default: break;
    }
}
} // namespace

void InstallShaderCommandBufferServices()
{
    // Starts from the current table, so entries not assigned below keep their installed functions.
    CommandBufferServices services = GetCommandBufferServices();
    services.acquireMaterial = &AcquireMaterial;
    services.releaseMaterialData = [](void* data) { static_cast<SharedMaterialData*>(data)->Release(kMemMaterial); };
    services.passCount = &PassCount;
    services.materialHasProperty = [](void* material, int32_t nameID) {
        Material* m = As<Material>(material);
        return m != nullptr && m->HasProperty(FastPropertyName(nameID));
    };
    services.applyPass = &ApplyPass;
    services.shaderKeywords = [](void* context) -> ShaderKeywordSet* {
        return context != nullptr ? &static_cast<GlobalShaderState*>(context)->GetKeywords() : nullptr;
    };
    services.materialKeywords = [](void* data) -> const ShaderKeywordSet* { return &static_cast<SharedMaterialData*>(data)->keywords; };
    services.materialProperties = [](void* data) -> const ShaderPropertySheet* { return static_cast<SharedMaterialData*>(data)->properties; };
    services.releaseSheet = [](ShaderPropertySheet* sheet) { sheet->Release(kMemShader); };
    // The copy is allocated under kMemShader, the label releaseSheet passes when it releases a
    // sheet; the two must stay the same.
    services.copySheet = [](const ShaderPropertySheet* sheet) { return NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader, *sheet); };
    services.setProperty = &SetProperty;
    SetCommandBufferServices(services);
}
