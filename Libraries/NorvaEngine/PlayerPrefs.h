#pragma once
// NorvaEngine.PlayerPrefs, SystemInfo, LayerMask and the text of TextAsset (EngineObjects.h):
// small reads and writes of engine-wide data.
#include <cstdint>

#include "Platform/Trevix/Object.h"

namespace trx
{
class String;
}

namespace NorvaEngine
{
class PlayerPrefs : public trx::Object
{
public:
    // Never fail in practice; a refused store raises PreferenceStoreException.
    static void SetInt(trx::String* key, int32_t value);
    static void SetFloat(trx::String* key, float value);
    static void SetString(trx::String* key, trx::String* value);
    static int32_t GetInt(trx::String* key) { return GetIntOr(key, 0); }
    static int32_t GetIntOr(trx::String* key, int32_t defaultValue);
    static float GetFloat(trx::String* key) { return GetFloatOr(key, 0.0f); }
    static float GetFloatOr(trx::String* key, float defaultValue);
    static trx::String* GetString(trx::String* key);
    static trx::String* GetStringOr(trx::String* key, trx::String* defaultValue);
    static bool HasKey(trx::String* key);
    // Whether this run found the stored preferences damaged and started
    // them empty.
    static bool WasDamagedStoreMovedAside();
    static void DeleteKey(trx::String* key);
    static void DeleteAll();
    // Deletes the entries whose keys begin with the prefix; answers how
    // many. For a game that keeps its keys under prefixes of its own.
    static int32_t DeleteKeysWithPrefix(trx::String* prefix);
    // Makes every value set so far durable now.
    static void Save();
};

class SystemInfo : public trx::Object
{
public:
    static int32_t get_operatingSystemFamily();
    static int32_t get_graphicsShaderLevel();
    static bool get_supportsRenderTextures();
    static bool get_supportsImageEffects();
    static bool get_supports3DTextures();
    static bool get_supportsComputeShaders();
    static bool SupportsRenderTextureFormat(int32_t format);
    // The largest side of a render texture the device makes.
    static int32_t get_maxRenderTextureSize();
};

// A set of layers, bit i for layer i.
struct LayerMask
{
    int32_t m_Mask = 0;

    int32_t get_value() const { return m_Mask; }
    static int32_t op_Implicit(LayerMask mask) { return mask.m_Mask; }
    static LayerMask FromInt(int32_t mask) { return LayerMask{mask}; }
    // -1 for a name that is not a layer's.
    static int32_t NameToLayer(trx::String* layerName);
};
} // namespace NorvaEngine
