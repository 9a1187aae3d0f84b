#pragma once
// The script of the textgen-mesh scene (Content/textgen-mesh): it lays a word
// out with a text generator in the built-in font and builds a mesh of the
// generator's quads at run time, which its renderer draws with the font's
// material.
#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace FirstRun
{
class TextMeshBuilder : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(TextMeshBuilder, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};
} // namespace FirstRun
