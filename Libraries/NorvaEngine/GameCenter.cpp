/*
 * Bridges managed-style social calls to the native Game Center functions and turns native records
 * into profile, achievement, description and score objects. Most requests on GameCenterPlatform
 * first check the local player's sign-in and then hand the caller's callback to a native call; the
 * answer enters through a wrapper method, which converts the records and invokes that callback.
 * Friends, users and achievement descriptions arrive piece by piece instead: a static cache is
 * sized, its slots are filled by index, images are attached, and a trigger method delivers the
 * array. Leaderboard loads go through a GcLeaderboard object that writes the results into the
 * caller's SocialLeaderboard. RegisterGameCenterApi publishes the types, fields and methods to the
 * runtime by name.
 */
#include "Libraries/NorvaEngine/GameCenter.h"

#include <cstdio>
#include <string>

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/FinalizeAfter.h"
#include "Libraries/NorvaEngine/GameCenterCalls.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
namespace SocialPlatforms
{
namespace
{
constexpr const char* kPlaceholderName = "Uninitialized";
// Doubles as the "not filled in yet" mark: get_localUser compares the local user's id with it to
// decide whether the native data must still be fetched. Changing it in one place only would break
// that test.
constexpr const char* kPlaceholderID = "0";

// 1970-01-01 00:00:00 plus seconds, without a time-zone kind.
trx::DateTime EpochPlus(int32_t seconds)
{
    // A tick is 100 nanoseconds, so one second is 10,000,000 ticks. For example, 86400 seconds add
    // 864,000,000,000 ticks and give 1970-01-02 00:00:00. The product is taken in 64 bits, since
    // it outgrows 32 bits after a few minutes. Negative seconds give dates before 1970.
    trx::DateTime date = trx::DateTime::FromParts(1970, 1, 1, 0, 0, 0, 0);
    date._ticks += int64_t(seconds) * 10000000LL;
    date._kind = 0;
    return date;
}

// The value-initialized date, used for an achievement built by hand, which has no report behind
// it. It differs from EpochPlus(0), which is the start of 1970.
trx::DateTime MinimumDate()
{
    return trx::DateTime{};
}

void Say(const std::string& text)
{
    Debug::Log(trx::String::FromUtf8(text));
}

// Turns a null string into an empty one, so the ToString methods can join fields that were never
// set, and an id can be compared without a null check first.
std::string Text(trx::String* text)
{
    return text != nullptr ? text->ToUtf8() : std::string();
}

// Makes a new texture on each call, so profiles built with placeholder values do not share one
// image object.
Texture2D* NewProfileImage()
{
    auto* texture = trx::New<Texture2D>();
    texture->Construct(32, 32, 4, true, false);
    return texture;
}

// The native record carries no state, so each converted profile gets 3, the same value that the
// plain Construct uses. Only an isFriend of exactly 1 counts as a friend; the flags in the
// achievement records take any nonzero value as true.
SocialUserProfile* ProfileFrom(const GcUserProfileData& data)
{
    auto* profile = trx::New<SocialUserProfile>();
    profile->ConstructFull(data.userName, data.userID, data.isFriend == 1, 3, data.image);
    return profile;
}

// Construct is not run on the new object, so all five fields are assigned here. A field added to
// SocialAchievement needs a line here too, or converted achievements will not carry it.
SocialAchievement* AchievementFrom(const GcAchievementData& data)
{
    auto* achievement = trx::New<SocialAchievement>();
    achievement->id = data.m_Identifier;
    achievement->percentCompleted = data.m_PercentCompleted;
    achievement->completed = data.m_Completed != 0;
    achievement->hidden = data.m_Hidden != 0;
    achievement->lastReportedDate = EpochPlus(data.m_LastReportedDate);
    return achievement;
}

// Copies the image reference that is in the record at this moment. An image that arrives later
// replaces it through SetAchievementDescriptionImage.
SocialAchievementDescription* DescriptionFrom(const GcAchievementDescriptionData& data)
{
    auto* description = trx::New<SocialAchievementDescription>();
    description->id = data.m_Identifier;
    description->title = data.m_Title;
    description->image = data.m_Image;
    description->achievedDescription = data.m_AchievedDescription;
    description->unachievedDescription = data.m_UnachievedDescription;
    description->hidden = data.m_Hidden != 0;
    description->points = data.m_Points;
    return description;
}

// Fills all six fields itself and skips SocialScore::Construct, whose current date and rank of -1
// would only be overwritten. It serves both the leaderboard path and ScoreLoaderCallbackWrapper,
// so both read a record in the same way.
SocialScore* ScoreFrom(const GcScoreData& data)
{
    auto* score = trx::New<SocialScore>();
    score->leaderboardID = data.m_Category;
    // The 64-bit score arrives as two halves. High 1 and low 5 give 4294967296 + 5 = 4294967301; a
    // high half with all bits set and a low half of 0 give -4294967296. The high half goes through
    // an unsigned type so that the shift never works on a negative number.
    score->value = int64_t((uint64_t(uint32_t(data.m_ValueHigh)) << 32) | uint64_t(data.m_ValueLow));
    score->userID = data.m_PlayerID;
    score->date = EpochPlus(data.m_Date);
    score->displayValue = data.m_DisplayValue;
    score->rank = data.m_Rank;
    return score;
}

// A cache of that size: kept when it has it, else a new one of nulls.
template<class T>
void Resize(trx::Array<T*>*& cache, int32_t size)
{
    // A negative count is treated as zero, so the cache becomes an empty array and not a null one.
    if (size < 0)
        size = 0;
    // With a cache of 3, a size of 3 keeps the same array and its entries, which stay until they
    // are overwritten; a size of 5 puts a new array of five nulls in its place. Code that still
    // holds the former array keeps it unchanged.
    if (cache == nullptr || cache->Length() != size)
        cache = trx::Array<T*>::New(size);
}

template<class T>
T* CallbackAs(trx::Object* callback)
{
    // The cast does no type check at run time. Each wrapper must therefore name the same delegate
    // type that the matching request method accepted, such as ProfilesCallback for LoadUsers.
    return static_cast<T*>(callback);
}
} // namespace

// Holds the callback between Authenticate and its answer, because the native authenticate call
// takes no arguments that could carry it.
AuthenticateCallback* GameCenterPlatform::s_AuthenticateCallback = nullptr;
BoolCallback* GameCenterPlatform::s_ResetCallback = nullptr;
// Created on first need by whichever of get_localUser, PopulateLocalUser or
// TriggerFriendsCallbackWrapper runs first. After that the same object is updated in place, so
// references that callers hold see the new values.
SocialLocalUser* GameCenterPlatform::m_LocalUser = nullptr;
// Becomes the local user's friends array itself once TriggerFriendsCallbackWrapper has run.
trx::Array<SocialUserProfile*>* GameCenterPlatform::s_FriendsCache = nullptr;
trx::Array<SocialUserProfile*>* GameCenterPlatform::s_UsersCache = nullptr;
trx::Array<SocialAchievementDescription*>* GameCenterPlatform::s_DescriptionCache = nullptr;
// Stays null until the first leaderboard load, which IsLoading takes to mean that nothing is
// loading.
trx::ArrayList* GameCenterPlatform::s_Leaderboards = nullptr;

// Gives a board that can be loaded once the caller has set a real id. The range starts at 1 with a
// count of 10, and both arrays are empty and not null; LoadLeaderboardScores relies on that for
// userFilter.
void SocialLeaderboard::Construct()
{
    id = trx::String::FromUtf8("Invalid");
    title = trx::String::FromUtf8("Invalid");
    range = ScoreRange{1, 10};
    userScope = 0;
    timeScope = 2;
    loading = false;
    localUserScore = trx::New<SocialScore>();
    localUserScore->Construct(trx::String::FromUtf8("Invalid"), 0);
    maxRange = 0;
    scores = trx::Array<SocialScore*>::New(0);
    userFilter = trx::Array<trx::String*>::New(0);
}

// Shows the sizes of the scores and the filter, not their contents, and counts a null array as 0.
// A fresh board starts with "ID: 'Invalid' Title: 'Invalid' Loading: 'False' Range: [1,10]
// MaxRange: '0' Scores: '0'".
trx::String* SocialLeaderboard::ToString()
{
    return trx::String::FromUtf8("ID: '" + Text(id) + "' Title: '" + Text(title) + "' Loading: '" + (loading ? "True" : "False") +
                                 "' Range: [" + std::to_string(range.from) + "," + std::to_string(range.count) + "] MaxRange: '" +
                                 std::to_string(maxRange) + "' Scores: '" + std::to_string(scores != nullptr ? scores->Length() : 0) +
                                 "' UserScope: '" + std::to_string(userScope) + "' TimeScope: '" + std::to_string(timeScope) +
                                 "' UserFilter: '" + std::to_string(userFilter != nullptr ? userFilter->Length() : 0) + "'");
}

// Ties this object to the caller's board. The setters below write their results straight into that
// board, and do nothing when it is null.
void GcLeaderboard::Construct(SocialLeaderboard* board)
{
    m_GenericLeaderboard = board;
}

bool GcLeaderboard::Loading()
{
    return NORVA_CHECKED_CALL(GcLeaderboard, Loading)(this);
}

void GcLeaderboard::Dispose()
{
    NORVA_CHECKED_CALL(GcLeaderboard, Dispose)(this);
}

// The board is tested before the records, so null records raise an exception only when there is a
// board to fill.
void GcLeaderboard::SetScores(trx::Array<GcScoreData>* records)
{
    if (m_GenericLeaderboard == nullptr)
        return;
    if (records == nullptr)
        trx::RaiseNullReferenceException();
    auto* converted = trx::Array<SocialScore*>::New(records->Length());
    for (int64_t i = 0; i < records->Length(); ++i)
        (*converted)[i] = ScoreFrom((*records)[i]);
    // Assigned after the whole array is converted, so the board keeps its former scores until the
    // new ones are complete. An empty record array gives an empty score array.
    m_GenericLeaderboard->scores = converted;
}

void GcLeaderboard::SetLocalScore(GcScoreData record)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->localUserScore = ScoreFrom(record);
}

