#pragma once
// The settings managers that pause, focus and quit look at, installed for
// one test, and a component that records the application messages.
#include <string>
#include <vector>

#include "Runtime/core/object/Component.h"
#include "Tests/Runtime/player/PlayerTestSupport.h"

// Records "quit", "focus:0/1"; can call the quit off from OnApplicationQuit.
class ApplicationMessageReceiver : public Norva::Component
{
    NORVA_DECLARE_OBJECT(ApplicationMessageReceiver, Norva::Component)
public:
    ApplicationMessageReceiver(MemoryLabel label, ObjectCreationMode mode);

    static std::vector<std::string> s_Received;
    static bool s_CancelQuit;
};

class PlayerLifecycleTest : public PlayerTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the build, player and input settings into the manager table.
    void LoadSettingsManagers();
    ApplicationMessageReceiver* AddReceiver();

private:
    std::vector<int> m_LoadedIndices;
};
