#pragma once
// The shell's game-service layer behind the social platform's internal
// calls: the local player and its authentication, friends and other players
// with their photos, achievement descriptions, achievements and progress,
// scores, leaderboards and the service's views. Requests go to a
// GameKitBackend whose answers arrive on threads of its choosing; results go
// to managed code through a GameCenterDelivery, either at once on the
// answering thread or through a queue that the player loop drains one
// record per frame.
//
// This machine has no game service: the installed backend is the absent
// one, under which authentication answers "GameCenter is not supported"
// before it returns and every other request completes at once with an empty
// or failed result (nothing is left waiting on a service that cannot
// answer). Tests install a threaded fake.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

typedef std::optional<std::string> GameCenterText;

// A texture for managed code: the placeholder (76 x 76, format 5, texels not
// filled) or one of the photo's size holding the decoded PNG.
struct GameCenterTexture
{
    bool placeholder = true;
    int32_t width = 76;
    int32_t height = 76;
    std::vector<uint8_t> png;
    bool operator==(const GameCenterTexture&) const = default;
};

struct GcUserProfileData
{
    GameCenterText alias;
    GameCenterText playerID;
    int32_t isFriend = 0;
    GameCenterTexture image;
    bool operator==(const GcUserProfileData&) const = default;
};

struct GcAchievementDescriptionData
{
    GameCenterText identifier;
    GameCenterText title;
    GameCenterText achievedDescription;
    GameCenterText unachievedDescription;
    int32_t hidden = 0;
    int32_t maximumPoints = 0;
    bool operator==(const GcAchievementDescriptionData&) const = default;
};

struct GcAchievementData
{
    GameCenterText identifier;
    double percentCompleted = 0.0;
    int32_t completed = 0;
    int32_t hidden = 0;
    int32_t lastReportedDate = 0;  // seconds since 1970, truncated
    bool operator==(const GcAchievementData&) const = default;
};

struct GcScoreData
{
    GameCenterText category;
    int32_t valueLow = 0;
    int32_t valueHigh = 0;
    int32_t date = 0;
    GameCenterText formattedValue;
    GameCenterText playerID;
    int32_t rank = 0;
    bool operator==(const GcScoreData&) const = default;
};

// A managed callback object kept alive by the delivery until its result is
// delivered; 0 keeps nothing.
struct GameCenterCallback
{
    uint64_t handle = 0;
    bool operator==(const GameCenterCallback&) const = default;
};

typedef std::variant<int32_t, uint32_t, GameCenterText, GameCenterCallback, GcUserProfileData, GameCenterTexture, GcAchievementDescriptionData,
                     std::vector<GcAchievementData>, std::vector<GcScoreData>, GcScoreData>
    GameCenterArgument;
typedef std::vector<GameCenterArgument> GameCenterArguments;

// Where results go. Invoke may be called on any thread.
class GameCenterDelivery
{
public:
    virtual ~GameCenterDelivery() = default;
    // A static method of the platform class, by name.
    virtual void Invoke(const char* method, const GameCenterArguments& arguments) = 0;
    // A method of a managed leaderboard object.
    virtual void InvokeOnLeaderboard(uint64_t owner, const char* method, const GameCenterArguments& arguments) = 0;
    virtual void ReleaseCallback(GameCenterCallback callback) = 0;
    // Sends "OnApplicationFocus" to the game; the views of the service take
    // the focus while they are up.
    virtual void SendApplicationFocus(bool focused) = 0;
};

// ---- The service --------------------------------------------------------------------
struct GameKitPlayer
{
    GameCenterText alias;
    GameCenterText playerID;
    bool isFriend = false;
};

// A photo or image as the service hands it over; no image when it has none.
struct GameKitImage
{
    bool present = false;
    double width = 0.0;  // points
    double height = 0.0;
    std::vector<uint8_t> png;
};

struct GameKitAchievementDescription
{
    GameCenterText identifier;
    GameCenterText title;
    GameCenterText achievedDescription;
    GameCenterText unachievedDescription;
    bool hidden = false;
    int32_t maximumPoints = 0;
};

struct GameKitAchievement
{
    std::string identifier;
    double percentComplete = 0.0;
    bool completed = false;
    bool hidden = false;
    double lastReportedDate = 0.0;  // seconds since 1970
    bool showsCompletionBanner = false;
};

struct GameKitScore
{
    GameCenterText leaderboardIdentifier;
    int64_t value = 0;
    double date = 0.0;  // seconds since 1970
    GameCenterText formattedValue;
    GameCenterText playerID;
    int32_t rank = 0;
};

struct GameKitLeaderboardRequest
{
    GameCenterText identifier;
    std::optional<std::vector<std::string>> playerIDs;
    int32_t playerScope = 0;
    int32_t timeScope = 2;
    int32_t rangeStart = 1;
    int32_t rangeLength = 1;
};

struct GameKitLeaderboardResult
{
    std::vector<GameKitScore> scores;
    std::optional<GameKitScore> localPlayerScore;
    uint64_t maxRange = 0;
    GameCenterText title;
};

// An error is the service's localized description; none means success.
typedef std::optional<std::string> GameKitError;