void GcLeaderboard::SetMaxRange(uint32_t value)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->maxRange = value;
}

// Replaces the placeholder title "Invalid" that the board was constructed with.
void GcLeaderboard::SetTitle(trx::String* text)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->title = text;
}

// Runs the same Dispose that callers can use directly, so cleanup at finalization and explicit
// cleanup share one path.
void GcLeaderboard::Finalize()
{
    FinalizeAfter(*this, [this]() { Dispose(); });
}

void SocialUserProfile::Construct()
{
    ConstructFull(trx::String::FromUtf8(kPlaceholderName), trx::String::FromUtf8(kPlaceholderID), false, 3, NewProfileImage());
}

// Every full set of profile values goes through here, both the placeholders and the native
// records. The references are stored as they come, with no null checks; ToString copes with a null
// name or id through Text.
void SocialUserProfile::ConstructFull(trx::String* name, trx::String* identifier, bool isFriendOfLocal, int32_t userState, Texture2D* picture)
{
    userName = name;
    id = identifier;
    isFriend = isFriendOfLocal;
    state = userState;
    image = picture;
}

// Joins id, name, friend flag and state. A profile with placeholder values gives "0 -
// Uninitialized - False - 3".
trx::String* SocialUserProfile::ToString()
{
    return trx::String::FromUtf8(Text(id) + " - " + Text(userName) + " - " + (isFriend ? "True" : "False") + " - " + std::to_string(state));
}

