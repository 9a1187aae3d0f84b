/*
 * Loads a scene in the background while two paths watch the same operation: a coroutine takes it
 * through hold, activation and completion, and Update logs its progress each frame until the
 * coroutine sets the finished flag. Start has to create the operation first, since both read it.
 * The smaller scripts log what they are called with, switch scenes after a number of frames, or
 * say that they woke.
 */
#include "Libraries/FirstRunScripts/SceneLoaderScripts.h"

#include <cstdio>
#include <string>

#include "Libraries/NorvaEngine/AsyncOperation.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Libraries/NorvaEngine/ScriptEvent.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/String.h"

namespace FirstRun
{
namespace
{
void SceneLoaderSay(const std::string& text)
{
    NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
}
} // namespace

void SceneLoader::Start()
{
    m_Loading = NorvaEngine::LoadSceneAsyncWithMode(trx::String::FromUtf8("Extra"), 1);
    if (m_Loading == nullptr)
        return;
    // Set before the coroutine starts, so the hold is already in place when Load first reads the
    // progress.
    m_Loading->set_allowSceneActivation(false);
    SceneLoaderSay("SceneLoader started loading Extra");
    StartCoroutine(Load().Get());
}

void SceneLoader::Update()
{
    if (m_Loading == nullptr || m_Finished)
        return;
    char text[96];
    std::snprintf(text, sizeof(text), "SceneLoader sees progress %.2f, done %s", static_cast<double>(m_Loading->get_progress()),
                  m_Loading->get_isDone() ? "true" : "false");
    SceneLoaderSay(text);
}

trx::Ref<trx::IEnumerator> SceneLoader::Load()
{
    // Waits for 0.9 and not for completion, because activation is still held back and is only
    // allowed further down.
    while (m_Loading->get_progress() < 0.9f)
        co_yield nullptr;
    SceneLoaderSay("SceneLoader holds Extra back at 0.90");
    // With heldFrames at 2 this yields twice; 0 or less goes straight on to activation.
    for (int32_t i = 0; i < heldFrames; ++i)
        co_yield nullptr;
    m_Loading->set_allowSceneActivation(true);
    // Waits on the operation itself. The flag is set only afterwards, so Update goes on reporting
    // during activation.
    co_yield m_Loading;
    m_Finished = true;
    char text[96];
    std::snprintf(text, sizeof(text), "SceneLoader finished loading Extra: progress %.2f, done %s", static_cast<double>(m_Loading->get_progress()),
                  m_Loading->get_isDone() ? "true" : "false");
    SceneLoaderSay(text);
    if (onLoaded != nullptr)
        onLoaded->Invoke();

    NorvaEngine::ResourceRequest* request = NorvaEngine::LoadResourceAsync(trx::String::FromUtf8("Texts/Greeting"));
    co_yield request;
    NorvaEngine::Object* asset = request->get_asset();
    SceneLoaderSay("SceneLoader loaded the resource " + (asset != nullptr ? trx::ToUtf8(asset->get_name()) : std::string("(none)")) +
        (request->get_isDone() ? ", done" : ", not done"));
}

void LoadAnnouncer::Announce(trx::String* text)
{
    SceneLoaderSay("LoadAnnouncer says " + trx::ToUtf8(text));
}

void LoadAnnouncer::Cheer()
{
    SceneLoaderSay("LoadAnnouncer cheers");
}

void LoadAnnouncer::PointAt(NorvaEngine::GameObject* target)
{
    SceneLoaderSay("LoadAnnouncer points at " + (target != nullptr ? trx::ToUtf8(target->get_name()) : std::string("nothing")));
}

void SceneSwitcher::Update()
{
    // A null name returns before the increment, so only updates with a name count. With
    // afterFrames at 10 the tenth one loads the scene; the equality test keeps later ones from
    // loading it again.
    if (sceneName == nullptr || ++m_Frames != afterFrames)
        return;
    SceneLoaderSay("SceneSwitcher loads " + trx::ToUtf8(sceneName));
    NorvaEngine::SceneManager::LoadScene(sceneName);
}

void ExtraSceneGreeter::Awake()
{
    SceneLoaderSay("ExtraSceneGreeter wakes in the extra scene");
}

} // namespace FirstRun

TRX_DEFINE_CLASS(FirstRun::SceneLoader)
TRX_DEFINE_CLASS(FirstRun::LoadAnnouncer)
TRX_DEFINE_CLASS(FirstRun::SceneSwitcher)
TRX_DEFINE_CLASS(FirstRun::ExtraSceneGreeter)
