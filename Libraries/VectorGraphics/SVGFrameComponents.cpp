/*
 * Shows vector graphics from a list on the SVGRenderer of the same game object, chosen by an index
 * or by elapsed time, and restacks the renderers below a transform. Awake looks up the renderer
 * that later calls draw through, so no frame appears before it has run. In the player, Update
 * feeds Advance, which moves time, lets EndPass choose between another pass and Complete, and then
 * shows the frame for the resulting time. The sorter carries one depth and one order number
 * through a recursive walk. RegisterFrameComponents ties these types to their runtime names.
 */
#include "Libraries/VectorGraphics/SVGFrameComponents.h"

#include <cmath>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/VectorGraphics/SVGRenderer.h"
#include "Libraries/VectorGraphics/VectorGraphicsImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace VectorGraphics
{
using NorvaEngine::Mathf;
using NorvaEngine::Object;

namespace
{
bool FrameIsNull(Object* object)
{
    return Object::op_Equality(object, nullptr);
}

SVGRenderer* SiblingRenderer(NorvaEngine::Component* self)
{
    return static_cast<SVGRenderer*>(self->GetComponent(trx::GetTypeObject(trx::ClassOf<SVGRenderer>())));
}

// t - floor(t / n) * n; 0 for a NaN, so the index stays inside the frames.
int32_t WrappedIndex(float t, int32_t count)
{
    // With 4 frames, t = 5.5 wraps to 1.5 and gives index 1, while t = -1 wraps to 3, the last
    // frame.
    const float wrapped = Mathf::Repeat(t, float(count));
    // Converting a NaN or an infinity to int32_t is undefined, so this test has to precede the
    // cast.
    if (!std::isfinite(wrapped))
        return 0;
    // A tiny negative t can round up to count itself; the clamp brings that back to the last
    // frame.
    return Mathf::Clamp(int32_t(wrapped), 0, count - 1);
}
} // namespace

void SVGFrameAnimator::Awake()
{
    svgRenderer = SiblingRenderer(this);
}

void SVGFrameAnimator::UpdateFrame()
{
    // WrappedIndex needs a count of at least 1, so an empty list must leave here.
    if (frames == nullptr || frames->Length() == 0)
        return;
    SVGAsset* frame = frames->Data()[WrappedIndex(frameIndex, frames->Length())];
    if (!FrameIsNull(svgRenderer) && Object::op_Inequality(svgRenderer->get_vectorGraphics(), frame))
        svgRenderer->set_vectorGraphics(frame);
}

void SVGFrameAnimator::LateUpdate()
{
    // Compares the raw float, so a change from 1.2 to 1.4 calls UpdateFrame, which then finds the
    // same graphic and assigns nothing. A new frames array alone does not trigger a refresh.
    if (frameIndex != lastFrameIndex)
    {
        UpdateFrame();
        lastFrameIndex = frameIndex;
    }
}

// Does not redraw, raise onComplete or change forward; the last frame shown stays on the renderer.
void SVGFramePlayer::Stop()
{
    loopCount = 0;
    time = 0.0f;
    isPlaying = false;
}

void SVGFramePlayer::Restart()
{
    loopCount = 0;
    time = 0.0f;
    isPlaying = true;
}

float SVGFramePlayer::get_progress()
{
    return duration == 0.0f ? 0.0f : Mathf::Clamp01(time / duration);
}

void SVGFramePlayer::Awake()
{
    svgRenderer = SiblingRenderer(this);
}

void SVGFramePlayer::Start()
{
    // Only ever switches playback on, so an earlier Play call survives when playOnAwake is false.
    if (playOnAwake)
        isPlaying = true;
}

void SVGFramePlayer::Update()
{
    Advance(NorvaEngine::Time::get_deltaTime());
}

void SVGFramePlayer::Advance(float deltaTime)
{
    if (!isPlaying)
        return;
    float t = time;
    // The direction is read once per call. With duration 1, a ping-pong step from 0.9 to 1.1 flips
    // forward in EndPass, is clamped to 1 below, and starts back down on the next call.
    if (t >= 0.0f && forward)
    {
        t += deltaTime * speed;
        // Stored before EndPass, because Complete may rewind time to 0 and a later store would
        // undo that.
        time = t;
        if (t >= duration)
            EndPass();
    }
    else if (t <= duration && !forward)
    {
        t -= deltaTime * speed;
        time = t;
        if (t <= 0.0f)
            EndPass();
    }
    // Settles any overshoot. With duration 1, a time of 1.1 becomes 1 when clamped but 0.1 when
    // looping, so a loop keeps the excess and its pace.
    if (wrapMode == kOnce || wrapMode == kPingPong)
        time = Mathf::Clamp(time, 0.0f, duration);
    else if (wrapMode == kLoop)
        time = Mathf::Repeat(time, duration);
    ShowCurrentFrame();
}

void SVGFramePlayer::EndPass()
{
    // A negative loops repeats without end. Otherwise loops counts the extra passes: a loop with
    // loops = 2 runs three times, and a ping-pong with loops = 1 goes out and back once.
    const bool more = loops < 0 || loopCount < loops;
    if (wrapMode == kPingPong && more)
    {
        forward = !forward;
        ++loopCount;
    }
    else if (wrapMode == kLoop && more)
        ++loopCount;
    else
        Complete();
}

void SVGFramePlayer::Complete()
{
    if (resetOnComplete)
    {
        loopCount = 0;
        time = 0.0f;
    }
    else if (wrapMode == kLoop || wrapMode == kPingPong)
        loopCount = loops;
    // Cleared before the handler runs, so a handler that calls Play or Restart keeps the player
    // going. Advance still wraps or clamps time and draws after the handler returns.
    isPlaying = false;
    if (onComplete != nullptr)
        onComplete->Invoke(this);
}

void SVGFramePlayer::ShowCurrentFrame()
{
    if (frames == nullptr || frames->Length() == 0 || FrameIsNull(svgRenderer))
    {
        // Reported, not thrown: a player without frames keeps its object alive.
        NorvaEngine::Debug::LogError(trx::String::FromUtf8("SVGFramePlayer has no frames or no SVGRenderer to show them."));
        return;
    }
    const int32_t count = frames->Length();
    // Taking off a half makes rounding act as a floor, so frames share the duration evenly: 4
    // frames at progress 0.3 give 0.7, hence frame 1. At progress 1 the value 3.5 may round to 4,
    // which the clamp lowers to 3.
    const int32_t i = Mathf::Clamp(Mathf::RoundToInt(get_progress() * float(count) - 0.5f), 0, count - 1);
    if (Object::op_Inequality(svgRenderer->get_vectorGraphics(), frames->Data()[i]))
        svgRenderer->set_vectorGraphics(frames->Data()[i]);
}

void SVGSorter::LateUpdate()
{
    if (!sortEveryFrame)
        return;
    NorvaEngine::Transform* own = get_transform();
    depthCursor = own->get_position().z;
    // Each pass numbers from 0: an order kept counting would run past the
    // renderer's 16-bit range after a minute of frames.
    orderCounter = 0;
    Sort(own);
}

void SVGSorter::Sort(NorvaEngine::Transform* parent)
{
    const int32_t count = parent->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        NorvaEngine::Transform* child = parent->GetChild(i);
        auto* renderer = static_cast<SVGRenderer*>(child->GetComponent(trx::GetTypeObject(trx::ClassOf<SVGRenderer>())));
        // A renderer with overrideSorter set keeps its own depth and order, but the walk still
        // goes on into its children.
        if (!FrameIsNull(renderer) && !renderer->overrideSorter)
        {
            // Skips the recursion below as well, so nothing under a renderer without a graphic is
            // restacked.
            if (FrameIsNull(renderer->vectorGraphics))
                continue;
            NorvaEngine::Vector3 position = child->get_position();
            position.z = depthCursor;
            child->set_position(position);
            // With the default spacing of -0.01 and flat graphics, a start depth of 5 gives 5,
            // 4.99, 4.98 with orders 0, 1, 2. A graphic with depth moves the cursor by that depth
            // too.
            depthCursor += renderer->vectorGraphics->get_bounds().get_size().z + spacing;
            renderer->sortingOrder = orderCounter++;
        }
        // Comes after the child has been placed, since moving a parent carries its children along.
        Sort(child);
    }
}