void SocialLocalUser::Construct()
{
    // The base step must run, because it sets the id to the placeholder that get_localUser looks
    // for; without it the native user data would not be fetched there.
    SocialUserProfile::Construct();
    friends = trx::Array<SocialUserProfile*>::New(0);
    authenticated = false;
    underage = false;
}

// Only the id and the percentage come from the caller. The completed flag starts as false whatever
// the percentage is, so 100 does not set it.
void SocialAchievement::Construct(trx::String* identifier, double percent)
{
    id = identifier;
    percentCompleted = percent;
    completed = false;
    hidden = false;
    lastReportedDate = MinimumDate();
}

trx::String* SocialAchievement::ToString()
{
    char percent[32];
    // The %g format keeps six significant digits and drops trailing zeros: 50.0 becomes "50" and
    // 33.3333333 becomes "33.3333". Its longest results, such as "-1.23457e-308", fit well within
    // 32 characters.
    std::snprintf(percent, sizeof(percent), "%g", percentCompleted);
    return trx::String::FromUtf8(Text(id) + " - " + percent + " - " + (completed ? "True" : "False") + " - " + (hidden ? "True" : "False") +
                                 " - " + Text(lastReportedDate.ToString()));
}

// Describes a score that no server has ranked: rank -1, the placeholder player id and the current
// time as its date. Scores that come from native records do not pass through here.
void SocialScore::Construct(trx::String* leaderboard, int64_t score)
{
    leaderboardID = leaderboard;
    value = score;
    userID = trx::String::FromUtf8(kPlaceholderID);
    date = trx::DateTime::Now();
    displayValue = trx::String::FromUtf8("");
    rank = -1;
}

trx::String* SocialScore::ToString()
{
    return trx::String::FromUtf8("Rank: '" + std::to_string(rank) + "' Value: '" + std::to_string(value) + "' Category: '" + Text(leaderboardID) +
                                 "' PlayerID: '" + Text(userID) + "' Date: '" + Text(date.ToString()) + "'");
}

// The gate in front of the load, report and UI requests. When it returns false it has only written
// a log line, so the calling method must still answer its own callback.
bool GameCenterPlatform::RequireAuthenticated()
{
    // Going through get_localUser matters, since that call fetches the native user data if the
    // player has signed in but the cached user still has the placeholder id. The flag read here is
    // the cached one, which PopulateLocalUser refreshes.
    if (get_localUser()->authenticated)
        return true;
    Say("Game Center: the local player must be authenticated first.");
    return false;
}

// A second call before the answer replaces the first callback, and a null callback is allowed: the
// local user is still refreshed when the answer arrives.
void GameCenterPlatform::Authenticate(AuthenticateCallback* callback)
{
    // Stored before the native call, so that an answer given during that call already finds it.
    s_AuthenticateCallback = callback;
    NORVA_CHECKED_CALL(GameCenterPlatform, Internal_Authenticate)();
}

// Returns the same object on every call and never null. Before sign-in that object carries the
// placeholder values.
SocialLocalUser* GameCenterPlatform::get_localUser()
{
    if (m_LocalUser == nullptr)
    {
        m_LocalUser = trx::New<SocialLocalUser>();
        m_LocalUser->Construct();
    }
    // Fills the user when the native side reports a sign-in and the id is still "0". With any
    // other id the cached values are returned as they are, which avoids fetching the name, id and
    // image on each call.
    if (NORVA_CHECKED_CALL(GameCenterPlatform, Internal_Authenticated)() && Text(m_LocalUser->id) == kPlaceholderID)
        PopulateLocalUser();
    return m_LocalUser;
}

void GameCenterPlatform::PopulateLocalUser()
{
    // Creates the object directly and does not ask get_localUser for it, because that method calls
    // this one and the two could call each other without end while the id is still the
    // placeholder.
    if (m_LocalUser == nullptr)
    {
        m_LocalUser = trx::New<SocialLocalUser>();
        m_LocalUser->Construct();
    }
    // Overwrites the five values that the native side supplies. The friends array and the state
    // are left alone, so a friends list loaded earlier stays on the user.
    m_LocalUser->authenticated = NORVA_CHECKED_CALL(GameCenterPlatform, Internal_Authenticated)();
    m_LocalUser->userName = NORVA_CHECKED_CALL(GameCenterPlatform, Internal_UserName)();
    m_LocalUser->id = NORVA_CHECKED_CALL(GameCenterPlatform, Internal_UserID)();
    m_LocalUser->underage = NORVA_CHECKED_CALL(GameCenterPlatform, Internal_Underage)();
    m_LocalUser->image = static_cast<Texture2D*>(NORVA_CHECKED_CALL(GameCenterPlatform, Internal_UserImage)());
}

void GameCenterPlatform::LoadFriends(BoolCallback* callback)
{
    if (!RequireAuthenticated())
    {
        // A refused request is answered at once, before this method returns, so callers must be
        // ready for their callback to run inside the call.
        if (callback != nullptr)
            callback->Invoke(false);
        return;
    }
    // The callback travels with the request and is not kept in a static, so several loads can each
    // carry their own. TriggerFriendsCallbackWrapper receives it as an argument.
    NORVA_CHECKED_CALL(GameCenterPlatform, Internal_LoadFriends)(callback);
}

void GameCenterPlatform::LoadUsers(trx::Array<trx::String*>* userIDs, ProfilesCallback* callback)
{
    if (!RequireAuthenticated())
    {
        // A refusal gives an empty array and not null, so a callback can loop over it without a
        // check. It looks the same as a search that found nobody; the log line tells them apart.
        if (callback != nullptr)
            callback->Invoke(trx::Array<SocialUserProfile*>::New(0));
        return;
    }
    NORVA_CHECKED_CALL(GameCenterPlatform, Internal_LoadUsers)(userIDs, callback);
}

