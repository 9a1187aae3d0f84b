// Native bodies of NorvaEngine.SocialPlatforms.GameCenter.GameCenterPlatform,
// and the delivery through which the shell's game-service layer answers:
// results become the script records and go to the platform class's
// callback members by name.
#include <cstring>
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/GameCenter.h"
#include "Libraries/NorvaEngine/GameCenterCalls.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/String.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/player/application/PauseFocus.h"
#include "Runtime/shell/GameCenter.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/image/ImageFiles.h"

namespace
{
// The awake mode of objects made from code.
constexpr int kCreatedFromCode = 4;

// The class is looked up again on every call and no pointer to it is kept here, so nothing in this
// file has to be refreshed between two answers.
ScriptingClassPtr PlatformClass()
{
    return GetManagedClassByName(NorvaEngine::kNorvaEngineImageName, "NorvaEngine.SocialPlatforms.GameCenter", "GameCenterPlatform");
}

// A script callback kept alive until its answer; 0 for none.
GameCenterCallback Hold(ScriptingObjectPtr callback)
{
    // A null callback takes no GC handle. It travels as handle 0, which Target turns back into
    // null and ReleaseCallback ignores, so callers may pass the result on without testing it.
    if (callback == nullptr)
        return GameCenterCallback{};
    // The stored number is the GC handle plus one, so handle 5 is kept as 6 and 0 stays free for
    // none. The step through uint32_t matters: handle bits 0xFFFFFFFF become 0x100000000, while a
    // sign-extended -1 plus 1 would wrap to 0 and read as no callback. Target and ReleaseCallback
    // undo the same shift, and the three must change together.
    return GameCenterCallback{uint64_t(uint32_t(NewManagedGCHandle(callback))) + 1};
}

// Undoes the shift made by Hold: a stored 6 reads handle 5. Reading leaves the handle allocated,
// so a callback that has been delivered still has to go through ReleaseCallback.
ScriptingObjectPtr Target(GameCenterCallback callback)
{
    return callback.handle == 0 ? nullptr : GetManagedGCHandleTarget(int32_t(uint32_t(callback.handle - 1)));
}

// Absent text becomes a null reference, while text that is present but empty still goes through
// FromUtf8, so the two cases stay apart up to this point.
trx::String* ManagedText(const GameCenterText& text)
{
    return text ? trx::String::FromUtf8(*text) : nullptr;
}

// The placeholder (76 x 76, format 5, no mipmaps) or a texture of the
// photo's size holding its decoded PNG.
NorvaEngine::Texture2D* NewTextureOf(const GameCenterTexture& source)
{
    Texture2D* texture = NewTexture2D(kCreatedFromCode);
    if (texture == nullptr)
        return nullptr;
    // The conditions are tested left to right, so a PNG is decoded only into a texture whose
    // storage was set up. A placeholder, or a photo without bytes, stays as InitTexture left it.
    if (texture->InitTexture(source.width, source.height, TextureFormat(5), 0, 1, -1, nullptr) && !source.placeholder && !source.png.empty())
        LoadImageAndUpload(*texture, source.png.data(), source.png.size(), false, false);
    return reinterpret_cast<NorvaEngine::Texture2D*>(GetManagedWrapper(texture));
}

// Writes through the reference straight into the final place, which is either the score slot of
// Arguments or one element of the managed array. The new strings are therefore stored where the
// call will read them.
template<class Record>
void FillScore(Record& out, const ::GcScoreData& score)
{
    out.m_Category = ManagedText(score.category);
    out.m_ValueLow = uint32_t(score.valueLow);
    out.m_ValueHigh = score.valueHigh;
    out.m_Date = score.date;
    out.m_DisplayValue = ManagedText(score.formattedValue);
    out.m_PlayerID = ManagedText(score.playerID);
    out.m_Rank = score.rank;
}

// Values that must stay reachable while one call is made.
struct Arguments
{
    // AddArgument passes the address of these members to the call, so the object has to outlive
    // the invocation; both delivery methods declare it before the argument loop. There is one slot
    // for each record type, so two scores in one argument list would fill the same slot twice.
    NorvaEngine::SocialPlatforms::GcUserProfileData profile;
    NorvaEngine::SocialPlatforms::GcAchievementDescriptionData description;
    NorvaEngine::SocialPlatforms::GcScoreData score;
};

// Turns one native argument into the managed form that its type calls for and appends it to the
// call. Arguments have to be added in order, since index is also used to look up the receiving
// parameter. False means that nothing usable was added, and both callers then give up the whole
// call.
bool AddArgument(ManagedInvocation& call, const GameCenterArgument& argument, size_t index, Arguments& values)
{
    const trx::Method* method = call.method;
    const bool wantsBool = method != nullptr && index < method->parameters.size() && method->parameters[index]->kind == trx::ElementType::Boolean;
    // The native side has no separate bool here, so the receiving parameter decides. A value of 1
    // goes to a Boolean parameter as true and to any other parameter as the integer 1; where the
    // parameter list is too short for the index, it is sent as an integer.
    if (const int32_t* value = std::get_if<int32_t>(&argument))
        return wantsBool ? call.AddBool(*value != 0) : call.AddInt(*value);
    // The bits are kept and only the type changes: 4294967295 arrives as -1.
    if (const uint32_t* value = std::get_if<uint32_t>(&argument))
        return call.AddInt(int32_t(*value));
    if (const GameCenterText* text = std::get_if<GameCenterText>(&argument))
        return call.AddString(*text ? (*text)->c_str() : nullptr);
    if (const GameCenterCallback* callback = std::get_if<GameCenterCallback>(&argument))
        return call.AddObject(Target(*callback));
    if (const GameCenterTexture* texture = std::get_if<GameCenterTexture>(&argument))
        return call.AddObject(reinterpret_cast<ScriptingObjectPtr>(NewTextureOf(*texture)));
    if (const ::GcUserProfileData* profile = std::get_if<::GcUserProfileData>(&argument))
    {
        values.profile.userName = ManagedText(profile->alias);
        values.profile.userID = ManagedText(profile->playerID);
        values.profile.isFriend = profile->isFriend;
        values.profile.image = NewTextureOf(profile->image);
        return call.AddStruct(&values.profile);
    }
    if (const ::GcAchievementDescriptionData* description = std::get_if<::GcAchievementDescriptionData>(&argument))
    {
        values.description.m_Identifier = ManagedText(description->identifier);
        values.description.m_Title = ManagedText(description->title);
        // The description is handed over without a picture; the script sees a null image in this
        // record.
        values.description.m_Image = nullptr;
        values.description.m_AchievedDescription = ManagedText(description->achievedDescription);
        values.description.m_UnachievedDescription = ManagedText(description->unachievedDescription);
        values.description.m_Hidden = description->hidden;
        values.description.m_Points = description->maximumPoints;
        return call.AddStruct(&values.description);
    }
    if (const auto* achievements = std::get_if<std::vector<::GcAchievementData>>(&argument))
    {
        // The array gets its full length first and its elements are then filled in place. An empty
        // result still gives the script an array, of length 0, and not null.
        auto* array = trx::Array<NorvaEngine::SocialPlatforms::GcAchievementData>::New(int64_t(achievements->size()));
        for (size_t i = 0; i < achievements->size(); ++i)
        {
            const ::GcAchievementData& source = (*achievements)[i];
            NorvaEngine::SocialPlatforms::GcAchievementData& out = (*array)[int64_t(i)];
            out.m_Identifier = ManagedText(source.identifier);
            out.m_PercentCompleted = source.percentCompleted;
            out.m_Completed = source.completed;
            out.m_Hidden = source.hidden;
            out.m_LastReportedDate = source.lastReportedDate;
        }
        return call.AddArray(array);
    }
    if (const auto* scores = std::get_if<std::vector<::GcScoreData>>(&argument))
    {
        auto* array = trx::Array<NorvaEngine::SocialPlatforms::GcScoreData>::New(int64_t(scores->size()));
        for (size_t i = 0; i < scores->size(); ++i)
            FillScore((*array)[int64_t(i)], (*scores)[i]);
        return call.AddArray(array);
    }
    if (const ::GcScoreData* score = std::get_if<::GcScoreData>(&argument))
    {
        FillScore(values.score, *score);
        return call.AddStruct(&values.score);
    }
    return false;
}

class ManagedGameCenterDelivery : public GameCenterDelivery
{
public:
    void Invoke(const char* method, const GameCenterArguments& arguments) override
    {
        // The service's own threads call in attached for the call.
        const bool attach = !trx::IsCurrentThreadAttached();
        // Managed code can run only on an attached thread. If attaching fails, no managed object
        // may be touched, so the method leaves before the class lookup and reports the loss
        // through the native log.
        if (attach && !trx::AttachCurrentThread())
        {
            ErrorString(Format("The Game Center result %s arrived before the managed runtime started; it is dropped.", method));
            return;
        }
        ScriptingClassPtr klass = PlatformClass();
        ManagedInvocation call = ManagedInvocation::ManagedInvocationInClass(klass, method);
        if (call.method == nullptr)
            ErrorString(Format("The Game Center result %s has no receiver in GameCenterPlatform.", method));
        else
        {
            Arguments values;
            bool complete = true;
            // The loop stops at the first argument that cannot be converted. The method is then
            // not called at all, because a shortened argument list would no longer match its
            // parameters.
            for (size_t i = 0; i < arguments.size() && complete; ++i)
                complete = AddArgument(call, arguments[i], i, values);
            if (complete)
                call.InvokeChecked();
            else
                ErrorString(Format("The Game Center result %s could not be handed over.", method));
        }
        // Undoes only an attachment made by this call. A thread that was attached on entry, such
        // as one already running scripts, must stay attached when control returns to it.
        if (attach)
            trx::DetachCurrentThread();
    }

