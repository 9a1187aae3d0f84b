#include "Libraries/Game/remote/RemoteDataLoader.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/json/JsonTree.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/remote/RemoteModel.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/util/EngineHelpers.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/WWW.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
namespace
{
namespace L = GameLiterals;

// What each of the game's two remote calls may cost, in one place: its
// answer's bytes, its time from sending to its end, and whether a redirect is
// followed. A request past a bound ends as failed, logged like any other
// failure, never held whole or waited on for good.
// - A board download's answer is parsed, under the parse's own byte budget.
// - An upload's answer is never read (the service answers a short "ok"), so a
//   few hundred bytes suffice; and it must reach the address it names: a
//   redirect would turn the POST into a GET whose answer says nothing of the
//   upload, and the time would be booked as uploaded.
// A service that answers at all answers within seconds; twenty leave room for
// a slow network.
constexpr float kRequestSeconds = 20.0f;
constexpr NorvaEngine::WWW::Bounds kBoardDownloadBounds{static_cast<int32_t>(kBoardAnswerLimits.maxBytes), kRequestSeconds, false};
constexpr NorvaEngine::WWW::Bounds kScoreUploadBounds{512, kRequestSeconds, true};

struct Job
{
    RemoteDataLoader* owner = nullptr;
    int32_t world = 0;
    int32_t level = 0;
    int32_t kind = 0;
    std::string name;
    float time = 0.0f;
    // A download that was sent and has not finished counts as running.
    bool running = false;
    RemoteCallback onSuccess;
    RemoteCallback onFailure;
};

std::map<int32_t, Job>& Jobs()
{
    static std::map<int32_t, Job> jobs;
    return jobs;
}

Job MakeJob(RemoteDataLoader* owner, int32_t world, int32_t level, RemoteCallback onSuccess, RemoteCallback onFailure)
{
    Job job;
    job.owner = owner;
    job.world = world;
    job.level = level;
    job.onSuccess = std::move(onSuccess);
    job.onFailure = std::move(onFailure);
    return job;
}

int32_t AddJob(Job job)
{
    static int32_t s_Next = 0;
    const int32_t id = ++s_Next;
    Jobs().emplace(id, std::move(job));
    return id;
}

// The job leaves the table as its coroutine finishes.
Job TakeJob(int32_t id)
{
    auto found = Jobs().find(id);
    if (found == Jobs().end())
        return Job{};
    Job job = std::move(found->second);
    Jobs().erase(found);
    return job;
}

float LoaderNow()
{
    return NorvaEngine::Time::get_time();
}

// A callback's failure is logged and goes no further: the request that
// called it still finishes its own bookkeeping.
void RunGuarded(const RemoteCallback& callback, const char* what)
{
    if (!callback)
        return;
    if (trx::Exception* raised = trx::CatchAsManaged([&] { callback(); }))
        Log().Log(std::string(what) + trx::GetExceptionMessageUtf8(raised));
}

// Says once per process that the client is off, as a plain line: a game
// without a service is a sound configuration, not an error.
void SayOffOnce()
{
    static bool s_Said = false;
    if (s_Said)
        return;
    s_Said = true;
    Log().Log("The best-time service has no address: best times stay on this device");
}
} // namespace

RemoteDataLoader* RemoteDataLoader::Get()
{
    RemoteDataLoader* found = NorvaEngine::FindObjectOfType<RemoteDataLoader>();
    if (Play::Exists(found))
        return found;
    auto* holder = trx::New<NorvaEngine::GameObject>();
    holder->ConstructWithName(trx::String::FromUtf8(L::kRemoteLoaderName));
    NorvaEngine::AddComponent<RemoteDataLoader>(holder);
    return Play::Required(NorvaEngine::FindObjectOfType<RemoteDataLoader>());
}

void RemoteDataLoader::Awake()
{
    NorvaEngine::Object::DontDestroyOnLoad(get_gameObject());
    RemoteState::offlineSince = LoaderNow();
    if (BaseUrl().empty())
        if (const std::string fromCommandLine = PlayerCommandLineValue("-remoteBaseUrl"); !fromCommandLine.empty())
            baseUrl = trx::String::FromUtf8(fromCommandLine);
}

void RemoteDataLoader::OnDestroy()
{
    // Its coroutines stop with it; their jobs go too, and the downloads
    // they had sent no longer count as running.
    for (auto job = Jobs().begin(); job != Jobs().end();)
    {
        if (job->second.owner != this)
        {
            ++job;
            continue;
        }
        if (job->second.running)
            --RemoteState::runningRequests;
        job = Jobs().erase(job);
    }
}

std::string RemoteDataLoader::BaseUrl()
{
    return baseUrl != nullptr ? baseUrl->ToUtf8() : std::string(L::kRemoteBaseUrl);
}

