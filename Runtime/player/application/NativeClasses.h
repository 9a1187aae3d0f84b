#pragma once
// The one list of every native class, registered in one go before the type
// registry numbers them. It lives with the player's start-up rather than the
// object core because it names the classes of every subsystem above the core.

// Pseudo types, then every native class except Object (which
// InitializeObjectSystem registers), then the classes of NativeClassRegistrar.
void RegisterNativeClasses();
void RegisterPseudoTypes();

// Number of native classes of the engine's list, Object included.
int GetNativeClassCount();

// What the player's start-up does for the types, for test executables: the
// native classes (with the test's own registrars), numbering, class callbacks.
void InitializeEngineTypesForTests();
void CleanupEngineTypesForTests();
