#pragma once
// The legacy networking values scripts see: a player, a network view's
// identifier and what a call or state says about its sending.
#include <cstdint>

#include "Platform/Trevix/Object.h"

namespace NorvaEngine
{
// A player by its player ID (the server is 0; -1 is nobody).
struct NetworkPlayer
{
    int32_t index = -1;
};

// The engine's view identifier as it is laid out natively.
struct NetworkViewID
{
    int32_t a = 0;  // level prefix
    int32_t b = 0;  // ID
    int32_t c = 0;  // type: 1 scene, 0 allocated
};

struct NetworkMessageInfo
{
    double m_TimeStamp = -1.0;
    NetworkPlayer m_Sender;
    NetworkViewID m_ViewID;

    double get_timestamp() const { return m_TimeStamp; }
    NetworkPlayer get_sender() const { return m_Sender; }
};

void RegisterNetworkApi();
} // namespace NorvaEngine
