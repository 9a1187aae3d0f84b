#pragma once
// Small effects on single scene objects: a circle collider that breathes,
// a text mesh whose alpha is driven, a renderer put on the foreground
// sorting layer, objects that chase, trail or sink, the open edges of a
// mesh drawn as gizmo lines, the vector art's tint pulsing with a level
// and the intro's vector image swapped in.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/fx/Backdrop.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/NorvaEngine/Physics2D.h"
#include "Libraries/NorvaEngine/Text.h"
#include "Libraries/VectorGraphics/SVGRenderer.h"
#include "Platform/Trevix/Coroutine.h"

namespace Game
{
// Alternates its circle's radius between 98% and 102% of the radius it
// started with, half a second of game time each.
class ColliderPulse : public NorvaEngine::ManagedBehaviour
{
public:
    float baseRadius = 0.0f;
    NorvaEngine::CircleCollider2D* circle = nullptr;

    void Start();
    trx::Ref<trx::IEnumerator> Pulse();

    TRX_DECLARE_CLASS(ColliderPulse, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(baseRadius, circle)
    TRX_METHODS(Start, Pulse)
};

// Writes its alpha (which the scene may animate) into its text mesh's
// colour every frame.
class TextMeshAlpha : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::TextMesh* textMesh = nullptr;
    float alpha = 1.0f;

    void Start();
    void Update();

    TRX_DECLARE_CLASS(TextMeshAlpha, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(textMesh, alpha)
    TRX_METHODS(Start, Update)
};

// The same alpha as a property; the text mesh is looked up on each call.
class TextMeshAlphaProperty : public NorvaEngine::ManagedBehaviour
{
public:
    float alpha = 1.0f;

    float GetAlpha();
    void SetAlpha(float value);

    TRX_DECLARE_CLASS(TextMeshAlphaProperty, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(alpha)
    TRX_METHODS(GetAlpha, SetAlpha)
};

class SortingLayerSetter : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();

    TRX_DECLARE_CLASS(SortingLayerSetter, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start)
};

// Moves straight at the craft, at most 4 units a second.
class PlayerChaser : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::Transform* target = nullptr;

    void Start();
    void Update();
    // At most maxDistance from current towards target, never past it.
    static NorvaEngine::Vector3 MoveTowards(NorvaEngine::Vector3 current, NorvaEngine::Vector3 target, float maxDistance);

    TRX_DECLARE_CLASS(PlayerChaser, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(target)
    TRX_METHODS(Start, Update)
};

// Trails the craft, closing 0.8 of the gap a second, at its own depth.
class PlayerLerpFollower : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::Transform* target = nullptr;
    float fixedZ = 0.0f;

    void Start();
    void Update();

    TRX_DECLARE_CLASS(PlayerLerpFollower, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(target, fixedZ)
    TRX_METHODS(Start, Update)
};

// Sinks 0.01 units a frame, however long the frame.
class SinkingObject : public NorvaEngine::ManagedBehaviour
{
public:
    void Start() {}
    void Update();

    TRX_DECLARE_CLASS(SinkingObject, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, Update)
};

// An edge of a triangle mesh: its two vertices and the triangles on its
// two sides (both the same while one triangle alone uses it).
class MeshEdge : public trx::Object
{
public:
    trx::Array<int32_t>* vertexIndex = nullptr;
    trx::Array<int32_t>* faceIndex = nullptr;

    void Construct();

    TRX_DECLARE_CLASS(MeshEdge, trx::Object)
    TRX_FIELDS(vertexIndex, faceIndex)
};

// Draws the open (boundary) edges of its object's mesh as gizmo lines.
class MeshEdgeGizmo : public NorvaEngine::ManagedBehaviour
{
public:
    // Every distinct edge of the triangles; an edge met a third time, or
    // twice with the same winding, is listed again. Indices outside the
    // vertex range and a count that is no multiple of three are rejected
    // (null, with the error logged).
    static trx::Array<MeshEdge*>* BuildEdges(int32_t vertexCount, trx::Array<int32_t>* triangles);
    // The edges one triangle alone uses.
    static trx::Array<MeshEdge*>* BuildManifoldEdges(NorvaEngine::Mesh* mesh);
    void OnDrawGizmos();

    TRX_DECLARE_CLASS(MeshEdgeGizmo, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(OnDrawGizmos)
};

// Eases a vector-art renderer's tint towards a colour proportional to the
// level it is driven with (one of the music's shakers).
class ColorShaker : public NorvaEngine::ManagedBehaviour
{
public:
    VectorGraphics::SVGRenderer* graphic = nullptr;
    float amplitudeR = 0.0f, amplitudeG = 0.0f, amplitudeB = 0.0f, amplitudeA = 0.0f;
    bool affectAlpha = false;
    float gainA = 1.0f, gainB = 1.0f, speedA = 1.0f, speedB = 1.0f;
    bool useNoise = true;
    float noiseSwitch = 1.0f;
    NorvaEngine::Color targetColor{1.0f, 1.0f, 1.0f, 1.0f};

    void Start();
    void Drive(float level);
    void set_gainB(float value) { gainB = value; }
    void set_speedB(float value) { speedB = value; }
    void set_noiseSwitch(float value) { noiseSwitch = value; }

    TRX_DECLARE_CLASS(ColorShaker, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(graphic, amplitudeR, amplitudeG, amplitudeB, amplitudeA, affectAlpha, gainA, gainB, speedA, speedB, useNoise, noiseSwitch,
               targetColor)
    TRX_METHODS(Start, Drive, set_gainB, set_speedB, set_noiseSwitch)
};

// Puts the intro's vector image on the vector image of the object it is on.
class IntroImageSwap : public NorvaEngine::ManagedBehaviour
{
public:
    static void Apply(NorvaEngine::Component* on);

    TRX_DECLARE_CLASS(IntroImageSwap, NorvaEngine::ManagedBehaviour)
};

// The intro's two actors: each sets the intro trigger of the animator on
// its object (the second says so in the log first).
class IntroActorA : public NorvaEngine::ManagedBehaviour
{
public:
    static void Trigger(NorvaEngine::Component* on);

    TRX_DECLARE_CLASS(IntroActorA, NorvaEngine::ManagedBehaviour)
};

class IntroActorB : public NorvaEngine::ManagedBehaviour
{
public:
    static void Trigger(NorvaEngine::Component* on);

    TRX_DECLARE_CLASS(IntroActorB, NorvaEngine::ManagedBehaviour)
};

// The intro: the two actors pop a second apart, the camera's background
// fades to the dark tint with a slow double flash, and the image swap
// puts the intro's image in place.
class IntroSequence : public NorvaEngine::ManagedBehaviour
{
public:
    // The flasher the sequence made, once made.
    BackgroundFlasher* flasher = nullptr;

    void Start();
    trx::Ref<trx::IEnumerator> Play();

    TRX_DECLARE_CLASS(IntroSequence, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(flasher)
    TRX_METHODS(Start)
};
} // namespace Game
