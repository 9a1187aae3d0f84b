#pragma once
// The script of the legacy animation scene (Content/anim-legacy): after each
// frame's animation it logs the local position, rotation and scale of its
// object and every object below it, the value a clip drives in its field
// (and how often it was told so), and the clip events it hears.
#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/String.h"

namespace FirstRun
{
class LegacyAnimationProbe : public NorvaEngine::ManagedBehaviour
{
public:
    trx::String* label = nullptr;
    // Driven by a script-field curve of the clip.
    float level = 0.0f;

    // How often animation told it that it wrote its fields.
    int32_t applied = 0;

    void LateUpdate();
    void Mark(trx::String* what);
    void OnDidApplyAnimationProperties() { ++applied; }

    TRX_DECLARE_CLASS(LegacyAnimationProbe, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(label, level, applied)
    TRX_METHODS(LateUpdate, Mark, OnDidApplyAnimationProperties)
};
} // namespace FirstRun
