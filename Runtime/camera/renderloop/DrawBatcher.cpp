#include "Runtime/camera/renderloop/DrawBatcher.h"

#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"

DrawBatcher::DrawBatcher()
    : m_Nodes(nullptr), m_NodeCount(0), m_Pending(kMemTempAlloc), m_DynamicBatching(false), m_DrawCallback(nullptr),
      m_BatchDrawCallback(nullptr), m_BatchingFlags(0), m_Channels(nullptr), m_PassFlags(0), m_PropertyBlockKey(0)
{
}

void DrawBatcher::Init(const RenderNodeQueue& queue, bool dynamicBatching)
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
}

bool DrawBatcher::SetPass(const SharedMaterialData& material, GlobalShaderState& state, Shader* shader, Lumicode::Pass* pass, int32_t passIndex,
                          bool moreThanOnePass)
{
    Flush();
    const uint32_t* channels = SharedMaterialData::ApplyPass(material, state, shader, pass, passIndex, nullptr, nullptr);
    const Lumicode::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    SetAppliedPass(channels, PassAllowsBatching(pass), moreThanOnePass, runtime != nullptr ? runtime->m_BatchingMode : 0);
    return channels != nullptr;
}

void DrawBatcher::SetAppliedPass(const uint32_t* channels, bool allowsBatching, bool moreThanOnePass, int32_t disableBatchingMode)
{
    Flush();
    m_Channels = channels;
    m_PassFlags = uint8_t((allowsBatching ? 1 : 0) | (moreThanOnePass ? 2 : 0) | ((disableBatchingMode & 3) << 2));
}

void DrawBatcher::Add(uint32_t nodeIndex, int32_t subMesh)
{
    if (m_Channels == nullptr || nodeIndex >= m_NodeCount)
        return;
    const RenderNode& node = m_Nodes[nodeIndex];
    if (node.drawCallback != m_DrawCallback || node.batchDrawCallback != m_BatchDrawCallback || node.batchingFlags != m_BatchingFlags)
    {
        Flush();
        m_DrawCallback = node.drawCallback;
        m_BatchDrawCallback = node.batchDrawCallback;
        m_BatchingFlags = node.batchingFlags;
    }
    const int32_t mode = (m_PassFlags >> 2) & 3;
    const bool alone = (m_PassFlags & 1) == 0 || ((node.batchingFlags & 1) != 0 && mode == 1) || (mode == 2 && node.lodFade != 0.0f);
    const RenderNodeDrawItem item = {nodeIndex, subMesh};
    if (alone)
    {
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

void DrawBatcher::Draw(const RenderNodeDrawItem* items, uint32_t count)
{
    const RenderNode& first = m_Nodes[items[0].nodeIndex];
    const uint32_t channels = m_Channels != nullptr ? *m_Channels : 0;
    if (count != 1 && first.batchDrawCallback != nullptr)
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

bool PassAllowsBatching(const Lumicode::Pass* pass)
{
    return pass != nullptr && pass->m_PassType != Lumicode::kPassForwardAdd;
}

void SetNodeWorldMatrix(const RenderNode& node)
{
    GetGfxDevice().SetWorldMatrixAndType(node.worldMatrix, int(node.transformType));
}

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
int FindVector(const char* name)
{
    int index = -1;
    return FindBuiltinVectorParam(name, &index) ? index : -1;
}

void SetBuiltinVector(int index, const Vector4f& value)
{
    if (index >= 0 && IsGfxDeviceCreated())
        GetGfxDevice().GetBuiltinVectors()[index] = value;
}
} // namespace

void PerDrawValues::Init()
{
    lodFadeIndex = FindVector("norva_LODFade");
    lightmapSTIndex = FindVector("norva_LightmapST");
    dynamicLightmapSTIndex = FindVector("norva_DynamicLightmapST");
    lastFade = 0.0f;
    SetBuiltinVector(lodFadeIndex, Vector4f(0, 0, 0, 0));
    SetBuiltinVector(lightmapSTIndex, Vector4f(1, 1, 0, 0));
    SetBuiltinVector(dynamicLightmapSTIndex, Vector4f(1, 1, 0, 0));
    lightmapIdentitySet = true;
}

void PerDrawValues::SetLODFade(DrawBatcher& batcher, float fade)
{
    if (!LODFadeEquals(fade, lastFade))
    {
        batcher.Flush();
        const float magnitude = std::fabs(fade);
        SetBuiltinVector(lodFadeIndex, Vector4f(magnitude, std::fmin(std::floor(magnitude * 16.0f), 15.0f) / 16.0f, 0, 0));
    }
    lastFade = fade;
}

void PerDrawValues::SetLightmapST(DrawBatcher& batcher, const RenderNode& node)
{
    const bool none = node.data.lightmapIndex > 0xFFFD && node.data.lightmapIndexDynamic > 0xFFFD;
    if (none || node.data.staticBatchInfo.subMeshCount != 0)
    {
        if (lightmapIdentitySet)
            return;
        batcher.Flush();
        SetBuiltinVector(lightmapSTIndex, Vector4f(1, 1, 0, 0));
        SetBuiltinVector(dynamicLightmapSTIndex, Vector4f(1, 1, 0, 0));
        lightmapIdentitySet = true;
        return;
    }
    lightmapIdentitySet = false;
    batcher.Flush();
    SetBuiltinVector(lightmapSTIndex, node.data.lightmapST);
    SetBuiltinVector(dynamicLightmapSTIndex, node.data.lightmapSTDynamic);
}
