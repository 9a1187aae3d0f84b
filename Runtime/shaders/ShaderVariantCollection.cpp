/*
 * Warms up shader variants by drawing one collapsed triangle through the pass each variant asks
 * for. WarmUp opens a device frame if none is open, fills a small vertex chunk, sets its own
 * matrices and hands the chunk to WarmUpVariants, which picks a pass per variant and calls
 * DrawWarmUpVariant back. Keyword text is the stored form; the sets the draw uses are parsed from
 * it on load and in AddVariant. A variant's keywords go into a copy of the global shader state,
 * not the live one.
 */
#include "Runtime/shaders/ShaderVariantCollection.h"

#include <cstring>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/meshes/VertexData.h"
#include "Runtime/meshes/VertexFormat.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"

NORVA_IMPLEMENT_OBJECT(ShaderVariantCollection)
NORVA_IMPLEMENT_OBJECT_FACTORY(ShaderVariantCollection)

namespace
{
// Position, normal, colour, both texture coordinate sets and tangent: every
// channel a warmed-up program may read.
constexpr uint32_t kWarmUpChannels = 159;
// Has to equal the stride of the layout made from kWarmUpChannels, or the draw would step through
// the buffer wrongly. Three vertices take 60 * 3 = 180 bytes.
constexpr uint32_t kWarmUpVertexSize = 60;
constexpr uint32_t kWarmUpVertexCount = 3;
// Pass types past this one are not drawn by warm-up.
constexpr int32_t kLastWarmUpPassType = 12;

StaticVertexFormat s_WarmUpFormat(kWarmUpChannels);

// The shared format answers first, with a declaration for the channels the shader reads. Without
// it, a layout of all warm-up channels is built and shaderChannels plays no part.
VertexDeclaration* WarmUpDeclaration(GfxDevice& device, uint32_t shaderChannels)
{
    if (VertexFormat* format = s_WarmUpFormat.GetVertexFormat())
        return format->GetVertexDeclaration(shaderChannels, nullptr);
    VertexChannelsInfo layout = {};
    BuildSingleStreamChannelLayout(kWarmUpChannels, kDefaultChannelFormats, layout.channels);
    return device.GetVertexDeclaration(layout);
}

// Replaces out by the keywords named in text. Doubled spaces give empty pieces, which are skipped:
// "A  B" yields A at 0 to 1, nothing at 2 and B at 3 to 4. The last piece sets start to the length
// plus 1, which ends the loop, for an empty text too.
void ParseKeywordSet(const std::string& text, ShaderKeywordSet& out)
{
    out.Reset();
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
        {
            const int32_t index = ShaderKeywordRegistry::GetOrCreate(text.substr(start, end - start).c_str());
            if (index >= 0)
                out.Enable(index);
        }
        start = end + 1;
    }
}

// Saves the device matrices and restores them when it goes.
class VariantMatricesScope
{
public:
    // The matrices are copied by value, so later sets on the device cannot change what the
    // destructor puts back.
    explicit VariantMatricesScope(GfxDevice& device)
        : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
    {
    }
    ~VariantMatricesScope()
    {
        m_Device.SetWorldMatrix(m_World);
        m_Device.SetViewMatrix(m_View);
        m_Device.SetProjectionMatrix(m_Projection);
    }
    VariantMatricesScope(const VariantMatricesScope&) = delete;
    VariantMatricesScope& operator=(const VariantMatricesScope&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection;
};

void VariantLoadOrthoProjection(GfxDevice& device, float zNear, float zFar)
{
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, zNear, zFar);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
}
} // namespace

ShaderVariantCollection::ShaderVariantCollection(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}

ShaderVariantCollection::~ShaderVariantCollection() = default;

void ShaderVariantCollection::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    BuildKeywordSets();
}

// ParseKeywordSet resets each set first, so loading again does not pile up keywords.
void ShaderVariantCollection::BuildKeywordSets()
{
    for (auto& [shader, list] : m_Shaders)
        for (ShaderVariant& variant : list.variants)
            ParseKeywordSet(variant.keywords, variant.keywordSet);
}

// Equal variants are not merged: a duplicate is drawn and counted twice. Clearing the mark makes
// the next WarmUp draw the whole list again, not just the new entry.
void ShaderVariantCollection::AddVariant(Shader* shader, int32_t passType, const std::string& keywords)
{
    ShaderVariant variant;
    variant.keywords = keywords;
    variant.passType = passType;
    ParseKeywordSet(keywords, variant.keywordSet);
    m_Shaders[PPtr<Shader>(shader)].variants.push_back(variant);
    m_WarmedUp = false;
}

