/*
 * Implements the static script calls for preferences, system queries and layer names as thin
 * forwards to the engine's internal calls, whose signatures come from PlayerPrefsCalls.h. The
 * preference setters differ from the rest: the engine answers whether it stored the value, and a
 * refusal becomes a managed exception. RegisterPlayerPrefsApi then describes the classes to the
 * runtime, and the exception is raised by the same namespace and name it is registered under
 * there.
 */
#include "Libraries/NorvaEngine/PlayerPrefs.h"

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/PlayerPrefsCalls.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
namespace
{
// Adds no state of its own: the message lives in the base exception, so code that catches
// trx::Exception can read it as usual.
class PreferenceStoreException : public trx::Exception
{
public:
    // Registered below as the managed constructor, so it fills in an object that already exists
    // instead of creating one.
    void Construct(trx::String* message) { _message = message; }
};

constexpr const char* kStoreRefused = "Could not store preference value";

// Shared by the three setters. It returns normally when the value was stored and raises otherwise,
// so a setter that returns has had its value accepted.
void RaiseIfRefused(bool stored)
{
    // The type is found by these two strings, not by the C++ class, so renaming it means changing
    // the registration as well.
    if (!stored)
        trx::RaiseException("NorvaEngine", "PreferenceStoreException", kStoreRefused);
}
} // namespace

void PlayerPrefs::SetInt(trx::String* key, int32_t value)
{
    // The engine call answers with a bool, but the script method is void, so the exception is the
    // only sign of failure a script gets.
    RaiseIfRefused(NORVA_CHECKED_CALL(PlayerPrefs, TrySetInt)(key, value));
}

void PlayerPrefs::SetFloat(trx::String* key, float value)
{
    RaiseIfRefused(NORVA_CHECKED_CALL(PlayerPrefs, TrySetFloat)(key, value));
}

void PlayerPrefs::SetString(trx::String* key, trx::String* value)
{
    // TrySetSetString is spelled exactly as in its row of PlayerPrefsCalls.h, and the two have to
    // stay the same.
    RaiseIfRefused(
        NORVA_CHECKED_CALL(PlayerPrefs, TrySetSetString)(key, value));
}

int32_t PlayerPrefs::GetIntOr(trx::String* key, int32_t defaultValue)
{
    // The default goes to the engine with the key, so one call does both the lookup and the
    // fallback, with no separate HasKey test. GetInt(key) arrives here with 0.
    return NORVA_CHECKED_CALL(PlayerPrefs, GetInt)(key, defaultValue);
}

float PlayerPrefs::GetFloatOr(trx::String* key, float defaultValue)
{
    return NORVA_CHECKED_CALL(PlayerPrefs, GetFloat)(key, defaultValue);
}

trx::String* PlayerPrefs::GetString(trx::String* key)
{
    // Goes through the two-argument form, so both managed overloads share one engine call.
    return GetStringOr(key, trx::String::FromUtf8(""));
}

trx::String* PlayerPrefs::GetStringOr(trx::String* key, trx::String* defaultValue)
{
    return NORVA_CHECKED_CALL(PlayerPrefs, GetString)(key,
                                                                                                                                         defaultValue);
}

bool PlayerPrefs::HasKey(trx::String* key)
{
    return NORVA_CHECKED_CALL(PlayerPrefs, HasKey)(key);
}

bool PlayerPrefs::WasDamagedStoreMovedAside()
{
    return NORVA_CHECKED_CALL(PlayerPrefs, WasDamagedStoreMovedAside)();
}

void PlayerPrefs::DeleteKey(trx::String* key)
{
    NORVA_CHECKED_CALL(PlayerPrefs, DeleteKey)(key);
}

int32_t PlayerPrefs::DeleteKeysWithPrefix(trx::String* prefix)
{
    // No prefix names no keys; it must not read as the empty one, which is all of them.
    if (prefix == nullptr)
        return 0;
    // Only a null prefix is stopped above. An empty string still gets here and matches every key.
    return NORVA_CHECKED_CALL(PlayerPrefs, DeleteKeysWithPrefix)(prefix);
}

void PlayerPrefs::DeleteAll()
{
    NORVA_CHECKED_CALL(PlayerPrefs, DeleteAll)();
}

void PlayerPrefs::Save()
{
    NORVA_CHECKED_CALL(PlayerPrefs, Save)();
}

