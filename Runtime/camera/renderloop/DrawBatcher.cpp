/*
 * Collects draw items that can share one applied pass and hands them to the nodes' draw callbacks,
 * as a batch where possible. A render calls Init, applies a pass, sets per-draw values, adds items
 * and flushes at the end. Pending items are drawn with whatever device state holds at the flush,
 * so whatever changes that state flushes first. PerDrawValues remembers the values last sent and
 * so avoids breaking a batch for an unchanged one.
 */
#include "Runtime/camera/renderloop/DrawBatcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/lighting/LightProbes.h"
#include "Runtime/camera/renderloop/BuiltinValues.h"
#include "Runtime/camera/renderloop/NodeDrawKey.h"
#include "Runtime/camera/lighting/SHShaderConstants.h"
#include "Runtime/camera/renderloop/RenderQueueSort.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"

namespace
{
constinit const BuiltinVectorName kNorvaDynamicLightmapST("norva_DynamicLightmapST");
constinit const BuiltinVectorName kNorvaLODFade("norva_LODFade");
constinit const BuiltinVectorName kNorvaLightmapST("norva_LightmapST");
constinit const BuiltinVectorName kNorvaProbeVolumeMin("norva_ProbeVolumeMin");
constinit const BuiltinVectorName kNorvaProbeVolumeParams("norva_ProbeVolumeParams");
constinit const BuiltinVectorName kNorvaProbeVolumeSizeInv("norva_ProbeVolumeSizeInv");
constinit const BuiltinVectorName kNorvaSHAr("norva_SHAr");
} // namespace

DrawBatcher::DrawBatcher()
    : m_Nodes(nullptr), m_NodeCount(0), m_Pending(kMemTempAlloc), m_DynamicBatching(false), m_DrawCallback(nullptr),
      m_BatchDrawCallback(nullptr), m_BatchingFlags(0), m_Channels(nullptr), m_PassFlags(0), m_PropertyBlockKey(0), m_Instancing(false),
      m_StateFlags(6)
{
}

namespace
{
// Bit 24 of the global keyword set.
constexpr int kKeywordInstancingOn = 24;
} // namespace

// Borrows the queue's node array, which must stay in place while the batcher is used. Items still
// pending are discarded, not drawn, so a batcher that is used again must be flushed first.
void DrawBatcher::Init(const RenderNodeQueue& queue, bool dynamicBatching, bool instancing)
{
    m_Nodes = queue.GetNodes();
    m_NodeCount = queue.GetNodeCount();
    m_DynamicBatching = dynamicBatching;
    m_Pending.clear();
    m_Pending.reserve(kReservedItems);
    m_DrawCallback = nullptr;
    m_BatchDrawCallback = nullptr;
    m_BatchingFlags = 0;
    m_Channels = nullptr;
    m_PassFlags = 0;
    m_PropertyBlockKey = 0;
    m_PerDraw.Clear(true);
    m_Instancing = instancing && GetGraphicsCaps().supportsInstancing;
    m_StateFlags = 6;
    m_PendingClass = 0;
}

bool DrawBatcher::SetPass(const SharedMaterialData& material, GlobalShaderState& state, Shader* shader, Lumicode::Pass* pass, int32_t passIndex,
                          bool moreThanOnePass, uint32_t batchingFlags)
{
    Flush();
    const bool passInstancing = m_Instancing && pass != nullptr && pass->m_HasInstancingVariant;
    // Bit 0 says that the pass can be instanced and bit 1 copies bit 1 of the node's batching
    // flags; the higher bits stay as Init set them.
    m_StateFlags = uint8_t((m_StateFlags & ~3u) | (passInstancing ? 1u : 0u) | ((batchingFlags & 2u) != 0 ? 2u : 0u));
    // The keyword has to be settled before ApplyPass, which receives this keyword state along with
    // the pass.
    if (UsesInstancing())
        state.GetKeywords().Enable(kKeywordInstancingOn);
    else
        state.GetKeywords().Disable(kKeywordInstancingOn);
    const uint32_t* channels = SharedMaterialData::ApplyPass(material, state, shader, pass, passIndex, nullptr, nullptr);
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    SetAppliedPass(channels, PassAllowsBatching(pass), moreThanOnePass, runtime != nullptr ? runtime->m_BatchingMode : 0);
    // False means that the pass did not apply; items added after that are dropped until another
    // pass applies.
    return channels != nullptr;
}

