/*
 * Drives legacy clip playback: components with something to play link themselves into one of two
 * process-wide lists, and a player-loop callback walks the list that fits the current step. States
 * are built lazily from the clip list. Play and queue calls change weights, flags and queue
 * entries; UpdateAnimation then syncs layers, advances time, starts due queue entries and samples,
 * in that order. Discarded queue clones are marked and deleted later in UpdateAnimation, and queue
 * entries point at states that m_States owns. RegisterLegacyAnimationUpdate must run before
 * components can link.
 */
#include "Runtime/animation/legacy/Animation.h"

#include <algorithm>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/legacy/AnimationStateNetworkProvider.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/meshes/renderers/Renderer.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(Animation)
NORVA_IMPLEMENT_OBJECT_FACTORY(Animation)

namespace
{
constexpr int kFixedStepSlot = 37;
constexpr int kUpdateSlot = 55;
// Bits of m_DirtyFlags. A state gathers its own in pendingDirty, which UpdateAnimation merges and
// clears.
constexpr int kDirtyBindings = 1;
constexpr int kDirtySort = 2;
// Fade lengths up to this value switch weights at once instead of going through SetupFade.
constexpr float kNoFade = 0.001f;
// A state at or below this weight does not ask for a sample, and SyncLayer gives up when a layer's
// summed weight is no higher.
constexpr float kMinimumWeight = 0.0001f;

// Circular lists with a head node each: the frame list and the fixed-step list.
struct AnimationUpdateLists
{
    Animation::UpdateNode frame;
    Animation::UpdateNode fixedStep;
};
// Null before registration and again after cleanup, so AddToManager and the update routine test it
// first.
AnimationUpdateLists* s_UpdateLists = nullptr;
AnimationStateNetworkProvider* s_NetworkProvider = nullptr;

void ResetHead(Animation::UpdateNode& head)
{
    head.previous = &head;
    head.next = &head;
}

// A null next pointer marks an unlinked node, so a second call changes nothing. Callers rely on
// this and unlink without checking.
void Unlink(Animation::UpdateNode& node)
{
    if (node.next != nullptr)
    {
        node.previous->next = node.next;
        node.next->previous = node.previous;
    }
    node.previous = nullptr;
    node.next = nullptr;
}

// The node must be unlinked beforehand: its old neighbours are not patched here and would still
// point at it.
void AppendTail(Animation::UpdateNode& head, Animation::UpdateNode& node)
{
    node.next = &head;
    node.previous = head.previous;
    head.previous->next = &node;
    head.previous = &node;
}

double CurrentTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

const char* kNotAttached =
    "The animation state %s could not be played because it is not attached to the animation component!\nYou have to provide an animation state "
    "that is attached to the same animation component.";
} // namespace

// Both player-loop slots run this routine. The time manager's current mode picks the list, so a
// component advances in the loop that matches the list it joined.
void UpdateLegacyAnimations()
{
    if (!IsPlayingThisFrame() || s_UpdateLists == nullptr)
        return;
    const TimeManager* manager = GetTimeManager();
    const double time = manager != nullptr ? manager->GetCurTime() : 0.0;
    Animation::UpdateNode& list = manager != nullptr && manager->IsUsingFixedTimeStep() ? s_UpdateLists->fixedStep : s_UpdateLists->frame;
    // An empty head points at itself. Splicing it would put the head into the walk as if it were a
    // component, and its owner is null.
    if (list.next == &list)
        return;
    // Walk a detached copy: each node goes back before its owner updates, so
    // an update may unlink any component without disturbing the walk.
    Animation::UpdateNode local;
    local.next = list.next;
    local.previous = list.previous;
    local.next->previous = &local;
    local.previous->next = &local;
    // Must follow the splice, which reads both ends of the list. Components that link during the
    // walk land in the emptied list and are not visited this time, so the walk ends even if
    // updates add more.
    ResetHead(list);
    while (local.next != &local)
    {
        Animation::UpdateNode* node = local.next;
        Unlink(*node);
        AppendTail(list, *node);
        node->owner->UpdateAnimation(time);
    }
}

