#pragma once
// How a course element looks when the craft touches it in a running round:
// it takes a tint (and may swell) for a moment and comes back (a hazard, or
// a target whose zone is passed), or, for an element that the touch takes off
// the course (an item or a coin), a copy of its art is left behind that
// swells and fades out. Nothing runs until a touch: the look is a
// coroutine of a few frames, the art's meshes are shared and only its tint
// changes while it plays.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Coroutine.h"

namespace NorvaEngine
{
class Collider2D;
}

namespace VectorGraphics
{
class SVGRenderer;
}

namespace Game
{
class HitLook : public NorvaEngine::ManagedBehaviour
{
public:
    // The object whose art plays the look: null for the look's own object
    // (a target's zone names the target).
    NorvaEngine::Transform* look = nullptr;
    // True for an element the touch removes: its art's copy fades out.
    bool fadeAway = false;
    float duration = 0.3f;
    // The art's size at the height of the look, as a factor of its own.
    // An element whose colliders are on its own object keeps 1: a swell
    // would grow them too.
    float swell = 1.35f;
    // Multiplies the art's colour, alpha too, at the height of the look.
    NorvaEngine::Color tint{1.0f, 1.0f, 1.0f, 1.0f};

    void OnTriggerEnter2D(NorvaEngine::Collider2D* other);
    // Plays the look now (a look already playing starts again from the
    // art's own size and colour).
    void Play();
    // Sets the art as it looks at progress (0 to 1) of the look: a swell
    // and tint that rise and fall back, or for a fading copy a swell that
    // grows while its alpha falls to nothing.
    void Show(float progress);
    // The copy of the art a removed element leaves behind, playing its
    // fade; null when the element shows no art.
    HitLook* LeaveCopy();
    trx::Ref<trx::IEnumerator> Run();
    bool IsPlaying() const { return m_Playing; }

    TRX_DECLARE_CLASS(HitLook, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(look, fadeAway, duration, swell, tint)
    TRX_PRIVATE_FIELDS(m_Art, m_Routine)
    TRX_METHODS(OnTriggerEnter2D, Play, Show, Run)

private:
    NorvaEngine::Transform* Target();

    VectorGraphics::SVGRenderer* m_Art = nullptr;
    NorvaEngine::Vector3 m_BaseScale{1.0f, 1.0f, 1.0f};
    NorvaEngine::Color m_BaseColor{1.0f, 1.0f, 1.0f, 1.0f};
    NorvaEngine::Coroutine* m_Routine = nullptr;
    bool m_Playing = false;
};
} // namespace Game