    // Delivers to one leaderboard object instead of the platform class. The owner number uses the
    // same plus-one form as Hold, and 0 is what Dispose leaves behind, so an answer for a disposed
    // leaderboard finds no target. Unlike Invoke, this method drops an undeliverable answer
    // without a log entry.
    void InvokeOnLeaderboard(uint64_t owner, const char* method, const GameCenterArguments& arguments) override
    {
        const bool attach = !trx::IsCurrentThreadAttached();
        if (attach && !trx::AttachCurrentThread())
            return;
        ScriptingObjectPtr target = owner != 0 ? GetManagedGCHandleTarget(int32_t(uint32_t(owner - 1))) : nullptr;
        if (target != nullptr)
        {
            ManagedInvocation call(target, FindManagedMethod(target->GetClass(), method, -1));
            // A scores answer goes only to a method that takes the one array.
            const bool fits = call.method != nullptr && (std::strcmp(method, "SetScores") != 0 || call.method->parameters.size() == 1);
            Arguments values;
            bool complete = fits;
            for (size_t i = 0; i < arguments.size() && complete; ++i)
                complete = AddArgument(call, arguments[i], i, values);
            if (complete)
                call.InvokeChecked();
        }
        if (attach)
            trx::DetachCurrentThread();
    }

    // Frees the handle taken by Hold. The callback is passed by value and the caller's copy is not
    // cleared, so the same number must not be used with Target or released a second time; the
    // runtime may give a freed handle to another object.
    void ReleaseCallback(GameCenterCallback callback) override
    {
        if (callback.handle != 0)
            FreeManagedGCHandle(int32_t(uint32_t(callback.handle - 1)));
    }

