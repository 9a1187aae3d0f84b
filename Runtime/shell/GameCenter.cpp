/*
 * Carries Game Center requests from the application to an exchangeable backend and brings the
 * results back to managed code through an installed receiver. Results travel two ways: lists,
 * records and pictures are mostly handed to the receiver at once on the thread they arrive on,
 * while most closing callbacks go into a queue that DrainGameCenterCallbackQueue empties one entry
 * per call. A callback handle is released after its closing call, by the drain or by the function
 * that made the call directly. One process-wide State holds backend, receiver, queue, achievement
 * cache and local picture, with one mutex for the queue and another for the cached values.
 */
#include "Runtime/shell/GameCenter.h"

#include <cmath>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"

namespace
{
// Stands in while no real backend is installed. Its loading and reporting methods drop their
// completion handlers without calling them, so a caller that waits for an answer must test
// IsAvailable first and answer by itself. PresentView returns false, which keeps the show
// functions from taking the focus away.
class AbsentGameKitBackend : public GameKitBackend
{
public:
    bool IsAvailable() const override { return false; }
    bool IsAuthenticated() const override { return false; }
    GameCenterText LocalAlias() const override { return std::nullopt; }
    GameCenterText LocalPlayerID() const override { return std::nullopt; }
    bool LocalIsUnderage() const override { return false; }
    void Authenticate(std::function<void(bool, GameKitError)>) override {}
    void LoadLocalPhoto(std::function<void(GameKitImage, GameKitError)>) override {}
    void LoadFriendPlayers(std::function<void(std::vector<GameKitPlayer>, GameKitError)>) override {}
    void LoadPlayers(const std::vector<std::string>&, std::function<void(std::vector<GameKitPlayer>, GameKitError)>) override {}
    void LoadPhoto(const GameKitPlayer&, std::function<void(GameKitImage, GameKitError)>) override {}
    void LoadAchievementDescriptions(std::function<void(std::vector<GameKitAchievementDescription>, GameKitError)>) override {}
    void LoadDescriptionImage(size_t, std::function<void(GameKitImage, GameKitError)>) override {}
    void LoadAchievements(std::function<void(std::vector<GameKitAchievement>, GameKitError)>) override {}
    void ReportAchievement(const GameKitAchievement&, std::function<void(GameKitError)>) override {}
    void ResetAchievements(std::function<void(GameKitError)>) override {}
    void ReportScore(const std::string&, int64_t, std::function<void(GameKitError)>) override {}
    void LoadScores(const GameKitLeaderboardRequest&, std::function<void(GameKitLeaderboardResult, GameKitError)>) override {}
    bool PresentView(int32_t, const GameCenterText&, int32_t) override { return false; }
};

// One managed call waiting for a drain. The callback is kept beside the arguments, even where the
// arguments carry it too, because the drain releases this one after the call; handle 0 means there
// is nothing to release.
struct PendingGameCenterCallback
{
    // Only the pointer is stored, so the name must outlive the queue entry; the callers here pass
    // string literals.
    const char* method;
    GameCenterCallback callback;
    GameCenterArguments arguments;
};

struct State
{
    // Never null: SetGameKitBackend and the reset put the absent backend in place of nothing, so
    // GetGameKitBackend can dereference without a test.
    std::unique_ptr<GameKitBackend> backend = NewAbsentGameKitBackend();
    GameCenterDelivery* delivery = nullptr;
    // Recursive because the drain holds it while it delivers, and a delivery may queue another
    // callback or ask for the queue length on the same thread.
    std::recursive_mutex queueMutex;
    std::deque<PendingGameCenterCallback> queue;
    // Touched from the service's threads and from internal calls.
    std::mutex mutex;
    // Without a value until a photo result was stored or the picture was asked for; a default
    // texture in it means that there is no usable picture.
    std::optional<GameCenterTexture> localUserImage;
    // True between the service's request to show its sign-in view and its next answer, so that the
    // focus is given back only if it was taken.
    bool viewShown = false;
    // No value means the achievements were not loaded yet; an empty map means they were loaded and
    // there are none. GameCenterReportProgress decides by this whether it must load first.
    std::optional<std::map<std::string, GameKitAchievement>> achievementCache;
    bool showCompletionBanner = false;
};

State& GetState()
{
    // Created at the first use and never deleted, so a service callback that arrives while the
    // process shuts down still finds its mutexes and queue.
    static State* state = new State();
    return *state;
}

// Fetches the receiver for a result that is about to be handed over and logs the loss when there
// is none. Callers must still test for null.
GameCenterDelivery* Delivery()
{
    GameCenterDelivery* delivery = GetState().delivery;
    if (delivery == nullptr)
        ErrorString("A Game Center result arrived but no managed receiver is installed; it is dropped.");
    return delivery;
}

void Release(GameCenterCallback callback)
{
    // Handle 0 stands for "no callback", as in the queued calls that have no caller to answer.
    if (callback.handle == 0)
        return;
    // Reads the receiver directly and not through Delivery(), so a missing receiver is not logged
    // a second time for the same result.
    if (GameCenterDelivery* delivery = GetState().delivery)
        delivery->ReleaseCallback(callback);
}

void Focus(bool focused)
{
    if (GameCenterDelivery* delivery = Delivery())
        delivery->SendApplicationFocus(focused);
}

// An error counts only when no photo came with it: a photo delivered together with an error is
// still used.
GameCenterTexture TextureFromPhotoResult(const GameKitImage& photo, const GameKitError& error)
{
    if (error && !photo.present)
        return GameCenterTexture{};
    return TextureFromImage(photo);
}

// Cuts the fraction off and answers 0 for a value that is not finite or does not fit 32 bits. The
// limits apply to the cut value: 2147483647.9 gives 2147483647 and -2147483648.5 gives
// -2147483648, while 2147483648.0 gives 0.
int32_t SecondsSince1970(double seconds)
{
    if (!std::isfinite(seconds) || seconds >= 2147483648.0 || seconds <= -2147483649.0)
        return 0;
    return static_cast<int32_t>(std::trunc(seconds));
}

// Date in UTC for the log lines. A value that is not finite is written as second 0, "1970-01-01
// 00:00:00 +0000".
std::string DateText(double seconds)
{
    const time_t time = static_cast<time_t>(std::isfinite(seconds) ? seconds : 0.0);
    struct tm parts;
    // gmtime_r fills the local struct, unlike gmtime, whose shared result another thread's
    // callback could overwrite.
    if (gmtime_r(&time, &parts) == nullptr)
        return "(no date)";
    char text[64];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S +0000", &parts);
    return text;
}

// The returned pointer belongs to the text passed in and is valid only as long as that text lives
// unchanged.
const char* OrNull(const GameCenterText& text)
{
    return text ? text->c_str() : "(null)";
}

// Players of one request, with a counter of their photos of its own.
void ProcessPlayers(const std::vector<GameKitPlayer>& players, bool friends, std::function<void()> completion,
                    std::function<int32_t(const GameKitPlayer&)> isFriend)
{
    const int32_t n = static_cast<int32_t>(players.size());
    // Sent for an empty list as well, so the receiver drops its former entries. The count goes
    // ahead of the records, which then arrive by index.
    InvokeGameCenterMethod(friends ? "ClearFriends" : "ClearUsers", {n});
    if (n == 0)
    {
        completion();
        return;
    }
    // Shared by the photo handlers, which outlive this call; each request has its own counter, so
    // overlapping requests do not disturb each other.
    auto photos = std::make_shared<std::atomic<int32_t>>(0);
    for (int32_t i = 0; i < n; ++i)
    {
        const GameKitPlayer& player = players[size_t(i)];
        GcUserProfileData record;
        record.alias = player.alias;
        record.playerID = player.playerID;
        // isFriend may be null when the list is empty, since that case has returned before this
        // loop.
        record.isFriend = isFriend(player);
        InvokeGameCenterMethod(friends ? "SetFriends" : "SetUser", {record, i});
    }
    // A second loop, so that every record is with the receiver before the first photo can arrive,
    // even from a backend that answers inside the call.
    for (int32_t i = 0; i < n; ++i)
    {
        GetGameKitBackend().LoadPhoto(players[size_t(i)], [friends, i, n, photos, completion](GameKitImage photo, GameKitError error) {
            InvokeGameCenterMethod(friends ? "SetFriendImage" : "SetUserImage", {TextureFromPhotoResult(photo, error), i});
            // fetch_add returns the value before the addition: with three players the handlers see
            // 0, 1 and 2, and only the last finds 2 + 1 == 3. The completion thus runs once, in
            // whatever order the photos come, provided the backend answers each request exactly
            // once. A failed photo counts too.
            if (photos->fetch_add(1) + 1 == n)
                completion();
        });
    }
}

// Sends a report only if it raises the cached percentage; result gets 1 when the service accepted
// it and 0 otherwise.
void ReportWithCache(const std::string& identifier, double percent, std::function<void(int32_t)> result)
{
    State& state = GetState();
    GameKitAchievement achievement;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.achievementCache)
            state.achievementCache.emplace();
        auto found = state.achievementCache->find(identifier);
        if (found != state.achievementCache->end())
        {
            // With 50 cached, reports of 50 or 40 are not sent and answer 0, while 60 goes on; at
            // 100 or more nothing further is sent. The negated comparison also turns away a
            // percentage that is not a number.
            if (found->second.percentComplete >= 100.0 || !(percent > found->second.percentComplete))
            {
                // Runs with state.mutex held, so result must not lock that mutex itself; the one
                // GameCenterReportProgress passes only queues.
                result(0);
                return;
            }
        }
        else
        {
            // An achievement not in the cache gets an entry here, and its first report goes out
            // without a comparison.
            GameKitAchievement created;
            created.identifier = identifier;
            found = state.achievementCache->emplace(identifier, created).first;
        }
        found->second.showsCompletionBanner = state.showCompletionBanner;
        found->second.percentComplete = percent;
        // Copied so that the service is called after the lock is released and does not depend on
        // the map entry staying in place.
        achievement = found->second;
    }
    GetGameKitBackend().ReportAchievement(achievement, [result](GameKitError error) { result(error ? 0 : 1); });
}

