#pragma once
// Puts the input work into the frame: the input manager's per-frame update
// and end of frame and the GUI queue's clearing into the player loop, the
// touch publication and input start-up into the engine entry points, and the
// quit and unload requests into the frame step.
struct PlayerLoopServices;
struct EngineEntryPhases;

// Fills only the input entries; the others keep what the caller set.
void InstallInputPlayerLoopServices(PlayerLoopServices& services);
void InstallInputEntryPhases(EngineEntryPhases& phases);