std::string RemoteDataLoader::DownloadAddress(int32_t kind, int32_t world, int32_t level)
{
    return RemoteTexts::DownloadAddress(BaseUrl(), kind, world, level);
}

std::optional<std::string> RemoteDataLoader::LastError()
{
    return RemoteState::lastError;
}

void RemoteDataLoader::SetLastError(const std::optional<std::string>& text)
{
    RemoteState::lastError = text;
}

bool RemoteDataLoader::CanSend()
{
    return RemoteState::CanSend(LoaderNow());
}

void RemoteDataLoader::MarkOffline()
{
    RemoteState::MarkOffline(LoaderNow());
    Log().Log("The best-time service is unreachable: downloads pause for 5 seconds");
}

void RemoteDataLoader::StartDownload(int32_t world, int32_t level, int32_t kind, RemoteCallback onSuccess, RemoteCallback onFailure)
{
    Job job = MakeJob(this, world, level, std::move(onSuccess), std::move(onFailure));
    job.kind = kind;
    const int32_t id = AddJob(std::move(job));
    if (trx::Exception* raised = trx::CatchAsManaged([&] { StartCoroutine(WebRequestJob(id).Get()); }))
    {
        Jobs().erase(id);
        Log().Log("A best-time download could not start: " + trx::GetExceptionMessageUtf8(raised));
    }
}

void RemoteDataLoader::DownloadBoards(int32_t world, int32_t level, RemoteCallback onSuccess, RemoteCallback onFailure)
{
    Log().Detail("Downloading the best times of " + LevelRecord::WorldName(world) + " level " + std::to_string(level));
    StartDownload(world, level, 2, onSuccess, onFailure);
    StartDownload(world, level, 1, onSuccess, onFailure);
}

void RemoteDataLoader::RequestWorldBoards(int32_t world, RemoteCallback onSuccess, RemoteCallback onFailure)
{
    if (BaseUrl().empty())
    {
        SayOffOnce();
        Log().Log("The best-time service has no address: the boards of " + LevelRecord::WorldName(world) + " are not downloaded");
        if (onFailure)
            onFailure();
        return;
    }
    for (int32_t level = 1; level <= 9; ++level)
        DownloadBoards(world, level, onSuccess, onFailure);
}

void RemoteDataLoader::RefreshCurrentBoards()
{
    const int32_t world = GameSession::Instance().world;
    const int32_t level = RunModel([] { return GameSession::CurrentLevelNumber(); });
    StartDownload(world, level, 1, nullptr, nullptr);
    StartDownload(world, level, 2, nullptr, nullptr);
}

void RemoteDataLoader::UploadPendingBest()
{
    RefreshCurrentBoards();
    const std::shared_ptr<LevelRecord> level = RunModel([] { return GameSession::CurrentLevel(); });
    if (level == nullptr)
        trx::RaiseNullReferenceException();
    if (!RunModel([&] { return level->IsSubmitPending(); }))
        return;
    const std::optional<float> best = RunModel([&] { return level->GetLocalBestTime(); });
    if (!best)
        return;
    const std::string name = RunModel([&] { return level->GetLocalBestName().value_or(std::string()); });
    // The follow-up: fresh boards, and the level no longer waits.
    UploadBest(level->world, level->levelNumber, name,
               [this, level] {
                   RefreshCurrentBoards();
                   RunModel([&] { level->SetSubmitPending(false); });
               },
               nullptr, *best);
}

void RemoteDataLoader::UploadCurrentBest(RemoteCallback onSuccess)
{
    const std::shared_ptr<LevelRecord> level = RunModel([] { return GameSession::CurrentLevel(); });
    if (level == nullptr)
        trx::RaiseNullReferenceException();
    const std::optional<float> best = RunModel([&] { return level->GetLocalBestTime(); });
    if (!best)
        trx::RaiseInvalidOperationException("Nullable object must have a value.");
    const std::string name = RunModel([&] { return level->GetLocalBestName().value_or(std::string()); });
    UploadBest(level->world, level->levelNumber, name, std::move(onSuccess), [] { MarkPendingUpload(); }, *best);
}

void RemoteDataLoader::UploadBest(int32_t world, int32_t level, const std::string& name, RemoteCallback onSuccess, RemoteCallback onFailure, float time)
{
    Job job = MakeJob(this, world, level, std::move(onSuccess), std::move(onFailure));
    job.name = name;
    job.time = time;
    const int32_t id = AddJob(std::move(job));
    StartCoroutine(ScoreUploadJob(id).Get());
}

void RemoteDataLoader::MarkPendingUpload()
{
    RunModel([] {
        if (const std::shared_ptr<LevelRecord> level = GameSession::CurrentLevel())
            level->SetSubmitPending(true);
    });
}