void GameCenterPlatform::LoadAchievementDescriptions(DescriptionsCallback* callback)
{
    if (!RequireAuthenticated())
    {
        if (callback != nullptr)
            callback->Invoke(trx::Array<SocialAchievementDescription*>::New(0));
        return;
    }
    // The results come back through the description cache, and
    // TriggerAchievementDescriptionCallback delivers them.
    NORVA_CHECKED_CALL(GameCenterPlatform, Internal_LoadAchievementDescriptions)(callback);
}

void GameCenterPlatform::LoadAchievements(AchievementsCallback* callback)
{
    if (!RequireAuthenticated())
    {
        if (callback != nullptr)
            callback->Invoke(trx::Array<SocialAchievement*>::New(0));
        return;
    }
    // Unlike descriptions, achievements need no cache: AchievementCallbackWrapper takes all the
    // records in one array.
    NORVA_CHECKED_CALL(GameCenterPlatform, Internal_LoadAchievements)(callback);
}

void GameCenterPlatform::ReportProgress(trx::String* id, double progress, BoolCallback* callback)
{
    if (!RequireAuthenticated())
    {
        if (callback != nullptr)
            callback->Invoke(false);
        return;
    }
    // The progress value is passed on exactly as given, with no clamping or rounding at this
    // level.
    NORVA_CHECKED_CALL(GameCenterPlatform, Internal_ReportProgress)(id, progress, callback);
}

void GameCenterPlatform::ReportScore(int64_t score, trx::String* leaderboardID, BoolCallback* callback)
{
    if (!RequireAuthenticated())
    {
        if (callback != nullptr)
            callback->Invoke(false);
        return;
    }
    NORVA_CHECKED_CALL(GameCenterPlatform, Internal_ReportScore)(score, leaderboardID, callback);
}

// Loads scores for a bare leaderboard id and delivers them as an array. The variant that takes a
// board object fills that board and reports only success or failure.
void GameCenterPlatform::LoadScores(trx::String* leaderboardID, ScoresCallback* callback)
{
    if (!RequireAuthenticated())
    {
        if (callback != nullptr)
            callback->Invoke(trx::Array<SocialScore*>::New(0));
        return;
    }
    NORVA_CHECKED_CALL(GameCenterPlatform, Internal_LoadScores)(leaderboardID, callback);
}

// The sign-in check comes first, so a signed-out caller gets false even when the object passed in
// is no leaderboard; the type is tested only after that.
void GameCenterPlatform::LoadLeaderboardScores(trx::Object* leaderboard, BoolCallback* callback)
{
    if (!RequireAuthenticated())
    {
        if (callback != nullptr)
            callback->Invoke(false);
        return;
    }
    SocialLeaderboard* board = trx::As<SocialLeaderboard>(leaderboard);
    if (board == nullptr)
        trx::RaiseInvalidCastException("The leaderboard is not one of this platform's.");
    // Checked before any object is created or listed, since the filter's length is read further
    // down. An empty filter is fine, a null one raises.
    if (board->userFilter == nullptr)
        trx::RaiseNullReferenceException();
    // Each load gets its own GcLeaderboard, bound to the caller's board, so results of loads for
    // different boards cannot land in the wrong one.
    auto* native = trx::New<GcLeaderboard>();
    native->Construct(board);
    if (s_Leaderboards == nullptr)
        s_Leaderboards = trx::ArrayList::New();
    // Listed before the native load starts, so that IsLoading can find the board from the first
    // moment of the load.
    s_Leaderboards->Add(native);
    // An empty filter is sent as null. A board with two user ids passes its array, while a freshly
    // constructed board passes null.
    trx::Array<trx::String*>* filter = board->userFilter->Length() > 0 ? board->userFilter : nullptr;
    NORVA_CHECKED_CALL(GcLeaderboard, Internal_LoadScores)(native, board->id, board->range.from, board->range.count, filter, board->userScope,
                                                          board->timeScope, callback);
}

bool GameCenterPlatform::IsLoading(trx::Object* leaderboard)
{
    // Without a sign-in, or before any leaderboard load, the answer is false and the argument is
    // not examined.
    if (!RequireAuthenticated() || s_Leaderboards == nullptr)
        return false;
    for (int32_t i = 0; i < s_Leaderboards->get_Count(); ++i)
    {
        auto* native = static_cast<GcLeaderboard*>(s_Leaderboards->get_Item(i));
        if (trx::As<SocialLeaderboard>(leaderboard) == nullptr)
            trx::RaiseInvalidCastException("The leaderboard is not one of this platform's.");
        // Matches by object identity and not by id: two boards that share an id are separate, and
        // asking about one does not find the other's load.
        if (native->m_GenericLeaderboard == leaderboard)
            return native->Loading();
    }
    return false;
}

// The result has placeholder texts, so the caller sets at least the id before passing it to
// LoadScores.
SocialLeaderboard* GameCenterPlatform::NewLeaderboard()
{
    auto* board = trx::New<SocialLeaderboard>();
    board->Construct();
    return board;
}

// There is no callback here; when the player is not signed in, the log line from the check is the
// only sign that nothing opened.
void GameCenterPlatform::ShowAchievementsUI()
{
    if (RequireAuthenticated())
        NORVA_CHECKED_CALL(GameCenterPlatform, Internal_ShowAchievementsUI)();
}

void GameCenterPlatform::ShowLeaderboardUI()
{
    if (RequireAuthenticated())
        NORVA_CHECKED_CALL(GameCenterPlatform, Internal_ShowLeaderboardUI)();
}

void GameCenterPlatform::ResetAllAchievements(BoolCallback* callback)
{
    // Kept in a static because the native reset call takes no argument. It is set before the call,
    // so an immediate answer through TriggerResetAchievementCallback reaches it; passing null
    // removes a callback left from an earlier request.
    s_ResetCallback = callback;
    NORVA_CHECKED_CALL(GameCenterPlatform, Internal_ResetAllAchievements)();
}

