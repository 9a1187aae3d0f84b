/*
 * Stores a recorded block of device commands and, before each replay, fills the shader values
 * noted in its patch lists with current ones. Call drives this: WritePatchValues resolves each
 * entry into a packed block, and ReadPatchValues copies that block to the entries' destinations in
 * the recorded bytes. The block carries no tags, so its layout rests on both functions walking the
 * same lists in the same order with sizes from EntryBytes. The patch lists must therefore stay the
 * same between writing a block and reading it.
 */
#include "Runtime/GfxDevice/ThreadedDisplayList.h"

#include <algorithm>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"

namespace
{
// Bytes one element of a patch list takes in the recorded values: floats,
// vectors, matrices, texture bindings, buffer values.
constexpr size_t kPatchElementSize[GpuProgramPatchRecorder::kKindCount] = {4, 16, 64, sizeof(GfxTextureParam), 4};

bool IsBuiltinName(int32_t nameID)
{
    // The unset name -1 has all bits set and would otherwise pass for a built-in one.
    return nameID != -1 && (static_cast<uint32_t>(nameID) & kBuiltinTextureBits) != 0;
}

size_t EntryBytes(int list, const GpuProgramPatchEntry& entry)
{
    // Texture and buffer entries take one element whatever their count says; the others take count
    // elements, so three matrices need 192 bytes.
    const size_t count = list >= GpuProgramPatchRecorder::kTexture ? 1 : entry.count;
    return count * kPatchElementSize[list];
}

// Float, vector and matrix values: the sheet's (or the built-in table's)
// elements as far as they go, the rest zero (identity for matrices).
void ResolveValues(int list, const GpuProgramPatchEntry& entry, const GfxDevice* device, const ShaderPropertySheet* sheet, uint8_t* out)
{
    const size_t elementSize = kPatchElementSize[list];
    const uint8_t* source = nullptr;
    size_t available = 0;
    size_t sourceStride = elementSize;
    if (IsBuiltinName(entry.nameID))
    {
        const uint32_t bits = static_cast<uint32_t>(entry.nameID) & kBuiltinTextureBits;
        const int index = static_cast<int>(static_cast<uint32_t>(entry.nameID) & ~kBuiltinTextureBits);
        if (device != nullptr && list == GpuProgramPatchRecorder::kMatrix && bits == kBuiltinMatrixBit && index < kBuiltinMatrixCount)
        {
            source = reinterpret_cast<const uint8_t*>(&device->GetBuiltinMatrices()[index]);
            // An array may run on from its first built-in entry to the end of the table but not
            // past it; the remainder is filled below.
            available = static_cast<size_t>(kBuiltinMatrixCount - index);
        }
        else if (device != nullptr && list != GpuProgramPatchRecorder::kMatrix && bits == kBuiltinVectorBit && index < kBuiltinVectorCount)
        {
            // A float read from the vector table takes each vector's first component.
            source = reinterpret_cast<const uint8_t*>(&device->GetBuiltinVectors()[index]);
            available = static_cast<size_t>(kBuiltinVectorCount - index);
            sourceStride = 16;
        }
    }
    else
    {
        const ShaderPropertyHooks& hooks = GetShaderPropertyHooks();
        static const ShaderPropertyKind kKinds[3] = {kShaderPropFloat, kShaderPropVector, kShaderPropMatrix};
        ShaderPropertyHit hit;
        if (sheet != nullptr && hooks.find != nullptr && entry.nameID != -1 && hooks.find(sheet, kKinds[list], entry.nameID, kTexDimAny, hit) &&
            hit.value != nullptr)
        {
            source = static_cast<const uint8_t*>(hit.value);
            // A negative count would turn into a huge size_t, so it is taken as zero.
            available = static_cast<size_t>(std::max(hit.count, 0));
        }
    }
    // With four vectors asked for and two available, 32 bytes are copied and the last 32 cleared.
    // When no source was found, available is 0 and the whole output is cleared, so out keeps no
    // stale bytes.
    const size_t copied = std::min<size_t>(entry.count, available);
    for (size_t e = 0; e < copied; ++e)
        std::memcpy(out + e * elementSize, source + e * sourceStride, elementSize);
    std::memset(out + copied * elementSize, 0, (entry.count - copied) * elementSize);
    if (list == GpuProgramPatchRecorder::kMatrix)
        for (size_t e = copied; e < entry.count; ++e)
            for (int d = 0; d < 4; ++d)
            {
                // The diagonal of a 4x4 float matrix lies at bytes 0, 20, 40 and 60; the rest is
                // already zero from the memset.
                const float one = 1.0f;
                std::memcpy(out + e * elementSize + size_t(d) * 20, &one, 4);
            }
}

TextureID DefaultTexture(int32_t dimension)
{
    const ShaderPropertyHooks& hooks = GetShaderPropertyHooks();
    return hooks.defaultTexture != nullptr ? hooks.defaultTexture(dimension) : TextureID();
}

void ResolveTexture(const GpuProgramPatchEntry& entry, const GfxDevice* device, const ShaderPropertySheet* sheet, uint8_t* out)
{
    // The texture and sampler indices come from the entry, as noted at recording; only the texture
    // id is looked up anew.
    GfxTextureParam binding{entry.textureIndex, static_cast<int16_t>(entry.samplerIndex), TextureID()};
    const ShaderTextureValue* value = nullptr;
    // Built-in textures carry the whole bit mask, so the any-bit test of IsBuiltinName would not
    // be enough here. The unset name -1 passes too, and its index then fails the range check.
    if ((static_cast<uint32_t>(entry.nameID) & kBuiltinTextureBits) == kBuiltinTextureBits)
    {
        const int index = static_cast<int>(static_cast<uint32_t>(entry.nameID) & ~kBuiltinTextureBits);
        if (device != nullptr && index < kBuiltinTextureCount)
            value = &device->GetBuiltinTextures()[index];
    }
    else if (entry.sourceIndex >= 0 && sheet != nullptr)
    {
        const ShaderPropertyHooks& hooks = GetShaderPropertyHooks();
        ShaderPropertyHit hit;
        if (hooks.find != nullptr && hooks.find(sheet, kShaderPropTexture, entry.nameID, kTexDimAny, hit))
            value = static_cast<const ShaderTextureValue*>(hit.value);
    }
    // A property that is found but has no valid texture gets the default of its dimension; one
    // that is not found clears the whole binding, indices included.
    if (value != nullptr)
        binding.textureID = value->textureID.IsValid() ? value->textureID : DefaultTexture(value->dimension);
    else
        binding = GfxTextureParam{0, 0, TextureID()};
    std::memcpy(out, &binding, sizeof(binding));
}

void ResolveBuffer(const GpuProgramPatchEntry& entry, const ShaderPropertySheet* sheet, uint8_t* out)
{
    uint32_t value = 0;
    const ShaderPropertyHooks& hooks = GetShaderPropertyHooks();
    ShaderPropertyHit hit;
    if (sheet != nullptr && hooks.find != nullptr && entry.nameID != -1 && hooks.find(sheet, kShaderPropBuffer, entry.nameID, kTexDimAny, hit) &&
        hit.value != nullptr)
        std::memcpy(&value, hit.value, 4);
    std::memcpy(out, &value, 4);
}
} // namespace