void RegisterLegacyAnimationUpdate()
{
    AnimationClip::SetClipChangedCallback(&AnimationState::OnClipChanged);
    // Registering again keeps the existing heads, and with them the components already linked.
    if (s_UpdateLists == nullptr)
    {
        s_UpdateLists = NORVA_NEW(AnimationUpdateLists, kMemAnimation)();
        ResetHead(s_UpdateLists->frame);
        ResetHead(s_UpdateLists->fixedStep);
    }
    SetPlayerLoopSlot(kFixedStepSlot, &UpdateLegacyAnimations);
    SetPlayerLoopSlot(kUpdateSlot, &UpdateLegacyAnimations);
    if (s_NetworkProvider == nullptr)
    {
        s_NetworkProvider = NORVA_NEW(AnimationStateNetworkProvider, kMemAnimation)();
        SetIAnimationStateNetworkProvider(s_NetworkProvider);
    }
    // The second name of each pair is the one Transfer uses for the field.
    RegisterFieldRename("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterFieldRename("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void CleanupLegacyAnimationUpdate()
{
    AnimationClip::SetClipChangedCallback(nullptr);
    if (s_UpdateLists != nullptr)
    {
        // Components still linked keep no pointer into freed heads.
        for (Animation::UpdateNode* head : {&s_UpdateLists->frame, &s_UpdateLists->fixedStep})
            while (head->next != head)
                Unlink(*head->next);
        NORVA_DELETE(s_UpdateLists, kMemAnimation);
        s_UpdateLists = nullptr;
    }
    // The provider is withdrawn before it is deleted, so the interface does not hand out a freed
    // object.
    SetIAnimationStateNetworkProvider(nullptr);
    NORVA_DELETE(s_NetworkProvider, kMemAnimation);
    s_NetworkProvider = nullptr;
    UnregisterFieldRenames("Animation");
}

void Animation::InitializeClass()
{
    RegisterLegacyAnimationUpdate();
}

void Animation::CleanupClass()
{
    CleanupLegacyAnimationUpdate();
}

Animation::Animation(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode), m_BoundCurves(label)
{
    m_UpdateNode.owner = this;
}

// Renderers hold this object's address as callback data, so they must be released while the
// component still exists.
Animation::~Animation()
{
    Unlink(m_UpdateNode);
    ReleaseRenderers();
    ClearStates();
    m_BoundCurves.clear();
}

// The queue and the active blend array hold plain pointers to the states deleted here, so the
// queue is emptied and the active count reset with them.
void Animation::ClearStates()
{
    for (AnimationState* state : m_States)
        delete state;
    m_States.clear();
    m_Queue.clear();
    m_ActiveBlendStateCount = 0;
}

void Animation::CleanupBeforeDestroy()
{
    Unlink(m_UpdateNode);
    Super::CleanupBeforeDestroy();
}

// Drops the old renderer callbacks before collecting again, since the culling type may have
// changed. Without states nothing is collected yet; BuildStates does that later.
void Animation::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    ReleaseRenderers();
    if (m_CullingType == kAnimateWhenVisible && !m_States.empty())
        RefreshRendererVisibility();
    GameObject* gameObject = GetGameObjectPtr();
    if ((mode & (1 | 4 | 8)) != 0 && m_PlayAutomatically && gameObject != nullptr && gameObject->IsActiveInHierarchy() && IsPlaying())
        PlayDefaultAnimation(kStopAllLayers);
}

void Animation::Deactivate(int mode)
{
    StopAll();
    if (!m_BoundCurves.empty())
    {
        // The states themselves survive deactivation. The flag makes up for the dropped bindings,
        // which would otherwise look up to date.
        m_BoundCurves.clear();
        m_DirtyFlags |= kDirtyBindings;
    }
    Super::Deactivate(mode);
    // Leaving the list is not part of deactivation: an update without
    // enabled states or queue does nothing.
}

// Unlinks first, so repeated calls cannot link the node twice and a changed m_AnimatePhysics moves
// it to the other list. If a condition fails, the component simply stays unlinked.
void Animation::AddToManager()
{
    Unlink(m_UpdateNode);
    GameObject* gameObject = GetGameObjectPtr();
    if (s_UpdateLists == nullptr || !GetEnabled() || (m_CullingType != kAnimateAlways && !m_Visible) || gameObject == nullptr ||
        !gameObject->IsActiveInHierarchy() || m_States.empty())
        return;
    AppendTail(m_AnimatePhysics ? s_UpdateLists->fixedStep : s_UpdateLists->frame, m_UpdateNode);
}

void Animation::RemoveFromManager()
{
    Unlink(m_UpdateNode);
}

// Does nothing once a state exists, so accessors can call it freely. If every clip is null or not
// legacy, the list stays empty and the next call tries again, warnings included.
void Animation::BuildStates()
{
    if (!m_States.empty() || m_Animations.empty())
        return;
    m_States.reserve(m_Animations.size());
    const double time = CurrentTime();
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference;
        if (clip == nullptr)
            continue;
        if (!clip->IsLegacy())
        {
            GameObject* gameObject = GetGameObjectPtr();
            WarningStringObject(Format("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.", clip->GetName(),
                                       gameObject != nullptr ? gameObject->GetName() : ""),
                                clip->GetInstanceID());
            continue;
        }
        AnimationState* state = new AnimationState();
        m_States.push_back(state);
        // The clip's own wrap mode wins; 0 means unset and falls back to the component's.
        state->Init(EngineString(clip->GetName()), clip, clip->m_WrapMode != 0 ? clip->m_WrapMode : m_WrapMode, false, time);
    }
    // Visibility has to be known before AddToManager below, which refuses a culled component that
    // is not visible.
    if (m_CullingType == kAnimateWhenVisible)
        RefreshRendererVisibility();
    m_DirtyFlags |= kDirtyBindings;
    AddToManager();
}