void GameCenterPlatform::ShowDefaultAchievementBanner(bool show)
{
    NORVA_CHECKED_CALL(GameCenterPlatform, Internal_ShowDefaultAchievementBanner)(show);
}

void GameCenterPlatform::ShowSpecificLeaderboardUI(trx::String* leaderboardID, int32_t timeScope)
{
    NORVA_CHECKED_CALL(GameCenterPlatform, Internal_ShowSpecificLeaderboardUI)(leaderboardID, timeScope);
}

void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result, trx::String* error)
{
    // Runs before the callback and even without one, so code in the callback already sees the new
    // sign-in state through get_localUser.
    PopulateLocalUser();
    // The copy lets the static be cleared before the callback runs. If the callback calls
    // Authenticate again, the new callback it stores is then not wiped out on return.
    AuthenticateCallback* callback = s_AuthenticateCallback;
    if (callback == nullptr)
        return;
    // One answer per request.
    s_AuthenticateCallback = nullptr;
    // Only a result of exactly 1 means success; any other number is reported as false. The error
    // text is passed along in both cases.
    callback->Invoke(result == 1, error);
}

// First step of a friends load: size the cache here, then SetFriends for each index, then
// SetFriendImage, then the trigger. Slots written before this call may be lost, because a
// different size brings in a new array.
void GameCenterPlatform::ClearFriends(int32_t size)
{
    Resize(s_FriendsCache, size);
}

void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t index)
{
    // In a cache of 3, indexes 0 to 2 are accepted; 3 or -1 is logged and that friend is skipped,
    // while the rest of the load goes on.
    if (s_FriendsCache == nullptr || index < 0 || index >= s_FriendsCache->Length())
    {
        Say("Game Center: a friend's index " + std::to_string(index) + " is out of range.");
        return;
    }
    (*s_FriendsCache)[index] = ProfileFrom(data);
}

void GameCenterPlatform::SetFriendImage(Texture2D* texture, int32_t index)
{
    SafeSetUserImage(s_FriendsCache, texture, index);
}

// Publishes the cache first and calls back second, so the callback can read the friends from the
// local user. The list is attached whatever the result is; with no cache, the friends already
// there stay.
void GameCenterPlatform::TriggerFriendsCallbackWrapper(trx::Object* callback, int32_t result)
{
    if (s_FriendsCache != nullptr)
    {
        if (m_LocalUser == nullptr)
        {
            m_LocalUser = trx::New<SocialLocalUser>();
            m_LocalUser->Construct();
        }
        // The user gets the cache array itself and not a copy, so later SetFriends and
        // SetFriendImage calls on the same array show through the user as well.
        m_LocalUser->friends = s_FriendsCache;
    }
    if (callback != nullptr)
        CallbackAs<BoolCallback>(callback)->Invoke(result == 1);
}

// The users cache follows the same steps as the friends cache but is a separate array, so loading
// other players does not disturb the friends list.
void GameCenterPlatform::ClearUsers(int32_t size)
{
    Resize(s_UsersCache, size);
}

void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t index)
{
    if (s_UsersCache == nullptr || index < 0 || index >= s_UsersCache->Length())
    {
        Say("Game Center: a player's index " + std::to_string(index) + " is out of range.");
        return;
    }
    (*s_UsersCache)[index] = ProfileFrom(data);
}

void GameCenterPlatform::SetUserImage(Texture2D* texture, int32_t index)
{
    SafeSetUserImage(s_UsersCache, texture, index);
}

void GameCenterPlatform::TriggerUsersCallbackWrapper(trx::Object* callback)
{
    // The callback receives the cache array itself, or an empty array if no users were ever
    // loaded, so it never has to handle null.
    if (callback != nullptr)
        CallbackAs<ProfilesCallback>(callback)->Invoke(s_UsersCache != nullptr ? s_UsersCache : trx::Array<SocialUserProfile*>::New(0));
}

// Shared by the friends and the users cache. The tests run from left to right, so the slot is read
// only after the array and the index have proved valid.
void GameCenterPlatform::SafeSetUserImage(trx::Array<SocialUserProfile*>*& cache, Texture2D* texture, int32_t index)
{
    // A null slot means that the array was sized but this profile was not set yet. The image has
    // nowhere to go then, so a profile must be stored before its image arrives.
    if (cache == nullptr || index < 0 || index >= cache->Length() || (*cache)[index] == nullptr)
    {
        Say("Game Center: an image arrived for player " + std::to_string(index) + ", who is not in the list.");
        Say("Game Center: the image is dropped.");
        return;
    }
    (*cache)[index]->image = texture;
}

void GameCenterPlatform::ClearAchievementDescriptions(int32_t size)
{
    Resize(s_DescriptionCache, size);
}

void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t index)
{
    // A missing cache raises an exception here, whereas SetFriends and SetUser only log and skip.
    // ClearAchievementDescriptions therefore has to come first.
    if (s_DescriptionCache == nullptr)
        trx::RaiseIndexOutOfRangeException();
    (*s_DescriptionCache)[index] = DescriptionFrom(data);
}

