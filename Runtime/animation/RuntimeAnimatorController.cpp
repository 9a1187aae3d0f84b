/*
 * Links a controller in two directions: to the users it notifies and to the clips it is itself a
 * user of. A clip change comes in through OnClipChanged and goes out to the components among
 * m_Users. The clip links show the list as it was at the last RelinkClipUsers call, so a changed
 * list needs another call.
 */
#include "Runtime/animation/RuntimeAnimatorController.h"

#include <algorithm>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageIdentifiers.h"

NORVA_IMPLEMENT_OBJECT(RuntimeAnimatorController)

RuntimeAnimatorController::RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}

RuntimeAnimatorController::~RuntimeAnimatorController() = default;

void RuntimeAnimatorController::CleanupBeforeDestroy()
{
    // Users are told while m_Users is still filled; after the clear below nobody would hear it.
    // UnlinkClips then takes this controller's ID out of the clips that are still loaded.
    NotifyUsers(Messages::kOnDidModifyAnimatorController);
    UnlinkClips();
    m_Users.clear();
    Super::CleanupBeforeDestroy();
}

void RuntimeAnimatorController::UnlinkClips()
{
    // Only a clip that is still loaded holds this controller among its
    // users; loading one here would also take the persistent manager's locks
    // while a batch delete holds the creation lock (the loading thread takes
    // them the other way round).
    for (InstanceID id : m_ClipLinks)
        if (Object* object = FindLiveObject(id))
            if (object->IsDerivedFrom(TypeOf<Motion>()))
                static_cast<Motion*>(object)->RemoveUser(*this);
    m_ClipLinks.clear();
}

void RuntimeAnimatorController::RelinkClipUsers()
{
    const dynamic_array<PPtr<AnimationClip>> clips = CopyAnimationClips();
    // Old links go before new ones are made, so a clip that left the list stops counting this
    // controller as a user.
    UnlinkClips();
    m_ClipLinks.reserve(clips.size());
    for (const PPtr<AnimationClip>& reference : clips)
    {
        AnimationClip* clip = reference;
        if (clip == nullptr)
            continue;
        clip->AddUser(*this);
        // The list may name a clip twice: A, B, A ends as the links A, B.
        if (std::find(m_ClipLinks.begin(), m_ClipLinks.end(), clip->GetInstanceID()) == m_ClipLinks.end())
            m_ClipLinks.push_back(clip->GetInstanceID());
    }
}

void RuntimeAnimatorController::AddUser(Object& user)
{
    const InstanceID id = user.GetInstanceID();
    if (std::find(m_Users.begin(), m_Users.end(), id) == m_Users.end())
        m_Users.push_back(id);
}

void RuntimeAnimatorController::RemoveUser(Object& user)
{
    m_Users.erase(std::remove(m_Users.begin(), m_Users.end(), user.GetInstanceID()), m_Users.end());
}

void RuntimeAnimatorController::NotifyUsers(const MessageRecord& message)
{
    // Because a copy is walked, a user removed by another user's handler during this round still
    // hears the message if its ID resolves.
    const std::vector<InstanceID> users = m_Users;
    for (auto it = users.rbegin(); it != users.rend(); ++it)
    {
        Object* user = FindObjectByInstanceID(*it);
        if (user == nullptr)
        {
            m_Users.erase(std::remove(m_Users.begin(), m_Users.end(), *it), m_Users.end());
            continue;
        }
        if (user->IsDerivedFrom(TypeOf<Norva::Component>()))
        {
            MessageData data;
            static_cast<Norva::Component*>(user)->DispatchMessage(message, data);
        }
    }
}

void RuntimeAnimatorController::OnClipChanged()
{
    NotifyUsers(Messages::kOnDidModifyAnimatorController);
}