// Serves both score requests: with a record the results go into that leaderboard object and its
// callback is queued; with null they go as one list to the plain score loader.
void LoadScoresWith(const GameKitLeaderboardRequest& request, const GcLeaderboardNative* record, GameCenterCallback callback)
{
    // The shared pointers are copied and the record itself is not captured, because it may be gone
    // when the scores arrive.
    std::shared_ptr<std::atomic<uint64_t>> owner = record != nullptr ? record->owner : nullptr;
    std::shared_ptr<std::atomic<bool>> loading = record != nullptr ? record->loading : nullptr;
    if (loading)
        loading->store(true);
    GetGameKitBackend().LoadScores(request, [owner, loading, callback](GameKitLeaderboardResult result, GameKitError error) {
        std::vector<GcScoreData> scores;
        if (error)
        {
            LogStringMsg(Format("Failed to load scores %s", error->c_str()));
            if (owner != nullptr)
                QueueGameCenterCallback("LeaderboardCallbackWrapper", callback, {callback, int32_t(0)});
        }
        else
        {
            for (size_t i = 0; i < result.scores.size(); ++i)
            {
                const GameKitScore& score = result.scores[i];
                LogStringMsg(Format("Nr %d: %s - %s - %s", int(i), OrNull(score.playerID), OrNull(score.formattedValue), DateText(score.date).c_str()));
                scores.push_back(ScoreToData(score));
            }
            if (owner != nullptr)
            {
                GameCenterDelivery* delivery = Delivery();
                const uint64_t target = owner->load();
                // The owner is read only now, when the scores are there; a value of 0 means there
                // is no leaderboard object to fill, and only the callback is queued.
                if (delivery != nullptr && target != 0)
                {
                    delivery->InvokeOnLeaderboard(target, "SetScores", {scores});
                    if (result.localPlayerScore)
                        delivery->InvokeOnLeaderboard(target, "SetLocalScore", {ScoreToData(*result.localPlayerScore)});
                    delivery->InvokeOnLeaderboard(target, "SetMaxRange", {static_cast<uint32_t>(result.maxRange)});
                    delivery->InvokeOnLeaderboard(target, "SetTitle", {GameCenterText(result.title.value_or(""))});
                }
                // Queued after the Set calls, so the leaderboard already holds its scores, range
                // and title when its callback runs.
                QueueGameCenterCallback("LeaderboardCallbackWrapper", callback, {callback, int32_t(1)});
            }
        }
        if (loading)
            loading->store(false);
        // The plain loader is answered directly, with an empty list after an error. This call
        // bypasses the queue, whose drain would release the handle, so it is released here.
        if (owner == nullptr)
        {
            InvokeGameCenterMethod("ScoreLoaderCallbackWrapper", {callback, scores});
            Release(callback);
        }
    });
}
} // namespace

