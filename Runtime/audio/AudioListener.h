#pragma once
// The ears of the scene: each frame the listener hands its position,
// velocity and orientation to the kit as listener 0, keeps its world-to-local
// matrix for spatializers, and routes the script filters on its game object
// into the group all listener-filtered sound passes.
#include "Runtime/audio/AudioList.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/object/Behaviour.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class AudioBehaviour : public Behaviour
{
    NORVA_DECLARE_ABSTRACT_OBJECT(AudioBehaviour, Behaviour)
    NORVA_DECLARE_TRANSFER(AudioBehaviour)
public:
    AudioBehaviour(MemoryLabel label, ObjectCreationMode mode);
    ~AudioBehaviour() override;
};

class AudioListener : public AudioBehaviour
{
    NORVA_DECLARE_OBJECT(AudioListener, AudioBehaviour)
    NORVA_DECLARE_TRANSFER(AudioListener)
public:
    AudioListener(MemoryLabel label, ObjectCreationMode mode);
    ~AudioListener() override;

    static void InitializeClass();

    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void ApplyFilters();
    void ReleaseFilters();
    void UpdateAttributes();

    const Vector3f& GetPosition() const { return m_LastPosition; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Matrix4x4f& GetListenerMatrix() const { return m_ListenerMatrix; }
    AudioListNode<AudioListener>& GetListNode() { return m_ListNode; }

private:
    Vector3f m_LastPosition;
    Vector3f m_Velocity;
    Matrix4x4f m_ListenerMatrix;
    AudioListNode<AudioListener> m_ListNode;
};

// The inverse delta time of the current frame (0 before the first frame).
float GetAudioInverseDeltaTime();