int32_t SystemInfo::get_operatingSystemFamily()
{
    return NORVA_CHECKED_CALL(SystemInfo, get_operatingSystemFamily)();
}

int32_t SystemInfo::get_graphicsShaderLevel()
{
    return NORVA_CHECKED_CALL(SystemInfo, get_graphicsShaderLevel)();
}

bool SystemInfo::get_supportsRenderTextures()
{
    return NORVA_CHECKED_CALL(SystemInfo, get_supportsRenderTextures)();
}

bool SystemInfo::get_supportsImageEffects()
{
    return NORVA_CHECKED_CALL(SystemInfo, get_supportsImageEffects)();
}

bool SystemInfo::get_supports3DTextures()
{
    return NORVA_CHECKED_CALL(SystemInfo, get_supports3DTextures)();
}

bool SystemInfo::get_supportsComputeShaders()
{
    return NORVA_CHECKED_CALL(SystemInfo, get_supportsComputeShaders)();
}

bool SystemInfo::SupportsRenderTextureFormat(int32_t format)
{
    // The format is a plain int32_t on this side, although the managed signature in the list names
    // the RenderTextureFormat enum.
    return NORVA_CHECKED_CALL(SystemInfo, SupportsRenderTextureFormat)(format);
}

int32_t SystemInfo::get_maxRenderTextureSize()
{
    return NORVA_CHECKED_CALL(SystemInfo, get_maxRenderTextureSize)();
}

int32_t LayerMask::NameToLayer(trx::String* layerName)
{
    return NORVA_CHECKED_CALL(LayerMask, NameToLayer)(layerName);
}

trx::String* TextAsset::get_text()
{
    // An instance call: the receiver is passed as the first native argument, while the managed
    // signature in the list stays "()".
    return NORVA_CHECKED_CALL(TextAsset, get_text)(this);
}

void RegisterPlayerPrefsApi()
{
    const char* image = kNorvaEngineImageName;
    // The parent has to be trx::Exception for scripts to catch this type as an exception.
    trx::RegisterClass<PreferenceStoreException>(image, "NorvaEngine", "PreferenceStoreException")
        .Parent<trx::Exception>()
        .Constructor(&PreferenceStoreException::Construct);
    // Sealed together with abstract is how managed metadata expresses a static class. GetInt,
    // GetFloat and GetString are each registered twice under one name, and the overloads differ by
    // whether they take a default value.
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
        .Method("DeleteAll", &PlayerPrefs::DeleteAll)
        .Method("Save", &PlayerPrefs::Save);
    trx::RegisterClass<SystemInfo>(image, "NorvaEngine", "SystemInfo")
        .Flags(trx::kTypeSealed | trx::kTypeAbstract)
        .Method("get_operatingSystemFamily", &SystemInfo::get_operatingSystemFamily)
        .Method("get_graphicsShaderLevel", &SystemInfo::get_graphicsShaderLevel)
        .Method("get_supportsRenderTextures", &SystemInfo::get_supportsRenderTextures)
        .Method("get_supportsImageEffects", &SystemInfo::get_supportsImageEffects)
        .Method("get_supports3DTextures", &SystemInfo::get_supports3DTextures)
        .Method("get_supportsComputeShaders", &SystemInfo::get_supportsComputeShaders)
        .Method("SupportsRenderTextureFormat", &SystemInfo::SupportsRenderTextureFormat)
        .Method("get_maxRenderTextureSize", &SystemInfo::get_maxRenderTextureSize);
    // The two op_Implicit entries convert in opposite directions, mask to int and int to mask.
    // FromInt has its own C++ name, which leaves &LayerMask::op_Implicit unambiguous. The
    // special-name flag marks both as operators. A value of 5 holds layers 0 and 2.
    trx::RegisterClass<LayerMask>(image, "NorvaEngine", "LayerMask")
        .Field("m_Mask", &LayerMask::m_Mask, trx::kFieldPrivate)
        .Method("get_value", &LayerMask::get_value)
        .Method("op_Implicit", &LayerMask::op_Implicit, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("op_Implicit", &LayerMask::FromInt, trx::kMethodPublic | trx::kMethodSpecialName)
        .Method("NameToLayer", &LayerMask::NameToLayer);
}
} // namespace NorvaEngine
