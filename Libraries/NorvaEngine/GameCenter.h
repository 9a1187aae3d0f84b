#pragma once
// NorvaEngine.SocialPlatforms.GameCenter: the social platform scripts reach
// the game service through. Requests go to internal calls; the shell's
// game-service layer answers later by calling the static callback members
// here by name with plain records, which become the public social records.
#include <cstdint>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Platform/Trevix/corlib/ObjectCollections.h"

namespace trx
{
class String;
}

namespace NorvaEngine
{
class Texture2D;

namespace SocialPlatforms
{
// Records the native side fills (value types).
struct GcUserProfileData
{
    trx::String* userName = nullptr;
    trx::String* userID = nullptr;
    int32_t isFriend = 0;
    Texture2D* image = nullptr;
};

struct GcAchievementDescriptionData
{
    trx::String* m_Identifier = nullptr;
    trx::String* m_Title = nullptr;
    Texture2D* m_Image = nullptr;
    trx::String* m_AchievedDescription = nullptr;
    trx::String* m_UnachievedDescription = nullptr;
    int32_t m_Hidden = 0;
    int32_t m_Points = 0;
};

struct GcAchievementData
{
    trx::String* m_Identifier = nullptr;
    double m_PercentCompleted = 0.0;
    int32_t m_Completed = 0;
    int32_t m_Hidden = 0;
    int32_t m_LastReportedDate = 0;
};

struct GcScoreData
{
    trx::String* m_Category = nullptr;
    uint32_t m_ValueLow = 0;
    int32_t m_ValueHigh = 0;
    int32_t m_Date = 0;
    trx::String* m_DisplayValue = nullptr;
    trx::String* m_PlayerID = nullptr;
    int32_t m_Rank = 0;
};

// The public records.
class SocialUserProfile : public trx::Object
{
public:
    trx::String* userName = nullptr;
    trx::String* id = nullptr;
    bool isFriend = false;
    int32_t state = 3;
    Texture2D* image = nullptr;

    void Construct();
    void ConstructFull(trx::String* name, trx::String* identifier, bool isFriendOfLocal, int32_t userState, Texture2D* picture);
    trx::String* ToString();
};

class SocialLocalUser : public SocialUserProfile
{
public:
    trx::Array<SocialUserProfile*>* friends = nullptr;
    bool authenticated = false;
    bool underage = false;

    void Construct();
};

class SocialAchievement : public trx::Object
{
public:
    bool completed = false;
    bool hidden = false;
    trx::DateTime lastReportedDate;
    trx::String* id = nullptr;
    double percentCompleted = 0.0;

    void Construct(trx::String* identifier, double percent);
    trx::String* ToString();
};

class SocialAchievementDescription : public trx::Object
{
public:
    trx::String* title = nullptr;
    Texture2D* image = nullptr;
    trx::String* achievedDescription = nullptr;
    trx::String* unachievedDescription = nullptr;
    bool hidden = false;
    int32_t points = 0;
    trx::String* id = nullptr;
};

class SocialScore : public trx::Object
{
public:
    trx::DateTime date;
    trx::String* displayValue = nullptr;
    trx::String* userID = nullptr;
    int32_t rank = -1;
    trx::String* leaderboardID = nullptr;
    int64_t value = 0;

    void Construct(trx::String* leaderboard, int64_t score);
    trx::String* ToString();
};

struct ScoreRange
{
    int32_t from = 1;
    int32_t count = 10;
};

class SocialLeaderboard : public trx::Object
{
public:
    bool loading = false;
    SocialScore* localUserScore = nullptr;
    uint32_t maxRange = 0;
    trx::Array<SocialScore*>* scores = nullptr;
    trx::String* title = nullptr;
    trx::Array<trx::String*>* userFilter = nullptr;
    trx::String* id = nullptr;
    int32_t userScope = 0;
    ScoreRange range;
    int32_t timeScope = 2;

    void Construct();
    trx::String* ToString();
};

// The native half of a script leaderboard, serving one SocialLeaderboard.
class GcLeaderboard : public trx::Object
{
public:
    trx::IntPtr m_InternalLeaderboard;
    SocialLeaderboard* m_GenericLeaderboard = nullptr;

