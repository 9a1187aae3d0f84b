#pragma once
// The game's client of the remote best-time service: downloads of one
// board's best entry per level into the level records, uploads of a best
// time under the player's name, at most nine downloads in flight and a
// five-second pause after any failure. It lives on its own object, kept
// across scene loads. Its address is a setting: the scene data's baseUrl
// or the player's -remoteBaseUrl switch; with none the client stays off
// (requests fail at once, without an error line) and nothing leaves the device.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/Coroutine.h"

namespace NorvaEngine
{
class WWW;
}

namespace Game
{
using RemoteCallback = std::function<void()>;

class RemoteDataLoader : public NorvaEngine::ManagedBehaviour
{
public:
    trx::String* baseUrl = nullptr;

    static RemoteDataLoader* Get();
    void Awake();
    void OnDestroy();

    static std::optional<std::string> LastError();
    static void SetLastError(const std::optional<std::string>& text);
    static bool CanSend();
    static void MarkOffline();

    void StartDownload(int32_t world, int32_t level, int32_t kind, RemoteCallback onSuccess, RemoteCallback onFailure);
    void DownloadBoards(int32_t world, int32_t level, RemoteCallback onSuccess, RemoteCallback onFailure);
    void RefreshCurrentBoards();
    void UploadPendingBest();
    void UploadCurrentBest(RemoteCallback onSuccess);
    void UploadBest(int32_t world, int32_t level, const std::string& name, RemoteCallback onSuccess, RemoteCallback onFailure, float time);
    static void MarkPendingUpload();
    // The nine levels' two boards of one world, for the level list.
    void RequestWorldBoards(int32_t world, RemoteCallback onSuccess, RemoteCallback onFailure);

    std::string BaseUrl();
    std::string DownloadAddress(int32_t kind, int32_t world, int32_t level);

    // The coroutines hold a job number: what they carry that is not a
    // managed reference (texts, callbacks) waits in the loader's job table.
    trx::Ref<trx::IEnumerator> WebRequestJob(int32_t job);
    trx::Ref<trx::IEnumerator> ScoreUploadJob(int32_t job);

    TRX_DECLARE_CLASS(RemoteDataLoader, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(baseUrl)
    TRX_METHODS(Awake, OnDestroy, RefreshCurrentBoards, UploadPendingBest)
};

// Synchronises the current level with the service when its scene starts it.
class RemoteSyncTrigger : public NorvaEngine::ManagedBehaviour
{
public:
    void Start();
    void Sync();

    TRX_DECLARE_CLASS(RemoteSyncTrigger, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, Sync)
};
} // namespace Game