std::unique_ptr<GameKitBackend> NewAbsentGameKitBackend()
{
    return std::make_unique<AbsentGameKitBackend>();
}

// Takes ownership and destroys the former backend; null brings back the absent one.
void SetGameKitBackend(std::unique_ptr<GameKitBackend> backend)
{
    GetState().backend = backend != nullptr ? std::move(backend) : NewAbsentGameKitBackend();
}

// The receiver is not owned: it must stay alive until another one or null is set.
void SetGameCenterDelivery(GameCenterDelivery* delivery)
{
    GetState().delivery = delivery;
}

// The reference is valid only until the next SetGameKitBackend, so the handlers here fetch the
// backend again and do not keep it.
GameKitBackend& GetGameKitBackend()
{
    return *GetState().backend;
}

// Calls the receiver at once on the current thread; without a receiver the call is logged and
// dropped.
void InvokeGameCenterMethod(const char* method, const GameCenterArguments& arguments)
{
    if (GameCenterDelivery* delivery = Delivery())
        delivery->Invoke(method, arguments);
}

void QueueGameCenterCallback(const char* method, GameCenterCallback callback, GameCenterArguments arguments)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.queueMutex);
    state.queue.push_back(PendingGameCenterCallback{method, callback, std::move(arguments)});
}

// Delivers at most one entry per call, oldest first, so two callbacks queued together arrive in
// two successive drains. The queue stays locked during the delivery, and other threads that want
// to queue wait until it returns.
void DrainGameCenterCallbackQueue()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.queueMutex);
    if (state.queue.empty())
        return;
    // Taken off first: a delivery that queues again on this thread sees a
    // consistent queue.
    PendingGameCenterCallback record = std::move(state.queue.front());
    state.queue.pop_front();
    InvokeGameCenterMethod(record.method, record.arguments);
    // Released only after the call, since the arguments may carry the same handle and the receiver
    // needs it until then.
    Release(record.callback);
}

