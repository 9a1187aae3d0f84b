#pragma once
// "FirstRunScripts.dll": the script classes of the first-run game, linked
// into the player as a game's own image is.
#include <cstdint>

#include "Libraries/NorvaEngine/EngineObjects.h"

namespace FirstRun
{
inline constexpr const char* kFirstRunScriptsImageName = "FirstRunScripts.dll";
// Registers every class of the image (run by the metadata seal).
void RegisterFirstRunScriptsImage();

// Moves its object along +x by a fixed step every frame and says where it
// is, so a run can be checked against the rule: after n updates the
// position is the start plus n steps.
class Drifter : public NorvaEngine::ManagedBehaviour
{
public:
    static constexpr float kStep = 0.125f;

    int32_t updates = 0;

    void Awake();
    void Start();
    void Update();
};
} // namespace FirstRun
