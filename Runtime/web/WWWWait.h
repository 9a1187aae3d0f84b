#pragma once
// A coroutine's wait for a web request: from the next frame on, in the pass
// after the scripts' Update, the wait looks at the request; once it is done,
// callback(behaviour, userData) runs, then cleanup(userData) (when given).
// The wait holds a reference to the request; it ends with its cleanup, and no
// callback, when the behaviour goes away.
#include "Runtime/core/object/InstanceID.h"

class Object;
class WWW;

void WaitForWWW(WWW* www, int (*callback)(Object* behaviour, void* userData), Object* behaviour, void* userData,
                void (*cleanup)(void* userData));
// Ends the behaviour's waits for requests that were given this user data,
// without their callback and with their cleanup; true when there was one.
bool CancelWaitForWWW(InstanceID behaviourID, void* userData);