void DrawBatcher::SetAppliedPass(const uint32_t* channels, bool allowsBatching, bool moreThanOnePass, int32_t disableBatchingMode)
{
    // Draw reads m_Channels, so pending items must go out before it is replaced.
    Flush();
    m_Channels = channels;
    // Bit 0 is the pass's permission to batch, bit 1 marks more than one pass and bits 2 and 3
    // hold the mode. A batching single pass with mode 2 gives 1 + 8 = 9.
    m_PassFlags = uint8_t((allowsBatching ? 1 : 0) | (moreThanOnePass ? 2 : 0) | ((disableBatchingMode & 3) << 2));
}

bool DrawBatcher::DrawWithPass(const SharedMaterialData& material, GlobalShaderState& state, Shader* shader, Lumicode::Pass* pass, int32_t passIndex,
                               uint32_t nodeIndex, uint64_t packedSubMesh)
{
    // Has to precede the change of state flags, because Draw asks UsesInstancing when it chooses
    // the callback for the pending items.
    Flush();
    // A single draw: the pass's plain variant, no instancing state.
    m_StateFlags = uint8_t(m_StateFlags & ~3u);
    state.GetKeywords().Disable(kKeywordInstancingOn);
    const uint32_t* channels = SharedMaterialData::ApplyPass(material, state, shader, pass, passIndex, nullptr, nullptr);
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return DrawWithAppliedPass(channels, PassAllowsBatching(pass), runtime != nullptr ? runtime->m_BatchingMode : 0, nodeIndex, packedSubMesh);
}

bool DrawBatcher::DrawWithAppliedPass(const uint32_t* channels, bool allowsBatching, int32_t disableBatchingMode, uint32_t nodeIndex,
                                      uint64_t packedSubMesh)
{
    m_StateFlags = uint8_t(m_StateFlags & ~3u);
    SetAppliedPass(channels, allowsBatching, false, disableBatchingMode);
    if (channels == nullptr)
    {
        // The values were meant for this draw; left in the sheet, they would reach the next one.
        if (!m_PerDraw.GetPending().empty() || !m_PerDraw.IsEmpty())
            m_PerDraw.Clear(true);
        return false;
    }
    ApplyPerDrawProperties();
    // The result tells whether the pass applied, not whether something was drawn, hence true for
    // an index out of range.
    if (nodeIndex >= m_NodeCount)
        return true;
    const RenderNode& node = m_Nodes[nodeIndex];
    const int32_t subMesh = int32_t(uint32_t(packedSubMesh & 0xFFFFFFFFu));
    // The low 32 bits are the sub-mesh, and a non-zero byte above them asks for the pass callback.
    // 0x100000003 means sub-mesh 3 through that callback, or through the ordinary draw when the
    // node has none.
    if (((packedSubMesh >> 32) & 0xFFu) != 0 && node.passDrawCallback != nullptr)
    {
        SetNodeWorldMatrix(node);
        node.passDrawCallback(m_Nodes, nodeIndex, *channels, subMesh, packedSubMesh);
        return true;
    }
    const RenderNodeDrawItem item = {nodeIndex, subMesh};
    Draw(&item, 1);
    return true;
}

void DrawBatcher::ApplyPerDrawProperties()
{
    if (m_PerDraw.GetPending().empty() && m_PerDraw.IsEmpty())
        return;
    CommitPendingProperties(m_PerDraw);
    if (IsGfxDeviceCreated())
        GetGfxDevice().ApplyShaderProperties(m_PerDraw);
    // Cleared even without a device, so that values never pile up for a later draw.
    m_PerDraw.Clear(true);
}

void DrawBatcher::Add(uint32_t nodeIndex, int32_t subMesh)
{
    // Class 0 never matches in BeginJoin, so nothing can be joined directly to a run that was
    // added this way.
    m_PendingClass = 0;
    AddItem(nodeIndex, subMesh);
}

// Gives the place behind the last pending item where a caller can write up to most items itself,
// skipping the checks of AddItem. That needs a non-zero batch class equal to the pending run's, a
// run already begun and no per-draw values waiting. Null means that joining is not possible. The
// size is not changed here, and the pointer holds only until the list next grows.
RenderNodeDrawItem* DrawBatcher::BeginJoin(const RenderQueueEntry& entry, size_t most)
{
    const size_t size = m_Pending.size();
    if (entry.batchClass == 0 || entry.batchClass != m_PendingClass || size == 0 || !m_PerDraw.GetPending().empty() || !m_PerDraw.IsEmpty())
        return nullptr;
    // Grown by doubling, so that a long run handed over in parts is not
    // copied for each part.
    if (size + most > m_Pending.capacity() && !m_Pending.reserve(std::max(2 * m_Pending.capacity(), size + most)))
        return nullptr;
    return m_Pending.data() + size;
}

