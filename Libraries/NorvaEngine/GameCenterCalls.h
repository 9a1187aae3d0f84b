#pragma once
// The internal calls of NorvaEngine.SocialPlatforms.GameCenter.GameCenterPlatform
// and GcLeaderboard:
// the one list both the script side and the engine's bodies
// (Runtime/Managed/GameCenterBindings.cpp) are checked against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"

namespace trx
{
class Object;
class String;
class ArrayBase;
} // namespace trx

#define NORVA_GAME_CENTER_CALLS(X)                                                                                              \
    X(GameCenterPlatform, Internal_Authenticate, "()", void)                                                                    \
    X(GameCenterPlatform, Internal_Authenticated, "()", bool)                                                                   \
    X(GameCenterPlatform, Internal_UserName, "()", trx::String*)                                                                \
    X(GameCenterPlatform, Internal_UserID, "()", trx::String*)                                                                  \
    X(GameCenterPlatform, Internal_Underage, "()", bool)                                                                        \
    X(GameCenterPlatform, Internal_UserImage, "()", trx::Object*)                                                               \
    X(GameCenterPlatform, Internal_LoadFriends, "(System.Object)", void, trx::Object*)                                          \
    X(GameCenterPlatform, Internal_LoadAchievementDescriptions, "(System.Object)", void, trx::Object*)                          \
    X(GameCenterPlatform, Internal_LoadAchievements, "(System.Object)", void, trx::Object*)                                     \
    X(GameCenterPlatform, Internal_ReportProgress, "(System.String,System.Double,System.Object)", void, trx::String*, double, trx::Object*) \
    X(GameCenterPlatform, Internal_ReportScore, "(System.Int64,System.String,System.Object)", void, int64_t, trx::String*, trx::Object*) \
    X(GameCenterPlatform, Internal_LoadScores, "(System.String,System.Object)", void, trx::String*, trx::Object*)               \
    X(GameCenterPlatform, Internal_ShowAchievementsUI, "()", void)                                                              \
    X(GameCenterPlatform, Internal_ShowLeaderboardUI, "()", void)                                                               \
    X(GameCenterPlatform, Internal_LoadUsers, "(System.String[],System.Object)", void, trx::ArrayBase*, trx::Object*) \
    X(GameCenterPlatform, Internal_ResetAllAchievements, "()", void)                                                            \
    X(GameCenterPlatform, Internal_ShowDefaultAchievementBanner, "(System.Boolean)", void, bool)                                \
    X(GameCenterPlatform, Internal_ShowSpecificLeaderboardUI, "(System.String,System.Int32)", void, trx::String*, int32_t)        \
    X(GcLeaderboard, Internal_LoadScores, "(System.String,System.Int32,System.Int32,System.String[],System.Int32,System.Int32,System.Object)", \
      void, trx::Object*, trx::String*, int32_t, int32_t, trx::ArrayBase*, int32_t, int32_t, trx::Object*)                       \
    X(GcLeaderboard, Loading, "()", bool, trx::Object*)                                                                         \
    X(GcLeaderboard, Dispose, "()", void, trx::Object*)

#define NORVA_GAME_CENTER_CALL_RECORD(Class, Method, ...) \
    NORVA_INTERNAL_CALL_RECORD_IN("NorvaEngine.SocialPlatforms.GameCenter.", Class, Method, __VA_ARGS__)
NORVA_DECLARE_INTERNAL_CALLS_WITH(NORVA_GAME_CENTER_CALLS, NORVA_GAME_CENTER_CALL_RECORD)
