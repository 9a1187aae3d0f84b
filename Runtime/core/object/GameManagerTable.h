#pragma once
// The manager objects by fixed index: 0-23 global managers, loaded once per
// run; 24-27 the managers of the active scene. Every user checks for null: a
// manager is absent until loaded, and some classes are not in this runtime.
#include <cstdint>

class GameManager;
class Object;
struct TypeRecord;

enum ManagerIndex
{
    kPlayerSettingsIndex = 0,
    kInputManagerIndex = 1,
    kTagManagerIndex = 2,
    kAudioManagerIndex = 3,
    kScriptMapperIndex = 4,
    kManagedManagerIndex = 5,
    kGraphicsSettingsIndex = 6,
    kTimeManagerIndex = 7,
    kDelayedCallManagerIndex = 8,
    kPhysicsManagerIndex = 9,
    kBuildSettingsIndex = 10,
    kQualitySettingsIndex = 11,
    kResourceManagerIndex = 12,
    kNetworkManagerIndex = 13,
    kMasterServerInterfaceIndex = 14,
    kNavMeshProjectSettingsIndex = 15,
    kPhysics2DSettingsIndex = 16,
    kAdsManagerIndex = 17,
    kClusterInputManagerIndex = 18,
    kRuntimeInitializeOnLoadManagerIndex = 19,
    kCloudWebServicesManagerIndex = 20,
    kAnalyticsManagerIndex = 21,
    kConnectSettingsIndex = 22,
    kCrashReportManagerIndex = 23,
    kOcclusionCullingSettingsIndex = 24,
    kRenderSettingsIndex = 25,
    kLightmapSettingsIndex = 26,
    kNavMeshSettingsIndex = 27,

    kGlobalManagerCount = 24,
    kGameManagerCount = 28,
};

struct GameManagerTable
{
    Object* managers[kGameManagerCount];
    // Expected class of each index; null when the class is not in this runtime.
    const TypeRecord* types[kGameManagerCount];
};

// Null for an index out of range or a manager that is not loaded.
Object* GetGameManager(int index);
Object* GetGameManagerPtr(int index);
bool GameManagerExists(int index);
// Indices out of range are refused with an error.
void SetGameManager(int index, Object* manager);
GameManagerTable& GetGameManagerTable();
// Class name that the index expects.
const char* GetGameManagerClassName(int index);
// Looks up the expected class of each index by name; once, after the types
// are numbered.
void FillGameManagerTypes();