const GfxDevice* ThreadedDisplayList::BuiltinValueSource()
{
    // The same device whose values the recording read (see PrepareValues).
    return IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
}

ThreadedDisplayList::ThreadedDisplayList(const void* data, uint32_t size)
    : m_Data(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size)
{
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    for (ThreadedDisplayList* callee : m_Callees)
        callee->Release(kMemGfxDevice);
}

bool ThreadedDisplayList::TakePatches(GpuProgramPatchRecorder& patches)
{
    // The size test subtracts instead of adding, so a large destination cannot wrap round, and the
    // first test keeps the subtraction from going below zero. In a 100-byte list a vector at 96 is
    // refused, since its 16 bytes exceed the 4 left.
    for (int list = 0; list < GpuProgramPatchRecorder::kKindCount; ++list)
        for (const GpuProgramPatchEntry& entry : patches.lists[list])
            if (entry.destination > m_Data.size() || EntryBytes(list, entry) > m_Data.size() - entry.destination)
            {
                ErrorString("A display list's shader value lies outside its recorded commands; the list is kept without refreshed values");
                // One bad entry drops the patches of all lists, so the recorded bytes replay as
                // they were. The caller's recorder is untouched, as nothing has been moved yet.
                m_Patches = GpuProgramPatchRecorder();
                return false;
            }
    m_Patches = std::move(patches);
    return true;
}

