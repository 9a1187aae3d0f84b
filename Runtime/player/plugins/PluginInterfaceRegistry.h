#pragma once
// Native extensions find engine services through one registry of interface
// tables keyed by 128-bit identifiers. The engine registers its graphics
// interface at start-up; the first registration under an identifier is kept.
// Registration happens on the main thread during start-up and plug-in
// loading; look-ups from any thread afterwards.
#include <cstdint>

struct PluginInterfaceGUID
{
    uint64_t high;  // compared first
    uint64_t low;
    bool operator<(const PluginInterfaceGUID& other) const { return high != other.high ? high < other.high : low < other.low; }
    bool operator==(const PluginInterfaceGUID& other) const { return high == other.high && low == other.low; }
};

typedef void (*PluginDeviceEventCallback)(int32_t eventType);

// Handed to every extension.
struct PluginInterfaceRegistry
{
    void* (*GetInterface)(PluginInterfaceGUID guid);
    void (*RegisterInterface)(PluginInterfaceGUID guid, void* interface);
};

// The engine's graphics interface, in this order.
struct PluginGraphicsInterface
{
    // The device's renderer type: 8 OpenGL ES 2, 11 OpenGL ES 3, 16 Metal, 4 none.
    int32_t (*GetRenderer)();
    void (*RegisterDeviceEventCallback)(PluginDeviceEventCallback callback);
    void (*UnregisterDeviceEventCallback)(PluginDeviceEventCallback callback);
};
constexpr PluginInterfaceGUID kPluginGraphicsInterfaceGUID = {0x7cba0a9ca4ddb544ULL, 0x8c5ad4926eb17b11ULL};

PluginInterfaceRegistry* GetPluginInterfaceRegistry();
void* GetPluginInterface(PluginInterfaceGUID guid);
void RegisterPluginInterface(PluginInterfaceGUID guid, void* interface);

// Into GlobalCallbacks list 50; a full list refuses with its message.
void RegisterDeviceEventCallback(PluginDeviceEventCallback callback);
void UnregisterDeviceEventCallback(PluginDeviceEventCallback callback);

// Start-up and shutdown (the start-up table runs them); tests call them too.
void CreatePluginInterfaceRegistry();
void DestroyPluginInterfaceRegistry();
// Puts the engine's graphics interface under its identifier.
void RegisterPluginGraphicsInterface();
