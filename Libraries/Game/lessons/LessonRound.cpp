/*
 * Passes the lessons' requests on to the round's scene objects and keeps no state of its own
 * between calls.
 */
#include "Libraries/Game/lessons/LessonRound.h"

#include <string>

#include "Libraries/Game/course/CourseBehaviours.h"
#include "Libraries/Game/fx/ParticleEffects.h"
#include "Libraries/Game/fx/ScoreEffects.h"
#include "Libraries/Game/play/CameraBehaviours.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/Game/round/RoundBehaviours.h"
#include "Libraries/NorvaEngine/GenericMethods.h"

namespace Game::LessonRound
{
void ShowCount(int32_t remaining)
{
    PlayerBody* body = Play::Required(NorvaEngine::FindObjectOfType<PlayerBody>());
    // The craft is looked up and its position read at each count, so the popup appears where the
    // craft is now, not where the count began.
    const NorvaEngine::Vector3 at = body->get_transform()->get_position();
    ScorePopup::Spawn(std::to_string(remaining), at.x, at.y, at.z);
}

void Shake()
{
    CameraRig::Shake();
}

void Burst(float duration)
{
    ParticleBurst::BurstInScene(duration);
}

void End()
{
    RoundController::Instance()->EndRound();
}
} // namespace Game::LessonRound
