#pragma once
// The user-authorization dialog: while an authorization request is pending,
// the immediate-mode GUI sends its events to one dialog component alone.
// The component is the "UserAuthorizationDialog" script, held by a hidden
// game object that exists only while the request does.
#include <cstdint>

#include "Runtime/core/object/InstanceID.h"

namespace Norva { class Component; }

struct UserAuthorizationState
{
    int32_t value = 3;
    bool requestPending = false;
    InstanceID dialogObject = kInstanceIDNone;
};

UserAuthorizationState& GetUserAuthorizationState();
void SetUserAuthorizationRequestPending(bool pending);

// While a request is pending: the dialog component, its game object made on
// the first call (null when the component cannot be made). Otherwise null,
// and a dialog object left from an earlier request is destroyed.
Norva::Component* GetUserAuthorizationDialog();
