#pragma once
// What the lessons ask of the round's side of the play scene: the count
// shown over the craft, the camera's shake and the round's end. Apart
// from the stage, whose popups and course pieces must not meet in one file.
#include <cstdint>

namespace Game::LessonRound
{
// Raises the null-reference error without a craft in the scene.
void ShowCount(int32_t remaining);
void Shake();
void Burst(float duration);
void End();
} // namespace Game::LessonRound