AnimationState* Animation::GetStateForClip(AnimationClip* clip)
{
    BuildStates();
    for (AnimationState* state : m_States)
        if (state->clip == clip)
            return state;
    return nullptr;
}

// Returns false when there is no default clip or no state was built for it, and true once the
// request was passed on.
bool Animation::PlayDefaultAnimation(int32_t mode)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    AnimationState* state = GetStateForClip(clip);
    if (state == nullptr)
    {
        NORVA_LOG_WITH_MODE("Default clip could not be found in attached animations list.", kLogModeLog, GetInstanceID());
        return false;
    }
    PlayStateWithMode(*state, mode);
    return true;
}

// Queueing is handled here because PlayState looks just at the kStopAllLayers bit and would treat
// kQueueAfterOthers (1) as a same-layer play.
void Animation::PlayStateWithMode(AnimationState& state, int32_t mode)
{
    if (mode == kQueueAfterOthers)
        QueueState(state, false, kStopSameLayer, 0.0f);
    else
        PlayState(state, mode, true, 0.0f);
}

// Raises the target and stops or fades out the other states, on the target's layer or, with
// kStopAllLayers, on all of them. A fade of 0.3 sends the target towards weight 1 and the others
// towards 0 over that length; a fade of 0 sets those weights at once.
void Animation::PlayState(AnimationState& target, int32_t mode, bool clearQueue, float fadeLength)
{
    const bool allLayers = (mode & kStopAllLayers) != 0;
    bool found = false;
    for (AnimationState* s : m_States)
    {
        if (!allLayers && s->layer != target.layer)
            continue;
        if (s == &target)
        {
            found = true;
            // A state that was idle takes the current time as its reference; one already running
            // keeps its own.
            if (!target.IsEnabled())
                target.lastGlobalTime = CurrentTime();
            target.SetFlag(AnimationState::kEnabled, true);
            if (fadeLength <= kNoFade)
            {
                target.weight = 1.0f;
                // Clears any fade in progress, so an earlier fade-out cannot pull the weight down
                // again or stop the state.
                target.flags = uint16_t(target.flags & ~(AnimationState::kFading | AnimationState::kStopWhenFaded | AnimationState::kAutoFadeOutStarted));
            }
            else
                target.SetupFade(false, 1.0f, fadeLength);
            target.fadeLength = fadeLength;
        }
        else if (fadeLength <= kNoFade)
        {
            s->Stop();
            s->weight = 0.0f;
        }
        else
            s->SetupFade(true, 0.0f, fadeLength);
    }
    // UpdateQueue passes false because it is walking m_Queue itself, and later entries must
    // survive the start of an earlier one.
    if (clearQueue)
    {
        for (size_t i = 0; i < m_Queue.size();)
        {
            AnimationState* clone = m_Queue[i].state;
            if (allLayers || clone->layer == target.layer)
            {
                clone->Stop();
                // The clone leaves the queue now but stays in m_States until UpdateAnimation
                // deletes it, so loops running over the states are not disturbed.
                clone->SetFlag(AnimationState::kAutoCleanup, true);
                clone->SetFlag(AnimationState::kMarkedForDestruction, true);
                m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(i));
            }
            else
                ++i;
        }
    }
    if (!found)
        ErrorStringObject(Format(kNotAttached, target.name.c_str()), GetInstanceID());
}

