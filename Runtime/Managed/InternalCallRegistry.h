#pragma once
// The one list that binds the native bodies of the script API's internal
// calls, run before the managed runtime starts. Each registration binds
// "Namespace.Class::Method" (no parameter list); managed wrappers resolve
// their lookup names against it.

// Registers every internal call in its fixed order (a name registered again
// keeps the later body).
void RegisterInternalCalls();
// The registration names of the list, in order (tests check that each
// resolves once the list has run); null outside 0..count-1.
int GetInternalCallRegistrationCount();
const char* GetInternalCallRegistrationName(int index);
