/*
 * Holds one process-wide table of hooks for reading shader property sheets, starting with a find
 * that asks the sheet itself, and translates names to ids and back through FastPropertyName.
 */
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"

#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ShaderPropertySheet.h"

namespace
{
bool FindInSheet(const ShaderPropertySheet* sheet, ShaderPropertyKind kind, int32_t nameID, int32_t textureDim, ShaderPropertyHit& hit)
{
    return sheet != nullptr && sheet->FindHit(kind, nameID, textureDim, hit);
}

ShaderPropertyHooks gHooks = {FindInSheet, nullptr, nullptr};
} // namespace

void SetShaderPropertyHooks(const ShaderPropertyHooks& hooks)
{
    gHooks = hooks;
    // A table with a null find gets the default back, so a caller can install the other hooks
    // alone.
    if (gHooks.find == nullptr)
        gHooks.find = FindInSheet;
}
const ShaderPropertyHooks& GetShaderPropertyHooks() { return gHooks; }

int32_t GetShaderPropertyID(const char* name)
{
    return MakeFastPropertyName(name).index;
}

const char* GetShaderPropertyName(int32_t nameID)
{
    return FastPropertyName(nameID).GetName();
}