// Works on a clone, so the source state can go on playing while its copy waits or starts. Returns
// null if the source is not one of this component's states; otherwise the clone, which the
// component owns.
AnimationState* Animation::QueueState(AnimationState& state, bool playNow, int32_t playMode, float fadeLength)
{
    AnimationState* clone = CloneState(&state);
    if (clone == nullptr)
    {
        ErrorStringObject(Format(kNotAttached, state.name.c_str()), GetInstanceID());
        return nullptr;
    }
    clone->SetFlag(AnimationState::kAutoCleanup, true);
    if (playNow)
        PlayState(*clone, playMode, true, fadeLength);
    else
        m_Queue.push_back({playMode, 0, fadeLength, clone});
    return clone;
}

// The find compares addresses, so a pointer from another component is rejected without being read.
AnimationState* Animation::CloneState(AnimationState* state)
{
    BuildStates();
    if (state == nullptr || std::find(m_States.begin(), m_States.end(), state) == m_States.end())
        return nullptr;
    AnimationState* clone = new AnimationState();
    clone->Init(state->name + " - Queued Clone", state->clip, state->wrapMode, true, CurrentTime());
    clone->parentName = state->name;
    clone->layer = state->layer;
    // The curves are borrowed from the source state, which is why DeleteState must clear such
    // pointers when the owner goes.
    clone->ShareCurves(state->curves);
    // With shared curves no rebinding is needed, so flags left by Init are dropped and just a sort
    // is requested.
    clone->pendingDirty = 0;
    m_States.push_back(clone);
    m_DirtyFlags |= kDirtySort;
    return clone;
}

void Animation::StopAll()
{
    for (AnimationState* state : m_States)
        state->Stop();
    for (QueuedAnimation& entry : m_Queue)
    {
        entry.state->SetFlag(AnimationState::kAutoCleanup, true);
        entry.state->SetFlag(AnimationState::kMarkedForDestruction, true);
    }
    m_Queue.clear();
}

// Later states move down one place, so a caller looping by index must not advance after this call.
void Animation::DeleteState(size_t index)
{
    AnimationState* state = m_States[index];
    m_States.erase(m_States.begin() + std::ptrdiff_t(index));
    // A clone may still read the curve array of the state it came from:
    // the next sample binds every state afresh.
    for (AnimationState* other : m_States)
        if (other->curves == state->curves && state->curves != nullptr && !other->HasFlag(AnimationState::kOwnsCurves))
            other->curves = nullptr;
    if (state->HasFlag(AnimationState::kOwnsCurves))
        m_DirtyFlags |= kDirtyBindings;
    delete state;
    m_DirtyFlags |= kDirtySort;
    // The active blend array may still hold the deleted pointer; a count of zero keeps it from
    // being read.
    m_ActiveBlendStateCount = 0;
}

// Layers are synced first so that this step already uses the common speed. Deleting marked states
// here, between time steps, keeps pointers valid during the play calls.
void Animation::UpdateAnimation(double time)
{
    for (int32_t layer : m_SyncedLayers)
        SyncLayer(layer);
    // Copied up front because the member cannot be read once an event has destroyed the component.
    const InstanceID self = GetInstanceID();
    std::vector<AnimationState*> stopped;
    bool needsSample = false;
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* s = m_States[i];
        if (s->IsEnabled())
        {
            const bool stoppedNow = s->UpdateTime(time, *this);
            // An event receiver may have destroyed this component.
            if (!IsObjectStillRegistered(self, this))
                return;
            // An event receiver may also have changed the state list. The slot is then looked at
            // again without advancing, as it may hold a different state.
            if (i >= m_States.size() || m_States[i] != s)
                continue;
            if (stoppedNow && !s->HasFlag(AnimationState::kMarkedForDestruction))
                stopped.push_back(s);
        }
        if (s->clip != nullptr && s->IsEnabled() && s->weight > kMinimumWeight)
            needsSample = true;
        m_DirtyFlags |= s->pendingDirty;
        s->pendingDirty = 0;
        if (s->HasFlag(AnimationState::kMarkedForDestruction))
        {
            // Removed before deletion, since the loops below dereference every pointer in this
            // list.
            stopped.erase(std::remove(stopped.begin(), stopped.end(), s), stopped.end());
            DeleteState(i);
        }
        else
            ++i;
    }
    // Runs after all times have advanced, so the remaining lengths are those of this step.
    UpdateQueue(needsSample);
    // States that ended in this step are switched on again for one last sample at their stop time,
    // so the final pose is written even if the step jumped past the end.
    for (AnimationState* s : stopped)
    {
        s->savedWeight = s->weight;
        std::swap(s->wrappedTime, s->stopSampleTime);
        // Just above kMinimumWeight (0.0001), so the state passes that threshold yet hardly
        // affects states playing at normal weight.
        s->weight = 0.0001001f;
        s->SetFlag(AnimationState::kEnabled, true);
        needsSample = true;
    }
    if (needsSample)
        Sample();
    // Undoes the temporary weight and time, the second swap reversing the first, and leaves the
    // state disabled.
    for (AnimationState* s : stopped)
    {
        s->weight = s->savedWeight;
        std::swap(s->wrappedTime, s->stopSampleTime);
        s->SetFlag(AnimationState::kEnabled, false);
    }
}

