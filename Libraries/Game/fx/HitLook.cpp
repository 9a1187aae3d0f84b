/*
 * Shows a hit on vector art as a brief swell and tint, or leaves behind a copy that swells and
 * fades. A counted touch leads to Play, which finds the art, records its scale and colour and
 * starts Run; Run then drives Show from progress 0 to 1. Show works from the recorded base and not
 * from the current look, so changes do not pile up over frames. A fading hit runs on a separate
 * object with its own HitLook, which destroys that object at the end.
 */
#include "Libraries/Game/fx/HitLook.h"

#include <cmath>
#include <string>

#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/VectorGraphics/SVGRenderer.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
namespace HitLookSteps
{
constexpr float kPi = 3.14159265f;

float Clamp01(float value)
{
    // A progress that is no number shows the look's end.
    if (std::isnan(value))
        return 1.0f;
    return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
}

NorvaEngine::Vector3 Scaled(NorvaEngine::Vector3 v, float k)
{
    return NorvaEngine::Vector3{v.x * k, v.y * k, v.z * k};
}
} // namespace HitLookSteps

// The assigned transform while it exists, otherwise the object's own; the art is looked up on the
// same one, so scale and colour change together.
NorvaEngine::Transform* HitLook::Target()
{
    return Play::Exists(look) ? look : get_transform();
}

void HitLook::OnTriggerEnter2D(NorvaEngine::Collider2D* other)
{
    // What the round counts shows: a touch outside a running round (before
    // the countdown ends, after the finish) changes nothing.
    if (!GameClock::IsClockRunning() || !Play::Exists(NorvaEngine::GetComponent<PlayerBody>(Play::Required(other))))
        return;
    Play();
}

void HitLook::Play()
{
    if (!Play::Exists(m_Art))
        m_Art = NorvaEngine::GetComponent<VectorGraphics::SVGRenderer>(Target());
    if (!Play::Exists(m_Art))
        trx::Raise(trx::CreateEngineException(("The hit look of " + trx::ToUtf8(get_gameObject()->get_name()) + " has no vector art to show").c_str()));
    // A fading element never animates itself: its own m_Playing stays false, so each hit leaves
    // another copy. A copy whose routine is running has the flag set and does not get here.
    if (fadeAway && !m_Playing)
    {
        LeaveCopy();
        return;
    }
    if (m_Playing)
    {
        if (m_Routine != nullptr)
            StopCoroutineHandle(m_Routine);
        // Puts the resting look back before the restart and keeps the recorded base. Reading the
        // base again in mid-swell would take the enlarged scale for the resting one, and the art
        // would grow with every hit.
        Show(1.0f);
    }
    else
    {
        m_BaseScale = Target()->get_localScale();
        m_BaseColor = m_Art->color;
    }
    m_Routine = StartCoroutine(Run().Get());
}

void HitLook::Show(float progress)
{
    if (!Play::Exists(m_Art))
        trx::RaiseNullReferenceException();
    const float p = HitLookSteps::Clamp01(progress);
    NorvaEngine::Color c = m_BaseColor;
    float grow;
    if (fadeAway)
    {
        // Swell and fade run together: with swell 1.2 and a base alpha of 1, half way gives scale
        // 1.1 and alpha 0.5.
        grow = p;
        c.a = m_BaseColor.a * (1.0f - p);
    }
    else
    {
        // Rises and falls back; the end is the art's own look exactly.
        grow = p >= 1.0f ? 0.0f : std::sin(HitLookSteps::kPi * p);
        // Moves each channel towards base times tint. The peak comes at half progress, where the
        // sine is 1: a base red of 0.8 with a tint of 0.5 is then 0.4.
        c.r += (m_BaseColor.r * tint.r - m_BaseColor.r) * grow;
        c.g += (m_BaseColor.g * tint.g - m_BaseColor.g) * grow;
        c.b += (m_BaseColor.b * tint.b - m_BaseColor.b) * grow;
        c.a += (m_BaseColor.a * tint.a - m_BaseColor.a) * grow;
    }
    Target()->set_localScale(HitLookSteps::Scaled(m_BaseScale, 1.0f + (swell - 1.0f) * grow));
    m_Art->color = c;
}

// Gives null when there is no art to copy; otherwise the returned copy's routine has already been
// started.
HitLook* HitLook::LeaveCopy()
{
    NorvaEngine::Transform* from = Target();
    if (!Play::Exists(m_Art))
        m_Art = NorvaEngine::GetComponent<VectorGraphics::SVGRenderer>(from);
    if (!Play::Exists(m_Art))
        return nullptr;
    auto* holder = trx::New<NorvaEngine::GameObject>();
    holder->ConstructWithName(trx::String::FromUtf8(trx::ToUtf8(from->get_gameObject()->get_name()) + " hit"));
    NorvaEngine::Transform* at = holder->get_transform();
    // Beside the element, under the same parent: it keeps its place on the
    // piece while the element goes.
    at->SetParentKeeping(from->get_parent(), false);
    // Both objects share a parent, so equal local values put the copy exactly over the element.
    // They are set after the parent because they are relative to it.
    at->set_localPosition(from->get_localPosition());
    at->set_localRotation(from->get_localRotation());
    at->set_localScale(from->get_localScale());
    auto* art = NorvaEngine::AddComponent<VectorGraphics::SVGRenderer>(holder);
    // The same layer and order keep the copy at the element's depth in the drawing.
    art->sortingLayerID = m_Art->sortingLayerID;
    art->sortingOrder = m_Art->sortingOrder;
    art->opaqueMaterial = m_Art->opaqueMaterial;
    art->transparentMaterial = m_Art->transparentMaterial;
    art->color = m_Art->color;
    art->set_vectorGraphics(m_Art->vectorGraphics);
    HitLook* copy = NorvaEngine::AddComponent<HitLook>(holder);
    // The copy bypasses Play, so what Play would record is set here. The base scale and colour
    // must be in place before Run starts, as its first Show already reads them.
    copy->fadeAway = true;
    copy->duration = duration;
    copy->swell = swell;
    copy->tint = tint;
    copy->m_Art = art;
    copy->m_BaseScale = at->get_localScale();
    copy->m_BaseColor = art->color;
    copy->m_Routine = copy->StartCoroutine(copy->Run().Get());
    return copy;
}

trx::Ref<trx::IEnumerator> HitLook::Run()
{
    m_Playing = true;
    Show(0.0f);
    // A look of no time (or none that is a number) ends at once.
    const float length = duration > 0.0f && std::isfinite(duration) ? duration : 0.0f;
    // With a duration of 0.25 and frames of 0.1 the progress is 0.4, 0.8, then 1.2, which Show
    // clamps to 1. A length of zero skips the loop, so it is never divided by.
    for (float t = 0.0f; t < length;)
    {
        co_yield nullptr;
        t += NorvaEngine::Time::get_deltaTime();
        Show(t / length);
    }
    Show(1.0f);
    // Cleared only after the final Show, so the next Play records its base from the restored look.
    m_Playing = false;
    m_Routine = nullptr;
    // Takes the whole object away, which for a copy is the holder made for it.
    if (fadeAway)
        NorvaEngine::Object::Destroy(get_gameObject());
}
} // namespace Game

TRX_DEFINE_CLASS(Game::HitLook)
