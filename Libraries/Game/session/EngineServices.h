#pragma once
// The game's model over the engine's script API: the preference store is
// NorvaEngine.PlayerPrefs, the generator NorvaEngine.Random, the log
// NorvaEngine.Debug, scene loads NorvaEngine.SceneManagement.SceneManager
// with NorvaEngine.Time and NorvaEngine.Resources. Installed by the game's
// first script to run.
namespace Game
{
class GameError;

void InstallEngineServices();
// Deletes the game's own keys of the engine's preference store (every key
// under one of the game's prefixes) and leaves the engine's keys; answers
// how many went.
int DeleteGameData();
// Raises the managed exception a script sees for the model's error: the
// engine's NorvaException for a general one, the class library's exception
// of the same kind for the others.
[[noreturn]] void RaiseAsManaged(const GameError& error);

// Runs a step of the model from a script and hands its error to managed
// code as that exception.
template<class Body>
auto RunModel(Body&& body) -> decltype(body());
} // namespace Game

#include "Libraries/Game/GameError.h"

template<class Body>
auto Game::RunModel(Body&& body) -> decltype(body())
{
    try
    {
        return body();
    }
    catch (const GameError& error)
    {
        RaiseAsManaged(error);
    }
}
