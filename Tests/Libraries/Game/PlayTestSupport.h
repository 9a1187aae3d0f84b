#pragma once
// The play scene's behaviours on the scripting host: the engine's, the UI
// library's, the game's and the test scripts' images loaded, the game's
// services installed on the engine, and a fresh session per case.
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"
#include "Tests/common/LogCapture.h"

class PlayTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        delete m_Manager;
        LogCapture quiet;
        m_Manager = new ScopedManagedManager({"NorvaEngine.dll", "NorvaEngine.UI.dll", "Game.dll", "TestScripts.dll"});
        m_Previous = Game::InstallGameServices(Game::GameServices{});
        Game::InstallEngineServices();
        // The cases read the game's detail lines, which -verbose shows.
        Game::Log().showDetails = true;
        Game::GameSession::ResetForTests();
    }
    void TearDown() override
    {
        Game::GameSession::ResetForTests();
        Game::InstallGameServices(m_Previous);
        EngineApiTest::TearDown();
    }

    template<class T>
    T* Add(NorvaEngine::GameObject* gameObject)
    {
        return static_cast<T*>(gameObject->AddComponent(trx::GetTypeObject(trx::ClassOf<T>())));
    }

    ScopedDataFolder m_Data;

private:
    Game::GameServices m_Previous;
};
