/*
 * Passes a game object's position, velocity and orientation to the kit as the 3D listener, and
 * puts the object's script filters on the manager's effects channel group. Joining the manager
 * records the starting position, applies the filters and sends the first attributes; each Update
 * then sends them again. m_LastPosition links one update to the next, because velocity is the
 * distance moved since then divided by the frame time.
 */
#include "Runtime/audio/AudioListener.h"

#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/audio/AudioCommon.h"
#include "Runtime/audio/AudioCustomFilter.h"
#include "Runtime/audio/AudioManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(AudioBehaviour)
NORVA_IMPLEMENT_OBJECT(AudioListener)
NORVA_IMPLEMENT_OBJECT_FACTORY(AudioListener)

namespace
{
constexpr const char* kAudioListenerSourceFile = "Runtime/audio/AudioListener.cpp";
#define LISTENER_KIT_CHECK(call) AUDIO_KIT_CHECK(kAudioListenerSourceFile, call)

void HandleComponentAdded(AudioListener& listener, MessageData&)
{
    // The new component may be a script with a filter. ApplyFilters walks all components again,
    // which is harmless for units already in place because it removes each before adding it.
    listener.ApplyFilters();
}

Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    // A vector too short to give a direction becomes zero instead of being divided by a length
    // near zero.
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

audiokit::Vector ListenerToKit(const Vector3f& v)
{
    return audiokit::Vector{v.x, v.y, v.z};
}
}

// Returns 0 when there is no time manager or no time has passed, which makes velocities zero
// instead of infinite. A delta of 0.02 gives 50, so a move of 0.1 units counts as 5 units per
// second.
float GetAudioInverseDeltaTime()
{
    const TimeManager* time = GetTimeManager();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    return delta > 0.0f ? 1.0f / delta : 0.0f;
}

AudioBehaviour::AudioBehaviour(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

AudioBehaviour::~AudioBehaviour() = default;

template<class TransferFunction>
void AudioBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

NORVA_IMPLEMENT_TRANSFER(AudioBehaviour)

AudioListener::AudioListener(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_LastPosition(0.0f, 0.0f, 0.0f), m_Velocity(0.0f, 0.0f, 0.0f), m_ListNode(this)
{
    m_ListenerMatrix.SetIdentity();
    m_Enabled = 1;
}

AudioListener::~AudioListener() = default;

void AudioListener::InitializeClass()
{
    RegisterMessageHandler<AudioListener, &HandleComponentAdded>(Messages::kOnDidAddComponent, Messages::kOnDidAddComponent.parameterType);
}

void AudioListener::AddToManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    // Taken before UpdateAttributes runs below, so the first velocity is zero. Otherwise the
    // distance from an old position would count as one frame's movement.
    if (Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransform() : nullptr)
        m_LastPosition = transform->GetPosition();
    manager->AddListener(*this);
    ApplyFilters();
    UpdateAttributes();
}

void AudioListener::RemoveFromManager()
{
    // Only leaves the list; the filter units are released separately, by ReleaseFilters.
    m_ListNode.Unlink();
}

void AudioListener::Update()
{
    UpdateAttributes();
}

void AudioListener::FixedUpdate()
{
}

void AudioListener::UpdateAttributes()
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransform() : nullptr;
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    m_ListenerMatrix = transform->GetWorldToLocalMatrix();
    m_Velocity = (position - m_LastPosition) * GetAudioInverseDeltaTime();
    const Vector3f up = NormalizedOrZero(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    const Vector3f forward = NormalizedOrZero(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    AudioManager* manager = GetAudioManagerPtr();
    if (manager != nullptr && manager->GetFMODSystem() != nullptr)
    {
        const audiokit::Vector pos = ListenerToKit(position), vel = ListenerToKit(m_Velocity), fwd = ListenerToKit(forward), upward = ListenerToKit(up);
        // Just listener 0 is set, so the last listener to update determines what the kit uses.
        LISTENER_KIT_CHECK(manager->GetFMODSystem()->set3DListenerAttributes(0, &pos, &vel, &fwd, &upward));
    }
    // Stored after the velocity was computed, and also when there is no kit system, so the
    // velocity does not jump once one appears.
    m_LastPosition = position;
}

void AudioListener::ApplyFilters()
{
    GameObject* go = GetGameObjectPtr();
    AudioManager* manager = GetAudioManagerPtr();
    if (go == nullptr || manager == nullptr || manager->GetChannelGroup_FX_IgnoreVolume() == nullptr)
        return;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        ManagedBehaviour* behaviour = dynamic_cast<ManagedBehaviour*>(&go->GetComponentAtIndex(i));
        if (behaviour == nullptr)
            continue;
        // May create the filter and its unit; null means that this component has none to apply.
        audiokit::DSP* dsp = GetOrCreateScriptFilterDSP(*behaviour);
        if (dsp == nullptr)
            continue;
        void* data = nullptr;
        dsp->getUserData(&data);
        // The user data is the AudioCustomFilter that Init stored when it made the unit.
        if (AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(data))
        {
            // A filter that plays through a source stays with that source and is not moved to the
            // listener's group.
            if (filter->source != nullptr)
                continue;
            filter->listener = this;
        }
        // Taken out first, so that repeated calls do not insert a unit twice. Each goes in at
        // index 0, so components A and B end up as B, A, and another pass gives the same order.
        LISTENER_KIT_CHECK(dsp->remove());
        LISTENER_KIT_CHECK(GetAudioManagerPtr()->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0));
    }
}

void AudioListener::ReleaseFilters()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        ManagedBehaviour* behaviour = dynamic_cast<ManagedBehaviour*>(&go->GetComponentAtIndex(i));
        if (behaviour == nullptr)
            continue;
        // Asks for an existing filter only, so none is created just to be released. Cleanup also
        // stops a source playing through the unit; the filter object stays and can make a new unit
        // later.
        if (AudioCustomFilter* filter = behaviour->GetAudioFilter())
            filter->Cleanup();
    }
}

template<class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

NORVA_IMPLEMENT_TRANSFER(AudioListener)