// Starts each queued clone once what it waits for has no more time left than the clone's fade
// length. A negative remaining time means the value must be computed again.
void Animation::UpdateQueue(bool& needsSample)
{
    float allRemaining = -1.0f;
    float layerRemaining = -1.0f;
    int32_t lastLayer = -1;
    auto compute = [this, &allRemaining, &layerRemaining](int32_t layer) {
        allRemaining = 0.0f;
        layerRemaining = 0.0f;
        for (AnimationState* s : m_States)
        {
            if (!s->IsEnabled())
                continue;
            // Other wrap modes have no end, so an entry behind such a state waits until that state
            // is stopped.
            const float remaining = s->wrapMode == kWrapDefault || s->wrapMode == kWrapOnce ? float(s->clipStop - s->time) : std::numeric_limits<float>::infinity();
            allRemaining = std::max(allRemaining, remaining);
            if (s->layer == layer)
                layerRemaining = std::max(layerRemaining, remaining);
        }
    };
    for (size_t i = 0; i < m_Queue.size();)
    {
        // Copied because the entry is erased before its values are used.
        QueuedAnimation entry = m_Queue[i];
        const int32_t layer = entry.state->layer;
        float deciding;
        if (entry.playMode == kStopAllLayers)
        {
            if (allRemaining < 0.0f)
            {
                compute(layer);
                lastLayer = layer;
            }
            deciding = allRemaining;
        }
        else
        {
            if (layer != lastLayer || layerRemaining < 0.0f)
            {
                compute(layer);
                lastLayer = layer;
            }
            deciding = layerRemaining;
        }
        // With a clip stop of 2.0, a time of 1.75 and a fade of 0.5, 0.25 remains and the entry
        // starts. With nothing enabled the remaining time is 0, so even an entry without a fade
        // starts at once.
        if (entry.fadeLength >= deciding)
        {
            m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(i));
            PlayState(*entry.state, entry.playMode, false, entry.fadeLength);
            needsSample = true;
            // The state just started changes what is left to wait for, so the next entry is
            // measured against it too.
            allRemaining = -1.0f;
            layerRemaining = -1.0f;
        }
        else
            ++i;
    }
}

// Gives a layer's enabled states one shared normalized time and speed, averaged by weight. With
// equal weights, speed 1, clip stops 1 and 2 and both times at 0.5, the normalized times 0.5 and
// 0.25 average to 0.375, giving times 0.375 and 0.75 and speeds 0.75 and 1.5.
void Animation::SyncLayer(int32_t layer)
{
    double sumW = 0.0, sumSpeed = 0.0, sumTime = 0.0;
    for (AnimationState* s : m_States)
    {
        // A zero clip stop is left out because it is the divisor below.
        if (!s->IsEnabled() || s->layer != layer || s->clipStop == 0.0f)
            continue;
        const double w = std::max(s->weight, 0.0f);
        sumW += w;
        sumSpeed += w * s->speed / s->clipStop;
        sumTime += w * s->time / s->clipStop;
    }
    if (sumW <= kMinimumWeight)
        return;
    for (AnimationState* s : m_States)
    {
        if (!s->IsEnabled() || s->layer != layer)
            continue;
        s->effectiveSpeed = float(sumSpeed / sumW * s->clipStop);
        s->SetTime(sumTime / sumW * s->clipStop);
    }
}

