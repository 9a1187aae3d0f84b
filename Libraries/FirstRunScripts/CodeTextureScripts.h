#pragma once
// The script of the code-texture scene (Content/code-texture): it paints a
// 2 x 2 texture in code, copies it into a render texture of its own and
// puts that on its game object's material, so the quad shows the four
// texels.
#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"

namespace FirstRun
{
class CodeTexturePainter : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(CodeTexturePainter, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};
} // namespace FirstRun
