#include "Runtime/GfxDevice/InstancedDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"

bool InstancingSupported = false;

namespace
{
const uint32_t kKindBytes[4] = {0, 4, 16, 64};

struct NameIDs
{
    int32_t objectToWorld, worldToObject, lodFade;
    NameIDs()
        : objectToWorld(GetShaderPropertyID("norva_ObjectToWorldArray")),
          worldToObject(GetShaderPropertyID("norva_WorldToObjectArray")),
          lodFade(GetShaderPropertyID("norva_LODFadeArray"))
    {
    }
};
const NameIDs& Names()
{
    static const NameIDs ids;
    return ids;
}

// Stable sort by name keeping the first entry of each name.
void SortUnique(dynamic_array<InstancedPropertyEntry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const InstancedPropertyEntry& a, const InstancedPropertyEntry& b) { return a.nameID < b.nameID; });
    size_t out = 0;
    for (size_t i = 0; i < entries.size(); ++i)
        if (out == 0 || entries[out - 1].nameID != entries[i].nameID)
            entries[out++] = entries[i];
    entries.resize_filled(out, InstancedPropertyEntry());
}

void CopyInstancingSupport() { InstancingSupported = GetGraphicsCaps().supportsInstancing; }
} // namespace

void InstancedPropertyLayout::Reset()
{
    maxInstances = 0;
    hasObjectToWorld = hasWorldToObject = hasLODFade = false;
    defaults = nullptr;
    entries.clear();
    propertyCount = 0;
    bytesPerInstance = 0;
}

void InstancedPropertyLayout::Build(const GpuProgramParameters* const stages[6])
{
    Reset();
    const NameIDs& names = Names();
    for (int s = 0; s < 6; ++s)
    {
        if (stages[s] == nullptr)
            continue;
        for (const GpuProgramParameters::ConstantBuffer& cb : stages[s]->GetConstantBuffers())
        {
            if (cb.m_Kind != 1)
                continue;
            for (const GpuProgramParameters::ValueParameter& p : cb.m_ValueParams)
            {
                if (p.m_ArraySize == 0)
                    continue;
                const uint32_t size = static_cast<uint32_t>(p.m_ArraySize);
                maxInstances = maxInstances == 0 ? size : std::min(maxInstances, size);
                if (p.IsMatrix())
                {
                    if (p.m_Name == names.objectToWorld)
                        hasObjectToWorld = true;
                    else if (p.m_Name == names.worldToObject)
                        hasWorldToObject = true;
                    else
                        entries.push_back({p.m_Name, kInstancedMatrix});
                }
                else if (p.m_Name == names.lodFade)
                    hasLODFade = true;
                else
                    entries.push_back({p.m_Name, static_cast<uint8_t>(p.m_ColCount == 1 ? kInstancedFloat : kInstancedVector)});
            }
        }
    }
    if (maxInstances == 0)
    {
        entries.clear();
        hasObjectToWorld = hasWorldToObject = hasLODFade = false;
        return;
    }
    SortUnique(entries);
    propertyCount = static_cast<uint32_t>(entries.size()) + hasObjectToWorld + hasWorldToObject + hasLODFade;
    bytesPerInstance = 0;
    for (const InstancedPropertyEntry& e : entries)
        bytesPerInstance += kKindBytes[e.kind];
    bytesPerInstance += (hasObjectToWorld ? 64 : 0) + (hasWorldToObject ? 64 : 0) + (hasLODFade ? 4 : 0);

    // Names the pass reads as plain uniforms too; a per-instance entry of the
    // same name comes first in each stage's list and wins the de-duplication.
    for (int s = 0; s < 6; ++s)
    {
        if (stages[s] == nullptr)
            continue;
        for (const GpuProgramParameters::ValueParameter& p : stages[s]->GetValueParams())
            entries.push_back({p.m_Name, kInstancedPlainUniform});
        for (const GpuProgramParameters::ConstantBuffer& cb : stages[s]->GetConstantBuffers())
            if (cb.m_Kind != 1)
                for (const GpuProgramParameters::ValueParameter& p : cb.m_ValueParams)
                    entries.push_back({p.m_Name, kInstancedPlainUniform});
    }
    SortUnique(entries);
}

int InstancedPropertyLayout::FindKind(int32_t nameID) const
{
    const InstancedPropertyEntry* it = std::lower_bound(entries.begin(), entries.end(), nameID,
                                                        [](const InstancedPropertyEntry& e, int32_t id) { return e.nameID < id; });
    return it != entries.end() && it->nameID == nameID ? it->kind : -1;
}

bool IsSheetCompatible(const InstancedPropertyLayout& layout, const InstancingSheetView& sheet)
{
    if (sheet.textureCount != 0 || sheet.bufferCount != 0)
        return false;
    const int32_t total = sheet.floatCount + sheet.vectorCount + sheet.matrixCount;
    for (int32_t i = 0; i < total; ++i)
    {
        if (sheet.arraySizes != nullptr && sheet.arraySizes[i] != 0)
            return false;
        const int kind = i < sheet.floatCount ? kInstancedFloat : i < sheet.floatCount + sheet.vectorCount ? kInstancedVector : kInstancedMatrix;
        const int found = layout.FindKind(sheet.names[i]);
        if (found == -1)
            continue;
        if (found == kInstancedPlainUniform || found != kind)
            return false;
    }
    return true;
}

float EncodeInstancedLODFade(float fade)
{
    if (fade > 0.0f)
        return std::min(std::floor(16.0f * fade), 15.0f) / 16.0f;
    return -fade;
}

void RegisterInstancingSupportCallback()
{
    CopyInstancingSupport();
    GetGlobalCallbacks().graphicsCapsInitialized.Register(CopyInstancingSupport);
}

void UnregisterInstancingSupportCallback()
{
    GetGlobalCallbacks().graphicsCapsInitialized.Unregister(CopyInstancingSupport);
}

namespace
{
InitCleanupRegistration s_InstancingSupportRegistration([](void*) { RegisterInstancingSupportCallback(); },
                                                        [](void*) { UnregisterInstancingSupportCallback(); });
}
