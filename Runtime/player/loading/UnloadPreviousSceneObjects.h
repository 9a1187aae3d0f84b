#pragma once
// Clears out the previous scene's game objects before a scene loaded in
// single mode is integrated. Persistent objects and those kept across
// loads (hide flag 4) stay. The previous scenes are released afterwards.
void UnloadPreviousSceneObjects();