void DrawBatcher::AddItem(uint32_t nodeIndex, int32_t subMesh)
{
    if (m_Channels == nullptr)
    {
        // Nothing is drawn until a pass applies: the values set for this
        // item go with it.
        if (!m_PerDraw.GetPending().empty() || !m_PerDraw.IsEmpty())
            m_PerDraw.Clear(true);
        return;
    }
    if (nodeIndex >= m_NodeCount)
        return;
    // Applying values changes the device state for pending items as well. The setters in this file
    // flush before they queue a value; code that writes to the sheet itself must do the same.
    if (!m_PerDraw.GetPending().empty() || !m_PerDraw.IsEmpty())
        ApplyPerDrawProperties();
    const RenderNode& node = m_Nodes[nodeIndex];
    // Draw takes the batch callback from the first item alone, so all items of a run must agree on
    // callbacks and batching flags.
    if (node.drawCallback != m_DrawCallback || node.batchDrawCallback != m_BatchDrawCallback || node.batchingFlags != m_BatchingFlags)
    {
        Flush();
        m_DrawCallback = node.drawCallback;
        m_BatchDrawCallback = node.batchDrawCallback;
        m_BatchingFlags = node.batchingFlags;
    }
    const int32_t mode = (m_PassFlags >> 2) & 3;
    // An item is drawn by itself when the pass forbids batching, when mode 1 meets a node with
    // batching flag bit 0, or when mode 2 meets a fading node. Under mode 2 a fade of 0.5 is drawn
    // alone while a fade of 0 is collected.
    const bool alone = (m_PassFlags & 1) == 0 || ((node.batchingFlags & 1) != 0 && mode == 1) || (mode == 2 && node.lodFade != 0.0f);
    const RenderNodeDrawItem item = {nodeIndex, subMesh};
    if (alone)
    {
        // What was collected earlier is drawn first, which keeps the order of submission.
        Flush();
        m_PropertyBlockKey = node.propertyHash;
        Draw(&item, 1);
        return;
    }
    // Nodes with property blocks of their own batch only with equal blocks.
    if (!m_Pending.empty() && node.propertyHash != m_PropertyBlockKey)
        Flush();
    if (m_Pending.empty())
        m_PropertyBlockKey = node.propertyHash;
    m_Pending.push_back(item);
}

void DrawBatcher::Flush()
{
    if (m_Pending.empty())
        return;
    Draw(m_Pending.data(), uint32_t(m_Pending.size()));
    m_Pending.clear();
}

// Needs at least one item, since the first decides the callback. A single item goes to the batch
// callback only under instancing. That callback gets no world matrix set for it, unlike the
// one-by-one path, which sets each node's matrix and skips nodes without a draw callback.
void DrawBatcher::Draw(const RenderNodeDrawItem* items, uint32_t count)
{
    const RenderNode& first = m_Nodes[items[0].nodeIndex];
    const uint32_t channels = m_Channels != nullptr ? *m_Channels : 0;
    if ((count != 1 || UsesInstancing()) && first.batchDrawCallback != nullptr)
    {
        first.batchDrawCallback(m_Nodes, items, count, channels);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const RenderNode& node = m_Nodes[items[i].nodeIndex];
        if (node.drawCallback == nullptr)
            continue;
        SetNodeWorldMatrix(node);
        node.drawCallback(m_Nodes, items[i].nodeIndex, channels, items[i].subMesh);
    }
}

// A null pass does not batch, nor does a forward-add pass.
bool PassAllowsBatching(const Lumicode::Pass* pass)
{
    return pass != nullptr && pass->m_PassType != Lumicode::kPassForwardAdd;
}

void SetNodeWorldMatrix(const RenderNode& node)
{
    GetGfxDevice().SetWorldMatrixAndType(node.worldMatrix, int(node.transformType));
}

// Decides whether two nodes can share one fade value. Positive fades are equal within the same
// sixteenth: 0.50 and 0.55 both fall in step 8, while 0.57 falls in step 9. Negative fades must
// agree to within 1e-6, and fades of different sign, or zero against non-zero, never match.
bool LODFadeEquals(float a, float b)
{
    if (a < 0.0f && b < 0.0f)
        return std::fabs(a - b) <= 1e-6f;
    if (a == 0.0f && b == 0.0f)
        return true;
    if (a > 0.0f && b > 0.0f)
        return std::floor(a * 16.0f) == std::floor(b * 16.0f);
    return false;
}

