#include "Libraries/NorvaEngine/PlayerPrefs.h"

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
namespace
{
class PreferenceStoreException : public trx::Exception
{
public:
    void Construct(trx::String* message) { _message = message; }
};

constexpr const char* kStoreRefused = "Could not store preference value";

void RaiseIfRefused(bool stored)
{
    if (!stored)
        trx::RaiseException("NorvaEngine", "PreferenceStoreException", kStoreRefused);
}
} // namespace

void PlayerPrefs::SetInt(trx::String* key, int32_t value)
{
    RaiseIfRefused(NORVA_INTERNAL_CALL(bool(trx::String*, int32_t), "NorvaEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)")(key, value));
}

void PlayerPrefs::SetFloat(trx::String* key, float value)
{
    RaiseIfRefused(NORVA_INTERNAL_CALL(bool(trx::String*, float), "NorvaEngine.PlayerPrefs::TrySetFloat(System.String,System.Single)")(key, value));
}

void PlayerPrefs::SetString(trx::String* key, trx::String* value)
{
    RaiseIfRefused(
        NORVA_INTERNAL_CALL(bool(trx::String*, trx::String*), "NorvaEngine.PlayerPrefs::TrySetSetString(System.String,System.String)")(key, value));
}

int32_t PlayerPrefs::GetIntOr(trx::String* key, int32_t defaultValue)
{
    return NORVA_INTERNAL_CALL(int32_t(trx::String*, int32_t), "NorvaEngine.PlayerPrefs::GetInt(System.String,System.Int32)")(key, defaultValue);
}

float PlayerPrefs::GetFloatOr(trx::String* key, float defaultValue)
{
    return NORVA_INTERNAL_CALL(float(trx::String*, float), "NorvaEngine.PlayerPrefs::GetFloat(System.String,System.Single)")(key, defaultValue);
}

trx::String* PlayerPrefs::GetString(trx::String* key)
{
    return GetStringOr(key, trx::String::FromUtf8(""));
}

trx::String* PlayerPrefs::GetStringOr(trx::String* key, trx::String* defaultValue)
{
    return NORVA_INTERNAL_CALL(trx::String*(trx::String*, trx::String*), "NorvaEngine.PlayerPrefs::GetString(System.String,System.String)")(key,
                                                                                                                                         defaultValue);
}

bool PlayerPrefs::HasKey(trx::String* key)
{
    return NORVA_INTERNAL_CALL(bool(trx::String*), "NorvaEngine.PlayerPrefs::HasKey(System.String)")(key);
}

void PlayerPrefs::DeleteKey(trx::String* key)
{
    NORVA_INTERNAL_CALL(void(trx::String*), "NorvaEngine.PlayerPrefs::DeleteKey(System.String)")(key);
}

void PlayerPrefs::DeleteAll()
{
    NORVA_INTERNAL_CALL(void(), "NorvaEngine.PlayerPrefs::DeleteAll()")();
}

int32_t SystemInfo::get_operatingSystemFamily()
{
    return NORVA_INTERNAL_CALL(int32_t(), "NorvaEngine.SystemInfo::get_operatingSystemFamily()")();
}

int32_t SystemInfo::get_graphicsShaderLevel()
{
    return NORVA_INTERNAL_CALL(int32_t(), "NorvaEngine.SystemInfo::get_graphicsShaderLevel()")();
}

bool SystemInfo::get_supportsRenderTextures()
{
    return NORVA_INTERNAL_CALL(bool(), "NorvaEngine.SystemInfo::get_supportsRenderTextures()")();
}

bool SystemInfo::get_supportsImageEffects()
{
    return NORVA_INTERNAL_CALL(bool(), "NorvaEngine.SystemInfo::get_supportsImageEffects()")();
}

bool SystemInfo::get_supports3DTextures()
{
    return NORVA_INTERNAL_CALL(bool(), "NorvaEngine.SystemInfo::get_supports3DTextures()")();
}

bool SystemInfo::get_supportsComputeShaders()
{
    return NORVA_INTERNAL_CALL(bool(), "NorvaEngine.SystemInfo::get_supportsComputeShaders()")();
}

bool SystemInfo::SupportsRenderTextureFormat(int32_t format)
{
    return NORVA_INTERNAL_CALL(bool(int32_t), "NorvaEngine.SystemInfo::SupportsRenderTextureFormat(NorvaEngine.RenderTextureFormat)")(format);
}

int32_t LayerMask::NameToLayer(trx::String* layerName)
{
    return NORVA_INTERNAL_CALL(int32_t(trx::String*), "NorvaEngine.LayerMask::NameToLayer(System.String)")(layerName);
}

trx::String* TextAsset::get_text()
{
    return NORVA_INTERNAL_CALL(trx::String*(trx::Object*), "NorvaEngine.TextAsset::get_text()")(this);
}

void RegisterPlayerPrefsApi()
{
    const char* image = kNorvaEngineImageName;
    trx::RegisterClass<PreferenceStoreException>(image, "NorvaEngine", "PreferenceStoreException")
        .Parent<trx::Exception>()
        .Constructor(&PreferenceStoreException::Construct);
    trx::RegisterClass<PlayerPrefs>(image, "NorvaEngine", "PlayerPrefs")
        .Flags(trx::kTypeSealed | trx::kTypeAbstract)
        .Method("SetInt", &PlayerPrefs::SetInt)
        .Method("SetFloat", &PlayerPrefs::SetFloat)
        .Method("SetString", &PlayerPrefs::SetString)
        .Method("GetInt", &PlayerPrefs::GetInt)
        .Method("GetInt", &PlayerPrefs::GetIntOr)
        .Method("GetFloat", &PlayerPrefs::GetFloat)
        .Method("GetFloat", &PlayerPrefs::GetFloatOr)
        .Method("GetString", &PlayerPrefs::GetString)
        .Method("GetString", &PlayerPrefs::GetStringOr)
        .Method("HasKey", &PlayerPrefs::HasKey)
        .Method("DeleteKey", &PlayerPrefs::DeleteKey)
        .Method("DeleteAll", &PlayerPrefs::DeleteAll);
    trx::RegisterClass<SystemInfo>(image, "NorvaEngine", "SystemInfo")
        .Flags(trx::kTypeSealed | trx::kTypeAbstract)
        .Method("get_operatingSystemFamily", &SystemInfo::get_operatingSystemFamily)
        .Method("get_graphicsShaderLevel", &SystemInfo::get_graphicsShaderLevel)
        .Method("get_supportsRenderTextures", &SystemInfo::get_supportsRenderTextures)
        .Method("get_supportsImageEffects", &SystemInfo::get_supportsImageEffects)
        .Method("get_supports3DTextures", &SystemInfo::get_supports3DTextures)
        .Method("get_supportsComputeShaders", &SystemInfo::get_supportsComputeShaders)
        .Method("SupportsRenderTextureFormat", &SystemInfo::SupportsRenderTextureFormat);
    trx::RegisterClass<LayerMask>(image, "NorvaEngine", "LayerMask")
        .Field("m_Mask", &LayerMask::m_Mask, trx::kFieldPrivate)
        .Method("get_value", &LayerMask::get_value)
        .Method("op_Implicit", &LayerMask::op_Implicit, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("op_Implicit", &LayerMask::FromInt, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("NameToLayer", &LayerMask::NameToLayer);
}
} // namespace NorvaEngine
