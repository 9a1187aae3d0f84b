#pragma once
// The script of the text-rebuild scene (Content/text-rebuild): it listens
// for rebuilt font textures, then gives its 3D text a line of large
// characters the built-in font's first texture cannot hold, so the texture
// grows and the script hears of it.
#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/String.h"

namespace FirstRun
{
class FontRebuildReporter : public NorvaEngine::ManagedBehaviour
{
public:
    trx::String* text = nullptr;
    void Start();

    TRX_DECLARE_CLASS(FontRebuildReporter, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(text)
    TRX_METHODS(Start)
};
} // namespace FirstRun