void RegisterFrameComponents()
{
    using trx::RegisterClass;
    const char* image = kVectorGraphicsImageName;
    // Static storage is required here, because the arrays are used as template arguments of
    // ComponentMenu.
    static constexpr char kAnimatorMenuEntry[] = "Miscellaneous/SVG Frame Animator";
    static constexpr char kSorterMenuEntry[] = "Rendering/SVG Sorter";
    RegisterClass<SVGFrameAnimator>(image, "VectorGraphics", "SVGFrameAnimator")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &ComponentMenu<kAnimatorMenuEntry, 20>)
        .Field("frames", &SVGFrameAnimator::frames)
        .Field("frameIndex", &SVGFrameAnimator::frameIndex)
        .Field("lastFrameIndex", &SVGFrameAnimator::lastFrameIndex, trx::kFieldPrivate)
        .Field("svgRenderer", &SVGFrameAnimator::svgRenderer, trx::kFieldPrivate)
        .Field("svgImage", &SVGFrameAnimator::svgImage, trx::kFieldPrivate)
        .Method("Awake", &SVGFrameAnimator::Awake)
        .Method("Start", &SVGFrameAnimator::Start)
        .Method("LateUpdate", &SVGFrameAnimator::LateUpdate);
    RegisterClass<SVGFramePlayerEvent>(image, "VectorGraphics", "SVGFramePlayerEvent")
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &SVGFramePlayerEvent::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    RegisterClass<SVGFramePlayer>(image, "VectorGraphics", "SVGFramePlayer")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Field("frames", &SVGFramePlayer::frames)
        .Field("wrapMode", &SVGFramePlayer::wrapMode)
        .Field("playOnAwake", &SVGFramePlayer::playOnAwake)
        .Field("duration", &SVGFramePlayer::duration)
        .Field("speed", &SVGFramePlayer::speed)
        .Field("forward", &SVGFramePlayer::forward)
        .Field("loops", &SVGFramePlayer::loops)
        .Field("loopCount", &SVGFramePlayer::loopCount)
        .Field("resetOnComplete", &SVGFramePlayer::resetOnComplete)
        .Field("time", &SVGFramePlayer::time)
        .Field("onComplete", &SVGFramePlayer::onComplete, trx::kFieldPrivate)
        .Field("isPlaying", &SVGFramePlayer::isPlaying, trx::kFieldPrivate)
        .Field("svgRenderer", &SVGFramePlayer::svgRenderer, trx::kFieldPrivate)
        .Method("Awake", &SVGFramePlayer::Awake)
        .Method("Start", &SVGFramePlayer::Start)
        .Method("Update", &SVGFramePlayer::Update);
    RegisterClass<SVGSorter>(image, "VectorGraphics", "SVGSorter")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &ComponentMenu<kSorterMenuEntry, 20>)
        .Field("spacing", &SVGSorter::spacing)
        .Field("unused", &SVGSorter::unused, trx::kFieldPrivate)
        .Field("sortEveryFrame", &SVGSorter::sortEveryFrame)
        .Field("depthCursor", &SVGSorter::depthCursor, trx::kFieldPrivate)
        .Field("orderCounter", &SVGSorter::orderCounter, trx::kFieldPrivate)
        .Method("LateUpdate", &SVGSorter::LateUpdate);
}
} // namespace VectorGraphics