size_t GetGameCenterQueueLength()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.queueMutex);
    return state.queue.size();
}

// Answers at once if the service is unavailable or the player is already signed in; otherwise the
// outcome is queued from the handler.
void GameCenterAuthenticate()
{
    GameKitBackend& backend = GetGameKitBackend();
    if (!backend.IsAvailable())
    {
        InvokeGameCenterMethod("AuthenticateCallbackWrapper", {int32_t(0), GameCenterText("GameCenter is not supported")});
        return;
    }
    if (backend.IsAuthenticated())
    {
        InvokeGameCenterMethod("AuthenticateCallbackWrapper", {int32_t(1), GameCenterText()});
        return;
    }
    // The handler can run more than once for one request: first with showView set, which takes the
    // focus and gives no answer yet, then with the outcome.
    backend.Authenticate([](bool showView, GameKitError error) {
        State& state = GetState();
        if (showView)
        {
            {
                std::lock_guard<std::mutex> lock(state.mutex);
                state.viewShown = true;
            }
            Focus(false);
            return;
        }
        // Flag read and cleared under one lock, so the focus comes back once for each shown view;
        // sign-in without a view leaves the focus alone.
        bool wasShown = false;
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            wasShown = state.viewShown;
            state.viewShown = false;
        }
        if (wasShown)
            Focus(true);
        if (GetGameKitBackend().IsAuthenticated())
        {
            // Success is announced only after the photo request was answered and its result
            // stored, so scripts that ask for the local picture in their callback find it. A
            // failed photo does not turn the sign-in into a failure.
            GetGameKitBackend().LoadLocalPhoto([](GameKitImage photo, GameKitError photoError) {
                {
                    std::lock_guard<std::mutex> lock(GetState().mutex);
                    GetState().localUserImage = TextureFromPhotoResult(photo, photoError);
                }
                QueueGameCenterCallback("AuthenticateCallbackWrapper", GameCenterCallback{}, {int32_t(1), GameCenterText()});
            });
        }
        else
            QueueGameCenterCallback("AuthenticateCallbackWrapper", GameCenterCallback{}, {int32_t(0), error});
    });
}

