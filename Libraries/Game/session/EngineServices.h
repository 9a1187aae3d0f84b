#pragma once
// The game's model over the engine's script API: the preference store is
// NorvaEngine.PlayerPrefs, the generator NorvaEngine.Random, the log
// NorvaEngine.Debug. Installed by the game's first script to run.
namespace Game
{
void InstallEngineServices();
} // namespace Game
