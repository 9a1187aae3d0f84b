#pragma once
// The script of the playable graph scene (Content/anim-playables): it builds
// generic mixer graphs, connects them, sets inputs, weights, times and play
// states, destroys nodes and logs what it reads back and the texts of the
// exceptions it catches; a frame later it logs what the destroyed handles say.
#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Playables.h"

namespace FirstRun
{
class PlayableGraphProbe : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t frames = 0;
    NorvaEngine::Playable destroyedInput;
    NorvaEngine::Playable loopPartner;

    void Start();
    void Update();

    TRX_DECLARE_CLASS(PlayableGraphProbe, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(frames, destroyedInput, loopPartner)
    TRX_METHODS(Start, Update)
};
} // namespace FirstRun
