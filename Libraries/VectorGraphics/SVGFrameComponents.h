#pragma once
// Components over the renderer: SVGFrameAnimator shows the frame a float
// index names, SVGFramePlayer plays a list of frames over time (once, in a
// loop or back and forth) and says when it is done, and SVGSorter stacks the
// vector renderers below it in depth with increasing sorting orders.
#include <cstdint>

#include "Libraries/VectorGraphics/SVGAsset.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace VectorGraphics
{
class SVGRenderer;
class SVGFramePlayer;

class SVGFrameAnimator : public NorvaEngine::ManagedBehaviour
{
public:
    trx::Array<SVGAsset*>* frames = nullptr;
    float frameIndex = 0.0f;
    float lastFrameIndex = 0.0f;
    SVGRenderer* svgRenderer = nullptr;
    // The UI image of the game object, when the UI library provides one.
    NorvaEngine::Component* svgImage = nullptr;

    virtual void UpdateFrame();
    void Awake();
    void Start() { UpdateFrame(); }
    void LateUpdate();
};

// Raised with the player when playback completes.
class SVGFramePlayerEvent : public trx::TypedDelegate<void(SVGFramePlayer*)>
{
};

class SVGFramePlayer : public NorvaEngine::ManagedBehaviour
{
public:
    enum WrapMode : int32_t
    {
        kOnce = 0,
        kLoop = 1,
        kPingPong = 2,
    };

    trx::Array<SVGAsset*>* frames = nullptr;
    int32_t wrapMode = kOnce;
    bool playOnAwake = true;
    float duration = 1.0f;
    float speed = 1.0f;
    bool forward = true;
    int32_t loops = -1;
    int32_t loopCount = 0;
    bool resetOnComplete = false;
    float time = 0.0f;
    SVGFramePlayerEvent* onComplete = nullptr;
    bool isPlaying = false;
    SVGRenderer* svgRenderer = nullptr;

    void Play() { isPlaying = true; }
    void Pause() { isPlaying = false; }
    void Stop();
    void Restart();
    bool get_isPlaying() { return isPlaying; }
    float get_progress();
    // One frame of playback by deltaTime seconds.
    void Advance(float deltaTime);

    void Awake();
    void Start();
    void Update();

private:
    void EndPass();
    void Complete();
    void ShowCurrentFrame();
};

class SVGSorter : public NorvaEngine::ManagedBehaviour
{
public:
    float spacing = -0.01f;
    int32_t unused = 0;
    bool sortEveryFrame = true;
    float depthCursor = 0.0f;
    int32_t orderCounter = 0;

    // Stacks the renderers below parent, depth first.
    void Sort(NorvaEngine::Transform* parent);
    void LateUpdate();
};

void RegisterFrameComponents();
} // namespace VectorGraphics
