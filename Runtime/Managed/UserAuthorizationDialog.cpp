/*
 * Keeps one process-wide authorization state and creates or destroys the dialog's game object to
 * match its pending flag. Setting the flag touches no object; the work happens at the next request
 * for the dialog, which therefore has to be made once more after a request ends for the object to
 * go away.
 */
#include "Runtime/Managed/UserAuthorizationDialog.h"

#include <cstring>

#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/player/objects/GameObjectUtility.h"

namespace
{
const char* const kDialogClassName = "UserAuthorizationDialog";
constexpr uint32_t kDialogHideFlags = 1;

UserAuthorizationState s_State;

Norva::Component* FindDialogComponent(GameObject& gameObject)
{
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Norva::Component& component = gameObject.GetComponentAtIndex(i);
        // A script component is compared by its script's class name, other components by their
        // native class name; the first match wins.
        const char* name = component.Is<ManagedBehaviour>() ? static_cast<ManagedBehaviour&>(component).GetScriptClassName() : component.GetClassName();
        if (std::strcmp(name, kDialogClassName) == 0)
            return &component;
    }
    return nullptr;
}
}

UserAuthorizationState& GetUserAuthorizationState()
{
    return s_State;
}

void SetUserAuthorizationRequestPending(bool pending)
{
    s_State.requestPending = pending;
}

Norva::Component* GetUserAuthorizationDialog()
{
    // The state holds an instance ID rather than a pointer, so a dialog destroyed elsewhere is
    // simply not found, and a pending request then makes a new one.
    Object* existing = s_State.dialogObject != kInstanceIDNone ? FindObjectByInstanceID(s_State.dialogObject, true) : nullptr;
    GameObject* dialog = existing != nullptr && existing->Is<GameObject>() ? static_cast<GameObject*>(existing) : nullptr;
    if (!s_State.requestPending)
    {
        if (dialog != nullptr)
            DestroyObjectChecked(dialog);
        s_State.dialogObject = kInstanceIDNone;
        return nullptr;
    }
    if (dialog == nullptr)
    {
        // A dialog that cannot get its component is kept without it, so the
        // failure is reported once per request rather than every GUI pass.
        dialog = CreateGameObjectWithHideFlags("", true, kDialogHideFlags, "Transform", kDialogClassName, nullptr);
        s_State.dialogObject = dialog != nullptr ? dialog->GetInstanceID() : kInstanceIDNone;
        if (dialog == nullptr)
            return nullptr;
    }
    return FindDialogComponent(*dialog);
}