void GameCenterPlatform::SetAchievementDescriptionImage(Texture2D* texture, int32_t index)
{
    // Same order of tests as for user images: array, index, then the slot, which is null until
    // SetAchievementDescription has filled it.
    if (s_DescriptionCache == nullptr || index < 0 || index >= s_DescriptionCache->Length() || (*s_DescriptionCache)[index] == nullptr)
    {
        Say("Game Center: an image arrived for achievement description " + std::to_string(index) + ", which is not in the list.");
        return;
    }
    (*s_DescriptionCache)[index]->image = texture;
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback(trx::Object* callback)
{
    // Without a cache nothing is delivered. An empty cache is different: it is logged and still
    // passed on, so the caller learns that the load ended with no entries.
    if (callback == nullptr || s_DescriptionCache == nullptr)
        return;
    if (s_DescriptionCache->Length() == 0)
        Say("Game Center: no achievement descriptions were found.");
    CallbackAs<DescriptionsCallback>(callback)->Invoke(s_DescriptionCache);
}

void GameCenterPlatform::AchievementCallbackWrapper(trx::Object* callback, trx::Array<GcAchievementData>* records)
{
    // Tested before the records, so nothing is converted when nobody waits for the result, and
    // null records raise an exception only if there is a callback.
    if (callback == nullptr)
        return;
    if (records == nullptr)
        trx::RaiseNullReferenceException();
    if (records->Length() == 0)
        Say("Game Center: no achievements were found.");
    auto* achievements = trx::Array<SocialAchievement*>::New(records->Length());
    for (int64_t i = 0; i < records->Length(); ++i)
        (*achievements)[i] = AchievementFrom((*records)[i]);
    // Each answer builds a new array, so the receiver may keep or change it without affecting a
    // later load. An empty answer is delivered as an empty array after the log line.
    CallbackAs<AchievementsCallback>(callback)->Invoke(achievements);
}

void GameCenterPlatform::ProgressCallbackWrapper(trx::Object* callback, bool success)
{
    if (callback != nullptr)
        CallbackAs<BoolCallback>(callback)->Invoke(success);
}

void GameCenterPlatform::ScoreCallbackWrapper(trx::Object* callback, bool success)
{
    if (callback != nullptr)
        CallbackAs<BoolCallback>(callback)->Invoke(success);
}

void GameCenterPlatform::ScoreLoaderCallbackWrapper(trx::Object* callback, trx::Array<GcScoreData>* records)
{
    // Follows the same order as the achievements wrapper: no callback means no work, then the null
    // check, then conversion into a fresh array. An empty result is delivered without a log line.
    if (callback == nullptr)
        return;
    if (records == nullptr)
        trx::RaiseNullReferenceException();
    auto* scores = trx::Array<SocialScore*>::New(records->Length());
    for (int64_t i = 0; i < records->Length(); ++i)
        (*scores)[i] = ScoreFrom((*records)[i]);
    CallbackAs<ScoresCallback>(callback)->Invoke(scores);
}

// Carries only success or failure. The scores themselves are in the caller's board, where
// GcLeaderboard's setters put them.
void GameCenterPlatform::LeaderboardCallbackWrapper(trx::Object* callback, bool success)
{
    if (callback != nullptr)
        CallbackAs<BoolCallback>(callback)->Invoke(success);
}

void GameCenterPlatform::TriggerResetAchievementCallback(bool result)
{
    if (s_ResetCallback != nullptr)
        s_ResetCallback->Invoke(result);
}
} // namespace SocialPlatforms