trx::Ref<trx::IEnumerator> RemoteDataLoader::WebRequestJob(int32_t id)
{
    // The gate: at most nine in flight; a waiting download looks again each
    // second and goes after 60 looks whatever the load.
    float waitCount = 0.0f;
    while (RemoteState::runningRequests >= RemoteState::kMaxRunning)
    {
        co_yield Play::Seconds(1.0f);
        waitCount += 1.0f;
        if (waitCount >= float(RemoteState::kMaxWaits))
            break;
    }
    if (BaseUrl().empty() || !CanSend())
    {
        // Nothing that needs its destructor may stay alive across a yield.
        {
            Job job = TakeJob(id);
            if (BaseUrl().empty())
                SayOffOnce();
            else
                Log().Log("A best-time download was not sent: the service failed moments ago");
            RunGuarded(job.onFailure, "A best-time failure handler failed: ");
        }
        co_yield nullptr;
        co_return;
    }
    NorvaEngine::WWW* request = nullptr;
    {
        const auto found = Jobs().find(id);
        if (found == Jobs().end())
            co_return;
        ++RemoteState::runningRequests;
        found->second.running = true;
        request = NorvaEngine::WWW::NewBounded(trx::String::FromUtf8(DownloadAddress(found->second.kind, found->second.world, found->second.level)),
                                               kBoardDownloadBounds);
    }
    co_yield request;
    Job job = TakeJob(id);
    if (trx::String* error = request->get_error())
    {
        RemoteState::lastError = RemoteState::kRequestFailedText;
        Log().Log("A best-time download failed: " + error->ToUtf8());
        MarkOffline();
        RunGuarded(job.onFailure, "A best-time failure handler failed: ");
    }
    else
    {
        RemoteState::lastError.reset();
        const std::string text = request->get_text() != nullptr ? request->get_text()->ToUtf8() : std::string();
        bool applied = false;
        try
        {
            BoardAnswer::Apply(job.world, job.level, job.kind, text);
            applied = true;
        }
        catch (const GameError& error)
        {
            Log().Log(std::string("The best-time answer was not used: ") + error.what());
        }
        // An answer that could not be used is a failure, not a stale success.
        if (applied)
            RunGuarded(job.onSuccess, "A best-time handler failed: ");
        else
        {
            RemoteState::lastError = RemoteState::kRequestFailedText;
            RunGuarded(job.onFailure, "A best-time failure handler failed: ");
        }
    }
    --RemoteState::runningRequests;
    request->Dispose();
}

trx::Ref<trx::IEnumerator> RemoteDataLoader::ScoreUploadJob(int32_t id)
{
    NorvaEngine::WWW* request = nullptr;
    {
        const std::string url = BaseUrl();
        const auto found = Jobs().find(id);
        if (found == Jobs().end())
            co_return;
        const Job& job = found->second;
        const std::string nonce = RemoteTexts::NonceText(NorvaEngine::Random::Range(1.0e8f, 1.0e11f));
        const std::string body = RemoteTexts::UploadBody(job.world, job.level, L::kDataVersion, job.name, job.time, nonce);
        if (url.empty() || body.empty())
        {
            if (url.empty())
                SayOffOnce();
            else
                Log().Log("A best time that is no time (not a number from 0 to 10000000 s) was not uploaded");
            Job taken = TakeJob(id);
            RunGuarded(taken.onFailure, "A best-time failure handler failed: ");
            co_return;
        }
        auto* bytes = trx::Array<uint8_t>::New(int64_t(body.size()));
        std::memcpy(bytes->Data(), body.data(), body.size());
        auto* headers = trx::Array<trx::String*>::New(2);
        headers->Data()[0] = trx::String::FromUtf8("Content-Type");
        headers->Data()[1] = trx::String::FromUtf8("application/json");
        request = NorvaEngine::WWW::NewPostBounded(trx::String::FromUtf8(url), bytes, headers, kScoreUploadBounds);
    }
    co_yield request;
    Job job = TakeJob(id);
    if (trx::String* error = request->get_error())
    {
        RemoteState::lastError = RemoteState::kRequestFailedText;
        Log().Log("A best-time upload failed: " + error->ToUtf8());
        RunGuarded(job.onFailure, "A best-time failure handler failed: ");
        MarkOffline();
    }
    else
    {
        RemoteState::lastError.reset();
        Log().Log("Uploaded a best time of " + LevelRecord::WorldName(job.world) + " level " + std::to_string(job.level));
        DownloadBoards(job.world, job.level, job.onSuccess, nullptr);
    }
    request->Dispose();
}

void RemoteSyncTrigger::Start()
{
    Sync();
}

void RemoteSyncTrigger::Sync()
{
    RemoteDataLoader::Get()->UploadPendingBest();
}
} // namespace Game

TRX_DEFINE_CLASS(Game::RemoteDataLoader)
TRX_DEFINE_CLASS(Game::RemoteSyncTrigger)