bool GameCenterIsAuthenticated()
{
    return GetGameKitBackend().IsAvailable() && GetGameKitBackend().IsAuthenticated();
}

std::string GameCenterLocalUserName()
{
    return GetGameKitBackend().IsAvailable() ? GetGameKitBackend().LocalAlias().value_or("") : std::string();
}

std::string GameCenterLocalUserID()
{
    return GetGameKitBackend().IsAvailable() ? GetGameKitBackend().LocalPlayerID().value_or("") : std::string();
}

bool GameCenterLocalUserIsUnderage()
{
    return GetGameKitBackend().IsAvailable() && GetGameKitBackend().LocalIsUnderage();
}

// Returns a copy of the stored picture. If the player is not signed in, the stored one is replaced
// by a default texture, so it does not reappear at a later sign-in before a new photo was loaded.
GameCenterTexture GameCenterLocalUserImage()
{
    State& state = GetState();
    // Asked before locking, so the backend is not called with the mutex held.
    const bool authenticated = GameCenterIsAuthenticated();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (authenticated && state.localUserImage)
        return *state.localUserImage;
    state.localUserImage = GameCenterTexture{};
    return *state.localUserImage;
}

void GameCenterLoadFriends(GameCenterCallback callback)
{
    auto completion = [callback]() { QueueGameCenterCallback("TriggerFriendsCallbackWrapper", callback, {callback, int32_t(1)}); };
    if (!GetGameKitBackend().IsAvailable())
    {
        // The empty list makes ProcessPlayers send ClearFriends with 0 and complete; the null
        // function is never reached.
        ProcessPlayers({}, true, completion, nullptr);
        return;
    }
    GetGameKitBackend().LoadFriendPlayers([completion](std::vector<GameKitPlayer> players, GameKitError) {
        ProcessPlayers(players, true, completion, [](const GameKitPlayer&) { return int32_t(1); });
    });
}

// Takes two requests in a row: the players by identifier, then the local player's friends, because
// each user record carries a friend mark when it is sent.
void GameCenterLoadUsers(const std::vector<std::string>* identifiers, GameCenterCallback callback)
{
    auto completion = [callback]() { QueueGameCenterCallback("TriggerUsersCallbackWrapper", callback, {callback}); };
    // Nothing to look up: the callback is queued, and the receiver's present user list is not
    // cleared.
    if (identifiers == nullptr || identifiers->empty())
    {
        completion();
        return;
    }
    if (!GetGameKitBackend().IsAvailable())
    {
        ProcessPlayers({}, false, completion, nullptr);
        return;
    }
    GetGameKitBackend().LoadPlayers(*identifiers, [completion](std::vector<GameKitPlayer> players, GameKitError error) {
        if (error || players.empty())
        {
            completion();
            return;
        }
        GetGameKitBackend().LoadFriendPlayers([players, completion](std::vector<GameKitPlayer> friends, GameKitError) {
            // Held through a shared pointer, so copies of the function below use one set. A player
            // without an identifier is marked 0.
            auto friendIDs = std::make_shared<std::set<std::string>>();
            for (const GameKitPlayer& player : friends)
                if (player.playerID)
                    friendIDs->insert(*player.playerID);
            ProcessPlayers(players, false, completion, [friendIDs](const GameKitPlayer& player) {
                return int32_t(player.playerID && friendIDs->count(*player.playerID) != 0 ? 1 : 0);
            });
        });
    });
}

