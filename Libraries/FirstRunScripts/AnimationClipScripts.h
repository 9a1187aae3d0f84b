#pragma once
// The script of the clip scene (Content/anim-clips): it loads each clip the
// resources list names and says what it got.
#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/String.h"

namespace FirstRun
{
class ClipLoader : public NorvaEngine::ManagedBehaviour
{
public:
    // Resource paths, separated by commas.
    trx::String* clips = nullptr;

    void Start();

    TRX_DECLARE_CLASS(ClipLoader, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(clips)
    TRX_METHODS(Start)
};
} // namespace FirstRun