namespace
{
// A built-in value to the device block and, when a batcher is given, to its
// per-draw sheet.
void SendVector(DrawBatcher* batcher, int index, const Vector4f& value)
{
    // A negative index stands for a built-in that was not found; there is no slot to write.
    if (index < 0)
        return;
    if (IsGfxDeviceCreated())
        GetGfxDevice().GetBuiltinVectors()[index] = value;
    // The added bit marks the index as a built-in vector slot within the property sheet.
    if (batcher != nullptr)
        batcher->GetPerDrawProperties().AppendVector(int32_t(uint32_t(index) | kBuiltinVectorBit), value);
}

const Vector4f kIdentityST(1, 1, 0, 0);
} // namespace

// Brings the device block and the remembered values to the same starting point. The setters skip
// values equal to the remembered ones, so a mismatch here would leave stale constants in use. No
// batcher is involved, so nothing is flushed or queued.
void PerDrawValues::Init()
{
    lodFadeIndex = kNorvaLODFade.Index();
    lightmapSTIndex = kNorvaLightmapST.Index();
    dynamicLightmapSTIndex = kNorvaDynamicLightmapST.Index();
    shIndex = kNorvaSHAr.Index();
    SendVector(nullptr, lightmapSTIndex, kIdentityST);
    SendVector(nullptr, dynamicLightmapSTIndex, kIdentityST);
    lightmapIdentitySet = true;
    lastFade = 0.0f;
    SendVector(nullptr, lodFadeIndex, Vector4f(0, 0, 0, 0));
    lastSH.Clear();
    Vector4f vectors[kSHShaderConstantCount];
    SetSHShaderConstants(lastSH, vectors);
    // The test on shIndex is needed in the loop condition: with -1, a k of 1 would give index 0,
    // pass the check in SendVector and overwrite another vector.
    for (int k = 0; k < kSHShaderConstantCount && shIndex >= 0; ++k)
        SendVector(nullptr, shIndex + k, vectors[k]);
    lastVolumeIndex = -1;
    SetLPPV(nullptr, ProbeVolumeRecord(), false);
}

void PerDrawValues::SetLODFade(DrawBatcher& batcher, float fade)
{
    const float magnitude = std::fabs(fade);
    // The second component is the fade in sixteenths, capped at 15: 0.53 gives 0.5, and 1.0 gives
    // 0.9375 rather than 1. The sign is not sent.
    const Vector4f value(magnitude, std::fmin(std::floor(magnitude * 16.0f), 15.0f) / 16.0f, 0, 0);
    // Under instancing the value goes to the device block alone, so a change of fade does not
    // break the batch.
    if (batcher.UsesInstancing())
        SendVector(nullptr, lodFadeIndex, value);
    else if (!LODFadeEquals(fade, lastFade))
    {
        batcher.Flush();
        SendVector(&batcher, lodFadeIndex, value);
    }
    lastFade = fade;
}

void PerDrawValues::SetLightmapST(DrawBatcher& batcher, const NodeDrawKey& node)
{
    if (!node.SendsLightmapST())
    {
        // A run of nodes without lightmaps sends the identity once; the rest of the run stays in
        // one batch.
        if (lightmapIdentitySet)
            return;
        batcher.Flush();
        SendVector(&batcher, lightmapSTIndex, kIdentityST);
        SendVector(&batcher, dynamicLightmapSTIndex, kIdentityST);
        lightmapIdentitySet = true;
        return;
    }
    // Lightmapped nodes are not compared with the previous one, so each of them flushes and sends
    // its own values.
    lightmapIdentitySet = false;
    batcher.Flush();
    SendVector(&batcher, lightmapSTIndex, node.LightmapST());
    SendVector(&batcher, dynamicLightmapSTIndex, node.LightmapSTDynamic());
}

void PerDrawValues::SetNodeProbeSH(DrawBatcher& batcher, const LightProbeContext& context, const RenderNode& node, bool perPixel)
{
    if (!perPixel)
    {
        SetSH(batcher, context.ambient);
        return;
    }
    SphericalHarmonicsL2 sh;
    // With the external-probes bit set, the tetrahedron field is passed on as the index of ready
    // coefficients and the weights are not used; otherwise the probes are interpolated.
    if ((node.data.rendererFlags & kRendererExternalProbesBit) != 0)
        GetLightProbeCoefficients(context, node.lightProbeTetrahedron, sh);
    else
    {
        LightProbeCoordinates coordinates;
        coordinates.weights = node.lightProbeWeights;
        coordinates.tetrahedron = node.lightProbeTetrahedron;
        InterpolateLightProbes(context, coordinates, sh);
    }
    SetSH(batcher, sh);
}