void GameCenterLoadAchievementDescriptions(GameCenterCallback callback)
{
    // Both calls go through the queue, which keeps the clearing ahead of the trigger. The first
    // carries no callback, so the handle is released once, with the second.
    auto failed = [callback]() {
        QueueGameCenterCallback("ClearAchievementDescriptions", GameCenterCallback{}, {int32_t(0)});
        QueueGameCenterCallback("TriggerAchievementDescriptionCallback", callback, {callback});
    };
    if (!GetGameKitBackend().IsAvailable())
    {
        failed();
        return;
    }
    GetGameKitBackend().LoadAchievementDescriptions([callback, failed](std::vector<GameKitAchievementDescription> descriptions, GameKitError error) {
        if (error)
        {
            LogStringMsg(Format("Failed to load achievement descriptions %s", error->c_str()));
            failed();
            return;
        }
        const int32_t n = static_cast<int32_t>(descriptions.size());
        InvokeGameCenterMethod("ClearAchievementDescriptions", {n});
        if (n == 0)
        {
            QueueGameCenterCallback("TriggerAchievementDescriptionCallback", callback, {callback});
            return;
        }
        for (int32_t i = 0; i < n; ++i)
        {
            const GameKitAchievementDescription& description = descriptions[size_t(i)];
            GcAchievementDescriptionData record;
            record.identifier = description.identifier;
            record.title = description.title;
            record.achievedDescription = description.achievedDescription;
            record.unachievedDescription = description.unachievedDescription;
            record.hidden = description.hidden ? 1 : 0;
            record.maximumPoints = description.maximumPoints;
            InvokeGameCenterMethod("SetAchievementDescription", {record, i});
        }
        auto images = std::make_shared<std::atomic<int32_t>>(0);
        for (int32_t i = 0; i < n; ++i)
        {
            // The picture is asked for by its position in the list just loaded, so the backend has
            // to relate the index to that same list.
            GetGameKitBackend().LoadDescriptionImage(size_t(i), [i, n, images, callback](GameKitImage image, GameKitError imageError) {
                if (!imageError)
                    InvokeGameCenterMethod("SetAchievementDescriptionImage", {TextureFromImage(image), i});
                // Counted also when the picture failed; otherwise one missing picture would hold
                // the callback back for good.
                if (images->fetch_add(1) + 1 == n)
                    QueueGameCenterCallback("TriggerAchievementDescriptionCallback", callback, {callback});
            });
        }
    });
}

// Answers with the achievements and, on success, replaces the cache that progress reports are
// compared with. After an error the list is empty and the cache stays as it was.
void GameCenterLoadAchievements(GameCenterCallback callback)
{
    auto answer = [callback](std::vector<GcAchievementData> records) {
        InvokeGameCenterMethod("AchievementCallbackWrapper", {callback, std::move(records)});
        Release(callback);
    };
    if (!GetGameKitBackend().IsAvailable())
    {
        answer({});
        return;
    }
    GetGameKitBackend().LoadAchievements([answer](std::vector<GameKitAchievement> achievements, GameKitError error) {
        std::vector<GcAchievementData> records;
        if (error)
            LogStringMsg(Format("Failed to load achievements %s", error->c_str()));
        else
        {
            std::map<std::string, GameKitAchievement> cache;
            for (size_t i = 0; i < achievements.size(); ++i)
            {
                const GameKitAchievement& achievement = achievements[i];
                LogStringMsg(Format("Nr %d: %s - %d - %s", int(i), achievement.identifier.c_str(), achievement.completed ? 1 : 0,
                                 DateText(achievement.lastReportedDate).c_str()));
                // If an identifier came twice, the cache would keep the last one, while the
                // records sent to the receiver contain both.
                cache[achievement.identifier] = achievement;
                GcAchievementData record;
                record.identifier = achievement.identifier;
                record.percentCompleted = achievement.percentComplete;
                record.completed = achievement.completed ? 1 : 0;
                record.hidden = achievement.hidden ? 1 : 0;
                record.lastReportedDate = SecondsSince1970(achievement.lastReportedDate);
                records.push_back(record);
            }
            // The finished map is moved in under a short lock that ends with this block, so answer
            // calls the receiver without it.
            std::lock_guard<std::mutex> lock(GetState().mutex);
            GetState().achievementCache = std::move(cache);
        }
        answer(std::move(records));
    });
}