    void SendApplicationFocus(bool focused) override { SetPlayerFocus(focused); }
};

ManagedGameCenterDelivery s_Delivery;

void InstallDelivery(void*)
{
    // The service layer receives a bare pointer. That works because s_Delivery has static storage
    // and is not created or destroyed by these two functions.
    SetGameCenterDelivery(&s_Delivery);
}

void RemoveDelivery(void*)
{
    SetGameCenterDelivery(nullptr);
}

const InitCleanupRegistration s_DeliveryEntry(&InstallDelivery, &RemoveDelivery, 0);

// A null script string becomes an empty one, so the service functions called with this result
// cannot tell the two apart.
std::string Utf8(ScriptingStringPtr text)
{
    return text != nullptr ? static_cast<trx::String*>(text)->ToUtf8() : std::string();
}
} // namespace

void GameCenterPlatform_CUSTOM_Internal_Authenticate()
{
    GameCenterAuthenticate();
}

bool GameCenterPlatform_CUSTOM_Internal_Authenticated()
{
    return GameCenterIsAuthenticated();
}

ScriptingStringPtr GameCenterPlatform_CUSTOM_Internal_UserName()
{
    return NewManagedString(GameCenterLocalUserName().c_str());
}

ScriptingStringPtr GameCenterPlatform_CUSTOM_Internal_UserID()
{
    return NewManagedString(GameCenterLocalUserID().c_str());
}