    void Construct(SocialLeaderboard* board);
    bool Loading();
    void Dispose();
    void SetScores(trx::Array<GcScoreData>* records);
    void SetLocalScore(GcScoreData record);
    void SetMaxRange(uint32_t value);
    void SetTitle(trx::String* text);
    void Finalize() override;
};

class BoolCallback : public trx::TypedDelegate<void(bool)>
{
};
class AuthenticateCallback : public trx::TypedDelegate<void(bool, trx::String*)>
{
};
class AchievementsCallback : public trx::TypedDelegate<void(trx::Array<SocialAchievement*>*)>
{
};
class DescriptionsCallback : public trx::TypedDelegate<void(trx::Array<SocialAchievementDescription*>*)>
{
};
class ScoresCallback : public trx::TypedDelegate<void(trx::Array<SocialScore*>*)>
{
};
class ProfilesCallback : public trx::TypedDelegate<void(trx::Array<SocialUserProfile*>*)>
{
};

class GameCenterPlatform : public trx::Object
{
public:
    // Platform operations.
    void Authenticate(AuthenticateCallback* callback);
    static SocialLocalUser* get_localUser();
    void LoadFriends(BoolCallback* callback);
    void LoadUsers(trx::Array<trx::String*>* userIDs, ProfilesCallback* callback);
    void LoadAchievementDescriptions(DescriptionsCallback* callback);
    void LoadAchievements(AchievementsCallback* callback);
    void ReportProgress(trx::String* id, double progress, BoolCallback* callback);
    void ReportScore(int64_t score, trx::String* leaderboardID, BoolCallback* callback);
    void LoadScores(trx::String* leaderboardID, ScoresCallback* callback);
    void LoadLeaderboardScores(trx::Object* leaderboard, BoolCallback* callback);
    bool IsLoading(trx::Object* leaderboard);
    SocialLeaderboard* NewLeaderboard();
    void ShowAchievementsUI();
    void ShowLeaderboardUI();
    static void ResetAllAchievements(BoolCallback* callback);
    static void ShowDefaultAchievementBanner(bool show);
    static void ShowSpecificLeaderboardUI(trx::String* leaderboardID, int32_t timeScope);

    // Answers of the native side, called by name.
    static void AuthenticateCallbackWrapper(int32_t result, trx::String* error);
    static void PopulateLocalUser();
    static void ClearFriends(int32_t size);
    static void SetFriends(GcUserProfileData data, int32_t index);
    static void SetFriendImage(Texture2D* texture, int32_t index);
    static void TriggerFriendsCallbackWrapper(trx::Object* callback, int32_t result);
    static void ClearUsers(int32_t size);
    static void SetUser(GcUserProfileData data, int32_t index);
    static void SetUserImage(Texture2D* texture, int32_t index);
    static void TriggerUsersCallbackWrapper(trx::Object* callback);
    static void SafeSetUserImage(trx::Array<SocialUserProfile*>*& cache, Texture2D* texture, int32_t index);
    static void ClearAchievementDescriptions(int32_t size);
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t index);
    static void SetAchievementDescriptionImage(Texture2D* texture, int32_t index);
    static void TriggerAchievementDescriptionCallback(trx::Object* callback);
    static void AchievementCallbackWrapper(trx::Object* callback, trx::Array<GcAchievementData>* records);
    static void ProgressCallbackWrapper(trx::Object* callback, bool success);
    static void ScoreCallbackWrapper(trx::Object* callback, bool success);
    static void ScoreLoaderCallbackWrapper(trx::Object* callback, trx::Array<GcScoreData>* records);
    static void LeaderboardCallbackWrapper(trx::Object* callback, bool success);
    static void TriggerResetAchievementCallback(bool result);

    static AuthenticateCallback* s_AuthenticateCallback;
    static BoolCallback* s_ResetCallback;
    static SocialLocalUser* m_LocalUser;
    static trx::Array<SocialUserProfile*>* s_FriendsCache;
    static trx::Array<SocialUserProfile*>* s_UsersCache;
    static trx::Array<SocialAchievementDescription*>* s_DescriptionCache;
    // Never emptied: their native halves live for the run.
    static trx::ArrayList* s_Leaderboards;

private:
    static bool RequireAuthenticated();
};
} // namespace SocialPlatforms

void RegisterGameCenterApi();
} // namespace NorvaEngine