// The first report of a session without a cache loads the achievements, so that it is compared
// with the progress the service already has. If that load fails, the report answers 0 and the
// cache stays without a value, so the next report loads again.
void GameCenterReportProgress(const std::string& identifier, double percent, GameCenterCallback callback)
{
    auto result = [callback](int32_t success) { QueueGameCenterCallback("ProgressCallbackWrapper", callback, {callback, success}); };
    if (!GetGameKitBackend().IsAvailable())
    {
        result(0);
        return;
    }
    bool cached = false;
    {
        std::lock_guard<std::mutex> lock(GetState().mutex);
        cached = GetState().achievementCache.has_value();
    }
    if (cached)
    {
        ReportWithCache(identifier, percent, result);
        return;
    }
    GetGameKitBackend().LoadAchievements([identifier, percent, result](std::vector<GameKitAchievement> achievements, GameKitError error) {
        if (error)
        {
            result(0);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(GetState().mutex);
            // Tested again because another request may have filled the cache while this load was
            // under way; its entries can hold newer percentages and are kept.
            if (!GetState().achievementCache)
            {
                std::map<std::string, GameKitAchievement> cache;
                for (const GameKitAchievement& achievement : achievements)
                    cache[achievement.identifier] = achievement;
                GetState().achievementCache = std::move(cache);
            }
        }
        ReportWithCache(identifier, percent, result);
    });
}

void GameCenterResetAllAchievements()
{
    if (!GetGameKitBackend().IsAvailable())
    {
        // The result has no caller's handle, so the empty callback makes the drain release
        // nothing.
        QueueGameCenterCallback("TriggerResetAchievementCallback", GameCenterCallback{}, {int32_t(0)});
        return;
    }
    GetGameKitBackend().ResetAchievements([](GameKitError error) {
        QueueGameCenterCallback("TriggerResetAchievementCallback", GameCenterCallback{}, {int32_t(error ? 0 : 1)});
    });
}

// Applies to reports made from now on: ReportWithCache copies the setting into the achievement it
// is about to send.
void GameCenterShowDefaultAchievementBanner(bool show)
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    GetState().showCompletionBanner = show;
}

void GameCenterReportScore(int64_t score, const std::string& leaderboardIdentifier, GameCenterCallback callback)
{
    auto result = [callback](int32_t success) { QueueGameCenterCallback("ScoreCallbackWrapper", callback, {callback, success}); };
    if (!GetGameKitBackend().IsAvailable())
    {
        result(0);
        return;
    }
    GetGameKitBackend().ReportScore(leaderboardIdentifier, score, [result](GameKitError error) { result(error ? 0 : 1); });
}

void GameCenterLoadScores(const std::string& leaderboardIdentifier, GameCenterCallback callback)
{
    if (!GetGameKitBackend().IsAvailable())
    {
        // Answered directly with an empty list and released here, the same way LoadScoresWith ends
        // a request without a record.
        InvokeGameCenterMethod("ScoreLoaderCallbackWrapper", {callback, std::vector<GcScoreData>()});
        Release(callback);
        return;
    }
    GameKitLeaderboardRequest request;
    request.identifier = leaderboardIdentifier;
    request.timeScope = 2;
    // A range of a single entry, starting at 1.
    request.rangeStart = 1;
    request.rangeLength = 1;
    LoadScoresWith(request, nullptr, callback);
}