void Animation::RefreshRendererVisibility()
{
    ReleaseRenderers();
    if (Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransform() : nullptr)
        CollectRenderers(*transform);
    RecomputeVisibility();
}

// Recurses through the whole hierarchy below the transform. Each callback added here is removed by
// ReleaseRenderers with the same function and user data.
void Animation::CollectRenderers(Transform& transform)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject != nullptr)
    {
        if (Renderer* renderer = gameObject->QueryComponent<Renderer>())
        {
            m_CullingRenderers.push_back(renderer);
            renderer->AddEvent(&Animation::OnRendererEvent, this);
        }
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectRenderers(transform.GetChild(i));
}

void Animation::ReleaseRenderers()
{
    for (Renderer* renderer : m_CullingRenderers)
        renderer->RemoveEvent(&Animation::OnRendererEvent, this);
    m_CullingRenderers.clear();
}

// Without any renderers the result is false, so a component that animates when visible stays out
// of the update lists.
void Animation::RecomputeVisibility()
{
    bool visible = false;
    for (Renderer* renderer : m_CullingRenderers)
        visible = visible || renderer->IsVisibleInScene();
    SetVisible(visible);
}

// One renderer becoming visible settles the answer, but one becoming hidden does not, as others
// may still be visible; hence the rescan.
void Animation::OnRendererEvent(void* userData, Object* renderer, int kind)
{
    Animation* self = static_cast<Animation*>(userData);
    if (kind == kObjectEventRendererChanged0)
        self->SetVisible(true);
    else if (kind == kObjectEventRendererChanged1)
        self->RecomputeVisibility();
    else if (kind == kObjectEventDestroy)
    {
        std::vector<Renderer*>& list = self->m_CullingRenderers;
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (list[i] == renderer)
            {
                // The order of renderers does not matter, so the last one fills the gap. The dying
                // renderer must be gone before the rescan queries the list.
                list[i] = list.back();
                list.pop_back();
                break;
            }
        }
        self->RecomputeVisibility();
    }
}

// A component that gets linked by this call is updated at once, so it does not appear with the
// pose it had when culled. One that was already linked waits for its regular turn.
void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsPlaying())
        return;
    const bool wasLinked = m_UpdateNode.IsLinked();
    AddToManager();
    if (!wasLinked && m_UpdateNode.IsLinked())
        UpdateAnimation(CurrentTime());
}

// Queued clones count too, since they live in the same list.
int32_t Animation::GetStateCount()
{
    BuildStates();
    return int32_t(m_States.size());
}

// The sign is tested before the cast, which would turn a negative index into a huge one.
AnimationState* Animation::GetStateAtIndex(int32_t index)
{
    BuildStates();
    return index >= 0 && size_t(index) < m_States.size() ? m_States[size_t(index)] : nullptr;
}

// The event is dropped if no firer is installed.
void Animation::FireEvent(AnimationEvent& event, AnimationState& state)
{
    if (AnimationEventFirer firer = GetAnimationEventFirer())
        firer(event, *this, &state, nullptr, nullptr);
}

template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation");
    transfer.Transfer(m_Animations, "m_Animations");
    // A remap pass visits just the base class and the two clip reference fields; the plain
    // settings below hold no references.
    if constexpr (!TransferFunction::kIsRemap)
    {
        transfer.Transfer(m_WrapMode, "m_WrapMode");
        bool onlyIfVisible = false;
        if constexpr (TransferFunction::kIsConverting)
        {
            // Version 2 stored a flag where version 3 stores the culling type.
            if (transfer.IsVersionSmallerOrEqual(2))
            {
                transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
                m_CullingType = onlyIfVisible ? kAnimateWhenVisible : kAnimateAlways;
            }
        }
        transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
        transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
        // Two single-byte flags precede this point, so the stream is realigned before the 32-bit
        // culling type.
        transfer.Align();
        transfer.Transfer(m_CullingType, "m_CullingType");
        // Stored values 2 and 3 are older names for culling while invisible.
        if constexpr (TransferFunction::kIsReading)
        {
            if (m_CullingType == 2 || m_CullingType == 3)
                m_CullingType = kAnimateWhenVisible;
        }
    }
}

NORVA_IMPLEMENT_TRANSFER(Animation)