int32_t ShaderVariantCollection::WarmUp()
{
    if (m_WarmedUp)
        return 0;
    m_WarmedUp = true;
    if (m_Shaders.empty() || !IsGfxDeviceCreated())
        return 0;

    GfxDevice& device = GetGfxDevice();
    bool endFrame = false;
    // A frame already open belongs to the caller; only one begun here is ended here, on the
    // failure path as well.
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        if (!device.IsValidState())
        {
            device.EndFrame();
            return 0;
        }
        endFrame = true;
    }

    int32_t drawn = 0;
    DynamicVBO* vbo = nullptr;
    DynamicVBOChunkHandle chunk;
    if (device.GetRenderer() != kGfxRendererNull)
    {
        vbo = &device.GetDynamicVBO();
        // With every byte zero the three corners coincide, so the triangle has no area. The one
        // filled chunk then serves every variant's draw. If no chunk is given, vbo returns to null
        // and nothing is drawn.
        if (vbo->GetChunk(kWarmUpVertexSize, kWarmUpVertexCount, 0, kPrimitiveTriangles, chunk))
        {
            std::memset(chunk.vbPtr, 0, kWarmUpVertexSize * kWarmUpVertexCount);
            vbo->ReleaseChunk(chunk, kWarmUpVertexCount, 0);
        }
        else
            vbo = nullptr;
    }
    if (vbo != nullptr)
    {
        VariantMatricesScope matrices(device);
        VariantLoadOrthoProjection(device, -1.0f, 100.0f);
        drawn = WarmUpVariants(*this, &DrawWarmUpVariant, vbo, &chunk);
    }

    if (endFrame)
        device.EndFrame();
    PrintConsole("Warmed up %d shader variants of collection '%s'\n", int(drawn), GetName());
    return drawn;
}

int32_t WarmUpVariants(const ShaderVariantCollection& collection, WarmUpVariantCallback callback, DynamicVBO* vbo,
                       const DynamicVBOChunkHandle* chunk)
{
    GlobalShaderState* global = GetGlobalShaderState();
    GlobalShaderState state = global != nullptr ? *global : GlobalShaderState();
    int32_t drawn = 0;
    for (const auto& [reference, list] : collection.GetShaders())
    {
        Shader* shader = reference;
        if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
            continue;
        const Lumicode::Shader& runtime = *shader->GetRuntimeShader();
        for (const ShaderVariant& variant : list.variants)
        {
            if (variant.passType > kLastWarmUpPassType)
                continue;
            const int32_t maximumLOD = Lumicode::GetGlobalMaximumLOD();
            // Takes the first sub-shader within the LOD limit that has a pass of the variant's
            // type. With a limit of 200 and LODs of 300, 200 and 100, the first is passed over,
            // the second is used if it has such a pass, and otherwise the third is tried.
            for (int32_t s = 0; s < runtime.GetSubShaderCount(); ++s)
            {
                const Lumicode::SubShader& subShader = *runtime.GetSubShader(s);
                if (subShader.m_LOD > maximumLOD || subShader.GetPassCount() == 0)
                    continue;
                Lumicode::Pass* found = nullptr;
                for (int32_t p = 0; p < subShader.GetPassCount() && found == nullptr; ++p)
                    if (subShader.GetPass(p)->m_PassType == variant.passType)
                        found = subShader.GetPass(p);
                if (found == nullptr)
                    continue;
                // The search ends at this sub-shader even when nothing was drawn, so a variant
                // counts at most once.
                if (found->m_Kind == Lumicode::kPassKindNormal && callback(*shader, s, *found, variant, vbo, chunk, state))
                    ++drawn;
                break;
            }
        }
    }
    return drawn;
}

bool DrawWarmUpVariant(Shader& shader, int32_t, Lumicode::Pass& pass, const ShaderVariant& variant, DynamicVBO* vbo,
                       const DynamicVBOChunkHandle* chunk, GlobalShaderState& state)
{
    // Replaces the whole set, so no keyword of the previous variant or of the global state
    // lingers.
    state.GetKeywords() = variant.keywordSet;
    const uint32_t* channels = pass.ApplyPass(0, shader.GetRuntimeShader()->m_DefaultProperties, state, &shader, 0, nullptr, nullptr);
    if (channels == nullptr || vbo == nullptr || chunk == nullptr)
        return false;
    vbo->DrawChunk(*chunk, *channels, kWarmUpChannels, WarmUpDeclaration(GetGfxDevice(), *channels), nullptr, 0);
    return true;
}

template<class TransferFunction>
void ShaderVariantCollection::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemap)
    {
        // The references are the map's keys: each is offered to the functor
        // and the map rebuilt from the answers.
        ShaderMap remapped;
        for (const auto& [reference, list] : m_Shaders)
        {
            // Map keys are const because changing one in place would break the ordering, so the
            // functor gets a copy.
            PPtr<Shader> key = reference;
            transfer.Transfer(key, "first");
            // Two references may be mapped to the same shader; their lists are then joined instead
            // of one replacing the other.
            std::vector<ShaderVariant>& into = remapped[key].variants;
            into.insert(into.end(), list.variants.begin(), list.variants.end());
        }
        if (transfer.IsWriteBack())
            m_Shaders.swap(remapped);
    }
    else
    {
        transfer.Transfer(m_Shaders, "m_Shaders");
    }
}

NORVA_IMPLEMENT_TRANSFER(ShaderVariantCollection)
