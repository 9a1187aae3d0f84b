#pragma once
// RuntimeAnimatorController: the abstract base of controller assets. It keeps
// the Animators that use it and is itself a user of every clip it plays, so a
// clip that changes or goes away reaches those Animators through it.
#include <vector>

#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/object/NamedObject.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/EngineString.h"

class AnimationClip;
class ManagedBehaviour;
struct AnimationSetBindings;
struct MessageRecord;
struct StateMachineBehaviourVectorDescription;
namespace vantim
{
struct ControllerConstant;
}

class RuntimeAnimatorController : public NamedObject
{
    NORVA_DECLARE_ABSTRACT_OBJECT(RuntimeAnimatorController, NamedObject)

public:
    RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode);
    ~RuntimeAnimatorController() override;
    void CleanupBeforeDestroy() override;

    // --- controller operations, in slot order ---
    // Null while the controller holds no usable constant.
    virtual const vantim::ControllerConstant* GetControllerConstant(int flag) = 0;
    virtual const AnimationSetBindings* GetAnimationSetBindings() const = 0;
    virtual const dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() = 0;
    // The name behind a hash of the constant; empty when the table lacks it.
    virtual EngineString StringFromID(uint32_t hash) const = 0;
    virtual const dynamic_array<PPtr<ManagedBehaviour>>& GetStateMachineBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const = 0;
    virtual bool GetMultiThreadedStateMachine() const = 0;
    virtual int ControllerQuery() const { return 0; }
    // Makes the controller a user of each clip of its list that still lives.
    virtual void RelinkClipUsers();
    virtual dynamic_array<PPtr<AnimationClip>> CopyAnimationClips() = 0;

    // The user (an Animator) hears "OnDidModifyAnimatorController" from now on.
    void AddUser(Object& user);
    void RemoveUser(Object& user);
    size_t GetUserCount() const { return m_Users.size(); }
    // From the last user to the first; users may leave while they hear it.
    void NotifyUsers(const MessageRecord& message);

    // One of the controller's clips changed or goes away.
    void OnClipChanged();

private:
    void UnlinkClips();

    std::vector<InstanceID> m_Users;
    // The clips this controller is a user of.
    std::vector<InstanceID> m_ClipLinks;
};