// The strings are the names the runtime sees, and they often differ from the C++ members. Renaming
// a C++ member is harmless as long as its string stays; changing a string changes the published
// name.
void RegisterGameCenterApi()
{
    using namespace SocialPlatforms;
    using trx::RegisterClass;
    const char* image = kNorvaEngineImageName;
    const char* ns = "NorvaEngine.SocialPlatforms.GameCenter";
    // The four record types come first. Their published field names equal their C++ names, and the
    // native data is read from exactly these fields by the conversion helpers.
    RegisterClass<GcUserProfileData>(image, ns, "GcUserProfileData")
        .Field("userName", &GcUserProfileData::userName)
        .Field("userID", &GcUserProfileData::userID)
        .Field("isFriend", &GcUserProfileData::isFriend)
        .Field("image", &GcUserProfileData::image);
    RegisterClass<GcAchievementDescriptionData>(image, ns, "GcAchievementDescriptionData")
        .Field("m_Identifier", &GcAchievementDescriptionData::m_Identifier)
        .Field("m_Title", &GcAchievementDescriptionData::m_Title)
        .Field("m_Image", &GcAchievementDescriptionData::m_Image)
        .Field("m_AchievedDescription", &GcAchievementDescriptionData::m_AchievedDescription)
        .Field("m_UnachievedDescription", &GcAchievementDescriptionData::m_UnachievedDescription)
        .Field("m_Hidden", &GcAchievementDescriptionData::m_Hidden)
        .Field("m_Points", &GcAchievementDescriptionData::m_Points);
    RegisterClass<GcAchievementData>(image, ns, "GcAchievementData")
        .Field("m_Identifier", &GcAchievementData::m_Identifier)
        .Field("m_PercentCompleted", &GcAchievementData::m_PercentCompleted)
        .Field("m_Completed", &GcAchievementData::m_Completed)
        .Field("m_Hidden", &GcAchievementData::m_Hidden)
        .Field("m_LastReportedDate", &GcAchievementData::m_LastReportedDate);
    RegisterClass<GcScoreData>(image, ns, "GcScoreData")
        .Field("m_Category", &GcScoreData::m_Category)
        .Field("m_ValueLow", &GcScoreData::m_ValueLow)
        .Field("m_ValueHigh", &GcScoreData::m_ValueHigh)
        .Field("m_Date", &GcScoreData::m_Date)
        .Field("m_DisplayValue", &GcScoreData::m_DisplayValue)
        .Field("m_PlayerID", &GcScoreData::m_PlayerID)
        .Field("m_Rank", &GcScoreData::m_Rank);

    const char* impl = "NorvaEngine.SocialPlatforms.Impl";
    // From here the published class names drop the "Social" prefix and several fields get an "m_"
    // name, such as "m_ID" for id.
    RegisterClass<SocialUserProfile>(image, impl, "UserProfile")
        .Field("m_UserName", &SocialUserProfile::userName)
        .Field("m_ID", &SocialUserProfile::id)
        .Field("m_IsFriend", &SocialUserProfile::isFriend)
        .Field("m_State", &SocialUserProfile::state)
        .Field("m_Image", &SocialUserProfile::image)
        .Constructor(&SocialUserProfile::Construct)
        .Method("ToString", &SocialUserProfile::ToString, trx::kMethodPublic | trx::kMethodVirtual);
    // Only the three added fields are listed; name, id, state and image come from the parent
    // registered just above.
    RegisterClass<SocialLocalUser>(image, impl, "LocalUser")
        .Parent<SocialUserProfile>()
        .Field("m_Friends", &SocialLocalUser::friends)
        .Field("m_Authenticated", &SocialLocalUser::authenticated)
        .Field("m_Underage", &SocialLocalUser::underage)
        .Constructor(&SocialLocalUser::Construct);
    RegisterClass<SocialAchievement>(image, impl, "Achievement")
        .Field("m_Completed", &SocialAchievement::completed)
        .Field("m_Hidden", &SocialAchievement::hidden)
        .Field("m_LastReportedDate", &SocialAchievement::lastReportedDate)
        .Field("id", &SocialAchievement::id)
        .Field("percentCompleted", &SocialAchievement::percentCompleted)
        .Method("ToString", &SocialAchievement::ToString, trx::kMethodPublic | trx::kMethodVirtual);
    RegisterClass<SocialAchievementDescription>(image, impl, "AchievementDescription")
        .Field("m_Title", &SocialAchievementDescription::title)
        .Field("m_Image", &SocialAchievementDescription::image)
        .Field("m_AchievedDescription", &SocialAchievementDescription::achievedDescription)
        .Field("m_UnachievedDescription", &SocialAchievementDescription::unachievedDescription)
        .Field("m_Hidden", &SocialAchievementDescription::hidden)
        .Field("m_Points", &SocialAchievementDescription::points)
        .Field("id", &SocialAchievementDescription::id);
    // Two members are published under other names: displayValue as "m_FormattedValue" and userID
    // as "m_UserID".
    RegisterClass<SocialScore>(image, impl, "Score")
        .Field("m_Date", &SocialScore::date)
        .Field("m_FormattedValue", &SocialScore::displayValue)
        .Field("m_UserID", &SocialScore::userID)
        .Field("m_Rank", &SocialScore::rank)
        .Field("leaderboardID", &SocialScore::leaderboardID)
        .Field("value", &SocialScore::value)
        .Method("ToString", &SocialScore::ToString, trx::kMethodPublic | trx::kMethodVirtual);

    // Lives in the enclosing namespace, not in Impl or GameCenter, and is named "Range" there.
    RegisterClass<ScoreRange>(image, "NorvaEngine.SocialPlatforms", "Range")
        .Field("from", &ScoreRange::from)
        .Field("count", &ScoreRange::count);
    // The userFilter array is published as "m_UserIDs", which is the name to look for when tracing
    // it from the managed side.
    RegisterClass<SocialLeaderboard>(image, impl, "Leaderboard")
        .Field("m_Loading", &SocialLeaderboard::loading)
        .Field("m_LocalUserScore", &SocialLeaderboard::localUserScore)
        .Field("m_MaxRange", &SocialLeaderboard::maxRange)
        .Field("m_Scores", &SocialLeaderboard::scores)
        .Field("m_Title", &SocialLeaderboard::title)
        .Field("m_UserIDs", &SocialLeaderboard::userFilter)
        .Field("id", &SocialLeaderboard::id)
        .Field("userScope", &SocialLeaderboard::userScope)
        .Field("range", &SocialLeaderboard::range)
        .Field("timeScope", &SocialLeaderboard::timeScope)
        .Constructor(&SocialLeaderboard::Construct)
        .Method("ToString", &SocialLeaderboard::ToString, trx::kMethodPublic | trx::kMethodVirtual);
    // The four setters are registered as private: they are entry points for delivering load
    // results, not part of what callers of a leaderboard use.
    RegisterClass<GcLeaderboard>(image, ns, "GcLeaderboard")
        .Field("m_InternalLeaderboard", &GcLeaderboard::m_InternalLeaderboard, trx::kFieldPrivate)
        .Field("m_GenericLeaderboard", &GcLeaderboard::m_GenericLeaderboard, trx::kFieldPrivate)
        .Constructor(&GcLeaderboard::Construct)
        .Method("Loading", &GcLeaderboard::Loading)
        .Method("Dispose", &GcLeaderboard::Dispose)
        .Method("SetScores", &GcLeaderboard::SetScores, trx::kMethodPrivate)
        .Method("SetLocalScore", &GcLeaderboard::SetLocalScore, trx::kMethodPrivate)
        .Method("SetMaxRange", &GcLeaderboard::SetMaxRange, trx::kMethodPrivate)
        .Method("SetTitle", &GcLeaderboard::SetTitle, trx::kMethodPrivate)
        .Finalizer();
    // Some published names differ from the C++ ones: s_Leaderboards is "m_GcBoards", IsLoading is
    // "GetLoading" and NewLeaderboard is "CreateLeaderboard". LoadScores appears twice because it
    // is one overloaded name, told apart by its parameters. The wrappers, cache setters and
    // triggers are private, while the request methods keep the default access.
    RegisterClass<GameCenterPlatform>(image, ns, "GameCenterPlatform")
        .StaticField("s_AuthenticateCallback", &GameCenterPlatform::s_AuthenticateCallback, trx::kFieldPrivate)
        .StaticField("s_ResetCallback", &GameCenterPlatform::s_ResetCallback, trx::kFieldPrivate)
        .StaticField("m_LocalUser", &GameCenterPlatform::m_LocalUser, trx::kFieldPrivate)
        .StaticField("s_FriendsCache", &GameCenterPlatform::s_FriendsCache, trx::kFieldPrivate)
        .StaticField("s_UsersCache", &GameCenterPlatform::s_UsersCache, trx::kFieldPrivate)
        .StaticField("s_DescriptionCache", &GameCenterPlatform::s_DescriptionCache, trx::kFieldPrivate)
        .StaticField("m_GcBoards", &GameCenterPlatform::s_Leaderboards, trx::kFieldPrivate)
        .Method("Authenticate", &GameCenterPlatform::Authenticate)
        .Method("get_localUser", &GameCenterPlatform::get_localUser)
        .Method("LoadFriends", &GameCenterPlatform::LoadFriends)
        .Method("LoadUsers", &GameCenterPlatform::LoadUsers)
        .Method("LoadAchievementDescriptions", &GameCenterPlatform::LoadAchievementDescriptions)
        .Method("LoadAchievements", &GameCenterPlatform::LoadAchievements)
        .Method("ReportProgress", &GameCenterPlatform::ReportProgress)
        .Method("ReportScore", &GameCenterPlatform::ReportScore)
        .Method("LoadScores", &GameCenterPlatform::LoadScores)
        .Method("LoadScores", &GameCenterPlatform::LoadLeaderboardScores)
        .Method("GetLoading", &GameCenterPlatform::IsLoading)
        .Method("CreateLeaderboard", &GameCenterPlatform::NewLeaderboard)
        .Method("ShowAchievementsUI", &GameCenterPlatform::ShowAchievementsUI)
        .Method("ShowLeaderboardUI", &GameCenterPlatform::ShowLeaderboardUI)
        .Method("ResetAllAchievements", &GameCenterPlatform::ResetAllAchievements)
        .Method("ShowDefaultAchievementBanner", &GameCenterPlatform::ShowDefaultAchievementBanner)
        .Method("ShowSpecificLeaderboardUI", &GameCenterPlatform::ShowSpecificLeaderboardUI)
        .Method("AuthenticateCallbackWrapper", &GameCenterPlatform::AuthenticateCallbackWrapper, trx::kMethodPrivate)
        .Method("PopulateLocalUser", &GameCenterPlatform::PopulateLocalUser, trx::kMethodPrivate)
        .Method("ClearFriends", &GameCenterPlatform::ClearFriends, trx::kMethodPrivate)
        .Method("SetFriends", &GameCenterPlatform::SetFriends, trx::kMethodPrivate)
        .Method("SetFriendImage", &GameCenterPlatform::SetFriendImage, trx::kMethodPrivate)
        .Method("TriggerFriendsCallbackWrapper", &GameCenterPlatform::TriggerFriendsCallbackWrapper, trx::kMethodPrivate)
        .Method("ClearUsers", &GameCenterPlatform::ClearUsers, trx::kMethodPrivate)
        .Method("SetUser", &GameCenterPlatform::SetUser, trx::kMethodPrivate)
        .Method("SetUserImage", &GameCenterPlatform::SetUserImage, trx::kMethodPrivate)
        .Method("TriggerUsersCallbackWrapper", &GameCenterPlatform::TriggerUsersCallbackWrapper, trx::kMethodPrivate)
        .Method("SafeSetUserImage", &GameCenterPlatform::SafeSetUserImage, trx::kMethodPrivate)
        .Method("ClearAchievementDescriptions", &GameCenterPlatform::ClearAchievementDescriptions, trx::kMethodPrivate)
        .Method("SetAchievementDescription", &GameCenterPlatform::SetAchievementDescription, trx::kMethodPrivate)
        .Method("SetAchievementDescriptionImage", &GameCenterPlatform::SetAchievementDescriptionImage, trx::kMethodPrivate)
        .Method("TriggerAchievementDescriptionCallback", &GameCenterPlatform::TriggerAchievementDescriptionCallback, trx::kMethodPrivate)
        .Method("AchievementCallbackWrapper", &GameCenterPlatform::AchievementCallbackWrapper, trx::kMethodPrivate)
        .Method("ProgressCallbackWrapper", &GameCenterPlatform::ProgressCallbackWrapper, trx::kMethodPrivate)
        .Method("ScoreCallbackWrapper", &GameCenterPlatform::ScoreCallbackWrapper, trx::kMethodPrivate)
        .Method("ScoreLoaderCallbackWrapper", &GameCenterPlatform::ScoreLoaderCallbackWrapper, trx::kMethodPrivate)
        .Method("LeaderboardCallbackWrapper", &GameCenterPlatform::LeaderboardCallbackWrapper, trx::kMethodPrivate)
        .Method("TriggerResetAchievementCallback", &GameCenterPlatform::TriggerResetAchievementCallback, trx::kMethodPrivate);
    // One delegate type serves every request whose answer is a plain yes or no: friends, progress,
    // scores, board loads and resets. The callback types are nested in GameCenterPlatform, so
    // their own namespace is left empty.
    RegisterClass<BoolCallback>(image, "", "BoolCallback")
        .NestedIn<GameCenterPlatform>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &BoolCallback::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    // A type of its own because sign-in also passes an error text beside the success flag.
    RegisterClass<AuthenticateCallback>(image, "", "AuthenticateCallback")
        .NestedIn<GameCenterPlatform>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &AuthenticateCallback::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    // This type and the three after it each carry one array of results. CallbackAs picks among
    // them without a check, so they are not interchangeable even though they are registered alike.
    RegisterClass<AchievementsCallback>(image, "", "AchievementsCallback")
        .NestedIn<GameCenterPlatform>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &AchievementsCallback::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    RegisterClass<DescriptionsCallback>(image, "", "DescriptionsCallback")
        .NestedIn<GameCenterPlatform>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &DescriptionsCallback::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    RegisterClass<ScoresCallback>(image, "", "ScoresCallback")
        .NestedIn<GameCenterPlatform>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &ScoresCallback::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
    RegisterClass<ProfilesCallback>(image, "", "ProfilesCallback")
        .NestedIn<GameCenterPlatform>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &ProfilesCallback::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
}
} // namespace NorvaEngine
