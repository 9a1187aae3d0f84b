#pragma once
// What the craft's touches of the course sound and look like beyond the
// hit: a wall it rubs against scrapes (a looped rasp and sparks at the
// contact while they touch) and, when the craft stays pressed against it,
// pushes the craft off so a push into a bend never pins it; a line it
// crosses (the finish) plays its own sound.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/Audio.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/ParticleSystem.h"
#include "Libraries/NorvaEngine/Physics2D.h"

namespace Game
{
// On the craft (beside its body, which gets the collision messages). The
// sparks and the rasp are the children the scene names.
class WallScrape : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::ParticleSystem* sparks = nullptr;
    NorvaEngine::AudioSource* rasp = nullptr;
    // After this long against a wall the craft is pushed off it by an
    // impulse of pushOff (newton seconds) away from the wall, and again
    // after as long while it stays.
    float pinnedTime = 0.4f;
    float pushOff = 120.0f;
    bool scraping = false;
    // Seconds of the current contact, and since the last push-off.
    float contactTime = 0.0f;
    int32_t contacts = 0;

    void Start();
    void OnCollisionEnter2D(NorvaEngine::Collision2D* collision);
    void OnCollisionStay2D(NorvaEngine::Collision2D* collision);
    void OnCollisionExit2D(NorvaEngine::Collision2D* collision);
    void Update();

    // The push-off, in world axes, for a craft at centre touching at point:
    // pushOff along the way from the point to the centre (none when the two
    // coincide).
    static NorvaEngine::Vector2 PushOffImpulse(NorvaEngine::Vector2 centre, NorvaEngine::Vector2 point, float pushOff);

    TRX_DECLARE_CLASS(WallScrape, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(sparks, rasp, pinnedTime, pushOff, scraping, contactTime, contacts)
    TRX_METHODS(Start, OnCollisionEnter2D, OnCollisionStay2D, OnCollisionExit2D, Update)

private:
    static constexpr float kTouchTimeout = 0.1f;
    NorvaEngine::Vector2 m_Point;
    float m_LastTouch = 0.0f;

    void Touch(NorvaEngine::Collision2D* collision);
    void SetScraping(bool on);
};

// Plays the object's sound when the craft enters its trigger.
class TouchSound : public NorvaEngine::ManagedBehaviour
{
public:
    void OnTriggerEnter2D(NorvaEngine::Collider2D* other);

    TRX_DECLARE_CLASS(TouchSound, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(OnTriggerEnter2D)
};
} // namespace Game