class GameKitBackend
{
public:
    virtual ~GameKitBackend() = default;
    // False when the service is missing: the layer then answers every
    // request itself.
    virtual bool IsAvailable() const = 0;
    virtual bool IsAuthenticated() const = 0;
    virtual GameCenterText LocalAlias() const = 0;
    virtual GameCenterText LocalPlayerID() const = 0;
    virtual bool LocalIsUnderage() const = 0;
    // The handler may run several times: with showView true the service
    // wants its sign-in view up; else the authentication ended.
    virtual void Authenticate(std::function<void(bool showView, GameKitError error)> handler) = 0;
    virtual void LoadLocalPhoto(std::function<void(GameKitImage photo, GameKitError error)> done) = 0;
    virtual void LoadFriendPlayers(std::function<void(std::vector<GameKitPlayer> players, GameKitError error)> done) = 0;
    virtual void LoadPlayers(const std::vector<std::string>& identifiers,
                             std::function<void(std::vector<GameKitPlayer> players, GameKitError error)> done) = 0;
    virtual void LoadPhoto(const GameKitPlayer& player, std::function<void(GameKitImage photo, GameKitError error)> done) = 0;
    virtual void LoadAchievementDescriptions(std::function<void(std::vector<GameKitAchievementDescription>, GameKitError)> done) = 0;
    virtual void LoadDescriptionImage(size_t index, std::function<void(GameKitImage image, GameKitError error)> done) = 0;
    virtual void LoadAchievements(std::function<void(std::vector<GameKitAchievement>, GameKitError)> done) = 0;
    virtual void ReportAchievement(const GameKitAchievement& achievement, std::function<void(GameKitError)> done) = 0;
    virtual void ResetAchievements(std::function<void(GameKitError)> done) = 0;
    virtual void ReportScore(const std::string& leaderboardIdentifier, int64_t value, std::function<void(GameKitError)> done) = 0;
    virtual void LoadScores(const GameKitLeaderboardRequest& request, std::function<void(GameKitLeaderboardResult, GameKitError)> done) = 0;
    // View state 0 leaderboards, 1 achievements; false when no view can be made.
    virtual bool PresentView(int32_t viewState, const GameCenterText& leaderboard, int32_t timeScope) = 0;
};

// The production backend here: no service.
std::unique_ptr<GameKitBackend> NewAbsentGameKitBackend();

// Installs the backend and the delivery (null restores the absent backend
// and no delivery). Main thread, while no request is in flight.
void SetGameKitBackend(std::unique_ptr<GameKitBackend> backend);
void SetGameCenterDelivery(GameCenterDelivery* delivery);
GameKitBackend& GetGameKitBackend();

// ---- Delivery -------------------------------------------------------------------------
void InvokeGameCenterMethod(const char* method, const GameCenterArguments& arguments);
void QueueGameCenterCallback(const char* method, GameCenterCallback callback, GameCenterArguments arguments);
// Delivers at most one queued record; the player loop calls it once a frame.
void DrainGameCenterCallbackQueue();
size_t GetGameCenterQueueLength();

// ---- Operations behind the internal calls ------------------------------------------------
void GameCenterAuthenticate();
bool GameCenterIsAuthenticated();
std::string GameCenterLocalUserName();
std::string GameCenterLocalUserID();
bool GameCenterLocalUserIsUnderage();
// The local photo after authentication, else a new placeholder each time.
GameCenterTexture GameCenterLocalUserImage();
void GameCenterLoadFriends(GameCenterCallback callback);
// identifiers null or empty: the trigger alone.
void GameCenterLoadUsers(const std::vector<std::string>* identifiers, GameCenterCallback callback);
void GameCenterLoadAchievementDescriptions(GameCenterCallback callback);
void GameCenterLoadAchievements(GameCenterCallback callback);
void GameCenterReportProgress(const std::string& identifier, double percent, GameCenterCallback callback);
void GameCenterResetAllAchievements();
void GameCenterShowDefaultAchievementBanner(bool show);
void GameCenterReportScore(int64_t score, const std::string& leaderboardIdentifier, GameCenterCallback callback);
void GameCenterLoadScores(const std::string& leaderboardIdentifier, GameCenterCallback callback);
void GameCenterShowAchievementsUI();
void GameCenterShowLeaderboardUI();
void GameCenterShowSpecificLeaderboardUI(const std::string& leaderboardIdentifier, int32_t timeScope);
// The native half of a managed leaderboard: owner names it for the delivery.
// The owner is shared with loads in flight, which find it 0 once the
// managed leaderboard has let go of its record.
struct GcLeaderboardNative
{
    std::shared_ptr<std::atomic<uint64_t>> owner = std::make_shared<std::atomic<uint64_t>>(0);
    std::shared_ptr<std::atomic<bool>> loading = std::make_shared<std::atomic<bool>>(false);
};
void GameCenterLeaderboardLoadScores(GcLeaderboardNative& record, const std::string& identifier, int32_t rangeStart, int32_t rangeLength,
                                     const std::vector<std::string>* playerIdentifiers, int32_t playerScope, int32_t timeScope,
                                     GameCenterCallback callback);
bool GameCenterLeaderboardIsLoading(const GcLeaderboardNative& record);
// A view of the service finished: the focus returns to the game.
void GameCenterViewDidFinish();

// Pure helpers.
GcScoreData ScoreToData(const GameKitScore& score);
GameCenterTexture TextureFromImage(const GameKitImage& image);

// Tests only: the absent backend, no delivery, an empty queue and cache.
void ResetGameCenterForTesting();
