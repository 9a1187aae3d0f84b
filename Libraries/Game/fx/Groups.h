/*
 * Describes a spawner and two arrangers that work on its copies through a group pointer. The
 * arrangers pair base settings with factors: a one-float setter changes the factor, so a live
 * value scales a setting without overwriting it. Places are not stored but worked out again from
 * the current settings on each update.
 */
#pragma once
// Groups of spawned objects fed values along a curve and eased into a grid
// or onto a spiral; the values come in as one-float events of the scene.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/audio/FrequencyBands.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"

namespace Game
{
// The one-float event a spawned object's own listeners hear.
class ValueEventRelay : public NorvaEngine::ManagedBehaviour
{
public:
    BandLevelEvent* onValue = nullptr;

    // Use this instead of the field, which stays null until an event is assigned or first asked
    // for.
    BandLevelEvent* get_onValue();
    void set_onValue(BandLevelEvent* value) { onValue = value; }

    TRX_DECLARE_CLASS(ValueEventRelay, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(onValue)
    TRX_METHODS(get_onValue, set_onValue)
};

// Makes copies of its templates as its own children and passes values on to them. It declares no
// Start or Update, so Spawn, Clear and Apply have to be called from outside.
class GroupSpawner : public NorvaEngine::ManagedBehaviour
{
public:
    // Components, but the whole object each belongs to is what gets copied.
    trx::Array<NorvaEngine::Component*>* prefabs = nullptr;
    // Read only by Spawn; a later change leaves the present group as it is.
    int32_t count = 10;
    bool pickRandom = false;
    // Weight of the value along the group, sampled at i / n for copy i.
    NorvaEngine::AnimationCurve* curve = nullptr;
    // Null means not spawned or cleared, while an empty array is a spawned group of none;
    // arrangers raise only on the first.
    trx::Array<ValueEventRelay*>* spawned = nullptr;
    int32_t nextIndex = 0;

    void Spawn();
    NorvaEngine::GameObject* PickTemplate();
    void Clear();
    void Apply(float x);
    // Counts a null array as zero, which makes Apply before Spawn do nothing.
    int32_t SpawnedCount() { return spawned != nullptr ? spawned->Length() : 0; }

    TRX_DECLARE_CLASS(GroupSpawner, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(prefabs, count, pickRandom, curve, spawned, nextIndex)
    TRX_METHODS(Spawn, Clear, Apply)

private:
    NorvaEngine::AnimationCurve* Curve();
};

// Eases the group's children into a grid filled row by row, or column by column when transposed.
class GridArranger : public NorvaEngine::ManagedBehaviour
{
public:
    GroupSpawner* group = nullptr;
    int32_t columns = 3;
    // The product with columns is rounded and kept at 1 or more: 3 * 1.4 gives 4 columns, and a
    // factor of 0 gives one.
    float columnsFactor = 1.0f;
    float spacing = 1.0f;
    float spacingFactor = 1.0f;
    // Multiplied by the frame time to give the easing share: 1 at 0.02 seconds covers 2% of the
    // remaining way.
    float speed = 1.0f;
    float speedFactor = 1.0f;
    bool transpose = true;
    // Works with the flag: both the flag and a level of 0.5 or more are needed, so a float event
    // can switch the layout.
    float transposeLevel = 1.0f;
    bool square = false;
    // The same kind of switch; when on, the column count is the rounded root of the group's size,
    // 3 for ten children.
    float squareLevel = 1.0f;
    NorvaEngine::Vector3 target{0.0f, 0.0f, 0.0f};

    void Update();
    // Child i's place among n with these settings.
    NorvaEngine::Vector3 PlaceOf(int32_t i, int32_t n);
    void set_columnsFactor(float value) { columnsFactor = value; }
    void set_spacingFactor(float value) { spacingFactor = value; }
    void set_speedFactor(float value) { speedFactor = value; }
    void set_transposeLevel(float value) { transposeLevel = value; }
    void set_squareLevel(float value) { squareLevel = value; }

    TRX_DECLARE_CLASS(GridArranger, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(group, columns, columnsFactor, spacing, spacingFactor, speed, speedFactor, transpose, transposeLevel, square, squareLevel, target)
    TRX_METHODS(Update, set_columnsFactor, set_spacingFactor, set_speedFactor, set_transposeLevel, set_squareLevel)
};

// Eases the children onto a spiral from the inner radius towards the outer; equal radii after
// their factors make it a circle.
class RingArranger : public NorvaEngine::ManagedBehaviour
{
public:
    GroupSpawner* group = nullptr;
    float innerRadius = 1.0f;
    float innerFactor = 1.0f;
    float outerRadius = 0.0f;
    float outerFactor = 1.0f;
    // Degrees between neighbours; 30 puts twelve children on one turn.
    float angleStep = 30.0f;
    float angleFactor = 1.0f;
    float speed = 1.0f;
    float speedFactor = 1.0f;
    NorvaEngine::Vector3 target{0.0f, 0.0f, 0.0f};

    void Update();
    NorvaEngine::Vector3 PlaceOf(int32_t i, int32_t n);
    void set_innerFactor(float value) { innerFactor = value; }
    void set_outerFactor(float value) { outerFactor = value; }
    void set_angleFactor(float value) { angleFactor = value; }
    void set_speedFactor(float value) { speedFactor = value; }

    TRX_DECLARE_CLASS(RingArranger, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(group, innerRadius, innerFactor, outerRadius, outerFactor, angleStep, angleFactor, speed, speedFactor, target)
    TRX_METHODS(Update, set_innerFactor, set_outerFactor, set_angleFactor, set_speedFactor)
};
} // namespace Game
