/*
 * Condenses a material's saved properties, flags and keywords, or a direction, into 128-bit
 * hashes. Each property is hashed on its own, the results are sorted and then hashed again with
 * the flags and keywords, so the iteration order of the property maps has no effect.
 * SetSkyboxHashInput computes the material hash at once but passes the direction hash on as a
 * function pointer for later use.
 */
#include "Runtime/GI/GIMaterialHashes.h"

#include <algorithm>
#include <cstring>

#include "Runtime/core/math/SpookyHash.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/files/LightingInputHashes.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"

namespace
{
struct HashState
{
    // Both words are the seed and the result of each Add, so the hash depends on the order of the
    // calls and on how the bytes are split between them.
    uint64_t a = 0;
    uint64_t b = 0;
    void Add(const void* data, size_t size) { SpookyHash::Hash128(data, size, &a, &b); }
    Hash128 Get() const { return Hash128(a, b); }
};

HashState NamedEntry(int32_t nameID)
{
    HashState entry;
    // The name's text is hashed, not its id, so the result does not depend on how ids were handed
    // out.
    const char* name = FastPropertyName(nameID).GetName();
    entry.Add(name, std::strlen(name));
    return entry;
}
} // namespace

Hash128 ComputeMaterialContentHash(const Material* material)
{
    if (material == nullptr)
        return Hash128();
    NorvaPropertySheet& saved = const_cast<Material*>(material)->GetSavedProperties();
    dynamic_array<Hash128> entries(kMemTempAlloc);
    entries.reserve(saved.m_TexEnvs.size() + saved.m_Floats.size() + saved.m_Colors.size());
    for (const auto& [name, texEnv] : saved.m_TexEnvs)
    {
        HashState entry = NamedEntry(name);
        const float scaleOffset[4] = {texEnv.m_Scale.x, texEnv.m_Scale.y, texEnv.m_Offset.x, texEnv.m_Offset.y};
        // Two chained adds of 8 bytes; one add of 16 would give another hash.
        entry.Add(scaleOffset, 8);
        entry.Add(scaleOffset + 2, 8);
        entries.push_back(entry.Get());
    }
    for (const auto& [name, value] : saved.m_Floats)
    {
        HashState entry = NamedEntry(name);
        entry.Add(&value, 4);
        entries.push_back(entry.Get());
    }
    for (const auto& [name, color] : saved.m_Colors)
    {
        HashState entry = NamedEntry(name);
        const float channels[4] = {color.r, color.g, color.b, color.a};
        entry.Add(channels, 16);
        entries.push_back(entry.Get());
    }
    std::sort(entries.begin(), entries.end(),
              [](const Hash128& x, const Hash128& y) { return x.u64[0] != y.u64[0] ? x.u64[0] < y.u64[0] : x.u64[1] < y.u64[1]; });
    HashState result;
    result.Add(entries.data(), entries.size() * sizeof(Hash128));
    const uint32_t flags = material->GetLightmapFlags();
    result.Add(&flags, 4);
    const std::string& keywords = material->GetShaderKeywords();
    result.Add(keywords.data(), keywords.size());
    return result.Get();
}

Hash128 ComputeDirectionHash(const Vector3f& direction)
{
    // Nearby directions share a hash: 0.7071 gives 707.6 and is cut to 707, while -0.7071 gives
    // -706.6 and is cut to -706.
    const int32_t quantized[3] = {int32_t(direction.x * 1000.0f + 0.5f), int32_t(direction.y * 1000.0f + 0.5f), int32_t(direction.z * 1000.0f + 0.5f)};
    HashState hash;
    hash.Add(quantized, sizeof(quantized));
    return hash.Get();
}

void SetSkyboxHashInput(EnvironmentLightingInput& input, const Material* skybox)
{
    input.hasSkyboxMaterial = skybox != nullptr;
    input.skyboxMaterialHash = ComputeMaterialContentHash(skybox);
    input.hashDirection = &ComputeDirectionHash;
}
