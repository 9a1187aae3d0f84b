/*
 * Keeps a map from 128-bit identifiers to interface tables and gives extensions a struct of two
 * function pointers to look entries up and add them. Two start-up entries drive it: one creates
 * the map and destroys it at shutdown, the other puts the graphics interface in. Device-event
 * callbacks go straight to the GlobalCallbacks list and do not touch the map.
 */
#include "Runtime/player/plugins/PluginInterfaceRegistry.h"

#include <map>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/player/plugins/NativePluginTable.h"

namespace
{
using InterfaceMap = std::map<PluginInterfaceGUID, void*>;
// Lives from start-up to shutdown: permanent memory.
InterfaceMap* s_Interfaces = nullptr;

PluginInterfaceRegistry s_Registry = {&GetPluginInterface, &RegisterPluginInterface};

PluginGraphicsInterface s_GraphicsInterface = {
    []() { return GetPluginDeviceType(); },
    &RegisterDeviceEventCallback,
    &UnregisterDeviceEventCallback,
};

void CreateRegistry(void*)
{
    CreatePluginInterfaceRegistry();
}

void DestroyRegistry(void*)
{
    DestroyPluginInterfaceRegistry();
}

void RegisterGraphicsInterface(void*)
{
    RegisterPluginGraphicsInterface();
}

const InitCleanupRegistration s_RegistryEntry(&CreateRegistry, &DestroyRegistry, -1);
const InitCleanupRegistration s_GraphicsEntry(&RegisterGraphicsInterface, nullptr, 0);
} // namespace

PluginInterfaceRegistry* GetPluginInterfaceRegistry()
{
    return &s_Registry;
}

void* GetPluginInterface(PluginInterfaceGUID guid)
{
    // Before creation and after destruction a look-up answers null, just as it does for an unknown
    // identifier.
    if (s_Interfaces == nullptr)
        return nullptr;
    const auto found = s_Interfaces->find(guid);
    return found != s_Interfaces->end() ? found->second : nullptr;
}

void RegisterPluginInterface(PluginInterfaceGUID guid, void* interface)
{
    // Creating the map on demand means a registration that runs ahead of the start-up entry still
    // lands.
    if (s_Interfaces == nullptr)
        CreatePluginInterfaceRegistry();
    // emplace leaves an existing entry alone, so a second registration under one identifier is
    // dropped without a message.
    s_Interfaces->emplace(guid, interface);
}

void RegisterDeviceEventCallback(PluginDeviceEventCallback callback)
{
    GetGlobalCallbacks().graphicsDeviceEvent.Register(callback);
}

void UnregisterDeviceEventCallback(PluginDeviceEventCallback callback)
{
    GetGlobalCallbacks().graphicsDeviceEvent.Unregister(callback);
}

void CreatePluginInterfaceRegistry()
{
    if (s_Interfaces == nullptr)
        s_Interfaces = NORVA_NEW(InterfaceMap, kMemPermanent)();
}

void DestroyPluginInterfaceRegistry()
{
    if (s_Interfaces != nullptr)
        NORVA_DELETE(s_Interfaces, kMemPermanent);
    // Cleared so that look-ups see no map and a later create builds a fresh one.
    s_Interfaces = nullptr;
}

void RegisterPluginGraphicsInterface()
{
    RegisterPluginInterface(kPluginGraphicsInterfaceGUID, &s_GraphicsInterface);
}