bool GameCenterPlatform_CUSTOM_Internal_Underage()
{
    return GameCenterLocalUserIsUnderage();
}

ScriptingObjectPtr GameCenterPlatform_CUSTOM_Internal_UserImage()
{
    // A new texture is made on each call, so a script that asks twice gets two separate texture
    // objects.
    return reinterpret_cast<ScriptingObjectPtr>(NewTextureOf(GameCenterLocalUserImage()));
}

void GameCenterPlatform_CUSTOM_Internal_LoadFriends(ScriptingObjectPtr callback)
{
    GameCenterLoadFriends(Hold(callback));
}

void GameCenterPlatform_CUSTOM_Internal_LoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    GameCenterLoadAchievementDescriptions(Hold(callback));
}

void GameCenterPlatform_CUSTOM_Internal_LoadAchievements(ScriptingObjectPtr callback)
{
    GameCenterLoadAchievements(Hold(callback));
}

void GameCenterPlatform_CUSTOM_Internal_ReportProgress(ScriptingStringPtr identifier, double percent, ScriptingObjectPtr callback)
{
    GameCenterReportProgress(Utf8(identifier), percent, Hold(callback));
}

void GameCenterPlatform_CUSTOM_Internal_ReportScore(int64_t score, ScriptingStringPtr leaderboard, ScriptingObjectPtr callback)
{
    GameCenterReportScore(score, Utf8(leaderboard), Hold(callback));
}

void GameCenterPlatform_CUSTOM_Internal_LoadScores(ScriptingStringPtr leaderboard, ScriptingObjectPtr callback)
{
    GameCenterLoadScores(Utf8(leaderboard), Hold(callback));
}

void GameCenterPlatform_CUSTOM_Internal_ShowAchievementsUI()
{
    GameCenterShowAchievementsUI();
}

void GameCenterPlatform_CUSTOM_Internal_ShowLeaderboardUI()
{
    GameCenterShowLeaderboardUI();
}

void GameCenterPlatform_CUSTOM_Internal_LoadUsers(ScriptingArrayPtr identifiers, ScriptingObjectPtr callback)
{
    std::vector<std::string> ids;
    if (identifiers != nullptr)
    {
        auto* strings = static_cast<trx::Array<trx::String*>*>(identifiers);
        // Null elements are kept as empty strings, so the count and the positions match the
        // script's array: {"a", null} becomes {"a", ""}.
        for (int64_t i = 0; i < strings->Length(); ++i)
            ids.push_back(Utf8((*strings)[i]));
    }
    // A null array and an empty one are different requests: the first passes a null pointer, the
    // second a pointer to an empty vector. The vector is a local, so the pointer is good only
    // until this function returns.
    GameCenterLoadUsers(identifiers != nullptr ? &ids : nullptr, Hold(callback));
}

