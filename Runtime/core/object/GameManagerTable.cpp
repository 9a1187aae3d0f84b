#include "Runtime/core/object/GameManagerTable.h"

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/utility/Format.h"

namespace
{
// Constant-initialised: the table is empty before any static initialiser runs.
constinit GameManagerTable s_Table = {};

const char* const kManagerClassNames[kGameManagerCount] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "ManagedManager",
    "GraphicsSettings",
    "TimeManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "QualitySettings",
    "ResourceManager",
    "NetworkManager",
    "MasterServerInterface",
    "NavMeshProjectSettings",
    "Physics2DSettings",
    "NorvaAdsManager",
    "ClusterInputManager",
    "RuntimeInitializeOnLoadManager",
    "CloudWebServicesManager",
    "NorvaAnalyticsManager",
    "NorvaConnectSettings",
    "CrashReportManager",
    "OcclusionCullingSettings",
    "RenderSettings",
    "LightmapSettings",
    "NavMeshSettings",
};

bool IsValidIndex(int index)
{
    return index >= 0 && index < kGameManagerCount;
}
}

Object* GetGameManager(int index)
{
    return IsValidIndex(index) ? s_Table.managers[index] : nullptr;
}

Object* GetGameManagerPtr(int index)
{
    return GetGameManager(index);
}

bool GameManagerExists(int index)
{
    return GetGameManager(index) != nullptr;
}

void SetGameManager(int index, Object* manager)
{
    if (!IsValidIndex(index))
    {
        ErrorString(Format("Game manager index %d is out of range [0...%d].", index, kGameManagerCount - 1));
        return;
    }
    s_Table.managers[index] = manager;
}

GameManagerTable& GetGameManagerTable()
{
    return s_Table;
}

const char* GetGameManagerClassName(int index)
{
    return IsValidIndex(index) ? kManagerClassNames[index] : "";
}

void FillGameManagerTypes()
{
    for (int i = 0; i < kGameManagerCount; ++i)
        s_Table.types[i] = TypeRegistry::FindByName(kManagerClassNames[i]);
}