void ThreadedDisplayList::SetProgramState(bool shadersSet, const bool* stageActive, int stencilRefBits)
{
    m_ShadersSet = shadersSet;
    std::copy(stageActive, stageActive + kShaderTypeCount, m_StageActive);
    m_StencilRefBits = stencilRefBits;
}

size_t ThreadedDisplayList::GetPatchValueSize() const
{
    size_t total = 0;
    for (int list = 0; list < GpuProgramPatchRecorder::kKindCount; ++list)
        for (const GpuProgramPatchEntry& entry : m_Patches.lists[list])
            total += EntryBytes(list, entry);
    return total;
}

void ThreadedDisplayList::WritePatchValues(const GfxDevice* device, const ShaderPropertySheet* sheet, uint8_t* out) const
{
    for (int list = 0; list < GpuProgramPatchRecorder::kKindCount; ++list)
        for (const GpuProgramPatchEntry& entry : m_Patches.lists[list])
        {
            if (list == GpuProgramPatchRecorder::kTexture)
                ResolveTexture(entry, device, sheet, out);
            else if (list == GpuProgramPatchRecorder::kBuffer)
                ResolveBuffer(entry, sheet, out);
            else
                ResolveValues(list, entry, device, sheet, out);
            // The resolver has filled exactly this many bytes, so the next entry follows without a
            // gap.
            out += EntryBytes(list, entry);
        }
}

bool ThreadedDisplayList::ReadPatchValues(const uint8_t* values, size_t size)
{
    if (values == nullptr || size != GetPatchValueSize())
        return false;
    for (int list = 0; list < GpuProgramPatchRecorder::kKindCount; ++list)
        for (const GpuProgramPatchEntry& entry : m_Patches.lists[list])
        {
            const size_t bytes = EntryBytes(list, entry);
            std::memcpy(m_Data.data() + entry.destination, values, bytes);
            values += bytes;
        }
    return true;
}

void ThreadedDisplayList::Call(GfxDeviceClient& client, const ShaderPropertySheet* sheet)
{
    if (sheet == nullptr)
    {
        const ShaderPropertyHooks& hooks = GetShaderPropertyHooks();
        sheet = hooks.globalSheet != nullptr ? hooks.globalSheet() : nullptr;
    }
    // On this path the list's own bytes are left alone here, since the render thread may still be
    // replaying them for an earlier call.
    if (client.IsThreaded() || client.IsRecordingCommands())
        client.WriteDisplayListCall(*this, sheet);
    else
    {
        // Without a render thread the values go straight into the list.
        std::vector<uint8_t> values(GetPatchValueSize());
        WritePatchValues(BuiltinValueSource(), sheet, values.data());
        ReadPatchValues(values.data(), values.size());
        client.GetWorker()->ExecuteDisplayList(*this);
    }
    // The replay does not go through the client's own setters, so the client is told what state
    // the list leaves behind. Stage flags are passed on only if the recording set shaders; the
    // stencil bits always are.
    if (m_ShadersSet)
        client.SetStageActive(m_StageActive);
    client.SetGlobalStencilRefBits(m_StencilRefBits);
}
