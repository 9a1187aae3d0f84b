/*
 * Draws many objects with few calls by packing their per-object values into arrays with one
 * element per instance. An InstancedPropertyLayout is first built from a pass's constant buffers
 * and tells which arrays exist and how many instances fit. DrawInstancedRenderNodes uses it for
 * batched render nodes: it splits them into runs, fills sheets of arrays and issues draws per run.
 * DrawMeshInstancedBatches instead slices arrays that the caller already holds in a property
 * block. IsSheetCompatible answers whether a set of properties can travel this way at all. The
 * property name ids are shared by these paths.
 */
#include "Runtime/GfxDevice/InstancedDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderNodeBatching.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ShaderPropertySheet.h"

bool InstancingSupported = false;

namespace
{
const uint32_t kKindBytes[4] = {0, 4, 16, 64};

// Asked for at start-up, possibly before the property-name registry exists:
// the registry then fills them in when it is created.
struct NameIDs
{
    FastPropertyName objectToWorld, worldToObject, lodFade, baseInstanceID, drawCallInfo;
    NameIDs()
    {
        objectToWorld.Init("norva_ObjectToWorldArray");
        worldToObject.Init("norva_WorldToObjectArray");
        lodFade.Init("norva_LODFadeArray");
        baseInstanceID.Init("norva_BaseInstanceID");
        drawCallInfo.Init("NorvaDrawCallInfo");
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
    // Kept entries move to the front in place. For example (7, matrix), (3, float), (7, plain)
    // becomes (3, float), (7, matrix), in the name order that FindKind's binary search needs.
    size_t out = 0;
    for (size_t i = 0; i < entries.size(); ++i)
        if (out == 0 || entries[out - 1].nameID != entries[i].nameID)
            entries[out++] = entries[i];
    entries.resize_filled(out, InstancedPropertyEntry());
}

void CopyInstancingSupport() { InstancingSupported = GetGraphicsCaps().supportsInstancing; }
} // namespace

// This also drops the defaults sheet, and Build starts here, so defaults must be set after Build.
void InstancedPropertyLayout::Reset()
{
    maxInstances = 0;
    hasObjectToWorld = hasWorldToObject = hasLODFade = false;
    defaults = nullptr;
    entries.clear();
    propertyCount = 0;
    bytesPerInstance = 0;
}

// Collects the arrays in constant buffers of kind 1 from up to six stages, then adds the pass's
// other uniforms for the compatibility test. Without such an array maxInstances stays 0, which
// both draw functions treat as nothing to draw.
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
                // The smallest array sets the limit, since one instance index addresses them all:
                // sizes 500 and 250 give 250.
                maxInstances = maxInstances == 0 ? size : std::min(maxInstances, size);
                if (p.IsMatrix())
                {
                    // The transforms and the fade become flags instead of entries because the fill
                    // code handles them specially and gives them no value from the defaults sheet.
                    if (p.m_Name == names.objectToWorld.index)
                        hasObjectToWorld = true;
                    else if (p.m_Name == names.worldToObject.index)
                        hasWorldToObject = true;
                    else
                        entries.push_back({p.m_Name, kInstancedMatrix});
                }
                else if (p.m_Name == names.lodFade.index)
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
    // Counted before the plain uniforms join the list, because these two totals size the instance
    // sheets. One vector with both transforms and the fade gives 4 properties and 16 + 64 + 64 + 4
    // = 148 bytes.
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

// Binary search, so the entries must be sorted by nameID, as Build leaves them. Returns -1 when no
// entry has the name; the arrays that Build turned into flags are not found as per-instance kinds.
int InstancedPropertyLayout::FindKind(int32_t nameID) const
{
    const InstancedPropertyEntry* it = std::lower_bound(entries.begin(), entries.end(), nameID,
                                                        [](const InstancedPropertyEntry& e, int32_t id) { return e.nameID < id; });
    return it != entries.end() && it->nameID == nameID ? it->kind : -1;
}

// A sheet fits when it has no textures, buffers or array values and when each value is either
// unknown to the layout or a per-instance entry of the same kind. A plain uniform has one value
// for the whole draw, so nodes with different values could not share it.
bool IsSheetCompatible(const InstancedPropertyLayout& layout, const InstancingSheetView& sheet)
{
    if (sheet.textureCount != 0 || sheet.bufferCount != 0)
        return false;
    const int32_t total = sheet.floatCount + sheet.vectorCount + sheet.matrixCount;
    for (int32_t i = 0; i < total; ++i)
    {
        if (sheet.arraySizes != nullptr && sheet.arraySizes[i] != 0)
            return false;
        // Names are ordered floats, vectors, matrices. With 2 floats and 1 vector, indices 0 and 1
        // are floats, 2 is the vector and 3 onwards are matrices.
        const int kind = i < sheet.floatCount ? kInstancedFloat : i < sheet.floatCount + sheet.vectorCount ? kInstancedVector : kInstancedMatrix;
        const int found = layout.FindKind(sheet.names[i]);
        if (found == -1)
            continue;
        if (found == kInstancedPlainUniform || found != kind)
            return false;
    }
    return true;
}

// Positive fades are cut down to sixteenths and capped at 15/16: 0.5 stays 0.5, 0.99 and 1 both
// give 0.9375, and 0.03 gives 0. Negative fades lose their sign and are not rounded, so -0.3 gives
// 0.3.
float EncodeInstancedLODFade(float fade)
{
    if (fade > 0.0f)
        return std::min(std::floor(16.0f * fade), 15.0f) / 16.0f;
    return -fade;
}

void RegisterInstancingSupportCallback()
{
    Names(); // the instancing names get their ids at start-up
    // Copies the flag at once for capabilities already known; the callback copies it again when
    // they are initialised later.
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

bool IsSheetCompatible(const InstancedPropertyLayout& layout, const ShaderPropertySheet& sheet)
{
    const int32_t values = sheet.GetKindEnd(kShaderPropMatrix);
    dynamic_array<uint32_t> arraySizes(kMemTempAlloc);
    // Without room for the sizes the sheet is not instanced: it draws alone.
    if (!arraySizes.resize_filled(static_cast<size_t>(values), 0))
        return false;
    for (int32_t i = 0; i < values; ++i)
        arraySizes[i] = sheet.GetArraySize(i);
    // The view borrows the name list and the temporary sizes, so it must not outlive this call.
    InstancingSheetView view;
    view.names = sheet.GetNames().data();
    view.arraySizes = arraySizes.data();
    view.floatCount = sheet.GetKindCount(kShaderPropFloat);
    view.vectorCount = sheet.GetKindCount(kShaderPropVector);
    view.matrixCount = sheet.GetKindCount(kShaderPropMatrix);
    view.textureCount = sheet.GetKindCount(kShaderPropTexture);
    view.bufferCount = sheet.GetKindCount(kShaderPropBuffer);
    return IsSheetCompatible(layout, view);
}

namespace
{
// Instanced kinds are the sheet kinds shifted up by one. A plain uniform has no sheet kind, so
// callers skip those entries first.
ShaderPropertyKind SheetKind(uint8_t instancedKind) { return static_cast<ShaderPropertyKind>(instancedKind - 1); }

// One element of an array property whose values nobody supplied: the
// defaults sheet's value, else zero (a zero matrix for matrices).
void WriteDefault(const InstancedPropertyLayout& layout, ShaderPropertyKind kind, int32_t name, uint8_t* out)
{
    const uint32_t size = ShaderPropertySheet::ValueSize(kind);
    const int32_t index = layout.defaults != nullptr ? layout.defaults->FindPropertyIndex(name, kind) : -1;
    if (index >= 0)
        std::memcpy(out, layout.defaults->GetValue(index), size);
    else
        std::memset(out, 0, size);
}

Matrix4x4f InverseOf(const Matrix4x4f& m)
{
    Matrix4x4f inverse;
    // A matrix that cannot be inverted gets the identity, so the array receives a defined value in
    // that case too.
    if (!Matrix4x4f::InvertAffine(m, inverse))
        inverse.SetIdentity();
    return inverse;
}

// The caller owns the returned sheet and must release it with kMemShader, directly or through
// ApplySharedAndRelease, after which it must not be touched.
ShaderPropertySheet* NewSheet(size_t properties, size_t bytes)
{
    ShaderPropertySheet* sheet = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    sheet->Reserve(properties);
    sheet->ReserveValueBytes(bytes);
    return sheet;
}

void ApplySharedAndRelease(GfxDevice& device, ShaderPropertySheet* sheet)
{
    device.ApplySharedShaderProperties(*sheet);
    sheet->Release(kMemShader);
}
} // namespace

// Creates the arrays, n elements long, and leaves their values to FillInstanceData. For 10
// instances at 148 bytes it reserves 1480 bytes. Plain uniforms are left out because they hold no
// per-instance data.
ShaderPropertySheet* CreateInstanceDataSheet(const InstancedPropertyLayout& layout, uint32_t n)
{
    ShaderPropertySheet* sheet = NewSheet(layout.propertyCount, size_t(n) * layout.bytesPerInstance);
    for (const InstancedPropertyEntry& e : layout.entries)
        if (e.kind != kInstancedPlainUniform)
            sheet->AddArray(e.nameID, SheetKind(e.kind), n);
    if (layout.hasLODFade)
        sheet->AddArray(Names().lodFade, kShaderPropFloat, n);
    if (layout.hasObjectToWorld)
        sheet->AddArray(Names().objectToWorld, kShaderPropMatrix, n);
    if (layout.hasWorldToObject)
        sheet->AddArray(Names().worldToObject, kShaderPropMatrix, n);
    return sheet;
}

// Writes count nodes into elements base to base + count - 1 of the sheet's arrays, one property at
// a time. count must be at least 1, because the first node is read up front. The nodes should have
// blocks of one layout, since the first block alone decides whether a property is looked up in the
// blocks or filled from the defaults.
void FillInstanceData(const InstancedPropertyLayout& layout, ShaderPropertySheet& sheet, uint32_t base,
                      const BatchRequestItem* entries, uint32_t count, const BatchRenderNode* nodes)
{
    const NameIDs& names = Names();
    const int32_t worldToObjectIndex = sheet.FindPropertyIndex(names.worldToObject, kShaderPropMatrix);
    const ShaderPropertySheet* firstBlock = nodes[entries[0].nodeIndex].customProperties;
    for (int32_t p = 0, total = sheet.GetKindEnd(kShaderPropMatrix); p < total; ++p)
    {
        const ShaderPropertyKind kind = sheet.GetKindOf(p);
        const int32_t name = sheet.GetNames()[p];
        const uint32_t size = ShaderPropertySheet::ValueSize(kind);
        if (base + count > sheet.GetArraySize(p))
            continue; // not an array of this batch
        uint8_t* out = static_cast<uint8_t*>(sheet.GetValue(p)) + size_t(base) * size;
        if (name == names.lodFade.index && kind == kShaderPropFloat)
        {
            for (uint32_t k = 0; k < count; ++k)
            {
                const float v = EncodeInstancedLODFade(nodes[entries[k].nodeIndex].lodFade);
                std::memcpy(out + k * 4, &v, 4);
            }
        }
        else if (name == names.objectToWorld.index && kind == kShaderPropMatrix)
        {
            // The inverses are written in the same pass.
            uint8_t* inverseOut = worldToObjectIndex >= 0 && base + count <= sheet.GetArraySize(worldToObjectIndex)
                                      ? static_cast<uint8_t*>(sheet.GetValue(worldToObjectIndex)) + size_t(base) * 64
                                      : nullptr;
            for (uint32_t k = 0; k < count; ++k)
            {
                const Matrix4x4f& m = nodes[entries[k].nodeIndex].worldMatrix;
                std::memcpy(out + k * 64, m.m_Data, 64);
                if (inverseOut != nullptr)
                {
                    const Matrix4x4f inverse = InverseOf(m);
                    std::memcpy(inverseOut + k * 64, inverse.m_Data, 64);
                }
            }
        }
        else if (name == names.worldToObject.index && kind == kShaderPropMatrix)
        {
            if (layout.hasObjectToWorld)
                continue; // filled with the object-to-world matrices
            for (uint32_t k = 0; k < count; ++k)
            {
                const Matrix4x4f inverse = InverseOf(nodes[entries[k].nodeIndex].worldMatrix);
                std::memcpy(out + k * 64, inverse.m_Data, 64);
            }
        }
        else if (firstBlock != nullptr && firstBlock->FindPropertyIndex(name, kind) >= 0)
        {
            for (uint32_t k = 0; k < count; ++k)
            {
                const ShaderPropertySheet* block = nodes[entries[k].nodeIndex].customProperties;
                // A later block may still lack the property, so each node is looked up again and
                // falls back to the default.
                const int32_t index = block != nullptr ? block->FindPropertyIndex(name, kind) : -1;
                if (index >= 0)
                    std::memcpy(out + k * size, block->GetValue(index), size);
                else
                    WriteDefault(layout, kind, name, out + k * size);
            }
        }
        else
        {
            for (uint32_t k = 0; k < count; ++k)
                WriteDefault(layout, kind, name, out + k * size);
        }
    }
}

// Draws count nodes in runs, with their data spread over sheets of at most maxInstances elements.
// The first node's flag sets the facing for the whole call, so the caller must not mix nodes that
// differ in it.
void DrawInstancedRenderNodes(GfxDevice& device, const InstancedPropertyLayout& layout, const BatchRenderNode* nodes,
                              const BatchRequestItem* entries, uint32_t count, uint32_t channelMask)
{
    if (count == 0 || layout.maxInstances == 0)
        return;
    const uint32_t m = layout.maxInstances;
    device.SetInvertFrontFace((nodes[entries[0].nodeIndex].transformFlags & 4) != 0);

    auto node = [&](uint32_t i) -> const BatchRenderNode& { return nodes[entries[i].nodeIndex]; };
    dynamic_array<InstancedSheetRun> sheetRuns(kMemTempAlloc);
    dynamic_array<InstancedDrawRun> drawRuns(kMemTempAlloc);
    // The first test marks where the block size or layout key changes, the second where the
    // material draw key or submesh does. Both look at the item before, so they need i to be at
    // least 1.
    SplitInstancedRuns(
        count, m,
        [&](uint32_t i) { return node(i).blockValueSize != node(i - 1).blockValueSize || node(i).blockLayoutKey != node(i - 1).blockLayoutKey; },
        [&](uint32_t i) { return node(i).materialDrawKey != node(i - 1).materialDrawKey || entries[i].subMesh != entries[i - 1].subMesh; },
        sheetRuns, drawRuns);

    ShaderPropertySheet* baseSheet = NewSheet(1, 4);
    baseSheet->SetFloat(Names().baseInstanceID, 0.0f);
    size_t nextSheetRun = 0;
    bool prepared = false;
    BatchPreparedBuffers buffers;
    DrawBuffersRange range;
    for (const InstancedDrawRun& run : drawRuns)
    {
        // Base 0 marks the first run of a new sheet, whose data must be applied before its draws.
        // With 600 nodes and room for 250, sheets starting at nodes 0, 250 and 500 hold 250, 250
        // and 100.
        if (run.base == 0)
        {
            uint32_t left = std::min(m, count - run.first);
            ShaderPropertySheet* data = CreateInstanceDataSheet(layout, left);
            while (left > 0 && nextSheetRun < sheetRuns.size())
            {
                // nextSheetRun carries on across sheets, so the sheet runs must come in the same
                // order as the draw runs and must not straddle two sheets.
                const InstancedSheetRun& sr = sheetRuns[nextSheetRun++];
                FillInstanceData(layout, *data, sr.base, entries + sr.first, sr.count, nodes);
                left -= std::min(left, sr.count);
            }
            ApplySharedAndRelease(device, data);
        }
        // Buffers and range are prepared again when the state changes and otherwise serve the next
        // run too. A failed preparation likewise stays in force, skipping runs until the next
        // change.
        if (run.stateChanged)
        {
            const BatchRenderNode& first = node(run.first);
            prepared = first.meshData != nullptr
                       && PrepareMeshDraw(device, *first.meshData, channelMask, static_cast<int>(entries[run.first].subMesh), buffers, range);
        }
        if (!prepared)
            continue; // its instances keep their places in the sheet
        // The half keeps the value clear of whole numbers, so truncating it gives the base back
        // despite small rounding: base 7 is sent as 7.5.
        baseSheet->SetFloat(Names().baseInstanceID, static_cast<float>(run.base) + 0.5f);
        device.ApplyShaderProperties(*baseSheet);
        DrawBuffersRange instanced = range;
        instanced.instanceCount = run.count;
        instanced.baseInstance = run.base;
        device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &instanced, 1, buffers.declaration, channelMask);
    }
    baseSheet->Release(kMemShader);
}

// The pointer leads into the block and is valid no longer than the block's storage. When the array
// is absent or its size is 0, count becomes 0 and the result is null.
const Matrix4x4f* GetInstanceWorldMatrices(const ShaderPropertySheet& block, uint32_t& count)
{
    const int32_t matrices = block.FindPropertyIndex(Names().objectToWorld, kShaderPropMatrix);
    count = matrices >= 0 ? block.GetArraySize(matrices) : 0;
    return count != 0 ? static_cast<const Matrix4x4f*>(block.GetValue(matrices)) : nullptr;
}

// Draws as many instances as the block's object-to-world array holds, in batches of up to
// maxInstances. Arrays the block lacks are filled with defaults once; the others are taken
// straight from the block or copied into a sheet made for the batch.
void DrawMeshInstancedBatches(GfxDevice& device, const InstancedPropertyLayout& layout, const ShaderPropertySheet& block,
                              const BatchPreparedBuffers& buffers, const DrawBuffersRange& range, uint32_t channelMask)
{
    const NameIDs& names = Names();
    const int32_t matrices = block.FindPropertyIndex(names.objectToWorld, kShaderPropMatrix);
    const uint32_t instances = matrices >= 0 ? block.GetArraySize(matrices) : 0;
    if (instances == 0 || layout.maxInstances == 0)
        return;
    const Matrix4x4f* worlds = static_cast<const Matrix4x4f*>(block.GetValue(matrices));

    ShaderPropertySheet* baseSheet = NewSheet(1, 4);
    baseSheet->SetFloat(names.baseInstanceID, 0.0f);
    device.ApplyShaderProperties(*baseSheet);
    baseSheet->Release(kMemShader);

    struct Present
    {
        const InstancedPropertyEntry* entry;
        int32_t index;
        uint32_t elements;
    };
    dynamic_array<Present> present(kMemTempAlloc);
    dynamic_array<const InstancedPropertyEntry*> absent(kMemTempAlloc);
    uint32_t presentBytes = 0, absentBytes = 0;
    for (const InstancedPropertyEntry& e : layout.entries)
    {
        if (e.kind == kInstancedPlainUniform)
            continue;
        const int32_t index = block.FindPropertyIndex(e.nameID, SheetKind(e.kind));
        if (index >= 0)
        {
            // A property with array size 0 counts as one element, so its value reaches instance 0
            // and later instances get the default.
            present.push_back({&e, index, std::max<uint32_t>(block.GetArraySize(index), 1)});
            presentBytes += kKindBytes[e.kind];
        }
        else
        {
            absent.push_back(&e);
            absentBytes += kKindBytes[e.kind];
        }
    }
    // Long enough for the largest batch, so the default arrays are built once and not again in the
    // loop.
    const uint32_t maxBatch = std::min(instances, layout.maxInstances);
    if (!absent.empty())
    {
        ShaderPropertySheet* defaults = NewSheet(absent.size(), size_t(maxBatch) * absentBytes);
        for (const InstancedPropertyEntry* e : absent)
        {
            const ShaderPropertyKind kind = SheetKind(e->kind);
            uint8_t* room = static_cast<uint8_t*>(defaults->AddArray(e->nameID, kind, maxBatch));
            for (uint32_t k = 0; room != nullptr && k < maxBatch; ++k)
                WriteDefault(layout, kind, e->nameID, room + size_t(k) * ShaderPropertySheet::ValueSize(kind));
        }
        ApplySharedAndRelease(device, defaults);
    }

    for (uint32_t k = 0; k < instances; k += layout.maxInstances)
    {
        const uint32_t batch = std::min(layout.maxInstances, instances - k);
        // The block can be applied as it is for the first batch, where element 0 is instance 0,
        // provided its arrays reach the end of the batch. Later batches need their elements moved
        // down to start at 0.
        bool blockHoldsBatch = k == 0;
        for (const Present& p : present)
            blockHoldsBatch = blockHoldsBatch && p.elements >= batch;
        if (blockHoldsBatch)
        {
            device.ApplySharedShaderProperties(block);
            if (layout.hasWorldToObject)
            {
                ShaderPropertySheet* inverses = NewSheet(1, size_t(batch) * 64);
                if (Matrix4x4f* out = static_cast<Matrix4x4f*>(inverses->AddArray(names.worldToObject, kShaderPropMatrix, batch)))
                    for (uint32_t i = 0; i < batch; ++i)
                        out[i] = InverseOf(worlds[i]);
                ApplySharedAndRelease(device, inverses);
            }
        }
        else
        {
            ShaderPropertySheet* sheet = NewSheet(present.size() + 2, size_t(batch) * (presentBytes + 128));
            for (const Present& p : present)
            {
                const ShaderPropertyKind kind = SheetKind(p.entry->kind);
                const uint32_t size = ShaderPropertySheet::ValueSize(kind);
                uint8_t* room = static_cast<uint8_t*>(sheet->AddArray(p.entry->nameID, kind, batch));
                const uint8_t* source = static_cast<const uint8_t*>(block.GetValue(p.index));
                for (uint32_t i = 0; room != nullptr && i < batch; ++i)
                {
                    // Past the end of a short array the default is written. With 300 elements and
                    // k = 250, i from 0 to 49 copies elements 250 to 299 and higher ones use the
                    // default.
                    if (k + i < p.elements)
                        std::memcpy(room + size_t(i) * size, source + size_t(k + i) * size, size);
                    else
                        WriteDefault(layout, kind, p.entry->nameID, room + size_t(i) * size);
                }
            }
            if (layout.hasObjectToWorld)
                if (Matrix4x4f* out = static_cast<Matrix4x4f*>(sheet->AddArray(names.objectToWorld, kShaderPropMatrix, batch)))
                    for (uint32_t i = 0; i < batch; ++i)
                        out[i] = worlds[k + i];
            if (layout.hasWorldToObject)
                if (Matrix4x4f* out = static_cast<Matrix4x4f*>(sheet->AddArray(names.worldToObject, kShaderPropMatrix, batch)))
                    for (uint32_t i = 0; i < batch; ++i)
                        out[i] = InverseOf(worlds[k + i]);
            ApplySharedAndRelease(device, sheet);
        }
        DrawBuffersRange instanced = range;
        instanced.instanceCount = batch;
        instanced.baseInstance = 0;
        device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &instanced, 1, buffers.declaration, channelMask);
    }
}