// Loads scores into an existing leaderboard object. Without a player list the scores are asked for
// directly; with one the players are looked up first. In that case record.loading must not be
// null.
void GameCenterLeaderboardLoadScores(GcLeaderboardNative& record, const std::string& identifier, int32_t rangeStart, int32_t rangeLength,
                                     const std::vector<std::string>* playerIdentifiers, int32_t playerScope, int32_t timeScope,
                                     GameCenterCallback callback)
{
    if (!GetGameKitBackend().IsAvailable())
    {
        QueueGameCenterCallback("LeaderboardCallbackWrapper", callback, {callback, int32_t(0)});
        return;
    }
    GameKitLeaderboardRequest request;
    request.identifier = identifier;
    request.playerScope = playerScope;
    request.timeScope = timeScope;
    request.rangeStart = rangeStart;
    request.rangeLength = rangeLength;
    if (playerIdentifiers == nullptr)
    {
        LoadScoresWith(request, &record, callback);
        return;
    }
    // A leaderboard of given players is made of the players the service
    // knows; when it cannot load them, a leaderboard of everyone is asked.
    record.loading->store(true);
    // A copy that shares owner and loading flag with the record, since the record may be gone when
    // the players arrive.
    const GcLeaderboardNative shared = record;
    GetGameKitBackend().LoadPlayers(*playerIdentifiers, [request, shared, callback](std::vector<GameKitPlayer> players, GameKitError error) mutable {
        if (error)
        {
            LogStringMsg(Format("Failed to init leaderboard with player ids %s", error->c_str()));
        }
        else
        {
            std::vector<std::string> ids;
            // Players that came back without an identifier are left out: of three with identifiers
            // "a", none and "c", the request names "a" and "c".
            for (const GameKitPlayer& player : players)
                if (player.playerID)
                    ids.push_back(*player.playerID);
            request.playerIDs = std::move(ids);
        }
        LoadScoresWith(request, &shared, callback);
    });
}

bool GameCenterLeaderboardIsLoading(const GcLeaderboardNative& record)
{
    return record.loading != nullptr && record.loading->load();
}

// The focus is taken only if the view really appeared; GameCenterViewDidFinish gives it back.
// Taking it without a view would leave the application unfocused with nothing to end that state.
void GameCenterShowAchievementsUI()
{
    if (GetGameKitBackend().PresentView(1, std::nullopt, 0))
        Focus(false);
}

void GameCenterShowLeaderboardUI()
{
    if (GetGameKitBackend().PresentView(0, std::nullopt, 2))
        Focus(false);
}

void GameCenterShowSpecificLeaderboardUI(const std::string& leaderboardIdentifier, int32_t timeScope)
{
    if (GetGameKitBackend().PresentView(0, leaderboardIdentifier, timeScope))
        Focus(false);
}

// Counterpart of the three show functions, to be called when a view they presented closes.
void GameCenterViewDidFinish()
{
    Focus(true);
}

GcScoreData ScoreToData(const GameKitScore& score)
{
    GcScoreData data;
    data.category = score.leaderboardIdentifier;
    // Made unsigned first, so the shift brings in zeros and the halves are plain bit patterns.
    // 4294967298 becomes low 2 and high 1; -1 becomes -1 in both halves.
    const uint64_t value = static_cast<uint64_t>(score.value);
    data.valueLow = static_cast<int32_t>(static_cast<uint32_t>(value & 0xFFFFFFFFu));
    data.valueHigh = static_cast<int32_t>(static_cast<uint32_t>(value >> 32));
    data.date = SecondsSince1970(score.date);
    data.formattedValue = score.formattedValue;
    data.playerID = score.playerID;
    data.rank = score.rank;
    return data;
}

GameCenterTexture TextureFromImage(const GameKitImage& image)
{
    // The sizes are tested before the casts below, because converting a double that does not fit
    // an int32_t is undefined. The negated comparisons also reject sizes that are not numbers.
    // 16384 itself is accepted, 0.5 is not, and 100.7 becomes 100.
    if (!image.present || !(image.width >= 1.0) || !(image.height >= 1.0) || image.width > 16384.0 || image.height > 16384.0)
        return GameCenterTexture{};
    GameCenterTexture texture;
    texture.placeholder = false;
    texture.width = static_cast<int32_t>(image.width);
    texture.height = static_cast<int32_t>(image.height);
    texture.png = image.png;
    return texture;
}

// Puts the state back to how it starts. Waiting callbacks are discarded without a call or a
// release. The two mutexes are taken one after the other, never together.
void ResetGameCenterForTesting()
{
    State& state = GetState();
    state.backend = NewAbsentGameKitBackend();
    state.delivery = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(state.queueMutex);
        state.queue.clear();
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    state.localUserImage.reset();
    state.viewShown = false;
    state.achievementCache.reset();
    state.showCompletionBanner = false;
}
