#pragma once
// The scripts of the additive-load scene (Content/async-load): a loader that
// loads a second scene additively, holds its activation back for a few
// frames and reports the operation's progress every frame, then calls its
// stored completion event and waits for a resource; the event's listener;
// and a greeter in the second scene that says when it wakes.
#include <cstdint>

#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/AsyncOperation.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/ScriptEvent.h"
#include "Platform/Trevix/Coroutine.h"

namespace FirstRun
{
class SceneLoader : public NorvaEngine::ManagedBehaviour
{
public:
    // Called once the second scene is in.
    NorvaEngine::ScriptEvent* onLoaded = nullptr;
    // Frames the loaded scene is held back before it may activate.
    int32_t heldFrames = 2;

    void Start();
    void Update();
    trx::Ref<trx::IEnumerator> Load();

private:
    NorvaEngine::AsyncOperation* m_Loading = nullptr;
    bool m_Finished = false;

    TRX_DECLARE_CLASS(SceneLoader, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(onLoaded, heldFrames)
    TRX_PRIVATE_FIELDS(m_Loading, m_Finished)
    TRX_METHODS(Start, Update)
    TRX_PRIVATE_METHODS(Load)
};

class LoadAnnouncer : public NorvaEngine::ManagedBehaviour
{
public:
    void Announce(trx::String* text);
    void Cheer();
    void PointAt(NorvaEngine::GameObject* target);

    TRX_DECLARE_CLASS(LoadAnnouncer, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Announce, Cheer, PointAt)
};

// Loads the named scene on its own once the given frames have passed (the
// baked-lightmap content's switch to its last scene).
class SceneSwitcher : public NorvaEngine::ManagedBehaviour
{
public:
    trx::String* sceneName = nullptr;
    int32_t afterFrames = 10;

    void Update();

private:
    int32_t m_Frames = 0;

    TRX_DECLARE_CLASS(SceneSwitcher, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(sceneName, afterFrames)
    TRX_PRIVATE_FIELDS(m_Frames)
    TRX_METHODS(Update)
};

class ExtraSceneGreeter : public NorvaEngine::ManagedBehaviour
{
public:
    void Awake();

    TRX_DECLARE_CLASS(ExtraSceneGreeter, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Awake)
};
} // namespace FirstRun
