/*
 * Keeps the instance IDs of the objects that use a clip and passes messages on to them. Since IDs
 * are stored instead of pointers, NotifyUsers looks each user up again at delivery and drops the
 * ones that no longer resolve. A controller gets OnClipChanged in place of the message, while a
 * component has the message dispatched to it.
 */
#include "Runtime/animation/Motion.h"

#include <algorithm>

#include "Runtime/animation/RuntimeAnimatorController.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageIdentifiers.h"

NORVA_IMPLEMENT_OBJECT(Motion)

Motion::Motion(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}

Motion::~Motion() = default;

void Motion::CleanupBeforeDestroy()
{
    m_Users.clear();
    Super::CleanupBeforeDestroy();
}

void Motion::AddUser(Object& user)
{
    const InstanceID id = user.GetInstanceID();
    // A user added twice is stored once, so a single RemoveUser ends the link however often
    // AddUser ran.
    if (std::find(m_Users.begin(), m_Users.end(), id) == m_Users.end())
        m_Users.push_back(id);
}

void Motion::RemoveUser(Object& user)
{
    m_Users.erase(std::remove(m_Users.begin(), m_Users.end(), user.GetInstanceID()), m_Users.end());
}

void Motion::NotifyUsers(const MessageRecord& message)
{
    // A user may drop itself while it hears the message: walk a copy.
    const std::vector<InstanceID> users = m_Users;
    for (InstanceID id : users)
    {
        Object* user = FindObjectByInstanceID(id);
        if (user == nullptr)
        {
            // With users A, B and C and B gone, B's ID leaves m_Users and the loop goes on to C.
            m_Users.erase(std::remove(m_Users.begin(), m_Users.end(), id), m_Users.end());
            continue;
        }
        // A controller hands the change on to the Animators that use it.
        if (user->IsDerivedFrom(TypeOf<RuntimeAnimatorController>()))
            static_cast<RuntimeAnimatorController*>(user)->OnClipChanged();
        else if (user->IsDerivedFrom(TypeOf<Norva::Component>()))
        {
            MessageData data;
            static_cast<Norva::Component*>(user)->DispatchMessage(message, data);
        }
    }
}
