#pragma once
// Bringing the engine up in two phases (without graphics at launch, with
// graphics at the first activation), loading the first scene, finishing a
// scene load, and taking the engine down again on quit. The shell reaches
// these through the engine entry points only.
class LoadSceneOperation;

bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* bundlePath);
bool InitializeEngine();
bool PlayerInitEngineGraphics();
bool InitializeEngineGraphics();
// The load operation when asynchronous (the caller owns one reference),
// else null once the scene has loaded.
// whileLoading: called on the main thread between the steps of a load that
// is waited for (not an asynchronous one).
LoadSceneOperation* PlayerLoadFirstScene(bool asynchronous, void (*whileLoading)() = nullptr);
// Whether the last synchronous first-scene load produced a scene.
bool DidFirstSceneLoad();
// The scene load operation calls it when a scene has been integrated.
void PlayerAfterSceneLoad();
// False when the quit was called off (by a script clearing both requests)
// and not forced.
bool PlayerPrepareQuit(bool force);
bool PlayerCleanup(bool force);
void CleanupEngine();
void CleanupEngineGraphics();
void DestroyAllObjects();
// One pause of the wait loops: 10 ms.
void PlayerSleepStep();

// Whether InitializeEngineGraphics has run and its clean-up has not.
bool IsEngineGraphicsInitialized();
