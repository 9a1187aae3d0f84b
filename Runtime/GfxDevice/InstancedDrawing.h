#pragma once
// Instanced drawing: which properties of a pass are per-instance arrays, how
// many instances one draw takes, whether a renderer's property block may be
// drawn instanced, and how a walk over render nodes splits into runs that
// share an instance-data sheet and runs that share one draw call.
#include <cstdint>

#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Matrix4x4f;

class GfxDevice;
class GpuProgramParameters;
class ShaderPropertySheet;
struct BatchPreparedBuffers;
struct BatchRenderNode;
struct BatchRequestItem;

enum InstancedPropertyKind : uint8_t
{
    kInstancedPlainUniform = 0,
    kInstancedFloat = 1,
    kInstancedVector = 2,
    kInstancedMatrix = 3
};

struct InstancedPropertyEntry
{
    int32_t nameID;
    uint8_t kind;
};

class InstancedPropertyLayout
{
public:
    InstancedPropertyLayout() { Reset(); }
    void Reset();
    // Rebuilds from the six program stages of a pass (null stages skipped).
    void Build(const GpuProgramParameters* const stages[6]);
    // Kind of a property name, or -1 when the pass does not read it.
    int FindKind(int32_t nameID) const;

    uint32_t maxInstances = 0;
    bool hasObjectToWorld = false;
    bool hasWorldToObject = false;
    bool hasLODFade = false;
    const ShaderPropertySheet* defaults = nullptr;
    dynamic_array<InstancedPropertyEntry> entries{kMemShader};
    uint32_t propertyCount = 0;
    uint32_t bytesPerInstance = 0;
};

// The parts of a property sheet the compatibility test reads: names in kind
// order (floats, vectors, matrices, textures, buffers) with their array size
// (0 for a single value).
struct InstancingSheetView
{
    const int32_t* names = nullptr;
    const uint32_t* arraySizes = nullptr;
    int32_t floatCount = 0;
    int32_t vectorCount = 0;
    int32_t matrixCount = 0;
    int32_t textureCount = 0;
    int32_t bufferCount = 0;
};
bool IsSheetCompatible(const InstancedPropertyLayout& layout, const InstancingSheetView& sheet);
bool IsSheetCompatible(const InstancedPropertyLayout& layout, const ShaderPropertySheet& sheet);

// Instance-data value of a LOD fade: positive fades are quantised to
// sixteenths below 1, negative ones stored as their magnitude.
float EncodeInstancedLODFade(float fade);

// Runs of a walk over N entries with at most M instances per sheet.
struct InstancedSheetRun
{
    uint32_t first;
    uint32_t count;
    uint32_t base;
};
struct InstancedDrawRun
{
    uint32_t first;
    uint32_t count;
    uint32_t base;
    bool stateChanged;
};
// sheetBreak(i) / drawBreak(i): entry i differs from i - 1 in its block keys /
// its draw key. Returns false for M == 0 (the pass is not instanced).
template<class SheetBreak, class DrawBreak>
bool SplitInstancedRuns(uint32_t n, uint32_t m, SheetBreak sheetBreak, DrawBreak drawBreak,
                        dynamic_array<InstancedSheetRun>& sheetRuns, dynamic_array<InstancedDrawRun>& drawRuns)
{
    sheetRuns.clear();
    drawRuns.clear();
    if (m == 0 || n == 0)
        return m != 0;
    uint32_t s = 0, b = 0, d = 0, dBase = 0;
    bool flag = true;
    for (uint32_t i = 1; i < n; ++i)
    {
        const uint32_t a = i - s + b;
        const bool full = a == m;
        const bool sb = sheetBreak(i);
        const bool db = drawBreak(i);
        if (full || sb)
        {
            sheetRuns.push_back({s, i - s, b});
            b = full ? 0 : a;
            s = i;
        }
        if (full || db)
        {
            drawRuns.push_back({d, i - d, dBase, flag});
            dBase = full ? 0 : dBase + (i - d);
            d = i;
            flag = db;
        }
    }
    sheetRuns.push_back({s, n - s, b});
    drawRuns.push_back({d, n - d, dBase, flag});
    return true;
}

// An instance-data sheet for n instances (label Shader, one reference for
// the caller): one array per per-instance entry, then the LOD-fade,
// object-to-world and world-to-object arrays the layout asks for.
ShaderPropertySheet* CreateInstanceDataSheet(const InstancedPropertyLayout& layout, uint32_t n);
// Writes elements [base, base + count) of every array of the sheet from the
// nodes of the entries.
void FillInstanceData(const InstancedPropertyLayout& layout, ShaderPropertySheet& sheet, uint32_t base,
                      const BatchRequestItem* entries, uint32_t count, const BatchRenderNode* nodes);

// Draws render-node entries that share a pass with instancing arrays.
void DrawInstancedRenderNodes(GfxDevice& device, const InstancedPropertyLayout& layout, const BatchRenderNode* nodes,
                              const BatchRequestItem* entries, uint32_t count, uint32_t channelMask);
// The object-to-world matrices of an instanced draw's block and their count
// (null and 0 when it holds none).
const Matrix4x4f* GetInstanceWorldMatrices(const ShaderPropertySheet& block, uint32_t& count);
// Draws one mesh once per object-to-world matrix of the block, in batches of
// at most the layout's maximum.
void DrawMeshInstancedBatches(GfxDevice& device, const InstancedPropertyLayout& layout, const ShaderPropertySheet& block,
                              const BatchPreparedBuffers& buffers, const DrawBuffersRange& range, uint32_t channelMask);

// Read by the render loops when they decide whether to instance; follows
// the capabilities each time they are initialised.
extern bool InstancingSupported;
void RegisterInstancingSupportCallback();
void UnregisterInstancingSupportCallback();
