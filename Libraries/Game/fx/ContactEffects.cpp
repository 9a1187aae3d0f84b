/*
 * Turns collision messages into a scrape effect with a repeated push-off, and plays a sound when
 * the craft enters a trigger. The enter, stay and exit messages maintain the contact count, the
 * last contact point and the time of the last touch. Update reads these to end stale contacts and
 * to fire the impulse, and does nothing while the scraping flag is off.
 */
#include "Libraries/Game/fx/ContactEffects.h"

#include <cmath>

#include "Libraries/Game/audio/Music.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Platform/Trevix/Array.h"

namespace Game
{
using Play::Exists;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

// ---- wall scrape ----------------------------------------------------------------------------

void WallScrape::Start()
{
    SetScraping(false);
}

// Normalises the way from the point to the centre, then scales it: centre (3, 4), point (0, 0) and
// pushOff 120 give length 5 and the impulse (72, 96). The length check comes first so that a
// near-zero or non-finite length is never divided by.
Vector2 WallScrape::PushOffImpulse(Vector2 centre, Vector2 point, float pushOff)
{
    const Vector2 away{centre.x - point.x, centre.y - point.y};
    const float length = std::sqrt(away.x * away.x + away.y * away.y);
    if (!std::isfinite(length) || length < 1e-5f || !std::isfinite(pushOff))
        return Vector2{0.0f, 0.0f};
    return Vector2{away.x / length * pushOff, away.y / length * pushOff};
}

void WallScrape::OnCollisionEnter2D(NorvaEngine::Collision2D* collision)
{
    ++contacts;
    Touch(collision);
}

void WallScrape::OnCollisionStay2D(NorvaEngine::Collision2D* collision)
{
    Touch(collision);
}

void WallScrape::OnCollisionExit2D(NorvaEngine::Collision2D* collision)
{
    (void)collision;
    // Update may already have zeroed the count for a stale contact, so a late exit must not take
    // it below zero.
    if (contacts > 0)
        --contacts;
    // With two walls touched, leaving one keeps the scrape and its timer going.
    if (contacts == 0)
    {
        contactTime = 0.0f;
        SetScraping(false);
    }
}

void WallScrape::Touch(NorvaEngine::Collision2D* collision)
{
    trx::Array<NorvaEngine::ContactPoint2D>* points = collision != nullptr ? collision->get_contacts() : nullptr;
    // A message without points does not refresh the touch time, so it cannot keep a scrape alive.
    if (points == nullptr || points->Length() == 0)
        return;
    m_Point = (*points)[0].m_Point;
    m_LastTouch = NorvaEngine::Time::get_time();
    // The sparks fly from where the craft rubs the wall.
    if (Exists(sparks))
    {
        NorvaEngine::Transform* at = sparks->get_transform();
        // The sparks keep their own z, so their depth does not change.
        at->set_position(Vector3{m_Point.x, m_Point.y, at->get_position().z});
    }
    SetScraping(true);
}

void WallScrape::Update()
{
    if (!scraping)
        return;
    // A wall that goes while touched (the builder trims the pieces behind
    // the craft) may never say the contact ended: one no step has touched
    // for a tenth of a second is over.
    if (NorvaEngine::Time::get_time() - m_LastTouch > kTouchTimeout)
    {
        contacts = 0;
        contactTime = 0.0f;
        SetScraping(false);
        return;
    }
    contactTime += NorvaEngine::Time::get_deltaTime();
    if (contactTime < pinnedTime)
        return;
    // Reset before the body is looked up, so the next push is a full pinnedTime away whether or
    // not this one happens.
    contactTime = 0.0f;
    NorvaEngine::Rigidbody2D* body = NorvaEngine::GetComponent<NorvaEngine::Rigidbody2D>(this);
    if (!Exists(body))
        return;
    // The push-off in the body's own axes (the engine's impulse is relative).
    NorvaEngine::Transform* transform = get_transform();
    const Vector3 centre = transform->get_position();
    const Vector2 push = PushOffImpulse(Vector2{centre.x, centre.y}, m_Point, pushOff);
    const Vector3 right = transform->get_right();
    const Vector3 up = transform->get_up();
    // The two dot products turn the world push into body axes. For a craft turned a quarter left,
    // right is (0, 1) and up is (-1, 0), so a world push of (0, 120) becomes (120, 0).
    body->AddRelativeImpulse(Vector2{push.x * right.x + push.y * right.y, push.x * up.x + push.y * up.y});
}

void WallScrape::SetScraping(bool on)
{
    // Repeated "on" calls stop here, or every stay message would restart the sparks and the rasp.
    // "Off" always goes through, which lets Start silence effects that are already playing.
    if (on == scraping && on)
        return;
    scraping = on;
    if (Exists(sparks))
    {
        if (on)
            sparks->Play();
        else
            sparks->Stop();
    }
    if (Exists(rasp))
    {
        if (on)
            PlayEffect(rasp);
        else
            rasp->Stop();
    }
}

// ---- touch sound ----------------------------------------------------------------------------

void TouchSound::OnTriggerEnter2D(NorvaEngine::Collider2D* other)
{
    // Other colliders are ignored: the PlayerBody must be found from the collider that entered.
    if (other == nullptr || !Exists(NorvaEngine::GetComponent<PlayerBody>(other)))
        return;
    PlayEffect(NorvaEngine::GetComponent<NorvaEngine::AudioSource>(this));
}
} // namespace Game

TRX_DEFINE_CLASS(Game::WallScrape)
TRX_DEFINE_CLASS(Game::TouchSound)
