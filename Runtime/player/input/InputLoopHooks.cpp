#include "Runtime/player/input/InputLoopHooks.h"

#include "Runtime/shell/TouchTable.h"
#include "Runtime/player/application/EngineEntryPoints.h"
#include "Runtime/player/input/GUIEventManager.h"
#include "Runtime/player/input/InputManager.h"
#include "Runtime/player/loop/PlayerLoop.h"

namespace
{
void UpdateInput()
{
    if (InputManager* input = GetInputManager())
        input->Update();
}

void EndInputFrame()
{
    if (InputManager* input = GetInputManager())
        input->EndFrame();
}

void ClearGUIEvents()
{
    if (GUIEventManager* queue = GetGUIEventManagerPtr())
        queue->Clear();
}

bool IsQuitRequested()
{
    const InputManager* input = GetInputManager();
    return input != nullptr && input->IsQuitRequested();
}

bool IsUnloadRequested()
{
    const InputManager* input = GetInputManager();
    return input != nullptr && input->IsUnloadRequested();
}
}

void InstallInputPlayerLoopServices(PlayerLoopServices& services)
{
    services.updateInput = &UpdateInput;
    services.inputEndFrame = &EndInputFrame;
    services.clearGUIEvents = &ClearGUIEvents;
}

void InstallInputEntryPhases(EngineEntryPhases& phases)
{
    phases.initPlatformInput = &InitPlatformInput;
    phases.publishTouches = &PublishTouches;
    phases.isQuitRequested = &IsQuitRequested;
    phases.isUnloadRequested = &IsUnloadRequested;
}