void PerDrawValues::SetSH(DrawBatcher& batcher, const SphericalHarmonicsL2& sh)
{
    // A bytewise comparison: 0.0 and -0.0 count as different, which costs no more than an extra
    // flush.
    if (std::memcmp(sh.sh, lastSH.sh, sizeof(sh.sh)) == 0)
        return;
    SetSHCoefficients(batcher, sh);
    lastSH = sh;
}

void PerDrawValues::SetNodeProbeVolume(DrawBatcher& batcher, const dynamic_array<ProbeVolumeRecord>& records, uint32_t volumeIndex)
{
    // Only the index is remembered, so the records must stay the same between two calls of Init;
    // another array with the same index would not be sent.
    if (int32_t(volumeIndex) == lastVolumeIndex)
        return;
    ProbeVolumeRecord record;
    GetLPPVRecord(records, volumeIndex, record);
    // An index past the snapshot's volumes is no volume.
    SetLPPV(&batcher, record, volumeIndex != kNoProbeVolume && volumeIndex < records.size());
    lastVolumeIndex = int32_t(volumeIndex);
}

// Sends the coefficients without comparing or remembering them. Calls that should keep lastSH in
// step go through SetSH.
void SetSHCoefficients(DrawBatcher& batcher, const SphericalHarmonicsL2& sh)
{
    batcher.Flush();
    int first = -1;
    if (!FindBuiltinVectorParam("norva_SHAr", &first))
        return;
    Vector4f vectors[kSHShaderConstantCount];
    SetSHShaderConstants(sh, vectors);
    // Makes room for all constants at once, so that appending them does not grow the list step by
    // step.
    batcher.GetPerDrawProperties().GetPending().reserve(batcher.GetPerDrawProperties().GetPending().size() + kSHShaderConstantCount);
    for (int k = 0; k < kSHShaderConstantCount; ++k)
        SendVector(&batcher, first + k, vectors[k]);
}

// With a null batcher, as in Init, the values reach only the device block. Otherwise pending items
// are drawn first and the values are also queued in the per-draw sheet.
void SetLPPV(DrawBatcher* batcher, const ProbeVolumeRecord& record, bool enabled)
{
    if (batcher != nullptr)
        batcher->Flush();
    const Vector3f& e = record.extents;
    const Vector3f min = record.centre - e;
    Vector4f sizeInv(1, 1, 1, 0);
    // The inverse of the full size, which is twice the extents: extents of 2, 1 and 4 give 0.25,
    // 0.5 and 0.125. A disabled or vanishingly small volume keeps 1, which avoids a division by
    // zero.
    if (enabled && e.x * e.x + e.y * e.y + e.z * e.z > 1e-10f)
        sizeInv = Vector4f(0.5f / e.x, 0.5f / e.y, 0.5f / e.z, 0);
    SendVector(batcher, kNorvaProbeVolumeMin.Index(), Vector4f(min.x, min.y, min.z, 0));
    SendVector(batcher, kNorvaProbeVolumeSizeInv.Index(), sizeInv);
    SendVector(batcher, kNorvaProbeVolumeParams.Index(), Vector4f(enabled ? 1.0f : 0.0f, record.localSpace ? 1.0f : 0.0f, record.texelSize, 0));
    int matrix = -1;
    if (FindBuiltinMatrixParam("norva_ProbeVolumeWorldToObject", &matrix))
    {
        if (IsGfxDeviceCreated())
            GetGfxDevice().GetBuiltinMatrices()[matrix] = record.worldToVolume;
        if (batcher != nullptr)
            batcher->GetPerDrawProperties().AddPending(kShaderPropMatrix, int32_t(uint32_t(matrix) | kBuiltinMatrixBit), &record.worldToVolume);
    }
    int texture = -1;
    if (FindBuiltinTextureParam("norva_ProbeVolumeSH", &texture))
    {
        if (IsGfxDeviceCreated())
        {
            ShaderTextureValue& value = GetGfxDevice().GetBuiltinTextures()[texture];
            value.textureID = record.texture;
            value.dimension = kTexDim3D;
            value.auxiliary = 0;
        }
        if (batcher != nullptr)
            batcher->GetPerDrawProperties().SetTextureId(FastPropertyName(int32_t(uint32_t(texture) | kBuiltinTextureBits)), record.texture,
                                                         kTexDim3D, 0);
    }
}

// Leaves out untouched when the index names no record, so the caller passes one that already holds
// usable defaults.
void GetLPPVRecord(const dynamic_array<ProbeVolumeRecord>& records, uint32_t index, ProbeVolumeRecord& out)
{
    if (index != kNoProbeVolume && index < records.size())
        out = records[index];
}