void GameCenterPlatform_CUSTOM_Internal_ResetAllAchievements()
{
    GameCenterResetAllAchievements();
}

void GameCenterPlatform_CUSTOM_Internal_ShowDefaultAchievementBanner(bool show)
{
    GameCenterShowDefaultAchievementBanner(show);
}

void GameCenterPlatform_CUSTOM_Internal_ShowSpecificLeaderboardUI(ScriptingStringPtr leaderboard, int32_t timeScope)
{
    GameCenterShowSpecificLeaderboardUI(Utf8(leaderboard), timeScope);
}

namespace
{
// The native record pointer is kept in the script object itself, in the bytes right after the
// object header. The managed class must therefore keep a pointer-sized field in first place. A
// null result means that no scores were requested yet or that Dispose has run.
GcLeaderboardNative* LeaderboardRecordOf(ScriptingObjectPtr self)
{
    if (self == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    GcLeaderboardNative* record = nullptr;
    std::memcpy(&record, reinterpret_cast<char*>(self) + trx::kHeaderSize, sizeof(record));
    return record;
}

void SetLeaderboardRecordOf(ScriptingObjectPtr self, GcLeaderboardNative* record)
{
    std::memcpy(reinterpret_cast<char*>(self) + trx::kHeaderSize, &record, sizeof(record));
}
} // namespace

void GcLeaderboard_CUSTOM_Internal_LoadScores(ScriptingObjectPtr self, ScriptingStringPtr category, int32_t from, int32_t count,
                                              ScriptingArrayPtr userIDs, int32_t playerScope, int32_t timeScope, ScriptingObjectPtr callback)
{
    // The record is made on the first request and reused by later ones. A request after Dispose
    // finds null again and starts with a fresh record and handle.
    GcLeaderboardNative* record = LeaderboardRecordOf(self);
    if (record == nullptr)
    {
        record = new GcLeaderboardNative();
        // The leaderboard names itself to the answers; the handle goes with the record.
        record->owner->store(uint64_t(uint32_t(NewManagedGCHandle(self))) + 1);
        SetLeaderboardRecordOf(self, record);
    }
    std::vector<std::string> ids;
    if (userIDs != nullptr)
    {
        auto* strings = static_cast<trx::Array<trx::String*>*>(userIDs);
        for (int64_t i = 0; i < strings->Length(); ++i)
            ids.push_back(Utf8((*strings)[i]));
    }
    GameCenterLeaderboardLoadScores(*record, Utf8(category), from, count, userIDs != nullptr ? &ids : nullptr, playerScope, timeScope, Hold(callback));
}

bool GcLeaderboard_CUSTOM_Loading(ScriptingObjectPtr self)
{
    // Before the first request and after Dispose there is no record, and the answer is false.
    GcLeaderboardNative* record = LeaderboardRecordOf(self);
    return record != nullptr && GameCenterLeaderboardIsLoading(*record);
}

void GcLeaderboard_CUSTOM_Dispose(ScriptingObjectPtr self)
{
    GcLeaderboardNative* record = LeaderboardRecordOf(self);
    if (record == nullptr)
        return;
    // The field is cleared first, so a second Dispose finds null and returns without freeing
    // anything twice. It also makes Loading answer false from here on.
    SetLeaderboardRecordOf(self, nullptr);
    // The exchange takes the number and leaves 0 in one atomic step, so one caller at most gets
    // the handle to free. InvokeOnLeaderboard treats an owner of 0 as no target, which is why the
    // number goes before the handle and the record do.
    const uint64_t owner = record->owner->exchange(0);
    if (owner != 0)
        FreeManagedGCHandle(int32_t(uint32_t(owner - 1)));
    delete record;
}

GameCenterDelivery& GetManagedGameCenterDelivery()
{
    return s_Delivery;
}

InternalCallBindingTable GetGameCenterBindings()
{
    // The table has static storage because only a pointer and a count are returned. The entries
    // come from the call list macro, so a new native body is bound by adding it to that list.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_GAME_CENTER_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
