// Native bodies of NorvaEngine.PlayerPrefs, NorvaEngine.SystemInfo,
// NorvaEngine.LayerMask and NorvaEngine.TextAsset: the preference store, the
// device's graphics capabilities, layer names and text assets' text.
#include <cstring>
#include <string>

#include "Libraries/NorvaEngine/PlayerPrefsCalls.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/Managed/TextAsset.h"
#include "Runtime/core/tags/TagManager.h"
#include "Runtime/core/utility/LabelledString.h"
#include "Runtime/shell/PlayerPrefs.h"

namespace
{
// The formats a script may ask about: RenderTextureFormat 0 to 22.
constexpr uint32_t kScriptRenderTextureFormatCount = 23;

// Gives the caller its own UTF-8 copy, so the store and the layer lookup work on engine strings
// and not on the script's.
std::string PrefsBindingsUtf8(ScriptingStringPtr text)
{
    return ManagedStringArg(text).ToUtf8();
}
} // namespace

bool PlayerPrefs_CUSTOM_TrySetInt(ScriptingStringPtr key, int32_t value)
{
    // The store's own answer goes back to the script unchanged, as it does in the float and string
    // setters.
    return PlayerPrefs::SetInt(PrefsBindingsUtf8(key), value);
}

bool PlayerPrefs_CUSTOM_TrySetFloat(ScriptingStringPtr key, float value)
{
    return PlayerPrefs::SetFloat(PrefsBindingsUtf8(key), value);
}

bool PlayerPrefs_CUSTOM_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value)
{
    return PlayerPrefs::SetString(PrefsBindingsUtf8(key), PrefsBindingsUtf8(value));
}

int32_t PlayerPrefs_CUSTOM_GetInt(ScriptingStringPtr key, int32_t defaultValue)
{
    return PlayerPrefs::GetInt(PrefsBindingsUtf8(key), defaultValue);
}

float PlayerPrefs_CUSTOM_GetFloat(ScriptingStringPtr key, float defaultValue)
{
    return PlayerPrefs::GetFloat(PrefsBindingsUtf8(key), defaultValue);
}

ScriptingStringPtr PlayerPrefs_CUSTOM_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue)
{
    // The default is converted and handed to the store as well, so stored text and default come
    // back by the same route. The length goes along with the bytes, so a zero byte inside the text
    // does not cut the managed string short.
    const std::string text = PlayerPrefs::GetString(PrefsBindingsUtf8(key), PrefsBindingsUtf8(defaultValue));
    return NewManagedStringWithLength(text.data(), text.size());
}

bool PlayerPrefs_CUSTOM_HasKey(ScriptingStringPtr key)
{
    return PlayerPrefs::HasKey(PrefsBindingsUtf8(key));
}

bool PlayerPrefs_CUSTOM_WasDamagedStoreMovedAside()
{
    return PlayerPrefs::WasDamagedStoreMovedAside();
}

void PlayerPrefs_CUSTOM_DeleteKey(ScriptingStringPtr key)
{
    PlayerPrefs::DeleteKey(PrefsBindingsUtf8(key));
}

int32_t PlayerPrefs_CUSTOM_DeleteKeysWithPrefix(ScriptingStringPtr prefix)
{
    return PlayerPrefs::DeleteKeysWithPrefix(PrefsBindingsUtf8(prefix));
}

void PlayerPrefs_CUSTOM_DeleteAll()
{
    PlayerPrefs::DeleteAll();
}

// The store logs its own error when the file cannot be written.
void PlayerPrefs_CUSTOM_Save()
{
    PlayerPrefs::Sync();
}

int32_t SystemInfo_CUSTOM_get_operatingSystemFamily()
{
    // A constant: the platform is not asked.
    return 0;
}

int32_t SystemInfo_CUSTOM_get_graphicsShaderLevel()
{
    return GetGraphicsCaps().shaderLevel;
}

bool SystemInfo_CUSTOM_get_supportsRenderTextures()
{
    // This answers for render textures in general; a particular format has to be asked for through
    // SupportsRenderTextureFormat.
    return true;
}

bool SystemInfo_CUSTOM_get_supportsImageEffects()
{
    // The answer follows the device's level of support for textures whose sides are not powers of
    // two: 0 gives false and a level above it true.
    return GetGraphicsCaps().npotSupport > 0;
}

bool SystemInfo_CUSTOM_get_supports3DTextures()
{
    return GetGraphicsCaps().supports3DTextures;
}

bool SystemInfo_CUSTOM_get_supportsComputeShaders()
{
    return GetGraphicsCaps().supportsComputeShaders;
}

bool SystemInfo_CUSTOM_SupportsRenderTextureFormat(int32_t format)
{
    // The cast folds both bounds into one test: -1 becomes 4294967295 and is refused just as 23
    // is, while 22 is the last value let through. The array read below uses format as its index
    // and depends on this check.
    if (static_cast<uint32_t>(format) >= kScriptRenderTextureFormatCount)
        RaiseArgumentException("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
    return GetGraphicsCaps().supportsRenderTextureFormat[format] != 0;
}

int32_t SystemInfo_CUSTOM_get_maxRenderTextureSize()
{
    return GetGraphicsCaps().maxRenderTargetSize;
}

int32_t LayerMask_CUSTOM_NameToLayer(ScriptingStringPtr layerName)
{
    const TagManager* tags = GetTagManager();
    // Without a tag manager the answer is -1, which no layer index can be. The temporary string
    // lives to the end of the whole expression, so its c_str() pointer is still good while the
    // label is built and looked up.
    return tags != nullptr ? tags->NameToLayer(LabelledString(PrefsBindingsUtf8(layerName).c_str())) : -1;
}

ScriptingStringPtr TextAsset_CUSTOM_get_text(ScriptingObjectPtr self)
{
    // The wrapper is resolved first, so the text is read from a live engine object and the managed
    // string is a new one for each call.
    const TextAsset& asset = NativeObjectOrThrow<TextAsset>(self);
    // Read as a C string: the text ends at its first zero byte.
    return NewManagedString(asset.GetScriptText().c_str());
}

InternalCallBindingTable GetPlayerPrefsBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_PLAYER_PREFS_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
