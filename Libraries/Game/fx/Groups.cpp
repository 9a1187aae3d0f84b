/*
 * Spawns copies of template objects, hands each a weighted share of an incoming value and moves
 * them towards computed places. The spawner fills the spawned array; Apply walks it to invoke each
 * copy's event, and the arrangers walk the same array in Update through one shared easing template
 * that asks their PlaceOf. Spawn must come before an arranger's Update, because easing raises when
 * the array is null.
 */
#include "Libraries/Game/fx/Groups.h"

#include <algorithm>
#include <cmath>

#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Platform/Trevix/Exception.h"

namespace Game
{
using NorvaEngine::Mathf;
using NorvaEngine::Vector3;
using Play::Exists;
using Play::Required;

namespace
{
// Eases every spawned child of the group one step towards its place.
template<class Arranger>
void EaseChildren(Arranger& arranger, float blend)
{
    GroupSpawner* group = Required(arranger.group);
    if (group->spawned == nullptr)
        trx::RaiseNullReferenceException();
    const int32_t n = group->spawned->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        NorvaEngine::Transform* child = Required((*group->spawned)[i])->get_transform();
        // Each step covers a share of the distance left, so the motion slows as it arrives: with a
        // blend of 0.1 a child 10 units away is next 9 away, then 8.1.
        child->set_localPosition(Vector3::Lerp(child->get_localPosition(), arranger.PlaceOf(i, n), blend));
    }
}
} // namespace

BandLevelEvent* ValueEventRelay::get_onValue()
{
    // Made on first use, so a relay without an assigned event can still be invoked.
    if (onValue == nullptr)
        onValue = trx::New<BandLevelEvent>();
    return onValue;
}

NorvaEngine::AnimationCurve* GroupSpawner::Curve()
{
    if (curve == nullptr)
    {
        // The stand-by curve has the value 1 at both ends, so the incoming value is passed on
        // unweighted.
        auto* keys = trx::Array<NorvaEngine::Keyframe>::New(2);
        (*keys)[0] = NorvaEngine::Keyframe::Make(0.0f, 1.0f);
        (*keys)[1] = NorvaEngine::Keyframe::Make(1.0f, 1.0f);
        curve = trx::New<NorvaEngine::AnimationCurve>();
        curve->Construct(keys);
    }
    return curve;
}

NorvaEngine::GameObject* GroupSpawner::PickTemplate()
{
    const int32_t n = prefabs != nullptr ? prefabs->Length() : 0;
    if (n == 0)
        return nullptr;
    int32_t index = 0;
    if (n > 1 && pickRandom)
        index = std::clamp(Mathf::RoundToInt(NorvaEngine::Random::get_value() * float(n - 1)), 0, n - 1);
    else if (n > 1)
    {
        // Goes through the templates in turn, 0, 1, 2, 0 for three of them. The clamp keeps an
        // index set from outside, or left over from a longer list, within the array.
        index = std::clamp(nextIndex, 0, n - 1);
        nextIndex = (index + 1) % n;
    }
    NorvaEngine::Component* chosen = (*prefabs)[index];
    return Exists(chosen) ? chosen->get_gameObject() : nullptr;
}

void GroupSpawner::Spawn()
{
    // A negative count gives an empty group. The old array is replaced without destroying its
    // copies, so Clear comes first when a group is to be respawned.
    spawned = trx::Array<ValueEventRelay*>::New(std::max(count, 0));
    NorvaEngine::Transform* own = get_transform();
    for (int32_t i = 0; i < spawned->Length(); ++i)
    {
        NorvaEngine::GameObject* templateObject = PickTemplate();
        if (templateObject == nullptr)
            trx::RaiseNullReferenceException();
        auto* copy = NorvaEngine::CastTo<NorvaEngine::GameObject>(
            NorvaEngine::Object::InstantiateAt(templateObject, own->get_position(), own->get_rotation()));
        copy->get_transform()->SetParent(own);
        (*spawned)[i] = NorvaEngine::GetComponent<ValueEventRelay>(copy);
    }
    // The next Spawn starts again from the first template.
    nextIndex = 0;
}

void GroupSpawner::Clear()
{
    // Copies already destroyed elsewhere are skipped, and a second Clear finds a null array and
    // does nothing.
    for (int32_t i = 0; spawned != nullptr && i < spawned->Length(); ++i)
        if (Exists((*spawned)[i]))
            NorvaEngine::Object::Destroy((*spawned)[i]->get_gameObject());
    spawned = nullptr;
}

void GroupSpawner::Apply(float x)
{
    const int32_t n = SpawnedCount();
    for (int32_t i = 0; i < n; ++i)
    {
        // The cast avoids integer division. The curve is sampled at 0 to 0.9 for ten copies, never
        // at 1.
        const float value = Curve()->Evaluate(float(i) / float(n)) * x;
        Required((*spawned)[i])->get_onValue()->Invoke(value);
    }
}

Vector3 GridArranger::PlaceOf(int32_t i, int32_t n)
{
    int32_t c = Mathf::RoundToInt(float(columns) * columnsFactor);
    if (square && squareLevel >= 0.5f)
        c = Mathf::RoundToInt(std::sqrt(float(n)));
    // At least one column, since m divides the index below.
    const int32_t m = std::max(c, 1);
    const float step = spacing * spacingFactor;
    // Half the width of the columns, used on both axes, so a full m by m grid is centred on the
    // origin. With three columns and a step of 1 the offset is 1, and child 4 (column 1, row 1)
    // lands at (0, 0).
    const float offset = step * float(m - 1) * 0.5f;
    const float column = float(i % m), row = float(i / m);
    if (transpose && transposeLevel >= 0.5f)
        return Vector3{step * row - offset, step * column - offset, target.z};
    return Vector3{step * column - offset, step * row - offset, target.z};
}

void GridArranger::Update()
{
    EaseChildren(*this, NorvaEngine::Time::get_deltaTime() * speed * speedFactor);
}

Vector3 RingArranger::PlaceOf(int32_t i, int32_t n)
{
    // Degrees to radians, as cos and sin need.
    const float step = angleStep * 0.017453292f * angleFactor;
    // Child 3 of 10, with radii 1 to 0 and a step of 30 degrees, gets radius 0.7 at 90 degrees:
    // about (0, 0.7).
    const float radius = Mathf::Lerp(innerRadius * innerFactor, outerRadius * outerFactor, float(i) / float(n));
    const float angle = step * float(i);
    return Vector3{radius * std::cos(angle), radius * std::sin(angle), target.z};
}

void RingArranger::Update()
{
    EaseChildren(*this, NorvaEngine::Time::get_deltaTime() * speed * speedFactor);
}
} // namespace Game

TRX_DEFINE_CLASS(Game::ValueEventRelay)
TRX_DEFINE_CLASS(Game::GroupSpawner)
TRX_DEFINE_CLASS(Game::GridArranger)
TRX_DEFINE_CLASS(Game::RingArranger)
