/*
 * Extends the player fixture with the screen manager and, on request, the settings managers, and
 * implements a component that logs quit and focus messages. Registering the component's type also
 * passes the function that binds its two message handlers. Handlers write to static members, so a
 * test reads the log without holding the component, and SetUp has to clear them between tests.
 */
#include "Tests/Runtime/player/PlayerLifecycleTestSupport.h"

#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/player/input/InputManager.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/player/application/ScreenManager.h"

NORVA_IMPLEMENT_OBJECT(ApplicationMessageReceiver)
NORVA_IMPLEMENT_OBJECT_FACTORY(ApplicationMessageReceiver)

std::vector<std::string> ApplicationMessageReceiver::s_Received;
// Set by a test that wants the quit refused; SetUp puts it back to false so that the choice does
// not leak into the next test.
bool ApplicationMessageReceiver::s_CancelQuit = false;

ApplicationMessageReceiver::ApplicationMessageReceiver(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}

namespace
{
constexpr int32_t kApplicationMessageReceiverClassID = 2110;

// The message is logged before the quit is cancelled, so a refused quit still appears in
// s_Received. Without an input manager in the table there is nothing to cancel on, and the handler
// just logs.
void OnApplicationQuit(ApplicationMessageReceiver&, MessageData&)
{
    ApplicationMessageReceiver::s_Received.push_back("quit");
    if (ApplicationMessageReceiver::s_CancelQuit)
    {
        if (InputManager* input = GetInputManager())
            input->CancelQuit();
    }
}

void OnApplicationFocus(ApplicationMessageReceiver&, MessageData& data)
{
    ApplicationMessageReceiver::s_Received.push_back(data.GetBool() ? "focus:1" : "focus:0");
}

// Passed to the type descriptor below, which ties the handlers to the class and not to single
// instances.
void InitializeReceiver()
{
    RegisterMessageHandler<ApplicationMessageReceiver, &OnApplicationQuit>(Messages::kOnApplicationQuit, nullptr);
    RegisterMessageHandler<ApplicationMessageReceiver, &OnApplicationFocus>(Messages::kOnApplicationFocus, nullptr);
}

NativeClassRegistrar s_LifecycleRegistrar([] {
    TypeRegistry::RegisterType(MakeTypeDescriptor<ApplicationMessageReceiver>(kApplicationMessageReceiverClassID, "ApplicationMessageReceiver", "",
                                                                              &InitializeReceiver));
});

// Resets and wakes the manager before it enters the table, then notes its index so that TearDown
// knows which slots to empty.
template<class T>
void ProduceSettings(int index, std::vector<int>& loaded)
{
    Object* manager = Object::Produce(TypeOf<T>(), 0, kMemManager, kCreateOnMainThread);
    manager->Reset();
    manager->AwakeAfterLoad(3);
    SetGameManager(index, manager);
    loaded.push_back(index);
}
}

// The base set-up comes first because it installs the time source and the managers of the player
// loop; the screen manager is added on top and released before them.
void PlayerLifecycleTest::SetUp()
{
    PlayerTest::SetUp();
    ApplicationMessageReceiver::s_Received.clear();
    ApplicationMessageReceiver::s_CancelQuit = false;
    InitScreenManager();
}

void PlayerLifecycleTest::TearDown()
{
    // The list is empty if the test never called LoadSettingsManagers, and the loop then leaves
    // the table alone.
    for (int index : m_LoadedIndices)
    {
        if (Object* manager = GetGameManager(index))
            DestroyObject(manager);
        // Emptying the slot keeps later code from finding a destroyed manager.
        SetGameManager(index, nullptr);
    }
    ReleaseScreenManager();
    PlayerTest::TearDown();
}

// Left to the test to call and not part of SetUp, so behaviour with these managers absent can be
// tested too.
void PlayerLifecycleTest::LoadSettingsManagers()
{
    ProduceSettings<PlayerSettings>(kPlayerSettingsIndex, m_LoadedIndices);
    ProduceSettings<InputManager>(kInputManagerIndex, m_LoadedIndices);
    ProduceSettings<BuildSettings>(kBuildSettingsIndex, m_LoadedIndices);
}

// The game object comes from AddGameObject, so the base tear-down destroys it and the receiver
// needs no clean-up of its own. The cast relies on the class ID registered above.
ApplicationMessageReceiver* PlayerLifecycleTest::AddReceiver()
{
    GameObject* gameObject = AddGameObject("Receiver");
    return static_cast<ApplicationMessageReceiver*>(AddComponentByClassID(*gameObject, kApplicationMessageReceiverClassID));
}
